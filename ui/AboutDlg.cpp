/*
 * Builds a dialog of fixed size with the icon, two lines of text and an OK button, placed in
 * dialog units, which grow with the font.
 */
#include "AboutDlg.h"

#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "AppIcon.h"
#include "Resources.h"

CAboutDlg::CAboutDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(ABOUT_TITLE), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    // Set before the first ConvertDialogToPixels, which scales by the dialog's current font.
    SetFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS)));
    SetClientSize(ConvertDialogToPixels(wxSize(235, 55)));

    auto at = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto size = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };

    const wxIcon icon = LoadAppIcon().GetIcon(wxSize(32, 32));
    new wxStaticBitmap(this, wxID_ANY, icon, at(11, 17));
    // Shown as it stands: an ampersand here is no mnemonic.
    new wxStaticText(this, wxID_ANY, wxString::FromUTF8(ABOUT_VERSION_TEXT), at(40, 10), size(119, 8),
                     wxST_NO_AUTORESIZE);
    new wxStaticText(this, wxID_ANY, wxString::FromUTF8(MAKER_NOTICE), at(40, 25), size(119, 8), wxST_NO_AUTORESIZE);
    auto* ok = new wxButton(this, wxID_OK, "OK", at(178, 7), size(50, 14));
    ok->SetDefault();
    // Esc and the close box act as OK, the one button here.
    SetEscapeId(wxID_OK);
    CentreOnParent();
}
