#include "SearchState.h"

#include <chrono>
#include <condition_variable>

std::atomic<bool> g_bSlotGo[SLOT_COUNT];
std::unique_ptr<CWorkerThread> g_pSlotThreads[SLOT_COUNT];
int g_nFinishedSlots = 0;
std::atomic<bool> g_bQuitWorkers{false};
std::mutex g_csProgress;
std::mutex g_csFinished;

namespace
{
std::mutex g_wakeMutex;
std::condition_variable g_wake;
} // namespace

void WakeWorkers()
{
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
}
