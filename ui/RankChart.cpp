/*
 * Turns series of checks into a line chart and, for screen readers, into words. SetSeries stores
 * the data, passes on its summary and asks for a repaint; the paint handler then hands the stored
 * data to DrawRankChart, which keeps nothing between calls and works out legend, scales and labels
 * anew from the rectangle it gets. The tick, time label and colour helpers depend on their
 * arguments alone. The points of a series must be in time order, as lines join neighbours and the
 * summary takes the final one as the latest.
 */
#include "RankChart.h"

#include "AccessibleLink.h"
#include "Texts.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/settings.h>

namespace
{
// Strings here hold UTF-8; the explicit conversion keeps "×" and umlauts right whatever encoding
// the locale has.
wxString U8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

// Pixels around the plot for the axis texts and the legend.
// Room above the plot for the axis' title, so that it never meets the "1".
constexpr double LEFT = 52, RIGHT = 16, TOP = 24, BOTTOM = 40, LEGEND_ROW = 18;
constexpr double MARK = 4; // marker radius
// Distance from the worst place to the bottom edge. A strong mark reaches 5.5 down and a strong
// cross 5.5 up, 11 together, so the two stay apart.
constexpr double NOT_FOUND_GAP = 14;

// Works in the local time zone, so a day is the user's calendar day. The formats used below give
// 12 characters at most; a longer text must still fit the 32 bytes with its NUL, as strftime
// otherwise leaves the buffer's content undefined.
std::string TimeText(std::chrono::system_clock::time_point when, const char* format)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}
} // namespace

// Takes the first step with worst / step at most 5: for 30, 30 / 5 = 6 is too many and 30 / 10 = 3
// fits, giving 1, 10, 20, 30. From 6000 on none fits and the last step, 1000, stays, with more
// ticks.
std::vector<int> RankChartTicks(int worst)
{
    int step = 5;
    for (int each : {5, 10, 20, 25, 50, 100, 200, 250, 500, 1000})
    {
        step = each;
        if (worst / each <= 5)
            break;
    }
    std::vector<int> ticks = {1};
    for (int tick = step; tick <= worst; tick += step)
        ticks.push_back(tick);
    return ticks;
}

std::vector<CTimeLabel> RankChartTimeLabels(const std::vector<CRankSeries>& series, int count)
{
    std::vector<std::chrono::system_clock::time_point> times;
    for (const CRankSeries& line : series)
        for (const CRankSeries::CPoint& point : line.points)
            times.push_back(point.when);
    if (times.empty() || count < 1)
        return {};
    std::sort(times.begin(), times.end());
    // The time only where the day alone would not tell two checks apart.
    bool sameDay = false;
    // Sorting puts the times of one day side by side, so comparing neighbours is enough. Equal
    // times are skipped: series may share the moment of a check, and that alone calls for no clock
    // time.
    for (std::size_t n = 1; n < times.size(); ++n)
        sameDay = sameDay || (times[n] != times[n - 1] && TimeText(times[n], "%Y%m%d") == TimeText(times[n - 1], "%Y%m%d"));
    const char* format = sameDay ? "%d.%m. %H:%M" : "%d.%m.";
    const auto first = times.front(), last = times.back();
    if (TimeText(first, format) == TimeText(last, format) || count == 1)
        return {{0.5, TimeText(first, format)}};
    // With count 5 and two checks, at noon on 18.12. and on 20.12., the steps are 12 hours:
    // "18.12." stands at 0, "19.12." at 0.25, "20.12." at 0.75, and the repeats at 0.5 and 1 are
    // dropped. So the last label may stand before 1.
    std::vector<CTimeLabel> labels;
    const int steps = std::max(count - 1, 1);
    for (int k = 0; k <= steps; ++k)
    {
        // Multiplying before dividing makes k == steps give exactly the last check, with no
        // rounding loss.
        const std::string text = TimeText(first + (last - first) * k / steps, format);
        if (labels.empty() || labels.back().text != text)
            labels.push_back({static_cast<double>(k) / steps, text});
    }
    return labels;
}

// The colours repeat after ten: series 10 looks like series 0.
wxColour RankSeriesColour(std::size_t n)
{
    static const wxColour COLOURS[] = {wxColour(0, 114, 178),  wxColour(213, 94, 0),  wxColour(0, 158, 115),
                                       wxColour(204, 121, 167), wxColour(86, 180, 233), wxColour(230, 159, 0),
                                       wxColour(0, 0, 0),      wxColour(120, 60, 160), wxColour(160, 120, 40),
                                       wxColour(90, 90, 90)};
    return COLOURS[n % (sizeof COLOURS / sizeof COLOURS[0])];
}

