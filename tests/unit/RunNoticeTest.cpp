// What the timer's run tells in its notification: which answers moved
// enough since the run before, and the texts of summary and body.
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "HistoryRows.h"
#include "RunNotice.h"

namespace
{
// An answer of "myshop.example" for "red shoes": "found" at an overall
// place, "not_found", or another outcome without a place.
CHistoryRow Answer(const std::string& outcome, int overall = 0)
{
    // Domain and keyword are fixed here, and TellsOnlyMovesWorthTelling expects exactly these two
    // back. Tests that need others overwrite the fields of the returned row.
    CHistoryRowBuilder row("myshop.example", "red shoes");
    row.Outcome(outcome);
    // Turns the overall place into page and position at ten a page. Taking 1 off first keeps the
    // tenth place on its own page: 10 gives page 1, position 10, and 12 gives page 2, position 2.
    // With 0 no places are set, which also lets a test fill in page and position by itself.
    if (overall > 0)
        row.Places((overall - 1) / 10 + 1, (overall - 1) % 10 + 1, overall);
    return row;
}

struct MoveCase
{
    const char* name;
    // Empty when this is the first answer, so that there is nothing to compare with.
    std::optional<CHistoryRow> before;
    CHistoryRow now;
    bool notable;
    std::optional<int> placeBefore; // as told, when notable
    std::optional<int> placeNow;
};

// googletest finds this by its name and signature and prints the row's name in a failure, as the
// stream operator does in other tests.
void PrintTo(const MoveCase& c, std::ostream* out)
{
    *out << c.name;
}

class NotableMovesTest : public ::testing::TestWithParam<MoveCase>
{
};

TEST_P(NotableMovesTest, TellsOnlyMovesWorthTelling)
{
    const MoveCase& c = GetParam();
    // The list holds a single pair of the answer before and the answer now, so the result has one
    // move or none.
    const std::vector<CRankMove> moves = NotableMoves({{c.before, c.now}});
    if (!c.notable)
    {
        EXPECT_TRUE(moves.empty());
        return;
    }
    // An ASSERT, because the lines below index the first move and must not run on an empty list.
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].keyword, "red shoes");
    EXPECT_EQ(moves[0].domain, "myshop.example");
    // Two empty optionals compare equal, so this also checks that a place is missing when the
    // keyword was not found on that side.
    EXPECT_EQ(moves[0].before, c.placeBefore);
    EXPECT_EQ(moves[0].now, c.placeNow);
}

// Three places either way are enough and two are not: 12 to 9 is told, 12 to 10 isn't. Between
// found and not found the distance doesn't matter. A stopped or failed answer on either side tells
// nothing, since it doesn't show that the keyword was lost or newly found.
INSTANTIATE_TEST_SUITE_P(
    Answers, NotableMovesTest,
    ::testing::Values(
        MoveCase{"moved_3_up", Answer("found", 12), Answer("found", 9), true, 12, 9},
        MoveCase{"moved_3_down", Answer("found", 4), Answer("found", 7), true, 4, 7},
        MoveCase{"moved_2", Answer("found", 12), Answer("found", 10), false, std::nullopt, std::nullopt},
        MoveCase{"same_place", Answer("found", 5), Answer("found", 5), false, std::nullopt, std::nullopt},
        MoveCase{"found", Answer("not_found"), Answer("found", 7), true, std::nullopt, 7},
        MoveCase{"lost", Answer("found", 5), Answer("not_found"), true, 5, std::nullopt},
        MoveCase{"not_found_both_times", Answer("not_found"), Answer("not_found"), false, std::nullopt, std::nullopt},
        MoveCase{"first_answer", std::nullopt, Answer("found", 3), false, std::nullopt, std::nullopt},
        MoveCase{"stopped_now", Answer("not_found"), Answer("stopped"), false, std::nullopt, std::nullopt},
        MoveCase{"stopped_before", Answer("stopped"), Answer("found", 2), false, std::nullopt, std::nullopt},
        MoveCase{"found_before_failed_now", Answer("found", 5), Answer("failed"), false, std::nullopt, std::nullopt},
        MoveCase{"found_before_stopped_now", Answer("found", 5), Answer("stopped"), false, std::nullopt,
                 std::nullopt}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST(NotableMovesListTest, KeepsTheOrderAndNamesOfTheAnswers)
{
    CHistoryRow bootsBefore = Answer("not_found");
    bootsBefore.strKeyword = "boots";
    CHistoryRow bootsNow = Answer("found", 7);
    bootsNow.strKeyword = "boots";
    CHistoryRow otherBefore = Answer("found", 20);
    otherBefore.strDomain = "other.example";
    CHistoryRow otherNow = Answer("found", 2);
    otherNow.strDomain = "other.example";

    // The first pair moves by one place and the third has no answer before, so both drop out. The
    // second and the fourth remain, in the order given.
    const std::vector<CRankMove> moves = NotableMoves({{Answer("found", 1), Answer("found", 2)},
                                                       {bootsBefore, bootsNow},
                                                       {std::nullopt, Answer("found", 30)},
                                                       {otherBefore, otherNow}});
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].keyword, "boots");
    EXPECT_EQ(moves[0].domain, "myshop.example");
    EXPECT_EQ(moves[1].keyword, "red shoes");
    EXPECT_EQ(moves[1].domain, "other.example");
    EXPECT_EQ(moves[1].before, 20);
    EXPECT_EQ(moves[1].now, 2);
}

