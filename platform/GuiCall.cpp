/*
 * Carries a worker's function to the GUI thread and its outcome back through a shared
 * CPendingCall. Post registers the call and queues it with CallAfter, RunOnGuiThread takes it from
 * Queued through Running to Done, and Await blocks the worker until then. Whoever first changes
 * Queued under the call's mutex decides its fate: the GUI thread takes it up, or a time-out or
 * shutdown abandons it. The registry's mutex guards the shutdown flag and the weak list of calls
 * to cancel.
 */
#include "GuiCall.h"

#include <algorithm>
#include <vector>

#include <wx/app.h>
#include <wx/thread.h>

namespace
{
struct CRegistry
{
    std::mutex mutex;
    bool shutdown = false;
    std::vector<std::weak_ptr<guicall_detail::CPendingCall>> pending;
};

CRegistry& Registry()
{
    // Never destroyed: a detached worker may still ask for it while the
    // program's statics are being torn down.
    static CRegistry* registry = new CRegistry;
    return *registry;
}

// A call already Running or Done is left alone, so its worker still gets the result.
void Cancel(guicall_detail::CPendingCall& call)
{
    std::lock_guard<std::mutex> lock(call.mutex);
    if (call.state == guicall_detail::CPendingCall::State::Queued)
    {
        call.state = guicall_detail::CPendingCall::State::Abandoned;
        call.changed.notify_all();
    }
}

void RunOnGuiThread(const std::shared_ptr<guicall_detail::CPendingCall>& call)
{
    using State = guicall_detail::CPendingCall::State;
    {
        std::lock_guard<std::mutex> lock(call->mutex);
        if (call->state != State::Queued)
            return; // the worker gave up on it; its locals may be gone
        call->state = State::Running;
    }
    // The body runs without the call's mutex, so Await can wake at its time-out and see Running;
    // an exception is kept for the worker.
    std::exception_ptr error;
    try
    {
        call->body();
    }
    catch (...)
    {
        error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(call->mutex);
    call->error = error;
    call->state = State::Done;
    call->changed.notify_all();
}
} // namespace

CGuiCallError::CGuiCallError(Reason reason)
    : std::runtime_error(reason == Reason::TimedOut ? "GUI call timed out" : "GUI call refused: shutting down")
    , m_reason(reason)
{
}

namespace guicall_detail
{
bool IsGuiThread()
{
    return wxThread::IsMain();
}

void Post(const std::shared_ptr<CPendingCall>& call)
{
    CRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // Tested under the mutex that EnterGuiCallShutdown also takes, so a call is either refused
    // here or on the list to be cancelled.
    if (registry.shutdown || wxTheApp == nullptr)
        throw CGuiCallError(CGuiCallError::Reason::ShutDown);
    auto& pending = registry.pending;
    // Finished calls leave expired entries behind; dropping them here keeps the list from growing.
    pending.erase(std::remove_if(pending.begin(), pending.end(), [](const auto& weak) { return weak.expired(); }),
                  pending.end());
    pending.push_back(call);
    wxTheApp->CallAfter([call] { RunOnGuiThread(call); });
}

void Await(const std::shared_ptr<CPendingCall>& call, std::chrono::milliseconds timeout)
{
    using State = CPendingCall::State;
    std::unique_lock<std::mutex> lock(call->mutex);
    const bool settled = call->changed.wait_for(lock, timeout, [&] {
        return call->state == State::Done || call->state == State::Abandoned;
    });
    if (!settled)
    {
        // Marking the call Abandoned makes RunOnGuiThread return before it touches the locals this
        // worker is about to unwind.
        if (call->state == State::Queued)
        {
            call->state = State::Abandoned;
            throw CGuiCallError(CGuiCallError::Reason::TimedOut);
        }
        // Already running on the GUI thread: it refers to our locals, so
        // wait for its end.
        call->changed.wait(lock, [&] { return call->state == State::Done; });
    }
    if (call->state == State::Abandoned)
        throw CGuiCallError(CGuiCallError::Reason::ShutDown);
    if (call->error)
        std::rethrow_exception(call->error);
}
} // namespace guicall_detail

void EnterGuiCallShutdown()
{
    // Strong references keep the calls alive while they are cancelled, after the registry's mutex
    // is released.
    std::vector<std::shared_ptr<guicall_detail::CPendingCall>> live;
    {
        CRegistry& registry = Registry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        registry.shutdown = true;
        for (const auto& weak : registry.pending)
            if (auto call = weak.lock())
                live.push_back(std::move(call));
        registry.pending.clear();
    }
    for (const auto& call : live)
        Cancel(*call);
}

void LeaveGuiCallShutdown()
{
    CRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.shutdown = false;
}

bool IsGuiCallShutdown()
{
    CRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.shutdown;
}

std::size_t PendingGuiCallCount()
{
    CRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    std::size_t count = 0;
    for (const auto& weak : registry.pending)
    {
        if (auto call = weak.lock())
        {
            // Taken inside the registry's mutex: code that holds a call's mutex must not then take
            // the registry's, or the two could deadlock.
            std::lock_guard<std::mutex> callLock(call->mutex);
            count += call->state == guicall_detail::CPendingCall::State::Queued ? 1 : 0;
        }
    }
    return count;
}

void PostToGuiThread(std::function<void()> fn)
{
    CRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (registry.shutdown || wxTheApp == nullptr)
        return;
    // No CPendingCall is made, so a later shutdown does not cancel fn and PendingGuiCallCount
    // leaves it out.
    wxTheApp->CallAfter(std::move(fn));
}