void DrawRankChart(wxGraphicsContext& gc, const wxRect& rect, const std::vector<CRankSeries>& series, bool german)
{
    gc.SetBrush(*wxWHITE_BRUSH);
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.DrawRectangle(rect.x, rect.y, rect.width, rect.height);

    const double left = rect.x + LEFT, top = rect.y + TOP;
    const double width = std::max(rect.width - LEFT - RIGHT, 10.0);
    // The legend under the plot in as many columns as its names fit beside
    // the note on "not found": every series in it, however many.
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    gc.SetFont(font, *wxBLACK);
    const std::string note = Text("× = not found", german);
    double noteWidth = 0, textHeight = 0, widest = 0;
    gc.GetTextExtent(U8(note), &noteWidth, &textHeight);
    for (const CRankSeries& line : series)
    {
        double tw = 0;
        gc.GetTextExtent(U8(line.strKeyword), &tw, &textHeight);
        // 20 for the swatch and its gap, 16 as room before the next column.
        widest = std::max(widest, tw + 20 + 16);
    }
    // An empty list is kept away from std::clamp, whose upper limit would be 0, under the lower
    // one of 1. For a width of 400, a note of 84 and a widest entry of 100, 300 / 100 gives 3
    // columns.
    const std::size_t columns =
        series.empty() ? 1
                       : std::clamp<std::size_t>(static_cast<std::size_t>((width - noteWidth - 16) / std::max(widest, 1.0)),
                                                 1, series.size());
    // Rounded up: 7 series in 3 columns take (7 + 2) / 3 = 3 rows, so 54 pixels go from the plot's
    // height.
    const std::size_t rows = (series.size() + columns - 1) / columns;
    const double legend = LEGEND_ROW * static_cast<double>(rows);
    const double height = std::max(rect.height - TOP - BOTTOM - legend, 10.0);
    const double bottom = top + height;

    // Scales: positions 1..worst (at least 10, in steps of ten), time from
    // the first check to the last.
    int worst = 10;
    // Points without a place count for the time range too, as they do in RankChartTimeLabels: its
    // fractions fit x() only while both use the same points.
    std::optional<std::chrono::system_clock::time_point> first, last;
    for (const CRankSeries& line : series)
        for (const CRankSeries::CPoint& point : line.points)
        {
            if (point.overall)
                worst = std::max(worst, *point.overall);
            first = first ? std::min(*first, point.when) : point.when;
            last = last ? std::max(*last, point.when) : point.when;
        }
    // Rounded up: 23 becomes 30, while 30 stays.
    worst = (worst + 9) / 10 * 10;
    // The worst place stands a little above the bottom edge, where the
    // searches that found nothing are marked.
    auto y = [&](int overall) { return top + (overall - 1) * (height - NOT_FOUND_GAP) / std::max(worst - 1, 1); };
    // A single moment has no span to divide by; its points go to the middle, where its lone label
    // at 0.5 stands too.
    auto x = [&](std::chrono::system_clock::time_point when) {
        if (!first || *last == *first)
            return left + width / 2;
        const double span = std::chrono::duration<double>(*last - *first).count();
        return left + std::chrono::duration<double>(when - *first).count() / span * width;
    };

    // Axes with the positions, 1 at the top.
    gc.SetFont(font, *wxBLACK);
    gc.SetPen(wxPen(wxColour(200, 200, 200)));
    for (const int value : RankChartTicks(worst))
    {
        gc.StrokeLine(left, y(value), left + width, y(value));
        const std::string text = std::to_string(value);
        double tw = 0, th = 0;
        gc.GetTextExtent(U8(text), &tw, &th);
        gc.DrawText(U8(text), left - tw - 6, y(value) - th / 2);
    }
    gc.SetPen(wxPen(*wxBLACK));
    gc.StrokeLine(left, top, left, bottom);
    gc.StrokeLine(left, bottom, left + width, bottom);
    const std::string yTitle = Text("Place", german);
    gc.DrawText(U8(yTitle), rect.x + 4, top - TOP + 1);
    if (first)
    {
        // As many texts as fit with room between them, at most five.
        double tw = 0, th = 0;
        // Measured with the longer of the two label forms, since the real texts depend on the
        // count worked out here. For a width of 400 and a text of 70, 400 / 112 gives 3.
        gc.GetTextExtent(U8("00.00. 00:00"), &tw, &th);
        const int fit = std::clamp(static_cast<int>(width / (tw * 1.6)), 1, 5);
        for (const CTimeLabel& label : RankChartTimeLabels(series, fit))
        {
            gc.GetTextExtent(U8(label.text), &tw, &th);
            // Centred under its time, kept inside the plot's width.
            const double at = std::clamp(left + width * label.at - tw / 2, left, left + width - tw);
            gc.DrawText(U8(label.text), at, bottom + 4);
        }
    }

    for (std::size_t n = 0; n < series.size(); ++n)
    {
        const wxColour colour = RankSeriesColour(n);
        const bool strong = series[n].bStrong;
        const double mark = strong ? MARK + 1.5 : MARK;
        // This pen and brush also draw the legend's swatch further down, so they must not change
        // before it.
        gc.SetPen(wxPen(colour, strong ? 4 : 2));
        gc.SetBrush(wxBrush(colour));
        // Lines join neighbouring checks that found the domain. One path
        // each for the lines, the marks and the crosses: a year of daily
        // checks is drawn in three calls, not a thousand.
        const auto& points = series[n].points;
        wxGraphicsPath lines = gc.CreatePath();
        wxGraphicsPath marks = gc.CreatePath();
        wxGraphicsPath crosses = gc.CreatePath();
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            const double px = x(points[i].when);
            if (points[i].overall)
            {
                const double py = y(*points[i].overall);
                // For places 4, none, 6, 5 the line starts at 4, breaks, starts again at 6 and
                // runs to 5. A place without neighbours still shows by its mark.
                if (i > 0 && points[i - 1].overall)
                    lines.AddLineToPoint(px, py);
                else
                    lines.MoveToPoint(px, py);
                marks.AddCircle(px, py, mark);
            }
            else if (points[i].bLookedAt)
            {
                // Reached only without a place. If the check did not look either, nothing is drawn
                // and just the gap remains.
                crosses.MoveToPoint(px - mark, bottom - mark);
                crosses.AddLineToPoint(px + mark, bottom + mark);
                crosses.MoveToPoint(px - mark, bottom + mark);
                crosses.AddLineToPoint(px + mark, bottom - mark);
            }
        }
        // The lines are stroked only, as filling would turn the open path into an area. The marks
        // follow so that they lie on top.
        gc.StrokePath(lines);
        gc.FillPath(marks);
        gc.StrokePath(crosses);
        // Legend: a swatch and the name, row by row.
        const double ly = bottom + BOTTOM - 12 + LEGEND_ROW * static_cast<double>(n / columns);
        const double lx = left + widest * static_cast<double>(n % columns);
        gc.DrawRectangle(lx, ly + (strong ? 1 : 3), 14, strong ? 12 : 8);
        gc.SetFont(font, *wxBLACK);
        gc.DrawText(U8(series[n].strKeyword), lx + 20, ly);
    }
    if (!series.empty())
    {
        gc.SetFont(font, wxColour(90, 90, 90));
        // Right-aligned in the first legend row, in the width that was set aside for it when the
        // columns were counted.
        gc.DrawText(U8(note), left + width - noteWidth, bottom + BOTTOM - 12);
    }
}

