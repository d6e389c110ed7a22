// The keyword workers: one thread per keyword slot, each with a browser
// object of its own, kept from run to run. For every run a worker loads
// result page after result page until a result link holds the domain, and
// reports the slot's answer to the run.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "SearchRun.h"
#include "WorkerThread.h"

// What a slot's worker keeps of its searches from run to run.
struct SearchJob
{
    std::string strDomain; // the cleaned domain searched for
    std::string strQuery;  // the slot's search address without page offset
    int nSlot = 0;
    int nPageLimit = 0;
    int nFoundPage = -1; // page of the last hit in this slot; -1 when none
    // Domain and address with which nFoundPage was found: a run resumes
    // there only when both are the same.
    std::string strFoundDomain;
    std::string strFoundQuery;
};

class CKeywordWorkers
{
public:
    CKeywordWorkers();
    // Tells every worker to end. A thread still running then keeps what it
    // uses alive itself.
    ~CKeywordWorkers();
    CKeywordWorkers(const CKeywordWorkers&) = delete;
    CKeywordWorkers& operator=(const CKeywordWorkers&) = delete;

    // Hands the run to the worker of slot n, starting its thread on the
    // slot's first run. False when no thread can be had.
    bool Start(int nSlot, const std::shared_ptr<CSearchRun>& run);
    // Has the worker of slot n make its browser object now, ahead of its
    // first run, so that the first Start does not wait for the web engine
    // to come up. Nothing when the slot's thread already runs.
    void Prepare(int nSlot);
    // Browser objects made (or found impossible) through Prepare.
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
