// The dialog's inputs in the profile: read when the dialog opens, written
// when it goes away.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "MessageBox.h"
#include "PositionDlg.h"
#include "Texts.h"
#include "Profile.h"
#include "Resources.h"

wxTextCtrl* CPositionDlg::KeywordEdit(int nSlot) const
{
    return static_cast<wxTextCtrl*>(FindWindow(IDC_KEYWORD_FIRST + nSlot));
}

void CPositionDlg::LoadSettings()
{
    const CRunSettings settings = CRunSettings::Load();
    for (int n = 0; n < SLOT_COUNT; ++n)
        KeywordEdit(n)->ChangeValue(wxString::FromUTF8(settings.keywords[static_cast<std::size_t>(n)]));
    // Anything but an item of the list leaves it without a selection.
    m_comboPages->SetSelection(PageLimitOfItem(settings.nPageItem) > 0 ? settings.nPageItem : wxNOT_FOUND);
    m_editDomain->ChangeValue(wxString::FromUTF8(settings.strDomain));
    m_chkEnglish->SetValue(settings.bEnglish);
    m_settings = settings;
}

CRunSettings CPositionDlg::Settings() const
{
    CRunSettings settings = m_settings;
    for (int n = 0; n < SLOT_COUNT; ++n)
        settings.keywords[static_cast<std::size_t>(n)] = KeywordEdit(n)->GetValue().utf8_string();
    settings.nPageItem = m_comboPages->GetSelection();
    settings.strDomain = m_editDomain->GetValue().utf8_string();
    settings.bEnglish = m_chkEnglish->IsChecked();
    return settings;
}

void CPositionDlg::StoreSettings(bool tellIfLost)
{
    const CRunSettings settings = Settings();
    if (settings.Store() || !tellIfLost)
        return;
    // The inputs shown, so that the user can keep them some other way.
    const bool german = IsGerman();
    std::string text = Text("The inputs could not be saved:\n{0}\n\nSo that they are not lost, here they are:\n\n",
                            german, {ProfilePath()});
    text += Text("Domain name: {0}", german, {settings.strDomain}) + "\n";
    for (int n = 0; n < SLOT_COUNT; ++n)
    {
        const std::string& keyword = settings.keywords[static_cast<std::size_t>(n)];
        if (!keyword.empty())
            text += Text("Keyword #{0}: {1}", german, {std::to_string(n + 1), keyword}) + "\n";
    }
    ShowMessageBox(nullptr, text, "Trevano", wxOK | wxICON_WARNING);
}
