// The texts that show a slot's answer: the result label and its tooltip.
#pragma once

#include <optional>
#include <string>

#include "HistoryStore.h"
#include "SearchRun.h"

// "Gefunden auf Seite 3." / "Found on page 3.", "Nicht gefunden." / "Not
// found.", "Kein Eintrag in Google." / "No entry in google.", "Seite konnte
// nicht geladen werden." / "Page could not be loaded."; empty for a search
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
