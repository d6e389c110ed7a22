#include "SlotSearch.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "DomainMatch.h"
#include "SerpRules.h"
#include "TokenSplitter.h"
#include "UrlText.h"

namespace
{
// Pages that need the user, at most, in one slot's search: a consent, then
// perhaps a captcha, and room for a second try of each.
constexpr int MAX_USER_PAGES = 4;

// How often a rest between pages looks whether the engine is held by a
// slot of another run, which does not wake this run.
constexpr std::chrono::milliseconds LOOK_INTERVAL{250};

// A place at the run's load gate, for one page load; given back however
// the load ends, a throw included.
class CGatePlace
{
public:
    explicit CGatePlace(CLoadGate* gate)
        : m_gate(gate)
    {
    }
    ~CGatePlace()
    {
        if (m_bHeld)
            m_gate->Release();
    }
    CGatePlace(const CGatePlace&) = delete;
    CGatePlace& operator=(const CGatePlace&) = delete;

    // Without a gate a place is always there.
    bool Acquire(const std::function<bool()>& abort)
    {
        if (m_gate == nullptr)
            return true;
        m_bHeld = m_gate->Acquire(abort);
        return m_bHeld;
    }

private:
    CLoadGate* const m_gate;
    bool m_bHeld = false;
};

// Each worker thread draws its own rests.
std::mt19937& Random()
{
    thread_local std::mt19937 random{std::random_device{}()};
    return random;
}

// Whether a displayed host is a host at all: forums and video sites show
// "570+ comments" or a date where other results show their address.
bool LooksLikeHost(const std::string& host)
{
    if (host.find('.') == std::string::npos || host.front() == '.' || host.back() == '.')
        return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

// The destinations a redirect link names that are addresses: /goto's url
// is an opaque token on today's pages.
std::vector<std::string> Destinations(const CSerpRules& engine, const std::string& href)
{
    std::vector<std::string> destinations;
    for (std::string& target : engine.RedirectTargets(href))
        if (StartsWith(ToLower(target), "http://") || StartsWith(ToLower(target), "https://"))
            destinations.push_back(std::move(target));
    return destinations;
}

// A loaded page as the search reads it.
struct CReadPage
{
    CPageRead read;
    CSerpPage info;
    bool parsed = false; // `info` holds the page script's answer
    // It links to further result pages.
    bool furtherPages = false;
    // It holds a result list: links to further result pages, or organic
    // results without such links (the only page of a query whose results
    // fit on one, a phone's last page).
    bool resultList = false;
    // The document's links in document order with what the engine knows of
    // them, then the frames' links, which come with their address only; and
    // the first that leads to the domain (-1: none).
    std::vector<CSerpLink> candidates;
    int hit = -1;
};

class CSlotSearch
{
public:
    CSlotSearch(SearchJob& job, IPageSource& source, CSearchRun& run, const std::atomic<bool>& quit)
        : m_job(job)
        , m_source(source)
        , m_run(run)
        , m_engine(run.Engine())
        , m_quit(quit)
        , m_domain(job.strDomain)
    {
    }

    std::optional<CSlotResult> Search(bool resume);

private:
    enum class ELoad
    {
        Loaded,
        Failed,
        Interrupted, // Stop, quit or the engine's hold before a load, or while it waited for one
    };

    std::optional<CSlotResult> SearchPages(bool resume);
    bool Held() const;
    bool Aborted() const;
    void Rest();
    CSlotResult Result(EOutcome outcome) const;
    std::string Keyword() const;
    void SetTitle(const char* german, const char* english, int page = 0);
    ELoad Load(const std::string& address, CReadPage& page, CSlotResult& failure);
    void Understand(CReadPage& page, const std::string& address) const;
    bool EndsForWhatItLacks(const CReadPage& page, const std::string& address) const;
    EUserAnswer AskUser();
    CSlotResult Hit(int page, const CSerpLink& hit, const std::string& address, const CSerpPage* info);
    int PagesBefore(int page) const;
    std::string Readable(const CSerpLink& link, const std::string& address) const;
    void Keep(int page, const std::string& address, const CSerpPage& info);

    SearchJob& m_job;
    IPageSource& m_source;
    CSearchRun& m_run;
    const CSerpRules& m_engine;
    const std::atomic<bool>& m_quit;
    const CDomainMatch m_domain;
    // Organic results of the pages loaded in this search, by page.
    std::map<int, int> m_organic;
    std::vector<CResultPage> m_pages;
    // A page was loaded since the last rest: the next one waits its turn.
    bool m_bRestDue = false;
};

// Whether a slot of a run sharing this run's hold met a page that needs
// the user; a run with a user ignores it, since its user settles such pages.
bool CSlotSearch::Held() const
{
    const CRunInput& input = m_run.Input();
    return !input.bInteractive && input.engineHold && input.engineHold->IsHeld();
}

// The slot asks the engine for nothing more.
bool CSlotSearch::Aborted() const
{
    return m_quit || m_run.IsStopRequested() || Held();
}

// The rest between two result pages. Stop and Wake end it at once (Wake
// comes with the quit flag and with the hold of a slot of this run); a
// hold from another run is seen at the next look.
void CSlotSearch::Rest()
{
    const std::chrono::milliseconds pause = m_run.Input().pagePause;
    if (pause <= std::chrono::milliseconds::zero())
        return;
    const auto until = std::chrono::steady_clock::now() + VariedPause(pause, Random());
    for (;;)
    {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero() || Aborted())
            return;
        // `abort` is looked at under the run's lock: not IsStopRequested.
        m_run.WaitForWake(std::min(left, LOOK_INTERVAL), [this] { return m_quit.load() || Held(); });
    }
}

CSlotResult CSlotSearch::Result(EOutcome outcome) const
{
    return SlotResult(m_run, m_job.nSlot, outcome);
}

std::string CSlotSearch::Keyword() const
{
    return m_run.Input().keywords[static_cast<std::size_t>(m_job.nSlot)];
}

// The window's title says what it shows, for a user with several open.
void CSlotSearch::SetTitle(const char* german, const char* english, int page)
{
    std::string title = "Trevano - " + Keyword() + " - " + (m_run.Input().bGerman ? german : english);
    if (page > 0)
        title += " " + std::to_string(page);
    m_source.SetTitle(title);
}

// Loads a page and reads it; a page that fails (a cut-off page among them)
// is tried once more after a short pause, since most failures pass.
CSlotSearch::ELoad CSlotSearch::Load(const std::string& address, CReadPage& page, CSlotResult& failure)
{
    for (int attempt = 1;; ++attempt)
    {
        CPageLoad load;
        {
            // The place at the gate is held for the load alone. Stop or the
            // hold may have come while the slot waited for it.
            CGatePlace place(m_run.Input().loadGate.get());
            if (Aborted() || !place.Acquire([this] { return Aborted(); }) || Aborted())
                return ELoad::Interrupted;
            // Stop ends a page that never finishes at once, not after its
            // time-out.
            load = m_source.Load(address, PAGE_TIMEOUT, [this] { return Aborted(); });
        }
        m_bRestDue = true;
        if (m_quit || (load.eState == CPageLoad::EState::Pending && Aborted()))
            return ELoad::Interrupted;
        failure = Result(EOutcome::LoadFailed);
        failure.nHttpStatus = load.nHttpStatus;
        failure.strError = load.strError;
        switch (load.eState)
        {
        case CPageLoad::EState::Crashed:
            failure.eFailure = ELoadFailure::Crashed;
            break;
        case CPageLoad::EState::Pending:
            failure.eFailure = ELoadFailure::TimeOut;
            break;
        case CPageLoad::EState::Failed:
            failure.eFailure = ELoadFailure::Network;
            break;
        case CPageLoad::EState::Loaded:
            if (load.nHttpStatus >= 500)
                failure.eFailure = ELoadFailure::HttpStatus;
            else if (load.nHttpStatus == 0)
                failure.eFailure = ELoadFailure::Network; // complete, but no server answered (a blocked port)
            else if (!m_source.Read(m_engine.PageScript(), page.read))
                failure.eFailure = ELoadFailure::Unreadable;
            else
            {
                Understand(page, address);
                // Only where it matters is the source asked whether the
                // page came whole.
                if (!EndsForWhatItLacks(page, address) || !m_source.IsCutOff())
                    return ELoad::Loaded;
                failure.eFailure = ELoadFailure::CutOff;
            }
            break;
        }
        if (attempt == 2)
            return ELoad::Failed;
        m_run.WaitForWake(m_run.Input().retryPause, [this] { return m_quit.load() || Held(); });
        if (Aborted())
            return ELoad::Interrupted;
    }
}

// What the page says for the search: a result list or not, and where the
// domain stands on it.
void CSlotSearch::Understand(CReadPage& page, const std::string& address) const
{
    const CPageRead& read = page.read;
    page.info = CSerpPage();
    page.parsed = read.answer && m_engine.ParsePage(*read.answer, page.info);
    page.furtherPages = m_engine.HasResultList(read.links);
    page.resultList = page.furtherPages || (page.parsed && m_engine.HoldsResults(page.info));
    const std::size_t documentLinks = std::min(read.documentLinks, read.links.size());
    page.candidates.clear();
    if (page.parsed)
    {
        page.candidates = page.info.links;
    }
    else
    {
        for (std::size_t i = 0; i < documentLinks; ++i)
            page.candidates.push_back(CSerpLink{read.links[i], "", 0, "", false});
    }
    for (std::size_t i = documentLinks; i < read.links.size(); ++i)
        page.candidates.push_back(CSerpLink{read.links[i], "", 0, "", false});
    page.hit = FindDomainLink(page.candidates, m_domain, m_engine, address);
}

// Whether the search would end on the page for what it does not show: no
// result list and nothing asked of the user (no entry), or a list without
// the domain that links to no further page (the last page). A page cut off
// before its end cannot tell either: what it lacks may be in the part that
// never came. Whatever it does show (the domain, further pages, a page for
// the user) holds all the same.
bool CSlotSearch::EndsForWhatItLacks(const CReadPage& page, const std::string& address) const
{
    if (page.furtherPages)
        return false;
    if (page.resultList)
        return page.hit < 0;
    return !page.parsed || m_engine.ClassifyUserPage(page.info, address) == EUserPage::None;
}

// A page that needs the user: one slot of the run asks at a time, and once
// the user was away nobody asks again in this run.
EUserAnswer CSlotSearch::AskUser()
{
    auto ended = [&] {
        if (m_quit)
            return EUserAnswer::Quit;
        return m_run.IsStopRequested() ? EUserAnswer::Stopped : EUserAnswer::Settled;
    };
    // Nobody there to ask.
    if (!m_run.Input().bInteractive)
        return EUserAnswer::GaveUp;
    CSearchRun::CUserPageTurn turn(m_run);
    if (!turn.Acquire([&] { return m_quit || m_run.IsStopRequested(); }))
        return ended();
    // The user was away for a slot before: do not ask again in this run,
    // whether this slot waited for that turn or came to its page later.
    if (turn.PreviousGaveUp())
    {
        turn.SetGaveUp(true);
        return EUserAnswer::GaveUp;
    }
    // What the user settled for another slot may hold for this one too.
    if (turn.Waited())
        return EUserAnswer::Settled;

    SetTitle("bitte bestätigen", "please confirm");
    // The run's user is told of the wait while the window is shown, and of
    // its end however it ends.
    struct CToldWait
    {
        IRunEvents& events;
        const int nSlot;
        bool told = false;
        ~CToldWait()
        {
            if (told)
                events.OnUserWaitEnded(nSlot);
        }
    } wait{m_run.Events(), m_job.nSlot};
    const auto deadline = std::chrono::steady_clock::now() + m_run.Input().userPageTimeout;
    const EUserAnswer answer = m_source.AskUser(
        m_run, deadline, [this](const std::vector<std::string>& links) { return m_engine.HasResultList(links); },
        [&] {
            if (wait.told)
                return;
            wait.told = true;
            wait.events.OnUserWait(wait.nSlot, deadline, m_source.BringForward());
        });
    turn.SetGaveUp(answer == EUserAnswer::GaveUp);
    return answer;
}

// A link as a reader knows it: a link through the search engine by the
// destination it names (one holding the domain first) or the address its
// result shows.
std::string CSlotSearch::Readable(const CSerpLink& link, const std::string& address) const
{
    if (!m_engine.IsRedirect(link.href, address))
        return link.href;
    for (const std::string& target : m_engine.RedirectTargets(link.href))
        if (m_domain.HoldsAddress(target))
            return target;
    return link.shown.empty() ? link.href : link.shown;
}

// Organic results before page `page`: those of the pages loaded in this
// search, the engine's nominal count for the others.
int CSlotSearch::PagesBefore(int page) const
{
    int before = 0;
    for (int earlier = 1; earlier < page; ++earlier)
    {
        const auto loaded = m_organic.find(earlier);
        before += loaded != m_organic.end() ? loaded->second : m_engine.NominalResultsPerPage();
    }
    return before;
}

// The page as a value: its organic results with their places and where they
// lead, and what else it showed.
void CSlotSearch::Keep(int page, const std::string& address, const CSerpPage& info)
{
    CResultPage kept;
    kept.nPage = page;
    kept.strAddress = address;
    kept.features = info.features;
    const int before = PagesBefore(page);
    for (const CSerpLink& link : info.links)
    {
        if (link.organic <= 0)
            continue;
        COrganicResult result;
        result.nPlace = link.organic;
        result.nOverall = before + link.organic;
        result.strTitle = link.title;
        const bool redirect = m_engine.IsRedirect(link.href, address);
        const std::vector<std::string> destinations =
            redirect ? Destinations(m_engine, link.href) : std::vector<std::string>();
        if (!redirect)
        {
            result.strLink = link.href;
            result.strHost = HostOf(link.href);
        }
        else if (!destinations.empty())
        {
            result.strLink = destinations.front();
            result.strHost = HostOf(destinations.front());
        }
        else
        {
            result.strLink = link.shown.empty() ? link.href : link.shown;
            if (const std::string shown = ShownHost(link.shown); LooksLikeHost(shown))
                result.strHost = shown;
        }
        kept.results.push_back(std::move(result));
    }
    m_pages.push_back(std::move(kept));
}

// The hit: its link focused, the window shown on it, and its place among
// the organic results.
CSlotResult CSlotSearch::Hit(int page, const CSerpLink& hit, const std::string& address, const CSerpPage* info)
{
    if (m_run.Input().bInteractive)
        m_source.ShowLink(hit.href);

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
            result.nOverall = PagesBefore(page) + link.organic;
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
    std::optional<CSlotResult> result = SearchPages(resume);
    if (result)
        result->pages = std::move(m_pages);
    return result;
}

std::optional<CSlotResult> CSlotSearch::SearchPages(bool resume)
{
    m_source.PlaceAs(m_job.nSlot);
    // Pages 1 to the limit; a run without a limit still loads page 1.
    const int lastPage = std::max(m_job.nPageLimit, 1);
    int page = resume ? m_job.nFoundPage : 1;
    int userPages = 0;
    for (;;)
    {
        if (m_quit)
            return std::nullopt;
        if (m_run.IsStopRequested() || Held())
            return Result(EOutcome::Stopped);
        // Not before the search's first page, nor before a failed page's
        // second try, which rests on its own; the looks above end the
        // search when the rest was broken off.
        if (m_bRestDue)
        {
            m_bRestDue = false;
            Rest();
            continue;
        }
        if (!m_source.IsOnline())
            return Result(EOutcome::Offline);
        if (!m_source.IsValid())
            return Result(EOutcome::Failed); // no browser object: no answer

        const std::string address = m_engine.PageAddress(m_job.strQuery, page);
        SetTitle("Seite", "page", page);
        CReadPage read;
        CSlotResult failure;
        const ELoad load = Load(address, read, failure);
        if (load == ELoad::Interrupted)
            continue; // the loop's own looks at quit and Stop end the search
        if (load == ELoad::Failed)
        {
            failure.nPage = page;
            return failure;
        }
        if (m_quit)
            return std::nullopt;

        const CSerpPage& info = read.info;
        if (!read.resultList)
        {
            const EUserPage userPage = read.parsed && userPages < MAX_USER_PAGES
                                           ? m_engine.ClassifyUserPage(info, address)
                                           : EUserPage::None;
            if (userPage != EUserPage::None)
            {
                ++userPages;
                auto absent = [&] {
                    CSlotResult result = Result(EOutcome::UserAbsent);
                    result.eUserPage = userPage;
                    return result;
                };
                // Without a user, the engine shows every further request the
                // same page: no slot sharing the hold asks it anything more.
                if (!m_run.Input().bInteractive && m_run.Input().engineHold)
                {
                    m_run.Input().engineHold->Hold(userPage, address);
                    m_run.Wake(); // the run's slots resting between pages
                    return absent();
                }
                const EUserAnswer answer = AskUser();
                if (answer == EUserAnswer::Quit)
                    return std::nullopt;
                if (answer == EUserAnswer::GaveUp)
                    return absent();
                // Settled: the same page again; Stopped: the loop's own look
                // at Stop ends the search.
                continue;
            }
            return Result(EOutcome::NoEntry);
        }

        if (read.parsed)
        {
            m_organic[page] = info.organicCount;
            Keep(page, address, info);
        }
        if (read.hit >= 0)
            return Hit(page, read.candidates[static_cast<std::size_t>(read.hit)], address,
                       read.parsed ? &info : nullptr);

        // The page found last time no longer holds the domain: search anew.
        if (resume && page == m_job.nFoundPage)
        {
            resume = false;
            page = 1;
            continue;
        }
        m_run.Events().OnProgress(1);
        // A list that links to no further page is the last one.
        if (!read.furtherPages || ++page > lastPage)
            return Result(EOutcome::NotFound);
    }
}
} // namespace

