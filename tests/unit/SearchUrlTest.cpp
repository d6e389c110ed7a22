/*
 * Checks how a keyword becomes the address of a search page, and which host that address names. A
 * table of keywords runs through one parameterized test that compares whole addresses, so a change
 * in encoding, parameter order or language shows up. Two plain tests cover what the table leaves
 * out: blank keywords, and hosts taken from the environment. The process environment is shared
 * state, so the fixture clears both host variables before each table case.
 */
#include <cstdlib>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "SearchUrl.h"
#include "trevano_config.h"

namespace
{
const std::string DE_TAIL = "&hl=de&lr=lang_de&ie=UTF-8&oe=UTF-8&sa=N";
const std::string INTL_TAIL = "&ie=UTF-8&oe=UTF-8&sa=N";

struct UrlCase
{
    const char* what;
    std::string keyword;
    bool german;
    std::string expected; // whole address
};

// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const UrlCase& c, std::ostream* os)
{
    *os << c.what;
}

class SearchUrlTest : public ::testing::TestWithParam<UrlCase>
{
protected:
    void SetUp() override
    {
        ::unsetenv("TREVANO_SEARCH_HOST_DE");
        ::unsetenv("TREVANO_SEARCH_HOST_INTL");
    }
};

// Takes the query already encoded, so each case spells out the expected escapes instead of
// computing them.
std::string De(const std::string& query)
{
    return std::string("http://") + TREVANO_SEARCH_HOST_DE + "/search?q=" + query + DE_TAIL;
}

std::string Intl(const std::string& query)
{
    return std::string("http://") + TREVANO_SEARCH_HOST_INTL + "/search?q=" + query + INTL_TAIL;
}

TEST_P(SearchUrlTest, BuildsTheAddress)
{
    const UrlCase& c = GetParam();
    // A non-empty start value shows that the address replaces the old content and is not appended
    // to it.
    std::string url = "untouched";
    ASSERT_TRUE(MakeSearchUrl(c.keyword, c.german, url)) << c.what;
    EXPECT_EQ(url, c.expected) << c.what;
}

// Blanks between words shrink to one plus, but a tab inside a word stays as %09. Other characters
// are escaped per UTF-8 byte: "ü" is C3 BC, hence "M%C3%BCller".
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchUrlTest,
    ::testing::Values(
        UrlCase{"German, blanks around", "  shoes  ", true, De("shoes")},
        UrlCase{"English, run of blanks between words", "red   shoes", false, Intl("red+shoes")},
        UrlCase{"tabs and line ends around", "\t\r\nshoes\v\f", false, Intl("shoes")},
        UrlCase{"umlauts and sharp s", "Müller Straße", true, De("M%C3%BCller+Stra%C3%9Fe")},
        UrlCase{"capital umlaut first", "Übung", true, De("%C3%9Cbung")},
        UrlCase{"all seven letters", "ÄÖÜäöüß", true, De("%C3%84%C3%96%C3%9C%C3%A4%C3%B6%C3%BC%C3%9F")},
        // "&", "#", "+", "%" and "?" must not change the query itself
        UrlCase{"ampersand and accent", "café & bar", true, De("caf%C3%A9+%26+bar")},
        UrlCase{"plus signs", "c++", false, Intl("c%2B%2B")},
        UrlCase{"hash would cut the query", "c# tutorial", false, Intl("c%23+tutorial")},
        UrlCase{"percent and question mark", "100% why?", false, Intl("100%25+why%3F")},
        UrlCase{"unreserved characters stay", "a-b.c_d~e", false, Intl("a-b.c_d~e")},
        UrlCase{"tab inside a word", "red\tshoes", false, Intl("red%09shoes")}));

TEST(SearchUrlBlankTest, BlankKeywordGivesFalseAndLeavesTheOutput)
{
    for (const char* keyword : {"", " ", "\t \t", " \r\n "})
    {
        std::string url = "previous address";
        EXPECT_FALSE(MakeSearchUrl(keyword, true, url)) << "[" << keyword << "]";
        EXPECT_EQ(url, "previous address");
    }
}

TEST(SearchUrlHostTest, EnvironmentPointsAtAnotherHost)
{
    ::setenv("TREVANO_SEARCH_HOST_DE", "127.0.0.1:8123", 1);
    ::setenv("TREVANO_SEARCH_HOST_INTL", "localhost:9000", 1);
    // The host must be looked up on each call, since the variables change within one process.
    std::string url;
    ASSERT_TRUE(MakeSearchUrl("x", true, url));
    EXPECT_EQ(url, "http://127.0.0.1:8123/search?q=x" + DE_TAIL);
    ASSERT_TRUE(MakeSearchUrl("x", false, url));
    EXPECT_EQ(url, "http://localhost:9000/search?q=x" + INTL_TAIL);

    ::setenv("TREVANO_SEARCH_HOST_DE", "", 1); // empty: the build's host
    EXPECT_EQ(SearchHost(true), TREVANO_SEARCH_HOST_DE);
    ::unsetenv("TREVANO_SEARCH_HOST_DE");
    ::unsetenv("TREVANO_SEARCH_HOST_INTL");
    // Here the variable is absent, not empty as above; both must fall back alike.
    EXPECT_EQ(SearchHost(false), TREVANO_SEARCH_HOST_INTL);
}
} // namespace
