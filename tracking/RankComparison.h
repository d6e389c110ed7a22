// Who ranks around the user: a competitor's place in a stored answer, read
// from the result pages the search loaded, the change of a place since the
// run before, and the page's features in words. No window knowledge, for
// the history window, the command line and the CSV alike.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DomainMatch.h"
#include "HistoryCsv.h"
#include "HistoryStore.h"
#include "Market.h"

// Where a domain stood on the pages a stored answer loaded.
struct CCompetitorPlace
{
    bool bPagesKept = false; // false: no pages stored for the answer, so nothing is known
    int nOverall = 0;        // 0: not on the pages loaded
    int nPage = 0;
    int nPlace = 0;
    // Not on the pages loaded, which left out where it could stand: a
    // search resumed at a later page, or one that ended before the page of
    // the domain's last place. Not looked at is not "not found".
    bool bNotLookedAt = false;
};

// A competitor as typed: blanks at the ends and an "http://" or "https://"
// before it removed, as is one '/' at its end.
std::string CleanCompetitor(std::string typed);

// Whether a stored organic result leads to the domain, matched as the own
// domain is: by its host, or by its link (an address or the breadcrumb the
// result showed) when no host was known.
bool LeadsTo(const std::string& host, const std::string& link, const CDomainMatch& domain);
bool ResultHolds(const CStoredResult& result, const CDomainMatch& domain);
// The domain's best (first) organic result on the answer's pages.
CCompetitorPlace CompetitorPlaceIn(const CHistoryRow& row, const CDomainMatch& domain);

// The competitors' places in one stored answer, and the pages it loaded.
struct CAnswerCompetitors
{
    std::vector<int> pages;               // page numbers, in load order; empty: none kept
    std::vector<CCompetitorPlace> places; // one per competitor
};
// For `rows`, the answers CHistoryStore::Rows(domain, keyword) gave, in its
// order, read from the file without the results' texts but those of each
// distinct result once; a competitor not on an answer's pages is marked
// not looked at where they left out where it could stand (MarkNotLookedAt).
std::vector<CAnswerCompetitors> CompetitorPlacesOf(const CHistoryStore& store, const std::vector<CHistoryRow>& rows,
                                                   const std::optional<std::string>& domain,
                                                   const std::optional<std::string>& keyword,
                                                   const std::vector<std::string>& competitors);

// Marks the competitors not looked at in each answer of `rows` (in the
// order Rows gives them, `places` one per row): not on the answer's pages,
// and the pages did not begin at page 1, or ended before the page where the
// competitor stood last in an earlier answer of the same keyword and search.
void MarkNotLookedAt(const std::vector<CHistoryRow>& rows, std::vector<CAnswerCompetitors>& places);

// Keeps the rows that `kept` keeps, and with each its competitors' places
// (which come in the rows' order, one per row, or none at all).
void KeepRows(std::vector<CHistoryRow>& rows, std::vector<CAnswerCompetitors>& places,
              const std::function<bool(const CHistoryRow&)>& kept);
void KeepRows(std::vector<CHistoryRow>& rows, const std::function<bool(const CHistoryRow&)>& kept);

// Whose a stored result is for the result-pages CSV: "own" when it leads
// to the row's domain, "competitor" when to one of `competitors` (matched
// as the window matches them), else "".
ResultOwner ResultOwnerOf(const std::vector<std::string>& competitors);

// The page numbers an answer loaded, in load order.
std::vector<int> PageNumbersOf(const CHistoryRow& row);

// The page of the answer a reader wants to see: the page the domain was
// found on, else page 1; null when the answer kept no pages.
const CStoredPage* ShownPageOf(const CHistoryRow& row);

// "nicht unter den ersten 3 durchsuchten Seiten" / "not among the first 3
// pages searched"; for pages that do not begin at 1 (a search that resumed
// at the page of its last hit) "nicht auf den durchsuchten Seiten 3–4".
std::string NotSeenText(const std::vector<int>& pages, bool german);
std::string NotSeenText(const CHistoryRow& row, bool german);
// A place in a table cell: "7", the not-seen text, or "–" when unknown.
std::string PlaceText(const CCompetitorPlace& place, const std::vector<int>& pages, bool german);
std::string PlaceText(const CCompetitorPlace& place, const CHistoryRow& row, bool german);

// How a place moved since the run before: "2 besser" / "up 2",
// "3 schlechter" / "down 3", "gleich" / "same", "neu" / "new" (not seen
// before), "verloren" / "lost" (not seen now); empty when either run tells
// nothing.
std::string ChangeText(std::optional<int> before, std::optional<int> now, bool german);

// The features of a page in words, e.g. "Anzeigen oben, Ähnliche Fragen,
// Hervorgehobenes Snippet"; names it does not know are left out.
std::string FeaturesText(const std::vector<std::string>& features, bool german);

// The own domain's overall place in a stored answer: none when not found or
// the answer tells no place (stopped, failed).
std::optional<int> OwnPlaceOf(const CHistoryRow& row);
// Whether the answer says anything about places (found or not found).
bool TellsPlace(const CHistoryRow& row);

// The CSV columns of competitors over rows that hold their pages...
std::vector<CCompetitorColumn> CompetitorColumns(const std::vector<CHistoryRow>& rows,
                                                 const std::vector<std::string>& competitors);
// ...or over the places CompetitorPlacesOf read.
std::vector<CCompetitorColumn> CompetitorColumns(const std::vector<CAnswerCompetitors>& answers,
                                                 const std::vector<std::string>& competitors);

// Where and as what an answer was searched, as one key: answers compare
// only with those of the same key.
std::string SearchKeyOf(const CHistoryRow& row);
// The market as the settings name it, e.g. "Österreich (google.at)" /
// "Austria (google.at)" (its name in the texts' catalogue).
std::string MarketName(const CMarket& market, bool german);
// The engine's front end for a market without "www.", e.g. "google.at".
std::string MarketHost(const CMarket& market);
// A market's code in short, e.g. "google.at", "google.ch (fr)"; a code the
// program does not know stays as stored.
std::string MarketShortName(const std::string& code);
// "Desktop", "Mobil" / "Mobile".
std::string DeviceName(const std::string& device, bool german);
// A key of SearchKeyOf in words, e.g. "Österreich (google.at), Mobil".
std::string SearchName(const std::string& key, bool german);
