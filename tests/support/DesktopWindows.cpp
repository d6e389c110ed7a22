/*
 * Asks the X server and GTK directly about the windows, so a test can compare its expectations
 * with what the desktop holds. Most window manager questions go through CardinalList, which reads
 * a window property and gives an empty list for any failure, so the callers treat "no such
 * property" and "nothing listed" alike. NativeWindowOf turns a wx window into the X id that those
 * lists contain, and ClientRect gives a client's place on the screen. ShownTooltip alone stays
 * within GTK and walks its widgets.
 */
#include "DesktopWindows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/window.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
Display* XDisplay()
{
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

// A property of the root window or a client as a list of 32-bit items
// (Xlib hands them over as longs).
std::vector<unsigned long> CardinalList(Window window, const char* name, Atom type)
{
    Display* display = XDisplay();
    // True asks only for a name that already exists on the server; None then means that nobody has
    // set such a property.
    const Atom property = XInternAtom(display, name, True);
    std::vector<unsigned long> items;
    if (property == None)
        return items;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length 4096 counts 32-bit items, so a longer list is cut there. A property of another
    // type still yields Success, but with a count of 0.
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        data != nullptr)
    {
        if (format == 32)
        {
            // Xlib stores each 32-bit item in a long, which has 8 bytes on 64-bit Linux, so the
            // data must be stepped through as longs.
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            items.assign(values, values + count);
        }
        XFree(data);
    }
    return items;
}

// The client's rectangle on the screen, without its frame.
bool ClientRect(Window window, wxRect& rect)
{
    Display* display = XDisplay();
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;
    int x = 0;
    int y = 0;
    Window child = 0;
    // The attributes' x and y are relative to the parent, which may be the window manager's frame;
    // translating the client's own (0, 0) to the root gives screen coordinates.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    rect = wxRect(x, y, attributes.width, attributes.height);
    return true;
}

// Goes depth first and puts a line break between labels: "a" and "b" become "a\nb".
void CollectLabels(GtkWidget* widget, std::string& text)
{
    if (GTK_IS_LABEL(widget) && gtk_widget_get_visible(widget))
    {
        if (!text.empty())
            text += '\n';
        text += gtk_label_get_text(GTK_LABEL(widget));
    }
    if (GTK_IS_CONTAINER(widget))
    {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr; child = child->next)
            CollectLabels(GTK_WIDGET(child->data), text);
        g_list_free(children);
    }
}
} // namespace

bool UnderWindowManager()
{
    const char* wm = std::getenv("TREVANO_WINDOW_MANAGER");
    if (wm == nullptr || *wm == '\0')
        return false;
    return !CardinalList(DefaultRootWindow(XDisplay()), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

unsigned long NativeWindowOf(const wxWindow* topLevel)
{
    if (topLevel == nullptr || topLevel->GetHandle() == nullptr)
        return 0;
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(topLevel->GetHandle()));
    return window != nullptr ? GDK_WINDOW_XID(window) : 0;
}

std::vector<unsigned long> StackingOrder()
{
    // Waits until the server has handled this program's requests; the window manager is a process
    // of its own and may update its list later.
    XSync(XDisplay(), False);
    return CardinalList(DefaultRootWindow(XDisplay()), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

bool IsStackedAbove(const wxWindow* upper, const wxWindow* lower)
{
    const std::vector<unsigned long> order = StackingOrder();
    const auto up = std::find(order.begin(), order.end(), NativeWindowOf(upper));
    const auto low = std::find(order.begin(), order.end(), NativeWindowOf(lower));
    // A later place in the list is higher: in {5, 9, 7}, 7 is above 5. A window is not above
    // itself.
    return up != order.end() && low != order.end() && up > low;
}

wxRect FrameOnScreen(const wxWindow* topLevel)
{
    const unsigned long window = NativeWindowOf(topLevel);
    wxRect rect;
    if (window == 0 || !ClientRect(window, rect))
        return wxRect();
    // left, right, top, bottom
    const std::vector<unsigned long> extents = CardinalList(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    // With extents 5, 5, 30, 5 a client at (105, 130) of 400 x 300 becomes (100, 100) of 410 x
    // 335. Without extents the client's rectangle stands for the whole.
    if (extents.size() == 4)
    {
        rect.x -= static_cast<int>(extents[0]);
        rect.width += static_cast<int>(extents[0] + extents[1]);
        rect.y -= static_cast<int>(extents[2]);
        rect.height += static_cast<int>(extents[2] + extents[3]);
    }
    return rect;
}

wxSize ScreenSize()
{
    Display* display = XDisplay();
    return wxSize(DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display)));
}

unsigned long ClientAt(const wxPoint& point)
{
    const std::vector<unsigned long> order = StackingOrder();
    // From the top down, so the first hit is the topmost; clients that are not viewable are passed
    // over.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
    {
        wxRect rect;
        if (ClientRect(*it, rect) && rect.Contains(point))
            return *it;
    }
    return 0;
}

std::optional<std::string> ShownTooltip()
{
    std::optional<std::string> shown;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next)
    {
        GtkWindow* window = GTK_WINDOW(item->data);
        if (gtk_window_get_type_hint(window) != GDK_WINDOW_TYPE_HINT_TOOLTIP ||
            !gtk_widget_get_mapped(GTK_WIDGET(window)))
            continue;
        std::string text;
        CollectLabels(GTK_WIDGET(window), text);
        // A tooltip without visible labels gives an empty string, which differs from no tooltip.
        shown = text;
        break;
    }
    g_list_free(windows);
    return shown;
}
