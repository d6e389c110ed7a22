// The rank history file: what goes in comes out, older files are brought up
// to date, and a locked, unwritable or damaged file never takes a run down.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <ostream>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "HistoryCsv.h"
#include "HistoryRows.h"
#include "HistoryStore.h"
#include "HistoryWriter.h"
#include "ResultPageCodec.h"
#include "TempDirTest.h"

namespace
{
using namespace std::chrono_literals;

// Builds one answer for myshop.example, timed from a fixed base so that tests can expect exact
// texts: secondsAfter 60 gives 2026-12-16T09:01:00Z, and a negative value lies before the base.
// Page 0 stands for a domain that was not found: such a row gets no link, and its outcome comes
// back as "not_found". What the builder is not told stays at its defaults, which the CSV tests
// below see as language de, market de and device desktop.
CHistoryRow Row(const std::string& keyword, int page, int position, int overall, int secondsAfter = 0)
{
    CHistoryRowBuilder row("myshop.example", keyword);
    row.When(*ParseHistoryTime("2026-12-16T09:00:00Z") + std::chrono::seconds(secondsAfter))
        .PageLimit(10)
        .OnPage(page, position, overall);
    if (page > 0)
        row.Link("http://myshop.example/" + keyword);
    return row;
}

// Runs SQL on a file with a connection of its own.
void Sql(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    // ASSERT_EQ returns from this helper alone, not from the test that called it, and it needs the
    // void return type. SQLite creates a missing file here but not a missing directory, so tests
    // that write a file before a store has been opened make the directory first.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    // sqlite3_exec allocates the message, so it is released here with SQLite's own function. After
    // a success it is still null, which sqlite3_free takes as nothing to do.
    sqlite3_free(message);
    sqlite3_close(db);
}

// Gives the store tests a path one directory below the temporary one. That directory is not made
// here: tests that open a store straight away rely on Open to create it, and tests that plant an
// old or damaged file create it themselves. The queries go through a connection of their own, so
// they see what has been committed to the file and not what a store object remembers.
class HistoryStoreTest : public CTempDirTest
{
protected:
    std::string Path() const { return m_dir + "/trevano/history.sqlite"; }
    // How many distinct result texts the file holds.
    int TextCount() const { return Sql1("SELECT COUNT(*) FROM result_texts"); }
    // The first column of the first row an SQL query gives; -1 for none.
    int Sql1(const char* sql) const
    {
        sqlite3* db = nullptr;
        sqlite3_stmt* count = nullptr;
        int value = -1;
        // The three steps are chained, so a failure in any of them skips the read and leaves -1.
        // No count can be -1, which lets a failed query show up as a mismatch instead of passing
        // for an empty table.
        if (sqlite3_open(Path().c_str(), &db) == SQLITE_OK &&
            sqlite3_prepare_v2(db, sql, -1, &count, nullptr) == SQLITE_OK && sqlite3_step(count) == SQLITE_ROW)
            value = sqlite3_column_int(count, 0);
        // Reached on failure too: finalizing a null statement does nothing, and the handle has to
        // be closed even when opening failed. An unfinalized statement would keep the connection
        // from closing.
        sqlite3_finalize(count);
        sqlite3_close(db);
        return value;
    }
};

TEST_F(HistoryStoreTest, RowsComeBackAsTheyWentIn)
{
    CHistoryStore store(Path());
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    EXPECT_EQ(store.SchemaVersion(), CHistoryStore::SCHEMA_VERSION);
    // Semicolon, quotes and umlauts are put into the keyword, and the domain and language differ
    // from what Row sets, so each of these fields has to make the trip through the file and not
    // just match a default.
    CHistoryRow umlaut = Row("Brötchen; \"frisch\"", 2, 3, 13, 60);
    umlaut.strDomain = "bäcker.example";
    umlaut.bGerman = false;
    ASSERT_TRUE(store.Add({Row("shoes", 1, 4, 4), Row("shoes", 0, 0, 0, 120), umlaut}, error)) << error;

    // The rows come back by domain, then keyword, then time, not in the order added: the row added
    // last is first here because "bäcker.example" sorts before "myshop.example". The two "shoes"
    // rows follow, the one at 0 seconds before the one at 120.
    const std::vector<CHistoryRow> rows = store.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].strDomain, "bäcker.example");
    EXPECT_EQ(rows[0].strKeyword, "Brötchen; \"frisch\"");
    EXPECT_FALSE(rows[0].bGerman);
    EXPECT_EQ(HistoryTimeText(rows[0].when), "2026-12-16T09:01:00Z");
    EXPECT_EQ(rows[1].nPage, 1);
    EXPECT_EQ(rows[1].nPosition, 4);
    EXPECT_EQ(rows[1].nOverall, 4);
    EXPECT_EQ(rows[1].strLink, "http://myshop.example/shoes");
    EXPECT_EQ(rows[1].nPageLimit, 10);
    EXPECT_EQ(store.Domains(), (std::vector<std::string>{"bäcker.example", "myshop.example"}));
    EXPECT_EQ(store.Rows(std::string("myshop.example")).size(), 2u);

    // The newest row decides, even when it is a miss: the row at 120 seconds with page 0 wins over
    // the hit on page 1 at 0 seconds.
    const std::optional<CHistoryRow> last = store.Last("myshop.example", "shoes");
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->strOutcome, "not_found") << "the newest answer";
    EXPECT_FALSE(store.Last("myshop.example", "boots").has_value());
}

TEST_F(HistoryStoreTest, AFileOfTheFirstSchemaIsBroughtUpToDate)
{
    std::filesystem::create_directories(m_dir + "/trevano");
    // The first schema is spelled out here instead of being made by the store, because the store
    // now writes only its present schema. It has no language, page_limit or overall column. The
    // user_version at the end is what marks the file as version 1, so it has to match the columns
    // created above it.
    Sql(Path(), "CREATE TABLE results (id INTEGER PRIMARY KEY, time TEXT NOT NULL, domain TEXT NOT NULL,"
                " keyword TEXT NOT NULL, outcome TEXT NOT NULL, page INTEGER NOT NULL DEFAULT 0,"
                " position INTEGER NOT NULL DEFAULT 0, link TEXT NOT NULL DEFAULT '');"
                "CREATE INDEX results_by_search ON results (domain, keyword, time);"
                "INSERT INTO results (time, domain, keyword, outcome, page, position, link)"
                " VALUES ('2026-01-02T03:04:05Z', 'myshop.example', 'shoes', 'found', 2, 5, 'http://myshop.example/');"
                "PRAGMA user_version=1;");
    CHistoryStore store(Path());
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    EXPECT_EQ(store.SchemaVersion(), CHistoryStore::SCHEMA_VERSION);
    const std::optional<CHistoryRow> old = store.Last("myshop.example", "shoes");
    ASSERT_TRUE(old.has_value()) << "the old answers are kept";
    EXPECT_EQ(old->nPage, 2);
    EXPECT_EQ(old->nPosition, 5);
    EXPECT_EQ(old->nOverall, 0) << "unknown in the old file";
    EXPECT_TRUE(old->bGerman);
    // An insert shows that the upgraded table takes a row with all the present columns. The time
    // is 400 days after the base of Row, far later than the planted row of January 2026.
    ASSERT_TRUE(store.Add({Row("shoes", 1, 1, 1, 3600 * 24 * 400)}, error)) << error;
    EXPECT_EQ(store.Rows().size(), 2u);
}

// A page of results on hosts "HOST-1.example"..., the own domain at `own`.
CStoredPage Page(int page, int count, int own = 0)
{
    // Texts depend on the page number through the link and on the place through host, link and
    // title. Page(2, 10) called twice therefore gives the same ten texts, while Page(1, 10) and
    // Page(2, 10) share none. Tests that count texts rest on this.
    CStoredPage stored;
    stored.nPage = page;
    stored.features = {"adsTop", "peopleAlsoAsk"};
    for (int place = 1; place <= count; ++place)
    {
        // Places start at 1, so the default own of 0 matches none of them and the page holds
        // foreign hosts alone.
        const std::string host = place == own ? "myshop.example" : "host-" + std::to_string(place) + ".example";
        // The overall place counts ten results to a page, whatever count says: place 4 on page 2
        // is (2 - 1) * 10 + 4 = 14. The ampersand and quotes in the title are there to be stored
        // unchanged.
        stored.results.push_back({place, (page - 1) * 10 + place, host, "https://" + host + "/p" + std::to_string(page),
                                  "Title " + std::to_string(place) + " & \"more\""});
    }
    return stored;
}

