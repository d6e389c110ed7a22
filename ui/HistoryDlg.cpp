/*
 * Shows a domain's stored answers as a table, a rank chart and the result page of a chosen run,
 * and lets the user export, rename or remove them. A choice flows downwards: FillDomains calls
 * ShowDomain, which resets the filters; ShowKeyword and ShowSearch narrow them; LoadRows then
 * reads m_rows and m_places anew, and Refill draws them and calls ShowRun. The two lists are
 * matched by index, so they are filtered together. Methods that need the file open a store of
 * their own by m_strPath.
 */
#include "HistoryDlg.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "AccessibleLink.h"
#include "RunHistory.h"
#include "DomainMatch.h"
#include "HistoryCsv.h"
#include "MessageBox.h"
#include "RankComparison.h"
#include "SearchRun.h"
#include "Texts.h"

namespace
{
// The window's texts are UTF-8 in std::string until they reach a control; utf8_string() is the way
// back.
wxString U8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

// The local date and time of a stored answer.
std::string LocalTime(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // localtime_r fills our own tm, so another thread asking for the time cannot change it before
    // it is printed.
    localtime_r(&seconds, &local);
    char text[32];
    // Day, month, year in any language of the window. A four-digit year makes 16 characters, which
    // leaves room in the 32.
    std::strftime(text, sizeof text, "%d.%m.%Y %H:%M", &local);
    return text;
}

// Zero and negative values show as a dash: 3 gives "3", 0 gives "–".
std::string Number(int value)
{
    return value > 0 ? std::to_string(value) : std::string("–");
}

// A stored outcome as the window names it.
std::string OutcomeText(const std::string& outcome, bool german)
{
    struct CName
    {
        const char* stored;
        const char* text;
    };
    // The table holds keys, not finished texts; Text translates the matching one at the call, so
    // one static table serves both languages.
    static const CName NAMES[] = {
        {"found", TEXT_MARK("found")},
        {"not_found", TEXT_MARK("not found")},
        {"no_entry", TEXT_MARK("no entry")},
        {"user_absent", TEXT_MARK("not confirmed")},
        {"stopped", TEXT_MARK("stopped")},
        {"offline", TEXT_MARK("offline")},
        {"load_failed", TEXT_MARK("not loaded")},
        {"failed", TEXT_MARK("failed")},
    };
    for (const CName& name : NAMES)
        if (outcome == name.stored)
            return Text(name.text, german);
    // An outcome the table does not know is shown as it is stored rather than as an empty cell.
    return outcome;
}

// The answers table's own columns, each with how its cell is made from a
// stored answer and the change since the answer before; the competitors'
// columns follow them.
struct CAnswerColumn
{
    const char* title; // its key in the texts' catalogue; null: `plain`
    const char* plain; // a title that is the same in every language
    int width;
    wxAlignment align;
    // `change` is handed in because a row alone does not know the answer before it; Refill works
    // it out.
    std::string (*cell)(const CHistoryRow& row, const std::string& change, bool german);
};

// The order here is the order on screen: the constructor adds the columns by going through this
// table, and Refill makes the cells by going through it again. Each entry sets exactly one of
// `title` and `plain`. The cell makers capture nothing, which is what lets them be plain function
// pointers.
const CAnswerColumn ANSWER_COLUMNS[] = {
    {TEXT_MARK("Keyword"), nullptr, 130, wxALIGN_LEFT,
     [](const CHistoryRow& row, const std::string&, bool) { return row.strKeyword; }},
    {TEXT_MARK("Date"), nullptr, 125, wxALIGN_LEFT,
     [](const CHistoryRow& row, const std::string&, bool) { return LocalTime(row.when); }},
    {TEXT_MARK("Page"), nullptr, 50, wxALIGN_RIGHT,
     [](const CHistoryRow& row, const std::string&, bool) { return Number(row.nPage); }},
    {nullptr, "Position", 70, wxALIGN_RIGHT,
     [](const CHistoryRow& row, const std::string&, bool) { return Number(row.nPosition); }},
    {TEXT_MARK("Overall"), nullptr, 112, wxALIGN_RIGHT,
     [](const CHistoryRow& row, const std::string&, bool) { return Number(row.nOverall); }},
    {TEXT_MARK("Change"), nullptr, 95, wxALIGN_LEFT,
     [](const CHistoryRow&, const std::string& change, bool) { return change; }},
    {TEXT_MARK("Outcome"), nullptr, 110, wxALIGN_LEFT,
     [](const CHistoryRow& row, const std::string&, bool german) { return OutcomeText(row.strOutcome, german); }},
    {TEXT_MARK("Market"), nullptr, 110, wxALIGN_LEFT,
     [](const CHistoryRow& row, const std::string&, bool) { return MarketShortName(row.strMarket); }},
    {TEXT_MARK("Device"), nullptr, 70, wxALIGN_LEFT,
     [](const CHistoryRow& row, const std::string&, bool german) { return DeviceName(row.strDevice, german); }},
};
// Refill reaches a competitor's column by FIRST_COMPETITOR_COLUMN + n. With the nine columns above
// the constant has to be 9; if it fell behind, Refill would retitle or hide one of the answers'
// own columns.
static_assert(std::size(ANSWER_COLUMNS) == CHistoryDlg::FIRST_COMPETITOR_COLUMN,
              "the competitors' columns follow the answers' own");

// Not the stock buttons: GTK would label them in its own language.
constexpr int ID_CLOSE_HISTORY = wxID_HIGHEST + 1;
constexpr int ID_EXPORT_PAGES = wxID_HIGHEST + 2;
constexpr int ID_COMPETITORS = wxID_HIGHEST + 3;
constexpr int ID_RENAME_DOMAIN = wxID_HIGHEST + 4;
constexpr int ID_REMOVE_DOMAIN = wxID_HIGHEST + 5;
constexpr int ID_OK_COMPETITORS = wxID_HIGHEST + 4;
constexpr int ID_CANCEL_COMPETITORS = wxID_HIGHEST + 5;

// The page list's rows of the own domain and of competitors stand out.
class CMarkedRows : public wxDataViewListStore
{
public:
    std::vector<int> marks; // per row: 0 none, 1 own, 2 competitor

