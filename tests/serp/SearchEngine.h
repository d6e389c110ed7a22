// A local search engine for tests and demos: an HTTP server on 127.0.0.1
// that answers the program's search addresses with result pages of its own,
// so that a whole search runs without the internet.
//
// Pages:
//   /search?q=WORDS&start=N   result page N/10+1 of the query: ten results
//                             as real result pages write them,
//                             <div class="g"><a href="URL"><h3>TEXT</h3></a>
//                             <cite>URL</cite></div> inside <div id="search">,
//                             then links to other result pages (no h3)
//   /consent?continue=T       "Before you continue": a form posting to
//                             /consent/save, its "Accept all" button
//                             (#accept) covering the whole window
//   POST /consent/save        sets the lasting cookie TREVANO_CONSENT=YES and
//                             answers 303 to T
//   /sorry/index?continue=T   "Unusual traffic": #captcha-form posting back
//                             to /sorry/index, its button (#solve) covering
//                             the whole window
//   POST /sorry/index         ends the block and answers 303 to T
//                             T is a local target such as "/search?q=x";
//                             anything else (another host, "//host")
//                             continues to "/search?q=". These pages have no
//                             link holding "&start=".
//   /frames, /frame-content?n=1..4
//                             links in the top page and in frames, one of
//                             them from another origin (localhost)
//   /anchors, /plain, /url    pages for link finders; /url is Google's
//                             redirect link
// Some query words change the answer to a search:
//   "noresults"  result links, but no link to another result page
//   "hang"       headers and the start of the page, then nothing until Stop()
//   "slow"       the page comes after 2 seconds
//   "redirect"   the first result is a /url?q=... link holding the domain
//                only in its query
// Two modes stand between a search and its results, as on real front ends:
//   consent          a /search without the cookie TREVANO_CONSENT=YES is sent
//                    (302) to /consent?continue=<the search's target>
//   unusual traffic  every /search is sent (302) to
//                    /sorry/index?continue=<target> until the form is sent
// Consent is asked first when both are on.
#pragma once

#include <memory>
#include <string>
#include <vector>

// One result that stands on a result page.
struct SerpHit
{
    // The search words as the user typed them, joined by one space, e.g.
    // "red shoes". Matched against the decoded q parameter ignoring ASCII
    // case and runs of blanks.
    std::string query;
    int page;        // 1-based result page the hit stands on
    int position;    // 1..10 on that page
    std::string url; // the result link's href, e.g. "http://myshop.example/shoes"
};

struct SerpTable
{
    std::vector<SerpHit> hits;
    int totalPages = 30; // result pages of every query; page links stop at the last
};

class CSearchEngine
{
public:
    explicit CSearchEngine(SerpTable table = SerpTable());
    ~CSearchEngine(); // stops

    CSearchEngine(const CSearchEngine&) = delete;
    CSearchEngine& operator=(const CSearchEngine&) = delete;

    // Binds 127.0.0.1 and serves from other threads; port 0 picks a free
    // port. False when the port cannot be bound or the engine already runs.
    bool Start(int port = 0);
    // Ends everything at once: hanging and slow answers, idle connections.
    void Stop();

    int Port() const;             // 0 while stopped
    std::string HostPort() const; // "127.0.0.1:PORT" (for TREVANO_SEARCH_HOST_DE / _INTL)
    // "http://127.0.0.1:PORT" + pathAndQuery
    std::string Url(const std::string& pathAndQuery) const;
    // "http://localhost:PORT" + pathAndQuery: the same server seen from
    // another origin than 127.0.0.1, for frame tests.
    std::string OtherOriginUrl(const std::string& pathAndQuery) const;

    // Asks for consent before any search without the consent cookie. May be
    // switched from any thread while the engine runs.
    void RequireConsent(bool on);
    // Sends every search to the "unusual traffic" page until its form is
    // sent (or this is switched off). Any thread, any time.
    void BlockAsUnusualTraffic(bool on);
    bool IsBlocked() const;

    // Requests received for a path such as "/search" (any query, any method),
    // since the engine was made.
    int RequestCount(const std::string& path) const;
    // The full "/search?..." targets received, in order.
    std::vector<std::string> SearchRequests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
