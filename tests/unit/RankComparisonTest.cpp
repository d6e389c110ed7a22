// A competitor's place read from stored result pages, and the texts the
// history shows around places: not seen, the change since the run before,
// the page's features.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HistoryRows.h"
#include "RankComparison.h"
#include "SerpRules.h"

namespace
{
// The title carries the overall place, so results built with different places differ in it.
CStoredResult Result(int place, int overall, const std::string& host, const std::string& link)
{
    return {place, overall, host, link, "Title " + std::to_string(overall)};
}

// A page of ten results on filler hosts; `page` 1-based.
CStoredPage Page(int page)
{
    CStoredPage stored;
    stored.nPage = page;
    for (int place = 1; place <= 10; ++place)
    {
        // Both numbers count from 1: page 3, place 2 gives (3 - 1) * 10 + 2 = 22. The host name is
        // made from the overall place, so no filler host repeats across pages.
        const int overall = (page - 1) * 10 + place;
        const std::string host = "filler-" + std::to_string(overall) + ".example";
        stored.results.push_back(Result(place, overall, host, "https://" + host + "/"));
    }
    return stored;
}

// The page with one result replaced.
CStoredPage PageWith(int page, int place, const std::string& host, const std::string& link)
{
    CStoredPage stored = Page(page);
    // `place` is 1-based and must lie within 1 to 10, as it indexes the vector unchecked. The
    // overall place and the title stay those of the slot: page 2, place 5 is still 15.
    stored.results[place - 1].strHost = host;
    stored.results[place - 1].strLink = link;
    return stored;
}

// Sets the pages only. Tests that need an outcome, a page or a position of the row's own write
// these fields afterwards.
CHistoryRow RowOf(std::vector<CStoredPage> pages)
{
    return CHistoryRowBuilder("myshop.example", "shoes").Pages(std::move(pages));
}

// The expected place of one competitor on a set of stored pages. The three numbers go together:
// where it is not on the pages, all three are 0.
struct PlaceCase
{
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* competitor;
    std::vector<CStoredPage> pages;
    int overall; // 0: not on the pages
    int page;
    int place;
};

// GoogleTest prints a failing parameter through this operator; without it the output would show
// the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const PlaceCase& c)
{
    return os << c.name;
}

// The lowest overall place wins, whatever the load order: in the first case the pages hold it at
// 22, 8 and 11, so 8 is expected although page 3 comes first. The name is matched with the host
// and its subdomains, without regard to letter case and with Unicode and "xn--" spellings taken as
// equal. The link is used only where the host is empty.
const PlaceCase PLACE_CASES[] = {
    {"BestPlaceOverPagesLoadedInAnyOrder",
     "rival.example",
     {PageWith(3, 2, "rival.example", "https://rival.example/c"),
      PageWith(1, 8, "rival.example", "https://rival.example/a"),
      PageWith(2, 1, "rival.example", "https://rival.example/b")},
     8,
     1,
     8},
    {"APageLoadedTwiceCountsOnce",
     "rival.example",
     {PageWith(2, 5, "rival.example", "https://rival.example/"), Page(1),
      PageWith(2, 5, "rival.example", "https://rival.example/")},
     15,
     2,
     5},
    {"TwoResultsOnOnePageTheFirstCounts",
     "rival.example",
     {[] {
         // The competitor stands at places 9 and 3 of the same page; index 2 is place 3, which is
         // the better one and must be returned.
         CStoredPage page = PageWith(1, 9, "rival.example", "https://rival.example/x");
         page.results[2] = Result(3, 3, "rival.example", "https://rival.example/y");
         return page;
     }()},
     3,
     1,
     3},
    {"WwwHost", "rival.example", {Page(1), PageWith(2, 3, "www.rival.example", "https://www.rival.example/")}, 13, 2, 3},
    {"SubdomainHost", "rival.example", {PageWith(1, 6, "shop.rival.example", "https://shop.rival.example/")}, 6, 1, 6},
    {"CaseOfTheLink", "Rival.Example", {PageWith(1, 4, "", "HTTPS://WWW.RIVAL.EXAMPLE/Shoes")}, 4, 1, 4},
    {"UnicodeCompetitorAceHost",
     "bäcker.example",
     {PageWith(1, 7, "xn--bcker-gra.example", "https://xn--bcker-gra.example/brot")},
     7,
     1,
     7},
    {"AceCompetitorUnicodeCite",
     "xn--bcker-gra.example",
     {PageWith(1, 2, "", "https://www.bäcker.example › brot")},
     2,
     1,
     2},
    // As for the own domain: the host, not a text somewhere in the link.
    {"ALinkNamingItInItsPath",
     "rival.example",
     {PageWith(1, 5, "reviews.example", "https://reviews.example/rival.example/")},
     0,
     0,
     0},
    {"LookAlikeHosts",
     "rival.example",
     {[] {
         // The first host ends in the name without a dot before it, and the second only begins
         // with it. Neither may match, so the true subdomain at place 7 is the answer, not 2 or 4.
         CStoredPage page = PageWith(1, 2, "notrival.example", "https://notrival.example/");
         page.results[3] = Result(4, 4, "rival.example.evil.example", "https://rival.example.evil.example/");
         page.results[6] = Result(7, 7, "shop.rival.example", "https://shop.rival.example/");
         return page;
     }()},
     7,
     1,
     7},
    {"TypedAsAnAddress", "https://Rival.Example/shop", {PageWith(1, 3, "www.rival.example", "https://www.rival.example/")},
     3, 1, 3},
    // A result without a host (a redirect that showed no address) by its
    // breadcrumb; the host, where known, decides over the link.
    {"BreadcrumbWithoutAHost", "rival.example", {PageWith(1, 6, "", "www.rival.example › shoes")}, 6, 1, 6},
    {"HostDecidesOverTheLink",
     "rival.example",
     {PageWith(1, 2, "other.example", "https://rival.example/"), PageWith(2, 4, "rival.example", "https://x.example/")},
     14,
     2,
     4},
    {"NotOnThePages", "rival.example", {Page(1), Page(2), PageWith(3, 1, "rival.test", "https://rival.test/")}, 0, 0, 0},
};

class CompetitorPlaceTest : public ::testing::TestWithParam<PlaceCase>
{
};

TEST_P(CompetitorPlaceTest, BestOrganicPlaceOnTheStoredPages)
{
    const CHistoryRow row = RowOf(GetParam().pages);
    const CCompetitorPlace place = CompetitorPlaceIn(row, CDomainMatch(GetParam().competitor));
    // True for a competitor that was not found as well: the flag tells whether there were pages to
    // look at, not whether a place came out.
    EXPECT_TRUE(place.bPagesKept);
    EXPECT_EQ(place.nOverall, GetParam().overall);
    EXPECT_EQ(place.nPage, GetParam().page);
    EXPECT_EQ(place.nPlace, GetParam().place);
    // A place is shown as its bare overall number; without one the text names the pages searched.
    EXPECT_EQ(PlaceText(place, row, false),
              GetParam().overall > 0 ? std::to_string(GetParam().overall) : NotSeenText(row, false));
}

INSTANTIATE_TEST_SUITE_P(Pages, CompetitorPlaceTest, ::testing::ValuesIn(PLACE_CASES),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

// A plain TEST can share the fixture's name, because the parameterised tests run under the prefix
// "Pages/" and so form another suite.
TEST(CompetitorPlaceTest, AnswerWithoutPagesTellsNothing)
{
    CHistoryRow row = RowOf({});
    row.strOutcome = "found";
    row.nPage = 1;
    row.nPosition = 3;
    // The row's own place is set on purpose: it belongs to the own domain and must not turn up as
    // the competitor's.
    row.nOverall = 3;
    const CCompetitorPlace place = CompetitorPlaceIn(row, CDomainMatch("rival.example"));
    EXPECT_FALSE(place.bPagesKept);
    EXPECT_EQ(place.nOverall, 0);
    // With no pages a dash stands for "unknown" in both languages, so that it does not read as
    // "not found". NotSeenText has its own wording for the same row.
    EXPECT_EQ(PlaceText(place, row, true), "–");
    EXPECT_EQ(PlaceText(place, row, false), "–");
    EXPECT_EQ(NotSeenText(row, true), "keine Seiten gespeichert");
    EXPECT_EQ(NotSeenText(row, false), "no pages kept");
    // Callers have to expect null here, even though the row says "found" on page 1.
    EXPECT_EQ(ShownPageOf(row), nullptr);
}

TEST(CompetitorPlaceTest, ColumnsHoldEachCompetitorsPlacePerRow)
{
    const std::vector<CHistoryRow> rows = {
        RowOf({PageWith(1, 2, "www.rival.example", "https://www.rival.example/"),
               PageWith(2, 4, "other.example", "https://other.example/")}),
        RowOf({}),
        RowOf({PageWith(1, 9, "other.example", "https://other.example/")}),
    };
    const std::vector<CCompetitorColumn> columns = CompetitorColumns(rows, {"rival.example", "other.example"});
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].strName, "rival.example");
    // One number per row, in row order. A row without pages and a row where the competitor was not
    // found both give 0, so the numbers alone do not tell them apart.
    EXPECT_EQ(columns[0].places, (std::vector<int>{2, 0, 0}));
    EXPECT_EQ(columns[1].strName, "other.example");
    // Page 2, place 4 is overall (2 - 1) * 10 + 4 = 14.
    EXPECT_EQ(columns[1].places, (std::vector<int>{14, 0, 9}));
    EXPECT_TRUE(CompetitorColumns(rows, {}).empty());
}

