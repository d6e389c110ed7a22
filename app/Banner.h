// The banner list and its rotation on the main dialog.
#pragma once

#include <string>
#include <vector>

#include <wx/gdicmn.h>

class CPositionDlg;

// The dialog's banner timer, and the tooltip tool over the banner.
constexpr int BANNER_TIMER_ID = 2;
constexpr unsigned BANNER_TOOL_ID = 100;
// From start-up to the first rotation.
constexpr long BANNER_FIRST_DELAY_MS = 3000;
constexpr const char* BANNER_START_TOOLTIP = "Ermitteln Sie Ihre Position bei Google";
// The start-up picture: "berechnung20.dat" in the application directory.
constexpr const char* START_PICTURE_FORMAT = "%sberechnung%d.dat";
constexpr int START_PICTURE_NUMBER = 20;

// The accepted lines of the list file, in file order; read once at start-up.
extern std::vector<std::string> g_arrBanners;
// The last pointer position the dialog saw, in its client coordinates.
extern wxPoint g_ptLastMouse;

// Reads the list file from the application directory and, when it has
// entries, arms the first rotation. Any failure leaves no list and no timer,
// without a message.
void LoadBannerList(CPositionDlg* dlg);
// One rotation: a random entry's picture, link and tooltip, then the timer
// for the next one.
void RotateBanner(CPositionDlg* dlg);