    // The column is ignored, so a whole row looks the same. A row number beyond `marks` counts as
    // 0 instead of reading past the end, and returning false leaves the list's normal look.
    bool GetAttrByRow(unsigned int row, unsigned int, wxDataViewItemAttr& attr) const override
    {
        const int mark = row < marks.size() ? marks[row] : 0;
        if (mark == 0)
            return false;
        attr.SetBold(mark == 1);
        attr.SetBackgroundColour(mark == 1 ? wxColour(255, 236, 160) : wxColour(222, 235, 250));
        return true;
    }
};

// The place a row's answer gives a competitor, and whether it is known.
std::optional<int> KnownPlace(const CCompetitorPlace& place)
{
    // Pages kept without the competitor on them (nOverall 0) give no place, just as no kept pages
    // do. Callers that must tell the two apart look at bPagesKept themselves. An nOverall of 14 on
    // kept pages gives 14.
    if (!place.bPagesKept || place.nOverall == 0)
        return std::nullopt;
    return place.nOverall;
}
} // namespace

// Makes the chart's lines for the view of all keywords. The first pass finds out whether names
// need a market and device, the second sorts the answers into lines, which stand in the order of
// their first answer.
std::vector<CRankSeries> RankSeriesOf(const std::vector<CHistoryRow>& rows, bool german)
{
    // A line per keyword; per market and device too where the rows hold
    // several, since places of different pages make no line.
    std::set<std::string> searches;
    for (const CHistoryRow& row : rows)
        searches.insert(SearchKeyOf(row));
    // Must be known before the first line is named: one kind of search gives "shoes", two give
    // "shoes (market, device)" for each line.
    const bool several = searches.size() > 1;
    std::vector<CRankSeries> series;
    // Holds indexes, not pointers, because `series` may move its elements when it grows.
    std::map<std::string, std::size_t> lineOf;
    for (const CHistoryRow& row : rows)
    {
        // Answers that say nothing of the place (stopped, failed) are left out.
        if (!TellsPlace(row))
            continue;
        // The name is also the key of the line: rows that come to the same name share one line.
        const std::string name =
            several ? row.strKeyword + " (" + MarketShortName(row.strMarket) + ", " + DeviceName(row.strDevice, german) + ")"
                    : row.strKeyword;
        const auto line = lineOf.find(name);
        if (line == lineOf.end())
        {
            // Taken before the push_back, so it is the new line's own index: with two lines there,
            // the third gets 2.
            lineOf[name] = series.size();
            series.push_back(CRankSeries{name, {}});
        }
        // Points are added in the order of `rows`; nothing is sorted here, so the rows have to
        // come in order of time.
        series[lineOf[name]].points.push_back(CRankSeries::CPoint{row.when, OwnPlaceOf(row)});
    }
    return series;
}

// Makes the lines for one keyword: the own domain's first, then one per competitor in the order of
// `competitors`, even if it has no points. places[r] belongs to rows[r], and places[r].places[n]
// to competitors[n], so both lists must have been filtered alike.
std::vector<CRankSeries> CompetitorSeriesOf(const std::vector<CHistoryRow>& rows,
                                            const std::vector<CAnswerCompetitors>& places, const std::string& domain,
                                            const std::vector<std::string>& competitors)
{
    std::vector<CRankSeries> series;
    // The third value is set for this line alone and sets it apart from the competitors' lines.
    CRankSeries own{domain, {}, true};
    for (const CHistoryRow& row : rows)
        if (TellsPlace(row))
            own.points.push_back({row.when, OwnPlaceOf(row)});
    series.push_back(std::move(own));
    for (std::size_t n = 0; n < competitors.size(); ++n)
    {
        // A competitor missing on kept pages still adds a point, one without a place; a run
        // without kept pages adds none. The loop ends at the shorter of the two lists, so an empty
        // `places` makes an empty line.
        CRankSeries line{competitors[n], {}};
        // Only runs that kept their pages say where a competitor stood.
        for (std::size_t r = 0; r < rows.size() && r < places.size(); ++r)
            if (n < places[r].places.size() && places[r].places[n].bPagesKept)
                line.points.push_back(
                    {rows[r].when, KnownPlace(places[r].places[n]), !places[r].places[n].bNotLookedAt});
        series.push_back(std::move(line));
    }
    return series;
}

// Makes a label and a field for each of the MAX_COMPETITORS places, filled from `competitors` in
// order, the rest empty. Nothing is stored here: the caller asks Competitors() after OK.
CCompetitorsDlg::CCompetitorsDlg(wxWindow* parent, const std::string& domain,
                                 const std::vector<std::string>& competitors, bool german)
    : wxDialog(parent, wxID_ANY, U8(Text("Competitors", german)))
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY,
                              U8(Text("Competitors of {0} (up to five domains):", german, {domain}))),
             0, wxALL, 10);
    auto* grid = new wxFlexGridSizer(2, FromDIP(wxSize(8, 6)));
    // Extra width goes to the fields, not to their labels.
    grid->AddGrowableCol(1);
    for (int n = 0; n < CHistoryStore::MAX_COMPETITORS; ++n)
    {
        auto* label = new wxStaticText(this, wxID_ANY,
                                       U8(Text("Competitor {0}:", german, {std::to_string(n + 1)})));
        auto* edit = new wxTextCtrl(this, wxID_ANY,
                                    n < static_cast<int>(competitors.size()) ? U8(competitors[static_cast<std::size_t>(n)])
                                                                             : wxString(),
                                    wxDefaultPosition, FromDIP(wxSize(260, -1)));
        LabelForTools(label, edit);
        grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(edit, 1, wxEXPAND);
        // The dialog owns the fields as its child windows; the pointers here only keep their order
        // for Competitors().
        m_edits.push_back(edit);
    }
    top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, ID_OK_COMPETITORS, "OK"), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, ID_CANCEL_COMPETITORS, U8(Text("Cancel", german))));
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    // With these two ids wxDialog closes by itself on either button, and Esc counts as Cancel, so
    // no handlers are bound. EditCompetitors compares the result with the affirmative id, as
    // wxID_OK would not match.
    SetAffirmativeId(ID_OK_COMPETITORS);
    SetEscapeId(ID_CANCEL_COMPETITORS);
    CentreOnParent();
}

// Each field goes through CleanCompetitor, and those that end up empty are dropped, so later ones
// move up: the fields a, empty, b give a, b.
std::vector<std::string> CCompetitorsDlg::Competitors() const
{
    std::vector<std::string> competitors;
    for (const wxTextCtrl* edit : m_edits)
    {
        const std::string competitor = CleanCompetitor(edit->GetValue().utf8_string());
        if (!competitor.empty())
            competitors.push_back(competitor);
    }
    return competitors;
}

