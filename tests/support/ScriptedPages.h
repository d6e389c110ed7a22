// Result pages without a browser: a page source that answers from a script
// of pages, and builders of what the engine's page script reports.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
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

struct ScriptedPage
{
    std::vector<CPageLoad> loads{Loaded()}; // one per request; the last one repeats
    bool readable = true;
    CPageRead read = Results(10);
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

    std::vector<int> loaded; // page numbers, in the order requested
    std::vector<std::string> addresses;
    std::vector<std::string> shownLinks;
    std::vector<std::string> titles;
    int asked = 0;

    void Prepare() override {}
    void PresentAs(EDevice, const CMarket&) override {}
    bool IsValid() const override { return valid; }
    bool IsOnline() const override { return online; }

    CPageLoad Load(const std::string& address, std::chrono::milliseconds) override
    {
        const std::size_t at = address.rfind("&start=");
        m_current = at == std::string::npos ? 1 : std::atoi(address.c_str() + at + 7) / 10 + 1;
        loaded.push_back(m_current);
        addresses.push_back(address);
        if (onLoad)
            onLoad(m_current);
        const ScriptedPage& page = Page(m_current);
        const int request = m_requests[m_current]++;
        return page.loads[std::min<std::size_t>(static_cast<std::size_t>(request), page.loads.size() - 1)];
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

    void ShowLink(const std::string& href) override { shownLinks.push_back(href); }
    void SetTitle(const std::string& title) override { titles.push_back(title); }

    EUserAnswer AskUser(CSearchRun& run, const std::function<bool(const std::vector<std::string>&)>& hasResults) override
    {
        ++asked;
        EXPECT_FALSE(hasResults(Page(m_current).read.links)) << "asked on a page without results";
        return onAsk ? onAsk(run) : EUserAnswer::GaveUp;
    }

    int Loads(int page) const { return static_cast<int>(std::count(loaded.begin(), loaded.end(), page)); }

private:
    const ScriptedPage& Page(int number)
    {
        return pages.try_emplace(number).first->second;
    }

    int m_current = 0;
    std::map<int, int> m_requests;
};

class CCountingEvents : public IRunEvents
{
public:
    void OnSlotResult(const CSlotResult&) override {}
    void OnProgress(int steps) override { progress += steps; }
    void OnRunEnded() override {}
    std::atomic<int> progress{0};
};

} // namespace scripted
