// Whole runs that meet pages needing the user: the consent page and the
// "unusual traffic" page of the local search engine, shown in one slot's
// browser window until the user acts; the lasting cookie store across
// program starts; the position of a hit in the result label's tooltip.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include "BrowserProfile.h"
#include "RunFixture.h"

extern char** environ;

namespace
{
class UserPageTest : public RunTest
{
protected:
    void SetUp() override
    {
        RunTest::SetUp();
        // The cookie store of this test alone.
        ::setenv("XDG_DATA_HOME", (m_dir + "/data").c_str(), 1);
    }

    // Waits for a browser window to be shown on a page whose address holds
    // `path`, and checks that it is the only one shown.
    wxFrame* WaitForUserPage(const std::string& path)
    {
        wxFrame* shown = nullptr;
        WaitFor(
            [&] {
                const std::vector<wxFrame*> frames = ShownBrowsers();
                for (wxFrame* frame : frames)
                    if (BrowserAddress(frame).find(path) != std::string::npos)
                    {
                        EXPECT_EQ(frames.size(), 1u) << "only one slot shows a page that needs the user";
                        shown = frame;
                    }
                return shown != nullptr;
            },
            60s);
        return shown;
    }

    // The user clicks into the page; its button covers the whole window.
    // Clicked again while the window still shows the page (`path`) and it
    // has not reacted: a view that has just been shown may miss the first
    // click. Never a click on the page that follows.
    bool ClickUntil(wxFrame* frame, const std::string& path, const std::function<bool()>& done)
    {
        wxUIActionSimulator sim;
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            if (!frame->IsShown() || BrowserAddress(frame).find(path) == std::string::npos)
                return WaitFor(done, 10s);
            sim.MouseMove(frame->ClientToScreen(wxPoint(frame->GetClientSize().x / 2, frame->GetClientSize().y / 2)));
            sim.MouseClick();
            if (WaitFor(done, 3s))
                return true;
        }
        return false;
    }
};

TEST_F(UserPageTest, ConsentIsAskedOnceAndTheRunGoesOnFromItsPages)
{
    m_engine->RequireConsent(true);
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    Keywords({"shoes", "red shoes", "hats"});
    PressStart();

    wxFrame* consent = WaitForUserPage("/consent");
    ASSERT_NE(consent, nullptr) << "no consent page was shown";
    ASSERT_TRUE(ClickUntil(consent, "/consent", [&] { return m_engine->RequestCount("/consent/save") > 0; }));
    ASSERT_TRUE(WaitFor([this] { return !m_dlg->m_bRunning; }, 120s)) << "the run did not end";

    EXPECT_EQ(Result(0), "Gefunden auf Seite 1.");
    EXPECT_EQ(Result(1), "Gefunden auf Seite 3.");
    EXPECT_EQ(Result(2), "Gefunden auf Seite 5.");
    EXPECT_EQ(m_engine->RequestCount("/consent/save"), 1) << "one consent serves every slot";
    // Page 1 is asked for again after the consent (a third time when the
    // consent page's own return to the results was this slot's), then the
    // pages after it.
    std::vector<int> hats = Offsets("hats");
    const auto firstOther = std::find_if(hats.begin(), hats.end(), [](int offset) { return offset != 0; });
    const long firstPageLoads = firstOther - hats.begin();
    EXPECT_TRUE(firstPageLoads == 2 || firstPageLoads == 3) << "page 1 loaded " << firstPageLoads << " times";
    EXPECT_EQ(std::vector<int>(firstOther, hats.end()), (std::vector<int>{10, 20, 30, 40}));

    // A second run in the same program start is not asked again.
    const int consentPages = m_engine->RequestCount("/consent");
    Keywords({"boots"});
    Run();
    EXPECT_EQ(Result(0), "Gefunden auf Seite 10.");
    EXPECT_EQ(m_engine->RequestCount("/consent"), consentPages);
}

