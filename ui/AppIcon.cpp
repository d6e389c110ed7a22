/*
 * Bundles the 32 and 16 pixel icons compiled in from XPM files.
 */
#include "AppIcon.h"

#include <wx/icon.h>

#include "../res/trevano_16.xpm"
#include "../res/trevano_32.xpm"

wxIconBundle LoadAppIcon()
{
    wxIconBundle bundle;
    bundle.AddIcon(wxIcon(trevano_32_xpm));
    bundle.AddIcon(wxIcon(trevano_16_xpm));
    return bundle;
}
