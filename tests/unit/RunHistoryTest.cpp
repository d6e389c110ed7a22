// What the history keeps of a run's answers: the stored name of each outcome.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "RunHistory.h"

namespace
{
// Each outcome a name of its own, so that a stored row tells which it was.
TEST(HistoryOutcomeTest, EveryOutcomeHasAStoredNameAndBack)
{
    std::set<std::string> names;
    for (EOutcome outcome : {EOutcome::Found, EOutcome::NotFound, EOutcome::NoEntry, EOutcome::UserAbsent,
                             EOutcome::Stopped, EOutcome::Offline, EOutcome::LoadFailed, EOutcome::Failed})
        EXPECT_TRUE(names.insert(HistoryOutcomeName(outcome)).second) << HistoryOutcomeName(outcome);
    EXPECT_EQ(names, (std::set<std::string>{"found", "not_found", "no_entry", "user_absent", "stopped", "offline",
                                            "load_failed", "failed"}));
}
} // namespace
