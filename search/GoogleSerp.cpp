#include "GoogleSerp.h"

#include <algorithm>
#include <cstdlib>

#include "TokenSplitter.h"
#include "UrlText.h"
#include "trevano_config.h"

namespace
{
constexpr int RESULTS_PER_PAGE = 10;

// The page's address, its forms, and every link in document order with the
// address its result shows (the cite in the link or in its result block) and
// its organic place. Organic results are the title links (links holding an
// h3) of the main result list, one per result block: not ads, "People also
// ask" answers, carousels, top stories or the knowledge panel, and not a
// result's sitelinks. Attributes are read directly: a form's own properties
// may be shadowed by fields named so.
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
  var main = document.getElementById('rso') || document.getElementById('search') || document.body;
  var notOrganic = '#tads, #tvcap, #bottomads, #rhs, .related-question-pair, g-section-with-header, ' +
                   'g-scrolling-carousel, g-inner-card, top-stories';
  var blockOf = '.g, .MjjYud';
  var links = [];
  var organic = 0;
  var counted = [];
  var anchors = document.querySelectorAll('a[href]');
  for (var i = 0; i < anchors.length; i++) {
    var a = anchors[i];
    if (typeof a.href !== 'string') continue;
    var block = a.closest(blockOf);
    var cite = a.querySelector('cite') || (block ? block.querySelector('cite') : null);
    var place = 0;
    if (a.querySelector('h3') && main && main.contains(a) && !a.closest(notOrganic) &&
        (!block || counted.indexOf(block) < 0)) {
      place = ++organic;
      if (block) counted.push(block);
    }
    links.push({ href: a.href, shown: cite ? cite.textContent.trim() : '', organic: place });
  }
  return JSON.stringify({ url: location.href, forms: forms, links: links, organicCount: organic });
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

bool CGoogleSerp::IsRedirect(const std::string& href, const std::string& searchAddress) const
{
    const std::string path = PathOf(href);
    return HostOf(href) == HostOf(searchAddress) || path == "/goto" || path == "/url";
}

std::vector<std::string> CGoogleSerp::RedirectTargets(const std::string& href) const
{
    // Only the redirect paths name a destination; the q of a search is its
    // query.
    const std::string path = PathOf(href);
    if (path != "/goto" && path != "/url")
        return {};
    std::vector<std::string> targets = QueryParameters(href, "q");
    for (std::string& url : QueryParameters(href, "url"))
        targets.push_back(std::move(url));
    return targets;
}

int CGoogleSerp::NominalResultsPerPage() const
{
    return RESULTS_PER_PAGE;
}
