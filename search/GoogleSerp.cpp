/*
 * Holds what is particular to Google's result pages: how a search is addressed, when a page is
 * ready, and what its pages and links mean. QueryAddress builds the search address, to which
 * PageAddress adds the offset of one result page. In the loaded page ReadyScript tells whether
 * result links are there, and ParsePage reads an answer into a CSerpPage, which HoldsResults and
 * ClassifyUserPage then judge. IsRedirect and RedirectTargets serve the search for a domain among
 * the links.
 */
#include "GoogleSerp.h"

#include <algorithm>
#include <cstdlib>

#include "TokenSplitter.h"
#include "UrlText.h"
#include "trevano_config.h"

namespace
{
// PageAddress and NominalResultsPerPage share this number, so that offsets and reported page size
// agree.
constexpr int RESULTS_PER_PAGE = 10;
} // namespace

// GoogleSerpPage.js, embedded by the build.
extern const char* const GOOGLE_PAGE_SCRIPT;

const CGoogleSerp& GoogleSerp()
{
    static const CGoogleSerp engine;
    return engine;
}

std::string CGoogleSerp::FrontEnd(const CMarket& market) const
{
    // Google's country domains; both Swiss languages are served from one.
    static const std::pair<const char*, const char*> HOSTS[] = {
        {"de", "www.google.de"}, {"at", "www.google.at"}, {"ch", "www.google.ch"},     {"ch-fr", "www.google.ch"},
        {"com", "www.google.com"}, {"co.uk", "www.google.co.uk"}, {"fr", "www.google.fr"}, {"it", "www.google.it"},
        {"es", "www.google.es"}, {"nl", "www.google.nl"}, {"pl", "www.google.pl"},
    };
    for (const auto& [code, host] : HOSTS)
        if (market.code == code)
            return host;
    // A market whose code is not in the table is served by google.com.
    return "www.google.com";
}

std::string CGoogleSerp::SearchHost(const CMarket& market)
{
    // An unset variable and an empty one both give an empty string, which leaves the decision to
    // the next choice below.
    auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::string(value) : std::string();
    };
    const bool german = market.code == "de";
    const bool intl = market.code == "com";
    if (german || intl)
    {
        const std::string own = variable(german ? "TREVANO_SEARCH_HOST_DE" : "TREVANO_SEARCH_HOST_INTL");
        if (!own.empty())
            return own;
    }
    const std::string every = variable("TREVANO_SEARCH_HOST");
    if (!every.empty())
        return every;
    if (german)
        return TREVANO_SEARCH_HOST_DE;
    if (intl)
        return TREVANO_SEARCH_HOST_INTL;
    // This method is static and FrontEnd is not, so the shared engine object is asked.
    return GoogleSerp().FrontEnd(market);
}

bool CGoogleSerp::QueryAddress(const std::string& keyword, const CMarket& market, std::string& url) const
{
    std::string text = keyword;
    TrimWhiteSpace(text);
    if (text.empty())
        return false;
    CTokenSplitter words(text, ' ', true, true);
    if (words.m_arrPieces.empty())
        return false;

    std::string address = "http://" + SearchHost(market) + "/search?q=";
    for (std::size_t i = 0; i < words.m_arrPieces.size(); ++i)
    {
        if (i > 0)
            address += '+';
        // Encoded, so that "&", "#", "+" or "%" in a word stay part of the
        // query instead of changing it.
        address += PercentEncode(words.m_arrPieces[i]);
    }
    // A legacy market gets its language only together with lr; with an empty lr neither parameter
    // is added, and gl is left out in both cases.
    if (market.bLegacyDefault)
    {
        // Left to the user's location as it always was.
        if (!market.lr.empty())
            address += "&hl=" + market.hl + "&lr=" + market.lr;
    }
    else
    {
        // Google picks the region by the user's location, not by its host:
        // gl names it.
        address += "&hl=" + market.hl + "&gl=" + market.gl;
        if (!market.lr.empty())
            address += "&lr=" + market.lr;
    }
    address += "&ie=UTF-8&oe=UTF-8&sa=N";
    // Assigned only on success, so a refused keyword leaves the caller's string as it was.
    url = address;
    return true;
}