TEST_F(HistoryStoreTest, AnAnswersPagesComeBackInTheOrderLoaded)
{
    CHistoryStore store(Path());
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    // Three loads with page 2 appearing twice, so neither sorting by page number nor keying on it
    // would give back the same list. Position 4 of page 2 matches the last load, where the own
    // domain stands at place 4.
    CHistoryRow found = Row("shoes", 2, 4, 14);
    // Resumed at page 2, fell back to page 1 and found it there again.
    found.pages = {Page(2, 10), Page(1, 9), Page(2, 10, 4)};
    found.pages[1].features.clear();
    found.pages[1].results.clear(); // a page without organic results stays a page
    CHistoryRow other = Row("boots", 0, 0, 0, 60);
    other.pages = {Page(1, 10)};
    ASSERT_TRUE(store.Add({found, other, Row("hats", 1, 1, 1, 120)}, error)) << error;
    // Counted after the first Add, so the comparison below measures the later answer alone. By
    // then the file holds 21 texts: ten of page 2, one more for the own domain at place 4 of its
    // second load, and ten of page 1 from the "boots" answer.
    const int texts = TextCount();
    // The same results a day later are stored once more on their pages, not
    // as texts.
    CHistoryRow later = Row("shoes", 2, 4, 14, 86400);
    later.pages = {Page(2, 10, 4)};
    ASSERT_TRUE(store.Add({later}, error)) << error;
    EXPECT_EQ(TextCount(), texts) << "each result's texts are kept once";

    const std::vector<CHistoryRow> rows = store.RowsWithPages(std::string("myshop.example"), std::string("shoes"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].pages, found.pages);
    EXPECT_EQ(rows[1].pages, later.pages);
    EXPECT_NE(rows[0].nId, rows[1].nId);
    EXPECT_EQ(store.Pages(rows[0].nId), found.pages) << "one answer's pages alone";
    // An id that belongs to no row gives an empty list, the same result as for an answer stored
    // without pages.
    EXPECT_TRUE(store.Pages(rows[1].nId + 100).empty());
    const std::vector<CHistoryRow> all = store.RowsWithPages(std::nullopt);
    // Without a domain all four answers come back, sorted by keyword within the one domain: boots,
    // hats, then the two of shoes. That order is what the indexes below rely on.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].strKeyword, "boots");
    EXPECT_EQ(all[0].pages, other.pages);
    EXPECT_TRUE(all[1].pages.empty()) << "hats kept no pages";
    // The front row is "boots", which does have a page in the file, so the empty list shows that
    // Rows leaves pages out and not that there were none.
    EXPECT_TRUE(store.Rows().front().pages.empty()) << "only read when asked for";
}

TEST_F(HistoryStoreTest, PlacesTellEachTestsBestResultAndTestEachResultOnce)
{
    CHistoryStore store(Path());
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    CHistoryRow first = Row("shoes", 2, 4, 14);
    first.pages = {Page(2, 10, 4), Page(1, 10)}; // page 1 loaded after page 2
    CHistoryRow second = Row("shoes", 1, 3, 3, 60);
    second.pages = {Page(1, 10, 3)};
    // Two further answers frame the case: "boots" must be filtered out by the keyword, and the
    // "shoes" miss at 120 seconds has no pages but must still get an entry.
    ASSERT_TRUE(store.Add({first, second, Row("boots", 0, 0, 0), Row("shoes", 0, 0, 0, 120)}, error)) << error;

    int asked = 0;
    // Test 0: host-2 (page 1 place 2, also in the second run); test 1: the
    // own domain; test 2: nothing.
    const ResultTests tests = [&asked](const std::string& host, const std::string& link) {
        // Counts calls, not results, which is how the test sees whether a result met twice is
        // asked about again. The link check makes sure that host and link of one call belong to
        // the same result.
        ++asked;
        EXPECT_EQ(link.rfind("https://" + host + "/", 0), 0u);
        // The answer is a bit mask with one bit per test: bit 0 (value 1) for test 0 and bit 1
        // (value 2) for test 1. Bit 2 is never set, so the third test must come out without a
        // place.
        return (host == "host-2.example" ? 1u : 0u) | (host == "myshop.example" ? 2u : 0u);
    };
    // The 3 is the number of tests and so the length of each best list, whether or not a test
    // matched. It has to agree with the bits the callback uses.
    const std::vector<CAnswerPlaces> places = store.Places(std::string("myshop.example"), std::string("shoes"), 3, tests);
    const std::vector<CHistoryRow> rows = store.Rows(std::string("myshop.example"), std::string("shoes"));
    ASSERT_EQ(places.size(), 3u);
    ASSERT_EQ(rows.size(), 3u);
    // Callers can pair the two lists by index, because both use the same filter and the same
    // order. The sizes are asserted first, so the loop cannot run past the shorter one.
    for (std::size_t n = 0; n < rows.size(); ++n)
        EXPECT_EQ(places[n].nRowId, rows[n].nId) << "in the order of Rows";
    // The pages are listed as loaded, 2 before 1, and the best place is still chosen by overall
    // number and not by which page came first.
    EXPECT_EQ(places[0].pages, (std::vector<int>{2, 1}));
    EXPECT_EQ(places[0].best[0].nOverall, 2) << "the better of page 2's place 2 (12) and page 1's (2)";
    EXPECT_EQ(places[0].best[0].nPage, 1);
    EXPECT_EQ(places[0].best[0].nPlace, 2);
    EXPECT_EQ(places[0].best[1].nOverall, 14);
    // Overall 0 is the mark for a test that matched nothing; real places start at 1.
    EXPECT_EQ(places[0].best[2].nOverall, 0);
    EXPECT_EQ(places[1].best[1].nOverall, 3);
    EXPECT_TRUE(places[2].pages.empty()) << "no pages kept";
    EXPECT_EQ(places[2].best.size(), 3u);
    // Thirty results, twenty-one of them distinct: each asked once.
    EXPECT_EQ(asked, 21);
}

TEST_F(HistoryStoreTest, PagesPastTheirTimeGoButTheAnswersStay)
{
    CHistoryStore store(Path());
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    // A negative offset puts this answer 30 days before the recent one, which leaves room for a
    // cut between them.
    CHistoryRow old = Row("shoes", 1, 3, 3, -3600 * 24 * 30);
    old.pages = {Page(1, 10, 3)};
    CHistoryRow recent = Row("shoes", 1, 2, 2);
    recent.pages = {Page(1, 10, 2)};
    // The changed title alone makes this a text of its own, although host and link are the same as
    // in the old page. So what is shared is the whole of host, link and title.
    recent.pages[0].results[0].strTitle = "Only in the recent run";
    ASSERT_TRUE(store.Add({old, recent}, error)) << error;

    // The cut lies one day after the old answer and 29 days before the recent one, so exactly one
    // page is past its time.
    const auto cut = old.when + std::chrono::hours(24);
    // Ten texts of the old page plus three new ones: the changed title at place 1, the own domain
    // at place 2 and host-3 at place 3. Hosts 4 to 10 are the same on both pages. After pruning,
    // those seven must survive because the recent page still refers to them.
    ASSERT_EQ(TextCount(), 13) << "the recent page shares seven of its ten";
    EXPECT_EQ(store.PrunePages(cut, error), 1) << error;
    EXPECT_EQ(TextCount(), 10) << "the texts of the recent page alone";
    EXPECT_EQ(store.PrunePages(cut, error), 0) << "nothing more to remove";
    const std::vector<CHistoryRow> rows = store.RowsWithPages(std::string("myshop.example"));
    ASSERT_EQ(rows.size(), 2u) << "the answers are kept";
    EXPECT_EQ(rows[0].nPage, 1);
    EXPECT_TRUE(rows[0].pages.empty());
    EXPECT_EQ(rows[1].pages, recent.pages) << "texts still used by the recent page survive";

    // The writer prunes when it opens the file (the recent answer is older
    // than an hour by the real clock).
    {
        // The writer uses a connection of its own while the store above stays open on the same
        // file, so the checks after this block also show that an open store sees what another
        // connection changed. A reported error fails the test through the callback.
        CHistoryWriter writer(Path(), [](const std::string& reason) { ADD_FAILURE() << reason; });
        writer.pageRetention = std::chrono::hours(1);
        writer.Post({Row("boots", 0, 0, 0)});
        // Post only hands the rows over. Drain waits until they are dealt with, up to the time
        // given, and its result is asserted because the checks below would otherwise read the file
        // too early.
        ASSERT_TRUE(writer.Drain(30s));
    }
    for (const CHistoryRow& row : store.RowsWithPages(std::string("myshop.example")))
        EXPECT_TRUE(row.pages.empty()) << row.strKeyword;
    EXPECT_EQ(TextCount(), 0);
    // The two answers from before and the "boots" row the writer added: losing their pages takes
    // no answers away.
    EXPECT_EQ(store.Rows().size(), 3u);
}

