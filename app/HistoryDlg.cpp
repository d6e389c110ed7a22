/*
 * Shows the stored answers of one domain at a time as a table and a chart, and saves them as CSV.
 * The constructor builds the controls, reads the list of domains and shows one of them; a later
 * choice goes through ShowDomain. That method loads m_rows, and the table, the chart and the
 * export all draw on these same rows. m_domains and the choice control share one order, so an
 * index in one is valid in the other. The store is opened anew for each read and not kept open
 * while the window stands.
 */
#include "HistoryDlg.h"

#include <algorithm>
#include <ctime>
#include <fstream>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/dataview.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "AccessibleLink.h"
#include "HistoryCsv.h"
#include "MessageBox.h"

namespace
{
// Stored texts and the literals here are UTF-8. A wxString made straight from a char pointer would
// read them in the locale's encoding and could spoil umlauts.
wxString U8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

// The local date and time of a stored answer.
std::string LocalTime(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    // localtime_r fills this local struct, whereas localtime would share one static buffer. The
    // text takes 16 characters plus the terminator, well within the 32 bytes.
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y %H:%M", &local);
    return text;
}

// Zero or less means that no place was stored and shows as a dash.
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
        const char* german;
        const char* english;
    };
    static const CName NAMES[] = {
        {"found", "gefunden", "found"},
        {"not_found", "nicht gefunden", "not found"},
        {"no_entry", "kein Eintrag", "no entry"},
        {"user_absent", "Bestätigung fehlte", "not confirmed"},
        {"stopped", "abgebrochen", "stopped"},
        {"offline", "offline", "offline"},
        {"load_failed", "nicht geladen", "not loaded"},
        {"failed", "abgebrochen (Fehler)", "failed"},
    };
    for (const CName& name : NAMES)
        if (outcome == name.stored)
            return german ? name.german : name.english;
    // A name missing from the table is shown as stored instead of being hidden.
    return outcome;
}

// Not the stock Close button: GTK would label it in its own language.
constexpr int ID_CLOSE_HISTORY = wxID_HIGHEST + 1;
} // namespace

// Starts a new line whenever the keyword differs from that of the last line, so the rows must come
// grouped by keyword: a, a, b gives two lines, but a, b, a gives three. A keyword with nothing but
// skipped answers gets no line.
std::vector<CRankSeries> RankSeriesOf(const std::vector<CHistoryRow>& rows)
{
    std::vector<CRankSeries> series;
    for (const CHistoryRow& row : rows)
    {
        // Answers that say nothing of the place (stopped, failed) are left out.
        const bool found = row.strOutcome == "found";
        if (!found && row.strOutcome != "not_found")
            continue;
        if (series.empty() || series.back().strKeyword != row.strKeyword)
            series.push_back(CRankSeries{row.strKeyword, {}});
        // Stays empty for "not_found": the point keeps its time but has no place.
        std::optional<int> overall;
        // Without a stored overall place it is worked out at ten results per page: page 3,
        // position 4 gives (3 - 1) * 10 + 4 = 24. A missing position counts as 1, so page 2 alone
        // gives 11.
        if (found)
            overall = row.nOverall > 0 ? row.nOverall : (row.nPage - 1) * 10 + std::max(row.nPosition, 1);
        series.back().points.push_back(CRankSeries::CPoint{row.when, overall});
    }
    return series;
}

