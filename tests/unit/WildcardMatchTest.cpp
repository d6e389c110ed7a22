#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "BrowserDriver.h"

namespace
{
struct MatchCase
{
    std::string pattern;
    std::string text;
    bool expected;
};

void PrintTo(const MatchCase& c, std::ostream* os)
{
    *os << "pattern [" << c.pattern << "] text [" << c.text << "]";
}

class WildcardMatchTest : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(WildcardMatchTest, MatchesABeginningOfTheText)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.expected)
        << "pattern [" << c.pattern << "] text [" << c.text << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WildcardMatchTest,
    ::testing::Values(
        // the empty pattern matches everything
        MatchCase{"", "anything", true}, MatchCase{"", "", true},
        // a beginning is enough, letters compare without case
        MatchCase{"abc", "ABCdef", true}, MatchCase{"abc", "ab", false},
        MatchCase{"a*c", "abcd", true}, MatchCase{"a*c", "abxd", false},
        MatchCase{"a?c", "AXC", true}, MatchCase{"*", "", true}, MatchCase{"x", "", false},
        MatchCase{"**", "", true}, MatchCase{"a*", "a", true},
        // the star backtracks to a later place
        MatchCase{"*ab*cd", "aab-xcd", true}, MatchCase{"a*b*c", "axxbyyd", false},
        // '*' and '?' in the text are ordinary characters
        MatchCase{"a", "*", false}, MatchCase{"?", "*", true},
        // only a-z fold; bytes of 128 and above compare exactly
        MatchCase{"ä", "Ä", false}, MatchCase{"Müller", "MÜLLER", false}, MatchCase{"müller", "MüLLER", true},
        MatchCase{"[", "{", false},
        // the worker's use: the hit's address as the pattern
        MatchCase{"http://myshop.example/shoes", "http://myshop.example/shoes", true},
        MatchCase{"http://myshop.example/shoes", "http://myshop.example/shoe", false},
        MatchCase{"http://myshop.example/shoes", "http://myshop.example/shoes?x=1", true}));
} // namespace
