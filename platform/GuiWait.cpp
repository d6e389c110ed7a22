#include "GuiWait.h"

#include "WorkerThread.h"

#include <algorithm>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>

namespace
{
// Short enough that a worker's GUI call is served without a noticeable
// delay, long enough not to spin.
constexpr std::chrono::milliseconds SERVE_INTERVAL{5};

void ServeOnce()
{
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_USER_INPUT);
    if (wxTheApp != nullptr)
        wxTheApp->ProcessPendingEvents();
}
} // namespace

bool WaitServingGui(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;)
    {
        ServeOnce();
        if (done())
            return true;
        if (Clock::now() >= deadline)
            return false;
        // Nothing to wait on but the condition itself: look again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool WaitForThreadServingGui(CWorkerThread& thread, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (thread.WaitFor(std::clamp(left, std::chrono::milliseconds(0), SERVE_INTERVAL)))
            return true;
        if (Clock::now() >= deadline)
            return false;
        ServeOnce();
    }
}
