// What a keyword worker needs of the dialog, and the job it owns.
#pragma once

#include <string>
#include <vector>

struct CPageInfo;

// The dialog as the keyword workers see it. Every call may come from a
// worker thread; the dialog answers on its GUI thread.
class ISearchDialog
{
public:
    virtual ~ISearchDialog() = default;

    // 5, 10, 15, 20 or 25; 0 when no limit is selected.
    virtual int GetPageLimit() = 0;
    // The address of the slot's first result page; false for an empty keyword.
    virtual bool BuildSearchUrl(int nSlot, std::string& strUrl) = 0;
    // The cleaned domain of the current run.
    virtual std::string GetRunDomain() = 0;
    virtual bool IsStopRequested() = 0;
    virtual bool IsGermanMode() = 0;
    virtual void SetResultText(int nSlot, const std::string& text) = 0;
    // The tooltip of the slot's result label; empty removes it.
    virtual void SetResultTooltip(int nSlot, const std::string& text) = 0;
    // Reads the progress bar's position and moves it on by `steps`.
    virtual void AdvanceProgress(int steps) = 0;
    // Back to the idle state: "Start", bar hidden.
    virtual void EndRun() = 0;
};

// The job of one keyword slot, owned by the slot's worker thread.
struct SearchJob
{
    ISearchDialog* pDlg = nullptr;
    std::string strDomain; // the normalised domain searched for
    std::string strQuery;  // the slot's search address without page offset
    int nSlot = 0;
    int nPageLimit = 0;
    int nFoundPage = -1; // page of the last hit in this slot; -1 when none
    // Domain and address with which nFoundPage was found: a run resumes
    // there only when both are the same.
    std::string strFoundDomain;
    std::string strFoundQuery;
};

// The procedure of a slot's worker thread; owns `pJob`. Returns 0.
unsigned KeywordSearchThread(SearchJob* pJob);

// The address of page p (1-based) of a search.
std::string PageAddress(const std::string& strQuery, int page);
// The page-loop's tests, apart so that they can be tested on their own.
bool HasResultList(const std::vector<std::string>& links);
// What a page without a result list asks of the user, if anything.
enum class EUserPage
{
    None,
    Consent,        // the search engine wants a consent to its cookies
    UnusualTraffic, // the search engine wants proof of a human ("/sorry/", a captcha)
};
// `searchAddress` is the address the page was asked for, whose host names
// the search engine.
EUserPage ClassifyUserPage(const CPageInfo& page, const std::string& searchAddress);

// The result label's tooltip for a hit: its position among the page's result
// links (1-based; 0 when it is not one of them) and overall, ten to a page.
std::string PositionTooltip(bool german, int page, int position, const std::string& link);

// Index of the first link holding the domain (ignoring case, one trailing
// '/' of the domain dropped); -1 when none.
int FindDomainLink(const std::vector<std::string>& links, const std::string& domain);