struct NotSeenCase
{
    const char* name;
    std::vector<int> pages; // in load order
    const char* german;
    const char* english;
};

std::ostream& operator<<(std::ostream& os, const NotSeenCase& c)
{
    return os << c.name;
}

// The pages are sorted, repeats dropped and neighbours joined before the text is built: 3, 7, 4
// becomes "3–4, 7". The wording "first 3 pages" needs an unbroken run from page 1, so 2, 1, 3, 2
// qualifies and counts as 3, while 1, 2, 5, 6, 7 has to be listed as ranges.
const NotSeenCase NOT_SEEN_CASES[] = {
    {"FirstThree", {1, 2, 3}, "nicht unter den ersten 3 durchsuchten Seiten", "not among the first 3 pages searched"},
    {"FirstThreeLoadedOutOfOrder", {2, 1, 3, 2}, "nicht unter den ersten 3 durchsuchten Seiten",
     "not among the first 3 pages searched"},
    {"FirstOnly", {1}, "nicht auf der ersten durchsuchten Seite", "not on the first page searched"},
    {"Resumed", {3, 4}, "nicht auf den durchsuchten Seiten 3–4", "not on pages 3–4 searched"},
    {"ResumedOnePage", {3}, "nicht auf der durchsuchten Seite 3", "not on page 3 searched"},
    {"Gaps", {3, 7, 4}, "nicht auf den durchsuchten Seiten 3–4, 7", "not on pages 3–4, 7 searched"},
    {"GapAfterPageOne", {1, 2, 5, 6, 7}, "nicht auf den durchsuchten Seiten 1–2, 5–7",
     "not on pages 1–2, 5–7 searched"},
};

