/*
 * Runs the browser driver against a local test search engine and checks the links, load reports,
 * waits, windows and web processes that come out. A test that needs a browser goes through
 * OnWorker: the driver lives on a worker thread while the test's own thread serves the GUI until
 * the worker ends. A page is read in a fixed order: Create, Navigate, Wait or WaitReady,
 * RefreshDocument, then its links. The access class looks behind the public interface and touches
 * widgets through CallOnGuiThread. One engine serves a whole suite, and tests that need other
 * answers start their own. The browser tuning is shared by the whole program, so tests that change
 * it put the defaults back.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sched.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/toplevel.h>
#include <wx/webview.h>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "BrowserDriver.h"
#include "BrowserSession.h"
#include "GuiCall.h"
#include "BrowserTuning.h"
#include "ProcessTable.h"
#include "SearchEngine.h"
#include "TestWait.h"
#include "WorkerThread.h"

// Reaches into the driver where a test must see what the user would.
class CBrowserDriverTestAccess
{
public:
    // A script that gives no answer comes back empty. Callers replace that with "none" or "null",
    // so that a missing answer fails a comparison instead of throwing.
    static std::optional<std::string> Evaluate(CBrowserDriver& driver, const std::string& script)
    {
        return driver.RunScript(script);
    }
    static bool IsShown(CBrowserDriver& driver)
    {
        // The pointer is copied here, but the frame is looked at inside the GUI call, because the
        // user can close the window on that thread. No session and no frame both count as not
        // shown.
        auto session = driver.m_pBrowser;
        return session && CallOnGuiThread([&] { return session->frame != nullptr && session->frame->IsShown(); });
    }
    // Tells when the X server has mapped the window and wx has seen it: wx
    // marks a window shown again when a map still on its way arrives after
    // a hide. GTK calls handlers in the order they were connected, so this
    // one runs after wx's own.
    static std::shared_ptr<std::atomic<bool>> WatchMapEvent(CBrowserDriver& driver)
    {
        using Flag = std::shared_ptr<std::atomic<bool>>;
        auto session = driver.m_pBrowser;
        auto mapped = std::make_shared<std::atomic<bool>>(false);
        // The handler gets a heap copy of the shared pointer, and GTK deletes that copy when the
        // connection goes away. The flag thus stays valid whichever ends first, the window or the
        // test that holds the returned pointer.
        CallOnGuiThread([&] {
            g_signal_connect_data(
                session->frame->GetHandle(), "map-event",
                G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                    static_cast<Flag*>(data)->get()->store(true);
                    // FALSE lets the event go on to other handlers; TRUE would end its handling
                    // here.
                    return FALSE;
                }),
                new Flag(mapped), [](gpointer data, GClosure*) { delete static_cast<Flag*>(data); },
                GConnectFlags(0));
        });
        return mapped;
    }
    static bool WaitForFlag(const std::atomic<bool>& flag, std::chrono::milliseconds timeout)
    {
        // The flag is looked at before the clock, so it is read at least once even with a time-out
        // of zero, and a flag set in the last moment still counts.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // Each call lets the GUI thread go round its loop once more.
        while (!CallOnGuiThread([&] { return flag.load(); }))
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
        return true;
    }
    // Whether the engine still loads the view's page.
    static bool IsLoading(CBrowserDriver& driver)
    {
        auto session = driver.m_pBrowser;
        return CallOnGuiThread([&] {
            // Stays FALSE when the view is gone, so a closed window counts as not loading.
            gboolean loading = FALSE;
            if (session->view != nullptr)
                g_object_get(session->view->GetNativeBackend(), "is-loading", &loading, nullptr);
            return loading != FALSE;
        });
    }
    // Sets the size of the shown window, as a user or a window manager may.
    static void Resize(CBrowserDriver& driver, const wxSize& size)
    {
        auto session = driver.m_pBrowser;
        // Needs a session whose window still exists: the frame is used here without a test for
        // null, unlike in IsShown.
        CallOnGuiThread([&] { session->frame->SetSize(size); });
    }
    // What the close box of the window does.
    static void CloseWindowAsUser(CBrowserDriver& driver)
    {
        auto session = driver.m_pBrowser;
        // Close() sends wx's close event, so the frame's own close handling runs just as it does
        // for a click. Destroying the frame directly would pass that by.
        CallOnGuiThread([&] { session->frame->Close(); });
    }
};

namespace
{
using namespace std::chrono_literals;
using Access = CBrowserDriverTestAccess;

// The web processes that WebKit started for this test process.
std::vector<pid_t> WebProcesses()
{
    // Linux keeps 15 characters of a process name, so "WebKitWebProcess" shows up one letter
    // short; the match on the beginning takes the cut name and the full one. Only direct children
    // of this process count, which leaves out the browsers of other programs. A process that an
    // earlier test left behind is still in the list until it has ended.
    std::vector<pid_t> pids;
    for (const auto& [pid, process] : ReadProcessTable())
        if (process.parent == ::getpid() && process.command.rfind("WebKitWebProces", 0) == 0)
            pids.push_back(pid);
    return pids;
}

// Keeps one engine for a whole suite and gives each test a fresh quit flag. Fixtures derived from
// this one are suites of their own and run the set-up and tear-down again; as suites run one after
// another, the static pointer has one owner at a time.
class BrowserDriverTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SerpTable table;
        // The hit for "shoes" stands at place 3 of page 1. Places count from 1 and the vectors of
        // links from 0, which is why the tests look for it at links[2].
        table.hits.push_back({"shoes", 1, 3, "http://myshop.example/shoes"});
        table.failures.push_back({"cut", 1, SerpFailureKind::CutOff, -1});
        s_engine = new CSearchEngine(table);
        ASSERT_TRUE(s_engine->Start());
    }
    static void TearDownTestSuite()
    {
        delete s_engine;
        s_engine = nullptr;
    }
    void SetUp() override { LeaveGuiCallShutdown(); }

    // Runs `body` on a worker thread with a driver of its own, serving the
    // GUI meanwhile, as the program's keyword workers do.
    void OnWorker(const std::function<void(CBrowserDriver&)>& body)
    {
        // The driver is made, used and quit on the worker thread. A failed ASSERT inside the body
        // returns from the body alone, so Quit() still runs and the worker still ends.
        CWorkerThread worker([&] {
            CBrowserDriver driver(&m_quit);
            body(driver);
            driver.Quit();
            return 0u;
        });
        // This wait keeps the GUI served. The worker's GUI calls need that, so a plain join here
        // would leave both threads waiting for each other. The limit lies above the single waits
        // inside the tests, which therefore report their own failure first.
        ASSERT_TRUE(WaitFor([&] { return worker.HasEnded(); }, 120s)) << "the worker did not end";
    }

    // Collects the addresses in page order. An index without an address is left out, so the result
    // can be shorter than GetCount() and later links then move up.
    static std::vector<std::string> Links(CBrowserDriver& driver)
    {
        std::vector<std::string> links;
        for (int j = 0; j < driver.GetCount(); ++j)
        {
            std::string href;
            if (driver.GetHref(j, href))
                links.push_back(href);
        }
        return links;
    }

    static CSearchEngine* s_engine;
    // Handed to the drivers by address. GoogleTest makes a new fixture object for each test, so a
    // flag raised in one test does not reach the next.
    std::atomic<bool> m_quit{false};
};

CSearchEngine* BrowserDriverTest::s_engine = nullptr;

TEST_F(BrowserDriverTest, ReadsLinksOfThePageAndOfItsFramesInOrder)
{
    OnWorker([](CBrowserDriver& driver) {
        ASSERT_TRUE(driver.Create(false));
        driver.Navigate(s_engine->Url("/frames"));
        ASSERT_TRUE(driver.Wait(30000));
        ASSERT_TRUE(driver.RefreshDocument());
        std::vector<std::string> links = Links(driver);
        EXPECT_EQ(links, (std::vector<std::string>{"http://a.example/1", "http://a.example/2", "http://a.example/3"}));
        // The frames' links are added behind those already in the vector; the three links of the
        // page itself must still stand in front.
        ASSERT_TRUE(driver.AppendFrameLinks(links));
        // The frame of another origin is skipped, the frame inside a frame is
        // not visited.
        EXPECT_EQ(links, (std::vector<std::string>{"http://a.example/1", "http://a.example/2", "http://a.example/3",
                                                   "http://f1.example/1", "http://f1.example/2",
                                                   "http://f3.example/1"}));
    });
}

TEST_F(BrowserDriverTest, ResultPageLinksAreAbsoluteAndHoldTheHit)
{
    OnWorker([](CBrowserDriver& driver) {
        ASSERT_TRUE(driver.Create(false));
        driver.Navigate(s_engine->Url("/search?q=shoes&ie=UTF-8&oe=UTF-8&sa=N&start=0"));
        ASSERT_TRUE(driver.Wait(30000));
        ASSERT_TRUE(driver.RefreshDocument());
        const std::vector<std::string> links = Links(driver);
        // Fatal on purpose: the next line reads index 2, which a shorter list does not have.
        ASSERT_GE(links.size(), 10u);
        EXPECT_EQ(links[2], "http://myshop.example/shoes");
        // One link is enough: it must begin with the engine's own full address and carry a start
        // parameter. A link left relative would begin with its path and not match.
        bool pagination = false;
        for (const std::string& link : links)
            pagination = pagination || (link.rfind(s_engine->Url("/search?"), 0) == 0 &&
                                        link.find("&start=") != std::string::npos);
        EXPECT_TRUE(pagination) << "pagination links are resolved against the page";
    });
}

TEST_F(BrowserDriverTest, APresentationReachesThePagesOfNewAndMadeBrowserObjects)
{
    // Joins what a page can see into one line: agent, inner width, touch points, touch events,
    // languages. For the phone below it ends in "|390|5|true|de-AT".
    const char* const probe = "navigator.userAgent + '|' + window.innerWidth + '|' + navigator.maxTouchPoints + '|' +"
                              " ('ontouchstart' in window) + '|' + navigator.languages.join(',')";
    CBrowserPresentation phone;
    phone.userAgent = "Mozilla/5.0 (iPhone; CPU iPhone OS 18_1 like Mac OS X) TestPhone";
    phone.width = 390;
    phone.height = 844;
    phone.touch = true;
    // Two languages are set, yet the page is expected to see just the first: the comparison below
    // is for the whole string and ends at "de-AT".
    phone.languages = {"de-AT", "de"};
    OnWorker([&](CBrowserDriver& driver) {
        // Set before the browser object is made...
        driver.SetPresentation(phone);
        ASSERT_TRUE(driver.Create(false));
        driver.Navigate(s_engine->Url("/plain"));
        ASSERT_TRUE(driver.Wait(30000));
        EXPECT_EQ(CBrowserDriverTestAccess::Evaluate(driver, probe).value_or("none"),
                  phone.userAgent + "|390|5|true|de-AT");

        // ...and changed on one that exists: back to a desktop in English.
        CBrowserPresentation desktop;
        // The other fields keep their defaults, so this also checks that the phone's agent, width
        // and touch screen are taken back and not left from the earlier presentation.
        desktop.languages = {"en-GB", "en"};
        driver.SetPresentation(desktop);
        driver.Navigate(s_engine->Url("/plain?again"));
        ASSERT_TRUE(driver.Wait(30000));
        const std::string seen = CBrowserDriverTestAccess::Evaluate(driver, probe).value_or("none");
        EXPECT_EQ(seen.find("iPhone"), std::string::npos) << seen;
        // Looks for a part of the string, since the agent and the width of a desktop depend on the
        // machine. The zero touch points, the missing touch events and the language do not.
        EXPECT_NE(seen.find("|0|false|en-GB"), std::string::npos) << "no touch screen: " << seen;
        EXPECT_EQ(seen.find("|390|"), std::string::npos) << "a desktop's window again: " << seen;
    });
}

TEST_F(BrowserDriverTest, AHiddenPageLoadsNoPicturesAndShownItDoes)
{
    OnWorker([](CBrowserDriver& driver) {
        // The filter must be ready before the page is loaded. Without this wait the picture could
        // be fetched while the window is hidden, and the count below would fail now and then.
        ASSERT_TRUE(driver.Create(false));
        // The engine compiles the filter on its own time after the first view.
        ASSERT_TRUE(WaitFor([] { return CallOnGuiThread([] { return IsHiddenViewFilterReady(); }); }, 60s));
        // The picture on the page is fetched from "/plain", an address that other tests of the
        // suite load too. The engine's count therefore matters only against this earlier value.
        const int before = s_engine->RequestCount("/plain");
        driver.Navigate(s_engine->Url("/fixture/with-image"));
        ASSERT_TRUE(driver.Wait(30000));
        ASSERT_TRUE(driver.RefreshDocument());
        EXPECT_EQ(Links(driver), (std::vector<std::string>{"https://picture.example/"}));
        EXPECT_EQ(s_engine->RequestCount("/plain"), before) << "no picture for a hidden page";

        // Shown to the user, the page gets its picture.
        ASSERT_TRUE(driver.SetVisible(true));
        // The request reaches the engine some time after SetVisible returns, so the count is
        // polled instead of read once.
        EXPECT_TRUE(WaitFor([&] { return s_engine->RequestCount("/plain") > before; }, 30s));
        driver.SetVisible(false);
    });
}

TEST_F(BrowserDriverTest, APageIsReadOnceItsDocumentIsReadyAndTheRestOfItsLoadLeft)
{
    // Gives '1' once the document is parsed and holds a link with "start=" in its address, else
    // '0'. The answers are strings, in the form WaitReady takes.
    const std::string ready = "(document.readyState !== 'loading' && document.querySelector('a[href*=\"start=\"]'))"
                              " ? '1' : '0'";
    OnWorker([&](CBrowserDriver& driver) {
        ASSERT_TRUE(driver.Create(false));
        // A script of the page never comes: its load never completes.
        driver.Navigate(s_engine->Url("/fixture/late-part"));
        // A wait that timed out leaves the load going: the next wait goes on with the same page,
        // without a new Navigate.
        EXPECT_FALSE(driver.Wait(1500)) << "the load itself does not end";
        EXPECT_TRUE(driver.WaitReady(60000, ready)) << "read once parsed with its paging";
        ASSERT_TRUE(driver.RefreshDocument());
        EXPECT_EQ(Links(driver).front(), "https://result.example/one");
        // The load was stopped before its end, yet it is reported as Loaded with its status, so
        // callers can treat a page read early like one that loaded in full.
        EXPECT_EQ(driver.LastLoad().eState, CLoadReport::EState::Loaded);
        EXPECT_EQ(driver.LastLoad().nHttpStatus, 200);

        // The stopped load's end reaches no later load.
        driver.Navigate(s_engine->Url("/frames"));
        // The links of this page hold no "start=", so the script answers '0' throughout. The wait
        // can come back true only because the load itself completes, which shows that readiness is
        // a shortcut and not a condition.
        ASSERT_TRUE(driver.WaitReady(30000, ready)) << "a page never ready is waited for to the end";
        ASSERT_TRUE(driver.RefreshDocument());
        EXPECT_EQ(Links(driver).front(), "http://a.example/1");
    });
}

TEST_F(BrowserDriverTest, WaitEndsAfterTheTimeoutOnAPageThatNeverCompletes)
{
    OnWorker([](CBrowserDriver& driver) {
        ASSERT_TRUE(driver.Create(false));
        driver.Navigate(s_engine->Url("/search?q=hang&start=0"));
        // The clock starts after Navigate, so the bounds below hold for the wait alone: not
        // shorter than the 600 ms asked for, with wide room above for a busy machine.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(driver.Wait(600));
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, 600ms);
        EXPECT_LT(waited, 10s) << "a little after the time-out, not much later";
    });
}

// The run's Stop ends a page wait at once: the wait gives up, the page's
// load is stopped (not left loading until its connection ends), and the
// next load is not mistaken for the stopped one's end.
struct AbortCase
{
    // Also becomes part of the test's name through the generator below, so it must be unique and
    // made of letters, digits or underscores.
    const char* name;
    const char* readyScript; // empty: Wait
};

// GoogleTest finds this function through the namespace of its argument, so it has to stand beside
// the type. Without it a failure would show the raw bytes of the struct.
void PrintTo(const AbortCase& c, std::ostream* os)
{
    *os << c.name;
}

// Takes WithParamInterface and not TestWithParam, because the fixture already brings
// ::testing::Test and a second copy of that base would make its members ambiguous.
class WaitAbortTest : public BrowserDriverTest, public ::testing::WithParamInterface<AbortCase>
{
};

TEST_P(WaitAbortTest, EndsTheWaitAndStopsTheLoad)
{
    OnWorker([](CBrowserDriver& driver) {
        ASSERT_TRUE(driver.Create(false));
        driver.Navigate(s_engine->Url("/search?q=hang&start=0"));
        std::atomic<int> looks{0};
        std::atomic<bool> stop{false};
        // Stop comes once the page's start is there and a few looks went by.
        auto abort = [&] {
            // The count goes up on each call, while the load is looked at from the fourth on:
            // calls 1, 2 and 3 answer false, and call 4 raises the flag if the page is loading by
            // then. Once raised, the flag stays up, so later calls keep answering true.
            if (++looks >= 4 && Access::IsLoading(driver))
                stop = true;
            return stop.load();
        };
        const std::string ready = GetParam().readyScript;
        // Both ways of waiting get a limit of 0, which means none, and a page that hangs. The
        // script '0' never calls the page ready, so the abort is what has to end either wait.
        const bool complete = ready.empty() ? driver.Wait(0, abort) : driver.WaitReady(0, ready, abort);
        EXPECT_FALSE(complete) << "no limit but the abort: it ended the wait";
        EXPECT_TRUE(stop) << "ended by the abort";
        // An aborted load is neither Loaded nor Failed; it stays Pending, as after a time-out.
        EXPECT_EQ(driver.LastLoad().eState, CLoadReport::EState::Pending);
        EXPECT_FALSE(Access::IsLoading(driver)) << "the hanging page's load was stopped";

        // Uses the same driver without a new Create. If the end of the stopped load were taken for
        // the end of this one, the wait would return too early and the links would be missing.
        driver.Navigate(s_engine->Url("/search?q=shoes&start=0"));
        ASSERT_TRUE(driver.Wait(30000));
        ASSERT_TRUE(driver.RefreshDocument());
        const std::vector<std::string> links = Links(driver);
        ASSERT_GE(links.size(), 3u) << "the next page is read whole";
        EXPECT_EQ(links[2], "http://myshop.example/shoes");
    });
}

INSTANTIATE_TEST_SUITE_P(Waits, WaitAbortTest,
                         ::testing::Values(AbortCase{"Wait", ""}, AbortCase{"WaitReady", "'0'"}),
                         [](const ::testing::TestParamInfo<AbortCase>& info) { return info.param.name; });

TEST_F(BrowserDriverTest, WaitReturnsAtOnceOnACompletePageAndWithoutLimitAtZero)
{
    OnWorker([](CBrowserDriver& driver) {
        ASSERT_TRUE(driver.Create(false));
        driver.Navigate(s_engine->Url("/search?q=slow&start=0"));
        EXPECT_TRUE(driver.Wait(0)) << "no limit: waits for the slow page";
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(driver.Wait(60000));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "complete already: no wait";
    });
}

TEST_F(BrowserDriverTest, QuitFlagEndsAWaitInProgress)
{
    OnWorker([this](CBrowserDriver& driver) {
        ASSERT_TRUE(driver.Create(false));
        driver.Navigate(s_engine->Url("/search?q=hang&start=0"));
        // The flag is up before the wait begins, and the limit of 0 gives it no other end. It
        // stays up while OnWorker calls Quit(), which therefore has to work with the flag raised.
        m_quit = true;
        EXPECT_FALSE(driver.Wait(0));
    });
}

// A connection that ends between two chunks of a page ends its load as a
// complete one, status 200 and all: only the page's source tells that its
// end never came.
TEST_F(BrowserDriverTest, APageCutOffLoadsAsCompleteAndItsSourceTellsIt)
{
    SerpTable shortHang;
    // Ends a hanging page's connection after 300 ms. The suite's engine keeps its own limit, so a
    // second engine is needed. It is declared outside the worker's body and outlives the driver
    // that loads from it.
    shortHang.hangLimit = 300ms;
    CSearchEngine hanging(shortHang);
    ASSERT_TRUE(hanging.Start());
    OnWorker([&hanging](CBrowserDriver& driver) {
        ASSERT_TRUE(driver.Create(false));
        // The answer has three values: empty without a document, true for a source that reached
        // its end, false for one that did not.
        EXPECT_EQ(driver.DocumentCameWhole(), std::nullopt) << "no document yet";
        driver.Navigate(s_engine->Url("/search?q=shoes&start=0"));
        ASSERT_TRUE(driver.Wait(30000));
        EXPECT_EQ(driver.DocumentCameWhole(), std::optional<bool>(true));

        // Its results came, its links to further pages did not.
        driver.Navigate(s_engine->Url("/search?q=cut&start=0"));
        ASSERT_TRUE(driver.Wait(30000));
        // State and status are the same as for a whole page, and all ten results are there. A
        // caller that looks at these alone would take the missing paging links for the last result
        // page.
        EXPECT_EQ(driver.LastLoad().eState, CLoadReport::EState::Loaded);
        EXPECT_EQ(driver.LastLoad().nHttpStatus, 200);
        ASSERT_TRUE(driver.RefreshDocument());
        EXPECT_EQ(driver.GetCount(), 10);
        EXPECT_EQ(driver.DocumentCameWhole(), std::optional<bool>(false));

        // A hanging page whose connection ends after its limit.
        driver.Navigate(hanging.Url("/search?q=hang&start=0"));
        ASSERT_TRUE(driver.Wait(30000));
        EXPECT_EQ(driver.LastLoad().eState, CLoadReport::EState::Loaded);
        EXPECT_EQ(driver.DocumentCameWhole(), std::optional<bool>(false));

        // A page read once ready, the rest of its load stopped, came whole.
        driver.Navigate(s_engine->Url("/search?q=shoes&start=10"));
        // Ready as soon as parsing is over. The end of the source has come by then, so stopping
        // what is left of the load must not make the page look cut off.
        ASSERT_TRUE(driver.WaitReady(30000, "document.readyState === 'loading' ? '0' : '1'"));
        EXPECT_EQ(driver.DocumentCameWhole(), std::optional<bool>(true));
    });
}

TEST_F(BrowserDriverTest, RefusedConnectionCompletesWithoutLinks)
{
    OnWorker([](CBrowserDriver& driver) {
        ASSERT_TRUE(driver.Create(false));
        // First a page with links: they must not survive the failed load.
        driver.Navigate(s_engine->Url("/frames"));
        ASSERT_TRUE(driver.Wait(30000));
        EXPECT_EQ(driver.LastLoad().eState, CLoadReport::EState::Loaded);
        EXPECT_EQ(driver.LastLoad().nHttpStatus, 200);
        CSearchEngine closed;
        // Started and stopped again just to get an address on which nothing listens any more, so
        // that the connection is refused at once instead of timing out.
        ASSERT_TRUE(closed.Start());
        const std::string deadUrl = closed.Url("/search?q=x&start=0");
        closed.Stop();
        driver.Navigate(deadUrl);
        // True means that the load came to an end, not that it went well; LastLoad() tells the two
        // apart. No server answered, so the status below is 0.
        EXPECT_TRUE(driver.Wait(30000));
        EXPECT_EQ(driver.LastLoad().eState, CLoadReport::EState::Failed) << "told apart from a page";
        EXPECT_EQ(driver.LastLoad().nHttpStatus, 0);
        // Succeeds on a failed load and finds nothing. It must still be called, since it is what
        // replaces the links of the page before.
        ASSERT_TRUE(driver.RefreshDocument());
        EXPECT_EQ(driver.GetCount(), 0);
        std::vector<std::string> links;
        EXPECT_TRUE(driver.AppendFrameLinks(links));
        EXPECT_TRUE(links.empty());
        EXPECT_EQ(driver.DocumentCameWhole(), std::nullopt) << "a failed load has no document to tell of";
    });
}

TEST_F(BrowserDriverTest, NoDocumentNoLinks)
{
    OnWorker([](CBrowserDriver& driver) {
        ASSERT_TRUE(driver.Create(false));
        EXPECT_FALSE(driver.RefreshDocument()) << "nothing loaded yet";
        EXPECT_EQ(driver.GetCount(), 0);
        // Filled beforehand to show that a failed call leaves the caller's vector as it was,
        // neither emptied nor added to.
        std::vector<std::string> links{"kept"};
        EXPECT_FALSE(driver.AppendFrameLinks(links));
        EXPECT_EQ(links, std::vector<std::string>{"kept"});

        driver.Navigate(s_engine->Url("/plain"));
        ASSERT_TRUE(driver.Wait(30000));
        ASSERT_TRUE(driver.RefreshDocument());
        std::string href = "unchanged";
        // The count itself is the first index out of range and -1 the last one below it. Both must
        // return false and leave the string alone.
        EXPECT_FALSE(driver.GetHref(driver.GetCount(), href));
        EXPECT_FALSE(driver.GetHref(-1, href));
        EXPECT_EQ(href, "unchanged");
        EXPECT_TRUE(driver.AppendFrameLinks(links)) << "no frames is no failure";
        EXPECT_EQ(links, std::vector<std::string>{"kept"});
    });
}

// Before Create the calls fall into two groups. Those that ask or look answer false or 0, while
// Navigate and Wait throw, because going on without a browser would make a page that was never
// loaded look like an empty one.
TEST_F(BrowserDriverTest, WithoutABrowserObject)
{
    OnWorker([](CBrowserDriver& driver) {
        EXPECT_FALSE(driver.IsValid());
        EXPECT_FALSE(driver.SetVisible(false));
        EXPECT_FALSE(driver.RefreshDocument());
        EXPECT_EQ(driver.GetCount(), 0);
        std::vector<std::string> links;
        EXPECT_FALSE(driver.AppendFrameLinks(links));
        EXPECT_FALSE(driver.FindLink(false, true, false, false, false, true, "", "", "", "*"));
        EXPECT_THROW(driver.Navigate(s_engine->Url("/plain")), CBrowserError);
        EXPECT_THROW(driver.Wait(100), CBrowserError);
        // Quit is harmless without a browser object and may be repeated: OnWorker calls it once
        // more after this.
        driver.Quit();
        EXPECT_FALSE(driver.IsValid());
    });
}

TEST_F(BrowserDriverTest, AKilledWebProcessFailsTheLoadAndTheNextOneWorks)
{
    OnWorker([](CBrowserDriver& driver) {
        ASSERT_TRUE(driver.Create(false));
        driver.Navigate(s_engine->Url("/search?q=hang&start=0"));
        // The short wait gives the page time to start in its web process, so that there is a
        // process to kill and a load still pending in it.
        EXPECT_FALSE(driver.Wait(500));
        EXPECT_EQ(driver.LastLoad().eState, CLoadReport::EState::Pending);
        // Takes in every web process of this program, as nothing here tells which one holds the
        // page. This is harmless because no other driver is alive during the test.
        const std::vector<pid_t> pids = WebProcesses();
        ASSERT_FALSE(pids.empty()) << "no web process found";
        for (pid_t pid : pids)
            ::kill(pid, SIGKILL);
        const auto start = std::chrono::steady_clock::now();
        // Returns false, unlike the wait for a refused connection, which returns true. The state
        // Crashed, not the return value, tells this end from a time-out.
        EXPECT_FALSE(driver.Wait(60000));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << "the load fails at once, not at the time-out";
        EXPECT_EQ(driver.LastLoad().eState, CLoadReport::EState::Crashed);

        // The driver is used again without a new Create: the window outlives its web process, and
        // the next load gets a new one.
        driver.Navigate(s_engine->Url("/frames"));
        ASSERT_TRUE(driver.Wait(30000));
        ASSERT_TRUE(driver.RefreshDocument());
        EXPECT_EQ(driver.GetCount(), 3);
    });
}

// Browser objects share one web process, yet each keeps its own page; when
// the window of the object the others were related to is closed by the
// user, new objects still work.
// The pool's size for one test, the program's own choice again after it.
class CWebProcessPool
{
public:
    // Takes effect for browser objects made later, so it has to stand before the first Create of a
    // test.
    explicit CWebProcessPool(int processes)
    {
        CBrowserTuning tuning;
        tuning.nWebProcesses = processes;
        SetBrowserTuning(tuning);
    }
    // Sets the defaults, not the values found by the constructor, so two of these objects must not
    // be nested: the inner one would end the outer one's choice as well.
    ~CWebProcessPool() { SetBrowserTuning(CBrowserTuning()); }
};

TEST_F(BrowserDriverTest, BrowserObjectsShareAWebProcessAndKeepTheirOwnPages)
{
    CWebProcessPool pool(1);
    OnWorker([this](CBrowserDriver& first) {
        CBrowserDriver second(&m_quit), third(&m_quit);
        ASSERT_TRUE(first.Create(false));
        ASSERT_TRUE(second.Create(false));
        ASSERT_TRUE(third.Create(true));
        // All three loads are started before the first is waited for, so they overlap in the
        // shared process. Pages that got mixed up would show in the counts and links below.
        first.Navigate(s_engine->Url("/frames"));
        second.Navigate(s_engine->Url("/search?q=shoes&start=0"));
        third.Navigate(s_engine->Url("/plain"));
        for (CBrowserDriver* driver : {&first, &second, &third})
        {
            ASSERT_TRUE(driver->Wait(30000));
            ASSERT_TRUE(driver->RefreshDocument());
        }
        EXPECT_EQ(first.GetCount(), 3);
        ASSERT_GE(second.GetCount(), 10);
        EXPECT_EQ(Links(second)[2], "http://myshop.example/shoes");
        const std::vector<pid_t> processes = WebProcesses();
        // Earlier tests' processes may still be on their way out.
        EXPECT_GE(processes.size(), 1u);
        EXPECT_LE(processes.size(), 2u) << "three browser objects, one web process";

        // Closes the window of the object made first, the one the others were related to. What
        // follows checks both sides: a new object can be made, and an older one can still load.
        Access::CloseWindowAsUser(first);
        CBrowserDriver fourth(&m_quit);
        ASSERT_TRUE(fourth.Create(false));
        fourth.Navigate(s_engine->Url("/frames"));
        ASSERT_TRUE(fourth.Wait(30000));
        ASSERT_TRUE(fourth.RefreshDocument());
        EXPECT_EQ(fourth.GetCount(), 3);
        second.Navigate(s_engine->Url("/frames"));
        ASSERT_TRUE(second.Wait(30000));
        ASSERT_TRUE(second.RefreshDocument());
        EXPECT_EQ(second.GetCount(), 3);
        for (CBrowserDriver* driver : {&second, &third, &fourth})
            driver->Quit();
    });
}

// With a pool of two, browser objects are spread over two web processes
// in turn, and each keeps its own page.
TEST_F(BrowserDriverTest, APoolOfTwoSpreadsBrowserObjectsOverTwoWebProcesses)
{
    CWebProcessPool pool(2);
    EXPECT_EQ(WebProcessPoolSize(), 2);
    // The processes of earlier tests' objects gone first, as far as they go.
    WaitFor([] { return WebProcesses().empty(); }, 10s);
    OnWorker([this](CBrowserDriver& first) {
        CBrowserDriver second(&m_quit), third(&m_quit), fourth(&m_quit);
        std::vector<CBrowserDriver*> drivers = {&first, &second, &third, &fourth};
        for (CBrowserDriver* driver : drivers)
            ASSERT_TRUE(driver->Create(false));
        // Drivers 0 and 2 load the page with frames, drivers 1 and 3 the results. Neighbours thus
        // have different pages, and one that showed another's page would fail its check below.
        for (size_t n = 0; n < drivers.size(); ++n)
            drivers[n]->Navigate(s_engine->Url(n % 2 == 0 ? "/frames" : "/search?q=shoes&start=0"));
        for (size_t n = 0; n < drivers.size(); ++n)
        {
            ASSERT_TRUE(drivers[n]->Wait(30000));
            ASSERT_TRUE(drivers[n]->RefreshDocument());
            if (n % 2 == 0)
                EXPECT_EQ(drivers[n]->GetCount(), 3) << n;
            else
                EXPECT_EQ(Links(*drivers[n])[2], "http://myshop.example/shoes") << n;
        }
        const std::vector<pid_t> processes = WebProcesses();
        EXPECT_GE(processes.size(), 2u) << "four browser objects, a pool of two";
        // An earlier test's process may still be on its way out.
        EXPECT_LE(processes.size(), 3u) << "four browser objects, a pool of two";
        for (CBrowserDriver* driver : {&second, &third, &fourth})
            driver->Quit();
    });
}

TEST(WebProcessPoolSizeTest, OnePerUsableCoreAtMostFour)
{
    // Counts the cores this process may run on, which a container or taskset can make fewer than
    // the machine has. With 1 core the pool is 1, with 3 it is 3, with 8 it is 4.
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
    EXPECT_EQ(WebProcessPoolSize(), std::clamp(CPU_COUNT(&set), 1, 4));
    CBrowserTuning alone;
    alone.bShareWebProcess = false;
    SetBrowserTuning(alone);
    EXPECT_EQ(WebProcessPoolSize(), 0) << "no sharing, no pool";
    // The tuning outlives the test, so without this line later tests would run with no shared
    // process.
    SetBrowserTuning(CBrowserTuning());
}

// The hit in its shown window: its result's block outlined and within the
// window's view once the window has its size, also when the window is
// sized again after, and the link focused.
TEST_F(BrowserDriverTest, AShownLinkIsScrolledIntoViewOutlinedAndFocused)
{
    SerpTable table;
    // Place 10 of the first page, with the extras above and around it, puts the hit below the
    // first screen. A hit near the top would be in view without any scrolling.
    table.hits.push_back({"far", 1, 10, "http://myshop.example/far"});
    table.extras = true; // a page of a real one's length: the hit far below the top
    CSearchEngine engine(table);
    ASSERT_TRUE(engine.Start());
    OnWorker([&engine](CBrowserDriver& driver) {
        // Where the block stands in the view, and how it is marked.
        const std::string look = R"JS((function () {
  var link = null, all = document.querySelectorAll('a[href]');
  for (var i = 0; i < all.length; i++) if (all[i].href === 'http://myshop.example/far') { link = all[i]; break; }
  var marked = document.querySelectorAll('[style*="outline"]');
  var block = marked.length === 1 ? marked[0] : null;
  var r = block ? block.getBoundingClientRect() : null;
  return JSON.stringify({marked: marked.length, holds: !!(block && link && block.contains(link)),
    outline: block ? block.style.outlineStyle : '', top: r ? r.top : -1, bottom: r ? r.bottom : -1,
    height: window.innerHeight, scrolled: window.scrollY, focused: document.activeElement === link});
})())JS";
        // Fills `seen` and tells whether the whole block lies between 0 and the inner height. Text
        // that cannot be parsed gives no object, since exceptions are switched off, and a missing
        // block gives a top of -1; both count as not in view.
        auto inView = [&](nlohmann::json& seen) {
            seen = nlohmann::json::parse(Access::Evaluate(driver, look).value_or("null"), nullptr, false);
            return seen.is_object() && seen["top"].get<double>() >= 0 &&
                   seen["bottom"].get<double>() <= seen["height"].get<double>();
        };

        ASSERT_TRUE(driver.Create(false));
        driver.Navigate(engine.Url("/search?q=far&start=0"));
        ASSERT_TRUE(driver.Wait(30000));
        // The window was made hidden, so ShowLink has to show it as well. The place is checked
        // once, without polling: the block must be in view when the call returns.
        ASSERT_TRUE(driver.ShowLink("http://myshop.example/far"));
        EXPECT_TRUE(Access::IsShown(driver));
        nlohmann::json seen;
        EXPECT_TRUE(inView(seen)) << seen.dump();
        // The lines below read fields by name, which nlohmann's operator[] does not allow on a
        // value that is neither an object nor null.
        ASSERT_TRUE(seen.is_object());
        EXPECT_EQ(seen["marked"], 1) << "one element outlined";
        EXPECT_TRUE(seen["holds"].get<bool>()) << "the block of the hit's result";
        EXPECT_EQ(seen["outline"], "solid");
        EXPECT_GT(seen["scrolled"].get<double>(), 0) << "the hit stands below the page's first screen";
        EXPECT_TRUE(seen["focused"].get<bool>());

        // A window sized anew (a window manager's, the user's): in view again.
        const double shownHeight = seen["height"].get<double>();
        // The page must be taller than the new size, or the loop below would be satisfied by the
        // old one and prove nothing.
        ASSERT_GT(shownHeight, 360);
        Access::Resize(driver, wxSize(700, 360));
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // The call to inView stands first because it refreshes `seen`; the height is read from
        // that same look. Polling is needed as the new size reaches the page some time after
        // SetSize returns. The 360 covers the whole window with its frame, so the page gets at
        // most that.
        while (!(inView(seen) && seen["height"].get<double>() <= 360) && std::chrono::steady_clock::now() < deadline)
            sched_yield();
        EXPECT_LE(seen["height"].get<double>(), 360) << "the page has the new size";
        EXPECT_TRUE(inView(seen)) << seen.dump();

        EXPECT_FALSE(driver.ShowLink("http://nowhere.example/")) << "no such link";
    });
}

// The places of the browser windows on a screen's free area.
struct PlaceCase
{
    const char* name;
    wxRect area;
    wxSize size;
    // Counts from 0.
    int place;
    wxRect expected;
};

void PrintTo(const PlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class BrowserPlaceTest : public ::testing::TestWithParam<PlaceCase>
{
};

TEST_P(BrowserPlaceTest, StandsWhollyOnTheAreaAtItsPlace)
{
    const PlaceCase& c = GetParam();
    // The place moves the window down and right by up to 32 pixels a step. Where nine such steps
    // do not fit, the room left over is divided by nine instead, for each direction on its own.
    const wxRect rect = BrowserPlaceOn(c.area, c.size, c.place);
    EXPECT_EQ(rect, c.expected);
    EXPECT_TRUE(c.area.Contains(rect)) << "wholly on the screen";
}

// Place 3 gives 3 * 32 = 96, and place 12 counts as 9, giving 288. On the small screen 1280 - 1024
// = 256 pixels are free across, less than 288, so place 9 ends at 256; downwards 232 are free, and
// 24 + 232 is 256 too. For the window cut to a height of 1000, place 5 gives 258 * 5 / 9 = 143
// across and no room down. On the second screen place 2 gives 1920 + 64 across and 124 * 2 / 9 =
// 27 down.
INSTANTIATE_TEST_SUITE_P(
    Places, BrowserPlaceTest,
    ::testing::Values(
        PlaceCase{"FirstAtTheCorner", {0, 0, 1920, 1080}, {1024, 768}, 0, {0, 0, 1024, 768}},
        PlaceCase{"EachStepDownAndRight", {0, 0, 1920, 1080}, {1024, 768}, 3, {96, 96, 1024, 768}},
        PlaceCase{"LastOfTen", {0, 0, 1920, 1080}, {1024, 768}, 9, {288, 288, 1024, 768}},
        // 1280 x 1024 less a panel: the steps shrink to the room there is.
        PlaceCase{"CloserOnASmallScreen", {0, 24, 1280, 1000}, {1024, 768}, 9, {256, 256, 1024, 768}},
        // Taller than the screen (1000 pixels): as high as it is, at its top.
        PlaceCase{"ShrunkToFit", {0, 0, 1280, 1000}, {1022, 1100}, 5, {143, 0, 1022, 1000}},
        PlaceCase{"OnASecondScreen", {1920, 0, 1280, 1024}, {390, 900}, 2, {1984, 27, 390, 900}},
        PlaceCase{"PlacesBeyondTenAsTheLast", {0, 0, 1920, 1080}, {1024, 768}, 12, {288, 288, 1024, 768}}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

TEST_F(BrowserDriverTest, TitleNamesTheWindow)
{
    OnWorker([](CBrowserDriver& driver) {
        // Without a window this does nothing, whereas Navigate throws: a missing title costs no
        // result.
        EXPECT_NO_THROW(driver.SetTitle("no window yet"));
        ASSERT_TRUE(driver.Create(false));
        driver.SetTitle("Trevano - rote Schuhe - Seite 3");
        // Searches all top-level windows of wx for the title, on the GUI thread that owns their
        // list. The cast skips windows that are not frames, such as dialogs.
        const bool titled = CallOnGuiThread([] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* frame = dynamic_cast<wxFrame*>(window);
                    frame != nullptr && frame->GetTitle().utf8_string() == "Trevano - rote Schuhe - Seite 3")
                    return true;
            return false;
        });
        EXPECT_TRUE(titled);
    });
}

TEST_F(BrowserDriverTest, AWindowClosedByTheUserIsMadeAnew)
{
    OnWorker([](CBrowserDriver& driver) {
        ASSERT_TRUE(driver.Create(true));
        EXPECT_TRUE(Access::IsShown(driver));
        Access::CloseWindowAsUser(driver);
        // Even a call to hide reports the closed window, so a caller can use it to find out
        // whether the window is still there.
        EXPECT_FALSE(driver.SetVisible(false)) << "the probe fails";
        // Does not throw here, unlike on a driver that never had a browser object. The loss shows
        // in the wait and the refresh, which both return false.
        driver.Navigate(s_engine->Url("/plain"));
        EXPECT_FALSE(driver.Wait(300));
        EXPECT_FALSE(driver.RefreshDocument());

        // Create on the same driver makes a new window, hidden this time, and the driver then
        // works as before.
        ASSERT_TRUE(driver.Create(false));
        EXPECT_FALSE(Access::IsShown(driver));
        driver.Navigate(s_engine->Url("/frames"));
        ASSERT_TRUE(driver.Wait(30000));
        ASSERT_TRUE(driver.RefreshDocument());
        EXPECT_EQ(driver.GetCount(), 3);
        // Connected before the window is shown. Later, the map event might already have passed,
        // and the wait below would run to its full 10 seconds and fail.
        const auto mapped = Access::WatchMapEvent(driver);
        EXPECT_TRUE(driver.SetVisible(true));
        EXPECT_TRUE(Access::IsShown(driver));
        EXPECT_TRUE(Access::WaitForFlag(*mapped, 10s));
        EXPECT_TRUE(driver.SetVisible(false));
        EXPECT_FALSE(Access::IsShown(driver));
    });
}

struct FindCase
{
    const char* what;
    // Which fields of an anchor are compared. With none of them set nothing can match, and the
    // search must return false.
    bool byName, byText, byTitle, byHref;
    const char* pattern; // used for every field asked for
    bool found;
    const char* focusedHref; // document.activeElement afterwards
};

void PrintTo(const FindCase& c, std::ostream* os)
{
    *os << c.what;
}

class FindLinkTest : public BrowserDriverTest, public ::testing::WithParamInterface<FindCase>
{
};

TEST_P(FindLinkTest, FocusesTheFirstMatchingAnchor)
{
    const FindCase& c = GetParam();
    OnWorker([&](CBrowserDriver& driver) {
        ASSERT_TRUE(driver.Create(false));
        driver.Navigate(s_engine->Url("/anchors"));
        ASSERT_TRUE(driver.Wait(30000));
        EXPECT_EQ(driver.FindLink(false, true, c.byName, c.byText, c.byTitle, c.byHref, c.pattern, c.pattern,
                                  c.pattern, c.pattern),
                  c.found);
        // With no link focused the active element is usually the body, which has no address, so
        // the script gives an empty string. That is what the cases without a match expect.
        const std::optional<std::string> focused =
            Access::Evaluate(driver, "(function () { var e = document.activeElement; "
                                     "return e && e.href ? String(e.href) : ''; })()");
        ASSERT_TRUE(focused.has_value());
        EXPECT_EQ(*focused, c.focusedHref);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindLinkTest,
    ::testing::Values(
        FindCase{"first of two matching addresses", false, false, false, true, "http://target.example/*", true,
                 "http://target.example/a"},
        FindCase{"address that only the second has", false, false, false, true, "http://target.example/b", true,
                 "http://target.example/b"},
        FindCase{"name without case", true, false, false, false, "FIRST", true, "http://target.example/a"},
        FindCase{"text", false, true, false, false, "second", true, "http://target.example/b"},
        FindCase{"title", false, false, true, false, "title a", true, "http://target.example/a"},
        FindCase{"nothing asked for", false, false, false, false, "", false, ""},
        FindCase{"no match", true, true, true, true, "nowhere", false, ""}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(BrowserDriverTest, FindLinkOnAPageWithoutAnchors)
{
    OnWorker([](CBrowserDriver& driver) {
        ASSERT_TRUE(driver.Create(false));
        driver.Navigate(s_engine->Url("/plain"));
        ASSERT_TRUE(driver.Wait(30000));
        // All four fields are asked for, but the page has no anchor to compare them with, so the
        // result is false and not an error.
        EXPECT_FALSE(driver.FindLink(false, true, true, true, true, true, "", "", "", ""));
    });
}


// A page script handed to RefreshDocument answers on the same document as
// the links; one that throws or gives no string leaves no answer, never the
// links.
struct PageScriptCase
{
    const char* what;
    const char* script;
    // Empty where the script leaves no answer.
    std::optional<std::string> answer;
};

class PageScriptTest : public BrowserDriverTest, public ::testing::WithParamInterface<PageScriptCase>
{
};

TEST_P(PageScriptTest, AnswersBesideTheLinks)
{
    const PageScriptCase& c = GetParam();
    OnWorker([&](CBrowserDriver& driver) {
        ASSERT_TRUE(driver.Create(false));
        driver.Navigate(s_engine->Url("/frames"));
        ASSERT_TRUE(driver.Wait(30000));
        // Succeeds in every case, also when the script throws: a bad script costs its own answer,
        // and the three links are still read.
        ASSERT_TRUE(driver.RefreshDocument(c.script));
        EXPECT_EQ(driver.GetCount(), 3);
        EXPECT_EQ(driver.PageAnswer(), c.answer);
        // A refresh without a script forgets the answer.
        ASSERT_TRUE(driver.RefreshDocument());
        EXPECT_EQ(driver.PageAnswer(), std::nullopt);
    });
}

// The first script counts the links itself and must get the 3 that GetCount() gives. The number 42
// is not turned into text: a script has to return a string, as the first does with String() and
// the second with JSON.stringify.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageScriptTest,
    ::testing::Values(PageScriptCase{"reads the same document", "String(document.links.length)", "3"},
                      PageScriptCase{"a function's answer", "(function () { return JSON.stringify({a: 1}); })()",
                                     R"({"a":1})"},
                      PageScriptCase{"throws", "(function () { throw new Error('no'); })()", std::nullopt},
                      PageScriptCase{"no string", "42", std::nullopt},
                      PageScriptCase{"none given", "", std::nullopt}),
    [](const ::testing::TestParamInfo<PageScriptCase>& info) { return "Case" + std::to_string(info.index); });
} // namespace
