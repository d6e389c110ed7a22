// The history of whole runs: every answer stored with its result pages,
// the change since the last run in the tooltip, competitors' places read
// from the stored pages, a history file that cannot be written, and the
// program run from the command line.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/choice.h>

#include "DamagedHistory.h"
#include "HistoryCsv.h"
#include "HistoryRows.h"
#include "HistoryStore.h"
#include "ModalAnswerer.h"
#include "RankComparison.h"
#include "RunFixture.h"

extern char** environ;

namespace
{
class HistoryRunTest : public RunTest
{
protected:
    std::string HistoryPath() const { return m_dir + "/data/trevano/history.sqlite"; }
    std::vector<CHistoryRow> Stored() const
    {
        CHistoryStore store(HistoryPath());
        std::string error;
        EXPECT_TRUE(store.Open(error)) << error;
        return store.Rows();
    }
    // A history file of the store's own making with one answer, its second
    // page (a table's, behind the header page) written over with junk.
    void DamageHistory() const
    {
        {
            CHistoryStore store(HistoryPath());
            std::string error;
            ASSERT_TRUE(store.Open(error)) << error;
            ASSERT_TRUE(store.Add({CHistoryRowBuilder(DOMAIN, "old").When(std::chrono::system_clock::now())}, error))
                << error;
        }
        WriteJunkOverSecondPage(HistoryPath());
    }
    // The files beside the history moved aside as damaged.
    std::vector<std::string> MovedAside() const
    {
        std::vector<std::string> aside;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir + "/data/trevano"))
            if (entry.path().filename().string().rfind("history.sqlite.damaged-", 0) == 0 &&
                entry.path().string().find("-wal") == std::string::npos &&
                entry.path().string().find("-shm") == std::string::npos)
                aside.push_back(entry.path().string());
        return aside;
    }
};

// Competitors on known places around the own domain, written as Google
// writes its pages today, with everything else a page shows around them.
// Overall places (ten results a page):
//   shoes      rival 2 (and 17), third 5, other 11, own 24 (page 3)
//   red shoes  other 1 (shop.other.example, featured), own 18 (page 2)
//   boots      other 3 (indented), rival 33; own not in 5 pages
SerpTable CompetitorTable()
{
    SerpTable table;
    table.hits = {
        {"shoes", 1, 2, "https://www.rival.example/shoes"},
        {"shoes", 1, 5, "https://third.example/"},
        {"shoes", 2, 1, "https://other.example/shoes"},
        {"shoes", 2, 7, "https://rival.example/sale"},
        {"shoes", 3, 4, "http://myshop.example/shoes"},
        {"red shoes", 1, 1, "https://shop.other.example/red"},
        {"red shoes", 2, 8, "http://www.myshop.example/red"},
        {"boots", 1, 3, "https://other.example/boots"},
        {"boots", 4, 3, "https://www.rival.example/boots"},
    };
    table.totalPages = 30;
    table.markup = SerpMarkup::Goto;
    table.extras = true;
    return table;
}

const std::vector<std::string> COMPETITORS = {"rival.example", "other.example"};

class CompetitorRunTest : public HistoryRunTest
{
protected:
    SerpTable Table() const override { return CompetitorTable(); }

    void SetCompetitors(const std::vector<std::string>& competitors) const
    {
        CHistoryStore store(HistoryPath());
        std::string error;
        ASSERT_TRUE(store.Open(error)) << error;
        ASSERT_TRUE(store.SetCompetitors(DOMAIN, competitors, error)) << error;
    }
    std::vector<std::string> StoredCompetitors() const
    {
        CHistoryStore store(HistoryPath());
        std::string error;
        EXPECT_TRUE(store.Open(error)) << error;
        return store.Competitors(DOMAIN);
    }
    // The domain's answers with their pages, by keyword: boots, red shoes, shoes.
    std::vector<CHistoryRow> StoredWithPages() const
    {
        CHistoryStore store(HistoryPath());
        std::string error;
        EXPECT_TRUE(store.Open(error)) << error;
        return store.RowsWithPages(DOMAIN);
    }
};

std::vector<int> PageNumbers(const CHistoryRow& row)
{
    std::vector<int> numbers;
    for (const CStoredPage& page : row.pages)
        numbers.push_back(page.nPage);
    return numbers;
}

