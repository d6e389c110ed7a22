/*
 * Puts search runs on the keyword workers and passes their answers to a history writer, if
 * KeepHistory has made one. Start hooks Record into the run before it hands out the first slot, so
 * no early answer is missed. Record and WaitForWorkers share m_historyMutex, since a worker may
 * still record while the writer is being taken away. To end, Quit comes first and WaitForWorkers
 * after it.
 */
#include "Runner.h"

#include "GuiCall.h"
#include "GuiWait.h"
#include "RunHistory.h"
#include "RunSettings.h"
#include "WebEngine.h"

CRunner::CRunner(PageSourceFactory makeSource)
    : m_workers(makeSource ? std::move(makeSource) : BrowserPageSources())
{
}

CRunner::~CRunner()
{
    m_workers.Quit();
}

void CRunner::KeepHistory(std::string path, std::function<void(const std::string&)> onError, int pageRetentionDays)
{
    m_pHistory = std::make_unique<CHistoryWriter>(std::move(path), std::move(onError));
    m_pHistory->pageRetention = std::chrono::hours(24 * pageRetentionDays);
}


void CRunner::Record(const std::vector<CSlotResult>& results, const CRunInput& input)
{
    std::lock_guard<std::mutex> lock(m_historyMutex);
    if (!m_pHistory || results.empty())
        return;
    std::vector<CHistoryRow> rows;
    for (const CSlotResult& result : results)
        rows.push_back(HistoryRowOf(result, input));
    m_pHistory->Post(std::move(rows));
}

void CRunner::KeepAnswers(CSearchRun& run, std::function<bool(const CSlotResult&)> kept)
{
    run.KeepAnswersWith([this, input = run.Input(), kept = std::move(kept)](const CSlotResult& result) {
        if (!kept || kept(result))
            Record({result}, input);
    });
}

bool CRunner::Start(const std::shared_ptr<CSearchRun>& run, const std::function<void(int nSlot)>& onFinishedAtOnce)
{
    m_pRun = run;
    KeepAnswers(*run);
    auto finish = [&](int n) {
        if (onFinishedAtOnce)
            onFinishedAtOnce(n);
        return run->CountFinished();
    };
    // Empty slots are finished before any worker can count.
    bool ended = false;
    // finish(n) stands left of `ended`, so the slot is counted even when `ended` is already true.
    for (int n = 0; n < SLOT_COUNT; ++n)
        if (!run->HasKeyword(n))
            ended = finish(n) || ended;
    for (int n = 0; n < SLOT_COUNT; ++n)
        if (run->HasKeyword(n) && !m_workers.Start(n, run))
            ended = finish(n) || ended;
    return ended;
}

void CRunner::Prepare(int nSlot)
{
    m_workers.Prepare(nSlot);
}

void CRunner::Quit()
{
    m_workers.Quit();
}

bool CRunner::IsQuitting() const
{
    return m_workers.IsQuitting();
}

void CRunner::WaitForWorkers(std::chrono::milliseconds perWorker)
{
    for (int n = 0; n < SLOT_COUNT; ++n)
        if (CWorkerThread* thread = m_workers.Thread(n))
            WaitForThreadServingGui(*thread, perWorker);
    // Only after the waits, which serve GUI calls themselves.
    EnterGuiCallShutdown();
    m_workers.ReleaseThreads();
    // Stores what is still queued; a worker still running keeps nothing more.
    std::unique_ptr<CHistoryWriter> history;
    {
        // The lock covers just the move: from here on Record finds no writer and returns, and no
        // worker waits on the lock while the queue is stored.
        std::lock_guard<std::mutex> lock(m_historyMutex);
        history = std::move(m_pHistory);
    }
    history.reset();
}