TEST_F(UserPageTest, UnusualTrafficPageIsShownUntilTheUserClearsIt)
{
    m_engine->BlockAsUnusualTraffic(true);
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    Keywords({"red shoes", "socks"});
    PressStart();

    wxFrame* sorry = WaitForUserPage("/sorry/");
    ASSERT_NE(sorry, nullptr) << "no unusual-traffic page was shown";
    ASSERT_TRUE(ClickUntil(sorry, "/sorry/", [&] { return !m_engine->IsBlocked(); }));
    ASSERT_TRUE(WaitFor([this] { return !m_dlg->m_bRunning; }, 120s)) << "the run did not end";
    EXPECT_EQ(Result(0), "Gefunden auf Seite 3.");
    EXPECT_EQ(Result(1), "Nicht gefunden.");
    EXPECT_FALSE(sorry->IsShown() && BrowserAddress(sorry).find("/sorry/") != std::string::npos)
        << "the window does not stay on the cleared page";
}

TEST_F(UserPageTest, StopWhileSlotsWaitForTheUserEndsTheRun)
{
    m_engine->RequireConsent(true);
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    Keywords({"shoes", "red shoes", "hats", "boots"});
    PressStart();
    wxFrame* consent = WaitForUserPage("/consent");
    ASSERT_NE(consent, nullptr);

    PressStart(); // Stop
    ASSERT_TRUE(WaitFor([this] { return !m_dlg->m_bRunning; }, 20s)) << "Stop did not end the waits";
    // Nothing was looked for after Stop: the keywords say so.
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(Result(slot), "Abgebrochen.") << "slot " << slot;
    EXPECT_FALSE(consent->IsShown()) << "the page is put away with the run";
    EXPECT_EQ(m_engine->RequestCount("/consent/save"), 0);
}

TEST_F(UserPageTest, ClosingTheProgramWhileSlotsWaitForTheUserEndsQuickly)
{
    m_engine->RequireConsent(true);
    std::chrono::steady_clock::time_point closed;
    const int result = RunModal(
        [this, &closed] {
            Type(IDC_DOMAIN, DOMAIN);
            Keywords({"shoes", "red shoes", "hats"});
            PressStart();
            ASSERT_NE(WaitForUserPage("/consent"), nullptr);
            closed = std::chrono::steady_clock::now();
            m_dlg->Close();
        },
        120000);
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_LT(std::chrono::steady_clock::now() - closed, 10s) << "not the five minutes of the user's turn";
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(m_dlg->Workers().Thread(n), nullptr);
    EXPECT_TRUE(ShownBrowsers().empty());
}

TEST_F(UserPageTest, UserWhoDoesNotActGetsTheNoEntryTextAndIsAskedOnlyOnce)
{
    m_engine->RequireConsent(true);
    Open();
    m_dlg->m_userPageTimeout = 500ms;
    Type(IDC_DOMAIN, DOMAIN);
    Keywords({"shoes", "red shoes", "hats"});
    PressStart();
    std::set<wxFrame*> shown;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (wxFrame* frame : ShownBrowsers())
                shown.insert(frame);
            return !m_dlg->m_bRunning;
        },
        60s));
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(Result(slot), "Kein Eintrag in Google.") << "slot " << slot;
    EXPECT_EQ(shown.size(), 1u) << "the slots after the first do not ask again";
    EXPECT_TRUE(ShownBrowsers().empty());
}

TEST_F(UserPageTest, UserClosingTheWindowGivesTheNoEntryText)
{
    m_engine->RequireConsent(true);
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    Keywords({"shoes"});
    PressStart();
    wxFrame* consent = WaitForUserPage("/consent");
    ASSERT_NE(consent, nullptr);
    consent->Close();
    ASSERT_TRUE(WaitFor([this] { return !m_dlg->m_bRunning; }, 30s));
    EXPECT_EQ(Result(0), "Kein Eintrag in Google.");
}

TEST_F(UserPageTest, TooltipNamesThePositionOfTheHit)
{
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    Keywords({"shoes", "boots", "socks"});
    Run();
    EXPECT_EQ(Tooltip(0), "Position 4 auf Seite 1, Ergebnis 4: http://myshop.example/shoes");
    EXPECT_EQ(Tooltip(1), "Position 2 auf Seite 10, Ergebnis 92: http://www.myshop.example/boots");
    EXPECT_EQ(Tooltip(2), "") << "nothing found, no position";
    EXPECT_EQ(Result(0), "Gefunden auf Seite 1.") << "the label itself is unchanged";

    // A new run starts without the old positions.
    Keywords({"socks"});
    PressStart();
    EXPECT_EQ(Tooltip(0), "");
    ASSERT_TRUE(WaitFor([this] { return !m_dlg->m_bRunning; }, 120s));
}

