// What the program must know of a search engine to read its result pages:
// the address of a search, its paging, what counts as a result list, which
// pages need the user, and which links are results. One implementation per
// engine; the keyword workers and the browser know nothing else of it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Market.h"

// A link of a result page, as the engine's page script reads it.
struct CSerpLink
{
    std::string href;  // absolute
    std::string shown; // the address the result shows for it (its cite); empty when none
    int organic = 0;   // its place among the page's organic results (1-based); 0 when not one
    std::string title; // an organic result's title as text; empty for other links
    bool ad = false;   // an advertisement: never a ranking, never the domain's hit
};

// What a result page showed besides its organic results. A field added here
// is read by the engine's page script and ParseSerpPageJson, and reaches
// each loaded page of a slot's answer as it is.
struct CSerpFeatures
{
    bool adsTop = false;         // ads above the results
    bool adsBottom = false;      // ads below the results
    bool peopleAlsoAsk = false;  // "People also ask"
    bool featuredSnippet = false; // an answer quoted from a result, above the results
    bool localPack = false;      // the map with local businesses
    bool carousel = false;       // a video or image carousel
    bool topStories = false;
    bool knowledgePanel = false; // the panel beside the results
    bool sitelinks = false;      // links to a site's pages under its result
    bool jobs = false;           // a box of job listings
    bool thingsToKnow = false;   // "Things to know"
    // The hosts a feature names (the sources it quotes or cites), by the
    // feature's name, in page order; only for features set. Any feature may
    // have them: the page script says which.
    std::map<std::string, std::vector<std::string>> hosts;

    bool operator==(const CSerpFeatures& other) const;
    bool operator!=(const CSerpFeatures& other) const { return !(*this == other); }
};

// Each feature with its name in the page script's answer, for reading,
// comparing and printing them all alike.
struct CSerpFeatureField
{
    const char* name;
    bool CSerpFeatures::*flag;
};
const std::vector<CSerpFeatureField>& SerpFeatureFields();
// The features set, by their names, separated by blanks; "(none)" when none.
std::string SerpFeatureNames(const CSerpFeatures& features);

// A result page as the engine's page script reads it.
struct CSerpPage
{
    struct CForm
    {
        std::string id;
        std::string action; // absolute
        std::string method; // lower case; "get" when not given
    };
    std::string url; // where the browser stands now
    std::vector<CForm> forms;
    // Every link of the document, in document order.
    std::vector<CSerpLink> links;
    // How many organic results the page holds.
    int organicCount = 0;
    CSerpFeatures features;
};

// What a page without a result list asks of the user, if anything.
enum class EUserPage
{
    None,
    Consent,        // the search engine wants a consent to its cookies
    UnusualTraffic, // the search engine wants proof of a human (a captcha)
};

class CSerpRules
{
public:
    virtual ~CSerpRules() = default;

    // The engine's name, e.g. "google".
    virtual std::string Name() const = 0;
    // The engine's name as the texts write it, e.g. "Google".
    virtual std::string ShownName() const = 0;
    // The address of the first result page for a keyword line (words
    // separated by blanks) in a market. False, `url` unchanged, when the
    // keyword is blank.
    virtual bool QueryAddress(const std::string& keyword, const CMarket& market, std::string& url) const = 0;
    // The engine's front end for a market, as users know it, e.g.
    // "www.google.at".
    virtual std::string FrontEnd(const CMarket& market) const = 0;
    // The address of result page `page` (1-based) of a query address.
    virtual std::string PageAddress(const std::string& query, int page) const = 0;
    // Whether a page whose link addresses these are holds a result list.
    virtual bool HasResultList(const std::vector<std::string>& links) const = 0;
    // Whether a page, as the page script read it, holds results: organic
    // results on the engine's search page. A phone's result pages link to
    // no numbered pages, and their last one to no next page either, so
    // HasResultList may find no result list on them.
    virtual bool HoldsResults(const CSerpPage& page) const = 0;
    // A script (an expression giving "1" or "0") that tells, while a page
    // still loads, that its document is parsed and holds its result list:
    // it may be read then, and the rest of its load left. Empty: wait for
    // every page to load.
    virtual std::string ReadyScript() const { return std::string(); }
    // A script for the browser that reads the shown page; its answer goes to
    // ParsePage.
    virtual std::string PageScript() const = 0;
    // Reads the page script's answer; false when it is not one.
    virtual bool ParsePage(const std::string& answer, CSerpPage& page) const = 0;
    // `searchAddress` is the address the page was asked for.
    virtual EUserPage ClassifyUserPage(const CSerpPage& page, const std::string& searchAddress) const = 0;
    // Whether a link leads through the engine itself (its own host, or a
    // redirect path), so that its address does not show where it goes.
    virtual bool IsRedirect(const std::string& href, const std::string& searchAddress) const = 0;
    // The destinations a redirect link names in its parameters, decoded;
    // none when it names none (an opaque token).
    virtual std::vector<std::string> RedirectTargets(const std::string& href) const = 0;
    // How many organic results a page is taken to hold when it was not
    // loaded in this run.
    virtual int NominalResultsPerPage() const = 0;
};

// The engine the program searches with (SerpEngines.cpp).
const CSerpRules& DefaultSerpRules();

// Reads the answer of a page script that reports the page as JSON:
// {"url": "...", "forms": [{"id", "action", "method"}...],
//  "links": [{"href", "shown", "organic", "title", "ad"}...], "organicCount": N,
//  "features": {"adsTop": true, ...}, "featureHosts": {"adsTop": ["a.example"]}}
//  (features named as SerpFeatureFields;
//  a missing one is false).
// Engines whose script answers so can use it for ParsePage.
bool ParseSerpPageJson(const std::string& answer, CSerpPage& page);
