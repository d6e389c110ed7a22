#include "RunNotice.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "RankComparison.h"

std::vector<CRankMove> NotableMoves(const std::vector<std::pair<std::optional<CHistoryRow>, CHistoryRow>>& answers)
{
    std::vector<CRankMove> moves;
    for (const auto& [last, current] : answers)
    {
        if (!last || !TellsPlace(*last) || !TellsPlace(current))
            continue;
        const std::optional<int> before = OwnPlaceOf(*last);
        const std::optional<int> now = OwnPlaceOf(current);
        // Found now and not before, or lost; else a move far enough.
        const bool notable =
            before && now ? std::abs(*before - *now) >= NOTABLE_PLACE_CHANGE : before.has_value() != now.has_value();
        if (notable)
            moves.push_back({current.strKeyword, current.strDomain, before, now});
    }
    return moves;
}

std::string NoticeSummary(const std::vector<CRankMove>& moves, bool german)
{
    const std::string count = std::to_string(moves.size());
    if (german)
        return "Trevano: " + count + (moves.size() == 1 ? " Stichwort bewegt" : " Stichwörter bewegt");
    return "Trevano: " + count + (moves.size() == 1 ? " keyword moved" : " keywords moved");
}

namespace
{
std::string MoveText(const CRankMove& move, bool german)
{
    if (move.before && move.now)
        return std::to_string(*move.before) + " → " + std::to_string(*move.now) + " (" +
               ChangeText(move.before, move.now, german) + ")";
    if (move.now)
        return (german ? "gefunden auf Platz " : "found at place ") + std::to_string(*move.now);
    if (move.before)
        return (german ? "nicht mehr gefunden (vorher " : "no longer found (was ") + std::to_string(*move.before) + ")";
    return german ? "nicht gefunden" : "not found";
}
} // namespace

std::string NoticeBody(const std::vector<CRankMove>& moves, bool german)
{
    std::set<std::string> domains;
    for (const CRankMove& move : moves)
        domains.insert(move.domain);
    const bool nameDomains = domains.size() > 1;

    std::string body;
    const std::size_t shown = std::min(moves.size(), static_cast<std::size_t>(MAX_NOTICE_LINES));
    for (std::size_t i = 0; i < shown; ++i)
    {
        const CRankMove& move = moves[i];
        if (!body.empty())
            body += '\n';
        body += move.keyword;
        if (nameDomains)
            body += " (" + move.domain + ")";
        body += ": " + MoveText(move, german);
    }
    if (moves.size() > shown)
    {
        const std::string rest = std::to_string(moves.size() - shown);
        body += german ? "\n… und " + rest + " weitere" : "\n… and " + rest + " more";
    }
    return body;
}