std::string CGoogleSerp::PageAddress(const std::string& query, int page) const
{
    // Pages count from 1: page 1 gives "&start=0", page 3 gives "&start=20". Zero and negative
    // pages are taken as the first. The query must already hold a "?", as the addresses from
    // QueryAddress do.
    return query + "&start=" + std::to_string(std::max(page - 1, 0) * RESULTS_PER_PAGE);
}

bool CGoogleSerp::HasResultList(const std::vector<std::string>& links) const
{
    // The ampersand is part of the match, so an address with start as its first parameter does not
    // count. ReadyScript makes the same test inside the page; change both together.
    return std::any_of(links.begin(), links.end(),
                       [](const std::string& link) { return ToLower(link).find("&start=") != std::string::npos; });
}

bool CGoogleSerp::HoldsResults(const CSerpPage& page) const
{
    return page.organicCount > 0 && PathOf(page.url) == "/search";
}

std::string CGoogleSerp::ReadyScript() const
{
    // Answers the text '1' or '0'. A page that has finished loading without such a link also gives
    // '0', so '0' alone does not mean that it is still loading. The type test passes over an href
    // that is not a string, on which toLowerCase would fail.
    return R"JS((function () {
  if (document.readyState === 'loading') return '0';
  var links = document.links;
  for (var i = 0; i < links.length; i++)
    if (typeof links[i].href === 'string' && links[i].href.toLowerCase().indexOf('&start=') >= 0) return '1';
  return '0';
})())JS";
}

std::string CGoogleSerp::PageScript() const
{
    return GOOGLE_PAGE_SCRIPT;
}

bool CGoogleSerp::ParsePage(const std::string& answer, CSerpPage& page) const
{
    return ParseSerpPageJson(answer, page);
}

EUserPage CGoogleSerp::ClassifyUserPage(const CSerpPage& page, const std::string& searchAddress) const
{
    // Consent pages stand on consent.<domain> of the search host's domain.
    std::string searchDomain = HostOf(searchAddress);
    if (StartsWith(searchDomain, "www."))
        searchDomain.erase(0, 4);
    const std::string host = HostOf(page.url);
    if (!searchDomain.empty() && host == "consent." + searchDomain)
        return EUserPage::Consent;
    for (const CSerpPage::CForm& form : page.forms)
    {
        if (form.method == "post" &&
            (StartsWith(HostOf(form.action), "consent.") || StartsWith(PathOf(form.action), "/consent")))
            return EUserPage::Consent;
    }
    // Comes after both consent checks, so a page that shows signs of both kinds is reported as
    // Consent.
    if (StartsWith(PathOf(page.url), "/sorry/"))
        return EUserPage::UnusualTraffic;
    for (const CSerpPage::CForm& form : page.forms)
    {
        if (form.id == "captcha-form")
            return EUserPage::UnusualTraffic;
    }
    return EUserPage::None;
}

bool CGoogleSerp::IsRedirect(const std::string& href, const std::string& searchAddress) const
{
    const std::string path = PathOf(href);
    // The host test also takes in the engine's own navigation links, not just those that lead
    // elsewhere. The two paths count on other hosts too.
    return HostOf(href) == HostOf(searchAddress) || path == "/goto" || path == "/url";
}

std::vector<std::string> CGoogleSerp::RedirectTargets(const std::string& href) const
{
    // Only the redirect paths name a destination; the q of a search is its
    // query.
    const std::string path = PathOf(href);
    if (path != "/goto" && path != "/url")
        return {};
    // Values of q come before those of url, and FindDomainLink tries them in that order.
    std::vector<std::string> targets = QueryParameters(href, "q");
    for (std::string& url : QueryParameters(href, "url"))
        targets.push_back(std::move(url));
    return targets;
}

int CGoogleSerp::NominalResultsPerPage() const
{
    return RESULTS_PER_PAGE;
}
