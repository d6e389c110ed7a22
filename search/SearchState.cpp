#include "SearchState.h"

std::atomic<bool> g_bSlotGo[SLOT_COUNT];
std::unique_ptr<CWorkerThread> g_pSlotThreads[SLOT_COUNT];
int g_nFinishedSlots = 0;
std::atomic<bool> g_bQuitWorkers{false};
std::mutex g_csProgress;
std::mutex g_csFinished;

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
