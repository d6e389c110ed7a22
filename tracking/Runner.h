// Runs for the dialog and the command line alike: the keyword workers with
// their browser objects, starting a run, ending the workers, and the
// history writer that keeps every answer.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HistoryWriter.h"
#include "KeywordWorker.h"
#include "RunSettings.h"
#include "SearchRun.h"

// How long closing waits for each worker, at most.
constexpr std::chrono::milliseconds WORKER_END_TIMEOUT{20000};

class CRunner
{
public:
    // Workers get their pages from `makeSource`; by default each from a
    // browser object of its own.
    explicit CRunner(PageSourceFactory makeSource = nullptr);
    // Ends the workers if End has not (without waiting for them).
    ~CRunner();
    CRunner(const CRunner&) = delete;
    CRunner& operator=(const CRunner&) = delete;

    // Keeps the answers in the history file at `path`, opened by the
    // writer's own thread when the first answer comes. `onError` is called
    // on that thread with the reason of every failed open or write. Result
    // pages older than `pageRetentionDays` are dropped as answers come.
    void KeepHistory(std::string path, std::function<void(const std::string&)> onError,
                     int pageRetentionDays = DEFAULT_PAGE_RETENTION_DAYS);
    CHistoryWriter* History() const { return m_pHistory.get(); }
    // Hands answers of `input`'s run to the history, in this order. Any
    // thread.
    void Record(const std::vector<CSlotResult>& results, const CRunInput& input);
    // Every answer of `run` goes to the history as its worker gives it,
    // before the run's events hear of it: front ends only listen. Start
    // does it; a run started on the workers directly asks for it first,
    // and may leave out answers that `kept` refuses.
    void KeepAnswers(CSearchRun& run, std::function<bool(const CSlotResult&)> kept = nullptr);

    // Starts the run on the workers. Slots without a keyword, and slots
    // whose worker cannot be had, are finished at once, in that order,
    // each told to `onFinishedAtOnce` (may be empty). True when that
    // finished the whole run (every keyword empty, or no worker at all).
    bool Start(const std::shared_ptr<CSearchRun>& run, const std::function<void(int nSlot)>& onFinishedAtOnce);
    // The run started last; null before the first.
    const std::shared_ptr<CSearchRun>& Run() const { return m_pRun; }
    // Has the worker of slot n make its browser object ahead of its first run.
    void Prepare(int nSlot);

    // Ending, in two steps so that the caller can do its own part between
    // them: every worker ends at its next look...
    void Quit();
    bool IsQuitting() const;
    // ...then each is waited for in slot order, at most `perWorker` each,
    // serving the GUI calls it may be blocked in; a worker still running
    // after that gets no more GUI calls. What the history holds queued is
    // stored before this returns.
    void WaitForWorkers(std::chrono::milliseconds perWorker);

    CKeywordWorkers& Workers() { return m_workers; }

private:
    CKeywordWorkers m_workers;
    std::shared_ptr<CSearchRun> m_pRun;
    std::unique_ptr<CHistoryWriter> m_pHistory;
    std::mutex m_historyMutex; // the workers record while the GUI thread ends
};
