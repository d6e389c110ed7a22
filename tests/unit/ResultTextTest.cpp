// What the dialog shows for each answer of a slot, in both languages.
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "HistoryRows.h"
#include "ResultText.h"

namespace
{
// A row holds the outcome and page to put into a slot result, and the exact text wanted in German
// and in English. The name becomes the end of the test's name, so it has to be unique within the
// table and made of letters, digits or underscores.
struct TextCase
{
    const char* name;
    EOutcome outcome;
    int page;
    const char* german;
    const char* english;
};

// googletest calls this when it prints a parameter, so that a failure names the row; without it
// the struct would be shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const TextCase& c)
{
    return os << c.name;
}

// The page appears in the text of a hit alone: LoadFailed carries page 3, yet its text doesn't
// name it and leaves that to the tooltip. Failed wants an empty text in both languages, which is
// compared like the others.
const TextCase TEXT_CASES[] = {
    {"FoundOnPageOne", EOutcome::Found, 1, "Gefunden auf Seite 1.", "Found on page 1."},
    {"FoundOnPageTwentyFive", EOutcome::Found, 25, "Gefunden auf Seite 25.", "Found on page 25."},
    {"NotFound", EOutcome::NotFound, 0, "Nicht gefunden.", "Not found."},
    // Nothing was looked for: no claim of "not found".
    {"Stopped", EOutcome::Stopped, 0, "Abgebrochen.", "Stopped."},
    {"Offline", EOutcome::Offline, 0, "Keine Verbindung.", "No connection."},
    {"NoEntry", EOutcome::NoEntry, 0, "Kein Eintrag in Google.", "No entry in google."},
    {"UserAwayReadsAsNoEntry", EOutcome::UserAbsent, 0, "Kein Eintrag in Google.", "No entry in google."},
    {"LoadFailed", EOutcome::LoadFailed, 3, "Seite konnte nicht geladen werden.", "Page could not be loaded."},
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
    // The flag picks the language: true for German, false for English.
    EXPECT_EQ(ResultText(result, true), GetParam().german);
    EXPECT_EQ(ResultText(result, false), GetParam().english);
    // Found and LoadFailed build their tooltips from fields that this test doesn't set, such as
    // the link and the kind of failure, so ResultTooltipTest and FailureTooltipTest cover them.
    // For the remaining outcomes the tooltip has to be empty in both languages.
    if (GetParam().outcome != EOutcome::Found && GetParam().outcome != EOutcome::LoadFailed)
    {
        EXPECT_EQ(ResultTooltip(result, true), "") << "a tooltip only for a hit";
        EXPECT_EQ(ResultTooltip(result, false), "");
    }
}

// The lambda replaces googletest's running numbers, so a case is listed as
// Outcomes/ResultTextTest.InBothLanguages/NotFound and can be filtered by that name.
INSTANTIATE_TEST_SUITE_P(Outcomes, ResultTextTest, ::testing::ValuesIn(TEXT_CASES),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

struct TooltipCase
{
    const char* name;
    bool german;
    int page;
    // Position counts within the page, overall across the pages before it too. Both are 0 for a
    // hit on the page that isn't one of its listed results.
    int position;
    int overall;
    const char* text;
};

std::ostream& operator<<(std::ostream& os, const TooltipCase& c)
{
    return os << c.name;
}

// At ten results a page, overall is (page - 1) * 10 + position: page 2, position 4 gives 14, and
// page 12, position 10 gives 120. With position and overall at 0 the tooltip falls back to the
// page and the link, rather than telling of a position 0.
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
    // The link is written out in the wanted texts of TOOLTIP_CASES as well, so the two have to
    // change together.
    result.strLink = "https://myshop.example/shoes";
    EXPECT_EQ(ResultTooltip(result, c.german), c.text);
}

struct FailureCase
{
    const char* name;
    ELoadFailure failure;
    // Quoted in the tooltip for HttpStatus alone: the Unreadable and CutOff rows carry 200 and
    // expect no mention of it.
    int status;
    // The network error's own words, put in brackets after the text. When empty, the brackets have
    // to go as well, as NetworkWithoutWords checks.
    const char* error;
    const char* german;
    const char* english;
};

std::ostream& operator<<(std::ostream& os, const FailureCase& c)
{
    return os << c.name;
}

const FailureCase FAILURE_CASES[] = {
    {"HttpStatus", ELoadFailure::HttpStatus, 503, "",
     "Seite 3, zweimal versucht: der Server antwortete mit HTTP 503.",
     "Page 3, tried twice: the server answered HTTP 503."},
    {"TimeOut", ELoadFailure::TimeOut, 0, "", "Seite 3, zweimal versucht: keine vollständige Antwort innerhalb von 60 s.",
     "Page 3, tried twice: no complete answer within 60 s."},
    {"NetworkWithTheEnginesWords", ELoadFailure::Network, 0, "Connection refused",
     "Seite 3, zweimal versucht: Netzwerkfehler (Connection refused).",
     "Page 3, tried twice: network error (Connection refused)."},
    {"NetworkWithoutWords", ELoadFailure::Network, 0, "", "Seite 3, zweimal versucht: Netzwerkfehler.",
     "Page 3, tried twice: network error."},
    {"Crashed", ELoadFailure::Crashed, 0, "", "Seite 3, zweimal versucht: der Browser-Prozess wurde beendet.",
     "Page 3, tried twice: the browser process ended."},
    {"Unreadable", ELoadFailure::Unreadable, 200, "", "Seite 3, zweimal versucht: die Seite ließ sich nicht lesen.",
     "Page 3, tried twice: the page could not be read."},
    {"CutOff", ELoadFailure::CutOff, 200, "",
     "Seite 3, zweimal versucht: die Verbindung endete vor dem Ende der Seite.",
     "Page 3, tried twice: the connection ended before the end of the page."},
};

class FailureTooltipTest : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(FailureTooltipTest, NamesThePageAndWhy)
{
    CSlotResult result;
    result.eOutcome = EOutcome::LoadFailed;
    // The wanted texts in FAILURE_CASES name page 3, so this number can't change without them.
    result.nPage = 3;
    result.eFailure = GetParam().failure;
    result.nHttpStatus = GetParam().status;
    result.strError = GetParam().error;
    EXPECT_EQ(ResultTooltip(result, true), GetParam().german);
    EXPECT_EQ(ResultTooltip(result, false), GetParam().english);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureTooltipTest, ::testing::ValuesIn(FAILURE_CASES),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Tooltips, ResultTooltipTest, ::testing::ValuesIn(TOOLTIP_CASES),
                         [](const ::testing::TestParamInfo<TooltipCase>& info) { return info.param.name; });
} // namespace

