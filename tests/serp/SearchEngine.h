// A local search engine for tests and demos: an HTTP server on 127.0.0.1
// that answers the program's search addresses with result pages of its own,
// so that a whole search runs without the internet.
//
// Pages:
//   /search?q=WORDS&start=N   result page N/10+1 of the query for the
//                             request's market and device (below): ten
//                             organic results (fewer where
//                             SerpTable::pageSizes says so) inside
//                             <div id="search">, written as SerpTable::markup
//                             says (below), then links to other result pages
//                             (no h3), always holding "&start=(page-1)*10";
//                             to a phone the mobile layout (below)
//   /goto?url=CAES<TOKEN>     302 to the destination of a result written in
//                             the Goto markup (non-ASCII bytes of the
//                             destination percent-encoded); 404 for a token
//                             no page has shown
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
//   /fixture/NAME             tests/serp/fixtures/NAME.html, a result page
//                             written by hand after a real one (NAME of
//                             a-z, 0-9 and '-'); 404 when there is none
//   /anchors, /plain, /url    pages for link finders; /url is Google's
//                             redirect link (a plain page; with the UrlQ
//                             markup a 302 to its q when q is an http(s)
//                             address)
//   POST /url                 204: the ping a browser sends for a Goto link
//   /heavy/asset?n=NAME[&ms=D] what heavy pages (below) load from this host:
//                             "logo" and "thumb-..." PNG images, "script-..."
//                             a script, "font-..." a font file (bytes no font
//                             decoder takes); the same bytes for the same
//                             NAME, after D milliseconds (at most 2000) when
//                             given; "thumb-..." with Cache-Control:
//                             no-store, the others kept a day; 404 for other
//                             names
//   /heavy/slow               504 after 2 seconds: a failing host of heavy pages
//   /gen_204 (GET or POST)    204: the pings of heavy pages
//
// Market and device of a search, which decide the table hits a page shows
// (SerpHit::market, SerpHit::device):
//   market   the request's gl, upper-cased, when it has one; else its hl:
//            "de" -> "DE", none or "en" -> "US", any other upper-cased. So
//            the program's google.de address (&hl=de&lr=lang_de) is DE, its
//            google.com address (neither) US, a chosen market
//            (&hl=de&gl=AT&lr=lang_de) its gl.
//   device   "mobile" when the User-Agent holds "iPhone", "Android" or
//            "Mobile", else "desktop".
// Page links keep the request's hl, gl and lr after q, so that following
// one stays in the market.
//
// Markup of one organic result (SerpTable::markup):
//   Plain (default)
//     <div class="g"><a href="URL"><h3>TITLE</h3></a> <cite>URL</cite></div>
//   Goto (Google's pages since 2026)
//     <div class="MjjYud"><div class="g Ww4FFb"><div class="yuRUbf"><div>
//     <span><a jsname="UWckNb" href="/goto?url=CAES<TOKEN>"
//     ping="/url?sa=t&amp;source=web&amp;rct=j&amp;url=CAES<TOKEN>&amp;ved=...">
//     <br><h3 class="LC20lb MBeuO DKV0Md">TITLE</h3><div class="notranslate">
//     <div><span class="VuuXrf">SITE</span><div class="byrV5b">
//     <cite class="qLRx3b tjvcx GvPZzd cHaqb" role="text">SCHEME://HOST
//     <span class="ylgVCe ob9lvb" role="text"> › seg1 › seg2</span></cite>
//     </div></div></div></a></span></div></div>
//     <div class="VwiC3b">SNIPPET</div></div></div>
//     (one line; all blocks inside <div id="search"><div id="rso">).
//     TOKEN is lower-case hex: a hash of the URL, then the page and the
//     position; neither href nor ping holds the destination or its domain.
//     The cite holds the host as the table writes it (a Unicode host stays
//     UTF-8), the path's segments after " › " (none for "/"), no query.
//   UrlQ (Google's older pages)
//     the Goto blocks without ping, href =
//     /url?q=<URL, every byte outside A-Za-z0-9-._~ as %XX>&sa=U&ved=2ahUKE&usg=AOvVaw
//
// Mobile layout (a phone's request), after public descriptions of Google's
// result pages for phones: <meta name="viewport">, the results inside
// <div id="search"><div id="rso">, each
//     <div class="MjjYud"><div class="Ww4FFb xpd"><div class="kCrYT"><a
//     HREF><div role="heading" aria-level="3" class="ynAwRc">TITLE</div>
//     <div class="sCuL3"><span class="VuuXrf">SITE</span><cite
//     role="text">SCHEME://HOST › seg1 › seg2</cite></div></a></div>
//     <div class="VwiC3b">SNIPPET</div></div></div>
//   (no h3 anywhere; HREF as the markup writes it: the destination, /goto
//   with ping, or /url?q=). No page numbers: after the results a single
//     <a href="/search?q=WORDS[&hl=..&gl=..&lr=..]&start=NEXT&sa=N"
//     aria-label="More results"><span>More results</span></a>
//   in <div id="botstuff">, "Weitere Ergebnisse" (text and label) when hl
//   is de; none on the last page. The extras are desktop-only: a phone's
//   page has none of them. "noresults" gives a phone "did not match any
//   documents" and no results, since a phone's page of results without a
//   further link is simply its last page.
//
// SerpTable::extras adds what real result pages put around and into the
// organic results of the desktop layout, in every markup; the places of the
// results stay as without it. Links of the blocks around them are on hosts holding none of
// the table's domains (NAME.example, else NAME.test or NAME.invalid), the
// sitelinks of a table hit excepted, or on the engine's own /search:
//   before #search  <div id="tads" aria-label="Ads">: three ads, links to
//                   www.googleadservices.com/pagead/aclk?...&adurl=..., two
//                   titled by <div role="heading" aria-level="3">, one by <h3>
//   before result 1 "People also ask": three <div class="MjjYud"> blocks
//                   holding div.related-question-pair[data-q], each with an
//                   answer written as a Plain result (div.g, a, h3, cite)
//                   on https://answer-N.example/x
//   in result 1     a featured snippet quoting it, as Google shows its
//                   source only there: in its div.g before the title link,
//                   <h2 class="bNg8Rb">Featured snippet from the web</h2> and
//                   div.xpdopen > div[data-attrid="wa:/description"] with the
//                   answer, no link of its own. Its title is written with
//                   markup and entities:
//                   TITLE &amp; <b>more</b>\n  &quot;today&quot;
//                   (read as text: TITLE & more "today"). Its sitelinks
//                   after snippet or cite: <table class="jmjoTe"> with
//                   SAMEHOST/a (its text in an h3) and SAMEHOST/b, SAMEHOST
//                   being result 1's scheme://host: the hit's own host when
//                   result 1 is a table hit, else a filler host
//   result 3        indented under result 2 (div.g with
//                   style="margin-left:2em"): in result 2's div.MjjYud in
//                   the Goto and UrlQ markups, right after it in Plain; on
//                   pages of three results or more
//   after result 2  (after result 3 where it is indented) a local pack:
//                   <div class="MjjYud"><div class="lu_map_section">
//                   <h2>Places</h2>, <div id="lu_map">, four div.VkpGBb
//                   linking to https://business-N.example/, three titled by
//                   <div role="heading" aria-level="3">, one by <h3>, then
//                   g-more-link to /search?q=QUERY&tbm=lcl
//   after result 3  a video carousel: <div class="MjjYud">
//                   <g-section-with-header>...<g-scrolling-carousel> with
//                   three links titled by div[role=heading], one by <h3>
//   after result 5  jobs, on pages of five results or more: <div
//                   class="MjjYud"><g-card class="cvoI5e"> with <div
//                   role="heading" aria-level="2">Jobs</div> and three
//                   li.gws-plugins-horizon-jobs__li-ed linking to Google's
//                   jobs view /search?q=QUERY+jobs&udm=8#vhid=job-N&...,
//                   two titled by <h3>, one by a heading role; then
//                   g-more-link to /search?q=QUERY+jobs&udm=8
//                   (The blocks after results 2, 3 and 5 follow the last
//                   result of a shorter page, the jobs excepted.)
//   after #search   <div id="bottomads"> with one ad titled by <h3>, then
//                   <div id="rhs"> with a link to https://panel.example/ in
//                   an h3; then the page links
//
// SerpTable::failures make a page of a query fail before it answers:
//   Http500  status 500, a short page "Server Error" without result links
//   Reset    the connection is cut without a byte of an answer (TCP RST)
//   CutOff   status 200 and the page up to its links to further pages
//            (results and all), sent chunked; then the connection ends
//            without the last chunk, as a connection closed mid-page does
// counted per (query, page) over the searches that get past consent and
// unusual traffic.
//
// Heavy pages (SerpTable::heavy): result pages of a real page's weight,
// built after public descriptions of Google's result pages, never from a
// saved one. Every result page (desktop and phone, any markup, with or
// without extras) holds its body exactly as a light page writes it, and
// around it about 1.2 MB in all:
//   head           three <style> blocks (thousands of rules, an @font-face
//                  on /heavy/asset?n=font-..., 20 data-URI backgrounds), a
//                  small <script> with the page's own values (hvConfig), a
//                  <script> block that defines hundreds of functions and
//                  computes over arrays as it runs, and an async <script>
//                  from /heavy/asset?n=script-... (answered after 600 ms,
//                  then kept by the browser)
//   before body    <div id="heavy-top">: the /heavy/asset?n=logo image and
//                  eight data-URI images
//   after body     <div id="heavy-foot">: an <a ping> to /advanced_search
//                  (its ping to /gen_204), three thumbnails of the page on
//                  /heavy/asset?n=thumb-... (the first after 300 to 800 ms,
//                  the same for the same page), an image on a refused port
//                  of 127.0.0.1, 32 data-URI images, the spans painted by
//                  the backgrounds and <div id="heavy-stage">; then three
//                  <script> blocks of more functions: one builds 320 nodes
//                  in #heavy-stage, one sends data through JSON, a sort and
//                  a regular expression, one waits for the load event to
//                  send navigator.sendBeacon('/gen_204?...'), ask the
//                  refused port and http://localhost:PORT/heavy/slow, and
//                  change nodes in a timeout, 60 animation frames and a
//                  repeating timer of three seconds
// So the results and page links are parsed before most of the scripts, as
// on real pages. The data-URI images (PNG and GIF, 1 to 5 KB each), the
// styles and the scripts but hvConfig are the same on every page of every
// engine; the same request gives the same bytes. Subresources stand on 127.0.0.1 or
// localhost only. Scripts and styles hold no '<'. Other pages (consent,
// unusual traffic, errors, a page past the last, "hang") stay light.
//
// Some query words change the answer to a search:
//   "noresults"  result links, but no link to another result page (to a
//                phone: no results at all, see the mobile layout)
//   "hang"       headers and the start of the page, then nothing until Stop()
//                or SerpTable::hangLimit, when the connection ends without
//                the page's end (as CutOff failures do)
//   "slow"       the page comes after 2 seconds
//   "redirect"   the first result is a /url?q=... link holding the domain
//                only in its query (in every markup; not a table hit, so
//                its sitelinks are on a filler host)
// Two modes stand between a search and its results, as on real front ends:
//   consent          a /search without the cookie TREVANO_CONSENT=YES is sent
//                    (302) to /consent?continue=<the search's target>
//   unusual traffic  every /search is sent (302) to
//                    /sorry/index?continue=<target> until the form is sent;
//                    or, armed to come after N searches, from the (N+1)th
//                    search past consent on (each counts as it arrives,
//                    whatever its answer)
// Consent is asked first when both are on. Every /search is kept with
// whether it was sent to one of these pages (SearchRequestHeaders), in the
// order in which the engine chose each one's way.
#pragma once

