// One run of the keyword searches: what the user asked for when pressing
// Start, the run's own state (Stop, the finished slots, whose turn it is to
// show a page that needs the user) and its results as values.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Market.h"
#include "SearchScope.h"
#include "SerpRules.h"

constexpr int SLOT_COUNT = 10;

// How a slot's search ended.
enum class EOutcome
{
    Found,      // the domain is on page `nPage`
    NotFound,   // not on any page searched
    NoEntry,    // a page without a result list
    UserAbsent, // a page that needed the user (consent, captcha) was left alone
    Stopped,    // the user pressed Stop
    Offline,    // no connection before a page
    LoadFailed, // page `nPage` could not be loaded, also when tried again
    Failed,     // the search broke off (no browser); no answer
};

// Why a page could not be loaded.
enum class ELoadFailure
{
    None,
    HttpStatus, // the server answered with an error status (5xx)
    TimeOut,    // no complete page within the page time-out
    Network,    // refused, reset, unknown host and the like
    Crashed,    // the browser's web process ended
    Unreadable, // loaded, but its links could not be read
    CutOff,     // the connection ended before the end of the page
};

// One organic result of a loaded result page.
struct COrganicResult
{
    int nPlace = 0;   // on its page, 1-based
    int nOverall = 0; // among all results of the search: the pages before it counted as loaded, else nominal
    std::string strLink;  // as a reader knows it: the decoded destination, else the address shown
    std::string strHost;  // the host it leads to, lower case; empty when neither names one
    std::string strTitle; // as text
};

// A result page that a slot's search loaded and read.
struct CResultPage
{
    int nPage = 0; // 1-based
    std::string strAddress;
    std::vector<COrganicResult> results; // in page order
    CSerpFeatures features;
};

// The answer of one keyword slot.
struct CSlotResult
{
    int nSlot = 0;
    std::string strKeyword;
    EOutcome eOutcome = EOutcome::Failed;
    int nPage = 0;     // Found: the page (1-based)
    int nPosition = 0; // Found: the hit's place among the page's results; 0 when not one of them
    int nOverall = 0;  // Found: its place among all results; 0 when unknown
    std::string strLink; // Found: the link that holds the domain, as a reader knows it
    CSearchScope scope;  // where and as what it was searched
    // LoadFailed: why; the HTTP status, and what the engine said.
    ELoadFailure eFailure = ELoadFailure::None;
    int nHttpStatus = 0;
    std::string strError;
    std::chrono::system_clock::time_point when;
    // UserAbsent: what the engine asked for.
    EUserPage eUserPage = EUserPage::None;
    // Every result page loaded in this search, in the order loaded (a page
    // loaded twice, when a resumption fell back to page 1, is there twice).
    std::vector<CResultPage> pages;
};

// A cap on the result pages loaded at the same time, shared by the slots
// (and the runs) that hold it.
class CLoadGate
{
public:
    explicit CLoadGate(int loads);
    // Waits for a free place; false when `abort` says so first (looked at
    // at least every 250 ms).
    bool Acquire(const std::function<bool()>& abort);
    void Release();
    int Capacity() const { return m_nCapacity; }
    // Callers waiting in Acquire now: the slots held back by the cap.
    int Waiting() const;

private:
    const int m_nCapacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    int m_nBusy = 0;
    int m_nWaiting = 0;
};

// Set by the first slot of a run without a user that meets a page that
// needs one (consent, "unusual traffic"): from then on no slot of any run
// sharing it asks the search engine for anything more.
class CEngineHold
{
public:
    // True for the first call: that slot's page is the one to tell of.
    bool Hold(EUserPage why, const std::string& address);
    bool IsHeld() const;
    EUserPage Why() const;
    std::string Address() const; // the page asked for when it came

private:
    mutable std::mutex m_mutex;
    bool m_bHeld = false;
    EUserPage m_eWhy = EUserPage::None;
    std::string m_strAddress;
};

