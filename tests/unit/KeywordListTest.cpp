// Keyword lists: the CSV as spreadsheets write it, the columns of a row and
// its header, bad rows told by their line, and reading the file.
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KeywordList.h"
#include "TempDirTest.h"

namespace
{

// A list as one line per row ("3 domain|keyword|market|device", "-" for no
// device), then one per error ("3! reason"): failures show the whole list.
std::vector<std::string> Lines(const CKeywordList& list)
{
    std::vector<std::string> lines;
    for (const CListRow& row : list.rows)
    {
        lines.push_back(std::to_string(row.nLine) + " " + row.strDomain + "|" + row.strKeyword + "|" + row.strMarket +
                        "|" + (row.device ? DeviceCode(*row.device) : "-"));
    }
    for (const CListError& error : list.errors)
        lines.push_back(std::to_string(error.nLine) + "! " + error.strReason);
    return lines;
}

struct ListCase
{
    const char* name;
    std::string text;
    std::vector<std::string> expected; // as Lines() writes them
};

std::ostream& operator<<(std::ostream& os, const ListCase& c)
{
    return os << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<ListCase>& info)
{
    return info.param.name;
}

class KeywordListTest : public ::testing::TestWithParam<ListCase>
{
};

TEST_P(KeywordListTest, ReadsRowsAndTellsBadOnesByLine)
{
    EXPECT_EQ(Lines(ParseKeywordList(GetParam().text)), GetParam().expected);
}

const std::string UNKNOWN_XX = "unknown market \"xx\" (one of " + MarketCodes() + ")";

const ListCase GOOD_ROWS[] = {
    {"DomainAndKeyword", "shop.example,red shoes", {"1 shop.example|red shoes||-"}},
    {"AllFourColumns", "shop.example,red shoes,at,mobile", {"1 shop.example|red shoes|at|mobile"}},
    {"Semicolons", "shop.example;red shoes;ch-fr;Desktop", {"1 shop.example|red shoes|ch-fr|desktop"}},
    // Markets by their other names, any case, blanks around.
    {"MarketAliases", "a.example,x, US \nb.example,x,UK\nc.example,x,ch-de",
     {"1 a.example|x|com|-", "2 b.example|x|co.uk|-", "3 c.example|x|ch|-"}},
    {"EmptyMarketWithDevice", "a.example,x,,mobile", {"1 a.example|x||mobile"}},
    {"DomainCleanedKeywordTrimmed", "  http://shop.example\t,  red  shoes  ", {"1 shop.example|red  shoes||-"}},
    {"BlankFieldsAtTheEndDoNotCount", "a.example;x;;;;;", {"1 a.example|x||-"}},
    // The first separator outside quotes decides; the other is text.
    {"CommaFirstSemicolonIsText", "a.example,x;y\nb.example,z", {"1 a.example|x;y||-", "2 b.example|z||-"}},
    {"SemicolonFirstCommaIsText", "a.example;red, blue\nb.example;z", {"1 a.example|red, blue||-", "2 b.example|z||-"}},
    {"SeparatorInQuotesDoesNotDecide", "\"a.example\";\"x,y\";de", {"1 a.example|x,y|de|-"}},
    {"FirstRowWithoutSeparatorDecidesNothing", "a.example\nb.example;x,y",
     {"2 b.example|x,y||-", "1! blank keyword"}},
    {"QuotedKeywordWithComma", "a.example,\"red, blue shoes\",de", {"1 a.example|red, blue shoes|de|-"}},
    {"DoubledQuotes", "a.example,\"20\"\" monitor\"", {"1 a.example|20\" monitor||-"}},
    {"BlanksAroundQuotes", "a.example,  \"x,y\"  ,de", {"1 a.example|x,y|de|-"}},
    {"TextAfterClosingQuoteIsKept", "a.example,\"red\" shoes", {"1 a.example|red shoes||-"}},
    {"QuoteInsideUnquotedFieldIsText", "a.example,20\" monitor", {"1 a.example|20\" monitor||-"}},
    // A line break inside quotes is one "\n", and the next row counts its line.
    {"LineBreaksInQuotes", "a.example,\"red\nshoes\"\nb.example,\"x\r\n\r\ny\"\r\nc.example,z",
     {"1 a.example|red\nshoes||-", "3 b.example|x\n\ny||-", "6 c.example|z||-"}},
    {"Crlf", "a.example,x\r\nb.example,y\r\n", {"1 a.example|x||-", "2 b.example|y||-"}},
    {"LoneCr", "a.example,x\rb.example,y\r", {"1 a.example|x||-", "2 b.example|y||-"}},
    {"Bom", "\xEF\xBB\xBF" "a.example,x", {"1 a.example|x||-"}},
    {"BomBeforeHeader", "\xEF\xBB\xBF" "domain;keyword\r\na.example;x", {"2 a.example|x||-"}},
    {"CommentsAndBlankLines", "# my list\n\n   # indented, too\na.example,x\n  \n,,\n\"\",\"\"\nb.example,y",
     {"4 a.example|x||-", "8 b.example|y||-"}},
    // A comment ends at its line: a quote in it opens nothing.
    {"QuoteInCommentOpensNothing", "# \"shoes\na.example,x", {"2 a.example|x||-"}},
    {"CommentDoesNotDecideSeparator", "# a;b\na.example,x;y", {"2 a.example|x;y||-"}},
    {"QuotedHashIsData", "\"#1.example\",x", {"1 #1.example|x||-"}},
    {"Empty", "", {}},
    {"OnlyBom", "\xEF\xBB\xBF", {}},
};
INSTANTIATE_TEST_SUITE_P(GoodRows, KeywordListTest, ::testing::ValuesIn(GOOD_ROWS), CaseName);

const ListCase HEADERS[] = {
    {"English", "domain,keyword\na.example,x", {"2 a.example|x||-"}},
    {"AnyCase", "DOMAIN,Keyword,Market,DEVICE\na.example,x,at,mobile", {"2 a.example|x|at|mobile"}},
    {"German", "Domain;Stichwort;Markt;Ger\xC3\xA4t\na.example;x;ch;Mobile", {"2 a.example|x|ch|mobile"}},
    {"GermanCapitals", "DOMAIN;STICHWORT;GER\xC3\x84T\na.example;x;mobile", {"2 a.example|x||mobile"}},
    {"KeywordFirst", "keyword,domain\nx,a.example", {"2 a.example|x||-"}},
    {"AnyOrder", "device;market;keyword;domain\nmobile;at;x;a.example\n;;y;b.example",
     {"2 a.example|x|at|mobile", "3 b.example|y||-"}},
    {"AfterComments", "# list\n\ndomain,keyword\na.example,x", {"4 a.example|x||-"}},
    {"OnlyHeader", "domain,keyword\n", {}},
    // Only the first row may be a header, and only with two column names.
    {"SecondRowIsData", "a.example,x\ndomain,keyword", {"1 a.example|x||-", "2 domain|keyword||-"}},
    {"OneNameIsData", "domain,shoes", {"1 domain|shoes||-"}},
    {"SameNameTwiceIsData", "keyword,keyword", {"1 keyword|keyword||-"}},
    {"FewerColumns", "domain;keyword\na.example;x;de", {"2! too many fields (3, at most 2)"}},
    // A header that does not tell what the fields are: nothing is read.
    {"NoKeywordColumn", "domain,market\na.example,de", {"1! no keyword column in the header"}},
    {"NoDomainColumn", "keyword,device\nx,mobile", {"1! no domain column in the header"}},
    {"UnknownColumn", "domain,keyword,notes\na.example,x,y",
     {"1! unknown column \"notes\" (domain, keyword, market, device)"}},
    {"ColumnTwice", "domain,keyword,Domain\na.example,x,b.example", {"1! column \"Domain\" twice in the header"}},
    {"BlankColumnName", "domain,keyword,,device\na.example,x,,mobile", {"1! blank column name in the header"}},
};
INSTANTIATE_TEST_SUITE_P(Headers, KeywordListTest, ::testing::ValuesIn(HEADERS), CaseName);

const ListCase BAD_ROWS[] = {
    {"NoKeywordField", "a.example", {"1! blank keyword"}},
    {"BlankKeyword", "a.example,   ,de", {"1! blank keyword"}},
    {"BlankQuotedKeyword", "a.example,\" \"", {"1! blank keyword"}},
    {"NoDomain", ",red shoes", {"1! no domain"}},
    {"OnlySchemeAsDomain", " http:// ;red shoes", {"1! no domain"}},
    {"UnknownMarket", "a.example,x,xx", {"1! " + UNKNOWN_XX}},
    {"UnknownDevice", "a.example,x,,tablet", {"1! unknown device \"tablet\" (desktop or mobile)"}},
    {"UnknownDeviceTrimmed", "a.example;x;de; Tablet ", {"1! unknown device \"Tablet\" (desktop or mobile)"}},
    {"TooManyFields", "a.example,x,de,mobile,more", {"1! too many fields (5, at most 4)"}},
    {"KeywordWithUnquotedComma",
     "a.example,red, blue shoes",
     {"1! unknown market \"blue shoes\" (one of " + MarketCodes() + ")"}},
    // An open quote runs to the end: the rows it holds are not read.
    {"QuoteNotClosed", "a.example,x\nb.example,\"y\nc.example,z", {"1 a.example|x||-", "2! quote not closed"}},
};
INSTANTIATE_TEST_SUITE_P(BadRows, KeywordListTest, ::testing::ValuesIn(BAD_ROWS), CaseName);

TEST(KeywordListRowsTest, BadRowsAmongGoodOnesKeepTheRestWithTheirLines)
{
    const std::string text = "\xEF\xBB\xBF"
                             "Domain;Stichwort;Markt;Ger\xC3\xA4t\r\n" // 1
                             "a.example;\"red; shoes\";de;\r\n"         // 2
                             "# b.example;skipped\r\n"                  // 3
                             ";no domain here\r\n"                      // 4
                             "c.example;\"two\r\n"                      // 5
                             "lines\";at;mobile\r\n"                    // 6
                             "d.example;x;xx\r\n"                       // 7
                             "\r\n"                                     // 8
                             "e.example;  ;de\r\n"                      // 9
                             "f.example;y;;tablet\r\n"                  // 10
                             "g.example;z;de;desktop;1\r\n"             // 11
                             "h.example;last\r\n";                      // 12
    const CKeywordList list = ParseKeywordList(text);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{
                               "2 a.example|red; shoes|de|-",
                               "5 c.example|two\nlines|at|mobile",
                               "12 h.example|last||-",
                               "4! no domain",
                               "7! " + UNKNOWN_XX,
                               "9! blank keyword",
                               "10! unknown device \"tablet\" (desktop or mobile)",
                               "11! too many fields (5, at most 4)",
                           }));
}

