/*
 * Builds the notification event that carries a button's record to its parent, and turns
 * notification codes into readable names.
 */
#include "HyperlinkNotify.h"

#include <wx/window.h>

wxDEFINE_EVENT(EVT_HBUTTON_NOTIFY, CHyperlinkNotifyEvent);

// The event keeps its own copy of the record, so a handler's answer must be read back through
// GetNotify, not from nm. The control's identifier becomes the event id, which lets a parent bind
// by id.
CHyperlinkNotifyEvent::CHyperlinkNotifyEvent(const NMHBUTTON& nm)
    : wxEvent(nm.hdr.idFrom, EVT_HBUTTON_NOTIFY)
    , m_nm(nm)
{
    SetEventObject(nm.hdr.hwndFrom);
}

// Returns static literals, which the caller must not free.
const char* HyperlinkNotifyName(int code)
{
    switch (code)
    {
    case NM_DBLCLK:
        return "NM_DBLCLK";
    case NM_RCLICK:
        return "NM_RCLICK";
    case NM_RDBLCLK:
        return "NM_RDBLCLK";
    case NM_SETFOCUS:
        return "NM_SETFOCUS";
    case NM_KILLFOCUS:
        return "NM_KILLFOCUS";
    case HBN_MDBLCLK:
        return "HBN_MDBLCLK";
    case HBN_MCLICK:
        return "HBN_MCLICK";
    case HBN_ENDRDRAG:
        return "HBN_ENDRDRAG";
    case HBN_BEGINRDRAG:
        return "HBN_BEGINRDRAG";
    case HBN_ENDDRAG:
        return "HBN_ENDDRAG";
    case HBN_BEGINDRAG:
        return "HBN_BEGINDRAG";
    case HBN_MOUSELEAVE:
        return "HBN_MOUSELEAVE";
    case HBN_MOUSEHOVER:
        return "HBN_MOUSEHOVER";
    case HBN_MOUSEENTER:
        return "HBN_MOUSEENTER";
    case HBN_NAVIGATE:
        return "HBN_NAVIGATE";
    default:
        return nullptr;
    }
}
