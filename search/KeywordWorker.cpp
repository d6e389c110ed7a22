#include "KeywordWorker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

#include "BrowserDriver.h"
#include "DomainMatch.h"
#include "Online.h"
#include "TokenSplitter.h"
#include "SerpRules.h"
#include "UrlText.h"

// The workers' side of the slots: the run each slot has to do, and the quit
// flag. Kept alive by every worker thread, so that a thread that outlives
// the dialog still finds it.
struct CKeywordWorkers::CShared
{
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> quit{false};
    // The run slot n has to do; null when it has none.
    std::array<std::shared_ptr<CSearchRun>, SLOT_COUNT> runs;
    // Slot n is to make its browser object before any run is given to it.
    std::array<bool, SLOT_COUNT> prepare{};
    // Slots whose preparation is over: their browser object made (or found
    // impossible), or left to a run that came first.
    int prepared = 0;

    enum class EWork
    {
        Run,
        Prepare,
        Quit,
    };

    // Waits until slot n has a run to do (returned in `run`) or a browser
    // object to prepare.
    EWork WaitForWork(int nSlot, std::shared_ptr<CSearchRun>& run)
    {
        const auto n = static_cast<std::size_t>(nSlot);
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return quit || runs[n] != nullptr || prepare[n]; });
        if (quit)
            return EWork::Quit;
        // A run makes the browser object itself.
        const bool toPrepare = prepare[n];
        prepare[n] = false;
        if (runs[n] != nullptr)
        {
            prepared += toPrepare ? 1 : 0;
            run = runs[n];
            return EWork::Run;
        }
        return EWork::Prepare;
    }

    void Prepared()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++prepared;
    }

    // The slot is done with `run`; a later run given to it meanwhile stays.
    void Done(int nSlot, const std::shared_ptr<CSearchRun>& run)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (runs[static_cast<std::size_t>(nSlot)] == run)
            runs[static_cast<std::size_t>(nSlot)].reset();
    }
};

namespace
{
using Shared = CKeywordWorkers::CShared;

constexpr std::int32_t PAGE_TIMEOUT_MS = 60000;
// How long a failed page rests before it is tried again.
constexpr std::chrono::milliseconds RETRY_PAUSE{2000};
// How often a shown page that needs the user is looked at.
constexpr std::chrono::milliseconds USER_PAGE_LOOK{250};
// Pages that need the user, at most, in one slot's search: a consent, then
// perhaps a captcha, and room for a second try of each.
constexpr int MAX_USER_PAGES = 4;

// A slot's answer without a hit, stamped now.
CSlotResult SlotResult(const CSearchRun& run, int nSlot, EOutcome outcome)
{
    CSlotResult result;
    result.nSlot = nSlot;
    result.strKeyword = run.Input().keywords[static_cast<std::size_t>(nSlot)];
    TrimWhiteSpace(result.strKeyword);
    result.eOutcome = outcome;
    result.when = std::chrono::system_clock::now();
    return result;
}

enum class EUserOutcome
{
    Settled, // the page went on to results: search the same page again
    GaveUp,  // the user did not act in time, or closed the window
    Stopped,
    Quit,
};

// One slot's search in one run.
class CSlotSearch
{
public:
    CSlotSearch(SearchJob& job, CBrowserDriver& driver, CSearchRun& run, const std::atomic<bool>& quit)
        : m_job(job)
        , m_driver(driver)
        , m_run(run)
        , m_engine(run.Engine())
        , m_quit(quit)
        , m_domain(job.strDomain)
    {
    }

    // The slot's answer; nothing when the workers must end. An error thrown
    // here ends the search without an answer.
    std::optional<CSlotResult> Search(bool resume);

private:
    enum class ELoad
    {
        Loaded,
        Failed,
        Interrupted, // Stop or quit while it waited to try again
    };

    CSlotResult Result(EOutcome outcome) const;
    std::string Keyword() const;
    void SetTitle(const char* german, const char* english, int page = 0);
    ELoad Load(const std::string& address, CSlotResult& failure);
    bool Failure(bool complete, CSlotResult& failure) const;
    CSlotResult Hit(int page, const std::vector<CSerpLink>& links, int index, const std::string& address,
                    const CSerpPage* info);
    std::string Readable(const CSerpLink& link, const std::string& address) const;
    EUserOutcome AskUser();

