// The settings window of the dialog: where and as what the dialog's runs
// search (market and device), and how fast they go (the pause between two
// pages of a browser, the pages loaded at the same time).
#pragma once

#include <string>

#include <wx/dialog.h>

#include "RunSettings.h"

class wxChoice;
class wxSpinCtrl;
class wxSpinCtrlDouble;

class CSettingsDlg : public wxDialog
{
public:
    CSettingsDlg(wxWindow* parent, const CRunSettings& settings, bool german);

    // The chosen market's code; empty for the language's.
    std::string Market() const;
    EDevice Device() const;
    double PauseSeconds() const;
    int Parallel() const;
    // Puts the chosen values into `settings`, the rest as it was.
    void Apply(CRunSettings& settings) const;

    wxChoice* m_comboMarket = nullptr;
    wxChoice* m_comboDevice = nullptr;
    wxSpinCtrlDouble* m_spinPause = nullptr;
    wxSpinCtrl* m_spinParallel = nullptr;
};
