#include "ResultText.h"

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
    case EOutcome::Stopped:
    case EOutcome::Offline:
        return german ? "Nicht gefunden." : "Not found.";
    case EOutcome::Failed:
        break;
    }
    return std::string();
}

std::string ResultTooltip(const CSlotResult& result, bool german)
{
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
