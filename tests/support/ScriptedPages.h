// Result pages without a browser: a page source that answers from a script
// of pages, and builders of what the engine's page script reports.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "PageSource.h"
#include "SearchRun.h"

namespace scripted
{
inline const std::string SEARCH_HOST = "127.0.0.1:1"; // never asked: the pages are scripted
inline const std::string DOMAIN_NAME = "myshop.example";

// An organic result as the page script reports it.
struct Organic
{
    std::string href;
    std::string shown;
    std::string title;
};

inline CPageLoad Loaded(int status = 200)
{
    CPageLoad load;
    load.eState = CPageLoad::EState::Loaded;
    load.nHttpStatus = status;
    return load;
}

inline CPageLoad Ended(CPageLoad::EState state, std::string error = std::string())
{
    CPageLoad load;
    load.eState = state;
    load.strError = std::move(error);
    return load;
}

// A result page: its organic results, then links to further pages (which
// make it a page with a result list) unless `paged` is false.
inline CPageRead ResultPage(const std::vector<Organic>& organic, bool paged = true,
                     const nlohmann::json& features = nlohmann::json::object())
{
    nlohmann::json links = nlohmann::json::array();
    CPageRead read;
    int place = 0;
    for (const Organic& result : organic)
    {
        read.links.push_back(result.href);
        links.push_back({{"href", result.href}, {"shown", result.shown}, {"organic", ++place}, {"title", result.title}});
    }
    if (paged)
    {
        for (int start : {10, 20})
        {
            const std::string page = "http://" + SEARCH_HOST + "/search?q=x&start=" + std::to_string(start);
            read.links.push_back(page);
            links.push_back({{"href", page}, {"shown", ""}, {"organic", 0}});
        }
    }
    read.documentLinks = read.links.size();
    read.answer = nlohmann::json{{"url", "http://" + SEARCH_HOST + "/search?q=x"},
                                 {"forms", nlohmann::json::array()},
                                 {"links", links},
                                 {"organicCount", place},
                                 {"features", features}}
                      .dump();
    return read;
}

// `count` results on filler hosts; result `hitAt` (1-based; 0: none) is `hit`.
inline CPageRead Results(int count, int hitAt = 0, Organic hit = {"http://myshop.example/shoes", "", "Shoes"})
{
    std::vector<Organic> organic;
    for (int n = 1; n <= count; ++n)
    {
        if (n == hitAt)
            organic.push_back(hit);
        else
            organic.push_back({"https://filler-" + std::to_string(n) + ".example/", "", "Filler " + std::to_string(n)});
    }
    return ResultPage(organic);
}

// The page with an ad before its results, as the page script marks ads.
inline CPageRead WithAd(CPageRead page, const std::string& href, const std::string& shown = "")
{
    nlohmann::json answer = nlohmann::json::parse(*page.answer);
    answer["links"].insert(answer["links"].begin(),
                           {{"href", href}, {"shown", shown}, {"organic", 0}, {"title", ""}, {"ad", true}});
    page.answer = answer.dump();
    page.links.insert(page.links.begin(), href);
    ++page.documentLinks;
    return page;
}

// "Before you continue": a form that posts the consent, no result list.
inline CPageRead ConsentPage()
{
    CPageRead read;
    read.links = {"http://" + SEARCH_HOST + "/privacy"};
    read.documentLinks = 1;
    read.answer = nlohmann::json{{"url", "http://" + SEARCH_HOST + "/consent?continue=x"},
                                 {"forms", {{{"id", ""}, {"action", "http://" + SEARCH_HOST + "/consent/save"},
                                             {"method", "post"}}}},
                                 {"links", {{{"href", read.links[0]}, {"shown", ""}, {"organic", 0}}}},
                                 {"organicCount", 0}}
                      .dump();
    return read;
}

// "Unusual traffic from your computer network": a captcha, no result list.
inline CPageRead UnusualTrafficPage()
{
    CPageRead read;
    read.links = {"http://" + SEARCH_HOST + "/policies/terms"};
    read.documentLinks = 1;
    read.answer = nlohmann::json{{"url", "http://" + SEARCH_HOST + "/sorry/index?continue=x"},
                                 {"forms", {{{"id", "captcha-form"},
                                             {"action", "http://" + SEARCH_HOST + "/sorry/index"},
                                             {"method", "post"}}}},
                                 {"links", {{{"href", read.links[0]}, {"shown", ""}, {"organic", 0}}}},
                                 {"organicCount", 0}}
                      .dump();
    return read;
}

// The loads of several sources (a slot's each), for tests of what the slots
// of a run do together: the loads begun, in order; how many were under way
// at once; and loads that last until the test lets them go.
class CLoadLog
{
public:
    struct Entry
    {
        int slot;
        int page;
    };

