// Keyword lists: the CSV as spreadsheets write it, the columns of a row and
// its header, bad rows told by their line, and reading the file.
#include <csignal>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include "KeywordList.h"
#include "TempDirTest.h"

namespace
{

using namespace std::string_literals; // for lists holding NUL bytes

// A list as one line per row ("3 domain|keyword|market|device", "-" for no
// device), then one per error ("3! reason"), then the failure of the whole
// list ("3!! reason"): failures show the whole list.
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
    if (list.failure)
        lines.push_back(std::to_string(list.failure->nLine) + "!! " + list.failure->strReason);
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
    EXPECT_EQ(GetParam().expected, Lines(ParseKeywordList(GetParam().text))) << "expected / got";
}

const std::string UNKNOWN_XX = "unknown market \"xx\" (one of " + MarketCodes() + ")";

std::string UnknownColumn(const std::string& name)
{
    return "unknown column \"" + name + "\" (domain, keyword, market, device)";
}

std::string Repeat(const std::string& text, std::size_t times)
{
    std::string repeated;
    for (std::size_t n = 0; n < times; ++n)
        repeated += text;
    return repeated;
}

const std::string KEYWORD_AT_LIMIT(MAX_KEYWORD_BYTES, 'k');
const std::string UMLAUTS_AT_LIMIT = Repeat("\xC3\xBC", MAX_KEYWORD_BYTES / 2); // two bytes each
const std::string DOMAIN_AT_LIMIT = std::string(MAX_DOMAIN_BYTES - 8, 'd') + ".example";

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
    // Only the first row may be a header.
    {"SecondRowIsData", "a.example,x\ndomain,keyword", {"1 a.example|x||-", "2 domain|keyword||-"}},
    {"FewerColumns", "domain;keyword\na.example;x;de", {"2! too many fields (3, at most 2)"}},
    // A first row with a dot in it holds a domain: data, whatever it names.
    {"DomainRowIsData", "myshop.example;red shoes\nb.example;y", {"1 myshop.example|red shoes||-", "2 b.example|y||-"}},
    {"DomainRowNamingAColumnIsData", "myshop.example;keyword", {"1 myshop.example|keyword||-"}},
    {"DottedColumnNameIsData", "domain.;keyword", {"1 domain.|keyword||-"}},
    // Without a dot, words that are not all single words nor a column name are data.
    {"DotlessRowWithPhraseIsData", "shop;red shoes", {"1 shop|red shoes||-"}},
    // A header that does not tell what the fields are: the list fails, nothing is read.
    {"OneNameMakesAHeader", "domain,shoes\na.example,x", {"1!! " + UnknownColumn("shoes")}},
    {"SameNameTwice", "keyword,keyword", {"1!! column \"keyword\" twice in the header"}},
    {"NoKeywordColumn", "domain,market\na.example,de", {"1!! no keyword column in the header"}},
    {"NoDomainColumn", "keyword,device\nx,mobile", {"1!! no domain column in the header"}},
    {"UnknownColumn", "domain,keyword,notes\na.example,x,y", {"1!! " + UnknownColumn("notes")}},
    {"UnknownColumnAfterComments", "# list\ndomain;keyword;foo\na.example;x;y", {"2!! " + UnknownColumn("foo")}},
    {"ColumnTwice", "domain,keyword,Domain\na.example,x,b.example", {"1!! column \"Domain\" twice in the header"}},
    {"BlankColumnName", "domain,keyword,,device\na.example,x,,mobile", {"1!! blank column name in the header"}},
    // Typed wrong: one known name, or none but all single words.
    {"TypoBesideAName", "domian;keyword\na.example;x", {"1!! " + UnknownColumn("domian")}},
    {"TyposOnly", "Domian;Keywrod\na.example;x", {"1!! " + UnknownColumn("Domian")}},
    {"GermanTypo", "Domain;Stichwrot;Markt\na.example;x;de", {"1!! " + UnknownColumn("Stichwrot")}},
    {"QuotedTypo", "\"domain\",\"keywords\"\na.example,x", {"1!! " + UnknownColumn("keywords")}},
    // A control character in a header is told as such, not printed.
    {"NulInHeader", "domain\0;keyword\na.example;x"s, {"1!! control character 0x00 in the header"}},
    // The price of the rule: a first row of single words without a dot.
    {"DotlessWordsAreAHeader", "localhost;shoes", {"1!! " + UnknownColumn("localhost")}},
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
    // A quote never closed ends its row at its line; the rows after it are read.
    {"QuoteNotClosed", "a.example,x\nb.example,\"y\nc.example,z",
     {"1 a.example|x||-", "3 c.example|z||-", "2! quote not closed"}},
    {"QuoteNotClosedInFirstRow", "\"a.example,x\r\nb.example,y\r\n", {"2 b.example|y||-", "1! quote not closed"}},
    {"QuoteNotClosedInLastRow", "a.example,x\nb.example,\"y", {"1 a.example|x||-", "2! quote not closed"}},
    // Doubled quotes further on stand for one each: they close nothing.
    {"PairedQuotesLaterCloseNothing", "a.example,\"x\nb.example,\"\"y\nc.example,\"\"\"\"z",
     {"2 b.example|y||-", "3 c.example|\"z||-", "1! quote not closed"}},
    // A quote further on closes an open one, as in any CSV: one row of two lines.
    {"LaterQuoteClosesAnOpenOne", "a.example,\"x\nb.example,\"y\nc.example,z",
     {"1 a.example|x\nb.example,y||-", "3 c.example|z||-"}},
    // Control characters make their row bad, the field named.
    {"NulInKeyword", "a.example,red\0shoes\nb.example,y"s,
     {"2 b.example|y||-", "1! control character 0x00 in the keyword"}},
    {"NulInDomain", "a.exa\0mple,x"s, {"1! control character 0x00 in the domain"}},
    // Before the first separator, too, a NUL is no separator.
    {"NulBeforeTheFirstSeparator", "a.example\0x\nb.example,y"s,
     {"2 b.example|y||-", "1! control character 0x00 in the domain"}},
    {"NulAtTheEndOfAQuotedKeyword", "a.example,\"x\0\""s, {"1! control character 0x00 in the keyword"}},
    {"EscapeInKeyword", "a.example,\x1B[31mx", {"1! control character 0x1B in the keyword"}},
    {"DelInMarket", "a.example,x,d\x7F" "e", {"1! control character 0x7F in the market"}},
    {"FormFeedInDevice", "a.example;x;;mob\file", {"1! control character 0x0C in the device"}},
    {"TabInsideKeyword", "a.example,red\tshoes", {"1! control character 0x09 in the keyword"}},
    {"ControlInExtraFieldCountsAsTooMany", "a.example,x,de,mobile,\x01", {"1! too many fields (5, at most 4)"}},
    // Lengths: the keyword in bytes after trimming, the domain once cleaned.
    {"KeywordAtTheLimit", "a.example, " + KEYWORD_AT_LIMIT + " ", {"1 a.example|" + KEYWORD_AT_LIMIT + "||-"}},
    {"KeywordPastTheLimit", "a.example," + KEYWORD_AT_LIMIT + "k\nb.example,y",
     {"2 b.example|y||-", "1! keyword longer than 2048 bytes"}},
    {"FiveMegabyteKeyword", "a.example," + std::string(5 * 1024 * 1024, 'k'), {"1! keyword longer than 2048 bytes"}},
    {"UmlautsCountAsBytes", "a.example," + UMLAUTS_AT_LIMIT + "\nb.example," + UMLAUTS_AT_LIMIT + "x",
     {"1 a.example|" + UMLAUTS_AT_LIMIT + "||-", "2! keyword longer than 2048 bytes"}},
    {"DomainAtTheLimit", "http://" + DOMAIN_AT_LIMIT + ",x", {"1 " + DOMAIN_AT_LIMIT + "|x||-"}},
    {"DomainPastTheLimit", "d" + DOMAIN_AT_LIMIT + ",x", {"1! domain longer than 253 bytes"}},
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

