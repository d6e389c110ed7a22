// The worker thread of one keyword slot: for every run it loads result page
// after result page in a browser object of its own until a link holds the
// domain.
#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "BrowserDriver.h"
#include "Online.h"
#include "SearchJob.h"
#include "SearchState.h"

namespace
{
constexpr std::int32_t PAGE_TIMEOUT_MS = 60000;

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

// One run's search of the slot. Returns without a text when the quit flag
// is set; an error thrown here ends the search without a text too.
void SearchPages(SearchJob& job, CBrowserDriver& driver, bool resume)
{
    ISearchDialog& dlg = *job.pDlg;
    // Pages 1 to the limit; a run without a limit still loads page 1.
    const int lastPage = std::max(job.nPageLimit, 1);
    int page = resume ? job.nFoundPage : 1;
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
