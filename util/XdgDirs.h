// Where the XDG Base Directory rules put a user's files.
#pragma once

#include <string>

// The base directory of the user's data files: $XDG_DATA_HOME when it is an
// absolute path (a relative one is ignored, as the rules ask), else
// $HOME/.local/share; without a $HOME, the home directory the user database
// names, and "/" when there is none either. Read afresh at every call, so
// that a changed environment takes effect.
std::string XdgDataHome();

// The same rule on given values; null stands for an unset variable or no
// entry in the user database.
std::string XdgDataHomeFrom(const char* xdgDataHome, const char* home, const char* userDatabaseHome);
