// The history window and its chart, on a history file made by the test.
#include <chrono>
#include <ctime>
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/bitmap.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/dataview.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DamagedHistory.h"
#include "DialogFixture.h"
#include "HistoryDlg.h"
#include "HistoryRows.h"
#include "ModalAnswerer.h"
#include "RankChart.h"
#include "Resources.h"

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

const Clock::time_point T0 = *ParseHistoryTime("2026-12-01T08:00:00Z");

CHistoryRow Stored(const std::string& domain, const std::string& keyword, int daysAfter, int page, int position)
{
    return CHistoryRowBuilder(domain, keyword)
        .When(T0 + std::chrono::hours(24 * daysAfter))
        .PageLimit(10)
        .OnPage(page, position, page > 0 ? (page - 1) * 10 + position : 0);
}

// A history file at `path` holding `rows`, and `competitors` of `domain`
// when one is named.
void WriteHistory(const std::string& path, const std::vector<CHistoryRow>& rows, const std::string& domain = {},
                  const std::vector<std::string>& competitors = {})
{
    CHistoryStore store(path);
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    ASSERT_TRUE(store.Add(rows, error)) << error;
    if (!domain.empty())
        ASSERT_TRUE(store.SetCompetitors(domain, competitors, error)) << error;
}

// The rows of the pixels of a colour in a band of columns, above `belowY`.
std::vector<int> RowsOfColour(const wxImage& image, int fromX, int toX, const wxColour& colour, int belowY)
{
    std::vector<int> rows;
    for (int y = 0; y < std::min(belowY, image.GetHeight()); ++y)
        for (int x = std::max(fromX, 0); x <= std::min(toX, image.GetWidth() - 1); ++x)
            if (image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
                image.GetBlue(x, y) == colour.Blue())
            {
                rows.push_back(y);
                break;
            }
    return rows;
}

wxImage Render(const std::vector<CRankSeries>& series, int width, int height)
{
    wxBitmap bitmap(width, height, 24);
    {
        wxMemoryDC dc(bitmap);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        gc->SetAntialiasMode(wxANTIALIAS_NONE);
        DrawRankChart(*gc, wxRect(0, 0, width, height), series, true);
    }
    return bitmap.ConvertToImage();
}

TEST(RankChartTest, PlaceOneIsAtTheTopAndNotFoundOnTheBottomEdge)
{
    // First check place 1, then place 30, then not found; a second keyword
    // stays at place 10.
    const std::vector<CRankSeries> series = {
        {"shoes", {{T0, 1}, {T0 + 24h, 30}, {T0 + 48h, std::nullopt}}},
        {"boots", {{T0, 10}, {T0 + 48h, 10}}},
    };
    const int width = 400, height = 340;
    // The legend (both names in one row) lies under the plot and its dates.
    const int plotEnd = height - 40 - 18 + 6;
    const wxImage image = Render(series, width, height);
    const wxColour shoes = RankSeriesColour(0);
    // The plot spans the width but for its margins: the first check at its
    // left edge, the last at its right edge, the middle one halfway.
    const std::vector<int> first = RowsOfColour(image, 46, 58, shoes, plotEnd);
    const std::vector<int> middle = RowsOfColour(image, 52 + (width - 52 - 16) / 2 - 3, 52 + (width - 52 - 16) / 2 + 3, shoes, plotEnd);
    ASSERT_FALSE(first.empty()) << "no mark of the first check";
    ASSERT_FALSE(middle.empty()) << "no mark of the second check";
    EXPECT_LT(first.front(), 30) << "place 1 is drawn at the top";
    EXPECT_GT(middle.back(), first.back() + 100) << "place 30 is drawn far below place 1";
    // The not-found check: a cross on the bottom edge of the plot, and no
    // line leads down to it from place 30.
    const std::vector<int> last = RowsOfColour(image, width - 16 - 5, width - 16 + 5, shoes, plotEnd);
    ASSERT_FALSE(last.empty()) << "no mark of the not-found check";
    EXPECT_GT(last.front(), middle.back()) << "not found lies below every place";
    const std::vector<int> between = RowsOfColour(image, 52 + (width - 52 - 16) * 3 / 4 - 1,
                                                  52 + (width - 52 - 16) * 3 / 4 + 1, shoes, plotEnd);
    EXPECT_TRUE(between.empty()) << "a gap, not a line, towards a search that found nothing";
    // The other keyword has a colour and a line of its own.
    EXPECT_FALSE(RowsOfColour(image, 150, 250, RankSeriesColour(1), plotEnd).empty());
}