TEST_F(HistoryStoreTest, CompetitorsAreKeptPerDomainInTheOrderGiven)
{
    CHistoryStore store(Path());
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    EXPECT_TRUE(store.Competitors("myshop.example").empty());
    // Eight names go in. The blank and the second "rival.example" are dropped first, which leaves
    // six, and the limit of five then cuts off "d.example". Were the limit applied first, only
    // three names would be left.
    ASSERT_TRUE(store.SetCompetitors("myshop.example",
                                     {"rival.example", "", "bäcker.example", "rival.example", "a.example", "b.example",
                                      "c.example", "d.example"},
                                     error))
        << error;
    EXPECT_EQ(store.Competitors("myshop.example"),
              (std::vector<std::string>{"rival.example", "bäcker.example", "a.example", "b.example", "c.example"}))
        << "blanks and repeats dropped, five kept";
    ASSERT_TRUE(store.SetCompetitors("other.example", {"x.example"}, error)) << error;
    // Setting a list again replaces the earlier one for that domain instead of adding to it, and
    // leaves the list of other domains alone. "other.example" is used both as a domain and as a
    // competitor to show that the two roles do not mix.
    ASSERT_TRUE(store.SetCompetitors("myshop.example", {"other.example"}, error)) << error;
    EXPECT_EQ(store.Competitors("myshop.example"), std::vector<std::string>{"other.example"});
    EXPECT_EQ(store.Competitors("other.example"), std::vector<std::string>{"x.example"});
    EXPECT_TRUE(store.Domains().empty()) << "competitors are not answers";
}

TEST_F(HistoryStoreTest, AFileOfTheSecondSchemaKeepsEveryRow)
{
    std::filesystem::create_directories(m_dir + "/trevano");
    // The second schema adds language, page_limit and overall to the first and still has no
    // market, device or pages. The rows cover both languages and three outcomes, and user_version
    // 2 tells the store where to begin the upgrade.
    Sql(Path(), "CREATE TABLE results (id INTEGER PRIMARY KEY, time TEXT NOT NULL, domain TEXT NOT NULL,"
                " keyword TEXT NOT NULL, outcome TEXT NOT NULL, page INTEGER NOT NULL DEFAULT 0,"
                " position INTEGER NOT NULL DEFAULT 0, link TEXT NOT NULL DEFAULT '',"
                " language TEXT NOT NULL DEFAULT 'de', page_limit INTEGER NOT NULL DEFAULT 0,"
                " overall INTEGER NOT NULL DEFAULT 0);"
                "CREATE INDEX results_by_search ON results (domain, keyword, time);"
                "INSERT INTO results (time, domain, keyword, outcome, page, position, link, language, page_limit, overall)"
                " VALUES ('2026-01-02T03:04:05Z', 'myshop.example', 'shoes', 'found', 2, 5, 'http://myshop.example/',"
                " 'en', 25, 15),"
                " ('2026-01-03T03:04:05Z', 'myshop.example', 'shoes', 'not_found', 0, 0, '', 'de', 5, 0),"
                " ('2026-01-03T03:04:05Z', 'bäcker.example', 'brot', 'stopped', 0, 0, '', 'de', 10, 0);"
                "PRAGMA user_version=2;");
    CHistoryStore store(Path());
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    EXPECT_EQ(store.SchemaVersion(), CHistoryStore::SCHEMA_VERSION);
    // Sorted by domain, keyword and time, the "brot" row planted last comes first, followed by the
    // "shoes" rows of 2 and 3 January. The indexes below follow from that.
    const std::vector<CHistoryRow> rows = store.RowsWithPages(std::nullopt);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].nOverall, 15);
    EXPECT_FALSE(rows[1].bGerman);
    // Searched, as every answer then, on the language's front end, on the desktop.
    EXPECT_EQ(rows[1].strMarket, "com");
    EXPECT_EQ(rows[2].strMarket, "de");
    EXPECT_EQ(rows[2].strDevice, "desktop");
    EXPECT_EQ(rows[1].nPageLimit, 25);
    EXPECT_EQ(rows[2].strOutcome, "not_found");
    EXPECT_EQ(rows[0].strOutcome, "stopped");
    for (const CHistoryRow& row : rows)
        EXPECT_TRUE(row.pages.empty());
    CHistoryRow added = Row("shoes", 1, 1, 1, 3600 * 24 * 400);
    added.pages = {Page(1, 10, 1)};
    ASSERT_TRUE(store.Add({added}, error)) << error;
    // back() is the added row, because 400 days after the base of Row is later than both planted
    // "shoes" answers.
    EXPECT_EQ(store.RowsWithPages(std::string("myshop.example")).back().pages, added.pages);
}

TEST_F(HistoryStoreTest, TheLastAnswerOfAMarketAndDevice)
{
    CHistoryStore store(Path());
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    // Three answers for one keyword differ in market, device and time, each with its own position
    // or page, so the number that comes back tells which answer was picked. The newest one is the
    // mobile answer at 120 seconds.
    CHistoryRow de = Row("shoes", 1, 2, 2);
    de.strMarket = "de";
    CHistoryRow at = Row("shoes", 2, 1, 11, 60);
    at.strMarket = "at";
    CHistoryRow mobile = Row("shoes", 1, 5, 5, 120);
    mobile.strMarket = "de";
    mobile.strDevice = "mobile";
    // Here the market is left empty and the language is not German, so the store has to fill in
    // the market by itself when adding the row.
    CHistoryRow unnamed = Row("socks", 0, 0, 0);
    unnamed.bGerman = false;
    unnamed.strMarket.clear();
    ASSERT_TRUE(store.Add({de, at, mobile, unnamed}, error)) << error;

    EXPECT_EQ(store.Last("myshop.example", "shoes")->nPosition, 5) << "any market and device: the newest";
    // Naming market and device narrows the choice before the newest is taken: this finds the
    // answer at 0 seconds, although two newer ones exist for the same keyword.
    EXPECT_EQ(store.Last("myshop.example", "shoes", "de", "desktop")->nPosition, 2);
    EXPECT_EQ(store.Last("myshop.example", "shoes", "at", "desktop")->nPage, 2);
    EXPECT_EQ(store.Last("myshop.example", "shoes", "de", "mobile")->nPosition, 5);
    // There are answers for "at" and answers for mobile, but none with both. The filters must hold
    // together, and one that matches only in part gives no answer.
    EXPECT_FALSE(store.Last("myshop.example", "shoes", "at", "mobile").has_value());
    EXPECT_EQ(store.Last("myshop.example", "socks")->strMarket, "com") << "none named: the language's";
}

// Each answer keeps the engine it was searched with; a file from before
// engines gets the column, its answers Google's, and "last answer" asks
// for the engine too.
TEST_F(HistoryStoreTest, TheEngineIsKeptAndOlderAnswersAreGoogles)
{
    {
        // The block closes this store before the columns are dropped, so the file is changed with
        // no store open on it, and the second store below meets the older schema on a fresh Open.
        CHistoryStore store(Path());
        std::string error;
        ASSERT_TRUE(store.Open(error)) << error;
        ASSERT_TRUE(store.Add({Row("shoes", 1, 4, 4)}, error)) << error;
    }
    // The file as the program before engines wrote it.
    Sql(Path(), "ALTER TABLE results DROP COLUMN engine;ALTER TABLE result_pages DROP COLUMN feature_hosts;"
                "PRAGMA user_version=4;");
    CHistoryStore store(Path());
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    EXPECT_EQ(store.SchemaVersion(), CHistoryStore::SCHEMA_VERSION);
    ASSERT_EQ(store.Rows().size(), 1u);
    EXPECT_EQ(store.Rows()[0].strEngine, "google");

    // This row is newer than the one stored first and differs in its engine. Asking for "google"
    // must therefore pass over the newest row and return position 4, while asking for no engine
    // returns this one.
    CHistoryRow other = Row("shoes", 2, 1, 11, 60);
    other.strEngine = "otherengine";
    ASSERT_TRUE(store.Add({other}, error)) << error;
    EXPECT_EQ(store.Rows().back().strEngine, "otherengine");
    EXPECT_EQ(store.Last("myshop.example", "shoes", "de", "desktop", "google")->nPosition, 4);
    EXPECT_EQ(store.Last("myshop.example", "shoes", "de", "desktop", "otherengine")->nPosition, 1);
    EXPECT_EQ(store.Last("myshop.example", "shoes")->strEngine, "otherengine") << "none named: any, the newest";
}

