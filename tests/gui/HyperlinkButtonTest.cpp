/*
 * Drives a hyperlink button with simulated mouse and keyboard input in a live window, then checks
 * what it reports, opens, drags, paints and shows to assistive tools. The fixture's parent panel
 * records each notification and may write an answer back, while a recorder collects the addresses
 * that were opened. Input is asynchronous, so tests send it, wait for a visible result, then call
 * Sync before checking that nothing further happened. Waits come first because an absence can be
 * proven only once the queued input has been handled. The pointer, the keys and the screen outlive
 * a test, so setup and teardown bring them back to a known state.
 */
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include "HyperlinkButton.h"
#include "LinkDragData.h"
#include "Shell.h"
#include "TestWait.h"

namespace
{
using namespace std::chrono_literals;

constexpr int BUTTON_ID = 1038;

// One notification as the panel received it, copied before any answer is written. Thus lValue is
// what the button sent: a refused navigation is still recorded with its original value, not with
// the 0 that the panel answered.
struct Notification
{
    int code;
    std::int32_t lValue;
    std::uint32_t dwKeys;
    wxPoint pt;
    wxWindow* from;
    int id;
};

// Makes a failed comparison readable. A code without a name becomes its number, so an unexpected
// -4 shows up as "-4" instead of building a string from a null pointer.
std::string CodeName(int code)
{
    const char* name = HyperlinkNotifyName(code);
    return name ? name : std::to_string(code);
}

// A window that never takes the focus: clicking it ends any double-click
// that the toolkit might otherwise see across tests.
class CClickPad : public wxWindow
{
public:
    // At 30 by 30 pixels the pad contains the point (10, 10) that SetUp clicks.
    CClickPad(wxWindow* parent, const wxPoint& pos) : wxWindow(parent, wxID_ANY, pos, wxSize(30, 30)) {}
    bool AcceptsFocus() const override { return false; }
};

// A frame holding the button, another control to take the focus, and a
// click pad; the panel records every notification and answers as told.
class HyperlinkTest : public ::testing::Test
{
protected:
    // The order matters: the windows are built and bound, then shown, then painting and the
    // initial focus are awaited, and last the pad is clicked. The helpers that aim at the caption
    // depend on the painted text rectangle, and the focus tests depend on the other control having
    // the focus first.
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "hyperlink", wxPoint(100, 100), wxSize(400, 200));
        m_parent = new wxPanel(m_frame);
        m_parent->SetBackgroundColour(*wxWHITE);
        // First in the tab order, so that it has the focus at the start.
        m_other = new wxButton(m_parent, wxID_ANY, "Other", wxPoint(250, 20));
        // The control is made wider than its caption so that OffCaption finds a spot inside the
        // button but beside the text.
        m_button = new CHyperlinkButton(m_parent, BUTTON_ID, "Button1", wxPoint(20, 20), wxSize(200, 40));
        m_button->SetFont(wxFont(wxFontInfo(16).Family(wxFONTFAMILY_SWISS).Bold()));
        m_button->SetLinkText("Homepage");
        m_button->SetURL("https://trevano.example/");
        m_button->SetTooltipText("Trevano Homepage");
        m_pad = new CClickPad(m_parent, wxPoint(20, 120));