// The CSV line of a keyword's answer, without its line end.
std::string CsvLineOf(const std::string& csv, const std::string& keyword)
{
    for (std::size_t start = 0, end; (end = csv.find("\r\n", start)) != std::string::npos; start = end + 2)
    {
        const std::string line = csv.substr(start, end - start);
        if (line.find(",myshop.example," + keyword + ",") != std::string::npos)
            return line;
    }
    return "<no line for " + keyword + ">";
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(CompetitorRunTest, ARunStoresItsPagesAndCompetitorsPlacesComeFromThem)
{
    SetCompetitors(COMPETITORS);
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    m_dlg->m_comboPages->SetSelection(0); // 5 pages
    Keywords({"shoes", "red shoes", "boots"});
    Run();
    EXPECT_EQ(Result(0), "Gefunden auf Seite 3.");
    EXPECT_EQ(Result(1), "Gefunden auf Seite 2.");
    EXPECT_EQ(Result(2), "Nicht gefunden.");
    ASSERT_TRUE(m_dlg->DrainHistory(30s));
    EXPECT_EQ(StoredCompetitors(), COMPETITORS) << "a run leaves them as they were";

    const std::vector<CHistoryRow> rows = StoredWithPages();
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(rows[0].strKeyword, "boots");
    ASSERT_EQ(rows[1].strKeyword, "red shoes");
    ASSERT_EQ(rows[2].strKeyword, "shoes");
    EXPECT_EQ(PageNumbers(rows[0]), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(PageNumbers(rows[1]), (std::vector<int>{1, 2}));
    EXPECT_EQ(PageNumbers(rows[2]), (std::vector<int>{1, 2, 3}));
    for (const CHistoryRow& row : rows)
        for (const CStoredPage& page : row.pages)
        {
            ASSERT_EQ(page.results.size(), 10u) << row.strKeyword << " page " << page.nPage;
            for (const CStoredResult& result : page.results)
            {
                EXPECT_FALSE(result.strHost.empty()) << row.strKeyword << " " << result.nOverall;
                EXPECT_EQ(result.nOverall, (page.nPage - 1) * 10 + result.nPlace) << row.strKeyword;
            }
            for (const char* feature : {"adsTop", "adsBottom", "peopleAlsoAsk", "localPack", "jobs"})
                EXPECT_NE(std::find(page.features.begin(), page.features.end(), feature), page.features.end())
                    << feature << " on " << row.strKeyword << " page " << page.nPage;
        }

    // The own result is one of the stored ones, where the answer says it is.
    const CHistoryRow& shoes = rows[2];
    EXPECT_EQ(shoes.nOverall, 24);
    const CStoredResult& own = shoes.pages[2].results[3];
    EXPECT_EQ(own.nOverall, 24);
    EXPECT_EQ(own.strHost, "myshop.example");
    EXPECT_EQ(own.strLink, "http://myshop.example › shoes");
    EXPECT_EQ(shoes.pages[0].results[1].strHost, "www.rival.example");
    EXPECT_EQ(rows[1].pages[0].results[0].strHost, "shop.other.example");

    // The places of the stored competitors.
    const std::vector<CCompetitorColumn> columns = CompetitorColumns(rows, StoredCompetitors());
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].strName, "rival.example");
    EXPECT_EQ(columns[0].places, (std::vector<int>{33, 0, 2}));
    EXPECT_EQ(columns[1].strName, "other.example");
    EXPECT_EQ(columns[1].places, (std::vector<int>{3, 1, 11}));
    const CCompetitorPlace rivalOnShoes = CompetitorPlaceIn(shoes, CDomainMatch("rival.example"));
    EXPECT_EQ(rivalOnShoes.nPage, 1);
    EXPECT_EQ(rivalOnShoes.nPlace, 2);
    const CCompetitorPlace rivalOnRed = CompetitorPlaceIn(rows[1], CDomainMatch("rival.example"));
    EXPECT_TRUE(rivalOnRed.bPagesKept);
    EXPECT_EQ(PlaceText(rivalOnRed, rows[1], true), "nicht unter den ersten 2 durchsuchten Seiten");

    const std::string csv = HistoryCsv(rows, ',', columns);
    EXPECT_TRUE(EndsWith(csv.substr(0, csv.find("\r\n")), ",overall,link,market,device,rival.example,other.example")) << csv;
    EXPECT_TRUE(EndsWith(CsvLineOf(csv, "shoes"), ",found,3,4,24,http://myshop.example › shoes,de,desktop,2,11")) << csv;
    EXPECT_TRUE(EndsWith(CsvLineOf(csv, "red shoes"), ",found,2,8,18,http://www.myshop.example › red,de,desktop,,1")) << csv;
    EXPECT_TRUE(EndsWith(CsvLineOf(csv, "boots"), ",not_found,,,,,de,desktop,33,3")) << csv;

    // A competitor named after the run: its place is on the stored pages.
    SetCompetitors({"rival.example", "other.example", "third.example"});
    const std::vector<CHistoryRow> again = StoredWithPages();
    const std::vector<CCompetitorColumn> three = CompetitorColumns(again, StoredCompetitors());
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[2].strName, "third.example");
    EXPECT_EQ(three[2].places, (std::vector<int>{0, 0, 5}));
    EXPECT_EQ(three[0].places, columns[0].places);
    const CCompetitorPlace third = CompetitorPlaceIn(again[2], CDomainMatch("third.example"));
    EXPECT_EQ(third.nOverall, 5);
    EXPECT_EQ(third.nPage, 1);
    EXPECT_EQ(third.nPlace, 5);
}

TEST_F(HistoryRunTest, ARunOfTenKeywordsStoresTenRowsAndTheNextRunSaysWhatChanged)
{
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    m_dlg->m_comboPages->SetSelection(0); // 5 pages
    Keywords({"shoes", "hats", "boots", "red shoes", "k5", "k6", "k7", "k8", "k9", "k10"});
    Run();
    ASSERT_TRUE(m_dlg->DrainHistory(30s));
    std::vector<CHistoryRow> rows = Stored();
    ASSERT_EQ(rows.size(), 10u);
    int found = 0;
    for (const CHistoryRow& row : rows)
    {
        EXPECT_EQ(row.strDomain, DOMAIN);
        EXPECT_EQ(row.nPageLimit, 5);
        if (row.strKeyword == "hats")
        {
            EXPECT_EQ(row.strOutcome, "found");
            EXPECT_EQ(row.nPage, 5);
            EXPECT_EQ(row.nPosition, 5);
            EXPECT_EQ(row.nOverall, 45);
            ++found;
        }
    }
    EXPECT_EQ(found, 1);

    // The next run of the same keywords compares with this one.
    Keywords({"shoes", "boots", "red shoes"});
    m_dlg->m_comboPages->SetSelection(1); // 10 pages: boots is found now
    Run();
    EXPECT_EQ(Tooltip(0), "Position 4 auf Seite 1, Ergebnis 4: http://myshop.example/shoes "
                          "(vorher Seite 1, Position 4: unverändert)");
    EXPECT_EQ(Tooltip(1), "Position 2 auf Seite 10, Ergebnis 92: http://www.myshop.example/boots (vorher nicht gefunden)");
    // The same at a glance, under the answer.
    EXPECT_EQ(Detail(0), "Platz 4 · gesamt 4 · vorher 4 (gleich)");
    EXPECT_EQ(Detail(1), "Platz 2 · gesamt 92 · vorher nicht gefunden");
    EXPECT_EQ(Detail(2), "Platz 7 · gesamt 27 · vorher 27 (gleich)");
    ASSERT_TRUE(m_dlg->DrainHistory(30s));
    EXPECT_EQ(Stored().size(), 13u);
}

