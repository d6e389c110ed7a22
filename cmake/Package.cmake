# The Debian package: `cpack -G DEB` in the build directory makes
# trevano_<version>_<arch>.deb installing to /usr. Its files are the install()
# rules of the top CMakeLists.txt; this file makes the package's own files
# and sets what CPack writes into the control file.

set(TREVANO_METAINFO_ID example.trevano.Trevano)

# The homepage and support address are settings of the build.
configure_file(${CMAKE_SOURCE_DIR}/res/trevano.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/generated/${TREVANO_METAINFO_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/res/copyright.in ${CMAKE_BINARY_DIR}/generated/copyright @ONLY)

# Debian's changelog for the package's version; the date is that of the
# configure run, or SOURCE_DATE_EPOCH where a reproducible build sets it.
string(TIMESTAMP TREVANO_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_SOURCE_DIR}/res/changelog.in ${CMAKE_BINARY_DIR}/generated/changelog @ONLY)

# Debian wants man pages and changelogs gzipped at the highest level and
# without name or time stamp (-n), so that the bytes do not depend on the
# build time.
function(trevano_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9n <\"$0\" >\"$1\"" ${source} ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()
set(TREVANO_MAN_PAGE ${CMAKE_BINARY_DIR}/generated/trevano.1.gz)
set(TREVANO_CHANGELOG ${CMAKE_BINARY_DIR}/generated/changelog.gz)
trevano_gzip(${CMAKE_SOURCE_DIR}/res/trevano.1 ${TREVANO_MAN_PAGE})
trevano_gzip(${CMAKE_BINARY_DIR}/generated/changelog ${TREVANO_CHANGELOG})
add_custom_target(trevano_package_files ALL DEPENDS ${TREVANO_MAN_PAGE} ${TREVANO_CHANGELOG})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trevano)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Trevano developers")
set(CPACK_PACKAGE_CONTACT "Trevano developers <${SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find on which search result page a domain appears")
# CPack indents every line by one blank; a lone "." marks an empty line.
set(CPACK_PACKAGE_DESCRIPTION
"Trevano tells website owners on which Google result page their site shows
up. Enter a domain and up to ten keywords and choose after how many result
pages to give up: every keyword is searched at the same time, each in a
browser window of its own, and the page on which a result link first holds
the domain appears next to the keyword.
.
Every answer is kept in a history, shown per domain as a table and a chart,
and can be exported as CSV. Checks also run without the dialog from the
command line, e.g. from the systemd user timer that comes with the package.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build keeps debug symbols (RelWithDebInfo): the package leaves them out,
# the program is a twentieth of the size then, and lintian wants it so too.
set(CPACK_STRIP_FILES ON)
# Directories made by the install are 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${HOMEPAGE_URL})
# The libraries the program links to, with the versions Debian's shlibs name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The homepage and results open in the desktop's browser; --run from a timer
# needs an X server of its own.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xvfb)

include(CPack)