TEST_F(HistoryStoreTest, AFileOfANewerProgramIsLeftAlone)
{
    std::filesystem::create_directories(m_dir + "/trevano");
    // The number 9 only has to be higher than SCHEMA_VERSION. Once the schema gets that far, this
    // test needs a larger one, since the file would no longer count as newer.
    Sql(Path(), "CREATE TABLE future (x);PRAGMA user_version=9;");
    CHistoryStore store(Path());
    std::string error;
    EXPECT_FALSE(store.Open(error));
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::exists(Path())) << "not overwritten";
}

TEST_F(HistoryStoreTest, ADamagedFileIsKeptAsideAndANewOneStarted)
{
    std::filesystem::create_directories(m_dir + "/trevano");
    const std::string garbage(4096, 'x');
    // The content is not a database from its first byte on, since it lacks SQLite's header. The
    // temporary stream closes at the end of this statement, so the bytes are on file before the
    // store opens it.
    std::ofstream(Path(), std::ios::binary) << garbage;
    CHistoryStore store(Path());
    std::string error, aside;
    ASSERT_TRUE(store.Open(error, &aside)) << error;
    ASSERT_FALSE(aside.empty());
    // rfind with start position 0 can match only at the very beginning, so this checks that the
    // new name starts with the old path plus ".damaged-". What follows that prefix is left open.
    EXPECT_EQ(aside.rfind(Path() + ".damaged-", 0), 0u) << aside;
    std::ifstream kept(aside, std::ios::binary);
    // The extra parentheses around the first iterator matter: without them the line would be read
    // as the declaration of a function and not as a string filled from the stream.
    const std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, garbage) << "the damaged file is kept as it was";
    EXPECT_TRUE(store.Add({Row("shoes", 1, 4, 4)}, error)) << error;
}

