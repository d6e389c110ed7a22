// Process-wide state of the keyword searches, shared by the dialog, the
// dispatcher and the keyword workers.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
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

// Waits until the workers are woken or the time has passed.
void WaitForWake(std::chrono::milliseconds timeout);

// How long a slot shows a page that needs the user (a consent or an
// "unusual traffic" page) before it gives up; tests shorten it.
extern std::atomic<int> g_nUserPageTimeoutMs;

// One slot at a time shows a page that needs the user: the others wait for
// their turn, since what one user settles (a consent) often settles theirs.
class CUserPageTurn
{
public:
    CUserPageTurn() = default;
    ~CUserPageTurn(); // gives the turn back
    CUserPageTurn(const CUserPageTurn&) = delete;
    CUserPageTurn& operator=(const CUserPageTurn&) = delete;

    // Waits for the turn; false when `abort` says so first (looked at on
    // every wake and at least every 250 ms).
    bool Acquire(const std::function<bool()>& abort);
    // Whether another slot had the turn first.
    bool Waited() const { return m_bWaited; }
    // Whether the slot that had the turn last gave up (its user did not act).
    bool PreviousGaveUp() const { return m_bPreviousGaveUp; }
    // How this turn ended, for the slot that comes next.
    void SetGaveUp(bool gaveUp) { m_bGaveUp = gaveUp; }

private:
    bool m_bHeld = false;
    bool m_bWaited = false;
    bool m_bPreviousGaveUp = false;
    bool m_bGaveUp = false;
};

// Back to the state at program load; tests call it between cases. Thread
// objects still held are released.
void ResetSearchStateForTesting();
