// Message boxes. Tests answer them through wxModalDialogHook.
#pragma once

#include <string>

class wxWindow;

// Shows a modal message box owned by `owner` (may be null) and returns the
// button pressed (wxOK, wxYES, ...). `style` takes wxMessageBox's flags,
// for example wxOK | wxICON_ERROR. Runs on the GUI thread only.
int ShowMessageBox(wxWindow* owner, const std::string& text, const std::string& caption, long style);
