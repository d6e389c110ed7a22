// The settings window of the dialog's menu: where and as what the dialog's
// runs search (market and device).
#pragma once

#include <string>

#include <wx/dialog.h>

#include "Market.h"

class wxChoice;

class CSettingsDlg : public wxDialog
{
public:
    // `market`: a market's code, empty for the language's.
    CSettingsDlg(wxWindow* parent, const std::string& market, EDevice device, bool german);

    // The chosen market's code; empty for the language's.
    std::string Market() const;
    EDevice Device() const;

    wxChoice* m_comboMarket = nullptr;
    wxChoice* m_comboDevice = nullptr;
};
