/*
 * Turns a slot's result into the texts shown for it: the label, the tooltip, the line under the
 * answer, the confirmation countdown and the line naming market and device. Each function builds
 * its text from its arguments alone and keeps no state, and an empty string means there is nothing
 * to show. The tooltip and the line under the answer can also compare with a stored answer that
 * the caller hands in. They differ in how: the tooltip counts moved places only when both overall
 * places are known, whereas the line estimates a missing one for the current hit.
 */
#include "ResultText.h"

#include <algorithm>
#include <cstdio>

#include "GoogleSerp.h"
#include "RankComparison.h"
#include "Texts.h"

// The outcomes are listed without a default, so a compiler that checks enum switches can point out
// a new one that has no label yet.
std::string ResultText(const CSlotResult& result, bool german)
{
    switch (result.eOutcome)
    {
    case EOutcome::Found:
        return Text("Found on page {0}.", german, {std::to_string(result.nPage)});
    // These two share one label here, though HistoryOutcomeName stores them under separate names.
    case EOutcome::NoEntry:
    case EOutcome::UserAbsent:
        // TRANSLATORS: {0} is the engine's registered name ("google"), {1} its
        // name as written ("Google").
        return Text("No entry in {0}.", german, {GoogleSerp().Name(), GoogleSerp().ShownName()});
    case EOutcome::NotFound:
        return Text("Not found.", german);
    // Nothing was looked for: "not found" would be a claim.
    case EOutcome::Stopped:
        return Text("Stopped.", german);
    case EOutcome::Offline:
        return Text("No connection.", german);
    case EOutcome::LoadFailed:
        return Text("Page could not be loaded.", german);
    // Leaves the switch for the empty string below, so a search that broke off shows no label.
    case EOutcome::Failed:
        break;
    }
    return std::string();
}

namespace
{
// Why a page could not be loaded, for the tooltip.
std::string FailureReason(const CSlotResult& result, bool german)
{
    switch (result.eFailure)
    {
    case ELoadFailure::HttpStatus:
        return Text("the server answered HTTP {0}", german, {std::to_string(result.nHttpStatus)});
    case ELoadFailure::TimeOut:
        return Text("no complete answer within 60 s", german);
    case ELoadFailure::Network:
        // Without an error text the plain wording is used, which avoids a pair of empty brackets.
        return result.strError.empty() ? Text("network error", german)
                                       : Text("network error ({0})", german, {result.strError});
    case ELoadFailure::Crashed:
        return Text("the browser process ended", german);
    case ELoadFailure::Unreadable:
        return Text("the page could not be read", german);
    case ELoadFailure::CutOff:
        return Text("the connection ended before the end of the page", german);
    case ELoadFailure::None:
        break;
    }
    return Text("unknown error", german);
}
} // namespace

std::string ResultTooltip(const CSlotResult& result, bool german)
{
    // Tested before the check for a hit, which would otherwise return an empty tooltip for a
    // failed load. Here nPage is the page that failed, not a place.
    if (result.eOutcome == EOutcome::LoadFailed)
        return Text("Page {0}, tried twice: {1}.", german, {std::to_string(result.nPage), FailureReason(result, german)});
    if (result.eOutcome != EOutcome::Found)
        return std::string();
    const std::string page = std::to_string(result.nPage);
    // A hit without a position is not an organic result, so position and overall place are left
    // out rather than shown as 0.
    if (result.nPosition <= 0)
        return Text("On page {0}: {1}", german, {page, result.strLink});
    const std::string position = std::to_string(result.nPosition);
    const std::string overall = std::to_string(result.nOverall);
    return Text("Position {0} on page {1}, result {2}: {3}", german, {position, page, overall, result.strLink});
}

namespace
{
// "Seite 3, Position 1" / "page 3, position 1"; the position only when known.
std::string Place(const CHistoryRow& row, bool german)
{
    const std::string page = std::to_string(row.nPage);
    if (row.nPosition > 0)
        return Text("page {0}, position {1}", german, {page, std::to_string(row.nPosition)});
    return Text("page {0}", german, {page});
}

// "+7 Plätze" for a climb by seven, "-1 Platz" for a fall by one.
std::string Places(int climbed, bool german)
{
    // Handled apart because zero has no sign to show.
    if (climbed == 0)
        return Text("unchanged", german);
    // The sign is split off so that the plural form follows the bare count: -1 gives "-" and 1,
    // hence "-1 place", and 7 gives "+7 places".
    const int count = climbed < 0 ? -climbed : climbed;
    // TRANSLATORS: {0} is "+" for a climb, "-" for a fall.
    return PluralText("{0}{1} place", "{0}{1} places", count, german, {climbed > 0 ? "+" : "-", std::to_string(count)});
}
} // namespace

