// The dialog's inputs in the profile: read when the dialog opens, written
// when it goes away.
#include <cstdio>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "PositionDlg.h"
#include "Profile.h"
#include "Resources.h"

namespace
{
constexpr const char* SECTION = "MAIN";
constexpr int PAGE_LIMIT_ITEMS = 5;

std::string KeywordKey(int n)
{
    char key[16];
    std::snprintf(key, sizeof key, "KEY%d", n);
    return key;
}
} // namespace

wxTextCtrl* CPositionDlg::KeywordEdit(int nSlot) const
{
    return static_cast<wxTextCtrl*>(FindWindow(IDC_KEYWORD_FIRST + nSlot));
}

void CPositionDlg::LoadKeywordSetting(int nSlot)
{
    KeywordEdit(nSlot)->ChangeValue(wxString::FromUTF8(GetProfileString(SECTION, KeywordKey(nSlot).c_str(), "")));
}

void CPositionDlg::LoadSettings()
{
    const int pages = GetProfileInt(SECTION, "NUMPAGES", 1);
    // Anything but a valid index leaves the list without a selection.
    m_comboPages->SetSelection(pages >= 0 && pages < PAGE_LIMIT_ITEMS ? pages : wxNOT_FOUND);
    m_editDomain->ChangeValue(wxString::FromUTF8(GetProfileString(SECTION, "URL", "")));
    m_chkEnglish->SetValue(GetProfileInt(SECTION, "LANG_US", 0) != 0);
}

void CPositionDlg::StoreSettings()
{
    // Write results are not checked: an unwritable profile only loses this
    // run's values.
    for (int n = 0; n < SLOT_COUNT; ++n)
        WriteProfileString(SECTION, KeywordKey(n).c_str(), KeywordEdit(n)->GetValue().utf8_string());
    WriteProfileInt(SECTION, "NUMPAGES", m_comboPages->GetSelection());
    WriteProfileString(SECTION, "URL", m_editDomain->GetValue().utf8_string());
    WriteProfileInt(SECTION, "LANG_US", m_chkEnglish->IsChecked() ? 1 : 0);
}
