#include "PositionApp.h"

#include <cstdio>

#include <wx/debug.h>
#include <wx/log.h>

#include "PositionDlg.h"

namespace
{
void AssertToStderr(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    std::fprintf(stderr, "%s(%d): assertion \"%s\" failed in %s(): %s\n", file.utf8_str().data(), line,
                 cond.utf8_str().data(), func.utf8_str().data(), msg.utf8_str().data());
}
} // namespace

void RouteDiagnosticsToStderr()
{
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(AssertToStderr);
}

bool CPositionApp::OnInit()
{
    RouteDiagnosticsToStderr();
    return true;
}

int CPositionApp::OnRun()
{
    InitInstance();
    return 0;
}

bool CPositionApp::InitInstance()
{
    CPositionDlg dlg(nullptr);
    SetTopWindow(&dlg);
    dlg.ShowModal();
    SetTopWindow(nullptr);
    return false;
}
