// What the history keeps of a run's answers: the stored name of each outcome.
#include <gtest/gtest.h>

#include "RunHistory.h"

namespace
{
TEST(HistoryOutcomeTest, EveryOutcomeHasAStoredNameAndBack)
{
    for (EOutcome outcome : {EOutcome::Found, EOutcome::NotFound, EOutcome::NoEntry, EOutcome::UserAbsent,
                             EOutcome::Stopped, EOutcome::Offline, EOutcome::LoadFailed, EOutcome::Failed})
        EXPECT_EQ(HistoryOutcome(HistoryOutcomeName(outcome)), outcome);
    EXPECT_FALSE(HistoryOutcome("maybe").has_value());
}
} // namespace
