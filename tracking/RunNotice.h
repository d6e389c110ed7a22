// What a run that nobody watches (the timer's) tells the user afterwards:
// the answers whose place moved much since the run before, as the summary
// and body of a desktop notification. No window, no bus: plain texts.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "HistoryStore.h"

// A place that moved since the last stored answer of the same domain,
// keyword, market and device. Places are overall ones (OwnPlaceOf); none:
// not found.
struct CRankMove
{
    std::string keyword;
    std::string domain;
    std::optional<int> before;
    std::optional<int> now;
};

// The moves worth telling, in the order of `answers`: each pair is the last
// answer stored before this run (none: the first run of that search) and
// this run's. Worth telling, when both answers tell a place (TellsPlace):
// a place that moved by 3 or more, and a domain found now and not before or
// the other way round. A first answer moved from nowhere, and an answer
// that tells no place (stopped, failed) says nothing of a move.
std::vector<CRankMove> NotableMoves(const std::vector<std::pair<std::optional<CHistoryRow>, CHistoryRow>>& answers);

// "Trevano: 2 Stichwörter bewegt" / "Trevano: 2 keywords moved".
std::string NoticeSummary(const std::vector<CRankMove>& moves, bool german);
// One line per move, e.g. "red shoes: 12 → 4 (8 besser)" / "red shoes:
// 12 → 4 (up 8)", "boots: gefunden auf Platz 7" / "boots: found at place 7",
// "socks: nicht mehr gefunden (vorher 5)" / "socks: no longer found (was 5)";
// the keyword is followed by its domain, "red shoes (myshop.example): …",
// when the moves are of more than one domain. At most MAX_NOTICE_LINES
// moves, then "… und 3 weitere" / "… and 3 more".
std::string NoticeBody(const std::vector<CRankMove>& moves, bool german);

constexpr int MAX_NOTICE_LINES = 8;
// How far a place must move to be told.
constexpr int NOTABLE_PLACE_CHANGE = 3;
