// The texts that show a slot's answer: the result label, the line under it
// and its tooltip; a slot waiting for the user; the run's market and device.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "HistoryStore.h"
#include "SearchRun.h"

// "Gefunden auf Seite 3." / "Found on page 3.", "Nicht gefunden." / "Not
// found.", "Kein Eintrag in Google." / "No entry in google.", "Seite konnte
// nicht geladen werden." / "Page could not be loaded.", "Abgebrochen." /
// "Stopped.", "Keine Verbindung." / "No connection."; empty for a search
// that broke off.
std::string ResultText(const CSlotResult& result, bool german);
// Where a hit stands, e.g. "Position 4 on page 2, result 14: LINK", or "On
// page 2: LINK" when it is not one of the page's organic results; for a page
// that could not be loaded, which and why; empty otherwise.
std::string ResultTooltip(const CSlotResult& result, bool german);

// What changed against the last stored answer of the same domain and
// keyword, to follow the tooltip: " (vorher Seite 3, Position 1: +7 Plätze)"
// for a hit, "Vorher Seite 3, Position 1." when there is none now; empty when
// there is nothing to compare.
std::string ChangeText(const CSlotResult& result, const CHistoryRow& previous, bool german);
// The tooltip with the change appended.
std::string ResultTooltip(const CSlotResult& result, const std::optional<CHistoryRow>& previous, bool german);

// The line under the answer, readable at a glance: for a hit its place on
// the page and overall, e.g. "Platz 4 · gesamt 24" / "place 4 · overall
// 24", then the change since `previous` (the last stored answer of the same
// market and device), "vorher 31 (7 besser)" / "was 31 (up 7)"; for a page
// that could not be loaded "Seite 3: HTTP 503" / "page 3: HTTP 503"; empty
// when there is nothing to tell.
std::string ResultDetail(const CSlotResult& result, const std::optional<CHistoryRow>& previous, bool german);

// A slot waiting for the user to act in its browser window, `left` to go:
// "Bitte im Fenster bestätigen (noch 4:32)" / "Please confirm in its window
// (4:32 left)".
std::string UserWaitText(std::chrono::seconds left, bool german);

// Where and as what the runs search: "google.at · Mobiltelefon" /
// "google.at · Mobile phone", "google.de · Desktop"; an empty or unknown
// market is the language's.
std::string SearchText(const std::string& market, EDevice device, bool german);
