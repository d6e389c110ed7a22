/*
 * Builds a dialog whose four controls start with the values of a CRunSettings and are read back by
 * the getters. Nothing is written back when the dialog closes: the caller has to call Apply once
 * the dialog was accepted and while it still exists. The positions in the two choice lists carry
 * the meaning, so the order of the Append calls in the constructor and the index tests in Market
 * and Device must change together.
 */
#include "SettingsDlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "AccessibleLink.h"
#include "DecimalSpin.h"
#include "GoogleSerp.h"
#include "RankComparison.h"
#include "Texts.h"

namespace
{
// Not the stock ids: GTK would label their buttons in the desktop's
// language instead of the dialog's.
constexpr int ID_OK_SETTINGS = wxID_HIGHEST + 11;
// Counted from wxID_HIGHEST, above the toolkit's predefined ids, so neither button gets stock
// handling by its id.
constexpr int ID_CANCEL_SETTINGS = wxID_HIGHEST + 12;

wxString U8(const std::string& text)
{
    return wxString::FromUTF8(text);
}
} // namespace

CSettingsDlg::CSettingsDlg(wxWindow* parent, const CRunSettings& settings, bool german)
    : wxDialog(parent, wxID_ANY, U8(Text("Settings", german)))
{
    // Windows created with this as parent are deleted by the dialog, and the sizers belong to it
    // once set; the member pointers own nothing. The order of creation is also the keyboard's tab
    // order.
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, FromDIP(wxSize(8, 8)));
    grid->AddGrowableCol(1);

    auto* marketLabel = new wxStaticText(this, wxID_ANY, U8(Text("Market:", german)));
    m_comboMarket = new wxChoice(this, wxID_ANY);
    // The first entry keeps the choice of the days before markets.
    m_comboMarket->Append(U8(Text("By language ({0} or {1})", german,
                                  {MarketHost(DefaultMarket(true)), MarketHost(DefaultMarket(false))})));
    const CMarket* chosen = FindMarket(settings.strMarket);
    int selection = 0;
    // The count before Append is the index the new entry will get. The comparison is by address,
    // so each has to stay a reference: a copy would never equal chosen. Without a match the
    // selection stays 0, the language entry.
    for (const CMarket& each : Markets())
    {
        if (&each == chosen)
            selection = static_cast<int>(m_comboMarket->GetCount());
        m_comboMarket->Append(U8(MarketName(each, german)));
    }
    m_comboMarket->SetSelection(selection);
    LabelForTools(marketLabel, m_comboMarket);
    grid->Add(marketLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_comboMarket, 1, wxEXPAND);

    auto* deviceLabel = new wxStaticText(this, wxID_ANY, U8(Text("Device:", german)));
    m_comboDevice = new wxChoice(this, wxID_ANY);
    m_comboDevice->Append(U8(Text("Desktop computer", german)));
    m_comboDevice->Append(U8(Text("Mobile phone", german)));
    // Position 0 is the desktop and 1 the phone, as Device reads them.
    m_comboDevice->SetSelection(settings.eDevice == EDevice::Mobile ? 1 : 0);
    LabelForTools(deviceLabel, m_comboDevice);
    grid->Add(deviceLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_comboDevice, 1, wxEXPAND);

    auto* pauseLabel =
        new wxStaticText(this, wxID_ANY, U8(Text("Pause between two pages (seconds):", german)));
    // From 0, no pause, in steps of 0.5, which the single decimal digit set below can show
    // exactly.
    m_spinPause = new wxSpinCtrlDouble(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                       0, MAX_PAUSE_SECONDS, settings.dPauseSeconds, 0.5);
    m_spinPause->SetDigits(1);
    // "0,5" in German, as everywhere else in its texts.
    UseDecimalSeparator(m_spinPause, german);
    LabelForTools(pauseLabel, m_spinPause);
    grid->Add(pauseLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_spinPause, 1, wxEXPAND);

    auto* parallelLabel =
        new wxStaticText(this, wxID_ANY, U8(Text("Pages loaded at the same time:", german)));
    // The lower limit of 1 keeps a run from being set to load no page at all.
    m_spinParallel = new wxSpinCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                                    SLOT_COUNT, settings.nParallel);
    LabelForTools(parallelLabel, m_spinParallel);
    grid->Add(parallelLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_spinParallel, 1, wxEXPAND);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);

    // The line breaks are part of the translated text, since a static text does not wrap by itself
    // and a long line would widen the dialog.
    top->Add(new wxStaticText(this, wxID_ANY,
                              U8(Text("{0} shows each country and each device other results;\n"
                                      "the history compares only runs of the same market and device.\n"
                                      "Many pages in a short time make {0} ask for a person:\n"
                                      "a pause and fewer pages at once look like one.",
                                      german, {GoogleSerp().ShownName()}))),
             0, wxLEFT | wxRIGHT, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, ID_OK_SETTINGS, "OK"), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, ID_CANCEL_SETTINGS, U8(Text("Cancel", german))));
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    // Comes after the last control is added, because it derives the window's size and minimum size
    // from them; centring then uses that size.
    SetSizerAndFit(top);
    // With its own ids the dialog must be told which button accepts and which one Esc stands for.
    // ShowModal returns this id on acceptance, not wxID_OK, so a caller can compare with
    // GetAffirmativeId().
    SetAffirmativeId(ID_OK_SETTINGS);
    SetEscapeId(ID_CANCEL_SETTINGS);
    CentreOnParent();
}

// List index 3 means markets[2], as the language entry takes index 0. That entry, and no selection
// (-1), give the empty code.
std::string CSettingsDlg::Market() const
{
    const int index = m_comboMarket->GetSelection();
    const std::vector<CMarket>& markets = Markets();
    return index > 0 && index <= static_cast<int>(markets.size()) ? markets[static_cast<std::size_t>(index - 1)].code
                                                                   : std::string();
}

EDevice CSettingsDlg::Device() const
{
    // Anything but index 1, even no selection, counts as desktop.
    return m_comboDevice->GetSelection() == 1 ? EDevice::Mobile : EDevice::Desktop;
}

double CSettingsDlg::PauseSeconds() const
{
    return m_spinPause->GetValue();
}

int CSettingsDlg::Parallel() const
{
    return m_spinParallel->GetValue();
}

// Overwrites these four fields only, so the caller should pass the settings it wants to keep
// otherwise.
void CSettingsDlg::Apply(CRunSettings& settings) const
{
    settings.strMarket = Market();
    settings.eDevice = Device();
    settings.dPauseSeconds = PauseSeconds();
    settings.nParallel = Parallel();
}
