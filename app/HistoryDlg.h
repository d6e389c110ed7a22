// The history window: a domain's stored answers per keyword, as a table and
// as a chart of the overall position over time, and their CSV export.
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

#include "HistoryStore.h"
#include "RankChart.h"

class wxChoice;
class wxDataViewListCtrl;

// The chart's lines: one per keyword, in the order of the rows.
std::vector<CRankSeries> RankSeriesOf(const std::vector<CHistoryRow>& rows);

class CHistoryDlg : public wxDialog
{
public:
    // Reads the history file; `domain` is chosen first when it has answers.
    CHistoryDlg(wxWindow* parent, const std::string& historyPath, const std::string& domain, bool german);

    // Shows the answers of one domain.
    void ShowDomain(const std::string& domain);
    // Writes the shown domain's answers as CSV (';' in German, ',' in
    // English, for the spreadsheets of each); false, with a message box,
    // when the file cannot be written.
    bool ExportCsv(const std::string& path);

    wxChoice* m_comboDomain = nullptr;
    wxDataViewListCtrl* m_list = nullptr;
    CRankChart* m_chart = nullptr;

private:
    void OnExport();

    std::string m_strPath;
    bool m_bGerman;
    std::vector<std::string> m_domains;
    std::vector<CHistoryRow> m_rows; // of the shown domain
};