    SearchJob& m_job;
    CBrowserDriver& m_driver;
    CSearchRun& m_run;
    const CSerpRules& m_engine;
    const std::atomic<bool>& m_quit;
    const CDomainMatch m_domain;
    // Organic results of the pages loaded in this search, by page.
    std::map<int, int> m_organic;
};

CSlotResult CSlotSearch::Result(EOutcome outcome) const
{
    return SlotResult(m_run, m_job.nSlot, outcome);
}

std::string CSlotSearch::Keyword() const
{
    std::string keyword = m_run.Input().keywords[static_cast<std::size_t>(m_job.nSlot)];
    TrimWhiteSpace(keyword);
    return keyword;
}

// The window's title says what it shows, for a user with several open.
void CSlotSearch::SetTitle(const char* german, const char* english, int page)
{
    std::string title = "Trevano - " + Keyword() + " - " + (m_run.Input().bGerman ? german : english);
    if (page > 0)
        title += " " + std::to_string(page);
    m_driver.SetTitle(title);
}

// Whether the page loaded last failed, and why.
bool CSlotSearch::Failure(bool complete, CSlotResult& failure) const
{
    const CLoadReport report = m_driver.LastLoad();
    failure.nHttpStatus = report.nHttpStatus;
    failure.strError = report.strError;
    if (report.eState == CLoadReport::EState::Crashed)
        failure.eFailure = ELoadFailure::Crashed;
    else if (!complete)
        failure.eFailure = ELoadFailure::TimeOut;
    else if (report.eState == CLoadReport::EState::Failed)
        failure.eFailure = ELoadFailure::Network;
    else if (report.nHttpStatus >= 500)
        failure.eFailure = ELoadFailure::HttpStatus;
    else if (report.nHttpStatus == 0)
        failure.eFailure = ELoadFailure::Network; // complete, but no server answered (a blocked port)
    else
        return false;
    return true;
}

// Loads a page and takes its links; a page that fails is tried once more
// after a short pause, since most failures pass.
CSlotSearch::ELoad CSlotSearch::Load(const std::string& address, CSlotResult& failure)
{
    for (int attempt = 1;; ++attempt)
    {
        m_driver.Navigate(address);
        const bool complete = m_driver.Wait(PAGE_TIMEOUT_MS);
        if (m_quit)
            return ELoad::Interrupted;
        failure = Result(EOutcome::LoadFailed);
        if (!Failure(complete, failure))
        {
            if (m_driver.RefreshDocument(m_engine.PageScript()))
                return ELoad::Loaded;
            failure.eFailure = ELoadFailure::Unreadable;
        }
        if (attempt == 2)
            return ELoad::Failed;
        m_run.WaitForWake(RETRY_PAUSE, [this] { return m_quit.load(); });
        if (m_quit || m_run.IsStopRequested())
            return ELoad::Interrupted;
    }
}

// Shows the slot's browser on a page that needs the user and waits for the
// page to go on to a result page, for Stop, the quit flag or the time-out.
EUserOutcome CSlotSearch::AskUser()
{
    auto ended = [&] {
        if (m_quit)
            return EUserOutcome::Quit;
        return m_run.IsStopRequested() ? EUserOutcome::Stopped : EUserOutcome::Settled;
    };
    // Nobody there to ask.
    if (!m_run.Input().bInteractive)
        return EUserOutcome::GaveUp;
    CSearchRun::CUserPageTurn turn(m_run);
    if (!turn.Acquire([&] { return m_quit || m_run.IsStopRequested(); }))
        return ended();
    // The user was away for a slot before: do not ask again in this run,
    // whether this slot waited for that turn or came to its page later.
    if (turn.PreviousGaveUp())
    {
        turn.SetGaveUp(true);
        return EUserOutcome::GaveUp;
    }
    // What the user settled for another slot may hold for this one too.
    if (turn.Waited())
        return EUserOutcome::Settled;

    SetTitle("bitte bestätigen", "please confirm");
    if (!m_driver.SetVisible(true))
    {
        turn.SetGaveUp(true);
        return EUserOutcome::GaveUp;
    }
    const auto deadline = std::chrono::steady_clock::now() + m_run.Input().userPageTimeout;
    EUserOutcome outcome = EUserOutcome::GaveUp;
    for (;;)
    {
        if (m_quit || m_run.IsStopRequested())
        {
            outcome = ended();
            break;
        }
        if (!m_driver.IsWindowOpen())
            break; // closed by the user: nothing more to wait for
        if (m_driver.RefreshDocument() && m_engine.HasResultList(m_driver.Links()))
        {
            outcome = EUserOutcome::Settled;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        m_run.WaitForWake(USER_PAGE_LOOK, [this] { return m_quit.load(); });
    }
    if (outcome != EUserOutcome::Quit && m_driver.IsWindowOpen())
        m_driver.SetVisible(false);
    turn.SetGaveUp(outcome == EUserOutcome::GaveUp);
    return outcome;
}

// A link as a reader knows it: a link through the search engine by the
// destination it names or the address its result shows.
std::string CSlotSearch::Readable(const CSerpLink& link, const std::string& address) const
{
    if (!m_engine.IsRedirect(link.href, address))
        return link.href;
    for (const std::string& target : m_engine.RedirectTargets(link.href))
        if (m_domain.Holds(target))
            return target;
    return link.shown.empty() ? link.href : link.shown;
}

// The hit: its link focused, the window shown on it, and its place among
// the organic results.
CSlotResult CSlotSearch::Hit(int page, const std::vector<CSerpLink>& links, int index, const std::string& address,
                             const CSerpPage* info)
{
    const CSerpLink& hit = links[static_cast<std::size_t>(index)];
    if (m_run.Input().bInteractive)
    {
        m_driver.FindLink(false, true, false, false, false, true, "", "", "", hit.href);
        if (m_driver.IsValid())
            m_driver.SetVisible(true);
    }

    CSlotResult result = Result(EOutcome::Found);
    result.nPage = page;
    result.strLink = Readable(hit, address);
    if (info != nullptr)
    {
        // The place is that of the first organic result holding the domain,
        // which need not be the first link that does.
        std::vector<CSerpLink> organic;
        for (const CSerpLink& link : info->links)
            if (link.organic > 0)
                organic.push_back(link);
        const int first = FindDomainLink(organic, m_domain, m_engine, address);
        if (first >= 0)
        {
            const CSerpLink& link = organic[static_cast<std::size_t>(first)];
            result.nPosition = link.organic;
            result.nOverall = link.organic;
            for (int earlier = 1; earlier < page; ++earlier)
            {
                const auto loaded = m_organic.find(earlier);
                result.nOverall += loaded != m_organic.end() ? loaded->second : m_engine.NominalResultsPerPage();
            }
            result.strLink = Readable(link, address);
        }
    }
    m_job.nFoundPage = page;
    m_job.strFoundQuery = m_job.strQuery;
    m_job.strFoundDomain = m_job.strDomain;
    return result;
}

std::optional<CSlotResult> CSlotSearch::Search(bool resume)
{
    // Pages 1 to the limit; a run without a limit still loads page 1.
    const int lastPage = std::max(m_job.nPageLimit, 1);
    int page = resume ? m_job.nFoundPage : 1;
    int userPages = 0;
    for (;;)
    {
        if (m_quit)
            return std::nullopt;
        if (m_run.IsStopRequested())
            return Result(EOutcome::Stopped);
        if (!InternetGetConnectedState())
            return Result(EOutcome::Offline);
        if (!m_driver.IsValid())
            throw CBrowserError("no browser object");

        const std::string address = m_engine.PageAddress(m_job.strQuery, page);
        SetTitle("Seite", "page", page);
        CSlotResult failure;
        const ELoad load = Load(address, failure);
        if (load == ELoad::Interrupted)
            continue; // the loop's own looks at quit and Stop end the search
        if (load == ELoad::Failed)
        {
            failure.nPage = page;
            return failure;
        }

        const std::vector<std::string> links = m_driver.Links();
        if (m_quit)
            return std::nullopt;
        CSerpPage info;
        const std::optional<std::string> answer = m_driver.PageAnswer();
        const bool read = answer && m_engine.ParsePage(*answer, info);
        if (!m_engine.HasResultList(links))
        {
            if (read && userPages < MAX_USER_PAGES && m_engine.ClassifyUserPage(info, address) != EUserPage::None)
            {
                ++userPages;
                const EUserOutcome outcome = AskUser();
                if (outcome == EUserOutcome::Quit)
                    return std::nullopt;
                if (outcome == EUserOutcome::GaveUp)
                    return Result(EOutcome::UserAbsent);
                // Settled: the same page again; Stopped: the loop's own look
                // at Stop ends the search.
                continue;
            }
            return Result(EOutcome::NoEntry);
        }

        // The document's links in document order with what the engine knows
        // of them, then the frames' links, which come with their address only.
        std::vector<CSerpLink> candidates;
        const std::size_t documentLinks = static_cast<std::size_t>(std::max(m_driver.GetCount(), 0));
        if (read)
        {
            m_organic[page] = info.organicCount;
            candidates = info.links;
        }
        else
        {
            for (std::size_t i = 0; i < documentLinks && i < links.size(); ++i)
                candidates.push_back(CSerpLink{links[i], "", 0, ""});
        }
        for (std::size_t i = documentLinks; i < links.size(); ++i)
            candidates.push_back(CSerpLink{links[i], "", 0, ""});
        const int hit = FindDomainLink(candidates, m_domain, m_engine, address);
        if (hit >= 0)
            return Hit(page, candidates, hit, address, read ? &info : nullptr);

        // The page found last time no longer holds the domain: search anew.
        if (resume && page == m_job.nFoundPage)
        {
            resume = false;
            page = 1;
            continue;
        }
        m_run.Events().OnProgress(1);
        if (++page > lastPage)
            return Result(EOutcome::NotFound);
    }
}

// A hidden browser object; a new one when the user closed the last.
void PrepareBrowser(std::unique_ptr<CBrowserDriver>& driver, const std::atomic<bool>& quit)
{
    try
    {
        if (!driver)
            driver = std::make_unique<CBrowserDriver>(&quit);
        bool usable = false;
        try
        {
            usable = driver->SetVisible(false) && driver->IsValid();
        }
        catch (...)
        {
        }
        if (!usable)
            driver->Create(false);
    }
    catch (...)
    {
        // Without a browser the search ends without an answer.
    }
}

unsigned KeywordSearchThread(const std::shared_ptr<Shared>& shared, int nSlot)
{
    SearchJob job;
    job.nSlot = nSlot;
    std::unique_ptr<CBrowserDriver> driver;

    for (;;)
    {
        std::shared_ptr<CSearchRun> run;
        const Shared::EWork work = shared->WaitForWork(nSlot, run);
        if (work == Shared::EWork::Quit)
            break;
        if (work == Shared::EWork::Prepare)
        {
            PrepareBrowser(driver, shared->quit);
            shared->Prepared();
            continue;
        }
        // The job as the run has it. Resume at the page of the last hit only
        // when domain and address are the same as then.
        job.nPageLimit = run->Input().nPageLimit;
        job.strDomain = run->Input().strDomain;
        if (run->HasKeyword(nSlot))
            job.strQuery = run->Query(nSlot);
        const bool resume =
            job.nFoundPage != -1 && job.strQuery == job.strFoundQuery && job.strDomain == job.strFoundDomain;

        PrepareBrowser(driver, shared->quit);

        std::optional<CSlotResult> result;
        try
        {
            if (!driver)
                throw CBrowserError("no browser driver");
            result = CSlotSearch(job, *driver, *run, shared->quit).Search(resume);
        }
        catch (...)
        {
            // The slot ends without an answer; it is still counted.
            result = SlotResult(*run, nSlot, EOutcome::Failed);
        }

        if (shared->quit)
            break;
        if (result)
            run->Events().OnSlotResult(*result);
        // Done before the count, so that a run started right after the last
        // count keeps its own turn.
        shared->Done(nSlot, run);
        if (run->CountFinished())
            run->Events().OnRunEnded();
    }

    if (driver)
    {
        try
        {
            driver->Quit();
        }
        catch (...)
        {
        }
    }
    return 0;
}
} // namespace

CKeywordWorkers::CKeywordWorkers()
    : m_pShared(std::make_shared<CShared>())
{
}

CKeywordWorkers::~CKeywordWorkers()
{
    Quit();
}

bool CKeywordWorkers::StartThread(int nSlot)
{
    auto& thread = m_threads[static_cast<std::size_t>(nSlot)];
    if (thread)
        return true;
    try
    {
        thread = std::make_unique<CWorkerThread>(
            [shared = m_pShared, nSlot] { return KeywordSearchThread(shared, nSlot); });
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}

bool CKeywordWorkers::Start(int nSlot, const std::shared_ptr<CSearchRun>& run)
{
    const auto n = static_cast<std::size_t>(nSlot);
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        m_pShared->runs[n] = run;
    }
    if (!StartThread(nSlot))
    {
        m_pShared->Done(nSlot, run);
        return false;
    }
    m_pShared->wake.notify_all();
    return true;
}

void CKeywordWorkers::Prepare(int nSlot)
{
    const auto n = static_cast<std::size_t>(nSlot);
    if (m_threads[n] || m_pShared->quit)
        return; // its browser object is made, or being made, or not wanted
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        m_pShared->prepare[n] = true;
    }
    if (!StartThread(nSlot))
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        m_pShared->prepare[n] = false;
        return;
    }
    m_pShared->wake.notify_all();
}

int CKeywordWorkers::PreparedCount() const
{
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    return m_pShared->prepared;
}

void CKeywordWorkers::Quit()
{
    std::array<std::shared_ptr<CSearchRun>, SLOT_COUNT> runs;
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        m_pShared->quit = true;
        m_pShared->wake.notify_all();
        runs = m_pShared->runs;
    }
    // A worker resting before it tries a page again ends now, not after
    // the pause.
    for (const auto& run : runs)
        if (run)
            run->Wake();
}

bool CKeywordWorkers::IsQuitting() const
{
    return m_pShared->quit;
}

void CKeywordWorkers::ReleaseThreads()
{
    for (auto& thread : m_threads)
        thread.reset();
}

void CKeywordWorkers::SetThreadForTesting(int nSlot, std::unique_ptr<CWorkerThread> thread)
{
    m_threads[static_cast<std::size_t>(nSlot)] = std::move(thread);
}
