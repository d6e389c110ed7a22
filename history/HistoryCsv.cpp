/*
 * Turns history rows into CSV text in two shapes: a line per answer, and a line per result of the
 * answers' stored pages. Each shape is a table of columns that pair a header name with a function;
 * Names reads the table for the header and Fields reads it for each line, so both keep the same
 * order. Line then passes every field through CsvField, which alone decides on escaping and
 * quoting. The column functions therefore return raw text. Nothing is read from the store here:
 * the rows must arrive with their pages loaded for the second shape.
 */
#include "HistoryCsv.h"

namespace
{
std::string Line(const std::vector<std::string>& fields, char separator)
{
    std::string text;
    for (std::size_t n = 0; n < fields.size(); ++n)
    {
        // The separator goes before each field but the first, so an empty field still keeps its
        // column: "a", "", "b" with ';' gives a;;b.
        if (n > 0)
            text += separator;
        text += CsvField(fields[n], separator);
    }
    return text + "\r\n";
}

std::string Number(int value)
{
    // Zero and negative numbers mean "no value" and give an empty field, so a column of places
    // never shows a 0.
    return value > 0 ? std::to_string(value) : std::string();
}

std::string PlaceField(int place)
{
    // The marker is tested first because it is -1, which Number would turn into the same empty
    // field as 0, "not seen". So -1 gives not_looked_at, 0 gives nothing and 4 gives 4.
    return place == PLACE_NOT_LOOKED_AT ? std::string("not_looked_at") : Number(place);
}

std::string Language(const CHistoryRow& row)
{
    return row.bGerman ? "de" : "en";
}
} // namespace

std::string CsvField(const std::string& typed, char separator)
{
    // front() needs a non-empty text, hence the test before it.
    const bool formula = !typed.empty() && std::string("=+-@\t\r").find(typed.front()) != std::string::npos;
    const std::string text = formula ? "'" + typed : typed;
    // Looks at the text with its apostrophe already added. The separator counts as special only
    // when it is the one in use: a;b is quoted for ';' but left bare for ','.
    const bool quote = text.find_first_of(std::string("\"\r\n") + separator) != std::string::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote)
        return text;
    std::string field = "\"";
    for (char c : text)
    {
        // A quote inside is written twice: a"b becomes "a""b" with the outer quotes.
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
    // Has to stay in step with the "market" column of the store, or a row exported before it is
    // saved would differ from the same row read back.
    return !row.strMarket.empty() ? row.strMarket : row.bGerman ? "de" : "com";
}

std::string DeviceOf(const CHistoryRow& row)
{
    return !row.strDevice.empty() ? row.strDevice : "desktop";
}

// A column of an export: its header name, and how its field is made from
// what a line stands for.
template <typename Item>
struct CCsvColumn
{
    const char* name;
    // A plain function pointer, so a column's lambda cannot capture anything; it gets all it needs
    // from `item`.
    std::string (*field)(const Item& item);
};

// N is deduced from the array, so a column added to a table needs no count changed.
template <typename Item, std::size_t N>
std::vector<std::string> Names(const CCsvColumn<Item> (&columns)[N])
{
    std::vector<std::string> names;
    for (const CCsvColumn<Item>& column : columns)
        names.push_back(column.name);
    return names;
}

template <typename Item, std::size_t N>
std::vector<std::string> Fields(const CCsvColumn<Item> (&columns)[N], const Item& item)
{
    std::vector<std::string> fields;
    for (const CCsvColumn<Item>& column : columns)
        fields.push_back(column.field(item));
    return fields;
}

using CRowColumn = CCsvColumn<CHistoryRow>;

// The columns of an answer that both exports write.
const CRowColumn TIME_COLUMN{"time", [](const CHistoryRow& row) { return HistoryTimeText(row.when); }};
const CRowColumn DOMAIN_COLUMN{"domain", [](const CHistoryRow& row) { return row.strDomain; }};
const CRowColumn KEYWORD_COLUMN{"keyword", [](const CHistoryRow& row) { return row.strKeyword; }};
const CRowColumn LANGUAGE_COLUMN{"language", Language};
const CRowColumn MARKET_COLUMN{"market", MarketOf};
const CRowColumn DEVICE_COLUMN{"device", DeviceOf};