        m_parent->Bind(EVT_HBUTTON_NOTIFY, [this](CHyperlinkNotifyEvent& event) {
            const NMHBUTTON& nm = event.GetNotify();
            // Recording comes before answering; swapping the two would store the panel's answer in
            // place of the value sent.
            m_seen.push_back({nm.hdr.code, nm.lValue, nm.dwKeys, nm.pt, nm.hdr.hwndFrom, nm.hdr.idFrom});
            // Looked up with find, since operator[] would insert a 0 for an unlisted code, and 0
            // is the answer that refuses a navigation or a drag. Codes without an entry keep the
            // value the button sent.
            if (auto answer = m_answers.find(nm.hdr.code); answer != m_answers.end())
                event.GetNotify().lValue = answer->second;
        });
        // Where the last mouse event was handled, in screen coordinates; the
        // button's own handler runs right after this one.
        for (wxWindow* window : {static_cast<wxWindow*>(m_parent), static_cast<wxWindow*>(m_button),
                                 static_cast<wxWindow*>(m_pad)})
        {
            // Presses are not counted, so one left click on the pad adds one event, for its
            // release.
            for (const auto& type : {wxEVT_MOTION, wxEVT_LEFT_UP})
            {
                window->Bind(type, [this, window](wxMouseEvent& event) {
                    // Screen coordinates make the three windows comparable. They also work while
                    // the button holds the mouse, when the position may lie outside its client
                    // area.
                    m_lastMouse = window->ClientToScreen(event.GetPosition());
                    ++m_mouseEvents;
                    // Without Skip the event would end here and the button would never act on the
                    // mouse.
                    event.Skip();
                });
            }
        }
        m_frame->Show();
        m_frame->Raise();
        // The text rectangle stays empty until the first paint, and OnCaption would compute a
        // wrong point from an empty one.
        ASSERT_TRUE(WaitFor([&] { return !m_button->GetTextRect().IsEmpty(); }, 10s)) << "never painted";
        ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == m_other; }, 5s));

        const wxPoint pad = m_pad->GetScreenRect().GetPosition() + wxPoint(10, 10);
        MoveTo(pad);
        // Taken after the move has been handled, so that the wait below is for an event that
        // follows the click.
        const int before = m_mouseEvents;
        m_sim.MouseClick();
        ASSERT_TRUE(WaitFor([&] { return m_mouseEvents > before; }, 5s));
        // Drops whatever the setup itself caused, so that counts such as Seen(...) == 1 start from
        // zero in the test body.
        m_seen.clear();
    }

    // Runs after a failed assertion too, which may have left a button down between a press and its
    // release. The pointer is moved away before the frame goes, and the frame deletes its child
    // windows, so the fixture's other window pointers need no delete.
    void TearDown() override
    {
        // Nothing stays pressed for the next test, whose button appears away
        // from the pointer.
        const wxMouseState mouse = wxGetMouseState();
        if (mouse.LeftIsDown())
            m_sim.MouseUp(wxMOUSE_BTN_LEFT);
        if (mouse.RightIsDown())
            m_sim.MouseUp(wxMOUSE_BTN_RIGHT);
        if (mouse.MiddleIsDown())
            m_sim.MouseUp(wxMOUSE_BTN_MIDDLE);
        m_sim.MouseMove(wxPoint(1200, 1000));
        delete m_frame;
        wxYield();
    }

    // Screen points of the button.
    wxPoint OnCaption() const
    {
        // The rectangle is in client coordinates. One at (1, 1) of 64 by 17 gives the client point
        // (33, 9), which is then turned into a screen point.
        const wxRect rc = m_button->GetTextRect();
        return m_button->ClientToScreen(wxPoint(rc.x + rc.width / 2, rc.y + rc.height / 2));
    }
    wxPoint OffCaption() const
    {
        // Inside the client area, right of the caption.
        const wxSize size = m_button->GetClientSize();
        // For a client area of 200 by 40 this is the client point (195, 20).
        return m_button->ClientToScreen(wxPoint(size.x - 5, size.y / 2));
    }
    // Panel point (300, 150) is clear of the button, the other control and the pad. It also lies
    // below the drop window of the drag tests, which ends at y = 140.
    wxPoint Outside() const { return m_parent->ClientToScreen(wxPoint(300, 150)); }

    // Moves the pointer and waits until the window under it, or the one
    // holding the mouse, has handled the move.
    void MoveTo(const wxPoint& pt)
    {
        // A pointer that is already there produces no motion event, so waiting for one could run
        // into the time-out.
        if (wxGetMousePosition() == pt)
            return;
        m_sim.MouseMove(pt);
        ASSERT_TRUE(WaitFor([&] { return m_lastMouse == pt; }, 5s)) << "the move never arrived";
    }

    // Moves onto the button and waits until it has seen the pointer.
    void Enter(const wxPoint& pt)
    {
        // The wait accepts any enter recorded since the list was last cleared. A second call in
        // the same test would therefore be satisfied by the first entry.
        MoveTo(pt);
        ASSERT_TRUE(WaitFor([&] { return Seen(HBN_MOUSEENTER) > 0; }, 5s)) << "no HBN_MOUSEENTER";
    }

    // Every input sent so far has been handled once the panel sees the
    // pointer at a spot of its own: X delivers input in order. Only with no
    // button down, since a move would then drag.
    void Sync()
    {
        // Static, so the sequence runs on across tests. Consecutive calls aim at different spots,
        // 251, 252 and so on up to 259 and then 250, which keeps MoveTo from returning early
        // because the pointer is already there.
        static int offset = 0;
        offset = (offset + 1) % 10;
        MoveTo(m_parent->ClientToScreen(wxPoint(250 + offset, 150)));
        // Runs what the handled input left pending, before the caller checks that nothing more
        // came.
        wxYield();
    }

    int Seen(int code) const
    {
        return static_cast<int>(std::count_if(m_seen.begin(), m_seen.end(),
                                              [code](const Notification& n) { return n.code == code; }));
    }

    // The codes sent, without pointer tracking and focus.
    std::vector<std::string> Clicks() const
    {
        // The left-out codes depend on where the pointer rests and where the focus goes, not on
        // clicks. Without them a test can compare the whole list, order included, and an extra or
        // missing notification fails it.
        std::vector<std::string> codes;
        for (const Notification& n : m_seen)
        {
            if (n.code != HBN_MOUSEENTER && n.code != HBN_MOUSELEAVE && n.code != HBN_MOUSEHOVER &&
                n.code != NM_SETFOCUS && n.code != NM_KILLFOCUS)
                codes.push_back(CodeName(n.code));
        }
        return codes;
    }

    // Searches from the newest entry back and gives null if the code never came. The pointer leads
    // into m_seen, so it must be used before another notification is recorded, which may move the
    // elements.
    const Notification* Last(int code) const
    {
        for (auto it = m_seen.rbegin(); it != m_seen.rend(); ++it)
            if (it->code == code)
                return &*it;
        return nullptr;
    }

    // Sends real input through the window system, so events reach the windows later, from the
    // event loop.
    wxUIActionSimulator m_sim;
    wxFrame* m_frame = nullptr;
    wxPanel* m_parent = nullptr;
    wxButton* m_other = nullptr;
    CClickPad* m_pad = nullptr;
    CHyperlinkButton* m_button = nullptr;
    std::vector<Notification> m_seen;
    // The value to write back for a notification code. Tests put a 0 here to make the parent
    // refuse.
    std::map<int, std::int32_t> m_answers;
    // Starts at a position that no test moves to, so the first wait cannot be satisfied before a
    // move has been handled.
    wxPoint m_lastMouse{-1, -1};
    int m_mouseEvents = 0;
    // Where tests read which addresses were opened; as a member it exists before SetUp builds the
    // button and lasts until after TearDown.
    CShellOpenRecorder m_opened;
};

using Addresses = std::vector<std::string>;

// ---------------------------------------------------------------- notifications

TEST(HyperlinkNotifyTest, EveryCodeHasItsName)
{
    // Plain numbers are used instead of the constants, so changing a constant's value makes this
    // test fail.
    const std::pair<int, const char*> codes[] = {
        {-3, "NM_DBLCLK"},       {-5, "NM_RCLICK"},       {-6, "NM_RDBLCLK"},     {-7, "NM_SETFOCUS"},
        {-8, "NM_KILLFOCUS"},    {-81, "HBN_MDBLCLK"},    {-82, "HBN_MCLICK"},    {-83, "HBN_ENDRDRAG"},
        {-84, "HBN_BEGINRDRAG"}, {-85, "HBN_ENDDRAG"},    {-86, "HBN_BEGINDRAG"}, {-87, "HBN_MOUSELEAVE"},
        {-88, "HBN_MOUSEHOVER"}, {-89, "HBN_MOUSEENTER"}, {-90, "HBN_NAVIGATE"},
    };
    for (const auto& [code, name] : codes)
        EXPECT_STREQ(HyperlinkNotifyName(code), name) << "code " << code;
    EXPECT_EQ(HyperlinkNotifyName(-4), nullptr);
    EXPECT_EQ(HyperlinkNotifyName(0), nullptr);
}

