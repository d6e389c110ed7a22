#include "HyperlinkButton.h"

#include <cstdlib>
#include <memory>
#include <new>

#include <wx/dcclient.h>
#include <wx/dnd.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/tooltip.h>
#include <wx/utils.h>

#include "KeyState.h"
#include "LinkDragData.h"
#include "Shell.h"

namespace
{
// How long the pointer must rest before HBN_MOUSEHOVER. GTK has no such
// setting; 400 ms is the common default elsewhere.
constexpr int HOVER_TIME_MS = 400;

// The drag starts once the pointer has moved the system's drag distance
// from where the button went down, horizontally or vertically.
bool DragDistanceReached(const wxPoint& start, const wxPoint& pt, const wxSize& dragDistance)
{
    return std::abs(pt.x - start.x) >= dragDistance.x || std::abs(pt.y - start.y) >= dragDistance.y;
}

// What the end-of-drag notifications report.
std::int32_t DropEffect(wxDragResult result)
{
    switch (result)
    {
    case wxDragCopy:
        return DROPEFFECT_COPY;
    case wxDragMove:
        return DROPEFFECT_MOVE;
    case wxDragLink:
        return DROPEFFECT_LINK;
    default: // none, cancelled, failed
        return DROPEFFECT_NONE;
    }
}

// The size of a system metric, with the usual value where GTK has none.
wxSize Metric(const wxWindow* window, wxSystemMetric x, wxSystemMetric y, int fallback)
{
    const int cx = wxSystemSettings::GetMetric(x, window);
    const int cy = wxSystemSettings::GetMetric(y, window);
    return wxSize(cx > 0 ? cx : fallback, cy > 0 ? cy : fallback);
}
} // namespace

CHyperlinkButton::CHyperlinkButton()
{
    Init();
}

CHyperlinkButton::CHyperlinkButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                                   const wxSize& size, long style)
{
    Init();
    Create(parent, id, label, pos, size, style);
}

void CHyperlinkButton::Init()
{
    m_crBackground = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    m_crLink = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    m_crDisabled = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    m_crVisited = wxColour(128, 0, 128);
    m_crHover = wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT);
    m_hoverTimer.SetOwner(this);
}

CHyperlinkButton::~CHyperlinkButton()
{
    m_hoverTimer.Stop();
    // wx must not destroy a window that holds the mouse.
    ReleaseMouseIfCaptured();
}

bool CHyperlinkButton::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                              const wxSize& size, long style)
{
    // Painting fills the whole client area: nothing to erase first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE))
        return false;
    // The face of the dialog it sits on: GTK's button face differs from its
    // dialogs' background and would show as a box.
    if (parent != nullptr && parent->GetBackgroundColour().IsOk())
        m_crBackground = parent->GetBackgroundColour();
    SetLabel(label);
    // What Enter does, for screen readers and other assistive tools.
    m_accessible.Attach(this, [this] {
        NoteMessage();
        if (IsEnabled())
            OpenLink();
    });
    m_accessible.SetName(m_strText);
    m_accessible.SetDescription(m_strTooltip);

    Bind(wxEVT_PAINT, &CHyperlinkButton::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &CHyperlinkButton::OnEraseBackground, this);
    Bind(wxEVT_SET_FOCUS, &CHyperlinkButton::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CHyperlinkButton::OnKillFocus, this);
    Bind(wxEVT_MOTION, &CHyperlinkButton::OnMouseMove, this);
    Bind(wxEVT_LEAVE_WINDOW, &CHyperlinkButton::OnMouseLeave, this);
    Bind(wxEVT_TIMER, &CHyperlinkButton::OnHoverTimer, this, m_hoverTimer.GetId());
    Bind(wxEVT_LEFT_DOWN, &CHyperlinkButton::OnLButtonDown, this);
    Bind(wxEVT_LEFT_UP, &CHyperlinkButton::OnLButtonUp, this);
    Bind(wxEVT_RIGHT_DOWN, &CHyperlinkButton::OnRButtonDown, this);
    Bind(wxEVT_RIGHT_UP, &CHyperlinkButton::OnRButtonUp, this);
    Bind(wxEVT_MIDDLE_DOWN, &CHyperlinkButton::OnMButtonDown, this);
    Bind(wxEVT_MIDDLE_UP, &CHyperlinkButton::OnMButtonUp, this);
    for (const auto& type : {wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DCLICK, wxEVT_MIDDLE_DCLICK})
        Bind(type, &CHyperlinkButton::OnButtonDblClk, this);
    Bind(wxEVT_KEY_DOWN, &CHyperlinkButton::OnKeyDown, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CHyperlinkButton::OnCaptureLost, this);

    InitTooltip();
    return true;
}

