// Whole runs: the real dialog, its dispatcher and keyword workers, against
// the local search engine.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "RunFixture.h"
#include "ModalAnswerer.h"
#include "Resources.h"
#include "SearchEngine.h"
#include "Shell.h"

namespace
{
// Socks is the keyword that gets no hit, so its list of request offsets shows how far a failed
// search goes. Comparing the whole list catches a search that stops early as well as one that asks
// for a page too many.
TEST_F(RunTest, FoundOnFirstAndLastPageNotFoundBeyondTheLimit)
{
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    Keywords({"shoes", "boots", "socks"});
    Run();
    EXPECT_EQ(Result(0), "Gefunden auf Seite 1.");
    EXPECT_EQ(Result(1), "Gefunden auf Seite 10.") << "a hit on the last page of the limit counts";
    EXPECT_EQ(Result(2), "Nicht gefunden.");
    EXPECT_EQ(Offsets("socks"), FirstPages(10)) << "exactly the ten pages of the limit";
    EXPECT_EQ(Result(3), "") << "empty slots keep an empty label";
    EXPECT_EQ(Text(IDC_START), "Start");
    EXPECT_FALSE(m_dlg->m_progress->IsShown());
}

TEST_F(RunTest, EverySearchedSlotEndsWithAnAnswerToKeep)
{
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    m_dlg->m_comboPages->SetSelection(0); // 5 pages
    Keywords({"  red   shoes ", "socks", "noresults"});
    // Read before Start is pressed and from the system clock, so that the time stored in the
    // answer can be compared with it and cannot be earlier.
    const auto before = std::chrono::system_clock::now();
    Run();
    // Bound by reference: the check after the second press below must see the dialog's current
    // answers, not a copy of the first run's.
    const auto& results = m_dlg->Results();

    // ASSERT rather than EXPECT, because the lines below dereference the optional, which is
    // undefined when it is empty.
    ASSERT_TRUE(results[0].has_value());
    EXPECT_EQ(results[0]->nSlot, 0);
    EXPECT_EQ(results[0]->strKeyword, "red   shoes") << "as typed, without the blanks around";
    EXPECT_EQ(results[0]->eOutcome, EOutcome::Found);
    EXPECT_EQ(results[0]->nPage, 3);
    EXPECT_EQ(results[0]->nPosition, 7);
    // Two full pages of ten come before the hit, so position 7 on page 3 is 2 * 10 + 7 = 27
    // overall.
    EXPECT_EQ(results[0]->nOverall, 27);
    EXPECT_EQ(results[0]->strLink, "http://myshop.example/red") << "the link as the browser reports it";
    EXPECT_GE(results[0]->when, before);

    ASSERT_TRUE(results[1].has_value());
    EXPECT_EQ(results[1]->eOutcome, EOutcome::NotFound);
    EXPECT_EQ(results[1]->nPage, 0);
    ASSERT_TRUE(results[2].has_value());
    EXPECT_EQ(results[2]->eOutcome, EOutcome::Found) << "the only page of results holds it first";
    EXPECT_EQ(results[2]->nPage, 1);
    EXPECT_EQ(results[2]->nPosition, 1);
    for (int n = 3; n < 10; ++n)
        EXPECT_FALSE(results[n].has_value()) << "no keyword, no answer: slot " << n;

    // A new run starts without the old answers.
    Keywords({});
    // With no keyword the run ends within the press, so the answers can be checked at once,
    // without waiting.
    PressStart();
    EXPECT_FALSE(results[0].has_value());
}

// Results that fit on one page come without links to further pages: the
// page is a result list all the same, and the last one.
TEST_F(RunTest, OnePageOfResultsIsAResultListAndTheLastPage)
{
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    Keywords({"noresults"});
    Run();
    EXPECT_EQ(Result(0), "Gefunden auf Seite 1.");
    EXPECT_EQ(Tooltip(0), "Position 1 auf Seite 1, Ergebnis 1: http://myshop.example/");
    EXPECT_EQ(Detail(0), "Platz 1 · gesamt 1");
    EXPECT_EQ(Offsets("noresults"), FirstPages(1));

    // Same keyword, other domain: the hit of the first run must not carry over into this answer.
    Type(IDC_DOMAIN, "other.example");
    Run();
    EXPECT_EQ(Result(0), "Nicht gefunden.");
    // The engine's log covers both runs, so each contributes one request for offset 0. Asking for
    // a second page would add an offset of 10.
    EXPECT_EQ(Offsets("noresults"), (std::vector<int>{0, 0})) << "no page after the last one";
}

TEST_F(RunTest, DomainMatchIgnoresCaseATrailingSlashAndFindsRedirectLinks)
{
    Open();
    Type(IDC_DOMAIN, "  http://MYSHOP.example/  ");
    Keywords({"red shoes", "redirect"});
    m_dlg->m_comboPages->SetSelection(0); // 5 pages
    Run();
    EXPECT_EQ(m_dlg->m_strDomain, "MYSHOP.example/");
    EXPECT_EQ(m_dlg->m_editDomain->GetValue(), "  http://MYSHOP.example/  ") << "the box keeps what was typed";
    EXPECT_EQ(Result(0), "Gefunden auf Seite 3.");
    EXPECT_EQ(Result(1), "Gefunden auf Seite 1.") << "the domain inside a redirect link's query";
}

// One text typed as the domain, with what the press on Start should make of it.
struct DomainCase
{
    const char* typed;
    bool runs;
    // Compared only when runs is true; the cases that do not run leave it empty.
    const char* cleaned;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DomainCase. The brackets make blanks at either end visible in a failure message.
void PrintTo(const DomainCase& c, std::ostream* os)
{
    *os << "[" << c.typed << "]";
}

// RunTest already brings in the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class DomainTest : public RunTest, public ::testing::WithParamInterface<DomainCase>
{
};

// Leaves every keyword empty so that only the treatment of the domain matters: the cleaned text
// can be read straight after the press, with no search to wait for.
TEST_P(DomainTest, IsCleanedBeforeTheRun)
{
    Open();
    Type(IDC_DOMAIN, GetParam().typed);
    Keywords({});
    PressStart();
    if (GetParam().runs)
        EXPECT_EQ(m_dlg->m_strDomain, GetParam().cleaned);
    else
        EXPECT_FALSE(m_dlg->m_bRunning);
    EXPECT_FALSE(m_dlg->m_bRunning) << "no keyword: the run ends within the press";
}

INSTANTIATE_TEST_SUITE_P(Domains, DomainTest,
                         ::testing::Values(DomainCase{"  http://myshop  ", true, "myshop"},
                                           DomainCase{"HTTP://myshop", true, "HTTP://myshop"},
                                           DomainCase{"http://myshop/http://", true, "myshop/"},
                                           DomainCase{"http://", false, ""}, DomainCase{" \t ", false, ""}),
                         [](const ::testing::TestParamInfo<DomainCase>& info) {
                             // Test names may hold only letters, digits and underscores, which the
                             // typed texts do not keep to. The index gives unique names, Case0 to
                             // Case4.
                             return "Case" + std::to_string(info.index);
                         });

TEST_F(RunTest, EmptyDomainDoesNothingAndTheNextPressRuns)
{
    Open();
    Keywords({"shoes"});
    Type(IDC_DOMAIN, "http://");
    PressStart();
    EXPECT_FALSE(m_dlg->m_bRunning);
    EXPECT_FALSE(m_dlg->m_progress->IsShown());
    // Slot 0 has a keyword, yet gets no thread: an empty domain ends the press before any worker
    // is made.
    EXPECT_EQ(m_dlg->Workers().Thread(0), nullptr);
    Type(IDC_DOMAIN, DOMAIN);
    Run();
    EXPECT_EQ(Result(0), "Gefunden auf Seite 1.");
}

TEST_F(RunTest, EmptyKeywordsAreCountedAtOnce)
{
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    m_dlg->m_comboPages->SetSelection(2); // 15 pages
    Keywords({"", "", "shoes"});
    // PressStart, not Run, which would return only after the run had ended, when the gauge is
    // hidden and the button reads "Start" again.
    PressStart();
    // Before any worker has moved: nine empty slots of 15 steps each.
    EXPECT_TRUE(m_dlg->m_progress->IsShown());
    // All ten slots count, empty or not: 10 slots * 15 pages = 150 steps. The 15 left above the
    // value below belong to slot 2.
    EXPECT_EQ(m_dlg->m_progress->GetRange(), 150);
    EXPECT_EQ(m_dlg->m_progress->GetValue(), 135);
    EXPECT_EQ(Text(IDC_START), "Abbruch");
    ASSERT_TRUE(WaitFor([this] { return !m_dlg->m_bRunning; }, 180s));
    EXPECT_EQ(Result(2), "Gefunden auf Seite 1.");
    for (int n : {0, 1, 3, 9})
        EXPECT_EQ(m_dlg->Workers().Thread(n), nullptr) << "no worker for the empty slot " << n;
}

TEST_F(RunTest, AllKeywordsEmptyEndsWithinThePress)
{
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    // Planted so that the check at the end proves the clearing; a label that was empty from the
    // start would pass without it.
    m_dlg->FindWindow(IDC_RESULT_FIRST + 4)->SetLabel("old text");
    Keywords({});
    PressStart();
    EXPECT_FALSE(m_dlg->m_bRunning);
    EXPECT_EQ(Text(IDC_START), "Start");
    EXPECT_FALSE(m_dlg->m_progress->IsShown());
    // Without a selection the limit is ten pages, so ten empty slots of ten steps each fill the
    // gauge to 100.
    EXPECT_EQ(m_dlg->m_progress->GetValue(), 100);
    EXPECT_EQ(Result(4), "") << "labels are cleared";
}

TEST_F(RunTest, TenKeywordsAtOnceAndASecondRunReusesTheThreads)
{
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    m_dlg->m_comboPages->SetSelection(0); // 5 pages
    Keywords({"shoes", "hats", "socks", "red shoes", "k5", "k6", "k7", "k8", "k9", "k10"});
    Run();
    const std::vector<std::string> expected = {"Gefunden auf Seite 1.", "Gefunden auf Seite 5.", "Nicht gefunden.",
                                               "Gefunden auf Seite 3.", "Nicht gefunden.", "Nicht gefunden.",
                                               "Nicht gefunden.", "Nicht gefunden.", "Nicht gefunden.",
                                               "Nicht gefunden."};
    // Kept from the first run to compare by address after the second: a slot must keep its thread
    // object, not just have one.
    std::vector<CWorkerThread*> threads;
    for (int n = 0; n < 10; ++n)
    {
        EXPECT_EQ(Result(n), expected[n]) << "slot " << n;
        threads.push_back(m_dlg->Workers().Thread(n));
    }

    Run();
    for (int n = 0; n < 10; ++n)
    {
        EXPECT_EQ(Result(n), expected[n]) << "second run, slot " << n;
        EXPECT_EQ(m_dlg->Workers().Thread(n), threads[n]) << "the same thread wakes up again";
    }
}

TEST_F(RunTest, ResumesAtTheFoundPageOnlyForTheSameAddress)
{
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    Keywords({"hats", "red shoes"});
    Run();
    ASSERT_EQ(Result(0), "Gefunden auf Seite 5.");
    ASSERT_EQ(Result(1), "Gefunden auf Seite 3.");

    // Same address: page 5 first, and it holds the domain again.
    // Changed keyword: from page 1, although slot 1 found page 3 before.
    const std::size_t before = m_engine->SearchRequests().size();
    Keywords({"hats", "shoes"});
    Run();
    EXPECT_EQ(Result(0), "Gefunden auf Seite 5.");
    EXPECT_EQ(Result(1), "Gefunden auf Seite 1.");
    const std::vector<std::string> requests = m_engine->SearchRequests();
    const std::vector<std::string> secondRun(requests.begin() + static_cast<long>(before), requests.end());
    std::vector<std::string> hats, shoes;
    for (const std::string& target : secondRun)
    {
        // The "q=" before and the "&" after the word pin down the whole keyword, so a longer query
        // that merely contains it is not counted.
        if (target.find("q=hats&") != std::string::npos)
            hats.push_back(target);
        if (target.find("q=shoes&") != std::string::npos)
            shoes.push_back(target);
    }
    ASSERT_EQ(hats.size(), 1u) << "one page load for the resumed slot";
    // Pages start at multiples of ten: page 5 begins at (5 - 1) * 10 = 40.
    EXPECT_NE(hats[0].find("&start=40"), std::string::npos);
    ASSERT_EQ(shoes.size(), 1u);
    // Had slot 1 resumed at the page 3 found for its old keyword, this would be start=20.
    EXPECT_NE(shoes[0].find("&start=0"), std::string::npos);
}

TEST_F(RunTest, WithoutAPageLimitPageOneIsStillSearched)
{
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    // Clears the choice, so there is no limit to read; the offsets below show that the search then
    // covers exactly one page.
    m_dlg->m_comboPages->SetSelection(wxNOT_FOUND);
    Keywords({"shoes", "socks"});
    Run();
    EXPECT_EQ(Result(0), "Gefunden auf Seite 1.");
    EXPECT_EQ(Result(1), "Nicht gefunden.");
    EXPECT_EQ(Offsets("socks"), FirstPages(1));
}

TEST_F(RunTest, OfflineEverySlotSaysSoWithoutARequest)
{
    // Makes the result independent of the real network state of the machine that runs the test.
    SetOnlineOverride(false);
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    Keywords({"shoes", "boots"});
    Run();
    EXPECT_EQ(Result(0), "Keine Verbindung.");
    EXPECT_EQ(Result(1), "Keine Verbindung.");
    EXPECT_EQ(m_engine->RequestCount("/search"), 0);
}

TEST_F(RunTest, StopEndsTheRunAfterTheCurrentPage)
{
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    Keywords({"slow"});
    PressStart();
    // Stop must fall into a page load, so the second press waits until the engine has seen a
    // request.
    ASSERT_TRUE(WaitFor([this] { return m_engine->RequestCount("/search") >= 1; }, 60s));
    PressStart();
    EXPECT_TRUE(m_dlg->m_bStopRequested);
    EXPECT_EQ(Text(IDC_START), "Abbruch") << "the text stays while stopping";
    PressStart(); // pressing again while stopping changes nothing
    EXPECT_TRUE(m_dlg->m_bRunning);
    ASSERT_TRUE(WaitFor([this] { return !m_dlg->m_bRunning; }, 60s));
    EXPECT_EQ(Result(0), "Abgebrochen.");
    // The request waited for above, and at most one more that went out before the stop took hold.
    EXPECT_LE(m_engine->RequestCount("/search"), 2);
    // The request to stop must not outlive its run, or it would still be set when the next one
    // starts.
    EXPECT_FALSE(m_dlg->m_bStopRequested);
}

// A page that never finishes (hanging for two minutes here) ends with Stop,
// not with its page time-out or its connection's end.
class HangingRunTest : public RunTest
{
protected:
    SerpTable Table() const override
    {
        SerpTable table = RunTable();
        // Six times the 20 s the test below allows for stopping, so a run that sat the page out
        // would fail clearly.
        table.hangLimit = 120s;
        return table;
    }
};

TEST_F(HangingRunTest, StopEndsTheRunWhileAPageHangs)
{
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    Keywords({"hang", "shoes"});
    PressStart();
    // Both conditions are needed before Stop: slot 0 must be stuck in its page, and slot 1 must
    // already have its answer, which stopping then has to leave as it is.
    ASSERT_TRUE(WaitFor([this] { return Offsets("hang").size() == 1 && Result(1) == "Gefunden auf Seite 1."; }, 60s))
        << "the hanging page was asked for and the other keyword answered";
    const auto stopped = std::chrono::steady_clock::now();
    PressStart();
    ASSERT_TRUE(WaitFor([this] { return !m_dlg->m_bRunning; }, 20s)) << "the run waited for the hanging page";
    // Far below the page's hang: only a wait that ignored Stop comes near it.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 20s);
    const auto& results = m_dlg->Results();
    ASSERT_TRUE(results[0].has_value());
    EXPECT_EQ(results[0]->eOutcome, EOutcome::Stopped);
    EXPECT_EQ(results[1]->eOutcome, EOutcome::Found);
    EXPECT_EQ(Offsets("hang"), (std::vector<int>{0})) << "not tried again";
}

TEST_F(RunTest, LanguageSwitchedDuringARunGivesTextsInTheNewLanguage)
{
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    m_dlg->m_comboPages->SetSelection(0);
    Keywords({"slow"});
    PressStart();
    ASSERT_TRUE(WaitFor([this] { return m_engine->RequestCount("/search") >= 1; }, 60s));
    // SetValue sends no event in wxWidgets, so the language has to be applied by the explicit call
    // that follows.
    m_dlg->m_chkEnglish->SetValue(true);
    m_dlg->ApplyLanguage();
    EXPECT_EQ(Text(IDC_START), "Abbruch") << "the button keeps its text until the run ends";
    ASSERT_TRUE(WaitFor([this] { return !m_dlg->m_bRunning; }, 120s));
    EXPECT_EQ(Result(0), "Not found.");
}

TEST_F(RunTest, BrowserWindowShowsTheHitAndIsMadeAnewAfterTheUserClosedIt)
{
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    Keywords({"shoes"});
    Run();
    ASSERT_EQ(Result(0), "Gefunden auf Seite 1.");
    wxFrame* browser = nullptr;
    // Searches the application's list of top-level windows. The dialog is no wxFrame, so the cast
    // passes over it, and hidden frames do not count.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<wxFrame*>(window); frame != nullptr && frame->IsShown())
            browser = frame;
    ASSERT_NE(browser, nullptr) << "the browser window is open on the hit";
    browser->Close();
    // Lets the pending events of the close be handled before the next run needs a browser window.
    wxYield();

    Keywords({"hats"});
    Run();
    EXPECT_EQ(Result(0), "Gefunden auf Seite 5.");
}

TEST_F(RunTest, EnterInAKeywordBoxStartsTheRun)
{
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    Keywords({"shoes"});
    // The simulator sends its key to whatever has the focus, so the box must hold it first, and
    // wxYield lets the change take effect.
    m_dlg->FindWindow(IDC_KEYWORD_FIRST)->SetFocus();
    wxYield();
    wxUIActionSimulator sim;
    sim.Char(WXK_RETURN);
    // Waits for the answer instead of for the run to end: before the key press is handled no run
    // is on, and such a wait would be over at once.
    ASSERT_TRUE(WaitFor([this] { return Result(0) == "Gefunden auf Seite 1."; }, 120s));
}

// Browser objects are made while the user types a search, ahead of Start,
// and never merely because the program was opened with stored keywords.
TEST_F(RunTest, BrowserObjectsAreMadeWhileTheUserTypesNotWhenTheProgramOpens)
{
    Open();
    m_dlg->m_comboPages->SetSelection(1); // 10 pages
    Type(IDC_DOMAIN, DOMAIN);
    Keywords({"hats", "", "", "shoes"}); // as the stored settings fill them in
    wxYield();
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(m_dlg->Workers().Thread(n), nullptr) << "slot " << n;
    EXPECT_EQ(m_dlg->Workers().PreparedCount(), 0);

    // Typing in one box prepares every slot that has a keyword, not only the one typed in: slots
    // 0, 3 and 5, hence the count of three.
    UserTypes(IDC_KEYWORD_FIRST + 5, "socks");
    ASSERT_TRUE(WaitFor([this] { return m_dlg->Workers().PreparedCount() == 3; }, 60s));
    // Checks both directions for each slot: a thread where there is a keyword, none where the box
    // is empty.
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(m_dlg->Workers().Thread(n) != nullptr, n == 0 || n == 3 || n == 5) << "slot " << n;
    EXPECT_TRUE(ShownBrowsers().empty()) << "made hidden";

    Run();
    EXPECT_EQ(Result(0), "Gefunden auf Seite 5.");
    EXPECT_EQ(Result(3), "Gefunden auf Seite 1.");
    EXPECT_EQ(Result(5), "Nicht gefunden.");
}

// Start pressed while the browser objects are still being made.
TEST_F(RunTest, StartRightAfterTypingGivesTheSameAnswers)
{
    Open();
    m_dlg->m_comboPages->SetSelection(0); // 5 pages
    UserTypes(IDC_DOMAIN, DOMAIN);
    // Even slots get "shoes" and odd ones "red shoes", so five slots share each keyword, and an
    // answer delivered to a neighbouring slot would show.
    for (int n = 0; n < 10; ++n)
        UserTypes(IDC_KEYWORD_FIRST + n, n % 2 == 0 ? "shoes" : "red shoes");
    Run();
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(Result(n), n % 2 == 0 ? "Gefunden auf Seite 1." : "Gefunden auf Seite 3.") << "slot " << n;
    // Resumed at the pages found: one page each.
    EXPECT_EQ(Offsets("shoes").size(), 5u);
    Run();
    // The log is not cleared between runs: five requests from the first and five from the second.
    EXPECT_EQ(Offsets("shoes").size(), 10u);
    EXPECT_EQ(Result(1), "Gefunden auf Seite 3.");
}

TEST_F(RunTest, ClosingDuringARunWithAHangingPageEndsQuickly)
{
    // Lives until the test ends, so that a message box shown while closing is answered and cannot
    // block the modal loop.
    CModalAnswerer answerer(CModalAnswerer::AnswerBoxesWithOk);
    // Declared outside the lambda because it is set just before Close but compared after RunModal
    // has returned.
    std::chrono::steady_clock::time_point closed;
    const int result = RunModal([this, &closed] {
        Type(IDC_DOMAIN, DOMAIN);
        Keywords({"hang", "hang more"});
        PressStart();
        // Two requests mean that both keywords are waiting for a hanging page when the dialog is
        // closed. A failed ASSERT leaves only the lambda, not the whole test.
        ASSERT_TRUE(WaitFor([this] { return m_engine->RequestCount("/search") >= 2; }, 60s))
            << "asked for: " << ::testing::PrintToString(m_engine->SearchRequests()) << "; answers: \""
            << Result(0) << "\", \"" << Result(1) << "\"";
        closed = std::chrono::steady_clock::now();
        m_dlg->Close();
    }, 120000); // beyond the minute the requests may take on a loaded machine
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_LT(std::chrono::steady_clock::now() - closed, 10s) << "not the 60 s page time-out";
    // Once the modal dialog has ended, no slot may still have a thread, not even the two whose
    // pages were hanging.
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(m_dlg->Workers().Thread(n), nullptr);
}
} // namespace