TEST_F(HyperlinkTest, RecordNamesTheControlAndThePointerOnScreen)
{
    Enter(OnCaption());
    // A few pixels from where the pointer entered, so a position remembered from the entry would
    // not pass for that of the release.
    const wxPoint at = OnCaption() + wxPoint(3, 1);
    MoveTo(at);
    m_sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(WaitFor([&] { return Seen(NM_RCLICK) == 1; }, 5s));
    const Notification* click = Last(NM_RCLICK);
    EXPECT_EQ(click->from, m_button);
    EXPECT_EQ(click->id, BUTTON_ID);
    EXPECT_EQ(click->lValue, 0);
    EXPECT_EQ(click->pt, at) << "screen coordinates of the release";
    EXPECT_EQ(click->dwKeys, 0u);
}

TEST_F(HyperlinkTest, ModifierKeysDownAreReportedWithTheirSide)
{
    Enter(OnCaption());
    m_sim.KeyDown(WXK_SHIFT);
    m_sim.KeyDown(WXK_CONTROL);
    ASSERT_TRUE(WaitFor([] { return wxGetKeyState(WXK_SHIFT) && wxGetKeyState(WXK_CONTROL); }, 5s));
    m_sim.MouseClick(wxMOUSE_BTN_MIDDLE);
    // The result is kept instead of asserted at once, because a failed assertion leaves the test
    // and would leave Shift and Control pressed for the tests that follow.
    const bool clicked = WaitFor([&] { return Seen(HBN_MCLICK) == 1; }, 5s);
    m_sim.KeyUp(WXK_CONTROL);
    m_sim.KeyUp(WXK_SHIFT);
    ASSERT_TRUE(WaitFor([] { return !wxGetKeyState(WXK_SHIFT) && !wxGetKeyState(WXK_CONTROL); }, 5s));
    ASSERT_TRUE(clicked);
    // The simulator presses the left keys.
    EXPECT_EQ(Last(HBN_MCLICK)->dwKeys, HBK_LSHIFT | HBK_SHIFT | HBK_LCONTROL | HBK_CONTROL);
    // Once the keys are up the same query must give nothing, which shows that the flags are not
    // remembered.
    EXPECT_EQ(CHyperlinkButton::GetModifierKeys(), 0u);
}

TEST_F(HyperlinkTest, WithoutParentNothingIsOpened)
{
    // Built without a parent, so there is nobody to ask. NotifyParent then gives 0, the same value
    // as a parent's refusal, and OpenLink neither opens the address nor marks it visited.
    CHyperlinkButton orphan;
    orphan.SetURL("https://trevano.example/");
    EXPECT_EQ(orphan.NotifyParent(HBN_NAVIGATE, 1), 0);
    orphan.OpenLink();
    EXPECT_FALSE(orphan.IsVisited());
    EXPECT_EQ(m_opened.Addresses(), Addresses{});
}

// ---------------------------------------------------------------- pointer

TEST_F(HyperlinkTest, EnterHoverAndLeaveAreReportedOnce)
{
    Enter(OnCaption());
    ASSERT_TRUE(WaitFor([&] { return Seen(HBN_MOUSEHOVER) == 1; }, 5s)) << "no HBN_MOUSEHOVER";
    // A small move within the caption after the hover must not report entering or hovering again;
    // the counts at the end would be 2 if it did.
    MoveTo(OnCaption() + wxPoint(1, 0));
    MoveTo(Outside());
    ASSERT_TRUE(WaitFor([&] { return Seen(HBN_MOUSELEAVE) == 1; }, 5s)) << "no HBN_MOUSELEAVE";
    Sync();
    EXPECT_EQ(Seen(HBN_MOUSEENTER), 1);
    EXPECT_EQ(Seen(HBN_MOUSEHOVER), 1);
    EXPECT_EQ(Seen(HBN_MOUSELEAVE), 1);
}

TEST_F(HyperlinkTest, FocusChangesAreReported)
{
    m_button->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return Seen(NM_SETFOCUS) == 1; }, 5s));
    m_other->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return Seen(NM_KILLFOCUS) == 1; }, 5s));
}

// ---------------------------------------------------------------- clicks

TEST_F(HyperlinkTest, ClickOnTheCaptionOpensTheAddress)
{
    Enter(OnCaption());
    m_sim.MouseClick();
    ASSERT_TRUE(WaitFor([&] { return !m_opened.Addresses().empty(); }, 5s));
    // The first address is already recorded here. Syncing before the comparison gives a second
    // opening or a stray notification the chance to appear.
    Sync();
    EXPECT_EQ(m_opened.Addresses(), Addresses{"https://trevano.example/"});
    EXPECT_EQ(Clicks(), std::vector<std::string>{"HBN_NAVIGATE"});
    EXPECT_EQ(Last(HBN_NAVIGATE)->lValue, 1);
    EXPECT_TRUE(m_button->IsVisited());
    EXPECT_EQ(wxWindow::FindFocus(), m_button) << "a press takes the focus";
    EXPECT_FALSE(m_button->HasCapture());
}

TEST_F(HyperlinkTest, ClickThatEndsOutsideOpensNothing)
{
    // Pressed beside the caption, so that no drag starts.
    Enter(OffCaption());
    m_sim.MouseDown();
    // Waiting for the capture shows that the press was handled. The capture is also what brings
    // the release outside back to the button.
    ASSERT_TRUE(WaitFor([&] { return m_button->HasCapture(); }, 5s));
    // The button handles this move: with its origin at panel point (20, 20), the position it sees
    // is (280, 130), well outside its 200 by 40 area.
    MoveTo(Outside());
    m_sim.MouseUp();
    ASSERT_TRUE(WaitFor([&] { return !m_button->HasCapture(); }, 5s));
    Sync();
    EXPECT_EQ(m_opened.Addresses(), Addresses{});
    EXPECT_EQ(Clicks(), std::vector<std::string>{});
    EXPECT_FALSE(m_button->IsVisited());
}

