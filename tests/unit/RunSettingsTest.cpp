// The stored inputs and the run made of them, as the dialog and the command
// line share them: the page-limit list's mapping, the profile's keys, and
// the run's input.
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "Profile.h"
#include "RunSettings.h"
#include "ProfileDirTest.h"

namespace
{

// An index in the dialog's list of page limits, and the number of pages it stands for.
struct PageItemCase
{
    int item;
    int limit; // 0: no limit
};

std::ostream& operator<<(std::ostream& os, const PageItemCase& c)
{
    return os << "item " << c.item;
}

class PageLimitTest : public ::testing::TestWithParam<PageItemCase>
{
};

// The limit is (item + 1) * 5 for items 0 to 4, so item 0 gives 5 and item 4 gives 25. An index
// outside that range gives 0.
TEST_P(PageLimitTest, ItemsOfTheListAreFiveToTwentyFivePages)
{
    EXPECT_EQ(PageLimitOfItem(GetParam().item), GetParam().limit);
    // The way back is checked for real limits only: -1, 5 and -7 all give 0, so 0 can't lead back
    // to one item.
    if (GetParam().limit > 0)
    {
        EXPECT_EQ(ItemOfPageLimit(GetParam().limit), GetParam().item);
    }
}

INSTANTIATE_TEST_SUITE_P(Items, PageLimitTest,
                         ::testing::Values(PageItemCase{0, 5}, PageItemCase{1, 10}, PageItemCase{4, 25},
                                           PageItemCase{-1, 0}, // no selection
                                           PageItemCase{5, 0},  // past the list
                                           PageItemCase{-7, 0}));

TEST(PageLimitTest, LimitsTheListDoesNotHoldHaveNoItem)
{
    // 0 is no limit, 3 and 7 are not multiples of five, and 30 is one step past the last item.
    for (int limit : {0, 3, 7, 30})
        EXPECT_EQ(ItemOfPageLimit(limit), -1) << limit;
}

class RunSettingsTest : public CProfileDirTest
{
};

TEST_F(RunSettingsTest, AFreshProfileGivesTenPagesGermanAndNothingTyped)
{
    const CRunSettings settings = CRunSettings::Load();
    // Item 1 is the limit of ten pages.
    EXPECT_EQ(settings.nPageItem, 1);
    EXPECT_FALSE(settings.bEnglish);
    EXPECT_EQ(settings.strDomain, "");
    for (const std::string& keyword : settings.keywords)
        EXPECT_EQ(keyword, "");
}

TEST_F(RunSettingsTest, StoredUnderTheProfilesKeysAndReadBack)
{
    CRunSettings settings;
    // Kept with its spaces and scheme, because storing doesn't clean what was typed; RunInput does
    // that when a run is made.
    settings.strDomain = " http://bäcker.example ";
    settings.nPageItem = 3;
    settings.bEnglish = true;
    settings.keywords[0] = "brot";
    // Indexes 0 and 9 are stored as KEY0 and KEY9. The inner double space has to survive as well.
    settings.keywords[9] = " red  shoes ";
    settings.Store();

    // Read past CRunSettings, so that a renamed key fails here even if Store and Load still agree
    // with each other; profiles already written depend on these names. The defaults -9 and "-"
    // differ from the stored values, so a missing key can't pass.
    EXPECT_EQ(GetProfileString("MAIN", "URL", ""), " http://bäcker.example ");
    EXPECT_EQ(GetProfileInt("MAIN", "NUMPAGES", -9), 3);
    EXPECT_EQ(GetProfileInt("MAIN", "LANG_US", -9), 1);
    EXPECT_EQ(GetProfileString("MAIN", "KEY0", "-"), "brot");
    EXPECT_EQ(GetProfileString("MAIN", "KEY9", "-"), " red  shoes ");

    const CRunSettings read = CRunSettings::Load();
    EXPECT_EQ(read.strDomain, settings.strDomain);
    EXPECT_EQ(read.nPageItem, 3);
    EXPECT_TRUE(read.bEnglish);
    EXPECT_EQ(read.keywords, settings.keywords);
}

TEST_F(RunSettingsTest, TheRunSearchesTheCleanedDomainWithTheItemsLimit)
{
    CRunSettings settings;
    settings.strDomain = "  http://myshop.example  ";
    settings.nPageItem = 2;
    settings.keywords[1] = "boots";
    const CRunInput german = settings.RunInput();
    EXPECT_EQ(german.strDomain, "myshop.example");
    // Item 2 gives (2 + 1) * 5 = 15 pages.
    EXPECT_EQ(german.nPageLimit, 15);
    EXPECT_TRUE(german.bGerman);
    EXPECT_EQ(german.keywords[1], "boots");

    settings.bEnglish = true;
    settings.nPageItem = -1;
    const CRunInput english = settings.RunInput();
    EXPECT_FALSE(english.bGerman);
    EXPECT_EQ(english.nPageLimit, 0) << "no item chosen: no limit";
}

struct PauseCase
{
    const char* text;
    bool read;
    double seconds;
};

class PauseTextTest : public ::testing::TestWithParam<PauseCase>
{
};

TEST_P(PauseTextTest, ReadsSecondsWithAPointOnly)
{
    // A start value that no row expects, so the test can tell whether the function wrote to it.
    double seconds = -7;
    EXPECT_EQ(ParsePauseSeconds(GetParam().text, seconds), GetParam().read);
    EXPECT_EQ(seconds, GetParam().read ? GetParam().seconds : -7) << "unchanged when not read";
}

// 86400, one day in seconds, is the highest value still read. The whole text has to be a number: a
// decimal comma or a trailing "3s" is refused rather than read up to that point, and so are "nan"
// and "inf", which C's own number parsing would accept.
INSTANTIATE_TEST_SUITE_P(Pauses, PauseTextTest,
                         ::testing::Values(PauseCase{"3", true, 3}, PauseCase{"1.5", true, 1.5}, PauseCase{"0", true, 0},
                                           PauseCase{"86400", true, 86400}, PauseCase{"86401", false, 0},
                                           PauseCase{"-1", false, 0}, PauseCase{"1,5", false, 0},
                                           PauseCase{"", false, 0}, PauseCase{"3s", false, 0},
                                           PauseCase{"nan", false, 0}, PauseCase{"inf", false, 0}));

TEST_F(RunSettingsTest, PaceIsKeptOnceSetAndGivesTheRunItsPauseAndCap)
{
    CRunSettings settings = CRunSettings::Load();
    EXPECT_EQ(settings.dPauseSeconds, 0);
    EXPECT_EQ(settings.nParallel, 10);
    // With the default pace the run gets no gate at all, so code using it has to expect null.
    EXPECT_EQ(settings.RunInput().loadGate, nullptr);
    settings.dPauseSeconds = 1.25;
    settings.nParallel = 4;
    settings.Store();
    const CRunSettings read = CRunSettings::Load();
    EXPECT_EQ(read.dPauseSeconds, 1.25);
    // The pause is set in seconds as a fraction and handed to the run in milliseconds: 1.25
    // becomes 1250.
    EXPECT_EQ(read.RunInput().pagePause, std::chrono::milliseconds(1250));
    // An ASSERT, because the next line reads through the pointer.
    ASSERT_NE(read.RunInput().loadGate, nullptr);
    EXPECT_EQ(read.RunInput().loadGate->Capacity(), 4);

    // Written straight to the profile, as an edit by hand would be, because these values are to be
    // judged by Load.
    WriteProfileString("MAIN", "PARALLEL", "11");
    WriteProfileString("MAIN", "PAUSE", "soon");
    EXPECT_EQ(CRunSettings::Load().nParallel, 10) << "out of range: all at once";
    EXPECT_EQ(CRunSettings::Load().dPauseSeconds, 0);
}

// The history's keeping time comes with the run settings, from the same
// read of the file; anything but 1 to 36500 days is the default.
TEST_F(RunSettingsTest, KeepingTimeOfResultPagesIsReadWithTheSettings)
{
    EXPECT_EQ(CRunSettings::Load().nPageRetentionDays, DEFAULT_PAGE_RETENTION_DAYS);
    // The type is spelled out on the first pair so that the list's element type can be deduced;
    // the bare braces after it follow that type. 36500 and 36501 sit on either side of the upper
    // limit.
    for (const auto& [stored, days] : {std::pair<const char*, int>{"30", 30}, {"36500", 36500}, {"36501", 400},
                                       {"0", 400}, {"-5", 400}, {"soon", 400}})
    {
        WriteProfileString("HISTORY", "KEEP_PAGES_DAYS", stored);
        EXPECT_EQ(CRunSettings::Load().nPageRetentionDays, days) << stored;
    }
    // Pins the constant to the 400 written in the list above, so a changed default is noticed
    // here.
    EXPECT_EQ(DEFAULT_PAGE_RETENTION_DAYS, 400);
}

// A stored value out of range reads as its default and is noted, once, for
// the command line to tell; values in range and keys never set note nothing.
struct StoredValueCase
{
    const char* name;
    const char* key;
    const char* value;
    const char* note; // the end of the note; "" for none
};

std::ostream& operator<<(std::ostream& os, const StoredValueCase& c)
{
    return os << c.name;
}

// Adds the parameter to a fixture that is already a googletest class. TestWithParam would bring in
// a second Test base, which is why the bare interface is used.
class StoredValueTest : public RunSettingsTest, public ::testing::WithParamInterface<StoredValueCase>
{
};

TEST_P(StoredValueTest, OutOfRangeIsNotedAndReadAsTheDefault)
{
    const StoredValueCase& c = GetParam();
    WriteProfileString("MAIN", c.key, c.value);
    const CRunSettings settings = CRunSettings::Load();
    if (*c.note == '\0')
    {
        // The streamed part is evaluated only if the check fails, so front() is called only when
        // there is a note.
        EXPECT_TRUE(settings.notes.empty()) << "expected no note / got " << settings.notes.front();
        return;
    }
    ASSERT_EQ(settings.notes.size(), 1u);
    // The note repeats the key, the value as stored and the profile's path, as in "PARALLEL=11
    // in", the path, then "is out of range:" and what happens instead.
    const std::string expected = std::string(c.key) + "=" + c.value + " in " + ProfilePath() +
                                 " is out of range: " + c.note;
    EXPECT_EQ(settings.notes[0], expected);
}

// For NUMPAGES, -1 is a value the dialog stores itself and passes quietly, while -7 and 99 are
// noted although they give no limit either. For PAUSE, text that is no number and a value past
// 86400 end in the same note.
INSTANTIATE_TEST_SUITE_P(
    Values, StoredValueTest,
    ::testing::Values(
        // No choice in the dialog: said by the list itself, not noted.
        StoredValueCase{"NoPageLimitChosen", "NUMPAGES", "-1", ""},
        StoredValueCase{"PageItemInTheList", "NUMPAGES", "4", ""},
        StoredValueCase{"PageItemPastTheList", "NUMPAGES", "99",
                        "no page limit, so only page 1 is searched (give one with --pages)"},
        StoredValueCase{"PageItemBelowTheList", "NUMPAGES", "-7",
                        "no page limit, so only page 1 is searched (give one with --pages)"},
        StoredValueCase{"KnownMarket", "MARKET", "at", ""},
        StoredValueCase{"UnknownMarket", "MARKET", "xx", "the language's market is searched"},
        StoredValueCase{"KnownDevice", "DEVICE", "mobile", ""},
        StoredValueCase{"UnknownDevice", "DEVICE", "tablet", "searched as a desktop computer"},
        StoredValueCase{"PauseInRange", "PAUSE", "2.5", ""},
        StoredValueCase{"PauseNoNumber", "PAUSE", "soon", "no pause between pages"},
        StoredValueCase{"PausePastADay", "PAUSE", "90000", "no pause between pages"},
        StoredValueCase{"ParallelInRange", "PARALLEL", "3", ""},
        StoredValueCase{"ParallelPastTen", "PARALLEL", "11", "every keyword's pages load at the same time"},
        StoredValueCase{"ParallelNone", "PARALLEL", "0", "every keyword's pages load at the same time"}),
    [](const ::testing::TestParamInfo<StoredValueCase>& info) { return std::string(info.param.name); });
} // namespace
