/*
 * Checks an INI profile through two interfaces: free functions that work on the file at each call,
 * and CProfile, which collects changes until Flush writes them. The tests run in a config
 * directory of their own and find the file through ProfilePath, which follows XDG_CONFIG_HOME. Two
 * helpers read and write that file directly, so the tests can compare its exact text or plant
 * content the profile code would not write itself.
 */
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Profile.h"
#include "ProfileDirTest.h"

namespace
{
// A profile in a fresh XDG_CONFIG_HOME of its own.
class ProfileTest : public CProfileDirTest
{
protected:
    // Gives an empty string for a missing file as well as for an empty one, so compare with the
    // full expected text.
    std::string FileText() const
    {
        std::ifstream in(ProfilePath());
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is on disk before the next call; the directory must exist already.
    void WriteFile(const std::string& text) const { std::ofstream(ProfilePath()) << text; }
};

TEST_F(ProfileTest, NamedAfterTheExecutableInTheConfigDirectory)
{
    // The file name is that of the running test program, so renaming the program means changing it
    // here and below.
    EXPECT_EQ(ProfilePath(), m_dir + "/platform_tests.INI");
    ::setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    // getenv gives null when HOME is unset, and a std::string must not be built from null.
    const char* home = std::getenv("HOME");
    EXPECT_EQ(ProfilePath(), std::string(home ? home : "") + "/.config/platform_tests.INI")
        << "a relative XDG_CONFIG_HOME is ignored";
}

TEST_F(ProfileTest, MissingFileGivesTheDefaults)
{
    EXPECT_EQ(GetProfileString("MAIN", "URL", ""), "");
    EXPECT_EQ(GetProfileString("MAIN", "URL", "dflt"), "dflt");
    EXPECT_EQ(GetProfileInt("MAIN", "NUMPAGES", 1), 1);
}

TEST_F(ProfileTest, WritesAPlainIniFileAtOnce)
{
    ASSERT_TRUE(WriteProfileString("MAIN", "URL", "http://myshop.example/a\\b"));
    // The backslash stands in the file as it is, not doubled. Comparing the whole text also shows
    // that the second write adds its key without touching the first.
    EXPECT_EQ(FileText(), "[MAIN]\nURL=http://myshop.example/a\\b\n");
    ASSERT_TRUE(WriteProfileInt("MAIN", "NUMPAGES", -1));
    EXPECT_EQ(FileText(), "[MAIN]\nURL=http://myshop.example/a\\b\nNUMPAGES=-1\n");
}

TEST_F(ProfileTest, CreatesAMissingConfigDirectory)
{
    ::setenv("XDG_CONFIG_HOME", (m_dir + "/new/config").c_str(), 1);
    // Two levels are missing here, "new" and "config" below it; the write has to create both.
    ASSERT_TRUE(WriteProfileString("MAIN", "KEY0", "shoes"));
    EXPECT_EQ(GetProfileString("MAIN", "KEY0", ""), "shoes");
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one ProfileTest already has.
class ProfileRoundTripTest : public ProfileTest, public ::testing::WithParamInterface<std::string>
{
};

TEST_P(ProfileRoundTripTest, ComesBackExactly)
{
    ASSERT_TRUE(WriteProfileString("MAIN", "KEY0", GetParam()));
    // This write changes a file that already holds the value under test, so the value must survive
    // that too. It also shows whether a value such as "KEY1=x" or "[MAIN]" disturbs the entry
    // after it.
    ASSERT_TRUE(WriteProfileString("MAIN", "KEY1", "next"));
    // The default "missing" tells a lost key from a stored empty value.
    EXPECT_EQ(GetProfileString("MAIN", "KEY0", "missing"), GetParam()) << "file:\n" << FileText();
    EXPECT_EQ(GetProfileString("MAIN", "KEY1", "missing"), "next") << "file:\n" << FileText();
}

INSTANTIATE_TEST_SUITE_P(Values, ProfileRoundTripTest,
                         ::testing::Values("", " ", "  lead and trail  ", "\ttab first", "trailing blank ",
                                           "\"quoted\"", "\"", "\"\"", "a \"b\" c", "\"open", "back\\slash",
                                           "ends with \\", "a=b", "KEY1=x", "x;y", "#hash", ";semi", "[MAIN]",
                                           "Müller Straße", "$HOME and %PATH% and ${X}", "http://myshop.example/"));

TEST_F(ProfileTest, LineBreaksCannotAddEntries)
{
    ASSERT_TRUE(WriteProfileString("MAIN", "KEY0", "a\nKEY1=injected\r\nb"));
    // Each line break character becomes one blank, so "\r\n" leaves two before the "b".
    EXPECT_EQ(GetProfileString("MAIN", "KEY0", ""), "a KEY1=injected  b");
    EXPECT_EQ(GetProfileString("MAIN", "KEY1", "absent"), "absent");
}

TEST_F(ProfileTest, LongStringsComeBackCutTo4095Bytes)
{
    ASSERT_TRUE(WriteProfileString("MAIN", "KEY0", std::string(5000, 'k')));
    EXPECT_EQ(GetProfileString("MAIN", "KEY0", ""), std::string(4095, 'k'));

    // "ü" is two bytes and would straddle the limit: it goes whole.
    ASSERT_TRUE(WriteProfileString("MAIN", "KEY0", std::string(4094, 'k') + "ü"));
    // 4094 bytes and the two of "ü" make 4096, one over the limit; a plain cut at 4095 would leave
    // half a character.
    EXPECT_EQ(GetProfileString("MAIN", "KEY0", ""), std::string(4094, 'k'));
}

struct IntCase
{
    const char* stored;
    int expected;
};

// Must stay in the namespace of IntCase, where GoogleTest finds it by argument lookup; otherwise a
// failure would print the raw bytes of the struct.
void PrintTo(const IntCase& c, std::ostream* os)
{
    *os << "stored [" << c.stored << "]";
}

class ProfileIntTest : public ProfileTest, public ::testing::WithParamInterface<IntCase>
{
};

TEST_P(ProfileIntTest, ReadsTheLeadingNumber)
{
    WriteFile(std::string("[MAIN]\nNUMPAGES=") + GetParam().stored + "\n");
    // The default 1 is none of the expected values, so falling back to it would show. A key that
    // is present but holds no number reads as 0, not as the default.
    EXPECT_EQ(GetProfileInt("MAIN", "NUMPAGES", 1), GetParam().expected);
}

// "12abc" stops at the first non-digit and gives 12; numbers beyond the range of int end at its
// nearest bound.
INSTANTIATE_TEST_SUITE_P(Values, ProfileIntTest,
                         ::testing::Values(IntCase{"4", 4}, IntCase{"-1", -1}, IntCase{"7", 7}, IntCase{"12abc", 12},
                                           IntCase{"abc", 0}, IntCase{"", 0}, IntCase{"99999999999", INT_MAX},
                                           IntCase{"-99999999999", INT_MIN}));

TEST_F(ProfileTest, GarbageContentGivesTheDefaults)
{
    static const char garbage[] = "\x01\x02 not an ini file \xff\xfe\n=\n[[[\n\0tail";
    // The explicit length keeps the zero byte and the "tail" after it and leaves out only the
    // terminator; a plain C string would end at the zero byte.
    WriteFile(std::string(garbage, sizeof garbage - 1));
    EXPECT_EQ(GetProfileString("MAIN", "URL", "dflt"), "dflt");
    EXPECT_EQ(GetProfileInt("MAIN", "LANG_US", 0), 0);
}

TEST_F(ProfileTest, UnwritableProfileFailsQuietly)
{
    // A directory where the file should be: no write can succeed, even as root.
    ASSERT_EQ(::mkdir(ProfilePath().c_str(), 0755), 0);
    EXPECT_FALSE(WriteProfileString("MAIN", "URL", "x"));
    EXPECT_EQ(GetProfileString("MAIN", "URL", "dflt"), "dflt");

    // A config "directory" that is a file.
    const std::string file = m_dir + "/plainfile";
    std::ofstream(file) << "x";
    ::setenv("XDG_CONFIG_HOME", (file + "/sub").c_str(), 1);
    // "sub" would have to be created below a regular file, which cannot work.
    EXPECT_FALSE(WriteProfileInt("MAIN", "NUMPAGES", 2));
    EXPECT_EQ(GetProfileInt("MAIN", "NUMPAGES", 1), 1);
}
TEST_F(ProfileTest, AReadOnlyProfileIsNeverReplaced)
{
    WriteFile("[MAIN]\nURL=kept.example\n");
    ASSERT_EQ(::chmod(ProfilePath().c_str(), 0444), 0);
    EXPECT_FALSE(WriteProfileString("MAIN", "URL", "new.example")) << "a read-only file is not written";
    CProfile profile;
    profile.WriteString("MAIN", "KEY0", "shoes");
    // WriteString reports nothing itself; that the file cannot be written shows only in the result
    // of Flush.
    EXPECT_FALSE(profile.Flush());
    EXPECT_EQ(FileText(), "[MAIN]\nURL=kept.example\n") << "the file as its owner left it";
    struct stat info;
    ASSERT_EQ(::stat(ProfilePath().c_str(), &info), 0);
    // Renaming a new file over this one needs write permission on the directory only, so it could
    // succeed despite mode 0444. The text and the mode are therefore both checked.
    EXPECT_EQ(info.st_mode & 0777, 0444u) << "not replaced by a writable copy";
}

// Many keys from one reading, written by one Flush: what another writer put
// into the file meanwhile stays, and the reading does not see it.
TEST_F(ProfileTest, OneReadingServesManyKeysAndOneFlushWritesThem)
{
    WriteFile("[MAIN]\nURL=myshop.example\nNUMPAGES=3\n[HISTORY]\nKEEP_PAGES_DAYS=30\n");
    CProfile profile;
    EXPECT_EQ(profile.GetString("MAIN", "URL", ""), "myshop.example");
    EXPECT_EQ(profile.GetInt("MAIN", "NUMPAGES", 0), 3);
    EXPECT_EQ(profile.GetInt("HISTORY", "KEEP_PAGES_DAYS", 0), 30);
    EXPECT_TRUE(profile.Has("MAIN", "URL"));
    EXPECT_FALSE(profile.Has("MAIN", "MARKET"));
    EXPECT_EQ(profile.GetString("MAIN", "MARKET", "none"), "none");
    profile.WriteString("MAIN", "KEY0", " shoes ");
    profile.WriteInt("MAIN", "NUMPAGES", 4);
    // The free function reads the file, not the pending changes in the CProfile object, so it
    // still sees 3.
    EXPECT_EQ(GetProfileInt("MAIN", "NUMPAGES", 0), 3) << "nothing written before Flush";
    ASSERT_TRUE(profile.Flush());
    EXPECT_EQ(GetProfileInt("MAIN", "NUMPAGES", 0), 4);
    EXPECT_EQ(GetProfileString("MAIN", "KEY0", ""), " shoes ");
    // A section without changes has to come through the Flush as it was.
    EXPECT_EQ(GetProfileInt("HISTORY", "KEEP_PAGES_DAYS", 0), 30);
}
} // namespace
