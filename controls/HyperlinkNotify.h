// What the hyperlink button tells its parent: one event type carrying the
// notification record. The control sends it synchronously, so a handler
// that changes lValue answers the control.
#pragma once

#include <cstdint>

#include <wx/event.h>
#include <wx/gdicmn.h>

class wxWindow;

struct NMHDR
{
    wxWindow* hwndFrom = nullptr; // the control
    int idFrom = 0;               // its identifier
    int code = 0;                 // the notification code
};

struct NMHBUTTON
{
    NMHDR hdr;
    // The value sent; for HBN_NAVIGATE, HBN_BEGINDRAG and HBN_BEGINRDRAG the
    // parent's answer, 0 cancelling the action.
    std::int32_t lValue = 0;
    std::uint32_t dwKeys = 0; // HBK_* bits of the keys down when it was built
    wxPoint pt;               // the pointer, screen coordinates
};

// Bits of dwKeys.
constexpr std::uint32_t HBK_RCONTROL = 0x001;
constexpr std::uint32_t HBK_LCONTROL = 0x002;
constexpr std::uint32_t HBK_RSHIFT = 0x004;
constexpr std::uint32_t HBK_LSHIFT = 0x008;
constexpr std::uint32_t HBK_RALT = 0x010;
constexpr std::uint32_t HBK_LALT = 0x020;
constexpr std::uint32_t HBK_CONTROL = 0x040; // either Ctrl key
constexpr std::uint32_t HBK_SHIFT = 0x080;   // either Shift key
constexpr std::uint32_t HBK_ALT = 0x100;     // either Alt key

// Notification codes.
constexpr int NM_DBLCLK = -3;
constexpr int NM_RCLICK = -5;
constexpr int NM_RDBLCLK = -6;
constexpr int NM_SETFOCUS = -7;
constexpr int NM_KILLFOCUS = -8;
constexpr int HBN_MDBLCLK = -81;
constexpr int HBN_MCLICK = -82;
constexpr int HBN_ENDRDRAG = -83;   // lValue: the drop effect
constexpr int HBN_BEGINRDRAG = -84; // answer 0 cancels the drag
constexpr int HBN_ENDDRAG = -85;    // lValue: the drop effect
constexpr int HBN_BEGINDRAG = -86;  // answer 0 cancels the drag
constexpr int HBN_MOUSELEAVE = -87;
constexpr int HBN_MOUSEHOVER = -88;
constexpr int HBN_MOUSEENTER = -89;
constexpr int HBN_NAVIGATE = -90; // answer 0 cancels the opening

// Drop effects, the lValue of the end-of-drag notifications.
constexpr std::int32_t DROPEFFECT_NONE = 0;
constexpr std::int32_t DROPEFFECT_COPY = 1;
constexpr std::int32_t DROPEFFECT_MOVE = 2;
constexpr std::int32_t DROPEFFECT_LINK = 4;

// The name of a code ("NM_DBLCLK", "HBN_NAVIGATE", ...); null for a code
// the control never sends.
const char* HyperlinkNotifyName(int code);

class CHyperlinkNotifyEvent : public wxEvent
{
public:
    explicit CHyperlinkNotifyEvent(const NMHBUTTON& nm = NMHBUTTON());

    NMHBUTTON& GetNotify() { return m_nm; }
    const NMHBUTTON& GetNotify() const { return m_nm; }
    int GetCode() const { return m_nm.hdr.code; }

    wxEvent* Clone() const override { return new CHyperlinkNotifyEvent(*this); }

private:
    NMHBUTTON m_nm;
};

// Every notification of the hyperlink button has this type; the event's id is
// the control's. It goes to the parent only: a plain wxEvent does not
// travel further up.
wxDECLARE_EVENT(EVT_HBUTTON_NOTIFY, CHyperlinkNotifyEvent);
