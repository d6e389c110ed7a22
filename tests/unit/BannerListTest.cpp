// The banner list file: which lines become entries, how the text is read,
// and the values taken from an entry's fields.
#include <climits>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BannerList.h"
#include "TempDirTest.h"

namespace
{
struct ListCase
{
    // Becomes part of the test's name, so it must be unique within the table and hold only
    // letters, digits and underscores.
    const char* name;
    // A std::string rather than a C string, so that a case can hold a NUL byte.
    std::string text;
    std::vector<std::string> entries;
};

// GoogleTest prints the parameter of a failing case with this; without it, the report would show
// the object's raw bytes.
std::ostream& operator<<(std::ostream& os, const ListCase& c)
{
    return os << c.name;
}

using std::string_literals::operator""s;

// A line counts by its semicolons: six of them make seven fields, even if all are empty.
// "1;a.jpg;l1;100;1.1.2026;t1" has five and is dropped; one more semicolon at its end adds an
// empty seventh field and it is kept. In the NUL case the text stops inside the second line,
// leaving "2;b.jpg;l2" with three fields, so only the first entry remains. The `s` suffix there
// keeps the bytes after the NUL in the string.
const ListCase LIST_CASES[] = {
    {"EmptyFile", "", {}},
    {"OnlyWhiteSpace", " \r\n\t\n  ", {}},
    {"CrLfWithUnterminatedLastLine",
     "1;a.jpg;l1;100;1.1.2026;t1;x\r\n2;b.jpg;l2;200;1.1.2026;t2;y",
     {"1;a.jpg;l1;100;1.1.2026;t1;x", "2;b.jpg;l2;200;1.1.2026;t2;y"}},
    {"SixFieldsSkipped", "1;a.jpg;l1;100;1.1.2026;t1\n", {}},
    {"SixFieldsAndSemicolonAccepted", "1;a.jpg;l1;100;1.1.2026;t1;\n", {"1;a.jpg;l1;100;1.1.2026;t1;"}},
    {"EightFieldsAccepted", "1;a.jpg;l1;100;1.1.2026;t1;x;more\n", {"1;a.jpg;l1;100;1.1.2026;t1;x;more"}},
    {"BlankAndShortLinesAmongEntries",
     "\n1;a.jpg;l1;100;1.1.2026;t1;x\n\nnot an entry\n   \n2;b.jpg;l2;200;1.1.2026;t2;y\n\n",
     {"1;a.jpg;l1;100;1.1.2026;t1;x", "2;b.jpg;l2;200;1.1.2026;t2;y"}},
    {"BlanksAndTabsAroundTheLineTrimmed", " \t 1; a.jpg ;l1;100;1.1.2026; t1 ;x \t\n",
     {"1; a.jpg ;l1;100;1.1.2026; t1 ;x"}},
    {"CrInsideALineRemoved", "1;a.j\rpg;l1;100;1.1.2026;t1;x\r\r\n", {"1;a.jpg;l1;100;1.1.2026;t1;x"}},
    {"EmptyFieldsCount", ";;;;;;\n", {";;;;;;"}},
    {"TextEndsAtNulByte", "1;a.jpg;l1;100;1.1.2026;t1;x\n2;b.jpg;l2\0;200;1.1.2026;t2;y\n"s,
     {"1;a.jpg;l1;100;1.1.2026;t1;x"}},
};

class BannerListParse : public ::testing::TestWithParam<ListCase>
{
};

TEST_P(BannerListParse, KeepsTheLinesWithSevenFields)
{
    EXPECT_EQ(ParseBannerList(GetParam().text), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(Lists, BannerListParse, ::testing::ValuesIn(LIST_CASES),
                         [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.name; });

TEST(BannerEntry, SpacesAroundFieldsNeverReachTheValues)
{
    // Two steps clean this line: parsing trims blanks and tabs at its ends only, and the spaces
    // next to the semicolons go when the entry is split and its fields are taken.
    const std::vector<std::string> entries = ParseBannerList(" \t1 ;  pic.jpg ; https://x.example/ ; 2000 ;1.1.2026;  Tip text  ;x \t\n");
    ASSERT_EQ(entries.size(), 1u);
    const std::vector<std::string> fields = SplitBannerEntry(entries[0]);
    EXPECT_EQ(BannerField(fields, BANNER_FIELD_PICTURE), "pic.jpg");
    EXPECT_EQ(BannerField(fields, BANNER_FIELD_LINK), "https://x.example/");
    EXPECT_EQ(BannerField(fields, BANNER_FIELD_DISPLAY_TIME), "2000");
    EXPECT_EQ(BannerField(fields, BANNER_FIELD_TOOLTIP), "Tip text");
}

TEST(BannerEntry, TabNextToSemicolonStaysInTheField)
{
    // Only spaces are dropped next to a semicolon. A tab goes at the ends of the whole line, so
    // the tabs here, all inside it, stay part of the values.
    const std::vector<std::string> entries = ParseBannerList("1;\tpic.jpg;link\t;100;1.1.2026;\ttip;x\n");
    ASSERT_EQ(entries.size(), 1u);
    const std::vector<std::string> fields = SplitBannerEntry(entries[0]);
    EXPECT_EQ(BannerField(fields, BANNER_FIELD_PICTURE), "\tpic.jpg");
    EXPECT_EQ(BannerField(fields, BANNER_FIELD_LINK), "link\t");
    EXPECT_EQ(BannerField(fields, BANNER_FIELD_TOOLTIP), "\ttip");
}

TEST(BannerEntry, FieldBeyondTheEntryIsEmpty)
{
    // Fields are numbered from 1: "a" is field 1 and "b" field 2. Both 0 and 3 lie outside the
    // entry and give an empty string instead of an access out of range.
    const std::vector<std::string> fields = SplitBannerEntry("a;b");
    EXPECT_EQ(BannerField(fields, 0), "");
    EXPECT_EQ(BannerField(fields, 2), "b");
    EXPECT_EQ(BannerField(fields, 3), "");
}

struct TextCase
{
    const char* name;
    std::string bytes;
    std::string utf8;
};

std::ostream& operator<<(std::ostream& os, const TextCase& c)
{
    return os << c.name;
}

// The text is taken as UTF-8 only if all of it is valid; otherwise each byte is read as
// Windows-1252. So in "\xC3\xB6 \xF6" the lone F6 also turns the valid pair before it into two
// characters, C3 83 and C2 B6. Overlong forms, surrogates and cut-off sequences count as invalid.
// Literals are split before "e" and "a" because a hex escape would take these letters as further
// digits.
const TextCase TEXT_CASES[] = {
    {"Ascii", "plain;text", "plain;text"},
    {"Utf8Kept", "Stichw\xC3\xB6rter \xE2\x82\xAC", "Stichw\xC3\xB6rter \xE2\x82\xAC"},
    {"FourByteUtf8Kept", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    {"Windows1252Umlauts", "Stichw\xF6rter f\xFCr Gr\xFC\xDF" "e", "Stichw\xC3\xB6rter f\xC3\xBCr Gr\xC3\xBC\xC3\x9F" "e"},
    {"Windows1252EuroAndQuotes", "\x80 \x84" "a\x93", "\xE2\x82\xAC \xE2\x80\x9E" "a\xE2\x80\x9C"},
    {"Windows1252UnassignedKeepsC1", "\x81", "\xC2\x81"},
    {"OverlongIsNotUtf8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
    {"SurrogateIsNotUtf8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
    {"TruncatedSequenceIsNotUtf8", "ab\xC3", "ab\xC3\x83"},
    {"OneBadByteMakesTheWholeFile1252", "\xC3\xB6 \xF6", "\xC3\x83\xC2\xB6 \xC3\xB6"},
};

class BannerText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(BannerText, ReadAsUtf8OrWindows1252)
{
    EXPECT_EQ(BannerTextToUtf8(GetParam().bytes), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Encodings, BannerText, ::testing::ValuesIn(TEXT_CASES),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

struct PathCase
{
    const char* name;
    const char* dir;
    const char* file;
    const char* path;
};

std::ostream& operator<<(std::ostream& os, const PathCase& c)
{
    return os << c.name;
}

// Slashes at the directory's end are reduced to one, or one is added. An empty directory gets
// none, since "/b.jpg" would name a file at the root instead of a relative one.
const PathCase PATH_CASES[] = {
    {"OneSeparator", "/opt/trevano/", "b.jpg", "/opt/trevano/b.jpg"},
    {"TwoSeparators", "/opt/trevano//", "b.jpg", "/opt/trevano/b.jpg"},
    {"NoSeparator", "/opt/trevano", "b.jpg", "/opt/trevano/b.jpg"},
    {"RootDirectory", "/", "b.jpg", "/b.jpg"},
    {"EmptyDirectoryStaysEmpty", "", "b.jpg", "b.jpg"},
    {"SubdirectoryInTheName", "/opt/trevano/", "pics/b.jpg", "/opt/trevano/pics/b.jpg"},
};

class BannerPicture : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(BannerPicture, ExactlyOneSeparatorBeforeTheName)
{
    EXPECT_EQ(BannerPicturePath(GetParam().dir, GetParam().file), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Paths, BannerPicture, ::testing::ValuesIn(PATH_CASES),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

struct TimeCase
{
    const char* name;
    const char* field;
    long delay;
};

std::ostream& operator<<(std::ostream& os, const TimeCase& c)
{
    return os << c.name;
}

// Leading blanks and a sign are accepted, and reading stops at the first character that is no
// digit: "8000ms" gives 8000. Text without digits counts as 0, and 0 to 9 are raised to the
// shortest delay, while 10 stays. Values too large end at 2147483647, the largest signed 32-bit
// number. A negative value also gives that longest delay, not the shortest, but "-0" is treated as
// 0.
const TimeCase TIME_CASES[] = {
    {"Plain", "2000", 2000},
    {"LeadingDigitsCount", "8000ms", 8000},
    {"LeadingBlanksSkipped", "  \t42", 42},
    {"PlusSign", "+15", 15},
    {"NoDigitsWaitsTheShortestDelay", "soon", BANNER_MIN_DELAY_MS},
    {"EmptyWaitsTheShortestDelay", "", BANNER_MIN_DELAY_MS},
    {"ZeroWaitsTheShortestDelay", "0", BANNER_MIN_DELAY_MS},
    {"BelowTheShortestDelay", "9", BANNER_MIN_DELAY_MS},
    {"ShortestDelay", "10", 10},
    {"Largest", "2147483647", 2147483647L},
    {"TooLargeWaitsTheLongest", "99999999999999999999", 2147483647L},
    {"NegativeWaitsTheLongest", "-5", 2147483647L},
    {"MinusZero", "-0", BANNER_MIN_DELAY_MS},
};

class BannerTime : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P(BannerTime, ReadLikeAtolAsATimerDelay)
{
    EXPECT_EQ(BannerDisplayTime(GetParam().field), GetParam().delay);
}

INSTANTIATE_TEST_SUITE_P(Times, BannerTime, ::testing::ValuesIn(TIME_CASES),
                         [](const ::testing::TestParamInfo<TimeCase>& info) { return info.param.name; });

class BannerListFile : public CTempDirTest
{
};

TEST_F(BannerListFile, MissingFileGivesNoEntries)
{
    // Filled beforehand to show that a failed read empties the vector, so a caller that reuses one
    // is not left with old entries.
    std::vector<std::string> entries{"stale"};
    EXPECT_FALSE(ReadBannerListFile(m_dir + "/banner1.txt", entries));
    EXPECT_TRUE(entries.empty());
}

TEST_F(BannerListFile, WindowsFileReadWhole)
{
    const std::string path = m_dir + "/banner1.txt";
    // A Windows-1252 text with CR LF and no line end after the last entry, so that reading,
    // decoding and parsing are tested together.
    std::ofstream(path, std::ios::binary) << "1;a.jpg;l1;100;1.1.2026;Gr\xFC\xDF" "e;x\r\n"
                                          << "2;b.jpg;l2;200;1.1.2026;t2;y";
    std::vector<std::string> entries;
    ASSERT_TRUE(ReadBannerListFile(path, entries));
    // FC and DF have become the UTF-8 pairs C3 BC and C3 9F, and the CR is gone. The parentheses
    // around the vector are needed: the macro would otherwise split its arguments at the comma
    // inside the braces.
    EXPECT_EQ(entries, (std::vector<std::string>{"1;a.jpg;l1;100;1.1.2026;Gr\xC3\xBC\xC3\x9F" "e;x",
                                                  "2;b.jpg;l2;200;1.1.2026;t2;y"}));
}

TEST_F(BannerListFile, DirectoryGivesNoEntries)
{
    std::vector<std::string> entries{"stale"};
    // On Linux a directory can be opened for reading and fails only when it is read, so a
    // successful open alone does not prove that there is a list.
    EXPECT_FALSE(ReadBannerListFile(m_dir, entries));
    EXPECT_TRUE(entries.empty());
}
} // namespace
