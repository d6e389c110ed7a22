// Whole runs of the program's dialog, dispatcher and keyword workers against
// the local search engine: ten keywords, page limit 10, the domain absent
// (100 pages) and present on page 5; then the program closed while all ten
// wait for pages that never complete. Run it in an X server, e.g.
//   tests/support/with-xvfb.sh build/bench/run_bench
// --heavy: result pages of a real page's weight (about 1.2 MB with scripts,
// styles, images, slow and failing subresources), the same places on them.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#if __has_include("BrowserTuning.h")
#include "BrowserTuning.h"
#define HAVE_BROWSER_TUNING 1
#endif
#include "GuiWait.h"
#include "Online.h"
#include "PositionApp.h"
#include "PositionDlg.h"
#include "ProcessMemory.h"
#include "Resources.h"
#include "SearchEngine.h"
#include "Shell.h"

namespace
{
class CBenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

// Heavy pages where the engine has them; false where it has not (this
// program also builds against older code, see scripts/bench.sh).
template <class Table> auto MakeHeavy(Table& table, int) -> decltype(table.heavy = true, bool())
{
    table.heavy = true;
    return true;
}
template <class Table> bool MakeHeavy(Table&, long)
{
    return false;
}

SerpTable Table()
{
    SerpTable table;
    for (int n = 1; n <= 10; ++n)
        table.hits.push_back({"present " + std::to_string(n), 5, n, "http://myshop.example/" + std::to_string(n)});
    table.totalPages = 30;
    return table;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The user types the keywords, as text events tell the dialog: `word` and
// the slot's number, or `word` alone in every slot.
void Type(CPositionDlg& dlg, const std::string& word, bool numbered = true)
{
    for (int n = 0; n < 10; ++n)
        static_cast<wxTextCtrl*>(dlg.FindWindow(IDC_KEYWORD_FIRST + n))
            ->SetValue(numbered ? word + " " + std::to_string(n + 1) : word);
}

// One run from the press of Start; returns its wall time in seconds, or a
// negative value when it did not end or gave another answer than `expected`.
double Run(CPositionDlg& dlg, const std::string& expected)
{
    const auto start = Clock::now();
    dlg.OnOK();
    // Waits serving every event, the workers' calls included.
    const bool ended = WaitServingGui([&] { return !dlg.m_bRunning; }, std::chrono::minutes(10));
    const double seconds = Seconds(start);
    if (!ended)
        return -1;
    for (int n = 0; n < 10; ++n)
        if (dlg.FindWindow(IDC_RESULT_FIRST + n)->GetLabel().utf8_string() != expected)
            return -1;
    return seconds;
}
} // namespace

int main(int argc, char** argv)
{
    bool prepared = false;
    (void)prepared;
    bool heavy = false;
    for (int i = 1; i < argc; ++i)
        heavy = heavy || std::string(argv[i]) == "--heavy";
#ifdef HAVE_BROWSER_TUNING
    // --levers none | a comma-separated list of share, nogpu, nopagecache,
    // viewer, pressure, quiet, ready, pool, poolN: exactly those on;
    // without it the program's own choice.
    for (int i = 1; i < argc; ++i)
        prepared = prepared || std::string(argv[i]) == "--prepared";
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::string(argv[i]) != "--levers")
            continue;
        const std::string list = std::string(",") + argv[i + 1] + ",";
        auto on = [&](const char* name) { return list.find(std::string(",") + name + ",") != std::string::npos; };
        CBrowserTuning tuning;
        tuning.bShareWebProcess = on("share");
        tuning.bNoAcceleration = on("nogpu");
        tuning.bNoPageCache = on("nopagecache");
        tuning.bDocumentViewerCache = on("viewer");
        tuning.bMemoryPressure = on("pressure");
#ifdef TREVANO_TUNING_QUIET_AND_READY
        tuning.bQuietHiddenViews = on("quiet");
        tuning.bReadWhenReady = on("ready");
        // One web process unless "pool" (one per core, as the program does)
        // or "pool2", "pool4": that many shared web processes.
        tuning.nWebProcesses = on("pool") ? 0 : 1;
        for (int processes = 2; processes <= 8; processes *= 2)
            if (on(("pool" + std::to_string(processes)).c_str()))
                tuning.nWebProcesses = processes;
#endif
        SetBrowserTuning(tuning);
    }
