#include "PositionApp.h"

#include <wx/log.h>

#include "PositionDlg.h"

void RouteLoggingToStderr()
{
    delete wxLog::SetActiveTarget(new wxLogStderr);
}

bool CPositionApp::OnInit()
{
    RouteLoggingToStderr();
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