std::chrono::microseconds VariedPause(std::chrono::milliseconds pause, std::mt19937& random)
{
    std::uniform_real_distribution<double> factor(0.5, 1.5);
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::duration<double, std::micro>(std::chrono::microseconds(pause).count() * factor(random)));
}

CSlotResult SlotResult(const CSearchRun& run, int nSlot, EOutcome outcome)
{
    CSlotResult result;
    result.nSlot = nSlot;
    result.strKeyword = run.Input().keywords[static_cast<std::size_t>(nSlot)];
    result.scope = run.Input().scope;
    result.eOutcome = outcome;
    result.when = std::chrono::system_clock::now();
    return result;
}

std::optional<CSlotResult> SearchSlot(SearchJob& job, IPageSource& source, CSearchRun& run,
                                      const std::atomic<bool>& quit)
{
    // The job as the run has it. Resume at the page of the last hit only
    // when domain and address are the same as then.
    job.nPageLimit = run.Input().nPageLimit;
    job.strDomain = run.Input().strDomain;
    if (run.HasKeyword(job.nSlot))
        job.strQuery = run.Query(job.nSlot);
    const bool resume = run.Input().bResumeAtLastHit && job.nFoundPage != -1 && job.strQuery == job.strFoundQuery &&
                        job.strDomain == job.strFoundDomain;
    try
    {
        return CSlotSearch(job, source, run, quit).Search(resume);
    }
    catch (...)
    {
        // The slot ends without an answer; it is still counted.
        if (quit)
            return std::nullopt;
        return SlotResult(run, job.nSlot, EOutcome::Failed);
    }
}