// Many lines: the legend takes columns, so that the plot keeps its height
// and every line is in the legend (the last one inside the picture).
TEST(RankChartTest, ALegendOfManyLinesTakesColumnsAndKeepsThePlotTall)
{
    std::vector<CRankSeries> series;
    for (int n = 0; n < 20; ++n)
        series.push_back({"kw" + std::to_string(n), {{T0, n + 1}, {T0 + 24h, n + 2}}});
    const int width = 470, height = 330;
    const wxImage image = Render(series, width, height);
    // The plot's bottom axis: the one black line across the whole plot.
    int axis = -1;
    for (int y = height - 1; y >= 0 && axis < 0; --y)
    {
        int black = 0;
        for (int x = 60; x < 60 + 250; ++x)
            black += image.GetRed(x, y) == 0 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 0;
        if (black >= 245)
            axis = y;
    }
    ASSERT_GT(axis, 0) << "no axis found";
    EXPECT_GT(axis - 24, 100) << "the plot keeps a useful height (a row each would leave it 10 pixels)";
    // Colours come round every ten lines: below the axis and its dates,
    // lines 10 and 20 each have their swatch (14 x 8 pixels) of that colour,
    // the last one too, inside the picture.
    const wxColour last = RankSeriesColour(19);
    int swatchPixels = 0;
    for (int y = axis + 16; y < height; ++y)
        for (int x = 0; x < width; ++x)
            swatchPixels += image.GetRed(x, y) == last.Red() && image.GetGreen(x, y) == last.Green() &&
                            image.GetBlue(x, y) == last.Blue();
    EXPECT_GE(swatchPixels, 2 * 14 * 8) << "the swatches of lines 10 and 20";
}

// A check that did not look where the domain could stand is a gap in its
// line, without the cross of "not found".
TEST(RankChartTest, NotLookedAtIsAGapWithoutACross)
{
    const int width = 400, height = 340;
    const int plotEnd = height - 40 - 18 + 6;
    const int middle = 52 + (width - 52 - 16) / 2;
    const auto drawn = [&](bool lookedAt) {
        const std::vector<CRankSeries> series = {
            {"rival.example", {{T0, 5}, {T0 + 24h, std::nullopt, lookedAt}, {T0 + 48h, 5}}}};
        return RowsOfColour(Render(series, width, height), middle - 5, middle + 5, RankSeriesColour(0), plotEnd);
    };
    const std::vector<int> notFound = drawn(true);
    ASSERT_FALSE(notFound.empty()) << "a not-found check is a cross";
    EXPECT_TRUE(drawn(false).empty()) << "no cross and no line where the check did not look";
}

// The place axis names 1 and round steps, at most five of them.
TEST(RankChartTest, TicksAreOneAndRoundSteps)
{
    EXPECT_EQ(RankChartTicks(10), (std::vector<int>{1, 5, 10}));
    EXPECT_EQ(RankChartTicks(20), (std::vector<int>{1, 5, 10, 15, 20}));
    EXPECT_EQ(RankChartTicks(30), (std::vector<int>{1, 10, 20, 30}));
    EXPECT_EQ(RankChartTicks(100), (std::vector<int>{1, 20, 40, 60, 80, 100}));
    EXPECT_EQ(RankChartTicks(250), (std::vector<int>{1, 50, 100, 150, 200, 250}));
}

// The time axis says the day, and the time only where two checks share a
// day; one text for checks of one minute, never the same text twice.
TEST(RankChartTest, TimeLabelsSayTheDayAndTheTimeWhereNeeded)
{
    const auto texts = [](const std::vector<CRankSeries>& series, int count) {
        std::vector<std::string> shown;
        for (const CTimeLabel& label : RankChartTimeLabels(series, count))
            shown.push_back(label.text);
        return shown;
    };
    const auto local = [](Clock::time_point when, const char* format) {
        const std::time_t seconds = Clock::to_time_t(when);
        std::tm tm{};
        localtime_r(&seconds, &tm);
        char text[32];
        std::strftime(text, sizeof text, format, &tm);
        return std::string(text);
    };
    const std::vector<CRankSeries> daily = {{"shoes", {{T0, 3}, {T0 + 24h, 4}, {T0 + 48h, 2}}}};
    EXPECT_EQ(texts(daily, 3), (std::vector<std::string>{local(T0, "%d.%m."), local(T0 + 24h, "%d.%m."),
                                                        local(T0 + 48h, "%d.%m.")}));
    const std::vector<CRankSeries> twiceADay = {{"shoes", {{T0, 3}, {T0 + 6h, 4}, {T0 + 24h, 2}}}};
    EXPECT_EQ(texts(twiceADay, 2),
              (std::vector<std::string>{local(T0, "%d.%m. %H:%M"), local(T0 + 24h, "%d.%m. %H:%M")}));
    const std::vector<CRankSeries> oneMinute = {{"shoes", {{T0, 3}}}, {"boots", {{T0 + 20s, 4}}}};
    const std::vector<CTimeLabel> one = RankChartTimeLabels(oneMinute, 5);
    ASSERT_EQ(one.size(), 1u) << "not the same time twice";
    EXPECT_EQ(one[0].at, 0.5);
    EXPECT_TRUE(RankChartTimeLabels({}, 3).empty());
}

TEST(RankChartTest, SeriesFromStoredRowsLeaveOutAnswersWithoutAPlace)
{
    CHistoryRow stopped = Stored("myshop.example", "boots", 2, 0, 0);
    stopped.strOutcome = "stopped";
    const std::vector<CRankSeries> series = RankSeriesOf({Stored("myshop.example", "boots", 0, 2, 3), stopped,
                                                          Stored("myshop.example", "boots", 3, 0, 0),
                                                          Stored("myshop.example", "shoes", 0, 1, 4)});
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].strKeyword, "boots");
    ASSERT_EQ(series[0].points.size(), 2u);
    EXPECT_EQ(series[0].points[0].overall, 13);
    EXPECT_FALSE(series[0].points[1].overall.has_value());
    EXPECT_EQ(series[1].points[0].overall, 4);
}