CHistoryDlg::CHistoryDlg(wxWindow* parent, const std::string& historyPath, const std::string& domain, bool german)
    : wxDialog(parent, wxID_ANY, german ? "Verlauf" : "History", wxDefaultPosition, wxDefaultSize,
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
    row->Add(m_comboDomain, 1);
    top->Add(row, 0, wxEXPAND | wxALL, 10);

    // GTK's own tree view: a screen reader reads it as a table with its
    // column headers, which a self-drawn list would not offer.
    m_list = new wxDataViewListCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(650, 180)),
                                    wxDV_SINGLE | wxDV_ROW_LINES);
    const auto column = [this](const char* title, int width, wxAlignment align) {
        m_list->AppendTextColumn(wxString::FromUTF8(title), wxDATAVIEW_CELL_INERT, FromDIP(width), align);
    };
    column(german ? "Stichwort" : "Keyword", 145, wxALIGN_LEFT);
    column(german ? "Datum" : "Date", 130, wxALIGN_LEFT);
    column(german ? "Seite" : "Page", 55, wxALIGN_RIGHT);
    column("Position", 80, wxALIGN_RIGHT);
    column(german ? "Platz gesamt" : "Overall", 110, wxALIGN_RIGHT);
    column(german ? "Ergebnis" : "Outcome", 120, wxALIGN_LEFT);
    top->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);

    m_chart = new CRankChart(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(650, 300)));
    // Named for screen readers even while no domain has answers.
    m_chart->SetSeries({}, german);
    top->Add(m_chart, 2, wxEXPAND | wxALL, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* exportButton = new wxButton(this, wxID_SAVE, german ? "CSV exportieren..." : "Export CSV...");
    buttons->Add(exportButton, 0, wxRIGHT, 8);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, ID_CLOSE_HISTORY, U8(german ? "Schließen" : "Close")));
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    // The close button has an id of its own, so Escape must be tied to it by hand. The key then
    // takes the same way out as a click, through EndModal below.
    SetEscapeId(ID_CLOSE_HISTORY);

    // A history that cannot be opened leaves m_domains empty: the window still appears, with an
    // empty table and the export button disabled.
    CHistoryStore store(m_strPath);
    std::string error;
    if (store.Open(error))
        m_domains = store.Domains();
    for (const std::string& name : m_domains)
        m_comboDomain->Append(U8(name));
    const auto chosen = std::find(m_domains.begin(), m_domains.end(), domain);
    if (!m_domains.empty())
    {
        // A domain without stored answers is not in the list; the first one is shown in its place.
        const int index = chosen != m_domains.end() ? static_cast<int>(chosen - m_domains.begin()) : 0;
        m_comboDomain->SetSelection(index);
        // SetSelection sends no choice event, so the first domain has to be loaded explicitly.
        ShowDomain(m_domains[static_cast<std::size_t>(index)]);
    }
    exportButton->Enable(!m_domains.empty());

    m_comboDomain->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        const int index = m_comboDomain->GetSelection();
        if (index != wxNOT_FOUND)
            ShowDomain(m_domains[static_cast<std::size_t>(index)]);
    });
    // Button events travel up from the button to its dialog, so they can be bound here by id.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnExport(); }, wxID_SAVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CLOSE); }, ID_CLOSE_HISTORY);
    CentreOnParent();
}

// Reads the domain afresh, so answers stored since the last choice appear. If the store cannot be
// opened, the rows are emptied, and the table and chart with them, instead of keeping the previous
// domain's data.
void CHistoryDlg::ShowDomain(const std::string& domain)
{
    CHistoryStore store(m_strPath);
    std::string error;
    m_rows = store.Open(error) ? store.Rows(domain) : std::vector<CHistoryRow>{};
    m_list->DeleteAllItems();
    for (const CHistoryRow& row : m_rows)
    {
        wxVector<wxVariant> cells;
        // The order must match the columns appended in the constructor, since AppendItem takes one
        // value per column by position.
        const std::string texts[] = {row.strKeyword,         LocalTime(row.when),
                                     Number(row.nPage),       Number(row.nPosition),
                                     Number(row.nOverall),    OutcomeText(row.strOutcome, m_bGerman)};
        for (const std::string& text : texts)
            cells.push_back(wxVariant(U8(text)));
        m_list->AppendItem(cells);
    }
    m_chart->SetSeries(RankSeriesOf(m_rows), m_bGerman);
}

// Writes the rows in memory and does not read the store again, so the file matches the table on
// screen.
bool CHistoryDlg::ExportCsv(const std::string& path)
{
    std::ofstream file(path, std::ios::binary);
    file << HistoryCsv(m_rows, m_bGerman ? ';' : ',');
    // Reports a failed open as well as a failed write, since either leaves the stream in a failed
    // state.
    if (file.flush())
        return true;
    ShowMessageBox(this,
                   (m_bGerman ? "Die Datei konnte nicht geschrieben werden:\n\n" : "The file could not be written:\n\n") +
                       path,
                   "Trevano", wxOK | wxICON_ERROR);
    return false;
}

void CHistoryDlg::OnExport()
{
    wxFileDialog dialog(this, m_bGerman ? "CSV exportieren" : "Export CSV", wxString(), "trevano.csv",
                        m_bGerman ? "CSV-Dateien (*.csv)|*.csv" : "CSV files (*.csv)|*.csv",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // Cancelling writes nothing. The result of ExportCsv is not needed here, because it shows its
    // own message on failure.
    if (dialog.ShowModal() == wxID_OK)
        ExportCsv(dialog.GetPath().utf8_string());
}
