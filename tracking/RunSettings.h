// The inputs of a run as the profile keeps them, and the run's input made
// from them: the profile's keys and the page-limit list's mapping, once for
// the dialog and the command line.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "HistoryStore.h"
#include "SearchRun.h"

// The page-limit list: 5, 10, 15, 20, 25.
constexpr int PAGE_LIMIT_ITEMS = 5;
// The page limit of item `index` of the list; 0 for no item (or any index
// outside the list).
int PageLimitOfItem(int index);
// The item of a page limit; -1 for a limit the list does not hold.
int ItemOfPageLimit(int pageLimit);

constexpr int DEFAULT_PAGE_RETENTION_DAYS = static_cast<int>(DEFAULT_PAGE_RETENTION.count() / 24);

struct CRunSettings
{
    std::string strDomain;    // as typed
    int nPageItem = 1;        // item of the page-limit list; -1 for none
    bool bEnglish = false;
    // A market's code; empty: the language's (google.de, google.com), as
    // before markets could be chosen. A code the program does not know
    // (a newer version's) reads as empty and is written back as it was.
    std::string strMarket;
    EDevice eDevice = EDevice::Desktop;
    // The rest between two pages of a browser, in seconds (varied by half
    // either way), and the pages loaded at the same time (1..10).
    double dPauseSeconds = 0;
    int nParallel = SLOT_COUNT;
    std::array<std::string, SLOT_COUNT> keywords; // as typed
    // How many days the result pages of an answer are kept: [HISTORY]
    // KEEP_PAGES_DAYS, 400 when not set or not a positive number (read
    // only: no window sets it).
    int nPageRetentionDays = DEFAULT_PAGE_RETENTION_DAYS;
    // What Load found out of range, each read as its default (a page limit
    // outside the list as no choice: page 1 alone), one English sentence a
    // key, for the command line to tell; not stored.
    std::vector<std::string> notes;

    // [MAIN] of the profile: KEY0..KEY9, NUMPAGES, URL, LANG_US, MARKET,
    // DEVICE ("desktop" or "mobile"; anything else reads as desktop),
    // PAUSE (seconds, 0 to 86400), PARALLEL (1..10); each of the last four
    // written only once it has been set.
    static CRunSettings Load();
    // All keys at once; false when the file cannot be written (or is
    // read-only): the values are then lost, and the caller may say so.
    bool Store() const;

    // What a run searches for with these settings.
    CRunInput RunInput() const;
};

// A day at most: beyond that a timer is the better tool.
constexpr double MAX_PAUSE_SECONDS = 86400;
// Reads a pause such as "3" or "1.5" (a point, in any locale); false for
// anything else or outside 0..MAX_PAUSE_SECONDS.
bool ParsePauseSeconds(const std::string& text, double& seconds);
// A pause in seconds as the run takes it.
std::chrono::milliseconds PauseOf(double seconds);