TEST(RankChartTest, TheSummaryTellsEachKeywordsLastAndBestPlaceInBothLanguages)
{
    using namespace std::chrono;
    const system_clock::time_point t0{};
    const std::vector<CRankSeries> series = {
        {"red shoes", {{t0, 27}, {t0 + hours(24), 11}, {t0 + hours(48), 14}}},
        {"boots", {{t0, 3}, {t0 + hours(24), std::nullopt}}},
        {"brot", {{t0, std::nullopt}}},
        {"empty", {}},
    };
    EXPECT_EQ(RankChartSummary(series, true), "red shoes: zuletzt Platz 14, bester Platz 11, 3 Messungen; "
                                              "boots: zuletzt nicht gefunden, bester Platz 3, 2 Messungen; "
                                              "brot: zuletzt nicht gefunden, 1 Messung");
    EXPECT_EQ(RankChartSummary(series, false), "red shoes: last place 14, best place 11, 3 checks; "
                                               "boots: last not found, best place 3, 2 checks; "
                                               "brot: last not found, 1 check");
    EXPECT_EQ(RankChartSummary({}, true), "");
}

class HistoryDlgTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        m_path = m_dir + "/data/trevano/history.sqlite";
        ASSERT_NO_FATAL_FAILURE(
            WriteHistory(m_path, {Stored("myshop.example", "red shoes", 0, 3, 7), Stored("myshop.example", "red shoes", 1, 2, 1),
                                  Stored("myshop.example", "boots", 0, 0, 0), Stored("bäcker.example", "brot", 0, 2, 3)}));
    }
    std::string m_path;
};

TEST_F(HistoryDlgTest, ShowsTheChosenDomainAsTableAndChartAndExportsIt)
{
    CHistoryDlg history(nullptr, m_path, "myshop.example", true);
    ASSERT_EQ(history.m_comboDomain->GetCount(), 2u);
    EXPECT_EQ(history.m_comboDomain->GetStringSelection().utf8_string(), "myshop.example");
    ASSERT_EQ(history.m_list->GetItemCount(), 3);
    EXPECT_EQ(history.m_list->GetTextValue(0, 0).utf8_string(), "boots");
    EXPECT_EQ(history.m_list->GetTextValue(2, 2).utf8_string(), "2") << "page of the newest red shoes answer";
    EXPECT_EQ(history.m_list->GetTextValue(2, 4).utf8_string(), "11");
    // What a screen reader reads instead of the picture.
    AtkObject* chart = gtk_widget_get_accessible(static_cast<GtkWidget*>(history.m_chart->GetHandle()));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(atk_object_get_role(chart), ATK_ROLE_CHART);
    EXPECT_STREQ(atk_object_get_name(chart), "Platz im Verlauf");
    EXPECT_NE(std::string(atk_object_get_description(chart)).find("red shoes: zuletzt Platz 11, bester Platz 11, 2 Messungen"),
              std::string::npos)
        << atk_object_get_description(chart);

    const std::string csv = m_dir + "/export.csv";
    ASSERT_TRUE(history.ExportCsv(csv));
    std::ifstream file(csv, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("time;domain;keyword;", 0), 0u) << "German: ';' for its spreadsheets";
    EXPECT_NE(text.find(";myshop.example;red shoes;de;10;found;2;1;11;;de;desktop\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("bäcker"), std::string::npos) << "only the shown domain";

    history.m_comboDomain->SetSelection(0);
    wxCommandEvent choose(wxEVT_CHOICE, history.m_comboDomain->GetId());
    choose.SetEventObject(history.m_comboDomain);
    history.m_comboDomain->ProcessWindowEvent(choose);
    ASSERT_EQ(history.m_list->GetItemCount(), 1);
    EXPECT_EQ(history.m_list->GetTextValue(0, 0).utf8_string(), "brot");
}

// A file damaged inside is set aside by the window's first look at it: the
// window shows the new, empty history and says why, naming where the old
// file went; nothing is said when the window opens again.
TEST_F(HistoryDlgTest, ADamagedFileIsSetAsideAndSaidWhenTheWindowOpens)
{
    WriteJunkOverSecondPage(m_path);
    CModalAnswerer answerer(CModalAnswerer::AnswerBoxesWithOk);
    {
        CHistoryDlg history(nullptr, m_path, "myshop.example", true);
        ASSERT_TRUE(WaitFor([&] { return !answerer.Dialogs().empty(); }, 30s)) << "nothing said";
        EXPECT_EQ(history.m_comboDomain->GetCount(), 0u) << "the new file has no answers";
        EXPECT_EQ(history.m_list->GetItemCount(), 0);
    }
    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir + "/data/trevano"))
        if (entry.path().filename().string().find(".damaged-") != std::string::npos &&
            entry.path().string().find("-wal") == std::string::npos &&
            entry.path().string().find("-shm") == std::string::npos)
            aside.push_back(entry.path().string());
    ASSERT_EQ(aside.size(), 1u);
    ASSERT_EQ(answerer.Dialogs().size(), 1u);
    const std::string& message = answerer.Dialogs()[0].message;
    EXPECT_EQ(message.rfind("Die Verlaufsdatei war beschädigt und wurde beiseitegelegt:", 0), 0u) << message;
    EXPECT_NE(message.find(aside[0]), std::string::npos) << "where the old file went: " << message;

    {
        CHistoryDlg again(nullptr, m_path, "myshop.example", true);
        wxTheApp->ProcessPendingEvents();
        wxYield();
    }
    EXPECT_EQ(answerer.Dialogs().size(), 1u) << "the new file is whole";
}