TEST_F(HyperlinkTest, PressBesideTheCaptionOpensOnReleaseAndNeverDrags)
{
    const wxPoint start = OffCaption();
    Enter(start);
    m_sim.MouseDown();
    ASSERT_TRUE(WaitFor([&] { return m_button->HasCapture(); }, 5s));
    // Well past the drag distance, still inside the control.
    const wxSize drag = CHyperlinkButton::DragDistance(m_button);
    // With a drag distance of 8 by 8 the pointer goes 16 pixels left, then 8 down. From client
    // point (195, 20) that leads to (179, 20) and (179, 28), still inside a control 40 pixels
    // high.
    MoveTo(start - wxPoint(2 * drag.x, 0));
    MoveTo(start - wxPoint(2 * drag.x, -drag.y));
    m_sim.MouseUp();
    ASSERT_TRUE(WaitFor([&] { return !m_opened.Addresses().empty(); }, 5s));
    Sync();
    EXPECT_EQ(Clicks(), std::vector<std::string>{"HBN_NAVIGATE"}) << "no drag";
}

TEST_F(HyperlinkTest, LeftDoubleClickOpensOnceThenReportsIt)
{
    Enter(OnCaption());
    m_sim.MouseDblClick();
    // The first release navigates and the second press reports the double-click. The release after
    // that must stay silent, so Sync runs before the list is compared.
    ASSERT_TRUE(WaitFor([&] { return Seen(NM_DBLCLK) == 1; }, 5s));
    Sync();
    EXPECT_EQ(Clicks(), (std::vector<std::string>{"HBN_NAVIGATE", "NM_DBLCLK"}));
    EXPECT_EQ(m_opened.Addresses(), Addresses{"https://trevano.example/"});
}

// One mouse button and the codes its double-click must send. The first code is also what a single
// click sends, which the test uses for its last check.
struct DoubleClickRow
{
    const char* name;
    int button;
    std::vector<std::string> codes; // after a double-click
};

// The test library finds this through argument-dependent lookup, so it has to stay in the
// namespace of the row type; otherwise failures show the row's raw bytes.
void PrintTo(const DoubleClickRow& row, std::ostream* os)
{
    *os << row.name;
}

class DoubleClickTest : public HyperlinkTest, public ::testing::WithParamInterface<DoubleClickRow>
{
};

TEST_P(DoubleClickTest, ReleaseAfterTheDoubleClickIsNotAClick)
{
    const DoubleClickRow& row = GetParam();
    Enter(OnCaption());
    m_sim.MouseDblClick(row.button);
    // Compared with >= so that a surplus code ends the wait and then fails the exact comparison
    // below, instead of running into the time-out.
    ASSERT_TRUE(WaitFor([&] { return Clicks().size() >= row.codes.size(); }, 5s));
    Sync();
    EXPECT_EQ(Clicks(), row.codes);
    EXPECT_EQ(m_opened.Addresses(), Addresses{});
    EXPECT_FALSE(m_button->HasCapture());

    // The next click is reported again.
    MoveTo(OnCaption() + wxPoint(20, 0)); // no longer a double-click with the last one
    m_sim.MouseClick(row.button);
    ASSERT_TRUE(WaitFor([&] { return Clicks().size() == row.codes.size() + 1; }, 5s));
    EXPECT_EQ(Clicks().back(), row.codes.front());
}

// The left button has a test of its own, since its click also opens the address, while these rows
// expect nothing to be opened. The generated names become part of the test names, so they must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Buttons, DoubleClickTest,
    ::testing::Values(DoubleClickRow{"Right", wxMOUSE_BTN_RIGHT, {"NM_RCLICK", "NM_RDBLCLK"}},
                      DoubleClickRow{"Middle", wxMOUSE_BTN_MIDDLE, {"HBN_MCLICK", "HBN_MDBLCLK"}}),
    [](const ::testing::TestParamInfo<DoubleClickRow>& info) { return std::string(info.param.name); });

TEST_F(HyperlinkTest, ParentCancellingNavigationOpensNothing)
{
    // The one answer must stop both routes to the address, the mouse click first and then the
    // Enter key.
    m_answers[HBN_NAVIGATE] = 0;
    Enter(OnCaption());
    m_sim.MouseClick();
    ASSERT_TRUE(WaitFor([&] { return Seen(HBN_NAVIGATE) == 1; }, 5s));
    m_button->SetFocus();
    m_sim.Char(WXK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return Seen(HBN_NAVIGATE) == 2; }, 5s));
    Sync();
    EXPECT_EQ(m_opened.Addresses(), Addresses{});
    EXPECT_FALSE(m_button->IsVisited());
}

TEST_F(HyperlinkTest, EmptyAddressOpensTheCaption)
{
    m_button->SetURL("");
    m_button->SetLinkText("www.trevano.example");
    Enter(OnCaption());
    m_sim.MouseClick();
    ASSERT_TRUE(WaitFor([&] { return !m_opened.Addresses().empty(); }, 5s));
    EXPECT_EQ(m_opened.Addresses(), Addresses{"www.trevano.example"});
}

TEST_F(HyperlinkTest, EnterOpensOtherKeysDoNothingTabMovesOn)
{
    m_button->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == m_button; }, 5s));
    // The two keys go before Enter on purpose. Keys arrive in order, so once Enter has opened the
    // address both have been handled, and a single entry proves that they did nothing.
    m_sim.Char(' ');
    m_sim.Char('a');
    m_sim.Char(WXK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return !m_opened.Addresses().empty(); }, 5s));
    Sync();
    EXPECT_EQ(m_opened.Addresses(), Addresses{"https://trevano.example/"});
    EXPECT_EQ(Clicks(), std::vector<std::string>{"HBN_NAVIGATE"});

    // The pad refuses the focus, so from the button Tab can only wrap round to the other control.
    m_sim.Char(WXK_TAB);
    EXPECT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == m_other; }, 5s)) << "Tab must still leave the link";
    EXPECT_EQ(Seen(NM_KILLFOCUS), 1);
}

