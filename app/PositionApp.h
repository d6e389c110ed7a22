// The application object: runs the main dialog, then the program ends.
#pragma once

#include <wx/app.h>

class CPositionApp : public wxApp
{
public:
    bool OnInit() override;
    int OnRun() override;

    // Runs the main dialog modally. Returns false: there is no message loop
    // of the application's own to run afterwards.
    bool InitInstance();
};

// Sends wx's log output and failed wx assertions to stderr: the GUI targets
// would open a modal box for each, also for script errors in the browser
// objects or a profile file that someone mangled.
void RouteDiagnosticsToStderr();
