/*
 * Works out where competitors stand in stored answers and turns places, changes, pages and markets
 * into display text. Places come either from rows with their pages in memory or, through tests
 * handed to the history store, without loading the results into rows; both ways decide a match
 * with LeadsTo. Lists of rows and of competitor answers are paired by index, so whatever filters
 * or reorders one must do the same to the other. A missing place is kept apart from a place that
 * could not be seen because its page was not loaded, and the texts depend on that difference.
 */
#include "RankComparison.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "Market.h"
#include "RunHistory.h"
#include "SerpRules.h"
#include "Texts.h"
#include "TokenSplitter.h"
#include "UrlText.h"

std::string CleanCompetitor(std::string typed)
{
    TrimWhiteSpace(typed);
    for (const char* scheme : {"http://", "https://"})
    {
        const std::string prefix = scheme;
        // The size test must come first, as std::equal reads as many characters of `typed` as the
        // prefix has.
        if (typed.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), typed.begin(), [](char a, char b) {
                return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
            }))
            typed.erase(0, prefix.size());
    }
    if (!typed.empty() && typed.back() == '/')
        typed.pop_back();
    return typed;
}

bool LeadsTo(const std::string& host, const std::string& link, const CDomainMatch& domain)
{
    // The host, where one was known, is where the result leads; the link
    // may be the engine's own (a redirect that showed nothing).
    return host.empty() ? domain.HoldsAddress(link) : domain.HoldsHost(host);
}

bool ResultHolds(const CStoredResult& result, const CDomainMatch& domain)
{
    return LeadsTo(result.strHost, result.strLink, domain);
}

// Takes the smallest positive overall place over all kept pages: hits at 14 and 7 give 7, with the
// page and place of that same result. Results without an overall place are passed over, and
// `nOverall` stays 0 when nothing matches. It sees one row alone, so it does not judge whether the
// competitor was out of view; MarkNotLookedAt does.
CCompetitorPlace CompetitorPlaceIn(const CHistoryRow& row, const CDomainMatch& domain)
{
    CCompetitorPlace best;
    best.bPagesKept = !row.pages.empty();
    for (const CStoredPage& page : row.pages)
        for (const CStoredResult& result : page.results)
            if (ResultHolds(result, domain) && result.nOverall > 0 &&
                (best.nOverall == 0 || result.nOverall < best.nOverall))
            {
                best.nOverall = result.nOverall;
                best.nPage = page.nPage;
                best.nPlace = result.nPlace;
            }
    return best;
}

// Picks the page of the hit, else page 1, else the first kept page, so a row with pages always
// yields one. The pointer leads into `row` and is good only while its pages are left unchanged; it
// is null when none were kept.
const CStoredPage* ShownPageOf(const CHistoryRow& row)
{
    const int wanted = row.strOutcome == "found" && row.nPage > 0 ? row.nPage : 1;
    for (const CStoredPage& page : row.pages)
        if (page.nPage == wanted)
            return &page;
    return row.pages.empty() ? nullptr : &row.pages.front();
}

// `rows` must be the answers the store gives for the same domain and keyword, in the same order,
// because MarkNotLookedAt joins the two lists by index. Competitors past the 32nd get no place, as
// the tests answer in a 32-bit mask.
std::vector<CAnswerCompetitors> CompetitorPlacesOf(const CHistoryStore& store, const std::vector<CHistoryRow>& rows,
                                                   const std::optional<std::string>& domain,
                                                   const std::optional<std::string>& keyword,
                                                   const std::vector<std::string>& competitors)
{
    // A bit each in the tests' answer.
    std::vector<CDomainMatch> matches(competitors.begin(), competitors.begin() + std::min<std::size_t>(competitors.size(), 32));
    // Bit n stands for competitor n: a result that matches competitors 0 and 2 answers 1 + 4 = 5.
    // The lambda refers to the local `matches`, so it must not be kept beyond this call.
    const ResultTests tests = [&matches](const std::string& host, const std::string& link) {
        std::uint32_t passed = 0;
        for (std::size_t n = 0; n < matches.size(); ++n)
            if (LeadsTo(host, link, matches[n]))
                passed |= 1u << n;
        return passed;
    };
    std::vector<CAnswerCompetitors> answers;
    for (CAnswerPlaces& read : store.Places(domain, keyword, static_cast<int>(matches.size()), tests))
    {
        CAnswerCompetitors answer;
        answer.pages = std::move(read.pages);
        // One place per test, in the competitors' order, so index n still means competitor n.
        // Whether a missing one was out of view is settled after the loop, when all answers are
        // there to compare.
        for (const CBestPlace& best : read.best)
            answer.places.push_back({!answer.pages.empty(), best.nOverall, best.nPage, best.nPlace});
        answers.push_back(std::move(answer));
    }
    MarkNotLookedAt(rows, answers);
    return answers;
}

