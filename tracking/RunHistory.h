// A slot's answer as the row the history keeps, and the stored name of an
// outcome.
#pragma once

#include <optional>
#include <string>

#include "HistoryStore.h"
#include "SearchRun.h"

// The stored name of an outcome ("found", "not_found", ...).
std::string HistoryOutcomeName(EOutcome outcome);

// The row that keeps a slot's answer of a run.
CHistoryRow HistoryRowOf(const CSlotResult& result, const CRunInput& input);

// The last stored answer of the same search as `keyword` of `input`'s run
// (domain, keyword, engine, market, device): what this run's answer moved
// from. None for an empty keyword or a store not open.
std::optional<CHistoryRow> LastAnswerOf(const CHistoryStore& store, const CRunInput& input, const std::string& keyword);

// One name a site: the history keeps every domain in its Unicode form
// (UnicodeDomain), and answers stored under its ACE form by older versions
// are renamed to it; said once a file, so a window or an export calls it
// before reading the domains.
void MergeDomainForms(CHistoryStore& store);

// Where and as what a stored answer was searched. A market or device the
// program does not know (a newer version's) stays as stored, so that such
// answers still compare only with each other.
CSearchScope ScopeOf(const CHistoryRow& row);
