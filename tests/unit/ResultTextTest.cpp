// What the dialog shows for each answer of a slot, in both languages.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "ResultText.h"

namespace
{
struct TextCase
{
    const char* name;
    EOutcome outcome;
    int page;
    const char* german;
    const char* english;
};

std::ostream& operator<<(std::ostream& os, const TextCase& c)
{
    return os << c.name;
}

const TextCase TEXT_CASES[] = {
    {"FoundOnPageOne", EOutcome::Found, 1, "Gefunden auf Seite 1.", "Found on page 1."},
    {"FoundOnPageTwentyFive", EOutcome::Found, 25, "Gefunden auf Seite 25.", "Found on page 25."},
    {"NotFound", EOutcome::NotFound, 0, "Nicht gefunden.", "Not found."},
    {"StoppedReadsAsNotFound", EOutcome::Stopped, 0, "Nicht gefunden.", "Not found."},
    {"OfflineReadsAsNotFound", EOutcome::Offline, 0, "Nicht gefunden.", "Not found."},
    {"NoEntry", EOutcome::NoEntry, 0, "Kein Eintrag in Google.", "No entry in google."},
    {"UserAwayReadsAsNoEntry", EOutcome::UserAbsent, 0, "Kein Eintrag in Google.", "No entry in google."},
    {"FailedShowsNothing", EOutcome::Failed, 0, "", ""},
};

class ResultTextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(ResultTextTest, InBothLanguages)
{
    CSlotResult result;
    result.eOutcome = GetParam().outcome;
    result.nPage = GetParam().page;
    EXPECT_EQ(ResultText(result, true), GetParam().german);
    EXPECT_EQ(ResultText(result, false), GetParam().english);
    if (GetParam().outcome != EOutcome::Found)
    {
        EXPECT_EQ(ResultTooltip(result, true), "") << "a tooltip only for a hit";
        EXPECT_EQ(ResultTooltip(result, false), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ResultTextTest, ::testing::ValuesIn(TEXT_CASES),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

struct TooltipCase
{
    const char* name;
    bool german;
    int page;
    int position;
    int overall;
    const char* text;
};

std::ostream& operator<<(std::ostream& os, const TooltipCase& c)
{
    return os << c.name;
}

const TooltipCase TOOLTIP_CASES[] = {
    {"English", false, 2, 4, 14, "Position 4 on page 2, result 14: https://myshop.example/shoes"},
    {"German", true, 2, 4, 14, "Position 4 auf Seite 2, Ergebnis 14: https://myshop.example/shoes"},
    {"FirstResult", false, 1, 1, 1, "Position 1 on page 1, result 1: https://myshop.example/shoes"},
    {"LastOfPageTwelve", false, 12, 10, 120, "Position 10 on page 12, result 120: https://myshop.example/shoes"},
    {"NotAResultLink", false, 3, 0, 0, "On page 3: https://myshop.example/shoes"},
    {"NotAResultLinkGerman", true, 3, 0, 0, "Auf Seite 3: https://myshop.example/shoes"},
};

class ResultTooltipTest : public ::testing::TestWithParam<TooltipCase>
{
};

TEST_P(ResultTooltipTest, NamesPositionOnThePageAndOverall)
{
    const TooltipCase& c = GetParam();
    CSlotResult result;
    result.eOutcome = EOutcome::Found;
    result.nPage = c.page;
    result.nPosition = c.position;
    result.nOverall = c.overall;
    result.strLink = "https://myshop.example/shoes";
    EXPECT_EQ(ResultTooltip(result, c.german), c.text);
}

INSTANTIATE_TEST_SUITE_P(Tooltips, ResultTooltipTest, ::testing::ValuesIn(TOOLTIP_CASES),
                         [](const ::testing::TestParamInfo<TooltipCase>& info) { return info.param.name; });
} // namespace