// A line per answer, its columns in this order.
const CRowColumn ANSWER_COLUMNS[] = {
    TIME_COLUMN,
    DOMAIN_COLUMN,
    KEYWORD_COLUMN,
    LANGUAGE_COLUMN,
    {"page_limit", [](const CHistoryRow& row) { return Number(row.nPageLimit); }},
    {"outcome", [](const CHistoryRow& row) { return row.strOutcome; }},
    {"page", [](const CHistoryRow& row) { return Number(row.nPage); }},
    {"position", [](const CHistoryRow& row) { return Number(row.nPosition); }},
    {"overall", [](const CHistoryRow& row) { return Number(row.nOverall); }},
    {"link", [](const CHistoryRow& row) { return row.strLink; }},
    MARKET_COLUMN,
    DEVICE_COLUMN,
};

// One line of the result pages: a result of a page of an answer, and the
// page's features as one field.
struct CResultLine
{
    // The members are references, so a line is valid only while the row, page, result and both
    // strings it was made from live. ResultPagesCsv builds one inside the call that uses it up.
    const CHistoryRow& row;
    const CStoredPage& page;
    const CStoredResult& result;
    const std::string& features;
    const std::string& who;
};

// An answer's column on each of its results' lines.
template <const CRowColumn& Column>
CCsvColumn<CResultLine> OfAnswer()
{
    // The column is a template argument because the lambda may not capture it: each column gets
    // its own function, which hands the line's row to the answer's function.
    return {Column.name, [](const CResultLine& line) { return Column.field(line.row); }};
}

// "page", "overall" and "link" are those of the single result here, while in ANSWER_COLUMNS they
// are the answer's own.
const CCsvColumn<CResultLine> RESULT_COLUMNS[] = {
    OfAnswer<TIME_COLUMN>(),
    OfAnswer<DOMAIN_COLUMN>(),
    OfAnswer<KEYWORD_COLUMN>(),
    OfAnswer<LANGUAGE_COLUMN>(),
    {"page", [](const CResultLine& line) { return Number(line.page.nPage); }},
    {"place", [](const CResultLine& line) { return Number(line.result.nPlace); }},
    {"overall", [](const CResultLine& line) { return Number(line.result.nOverall); }},
    {"host", [](const CResultLine& line) { return line.result.strHost; }},
    {"title", [](const CResultLine& line) { return line.result.strTitle; }},
    {"link", [](const CResultLine& line) { return line.result.strLink; }},
    {"page_features", [](const CResultLine& line) { return line.features; }},
    OfAnswer<MARKET_COLUMN>(),
    OfAnswer<DEVICE_COLUMN>(),
    {"who", [](const CResultLine& line) { return line.who; }},
};
} // namespace

// Rows and each competitor's places are matched by index, so `rows` must be in the order the
// places were worked out for. Without rows the header line is still written.
std::string HistoryCsv(const std::vector<CHistoryRow>& rows, char separator,
                       const std::vector<CCompetitorColumn>& competitors)
{
    std::vector<std::string> header = Names(ANSWER_COLUMNS);
    for (const CCompetitorColumn& competitor : competitors)
        header.push_back(competitor.strName);
    std::string csv = Line(header, separator);
    for (std::size_t n = 0; n < rows.size(); ++n)
    {
        std::vector<std::string> fields = Fields(ANSWER_COLUMNS, rows[n]);
        // A places list shorter than the rows leaves the remaining fields empty, which keeps every
        // line as long as the header.
        for (const CCompetitorColumn& competitor : competitors)
            fields.push_back(n < competitor.places.size() ? PlaceField(competitor.places[n]) : std::string());
        csv += Line(fields, separator);
    }
    return csv;
}

// Pages without results add no line, and rows whose `pages` are empty, as CHistoryStore::Rows
// returns them, give the header alone.
std::string ResultPagesCsv(const std::vector<CHistoryRow>& rows, char separator, const ResultOwner& owner)
{
    std::string csv = Line(Names(RESULT_COLUMNS), separator);
    for (const CHistoryRow& row : rows)
        for (const CStoredPage& page : row.pages)
        {
            // Joined once per page and shared by all its results: the features "a" and "b" become
            // the one field "a b".
            std::string features;
            for (const std::string& name : page.features)
                features += (features.empty() ? "" : " ") + name;
            for (const CStoredResult& result : page.results)
            {
                // An empty std::function must not be called, as it would throw. The result is kept
                // in a named string because CResultLine refers to it.
                const std::string who = owner ? owner(row, result) : std::string();
                csv += Line(Fields(RESULT_COLUMNS, CResultLine{row, page, result, features, who}), separator);
            }
        }
    return csv;
}
