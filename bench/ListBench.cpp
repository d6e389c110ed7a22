// A keyword list of 200 rows (twenty domains of ten keywords, none found,
// page limit 10: 2,000 result pages) against the local search engine, run
// as `--list` runs it (one row per free slot, no pause, ten pages at once),
// beside the same 200 searches as twenty runs of ten keywords one after the
// other, as twenty dialog runs would make them. Each in a process of its
// own, so that the peak memory is that of the one way:
//   tests/support/with-xvfb.sh build/bench/list_bench --list
//   tests/support/with-xvfb.sh build/bench/list_bench --runs
// scripts/bench.sh runs both several times and prints the medians.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "GuiWait.h"
#include "ListRun.h"
#include "Online.h"
#include "ProcessMemory.h"
#include "Runner.h"
#include "SearchEngine.h"

namespace
{
class CBenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

constexpr int DOMAINS = 20;
constexpr int PAGE_LIMIT = 10;

std::string Domain(int d)
{
    return "shop-" + std::to_string(d) + ".example";
}

std::string Keyword(int d, int k)
{
    return "word" + std::to_string(d) + " term" + std::to_string(k);
}

struct CEnded : IRunEvents
{
    std::atomic<bool> ended{false};
    void OnSlotResult(const CSlotResult&) override {}
    void OnProgress(int) override {}
    void OnRunEnded() override { ended = true; }
};

double ListWay(CRunner& runner)
{
    std::vector<CListRow> rows;
    for (int d = 0; d < DOMAINS; ++d)
        for (int k = 0; k < SLOT_COUNT; ++k)
            rows.push_back(CListRow{static_cast<int>(rows.size()) + 1, Domain(d), Keyword(d, k), "", std::nullopt});
    CListRunOptions options;
    options.nPageLimit = PAGE_LIMIT;
    options.pagePause = std::chrono::milliseconds(0);
    options.nParallel = SLOT_COUNT;
    if (std::getenv("LIST_BENCH_PROGRESS") != nullptr)
        options.onProgress = [](std::size_t done, std::size_t all, std::chrono::seconds) {
            std::fprintf(stderr, "%zu of %zu\n", done, all);
        };
    std::size_t answered = 0;
    options.onAnswer = [&](std::size_t, const CSlotResult& result, const CRunInput&) {
        answered += result.eOutcome == EOutcome::NotFound;
    };
    const auto start = std::chrono::steady_clock::now();
    RunKeywordList(runner, rows, options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("rows answered not found: %zu of %zu\n", answered, rows.size());
    return seconds;
}

double RunsWay(CRunner& runner)
{
    const auto start = std::chrono::steady_clock::now();
    for (int d = 0; d < DOMAINS; ++d)
    {
        CRunInput input;
        input.strDomain = Domain(d);
        input.nPageLimit = PAGE_LIMIT;
        input.bInteractive = false;
        for (int k = 0; k < SLOT_COUNT; ++k)
            input.keywords[static_cast<std::size_t>(k)] = Keyword(d, k);
        auto events = std::make_shared<CEnded>();
        auto run = std::make_shared<CSearchRun>(input, events);
        if (runner.Start(run, nullptr))
            events->ended = true;
        WaitServingGui([&] { return events->ended.load(); }, std::chrono::hours(1));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

int main(int argc, char** argv)
{
    const bool list = argc > 1 && std::string(argv[1]) == "--list";
    const bool runs = argc > 1 && std::string(argv[1]) == "--runs";
    if (!list && !runs)
    {
        std::fprintf(stderr, "usage: list_bench --list | --runs\n");
        return 2;
    }
    wxApp::SetInstance(new CBenchApp);
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "list_bench needs an X display (tests/support/with-xvfb.sh)\n");
        return 1;
    }
    wxTheApp->CallOnInit();

    SerpTable table;
    table.totalPages = 30;
    CSearchEngine engine(table);
    if (!engine.Start())
        return 1;
    ::setenv("TREVANO_SEARCH_HOST", engine.HostPort().c_str(), 1);
    ::setenv("TREVANO_SEARCH_HOST_DE", engine.HostPort().c_str(), 1);
    SetOnlineOverride(true);

    // GTK's events reach the browsers only through an active loop.
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    CPeakMemorySampler memory;
    double seconds = 0;
    {
        CRunner runner;
        seconds = list ? ListWay(runner) : RunsWay(runner);
        runner.Quit();
        runner.WaitForWorkers(WORKER_END_TIMEOUT);
    }
    std::printf("%s: 200 searches (2000 pages) in %.2f s; peak memory with web processes: %.1f MiB\n",
                list ? "list of 200 rows" : "twenty runs of ten", seconds, memory.PeakKiB() / 1024.0);
    engine.Stop();
    wxEntryCleanup();
    return 0;
}
