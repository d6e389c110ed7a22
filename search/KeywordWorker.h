// The keyword workers: one thread per keyword slot, each with a page source
// (a browser object) of its own, kept from run to run. For every run a
// worker searches its slot (SlotSearch.h) and reports the slot's answer to
// the run.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PageSource.h"
#include "SearchRun.h"
#include "WorkerThread.h"

// Makes a slot's page source on its worker thread. `quit` is the workers'
// quit flag: a source ends its waits as soon as it is set.
using PageSourceFactory = std::function<std::unique_ptr<IPageSource>(const std::atomic<bool>& quit)>;

class CKeywordWorkers
{
public:
    explicit CKeywordWorkers(PageSourceFactory makeSource);
    // Tells every worker to end. A thread still running then keeps what it
    // uses alive itself.
    ~CKeywordWorkers();
    CKeywordWorkers(const CKeywordWorkers&) = delete;
    CKeywordWorkers& operator=(const CKeywordWorkers&) = delete;

    // Hands the run to the worker of slot n, starting its thread on the
    // slot's first run. False when no thread can be had.
    bool Start(int nSlot, const std::shared_ptr<CSearchRun>& run);
    // Has the worker of slot n make its page source now, ahead of its
    // first run, so that the first Start does not wait for the web engine
    // to come up. Nothing when the slot's thread already runs.
    void Prepare(int nSlot);
    // Page sources made (or found impossible) through Prepare.
    int PreparedCount() const;
    // Every worker ends at its next look: between pages, in a page wait, or
    // while it waits for the user. Workers that end so report nothing more.
    void Quit();
    bool IsQuitting() const;
    // The worker thread of slot n; null before the slot's first run.
    CWorkerThread* Thread(int nSlot) const { return m_threads[static_cast<std::size_t>(nSlot)].get(); }
    // Lets the thread objects go, after they have been waited for.
    void ReleaseThreads();
    // Puts another thread in a slot's place, so that tests can make a worker
    // that does what they need.
    void SetThreadForTesting(int nSlot, std::unique_ptr<CWorkerThread> thread);

    struct CShared;

private:
    bool StartThread(int nSlot);

    std::shared_ptr<CShared> m_pShared;
    std::array<std::unique_ptr<CWorkerThread>, SLOT_COUNT> m_threads;
};