// The save dialog offers the domain and today's date as the file's name,
// names in its title what the export holds, and the window says where the
// file went.
TEST_F(HistoryDlgTest, AnExportIsNamedByDomainAndDateAndSaidWhenSaved)
{
    CHistoryDlg history(nullptr, m_path, "myshop.example", true);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    EXPECT_EQ(history.ExportFileName(false), std::string("myshop.example-") + date + ".csv");
    EXPECT_EQ(history.ExportFileName(true), std::string("myshop.example-pages-") + date + ".csv");
    EXPECT_EQ(history.ExportTitle(false), "CSV exportieren");
    history.ShowKeyword("red shoes");
    history.ShowSearch(SearchScopeOf("de", true, EDevice::Desktop).Key());
    EXPECT_EQ(history.ExportTitle(false), "CSV exportieren – Deutschland (google.de), Desktop");
    EXPECT_EQ(history.ExportTitle(true), "Ergebnisseiten exportieren – red shoes, Deutschland (google.de), Desktop");

    EXPECT_EQ(history.m_textSaved->GetLabel(), "");
    const std::string csv = m_dir + "/saved.csv";
    ASSERT_TRUE(history.ExportCsv(csv));
    EXPECT_EQ(history.m_textSaved->GetLabel().utf8_string(), "Gespeichert: " + csv);
    history.Show();
    ASSERT_TRUE(WaitFor([&] { return history.m_textSaved->IsShownOnScreen(); }, 30s));
    EXPECT_GT(history.m_textSaved->GetSize().GetWidth(), 100) << "room for the line beside the buttons";
}

TEST_F(HistoryDlgTest, TheMainDialogsButtonOpensItOnTheDomainOfTheBox)
{
    std::vector<std::string> seen;
    CModalAnswerer answerer([&](wxDialog* dialog) {
        if (auto* history = dynamic_cast<CHistoryDlg*>(dialog))
        {
            seen.push_back(history->GetTitle().utf8_string() + ": " +
                           history->m_comboDomain->GetStringSelection().utf8_string());
            return static_cast<int>(wxID_CLOSE);
        }
        return CModalAnswerer::AnswerBoxesWithOk(dialog);
    });
    Open();
    m_dlg->m_editDomain->ChangeValue("  http://bäcker.example ");
    wxCommandEvent click(wxEVT_BUTTON, IDC_HISTORY);
    m_dlg->FindWindow(IDC_HISTORY)->ProcessWindowEvent(click);
    // A second click before the window opens opens no second one.
    m_dlg->FindWindow(IDC_HISTORY)->ProcessWindowEvent(click);
    EXPECT_TRUE(seen.empty()) << "the window opens from the event loop, not inside the click";
    ASSERT_TRUE(WaitFor([&] { return seen.size() == 1; }, std::chrono::seconds(10)));
    m_dlg->m_chkEnglish->SetValue(true);
    m_dlg->ApplyLanguage();
    wxCommandEvent menu(wxEVT_MENU, IDM_HISTORY);
    m_dlg->ProcessWindowEvent(menu);
    ASSERT_TRUE(WaitFor([&] { return seen.size() == 2; }, std::chrono::seconds(10)));
    // The umlaut domain with its ASCII form beside.
    EXPECT_EQ(seen, (std::vector<std::string>{"Verlauf: bäcker.example (xn--bcker-gra.example)",
                                              "History: bäcker.example (xn--bcker-gra.example)"}));
}
// A result page of ten: the given hosts on their places, fillers elsewhere.
CStoredPage PageOf(int page, const std::map<int, std::string>& hosts, std::vector<std::string> features = {})
{
    CStoredPage stored;
    stored.nPage = page;
    stored.features = std::move(features);
    for (int place = 1; place <= 10; ++place)
    {
        const auto named = hosts.find(place);
        const std::string host =
            named != hosts.end() ? named->second : "filler-" + std::to_string(page) + "-" + std::to_string(place) + ".test";
        stored.results.push_back({place, (page - 1) * 10 + place, host, "https://" + host + "/x",
                                  "Title of " + host});
    }
    return stored;
}