    ~CLoadLog() { LetAllGo(); }

    // The loads for which `stall` says so wait, once begun, for LetGo of
    // their slot. Set before the loads begin.
    void StallWhen(std::function<bool(int slot, int page)> stall)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stall = std::move(stall);
    }
    void LetGo(int slot)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_passes[slot];
        Changed();
    }
    // Every stalled load ends, now and from now on.
    void LetAllGo()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bOpen = true;
        Changed();
    }

    // A source's load begins; returns when it may end.
    void Begin(int slot, int page)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_entries.push_back({slot, page});
        m_inside.push_back(slot);
        m_nMost = std::max(m_nMost, static_cast<int>(m_inside.size()));
        Changed();
        if (m_stall && m_stall(slot, page))
        {
            m_changed.wait(lock, [&] { return m_bOpen || m_passes[slot] > 0; });
            if (!m_bOpen)
                --m_passes[slot];
        }
    }
    void End(int slot)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inside.erase(std::find(m_inside.begin(), m_inside.end(), slot));
        Changed();
    }

    // Waits until `condition` holds, looking again at every load's begin and
    // end, and every few milliseconds for what the log does not see (a
    // gate's waiters, a search's end).
    bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;)
        {
            const std::uint64_t seen = m_nChanges;
            lock.unlock();
            if (condition())
                return true;
            lock.lock();
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            m_changed.wait_for(lock, std::chrono::milliseconds(5), [&] { return m_nChanges != seen; });
        }
    }

    std::vector<Entry> Entries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    // The pages loaded by the slot, in order.
    std::vector<int> Pages(int slot) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<int> pages;
        for (const Entry& entry : m_entries)
            if (entry.slot == slot)
                pages.push_back(entry.page);
        return pages;
    }
    // The slots whose load is under way now.
    std::vector<int> Inside() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_inside;
    }
    // The most loads under way at the same time so far.
    int Most() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nMost;
    }

private:
    void Changed()
    {
        ++m_nChanges;
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_nChanges = 0;
    std::function<bool(int, int)> m_stall;
    std::map<int, int> m_passes;
    bool m_bOpen = false;
    std::vector<Entry> m_entries;
    std::vector<int> m_inside;
    int m_nMost = 0;
};

struct ScriptedPage
{
    std::vector<CPageLoad> loads{Loaded()}; // one per request; the last one repeats
    // Whether the request's document comes cut off (IsCutOff), one per
    // request; the last one repeats.
    std::vector<bool> cutOff{false};
    bool readable = true;
    CPageRead read = Results(10);
    // The page never finishes: its load lasts until its `abort` says so
    // (then Pending), at most a minute.
    bool hangs = false;
};

// Pages by number; a page not in the script is ten results without the domain.
class CScriptedSource : public IPageSource
{
public:
    std::map<int, ScriptedPage> pages;
    bool online = true;
    bool valid = true;
    // Called as a page is requested, before its load ends.
    std::function<void(int page)> onLoad;
    // What the user does with a page that needs them; default: nothing.
    std::function<EUserAnswer(CSearchRun&)> onAsk;
    // Where the loads are told, as those of `slot`; none when null.
    CLoadLog* log = nullptr;
    int slot = 0;
    // The window shown for a page that needs the user cannot be shown:
    // AskUser gives up without calling `shown`.
    bool cannotShow = false;

    std::vector<int> loaded; // page numbers, in the order requested
    std::vector<std::string> addresses;
    std::vector<std::string> shownLinks;
    std::vector<std::string> titles;
    int asked = 0;
    int cutOffAsked = 0; // IsCutOff calls
    std::vector<int> places; // PlaceAs calls
    // The deadline of each AskUser.
    std::vector<std::chrono::steady_clock::time_point> deadlines;
    std::atomic<int> broughtForward{0}; // calls of BringForward's function
    int abortedLoads = 0; // hanging loads ended by their abort