class NotSeenTest : public ::testing::TestWithParam<NotSeenCase>
{
};

TEST_P(NotSeenTest, NamesThePagesSearched)
{
    std::vector<CStoredPage> pages;
    for (int page : GetParam().pages)
        pages.push_back(Page(page));
    const CHistoryRow row = RowOf(pages);
    EXPECT_EQ(NotSeenText(row, true), GetParam().german);
    EXPECT_EQ(NotSeenText(row, false), GetParam().english);
    // The filler pages do not hold this competitor, so PlaceText has to end in the same sentence
    // as NotSeenText.
    const CCompetitorPlace place = CompetitorPlaceIn(row, CDomainMatch("rival.example"));
    EXPECT_EQ(PlaceText(place, row, true), GetParam().german);
}

INSTANTIATE_TEST_SUITE_P(Pages, NotSeenTest, ::testing::ValuesIn(NOT_SEEN_CASES),
                         [](const ::testing::TestParamInfo<NotSeenCase>& info) { return info.param.name; });

struct ChangeCase
{
    const char* name;
    // Empty means that there was no place in that run, which differs from any number.
    std::optional<int> before;
    std::optional<int> now;
    const char* german;
    const char* english;
};

std::ostream& operator<<(std::ostream& os, const ChangeCase& c)
{
    return os << c.name;
}