struct Utf8Case
{
    const char* name;
    std::string text;
    int line; // 0: all UTF-8
};

std::ostream& operator<<(std::ostream& os, const Utf8Case& c)
{
    return os << c.name;
}

class Utf8Test : public ::testing::TestWithParam<Utf8Case>
{
};

TEST_P(Utf8Test, FindsTheFirstLineThatIsNotUtf8)
{
    EXPECT_EQ(FirstLineNotUtf8(GetParam().text), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Test,
    ::testing::Values(Utf8Case{"Ascii", "a.example,x\n", 0},
                      Utf8Case{"TwoToFourBytes", "\xC3\xA4\xE2\x82\xAC\xF0\x9D\x84\x9E\xF4\x8F\xBF\xBF", 0},
                      Utf8Case{"Latin1", "ok\nschuhe f\xFCr kinder\n\xFC", 2},
                      Utf8Case{"LoneContinuation", "\x80", 1}, Utf8Case{"CutAtTheEnd", "a\n\xE2\x82", 2},
                      Utf8Case{"CutByLineEnd", "\xC3\nb", 1}, Utf8Case{"Overlong", "\xC0\xAF", 1},
                      Utf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", 1}, Utf8Case{"Surrogate", "\xED\xA0\x80", 1},
                      Utf8Case{"PastTheLastCodePoint", "\xF4\x90\x80\x80", 1},
                      // Lines as the reader counts them: CR LF, LF and CR.
                      Utf8Case{"AfterEveryLineEnd", "a\r\nb\rc\n\r\n\xFF", 5}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return info.param.name; });

class KeywordListFileTest : public CTempDirTest
{
protected:
    std::string Write(const std::string& name, const std::string& content)
    {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
};

TEST_F(KeywordListFileTest, ReadsTheFileAsItsText)
{
    const std::string path = Write("list.csv", "\xEF\xBB\xBF" "domain;keyword\r\n"
                                               "a.example;Schuhe f\xC3\xBCr Kinder\r\n"
                                               "b.example\r\n");
    CKeywordList list;
    list.rows.push_back({9, "stale", "stale", "", std::nullopt});
    std::string error;
    ASSERT_TRUE(ReadKeywordList(path, list, error)) << error;
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"2 a.example|Schuhe f\xC3\xBCr Kinder||-", "3! blank keyword"}));
}

TEST_F(KeywordListFileTest, FileNotUtf8NamesItsLine)
{
    const std::string path = Write("latin1.csv", "a.example,x\r\nb.example,\"two\r\nlines\"\r\nc.example,f\xFCr\r\n");
    CKeywordList list;
    std::string error;
    EXPECT_FALSE(ReadKeywordList(path, list, error));
    EXPECT_EQ(error, path + ": line 4 is not UTF-8");
}

TEST_F(KeywordListFileTest, FilesThatCannotBeReadAreNamed)
{
    for (const std::string& path : {m_dir + "/missing.csv", m_dir})
    {
        CKeywordList list;
        std::string error;
        EXPECT_FALSE(ReadKeywordList(path, list, error)) << path;
        EXPECT_EQ(error.rfind("cannot read " + path + ": ", 0), 0U) << error;
    }
}

} // namespace
