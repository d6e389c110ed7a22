/*
 * Answers whether a key is down by asking the X server for the whole keyboard when the display is
 * X11, and otherwise by falling back to wxGetKeyState, which is asked only about the either-side
 * modifier codes.
 */
#include "KeyState.h"

#include <initializer_list>

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#endif

#include <wx/utils.h>

namespace
{
// Negative as a short, so callers test the bit with & 0x8000 instead of comparing with > 0.
constexpr short KEY_DOWN = static_cast<short>(0x8000);

#ifdef GDK_WINDOWING_X11
struct KeyRow
{
    int vKey;
    std::initializer_list<KeySym> keySyms; // down when any of them is
};

const KeyRow KEY_ROWS[] = {
    {VK_LCONTROL, {XK_Control_L}},
    {VK_RCONTROL, {XK_Control_R}},
    {VK_LSHIFT, {XK_Shift_L}},
    {VK_RSHIFT, {XK_Shift_R}},
    {VK_LMENU, {XK_Alt_L}},
    {VK_RMENU, {XK_Alt_R}},
    {VK_CONTROL, {XK_Control_L, XK_Control_R}},
    {VK_SHIFT, {XK_Shift_L, XK_Shift_R}},
    {VK_MENU, {XK_Alt_L, XK_Alt_R}},
};

// The key's state from the X server; -1 when the display is not X11.
int X11KeyState(int vKey)
{
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    if (gdkDisplay == nullptr || !GDK_IS_X11_DISPLAY(gdkDisplay))
        return -1;
    Display* display = gdk_x11_display_get_xdisplay(gdkDisplay);
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (const KeyRow& row : KEY_ROWS)
    {
        if (row.vKey != vKey)
            continue;
        for (KeySym keySym : row.keySyms)
        {
            const KeyCode code = XKeysymToKeycode(display, keySym);
            // The keymap holds one bit per keycode: code 37 is byte 4 (37 >> 3), bit 5 (37 & 7).
            // Code 0 means the keysym is on no key.
            if (code != 0 && (keys[code >> 3] & (1 << (code & 7))) != 0)
                return 1;
        }
        return 0;
    }
    // A code without a row counts as up; -1 would send the caller to the fallback.
    return 0;
}
#endif
} // namespace

short GetAsyncKeyState(int vKey)
{
#ifdef GDK_WINDOWING_X11
    if (const int state = X11KeyState(vKey); state >= 0)
        return state != 0 ? KEY_DOWN : 0;
#endif
    switch (vKey)
    {
    case VK_CONTROL:
        return wxGetKeyState(WXK_CONTROL) ? KEY_DOWN : 0;
    case VK_SHIFT:
        return wxGetKeyState(WXK_SHIFT) ? KEY_DOWN : 0;
    case VK_MENU:
        return wxGetKeyState(WXK_ALT) ? KEY_DOWN : 0;
    default:
        return 0;
    }
}
