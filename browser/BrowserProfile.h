// Where the browser objects keep cookies and site data between runs and
// program starts: consent that a user gave a search engine once lasts.
#pragma once

#include <string>

// $XDG_DATA_HOME/trevano, or ~/.local/share/trevano without it.
std::string BrowserProfileDir();
// The cookie file in that directory.
std::string BrowserCookieFile();
// Points the web engine's cookie store at the cookie file (creating the
// directory), unless it already is. GUI thread; before or between views.
// False when the directory cannot be made: cookies then last for this
// program start only.
bool UseLastingBrowserProfile();
