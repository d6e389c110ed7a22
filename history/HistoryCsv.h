// The history as CSV text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "HistoryStore.h"

// One CSV field as RFC 4180 writes it: quoted when it holds the separator,
// a quote, a line break or blanks at either end; quotes doubled. A field
// that a spreadsheet would take for a formula (beginning with '=', '+',
// '-', '@', a tab or a carriage return) gets a leading apostrophe first:
// titles and hosts come from web pages.
std::string CsvField(const std::string& text, char separator);

// A competitor's column of a domain's history: its name, and its overall
// place in each row (0: not seen; PLACE_NOT_LOOKED_AT: the row's search did
// not look where it could stand, written as "not_looked_at"; one entry per
// row).
constexpr int PLACE_NOT_LOOKED_AT = -1;
struct CCompetitorColumn
{
    std::string strName;
    std::vector<int> places;
};

// A header row and one row per stored answer, lines ending in CR LF, UTF-8;
// a column per competitor after the stored ones.
std::string HistoryCsv(const std::vector<CHistoryRow>& rows, char separator,
                       const std::vector<CCompetitorColumn>& competitors = {});
// Whose a stored result is: "own" (the row's domain), "competitor" or "".
using ResultOwner = std::function<std::string(const CHistoryRow& row, const CStoredResult& result)>;
// One line per organic result of the rows' stored pages; its last column,
// `who`, says whose the result is (empty without `owner`).
std::string ResultPagesCsv(const std::vector<CHistoryRow>& rows, char separator, const ResultOwner& owner = nullptr);
