#include "HistoryCsv.h"

#include <initializer_list>

std::string CsvField(const std::string& text, char separator)
{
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

std::string HistoryCsv(const std::vector<CHistoryRow>& rows, char separator)
{
    auto line = [separator](std::initializer_list<std::string> fields) {
        std::string text;
        bool first = true;
        for (const std::string& field : fields)
        {
            if (!first)
                text += separator;
            text += CsvField(field, separator);
            first = false;
        }
        return text + "\r\n";
    };
    auto number = [](int value) { return value > 0 ? std::to_string(value) : std::string(); };
    std::string csv = line({"time", "domain", "keyword", "language", "page_limit", "outcome", "page", "position",
                            "overall", "link"});
    for (const CHistoryRow& row : rows)
        csv += line({HistoryTimeText(row.when), row.strDomain, row.strKeyword, row.bGerman ? "de" : "en",
                     number(row.nPageLimit), row.strOutcome, number(row.nPage), number(row.nPosition),
                     number(row.nOverall), row.strLink});
    return csv;
}
