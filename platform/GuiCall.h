// Runs a function on the GUI thread on behalf of a worker thread and returns
// its result to the worker, which waits for it meanwhile. Workers never touch
// a wx object in any other way.
#pragma once

#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>

// Long enough for any modal box the user may have open, short enough that a
// worker never hangs for good on a GUI thread that has stopped serving.
constexpr std::chrono::milliseconds GUI_CALL_TIMEOUT{30000};

class CGuiCallError : public std::runtime_error
{
public:
    enum class Reason
    {
        TimedOut, // the GUI thread did not take the call up in time
        ShutDown, // the GUI side is shutting down; no call is served any more
    };

    explicit CGuiCallError(Reason reason);
    Reason GetReason() const { return m_reason; }

private:
    Reason m_reason;
};

namespace guicall_detail
{
struct CPendingCall
{
    enum class State
    {
        Queued,
        Running,
        Done,
        Abandoned,
    };

    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Queued;
    std::function<void()> body;
    std::exception_ptr error;
};

bool IsGuiThread();
// Queues the call for the GUI thread; throws CGuiCallError(ShutDown) in the
// shutdown state or when there is no application object.
void Post(const std::shared_ptr<CPendingCall>& call);
// Waits until the call has run. A call that the GUI thread has not taken up
// within the time-out, or that shutdown cancels, never runs and throws
// CGuiCallError; a call already running is waited for to its end, so the
// body may refer to the caller's locals. Rethrows what the body threw.
void Await(const std::shared_ptr<CPendingCall>& call, std::chrono::milliseconds timeout);
} // namespace guicall_detail

// Runs fn() on the GUI thread and returns its result. On the GUI thread
// itself fn runs at once. Throws CGuiCallError as described above.
template <class F>
auto CallOnGuiThread(F&& fn, std::chrono::milliseconds timeout = GUI_CALL_TIMEOUT) -> std::invoke_result_t<F&>
{
    using R = std::invoke_result_t<F&>;
    if (guicall_detail::IsGuiThread())
        return fn();

    auto call = std::make_shared<guicall_detail::CPendingCall>();
    if constexpr (std::is_void_v<R>)
    {
        call->body = [&fn] { fn(); };
        guicall_detail::Post(call);
        guicall_detail::Await(call, timeout);
    }
    else
    {
        std::optional<R> result;
        call->body = [&fn, &result] { result.emplace(fn()); };
        guicall_detail::Post(call);
        guicall_detail::Await(call, timeout);
        return std::move(*result);
    }
}

// Shutdown state: every pending call that has not started fails at once,
// and so does every new call, instead of waiting for a GUI thread that will
// not serve it any more.
void EnterGuiCallShutdown();
// Back to normal service; for tests, and for a GUI that starts anew.
void LeaveGuiCallShutdown();
bool IsGuiCallShutdown();
// Calls queued for the GUI thread and not yet taken up or given up.
std::size_t PendingGuiCallCount();

// Queues fn to run on the GUI thread later, behind what was queued before,
// without waiting for it: the counterpart of a posted window message. In
// the shutdown state, or without an application object, fn is dropped.
// Callable on any thread.
void PostToGuiThread(std::function<void()> fn);

// A weak handle on the life of a GUI-thread object, for calls posted on its
// behalf that may arrive after it has gone: the object ends its life (on
// the GUI thread) before it goes, and a posted call asks, on the GUI thread,
// whether it is still alive. Watch() may be copied on any thread.
class CGuiLifetime
{
public:
    using CWatch = std::weak_ptr<const void>;

    CGuiLifetime()
        : m_token(std::make_shared<char>(0))
    {
    }
    CWatch Watch() const { return m_token; }
    void End() { m_token.reset(); }
    static bool IsAlive(const CWatch& watch) { return !watch.expired(); }

private:
    std::shared_ptr<const void> m_token;
};