// Three runs of "shoes" with pages and a run of "boots" without: the own
// domain 12 -> 4 -> not found (pages 1-2 loaded); rival.example 3 -> 5 ->
// gone; www.other.example only in the last run, at 2.
class HistoryCompetitorsTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        m_path = m_dir + "/data/trevano/history.sqlite";
        CHistoryRow first = Stored("myshop.example", "shoes", 0, 2, 2);
        first.pages = {PageOf(1, {{3, "rival.example"}}, {"adsTop", "peopleAlsoAsk"}),
                       PageOf(2, {{2, "myshop.example"}})};
        CHistoryRow second = Stored("myshop.example", "shoes", 1, 1, 4);
        second.pages = {PageOf(1, {{4, "myshop.example"}, {5, "www.rival.example"}}, {"featuredSnippet"})};
        CHistoryRow third = Stored("myshop.example", "shoes", 2, 0, 0);
        third.pages = {PageOf(1, {{2, "www.other.example"}}), PageOf(2, {})};
        ASSERT_NO_FATAL_FAILURE(WriteHistory(m_path, {first, second, third, Stored("myshop.example", "boots", 0, 1, 1)},
                                             "myshop.example", {"rival.example"}));
    }
    std::string Cell(CHistoryDlg& history, int row, int column)
    {
        return history.m_list->GetTextValue(static_cast<unsigned>(row), static_cast<unsigned>(column)).utf8_string();
    }
    std::string m_path;
};

TEST_F(HistoryCompetitorsTest, OneKeywordShowsTheCompetitorsPlacesAndHowTheyMoved)
{
    CHistoryDlg history(nullptr, m_path, "myshop.example", true);
    const int rival = CHistoryDlg::FIRST_COMPETITOR_COLUMN;
    EXPECT_TRUE(history.m_list->GetColumn(rival)->IsHidden()) << "all keywords: no competitor columns";
    EXPECT_EQ(Cell(history, 2, 5), "8 besser") << "the own change, shoes 12 -> 4";
    EXPECT_EQ(Cell(history, 3, 5), "verloren");

    history.ShowKeyword("shoes");
    EXPECT_EQ(history.m_comboKeyword->GetStringSelection().utf8_string(), "shoes");
    ASSERT_EQ(history.m_list->GetItemCount(), 3);
    EXPECT_FALSE(history.m_list->GetColumn(rival)->IsHidden());
    EXPECT_EQ(history.m_list->GetColumn(rival)->GetTitle().utf8_string(), "rival.example");
    EXPECT_TRUE(history.m_list->GetColumn(rival + 1)->IsHidden());
    EXPECT_EQ(Cell(history, 0, rival), "3");
    EXPECT_EQ(Cell(history, 1, rival), "5 (2 schlechter)") << "www. matches as for the own domain";
    EXPECT_EQ(Cell(history, 2, rival), "nicht unter den ersten 2 durchsuchten Seiten (verloren)");

    // The chart: the own line first and strongest, then the competitor.
    AtkObject* chart = gtk_widget_get_accessible(static_cast<GtkWidget*>(history.m_chart->GetHandle()));
    EXPECT_STREQ(atk_object_get_description(chart),
                 "myshop.example: zuletzt nicht gefunden, bester Platz 4, 3 Messungen; "
                 "rival.example: zuletzt nicht gefunden, bester Platz 3, 3 Messungen");

    // A competitor added now gets its places from the pages kept.
    CModalAnswerer answerer([](wxDialog* dialog) {
        auto* competitors = dynamic_cast<CCompetitorsDlg*>(dialog);
        if (competitors == nullptr)
            return CModalAnswerer::AnswerBoxesWithOk(dialog);
        EXPECT_EQ(competitors->m_edits.size(), 5u);
        EXPECT_EQ(competitors->m_edits[0]->GetValue().utf8_string(), "rival.example");
        competitors->m_edits[2]->ChangeValue("  https://other.example/ ");
        return competitors->GetAffirmativeId();
    });
    ASSERT_TRUE(history.EditCompetitors());
    EXPECT_EQ(history.m_list->GetColumn(rival + 1)->GetTitle().utf8_string(), "other.example");
    EXPECT_EQ(Cell(history, 0, rival + 1), "nicht unter den ersten 2 durchsuchten Seiten");
    EXPECT_EQ(Cell(history, 1, rival + 1), "nicht auf der ersten durchsuchten Seite");
    EXPECT_EQ(Cell(history, 2, rival + 1), "2 (neu)");
    CHistoryStore store(m_path);
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    EXPECT_EQ(store.Competitors("myshop.example"), (std::vector<std::string>{"rival.example", "other.example"}));

    // A run that kept no pages tells nothing of competitors.
    history.ShowKeyword("boots");
    EXPECT_EQ(Cell(history, 0, rival), "–") << "no pages kept for that run";
}

// "Page:" steps through every page a run loaded, so that a competitor on
// another page than the hit's can be seen; a run of one page has nothing to
// step through.
TEST_F(HistoryCompetitorsTest, ThePaneStepsThroughEveryPageTheRunLoaded)
{
    CHistoryDlg history(nullptr, m_path, "myshop.example", false, "shoes");
    history.ShowRun(0); // found on page 2, the rival on page 1
    ASSERT_EQ(history.m_comboRunPage->GetCount(), 2u);
    EXPECT_EQ(history.m_comboRunPage->GetStringSelection().utf8_string(), "2");
    EXPECT_TRUE(history.m_comboRunPage->IsEnabled());
    history.m_comboRunPage->SetSelection(0);
    wxCommandEvent choose(wxEVT_CHOICE, history.m_comboRunPage->GetId());
    choose.SetEventObject(history.m_comboRunPage);
    history.m_comboRunPage->ProcessWindowEvent(choose);
    EXPECT_EQ(history.m_textPage->GetLabel().utf8_string().rfind("Page 1 (shoes, ", 0), 0u)
        << history.m_textPage->GetLabel().utf8_string();
    EXPECT_EQ(history.m_pageList->GetTextValue(2, 1).utf8_string(), "rival.example");
    EXPECT_EQ(history.m_pageList->GetTextValue(2, 3).utf8_string(), "competitor");
    EXPECT_EQ(history.m_textFeatures->GetLabel().utf8_string(), "Also on the page: Ads on top, People also ask");

    history.ShowRun(1); // one page
    EXPECT_EQ(history.m_comboRunPage->GetCount(), 1u);
    EXPECT_FALSE(history.m_comboRunPage->IsEnabled());
    // Named by its label for screen readers.
    AtkObject* choice = gtk_widget_get_accessible(static_cast<GtkWidget*>(history.m_comboRunPage->GetHandle()));
    ASSERT_NE(choice, nullptr);
    EXPECT_STREQ(atk_object_get_name(choice), "Page:");
}