// A smaller place is better, so from 12 to 3 is "up 9" and from 3 to 15 is "down 12". With a place
// on one side only, the text is "new" or "lost" and no difference is calculated; with none on
// either side it stays empty.
const ChangeCase CHANGE_CASES[] = {
    {"Better", 12, 3, "9 besser", "up 9"},
    {"Worse", 3, 15, "12 schlechter", "down 12"},
    {"OneDown", 1, 2, "1 schlechter", "down 1"},
    {"Same", 7, 7, "gleich", "same"},
    {"New", std::nullopt, 4, "neu", "new"},
    {"Lost", 4, std::nullopt, "verloren", "lost"},
    {"NeitherTells", std::nullopt, std::nullopt, "", ""},
};

class PlaceChangeTextTest : public ::testing::TestWithParam<ChangeCase>
{
};

TEST_P(PlaceChangeTextTest, SaysHowThePlaceMoved)
{
    EXPECT_EQ(ChangeText(GetParam().before, GetParam().now, true), GetParam().german);
    EXPECT_EQ(ChangeText(GetParam().before, GetParam().now, false), GetParam().english);
}

INSTANTIATE_TEST_SUITE_P(Places, PlaceChangeTextTest, ::testing::ValuesIn(CHANGE_CASES),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

TEST(FeaturesTextTest, KnownNamesInOneOrderUnknownOnesLeftOut)
{
    // Stored in another order than shown: the result follows a fixed order, not this one. The
    // unknown name and the empty one must leave no stray comma behind.
    const std::vector<std::string> stored = {"jobs", "someNewBox", "adsTop", "peopleAlsoAsk", ""};
    EXPECT_EQ(FeaturesText(stored, true), "Anzeigen oben, Ähnliche Fragen, Stellenangebote");
    EXPECT_EQ(FeaturesText(stored, false), "Ads on top, People also ask, Jobs");
    EXPECT_EQ(FeaturesText({}, true), "");
    EXPECT_EQ(FeaturesText({"someNewBox"}, false), "");

    // Every feature a page can show has a name in both languages.
    for (const CSerpFeatureField& field : SerpFeatureFields())
    {
        // An unknown name gives an empty text without any error, so a feature added to
        // SerpFeatureFields without its wording would vanish from the display unnoticed. This loop
        // makes it fail here.
        EXPECT_FALSE(FeaturesText({field.name}, true).empty()) << field.name;
        EXPECT_FALSE(FeaturesText({field.name}, false).empty()) << field.name;
    }
}

struct CleanCase
{
    const char* name;
    const char* typed;
    const char* cleaned;
};

std::ostream& operator<<(std::ostream& os, const CleanCase& c)
{
    return os << c.name;
}

const CleanCase CLEAN_CASES[] = {
    {"AsTyped", "rival.example", "rival.example"},
    {"BlanksAtTheEnds", "  \trival.example \n", "rival.example"},
    {"Https", "https://rival.example", "rival.example"},
    {"HttpInCapitalsSlashAndBlanks", "  HTTP://www.Rival.example/  ", "www.Rival.example"},
    {"PathKeptOneSlashDropped", "https://rival.example/shop//", "rival.example/shop/"},
    {"OtherSchemeKept", "ftp://rival.example", "ftp://rival.example"},
    {"OnlyBlanks", "   ", ""},
    {"OnlyAScheme", "https:// ", ""},
    {"Umlaut", " https://bäcker.example/", "bäcker.example"},
};

class CleanCompetitorTest : public ::testing::TestWithParam<CleanCase>
{
};

TEST_P(CleanCompetitorTest, Cleans)
{
    EXPECT_EQ(CleanCompetitor(GetParam().typed), GetParam().cleaned);
}

INSTANTIATE_TEST_SUITE_P(Typed, CleanCompetitorTest, ::testing::ValuesIn(CLEAN_CASES),
                         [](const ::testing::TestParamInfo<CleanCase>& info) { return info.param.name; });

TEST(ShownPageTest, ThePageFoundOnElsePageOneElseTheFirstLoaded)
{
    CHistoryRow found = RowOf({Page(1), Page(2), Page(3)});
    found.strOutcome = "found";
    found.nPage = 2;
    found.nPosition = 4;
    ASSERT_NE(ShownPageOf(found), nullptr);
    // The addresses are compared, not the contents: the result points into the row's own pages, so
    // it is valid only while the row lives and its vector is unchanged.
    EXPECT_EQ(ShownPageOf(found), &found.pages[1]);

    CHistoryRow notFound = RowOf({Page(1), Page(2), Page(3)});
    ASSERT_NE(ShownPageOf(notFound), nullptr);
    EXPECT_EQ(ShownPageOf(notFound), &notFound.pages[0]);

    // A search that resumed at page 3 kept no page 1.
    CHistoryRow resumed = RowOf({Page(3), Page(4)});
    ASSERT_NE(ShownPageOf(resumed), nullptr);
    // With no page 1 and no page of its own to show, the first page loaded is taken, here page 3.
    EXPECT_EQ(ShownPageOf(resumed), &resumed.pages[0]);
    resumed.strOutcome = "found";
    resumed.nPage = 4;
    EXPECT_EQ(ShownPageOf(resumed), &resumed.pages[1]);

    // Found tells its page only with a page number.
    CHistoryRow stopped = RowOf({Page(2), Page(1)});
    stopped.strOutcome = "stopped";
    stopped.nPage = 2;
    // Page 1 was loaded second and so sits at index 1. The 2 in nPage is ignored because the
    // outcome is not "found"; following it would give index 0.
    EXPECT_EQ(ShownPageOf(stopped), &stopped.pages[1]);

    EXPECT_EQ(ShownPageOf(RowOf({})), nullptr);
}
} // namespace

