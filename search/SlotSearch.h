// One keyword slot's search in one run: which pages it loads, what it does
// when a page fails or needs the user, where it resumes, and the places it
// reports. It reads pages through a page source and knows no browser.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <random>
#include <string>

#include "PageSource.h"
#include "SearchRun.h"

// What a slot's worker keeps of its searches from run to run.
struct SearchJob
{
    std::string strDomain; // the cleaned domain searched for
    std::string strQuery;  // the slot's search address without page offset
    int nSlot = 0;
    int nPageLimit = 0;
    int nFoundPage = -1; // page of the last hit in this slot; -1 when none
    // Domain and address with which nFoundPage was found: a run resumes
    // there only when both are the same.
    std::string strFoundDomain;
    std::string strFoundQuery;
};

// How long a page may take, at most.
constexpr std::chrono::milliseconds PAGE_TIMEOUT{60000};

// Runs the slot's search of `run` with the pages of `source`: takes the
// run's input into the job, resumes at the page of the last hit when domain
// and address are unchanged, and returns the slot's answer; nothing when the
// workers are quitting (`quit`). An error thrown by the source ends the
// search with EOutcome::Failed.
std::optional<CSlotResult> SearchSlot(SearchJob& job, IPageSource& source, CSearchRun& run,
                                      const std::atomic<bool>& quit);

// The rest before a slot's next result page: `pause` times a factor drawn
// evenly from [0.5, 1.5), so that the pages do not come at a fixed beat.
std::chrono::microseconds VariedPause(std::chrono::milliseconds pause, std::mt19937& random);

// A slot's answer without a hit, stamped now.
CSlotResult SlotResult(const CSearchRun& run, int nSlot, EOutcome outcome);