TEST_F(HistoryRunTest, AHistoryThatCannotBeWrittenIsToldOnceAndTheRunGoesOn)
{
    // A file where the history's directory should be.
    std::filesystem::create_directories(m_dir + "/data");
    std::ofstream(m_dir + "/data/trevano") << "not a directory";
    CModalAnswerer answerer(CModalAnswerer::AnswerBoxesWithOk);
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    Keywords({"shoes", "boots"});
    Run();
    EXPECT_EQ(Result(0), "Gefunden auf Seite 1.");
    EXPECT_EQ(Result(1), "Gefunden auf Seite 10.");
    ASSERT_TRUE(m_dlg->DrainHistory(30s));
    ASSERT_TRUE(WaitFor([&] { return !answerer.Dialogs().empty(); }, 30s)) << "no message";
    Run();
    ASSERT_TRUE(m_dlg->DrainHistory(30s));
    // A second message would have been posted by now: deliver it.
    wxTheApp->ProcessPendingEvents();
    wxYield();
    ASSERT_EQ(answerer.Dialogs().size(), 1u) << "once per program start";
    EXPECT_NE(answerer.Dialogs()[0].message.find("Der Verlauf konnte nicht gespeichert werden"), std::string::npos);
    EXPECT_EQ(Result(0), "Gefunden auf Seite 1.");
}
TEST_F(HistoryRunTest, ADamagedHistoryIsSetAsideToldOnceAndTheAnswersGoIntoANewOne)
{
    DamageHistory();
    CModalAnswerer answerer(CModalAnswerer::AnswerBoxesWithOk);
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    Keywords({"shoes", "boots"});
    Run();
    ASSERT_TRUE(m_dlg->DrainHistory(30s));
    ASSERT_TRUE(WaitFor([&] { return !answerer.Dialogs().empty(); }, 30s)) << "no message";
    Run();
    ASSERT_TRUE(m_dlg->DrainHistory(30s));
    wxTheApp->ProcessPendingEvents();
    wxYield();
    ASSERT_EQ(answerer.Dialogs().size(), 1u) << "once per program start";
    const std::vector<std::string> aside = MovedAside();
    ASSERT_EQ(aside.size(), 1u) << "expected one file set aside";
    EXPECT_NE(answerer.Dialogs()[0].message.find("beiseitegelegt"), std::string::npos)
        << answerer.Dialogs()[0].message;
    EXPECT_NE(answerer.Dialogs()[0].message.find(aside[0]), std::string::npos)
        << "expected " << aside[0] << " named, got: " << answerer.Dialogs()[0].message;
    EXPECT_EQ(Stored().size(), 4u) << "both runs' answers in the new file";
}

// The program itself, started from the command line as a timer starts it.
class CommandLineRunTest : public HistoryRunTest
{
protected:
    struct CExit
    {
        int code = -1;
        std::string out;
    };

    // Runs the program with these arguments and this test's environment
    // (search host, settings and history directories); what it writes on
    // stderr goes into `err` when given; stdout into `stdoutPath` when given.
    CExit Program(const std::vector<std::string>& args, std::string* err = nullptr,
                  const std::string& stdoutPath = std::string())
    {
        const std::string outPath = stdoutPath.empty() ? m_dir + "/stdout.txt" : stdoutPath;
        const std::string errPath = m_dir + "/stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err != nullptr)
            posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> all = {TREVANO_EXE};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        CExit result;
        pid_t pid = 0;
        const int spawned = ::posix_spawn(&pid, TREVANO_EXE, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return result;
        int status = 0;
        // The child's browsers need no events of ours: a plain wait.
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            result.code = WEXITSTATUS(status);
        if (stdoutPath.empty())
        {
            std::ifstream out(outPath, std::ios::binary);
            result.out.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
        }
        if (err != nullptr)
        {
            std::ifstream errors(errPath, std::ios::binary);
            err->assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
        }
        return result;
    }
};

// A stored page limit outside the list keeps its meaning (page 1 alone)
// and is said, with the hint to --pages; given with --pages, nothing is said.
TEST_F(CommandLineRunTest, AStoredPageLimitOutOfRangeIsSaid)
{
    std::filesystem::create_directories(m_configDir);
    std::ofstream(m_configDir + "/trevano.INI") << "[MAIN]\nKEY0=red shoes\nNUMPAGES=99\nURL=myshop.example\n";
    std::string err;
    const CExit exit = Program({"--run"}, &err);
    EXPECT_EQ(exit.code, 0) << err;
    EXPECT_EQ(Offsets("red+shoes"), FirstPages(1)) << "page 1 alone";
    EXPECT_NE(err.find("trevano: NUMPAGES=99 in " + m_configDir + "/trevano.INI is out of range: no page limit, so "
                       "only page 1 is searched (give one with --pages)\n"),
              std::string::npos)
        << err;
    err.clear();
    EXPECT_EQ(Program({"--run", "--pages", "5"}, &err).code, 0);
    EXPECT_EQ(err.find("NUMPAGES"), std::string::npos) << err;
}

TEST_F(CommandLineRunTest, RunPrintsOneLinePerKeywordAndStoresThem)
{
    const CExit exit = Program({"--run", "--domain", "  http://myshop.example ", "--keyword", "shoes", "--keyword",
                                "socks", "--keyword", "noresults", "--keyword", "odd\tsocks\r\nhere", "--pages", "10"});
    EXPECT_EQ(exit.code, 0);
    // The same fields on every line; a tab or line break inside one is a space.
    EXPECT_EQ(exit.out, "shoes\tfound\t1\t4\tmyshop.example\tde\tdesktop\n"
                        "socks\tnot_found\t-\t-\tmyshop.example\tde\tdesktop\n"
                        "noresults\tfound\t1\t1\tmyshop.example\tde\tdesktop\n"
                        "odd socks  here\tnot_found\t-\t-\tmyshop.example\tde\tdesktop\n");
    const std::vector<CHistoryRow> rows = Stored();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].strDomain, DOMAIN) << "cleaned as the dialog cleans it";

    // A phone gets no results for it at all: no entry.
    const CExit phone = Program({"--run", "--domain", DOMAIN, "--keyword", "noresults", "--device", "mobile"});
    EXPECT_EQ(phone.code, 0);
    EXPECT_EQ(phone.out, "noresults\tno_entry\t-\t-\tmyshop.example\tde\tmobile\n");
}