    void Prepare() override {}
    void PresentAs(EDevice, const CMarket&) override {}
    bool IsValid() const override { return valid; }
    bool IsOnline() const override { return online; }

    CPageLoad Load(const std::string& address, std::chrono::milliseconds,
                   const std::function<bool()>& abort) override
    {
        const std::size_t at = address.rfind("&start=");
        m_current = at == std::string::npos ? 1 : std::atoi(address.c_str() + at + 7) / 10 + 1;
        loaded.push_back(m_current);
        addresses.push_back(address);
        if (log != nullptr)
            log->Begin(slot, m_current);
        // The load lasts until its end is told, also when onLoad throws.
        struct CEnd
        {
            CLoadLog* log;
            int slot;
            ~CEnd()
            {
                if (log != nullptr)
                    log->End(slot);
            }
        } end{log, slot};
        if (onLoad)
            onLoad(m_current);
        const ScriptedPage& page = Page(m_current);
        m_request = m_requests[m_current]++;
        if (page.hangs)
        {
            // A browser's page wait looks at its abort every so often.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!(abort && abort()) && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (abort && abort())
                ++abortedLoads;
            return Ended(CPageLoad::EState::Pending);
        }
        return page.loads[std::min<std::size_t>(static_cast<std::size_t>(m_request), page.loads.size() - 1)];
    }

    bool Read(const std::string& pageScript, CPageRead& read) override
    {
        EXPECT_FALSE(pageScript.empty()) << "pages are read with the engine's page script";
        const ScriptedPage& page = Page(m_current);
        if (!page.readable)
            return false;
        read = page.read;
        return true;
    }

    bool IsCutOff() override
    {
        ++cutOffAsked;
        const ScriptedPage& page = Page(m_current);
        return page.cutOff[std::min<std::size_t>(static_cast<std::size_t>(m_request), page.cutOff.size() - 1)];
    }

    void PlaceAs(int nSlot) override { places.push_back(nSlot); }
    void ShowLink(const std::string& href) override { shownLinks.push_back(href); }
    void SetTitle(const std::string& title) override { titles.push_back(title); }

    EUserAnswer AskUser(CSearchRun& run, std::chrono::steady_clock::time_point deadline,
                        const std::function<bool(const std::vector<std::string>&)>& hasResults,
                        const std::function<void()>& shown) override
    {
        ++asked;
        deadlines.push_back(deadline);
        EXPECT_FALSE(hasResults(Page(m_current).read.links)) << "asked on a page without results";
        if (cannotShow)
            return EUserAnswer::GaveUp;
        shown();
        return onAsk ? onAsk(run) : EUserAnswer::GaveUp;
    }
    std::function<void()> BringForward() override
    {
        return [this] { ++broughtForward; };
    }

    int Loads(int page) const { return static_cast<int>(std::count(loaded.begin(), loaded.end(), page)); }

private:
    const ScriptedPage& Page(int number)
    {
        return pages.try_emplace(number).first->second;
    }

    int m_current = 0;
    int m_request = 0; // of the current page, 0-based
    std::map<int, int> m_requests;
};

class CCountingEvents : public IRunEvents
{
public:
    void OnSlotResult(const CSlotResult&) override {}
    void OnProgress(int steps) override { progress += steps; }
    void OnRunEnded() override {}
    void OnUserWait(int nSlot, std::chrono::steady_clock::time_point deadline,
                    std::function<void()> bringForward) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_userWaits.push_back("wait " + std::to_string(nSlot));
        m_deadlines.push_back(deadline);
        m_forwarders.push_back(std::move(bringForward));
    }
    void OnUserWaitEnded(int nSlot) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_userWaits.push_back("ended " + std::to_string(nSlot));
    }

    // "wait N" and "ended N" for each call, in order.
    std::vector<std::string> UserWaits() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_userWaits;
    }
    std::vector<std::chrono::steady_clock::time_point> Deadlines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_deadlines;
    }
    std::vector<std::function<void()>> Forwarders() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_forwarders;
    }

    std::atomic<int> progress{0};

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_userWaits;
    std::vector<std::chrono::steady_clock::time_point> m_deadlines;
    std::vector<std::function<void()>> m_forwarders;
};

} // namespace scripted