// Lists too long to spell out: the rows counted, and the failure.
struct RowLimitCase
{
    const char* name;
    std::string text;
    std::size_t rows;    // good rows read
    std::string failure; // "line: reason", empty for none
};

std::ostream& operator<<(std::ostream& os, const RowLimitCase& c)
{
    return os << c.name;
}

class KeywordListRowLimitTest : public ::testing::TestWithParam<RowLimitCase>
{
};

TEST_P(KeywordListRowLimitTest, FailsPastTheMostRows)
{
    const CKeywordList list = ParseKeywordList(GetParam().text);
    EXPECT_EQ(GetParam().rows, list.rows.size()) << "expected / got";
    const std::string failure =
        list.failure ? std::to_string(list.failure->nLine) + ": " + list.failure->strReason : std::string();
    EXPECT_EQ(GetParam().failure, failure) << "expected / got";
    if (list.failure)
    {
        EXPECT_TRUE(list.errors.empty()) << list.errors.size() << " errors beside the failure";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, KeywordListRowLimitTest,
    ::testing::Values(
        // The header, comments and blank rows are no rows.
        RowLimitCase{"AtTheLimit", "domain,keyword\n# list\n\n" + Repeat("a.example,x\n", MAX_LIST_ROWS),
                     MAX_LIST_ROWS, ""},
        RowLimitCase{"OnePast", Repeat("a.example,x\n", MAX_LIST_ROWS + 1), 0, "100001: more than 100000 rows"},
        // Bad rows count: a list of them is no less a wrong file.
        RowLimitCase{"BadRowsCount", Repeat("a.example\n", MAX_LIST_ROWS) + "b.example,y\n", 0,
                     "100001: more than 100000 rows"}),
    [](const ::testing::TestParamInfo<RowLimitCase>& info) { return info.param.name; });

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

TEST_F(KeywordListFileTest, FileUpToTheLimitIsRead)
{
    std::string content = "a.example,x\n# ";
    content += std::string(MAX_LIST_BYTES - content.size() - 1, '-') + "\n";
    ASSERT_EQ(content.size(), MAX_LIST_BYTES);
    const std::string path = Write("full.csv", content);
    CKeywordList list;
    std::string error;
    ASSERT_TRUE(ReadKeywordList(path, list, error)) << error;
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"1 a.example|x||-"}));
}