#include <chrono>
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
    int position;    // organic position on that page, 1..10 (and at most the
                     // page's size: a hit past a shorter page is not shown);
                     // the first hit of the table for a place that stands on
                     // a request's pages wins it
    std::string url; // the destination, e.g. "http://myshop.example/shoes"
    // The market whose pages show it, as the request's market reads (above),
    // e.g. "AT"; any case. Empty: every market. (Both initialised, so that
    // initialisers leaving them out draw no warning.)
    std::string market{};
    // "desktop" or "mobile" (any case): the device whose pages show it.
    // Empty: both.
    std::string device{};
};

// How organic results are written; see the top of this file.
enum class SerpMarkup
{
    Plain,
    Goto,
    UrlQ
};

// A result page with fewer organic results than ten (real pages often hold
// eight or nine).
struct SerpPageSize
{
    std::string query; // compared as SerpHit::query
    int page;          // 1-based
    int count;         // 1..10; other values are ignored
};

enum class SerpFailureKind
{
    Http500, // status 500, page "Server Error", no result links
    Reset,   // the connection is cut without an answer
    CutOff   // the page's start, then the connection ends before its end
};

// A result page that fails a number of times before it answers normally.
struct SerpFailure
{
    std::string query; // compared as SerpHit::query
    int page;          // 1-based
    SerpFailureKind kind;
    int times; // requests of that page that fail first; -1: every one
};

