/*
 * Checks how a string is cut at a separator character, with switches for trimming and for
 * collapsing runs of separators. Each case builds one splitter on a copy of its source and
 * compares two results: the pieces, and what the caller's string holds afterwards, since trimming
 * changes that string in place. The cases are plain data run through a single test body, so a new
 * rule needs only a new row.
 */
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TokenSplitter.h"

namespace
{
struct SplitCase
{
    const char* what;
    std::string source;
    char separator;
    bool trim;
    bool collapse;
    std::vector<std::string> pieces;
    std::string sourceAfter; // the caller's string afterwards
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.what;
}

class TokenSplitterTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(TokenSplitterTest, Splits)
{
    const SplitCase& c = GetParam();
    // The splitter writes its trimming back into the string it is given, so it gets a copy and the
    // case itself stays unchanged.
    std::string source = c.source;
    CTokenSplitter splitter(source, c.separator, c.trim, c.collapse);
    // The constructor does the whole split; the pieces are ready without a further call.
    EXPECT_EQ(splitter.m_arrPieces, c.pieces) << c.what;
    EXPECT_EQ(source, c.sourceAfter) << c.what;
}

// With trim on, " a ; b " first becomes "a ; b" in the caller's string, then its pieces "a " and "
// b" lose their blanks. The source loses tabs and line ends as well, so the final CR LF of the
// file case leaves no empty last piece, while the CR after "one" stays. The NUL case gives its
// length, 6, because a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenSplitterTest,
    ::testing::Values(
        SplitCase{"empty, no switches", "", ';', false, false, {}, ""},
        SplitCase{"empty, both switches", "", ';', true, true, {}, ""},
        SplitCase{"only blanks, trimmed away", " \t ", ' ', true, true, {}, ""},
        SplitCase{"one piece", "a", ';', false, false, {"a"}, "a"},
        SplitCase{"empty piece kept without collapse", "a;;b", ';', false, false, {"a", "", "b"}, "a;;b"},
        SplitCase{"run collapsed", "a;;b", ';', false, true, {"a", "b"}, "a;;b"},
        SplitCase{"leading separator, no collapse", ";a", ';', false, false, {"", "a"}, ";a"},
        SplitCase{"leading separators dropped by collapse", ";;a", ';', false, true, {"a"}, ";;a"},
        SplitCase{"trailing separator gives a final empty piece", "a;", ';', false, false, {"a", ""}, "a;"},
        SplitCase{"trailing run collapsed to one empty piece", "a;;;", ';', false, true, {"a", ""}, "a;;;"},
        SplitCase{"pieces and caller's string trimmed", " a ; b ", ';', true, false, {"a", "b"}, "a ; b"},
        SplitCase{"keyword line", "  x   y  ", ' ', true, true, {"x", "y"}, "x   y"},
        SplitCase{"tab beside the separator survives piece trimming", "a\t;b", ';', true, false, {"a\t", "b"},
                  "a\t;b"},
        SplitCase{"source trimmed before the split", "a; ", ';', true, false, {"a", ""}, "a;"},
        SplitCase{"lines of a file, CR LF kept inside pieces", "one\r\ntwo\r\n", '\n', true, false,
                  {"one\r", "two"}, "one\r\ntwo"},
        SplitCase{"text ends at a NUL byte", std::string("a;b\0;c", 6), ';', false, false, {"a", "b"},
                  std::string("a;b\0;c", 6)},
        SplitCase{"UTF-8 bytes pass through", "Müller;Straße", ';', true, false, {"Müller", "Straße"},
                  "Müller;Straße"}));
} // namespace
