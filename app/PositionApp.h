// The application object: runs the main dialog, then the program ends.
#pragma once

#include <optional>

#include <wx/app.h>

#include "Commands.h"

class CPositionApp : public wxApp
{
public:
    // Reads the command line first: help, CSV export and usage errors end
    // the program here, before any display is needed.
    bool Initialize(int& argc, wxChar** argv) override;
    bool OnInit() override;
    // The dialog, or a run from the command line; the exit code.
    int OnRun() override;

    // Runs the main dialog modally. Returns false: there is no message loop
    // of the application's own to run afterwards.
    bool InitInstance();

private:
    CCommandLine m_command;
    std::optional<int> m_nEarlyExit;
};

// Sends wx's log output and failed wx assertions to stderr: the GUI targets
// would open a modal box for each, also for script errors in the browser
// objects or a profile file that someone mangled.
void RouteDiagnosticsToStderr();
