// A worker thread that can be waited for with a time-out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CWorkerThread
{
public:
    using Procedure = std::function<unsigned()>;

    // Starts the thread at once. Throws std::system_error when no thread can
    // be created.
    explicit CWorkerThread(Procedure procedure);

    // Joins a thread that has ended. A thread still running (its wait timed
    // out) is detached: it keeps what it uses alive itself.
    ~CWorkerThread();

    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // True when the thread has ended within the time-out.
    bool WaitFor(std::chrono::milliseconds timeout);
    bool HasEnded() const;
    // The procedure's result; 0 before the end, also when it threw.
    unsigned ExitCode() const;

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        unsigned exitCode = 0;
    };

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