// ---------------------------------------------------------------- setters

void CHyperlinkButton::SetURL(const char* url)
{
    m_strURL = url ? url : "";
    RedrawNow();
}

void CHyperlinkButton::SetLinkText(const char* text)
{
    m_strText = text ? text : "";
    m_accessible.SetName(m_strText);
    RedrawNow();
}

void CHyperlinkButton::SetTooltipText(const char* text)
{
    m_strTooltip = text ? text : "";
    m_accessible.SetDescription(m_strTooltip);
    if (m_tooltip.created)
    {
        m_tooltip.text = m_strTooltip;
        UpdateTooltip();
    }
}

// ---------------------------------------------------------------- operations

void CHyperlinkButton::InitTooltip()
{
    // The standard arrow, not a hand, over the client area.
    SetCursor(*wxSTANDARD_CURSOR);
    m_tooltip.created = true;
    m_tooltip.text = !m_strTooltip.empty() ? m_strTooltip : !m_strURL.empty() ? m_strURL : m_strText;
    UpdateTooltip();
}

void CHyperlinkButton::UpdateTooltip()
{
    // A disabled control relays no mouse movement to its tooltip, so the
    // tooltip never shows; GTK would show it over an insensitive widget.
    if (!m_tooltip.created || !IsThisEnabled())
    {
        UnsetToolTip();
        return;
    }
    const wxString text = wxString::FromUTF8(m_tooltip.text);
    if (wxToolTip* tip = GetToolTip())
        tip->SetTip(text);
    else
        SetToolTip(new wxToolTip(text));
}

void CHyperlinkButton::OpenLink()
{
    if (NotifyParent(HBN_NAVIGATE, 1) == 0)
        return;
    // The visited colour shows from the next paint on.
    m_bVisited = true;
    m_accessible.SetVisited(true);
    m_sei = ShellRequest();
    m_sei.hwnd = this;
    m_sei.verb = "open";
    m_sei.file = !m_strURL.empty() ? m_strURL : m_strText;
    // Whatever the outcome, the link counts as visited.
    ShellOpen(m_sei.file);
}

std::int32_t CHyperlinkButton::NotifyParent(int code, std::int32_t value)
{
    wxWindow* parent = GetParent();
    if (parent == nullptr)
        return 0;
    NMHBUTTON nm;
    nm.hdr.hwndFrom = this;
    nm.hdr.idFrom = GetId();
    nm.hdr.code = code;
    nm.lValue = value;
    nm.dwKeys = GetModifierKeys();
    nm.pt = m_ptMessage;
    CHyperlinkNotifyEvent event(nm);
    parent->ProcessWindowEvent(event);
    return event.GetNotify().lValue;
}

std::uint32_t CHyperlinkButton::GetModifierKeys()
{
    static const struct
    {
        int vKey;
        std::uint32_t bit;
    } keys[] = {
        {VK_LCONTROL, HBK_LCONTROL}, {VK_RCONTROL, HBK_RCONTROL}, {VK_LSHIFT, HBK_LSHIFT},
        {VK_RSHIFT, HBK_RSHIFT},     {VK_LMENU, HBK_LALT},        {VK_RMENU, HBK_RALT},
        {VK_CONTROL, HBK_CONTROL},   {VK_SHIFT, HBK_SHIFT},       {VK_MENU, HBK_ALT},
    };
    std::uint32_t bits = 0;
    for (const auto& key : keys)
    {
        if (GetAsyncKeyState(key.vKey) & 0x8000)
            bits |= key.bit;
    }
    return bits;
}

bool CHyperlinkButton::Enable(bool enable)
{
    if (!wxControl::Enable(enable))
        return false;
    UpdateTooltip();
    RedrawNow();
    return true;
}

wxSize CHyperlinkButton::DragDistance(const wxWindow* window)
{
    return Metric(window, wxSYS_DRAG_X, wxSYS_DRAG_Y, 4);
}

wxSize CHyperlinkButton::EdgeSize(const wxWindow* window)
{
    return Metric(window, wxSYS_EDGE_X, wxSYS_EDGE_Y, 2);
}

wxRect CHyperlinkButton::CaptionRect(const wxSize& edge, const wxSize& text)
{
    const int left = edge.x - edge.x / 2;
    const int top = edge.y - edge.y / 2;
    const int right = text.x + 2 * edge.x + edge.x / 2; // exclusive
    const int bottom = text.y + 2 * edge.y + edge.y / 2;
    return wxRect(left, top, right - left, bottom - top);
}

// ---------------------------------------------------------------- helpers

void CHyperlinkButton::RedrawNow()
{
    if (!GetHandle())
        return;
    Refresh();
    Update();
}

