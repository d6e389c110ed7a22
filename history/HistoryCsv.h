// The history as CSV text.
#pragma once

#include <string>
#include <vector>

#include "HistoryStore.h"

// One CSV field as RFC 4180 writes it: quoted when it holds the separator,
// a quote, a line break or blanks at either end; quotes doubled.
std::string CsvField(const std::string& text, char separator);
// A header row and one row per stored answer, lines ending in CR LF, UTF-8.
std::string HistoryCsv(const std::vector<CHistoryRow>& rows, char separator);
