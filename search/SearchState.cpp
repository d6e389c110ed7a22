/*
 * Workers sleep on one condition variable, shared by the go flags, the quit flag and the user-page
 * turn, so a woken thread looks at its own condition again. Waits tied to such a condition also
 * time out every 250 ms, which bounds the delay when a flag is raised without WakeWorkers.
 */
#include "SearchState.h"

#include <chrono>
#include <condition_variable>

std::atomic<bool> g_bSlotGo[SLOT_COUNT];
std::unique_ptr<CWorkerThread> g_pSlotThreads[SLOT_COUNT];
int g_nFinishedSlots = 0;
std::atomic<bool> g_bQuitWorkers{false};
std::mutex g_csProgress;
std::mutex g_csFinished;

std::atomic<int> g_nUserPageTimeoutMs{5 * 60 * 1000};

namespace
{
std::mutex g_wakeMutex;
std::condition_variable g_wake;
// The user-page turn, under g_wakeMutex.
bool g_bUserPageBusy = false;
bool g_bUserPageGaveUp = false;
} // namespace

void WakeWorkers()
{
    // Raise the flag before calling: a worker tests it under this mutex, so it either sees the new
    // value or already waits when the notify comes.
    std::lock_guard<std::mutex> lock(g_wakeMutex);
    g_wake.notify_all();
}

bool WaitForGoOrQuit(int nSlot)
{
    std::unique_lock<std::mutex> lock(g_wakeMutex);
    while (!g_bSlotGo[nSlot] && !g_bQuitWorkers)
        g_wake.wait_for(lock, std::chrono::milliseconds(250));
    return g_bQuitWorkers;
}

void WaitForWake(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(g_wakeMutex);
    g_wake.wait_for(lock, timeout);
}

bool CUserPageTurn::Acquire(const std::function<bool()>& abort)
{
    std::unique_lock<std::mutex> lock(g_wakeMutex);
    while (g_bUserPageBusy)
    {
        // Runs with g_wakeMutex held, so `abort` must not call WakeWorkers or anything else that
        // locks it. A free turn is taken without asking.
        if (abort())
            return false;
        m_bWaited = true;
        g_wake.wait_for(lock, std::chrono::milliseconds(250));
    }
    g_bUserPageBusy = true;
    m_bHeld = true;
    m_bPreviousGaveUp = g_bUserPageGaveUp;
    return true;
}

CUserPageTurn::~CUserPageTurn()
{
    if (!m_bHeld)
        return;
    std::lock_guard<std::mutex> lock(g_wakeMutex);
    g_bUserPageBusy = false;
    // Overwritten by each turn, so one that ends without giving up clears it.
    g_bUserPageGaveUp = m_bGaveUp;
    g_wake.notify_all();
}

void ResetSearchStateForTesting()
{
    for (int n = 0; n < SLOT_COUNT; ++n)
    {
        g_bSlotGo[n] = false;
        g_pSlotThreads[n].reset();
    }
    std::lock_guard<std::mutex> lock(g_csFinished);
    g_nFinishedSlots = 0;
    g_bQuitWorkers = false;
    g_nUserPageTimeoutMs = 5 * 60 * 1000;
    std::lock_guard<std::mutex> wake(g_wakeMutex);
    g_bUserPageBusy = false;
    g_bUserPageGaveUp = false;
}