void CHyperlinkButton::CaptureMouseOnce()
{
    // wx counts captures: a second one would need a second release.
    if (!HasCapture())
        CaptureMouse();
}

void CHyperlinkButton::ReleaseMouseIfCaptured()
{
    if (HasCapture())
        ReleaseMouse();
}

void CHyperlinkButton::NoteMessage(const wxMouseEvent& event)
{
    m_ptMessage = ClientToScreen(event.GetPosition());
}

void CHyperlinkButton::NoteMessage()
{
    m_ptMessage = wxGetMousePosition();
}

void CHyperlinkButton::TrackMouse()
{
    m_bTracking = true;
    m_hoverTimer.StartOnce(HOVER_TIME_MS);
}

void CHyperlinkButton::CancelTracking()
{
    m_bTracking = false;
    m_hoverTimer.Stop();
}

// ---------------------------------------------------------------- painting

void CHyperlinkButton::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize edge = EdgeSize(this);
    if (!m_fontNormal.IsOk())
        m_fontNormal = GetFont();
    if (!m_fontUnderline.IsOk())
        m_fontUnderline = GetFont().Underlined();

    const wxRect rc(GetClientSize());
    wxColour colour = !IsEnabled() ? m_crDisabled : m_bVisited ? m_crVisited : m_crLink;
    // Underlined but for the moment between the pointer leaving and the
    // leave being reported.
    const wxFont* font = &m_fontUnderline;
    if (m_bMouseInside)
    {
        if (rc.Contains(ScreenToClient(wxGetMousePosition())))
            colour = m_crHover;
        else
            font = &m_fontNormal;
    }
    dc.SetFont(*font);
    const wxString text = wxString::FromUTF8(m_strText);
    wxCoord w = 0;
    wxCoord h = 0;
    dc.GetTextExtent(text, &w, &h);
    m_rcText = CaptionRect(edge, wxSize(w, h));

    dc.SetBackground(wxBrush(m_crBackground));
    dc.Clear();
    dc.SetTextForeground(colour);
    dc.DrawText(text, edge.x, edge.y);
    if (FindFocus() == this)
        wxRendererNative::Get().DrawFocusRect(this, dc, m_rcText);
}

void CHyperlinkButton::OnEraseBackground(wxEraseEvent&)
{
}

// ---------------------------------------------------------------- focus

void CHyperlinkButton::OnSetFocus(wxFocusEvent& event)
{
    NoteMessage();
    event.Skip();
    // The focus rectangle.
    RedrawNow();
    NotifyParent(NM_SETFOCUS, 0);
}

void CHyperlinkButton::OnKillFocus(wxFocusEvent& event)
{
    NoteMessage();
    event.Skip();
    if (m_bMouseInside)
    {
        ReleaseMouseIfCaptured();
        CancelTracking();
        m_bMouseInside = false;
        m_bDragArmed = false;
        m_bPressed = false;
    }
    // Also without the pointer inside: the focus rectangle goes.
    RedrawNow();
    NotifyParent(NM_KILLFOCUS, 0);
}

// ---------------------------------------------------------------- pointer

void CHyperlinkButton::OnMouseMove(wxMouseEvent& event)
{
    NoteMessage(event);
    if (!IsEnabled())
        return;
    const wxPoint pt = event.GetPosition();
    const bool inside = GetClientRect().Contains(pt);
    if (!m_bMouseInside && inside)
    {
        TrackMouse();
        m_bMouseInside = true;
        NotifyParent(HBN_MOUSEENTER, 0);
    }
    else if (m_bTracking && !inside)
    {
        // Moves outside arrive only while the mouse is captured; GTK reports
        // no leave then.
        MouseLeft();
    }
    else if (m_hoverTimer.IsRunning())
    {
        // Hovering means resting: every move starts the hover time anew.
        m_hoverTimer.StartOnce(HOVER_TIME_MS);
    }
    RedrawNow();

    if (!m_bDragArmed || !DragDistanceReached(m_ptDragStart, pt, DragDistance(this)))
        return;
    BeginDrag();
}

void CHyperlinkButton::OnMouseLeave(wxMouseEvent& event)
{
    NoteMessage(event);
    // Grabbing the mouse makes GTK report a leave while the pointer is
    // still inside.
    if (GetClientRect().Contains(event.GetPosition()))
        return;
    MouseLeft();
}

void CHyperlinkButton::MouseLeft()
{
    if (!m_bTracking)
        return;
    CancelTracking();
    m_bMouseInside = false;
    NotifyParent(HBN_MOUSELEAVE, 0);
    RedrawNow();
}

void CHyperlinkButton::OnHoverTimer(wxTimerEvent&)
{
    NoteMessage();
    if (m_bTracking)
        NotifyParent(HBN_MOUSEHOVER, 0);
}