TEST_F(HyperlinkTest, DisabledClicksAndEnterDoNothing)
{
    // Focused while still enabled, so that the Enter sent later is aimed at the link and is
    // ignored because of its state, not for lack of focus.
    m_button->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == m_button; }, 5s));
    m_button->Disable();
    EXPECT_EQ(m_button->GetToolTip(), nullptr) << "no tooltip while disabled";
    m_sim.Char(WXK_RETURN);
    // An insensitive window gets no input: nothing confirms the move.
    m_sim.MouseMove(OnCaption());
    m_sim.MouseClick();
    m_sim.MouseDblClick();
    m_sim.MouseClick(wxMOUSE_BTN_RIGHT);
    m_sim.MouseClick(wxMOUSE_BTN_MIDDLE);
    // The panel is still enabled and sees this move after all the input above, so the empty lists
    // below are final.
    Sync();
    EXPECT_EQ(m_opened.Addresses(), Addresses{});
    EXPECT_EQ(Clicks(), std::vector<std::string>{});
    EXPECT_EQ(Seen(HBN_MOUSEENTER), 0);

    m_button->Enable();
    ASSERT_NE(m_button->GetToolTip(), nullptr);
    EXPECT_EQ(m_button->GetToolTipText(), "Trevano Homepage");
}

// ---------------------------------------------------------------- assistive tools

namespace
{
// The returned object belongs to the widget, so callers do not release it. To use it after the
// window is gone they must take a reference of their own.
AtkObject* AccessibleOf(wxWindow* window)
{
    return gtk_widget_get_accessible(static_cast<GtkWidget*>(window->GetHandle()));
}

// The state set is built for the caller and comes with a reference, which is released here once
// the answer has been read.
bool HasState(AtkObject* object, AtkStateType state)
{
    AtkStateSet* states = atk_object_ref_state_set(object);
    const bool has = atk_state_set_contains_state(states, state);
    g_object_unref(states);
    return has;
}
} // namespace

TEST_F(HyperlinkTest, AssistiveToolsSeeALinkNamedByItsCaptionInTheTree)
{
    AtkObject* link = AccessibleOf(m_button);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(atk_object_get_role(link), ATK_ROLE_LINK);
    EXPECT_STREQ(atk_object_get_name(link), "Homepage");
    EXPECT_STREQ(atk_object_get_description(link), "Trevano Homepage");
    EXPECT_TRUE(HasState(link, ATK_STATE_FOCUSABLE));
    EXPECT_FALSE(HasState(link, ATK_STATE_VISITED));
    ASSERT_TRUE(ATK_IS_ACTION(link));
    EXPECT_EQ(atk_action_get_n_actions(ATK_ACTION(link)), 1);
    EXPECT_STREQ(atk_action_get_name(ATK_ACTION(link), 0), "click");

    // A tool walking down from the window finds it under its parent.
    AtkObject* parent = AccessibleOf(m_parent);
    EXPECT_EQ(atk_object_get_parent(link), parent);
    // A negative index would mean that the parent does not list the link; asking for the child at
    // that index would then make no sense.
    const int index = atk_object_get_index_in_parent(link);
    ASSERT_GE(index, 0);
    // This call returns a new reference, or null if there is no such child, hence the guarded
    // release below.
    AtkObject* child = atk_object_ref_accessible_child(parent, index);
    EXPECT_EQ(child, link);
    if (child != nullptr)
        g_object_unref(child);

    m_button->SetLinkText("Other");
    m_button->SetTooltipText("Another page");
    // Read from the object fetched at the start, so a tool holding on to it sees the new texts
    // without asking for another one.
    EXPECT_STREQ(atk_object_get_name(link), "Other");
    EXPECT_STREQ(atk_object_get_description(link), "Another page");

    // Every other wx window keeps what GTK gives it.
    AtkObject* pad = AccessibleOf(m_pad);
    ASSERT_NE(pad, nullptr);
    EXPECT_NE(atk_object_get_role(pad), ATK_ROLE_LINK);
    EXPECT_FALSE(ATK_IS_ACTION(pad));
}

TEST_F(HyperlinkTest, TheToolsActionDoesWhatEnterDoes)
{
    AtkObject* link = AccessibleOf(m_button);
    ASSERT_TRUE(ATK_IS_ACTION(link));
    // The tool gets its answer first; the link opens from the event loop.
    ASSERT_TRUE(atk_action_do_action(ATK_ACTION(link), 0));
    EXPECT_EQ(m_opened.Addresses(), Addresses{});
    ASSERT_TRUE(WaitFor([&] { return !m_opened.Addresses().empty(); }, 5s));
    EXPECT_EQ(m_opened.Addresses(), Addresses{"https://trevano.example/"});
    EXPECT_EQ(Clicks(), std::vector<std::string>{"HBN_NAVIGATE"});
    EXPECT_TRUE(HasState(link, ATK_STATE_VISITED));
    EXPECT_FALSE(atk_action_do_action(ATK_ACTION(link), 1)) << "there is one action only";

    // The parent may still refuse, as for Enter.
    m_answers[HBN_NAVIGATE] = 0;
    ASSERT_TRUE(atk_action_do_action(ATK_ACTION(link), 0));
    ASSERT_TRUE(WaitFor([&] { return Seen(HBN_NAVIGATE) == 2; }, 5s));
    // The count is still that of the first action: the second one asked the parent, was refused
    // and added nothing.
    EXPECT_EQ(m_opened.Addresses().size(), 1u);
}

