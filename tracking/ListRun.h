// Runs a keyword list: any number of rows (domain, keyword, market,
// device), at most ten at a time on the keyword workers, their browser
// objects reused; each row a one-slot run of its own, so that a slot takes
// the next row as soon as it is free.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "KeywordList.h"
#include "SearchRun.h"

class CRunner;

struct CListRunOptions
{
    // For rows that name no market or device, and the texts' language.
    bool bGerman = true;
    std::string strMarket;
    EDevice eDevice = EDevice::Desktop;
    int nPageLimit = 10;
    std::chrono::milliseconds pagePause{3000};
    int nParallel = 10; // pages loaded at the same time, 1..10
    // Rows done so far of all, and the time left by the pace so far; called
    // on the calling thread after each row.
    std::function<void(std::size_t done, std::size_t all, std::chrono::seconds left)> onProgress;
    // A row's answer, on the calling thread, as it comes (any order).
    std::function<void(std::size_t row, const CSlotResult& result, const CRunInput& input)> onAnswer;
    // Rows a run ends by itself at the latest.
    std::chrono::milliseconds limit{std::chrono::hours(12)};
};

struct CListRunResult
{
    // Per row, in the list's order: whether it was answered (onAnswer had
    // the answer; nothing more of it is kept, so that a long list runs in
    // the memory of its running rows); not, for a row not searched (the
    // engine asked for a person first, or Quit).
    std::vector<bool> answered;
    // What the engine asked for, when it did; the runs stopped there.
    EUserPage eHeld = EUserPage::None;
};

// The run input of one row, in slot `nSlot`.
CRunInput ListRowInput(const CListRow& row, const CListRunOptions& options, int nSlot);

// Runs the rows on `runner`'s workers, serving the GUI meanwhile (the
// browsers live on this thread). The runner keeps each answer in its history
// (when it keeps one) before onAnswer hears of it.
CListRunResult RunKeywordList(CRunner& runner, const std::vector<CListRow>& rows, const CListRunOptions& options);