// Works in a fixed order: make the controls, read the domains from the file, fill the window, then
// bind the handlers. The filling goes all the way down to ShowRun, so every control has to exist
// by then.
CHistoryDlg::CHistoryDlg(wxWindow* parent, const std::string& historyPath, const std::string& domain, bool german,
                         const std::string& keyword)
    : wxDialog(parent, wxID_ANY, U8(Text("History", german)), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
    , m_strPath(historyPath)
    , m_bGerman(german)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* domainLabel = new wxStaticText(this, wxID_ANY, "Domain:");
    row->Add(domainLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_comboDomain = new wxChoice(this, wxID_ANY);
    LabelForTools(domainLabel, m_comboDomain);
    row->Add(m_comboDomain, 1, wxRIGHT, 16);
    auto* keywordLabel = new wxStaticText(this, wxID_ANY, U8(Text("Keyword:", german)));
    row->Add(keywordLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_comboKeyword = new wxChoice(this, wxID_ANY);
    LabelForTools(keywordLabel, m_comboKeyword);
    row->Add(m_comboKeyword, 1, wxRIGHT, 16);
    auto* searchLabel = new wxStaticText(this, wxID_ANY, U8(Text("Market and device:", german)));
    row->Add(searchLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_comboSearch = new wxChoice(this, wxID_ANY);
    LabelForTools(searchLabel, m_comboSearch);
    row->Add(m_comboSearch, 1, wxRIGHT, 16);
    m_btnCompetitors = new wxButton(this, ID_COMPETITORS, U8(Text("Competitors...", german)));
    row->Add(m_btnCompetitors, 0);
    top->Add(row, 0, wxEXPAND | wxALL, 10);

    // GTK's own tree view: a screen reader reads it as a table with its
    // column headers, which a self-drawn list would not offer.
    m_list = new wxDataViewListCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(1010, 190)),
                                    wxDV_SINGLE | wxDV_ROW_LINES);
    // Serves both lists, hence the list as a parameter. The column is returned so that the caller
    // can hide it; inert cells cannot be edited.
    const auto column = [](wxDataViewListCtrl* list, const std::string& title, int width, wxAlignment align) {
        return list->AppendTextColumn(U8(title), wxDATAVIEW_CELL_INERT, list->FromDIP(width), align);
    };
    for (const CAnswerColumn& answer : ANSWER_COLUMNS)
        column(m_list, answer.title != nullptr ? Text(answer.title, german) : answer.plain, answer.width, answer.align);
    // Named and shown when a keyword with competitors is shown.
    for (int n = 0; n < CHistoryStore::MAX_COMPETITORS; ++n)
        column(m_list, "", 150, wxALIGN_LEFT)->SetHidden(true);
    top->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    m_chart = new CRankChart(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(470, 330)));
    // Named for screen readers even while no domain has answers.
    m_chart->SetSeries({}, german);
    middle->Add(m_chart, 1, wxEXPAND | wxRIGHT, 10);
    auto* pageColumn = new wxBoxSizer(wxVERTICAL);
    auto* pageRow = new wxBoxSizer(wxHORIZONTAL);
    // ShowRun changes this text often. The label keeps its size and cuts long text with an
    // ellipsis, so a long keyword cannot push the page choice beside it away.
    m_textPage = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                  wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    pageRow->Add(m_textPage, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    auto* runPageLabel = new wxStaticText(this, wxID_ANY, U8(Text("Page:", german)));
    pageRow->Add(runPageLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_comboRunPage = new wxChoice(this, wxID_ANY);
    LabelForTools(runPageLabel, m_comboRunPage);
    pageRow->Add(m_comboRunPage, 0);
    pageColumn->Add(pageRow, 0, wxEXPAND | wxBOTTOM, 4);
    m_pageList = new wxDataViewListCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(530, 260)),
                                        wxDV_SINGLE | wxDV_ROW_LINES);
    // Its own model, which marks the rows of the own domain and the
    // competitors; before the columns, which go into the model.
    m_pageList->AssociateModel(new CMarkedRows);
    // AssociateModel took a reference of its own; giving up the one from `new` leaves the list as
    // the only owner. ShowRun casts the list's model back to CMarkedRows and depends on it being
    // this one.
    m_pageList->GetModel()->DecRef();
    column(m_pageList, Text("Place", german), 50, wxALIGN_RIGHT);
    column(m_pageList, "Host", 165, wxALIGN_LEFT);
    column(m_pageList, Text("Title", german), 200, wxALIGN_LEFT);
    column(m_pageList, Text("Who", german), 115, wxALIGN_LEFT);
    pageColumn->Add(m_pageList, 1, wxEXPAND);
    m_textFeatures = new wxStaticText(this, wxID_ANY, wxString());
    pageColumn->Add(m_textFeatures, 0, wxEXPAND | wxTOP, 4);
    middle->Add(pageColumn, 1, wxEXPAND);
    top->Add(middle, 2, wxEXPAND | wxALL, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* exportButton = new wxButton(this, wxID_SAVE, U8(Text("Export CSV...", german)));
    buttons->Add(exportButton, 0, wxRIGHT, 8);
    auto* pagesButton = new wxButton(this, ID_EXPORT_PAGES, U8(Text("Result pages...", german)));
    buttons->Add(pagesButton, 0, wxRIGHT, 8);
    m_btnRename = new wxButton(this, ID_RENAME_DOMAIN, U8(Text("Rename domain...", german)));
    buttons->Add(m_btnRename, 0, wxRIGHT, 8);
    m_btnRemove = new wxButton(this, ID_REMOVE_DOMAIN, U8(Text("Remove domain...", german)));
    buttons->Add(m_btnRemove, 0, wxRIGHT, 8);
    // A long path is shortened in the middle, so its start and the file name stay readable;
    // TellSaved puts the whole of it in the tooltip.
    m_textSaved = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
    buttons->Add(m_textSaved, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    buttons->Add(new wxButton(this, ID_CLOSE_HISTORY, U8(Text("Close", german))));
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    // Esc and the close box act as the Close button, whose handler below ends the dialog.
    SetEscapeId(ID_CLOSE_HISTORY);

    CHistoryStore store(m_strPath);
    std::string error, aside;
    if (store.Open(error, &aside))
    {
        // One name a site: answers of older versions under an umlaut
        // domain's ACE form join those under its Unicode form.
        MergeDomainForms(store);
        // Read after the merge, or a domain could still be listed under both of its forms.
        m_domains = store.Domains();
    }
    // A damaged file is set aside by this first look at it: the window
    // shows the new, empty one, and says why, once it is on the screen.
    if (!aside.empty() || !store.IsOpen())
    {
        // A file set aside is told first, whether or not the new one could be opened; the plain
        // read error is left for when nothing was set aside.
        const std::string text =
            !aside.empty()
                ? Text("The history file was damaged and has been set aside:\n\n{0}\n\n"
                       "New results are stored in a new history file.",
                       german, {DamagedFileText(aside)})
                : Text("The history could not be read:\n\n{0}", german, {m_strPath + ": " + error});
        // The text is captured by value, since the constructor's locals are gone when the event
        // loop gets to this.
        CallAfter([this, text] { ShowMessageBox(this, text, "Trevano", wxOK | wxICON_WARNING); });
    }
    // Brought to the Unicode form first, because that is how the merged names stand in m_domains;
    // an ACE name would not be found there and the first domain would be shown instead.
    FillDomains(UnicodeDomain(domain), keyword);

    m_comboDomain->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        const int index = m_comboDomain->GetSelection();
        if (index != wxNOT_FOUND)
            ShowDomain(m_domains[static_cast<std::size_t>(index)]);
    });
    // Entry 0 is "All keywords", so entry 3 is m_keywords[2]. Entry 0 and no selection (-1) both
    // give the empty keyword, which stands for all.
    m_comboKeyword->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        const int index = m_comboKeyword->GetSelection();
        ShowKeyword(index > 0 ? m_keywords[static_cast<std::size_t>(index - 1)] : std::string());
    });
    // Nothing here takes m_bSearchChosen back: after one choice by the user, ShowKeyword no longer
    // picks a market and device by itself, in other domains neither.
    m_comboSearch->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        const int index = m_comboSearch->GetSelection();
        // The user's choice, "Alle" too, stays as the keywords change.
        m_bSearchChosen = true;
        ShowSearch(index > 0 ? m_searches[static_cast<std::size_t>(index - 1)] : std::string());
    });
    // The row number is also the index in m_rows, as Refill appends one line per row in the same
    // order and the columns offer no sorting. No selection gives -1, which ShowRun takes as no
    // run.
    m_list->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent&) { ShowRun(m_list->GetSelectedRow()); });
    m_comboRunPage->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        const int index = m_comboRunPage->GetSelection();
        // m_nShownRun is whatever index ShowRun was given last, -1 included, so it is checked
        // before it is used on m_rows.
        if (index == wxNOT_FOUND || m_nShownRun < 0 || m_nShownRun >= static_cast<int>(m_rows.size()))
            return;
        // ShowRun filled the choice in the order of the row's pages, so PageNumbersOf has to give
        // the same order for the index to fit. Index and numbers are copied out first, because
        // ShowRun empties the choice.
        const std::vector<int> pages = PageNumbersOf(m_rows[static_cast<std::size_t>(m_nShownRun)]);
        if (static_cast<std::size_t>(index) < pages.size())
            ShowRun(m_nShownRun, pages[static_cast<std::size_t>(index)]);
    });
    // The buttons that open a further window go through Later; Close opens none and ends the
    // dialog directly.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Later([this] { EditCompetitors(); }); }, ID_COMPETITORS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Later([this] { AskRenameDomain(); }); }, ID_RENAME_DOMAIN);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Later([this] { AskRemoveDomain(); }); }, ID_REMOVE_DOMAIN);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Later([this] { OnExport(false); }); }, wxID_SAVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Later([this] { OnExport(true); }); }, ID_EXPORT_PAGES);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CLOSE); }, ID_CLOSE_HISTORY);
    CentreOnParent();
}

