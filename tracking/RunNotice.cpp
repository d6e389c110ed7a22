/*
 * Picks the ranking moves worth telling after a run and words them as a notification. NotableMoves
 * filters pairs of previous and current answers, and its list feeds both NoticeSummary and
 * NoticeBody. The summary counts all the moves, while the body spells out only the first few.
 */
#include "RunNotice.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "RankComparison.h"
#include "Texts.h"

std::vector<CRankMove> NotableMoves(const std::vector<std::pair<std::optional<CHistoryRow>, CHistoryRow>>& answers)
{
    std::vector<CRankMove> moves;
    for (const auto& [last, current] : answers)
    {
        if (!last || !TellsPlace(*last) || !TellsPlace(current))
            continue;
        // Compared as overall places: 12 to 4 differs by 8 and is told, 5 to 7 differs by 2 and is
        // not. Absent both times is no move either.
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
    return PluralText("Trevano: {0} keyword moved", "Trevano: {0} keywords moved", static_cast<long>(moves.size()),
                      german, {std::to_string(moves.size())});
}

namespace
{
std::string MoveText(const CRankMove& move, bool german)
{
    // Both places must be tested first, since the two checks below look at one side only and would
    // take a move for a new or lost hit.
    if (move.before && move.now)
        return std::to_string(*move.before) + " → " + std::to_string(*move.now) + " (" +
               ChangeText(move.before, move.now, german) + ")";
    if (move.now)
        return Text("found at place {0}", german, {std::to_string(*move.now)});
    if (move.before)
        return Text("no longer found (was {0})", german, {std::to_string(*move.before)});
    return Text("not found", german);
}
} // namespace

std::string NoticeBody(const std::vector<CRankMove>& moves, bool german)
{
    // A set, so that several keywords of one domain count once and the domain is named only where
    // lines could be confused.
    std::set<std::string> domains;
    for (const CRankMove& move : moves)
        domains.insert(move.domain);
    const bool nameDomains = domains.size() > 1;

    std::string body;
    const std::size_t shown = std::min(moves.size(), static_cast<std::size_t>(MAX_NOTICE_LINES));
    for (std::size_t i = 0; i < shown; ++i)
    {
        const CRankMove& move = moves[i];
        // The break goes before each line but the first, so the body does not end in an empty
        // line.
        if (!body.empty())
            body += '\n';
        body += move.keyword;
        if (nameDomains)
            body += " (" + move.domain + ")";
        body += ": " + MoveText(move, german);
    }
    // The limit counts moves, and this line comes on top: 11 moves give eight lines and then "…
    // and 3 more".
    if (moves.size() > shown)
    {
        body += Text("\n… and {0} more", german, {std::to_string(moves.size() - shown)});
    }
    return body;
}