TEST_F(HistoryCompetitorsTest, ARunsResultPageIsListedWithTheOwnAndTheCompetitorsResultsMarked)
{
    CHistoryDlg history(nullptr, m_path, "myshop.example", false, "shoes");
    // The newest run is chosen at first: not found, so its page 1.
    EXPECT_EQ(history.m_list->GetSelectedRow(), 2);
    EXPECT_EQ(history.m_textPage->GetLabel().utf8_string().rfind("Page 1 (shoes, ", 0), 0u)
        << history.m_textPage->GetLabel().utf8_string();
    ASSERT_EQ(history.m_pageList->GetItemCount(), 10);
    EXPECT_EQ(history.m_pageList->GetTextValue(1, 1).utf8_string(), "www.other.example");
    EXPECT_EQ(history.m_pageList->GetTextValue(1, 3).utf8_string(), "") << "not a competitor yet";
    EXPECT_EQ(history.m_textFeatures->GetLabel().utf8_string(), "Also on the page: nothing else");

    // The first run found the domain on page 2: that page is listed.
    history.ShowRun(0);
    EXPECT_EQ(history.m_textPage->GetLabel().utf8_string().rfind("Page 2 (shoes, ", 0), 0u);
    EXPECT_EQ(history.m_pageList->GetTextValue(1, 1).utf8_string(), "myshop.example");
    EXPECT_EQ(history.m_pageList->GetTextValue(1, 2).utf8_string(), "Title of myshop.example");
    EXPECT_EQ(history.m_pageList->GetTextValue(1, 3).utf8_string(), "own domain");
    EXPECT_EQ(history.m_textFeatures->GetLabel().utf8_string(), "Also on the page: nothing else");

    // Selecting a row in the table shows its page.
    history.m_list->SelectRow(1);
    wxDataViewEvent selected(wxEVT_DATAVIEW_SELECTION_CHANGED, history.m_list, history.m_list->RowToItem(1));
    history.m_list->ProcessWindowEvent(selected);
    EXPECT_EQ(history.m_textPage->GetLabel().utf8_string().rfind("Page 1 (shoes, ", 0), 0u);
    EXPECT_EQ(history.m_pageList->GetTextValue(3, 3).utf8_string(), "own domain");
    EXPECT_EQ(history.m_pageList->GetTextValue(4, 1).utf8_string(), "www.rival.example");
    EXPECT_EQ(history.m_pageList->GetTextValue(4, 3).utf8_string(), "competitor");
    EXPECT_EQ(history.m_textFeatures->GetLabel().utf8_string(), "Also on the page: Featured snippet");

    // In the overview a run's page is read when it is chosen.
    history.ShowKeyword("");
    ASSERT_EQ(history.m_list->GetItemCount(), 4);
    history.ShowRun(1); // shoes, the first run (boots comes first)
    EXPECT_EQ(history.m_pageList->GetTextValue(1, 3).utf8_string(), "own domain");
    history.ShowRun(0); // boots: no pages kept
    EXPECT_EQ(history.m_pageList->GetItemCount(), 0);
    EXPECT_EQ(history.m_textPage->GetLabel().utf8_string(), "No result pages are kept for this run.");
}