void CHistoryDlg::Later(std::function<void()> open)
{
    // Not inside the click: a screen reader's "click" arrives within its
    // request, and a modal window's event loop would keep the tool from
    // reading anything until it closes. One at a time.
    if (m_bOpening)
        return;
    m_bOpening = true;
    // `open` is moved into the lambda, as the caller's own is gone by the time it runs. The flag
    // falls only once the modal window has closed, so clicks that arrive meanwhile are dropped,
    // not queued.
    CallAfter([this, open = std::move(open)] {
        open();
        m_bOpening = false;
    });
}

// Fills the domain choice from m_domains, which the caller has set before, and shows `domain`. A
// name that is not among them, such as the empty one after a removal, gives way to the first. With
// no domains at all the window is emptied and the buttons that need one are disabled.
void CHistoryDlg::FillDomains(const std::string& domain, const std::string& keyword)
{
    m_comboDomain->Clear();
    for (const std::string& name : m_domains)
    {
        // The ASCII form beside, where it differs: what a browser shows.
        const std::string ace = AceDomainBeside(name);
        m_comboDomain->Append(U8(ace.empty() ? name : name + " (" + ace + ")"));
    }
    const auto chosen = std::find(m_domains.begin(), m_domains.end(), domain);
    if (!m_domains.empty())
    {
        const int index = chosen != m_domains.end() ? static_cast<int>(chosen - m_domains.begin()) : 0;
        m_comboDomain->SetSelection(index);
        ShowDomain(m_domains[static_cast<std::size_t>(index)]);
        // Only after ShowDomain, which fills m_keywords and clears the chosen keyword; the other
        // way round the keyword would be lost again.
        if (!keyword.empty())
            ShowKeyword(keyword);
    }
    else
    {
        // ShowDomain does not run in this branch, so what the last domain left behind is cleared
        // here, as after removing the only one.
        m_rows.clear();
        m_places.clear();
        m_list->DeleteAllItems();
        m_comboKeyword->Clear();
        m_comboSearch->Clear();
        m_chart->SetSeries({}, m_bGerman);
        ShowRun(-1);
    }
    // Runs at every fill, so the buttons follow m_domains both ways. The two export buttons have
    // no member and are found by their ids.
    for (wxWindow* control : {FindWindow(wxID_SAVE), FindWindow(ID_EXPORT_PAGES), static_cast<wxWindow*>(m_btnCompetitors),
                              static_cast<wxWindow*>(m_btnRename), static_cast<wxWindow*>(m_btnRemove)})
        control->Enable(!m_domains.empty());
}

