/*
 * Checks FileExists with its limit on path length, and how the program's directory is taken from
 * the executable's path, with a slash at its end so that file names can be appended directly.
 * Tests that need a file share a fixture with a temporary directory; the path derivation runs on
 * plain strings from a table. The directory override is static state, so the fixture clears it
 * after each of its tests.
 */
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "AppEnvironment.h"
#include "TempDirTest.h"

namespace
{
// A fresh directory holding one file; removed at the end of the test.
class OneFileDirTest : public CTempDirTest
{
protected:
    void SetUp() override
    {
        CTempDirTest::SetUp();
        // An ASSERT in the base SetUp returns only from that function; without this check m_dir
        // would be empty and the file would be written to /f.
        if (HasFatalFailure())
            return;
        m_file = m_dir + "/f";
        std::ofstream(m_file) << "x";
    }
    void TearDown() override
    {
        // Runs also when an ASSERT ended the test early, so no later test sees an override naming
        // a removed directory.
        CAppEnvironment::OverrideAppDirForTesting(std::nullopt);
        CTempDirTest::TearDown();
    }

    // The existing file, named by a path of exactly `length` bytes: repeated
    // slashes name the same directory, so only the length differs.
    std::string PathOfLength(std::size_t length) const
    {
        // `length` must exceed this by at least one, for the slash; below it the unsigned
        // subtraction wraps. A 24-byte directory makes `fixed` 25, so length 259 gets 234 slashes.
        const std::size_t fixed = m_dir.size() + 1; // dir + "f"
        return m_dir + std::string(length - fixed, '/') + "f";
    }

    std::string m_file;
};

using FileExistsTest = OneFileDirTest;

TEST_F(FileExistsTest, ExistingFileUpTo259Characters)
{
    EXPECT_TRUE(FileExists(m_file.c_str()));
    const std::string path = PathOfLength(259);
    ASSERT_EQ(path.size(), 259u);
    EXPECT_TRUE(FileExists(path.c_str())) << path;
}

TEST_F(FileExistsTest, AnyPathOf260OrMoreCharactersIsFalse)
{
    // The file exists under each of these names, and 4000 is still below Linux's PATH_MAX of 4096,
    // so false can only come from the length limit.
    for (std::size_t length : {260u, 261u, 4000u})
    {
        const std::string path = PathOfLength(length);
        ASSERT_EQ(path.size(), length);
        EXPECT_FALSE(FileExists(path.c_str())) << "length " << length;
    }
}

TEST_F(FileExistsTest, DirectoryMissingAndNull)
{
    EXPECT_TRUE(FileExists(m_dir.c_str())) << "a directory is an entry too";
    EXPECT_FALSE(FileExists((m_dir + "/missing").c_str()));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists(nullptr));
}

TEST_F(FileExistsTest, AccessRightsAreNotTested)
{
    ASSERT_EQ(::chmod(m_file.c_str(), 0), 0);
    EXPECT_TRUE(FileExists(m_file.c_str()));
}

struct ExePathCase
{
    const char* exePath;
    const char* expectedDir;
};

class AppDirFromExePathTest : public ::testing::TestWithParam<ExePathCase>
{
};

TEST_P(AppDirFromExePathTest, KeepsTrailingSlash)
{
    const ExePathCase& c = GetParam();
    EXPECT_EQ(AppDirFromExePath(c.exePath), c.expectedDir) << "exe path: " << c.exePath;
}

INSTANTIATE_TEST_SUITE_P(Paths, AppDirFromExePathTest,
                         ::testing::Values(
                             // installed program
                             ExePathCase{"/usr/lib/trevano/trevano", "/usr/lib/trevano/"},
                             // at the root
                             ExePathCase{"/trevano", "/"},
                             // blanks and non-ASCII survive
                             ExePathCase{"/home/jürgen/my tools/trevano", "/home/jürgen/my tools/"},
                             // no directory at all (readlink failed): the current one
                             ExePathCase{"", "./"},
                             ExePathCase{"trevano", "./"}));

using AppEnvironmentTest = OneFileDirTest;

TEST_F(AppEnvironmentTest, IsTheExecutablesDirectoryWithTrailingSlash)
{
    CAppEnvironment env;
    ASSERT_FALSE(env.m_szAppDir.empty());
    EXPECT_EQ(env.m_szAppDir.back(), '/');
    // readlink writes no terminator; the zeroed buffer, offered less its last byte, keeps one. The
    // comparison below needs the test binary to be named platform_tests.
    char exe[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_EQ(env.m_szAppDir + "platform_tests", std::string(exe));
}

TEST_F(AppEnvironmentTest, DataFileNamesAppendDirectly)
{
    // m_dir has no slash at its end, so equality with m_file shows that one is added.
    CAppEnvironment::OverrideAppDirForTesting(m_dir);
    const std::string path = CAppEnvironment().m_szAppDir + "f";
    EXPECT_EQ(path, m_file);
    EXPECT_TRUE(FileExists(path.c_str()));

    CAppEnvironment::OverrideAppDirForTesting(std::nullopt);
    EXPECT_NE(CAppEnvironment().m_szAppDir, m_dir + "/") << "the override is gone again";
}
} // namespace
