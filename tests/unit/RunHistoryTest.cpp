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

namespace
{
// A loaded page is kept with what it showed, and the hosts its features
// named, as the stored row's page.
TEST(HistoryRowTest, APagesFeaturesAndTheirHostsAreKept)
{
    CSlotResult result;
    result.strKeyword = "shoes";
    result.eOutcome = EOutcome::NotFound;
    CResultPage page;
    page.nPage = 2;
    page.features.localPack = true;
    page.features.adsTop = true;
    page.features.hosts = {{"localPack", {"rival.example", "myshop.example"}}};
    result.pages = {page};
    CRunInput input;
    input.strDomain = "myshop.example";
    input.scope = SearchScopeOf("at", true, EDevice::Mobile);
    const CHistoryRow row = HistoryRowOf(result, input);
    ASSERT_EQ(row.pages.size(), 1u);
    EXPECT_EQ(row.pages[0].nPage, 2);
    EXPECT_EQ(row.pages[0].features, (std::vector<std::string>{"adsTop", "localPack"}));
    EXPECT_EQ(row.pages[0].featureHosts, page.features.hosts);
    EXPECT_EQ(row.strMarket, "at");
    EXPECT_EQ(row.strDevice, "mobile");
    EXPECT_EQ(row.strEngine, "google");
}
} // namespace

namespace
{
// A domain typed in its ACE form is stored under its Unicode form: one name
// a site, whichever way it was typed.
TEST(HistoryRowTest, AnUmlautDomainIsStoredInItsUnicodeForm)
{
    CSlotResult result;
    result.strKeyword = "brot";
    result.eOutcome = EOutcome::NotFound;
    CRunInput input;
    for (const char* typed : {"xn--bcker-gra.example", "bäcker.example"})
    {
        input.strDomain = typed;
        EXPECT_EQ(HistoryRowOf(result, input).strDomain, "bäcker.example") << typed;
    }
}
} // namespace
