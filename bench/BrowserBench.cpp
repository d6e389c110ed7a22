// Ten browser drivers on ten threads, ten result pages each from the local
// search engine: wall time, pages per second and the peak memory of the
// program with its web processes. Run it in an X server, e.g.
//   tests/support/with-xvfb.sh build/bench/browser_bench
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include "BrowserDriver.h"
#include "GuiWait.h"
#include "ProcessMemory.h"
#include "SearchEngine.h"
#include "WorkerThread.h"

namespace
{
// Together 100 pages a run, the number main checks for.
constexpr int DRIVERS = 10;
constexpr int PAGES = 10;

// wxEntryStart and CallOnInit need an application object; this one opens no window.
class CBenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

struct CRunResult
{
    double seconds = 0;
    int pagesLoaded = 0;
    int linksRead = 0;
};

// The clock runs from before the first thread starts until the last wait is over, so creating and
// quitting the browsers counts too.
CRunResult RunOnce(CSearchEngine& engine)
{
    // Shared by the worker threads through references, so this function has to outlast them; the
    // waits below come before the counters are read.
    std::atomic<int> pages{0};
    std::atomic<int> links{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<CWorkerThread>> workers;
    for (int w = 0; w < DRIVERS; ++w)
    {
        // w is captured by value, because the loop changes it while the threads already run.
        workers.push_back(std::make_unique<CWorkerThread>([&engine, &pages, &links, w] {
            CBrowserDriver driver;
            // A driver that can't be created shows up as ten pages missing from the count; the
            // return value isn't read here.
            if (!driver.Create(false))
                return 1u;
            for (int p = 0; p < PAGES; ++p)
            {
                // start counts results, not pages: p = 2 asks for start=20, the third page.
                driver.Navigate(engine.Url("/search?q=keyword+" + std::to_string(w) + "&ie=UTF-8&oe=UTF-8&sa=N&start=" +
                                           std::to_string(p * 10)));
                // A page that times out after 60 s or can't be read is skipped, and the driver
                // goes on to the next.
                if (!driver.Wait(60000) || !driver.RefreshDocument())
                    continue;
                ++pages;
                links += static_cast<int>(driver.Links().size());
            }
            driver.Quit();
            return 0u;
        }));
    }
    for (auto& worker : workers)
        WaitForThreadServingGui(*worker, std::chrono::minutes(5));
    CRunResult result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.pagesLoaded = pages;
    result.linksRead = links;
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    wxApp::SetInstance(new CBenchApp);
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "browser_bench needs an X display (tests/support/with-xvfb.sh)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    delete wxLog::SetActiveTarget(new wxLogStderr);

    CSearchEngine engine;
    if (!engine.Start())
    {
        std::fprintf(stderr, "cannot start the local search engine\n");
        return 1;
    }

    int rc = 0;
    {
        // The scope ends the loop and its activator before wxEntryCleanup takes wx down.
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        CPeakMemorySampler memory;
        std::printf("%d drivers x %d pages from the local search engine\n", DRIVERS, PAGES);
        for (int run = 1; run <= 3; ++run)
        {
            const CRunResult r = RunOnce(engine);
            std::printf("run %d: %d pages in %.2f s, %.1f pages/s, %d links read\n", run, r.pagesLoaded, r.seconds,
                        r.pagesLoaded / r.seconds, r.linksRead);
            // One incomplete run makes the exit code 1, but the other runs still take place.
            if (r.pagesLoaded != DRIVERS * PAGES)
                rc = 1;
        }
        std::printf("peak memory with web processes: %.1f MiB\n", memory.PeakKiB() / 1024.0);
    }
    engine.Stop();
    wxEntryCleanup();
    return rc;
}
