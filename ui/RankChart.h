// A line chart of overall positions over time, one line per keyword (or,
// for one keyword, per domain: the own and its competitors): the
// best place (1) at the top, a search that did not find the domain as a
// cross on the bottom edge and a gap in its line, one that did not look
// where it could stand as a gap alone.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

class wxGraphicsContext;

struct CRankSeries
{
    struct CPoint
    {
        std::chrono::system_clock::time_point when;
        std::optional<int> overall; // none: not found
        // False: the check did not look where the line's domain could stand
        // (a gap in its line, no cross).
        bool bLookedAt = true;
    };
    std::string strKeyword; // the line's name in the legend: a keyword, or a domain
    std::vector<CPoint> points; // in time order
    bool bStrong = false;       // drawn wider than the others (the own domain among competitors)
};

// The places the axis names: 1, then steps of 5, 10, 20, 25, 50... as few
// as keep five or fewer steps up to `worst` (a multiple of ten).
std::vector<int> RankChartTicks(int worst);
// The time axis' texts, from the first check to the last, `count` at most,
// evenly spaced in time (`at`: 0 the first check, 1 the last): the day
// ("18.12."), with the time where two checks fall on one day ("18.12.
// 02:34"); a text the one before has is left out; one text (at 0.5) when
// all are the same.
struct CTimeLabel
{
    double at;
    std::string text;
};
std::vector<CTimeLabel> RankChartTimeLabels(const std::vector<CRankSeries>& series, int count);

// The colour of series n, told apart on screen and in print.
wxColour RankSeriesColour(std::size_t n);

// Draws the chart into the rectangle, with axis texts in German or English.
void DrawRankChart(wxGraphicsContext& gc, const wxRect& rect, const std::vector<CRankSeries>& series, bool german);

// The chart in words, for screen readers: per keyword the last and the best
// place and how many checks, e.g. "shoes: zuletzt Platz 4, bester Platz 2,
// 5 Messungen".
std::string RankChartSummary(const std::vector<CRankSeries>& series, bool german);

// The chart as a control: repaints itself when its data changes.
class CRankChart : public wxWindow
{
public:
    CRankChart(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
    void SetSeries(std::vector<CRankSeries> series, bool german);

private:
    void OnPaint(wxPaintEvent& event);

    std::vector<CRankSeries> m_series;
    bool m_bGerman = true;
};
