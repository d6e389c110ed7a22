// Google's result pages.
#pragma once

#include "SerpRules.h"

class CGoogleSerp : public CSerpRules
{
public:
    std::string Name() const override { return "google"; }
    std::string ShownName() const override { return "Google"; }
    std::string FrontEnd(const CMarket& market) const override;
    // http://HOST/search?q=WORD+WORD..., each word percent-encoded byte by
    // byte, then the market's language and region: hl, gl and lr, except
    // for the two markets of the days before markets (google.de asks for
    // German pages, google.com for nothing), whose addresses stay as then.
    bool QueryAddress(const std::string& keyword, const CMarket& market, std::string& url) const override;
    // The query address followed by "&start=" and the offset of the page's
    // first result, ten results to a page.
    std::string PageAddress(const std::string& query, int page) const override;
    // A result list links to other result pages: some address holds "&start=".
    bool HasResultList(const std::vector<std::string>& links) const override;
    // Organic results on a page of the path /search (any host: the local
    // engines of tests and demos stand on 127.0.0.1).
    bool HoldsResults(const CSerpPage& page) const override;
    std::string PageScript() const override;
    // Parsed, and a link holds "&start=", as HasResultList asks.
    std::string ReadyScript() const override;
    bool ParsePage(const std::string& answer, CSerpPage& page) const override;
    // The consent page (host consent.<search domain>, or a form that posts to
    // a consent host or path) and the "unusual traffic" page (path /sorry/,
    // or a form with id captcha-form).
    EUserPage ClassifyUserPage(const CSerpPage& page, const std::string& searchAddress) const override;
    // The engine's own host, or the paths /goto and /url on any host.
    bool IsRedirect(const std::string& href, const std::string& searchAddress) const override;
    // The q and url parameters of /goto and /url links, decoded.
    std::vector<std::string> RedirectTargets(const std::string& href) const override;
    int NominalResultsPerPage() const override;

    // The search host of a market, so that tests and demos can use a local
    // search engine (host or host:port): for google.de and google.com the
    // environment variable TREVANO_SEARCH_HOST_DE / TREVANO_SEARCH_HOST_INTL
    // when set, else TREVANO_SEARCH_HOST for every market when set, else
    // the build's setting for those two and the market's own host for the
    // others.
    static std::string SearchHost(const CMarket& market);
};

const CGoogleSerp& GoogleSerp();
