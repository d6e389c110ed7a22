// The history window: a domain's stored answers per keyword, as a table and
// as a chart of the overall position over time, and their CSV export. For
// one keyword it compares the own domain with its competitors, and shows
// the result page of the chosen run with what that page held.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "HistoryStore.h"
#include "RankChart.h"
#include "RankComparison.h"

class wxButton;
class wxChoice;
class wxDataViewListCtrl;
class wxStaticText;
class wxTextCtrl;

// The chart's lines: one per keyword, in the order of the rows, and one per
// market and device of a keyword where the rows hold several.
std::vector<CRankSeries> RankSeriesOf(const std::vector<CHistoryRow>& rows, bool german = true);
// For one keyword's rows and their competitors' places (one entry per row):
// the own domain's line, strong, then a line per competitor, named by domain.
std::vector<CRankSeries> CompetitorSeriesOf(const std::vector<CHistoryRow>& rows,
                                            const std::vector<CAnswerCompetitors>& places, const std::string& domain,
                                            const std::vector<std::string>& competitors);

// Up to five competitor domains of a domain, a box each.
class CCompetitorsDlg : public wxDialog
{
public:
    CCompetitorsDlg(wxWindow* parent, const std::string& domain, const std::vector<std::string>& competitors,
                    bool german);
    // The boxes' domains, cleaned, blanks left out.
    std::vector<std::string> Competitors() const;

    std::vector<wxTextCtrl*> m_edits;
};

class CHistoryDlg : public wxDialog
{
public:
    // Reads the history file; `domain` is chosen first when it has answers,
    // and `keyword` when it has some (else all keywords are shown).
    CHistoryDlg(wxWindow* parent, const std::string& historyPath, const std::string& domain, bool german,
                const std::string& keyword = std::string());

    // Shows the answers of one domain, all keywords.
    void ShowDomain(const std::string& domain);
    // Shows one keyword of the shown domain with its competitors; empty:
    // every keyword.
    void ShowKeyword(const std::string& keyword);
    // Shows the answers of one market and device (a key of SearchKeyOf);
    // empty: all.
    void ShowSearch(const std::string& key);
    // Shows a result page of the table's row `index` (-1: none): page
    // `page` of those the run loaded, or (0) the page the domain was found
    // on, else page 1. "Seite:" steps through all of them.
    void ShowRun(int index, int page = 0);
    // Asks for the shown domain's competitors and stores them; true when
    // they were changed.
    bool EditCompetitors();
    // Writes the shown domain's answers as CSV (';' in German, ',' in
    // English, for the spreadsheets of each), a column per competitor;
    // false, with a message box, when the file cannot be written.
    bool ExportCsv(const std::string& path);
    // Writes every stored result of the shown answers' pages as CSV.
    bool ExportPagesCsv(const std::string& path);
    // Renames the shown domain to what was typed (cleaned, in its Unicode
    // form); asks first when that name has answers too. True when renamed.
    bool RenameDomain(const std::string& typed);
    // Removes the shown domain, its answers, pages and competitors, after
    // a confirmation that says how many answers go. True when removed.
    bool RemoveShownDomain();
    // What the save dialog offers: "myshop.example-2026-12-18.csv", or
    // "myshop.example-pages-2026-12-18.csv" (today's local date; a
    // character no file name should hold written as '_').
    std::string ExportFileName(bool pages) const;
    // The save dialog's title, with what the export holds: "CSV exportieren
    // – Österreich (google.at), Mobil" when one market and device is shown.
    std::string ExportTitle(bool pages) const;

    wxChoice* m_comboDomain = nullptr;
    wxChoice* m_comboKeyword = nullptr;
    wxChoice* m_comboSearch = nullptr; // market and device
    wxButton* m_btnCompetitors = nullptr;
    wxButton* m_btnRename = nullptr;
    wxButton* m_btnRemove = nullptr;
    wxDataViewListCtrl* m_list = nullptr;
    CRankChart* m_chart = nullptr;
    wxStaticText* m_textPage = nullptr;     // which run's page the list shows
    wxChoice* m_comboRunPage = nullptr;     // every page that run loaded
    wxDataViewListCtrl* m_pageList = nullptr;
    wxStaticText* m_textFeatures = nullptr; // what else that page held
    wxStaticText* m_textSaved = nullptr;    // where the last export went

    // Table columns after the fixed ones: one per competitor.
    static constexpr int FIRST_COMPETITOR_COLUMN = 9;

private:
    // Opens a modal window from the event loop, after the click.
    void Later(std::function<void()> open);
    void Refill();
    bool WriteFile(const std::string& path, const std::string& text);
    // Opens the file, or says why not in a message box.
    bool OpenOrTell(CHistoryStore& store);
    void OnExport(bool pages);
    void AskRenameDomain();
    void AskRemoveDomain();
    // The domain choice anew from m_domains, `domain` chosen (else the first).
    void FillDomains(const std::string& domain, const std::string& keyword);
    // The line beside the export buttons says where the file went.
    void TellSaved(const std::string& path);
    std::string ShownDomain() const;
    // The answers of the shown domain and keyword, and for one keyword the
    // competitors' places in them.
    void LoadRows();

    // The user chose "Markt und Gerät" himself: choosing a keyword keeps it.
    bool m_bSearchChosen = false;
    int m_nShownRun = -1; // the table's row whose page is shown
    std::string m_strPath;
    bool m_bGerman;
    std::vector<std::string> m_domains;
    std::vector<std::string> m_keywords;     // of the shown domain
    std::string m_strKeyword;                // shown; empty: all
    std::vector<std::string> m_searches;     // the domain's markets and devices (SearchKeyOf)
    std::string m_strSearch;                 // shown; empty: all
    std::vector<std::string> m_competitors;  // of the shown domain
    std::vector<CHistoryRow> m_rows;         // shown, in table order
    std::vector<CAnswerCompetitors> m_places; // of m_rows, when one keyword is shown
    bool m_bOpening = false;                 // a modal window is on its way
};
