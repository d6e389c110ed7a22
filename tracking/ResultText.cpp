#include "ResultText.h"

#include <algorithm>
#include <cstdio>

#include "RankComparison.h"

std::string ResultText(const CSlotResult& result, bool german)
{
    switch (result.eOutcome)
    {
    case EOutcome::Found:
        return (german ? "Gefunden auf Seite " : "Found on page ") + std::to_string(result.nPage) + ".";
    case EOutcome::NoEntry:
    case EOutcome::UserAbsent:
        return german ? "Kein Eintrag in Google." : "No entry in google.";
    case EOutcome::NotFound:
        return german ? "Nicht gefunden." : "Not found.";
    // Nothing was looked for: "not found" would be a claim.
    case EOutcome::Stopped:
        return german ? "Abgebrochen." : "Stopped.";
    case EOutcome::Offline:
        return german ? "Keine Verbindung." : "No connection.";
    case EOutcome::LoadFailed:
        return german ? "Seite konnte nicht geladen werden." : "Page could not be loaded.";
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
        return (german ? "der Server antwortete mit HTTP " : "the server answered HTTP ") +
               std::to_string(result.nHttpStatus);
    case ELoadFailure::TimeOut:
        return german ? "keine vollständige Antwort innerhalb von 60 s" : "no complete answer within 60 s";
    case ELoadFailure::Network:
        return (german ? "Netzwerkfehler" : "network error") +
               (result.strError.empty() ? std::string() : " (" + result.strError + ")");
    case ELoadFailure::Crashed:
        return german ? "der Browser-Prozess wurde beendet" : "the browser process ended";
    case ELoadFailure::Unreadable:
        return german ? "die Seite ließ sich nicht lesen" : "the page could not be read";
    case ELoadFailure::CutOff:
        return german ? "die Verbindung endete vor dem Ende der Seite" : "the connection ended before the end of the page";
    case ELoadFailure::None:
        break;
    }
    return german ? "unbekannter Fehler" : "unknown error";
}
} // namespace

std::string ResultTooltip(const CSlotResult& result, bool german)
{
    if (result.eOutcome == EOutcome::LoadFailed)
        return (german ? "Seite " : "Page ") + std::to_string(result.nPage) + ", " +
               (german ? "zweimal versucht: " : "tried twice: ") + FailureReason(result, german) + ".";
    if (result.eOutcome != EOutcome::Found)
        return std::string();
    const std::string page = std::to_string(result.nPage);
    if (result.nPosition <= 0)
        return (german ? "Auf Seite " : "On page ") + page + ": " + result.strLink;
    const std::string position = std::to_string(result.nPosition);
    const std::string overall = std::to_string(result.nOverall);
    if (german)
        return "Position " + position + " auf Seite " + page + ", Ergebnis " + overall + ": " + result.strLink;
    return "Position " + position + " on page " + page + ", result " + overall + ": " + result.strLink;
}

namespace
{
// "Seite 3, Position 1" / "page 3, position 1"; the position only when known.
std::string Place(const CHistoryRow& row, bool german)
{
    std::string text = (german ? "Seite " : "page ") + std::to_string(row.nPage);
    if (row.nPosition > 0)
        text += (german ? ", Position " : ", position ") + std::to_string(row.nPosition);
    return text;
}

// "+7 Plätze" for a climb by seven, "-1 Platz" for a fall by one.
std::string Places(int climbed, bool german)
{
    if (climbed == 0)
        return german ? "unverändert" : "unchanged";
    const int count = climbed < 0 ? -climbed : climbed;
    const char* unit = german ? (count == 1 ? " Platz" : " Plätze") : (count == 1 ? " place" : " places");
    return (climbed > 0 ? "+" : "-") + std::to_string(count) + unit;
}
} // namespace

