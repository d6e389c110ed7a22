// The program as a user sees it on a desktop: under a window manager
// (with-xvfb.sh --window-manager), what is stacked above what, what stands
// on the screen, and what appears when the pointer rests on it.
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "DesktopWindows.h"
#include "DialogFixture.h"
#include "Resources.h"
#include "SearchRun.h"
#include "WorkerThread.h"

namespace
{
using namespace std::chrono_literals;

class DesktopTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        ASSERT_TRUE(UnderWindowManager()) << "these tests run under a window manager (with-xvfb.sh --window-manager)";
    }

    // Shown, mapped and given its place by the window manager.
    CPositionDlg& OpenOnScreen()
    {
        CPositionDlg& dlg = Open();
        EXPECT_TRUE(WaitFor([&] { return !FrameOnScreen(&dlg).IsEmpty(); }, 30s)) << "the dialog was not mapped";
        return dlg;
    }

    // Rests the pointer on the middle of a window, as a user does.
    static void RestPointerOn(wxWindow* window)
    {
        wxUIActionSimulator pointer;
        const wxRect rect = window->GetScreenRect();
        // In from outside the window: GTK shows a tooltip after motion in it.
        pointer.MouseMove(rect.GetLeft() - 20, rect.GetTop() - 20);
        wxYield();
        pointer.MouseMove(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2);
        wxYield();
    }
};

[[maybe_unused]] CSlotResult HitOnPage2(int slot)
{
    CSlotResult result;
    result.nSlot = slot;
    result.strKeyword = "shoes";
    result.eOutcome = EOutcome::Found;
    result.nPage = 2;
    result.nPosition = 4;
    result.nOverall = 14;
    result.strLink = "http://myshop.example/shoes";
    return result;
}

// As a worker reports it.
[[maybe_unused]] void Report(const std::shared_ptr<IRunEvents>& events, const CSlotResult& result)
{
    CWorkerThread worker([&] {
        events->OnSlotResult(result);
        return 0u;
    });
    ASSERT_TRUE(worker.WaitFor(30s));
}

TEST_F(DesktopTest, TheDialogIsFramedAndEntirelyOnTheScreen)
{
    CPositionDlg& dlg = OpenOnScreen();
    const wxRect frame = FrameOnScreen(&dlg);
    const wxRect screen(wxPoint(0, 0), ScreenSize());
    EXPECT_TRUE(screen.Contains(frame)) << "frame " << frame.x << "," << frame.y << " " << frame.width << "x"
                                        << frame.height << " on a screen of " << screen.width << "x" << screen.height;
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
    EXPECT_TRUE(WaitFor([] { return ShownTooltip() == std::optional<std::string>("A button's tooltip"); }, 20s));
    frame->Destroy();
}

} // namespace