#endif
    wxApp::SetInstance(new CBenchApp);
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "run_bench needs an X display (tests/support/with-xvfb.sh)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    RouteDiagnosticsToStderr();

    SerpTable table = Table();
    if (heavy && !MakeHeavy(table, 0))
    {
        std::fprintf(stderr, "run_bench: this search engine has no heavy pages\n");
        return 1;
    }
    CSearchEngine engine(table);
    if (!engine.Start())
        return 1;
    ::setenv("TREVANO_SEARCH_HOST_DE", engine.HostPort().c_str(), 1);
    char configDir[] = "/tmp/trevano-bench-XXXXXX";
    if (::mkdtemp(configDir) == nullptr)
        return 1;
    ::setenv("XDG_CONFIG_HOME", configDir, 1);
    // The program's data files lie beside this one (bench/CMakeLists.txt):
    // the dialog starts and shows its banner as the program does.
    SetOnlineOverride(true);
    CShellOpenRecorder noBrowser;

    int rc = 0;
    Clock::time_point closed;
    double windowsGone = -1;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        CPeakMemorySampler memory;
        auto* dlg = new CPositionDlg(nullptr);
        dlg->Show();
        dlg->m_editDomain->ChangeValue("myshop.example");
        dlg->m_comboPages->SetSelection(1); // 10 pages
        std::printf("10 keywords, page limit 10, local search engine%s\n",
                    heavy ? ", heavy result pages (about 1.2 MB each)" : "");
        for (int round = 1; round <= 2; ++round)
        {
            [[maybe_unused]] const auto typed = Clock::now();
            Type(*dlg, "absent");
#ifdef HAVE_BROWSER_TUNING
            if (round == 1 && prepared)
            {
                // The user goes on typing (ten keywords take a minute) while
                // the browser objects are made; Start once they are.
                WaitServingGui([&] { return dlg->Workers().PreparedCount() == 10; }, std::chrono::minutes(1));
                std::printf("browser objects made %.2f s after the first key, while the user types on\n",
                            Seconds(typed));
            }
#endif
            const double absent = Run(*dlg, "Nicht gefunden.");
            Type(*dlg, "present");
            const double present = Run(*dlg, "Gefunden auf Seite 5.");
            std::printf("round %d: domain absent (100 pages): %.2f s; present on page 5 (%s): %.2f s\n", round,
                        absent, round == 1 ? "50 pages, browsers started first" : "resumed: 10 pages", present);
            if (absent < 0 || present < 0)
                rc = 1;
        }
        std::printf("peak memory with web processes: %.1f MiB\n", memory.PeakKiB() / 1024.0);

        // Closing the program while every slot waits for a page that never
        // completes: from the close box to the last window gone, and on to
        // the end of the GUI (with the web processes' connections still
        // hanging: the engine is stopped only after).
        const int asked = engine.RequestCount("/search");
        // The local engine holds back the end of every page of "hang".
        Type(*dlg, "hang", false);
        dlg->OnOK();
        // WebKit opens six connections to a host at most: six pages reach the
        // engine, the other four wait for a connection.
        if (!WaitServingGui([&] { return engine.RequestCount("/search") >= asked + 6; }, std::chrono::minutes(1)) ||
            !dlg->m_bRunning)
            rc = 1;
        closed = Clock::now();
        // For the script that started this program, to time its end too.
        std::printf("close box at %.3f\n",
                    std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
        wxCloseEvent close(wxEVT_CLOSE_WINDOW, dlg->GetId());
        close.SetEventObject(dlg);
        dlg->ProcessWindowEvent(close);
        delete dlg;
        // Idle time, as the program's main loop gives it: closed windows go then.
        if (WaitServingGui(
                [] {
                    wxTheApp->ProcessIdle();
                    return wxTopLevelWindows.empty();
                },
                std::chrono::minutes(1)))
            windowsGone = Seconds(closed);
    }
    wxEntryCleanup();
    const double ended = Seconds(closed);
    std::printf("closing during a run with ten hanging pages: %.2f s (windows gone after %.2f s)\n", ended,
                windowsGone);
    if (windowsGone < 0)
        rc = 1;
    engine.Stop();
    std::filesystem::remove_all(configDir);
    return rc;
}