// The scales depend on the window's size, so a resize must repaint all of it and not just the
// uncovered strip.
CRankChart::CRankChart(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxFULL_REPAINT_ON_RESIZE | wxBORDER_SIMPLE)
{
    // Needed by wxAutoBufferedPaintDC; the background is then not erased beforehand, so the paint
    // handler has to cover the whole client area, which the chart's white rectangle does.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CRankChart::OnPaint, this);
}

// Places 4, 2 and then a search that found nothing read "last not found, best place 2, 3 checks"
// in English. A series where no check looked is left out, so the result can be empty.
std::string RankChartSummary(const std::vector<CRankSeries>& series, bool german)
{
    std::string summary;
    for (const CRankSeries& line : series)
    {
        // What the checks that looked tell.
        std::vector<CRankSeries::CPoint> looked;
        for (const CRankSeries::CPoint& point : line.points)
            if (point.bLookedAt)
                looked.push_back(point);
        if (looked.empty())
            continue;
        std::optional<int> best;
        for (const CRankSeries::CPoint& point : looked)
            if (point.overall && (!best || *point.overall < *best))
                best = point.overall;
        const std::optional<int>& last = looked.back().overall;
        if (!summary.empty())
            summary += "; ";
        summary += line.strKeyword + ": ";
        if (last)
            summary += Text("last place {0}", german, {std::to_string(*last)});
        else
            summary += Text("last not found", german);
        if (best)
            summary += Text(", best place {0}", german, {std::to_string(*best)});
        const std::size_t checks = looked.size();
        summary += PluralText(", {0} check", ", {0} checks", static_cast<long>(checks), german, {std::to_string(checks)});
    }
    return summary;
}

void CRankChart::SetSeries(std::vector<CRankSeries> series, bool german)
{
    // The parameter is moved from here, so the summary below must read m_series.
    m_series = std::move(series);
    m_bGerman = german;
    // A screen reader cannot see the picture: it reads the same in words.
    DescribeChartForTools(this, Text("Place over time", german), RankChartSummary(m_series, german));
    Refresh();
}

void CRankChart::OnPaint(wxPaintEvent&)
{
    // This kind of DC may only be created while a paint event is handled, and it copies its buffer
    // to the screen when destroyed. The graphics context is declared after it so that it is
    // destroyed first, with its drawing finished.
    wxAutoBufferedPaintDC dc(this);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (gc)
        DrawRankChart(*gc, wxRect(GetClientSize()), m_series, m_bGerman);
}
