/*
 * Converts UTF-8 text and caption to wxString and shows a wxMessageBox.
 */
#include "MessageBox.h"

#include <wx/msgdlg.h>

int ShowMessageBox(wxWindow* owner, const std::string& text, const std::string& caption, long style)
{
    return wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), style, owner);
}