TEST(NotableMovesListTest, PlaceWithoutOverallNumberComesFromPageAndPosition)
{
    // Files from before overall places were stored.
    CHistoryRow before = Answer("found");
    // The overall place is left unset, so it has to come from (2 - 1) * 10 + 3 = 13. The answer
    // now gives 4 the same way, and nine places are enough to be told.
    before.nPage = 2;
    before.nPosition = 3; // 13
    CHistoryRow now = Answer("found");
    now.nPage = 1;
    now.nPosition = 4;
    const std::vector<CRankMove> moves = NotableMoves({{before, now}});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].before, 13);
    EXPECT_EQ(moves[0].now, 4);
}

// The domain comes last so that it can have a default, although CRankMove itself takes it right
// after the keyword.
CRankMove Move(const std::string& keyword, std::optional<int> before, std::optional<int> now,
               const std::string& domain = "myshop.example")
{
    return {keyword, domain, before, now};
}

TEST(NoticeTextTest, SummaryCountsTheMoves)
{
    const std::vector<CRankMove> one = {Move("boots", std::nullopt, 7)};
    const std::vector<CRankMove> two = {Move("red shoes", 12, 4), Move("boots", std::nullopt, 7)};
    EXPECT_EQ(NoticeSummary(one, true), "Trevano: 1 Stichwort bewegt");
    EXPECT_EQ(NoticeSummary(one, false), "Trevano: 1 keyword moved");
    EXPECT_EQ(NoticeSummary(two, true), "Trevano: 2 Stichwörter bewegt");
    EXPECT_EQ(NoticeSummary(two, false), "Trevano: 2 keywords moved");
}

// One row for each kind of line: climbed (12 - 4 = 8), fell (9 - 3 = 6), newly found and lost.
// Lines are parted by a line break, with none after the last.
TEST(NoticeTextTest, BodyHasALinePerMoveInBothLanguages)
{
    const std::vector<CRankMove> moves = {Move("red shoes", 12, 4), Move("sandals", 3, 9),
                                          Move("boots", std::nullopt, 7), Move("socks", 5, std::nullopt)};
    EXPECT_EQ(NoticeBody(moves, true), "red shoes: 12 → 4 (8 besser)\n"
                                       "sandals: 3 → 9 (6 schlechter)\n"
                                       "boots: gefunden auf Platz 7\n"
                                       "socks: nicht mehr gefunden (vorher 5)");
    EXPECT_EQ(NoticeBody(moves, false), "red shoes: 12 → 4 (up 8)\n"
                                        "sandals: 3 → 9 (down 6)\n"
                                        "boots: found at place 7\n"
                                        "socks: no longer found (was 5)");
}

TEST(NoticeTextTest, BodyNamesTheDomainsOnlyWhenThereAreSeveral)
{
    const std::vector<CRankMove> one = {Move("boots", std::nullopt, 7), Move("socks", 5, std::nullopt)};
    EXPECT_EQ(NoticeBody(one, false), "boots: found at place 7\nsocks: no longer found (was 5)");
    // The same keyword under two domains: without the domain in brackets the two lines could not
    // be told apart.
    const std::vector<CRankMove> two = {Move("boots", std::nullopt, 7), Move("boots", 5, std::nullopt, "other.example")};
    EXPECT_EQ(NoticeBody(two, false), "boots (myshop.example): found at place 7\n"
                                      "boots (other.example): no longer found (was 5)");
}

TEST(NoticeTextTest, BodyShowsEightMovesThenHowManyMore)
{
    std::vector<CRankMove> moves;
    // Eleven moves against a limit of eight lines leave three for the closing line.
    for (int i = 1; i <= 11; ++i)
        moves.push_back(Move("keyword " + std::to_string(i), std::nullopt, i));
    std::string expected;
    // Each line keeps its break here because the "more" line follows it.
    for (int i = 1; i <= MAX_NOTICE_LINES; ++i)
        expected += "keyword " + std::to_string(i) + ": found at place " + std::to_string(i) + "\n";
    EXPECT_EQ(NoticeBody(moves, false), expected + "… and 3 more");
    // Compares just the last line, from its line break on, so the German lines before it need not
    // be spelled out.
    EXPECT_EQ(NoticeBody(moves, true).substr(NoticeBody(moves, true).rfind('\n')), "\n… und 3 weitere");

    // Cut to exactly the limit, the edge where no closing line may appear. The last break is then
    // taken off the wanted text, since nothing follows it.
    moves.resize(MAX_NOTICE_LINES);
    expected.pop_back();
    EXPECT_EQ(NoticeBody(moves, false), expected); // all of them fit: no "more"
}
} // namespace