// Compares the typed name in its Unicode form, so the shown domain typed in its ACE form counts as
// no change. False stands for nothing to do, a question answered with No, and a failure alike;
// failures have already been told to the user.
bool CHistoryDlg::RenameDomain(const std::string& typed)
{
    const std::string from = ShownDomain();
    const std::string to = UnicodeDomain(CleanDomain(typed));
    if (from.empty() || to.empty() || to == from)
        return false;
    CHistoryStore store(m_strPath);
    if (!OpenOrTell(store))
        return false;
    // Answers already under the new name stay beside the renamed ones: say so first.
    if (std::find(m_domains.begin(), m_domains.end(), to) != m_domains.end() &&
        ShowMessageBox(this, Text("{0} has answers too; the answers of both are kept under {0}.", m_bGerman, {to}),
                       "Trevano", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) != wxYES)
        return false;
    std::string error;
    if (!store.RenameDomain(from, to, error))
    {
        ShowMessageBox(this, Text("The domain could not be renamed:\n\n{0}", m_bGerman, {error}), "Trevano",
                       wxOK | wxICON_ERROR);
        return false;
    }
    // Reached only after success; on a failure the window goes on showing what it had.
    m_domains = store.Domains();
    // Shows the domain under its new name, with all keywords; the filters of before are reset by
    // ShowDomain.
    FillDomains(to, std::string());
    return true;
}

// Removes the shown domain after a question whose default answer is No. True only when the domain
// has been removed.
bool CHistoryDlg::RemoveShownDomain()
{
    const std::string domain = ShownDomain();
    if (domain.empty())
        return false;
    CHistoryStore store(m_strPath);
    if (!OpenOrTell(store))
        return false;
    // Asked of the store, not taken from m_rows, which may be narrowed to one keyword or market
    // while the removal takes in the whole domain.
    const std::size_t count = store.AnswerCount(domain);
    if (ShowMessageBox(this,
                       PluralText("Remove {0} with its {1} answer, its result pages and its competitors?",
                                  "Remove {0} with its {1} answers, their result pages and its competitors?",
                                  static_cast<long>(count), m_bGerman, {domain, std::to_string(count)}),
                       "Trevano", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) != wxYES)
        return false;
    std::size_t removed = 0;
    std::string error;
    if (!store.RemoveDomain(domain, removed, error))
    {
        ShowMessageBox(this, Text("The domain could not be removed:\n\n{0}", m_bGerman, {error}), "Trevano",
                       wxOK | wxICON_ERROR);
        return false;
    }
    m_domains = store.Domains();
    // The empty name matches no domain, so the first of those left is shown, or the empty window
    // when none is.
    FillDomains(std::string(), std::string());
    return true;
}

// The box starts with the present name, so OK without a change ends at the to == from check in
// RenameDomain.
void CHistoryDlg::AskRenameDomain()
{
    const std::string from = ShownDomain();
    wxTextEntryDialog dialog(this, U8(Text("New name for {0}:", m_bGerman, {from})),
                             U8(Text("Rename domain", m_bGerman)), U8(from));
    if (dialog.ShowModal() == wxID_OK)
        RenameDomain(dialog.GetValue().utf8_string());
}

void CHistoryDlg::AskRemoveDomain()
{
    RemoveShownDomain();
}

// Goes by the index, not by the text of the choice, which may carry the ACE form in brackets. This
// works because FillDomains appends the names in the order of m_domains. Empty when nothing is
// chosen; the callers that change something test for that.
std::string CHistoryDlg::ShownDomain() const
{
    const int index = m_comboDomain->GetSelection();
    return index != wxNOT_FOUND ? m_domains[static_cast<std::size_t>(index)] : std::string();
}

// Reads the rows for the shown domain, keyword and search. The domain comes from the choice, so
// its selection and both filters must be set before the call. If the file cannot be opened, both
// lists stay empty without a message and the table comes out blank.
void CHistoryDlg::LoadRows()
{
    m_rows.clear();
    m_places.clear();
    CHistoryStore store(m_strPath);
    std::string error;
    if (!store.Open(error))
        return;
    if (m_strKeyword.empty())
    {
        // m_places stays empty here, as Refill shows competitors for a single keyword only.
        m_rows = store.Rows(ShownDomain());
    }
    else
    {
        m_rows = store.Rows(ShownDomain(), m_strKeyword);
        m_places = CompetitorPlacesOf(store, m_rows, ShownDomain(), m_strKeyword, m_competitors);
    }
    // Both lists go in together, so that m_places[r] still belongs to m_rows[r] afterwards.
    if (!m_strSearch.empty())
        KeepRows(m_rows, m_places, [this](const CHistoryRow& row) { return SearchKeyOf(row) == m_strSearch; });
}

// Narrows the view to one market and device. A key that is not in m_searches, the empty one
// included, means all of them. The keyword stays as it is.
void CHistoryDlg::ShowSearch(const std::string& key)
{
    const auto at = std::find(m_searches.begin(), m_searches.end(), key);
    m_strSearch = at != m_searches.end() ? key : std::string();
    // One more than the index, for the "All" entry at the top: the key at index 2 is entry 3.
    m_comboSearch->SetSelection(at != m_searches.end() ? static_cast<int>(at - m_searches.begin()) + 1 : 0);
    LoadRows();
    Refill();
}

// Starts the view of a domain afresh. The keyword and search choices are built from its rows, so
// both filters are cleared before LoadRows; otherwise the choices would lack whatever was filtered
// out.
void CHistoryDlg::ShowDomain(const std::string& domain)
{
    const auto at = std::find(m_domains.begin(), m_domains.end(), domain);
    if (at != m_domains.end())
        m_comboDomain->SetSelection(static_cast<int>(at - m_domains.begin()));
    CHistoryStore store(m_strPath);
    std::string error;
    // A file that cannot be opened counts as no competitors, without a message.
    m_competitors = store.Open(error) ? store.Competitors(domain) : std::vector<std::string>{};
    m_strKeyword.clear();
    m_strSearch.clear();
    LoadRows();
    m_keywords.clear();
    std::set<std::string> searches;
    for (const CHistoryRow& row : m_rows)
    {
        // Looks only at the keyword added last: rows of a, a, b give a, b. The rows of a keyword
        // therefore have to stand together; a, b, a would list a twice.
        if (m_keywords.empty() || m_keywords.back() != row.strKeyword)
            m_keywords.push_back(row.strKeyword);
        searches.insert(SearchKeyOf(row));
    }
    // Out of a set, so each key comes once and in sorted order; the indexes of m_comboSearch
    // follow this order.
    m_searches.assign(searches.begin(), searches.end());
    m_comboSearch->Clear();
    m_comboSearch->Append(U8(Text("All", m_bGerman)));
    for (const std::string& key : m_searches)
        m_comboSearch->Append(U8(SearchName(key, m_bGerman)));
    m_comboSearch->SetSelection(0);
    m_comboKeyword->Clear();
    m_comboKeyword->Append(U8(Text("All keywords", m_bGerman)));
    for (const std::string& keyword : m_keywords)
        m_comboKeyword->Append(U8(keyword));
    m_comboKeyword->SetSelection(0);
    Refill();
}

