#include "KeywordWorker.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>

#include "SlotSearch.h"

// The workers' side of the slots: the run each slot has to do, and the quit
// flag. Kept alive by every worker thread, so that a thread that outlives
// the dialog still finds it.
struct CKeywordWorkers::CShared
{
    explicit CShared(PageSourceFactory factory)
        : makeSource(std::move(factory))
    {
    }

    const PageSourceFactory makeSource;
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> quit{false};
    // The run slot n has to do; null when it has none.
    std::array<std::shared_ptr<CSearchRun>, SLOT_COUNT> runs;
    // Slot n is to make its browser object before any run is given to it.
    std::array<bool, SLOT_COUNT> prepare{};
    // Slots whose preparation is over: their browser object made (or found
    // impossible), or left to a run that came first.
    int prepared = 0;

    enum class EWork
    {
        Run,
        Prepare,
        Quit,
    };

    // Waits until slot n has a run to do (returned in `run`) or a browser
    // object to prepare.
    EWork WaitForWork(int nSlot, std::shared_ptr<CSearchRun>& run)
    {
        const auto n = static_cast<std::size_t>(nSlot);
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return quit || runs[n] != nullptr || prepare[n]; });
        if (quit)
            return EWork::Quit;
        // A run makes the browser object itself.
        const bool toPrepare = prepare[n];
        prepare[n] = false;
        if (runs[n] != nullptr)
        {
            prepared += toPrepare ? 1 : 0;
            run = runs[n];
            return EWork::Run;
        }
        return EWork::Prepare;
    }

    void Prepared()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++prepared;
    }

    // The slot is done with `run`; a later run given to it meanwhile stays.
    void Done(int nSlot, const std::shared_ptr<CSearchRun>& run)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (runs[static_cast<std::size_t>(nSlot)] == run)
            runs[static_cast<std::size_t>(nSlot)].reset();
    }
};

namespace
{
using Shared = CKeywordWorkers::CShared;

// The slot's page source, hidden and ready; a new browser object when the
// user closed the last. Without one the search ends without an answer.
void PrepareSource(std::unique_ptr<IPageSource>& source, const Shared& shared)
{
    try
    {
        if (!source)
            source = shared.makeSource(shared.quit);
        if (source)
            source->Prepare();
    }
    catch (...)
    {
    }
}

unsigned KeywordSearchThread(const std::shared_ptr<Shared>& shared, int nSlot)
{
    SearchJob job;
    job.nSlot = nSlot;
    std::unique_ptr<IPageSource> source;
    EDevice lastDevice = EDevice::Desktop;

    for (;;)
    {
        std::shared_ptr<CSearchRun> run;
        const Shared::EWork work = shared->WaitForWork(nSlot, run);
        if (work == Shared::EWork::Quit)
            break;
        if (work == Shared::EWork::Prepare)
        {
            PrepareSource(source, *shared);
            shared->Prepared();
            continue;
        }
        PrepareSource(source, *shared);
        if (source)
        {
            source->PresentAs(run->Input().scope.eDevice, run->Market());
            source->ReadWhenReady(run->Engine().ReadyScript());
            // Without a user, a redirect to a page that needs one holds
            // every browser before the page itself has come.
            std::shared_ptr<CEngineHold> hold = run->Input().bInteractive ? nullptr : run->Input().engineHold;
            if (hold && run->HasKeyword(nSlot))
                source->WatchRedirects([hold, engine = &run->Engine(), query = run->Query(nSlot)](const std::string& address) {
                    CSerpPage page;
                    page.url = address;
                    const EUserPage kind = engine->ClassifyUserPage(page, query);
                    if (kind != EUserPage::None)
                        hold->Hold(kind, address);
                });
            else
                source->WatchRedirects(nullptr);
            // The page found last time was another device's page.
            if (run->Input().scope.eDevice != lastDevice)
                job.nFoundPage = -1;
            lastDevice = run->Input().scope.eDevice;
        }
        // Without a page source the slot ends without an answer; it is
        // still counted.
        const std::optional<CSlotResult> result = source ? SearchSlot(job, *source, *run, shared->quit)
                                                         : SlotResult(*run, nSlot, EOutcome::Failed);

        if (shared->quit)
            break;
        if (result)
            run->Answer(*result);
        // Done before the count, so that a run started right after the last
        // count keeps its own turn.
        shared->Done(nSlot, run);
        if (run->CountFinished())
            run->Events().OnRunEnded();
    }

    // The source closes its browser object as it goes.
    try
    {
        source.reset();
    }
    catch (...)
    {
    }
    return 0;
}
} // namespace

CKeywordWorkers::CKeywordWorkers(PageSourceFactory makeSource)
    : m_pShared(std::make_shared<CShared>(std::move(makeSource)))
{
}

CKeywordWorkers::~CKeywordWorkers()
{
    Quit();
}

bool CKeywordWorkers::StartThread(int nSlot)
{
    auto& thread = m_threads[static_cast<std::size_t>(nSlot)];
    if (thread)
        return true;
    try
    {
        thread = std::make_unique<CWorkerThread>(
            [shared = m_pShared, nSlot] { return KeywordSearchThread(shared, nSlot); });
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}

bool CKeywordWorkers::Start(int nSlot, const std::shared_ptr<CSearchRun>& run)
{
    const auto n = static_cast<std::size_t>(nSlot);
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        m_pShared->runs[n] = run;
    }
    if (!StartThread(nSlot))
    {
        m_pShared->Done(nSlot, run);
        return false;
    }
    m_pShared->wake.notify_all();
    return true;
}

void CKeywordWorkers::Prepare(int nSlot)
{
    const auto n = static_cast<std::size_t>(nSlot);
    if (m_threads[n] || m_pShared->quit)
        return; // its browser object is made, or being made, or not wanted
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        m_pShared->prepare[n] = true;
    }
    if (!StartThread(nSlot))
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        m_pShared->prepare[n] = false;
        return;
    }
    m_pShared->wake.notify_all();
}

int CKeywordWorkers::PreparedCount() const
{
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    return m_pShared->prepared;
}

void CKeywordWorkers::Quit()
{
    std::array<std::shared_ptr<CSearchRun>, SLOT_COUNT> runs;
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        m_pShared->quit = true;
        m_pShared->wake.notify_all();
        runs = m_pShared->runs;
    }
    // A worker resting before it tries a page again ends now, not after
    // the pause.
    for (const auto& run : runs)
        if (run)
            run->Wake();
}

bool CKeywordWorkers::IsQuitting() const
{
    return m_pShared->quit;
}

void CKeywordWorkers::ReleaseThreads()
{
    for (auto& thread : m_threads)
        thread.reset();
}

void CKeywordWorkers::SetThreadForTesting(int nSlot, std::unique_ptr<CWorkerThread> thread)
{
    m_threads[static_cast<std::size_t>(nSlot)] = std::move(thread);
}
