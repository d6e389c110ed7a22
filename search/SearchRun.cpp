#include "SearchRun.h"

#include <algorithm>

#include "SerpRules.h"
#include "TokenSplitter.h"

namespace
{
// How often waits look at their abort condition, at the least.
constexpr std::chrono::milliseconds LOOK_INTERVAL{250};
} // namespace

std::string CleanDomain(std::string typed)
{
    TrimWhiteSpace(typed);
    const std::string scheme = "http://";
    for (std::size_t at = typed.find(scheme); at != std::string::npos; at = typed.find(scheme, at))
        typed.erase(at, scheme.size());
    return typed;
}

namespace
{
// The input as searched, made here once for every front end: the
// language's market when none was chosen, keywords without blanks at their
// ends.
CRunInput AsSearched(CRunInput input)
{
    if (input.scope.strMarket.empty())
        input.scope.strMarket = DefaultMarket(input.bGerman).code;
    for (std::string& keyword : input.keywords)
        TrimWhiteSpace(keyword);
    return input;
}
} // namespace

CSearchRun::CSearchRun(CRunInput input, std::shared_ptr<IRunEvents> events)
    : m_input(AsSearched(std::move(input)))
    , m_pEngine(m_input.pEngine != nullptr ? m_input.pEngine : &DefaultSerpRules())
    , m_pMarket(&m_input.scope.Market())
    , m_pEvents(std::move(events))
{
    for (int n = 0; n < SLOT_COUNT; ++n)
        m_pEngine->QueryAddress(m_input.keywords[static_cast<std::size_t>(n)], *m_pMarket,
                                m_queries[static_cast<std::size_t>(n)]);
}

void CSearchRun::RequestStop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStop = true;
    m_wake.notify_all();
}

bool CSearchRun::IsStopRequested() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bStop;
}

bool CSearchRun::CountFinished()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return ++m_nFinished == SLOT_COUNT;
}

int CSearchRun::FinishedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nFinished;
}

void CSearchRun::WaitForWake(std::chrono::milliseconds timeout, const std::function<bool()>& abort)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::uint64_t wakes = m_nWakes;
    m_wake.wait_for(lock, timeout, [&] { return m_bStop || m_nWakes != wakes || (abort && abort()); });
}

void CSearchRun::Wake()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nWakes;
    m_wake.notify_all();
}

bool CSearchRun::CUserPageTurn::Acquire(const std::function<bool()>& abort)
{
    std::unique_lock<std::mutex> lock(m_run.m_mutex);
    while (m_run.m_bUserPageBusy)
    {
        // `abort` may ask the run itself: not under its lock.
        lock.unlock();
        const bool aborted = abort();
        lock.lock();
        if (aborted)
            return false;
        m_bWaited = true;
        m_run.m_wake.wait_for(lock, LOOK_INTERVAL);
    }
    m_run.m_bUserPageBusy = true;
    m_bHeld = true;
    m_bPreviousGaveUp = m_run.m_bUserPageGaveUp;
    return true;
}

CSearchRun::CUserPageTurn::~CUserPageTurn()
{
    if (!m_bHeld)
        return;
    std::lock_guard<std::mutex> lock(m_run.m_mutex);
    m_run.m_bUserPageBusy = false;
    m_run.m_bUserPageGaveUp = m_bGaveUp;
    m_run.m_wake.notify_all();
}

// A gate without a place would hold every load for ever: one at least.
CLoadGate::CLoadGate(int loads)
    : m_nCapacity(std::max(loads, 1))
{
}

bool CLoadGate::Acquire(const std::function<bool()>& abort)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_nBusy < m_nCapacity)
    {
        ++m_nBusy;
        return true;
    }
    ++m_nWaiting;
    for (;;)
    {
        // `abort` may ask a run or a hold: not under the gate's lock.
        lock.unlock();
        const bool aborted = abort && abort();
        lock.lock();
        if (aborted)
        {
            --m_nWaiting;
            return false;
        }
        if (m_nBusy < m_nCapacity)
            break;
        m_freed.wait_for(lock, LOOK_INTERVAL);
        if (m_nBusy < m_nCapacity)
            break;
    }
    --m_nWaiting;
    ++m_nBusy;
    return true;
}

void CLoadGate::Release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nBusy > 0)
        --m_nBusy;
    // All of them: one woken waiter may be on its way out (aborted).
    m_freed.notify_all();
}

int CLoadGate::Waiting() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nWaiting;
}

bool CEngineHold::Hold(EUserPage why, const std::string& address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bHeld)
        return false;
    m_bHeld = true;
    m_eWhy = why;
    m_strAddress = address;
    return true;
}

bool CEngineHold::IsHeld() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bHeld;
}

EUserPage CEngineHold::Why() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_eWhy;
}

std::string CEngineHold::Address() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strAddress;
}
