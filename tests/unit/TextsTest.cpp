// The texts as the catalogues beside the test program give them.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "Texts.h"

namespace
{
struct FillCase
{
    // GoogleTest builds the test's name from this, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    const char* pattern;
    const char* expected;
};

// Lets GoogleTest print a failing parameter by its name; without it the report would show the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const FillCase& c)
{
    return os << c.name;
}

// Each pattern is filled from the two values "one" and "two", so {0} and {1} have a value and {2}
// does not. An index without a value stays in the text as it stands, and so do braces that hold no
// number or never close.
const FillCase FILL_CASES[] = {
    {"InOrder", "{0} and {1}", "one and two"},
    {"Reordered", "{1} before {0}", "two before one"},
    {"Twice", "{0}{0}", "oneone"},
    {"NoSuchValueKept", "{2} stays", "{2} stays"},
    {"NotAPlaceholder", "{x} {} {0", "{x} {} {0"},
    {"AtTheEnd", "ends {1}", "ends two"},
};

class FillPlaceholdersTest : public ::testing::TestWithParam<FillCase>
{
};

TEST_P(FillPlaceholdersTest, ReplacesEachByItsValue)
{
    EXPECT_EQ(FillPlaceholders(GetParam().pattern, {"one", "two"}), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Patterns, FillPlaceholdersTest, ::testing::ValuesIn(FILL_CASES),
                         [](const ::testing::TestParamInfo<FillCase>& info) { return info.param.name; });

struct PluralCase
{
    const char* name;
    long count;
    const char* german;
    const char* english;
};

std::ostream& operator<<(std::ostream& os, const PluralCase& c)
{
    return os << c.name;
}

// Only a count of 1 takes the singular. 0 and 21 take the plural in both languages, so the last
// digit does not decide the form.
const PluralCase PLURAL_CASES[] = {
    {"None", 0, "Trevano: 0 Stichwörter bewegt", "Trevano: 0 keywords moved"},
    {"One", 1, "Trevano: 1 Stichwort bewegt", "Trevano: 1 keyword moved"},
    {"Two", 2, "Trevano: 2 Stichwörter bewegt", "Trevano: 2 keywords moved"},
    {"Many", 21, "Trevano: 21 Stichwörter bewegt", "Trevano: 21 keywords moved"},
};

class PluralTextTest : public ::testing::TestWithParam<PluralCase>
{
};

TEST_P(PluralTextTest, FormByTheCount)
{
    // The count goes in twice: as a number it chooses the form, as this string it replaces {0}.
    const std::string count = std::to_string(GetParam().count);
    const auto text = [&](bool german) {
        return PluralText("Trevano: {0} keyword moved", "Trevano: {0} keywords moved", GetParam().count, german, {count});
    };
    EXPECT_EQ(text(true), GetParam().german);
    EXPECT_EQ(text(false), GetParam().english);
}

INSTANTIATE_TEST_SUITE_P(Counts, PluralTextTest, ::testing::ValuesIn(PLURAL_CASES),
                         [](const ::testing::TestParamInfo<PluralCase>& info) { return info.param.name; });

TEST(TextsTest, GermanPlacesTheValueWhereItsGrammarWants)
{
    // The German text puts the value first, "3 besser", where the English has it last; a
    // placeholder rather than joined strings makes that possible.
    EXPECT_EQ(Text("up {0}", true, {"3"}), "3 besser");
    EXPECT_EQ(Text("up {0}", false, {"3"}), "up 3");
}

TEST(TextsTest, ContextTellsApartTwoTextsOfOneEnglishWording)
{
    // The same English "Close" gives "Beenden" under this context and "Schließen" without one. The
    // context is never shown: the English result is the plain wording.
    EXPECT_EQ(ContextText("ends the program", "Close", true), "Beenden");
    EXPECT_EQ(Text("Close", true), "Schließen");
    EXPECT_EQ(ContextText("ends the program", "Close", false), "Close");
}

TEST(TextsTest, ATextTheCatalogueLacksReadsAsItsKey)
{
    // Placeholders are filled in the fallback too, so {0} still becomes 7.
    EXPECT_EQ(Text("no such text {0}", true, {"7"}), "no such text 7");
    EXPECT_EQ(Text("no such text", false), "no such text");
}
} // namespace
