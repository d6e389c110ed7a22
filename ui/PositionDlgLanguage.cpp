// The interface language: German unless "English Version" is ticked.
#include <cstdio>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "AccessibleLink.h"
#include "GuiCall.h"
#include "HyperlinkButton.h"
#include "PositionDlg.h"
#include "Resources.h"
#include "ResultText.h"
#include "trevano_config.h"

bool CPositionDlg::IsGerman() const
{
    return CallOnGuiThread([this] { return !m_chkEnglish->IsChecked(); });
}

namespace
{
void SetText(wxWindow* dlg, int id, const char* text)
{
    if (wxWindow* control = dlg->FindWindow(id))
        control->SetLabel(wxString::FromUTF8(text));
}
} // namespace

void CPositionDlg::ApplyLanguage()
{
    SetText(this, IDC_CLOSE, IsGerman() ? "Beenden" : "Close");
    SetText(this, IDC_HISTORY, IsGerman() ? "Verlauf..." : "History...");
    SetText(this, IDC_SETTINGS, IsGerman() ? "Einstellungen..." : "Settings...");
    SetText(this, IDC_LABEL_DOMAIN, IsGerman() ? "Ihr Domainname:" : "Your Domain name:");
    SetText(this, IDC_LABEL_BEFORE_PAGES, IsGerman() ? "Abbruch nach" : "Stop after");
    SetText(this, IDC_LABEL_AFTER_PAGES, IsGerman() ? "Seiten" : "pages");
    SetText(this, IDC_DESCRIPTION,
            IsGerman() ? "Trevano ermittelt die Seitenposition Ihrer Homepage für eine Suche bei Google für bis zu "
                         "10 Stichwörter oder Stichwortkombinationen (Kombinationen durch Leerzeichen trennen)."
                       : "For a search at Google holding up to 10 cues or cue combinations (combinations have to "
                         "be separated by spaces) Trevano can determine the page-position of your homepage.");
    SetText(this, IDC_LABEL_HOMEPAGE, IsGerman() ? "Bitte besuchen Sie unsere" : "Please visit our");
    for (int n = 0; n < SLOT_COUNT; ++n)
    {
        char label[64];
        std::snprintf(label, sizeof label, IsGerman() ? "%d. Stichwort:" : "Keyword #%d:", n + 1);
        SetText(this, IDC_KEYWORD_LABEL_FIRST + n, label);
    }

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

void CPositionDlg::ShowSearchText()
{
    m_boxKeywords->SetLabel(wxString::FromUTF8(SearchText(m_settings.strMarket, m_settings.eDevice, IsGerman())));
}