std::string ChangeText(const CSlotResult& result, const CHistoryRow& previous, bool german)
{
    const bool wasFound = previous.strOutcome == "found" && previous.nPage > 0;
    const bool wasNotFound = previous.strOutcome == "not_found";
    if (result.eOutcome == EOutcome::Found)
    {
        if (wasNotFound)
            return german ? " (vorher nicht gefunden)" : " (before: not found)";
        if (!wasFound)
            return std::string();
        std::string text = (german ? " (vorher " : " (before: ") + Place(previous, german);
        if (previous.nOverall > 0 && result.nOverall > 0)
            text += ": " + Places(previous.nOverall - result.nOverall, german);
        return text + ")";
    }
    if (result.eOutcome == EOutcome::NotFound && wasFound)
    {
        const std::string place = Place(previous, german);
        return (german ? "Vorher " : "Before: ") + place + ".";
    }
    return std::string();
}

std::string ResultTooltip(const CSlotResult& result, const std::optional<CHistoryRow>& previous, bool german)
{
    std::string tooltip = ResultTooltip(result, german);
    if (previous)
        tooltip += ChangeText(result, *previous, german);
    return tooltip;
}

namespace
{
// Why a page could not be loaded, in a few words for the line under the answer.
std::string ShortFailureReason(const CSlotResult& result, bool german)
{
    switch (result.eFailure)
    {
    case ELoadFailure::HttpStatus:
        return "HTTP " + std::to_string(result.nHttpStatus);
    case ELoadFailure::TimeOut:
        return german ? "keine Antwort in 60 s" : "no answer in 60 s";
    case ELoadFailure::Network:
        return german ? "Netzwerkfehler" : "network error";
    case ELoadFailure::Crashed:
        return german ? "Browser-Prozess beendet" : "browser process ended";
    case ELoadFailure::Unreadable:
        return german ? "nicht lesbar" : "unreadable";
    case ELoadFailure::CutOff:
        return german ? "Verbindung vorzeitig beendet" : "connection cut off";
    case ELoadFailure::None:
        break;
    }
    return german ? "unbekannter Fehler" : "unknown error";
}

// The place the history keeps for this answer, as OwnPlaceOf reads a stored one.
std::optional<int> PlaceNow(const CSlotResult& result)
{
    if (result.eOutcome != EOutcome::Found)
        return std::nullopt;
    return result.nOverall > 0 ? result.nOverall : (result.nPage - 1) * 10 + std::max(result.nPosition, 1);
}
} // namespace

std::string ResultDetail(const CSlotResult& result, const std::optional<CHistoryRow>& previous, bool german)
{
    const char* dot = " · ";
    std::string text;
    switch (result.eOutcome)
    {
    case EOutcome::Found:
        if (result.nPosition <= 0)
            text = german ? "außerhalb der Ergebnisliste" : "outside the result list";
        else
        {
            text = (german ? "Platz " : "place ") + std::to_string(result.nPosition);
            if (result.nOverall > 0)
                text += dot + std::string(german ? "gesamt " : "overall ") + std::to_string(result.nOverall);
        }
        break;
    case EOutcome::NotFound:
        break;
    case EOutcome::LoadFailed:
        return (german ? "Seite " : "page ") + std::to_string(result.nPage) + ": " + ShortFailureReason(result, german);
    default:
        return std::string();
    }
    // Only answers that say something of places compare with the one before.
    if (!previous || !TellsPlace(*previous))
        return text;
    const std::optional<int> before = OwnPlaceOf(*previous);
    const std::optional<int> now = PlaceNow(result);
    std::string change;
    if (before)
        change = (german ? "vorher " : "was ") + std::to_string(*before) + " (" + ChangeText(before, now, german) + ")";
    else if (now)
        change = german ? "vorher nicht gefunden" : "not found before";
    if (change.empty())
        return text;
    return text.empty() ? change : text + dot + change;
}

std::string UserWaitText(std::chrono::seconds left, bool german)
{
    const long long seconds = std::max<long long>(0, left.count());
    char clock[32];
    std::snprintf(clock, sizeof clock, "%lld:%02lld", seconds / 60, seconds % 60);
    return german ? std::string("Bitte im Fenster bestätigen (noch ") + clock + ")"
                  : std::string("Please confirm in its window (") + clock + " left)";
}

std::string SearchText(const std::string& market, EDevice device, bool german)
{
    const std::string where = MarketShortName(MarketOf(market, german).code);
    const char* what = device == EDevice::Mobile ? (german ? "Mobiltelefon" : "Mobile phone") : "Desktop";
    return where + " · " + what;
}