TEST_F(CommandLineRunTest, StoredSettingsAndCsvForSpreadsheetsSetToGerman)
{
    std::filesystem::create_directories(m_configDir);
    std::ofstream(m_configDir + "/trevano.INI") << "[MAIN]\nKEY0=red shoes\nKEY3=boots\nNUMPAGES=0\nURL=myshop.example\n"
                                                   "LANG_US=1\n";
    const CExit exit = Program({"--run", "--csv", "--csv-separator", ";"});
    EXPECT_EQ(exit.code, 0);
    const std::string header = "time;domain;keyword;language;page_limit;outcome;page;position;overall;link;market;device\r\n";
    ASSERT_EQ(exit.out.rfind(header, 0), 0u) << exit.out;
    EXPECT_NE(exit.out.find(";myshop.example;red shoes;en;5;found;3;7;27;http://myshop.example/red;com;desktop\r\n"),
              std::string::npos)
        << exit.out;
    EXPECT_NE(exit.out.find(";myshop.example;boots;en;5;not_found;;;;;com;desktop\r\n"), std::string::npos) << exit.out;

    const CExit exported = Program({"--export-csv", "--csv-separator", ";"});
    EXPECT_EQ(exported.code, 0);
    // The history holds what the run printed, by keyword.
    auto lines = [](const std::string& text) {
        std::multiset<std::string> set;
        for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            set.insert(text.substr(start, end - start));
        return set;
    };
    EXPECT_EQ(lines(exported.out), lines(exit.out));
}

