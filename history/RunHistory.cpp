/*
 * Turns a run's answers into history rows and writes such rows as CSV text. HistoryRowOf stores an
 * outcome under the name HistoryOutcomeName finds in a table, and HistoryOutcome searches the same
 * table to get from name back to value. HistoryCsv passes each field, the header's too, through
 * CsvField.
 */
#include "RunHistory.h"

#include <array>
#include <utility>

namespace
{
// Renaming an entry makes names already stored come back as nullopt. The 8 must match the entries:
// a slot left over would hold a null name, which the string comparison in HistoryOutcome cannot
// take.
const std::array<std::pair<EOutcome, const char*>, 8> OUTCOME_NAMES = {{
    {EOutcome::Found, "found"},
    {EOutcome::NotFound, "not_found"},
    {EOutcome::NoEntry, "no_entry"},
    {EOutcome::UserAbsent, "user_absent"},
    {EOutcome::Stopped, "stopped"},
    {EOutcome::Offline, "offline"},
    {EOutcome::LoadFailed, "load_failed"},
    {EOutcome::Failed, "failed"},
}};
} // namespace

std::string HistoryOutcomeName(EOutcome outcome)
{
    for (const auto& [value, name] : OUTCOME_NAMES)
        if (value == outcome)
            return name;
    // A value outside the table is stored like Failed and reads back as Failed.
    return "failed";
}

std::optional<EOutcome> HistoryOutcome(const std::string& name)
{
    for (const auto& [value, known] : OUTCOME_NAMES)
        if (name == known)
            return value;
    return std::nullopt;
}

CHistoryRow HistoryRowOf(const CSlotResult& result, const CRunInput& input)
{
    CHistoryRow row;
    row.when = result.when;
    row.strDomain = input.strDomain;
    row.strKeyword = result.strKeyword;
    row.bGerman = input.bGerman;
    row.nPageLimit = input.nPageLimit;
    row.strOutcome = HistoryOutcomeName(result.eOutcome);
    // Other outcomes leave place and link at the row's defaults, whatever the result holds.
    if (result.eOutcome == EOutcome::Found)
    {
        row.nPage = result.nPage;
        row.nPosition = result.nPosition;
        row.nOverall = result.nOverall;
        row.strLink = result.strLink;
    }
    return row;
}

std::string CsvField(const std::string& text, char separator)
{
    // With ';' as separator, a;"b becomes "a;""b", while a,b stays bare. The empty test comes
    // first because front and back need a character.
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
    // Zero or less becomes an empty field.
    auto number = [](int value) { return value > 0 ? std::to_string(value) : std::string(); };
    std::string csv = line({"time", "domain", "keyword", "language", "page_limit", "outcome", "page", "position",
                            "overall", "link"});
    // The fields follow the header's order; a new column needs the same place in both lists.
    for (const CHistoryRow& row : rows)
        csv += line({HistoryTimeText(row.when), row.strDomain, row.strKeyword, row.bGerman ? "de" : "en",
                     number(row.nPageLimit), row.strOutcome, number(row.nPage), number(row.nPosition),
                     number(row.nOverall), row.strLink});
    return csv;
}