TEST_F(HistoryStoreTest, ADirectoryThatCannotBeMadeGivesAReason)
{
    // A file where the directory should be: no user, root included, can
    // make the store there.
    std::ofstream(m_dir + "/trevano") << "a file";
    CHistoryStore store(Path());
    std::string error;
    EXPECT_FALSE(store.Open(error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(store.IsOpen());
}

TEST_F(HistoryStoreTest, AReadOnlyDirectoryGivesAReason)
{
    // Permission bits do not stop root, so Open would succeed there and the checks below would
    // fail for a reason that has nothing to do with the store.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only directories";
    std::filesystem::create_directories(m_dir + "/trevano");
    // Reading and entering stay allowed and only writing is taken away, so the directory can be
    // found but no file can be created in it.
    std::filesystem::permissions(m_dir + "/trevano", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    CHistoryStore store(Path());
    std::string error;
    EXPECT_FALSE(store.Open(error));
    EXPECT_FALSE(error.empty());
    // Nothing in a directory can be created or deleted without the right to write, so it is given
    // back before the test ends. The checks above use EXPECT and not ASSERT so that a failure
    // still gets to this line.
    std::filesystem::permissions(m_dir + "/trevano", std::filesystem::perms::owner_all);
}

TEST_F(HistoryStoreTest, ALockHeldTooLongFailsTheWriteWhichWorksOnceItIsGone)
{
    CHistoryStore store(Path());
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(Path().c_str(), &other), SQLITE_OK);
    // The store is already open when the lock is taken, so it is the write and not the opening
    // that meets it. The transaction stays open on the second connection until the ROLLBACK below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(store.Add({Row("shoes", 1, 4, 4)}, error));
    EXPECT_NE(error.find("locked"), std::string::npos) << error;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(store.Add({Row("shoes", 1, 4, 4)}, error)) << error;
    // One row and not two: the Add that failed left nothing behind, and the same store object
    // could write again without being reopened.
    EXPECT_EQ(store.Rows().size(), 1u);
}

TEST_F(HistoryStoreTest, TwoProgramsWritingAtOnceLoseNothing)
{
    std::atomic<int> failures{0};
    // Each thread opens a store of its own, as two separate programs would, so the only thing they
    // share is the file. Both start without one and may well create it and its schema at the same
    // moment.
    auto writer = [&](const std::string& keyword) {
        CHistoryStore store(Path());
        std::string error;
        if (!store.Open(error))
        {
            ADD_FAILURE() << keyword << " could not open: " << error;
            ++failures;
            return;
        }
        // A failed Add is recorded and the loop goes on, so one lock met along the way does not
        // hide later ones. The offset n gives the 40 rows of a keyword different times.
        for (int n = 0; n < 40; ++n)
            if (!store.Add({Row(keyword, 1, 1, 1, n)}, error))
            {
                ADD_FAILURE() << keyword << " could not add: " << error;
                ++failures;
            }
    };
    std::thread first(writer, "first"), second(writer, "second");
    first.join();
    second.join();
    EXPECT_EQ(failures, 0);
    CHistoryStore store(Path());
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    // Two threads with 40 rows each. The total is read through a fresh store, so it counts what is
    // in the file.
    EXPECT_EQ(store.Rows().size(), 80u);
}

TEST_F(HistoryStoreTest, TheWriterStoresOffTheCallersThreadAndReportsFailures)
{
    std::vector<std::string> errors;
    // Both are declared before the writers whose callbacks use them and so are destroyed after
    // them. The mutex is needed because the writer may report from its own thread while the test
    // reads the list.
    std::mutex mutex;
    {
        CHistoryWriter writer(Path(), [&](const std::string& error) {
            std::lock_guard<std::mutex> lock(mutex);
            errors.push_back(error);
        });
        writer.Post({Row("shoes", 1, 4, 4), Row("boots", 0, 0, 0)});
        writer.Post({Row("hats", 5, 5, 45)});
        ASSERT_TRUE(writer.Drain(30s));
    }
    EXPECT_TRUE(errors.empty());
    CHistoryStore store(Path());
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    EXPECT_EQ(store.Rows().size(), 3u);

    // A plain file stands where a directory would be needed, so the path below it cannot be
    // created, whichever user runs the test.
    std::ofstream(m_dir + "/blocked") << "a file";
    CHistoryWriter failing(m_dir + "/blocked/trevano/history.sqlite", [&](const std::string& reason) {
        std::lock_guard<std::mutex> lock(mutex);
        errors.push_back(reason);
    });
    failing.Post({Row("shoes", 1, 4, 4)});
    // Drain returns true here as well: it tells that the posted rows were dealt with, not that
    // they were stored. The failure arrives only through the callback.
    ASSERT_TRUE(failing.Drain(30s));
    // The lock is declared after the failing writer and so is released before that writer is
    // destroyed. A callback made during the destruction can then still take the mutex.
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(errors.size(), 1u);
}

// How a history file the program made gets damaged: junk over a page
// inside it, the header page kept, or its end cut off in the middle.
struct CDamage
{
    // Also becomes the last part of the test's name, where GoogleTest allows letters, digits and
    // underscores and wants each name once.
    const char* name;
    // Given the file's content and its page size, the damaged content.
    std::string (*damage)(std::string content, std::size_t pageSize);
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// CDamage. Without it, a failure would print the raw bytes of the struct.
void PrintTo(const CDamage& damage, std::ostream* out)
{
    *out << damage.name;
}

std::string JunkOverPage2(std::string content, std::size_t pageSize)
{
    // Offsets count from 0, so page 2 begins at pageSize: with pages of 4096 bytes this covers
    // bytes 4096 to 8191. The length stays the same and the header on page 1 is untouched, so the
    // file still looks like a database at first sight. The content must be longer than one page,
    // or replace would throw.
    content.replace(pageSize, pageSize, std::string(pageSize, 'x'));
    return content;
}

std::string JunkOverAMiddlePage(std::string content, std::size_t pageSize)
{
    // Whole pages are counted first and then halved, so the junk begins on a page boundary: 41
    // pages give index 20, which is the 21st page. The page size must not be 0.
    const std::size_t middle = content.size() / pageSize / 2;
    content.replace(middle * pageSize, pageSize, std::string(pageSize, '\xA5'));
    return content;
}

std::string TruncatedInTheMiddle(std::string content, std::size_t pageSize)
{
    // Rounds down to whole pages, so 41 pages become 20 and what is left ends on a page boundary.
    // No page is cut in two; the damage is that pages the rest refers to are gone.
    content.resize(content.size() / pageSize / 2 * pageSize);
    return content;
}

std::string ReadAll(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so callers that compare contents see
    // a difference and not an error. Binary mode keeps the bytes as they are.
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Adds the kind of damage as a parameter to the store fixture, which is not a parameterised one
// itself. MakeDamagedFile returns a string, so it can only use EXPECT: a failed step is recorded
// and the function runs on to its end.
class DamagedHistoryTest : public HistoryStoreTest, public ::testing::WithParamInterface<CDamage>
{
protected:
    // A file of the store's own making, a few dozen pages long, with its
    // write-ahead log folded in; then damaged. The damaged content.
    std::string MakeDamagedFile()
    {
        {
            // The block exists to close the store: only then is the log folded into the main file,
            // and the damage must hit a file that holds all the content.
            CHistoryStore store(Path());
            std::string error;
            EXPECT_TRUE(store.Open(error)) << error;
            for (int run = 0; run < 40; ++run)
            {
                std::vector<CHistoryRow> rows;
                for (int k = 0; k < 10; ++k)
                {
                    CHistoryRow row = Row("keyword " + std::to_string(k), 2, k + 1, 10 + k, run * 60);
                    CStoredPage page;
                    page.nPage = 1;
                    // The host number run * 100 + k * 10 + n is different for each result: run 0
                    // uses 1 to 100, run 1 uses 101 to 200, and so on. With 40 runs of 10 answers
                    // and 10 results that makes 4000 distinct texts, none of which can be shared,
                    // and this is what gives the file its many pages.
                    for (int n = 1; n <= 10; ++n)
                        page.results.push_back({n, n, "host" + std::to_string(run * 100 + k * 10 + n) + ".example",
                                                "https://host.example/" + std::to_string(n), "A title of some length " +
                                                std::to_string(run)});
                    row.pages.push_back(page);
                    rows.push_back(row);
                }
                EXPECT_TRUE(store.Add(rows, error)) << error;
            }
        }
        sqlite3* db = nullptr;
        sqlite3_stmt* stmt = nullptr;
        std::size_t pageSize = 0;
        // The page size is asked of SQLite instead of being assumed, because the damage has to
        // fall on page boundaries. If any step fails it stays 0, which the check further down
        // reports.
        if (sqlite3_open(Path().c_str(), &db) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            pageSize = static_cast<std::size_t>(sqlite3_column_int(stmt, 0));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        // A log left beside the file would belong to the undamaged content and could bring pages
        // back when the file is opened again, so the damage might not be seen.
        EXPECT_FALSE(std::filesystem::exists(Path() + "-wal")) << "the log is folded in when the store closes";
        const std::string content = ReadAll(Path());
        EXPECT_GT(pageSize, 0u);
        // With eight pages or more, the second page and the middle one (index 4 or higher) are
        // different places, so the kinds of damage really differ.
        EXPECT_GE(content.size(), 8 * pageSize) << "expected a file of several pages, got " << content.size()
                                                << " bytes";
        const std::string damaged = GetParam().damage(content, pageSize);
        // The file is emptied before writing, since the truncated content is shorter than what was
        // there and the old end would otherwise remain.
        std::ofstream(Path(), std::ios::binary | std::ios::trunc) << damaged;
        return damaged;
    }
};

TEST_P(DamagedHistoryTest, TheStoreKeepsItAsideAndStartsANewOne)
{
    const std::string damaged = MakeDamagedFile();
    CHistoryStore store(Path());
    std::string error, aside;
    ASSERT_TRUE(store.Open(error, &aside)) << error;
    ASSERT_EQ(aside.rfind(Path() + ".damaged-", 0), 0u) << "expected the file moved aside, got \"" << aside << "\"";
    // Compared inside EXPECT_TRUE, not EXPECT_EQ, so that a failure prints the two sizes and not
    // the whole binary content of both files.
    EXPECT_TRUE(ReadAll(aside) == damaged) << "expected the damaged file kept as it was, got " << ReadAll(aside).size()
                                           << " bytes of " << damaged.size();
    EXPECT_EQ(store.Rows().size(), 0u) << "the new file starts empty";
    ASSERT_TRUE(store.Add({Row("shoes", 1, 4, 4)}, error)) << error;
    EXPECT_EQ(store.Rows().size(), 1u);
}

TEST_P(DamagedHistoryTest, TheWriterStoresTheAnswerInANewFileAndTellsOnce)
{
    const std::string damaged = MakeDamagedFile();
    std::vector<std::string> errors;
    std::mutex mutex;
    {
        CHistoryWriter writer(Path(), [&](const std::string& reason) {
            std::lock_guard<std::mutex> lock(mutex);
            errors.push_back(reason);
        });
        writer.Post({Row("shoes", 1, 4, 4)});
        ASSERT_TRUE(writer.Drain(30s));
        // Posted only after the first answer has been dealt with, so it meets the new file. It
        // must be stored there without a second report.
        writer.Post({Row("boots", 2, 1, 11)});
        ASSERT_TRUE(writer.Drain(30s));
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // ASSERT, because errors[0] is read right after this. An empty list would make that access
        // invalid.
        ASSERT_EQ(errors.size(), 1u) << "expected one report, got " << errors.size()
                                     << (errors.empty() ? "" : ", the first: " + errors[0]);
        const std::size_t named = errors[0].find(Path() + ".damaged-");
        EXPECT_NE(named, std::string::npos) << "expected the file set aside named, got: " << errors[0];
        if (named != std::string::npos)
        {
            // Cuts the path out of the message, from where it begins up to the next semicolon. If
            // there were no semicolon, find would give npos and substr would take everything to
            // the end of the message.
            const std::string aside = errors[0].substr(named, errors[0].find(';', named) - named);
            EXPECT_TRUE(ReadAll(aside) == damaged) << "expected the damaged file kept as " << aside;
        }
    }
    CHistoryStore store(Path());
    std::string error, aside;
    ASSERT_TRUE(store.Open(error, &aside)) << error;
    // A name in aside would mean that this Open found damage again. Empty, it shows that the
    // writer left a sound file behind and not just one that took two rows.
    EXPECT_TRUE(aside.empty()) << "expected the new file sound, got it moved aside as " << aside;
    const std::vector<CHistoryRow> rows = store.Rows();
    ASSERT_EQ(rows.size(), 2u) << "expected both answers kept";
    EXPECT_EQ(rows[0].strKeyword, "boots");
    EXPECT_EQ(rows[1].strKeyword, "shoes");
}

// Runs both tests above for each kind of damage. The lambda names the runs by the damage, so a
// failure reads TruncatedInTheMiddle and not just an index.
INSTANTIATE_TEST_SUITE_P(Damages, DamagedHistoryTest,
                         ::testing::Values(CDamage{"JunkOverPage2", JunkOverPage2},
                                           CDamage{"JunkOverAMiddlePage", JunkOverAMiddlePage},
                                           CDamage{"TruncatedInTheMiddle", TruncatedInTheMiddle}),
                         [](const ::testing::TestParamInfo<CDamage>& info) { return std::string(info.param.name); });

TEST_F(HistoryStoreTest, RenewKeepsTheOpenFileAsideAndStartsANewOne)
{
    CHistoryStore store(Path());
    std::string error, aside;
    ASSERT_TRUE(store.Open(error)) << error;
    ASSERT_TRUE(store.Add({Row("shoes", 1, 4, 4)}, error)) << error;
    EXPECT_FALSE(store.Damaged());
    // Renew works on demand, even on a file that Damaged has just called sound. The same store
    // object goes on with the new file, so the Add below needs no further Open.
    ASSERT_TRUE(store.Renew(error, aside)) << error;
    EXPECT_EQ(aside.rfind(Path() + ".damaged-", 0), 0u) << "expected the file moved aside, got \"" << aside << "\"";
    EXPECT_TRUE(std::filesystem::exists(aside));
    EXPECT_EQ(store.Rows().size(), 0u);
    ASSERT_TRUE(store.Add({Row("boots", 1, 1, 1)}, error)) << error;
    EXPECT_EQ(store.Rows().size(), 1u);
    // The file set aside is an ordinary history file that another store can open by its new name,
    // and the row added before Renew is in it and not in the new one.
    CHistoryStore old(aside);
    ASSERT_TRUE(old.Open(error)) << error;
    EXPECT_EQ(old.Rows().size(), 1u) << "the old answers stay in the file set aside";
}

TEST(HistoryTimeTest, UtcTextBothWays)
{
    const auto when = ParseHistoryTime("2026-02-28T23:59:58Z");
    ASSERT_TRUE(when.has_value());
    // Two seconds past 23:59:58 on 28 February must carry over into minutes, hours, day and month
    // at once. 2026 is no leap year, so the next day is 1 March.
    EXPECT_EQ(HistoryTimeText(*when + std::chrono::seconds(2)), "2026-03-01T00:00:00Z");
    // The text has to fit as a whole: a missing time, a missing Z and a character after the Z are
    // each refused, not read as far as they go.
    for (const char* bad : {"", "2026-02-28", "2026-02-28T23:59:58", "2026-02-28T23:59:58Zx", "yesterday"})
        EXPECT_FALSE(ParseHistoryTime(bad).has_value()) << bad;
}

struct CsvCase
{
    const char* name;
    std::string text;
    char separator;
    std::string field;
};

std::ostream& operator<<(std::ostream& os, const CsvCase& c)
{
    return os << c.name;
}

// A field is quoted when it holds the separator in use, a quote, a line break or carriage return,
// or ends with a blank. "shoes; red" is therefore plain between commas and quoted between
// semicolons. Quotes inside are doubled. The apostrophe depends on the first character alone and
// goes inside the quotes: "\r=1" gets both, "\tx" only the apostrophe, and "t-shirts" neither.
const CsvCase CSV_CASES[] = {
    {"Plain", "red shoes", ',', "red shoes"},
    {"CommaQuoted", "shoes, red", ',', "\"shoes, red\""},
    {"SemicolonPlainWithComma", "shoes; red", ',', "shoes; red"},
    {"SemicolonQuotedWithSemicolon", "shoes; red", ';', "\"shoes; red\""},
    {"QuotesDoubled", "the \"best\" shoes", ',', "\"the \"\"best\"\" shoes\""},
    {"LineBreak", "line\nbreak", ',', "\"line\nbreak\""},
    {"CarriageReturn", "a\rb", ',', "\"a\rb\""},
    {"UmlautsAsUtf8", "Bäckerstraße", ';', "Bäckerstraße"},
    {"BlankAtTheEnd", "shoes ", ',', "\"shoes \""},
    {"Empty", "", ',', ""},
    // A spreadsheet runs these as formulas: an apostrophe keeps them text.
    {"FormulaEquals", "=HYPERLINK(\"http://x.example\",\"click\")", ',',
     "\"'=HYPERLINK(\"\"http://x.example\"\",\"\"click\"\")\""},
    {"FormulaPlus", "+49 30 1234", ',', "'+49 30 1234"},
    {"FormulaMinus", "-5 tips", ';', "'-5 tips"},
    {"FormulaAt", "@SUM(A1)", ',', "'@SUM(A1)"},
    {"FormulaTab", "\tx", ',', "'\tx"},
    {"FormulaCarriageReturn", "\r=1", ',', "\"'\r=1\""},
    {"MinusInsideIsPlain", "t-shirts", ',', "t-shirts"},
};

class CsvFieldTest : public ::testing::TestWithParam<CsvCase>
{
};

TEST_P(CsvFieldTest, QuotedAsRfc4180Says)
{
    EXPECT_EQ(CsvField(GetParam().text, GetParam().separator), GetParam().field);
}

INSTANTIATE_TEST_SUITE_P(Fields, CsvFieldTest, ::testing::ValuesIn(CSV_CASES),
                         [](const ::testing::TestParamInfo<CsvCase>& info) { return info.param.name; });

TEST(HistoryCsvTest, HeaderAndOneLinePerRow)
{
    CHistoryRow found = Row("red, shoes", 3, 7, 27);
    // The separator is a semicolon, so the comma in "red, shoes" needs no quotes, neither in the
    // keyword nor in the link made from it.
    const std::string csv = HistoryCsv({found, Row("socks", 0, 0, 0)}, ';');
    // Lines end in carriage return and line feed, the last one included. For the miss, page,
    // position and overall are 0 in the row but are written as empty fields, so a spreadsheet does
    // not take them for places.
    EXPECT_EQ(csv, "time;domain;keyword;language;page_limit;outcome;page;position;overall;link;market;device\r\n"
                   "2026-12-16T09:00:00Z;myshop.example;red, shoes;de;10;found;3;7;27;http://myshop.example/red, shoes;de;desktop\r\n"
                   "2026-12-16T09:00:00Z;myshop.example;socks;de;10;not_found;;;;;de;desktop\r\n");
}

TEST(HistoryCsvTest, CompetitorsGetAColumnEachAndPagesALinePerResult)
{
    CHistoryRow found = Row("-5 tips", 1, 2, 2);
    CHistoryRow missed = Row("socks", 0, 0, 0);
    // Each competitor brings a name for the header and one overall place per row, in the order of
    // the rows. {1, 0} gives "1" for the first row and an empty field for the second, because 0
    // means no place.
    const std::string csv = HistoryCsv({found, missed}, ',', {{"rival.example", {1, 0}}, {"other.example", {0, 12}}});
    EXPECT_EQ(csv, "time,domain,keyword,language,page_limit,outcome,page,position,overall,link,market,device,rival.example,other.example\r\n"
                   "2026-12-16T09:00:00Z,myshop.example,'-5 tips,de,10,found,1,2,2,http://myshop.example/-5 tips,de,desktop,1,\r\n"
                   "2026-12-16T09:00:00Z,myshop.example,socks,de,10,not_found,,,,,de,desktop,,12\r\n");

    // One page with two results, the first with a title that begins like a formula. The numbers in
    // each result are the place on the page and the overall place.
    found.pages = {{1, {"adsTop", "featuredSnippet"}, {{1, 1, "x.example", "http://x.example/", "=HYPERLINK(\"http://x.example\",\"click\")"},
                                                       {2, 2, "myshop.example", "http://myshop.example/tips", "Tips; five"}}}};
    // The answer without pages adds no line at all. Details of the answer and the page, such as
    // keyword and features, are repeated on the line of each result, with the feature names joined
    // by blanks. The last column, "who", stays empty as no callback is given.
    EXPECT_EQ(ResultPagesCsv({found, missed}, ','),
              "time,domain,keyword,language,page,place,overall,host,title,link,page_features,market,device,who\r\n"
              "2026-12-16T09:00:00Z,myshop.example,'-5 tips,de,1,1,1,x.example,"
              "\"'=HYPERLINK(\"\"http://x.example\"\",\"\"click\"\")\",http://x.example/,adsTop featuredSnippet,de,desktop,\r\n"
              "2026-12-16T09:00:00Z,myshop.example,'-5 tips,de,1,2,2,myshop.example,Tips; five,http://myshop.example/tips,"
              "adsTop featuredSnippet,de,desktop,\r\n");
    // Whose a result is, when the caller says.
    const std::string owned = ResultPagesCsv({found}, ',', [](const CHistoryRow&, const CStoredResult& result) {
        return result.strHost == "x.example" ? std::string("competitor") : std::string("own");
    });
    EXPECT_NE(owned.find(",de,desktop,competitor\r\n"), std::string::npos) << owned;
    EXPECT_NE(owned.find(",de,desktop,own\r\n"), std::string::npos) << owned;
}

// Stored results as "place/overall/text" each, for messages that say what
// came back.
std::vector<std::string> Shown(const std::vector<CResultRef>& refs)
{
    std::vector<std::string> shown;
    for (const CResultRef& ref : refs)
        shown.push_back(std::to_string(ref.place) + "/" + std::to_string(ref.overall) + "/" + std::to_string(ref.text));
    return shown;
}

// A table's case names its test.
struct CaseName
{
    // A template, so one type can name the cases of several tables. It only needs a member called
    // name that converts to a string.
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};

// The text is a plain pointer and not a std::string so that a case can pass null, which
// SplitResults has to read as no results.
struct ResultsTextCase
{
    const char* name;
    const char* text;
    std::vector<CResultRef> results;
};

void PrintTo(const ResultsTextCase& c, std::ostream* out)
{
    *out << c.name;
}

// Entries are separated by blanks, and each is place, overall and text number with commas between.
// An entry with too few or too many numbers is dropped as a whole and reading goes on at the next
// blank: "1,2 3,4,5" gives only 3/4/5.
const ResultsTextCase RESULTS_TEXT_CASES[] = {
    {"None", nullptr, {}},
    {"Empty", "", {}},
    {"Two", "1,1,523 2,2,77", {{1, 1, 523}, {2, 2, 77}}},
    {"BlankAtTheEnd", "1,1,5 ", {{1, 1, 5}}},
    {"SignedNumbers", "-1,+2,-3", {{-1, 2, -3}}},
    {"LargestTextNumber", "1,1,9223372036854775807", {{1, 1, INT64_MAX}}},
    // Damaged text: each entry that reads as three numbers, the rest left out.
    {"TwoNumbersOnly", "1,2 3,4,5", {{3, 4, 5}}},
    {"FourNumbers", "1,2,3,4 5,6,7", {{5, 6, 7}}},
    {"LetterAfterANumber", "1,2,3x 4,5,6", {{4, 5, 6}}},
    {"NotNumbers", "a,b,c 1,1,1", {{1, 1, 1}}},
    {"EmptyNumber", "1,,3 4,4,4", {{4, 4, 4}}},
    {"CutOffInTheLast", "1,1,5 2,2", {{1, 1, 5}}},
    {"CutOffAfterAComma", "1,1,5 2,2,", {{1, 1, 5}}},
    // A number may begin with blanks: a doubled blank or one after a comma
    // still reads.
    {"DoubledBlank", "1,1,1  2,2,2", {{1, 1, 1}, {2, 2, 2}}},
    {"BlankAfterAComma", "1, 2, 3", {{1, 2, 3}}},
    // A line break ends no entry: the two read as one, which is not three
    // numbers.
    {"LineBreakBetween", "1,1,1\n2,2,2", {}},
    {"TextNumberTooLargeReadsAsTheLargest", "1,1,99999999999999999999", {{1, 1, INT64_MAX}}},
};

class ResultsTextTest : public ::testing::TestWithParam<ResultsTextCase>
{
};

TEST_P(ResultsTextTest, ReadsAsFarAsItGoesAndWritesBackWhatItRead)
{
    const std::vector<CResultRef> read = SplitResults(GetParam().text);
    EXPECT_EQ(Shown(read), Shown(GetParam().results));
    // The written text is read again rather than compared with the first one, because the two may
    // differ: "+2" comes back as "2", and dropped entries are gone. What has to stay the same is
    // the list of results.
    const std::string written = JoinResults(read);
    EXPECT_EQ(Shown(SplitResults(written.c_str())), Shown(read)) << "written as \"" << written << "\"";
}

INSTANTIATE_TEST_SUITE_P(Texts, ResultsTextTest, ::testing::ValuesIn(RESULTS_TEXT_CASES), CaseName());

TEST(ResultPageCodecTest, EveryNumberWrittenReadsBack)
{
    // The outermost values of each field: 32 bits for place and overall, 64 bits for the text
    // number. A narrower type anywhere on the way out or back would change one of them.
    const std::vector<CResultRef> refs = {{INT32_MIN, INT32_MAX, INT64_MIN}, {0, 0, 0}, {1, -1, INT64_MAX}};
    const std::string text = JoinResults(refs);
    EXPECT_EQ(text, "-2147483648,2147483647,-9223372036854775808 0,0,0 1,-1,9223372036854775807");
    EXPECT_EQ(Shown(SplitResults(text.c_str())), Shown(refs));
}

struct FeaturesTextCase
{
    const char* name;
    std::string text;
    std::vector<std::string> features;
};

void PrintTo(const FeaturesTextCase& c, std::ostream* out)
{
    *out << c.name;
}

// Names are split at commas only and are not trimmed, so " a b , c" gives " a b " and " c" with
// their blanks. Empty names between, before or after commas vanish.
const FeaturesTextCase FEATURES_TEXT_CASES[] = {
    {"Empty", "", {}},
    {"Two", "adsTop,peopleAlsoAsk", {"adsTop", "peopleAlsoAsk"}},
    {"EmptyNamesDropped", ",a,,b,", {"a", "b"}},
    {"BlanksKept", " a b , c", {" a b ", " c"}},
    {"LineBreaksKept", "a\nb,c\r\n", {"a\nb", "c\r\n"}},
    {"Utf8", "Anzeigen oben,Ähnliche Fragen,€,日本", {"Anzeigen oben", "Ähnliche Fragen", "€", "日本"}},
};

class FeaturesTextTest : public ::testing::TestWithParam<FeaturesTextCase>
{
};

TEST_P(FeaturesTextTest, NamesReadAndWriteBack)
{
    const std::vector<std::string> read = SplitFeatures(GetParam().text);
    EXPECT_EQ(read, GetParam().features);
    // Starts from the names read, not from the first text: ",a,,b," cannot come back as it was,
    // but its two names must.
    EXPECT_EQ(SplitFeatures(JoinFeatures(read)), read);
}

INSTANTIATE_TEST_SUITE_P(Texts, FeaturesTextTest, ::testing::ValuesIn(FEATURES_TEXT_CASES), CaseName());

// The hosts features named, as their column keeps them: a line per feature.
struct FeatureHostsCase
{
    const char* name;
    std::map<std::string, std::vector<std::string>> hosts; // written
    std::string text;                                      // the column
    std::map<std::string, std::vector<std::string>> read;  // read back
};

void PrintTo(const FeatureHostsCase& c, std::ostream* out)
{
    *out << c.name;
}

// The features come out in the sorted order of the map, so aiOverview is written before localPack
// although the case lists them the other way round. Within a feature, hosts keep their order and
// their repeats. Feature and hosts are separated by blanks, so a host with a blank or break in it
// could not be told apart from two hosts.
const FeatureHostsCase FEATURE_HOSTS_CASES[] = {
    {"None", {}, "", {}},
    {"OneFeatureInOrder", {{"aiOverview", {"b.example", "a.example", "b.example"}}},
     "aiOverview b.example a.example b.example", {{"aiOverview", {"b.example", "a.example", "b.example"}}}},
    {"TwoFeatures", {{"localPack", {"c.example"}}, {"aiOverview", {"a.example"}}},
     "aiOverview a.example\nlocalPack c.example", {{"aiOverview", {"a.example"}}, {"localPack", {"c.example"}}}},
    {"Utf8Hosts", {{"aiOverview", {"bäcker.example", "日本.example"}}}, "aiOverview bäcker.example 日本.example",
     {{"aiOverview", {"bäcker.example", "日本.example"}}}},
    // What a line cannot hold is left out, never glued to another.
    {"BlanksAndBreaksLeftOut", {{"aiOverview", {"a b.example", "", "c\n.example", "d.example"}}, {"", {"e.example"}}},
     "aiOverview d.example", {{"aiOverview", {"d.example"}}}},
    {"FeatureWithoutHostsLeftOut", {{"aiOverview", {}}, {"localPack", {" "}}}, "", {}},
};

class FeatureHostsTest : public ::testing::TestWithParam<FeatureHostsCase>
{
};

TEST_P(FeatureHostsTest, WrittenAsALinePerFeatureAndReadBack)
{
    const std::string text = JoinFeatureHosts(GetParam().hosts);
    EXPECT_EQ(text, GetParam().text);
    EXPECT_EQ(SplitFeatureHosts(text), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Texts, FeatureHostsTest, ::testing::ValuesIn(FEATURE_HOSTS_CASES), CaseName());

// A feature without hosts gives no entry, which drops "aiOverview" and "x", and the empty line is
// passed over. Doubled blanks, the tab and the carriage return merely separate, so localPack still
// gets its two hosts. The table tests run under the prefix "Texts/", so this plain test does not
// clash with their suite.
TEST(FeatureHostsTest, DamagedTextReadsAsFarAsItGoes)
{
    EXPECT_EQ(SplitFeatureHosts("aiOverview\n\nlocalPack  c.example\t d.example\r\nx"),
              (std::map<std::string, std::vector<std::string>>{{"localPack", {"c.example", "d.example"}}}));
}

// A page's feature hosts are stored with it, and a file from before them
// gets their column, its pages without hosts.
TEST_F(HistoryStoreTest, APagesFeatureHostsAreKeptWithIt)
{
    CStoredPage page;
    page.nPage = 1;
    page.features = {"aiOverview", "localPack"};
    page.results = {{1, 1, "a.example", "https://a.example/", "A"}};
    page.featureHosts = {{"aiOverview", {"rival.example", "myshop.example"}}};
    {
        CHistoryStore store(Path());
        std::string error;
        ASSERT_TRUE(store.Open(error)) << error;
        CHistoryRow before = Row("shoes", 1, 1, 1);
        // The hosts are cleared because a program without that column could not have stored them.
        // The feature names stay, so after the upgrade a page can name a feature and have no hosts
        // for it.
        CStoredPage old = page;
        old.featureHosts.clear();
        before.pages = {old};
        ASSERT_TRUE(store.Add({before}, error)) << error;
    }
    // Only feature_hosts is dropped for version 5, whereas the engine test drops the engine column
    // as well for version 4. Number and columns have to fit together, since the upgrade goes by
    // user_version.
    Sql(Path(), "ALTER TABLE result_pages DROP COLUMN feature_hosts;PRAGMA user_version=5;");
    CHistoryStore store(Path());
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    EXPECT_EQ(store.SchemaVersion(), CHistoryStore::SCHEMA_VERSION);
    CHistoryRow row = Row("shoes", 1, 1, 1, 60);
    row.pages = {page};
    ASSERT_TRUE(store.Add({row}, error)) << error;
    const std::vector<CHistoryRow> rows = store.RowsWithPages(std::nullopt);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].pages.size(), 1u);
    EXPECT_TRUE(rows[0].pages[0].featureHosts.empty()) << "the older page named none";
    EXPECT_EQ(rows[1].pages, std::vector<CStoredPage>{page});
    EXPECT_EQ(store.Pages(rows[1].nId), std::vector<CStoredPage>{page});
}

// A result whose texts a page might hold: its host, link and title.
struct StoredTextsCase
{
    const char* name;
    std::string host;
    std::string link;
    std::string title;
};

void PrintTo(const StoredTextsCase& c, std::ostream* out)
{
    *out << c.name;
}

// Commas, blanks and line breaks are what the page columns use to separate their entries. The
// texts must pass through untouched, without trimming or splitting, and a result whose three texts
// are all empty still has to be kept as one.
const StoredTextsCase STORED_TEXTS_CASES[] = {
    {"Commas", "a,b.example", "https://a.example/x,y", "Shoes, red, cheap"},
    {"Blanks", " host.example ", "https://x.example/a b", "  two  blanks  "},
    {"LineBreaks", "h\n.example", "https://x.example/\r\n", "line\nbreak\r\n"},
    {"Empty", "", "", ""},
    {"Utf8", "bäcker.example", "https://bäcker.example/straße", "Brötchen – frisch, € 5, 日本"},
    // Texts that read like the stored numbers of a page.
    {"LikeThePagesNumbers", "1,1,1", "2,2,2 3,3,3", "1,2,3 4,5,6"},
};

class StoredTextsTest : public HistoryStoreTest, public ::testing::WithParamInterface<StoredTextsCase>
{
};

TEST_P(StoredTextsTest, ComeBackAsTheyWentInAndAreKeptOnce)
{
    CHistoryStore store(Path());
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    CStoredPage page;
    page.nPage = 1;
    page.features = {"top stories", "Ähnliche Fragen"};
    // The second result is the same in all cases and follows the one under test, so a text that
    // upset the reading of its neighbour would show as well.
    page.results = {{1, 1, GetParam().host, GetParam().link, GetParam().title},
                    {2, 2, "myshop.example", "https://myshop.example/", "Shoes"}};
    CHistoryRow first = Row("shoes", 1, 2, 2);
    first.pages = {page};
    CHistoryRow later = Row("shoes", 1, 2, 2, 60);
    later.pages = {page};
    ASSERT_TRUE(store.Add({first}, error)) << error;
    // Added in a second call, so the texts have to be found again in the file and not only among
    // the rows of one Add.
    ASSERT_TRUE(store.Add({later}, error)) << error;
    EXPECT_EQ(TextCount(), 2) << "each result's texts kept once";
    const std::vector<CHistoryRow> rows = store.RowsWithPages(std::nullopt);
    ASSERT_EQ(rows.size(), 2u);
    for (const CHistoryRow& row : rows)
    {
        ASSERT_EQ(row.pages.size(), 1u);
        ASSERT_EQ(row.pages[0].results.size(), 2u);
        const CStoredResult& result = row.pages[0].results[0];
        EXPECT_EQ(result.strHost, GetParam().host);
        EXPECT_EQ(result.strLink, GetParam().link);
        EXPECT_EQ(result.strTitle, GetParam().title);
        // Compares the whole page, including the features and the second result, after the single
        // fields above have told which text went wrong.
        EXPECT_EQ(row.pages, std::vector<CStoredPage>{page});
        EXPECT_EQ(store.Pages(row.nId), std::vector<CStoredPage>{page});
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, StoredTextsTest, ::testing::ValuesIn(STORED_TEXTS_CASES), CaseName());
} // namespace

namespace
{
// Renaming moves a domain's answers with their pages beside the new name's,
// and its competitors where the new name has none; removing takes answers,
// pages and competitors, and nothing of another domain.
TEST_F(HistoryStoreTest, ADomainIsRenamedAndRemovedWithItsAnswersPagesAndCompetitors)
{
    CHistoryStore store(Path());
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    CHistoryRow old = Row("shoes", 1, 1, 1);
    old.strDomain = "old.example";
    // Stored under the old name with a page, so the rename has more to move than the answer's own
    // row. The other answer belongs to myshop.example and has to stay as it is.
    old.pages = {Page(1, 10, 1)};
    CHistoryRow other = Row("socks", 1, 2, 2, 60);
    ASSERT_TRUE(store.Add({old, other}, error)) << error;
    ASSERT_TRUE(store.SetCompetitors("old.example", {"rival.example"}, error)) << error;
    ASSERT_TRUE(store.SetCompetitors("myshop.example", {"own.example"}, error)) << error;
    EXPECT_EQ(store.AnswerCount("old.example"), 1u);

    ASSERT_TRUE(store.RenameDomain("old.example", "new.example", error)) << error;
    // The old name is gone from the list and not just joined by the new one.
    EXPECT_EQ(store.Domains(), (std::vector<std::string>{"myshop.example", "new.example"}));
    ASSERT_EQ(store.RowsWithPages(std::string("new.example")).size(), 1u);
    EXPECT_EQ(store.RowsWithPages(std::string("new.example"))[0].pages, old.pages);
    EXPECT_EQ(store.Competitors("new.example"), std::vector<std::string>{"rival.example"});
    EXPECT_TRUE(store.Competitors("old.example").empty());

    // Into a name with answers and competitors of its own: both answers
    // kept, its competitors stay.
    ASSERT_TRUE(store.RenameDomain("new.example", "myshop.example", error)) << error;
    // The answer moved here plus the "socks" answer that was here before. The competitors are not
    // merged: the list of the target name wins, and "rival.example" does not appear in it.
    EXPECT_EQ(store.AnswerCount("myshop.example"), 2u);
    EXPECT_EQ(store.Competitors("myshop.example"), std::vector<std::string>{"own.example"});
    EXPECT_EQ(store.Domains(), std::vector<std::string>{"myshop.example"});

    CHistoryRow kept = Row("boots", 1, 3, 3, 120);
    kept.strDomain = "kept.example";
    // This page shares eight of its ten texts with the page about to be removed: host-2 and hosts
    // 4 to 10. Removing the other domain must leave those texts, or the comparison at the end
    // would fail.
    kept.pages = {Page(1, 10, 3)};
    ASSERT_TRUE(store.Add({kept}, error)) << error;
    std::size_t removed = 0;
    ASSERT_TRUE(store.RemoveDomain("myshop.example", removed, error)) << error;
    // Counts answers, not pages: two answers go, though only one of them had a page.
    EXPECT_EQ(removed, 2u);
    EXPECT_EQ(store.Domains(), std::vector<std::string>{"kept.example"});
    EXPECT_TRUE(store.Competitors("myshop.example").empty());
    EXPECT_EQ(store.RowsWithPages(std::nullopt).size(), 1u);
    EXPECT_EQ(store.RowsWithPages(std::nullopt)[0].pages, kept.pages) << "another domain's pages stay";
    // Asked of the table itself, because a page left over without an answer would not show in any
    // list of rows. The one that remains is the page of kept.example.
    EXPECT_EQ(Sql1("SELECT COUNT(*) FROM result_pages"), 1) << "the removed answers' pages went with them";
}
} // namespace
