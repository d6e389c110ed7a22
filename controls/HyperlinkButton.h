// A one-line caption shown as a web link: it opens its address with the
// shell, lets the address be dragged out, and tells its parent about mouse
// and focus events (HyperlinkNotify.h).
#pragma once

#include <cstdint>
#include <string>

#include <wx/control.h>
#include <wx/font.h>
#include <wx/timer.h>

#include "AccessibleLink.h"
#include "HyperlinkNotify.h"

class CHyperlinkButton : public wxControl
{
public:
    // The colours are read here, once; later changes of the system colours
    // are not followed.
    CHyperlinkButton();
    CHyperlinkButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                     const wxSize& size, long style = 0);
    ~CHyperlinkButton() override;

    // `label` is the window's own text, never painted: the caption comes
    // from SetLinkText.
    bool Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos, const wxSize& size,
                long style = 0);

    // Null counts as the empty text. SetURL and SetLinkText repaint at once
    // and leave the tooltip alone.
    void SetURL(const char* url);
    void SetLinkText(const char* text);
    void SetTooltipText(const char* text);

    const std::string& GetURL() const { return m_strURL; }
    const std::string& GetLinkText() const { return m_strText; }
    const std::string& GetTooltipText() const { return m_strTooltip; }
    bool IsVisited() const { return m_bVisited; }
    // Caption and focus rectangle of the last paint; empty before it.
    const wxRect& GetTextRect() const { return m_rcText; }

    // Opens the address (the caption when there is none) unless the parent
    // answers 0 to HBN_NAVIGATE.
    void OpenLink();
    // Sends one notification to the parent and returns its answer; 0 when
    // there is no parent.
    std::int32_t NotifyParent(int code, std::int32_t value);
    // The HBK_* bits of the modifier keys down now.
    static std::uint32_t GetModifierKeys();
    // Cursor and tooltip; runs once the window exists.
    void InitTooltip();

    // A disabled control only paints itself, in the disabled colour, and
    // shows no tooltip.
    bool Enable(bool enable = true) override;

    // The system's drag distance.
    static wxSize DragDistance(const wxWindow* window);
    // Caption and focus rectangle for a caption of `text` pixels.
    static wxRect CaptionRect(const wxSize& edge, const wxSize& text);

private:
    // The system's edge size; (2, 2) where there is none.
    static wxSize EdgeSize(const wxWindow* window);
    void Init();
    void RedrawNow();
    void UpdateTooltip();
    void CaptureMouseOnce();
    void ReleaseMouseIfCaptured();
    // The pointer position that notifications report: that of the mouse
    // event being handled, else where the pointer is now.
    void NoteMessage(const wxMouseEvent& event);
    void NoteMessage();
    // Pointer tracking: once asked for, the leave is reported, and the hover
    // once, until the leave or a cancel ends it.
    void TrackMouse();
    void CancelTracking();
    void BeginDrag();

    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);
    void OnHoverTimer(wxTimerEvent& event);
    // A left or right press: focus, capture, and perhaps the start of a drag.
    void BeginPress(const wxPoint& pt, bool right);
    void OnLButtonDown(wxMouseEvent& event);
    void OnLButtonUp(wxMouseEvent& event);
    void OnRButtonDown(wxMouseEvent& event);
    void OnRButtonUp(wxMouseEvent& event);
    void OnMButtonDown(wxMouseEvent& event);
    void OnMButtonUp(wxMouseEvent& event);
    // A double-click of any of the three buttons: reported to the parent.
    void OnButtonDblClk(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void MouseLeft();

    // The shell request of the last OpenLink.
    struct ShellRequest
    {
        wxWindow* hwnd = nullptr;
        std::string verb;
        std::string file;
    };
    // Tool 1 of the control's tooltip, over its client area.
    struct Tooltip
    {
        bool created = false;
        std::string text;
    };

    ShellRequest m_sei;
    Tooltip m_tooltip;
    wxColour m_crBackground;
    wxColour m_crLink;
    wxColour m_crDisabled;
    wxColour m_crVisited;
    wxColour m_crHover;
    std::string m_strURL;
    std::string m_strText;
    std::string m_strTooltip;
    wxPoint m_ptDragStart;
    bool m_bVisited = false;
    bool m_bMouseInside = false;
    bool m_bDragArmed = false;
    bool m_bRightDrag = false;
    bool m_bPressed = false;
    bool m_bSkipUp = false;
    wxRect m_rcText;
    wxFont m_fontNormal;
    wxFont m_fontUnderline;

    bool m_bTracking = false;
    wxTimer m_hoverTimer;
    wxPoint m_ptMessage;
    // Role link, caption, tooltip and the Enter action for assistive tools.
    CAccessibleLink m_accessible;
};