TEST_F(CommandLineRunTest, ExitCodesForUsageErrorsAndForNoPageLoaded)
{
    EXPECT_EQ(Program({"--pages", "7"}).code, 1);
    EXPECT_EQ(Program({"--run", "--domain", DOMAIN}).code, 1) << "no keyword stored or given";
    const CExit help = Program({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--run"), std::string::npos);

    m_engine->Stop(); // nothing answers any more
    const CExit exit = Program({"--run", "--domain", DOMAIN, "--keyword", "shoes", "--pages", "5"});
    EXPECT_EQ(exit.code, 2);
    EXPECT_EQ(exit.out, "shoes\tload_failed\t1\t-\tmyshop.example\tde\tdesktop\n");
}

TEST_F(CommandLineRunTest, ARunWithADamagedHistoryNamesTheFileSetAsideOnceAndKeepsTheAnswer)
{
    DamageHistory();
    std::string err;
    const CExit exit = Program({"--run", "--domain", DOMAIN, "--keyword", "shoes", "--pages", "5"}, &err);
    EXPECT_EQ(exit.code, 0) << err;
    EXPECT_EQ(exit.out, "shoes\tfound\t1\t4\tmyshop.example\tde\tdesktop\n");
    const std::vector<std::string> aside = MovedAside();
    ASSERT_EQ(aside.size(), 1u) << "expected one file set aside; stderr: " << err;
    std::vector<std::string> told;
    for (std::size_t start = 0, end; (end = err.find('\n', start)) != std::string::npos; start = end + 1)
        if (err.compare(start, end - start, "") != 0 && err.substr(start, end - start).find("histor") != std::string::npos)
            told.push_back(err.substr(start, end - start));
    ASSERT_EQ(told.size(), 1u) << "expected one line of the history, got: " << err;
    EXPECT_NE(told[0].find(aside[0]), std::string::npos) << "expected " << aside[0] << " named, got: " << told[0];
    const std::vector<CHistoryRow> rows = Stored();
    ASSERT_EQ(rows.size(), 1u) << "expected the run's answer in the new file";
    EXPECT_EQ(rows[0].strKeyword, "shoes");
}

// --export-csv where there is nothing to export: no history file, or none of
// its answers of the domain, market or keyword asked for.
struct CEmptyExport
{
    const char* name;
    std::vector<std::string> args;
    bool withHistory;
};

void PrintTo(const CEmptyExport& empty, std::ostream* out)
{
    *out << empty.name;
}

class EmptyExportTest : public CommandLineRunTest, public ::testing::WithParamInterface<CEmptyExport>
{
};

TEST_P(EmptyExportTest, SaysSoAndEndsWithFour)
{
    if (GetParam().withHistory)
    {
        CHistoryStore store(HistoryPath());
        std::string error;
        ASSERT_TRUE(store.Open(error)) << error;
        ASSERT_TRUE(store.Add({CHistoryRowBuilder(DOMAIN, "shoes").When(std::chrono::system_clock::now()).Market("de")},
                              error))
            << error;
    }
    std::string err;
    const CExit exit = Program(GetParam().args, &err);
    EXPECT_EQ(exit.code, 4) << "expected 4, got " << exit.code << "; stderr: " << err;
    EXPECT_NE(err.find("trevano: the history holds nothing to export\n"), std::string::npos) << "got: " << err;
    EXPECT_EQ(exit.out, "") << "expected nothing on stdout";
}

INSTANTIATE_TEST_SUITE_P(
    Exports, EmptyExportTest,
    ::testing::Values(CEmptyExport{"NoHistory", {"--export-csv"}, false},
                      CEmptyExport{"EmptyDomain", {"--export-csv", "--domain", "other.example"}, true},
                      CEmptyExport{"OtherMarket", {"--export-csv", "--market", "at"}, true},
                      CEmptyExport{"PagesOfAKeywordNotStored", {"--export-csv", "--pages-of", "boots"}, true}),
    [](const ::testing::TestParamInfo<CEmptyExport>& info) { return std::string(info.param.name); });

TEST_F(CommandLineRunTest, AnExportThatCannotReadTheHistorySaysWhy)
{
    DamageHistory();
    std::string err;
    CExit exit = Program({"--export-csv"}, &err);
    EXPECT_EQ(exit.code, 2) << "stderr: " << err;
    EXPECT_EQ(exit.out, "");
    const std::vector<std::string> aside = MovedAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(err.find("trevano: the history could not be read: the history file was damaged and has been kept as " +
                       aside[0]),
              std::string::npos)
        << "got: " << err;

    // A file of a newer program is left alone and named as such.
    std::filesystem::remove(HistoryPath());
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(HistoryPath().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE future (x);PRAGMA user_version=9;", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    exit = Program({"--export-csv", "--domain", DOMAIN}, &err);
    EXPECT_EQ(exit.code, 2) << "stderr: " << err;
    EXPECT_NE(err.find("trevano: the history could not be read: the file was written by a newer version"),
              std::string::npos)
        << "got: " << err;
}

// Lines of the program's own on stderr holding `part` (the web engine may
// add warnings of its own).
std::size_t OwnLines(const std::string& err, const std::string& part)
{
    std::size_t lines = 0;
    for (std::size_t start = 0, end; (end = err.find('\n', start)) != std::string::npos; start = end + 1)
    {
        const std::string line = err.substr(start, end - start);
        lines += line.rfind("trevano: ", 0) == 0 && line.find(part) != std::string::npos;
    }
    return lines;
}

// What the program writes on a full disk (/dev/full): exit status 2 and one
// line, whatever it was asked to write.
struct CWriteError
{
    const char* name;
    std::vector<std::string> args; // LIST stands for a list file of two rows
};

void PrintTo(const CWriteError& write, std::ostream* out)
{
    *out << write.name;
}

class WriteErrorTest : public CommandLineRunTest, public ::testing::WithParamInterface<CWriteError>
{
};

TEST_P(WriteErrorTest, EndsWithTwoAndOneLine)
{
    {
        CHistoryStore store(HistoryPath());
        std::string error;
        ASSERT_TRUE(store.Open(error)) << error;
        ASSERT_TRUE(store.Add({CHistoryRowBuilder(DOMAIN, "old").When(std::chrono::system_clock::now())}, error))
            << error;
    }
    const std::string list = m_dir + "/list.csv";
    std::ofstream(list) << "domain;keyword\n" << DOMAIN << ";shoes\n" << DOMAIN << ";socks\n";
    std::vector<std::string> args = GetParam().args;
    std::replace(args.begin(), args.end(), std::string("LIST"), list);
    std::string err;
    const CExit exit = Program(args, &err, "/dev/full");
    EXPECT_EQ(exit.code, 2) << "expected 2, got " << exit.code << "; stderr: " << err;
    EXPECT_EQ(OwnLines(err, "standard output could not be written: No space left on device"), 1u)
        << "expected one line, got: " << err;
    EXPECT_EQ(OwnLines(err, ""), 1u) << "expected no other line of ours, got: " << err;
}

INSTANTIATE_TEST_SUITE_P(
    Writes, WriteErrorTest,
    ::testing::Values(
        // The history as CSV.
        CWriteError{"Export", {"--export-csv"}},
        // A run's lines, and as CSV.
        CWriteError{"Run", {"--run", "--domain", DOMAIN, "--keyword", "shoes", "--pages", "5", "--no-notify"}},
        CWriteError{"RunCsv", {"--run", "--csv", "--domain", DOMAIN, "--keyword", "shoes", "--pages", "5", "--no-notify"}},
        // A list's lines, written as they come.
        CWriteError{"List", {"--run", "--list", "LIST", "--pause", "0", "--pages", "5", "--no-notify"}},
        // The usage text.
        CWriteError{"Help", {"--help"}}),
    [](const ::testing::TestParamInfo<CWriteError>& info) { return std::string(info.param.name); });

// A history that cannot store the answers (a file where its directory
// belongs): the lines are printed, the run ends with 4, told once.
struct CUnsaved
{
    const char* name;
    std::vector<std::string> args; // LIST stands for a list file of three rows
    std::size_t lines;
};

void PrintTo(const CUnsaved& unsaved, std::ostream* out)
{
    *out << unsaved.name;
}

class UnsavedHistoryTest : public CommandLineRunTest, public ::testing::WithParamInterface<CUnsaved>
{
};

TEST_P(UnsavedHistoryTest, EndsWithFourAndSaysSoOnce)
{
    std::filesystem::create_directories(m_dir + "/data");
    std::ofstream(m_dir + "/data/trevano") << "not a directory";
    const std::string list = m_dir + "/list.csv";
    std::ofstream(list) << "domain;keyword\n" << DOMAIN << ";shoes\n" << DOMAIN << ";socks\n" << DOMAIN << ";boots\n";
    std::vector<std::string> args = GetParam().args;
    std::replace(args.begin(), args.end(), std::string("LIST"), list);
    std::string err;
    const CExit exit = Program(args, &err);
    EXPECT_EQ(exit.code, 4) << "expected 4, got " << exit.code << "; stderr: " << err;
    EXPECT_EQ(OwnLines(err, "histor"), 1u) << "expected one line of the history, got: " << err;
    EXPECT_EQ(static_cast<std::size_t>(std::count(exit.out.begin(), exit.out.end(), '\n')), GetParam().lines)
        << "expected every answer printed, got: " << exit.out;
    EXPECT_EQ(exit.out.rfind("shoes\tfound\t1\t4\t", 0), 0u) << exit.out;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, UnsavedHistoryTest,
    ::testing::Values(
        // Two keywords of one run.
        CUnsaved{"Run", {"--run", "--domain", DOMAIN, "--keyword", "shoes", "--keyword", "socks", "--pages", "5",
                         "--no-notify"}, 2},
        // Three rows of a list, each stored on its own.
        CUnsaved{"List", {"--run", "--list", "LIST", "--pause", "0", "--pages", "5", "--no-notify"}, 3}),
    [](const ::testing::TestParamInfo<CUnsaved>& info) { return std::string(info.param.name); });

class CompetitorCommandLineTest : public CommandLineRunTest
{
protected:
    SerpTable Table() const override { return CompetitorTable(); }
};

std::vector<std::string> LinesOf(const std::string& csv)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = csv.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(csv.substr(start, end - start));
    return lines;
}

// A keyword listed more often than there are browsers comes again to a
// browser that found it before: it is searched from page 1 again, so that
// its competitors are placed each time, not left unseen before the hit.
TEST_F(CompetitorCommandLineTest, AKeywordListedAgainGetsItsCompetitorsPlacedEachTime)
{
    {
        CHistoryStore store(HistoryPath());
        std::string error;
        ASSERT_TRUE(store.Open(error)) << error;
        ASSERT_TRUE(store.SetCompetitors(DOMAIN, COMPETITORS, error)) << error;
    }
    const std::string list = m_dir + "/list.csv";
    {
        std::ofstream out(list);
        out << "domain;keyword\n";
        for (int n = 0; n < SLOT_COUNT + 3; ++n)
            out << DOMAIN << ";shoes\n";
    }
    std::string err;
    const CExit exit = Program({"--run", "--list", list, "--pause", "0", "--pages", "5", "--no-notify"}, &err);
    EXPECT_EQ(exit.code, 0) << err;
    std::istringstream lines(exit.out);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_EQ(line, "shoes\tfound\t3\t4\tmyshop.example\tde\tdesktop\t2\t11") << "row " << count;
    EXPECT_EQ(count, SLOT_COUNT + 3);
}

TEST_F(CompetitorCommandLineTest, RunPrintsCompetitorsPlacesAndTheExportHasThem)
{
    const CExit exit = Program({"--run", "--domain", DOMAIN, "--keyword", "shoes", "--keyword", "red shoes",
                                "--pages", "5", "--competitor", " https://rival.example/", "--competitor",
                                "other.example"});
    EXPECT_EQ(exit.code, 0);
    EXPECT_EQ(exit.out, "shoes\tfound\t3\t4\tmyshop.example\tde\tdesktop\t2\t11\n"
                        "red shoes\tfound\t2\t8\tmyshop.example\tde\tdesktop\t-\t1\n");
    {
        CHistoryStore store(HistoryPath());
        std::string error;
        ASSERT_TRUE(store.Open(error)) << error;
        EXPECT_EQ(store.Competitors(DOMAIN), COMPETITORS) << "stored as cleaned";
    }

    // The stored competitors, without naming them again.
    const CExit exported = Program({"--export-csv", "--domain", DOMAIN});
    EXPECT_EQ(exported.code, 0);
    const std::vector<std::string> lines = LinesOf(exported.out);
    ASSERT_EQ(lines.size(), 3u) << exported.out;
    EXPECT_TRUE(EndsWith(lines[0], ",link,market,device,rival.example,other.example")) << lines[0];
    EXPECT_TRUE(EndsWith(lines[1], ",red shoes,de,5,found,2,8,18,http://www.myshop.example › red,de,desktop,,1")) << lines[1];
    EXPECT_TRUE(EndsWith(lines[2], ",shoes,de,5,found,3,4,24,http://myshop.example › shoes,de,desktop,2,11")) << lines[2];

    // Every stored result of the keyword's three pages.
    const CExit pages = Program({"--export-csv", "--pages-of", "shoes"});
    EXPECT_EQ(pages.code, 0);
    const std::vector<std::string> results = LinesOf(pages.out);
    ASSERT_EQ(results.size(), 31u) << pages.out;
    EXPECT_EQ(results[0], "time,domain,keyword,language,page,place,overall,host,title,link,page_features,market,device,who");
    int own = 0, rival = 0, owned = 0, rivals = 0;
    for (std::size_t n = 1; n < results.size(); ++n)
    {
        EXPECT_NE(results[n].find(",myshop.example,shoes,de,"), std::string::npos) << results[n];
        EXPECT_NE(results[n].find(",adsTop "), std::string::npos) << results[n];
        own += results[n].find(",de,3,4,24,myshop.example,") != std::string::npos;
        rival += results[n].find(",de,1,2,2,www.rival.example,") != std::string::npos;
        owned += EndsWith(results[n], ",own");
        rivals += EndsWith(results[n], ",competitor");
    }
    EXPECT_EQ(own, 1);
    EXPECT_EQ(rival, 1);
    EXPECT_EQ(owned, 1) << "the own result says so";
    EXPECT_EQ(rivals, 3) << "the competitors' three results on the keyword's pages say so";
}
// The same keyword in three markets and devices, each with a place of its
// own, as the engine serves them by the search's region and user agent.
class MarketCommandLineTest : public CommandLineRunTest
{
protected:
    SerpTable Table() const override
    {
        SerpTable table;
        table.hits = {
            {"shoes", 1, 2, "http://myshop.example/shoes", "DE", "desktop"},
            {"shoes", 2, 1, "http://myshop.example/at/shoes", "AT", ""},
            {"shoes", 1, 5, "http://myshop.example/m/shoes", "DE", "mobile"},
        };
        return table;
    }
};

TEST_F(MarketCommandLineTest, EachMarketAndDeviceGetsItsOwnAnswerAndComparesOnlyWithItself)
{
    const std::vector<std::string> run = {"--run", "--domain", DOMAIN, "--keyword", "shoes", "--pages", "5"};
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = run;
        args.insert(args.end(), more.begin(), more.end());
        return Program(args);
    };
    const CExit germany = with({});
    const CExit austria = with({"--market", "at"});
    const CExit phone = with({"--device", "mobile"});
    const CExit again = with({"--market", "DE", "--device", "desktop"});
    EXPECT_EQ(germany.out, "shoes\tfound\t1\t2\tmyshop.example\tde\tdesktop\n");
    EXPECT_EQ(austria.out, "shoes\tfound\t2\t1\tmyshop.example\tat\tdesktop\n");
    EXPECT_EQ(phone.out, "shoes\tfound\t1\t5\tmyshop.example\tde\tmobile\n");
    EXPECT_EQ(again.out, "shoes\tfound\t1\t2\tmyshop.example\tde\tdesktop\n");
    for (const CExit* exit : {&germany, &austria, &phone, &again})
        EXPECT_EQ(exit->code, 0);

    // What the engine was asked: the market in the address, its language
    // asked for, the phone as a phone.
    const std::vector<CSerpRequest> requests = m_engine->SearchRequestHeaders();
    ASSERT_GE(requests.size(), 5u);
    EXPECT_EQ(requests[0].target.find("gl="), std::string::npos) << "google.de as before: " << requests[0].target;
    EXPECT_EQ(requests[0].acceptLanguage.rfind("de-DE", 0), 0u) << requests[0].acceptLanguage;
    EXPECT_EQ(requests[0].userAgent.find("iPhone"), std::string::npos);
    const auto asked = [&](const std::string& part) {
        return std::find_if(requests.begin(), requests.end(), [&](const CSerpRequest& request) {
            return request.target.find(part) != std::string::npos;
        });
    };
    const auto at = asked("&gl=AT");
    ASSERT_NE(at, requests.end());
    EXPECT_NE(at->target.find("&hl=de"), std::string::npos) << at->target;
    EXPECT_EQ(at->acceptLanguage.rfind("de-AT", 0), 0u) << at->acceptLanguage;
    const auto mobile = std::find_if(requests.begin(), requests.end(), [](const CSerpRequest& request) {
        return request.userAgent.find("iPhone") != std::string::npos;
    });
    ASSERT_NE(mobile, requests.end()) << "the phone's searches come with a phone's agent";
    EXPECT_EQ(mobile->target.find("gl="), std::string::npos);

    // The history keeps each answer's market and device; the last answer
    // before the repeated German desktop run is the first one, not the
    // phone's or Austria's.
    const std::vector<CHistoryRow> rows = Stored();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(SearchKeyOf(rows[0]), SearchScopeOf("de", true, EDevice::Desktop).Key());
    EXPECT_EQ(SearchKeyOf(rows[1]), SearchScopeOf("at", true, EDevice::Desktop).Key());
    EXPECT_EQ(SearchKeyOf(rows[2]), SearchScopeOf("de", true, EDevice::Mobile).Key());
    CHistoryStore store(HistoryPath());
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    const std::optional<CHistoryRow> before = store.Last(DOMAIN, "shoes", "at", "desktop");
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->nOverall, 11);
    EXPECT_EQ(store.Last(DOMAIN, "shoes", "de", "mobile")->nPosition, 5);

    // The export names them.
    const CExit exported = Program({"--export-csv", "--domain", DOMAIN});
    const std::vector<std::string> lines = LinesOf(exported.out);
    ASSERT_EQ(lines.size(), 5u) << exported.out;
    EXPECT_TRUE(EndsWith(lines[2], ",found,2,1,11,http://myshop.example/at/shoes,at,desktop")) << lines[2];
    EXPECT_TRUE(EndsWith(lines[3], ",found,1,5,5,http://myshop.example/m/shoes,de,mobile")) << lines[3];
    // ...and keeps one market's or device's answers when asked.
    EXPECT_EQ(LinesOf(Program({"--export-csv", "--domain", DOMAIN, "--market", "at"}).out).size(), 2u);
    const std::vector<std::string> desktop =
        LinesOf(Program({"--export-csv", "--market", "de", "--device", "desktop"}).out);
    ASSERT_EQ(desktop.size(), 3u);
    EXPECT_TRUE(EndsWith(desktop[2], ",de,desktop")) << desktop[2];
}
// Keyword lists against the local engine: forty rows of four domains.
class ListCommandLineTest : public CommandLineRunTest
{
protected:
    SerpTable Table() const override
    {
        SerpTable table;
        table.totalPages = 5;
        for (int d = 0; d < 4; ++d)
            for (int k = 0; k < 10; ++k)
                table.hits.push_back({Keyword(d, k), 1 + k % 3, 1 + d, "http://" + Shop(d) + "/" + std::to_string(k)});
        return table;
    }
    static std::string Shop(int d) { return "shop" + std::to_string(d) + ".example"; }
    static std::string Keyword(int d, int k) { return "word" + std::to_string(d) + " term" + std::to_string(k); }

