// A run's answers as history rows, and the history as CSV text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "HistoryStore.h"
#include "SearchRun.h"

// The stored name of an outcome ("found", "not_found", ...), and back.
std::string HistoryOutcomeName(EOutcome outcome);
std::optional<EOutcome> HistoryOutcome(const std::string& name);

// The row that keeps a slot's answer of a run.
CHistoryRow HistoryRowOf(const CSlotResult& result, const CRunInput& input);

// One CSV field as RFC 4180 writes it: quoted when it holds the separator,
// a quote, a line break or blanks at either end; quotes doubled.
std::string CsvField(const std::string& text, char separator);
// A header row and one row per stored answer, lines ending in CR LF, UTF-8.
std::string HistoryCsv(const std::vector<CHistoryRow>& rows, char separator);