TEST_F(KeywordListFileTest, FileLargerThanTheLimitFails)
{
    std::string content;
    while (content.size() <= MAX_LIST_BYTES)
        content += "a.example,# " + std::string(100, 'x') + "\n";
    const std::string path = Write("large.csv", content);
    CKeywordList list;
    list.rows.push_back({9, "stale", "stale", "", std::nullopt});
    std::string error;
    EXPECT_FALSE(ReadKeywordList(path, list, error));
    EXPECT_EQ(path + ": larger than 10 MB, the most a list may hold", error) << "expected / got";
}

TEST_F(KeywordListFileTest, FailingHeaderNamesFileAndLine)
{
    const std::string path = Write("header.csv", "# list\ndomian;keyword\na.example;x\n");
    CKeywordList list;
    std::string error;
    EXPECT_FALSE(ReadKeywordList(path, list, error));
    EXPECT_EQ(path + ", line 2: " + UnknownColumn("domian"), error) << "expected / got";
}

// A file that never ends, as /dev/zero: reading stops past the limit. The
// writer offers three times the limit; reading it all would take it all.
TEST(KeywordListStreamTest, EndlessNulsStopAtTheLimit)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::size_t offered = 3 * MAX_LIST_BYTES;
    std::size_t written = 0;
    std::thread writer([&] {
        // A reader gone is EPIPE here, not the signal that ends the tests.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const std::string zeros(65536, '\0');
        while (written < offered)
        {
            const ssize_t n = write(ends[1], zeros.data(), zeros.size());
            if (n <= 0)
                break;
            written += static_cast<std::size_t>(n);
        }
        close(ends[1]);
    });
    const std::string path = "/proc/self/fd/" + std::to_string(ends[0]);
    CKeywordList list;
    std::string error;
    const bool bRead = ReadKeywordList(path, list, error);
    close(ends[0]); // the writer stops
    writer.join();
    EXPECT_FALSE(bRead);
    EXPECT_EQ(path + ": larger than 10 MB, the most a list may hold", error) << "expected / got";
    EXPECT_LT(written, offered) << "the whole stream was read";
}

} // namespace
