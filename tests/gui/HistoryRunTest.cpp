// The history of whole runs: every answer stored, the change since the last
// run in the tooltip, a history file that cannot be written, and the
// program run from the command line.
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <wx/choice.h>

#include "HistoryStore.h"
#include "ModalAnswerer.h"
#include "RunFixture.h"

extern char** environ;

namespace
{
class HistoryRunTest : public RunTest
{
protected:
    std::vector<CHistoryRow> Stored() const
    {
        CHistoryStore store(m_dir + "/data/trevano/history.sqlite");
        std::string error;
        EXPECT_TRUE(store.Open(error)) << error;
        return store.Rows();
    }
};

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
    // (search host, settings and history directories).
    CExit Program(const std::vector<std::string>& args)
    {
        const std::string outPath = m_dir + "/stdout.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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
        std::ifstream out(outPath, std::ios::binary);
        result.out.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
        return result;
    }
};

TEST_F(CommandLineRunTest, RunPrintsOneLinePerKeywordAndStoresThem)
{
    const CExit exit = Program({"--run", "--domain", "  http://myshop.example ", "--keyword", "shoes", "--keyword",
                                "socks", "--keyword", "noresults", "--pages", "10"});
    EXPECT_EQ(exit.code, 0);
    EXPECT_EQ(exit.out, "shoes\tfound\t1\t4\nsocks\tnot_found\t-\t-\nnoresults\tno_entry\t-\t-\n");
    const std::vector<CHistoryRow> rows = Stored();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].strDomain, DOMAIN) << "cleaned as the dialog cleans it";
}

TEST_F(CommandLineRunTest, StoredSettingsAndCsvForSpreadsheetsSetToGerman)
{
    std::filesystem::create_directories(m_configDir);
    std::ofstream(m_configDir + "/trevano.INI") << "[MAIN]\nKEY0=red shoes\nKEY3=boots\nNUMPAGES=0\nURL=myshop.example\n"
                                                   "LANG_US=1\n";
    const CExit exit = Program({"--run", "--csv", "--csv-separator", ";"});
    EXPECT_EQ(exit.code, 0);
    const std::string header = "time;domain;keyword;language;page_limit;outcome;page;position;overall;link\r\n";
    ASSERT_EQ(exit.out.rfind(header, 0), 0u) << exit.out;
    EXPECT_NE(exit.out.find(";myshop.example;red shoes;en;5;found;3;7;27;http://myshop.example/red\r\n"),
              std::string::npos)
        << exit.out;
    EXPECT_NE(exit.out.find(";myshop.example;boots;en;5;not_found;;;;\r\n"), std::string::npos) << exit.out;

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
    EXPECT_EQ(exit.out, "shoes\tload_failed\t1\t-\n");
}
} // namespace