// Shows one keyword, or all of them if it is not in m_keywords. EditCompetitors calls it with the
// present keyword just to load and draw again.
void CHistoryDlg::ShowKeyword(const std::string& keyword)
{
    const auto at = std::find(m_keywords.begin(), m_keywords.end(), keyword);
    m_strKeyword = at != m_keywords.end() ? keyword : std::string();
    m_comboKeyword->SetSelection(at != m_keywords.end() ? static_cast<int>(at - m_keywords.begin()) + 1 : 0);
    LoadRows();
    if (!m_strKeyword.empty() && m_strSearch.empty() && !m_bSearchChosen)
    {
        // Competitors compare on one result page: that of the newest
        // answer's market and device, when the keyword has answers of
        // several and the user has not chosen one (or all) himself.
        std::set<std::string> searches;
        for (const CHistoryRow& row : m_rows)
            searches.insert(SearchKeyOf(row));
        if (searches.size() > 1)
        {
            // The last row is taken as the newest, as in Refill. ShowSearch loads and draws by
            // itself, hence the return; the Refill below would only do it twice.
            ShowSearch(SearchKeyOf(m_rows.back()));
            return;
        }
    }
    Refill();
}

// Draws m_rows and m_places into the table and the chart, then lets ShowRun fill the page list. It
// loads no rows, so LoadRows has to come first.
void CHistoryDlg::Refill()
{
    const bool oneKeyword = !m_strKeyword.empty();
    // With all keywords shown this is 0, and everything below about competitors falls away by
    // itself.
    const std::size_t shownCompetitors = oneKeyword ? m_competitors.size() : 0;
    for (int n = 0; n < CHistoryStore::MAX_COMPETITORS; ++n)
    {
        // The columns exist from the start and are only retitled and hidden or shown: with two
        // competitors, n = 0 and 1 appear and the others are hidden.
        wxDataViewColumn* column = m_list->GetColumn(static_cast<unsigned>(FIRST_COMPETITOR_COLUMN + n));
        const bool shown = static_cast<std::size_t>(n) < shownCompetitors;
        column->SetTitle(shown ? U8(m_competitors[static_cast<std::size_t>(n)]) : wxString());
        column->SetHidden(!shown);
    }

    m_list->DeleteAllItems();
    // The place of the run before, per keyword: the own domain's and each
    // competitor's.
    // Only answers of the same market and device compare.
    std::map<std::string, std::optional<int>> ownBefore;
    // The key is the search alone, without the keyword, because competitors are shown only while
    // the rows are of one keyword.
    std::map<std::string, std::vector<std::optional<int>>> competitorBefore;
    // Kept apart from the place, since an empty place can mean two things: looked for and not
    // found, or not looked for so far. Only the first can be compared with.
    std::map<std::string, std::vector<bool>> competitorSeenBefore;
    for (std::size_t r = 0; r < m_rows.size(); ++r)
    {
        const CHistoryRow& row = m_rows[r];
        const std::string search = SearchKeyOf(row);
        std::string change;
        // An answer that tells no place leaves ownBefore alone: with 8, stopped, 5 the last is
        // compared with the 8, and the stopped one shows no change.
        if (TellsPlace(row))
        {
            // The line break keeps the two parts of the key apart; without it "ab" with "c" and
            // "a" with "bc" would be the same.
            const auto before = ownBefore.find(row.strKeyword + '\n' + search);
            if (before != ownBefore.end())
                change = ChangeText(before->second, OwnPlaceOf(row), m_bGerman);
            // Only after the comparison, or the row would be compared with itself.
            ownBefore[row.strKeyword + '\n' + search] = OwnPlaceOf(row);
        }
        std::vector<std::optional<int>>& competitorPlaceBefore = competitorBefore[search];
        std::vector<bool>& competitorSeen = competitorSeenBefore[search];
        // Makes the entries at the first row of a search; at later rows the size is right already
        // and the values stay.
        competitorPlaceBefore.resize(shownCompetitors);
        competitorSeen.resize(shownCompetitors, false);
        wxVector<wxVariant> cells;
        for (const CAnswerColumn& answer : ANSWER_COLUMNS)
            cells.push_back(wxVariant(U8(answer.cell(row, change, m_bGerman))));
        for (std::size_t n = 0; n < shownCompetitors; ++n)
        {
            // A row without a loaded place gets a default one, so that it still has a cell in this
            // column.
            const CCompetitorPlace place =
                r < m_places.size() && n < m_places[r].places.size() ? m_places[r].places[n] : CCompetitorPlace{};
            std::string text = PlaceText(place, r < m_places.size() ? m_places[r].pages : std::vector<int>{}, m_bGerman);
            // A run that did not look where it stands says nothing of a move.
            if (place.bPagesKept && !place.bNotLookedAt)
            {
                // The first look has nothing to compare with and shows the place alone. With 12,
                // not looked at, 9 the last is compared with the 12, as the run between skips this
                // block.
                const std::string moved =
                    competitorSeen[n] ? ChangeText(competitorPlaceBefore[n], KnownPlace(place), m_bGerman) : "";
                if (!moved.empty())
                    text += " (" + moved + ")";
                competitorPlaceBefore[n] = KnownPlace(place);
                competitorSeen[n] = true;
            }
            cells.push_back(wxVariant(U8(text)));
        }
        // Hidden columns need a cell too, as the list store keeps one value per column. With two
        // competitors there are 9 + 2 cells by now, and empty ones fill the rest.
        for (std::size_t n = shownCompetitors; n < static_cast<std::size_t>(CHistoryStore::MAX_COMPETITORS); ++n)
            cells.push_back(wxVariant(wxString()));
        m_list->AppendItem(cells);
    }
    // Collected from the rows shown, not taken from m_searches, which covers the whole domain: one
    // keyword may have answers of fewer kinds.
    std::set<std::string> searches;
    for (const CHistoryRow& row : m_rows)
        searches.insert(SearchKeyOf(row));
    // Competitor lines over one kind of result page each: with several
    // markets or devices shown, the own and each competitor's line per one.
    if (oneKeyword && searches.size() <= 1)
        m_chart->SetSeries(CompetitorSeriesOf(m_rows, m_places, ShownDomain(), m_competitors), m_bGerman);
    else if (oneKeyword)
    {
        // Two kinds of search and two competitors make six lines: the own and both competitors'
        // for each kind.
        std::vector<CRankSeries> lines;
        for (const std::string& search : searches)
        {
            // KeepRows cuts down the lists it is given, so each round starts from fresh copies.
            std::vector<CHistoryRow> rows = m_rows;
            std::vector<CAnswerCompetitors> places = m_places;
            KeepRows(rows, places, [&](const CHistoryRow& row) { return SearchKeyOf(row) == search; });
            // front() exists, because each key in `searches` was taken from one of m_rows and at
            // least that row is left.
            const std::string where = " (" + MarketShortName(rows.front().strMarket) + ", " +
                                      DeviceName(rows.front().strDevice, m_bGerman) + ")";
            for (CRankSeries& line : CompetitorSeriesOf(rows, places, ShownDomain(), m_competitors))
            {
                line.strKeyword += where;
                lines.push_back(std::move(line));
            }
        }
        m_chart->SetSeries(std::move(lines), m_bGerman);
    }
    else
        m_chart->SetSeries(RankSeriesOf(m_rows, m_bGerman), m_bGerman);
    // The newest run's page, so that the list is never empty for no reason.
    const int newest = static_cast<int>(m_rows.size()) - 1;
    // Without rows `newest` is -1: nothing is selected, and ShowRun asks the user to choose a run,
    // as it does with all keywords shown.
    if (oneKeyword && newest >= 0)
        m_list->SelectRow(static_cast<unsigned>(newest));
    ShowRun(oneKeyword ? newest : -1);
}

