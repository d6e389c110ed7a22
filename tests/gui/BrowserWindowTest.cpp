// The browser windows as a user meets them on a desktop (under a window
// manager, with-xvfb.sh --window-manager): a page that needs the user and
// the hits open in front of the modal main dialog, wholly on its screen,
// each keyword's window at a place of its own; a window put behind another
// comes in front again when asked to.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "BrowserDriver.h"
#include "BrowserSession.h"
#include "DesktopWindows.h"
#include "ModalAnswerer.h"
#include "RunFixture.h"
#include "WorkerThread.h"

// Last: Xlib's macros (None, Bool) would rename the names above.
#include <X11/Xlib.h>

namespace
{
using namespace std::chrono_literals;

// A window of another program (an X connection of its own, so that the
// window manager takes it for another application), activated as a user
// activates a window: through the window manager, as a task bar asks.
class COtherProgramWindow
{
public:
    explicit COtherProgramWindow(const wxRect& area)
        : m_display(XOpenDisplay(nullptr))
    {
        if (m_display == nullptr)
            return;
        const Window root = DefaultRootWindow(m_display);
        m_window = XCreateSimpleWindow(m_display, root, area.x, area.y, static_cast<unsigned>(area.width),
                                       static_cast<unsigned>(area.height), 0, 0, 0);
        XMapRaised(m_display, m_window);
        XSync(m_display, False);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = m_window;
        event.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // from a pager: the user's own choice
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(m_display, False);
    }
    ~COtherProgramWindow()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    COtherProgramWindow(const COtherProgramWindow&) = delete;
    COtherProgramWindow& operator=(const COtherProgramWindow&) = delete;

    bool IsOpen() const { return m_window != 0; }
    unsigned long Id() const { return m_window; }

private:
    Display* m_display;
    Window m_window = 0;
};

class BrowserWindowTest : public RunTest
{
protected:
    void SetUp() override
    {
        RunTest::SetUp();
        ASSERT_TRUE(UnderWindowManager()) << "these tests run under a window manager (with-xvfb.sh --window-manager)";
    }

    // A browser window stands in front of the dialog, framed wholly on the
    // dialog's screen, and the pointer at its middle reaches its page.
    // `reached`: whether the pointer at its middle must reach its page
    // (where a page's button is): not for windows of a cascade, which the
    // windows of later slots may cover.
    static void ExpectInFrontAndOnScreen(wxFrame* browser, wxWindow* dialog, const std::string& what,
                                         bool reached = true)
    {
        EXPECT_TRUE(WaitFor([&] { return IsStackedAbove(browser, dialog); }, 20s)) << what << ": behind the dialog";
        EXPECT_TRUE(WaitFor([&] { return !FrameOnScreen(browser).IsEmpty(); }, 20s)) << what << ": not mapped";
        const wxRect frame = FrameOnScreen(browser);
        const wxRect area = wxDisplay(dialog).GetGeometry();
        EXPECT_FALSE(frame.IsEmpty()) << what;
        EXPECT_TRUE(area.Contains(frame)) << what << ": " << frame.x << "," << frame.y << " " << frame.width
                                          << "x" << frame.height << " off the screen " << area.width << "x"
                                          << area.height;
        if (!reached)
            return;
        const wxSize client = browser->GetClientSize();
        const wxPoint at = browser->ClientToScreen(wxPoint(client.x / 2, client.y / 2));
        EXPECT_EQ(ClientAt(at), NativeWindowOf(browser)) << what << ": its page is covered at " << at.x << "," << at.y;
    }

