// The worker thread of one keyword slot: for every run it loads result page
// after result page in a browser object of its own until a link holds the
// domain.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>

#include "BrowserDriver.h"
#include "Online.h"
#include "SearchJob.h"
#include "SearchState.h"

namespace
{
constexpr std::int32_t PAGE_TIMEOUT_MS = 60000;
// How often a shown page that needs the user is looked at.
constexpr std::chrono::milliseconds USER_PAGE_LOOK{250};
// Pages that need the user, at most, in one slot's search: a consent, then
// perhaps a captcha, and room for a second try of each.
constexpr int MAX_USER_PAGES = 4;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string ResultText(ISearchDialog& dlg, const char* german, const char* english)
{
    return dlg.IsGermanMode() ? german : english;
}

std::string FoundText(ISearchDialog& dlg, int page)
{
    return (dlg.IsGermanMode() ? "Gefunden auf Seite " : "Found on page ") + std::to_string(page) + ".";
}

std::vector<std::string> CollectLinks(CBrowserDriver& driver)
{
    std::vector<std::string> links;
    for (int j = 0; j < driver.GetCount(); ++j)
    {
        std::string href;
        if (driver.GetHref(j, href))
            links.push_back(href);
    }
    driver.AppendFrameLinks(links);
    return links;
}

// The host of an address, in lower case, without user, port or path.
std::string HostOf(const std::string& url)
{
    std::size_t begin = url.find("://");
    begin = begin == std::string::npos ? 0 : begin + 3;
    std::size_t end = url.find_first_of("/?#", begin);
    std::string authority = url.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    if (!authority.empty() && authority[0] == '[')
        authority.erase(authority.find(']') == std::string::npos ? authority.size() : authority.find(']') + 1);
    else if (const std::size_t colon = authority.find(':'); colon != std::string::npos)
        authority.erase(colon);
    return Lower(authority);
}

// The path of an address, from its first '/' after the host to '?' or '#'.
std::string PathOf(const std::string& url)
{
    std::size_t begin = url.find("://");
    begin = begin == std::string::npos ? 0 : begin + 3;
    const std::size_t slash = url.find('/', begin);
    const std::size_t query = url.find_first_of("?#", begin);
    if (slash == std::string::npos || (query != std::string::npos && query < slash))
        return "/";
    return url.substr(slash, query == std::string::npos ? std::string::npos : query - slash);
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

enum class EUserOutcome
{
    Settled, // the page went on to results: search the same page again
    GaveUp,  // the user did not act in time, or closed the window
    Stopped,
    Quit,
};

// Shows the slot's browser on a page that needs the user and waits for the
// page to go on to a result page, for Stop, the quit flag or the time-out.
EUserOutcome AskUser(SearchJob& job, CBrowserDriver& driver)
{
    ISearchDialog& dlg = *job.pDlg;
    auto ended = [&] {
        if (g_bQuitWorkers)
            return EUserOutcome::Quit;
        return dlg.IsStopRequested() ? EUserOutcome::Stopped : EUserOutcome::Settled;
    };
    CUserPageTurn turn;
    if (!turn.Acquire([&] { return g_bQuitWorkers || dlg.IsStopRequested(); }))
        return ended();
    if (turn.Waited())
    {
        // The user was away for the slot before: do not ask again in this run.
        if (turn.PreviousGaveUp())
        {
            turn.SetGaveUp(true);
            return EUserOutcome::GaveUp;
        }
        // What the user settled for another slot may hold for this one too.
        return EUserOutcome::Settled;
    }

    if (!driver.SetVisible(true))
    {
        turn.SetGaveUp(true);
        return EUserOutcome::GaveUp;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_nUserPageTimeoutMs.load());
    EUserOutcome outcome = EUserOutcome::GaveUp;
    for (;;)
    {
        if (g_bQuitWorkers || dlg.IsStopRequested())
        {
            outcome = ended();
            break;
        }
        if (!driver.IsWindowOpen())
            break; // closed by the user: nothing more to wait for
        if (driver.RefreshDocument() && HasResultList(CollectLinks(driver)))
        {
            outcome = EUserOutcome::Settled;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        WaitForWake(USER_PAGE_LOOK);
    }
    if (outcome != EUserOutcome::Quit && driver.IsWindowOpen())
        driver.SetVisible(false);
    turn.SetGaveUp(outcome == EUserOutcome::GaveUp);
    return outcome;
}

// The hit's tooltip: its place among the page's result links.
void ShowPosition(SearchJob& job, CBrowserDriver& driver, int page, const std::string& link)
{
    CPageInfo info;
    int position = 0;
    if (driver.ReadPageInfo(info))
        position = FindDomainLink(info.results, job.strDomain) + 1;
    ISearchDialog& dlg = *job.pDlg;
    const std::string& shown = position > 0 ? info.results[static_cast<std::size_t>(position - 1)] : link;
    dlg.SetResultTooltip(job.nSlot, PositionTooltip(dlg.IsGermanMode(), page, position, shown));
}

// One run's search of the slot. Returns without a text when the quit flag
// is set; an error thrown here ends the search without a text too.
void SearchPages(SearchJob& job, CBrowserDriver& driver, bool resume)
{
    ISearchDialog& dlg = *job.pDlg;
    // Pages 1 to the limit; a run without a limit still loads page 1.
    const int lastPage = std::max(job.nPageLimit, 1);
    int page = resume ? job.nFoundPage : 1;
    int userPages = 0;
    for (;;)
    {
        if (g_bQuitWorkers)
            return;
        if (dlg.IsStopRequested() || !InternetGetConnectedState())
            break;
        if (!driver.IsValid())
            throw CBrowserError("no browser object");

        driver.Navigate(PageAddress(job.strQuery, page));
        if (driver.Wait(PAGE_TIMEOUT_MS) && driver.RefreshDocument())
        {
            const std::vector<std::string> links = CollectLinks(driver);
            if (g_bQuitWorkers)
                return;
            // A page that links to no other result page holds no result list.
            if (!HasResultList(links))
            {
                CPageInfo info;
                if (userPages < MAX_USER_PAGES && driver.ReadPageInfo(info) &&
                    ClassifyUserPage(info, PageAddress(job.strQuery, page)) != EUserPage::None)
                {
                    ++userPages;
                    const EUserOutcome outcome = AskUser(job, driver);
                    if (outcome == EUserOutcome::Quit)
                        return;
                    // Settled: the same page again; Stopped: the loop's own
                    // look at Stop ends the search.
                    if (outcome != EUserOutcome::GaveUp)
                        continue;
                }
                dlg.SetResultText(job.nSlot, ResultText(dlg, "Kein Eintrag in Google.", "No entry in google."));
                return;
            }
            const int hit = FindDomainLink(links, job.strDomain);
            if (hit >= 0)
            {
                driver.FindLink(false, true, false, false, false, true, "", "", "", links[static_cast<std::size_t>(hit)]);
                if (driver.IsValid())
                    driver.SetVisible(true);
                dlg.SetResultText(job.nSlot, FoundText(dlg, page));
                ShowPosition(job, driver, page, links[static_cast<std::size_t>(hit)]);
                job.nFoundPage = page;
                job.strFoundQuery = job.strQuery;
                job.strFoundDomain = job.strDomain;
                return;
            }
        }
        if (g_bQuitWorkers)
            return;
        // The page found last time no longer holds the domain: search anew.
        if (resume && page == job.nFoundPage)
        {
            resume = false;
            page = 1;
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(g_csProgress);
            dlg.AdvanceProgress(1);
        }
        if (++page > lastPage)
            break;
    }
    dlg.SetResultText(job.nSlot, ResultText(dlg, "Nicht gefunden.", "Not found."));
}

void CountFinishedSlot(ISearchDialog& dlg)
{
    std::lock_guard<std::mutex> lock(g_csFinished);
    if (++g_nFinishedSlots == SLOT_COUNT)
    {
        try
        {
            dlg.EndRun();
        }
        catch (...)
        {
            // The dialog is going away; nothing to return to.
        }
    }
}
} // namespace

std::string PageAddress(const std::string& strQuery, int page)
{
    return strQuery + "&start=" + std::to_string(std::max(page - 1, 0) * 10);
}

EUserPage ClassifyUserPage(const CPageInfo& page, const std::string& searchAddress)
{
    std::string searchDomain = HostOf(searchAddress);
    if (StartsWith(searchDomain, "www."))
        searchDomain.erase(0, 4);
    const std::string host = HostOf(page.url);
    if (!searchDomain.empty() && host == "consent." + searchDomain)
        return EUserPage::Consent;
    for (const CPageInfo::CForm& form : page.forms)
    {
        if (form.method == "post" && (StartsWith(HostOf(form.action), "consent.") ||
                                      StartsWith(PathOf(form.action), "/consent")))
            return EUserPage::Consent;
    }
    if (StartsWith(PathOf(page.url), "/sorry/"))
        return EUserPage::UnusualTraffic;
    for (const CPageInfo::CForm& form : page.forms)
    {
        if (form.id == "captcha-form")
            return EUserPage::UnusualTraffic;
    }
    return EUserPage::None;
}

std::string PositionTooltip(bool german, int page, int position, const std::string& link)
{
    const std::string pageText = std::to_string(page);
    if (position <= 0)
        return (german ? "Auf Seite " : "On page ") + pageText + ": " + link;
    const std::string overall = std::to_string((page - 1) * 10 + position);
    if (german)
        return "Position " + std::to_string(position) + " auf Seite " + pageText + ", Ergebnis " + overall + ": " +
               link;
    return "Position " + std::to_string(position) + " on page " + pageText + ", result " + overall + ": " + link;
}

bool HasResultList(const std::vector<std::string>& links)
{
    return std::any_of(links.begin(), links.end(),
                       [](const std::string& link) { return Lower(link).find("&start=") != std::string::npos; });
}

int FindDomainLink(const std::vector<std::string>& links, const std::string& domain)
{
    std::string key = Lower(domain);
    if (!key.empty() && key.back() == '/')
        key.pop_back();
    if (key.empty())
        return -1;
    for (std::size_t i = 0; i < links.size(); ++i)
        if (Lower(links[i]).find(key) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}

unsigned KeywordSearchThread(SearchJob* pJob)
{
    std::unique_ptr<SearchJob> job(pJob);
    job->nFoundPage = -1;
    std::unique_ptr<CBrowserDriver> driver;
    ISearchDialog& dlg = *job->pDlg;

    while (!WaitForGoOrQuit(job->nSlot))
    {
        // The job, as the dialog has it now. Resume at the page of the last
        // hit only when domain and address are the same as then.
        bool resume = false;
        try
        {
            job->nPageLimit = dlg.GetPageLimit();
            job->strDomain = dlg.GetRunDomain();
            dlg.BuildSearchUrl(job->nSlot, job->strQuery);
            resume = job->nFoundPage != -1 && job->strQuery == job->strFoundQuery &&
                     job->strDomain == job->strFoundDomain;
        }
        catch (...)
        {
        }

        // A hidden browser object; a new one when the user closed the last.
        try
        {
            if (!driver)
                driver = std::make_unique<CBrowserDriver>(&g_bQuitWorkers);
            bool usable = false;
            try
            {
                usable = driver->SetVisible(false) && driver->IsValid();
            }
            catch (...)
            {
            }
            if (!usable)
                driver->Create(false);
        }
        catch (...)
        {
        }

        try
        {
            if (!driver)
                throw CBrowserError("no browser driver");
            SearchPages(*job, *driver, resume);
        }
        catch (...)
        {
            // The slot's search ends without a text; it is still counted.
        }

        if (g_bQuitWorkers)
            break;
        // Cleared before the count, so that a run started right after the
        // last count keeps its own go flag.
        g_bSlotGo[job->nSlot] = false;
        CountFinishedSlot(dlg);
    }

    if (driver)
    {
        try
        {
            driver->Quit();
        }
        catch (...)
        {
        }
    }
    return 0;
}
