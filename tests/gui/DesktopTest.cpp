// The program as a user sees it on a desktop: under a window manager
// (with-xvfb.sh --window-manager), what is stacked above what, what stands
// on the screen, and what appears when the pointer rests on it.
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "DesktopWindows.h"
#include "DialogFixture.h"
#include "Resources.h"
#include "RunFixture.h"
#include "SearchRun.h"
#include "WorkerThread.h"

namespace
{
using namespace std::chrono_literals;

// Fixture for the tests that need the opened dialog and a pointer but no search run; the runs have
// a fixture of their own further down.
class DesktopTest : public DialogTest
{
protected:
    // A fatal failure in SetUp() makes gtest skip the test body, so without a window manager no
    // test here goes on to wait for a frame that would not come.
    void SetUp() override
    {
        DialogTest::SetUp();
        ASSERT_TRUE(UnderWindowManager()) << "these tests run under a window manager (with-xvfb.sh --window-manager)";
    }

    // Shown, mapped and given its place by the window manager.
    CPositionDlg& OpenOnScreen()
    {
        CPositionDlg& dlg = Open();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return the dialog. After a timeout the test therefore goes on with an empty frame
        // rectangle.
        EXPECT_TRUE(WaitFor([&] { return !FrameOnScreen(&dlg).IsEmpty(); }, 30s)) << "the dialog was not mapped";
        return dlg;
    }

    // Rests the pointer on the middle of a window, as a user does.
    static void RestPointerOn(wxWindow* window)
    {
        wxUIActionSimulator pointer;
        // Screen coordinates, since the simulator moves the pointer on the screen and not within a
        // window.
        const wxRect rect = window->GetScreenRect();
        // In from outside the window: GTK shows a tooltip after motion in it.
        pointer.MouseMove(rect.GetLeft() - 20, rect.GetTop() - 20);
        // Lets GTK handle the first position before the second is sent, so that the second arrives
        // as motion into the window.
        wxYield();
        pointer.MouseMove(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2);
        wxYield();
    }
};

// As a worker reports it.
void Report(const std::shared_ptr<IRunEvents>& events, const CSlotResult& result)
{
    // The report comes from a thread that is not the GUI thread. It has ended when this returns,
    // but the label may not have changed yet, so the caller has to wait for the label itself.
    CWorkerThread worker([&] {
        events->OnSlotResult(result);
        return 0u;
    });
    // A failure here returns from Report() only; the calling test goes on and then fails at its
    // own wait.
    ASSERT_TRUE(worker.WaitFor(30s));
}

TEST_F(DesktopTest, TheDialogIsFramedAndEntirelyOnTheScreen)
{
    CPositionDlg& dlg = OpenOnScreen();
    const wxRect frame = FrameOnScreen(&dlg);
    // ScreenSize() gives only an extent, so the rectangle starts at the screen's origin 0,0.
    const wxRect screen(wxPoint(0, 0), ScreenSize());
    EXPECT_TRUE(screen.Contains(frame)) << "frame " << frame.x << "," << frame.y << " " << frame.width << "x"
                                        << frame.height << " on a screen of " << screen.width << "x" << screen.height;
    // The frame's height takes in the decoration and the client height does not. Equal heights
    // would mean that the window manager has put nothing around the dialog.
    EXPECT_GT(frame.height, dlg.GetClientSize().y) << "the window manager gave the dialog no title bar";
}

// What the tests below rely on: a tooltip GTK shows is found.
TEST_F(DesktopTest, AButtonsTooltipIsSeenWhenThePointerRestsOnIt)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Tooltip", wxPoint(100, 100), wxSize(300, 200));
    auto* button = new wxButton(frame, wxID_ANY, "Button", wxPoint(50, 50), wxSize(120, 40));
    button->SetToolTip("A button's tooltip");
    frame->Show();
    ASSERT_TRUE(WaitFor([&] { return !FrameOnScreen(frame).IsEmpty(); }, 30s));
    RestPointerOn(button);
    // An empty optional differs from the expected one, so the wait goes on while no tooltip is
    // shown.
    EXPECT_TRUE(WaitFor([] { return ShownTooltip() == std::optional<std::string>("A button's tooltip"); }, 20s));
    frame->Destroy();
}