namespace
{
struct ChangeCase
{
    const char* name;
    EOutcome now;
    // The same order is used for the answer now and the one before: page, position on the page,
    // overall place. A 0 means that the place isn't known or that there is none.
    int page, position, overall;
    const char* before; // stored outcome
    int beforePage, beforePosition, beforeOverall;
    const char* german;
    const char* english;
};

std::ostream& operator<<(std::ostream& os, const ChangeCase& c)
{
    return os << c.name;
}

// The change is the overall place before minus the one now, so a climb is positive: 21 - 14 = +7,
// and 4 - 5 = -1, with the singular for one place. Without an overall place before, just the page
// is told. The texts for a hit start with a space because they are appended to its tooltip; Lost
// follows no tooltip, so it is a sentence of its own without brackets.
const ChangeCase CHANGE_CASES[] = {
    {"Climbed", EOutcome::Found, 2, 4, 14, "found", 3, 1, 21, " (vorher Seite 3, Position 1: +7 Plätze)",
     " (before: page 3, position 1: +7 places)"},
    {"FellByOne", EOutcome::Found, 1, 5, 5, "found", 1, 4, 4, " (vorher Seite 1, Position 4: -1 Platz)",
     " (before: page 1, position 4: -1 place)"},
    {"Unchanged", EOutcome::Found, 5, 5, 45, "found", 5, 5, 45, " (vorher Seite 5, Position 5: unverändert)",
     " (before: page 5, position 5: unchanged)"},
    {"BeforeWithoutPosition", EOutcome::Found, 2, 4, 14, "found", 3, 0, 0, " (vorher Seite 3)", " (before: page 3)"},
    {"NewlyFound", EOutcome::Found, 2, 4, 14, "not_found", 0, 0, 0, " (vorher nicht gefunden)",
     " (before: not found)"},
    {"Lost", EOutcome::NotFound, 0, 0, 0, "found", 3, 1, 21, "Vorher Seite 3, Position 1.",
     "Before: page 3, position 1."},
    {"StillNotFound", EOutcome::NotFound, 0, 0, 0, "not_found", 0, 0, 0, "", ""},
    {"BeforeTheLoadFailed", EOutcome::Found, 1, 1, 1, "load_failed", 0, 0, 0, "", ""},
    {"StoppedSaysNothing", EOutcome::Stopped, 0, 0, 0, "found", 3, 1, 21, "", ""},
};

class ChangeTextTest : public ::testing::TestWithParam<ChangeCase>
{
};

TEST_P(ChangeTextTest, AgainstTheLastStoredAnswer)
{
    const ChangeCase& c = GetParam();
    CSlotResult result;
    result.eOutcome = c.now;
    result.nPage = c.page;
    result.nPosition = c.position;
    result.nOverall = c.overall;
    // The builder takes the outcome as its stored name, such as "not_found", not as an EOutcome,
    // because a history row keeps it as text.
    const CHistoryRow before = CHistoryRowBuilder().Outcome(c.before).Places(c.beforePage, c.beforePosition,
                                                                              c.beforeOverall);
    EXPECT_EQ(ChangeText(result, before, true), c.german);
    EXPECT_EQ(ChangeText(result, before, false), c.english);
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangeTextTest, ::testing::ValuesIn(CHANGE_CASES),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

// A plain TEST can share its name with the fixture above: the parameterised cases are registered
// as Changes/ChangeTextTest, so googletest sees two separate suites.
TEST(ChangeTextTest, FollowsTheTooltipOnlyWhenThereIsAnAnswerBefore)
{
    CSlotResult result;
    result.eOutcome = EOutcome::Found;
    result.nPage = 1;
    result.nPosition = 4;
    result.nOverall = 4;
    result.strLink = "http://myshop.example/shoes";
    // The hit moves from overall place 6 to 4, which makes the +2 wanted below.
    const CHistoryRow before = CHistoryRowBuilder().Outcome("found").Places(1, 6, 6);
    // With no answer before, the form with three arguments gives the bare tooltip, with no
    // trailing space or empty brackets.
    EXPECT_EQ(ResultTooltip(result, std::nullopt, false), "Position 4 on page 1, result 4: http://myshop.example/shoes");
    EXPECT_EQ(ResultTooltip(result, before, false),
              "Position 4 on page 1, result 4: http://myshop.example/shoes (before: page 1, position 6: +2 places)");
}
} // namespace

namespace
{
// The line under the answer: places, the change since the last answer of
// the same market and device, or why a page failed.
struct DetailCase
{
    const char* name;
    EOutcome now;
    // For a failed load the page is the one that failed, and position and overall stay 0.
    int page, position, overall;
    // None in the rows that are not about a failed load; status then stays 0 too.
    ELoadFailure failure;
    int status;
    const char* before; // stored outcome; null: no answer before
    int beforePage, beforePosition, beforeOverall;
    const char* german;
    const char* english;
};

std::ostream& operator<<(std::ostream& os, const DetailCase& c)
{
    return os << c.name;
}

// Unlike the tooltip, this line gives the old overall place and the distance in words: 31 to 24 is
// "up 7", 2 to 5 is "down 3". In BeforeWithoutOverall the old place is worked out as (3 - 1) * 10
// + 1 = 21. LoadFailedHttp has a hit before but tells just the failure, and Stopped and Offline
// stay empty even with a hit before, because they say nothing about the place now.
const DetailCase DETAIL_CASES[] = {
    {"FirstAnswer", EOutcome::Found, 3, 4, 24, ELoadFailure::None, 0, nullptr, 0, 0, 0, "Platz 4 · gesamt 24",
     "place 4 · overall 24"},
    {"Climbed", EOutcome::Found, 3, 4, 24, ELoadFailure::None, 0, "found", 4, 1, 31,
     "Platz 4 · gesamt 24 · vorher 31 (7 besser)", "place 4 · overall 24 · was 31 (up 7)"},
    {"Fell", EOutcome::Found, 1, 5, 5, ELoadFailure::None, 0, "found", 1, 2, 2,
     "Platz 5 · gesamt 5 · vorher 2 (3 schlechter)", "place 5 · overall 5 · was 2 (down 3)"},
    {"Same", EOutcome::Found, 2, 4, 14, ELoadFailure::None, 0, "found", 2, 4, 14,
     "Platz 4 · gesamt 14 · vorher 14 (gleich)", "place 4 · overall 14 · was 14 (same)"},
    // A stored answer without its overall place counts ten to a page.
    {"BeforeWithoutOverall", EOutcome::Found, 2, 4, 14, ELoadFailure::None, 0, "found", 3, 1, 0,
     "Platz 4 · gesamt 14 · vorher 21 (7 besser)", "place 4 · overall 14 · was 21 (up 7)"},
    {"NewlyFound", EOutcome::Found, 1, 2, 2, ELoadFailure::None, 0, "not_found", 0, 0, 0,
     "Platz 2 · gesamt 2 · vorher nicht gefunden", "place 2 · overall 2 · not found before"},
    {"Lost", EOutcome::NotFound, 0, 0, 0, ELoadFailure::None, 0, "found", 3, 1, 21, "vorher 21 (verloren)",
     "was 21 (lost)"},
    {"StillNotFound", EOutcome::NotFound, 0, 0, 0, ELoadFailure::None, 0, "not_found", 0, 0, 0, "", ""},
    {"NotFoundFirstTime", EOutcome::NotFound, 0, 0, 0, ELoadFailure::None, 0, nullptr, 0, 0, 0, "", ""},
    // An answer before that tells no place is no comparison.
    {"BeforeWasStopped", EOutcome::Found, 1, 1, 1, ELoadFailure::None, 0, "stopped", 0, 0, 0, "Platz 1 · gesamt 1",
     "place 1 · overall 1"},
    {"NotAResultLink", EOutcome::Found, 3, 0, 0, ELoadFailure::None, 0, nullptr, 0, 0, 0,
     "außerhalb der Ergebnisliste", "outside the result list"},
    {"LoadFailedHttp", EOutcome::LoadFailed, 3, 0, 0, ELoadFailure::HttpStatus, 503, "found", 1, 1, 1,
     "Seite 3: HTTP 503", "page 3: HTTP 503"},
    {"LoadFailedTimeOut", EOutcome::LoadFailed, 2, 0, 0, ELoadFailure::TimeOut, 0, nullptr, 0, 0, 0,
     "Seite 2: keine Antwort in 60 s", "page 2: no answer in 60 s"},
    {"LoadFailedCutOff", EOutcome::LoadFailed, 1, 0, 0, ELoadFailure::CutOff, 200, nullptr, 0, 0, 0,
     "Seite 1: Verbindung vorzeitig beendet", "page 1: connection cut off"},
    {"StoppedSaysNothing", EOutcome::Stopped, 0, 0, 0, ELoadFailure::None, 0, "found", 3, 1, 21, "", ""},
    {"OfflineSaysNothing", EOutcome::Offline, 0, 0, 0, ELoadFailure::None, 0, "found", 3, 1, 21, "", ""},
};

class ResultDetailTest : public ::testing::TestWithParam<DetailCase>
{
};

TEST_P(ResultDetailTest, PlacesAndChangeInBothLanguages)
{
    const DetailCase& c = GetParam();
    CSlotResult result;
    result.eOutcome = c.now;
    result.nPage = c.page;
    result.nPosition = c.position;
    result.nOverall = c.overall;
    result.eFailure = c.failure;
    result.nHttpStatus = c.status;
    std::optional<CHistoryRow> before;
    // The optional stays empty when the row has no answer before. That differs from a stored
    // answer without a place: NewlyFound wants "not found before", while FirstAnswer wants no
    // comparison at all.
    if (c.before != nullptr)
        before = CHistoryRowBuilder().Outcome(c.before).Places(c.beforePage, c.beforePosition, c.beforeOverall);
    EXPECT_EQ(ResultDetail(result, before, true), c.german);
    EXPECT_EQ(ResultDetail(result, before, false), c.english);
}

INSTANTIATE_TEST_SUITE_P(Details, ResultDetailTest, ::testing::ValuesIn(DETAIL_CASES),
                         [](const ::testing::TestParamInfo<DetailCase>& info) { return info.param.name; });

struct WaitCase
{
    const char* name;
    // Time left; it may be negative once the wait is over.
    long long seconds;
    const char* german;
    const char* english;
};

std::ostream& operator<<(std::ostream& os, const WaitCase& c)
{
    return os << c.name;
}

// Minutes are whole and seconds padded to two digits: 272 is 4 * 60 + 32, so 4:32, and 7 becomes
// 0:07. A negative rest is held at 0:00 instead of showing a minus sign.
const WaitCase WAIT_CASES[] = {
    {"FiveMinutes", 300, "Bitte im Fenster bestätigen (noch 5:00)", "Please confirm in its window (5:00 left)"},
    {"MinutesAndSeconds", 272, "Bitte im Fenster bestätigen (noch 4:32)", "Please confirm in its window (4:32 left)"},
    {"UnderTenSeconds", 7, "Bitte im Fenster bestätigen (noch 0:07)", "Please confirm in its window (0:07 left)"},
    {"OverStaysAtNought", -3, "Bitte im Fenster bestätigen (noch 0:00)", "Please confirm in its window (0:00 left)"},
};

class UserWaitTextTest : public ::testing::TestWithParam<WaitCase>
{
};

TEST_P(UserWaitTextTest, TimeLeftInMinutesAndSeconds)
{
    EXPECT_EQ(UserWaitText(std::chrono::seconds(GetParam().seconds), true), GetParam().german);
    EXPECT_EQ(UserWaitText(std::chrono::seconds(GetParam().seconds), false), GetParam().english);
}

INSTANTIATE_TEST_SUITE_P(Waits, UserWaitTextTest, ::testing::ValuesIn(WAIT_CASES),
                         [](const ::testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

struct SearchCase
{
    const char* name;
    // The market's code as the settings store it; empty means that none was chosen.
    const char* market;
    EDevice device;
    const char* german;
    const char* english;
};

std::ostream& operator<<(std::ostream& os, const SearchCase& c)
{
    return os << c.name;
}

// A chosen market is independent of the dialog's language, so "at" gives google.at in both, while
// the device's name is translated. With an empty market the language decides: google.de for
// German, google.com for English. A market with a language part, such as "ch-fr", shows that part
// in brackets after the host.
const SearchCase SEARCH_CASES[] = {
    {"AustriaOnAPhone", "at", EDevice::Mobile, "google.at · Mobiltelefon", "google.at · Mobile phone"},
    {"GermanyOnTheDesktop", "de", EDevice::Desktop, "google.de · Desktop", "google.de · Desktop"},
    // No market chosen: the language's.
    {"ByLanguage", "", EDevice::Desktop, "google.de · Desktop", "google.com · Desktop"},
    {"SwissFrench", "ch-fr", EDevice::Desktop, "google.ch (fr) · Desktop", "google.ch (fr) · Desktop"},
};

class SearchTextTest : public ::testing::TestWithParam<SearchCase>
{
};

TEST_P(SearchTextTest, MarketAndDeviceInBothLanguages)
{
    EXPECT_EQ(SearchText(GetParam().market, GetParam().device, true), GetParam().german);
    EXPECT_EQ(SearchText(GetParam().market, GetParam().device, false), GetParam().english);
}

INSTANTIATE_TEST_SUITE_P(Searches, SearchTextTest, ::testing::ValuesIn(SEARCH_CASES),
                         [](const ::testing::TestParamInfo<SearchCase>& info) { return info.param.name; });
} // namespace
