// The application icon in the sizes the program draws.
#pragma once

#include <wx/iconbndl.h>

wxIconBundle LoadAppIcon();