std::string ChangeText(const CSlotResult& result, const CHistoryRow& previous, bool german)
{
    // A stored hit must also have a page, because Place prints it. A "found" row without one
    // counts as neither found nor not found, and nothing is compared.
    const bool wasFound = previous.strOutcome == "found" && previous.nPage > 0;
    const bool wasNotFound = previous.strOutcome == "not_found";
    if (result.eOutcome == EOutcome::Found)
    {
        // The leading space belongs to the text, since the result is appended directly to the
        // tooltip of the hit.
        if (wasNotFound)
            return Text(" (before: not found)", german);
        if (!wasFound)
            return std::string();
        const std::string place = Place(previous, german);
        // Old minus new, as a smaller place is better: 31 before and 24 now gives 7, a climb. If
        // either overall place is 0, meaning unknown, the difference would be meaningless, so only
        // the old place is named.
        if (previous.nOverall > 0 && result.nOverall > 0)
            return Text(" (before: {0}: {1})", german, {place, Places(previous.nOverall - result.nOverall, german)});
        return Text(" (before: {0})", german, {place});
    }
    if (result.eOutcome == EOutcome::NotFound && wasFound)
    {
        // Has no leading space, unlike the texts for a hit, because the tooltip of a search
        // without a hit is empty and this becomes all of it.
        return Text("Before: {0}.", german, {Place(previous, german)});
    }
    return std::string();
}

std::string ResultTooltip(const CSlotResult& result, const std::optional<CHistoryRow>& previous, bool german)
{
    std::string tooltip = ResultTooltip(result, german);
    // For a page that could not be loaded the change is empty, so the tooltip keeps only the
    // reason.
    if (previous)
        tooltip += ChangeText(result, *previous, german);
    return tooltip;
}

namespace
{
// Why a page could not be loaded, in a few words for the line under the answer.
std::string ShortFailureReason(const CSlotResult& result, bool german)
{
    // Follows the same cases as FailureReason in shorter words. The network error's own text is
    // dropped here and appears only in the tooltip.
    switch (result.eFailure)
    {
    case ELoadFailure::HttpStatus:
        return "HTTP " + std::to_string(result.nHttpStatus);
    case ELoadFailure::TimeOut:
        return Text("no answer in 60 s", german);
    case ELoadFailure::Network:
        return Text("network error", german);
    case ELoadFailure::Crashed:
        return Text("browser process ended", german);
    case ELoadFailure::Unreadable:
        return Text("unreadable", german);
    case ELoadFailure::CutOff:
        return Text("connection cut off", german);
    case ELoadFailure::None:
        break;
    }
    return Text("unknown error", german);
}

// The place the history keeps for this answer, as OwnPlaceOf reads a stored one.
std::optional<int> PlaceNow(const CSlotResult& result)
{
    if (result.eOutcome != EOutcome::Found)
        return std::nullopt;
    // Without an overall place it is estimated at ten results a page: page 2, position 4 gives 14.
    // A hit without a position counts as the first of its page, so page 3 gives 21.
    return result.nOverall > 0 ? result.nOverall : (result.nPage - 1) * 10 + std::max(result.nPosition, 1);
}
} // namespace

std::string ResultDetail(const CSlotResult& result, const std::optional<CHistoryRow>& previous, bool german)
{
    const char* dot = " · ";
    std::string text;
    // Only a hit and a completed search without one go on to the comparison below; the other
    // outcomes return at once, as they say nothing about a place.
    switch (result.eOutcome)
    {
    case EOutcome::Found:
        if (result.nPosition <= 0)
            text = Text("outside the result list", german);
        else
        {
            const std::string place = std::to_string(result.nPosition);
            text = result.nOverall > 0
                       ? Text("place {0} · overall {1}", german, {place, std::to_string(result.nOverall)})
                       : Text("place {0}", german, {place});
        }
        break;
    // The text stays empty, so a change such as a lost place makes up the whole line, without the
    // separating dot.
    case EOutcome::NotFound:
        break;
    case EOutcome::LoadFailed:
        return Text("page {0}: {1}", german, {std::to_string(result.nPage), ShortFailureReason(result, german)});
    default:
        return std::string();
    }
    // Only answers that say something of places compare with the one before.
    if (!previous || !TellsPlace(*previous))
        return text;
    // Either side may be empty. With 31 before and 24 now the line says "was 31 (up 7)"; with no
    // place on either side the change stays empty.
    const std::optional<int> before = OwnPlaceOf(*previous);
    const std::optional<int> now = PlaceNow(result);
    std::string change;
    if (before)
        change = Text("was {0} ({1})", german, {std::to_string(*before), ChangeText(before, now, german)});
    else if (now)
        change = Text("not found before", german);
    if (change.empty())
        return text;
    return text.empty() ? change : text + dot + change;
}

std::string UserWaitText(std::chrono::seconds left, bool german)
{
    // A deadline already passed would give a negative time, so the countdown stops at 0:00.
    const long long seconds = std::max<long long>(0, left.count());
    char clock[32];
    // Seconds are padded to two digits: 272 seconds become "4:32" and 65 become "1:05".
    std::snprintf(clock, sizeof clock, "%lld:%02lld", seconds / 60, seconds % 60);
    return Text("Please confirm in its window ({0} left)", german, {clock});
}

std::string SearchText(const std::string& market, EDevice device, bool german)
{
    // The market is resolved first, so that an empty or unknown code shows the name of the market
    // that is really searched.
    const std::string where = MarketShortName(MarketOf(market, german).code);
    return where + " · " + (device == EDevice::Mobile ? Text("Mobile phone", german) : Text("Desktop", german));
}
