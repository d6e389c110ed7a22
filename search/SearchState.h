// Process-wide state of the keyword searches, shared by the dialog, the
// dispatcher and the keyword workers.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "WorkerThread.h"

constexpr int SLOT_COUNT = 10;

// Slot n has a search to run: raised by the dispatcher, cleared by the
// slot's worker when its search ends.
extern std::atomic<bool> g_bSlotGo[SLOT_COUNT];
// The worker thread of slot n, kept from its first run until the dialog has
// waited for it at shutdown. Touched on the GUI thread only.
extern std::unique_ptr<CWorkerThread> g_pSlotThreads[SLOT_COUNT];
// Slots finished in the current run, 0..10; changed under g_csFinished.
extern int g_nFinishedSlots;
// Set once when the dialog goes away; every worker then ends.
extern std::atomic<bool> g_bQuitWorkers;
// Held by a worker while it reads and moves the progress bar.
extern std::mutex g_csProgress;
// Held by a worker while it counts its slot and, at ten, ends the run.
extern std::mutex g_csFinished;

// Wakes the workers after a go flag or the quit flag was raised.
void WakeWorkers();
// Waits until slot n has a search to run or the workers must end; looks at
// the flags at least every 250 ms. Returns whether the quit flag is set.
bool WaitForGoOrQuit(int nSlot);

// Back to the state at program load; tests call it between cases. Thread
// objects still held are released.
void ResetSearchStateForTesting();
