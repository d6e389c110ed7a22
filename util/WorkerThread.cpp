/*
 * Runs a procedure on its own thread and stores its result in a State that thread and object
 * share. The thread writes the result under the mutex as its last step; waiting and reading lock
 * the same mutex.
 */
#include "WorkerThread.h"

#include <cstdio>
#include <exception>

CWorkerThread::CWorkerThread(Procedure procedure)
    : m_state(std::make_shared<State>())
{
    // The lambda holds the state itself, not `this`, so a detached thread can still store its
    // result after the object is gone.
    m_thread = std::thread([state = m_state, procedure = std::move(procedure)]() {
        unsigned code = 0;
        try
        {
            code = procedure();
        }
        catch (const std::exception& e)
        {
            // A worker must not take the program down; the error has nowhere
            // else to go.
            std::fprintf(stderr, "worker thread ended by an error: %s\n", e.what());
        }
        catch (...)
        {
            std::fprintf(stderr, "worker thread ended by an unknown error\n");
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        state->exitCode = code;
        state->done = true;
        state->ended.notify_all();
    });
}

CWorkerThread::~CWorkerThread()
{
    if (!m_thread.joinable())
        return;
    if (HasEnded())
        m_thread.join();
    else
        m_thread.detach();
}

bool CWorkerThread::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    // The predicate lets an end before this call count at once and keeps spurious wake-ups from
    // counting.
    return m_state->ended.wait_for(lock, timeout, [this] { return m_state->done; });
}

bool CWorkerThread::HasEnded() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->done;
}

unsigned CWorkerThread::ExitCode() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->exitCode;
}