// Shows one stored page of m_rows[index]. An index outside the rows, -1 included, empties the page
// list and asks for a choice. `wanted` is a page number, not an index; if the run has no such
// page, the one picked by ShownPageOf stays.
void CHistoryDlg::ShowRun(int index, int wanted)
{
    auto* marked = static_cast<CMarkedRows*>(m_pageList->GetModel());
    m_pageList->DeleteAllItems();
    // Emptied along with the rows, or the old marks would colour the rows of the next page.
    marked->marks.clear();
    m_textFeatures->SetLabel(wxString());
    m_comboRunPage->Clear();
    m_comboRunPage->Enable(false);
    m_nShownRun = index;
    // The list is labelled again with each new text, so that it does not keep the description of
    // the page before.
    const auto describe = [this](const std::string& text) {
        m_textPage->SetLabel(U8(text));
        LabelForTools(m_textPage, m_pageList);
    };
    if (index < 0 || index >= static_cast<int>(m_rows.size()))
    {
        describe(Text("Result page: choose a run in the table.", m_bGerman));
        return;
    }
    CHistoryRow& row = m_rows[static_cast<std::size_t>(index)];
    // Pages are read when a run is first shown and then stay in its row until LoadRows replaces
    // the rows; that is why `row` is no const reference. A run without any is looked up again each
    // time.
    if (row.pages.empty())
    {
        CHistoryStore store(m_strPath);
        std::string error;
        if (store.Open(error))
            row.pages = store.Pages(row.nId);
    }
    // Points into row.pages, so that vector must not change from here to the end of the method.
    const CStoredPage* page = ShownPageOf(row);
    for (const CStoredPage& loaded : row.pages)
        if (loaded.nPage == wanted)
            page = &loaded;
    if (page == nullptr)
    {
        describe(Text("No result pages are kept for this run.", m_bGerman));
        return;
    }
    // The chosen page is recognised by its address, as `page` points into this same vector. The
    // entry just appended is the last one, hence the count less one.
    for (const CStoredPage& loaded : row.pages)
    {
        m_comboRunPage->Append(U8(std::to_string(loaded.nPage)));
        if (&loaded == page)
            m_comboRunPage->SetSelection(static_cast<int>(m_comboRunPage->GetCount()) - 1);
    }
    m_comboRunPage->Enable(row.pages.size() > 1);
    describe(Text("Page {0} ({1}, {2}):", m_bGerman,
                  {std::to_string(page->nPage), row.strKeyword, LocalTime(row.when)}));
    // The matchers are made once for the page, not again for each result.
    const CDomainMatch own(row.strDomain);
    std::vector<CDomainMatch> competitors;
    for (const std::string& competitor : m_competitors)
        competitors.emplace_back(competitor);
    for (const CStoredResult& result : page->results)
    {
        // The own domain is tested first, so a result that matches both is marked 1. The loop
        // stops at the first competitor that matches, since the mark does not say which one it is.
        int mark = ResultHolds(result, own) ? 1 : 0;
        for (std::size_t n = 0; mark == 0 && n < competitors.size(); ++n)
            if (ResultHolds(result, competitors[n]))
                mark = 2;
        const std::string who = mark == 1   ? Text("own domain", m_bGerman)
                                : mark == 2 ? Text("competitor", m_bGerman)
                                            : "";
        wxVector<wxVariant> cells;
        cells.push_back(wxVariant(U8(Number(result.nPlace))));
        // A result stored without a host shows its link instead.
        cells.push_back(wxVariant(U8(result.strHost.empty() ? result.strLink : result.strHost)));
        cells.push_back(wxVariant(U8(result.strTitle)));
        cells.push_back(wxVariant(U8(who)));
        // The mark goes in before the row, because the list may ask for the row's look as soon as
        // it is appended.
        marked->marks.push_back(mark);
        m_pageList->AppendItem(cells);
    }
    const std::string features = FeaturesText(page->features, m_bGerman);
    m_textFeatures->SetLabel(
        U8(Text("Also on the page: {0}", m_bGerman, {features.empty() ? Text("nothing else", m_bGerman) : features})));
    // Wrap puts line breaks into the label, so it follows each SetLabel. The text may now be
    // higher or lower than before, hence the Layout.
    m_textFeatures->Wrap(m_pageList->GetSize().GetWidth());
    Layout();
}

