// The interface language: German unless "English Version" is ticked.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "AccessibleLink.h"
#include "GoogleSerp.h"
#include "GuiCall.h"
#include "HyperlinkButton.h"
#include "PositionDlg.h"
#include "Resources.h"
#include "ResultText.h"
#include "Texts.h"
#include "trevano_config.h"

// Turns the state of one check box into the dialog's texts. ApplyLanguage asks IsGerman once and
// hands the answer to the text lookups, so the labels it sets itself agree; ShowSearchText asks
// again, so it also works when called alone. The controls must exist before any of this runs.
bool CPositionDlg::IsGerman() const
{
    // The box is read on the GUI thread and the answer handed back, which lets worker threads ask
    // too.
    return CallOnGuiThread([this] { return !m_chkEnglish->IsChecked(); });
}

namespace
{
void SetText(wxWindow* dlg, int id, const std::string& text)
{
    // An id without a control is skipped silently.
    if (wxWindow* control = dlg->FindWindow(id))
        control->SetLabel(wxString::FromUTF8(text));
}
} // namespace

std::string CPositionDlg::DescriptionText(bool german)
{
    return Text("For a search at {0} holding up to {1} cues or cue combinations (combinations have to be separated "
                "by spaces) Trevano can determine the page-position of your homepage.",
                german, {GoogleSerp().ShownName(), std::to_string(SLOT_COUNT)});
}

// Answers already on screen keep their language; a waiting slot's countdown changes at its next
// tick.
void CPositionDlg::ApplyLanguage()
{
    const bool german = IsGerman();
    SetText(this, IDC_CLOSE, ContextText("ends the program", "Close", german));
    SetText(this, IDC_HISTORY, Text("History...", german));
    SetText(this, IDC_SETTINGS, Text("Settings...", german));
    SetText(this, IDC_LABEL_DOMAIN, Text("Your Domain name:", german));
    SetText(this, IDC_LABEL_BEFORE_PAGES, Text("Stop after", german));
    SetText(this, IDC_LABEL_AFTER_PAGES, Text("pages", german));
    SetText(this, IDC_DESCRIPTION, DescriptionText(german));
    SetText(this, IDC_LABEL_HOMEPAGE, Text("Please visit our", german));
    // Label ids run consecutively from the first, while the shown number starts at one: n = 0
    // gives "Keyword #1:".
    for (int n = 0; n < SLOT_COUNT; ++n)
        SetText(this, IDC_KEYWORD_LABEL_FIRST + n, Text("Keyword #{0}:", german, {std::to_string(n + 1)}));

    ShowSearchText();

    // Screen readers name each box by the label beside it.
    LabelForTools(FindWindow(IDC_LABEL_DOMAIN), m_editDomain);
    LabelForTools(FindWindow(IDC_LABEL_BEFORE_PAGES), m_comboPages);
    for (int n = 0; n < SLOT_COUNT; ++n)
        LabelForTools(FindWindow(IDC_KEYWORD_LABEL_FIRST + n), FindWindow(IDC_KEYWORD_FIRST + n));

    // The link button reads the same in both languages.
    m_btnHomepage->SetLinkText("Homepage");
    m_btnHomepage->SetURL(HOMEPAGE_URL);
    m_btnHomepage->SetTooltipText("Trevano Homepage");
}

// Takes market and device from m_settings, so a change there shows only after another call.
void CPositionDlg::ShowSearchText()
{
    m_boxKeywords->SetLabel(wxString::FromUTF8(SearchText(m_settings.strMarket, m_settings.eDevice, IsGerman())));
}
