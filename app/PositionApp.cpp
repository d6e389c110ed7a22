/*
 * Takes the program from its arguments to its exit code. Initialize parses them into m_command and
 * either ends the process there or lets wxWidgets start, which then calls OnInit and OnRun. OnRun
 * reads the same m_command to choose between a command-line run and the modal dialog.
 */
#include "PositionApp.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/debug.h>
#include <wx/evtloop.h>
#include <wx/log.h>

#include "Commands.h"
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
    // SetActiveTarget hands back the previous target, which now belongs to the caller, hence the
    // delete.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(AssertToStderr);
}

bool CPositionApp::OnInit()
{
    RouteDiagnosticsToStderr();
    return true;
}

bool CPositionApp::Initialize(int& argc, wxChar** argv)
{
    // The command line is read before the toolkit starts: help and usage
    // errors need no display.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(wxString(argv[i]).utf8_string());
    std::string error;
    if (!ParseCommandLine(args, m_command, error))
    {
        std::fprintf(stderr, "trevano: %s\n%s", error.c_str(), UsageText().c_str());
        m_nEarlyExit = EXIT_USAGE;
    }
    else if (m_command.mode == CCommandLine::EMode::Help || m_command.mode == CCommandLine::EMode::ExportCsv)
    {
        m_nEarlyExit = RunCommandLine(m_command);
    }
    // Asks whether a code was set, not whether it is nonzero: a code of 0 ends the program here
    // too.
    if (m_nEarlyExit)
    {
        // _Exit flushes no stdio buffers, so without this line buffered output could be lost.
        std::fflush(stdout);
        std::_Exit(*m_nEarlyExit);
    }
    return wxApp::Initialize(argc, argv);
}

int CPositionApp::OnRun()
{
    if (m_command.mode == CCommandLine::EMode::Run)
    {
        // The browsers' events come through an active event loop, which
        // the run's waits turn while no dialog runs one.
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        return RunCommandLine(m_command);
    }
    InitInstance();
    return 0;
}

bool CPositionApp::InitInstance()
{
    CPositionDlg dlg(nullptr);
    SetTopWindow(&dlg);
    dlg.ShowModal();
    // The dialog lives on this stack frame, so the application must drop its pointer before it
    // goes.
    SetTopWindow(nullptr);
    return false;
}