// What a browser sent with one /search request.
struct CSerpRequest
{
    std::string target;         // "/search?..." as received
    std::string userAgent;      // the User-Agent header; empty when none
    std::string acceptLanguage; // the Accept-Language header; empty when none
    // Sent to the consent or the "unusual traffic" page instead of results.
    bool blocked = false;
};

// Plain data, fixed when the engine is made.
struct SerpTable
{
    std::vector<SerpHit> hits;
    int totalPages = 30; // result pages of every query; page links stop at the last
    SerpMarkup markup = SerpMarkup::Plain;
    bool extras = false;                  // blocks around and in the results (above)
    bool heavy = false;                   // result pages of a real page's weight (above)
    std::vector<SerpPageSize> pageSizes;  // the first entry for a page counts
    std::vector<SerpFailure> failures;    // the first entry for a page counts
    // How long a "hang" page hangs before its connection ends.
    std::chrono::milliseconds hangLimit{60000};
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
    // Answers the next `searches` searches that get past consent, then
    // blocks as BlockAsUnusualTraffic(true) from the one after on (at once
    // for 0 or less). IsBlocked() is false until the block comes; switching
    // the block on or off drops a block still to come. Any thread, any time.
    void BlockAsUnusualTrafficAfter(int searches);
    bool IsBlocked() const;

    // Requests received for a path such as "/search" (any query, any method),
    // since the engine was made.
    int RequestCount(const std::string& path) const;
    // The full "/search?..." targets received, in order.
    std::vector<std::string> SearchRequests() const;
    // The same requests with the headers that tell who sent them, and
    // whether each was sent to a page in the way.
    std::vector<CSerpRequest> SearchRequestHeaders() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
