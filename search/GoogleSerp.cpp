#include "GoogleSerp.h"

#include <algorithm>
#include <cstdlib>

#include "TokenSplitter.h"
#include "UrlText.h"
#include "trevano_config.h"

namespace
{
constexpr int RESULTS_PER_PAGE = 10;

// The page's address, its forms and its result links: anchors that hold a
// heading, as the result list shows each result's title. Attributes are read
// directly: a form's own properties may be shadowed by fields named so.
const char* const PAGE_SCRIPT = R"JS((function () {
  function absolute(address) {
    try { return new URL(address, document.baseURI).href; } catch (e) { return ''; }
  }
  var forms = [];
  for (var i = 0; i < document.forms.length; i++) {
    var f = document.forms[i];
    forms.push({ id: f.getAttribute('id') || '',
                 action: absolute(f.getAttribute('action') || ''),
                 method: (f.getAttribute('method') || 'get').toLowerCase() });
  }
  var results = [];
  var anchors = document.querySelectorAll('a[href]');
  for (var i = 0; i < anchors.length; i++)
    if (typeof anchors[i].href === 'string' && anchors[i].querySelector('h3')) results.push(anchors[i].href);
  return JSON.stringify({ url: location.href, forms: forms, results: results });
})())JS";
} // namespace

const CGoogleSerp& GoogleSerp()
{
    static const CGoogleSerp engine;
    return engine;
}

std::string CGoogleSerp::SearchHost(bool german)
{
    const char* override = std::getenv(german ? "TREVANO_SEARCH_HOST_DE" : "TREVANO_SEARCH_HOST_INTL");
    if (override != nullptr && *override != '\0')
        return override;
    return german ? TREVANO_SEARCH_HOST_DE : TREVANO_SEARCH_HOST_INTL;
}

bool CGoogleSerp::QueryAddress(const std::string& keyword, bool german, std::string& url) const
{
    std::string text = keyword;
    TrimWhiteSpace(text);
    if (text.empty())
        return false;
    CTokenSplitter words(text, ' ', true, true);
    if (words.m_arrPieces.empty())
        return false;

    std::string address = "http://" + SearchHost(german) + "/search?q=";
    for (std::size_t i = 0; i < words.m_arrPieces.size(); ++i)
    {
        if (i > 0)
            address += '+';
        // Encoded, so that "&", "#", "+" or "%" in a word stay part of the
        // query instead of changing it.
        address += PercentEncode(words.m_arrPieces[i]);
    }
    if (german)
        address += "&hl=de&lr=lang_de";
    address += "&ie=UTF-8&oe=UTF-8&sa=N";
    url = address;
    return true;
}

std::string CGoogleSerp::PageAddress(const std::string& query, int page) const
{
    return query + "&start=" + std::to_string(std::max(page - 1, 0) * RESULTS_PER_PAGE);
}

bool CGoogleSerp::HasResultList(const std::vector<std::string>& links) const
{
    return std::any_of(links.begin(), links.end(),
                       [](const std::string& link) { return ToLower(link).find("&start=") != std::string::npos; });
}

std::string CGoogleSerp::PageScript() const
{
    return PAGE_SCRIPT;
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
    if (StartsWith(PathOf(page.url), "/sorry/"))
        return EUserPage::UnusualTraffic;
    for (const CSerpPage::CForm& form : page.forms)
    {
        if (form.id == "captcha-form")
            return EUserPage::UnusualTraffic;
    }
    return EUserPage::None;
}

int CGoogleSerp::OverallPosition(int page, int position) const
{
    return (page - 1) * RESULTS_PER_PAGE + position;
}
