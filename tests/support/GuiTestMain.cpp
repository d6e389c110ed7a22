// main() of the GUI tests: wx initialised once per process, tests run inside
// an active event loop so that wxYield and queued calls work as in the
// program.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "PositionApp.h"

namespace
{
class CTestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    // A bare X server has no accessibility bus: keep GTK from looking for one.
    ::setenv("NO_AT_BRIDGE", "1", 0);
    // Nor GL worth loading (see with-xvfb.sh).
    ::setenv("GDK_GL", "disable", 0);
    wxApp::SetInstance(new CTestApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv))
    {
        std::fprintf(stderr, "GUI tests need an X display (run them under xvfb-run -a)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    RouteDiagnosticsToStderr();

    int result = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        result = RUN_ALL_TESTS();
    }
    wxEntryCleanup();
    return result;
}