// Judges each row by the rows before it, so their order matters. A competitor missing from an
// answer counts as not looked at when the loaded pages do not run from 1 without a gap, or when it
// last stood deeper than they reach: seen on page 3, then only pages 1 and 2 loaded, gives 3 > 2.
// With pages 1 to 5 loaded its absence is a real one.
void MarkNotLookedAt(const std::vector<CHistoryRow>& rows, std::vector<CAnswerCompetitors>& places)
{
    // The page each competitor stood on last, per keyword and search.
    std::map<std::string, std::vector<int>> lastPage;
    for (std::size_t r = 0; r < rows.size() && r < places.size(); ++r)
    {
        CAnswerCompetitors& answer = places[r];
        if (answer.pages.empty())
            continue;
        // The row's own domain is not part of the key: competitors' places for a keyword and
        // search do not depend on whose row it is.
        std::vector<int>& last = lastPage[rows[r].strKeyword + '\n' + SearchKeyOf(rows[r])];
        last.resize(answer.places.size(), 0);
        const std::set<int> loaded(answer.pages.begin(), answer.pages.end());
        const int deepest = *loaded.rbegin();
        // Distinct pages starting at 1 have no gap exactly when their count equals the deepest: 1,
        // 2, 3 gives 3 = 3, while 1, 3 gives 2 against 3. The set is never empty here, since
        // answers without pages were skipped above.
        const bool fromOne = *loaded.begin() == 1 && static_cast<int>(loaded.size()) == deepest;
        for (std::size_t n = 0; n < answer.places.size(); ++n)
        {
            CCompetitorPlace& place = answer.places[n];
            if (place.nOverall > 0)
                last[n] = place.nPage;
            else
                place.bNotLookedAt = !fromOne || last[n] > deepest;
        }
    }
}

// The returned function owns its matchers through shared pointers, so it may outlive
// `competitors`, and its copies share them. The own domain is tested first: a domain that is also
// listed as a competitor is reported as "own".
ResultOwner ResultOwnerOf(const std::vector<std::string>& competitors)
{
    auto matches = std::make_shared<std::vector<CDomainMatch>>(competitors.begin(), competitors.end());
    auto own = std::make_shared<std::map<std::string, CDomainMatch>>();
    return [matches, own](const CHistoryRow& row, const CStoredResult& result) -> std::string {
        // Matchers for own domains are made once per domain and kept, as this is called for every
        // single result.
        auto domain = own->find(row.strDomain);
        if (domain == own->end())
            domain = own->emplace(row.strDomain, CDomainMatch(row.strDomain)).first;
        if (ResultHolds(result, domain->second))
            return "own";
        for (const CDomainMatch& match : *matches)
            if (ResultHolds(result, match))
                return "competitor";
        return std::string();
    };
}

std::vector<int> PageNumbersOf(const CHistoryRow& row)
{
    std::vector<int> pages;
    for (const CStoredPage& page : row.pages)
        pages.push_back(page.nPage);
    return pages;
}

std::string NotSeenText(const CHistoryRow& row, bool german)
{
    return NotSeenText(PageNumbersOf(row), german);
}

// The pages may come in any order and repeat; the set sorts them and drops duplicates. Pages 1, 2,
// 3 read as the first 3 pages, whereas a list with a gap or a later start is spelled out, so that
// the text never claims a page that was not loaded.
std::string NotSeenText(const std::vector<int>& loaded, bool german)
{
    const std::set<int> pages(loaded.begin(), loaded.end());
    if (pages.empty())
        return Text("no pages kept", german);
    const int first = *pages.begin(), last = *pages.rbegin();
    const bool fromOne = first == 1 && static_cast<int>(pages.size()) == last;
    if (fromOne)
    {
        if (last == 1)
            return Text("not on the first page searched", german);
        return Text("not among the first {0} pages searched", german, {std::to_string(last)});
    }
    // Name the pages, ranges joined: "3–4, 7".
    std::string list;
    for (auto at = pages.begin(); at != pages.end();)
    {
        int to = *at;
        auto next = std::next(at);
        // Stretches the range while the numbers follow on. For 3, 4, 7 `to` ends at 4 and `next`
        // at 7, where the outer loop goes on.
        while (next != pages.end() && *next == to + 1)
            to = *next++;
        list += (list.empty() ? "" : ", ") + std::to_string(*at) + (to != *at ? "–" + std::to_string(to) : "");
        at = next;
    }
    if (pages.size() == 1)
        return Text("not on page {0} searched", german, {list});
    return Text("not on pages {0} searched", german, {list});
}