TEST_F(DesktopTest, AResultsTooltipAppearsWhenThePointerRestsOnIt)
{
    CPositionDlg& dlg = OpenOnScreen();
    // The 3 is the slot, counted from 0, so the answer belongs to the label IDC_RESULT_FIRST + 3.
    Report(dlg.MakeRunEvents(), HitOnPage2(3));
    wxWindow* label = dlg.FindWindow(IDC_RESULT_FIRST + 3);
    // The text is set when the report reaches the GUI thread. Resting the pointer on the label
    // earlier would find it without a tooltip.
    ASSERT_TRUE(WaitFor([&] { return !label->GetToolTipText().empty(); }, 30s));
    // Taken from the label itself: this test is about the tooltip being shown, not about its
    // wording.
    const std::string expected = label->GetToolTipText().utf8_string();
    RestPointerOn(label);
    std::string shown = "(none)";
    const bool appeared = WaitFor(
        [&] {
            // The last tooltip seen is kept for the failure message, which so tells a wrong
            // tooltip from none at all.
            const std::optional<std::string> tooltip = ShownTooltip();
            if (tooltip)
                shown = *tooltip;
            return tooltip.has_value() && *tooltip == expected;
        },
        20s);
    EXPECT_TRUE(appeared) << "expected the tooltip \"" << expected << "\" / shown: " << shown;
}

// Whole runs against the local search engine, in the modal dialog as the
// program runs it, under the window manager.
class DesktopRunTest : public RunTest
{
protected:
    void SetUp() override
    {
        RunTest::SetUp();
        ASSERT_TRUE(UnderWindowManager()) << "these tests run under a window manager (with-xvfb.sh --window-manager)";
    }

    // The shown browser window whose address holds `path`, once there is one.
    static wxFrame* WaitForBrowserOn(const std::string& path)
    {
        // Stays null when the 60 s run out; the wait's own result is dropped, so callers have to
        // check the pointer. If several windows match, the last one listed is returned.
        wxFrame* shown = nullptr;
        WaitFor(
            [&] {
                // A window counts only once it also has a frame on the screen, so the caller can
                // measure it at once.
                for (wxFrame* frame : ShownBrowsers())
                    if (BrowserAddress(frame).find(path) != std::string::npos && !FrameOnScreen(frame).IsEmpty())
                        shown = frame;
                return shown != nullptr;
            },
            60s);
        return shown;
    }

    // For messages: a rectangle at 40,30 that is 500 wide and 400 high gives "500x400 at 40,30".
    static std::string Describe(const wxRect& rect)
    {
        return std::to_string(rect.width) + "x" + std::to_string(rect.height) + " at " + std::to_string(rect.x) +
               "," + std::to_string(rect.y);
    }
};

TEST_F(DesktopRunTest, AConsentPageComesInFrontOfTheDialogAndTakesTheClickWhereItIsSeen)
{
    m_engine->RequireConsent(true);
    // The steps run inside the modal loop and only note what they see. The checks follow after
    // RunModal(), so that a failed one cannot leave the steps before EndModal() is reached.
    bool above = false;
    bool onScreen = false;
    bool topmostAtItsMiddle = false;
    bool settled = false;
    bool ended = false;
    std::string where;
    const int result = RunModal(
        [&] {
            Type(IDC_DOMAIN, DOMAIN);
            Keywords({"shoes"});
            PressStart();
            wxFrame* consent = WaitForBrowserOn("/consent");
            if (consent == nullptr)
            {
                // Ends the modal loop with a result of its own, which the ASSERT_EQ on wxID_OK
                // below turns into the failure.
                m_dlg->EndModal(wxID_ABORT);
                return;
            }
            above = WaitFor([&] { return IsStackedAbove(consent, m_dlg); }, 30s);
            const wxRect frame = FrameOnScreen(consent);
            where = Describe(frame);
            onScreen = wxRect(wxPoint(0, 0), ScreenSize()).Contains(frame);
            // Where the user sees the page, the click reaches it: the page's
            // button covers the whole window.
            const wxPoint middle = consent->ClientToScreen(
                wxPoint(consent->GetClientSize().x / 2, consent->GetClientSize().y / 2));
            topmostAtItsMiddle = ClientAt(middle) == NativeWindowOf(consent);
            wxUIActionSimulator pointer;
            // Up to ten clicks, each given 3 s. The engine's count of requests for the save
            // address proves that a click reached the page, and the loop stops at the first one
            // counted.
            for (int attempt = 0; attempt < 10 && !settled; ++attempt)
            {
                pointer.MouseMove(middle);
                pointer.MouseClick();
                settled = WaitFor([&] { return m_engine->RequestCount("/consent/save") > 0; }, 3s);
            }
            ended = WaitFor([&] { return !m_dlg->m_bRunning; }, 120s);
            m_dlg->EndModal(wxID_OK);
        },
        240000);
    ASSERT_EQ(result, wxID_OK) << "no consent page was shown, or the run did not end";
    EXPECT_TRUE(above) << "the consent window is stacked below the dialog";
    EXPECT_TRUE(onScreen) << "the consent window stands at " << where;
    EXPECT_TRUE(topmostAtItsMiddle) << "another window covers the consent page's middle";
    EXPECT_TRUE(settled) << "the user's click did not reach the page's button";
    EXPECT_TRUE(ended);
    EXPECT_EQ(Result(0), "Gefunden auf Seite 1.");
}

