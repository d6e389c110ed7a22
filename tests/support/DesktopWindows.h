// What the user sees of the program's windows on a desktop: which of them a
// window manager stacks above which, where they stand on the screen, which
// tooltip is shown. Read from the X server and GTK, not from wx's own idea.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

class wxWindow;

// The test runs under a window manager (tests/support/with-xvfb.sh
// --window-manager) and the X server names it.
bool UnderWindowManager();

// The X window of a top-level window (its client window, as the window
// manager lists it); 0 when it has none yet.
unsigned long NativeWindowOf(const wxWindow* topLevel);

// The window manager's stacking order of its clients, bottom to top.
std::vector<unsigned long> StackingOrder();

// Whether `upper` is stacked above `lower` by the window manager; false
// when either is not among its clients.
bool IsStackedAbove(const wxWindow* upper, const wxWindow* lower);

// The top-level window with its frame (the window manager's decorations)
// in screen coordinates; empty when it is not mapped.
wxRect FrameOnScreen(const wxWindow* topLevel);

// The size of the X screen.
wxSize ScreenSize();

// The topmost of the window manager's clients that covers the point (screen
// coordinates); 0 when none does.
unsigned long ClientAt(const wxPoint& point);

// The text of the tooltip GTK shows now; nothing when none is shown.
std::optional<std::string> ShownTooltip();