// The order of the tests matters: without kept pages nothing can be said, and a competitor out of
// view must not read as plainly absent. Only then does a place of 0 mean not seen on the pages
// named.
std::string PlaceText(const CCompetitorPlace& place, const std::vector<int>& pages, bool german)
{
    if (!place.bPagesKept)
        return "–";
    if (place.bNotLookedAt)
        return Text("not looked at ({0})", german, {NotSeenText(pages, german)});
    if (place.nOverall > 0)
        return std::to_string(place.nOverall);
    return NotSeenText(pages, german);
}

std::string PlaceText(const CCompetitorPlace& place, const CHistoryRow& row, bool german)
{
    return PlaceText(place, PageNumbersOf(row), german);
}

// A smaller place is the better one, so the difference is before minus now: from 8 to 5 is "up 3",
// from 5 to 8 "down 3". Without a place on either side the text is empty.
std::string ChangeText(std::optional<int> before, std::optional<int> now, bool german)
{
    if (before && now)
    {
        const int better = *before - *now;
        if (better == 0)
            return Text("same", german);
        const std::string by = std::to_string(better > 0 ? better : -better);
        if (better > 0)
            return Text("up {0}", german, {by});
        return Text("down {0}", german, {by});
    }
    if (now)
        return Text("new", german);
    if (before)
        return Text("lost", german);
    return "";
}

// The table's order is the order shown. A stored name not in the table is left out, and one stored
// twice shows once.
std::string FeaturesText(const std::vector<std::string>& features, bool german)
{
    struct CName
    {
        const char* stored;
        const char* text;
    };
    static const CName NAMES[] = {
        {"adsTop", TEXT_MARK("Ads on top")},
        {"adsBottom", TEXT_MARK("Ads at the bottom")},
        {"peopleAlsoAsk", TEXT_MARK("People also ask")},
        {"featuredSnippet", TEXT_MARK("Featured snippet")},
        {"localPack", TEXT_MARK("Local pack")},
        {"carousel", TEXT_MARK("Video or image carousel")},
        {"topStories", TEXT_MARK("Top stories")},
        {"knowledgePanel", TEXT_MARK("Knowledge panel")},
        {"sitelinks", TEXT_MARK("Sitelinks")},
        {"jobs", TEXT_MARK("Jobs")},
        {"thingsToKnow", TEXT_MARK("Things to know")},
    };
    std::string text;
    // In one order, whatever order they were stored in.
    for (const CName& name : NAMES)
        if (std::find(features.begin(), features.end(), name.stored) != features.end())
            text += (text.empty() ? "" : ", ") + Text(name.text, german);
    return text;
}

// Separates a search that came to a result from one that did not. OwnPlaceOf gives nothing for
// both "not_found" and other outcomes, so a caller needs this test to tell a lost place from an
// unknown one.
bool TellsPlace(const CHistoryRow& row)
{
    return row.strOutcome == "found" || row.strOutcome == "not_found";
}

std::optional<int> OwnPlaceOf(const CHistoryRow& row)
{
    if (row.strOutcome != "found")
        return std::nullopt;
    // Without a stored overall place it is worked out at ten results a page: page 3, position 4
    // gives 2 * 10 + 4 = 24. A position of 0 counts as 1, so the place stays on its page.
    return row.nOverall > 0 ? row.nOverall : (row.nPage - 1) * 10 + std::max(row.nPosition, 1);
}

// This form reads the places from the rows' own pages. An entry of 0 covers both an absent
// competitor and a row without kept pages; the form below can also tell a place not looked at.
std::vector<CCompetitorColumn> CompetitorColumns(const std::vector<CHistoryRow>& rows,
                                                 const std::vector<std::string>& competitors)
{
    std::vector<CCompetitorColumn> columns;
    for (const std::string& competitor : competitors)
    {
        const CDomainMatch match(competitor);
        CCompetitorColumn column{competitor, {}};
        for (const CHistoryRow& row : rows)
            column.places.push_back(CompetitorPlaceIn(row, match).nOverall);
        columns.push_back(std::move(column));
    }
    return columns;
}

