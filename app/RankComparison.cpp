/*
 * Works out where competitors and the own domain stand in stored search runs, and puts places,
 * changes and page features into German or English words. CompetitorColumns sends each row through
 * CompetitorPlaceIn, which tests the stored results with ResultHolds; PlaceText words such a place
 * and falls back on NotSeenText. A competitor's place of 0 means none was found, while OwnPlaceOf
 * returns an empty optional for that, the form ChangeText takes. The functions keep no state
 * between calls.
 */
#include "RankComparison.h"

#include <algorithm>
#include <set>

#include "TokenSplitter.h"

std::string CleanCompetitor(std::string typed)
{
    TrimWhiteSpace(typed);
    for (const char* scheme : {"http://", "https://"})
    {
        const std::string prefix = scheme;
        // The length test must come first, or std::equal would read past the end of a short input.
        // Just the typed side is lowered, as the prefixes are lower case already.
        if (typed.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), typed.begin(), [](char a, char b) {
                return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
            }))
            typed.erase(0, prefix.size());
    }
    if (!typed.empty() && typed.back() == '/')
        typed.pop_back();
    return typed;
}

bool ResultHolds(const CStoredResult& result, const CDomainMatch& domain)
{
    return domain.Holds(result.strLink) || domain.Holds(result.strHost);
}

// Keeps the match with the smallest overall place: matches at 14, 6 and 9 give 6, with the page
// and place of that same result. Results without a positive overall place are passed over.
// bPagesKept lets PlaceText tell "not seen" from "nothing stored to look in".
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

// Picks the page of the hit for a found row, otherwise page 1; if that page was not stored, the
// first stored one serves. The pointer leads into row.pages, so it is valid only while the row
// lives and its pages stay unchanged; it is null when there are none.
const CStoredPage* ShownPageOf(const CHistoryRow& row)
{
    const int wanted = row.strOutcome == "found" && row.nPage > 0 ? row.nPage : 1;
    for (const CStoredPage& page : row.pages)
        if (page.nPage == wanted)
            return &page;
    return row.pages.empty() ? nullptr : &row.pages.front();
}

std::string NotSeenText(const CHistoryRow& row, bool german)
{
    // The set sorts the page numbers and drops duplicates; the tests and the range joining below
    // rely on both.
    std::set<int> pages;
    for (const CStoredPage& page : row.pages)
        pages.insert(page.nPage);
    if (pages.empty())
        return german ? "keine Seiten gespeichert" : "no pages kept";
    const int first = *pages.begin(), last = *pages.rbegin();
    // Distinct sorted numbers that start at 1 have no gap exactly when their count equals the
    // last: 1, 2, 3 passes (3 = 3), 1, 3 does not (2 against 3).
    const bool fromOne = first == 1 && static_cast<int>(pages.size()) == last;
    if (fromOne)
    {
        if (last == 1)
            return german ? "nicht auf der ersten durchsuchten Seite" : "not on the first page searched";
        const std::string count = std::to_string(last);
        return german ? "nicht unter den ersten " + count + " durchsuchten Seiten"
                      : "not among the first " + count + " pages searched";
    }
    // Name the pages, ranges joined: "3–4, 7".
    std::string list;
    for (auto at = pages.begin(); at != pages.end();)
    {
        int to = *at;
        auto next = std::next(at);
        // Stretches the range while the next number follows directly. For 3, 4, 7 it stops with
        // `to` at 4 and `next` at 7, where the outer loop goes on.
        while (next != pages.end() && *next == to + 1)
            to = *next++;
        list += (list.empty() ? "" : ", ") + std::to_string(*at) + (to != *at ? "–" + std::to_string(to) : "");
        at = next;
    }
    const bool one = pages.size() == 1;
    return german ? std::string(one ? "nicht auf der durchsuchten Seite " : "nicht auf den durchsuchten Seiten ") + list
                  : "not on " + std::string(one ? "page " : "pages ") + list + " searched";
}

std::string PlaceText(const CCompetitorPlace& place, const CHistoryRow& row, bool german)
{
    if (!place.bPagesKept)
        return "–";
    if (place.nOverall > 0)
        return std::to_string(place.nOverall);
    return NotSeenText(row, german);
}

std::string ChangeText(std::optional<int> before, std::optional<int> now, bool german)
{
    if (before && now)
    {
        // A smaller place is better, so the old one comes first: from 8 to 5 gives 3, "up 3"; from
        // 5 to 8 gives -3, "down 3".
        const int better = *before - *now;
        if (better == 0)
            return german ? "gleich" : "same";
        const std::string by = std::to_string(better > 0 ? better : -better);
        if (better > 0)
            return german ? by + " besser" : "up " + by;
        return german ? by + " schlechter" : "down " + by;
    }
    if (now)
        return german ? "neu" : "new";
    if (before)
        return german ? "verloren" : "lost";
    return "";
}

std::string FeaturesText(const std::vector<std::string>& features, bool german)
{
    struct CName
    {
        const char* stored;
        const char* german;
        const char* english;
    };
    // The stored names must match exactly. A feature missing from this table is left out of the
    // text, and one stored twice is shown once.
    static const CName NAMES[] = {
        {"adsTop", "Anzeigen oben", "Ads on top"},
        {"adsBottom", "Anzeigen unten", "Ads at the bottom"},
        {"peopleAlsoAsk", "Ähnliche Fragen", "People also ask"},
        {"featuredSnippet", "Hervorgehobenes Snippet", "Featured snippet"},
        {"localPack", "Orte mit Karte", "Local pack"},
        {"carousel", "Video- oder Bildkarussell", "Video or image carousel"},
        {"topStories", "Top-Meldungen", "Top stories"},
        {"knowledgePanel", "Knowledge Panel", "Knowledge panel"},
        {"sitelinks", "Sitelinks", "Sitelinks"},
        {"jobs", "Stellenangebote", "Jobs"},
        {"thingsToKnow", "Wissenswertes", "Things to know"},
    };
    std::string text;
    // In one order, whatever order they were stored in.
    for (const CName& name : NAMES)
        if (std::find(features.begin(), features.end(), name.stored) != features.end())
            text += (text.empty() ? "" : ", ") + std::string(german ? name.german : name.english);
    return text;
}

// OwnPlaceOf returns nothing for "not_found" and for other outcomes alike; this tells them apart.
bool TellsPlace(const CHistoryRow& row)
{
    return row.strOutcome == "found" || row.strOutcome == "not_found";
}

std::optional<int> OwnPlaceOf(const CHistoryRow& row)
{
    if (row.strOutcome != "found")
        return std::nullopt;
    // Without a stored overall place, it is estimated at ten results a page: page 3, position 4
    // gives 2 * 10 + 4 = 24. A position below 1 counts as 1.
    return row.nOverall > 0 ? row.nOverall : (row.nPage - 1) * 10 + std::max(row.nPosition, 1);
}

std::vector<CCompetitorColumn> CompetitorColumns(const std::vector<CHistoryRow>& rows,
                                                 const std::vector<std::string>& competitors)
{
    std::vector<CCompetitorColumn> columns;
    for (const std::string& competitor : competitors)
    {
        const CDomainMatch match(competitor);
        CCompetitorColumn column{competitor, {}};
        // One entry for each row, zeros included, so that places[i] belongs to rows[i]. A 0 here
        // also covers rows without stored pages.
        for (const CHistoryRow& row : rows)
            column.places.push_back(CompetitorPlaceIn(row, match).nOverall);
        columns.push_back(std::move(column));
    }
    return columns;
}
