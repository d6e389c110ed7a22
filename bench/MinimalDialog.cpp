// The floor under the program's start: a wx program that shows one dialog
// of the same size and does nothing else. start_bench measures both alike.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

namespace
{
class CMinimalApp : public wxApp
{
public:
    bool OnInit() override
    {
        auto* dialog = new wxDialog(nullptr, wxID_ANY, "Minimal dialog", wxDefaultPosition, wxSize(907, 592));
        new wxStaticText(dialog, wxID_ANY, "A dialog", wxPoint(20, 20));
        new wxButton(dialog, wxID_OK, "OK", wxPoint(20, 60));
        dialog->Show();
        return true;
    }
};
} // namespace

wxIMPLEMENT_APP(CMinimalApp);