// A program start of its own: this test binary again, running the child
// test below against the parent's engine and cookie store.
int RunChild(const std::string& hostPort, bool expectConsent)
{
    char exe[4096];
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0)
        return -1;
    exe[length] = '\0';
    ::setenv("TREVANO_CHILD_ENGINE", hostPort.c_str(), 1);
    ::setenv("TREVANO_CHILD_EXPECT_CONSENT", expectConsent ? "1" : "0", 1);
    std::string filter = "--gtest_filter=ConsentChild.OneRun";
    char* argv[] = {exe, filter.data(), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, exe, nullptr, nullptr, argv, environ);
    ::unsetenv("TREVANO_CHILD_ENGINE");
    ::unsetenv("TREVANO_CHILD_EXPECT_CONSENT");
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(UserPageTest, ConsentLastsAcrossProgramStarts)
{
    m_engine->RequireConsent(true);
    ASSERT_EQ(RunChild(m_engine->HostPort(), true), 0) << "first start";
    EXPECT_EQ(m_engine->RequestCount("/consent/save"), 1);
    const int consentPages = m_engine->RequestCount("/consent");
    EXPECT_GT(consentPages, 0);

    ASSERT_EQ(RunChild(m_engine->HostPort(), false), 0) << "second start";
    EXPECT_EQ(m_engine->RequestCount("/consent"), consentPages) << "the second start met no consent page";
    EXPECT_EQ(m_engine->RequestCount("/consent/save"), 1);
    EXPECT_EQ(BrowserProfileDir(), m_dir + "/data/trevano");
}

// The child's side: one run of the program against the parent's engine.
class ConsentChild : public UserPageTest
{
protected:
    void SetUp() override
    {
        const char* engine = std::getenv("TREVANO_CHILD_ENGINE");
        if (engine == nullptr)
            GTEST_SKIP() << "runs only as a program start of ConsentLastsAcrossProgramStarts";
        m_hostPort = engine;
        // The parent's cookie store, not one of this test's own.
        const char* data = std::getenv("XDG_DATA_HOME");
        const std::string parentData = data != nullptr ? data : "";
        DialogTest::SetUp();
        ::setenv("XDG_DATA_HOME", parentData.c_str(), 1);
        ::setenv("TREVANO_SEARCH_HOST_DE", m_hostPort.c_str(), 1);
        ::setenv("TREVANO_SEARCH_HOST_INTL", m_hostPort.c_str(), 1);
        SetOnlineOverride(true);
    }
    void TearDown() override
    {
        if (m_hostPort.empty())
            return; // skipped: nothing was set up
        if (m_dlg != nullptr)
            m_dlg->OnDestroy();
        DialogTest::TearDown();
    }
    std::string m_hostPort;
};

// As the program runs it: the dialog modal, the user clicking into the
// browser window all the same.
TEST_F(ConsentChild, OneRun)
{
    const bool expectConsent = std::string(std::getenv("TREVANO_CHILD_EXPECT_CONSENT")) == "1";
    std::set<std::string> shownOn;
    bool ended = false;
    auto run = [&] {
        Type(IDC_DOMAIN, DOMAIN);
        Keywords({"shoes", "red shoes"});
        PressStart();
        if (expectConsent)
        {
            wxFrame* consent = WaitForUserPage("/consent");
            ASSERT_NE(consent, nullptr);
            ASSERT_TRUE(ClickUntil(consent, "/consent",
                                   [&] { return BrowserAddress(consent).find("/consent") == std::string::npos; }))
                << "the click did not reach the page past the modal dialog";
        }
        ended = WaitFor(
            [&] {
                for (wxFrame* frame : ShownBrowsers())
                    shownOn.insert(BrowserAddress(frame));
                return !m_dlg->m_bRunning;
            },
            100s);
    };
    EXPECT_EQ(RunModal(
                  [&] {
                      run();
                      m_dlg->EndModal(wxID_OK);
                  },
                  120000),
              wxID_OK);
    ASSERT_TRUE(ended) << "the run did not end";
    EXPECT_EQ(Result(0), "Gefunden auf Seite 1.");
    EXPECT_EQ(Result(1), "Gefunden auf Seite 3.");
    if (!expectConsent)
    {
        for (const std::string& address : shownOn)
            EXPECT_EQ(address.find("/consent"), std::string::npos) << address;
    }
}
} // namespace
