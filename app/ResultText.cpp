/*
 * Words a slot's result in German or English, from nothing but the arguments, so the functions
 * keep no state between calls. The outcome alone picks the label's sentence. The tooltip has text
 * only for a hit or a failed load; for the latter it wraps the fragment from FailureReason with
 * the page number and the closing full stop, so those fragments carry neither.
 */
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
    // A stopped or offline run reads the same as a finished one without a hit; the label alone
    // cannot tell them apart.
    case EOutcome::NotFound:
    case EOutcome::Stopped:
    case EOutcome::Offline:
        return german ? "Nicht gefunden." : "Not found.";
    case EOutcome::LoadFailed:
        return german ? "Seite konnte nicht geladen werden." : "Page could not be loaded.";
    // Leaves the switch for the empty string below.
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
        // Without error details the brackets are left out too, giving just "network error".
        return (german ? "Netzwerkfehler" : "network error") +
               (result.strError.empty() ? std::string() : " (" + result.strError + ")");
    case ELoadFailure::Crashed:
        return german ? "der Browser-Prozess wurde beendet" : "the browser process ended";
    case ELoadFailure::Unreadable:
        return german ? "die Seite ließ sich nicht lesen" : "the page could not be read";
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
    // A position of 0 or less marks a hit without a rank, so nOverall is not shown either.
    if (result.nPosition <= 0)
        return (german ? "Auf Seite " : "On page ") + page + ": " + result.strLink;
    const std::string position = std::to_string(result.nPosition);
    const std::string overall = std::to_string(result.nOverall);
    if (german)
        return "Position " + position + " auf Seite " + page + ", Ergebnis " + overall + ": " + result.strLink;
    return "Position " + position + " on page " + page + ", result " + overall + ": " + result.strLink;
}