    // The shown browser windows by the keyword their title names.
    static std::map<std::string, wxFrame*> ShownByKeyword()
    {
        std::map<std::string, wxFrame*> shown;
        for (wxFrame* frame : ShownBrowsers())
        {
            const std::string title = frame->GetTitle().utf8_string(); // "Trevano - KEYWORD - ..."
            const std::size_t from = title.find(" - ");
            const std::size_t to = title.rfind(" - ");
            if (from != std::string::npos && to > from)
                shown[title.substr(from + 3, to - from - 3)] = frame;
        }
        return shown;
    }
};

TEST_F(BrowserWindowTest, APageForTheUserAndTheHitsOpenInFrontOfTheModalDialogAtTheirSlotsPlaces)
{
    m_engine->RequireConsent(true);
    CModalAnswerer answerer(CModalAnswerer::AnswerBoxesWithOk);
    bool checked = false;
    RunModal(
        [&] {
            Type(IDC_DOMAIN, DOMAIN);
            Keywords({"shoes", "red shoes", "hats"});
            PressStart();
            wxFrame* consent = nullptr;
            ASSERT_TRUE(WaitFor(
                [&] {
                    for (wxFrame* frame : ShownBrowsers())
                        if (BrowserAddress(frame).find("/consent") != std::string::npos)
                            consent = frame;
                    return consent != nullptr;
                },
                60s))
                << "no consent page was shown";
            ExpectInFrontAndOnScreen(consent, m_dlg, "the consent window");

            // The user's click reaches its button.
            wxUIActionSimulator sim;
            for (int attempt = 0; attempt < 10 && m_engine->RequestCount("/consent/save") == 0; ++attempt)
            {
                if (!consent->IsShown() || BrowserAddress(consent).find("/consent") == std::string::npos)
                    break;
                const wxRect client = consent->GetScreenRect();
                sim.MouseMove(client.GetPosition() + client.GetSize() / 2);
                sim.MouseClick();
                WaitFor([&] { return m_engine->RequestCount("/consent/save") > 0; }, 3s);
            }
            ASSERT_TRUE(WaitFor([&] { return m_engine->RequestCount("/consent/save") > 0; }, 10s))
                << "the click did not reach the page";
            ASSERT_TRUE(WaitFor([this] { return !m_dlg->m_bRunning; }, 120s)) << "the run did not end";

            // A hit window per keyword, in front, each at its slot's place.
            std::map<std::string, wxFrame*> hits;
            ASSERT_TRUE(WaitFor([&] { return (hits = ShownByKeyword()).size() == 3; }, 20s));
            const wxRect area = wxDisplay(m_dlg).GetClientArea();
            int slot = 0;
            for (const char* keyword : {"shoes", "red shoes", "hats"})
            {
                wxFrame* hit = hits[keyword];
                ASSERT_NE(hit, nullptr) << keyword;
                ExpectInFrontAndOnScreen(hit, m_dlg, keyword, false);
                const wxRect place = BrowserPlaceOn(area, hit->GetSize(), slot++);
                const wxRect frame = FrameOnScreen(hit);
                // The window manager's frame may stand a few pixels off.
                EXPECT_NEAR(frame.x, place.x, 8) << keyword;
                EXPECT_NEAR(frame.y, place.y, 8) << keyword;
            }
            checked = true;
            m_dlg->Close();
        },
        240000);
    EXPECT_TRUE(checked);
}

// The window that waits for the user, put behind another by the user, comes
// in front again through the function the run hands out for it.
TEST_F(BrowserWindowTest, AWindowPutBehindComesInFrontAgain)
{
    auto* main = new wxDialog(nullptr, wxID_ANY, "main", wxPoint(40, 40), wxSize(500, 400));
    wxTheApp->SetTopWindow(main);
    main->Show();
    ASSERT_TRUE(WaitFor([&] { return !FrameOnScreen(main).IsEmpty(); }, 30s)) << "the dialog was not mapped";
    std::atomic<int> step{0};
    std::function<void()> forward;
    std::atomic<bool> quit{false};
    std::promise<void> done;
    CWorkerThread worker([&] {
        CBrowserDriver driver(&quit);
        if (driver.Create(false))
        {
            driver.SetPlace(4);
            driver.Navigate(m_engine->Url("/search?q=shoes&start=0"));
            driver.Wait(30000);
            driver.SetVisible(true);
            forward = driver.Forwarder();
        }
        step = 1;
        // Open until the test is done with the window.
        done.get_future().wait_for(120s);
        driver.Quit();
        return 0u;
    });
    ASSERT_TRUE(WaitFor([&] { return step.load() == 1; }, 60s));
    ASSERT_TRUE(forward);
    std::vector<wxFrame*> shown = ShownBrowsers();
    ASSERT_EQ(shown.size(), 1u);
    wxFrame* browser = shown[0];
    ExpectInFrontAndOnScreen(browser, main, "the browser window");

    // Another program's window over it, as the user activates one.
    COtherProgramWindow other(wxDisplay(main).GetClientArea());
    ASSERT_TRUE(other.IsOpen());
    auto otherAbove = [&] {
        const std::vector<unsigned long> order = StackingOrder();
        const auto at = [&](unsigned long window) { return std::find(order.begin(), order.end(), window); };
        return at(other.Id()) != order.end() && at(NativeWindowOf(browser)) < at(other.Id());
    };
    ASSERT_TRUE(WaitFor(otherAbove, 20s)) << "the other window did not come above";

    forward();
    EXPECT_TRUE(WaitFor([&] { return !otherAbove(); }, 20s)) << "still behind the other window";

    done.set_value();
    EXPECT_TRUE(WaitFor([&] { return worker.HasEnded(); }, 60s));
    // The window is gone: the function does nothing.
    forward();
    wxTheApp->SetTopWindow(nullptr);
    main->Destroy();
    wxYield();
}
} // namespace