TEST_F(HistoryCompetitorsTest, TheExportsHoldTheCompetitorsAndThePages)
{
    CHistoryDlg history(nullptr, m_path, "myshop.example", true, "shoes");
    const auto read = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    ASSERT_TRUE(history.ExportCsv(m_dir + "/history.csv"));
    const std::string csv = read(m_dir + "/history.csv");
    EXPECT_EQ(csv.rfind("time;domain;keyword;language;page_limit;outcome;page;position;overall;link;market;device;rival.example\r\n", 0), 0u)
        << csv;
    EXPECT_NE(csv.find(";boots;de;10;found;1;1;1;;de;desktop;\r\n"), std::string::npos) << "every keyword of the domain";
    EXPECT_NE(csv.find(";shoes;de;10;found;1;4;4;;de;desktop;5\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(";shoes;de;10;not_found;;;;;de;desktop;\r\n"), std::string::npos) << csv;

    ASSERT_TRUE(history.ExportPagesCsv(m_dir + "/pages.csv"));
    const std::string pages = read(m_dir + "/pages.csv");
    EXPECT_EQ(pages.rfind("time;domain;keyword;language;page;place;overall;host;title;link;page_features;market;device;who\r\n", 0), 0u);
    EXPECT_NE(pages.find(";shoes;de;1;3;3;rival.example;Title of rival.example;https://rival.example/x;adsTop peopleAlsoAsk;de;desktop;"
                         "competitor\r\n"),
              std::string::npos);
    EXPECT_NE(pages.find(";myshop.example;Title of myshop.example;"), std::string::npos);
    EXPECT_NE(pages.find(";de;desktop;own\r\n"), std::string::npos) << "the own result says so";
    // 2 + 1 + 2 pages of ten results, one line each, and the header.
    EXPECT_EQ(std::count(pages.begin(), pages.end(), '\n'), 51);
}
// Answers of one keyword from three markets and devices, each with its
// own places, in time order: de desktop, at desktop, de mobile, de desktop.
class HistoryMarketsTest : public HistoryCompetitorsTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        m_path = m_dir + "/data/trevano/history.sqlite";
        const auto search = [](CHistoryRow row, const std::string& market, const std::string& device,
                               const std::string& rivalHost) {
            row.strMarket = market;
            row.strDevice = device;
            row.pages = {PageOf(1, {{1, rivalHost}, {row.nPosition > 1 ? row.nPosition : 9, "myshop.example"}})};
            return row;
        };
        ASSERT_NO_FATAL_FAILURE(
            WriteHistory(m_path,
                         {search(Stored("myshop.example", "shoes", 0, 1, 2), "de", "desktop", "rival.example"),
                          search(Stored("myshop.example", "shoes", 1, 1, 7), "at", "desktop", "other.example"),
                          search(Stored("myshop.example", "shoes", 2, 1, 5), "de", "mobile", "rival.example"),
                          search(Stored("myshop.example", "shoes", 3, 1, 3), "de", "desktop", "rival.example")},
                         "myshop.example", {"rival.example"}));
    }
};

TEST_F(HistoryMarketsTest, AnswersCompareOnlyWithThoseOfTheirMarketAndDevice)
{
    CHistoryDlg history(nullptr, m_path, "myshop.example", true);
    // Every market and device, each named in the choice and in the table.
    ASSERT_EQ(history.m_comboSearch->GetCount(), 4u);
    EXPECT_EQ(history.m_comboSearch->GetString(0).utf8_string(), "Alle");
    EXPECT_EQ(history.m_comboSearch->GetString(1).utf8_string(), "Österreich (google.at), Desktop");
    EXPECT_EQ(history.m_comboSearch->GetString(3).utf8_string(), "Deutschland (google.de), Mobil");
    ASSERT_EQ(history.m_list->GetItemCount(), 4);
    EXPECT_EQ(Cell(history, 1, 7), "google.at");
    EXPECT_EQ(Cell(history, 2, 8), "Mobil");
    // Nothing before a market's or device's first answer; the last desktop
    // answer on google.de compares with the first one (2 -> 3), not with
    // the mobile answer just before it.
    EXPECT_EQ(Cell(history, 1, 5), "");
    EXPECT_EQ(Cell(history, 2, 5), "");
    EXPECT_EQ(Cell(history, 3, 5), "1 schlechter");
    // A line per market and device, never one through all of them.
    CHistoryStore store(m_path);
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    const std::vector<CRankSeries> lines = RankSeriesOf(store.Rows(std::string("myshop.example")), true);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].strKeyword, "shoes (google.de, Desktop)");
    EXPECT_EQ(lines[0].points.size(), 2u);
    EXPECT_EQ(lines[2].strKeyword, "shoes (google.de, Mobil)");

    // One keyword: the newest answer's market and device, so that the
    // competitors are compared on one kind of result page.
    history.ShowKeyword("shoes");
    EXPECT_EQ(history.m_comboSearch->GetStringSelection().utf8_string(), "Deutschland (google.de), Desktop");
    ASSERT_EQ(history.m_list->GetItemCount(), 2);
    EXPECT_EQ(Cell(history, 1, 5), "1 schlechter");
    EXPECT_EQ(Cell(history, 1, CHistoryDlg::FIRST_COMPETITOR_COLUMN), "1 (gleich)");

    // The exports hold what the table shows.
    ASSERT_TRUE(history.ExportCsv(m_dir + "/shown.csv"));
    std::ifstream in(m_dir + "/shown.csv");
    std::string header, line;
    std::getline(in, header);
    int count = 0;
    while (std::getline(in, line))
    {
        ++count;
        EXPECT_NE(line.find(";de;desktop;"), std::string::npos) << line;
    }
    EXPECT_EQ(count, 2);

    history.ShowSearch(SearchScopeOf("at", true, EDevice::Desktop).Key());
    ASSERT_EQ(history.m_list->GetItemCount(), 1);
    EXPECT_EQ(Cell(history, 0, CHistoryDlg::FIRST_COMPETITOR_COLUMN), "nicht auf der ersten durchsuchten Seite");
}
} // namespace