// What a run searches for, taken from the dialog at Start.
struct CRunInput
{
    std::string strDomain; // cleaned: no blanks at the ends, no "http://"; matched as CDomainMatch cleans it
    int nPageLimit = 0;    // 5..25; 0 when none is chosen
    bool bGerman = true;
    // Where and as what: made where the input entered, the language's
    // market when none was chosen.
    CSearchScope scope;
    std::array<std::string, SLOT_COUNT> keywords;
    const CSerpRules* pEngine = nullptr; // null: the default engine
    // How long a slot shows a page that needs the user before it gives up.
    std::chrono::milliseconds userPageTimeout{std::chrono::minutes(5)};
    // How long a page that failed rests before it is tried again.
    std::chrono::milliseconds retryPause{2000};
    // A user is there: hits are shown in their browser window, pages that
    // need the user are put before them. Off for runs from the command line.
    bool bInteractive = true;
    // A slot searches again from the page of its last hit when domain and
    // address are the same as then. Off for keyword lists: a keyword listed
    // twice gets every page before its hit, and its competitors' places.
    bool bResumeAtLastHit = true;
    // The rest between two result pages of the same slot, varied by up to
    // half of it either way, as a person reads; 0: none.
    std::chrono::milliseconds pagePause{0};
    // Pages loaded at the same time, at most; null: no cap but the slots.
    std::shared_ptr<CLoadGate> loadGate;
    // Runs without a user: where the first page that needs one is told, so
    // that every slot sharing it stops. Null: each slot on its own, as in
    // the dialog.
    std::shared_ptr<CEngineHold> engineHold;
};

// The domain as a run searches for it: white space at both ends and every
// "http://" removed (case-sensitive, as typed).
std::string CleanDomain(std::string typed);

// Where a run reports to. Called on the worker threads: an implementation
// hands the values on to its own thread and never blocks for long.
class IRunEvents
{
public:
    virtual ~IRunEvents() = default;
    virtual void OnSlotResult(const CSlotResult& result) = 0;
    // The run moved on by `steps` result pages.
    virtual void OnProgress(int steps) = 0;
    // The last slot has finished.
    virtual void OnRunEnded() = 0;
    // Slot `nSlot` shows a page that needs the user (consent, captcha) and
    // waits for them until `deadline`; `bringForward`, called on the GUI
    // thread, brings that window in front again. Until OnUserWaitEnded.
    virtual void OnUserWait(int nSlot, std::chrono::steady_clock::time_point deadline,
                            std::function<void()> bringForward)
    {
        (void)nSlot;
        (void)deadline;
        (void)bringForward;
    }
    virtual void OnUserWaitEnded(int nSlot) { (void)nSlot; }
};

class CSearchRun
{
public:
    CSearchRun(CRunInput input, std::shared_ptr<IRunEvents> events);

    const CRunInput& Input() const { return m_input; }
    const CSerpRules& Engine() const { return *m_pEngine; }
    const CMarket& Market() const { return *m_pMarket; }
    // The address of the slot's first result page; empty for a blank keyword.
    const std::string& Query(int nSlot) const { return m_queries[static_cast<std::size_t>(nSlot)]; }
    bool HasKeyword(int nSlot) const { return !Query(nSlot).empty(); }
    IRunEvents& Events() const { return *m_pEvents; }
    // Who keeps every answer (the runner, for the history), called on the
    // worker's thread before the events hear of it. Set before the run starts.
    void KeepAnswersWith(std::function<void(const CSlotResult&)> keep) { m_keep = std::move(keep); }
    // A slot's answer: kept, then told to the events.
    void Answer(const CSlotResult& result) const
    {
        if (m_keep)
            m_keep(result);
        m_pEvents->OnSlotResult(result);
    }

    // Stop: every slot ends before its next page, or at once when it waits
    // for the user.
    void RequestStop();
    bool IsStopRequested() const;

    // Counts a finished slot; true for the one that makes ten.
    bool CountFinished();
    int FinishedCount() const;

    // Waits until Stop, Wake or `abort()`, at most `timeout`. `abort` is
    // looked at under the run's lock, so a flag set before a Wake is never
    // missed.
    void WaitForWake(std::chrono::milliseconds timeout, const std::function<bool()>& abort = nullptr);
    // Ends the waits in progress.
    void Wake();

    // One slot at a time shows a page that needs the user: the others wait
    // for their turn, since what one user settles (a consent) often settles
    // theirs.
    class CUserPageTurn
    {
    public:
        explicit CUserPageTurn(CSearchRun& run)
            : m_run(run)
        {
        }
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
        CSearchRun& m_run;
        bool m_bHeld = false;
        bool m_bWaited = false;
        bool m_bPreviousGaveUp = false;
        bool m_bGaveUp = false;
    };

private:
    const CRunInput m_input;
    const CSerpRules* m_pEngine;
    const CMarket* m_pMarket;
    std::array<std::string, SLOT_COUNT> m_queries;
    std::shared_ptr<IRunEvents> m_pEvents;
    std::function<void(const CSlotResult&)> m_keep;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::uint64_t m_nWakes = 0;
    bool m_bStop = false;
    int m_nFinished = 0;
    bool m_bUserPageBusy = false;
    bool m_bUserPageGaveUp = false;
};