// Lets the user edit the shown domain's competitors. True only when they have been stored; Cancel
// changes nothing.
bool CHistoryDlg::EditCompetitors()
{
    const std::string domain = ShownDomain();
    if (domain.empty())
        return false;
    CCompetitorsDlg dialog(this, domain, m_competitors, m_bGerman);
    if (dialog.ShowModal() != dialog.GetAffirmativeId())
        return false;
    CHistoryStore store(m_strPath);
    std::string error;
    // Opening and storing share one message; `error` has the reason of whichever failed, and
    // m_competitors stays as it was.
    if (!store.Open(error) || !store.SetCompetitors(domain, dialog.Competitors(), error))
    {
        ShowMessageBox(this, Text("The competitors could not be saved:\n\n{0}", m_bGerman, {error}), "Trevano",
                       wxOK | wxICON_ERROR);
        return false;
    }
    // Read back from the store, so the window goes on with what is stored there, not with what was
    // typed.
    m_competitors = store.Competitors(domain);
    // Places come from the stored pages, so earlier runs show them too.
    ShowKeyword(m_strKeyword);
    return true;
}

bool CHistoryDlg::WriteFile(const std::string& path, const std::string& text)
{
    // Binary, so that the line ends in `text` reach the file unchanged. A file already there is
    // replaced.
    std::ofstream file(path, std::ios::binary);
    file << text;
    // One check for all steps: a failed open or write leaves the stream in its error state, and
    // the flush brings out an error, such as a full disk, before success is reported.
    if (file.flush())
        return true;
    ShowMessageBox(this, Text("The file could not be written:\n\n{0}", m_bGerman, {path}), "Trevano",
                   wxOK | wxICON_ERROR);
    return false;
}

// For actions the user has asked for, which must say why nothing happened. LoadRows and ShowDomain
// open the store without it and stay silent.
bool CHistoryDlg::OpenOrTell(CHistoryStore& store)
{
    std::string error;
    if (store.Open(error))
        return true;
    ShowMessageBox(this, Text("The history could not be read:\n\n{0}", m_bGerman, {error}), "Trevano",
                   wxOK | wxICON_ERROR);
    return false;
}

bool CHistoryDlg::ExportCsv(const std::string& path)
{
    // The whole domain, whichever keyword is shown; the pages only when
    // competitors need them.
    CHistoryStore store(m_strPath);
    if (!OpenOrTell(store))
        return false;
    std::vector<CHistoryRow> rows = store.Rows(ShownDomain());
    // No keyword is given, as the rows are of the whole domain. The places are made before the
    // filter below, which then cuts both lists together.
    std::vector<CAnswerCompetitors> places = CompetitorPlacesOf(store, rows, ShownDomain(), std::nullopt, m_competitors);
    // The market and device shown, as the table shows them.
    if (!m_strSearch.empty())
        KeepRows(rows, places, [this](const CHistoryRow& row) { return SearchKeyOf(row) == m_strSearch; });
    // German files use the semicolon, since the comma is the decimal sign there.
    if (!WriteFile(path, HistoryCsv(rows, m_bGerman ? ';' : ',', CompetitorColumns(places, m_competitors))))
        return false;
    TellSaved(path);
    return true;
}

bool CHistoryDlg::ExportPagesCsv(const std::string& path)
{
    // The shown keyword's pages, or every keyword's.
    CHistoryStore store(m_strPath);
    if (!OpenOrTell(store))
        return false;
    // The window's empty keyword becomes nullopt here, which asks the store for every keyword.
    const std::optional<std::string> keyword =
        m_strKeyword.empty() ? std::nullopt : std::optional<std::string>(m_strKeyword);
    std::vector<CHistoryRow> rows = store.RowsWithPages(ShownDomain(), keyword);
    // Rows alone: this export has no list of places beside them, and the competitors come in
    // through ResultOwnerOf.
    if (!m_strSearch.empty())
        KeepRows(rows, [this](const CHistoryRow& row) { return SearchKeyOf(row) == m_strSearch; });
    if (!WriteFile(path, ResultPagesCsv(rows, m_bGerman ? ';' : ',', ResultOwnerOf(m_competitors))))
        return false;
    TellSaved(path);
    return true;
}

void CHistoryDlg::TellSaved(const std::string& path)
{
    const std::string text = Text("Saved: {0}", m_bGerman, {path});
    m_textSaved->SetLabel(U8(text));
    m_textSaved->SetToolTip(U8(text));
    Layout();
}

// Proposes a name made of the domain, "-pages-" or "-", the local day and ".csv". The user can
// still change it in the file dialog.
std::string CHistoryDlg::ExportFileName(bool pages) const
{
    // In the loop below, the cast to unsigned char keeps umlauts: their UTF-8 bytes are negative
    // as a signed char and would count as below 0x20. A name like a:b becomes a_b.
    std::string name = ShownDomain().empty() ? std::string("trevano") : ShownDomain();
    // A domain is a host name, but one typed oddly must not name a folder.
    for (char& c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == ':' || c == '*' || c == '?' ||
            c == '"' || c == '<' || c == '>' || c == '|')
            c = '_';
    // A leading dot would hide the file: ".a" becomes "_a".
    if (!name.empty() && name[0] == '.')
        name[0] = '_';
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    return name + (pages ? "-pages-" : "-") + date + ".csv";
}

// Adds to the title what the export is narrowed to. The keyword is named for the pages only,
// because ExportCsv writes every keyword of the domain; market and device narrow both exports and
// are named for both.
std::string CHistoryDlg::ExportTitle(bool pages) const
{
    std::string title = pages ? Text("Export result pages", m_bGerman) : Text("Export CSV", m_bGerman);
    std::string shown;
    if (pages && !m_strKeyword.empty())
        shown = m_strKeyword;
    if (!m_strSearch.empty())
        shown += (shown.empty() ? "" : ", ") + SearchName(m_strSearch, m_bGerman);
    return shown.empty() ? title : title + " – " + shown;
}

// Cancel writes nothing. The dialog itself asks before an existing file is overwritten, so
// WriteFile replaces it without a further question.
void CHistoryDlg::OnExport(bool pages)
{
    const wxString title = U8(ExportTitle(pages));
    wxFileDialog dialog(this, title, wxString(), U8(ExportFileName(pages)),
                        U8(Text("CSV files (*.csv)|*.csv", m_bGerman)),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    if (pages)
        ExportPagesCsv(dialog.GetPath().utf8_string());
    else
        ExportCsv(dialog.GetPath().utf8_string());
}