std::vector<CCompetitorColumn> CompetitorColumns(const std::vector<CAnswerCompetitors>& answers,
                                                 const std::vector<std::string>& competitors)
{
    std::vector<CCompetitorColumn> columns;
    for (std::size_t n = 0; n < competitors.size(); ++n)
    {
        CCompetitorColumn column{competitors[n], {}};
        // Each column gets one entry per answer, so its index matches the row's. An answer with
        // fewer places than competitors, as beyond the store's 32 tests, gives 0 instead of
        // reading past the end.
        for (const CAnswerCompetitors& answer : answers)
            column.places.push_back(n >= answer.places.size()        ? 0
                                    : answer.places[n].bNotLookedAt ? PLACE_NOT_LOOKED_AT
                                                                    : answer.places[n].nOverall);
        columns.push_back(std::move(column));
    }
    return columns;
}

// Two rows are comparable when this key is equal. SearchName splits it at the first two spaces, so
// engine and market must hold none; the device comes last and may.
std::string SearchKeyOf(const CHistoryRow& row)
{
    // The device as stored: one the program does not know keeps its own key.
    CSearchScope scope = ScopeOf(row);
    return scope.strEngine + ' ' + scope.strMarket + ' ' + row.strDevice;
}

// Filters both lists in step, so that index r still means the same answer in each. An empty
// `places` stays empty; one that is too short is filled up with blank entries, because skipping
// them would shift the later ones.
void KeepRows(std::vector<CHistoryRow>& rows, std::vector<CAnswerCompetitors>& places,
              const std::function<bool(const CHistoryRow&)>& kept)
{
    std::vector<CHistoryRow> keptRows;
    std::vector<CAnswerCompetitors> keptPlaces;
    for (std::size_t r = 0; r < rows.size(); ++r)
    {
        if (!kept(rows[r]))
            continue;
        keptRows.push_back(std::move(rows[r]));
        if (!places.empty())
            keptPlaces.push_back(r < places.size() ? std::move(places[r]) : CAnswerCompetitors{});
    }
    rows = std::move(keptRows);
    places = std::move(keptPlaces);
}

void KeepRows(std::vector<CHistoryRow>& rows, const std::function<bool(const CHistoryRow&)>& kept)
{
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const CHistoryRow& row) { return !kept(row); }),
               rows.end());
}

std::string MarketName(const CMarket& market, bool german)
{
    return Text("{0} ({1})", german, {Text(market.name.c_str(), german), MarketHost(market)});
}

std::string MarketHost(const CMarket& market)
{
    const std::string host = DefaultSerpRules().FrontEnd(market);
    return StartsWith(host, "www.") ? host.substr(4) : host;
}

// A code that is not known is shown as it stands. When another market has the same host, the
// language is added to the name, and the other market gets its own in the same way.
std::string MarketShortName(const std::string& code)
{
    const CMarket* market = FindMarket(code);
    if (market == nullptr)
        return code;
    const std::string name = MarketHost(*market);
    // Two languages on one front end: the language tells them apart.
    for (const CMarket& other : Markets())
        if (&other != market && MarketHost(other) == name)
            return name + " (" + market->hl + ")";
    return name;
}

// Anything but "mobile" reads as desktop, an empty or unknown device included.
std::string DeviceName(const std::string& device, bool german)
{
    if (device == "mobile")
        return Text("Mobile", german);
    return Text("Desktop", german);
}

// Takes apart a key made by SearchKeyOf; the engine is not part of the name. A market that is not
// known appears by its code.
std::string SearchName(const std::string& key, bool german)
{
    // "engine market device", as SearchKeyOf makes it.
    const std::size_t first = key.find(' ');
    const std::size_t second = first == std::string::npos ? first : key.find(' ', first + 1);
    // For "e de mobile" the spaces are at 1 and 4, so the code is 4 - 1 - 1 = 2 characters from 2
    // on: "de". Without any space both are npos; npos + 1 wraps to 0 and the length stays huge, so
    // the whole key is taken as the code.
    const std::string code = key.substr(first + 1, second - first - 1);
    const std::string device = second == std::string::npos ? std::string() : key.substr(second + 1);
    const CMarket* market = FindMarket(code);
    const std::string name = market != nullptr ? MarketName(*market, german) : code;
    return name + ", " + DeviceName(device, german);
}