namespace
{
// A competitor not on an answer's pages was not looked at when the pages
// left out where it could stand; only then. Each case: the answers of one
// competitor in order, as (keyword, market, pages loaded, its page there
// or 0), and whether each answer looked.
struct NotLookedAtCase
{
    const char* name;
    // One answer of the history, reduced to what decides the mark: which search it belongs to,
    // which pages it loaded and where the competitor stood.
    struct CAnswer
    {
        const char* keyword;
        const char* market;
        std::vector<int> pages;
        int foundOnPage; // 0: not on them
    };
    std::vector<CAnswer> answers;
    // One flag per answer, in the same order; true means that the answer did not look where the
    // competitor could stand.
    std::vector<bool> notLookedAt;
};

std::ostream& operator<<(std::ostream& os, const NotLookedAtCase& c)
{
    return os << c.name;
}

// An answer is marked when the competitor is missing and the pages leave out the one where it last
// stood for the same keyword and market. After a place on page 4, an answer with pages 1 and 2 is
// marked; after a place on page 2, one with pages 1 to 3 is not. An answer without pages is
// neither marked nor does it erase the last place, so the page 4 before it still counts for the
// answer after it.
const NotLookedAtCase NOT_LOOKED_AT_CASES[] = {
    {"FromPageOneNotFoundIsNotFound", {{"shoes", "de", {1, 2, 3}, 0}}, {false}},
    {"ResumedSearchDidNotLook", {{"shoes", "de", {1, 2, 3}, 2}, {"shoes", "de", {3}, 0}}, {false, true}},
    {"ResumedAndFoundThereIsAPlace", {{"shoes", "de", {3, 4}, 4}}, {false}},
    {"EndedBeforeItsLastPage", {{"shoes", "de", {1, 2, 3, 4}, 4}, {"shoes", "de", {1, 2}, 0}}, {false, true}},
    {"SearchedPastItsLastPage", {{"shoes", "de", {1, 2}, 2}, {"shoes", "de", {1, 2, 3}, 0}}, {false, false}},
    {"LastPlaceIsPerKeyword", {{"boots", "de", {1, 2, 3, 4}, 4}, {"shoes", "de", {1, 2}, 0}}, {false, false}},
    {"LastPlaceIsPerMarket", {{"shoes", "at", {1, 2, 3, 4}, 4}, {"shoes", "de", {1, 2}, 0}}, {false, false}},
    {"AnswerWithoutPagesLeavesTheLastPlace",
     {{"shoes", "de", {1, 2, 3, 4}, 4}, {"shoes", "de", {}, 0}, {"shoes", "de", {1}, 0}}, {false, false, true}},
};

class NotLookedAtTest : public ::testing::TestWithParam<NotLookedAtCase>
{
};

TEST_P(NotLookedAtTest, OnlyWherePagesLeftOutWhereItCouldStand)
{
    // The two vectors run in parallel: the same index must mean the same answer in both. Keyword
    // and market come from the row, the pages and places from the other entry.
    std::vector<CHistoryRow> rows;
    std::vector<CAnswerCompetitors> places;
    for (const NotLookedAtCase::CAnswer& answer : GetParam().answers)
    {
        rows.push_back(CHistoryRowBuilder("myshop.example", answer.keyword).Market(answer.market));
        CAnswerCompetitors competitors;
        competitors.pages = answer.pages;
        CCompetitorPlace place;
        place.bPagesKept = !answer.pages.empty();
        // The whole place is replaced, always at place 3 of its page: page 4 gives (4 - 1) * 10 +
        // 3 = 33. Without a page the numbers stay at their defaults.
        if (answer.foundOnPage > 0)
            place = {true, (answer.foundOnPage - 1) * 10 + 3, answer.foundOnPage, 3};
        competitors.places = {place};
        places.push_back(competitors);
    }
    // Marks the entries of `places` in place. The answers have to be in order, since a last known
    // place counts only for those after it.
    MarkNotLookedAt(rows, places);
    std::vector<bool> marked;
    for (const CAnswerCompetitors& answer : places)
        marked.push_back(answer.places[0].bNotLookedAt);
    EXPECT_EQ(marked, GetParam().notLookedAt);
}

INSTANTIATE_TEST_SUITE_P(Answers, NotLookedAtTest, ::testing::ValuesIn(NOT_LOOKED_AT_CASES),
                         [](const ::testing::TestParamInfo<NotLookedAtCase>& info) { return std::string(info.param.name); });

// Shown as such, with the pages that were searched, and exported as such.
TEST(NotLookedAtTest, IsSaidAndExportedAsSuch)
{
    CCompetitorPlace place;
    place.bPagesKept = true;
    place.bNotLookedAt = true;
    // The sentence for the pages searched is put in brackets after the mark, so the reader sees
    // both that it was not looked for and where the search went.
    EXPECT_EQ(PlaceText(place, std::vector<int>{3, 4}, true), "nicht angesehen (nicht auf den durchsuchten Seiten 3–4)");
    EXPECT_EQ(PlaceText(place, std::vector<int>{3, 4}, false), "not looked at (not on pages 3–4 searched)");
    CAnswerCompetitors answer;
    answer.pages = {3, 4};
    answer.places = {place};
    // The vector type is written out to choose the overload that takes answers with ready places
    // instead of history rows.
    const std::vector<CCompetitorColumn> columns = CompetitorColumns(std::vector<CAnswerCompetitors>{answer}, {"rival.example"});
    ASSERT_EQ(columns.size(), 1u);
    // A value of its own instead of 0, so that the export can tell "not looked at" from "not
    // found".
    EXPECT_EQ(columns[0].places, std::vector<int>{PLACE_NOT_LOOKED_AT});
    const std::string csv = HistoryCsv({CHistoryRowBuilder("myshop.example", "shoes")}, ';', columns);
    // The competitor columns come last in a line, so the word stands right between the separator
    // and the line end. A column added after them would break this search.
    EXPECT_NE(csv.find(";not_looked_at\r\n"), std::string::npos) << csv;
}
} // namespace
