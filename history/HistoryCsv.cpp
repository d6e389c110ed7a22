#include "HistoryCsv.h"

namespace
{
std::string Line(const std::vector<std::string>& fields, char separator)
{
    std::string text;
    for (std::size_t n = 0; n < fields.size(); ++n)
    {
        if (n > 0)
            text += separator;
        text += CsvField(fields[n], separator);
    }
    return text + "\r\n";
}

std::string Number(int value)
{
    return value > 0 ? std::to_string(value) : std::string();
}

std::string Language(const CHistoryRow& row)
{
    return row.bGerman ? "de" : "en";
}
} // namespace

std::string CsvField(const std::string& typed, char separator)
{
    const bool formula = !typed.empty() && std::string("=+-@\t\r").find(typed.front()) != std::string::npos;
    const std::string text = formula ? "'" + typed : typed;
    const bool quote = text.find_first_of(std::string("\"\r\n") + separator) != std::string::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote)
        return text;
    std::string field = "\"";
    for (char c : text)
    {
        if (c == '"')
            field += '"';
        field += c;
    }
    return field + '"';
}

namespace
{
// As the store writes them for a row that names none.
std::string MarketOf(const CHistoryRow& row)
{
    return !row.strMarket.empty() ? row.strMarket : row.bGerman ? "de" : "com";
}

std::string DeviceOf(const CHistoryRow& row)
{
    return !row.strDevice.empty() ? row.strDevice : "desktop";
}
} // namespace

std::string HistoryCsv(const std::vector<CHistoryRow>& rows, char separator,
                       const std::vector<CCompetitorColumn>& competitors)
{
    std::vector<std::string> header = {"time",     "domain", "keyword",  "language", "page_limit",
                                       "outcome",  "page",   "position", "overall",  "link",
                                       "market",   "device"};
    for (const CCompetitorColumn& competitor : competitors)
        header.push_back(competitor.strName);
    std::string csv = Line(header, separator);
    for (std::size_t n = 0; n < rows.size(); ++n)
    {
        const CHistoryRow& row = rows[n];
        std::vector<std::string> fields = {HistoryTimeText(row.when), row.strDomain,      row.strKeyword,
                                           Language(row),             Number(row.nPageLimit), row.strOutcome,
                                           Number(row.nPage),         Number(row.nPosition), Number(row.nOverall),
                                           row.strLink,               MarketOf(row),      DeviceOf(row)};
        for (const CCompetitorColumn& competitor : competitors)
            fields.push_back(n < competitor.places.size() ? Number(competitor.places[n]) : std::string());
        csv += Line(fields, separator);
    }
    return csv;
}

std::string ResultPagesCsv(const std::vector<CHistoryRow>& rows, char separator)
{
    std::string csv = Line({"time", "domain", "keyword", "language", "page", "place", "overall", "host", "title",
                            "link", "page_features", "market", "device"},
                           separator);
    for (const CHistoryRow& row : rows)
        for (const CStoredPage& page : row.pages)
        {
            std::string features;
            for (const std::string& name : page.features)
                features += (features.empty() ? "" : " ") + name;
            for (const CStoredResult& result : page.results)
                csv += Line({HistoryTimeText(row.when), row.strDomain, row.strKeyword, Language(row),
                             Number(page.nPage), Number(result.nPlace), Number(result.nOverall), result.strHost,
                             result.strTitle, result.strLink, features, MarketOf(row), DeviceOf(row)},
                            separator);
        }
    return csv;
}