namespace
{
// "Markt und Gerät" as the user set it stays when a keyword is chosen, "Alle"
// too; then the chart has the own and each competitor's line per market and
// device, named by them, as the table has their columns.
TEST_F(HistoryMarketsTest, TheUsersChoiceOfMarketStaysAndAllShowsEachMarketsCompetitors)
{
    CHistoryDlg history(nullptr, m_path, "myshop.example", true);
    const auto choose = [&](int index) {
        history.m_comboSearch->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, history.m_comboSearch->GetId());
        event.SetEventObject(history.m_comboSearch);
        history.m_comboSearch->ProcessWindowEvent(event);
    };
    choose(1); // Österreich (google.at), Desktop
    history.ShowKeyword("shoes");
    EXPECT_EQ(history.m_comboSearch->GetStringSelection().utf8_string(), "Österreich (google.at), Desktop");
    EXPECT_EQ(history.m_list->GetItemCount(), 1);

    choose(0); // Alle
    history.ShowKeyword("");
    history.ShowKeyword("shoes");
    EXPECT_EQ(history.m_comboSearch->GetStringSelection().utf8_string(), "Alle") << "not reset by the keyword";
    ASSERT_EQ(history.m_list->GetItemCount(), 4);
    EXPECT_EQ(Cell(history, 0, CHistoryDlg::FIRST_COMPETITOR_COLUMN), "1");
    AtkObject* chart = gtk_widget_get_accessible(static_cast<GtkWidget*>(history.m_chart->GetHandle()));
    ASSERT_NE(chart, nullptr);
    const std::string described = atk_object_get_description(chart);
    for (const char* line : {"myshop.example (google.de, Desktop)", "rival.example (google.de, Desktop)",
                             "rival.example (google.at, Desktop)", "rival.example (google.de, Mobil)"})
        EXPECT_NE(described.find(line), std::string::npos) << line << " in " << described;
}
} // namespace

namespace
{
// Answers under both forms of an umlaut domain are one domain in the window;
// renaming and removing say first what they do, and do nothing on "No".
class HistoryDomainsTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        m_path = m_dir + "/data/trevano/history.sqlite";
        ASSERT_NO_FATAL_FAILURE(WriteHistory(
            m_path,
            {Stored("xn--bcker-gra.example", "brot", 0, 1, 2), Stored("bäcker.example", "brot", 1, 1, 3),
             Stored("bäcker.example", "semmel", 1, 2, 1), Stored("myshop.example", "shoes", 0, 1, 1)},
            "xn--bcker-gra.example", {"rival.example"}));
    }
    std::string m_path;
};

TEST_F(HistoryDomainsTest, BothFormsAreOneDomainThatCanBeRenamedAndRemoved)
{
    int answer = wxID_NO;
    CModalAnswerer answerer([&](wxDialog* dialog) {
        return dynamic_cast<wxMessageDialogBase*>(dialog) != nullptr ? answer : wxID_NONE;
    });
    CHistoryDlg history(nullptr, m_path, "xn--bcker-gra.example", true);
    ASSERT_EQ(history.m_comboDomain->GetCount(), 2u) << "one name a site";
    EXPECT_EQ(history.m_comboDomain->GetStringSelection().utf8_string(), "bäcker.example (xn--bcker-gra.example)");
    EXPECT_EQ(history.m_list->GetItemCount(), 3) << "the answers of both forms";
    {
        CHistoryStore store(m_path);
        std::string error;
        ASSERT_TRUE(store.Open(error)) << error;
        EXPECT_EQ(store.Competitors("bäcker.example"), std::vector<std::string>{"rival.example"});
    }

    ASSERT_TRUE(history.RenameDomain(" http://baecker.example "));
    EXPECT_EQ(history.m_comboDomain->GetStringSelection().utf8_string(), "baecker.example");
    EXPECT_EQ(history.m_list->GetItemCount(), 3);
    EXPECT_TRUE(answerer.Dialogs().empty()) << "a free name asks nothing";

    // Into a name with answers of its own: asked first; "No" leaves both.
    EXPECT_FALSE(history.RenameDomain("myshop.example"));
    ASSERT_EQ(answerer.Dialogs().size(), 1u);
    EXPECT_NE(answerer.Dialogs()[0].message.find("myshop.example hat auch Antworten"), std::string::npos)
        << answerer.Dialogs()[0].message;
    EXPECT_EQ(history.m_comboDomain->GetCount(), 2u);

    // Removing says how many answers go; "No" keeps them, "Yes" removes.
    EXPECT_FALSE(history.RemoveShownDomain());
    ASSERT_EQ(answerer.Dialogs().size(), 2u);
    EXPECT_EQ(answerer.Dialogs()[1].message,
              "baecker.example mit ihren 3 Antworten, deren Ergebnisseiten und ihren Mitbewerbern entfernen?");
    EXPECT_EQ(history.m_comboDomain->GetCount(), 2u);
    answer = wxID_YES;
    ASSERT_TRUE(history.RemoveShownDomain());
    ASSERT_EQ(history.m_comboDomain->GetCount(), 1u);
    EXPECT_EQ(history.m_comboDomain->GetStringSelection().utf8_string(), "myshop.example");
    EXPECT_EQ(history.m_list->GetItemCount(), 1);
    CHistoryStore store(m_path);
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    EXPECT_EQ(store.Domains(), std::vector<std::string>{"myshop.example"});
    EXPECT_TRUE(store.Competitors("baecker.example").empty());
}
} // namespace