    // The rows as a file, a header first; `extra` lines go in after row `at`.
    std::string WriteList(const std::string& extra = std::string(), int at = -1)
    {
        const std::string path = m_dir + "/list.csv";
        std::ofstream out(path);
        out << "domain,keyword\n";
        int n = 0;
        for (int d = 0; d < 4; ++d)
            for (int k = 0; k < 10; ++k, ++n)
            {
                out << Shop(d) << "," << Keyword(d, k) << "\n";
                if (n == at)
                    out << extra;
            }
        return path;
    }

    static std::vector<std::string> OutLines(const std::string& text)
    {
        std::vector<std::string> lines;
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
};

TEST_F(ListCommandLineTest, ABadRowIsNamedAndTheOthersRunInTheFilesOrder)
{
    // Line 1 is the header, rows 1..40 on lines 2..41; the bad rows come
    // after the 20th row: lines 22 and 23.
    const std::string list = WriteList("shop9.example,   \n,no domain\n", 19);
    std::string err;
    const CExit exit = Program({"--run", "--list", list, "--pause", "0", "--pages", "5", "--no-notify"}, &err);
    EXPECT_EQ(exit.code, 0) << err;
    EXPECT_NE(err.find("line 22: blank keyword; skipped"), std::string::npos) << err;
    EXPECT_NE(err.find("line 23: no domain; skipped"), std::string::npos) << err;
    const std::vector<std::string> lines = OutLines(exit.out);
    ASSERT_EQ(lines.size(), 40u) << exit.out;
    for (int d = 0, n = 0; d < 4; ++d)
        for (int k = 0; k < 10; ++k, ++n)
            EXPECT_EQ(lines[static_cast<std::size_t>(n)], Keyword(d, k) + "\tfound\t" + std::to_string(1 + k % 3) + "\t" +
                                                              std::to_string(1 + d) + "\t" + Shop(d) + "\tde\tdesktop")
                << "row " << n;
    EXPECT_EQ(Stored().size(), 40u) << "every answer in the history";

    // Again with --resume: nothing is searched, the stored answers are printed.
    const int searches = m_engine->RequestCount("/search");
    const CExit again = Program({"--run", "--list", list, "--resume", "--no-notify"}, &err);
    EXPECT_EQ(again.code, 0) << err;
    EXPECT_EQ(again.out, exit.out);
    EXPECT_EQ(m_engine->RequestCount("/search"), searches) << "rows answered lately are skipped";
}

TEST_F(ListCommandLineTest, CsvHasAHeaderAndTheFieldsOfRunCsvWithAColumnPerCompetitor)
{
    {
        CHistoryStore store(HistoryPath());
        std::string error;
        ASSERT_TRUE(store.Open(error)) << error;
        ASSERT_TRUE(store.SetCompetitors(Shop(1), {Shop(2)}, error)) << error;
    }
    const std::string path = m_dir + "/list.csv";
    std::ofstream(path) << Shop(0) << ";" << Keyword(0, 1) << "\n"
                        << Shop(1) << ";" << Keyword(1, 2) << ";at;mobile\n"
                        << Shop(2) << ";" << Keyword(2, 0) << "\n";
    std::string err;
    const CExit exit =
        Program({"--run", "--list", path, "--csv", "--csv-separator", ";", "--pause", "0", "--pages", "5", "--no-notify"},
                &err);
    EXPECT_EQ(exit.code, 0) << err;
    const std::vector<std::string> lines = LinesOf(exit.out);
    ASSERT_EQ(lines.size(), 4u) << exit.out;
    EXPECT_EQ(lines[0], "time;domain;keyword;language;page_limit;outcome;page;position;overall;link;market;device;" +
                            Shop(2));
    // Each row in the file's order; a competitor's column is empty for the
    // domains it is none of, and where it was not on the pages searched.
    const std::string rows[] = {";" + Shop(0) + ";" + Keyword(0, 1) + ";de;5;found;2;1;11;",
                                ";" + Shop(1) + ";" + Keyword(1, 2) + ";de;5;",
                                ";" + Shop(2) + ";" + Keyword(2, 0) + ";de;5;found;1;3;3;"};
    const std::string ends[] = {";de;desktop;", ";at;mobile;", ";de;desktop;"};
    for (std::size_t n = 0; n < 3; ++n)
    {
        EXPECT_NE(lines[n + 1].find(rows[n]), std::string::npos) << "expected " << rows[n] << ", got: " << lines[n + 1];
        EXPECT_TRUE(EndsWith(lines[n + 1], ends[n])) << "expected the end " << ends[n] << ", got: " << lines[n + 1];
    }
    EXPECT_EQ(exit.out.size(), exit.out.rfind("\r\n") + 2) << "every line ends in CR LF";
}

TEST_F(ListCommandLineTest, UnusualTrafficStopsEveryBrowserAndEndsWithThree)
{
    const std::string list = WriteList();
    // Seven pages come, then the engine wants a person.
    m_engine->BlockAsUnusualTrafficAfter(7);
    std::string err;
    // The list's own pause (3 s, varied by half) between pages: no browser
    // comes back for more before the hold has reached it.
    const CExit exit = Program({"--run", "--list", list, "--parallel", "3", "--pages", "5", "--no-notify"}, &err);
    EXPECT_EQ(exit.code, 3) << exit.out << err;
    EXPECT_NE(err.find("unusual traffic"), std::string::npos) << err;
    EXPECT_NE(err.find("Open Trevano once"), std::string::npos) << err;
    // One line of the program's own (the web engine may add warnings of its own).
    std::size_t own = 0;
    for (std::size_t at = err.find("trevano: "); at != std::string::npos; at = err.find("trevano: ", at + 1))
        ++own;
    EXPECT_EQ(own, 1u) << err;

    // Every row has its line: answered, or not searched.
    const std::vector<std::string> lines = OutLines(exit.out);
    ASSERT_EQ(lines.size(), 40u) << exit.out;
    const auto notSearched = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("\tnot_searched\t") != std::string::npos;
    });
    EXPECT_GE(notSearched, 30) << exit.out;
    // ...each with all its fields, as an answered row has them.
    for (const std::string& line : lines)
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 6) << "expected 7 fields, got: " << line;
    EXPECT_NE(exit.out.find("\tnot_searched\t-\t-\tshop3.example\tde\tdesktop\n"), std::string::npos) << exit.out;
    // The answers before the block are in the history.
    std::size_t found = 0;
    for (const CHistoryRow& row : Stored())
        found += row.strOutcome == "found";
    EXPECT_GE(found, 1u);
    EXPECT_EQ(found, static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                  return line.find("\tfound\t") != std::string::npos;
              })));

    // After the first blocked search, only loads already under way: at most
    // one of each other browser allowed to load (three at a time).
    const std::vector<CSerpRequest> requests = m_engine->SearchRequestHeaders();
    const auto first = std::find_if(requests.begin(), requests.end(), [](const CSerpRequest& r) { return r.blocked; });
    ASSERT_NE(first, requests.end());
    EXPECT_LE(requests.end() - first - 1, 2) << "requests after the first unusual traffic page";
}
} // namespace