void CHyperlinkButton::BeginDrag()
{
    const bool right = m_bRightDrag;
    if (NotifyParent(right ? HBN_BEGINRDRAG : HBN_BEGINDRAG, 1) == 0)
    {
        m_bDragArmed = false;
        m_bRightDrag = false;
        return;
    }
    // The drag takes the mouse itself.
    ReleaseMouseIfCaptured();
    if (right)
    {
        CEmptyDragData data;
        wxDropSource source(data, this);
        const wxDragResult result = source.DoDragDrop(wxDrag_AllowMove);
        NotifyParent(HBN_ENDRDRAG, DropEffect(result));
    }
    else
    {
        std::unique_ptr<CLinkDragData> data;
        try
        {
            data = std::make_unique<CLinkDragData>(!m_strURL.empty() ? m_strURL : m_strText);
        }
        catch (const std::bad_alloc&)
        {
            wxBell();
        }
        if (data)
        {
            // GTK offers no link action: a copy of the address is the link.
            wxDropSource source(*data, this);
            const wxDragResult result = source.DoDragDrop(wxDrag_CopyOnly);
            NotifyParent(HBN_ENDDRAG, DropEffect(result));
        }
    }
    m_bPressed = false;
    m_bMouseInside = false;
    m_bDragArmed = false;
    m_bRightDrag = false;
}

// ---------------------------------------------------------------- buttons

void CHyperlinkButton::BeginPress(const wxPoint& pt, bool right)
{
    // Only a press on the caption may become a drag.
    m_bDragArmed = m_rcText.Contains(pt);
    if (m_bDragArmed)
    {
        m_bRightDrag = right;
        m_ptDragStart = pt;
    }
    m_bPressed = true;
    SetFocus();
    CaptureMouseOnce();
}

void CHyperlinkButton::OnLButtonDown(wxMouseEvent& event)
{
    NoteMessage(event);
    if (IsEnabled())
        BeginPress(event.GetPosition(), false);
}

void CHyperlinkButton::OnLButtonUp(wxMouseEvent& event)
{
    NoteMessage(event);
    if (!IsEnabled())
        return;
    if (m_bPressed && GetClientRect().Contains(event.GetPosition()))
        OpenLink();
    m_bMouseInside = false;
    m_bDragArmed = false;
    m_bPressed = false;
    ReleaseMouseIfCaptured();
}

void CHyperlinkButton::OnRButtonDown(wxMouseEvent& event)
{
    NoteMessage(event);
    if (IsEnabled())
        BeginPress(event.GetPosition(), true);
}

void CHyperlinkButton::OnRButtonUp(wxMouseEvent& event)
{
    NoteMessage(event);
    if (!IsEnabled())
        return;
    if (m_bSkipUp)
        m_bSkipUp = false;
    else
        NotifyParent(NM_RCLICK, 0);
    m_bMouseInside = false;
    m_bDragArmed = false;
    m_bPressed = false;
    ReleaseMouseIfCaptured();
}

void CHyperlinkButton::OnMButtonDown(wxMouseEvent& event)
{
    NoteMessage(event);
    SetFocus();
    CaptureMouseOnce();
}

void CHyperlinkButton::OnMButtonUp(wxMouseEvent& event)
{
    NoteMessage(event);
    if (!IsEnabled())
        return;
    if (m_bSkipUp)
        m_bSkipUp = false;
    else
        NotifyParent(HBN_MCLICK, 0);
    ReleaseMouseIfCaptured();
}

void CHyperlinkButton::OnButtonDblClk(wxMouseEvent& event)
{
    NoteMessage(event);
    if (!IsEnabled())
        return;
    if (event.LeftDClick())
    {
        // Nothing to skip: the left release opens only after a press of its own.
        NotifyParent(NM_DBLCLK, 0);
        return;
    }
    const bool right = event.RightDClick();
    NotifyParent(right ? NM_RDBLCLK : HBN_MDBLCLK, 0);
    // The release that follows is no click of its own.
    m_bSkipUp = true;
    if (right)
        ReleaseMouseIfCaptured();
}

void CHyperlinkButton::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // Nothing to undo: the press ends with its release or the focus.
}

// ---------------------------------------------------------------- keys

void CHyperlinkButton::OnKeyDown(wxKeyEvent& event)
{
    NoteMessage();
    const int key = event.GetKeyCode();
    // The dialog moves the focus with Tab before a control sees the key.
    if (key == WXK_TAB)
    {
        event.Skip();
        return;
    }
    if (!IsEnabled())
        return;
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && FindFocus() == this)
        OpenLink();
    // Every other key does nothing, and nothing else sees it.
}
