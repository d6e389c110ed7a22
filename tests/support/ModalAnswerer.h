// Answers modal dialogs in tests instead of showing them, and records what
// they would have shown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

class CModalAnswerer : public wxModalDialogHook
{
public:
    struct Seen
    {
        std::string className; // wx class name, e.g. "wxMessageDialog"
        std::string title;     // caption of a message box, else the title
        std::string message;   // message boxes only
        long style = 0;        // message boxes only
    };

    // `answer` returns the id the dialog's ShowModal gives back; wxID_NONE
    // lets the dialog show for real (needed for the dialog under test).
    explicit CModalAnswerer(std::function<int(wxDialog*)> answer) : m_answer(std::move(answer)) { Register(); }
    ~CModalAnswerer() override { Unregister(); }

    // Answers every message box and About box with OK, shows anything else.
    static int AnswerBoxesWithOk(wxDialog* dialog);

    const std::vector<Seen>& Dialogs() const { return m_seen; }

protected:
    int Enter(wxDialog* dialog) override
    {
        Seen seen;
        seen.className = wxString(dialog->GetClassInfo()->GetClassName()).utf8_string();
        seen.title = dialog->GetTitle().utf8_string();
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
        {
            seen.title = box->GetCaption().utf8_string();
            seen.message = box->GetMessage().utf8_string();
            seen.style = box->GetMessageDialogStyle();
        }
        m_seen.push_back(seen);
        return m_answer(dialog);
    }

private:
    std::function<int(wxDialog*)> m_answer;
    std::vector<Seen> m_seen;
};

inline int CModalAnswerer::AnswerBoxesWithOk(wxDialog* dialog)
{
    if (dynamic_cast<wxMessageDialogBase*>(dialog) != nullptr)
        return wxID_OK;
    if (dialog->GetTitle() == wxString::FromUTF8("Info über Trevano"))
        return wxID_OK;
    return wxID_NONE;
}