TEST_F(HyperlinkTest, NoActionWhileDisabledOrOnceTheWindowIsGone)
{
    AtkObject* link = AccessibleOf(m_button);
    ASSERT_TRUE(ATK_IS_ACTION(link));
    m_button->Disable();
    EXPECT_FALSE(atk_action_do_action(ATK_ACTION(link), 0));
    m_button->Enable();

    // Asked for, then the window goes before the event loop runs it.
    g_object_ref(link);
    ASSERT_TRUE(atk_action_do_action(ATK_ACTION(link), 0));
    delete m_button;
    // The deleted button has already left its parent's list of children, so deleting the frame in
    // TearDown does not touch it again.
    m_button = nullptr;
    // Gives the pending request its chance to run. It must notice that the button no longer exists
    // instead of using it.
    wxYield();
    EXPECT_EQ(m_opened.Addresses(), Addresses{});
    EXPECT_TRUE(HasState(link, ATK_STATE_DEFUNCT));
    EXPECT_FALSE(atk_action_do_action(ATK_ACTION(link), 0));
    g_object_unref(link);
}

// ---------------------------------------------------------------- tooltip

TEST_F(HyperlinkTest, TooltipFollowsOnlyItsOwnSetter)
{
    EXPECT_EQ(m_button->GetToolTipText(), "Trevano Homepage");
    m_button->SetURL("https://other.example/");
    m_button->SetLinkText("Other");
    EXPECT_EQ(m_button->GetToolTipText(), "Trevano Homepage");
    m_button->SetTooltipText("");
    // An empty text keeps the tooltip object and only empties it, unlike disabling the button,
    // which removes it.
    ASSERT_NE(m_button->GetToolTip(), nullptr);
    EXPECT_EQ(m_button->GetToolTipText(), "");
    m_button->SetTooltipText(nullptr);
    // Null counts as empty text. This is the button's own GetTooltipText, with a small t, not the
    // GetToolTipText of wx used above.
    EXPECT_EQ(m_button->GetTooltipText(), "");
}

// ---------------------------------------------------------------- dragging

TEST(HyperlinkGeometryTest, CaptionRectFramesTheTextWithHalfAnEdge)
{
    // With edges of 2 the caption starts at (2, 2) and the focus rectangle
    // runs from (1, 1) to (w + 5, h + 5).
    EXPECT_EQ(CHyperlinkButton::CaptionRect(wxSize(2, 2), wxSize(60, 13)), wxRect(wxPoint(1, 1), wxPoint(64, 17)));
    // Halves are truncated.
    EXPECT_EQ(CHyperlinkButton::CaptionRect(wxSize(3, 1), wxSize(10, 10)), wxRect(wxPoint(2, 1), wxPoint(16, 11)));
}

// The lengths tried are 24, 5024, 4096, 4095 and 0 bytes. The block always has 4097: at 4096 bytes
// one zero follows, at 4095 two, and anything beyond 4096 is cut off.
TEST(LinkDragDataTest, BlockHoldsAtMost4096BytesThenZero)
{
    const std::string longAddress = "https://trevano.example/" + std::string(5000, 'x');
    for (const std::string& address : {std::string("https://trevano.example/"), longAddress,
                                       longAddress.substr(0, 4096), longAddress.substr(0, 4095), std::string()})
    {
        const std::vector<char> block = MakeUrlBlock(address);
        ASSERT_EQ(block.size(), 4097u) << "address of " << address.size() << " bytes";
        const std::size_t kept = std::min<std::size_t>(address.size(), 4096);
        EXPECT_EQ(std::string(block.data(), kept), address.substr(0, kept));
        EXPECT_TRUE(std::all_of(block.begin() + kept, block.end(), [](char c) { return c == '\0'; }))
            << "address of " << address.size() << " bytes";
    }
}

// A drop target that counts the drag passing over it.
class CTestDropTarget : public wxDropTarget
{
public:
    // The base class takes ownership of the data object. A test may keep its own pointer to read
    // the dropped data, but must not delete it.
    explicit CTestDropTarget(wxDataObject* data) : wxDropTarget(data) {}

    // Counting changes nothing about the drag, since the result is that of the base class. The
    // count tells the test that the drag has reached the target and was accepted.
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override
    {
        ++m_overs;
        return wxDropTarget::OnDragOver(x, y, def);
    }

    int m_overs = 0;
};

enum class Target
{
    Block, // takes "UniformResourceLocator"
    Url,   // takes URLs (text/uri-list, text)
    None,  // dropped beside the target
};

// One drag: what is pressed, where it goes and what must come out of it. Two expected values also
// steer the test: endCode selects the matching begin code, and an empty dropped text changes how
// the driver decides when to let go.
struct DragRow
{
    const char* name;
    int button;
    std::string url;
    wxPoint direction; // of the move that starts the drag, in drag distances
    Target target;
    // expected
    std::string dropped; // what the target got; empty for nothing
    int endCode;
    std::int32_t effect;
};

void PrintTo(const DragRow& row, std::ostream* os)
{
    *os << row.name;
}

// 5024 bytes long, so a block holds the 24 bytes of the prefix and 4072 of the repeated letter.
const std::string LONG_ADDRESS = "https://trevano.example/" + std::string(5000, 'q');

class DragTest : public HyperlinkTest, public ::testing::WithParamInterface<DragRow>
{
};

