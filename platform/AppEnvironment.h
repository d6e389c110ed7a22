// The application directory and the file test that data-file lookups use.
#pragma once

#include <optional>
#include <string>

// Longest path (in bytes, without the terminating zero) that FileExists accepts
// is MAX_PATH_LENGTH - 1, so a data file's path has a fixed upper bound.
constexpr std::size_t MAX_PATH_LENGTH = 260;

// The directory of the running executable, ending in '/'. Data-file names are
// appended to m_szAppDir directly. Every construction computes it afresh.
class CAppEnvironment
{
public:
    CAppEnvironment();

    std::string m_szAppDir;

    // Tests point the program at a directory of their own; nullopt restores
    // the executable's directory.
    static void OverrideAppDirForTesting(std::optional<std::string> dir);
};

// Directory part of an executable's full path, keeping its trailing '/'.
// "/opt/x/trevano" gives "/opt/x/", a bare name gives "./".
std::string AppDirFromExePath(const std::string& exePath);

// The directory of the running executable, ending in '/', whatever a test
// set for the data files.
std::string ExecutableDir();

// True when a file or directory of that name exists. A null path and any path
// of MAX_PATH_LENGTH or more bytes give false. Access rights are not tested.
bool FileExists(const char* path);
