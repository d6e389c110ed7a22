// Whether an HTML source holds its end: what tells a page cut off between
// two chunks of its answer from a whole one.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "BrowserDriver.h"

namespace
{
struct EndCase
{
    const char* name;
    std::string source;
    bool ends;
};

std::ostream& operator<<(std::ostream& os, const EndCase& c)
{
    return os << c.name;
}

const EndCase END_CASES[] = {
    {"ClosingTags", "<!DOCTYPE html>\n<html><body><p>x</p></body></html>\n", true},
    {"CapitalsAndBlanksInTheTag", "<HTML><BODY>x</BODY></HTML >\r\n", true},
    {"CommentsAfterIt", "<html><body>x</body></html>\n<!-- served in 3 ms -->\n<!--cache-->  ", true},
    {"CommentOfTwoLines", "<html>x</html><!-- a\nb -->", true},
    {"BodyNeverClosed", "<!DOCTYPE html>\n<html><body><div id=\"search\"><a href=\"/x\">", false},
    {"EndsInsideTheClosingTag", "<html><body>x</body></html", false},
    {"MoreAfterTheEnd", "<html><body>x</body></html><p>more</p>", false},
    {"BodyClosedOnly", "<html><body>x</body>", false},
    {"OtherTagOfThatName", "<html><body>x</body></htmlx>", false},
    {"CommentNeverOpened", "<html><body>x</body> -->", false},
    {"Nothing", "", false},
    {"BlanksOnly", " \n\t", false},
};

class DocumentEndTest : public ::testing::TestWithParam<EndCase>
{
};

TEST_P(DocumentEndTest, TheClosingHtmlTagEndsTheSource)
{
    EXPECT_EQ(SourceEndsItsDocument(GetParam().source), GetParam().ends);
}

INSTANTIATE_TEST_SUITE_P(Sources, DocumentEndTest, ::testing::ValuesIn(END_CASES),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });
} // namespace