// Real drags between windows of this process, under the X server.
TEST_P(DragTest, StartsAtTheDragDistanceAndDropsItsData)
{
    const DragRow& row = GetParam();
    m_button->SetURL(row.url.c_str());
    auto* targetWindow = new wxWindow(m_parent, wxID_ANY, wxPoint(250, 100), wxSize(120, 40));
    auto* block = new wxCustomDataObject(UrlClipboardFormat());
    auto* url = new wxURLDataObject;
    // The target accepts just the format of the object it is given, so the row decides which form
    // of the address has to arrive.
    auto* target = new CTestDropTarget(row.target == Target::Url ? static_cast<wxDataObject*>(url) : block);
    targetWindow->SetDropTarget(target);
    const wxPoint dropAt = row.target == Target::None ? Outside() : targetWindow->GetScreenRect().GetPosition() + wxPoint(60, 20);
    const int beginCode = row.endCode == HBN_ENDDRAG ? HBN_BEGINDRAG : HBN_BEGINRDRAG;

    const wxPoint start = OnCaption();
    const wxSize distance = CHyperlinkButton::DragDistance(m_button);
    Enter(start);
    m_sim.MouseDown(row.button);
    ASSERT_TRUE(WaitFor([&] { return m_button->HasCapture(); }, 5s));
    // One pixel short in both directions: with a distance of 8 by 8 the pointer is at (7, 7) from
    // the start, and no drag may have begun.
    MoveTo(start + wxPoint(distance.x - 1, distance.y - 1));
    EXPECT_EQ(Seen(beginCode), 0) << "started before the drag distance";

    // The drag runs a loop of its own: a timer takes the pointer to where
    // it drops and lets go there.
    int ticksThere = 0;
    // Set once the button is let go, so that later ticks neither move the pointer nor release a
    // second time.
    bool released = false;
    wxTimer driver;
    driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Before the begin notification there is no drag to steer, and moving to the drop point
        // early would spoil the check of the starting distance.
        if (Seen(beginCode) == 0 || released)
            return;
        // A target is not told of a drag whose data it cannot take.
        const bool arrived = row.dropped.empty() ? ticksThere >= 2 : target->m_overs > 0;
        if (!arrived)
        {
            ++ticksThere;
            // Alternates between two neighbouring pixels, so each tick is a real move that the
            // drag loop notices. With nothing to be dropped, the first two ticks move and the
            // third lets go.
            m_sim.MouseMove(dropAt + wxPoint(ticksThere % 2, 0));
            return;
        }
        released = true;
        m_sim.MouseUp(row.button);
    });
    // Started before the move that sets off the drag, because the drag's own loop may keep this
    // function from going on until it ends.
    driver.Start(100);
    // Exactly one drag distance along one axis, which must be enough: direction (1, 0) with a
    // distance of 8 moves 8 pixels right of the start. The pointer's arrival is not awaited, as
    // the drag may take over the mouse; the end notification is awaited instead.
    m_sim.MouseMove(start + wxPoint(row.direction.x * distance.x, row.direction.y * distance.y));
    const bool ended = WaitFor([&] { return Seen(row.endCode) == 1; }, 10s);
    // Stopped before Sync, so that no late tick moves the pointer away from the spot that Sync
    // waits for.
    driver.Stop();
    ASSERT_TRUE(ended) << "the drag did not end";
    Sync();

    if (row.target == Target::Url)
    {
        EXPECT_EQ(url->GetURL().utf8_string(), row.dropped);
    }
    else if (row.dropped.empty())
    {
        EXPECT_EQ(block->GetSize(), 0u);
    }
    else
    {
        ASSERT_EQ(block->GetSize(), 4097u);
        const char* data = static_cast<const char*>(block->GetData());
        // Reads up to the first zero byte, so "Homepage" comes back as 8 characters although the
        // block is 4097 long. A full block ends at index 4096, checked next.
        EXPECT_EQ(std::string(data), row.dropped);
        EXPECT_EQ(data[4096], '\0');
    }
    EXPECT_EQ(Clicks(), (std::vector<std::string>{CodeName(beginCode), CodeName(row.endCode)}))
        << "the release that ends a drag is no click";
    EXPECT_EQ(Last(beginCode)->lValue, 1);
    EXPECT_EQ(Last(row.endCode)->lValue, row.effect);
    EXPECT_EQ(m_opened.Addresses(), Addresses{});
}

// The four directions right, down, left and up are covered between them, so a distance measured on
// one side or one axis alone would fail a row.
INSTANTIATE_TEST_SUITE_P(
    Drags, DragTest,
    ::testing::Values(
        // longer than the block: its first 4096 bytes and the zero byte
        DragRow{"LongAddressAsBlock", wxMOUSE_BTN_LEFT, LONG_ADDRESS, wxPoint(1, 0), Target::Block,
                LONG_ADDRESS.substr(0, 4096), HBN_ENDDRAG, DROPEFFECT_COPY},
        // the URL formats carry the whole address
        DragRow{"LongAddressAsUrl", wxMOUSE_BTN_LEFT, LONG_ADDRESS, wxPoint(0, 1), Target::Url, LONG_ADDRESS,
                HBN_ENDDRAG, DROPEFFECT_COPY},
        // without an address the caption stands in
        DragRow{"CaptionForEmptyAddress", wxMOUSE_BTN_LEFT, "", wxPoint(-1, 0), Target::Block, "Homepage",
                HBN_ENDDRAG, DROPEFFECT_COPY},
        DragRow{"DroppedNowhere", wxMOUSE_BTN_LEFT, "https://trevano.example/", wxPoint(0, -1), Target::None, "",
                HBN_ENDDRAG, DROPEFFECT_NONE},
        // a right drag holds nothing that a target could take
        DragRow{"RightDragHoldsNothing", wxMOUSE_BTN_RIGHT, "https://trevano.example/", wxPoint(1, 0), Target::Url,
                "", HBN_ENDRDRAG, DROPEFFECT_NONE}),
    [](const ::testing::TestParamInfo<DragRow>& info) { return std::string(info.param.name); });

TEST_F(HyperlinkTest, ParentCancellingTheDragLeavesAClick)
{
    // The first move reaches the drag distance and is refused. Going 4 pixels further must not ask
    // again, and the release then navigates like an ordinary click.
    m_answers[HBN_BEGINDRAG] = 0;
    const wxPoint start = OnCaption();
    Enter(start);
    m_sim.MouseDown();
    ASSERT_TRUE(WaitFor([&] { return m_button->HasCapture(); }, 5s));
    MoveTo(start + wxPoint(CHyperlinkButton::DragDistance(m_button).x, 0));
    MoveTo(start + wxPoint(CHyperlinkButton::DragDistance(m_button).x + 4, 0));
    m_sim.MouseUp();
    ASSERT_TRUE(WaitFor([&] { return !m_button->HasCapture(); }, 5s));
    Sync();
    EXPECT_EQ(Clicks(), (std::vector<std::string>{"HBN_BEGINDRAG", "HBN_NAVIGATE"})) << "asked once only";
    EXPECT_EQ(m_opened.Addresses(), Addresses{"https://trevano.example/"});
}