TEST_F(DesktopRunTest, AHitsWindowComesInFrontOfTheDialogEntirelyOnTheScreen)
{
    bool above = false;
    bool onScreen = false;
    std::string where;
    const int result = RunModal(
        [&] {
            Type(IDC_DOMAIN, DOMAIN);
            Keywords({"red shoes"});
            PressStart();
            const bool ended = WaitFor([&] { return !m_dlg->m_bRunning; }, 120s);
            // "start=20" is the address of page 3: with ten results a page, 20 results come before
            // it. The window is looked for only when the run has ended.
            wxFrame* hit = ended ? WaitForBrowserOn("start=20") : nullptr;
            if (hit != nullptr)
            {
                above = WaitFor([&] { return IsStackedAbove(hit, m_dlg); }, 30s);
                const wxRect frame = FrameOnScreen(hit);
                where = Describe(frame);
                onScreen = wxRect(wxPoint(0, 0), ScreenSize()).Contains(frame);
            }
            m_dlg->EndModal(hit != nullptr ? wxID_OK : wxID_ABORT);
        },
        240000);
    ASSERT_EQ(result, wxID_OK) << "no hit window was shown on page 3";
    EXPECT_EQ(Result(0), "Gefunden auf Seite 3.");
    EXPECT_TRUE(above) << "the hit's window is stacked below the dialog";
    EXPECT_TRUE(onScreen) << "the hit's window stands at " << where << " on a screen of "
                          << Describe(wxRect(wxPoint(0, 0), ScreenSize()));
}

TEST_F(DesktopRunTest, AfterARunEachFoundKeywordShowsItsPlaceWithoutHovering)
{
    // What is noted for a slot while the dialog is open. The flags start as false, so a slot that
    // was not looked at fails its checks.
    struct Seen
    {
        std::string detail;
        bool mapped = false;
        bool inside = false;
        bool clear = false; // no other control of the dialog over it
    };
    Seen seen[2];
    const int result = RunModal(
        [&] {
            Type(IDC_DOMAIN, DOMAIN);
            Keywords({"shoes", "red shoes"});
            PressStart();
            WaitFor([&] { return !m_dlg->m_bRunning; }, 120s);
            for (int slot = 0; slot < 2; ++slot)
            {
                wxWindow* line = m_dlg->FindWindow(IDC_RESULT_DETAIL_FIRST + slot);
                seen[slot].detail = Detail(slot);
                // The order matters: the handle is tested for null before GTK is asked whether the
                // widget is mapped.
                seen[slot].mapped = line->IsShownOnScreen() && line->GetHandle() != nullptr &&
                                    gtk_widget_get_mapped(GTK_WIDGET(line->GetHandle()));
                const wxRect rect = line->GetScreenRect();
                // The client area in screen coordinates, to compare with the line's rectangle,
                // which is in screen coordinates too.
                const wxRect client(m_dlg->ClientToScreen(wxPoint(0, 0)), m_dlg->GetClientSize());
                seen[slot].inside = client.Contains(rect) && FrameOnScreen(m_dlg).Contains(rect);
                seen[slot].clear = true;
                // The neighbours that could cover the line: the answer and keyword of its own row
                // and those of the next. Slot 1 looks at rows 1 and 2, so there is a next row for
                // both slots.
                for (int id : {IDC_RESULT_FIRST + slot, IDC_KEYWORD_FIRST + slot, IDC_KEYWORD_FIRST + slot + 1,
                               IDC_RESULT_FIRST + slot + 1})
                    if (m_dlg->FindWindow(id)->GetScreenRect().Intersects(rect))
                        seen[slot].clear = false;
            }
            m_dlg->EndModal(wxID_OK);
        },
        240000);
    ASSERT_EQ(result, wxID_OK);
    EXPECT_EQ(Result(0), "Gefunden auf Seite 1.");
    EXPECT_EQ(Result(1), "Gefunden auf Seite 3.");
    // The place on the page, then the place over all pages: the seventh hit on page 3 comes after
    // two pages of ten, 2 * 10 + 7 = 27.
    const char* const expected[] = {"Platz 4 · gesamt 4", "Platz 7 · gesamt 27"};
    for (int slot = 0; slot < 2; ++slot)
    {
        EXPECT_EQ(seen[slot].detail, expected[slot]) << "slot " << slot;
        EXPECT_TRUE(seen[slot].mapped) << "slot " << slot << ": its place line is not on the screen";
        EXPECT_TRUE(seen[slot].inside) << "slot " << slot << ": its place line lies outside the dialog";
        EXPECT_TRUE(seen[slot].clear) << "slot " << slot << ": another control covers its place line";
    }
}
} // namespace