TEST_F(HyperlinkTest, MoveAfterARightClickStartsNoDrag)
{
    const wxPoint start = OnCaption();
    Enter(start);
    m_sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(WaitFor([&] { return Seen(NM_RCLICK) == 1; }, 5s));
    // Three drag distances with no button down. Had the button kept the press in mind after its
    // release, this move would start a right drag.
    MoveTo(start + wxPoint(3 * CHyperlinkButton::DragDistance(m_button).x, 0));
    Sync();
    EXPECT_EQ(Seen(HBN_BEGINRDRAG), 0);
}

// ---------------------------------------------------------------- painting

// The screen under the window, as shown. Read through GDK: wxScreenDC on
// GTK 3 keeps giving the first picture it took.
wxImage Grab(const wxWindow* window)
{
    // The picture starts at the window's position and has its client size, so client coordinates
    // such as the text rectangle index it directly.
    const wxRect rc(window->GetScreenPosition(), window->GetClientSize());
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rc.x, rc.y, rc.width, rc.height);
    wxImage image(rc.width, rc.height);
    // Without a picture the image stays black. The painting test then does not find the look it
    // expects and tries again until its time-out.
    if (pixbuf == nullptr)
        return image;
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < rc.height; ++y)
    {
        for (int x = 0; x < rc.width; ++x)
        {
            // Rows may be padded and pixels may carry an alpha byte, so the position comes from
            // the stride and the channel count, not from the width times 3.
            const guchar* p = pixels + y * stride + x * channels;
            image.SetRGB(x, y, p[0], p[1], p[2]);
        }
    }
    g_object_unref(pixbuf);
    return image;
}

// How the caption looks: how many pixels have exactly the colour (the
// stems of the letters), and whether a row of the caption rectangle is
// covered from end to end (the underline, drawn anti-aliased).
struct CaptionLook
{
    int pixels = 0;
    bool underlined = false;
};

// Letter pixels must match exactly, which leaves out their blended edges. A pixel counts as
// covered if any channel is more than 8 away from the background, and a row as underlined at three
// quarters of the width: 48 of 64 pixels. Letters leave gaps between them, an underline does not.
// Both loops stop at the edge of the image.
CaptionLook Look(const wxImage& image, const wxRect& rc, const wxColour& colour, const wxColour& background)
{
    auto is = [&](int x, int y, const wxColour& c, int tolerance) {
        return std::abs(image.GetRed(x, y) - c.Red()) <= tolerance &&
               std::abs(image.GetGreen(x, y) - c.Green()) <= tolerance &&
               std::abs(image.GetBlue(x, y) - c.Blue()) <= tolerance;
    };
    CaptionLook look;
    for (int y = rc.y; y <= rc.GetBottom() && y < image.GetHeight(); ++y)
    {
        int covered = 0;
        for (int x = rc.x; x <= rc.GetRight() && x < image.GetWidth(); ++x)
        {
            look.pixels += is(x, y, colour, 0) ? 1 : 0;
            covered += is(x, y, background, 8) ? 0 : 1;
        }
        look.underlined = look.underlined || covered >= rc.width * 3 / 4;
    }
    return look;
}

TEST_F(HyperlinkTest, PaintsLinkHoverVisitedAndDisabledColours)
{
    const wxColour link = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    const wxColour hover = wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT);
    const wxColour visited(128, 0, 128);
    const wxColour disabled = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    const wxColour background = m_button->GetParent()->GetBackgroundColour();
    // With equal colours the checks below could not tell the two states apart, as each requires
    // the other colour to be absent.
    ASSERT_NE(link, hover) << "the theme gives no hover colour of its own";
    const wxRect rc = m_button->GetTextRect();
    // Shown within the time-out: the colour's stems, underlined, and no
    // pixel of `absent`.
    auto shows = [&](const wxColour& colour, const wxColour& absent) {
        CaptionLook look;
        // Polled because repainting happens later, from the event loop. The last look is kept
        // outside the wait so that a failure can say what was on the screen.
        const bool shown = WaitFor([&] {
            const wxImage image = Grab(m_button);
            look = Look(image, rc, colour, background);
            return look.pixels > 50 && look.underlined && Look(image, rc, absent, background).pixels == 0;
        }, 5s);
        return ::testing::AssertionResult(shown) << look.pixels << " pixels, underlined: " << look.underlined;
    };
    // In a control of 200 by 40 more than 4000 pixels must have exactly the parent's background
    // colour.
    EXPECT_TRUE(Look(Grab(m_button), wxRect(m_button->GetClientSize()), background, background).pixels >
                m_button->GetClientSize().x * m_button->GetClientSize().y / 2)
        << "the background fills the control";

    // At this point the pointer still rests on the pad and nothing has been opened, so neither the
    // hover nor the visited colour applies.
    EXPECT_TRUE(shows(link, hover)) << "link colour";
    Enter(OnCaption());
    EXPECT_TRUE(shows(hover, link)) << "hover colour";

    m_sim.MouseClick();
    ASSERT_TRUE(WaitFor([&] { return m_button->IsVisited(); }, 5s));
    // Away from the focus rectangle and the pointer.
    m_other->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return Seen(NM_KILLFOCUS) == 1; }, 5s));
    MoveTo(Outside());
    EXPECT_TRUE(shows(visited, link)) << "visited colour";

    // The link is still marked visited, so this also shows that the disabled colour takes
    // precedence over the visited one.
    m_button->Disable();
    EXPECT_TRUE(shows(disabled, visited)) << "disabled colour";
}
} // namespace
