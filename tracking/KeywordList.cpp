// Reads keyword lists: a CSV reader that keeps the physical line of each
// row, then the columns of each row checked one by one.
#include "KeywordList.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "SearchRun.h"
#include "TokenSplitter.h"

namespace
{

const std::string BOM = "\xEF\xBB\xBF";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

struct CRecord
{
    int nLine = 0;
    std::vector<std::string> fields;
    bool bUnclosed = false; // a quote runs to the end of the text
};

// Cuts the text into rows of fields. Keeps the separator once met, so that
// rows before the first one (one field each) read the same either way.
class CCsvReader
{
public:
    explicit CCsvReader(const std::string& text)
        : m_text(text)
        , m_pos(text.compare(0, BOM.size(), BOM) == 0 ? BOM.size() : 0)
        , m_lastOddRun(LastOddQuoteRun(text))
    {
    }

    // The next row that is not a comment line; false at the end.
    bool Next(CRecord& record)
    {
        SkipComments();
        if (m_pos >= m_text.size())
            return false;
        record.nLine = m_nLine;
        record.fields.clear();
        record.bUnclosed = false;
        for (;;)
        {
            std::string field;
            bool bSeparator = ReadField(field, record.bUnclosed);
            record.fields.push_back(std::move(field));
            if (!bSeparator)
                break;
        }
        return true;
    }

private:
    void SkipComments()
    {
        while (m_pos < m_text.size())
        {
            std::size_t at = m_pos;
            while (at < m_text.size() && IsBlank(m_text[at]))
                ++at;
            if (at >= m_text.size() || m_text[at] != '#')
                return;
            while (at < m_text.size() && !IsLineEnd(m_text[at]))
                ++at;
            m_pos = at;
            SkipLineEnd();
        }
    }

    // At a line end (CR LF, LF or CR): goes past it.
    void SkipLineEnd()
    {
        if (m_pos >= m_text.size())
            return;
        if (m_text[m_pos] == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n')
            ++m_pos;
        ++m_pos;
        ++m_nLine;
    }

    bool IsSeparator(char c)
    {
        if (c != ',' && c != ';')
            return false; // a NUL is no separator, also before one is met
        if (m_separator == 0)
            m_separator = c;
        return c == m_separator;
    }

    // One field; true when a separator follows it, false at the end of the
    // row (its line end consumed).
    bool ReadField(std::string& field, bool& bUnclosed)
    {
        std::size_t at = m_pos;
        while (at < m_text.size() && IsBlank(m_text[at]))
            ++at;
        if (at < m_text.size() && m_text[at] == '"')
        {
            if (!Closes(at))
            {
                // The row ends at its line, so that one stray quote does not
                // take the rest of the file with it.
                bUnclosed = true;
                m_pos = at;
                while (m_pos < m_text.size() && !IsLineEnd(m_text[m_pos]))
                    ++m_pos;
                SkipLineEnd();
                return false;
            }
            m_pos = at + 1;
            ReadQuoted(field);
        }
        while (m_pos < m_text.size())
        {
            const char c = m_text[m_pos];
            if (IsLineEnd(c))
            {
                SkipLineEnd();
                return false;
            }
            ++m_pos;
            if (IsSeparator(c))
                return true;
            field += c;
        }
        return false;
    }

    // Start of the last run of '"' of odd length; npos when none.
    static std::size_t LastOddQuoteRun(const std::string& text)
    {
        std::size_t last = std::string::npos;
        for (std::size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at))
        {
            std::size_t end = at;
            while (end < text.size() && text[end] == '"')
                ++end;
            if ((end - at) % 2 == 1)
                last = at;
            at = end;
        }
        return last;
    }

    // Whether the quote opening a field at `at` is closed. Pairs of quotes
    // stand for one, so it closes at the first run of quotes of odd length
    // (its own run counted without it); knowing where the last such run
    // starts tells it before the field is read.
    bool Closes(std::size_t at) const
    {
        std::size_t end = at;
        while (end < m_text.size() && m_text[end] == '"')
            ++end;
        if ((end - at - 1) % 2 == 1)
            return true;
        return m_lastOddRun != std::string::npos && m_lastOddRun >= end;
    }

    // After the opening quote of a field that closes, up to and past the
    // closing quote.
    void ReadQuoted(std::string& field)
    {
        while (m_pos < m_text.size())
        {
            const char c = m_text[m_pos];
            if (c == '"')
            {
                if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '"')
                {
                    field += '"';
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                return;
            }
            if (IsLineEnd(c))
            {
                // One line break whatever the file's line ends are.
                field += '\n';
                SkipLineEnd();
                continue;
            }
            field += c;
            ++m_pos;
        }
    }

    const std::string& m_text;
    std::size_t m_pos;
    std::size_t m_lastOddRun;
    int m_nLine = 1;
    char m_separator = 0; // none met yet
};

enum class EColumn
{
    Domain,
    Keyword,
    Market,
    Device,
};

const std::array<EColumn, 4> DEFAULT_COLUMNS = {EColumn::Domain, EColumn::Keyword, EColumn::Market, EColumn::Device};

std::string Trimmed(std::string text)
{
    TrimWhiteSpace(text);
    return text;
}

// ASCII case and the one non-ASCII capital of the German names.
std::string Folded(const std::string& text)
{
    std::string folded = Trimmed(text);
    for (char& c : folded)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    for (std::size_t at = folded.find("\xC3\x84"); at != std::string::npos; at = folded.find("\xC3\x84", at))
        folded.replace(at, 2, "\xC3\xA4");
    return folded;
}

bool ColumnOfName(const std::string& name, EColumn& column)
{
    const std::string key = Folded(name);
    if (key == "domain")
        column = EColumn::Domain;
    else if (key == "keyword" || key == "stichwort")
        column = EColumn::Keyword;
    else if (key == "market" || key == "markt")
        column = EColumn::Market;
    else if (key == "device" || key == "ger\xC3\xA4t")
        column = EColumn::Device;
    else
        return false;
    return true;
}

bool IsWord(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
    {
        const bool bWordChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                               c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
        if (!bWordChar)
            return false;
    }
    return true;
}

// Whether the first row is meant as a header. A domain holds a dot and no
// column name does, so a row with a dot is data; without one, a row that
// names a column or is nothing but single words is a header, also when a
// name in it is mistyped: such a header is then told, not searched.
bool LooksLikeHeader(const std::vector<std::string>& fields)
{
    bool bNamesColumn = false;
    bool bAllWords = true;
    for (const std::string& field : fields)
    {
        const std::string text = Trimmed(field);
        if (text.find('.') != std::string::npos)
            return false;
        EColumn column;
        bNamesColumn = bNamesColumn || ColumnOfName(text, column);
        bAllWords = bAllWords && IsWord(text);
    }
    return bNamesColumn || bAllWords;
}

// The first control character in the text, as "0x00"; empty when none.
// Line breaks in quotes are the file's own; any other, a tab inside the
// (trimmed) text too, would reach the search engine or cut the text where
// C strings end.
std::string ControlCharacter(const std::string& text)
{
    for (char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n') || byte == 0x7F)
        {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", byte);
            return code;
        }
    }
    return std::string();
}

// The columns a header names; false with a reason for a header that does
// not tell what every field of a row is.
bool ReadHeader(const std::vector<std::string>& fields, std::vector<EColumn>& columns, std::string& reason)
{
    columns.clear();
    for (const std::string& field : fields)
    {
        EColumn column;
        const std::string control = ControlCharacter(Trimmed(field));
        if (!control.empty())
        {
            reason = "control character " + control + " in the header";
            return false;
        }
        if (!ColumnOfName(field, column))
        {
            reason = Trimmed(field).empty() ? "blank column name in the header"
                                            : "unknown column \"" + Trimmed(field) +
                                                  "\" (domain, keyword, market, device)";
            return false;
        }
        for (EColumn seen : columns)
        {
            if (seen == column)
            {
                reason = "column \"" + Trimmed(field) + "\" twice in the header";
                return false;
            }
        }
        columns.push_back(column);
    }
    for (EColumn needed : {EColumn::Domain, EColumn::Keyword})
    {
        bool bNamed = false;
        for (EColumn column : columns)
            bNamed = bNamed || column == needed;
        if (!bNamed)
        {
            reason = needed == EColumn::Domain ? "no domain column in the header" : "no keyword column in the header";
            return false;
        }
    }
    return true;
}

const char* ColumnName(EColumn column)
{
    switch (column)
    {
    case EColumn::Domain:
        return "domain";
    case EColumn::Keyword:
        return "keyword";
    case EColumn::Market:
        return "market";
    case EColumn::Device:
        break;
    }
    return "device";
}

// A row under `columns`; false with a reason for a bad one.
bool ReadRow(const std::vector<std::string>& fields, const std::vector<EColumn>& columns, CListRow& row,
             std::string& reason)
{
    if (fields.size() > columns.size())
    {
        reason = "too many fields (" + std::to_string(fields.size()) + ", at most " + std::to_string(columns.size()) +
                 ")";
        return false;
    }
    std::string domain;
    std::string keyword;
    std::string market;
    std::string device;
    for (std::size_t n = 0; n < fields.size(); ++n)
    {
        switch (columns[n])
        {
        case EColumn::Domain:
            domain = fields[n];
            break;
        case EColumn::Keyword:
            keyword = fields[n];
            break;
        case EColumn::Market:
            market = Trimmed(fields[n]);
            break;
        case EColumn::Device:
            device = Trimmed(fields[n]);
            break;
        }
    }
    for (std::size_t n = 0; n < fields.size(); ++n)
    {
        const std::string control = ControlCharacter(Trimmed(fields[n]));
        if (!control.empty())
        {
            reason = "control character " + control + " in the " + ColumnName(columns[n]);
            return false;
        }
    }
    row.strDomain = CleanDomain(domain);
    if (row.strDomain.empty())
    {
        reason = "no domain";
        return false;
    }
    if (row.strDomain.size() > MAX_DOMAIN_BYTES)
    {
        reason = "domain longer than " + std::to_string(MAX_DOMAIN_BYTES) + " bytes";
        return false;
    }
    row.strKeyword = Trimmed(keyword);
    if (row.strKeyword.empty())
    {
        reason = "blank keyword";
        return false;
    }
    if (row.strKeyword.size() > MAX_KEYWORD_BYTES)
    {
        reason = "keyword longer than " + std::to_string(MAX_KEYWORD_BYTES) + " bytes";
        return false;
    }
    row.strMarket.clear();
    if (!market.empty())
    {
        const CMarket* found = FindMarket(market);
        if (found == nullptr)
        {
            reason = "unknown market \"" + market + "\" (one of " + MarketCodes() + ")";
            return false;
        }
        row.strMarket = found->code;
    }
    row.device.reset();
    if (!device.empty())
    {
        EDevice parsed;
        if (!ParseDevice(device, parsed))
        {
            reason = "unknown device \"" + device + "\" (desktop or mobile)";
            return false;
        }
        row.device = parsed;
    }
    return true;
}

// Length of the UTF-8 sequence at `at`; 0 when none starts there.
std::size_t Utf8Length(const std::string& text, std::size_t at)
{
    const auto byte = [&](std::size_t n) { return static_cast<unsigned char>(text[n]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length;
    unsigned char low = 0x80;  // bounds of the second byte: no overlong
    unsigned char high = 0xBF; // forms, surrogates or code points past U+10FFFF
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    else
        return 0;
    if (at + length > text.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t n = 2; n < length; ++n)
    {
        if (byte(at + n) < 0x80 || byte(at + n) > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

CKeywordList ParseKeywordList(const std::string& text)
{
    CKeywordList list;
    const auto fail = [&list](int nLine, std::string reason) {
        list.rows.clear();
        list.errors.clear();
        list.failure = CListError{nLine, std::move(reason)};
        return list;
    };
    CCsvReader reader(text);
    std::vector<EColumn> columns(DEFAULT_COLUMNS.begin(), DEFAULT_COLUMNS.end());
    bool bFirst = true;
    std::size_t nRows = 0;
    CRecord record;
    while (reader.Next(record))
    {
        if (record.bUnclosed)
        {
            bFirst = false;
            if (++nRows > MAX_LIST_ROWS)
                return fail(record.nLine, "more than " + std::to_string(MAX_LIST_ROWS) + " rows");
            list.errors.push_back({record.nLine, "quote not closed"});
            continue;
        }
        std::vector<std::string>& fields = record.fields;
        while (!fields.empty() && Trimmed(fields.back()).empty())
            fields.pop_back();
        if (fields.empty())
            continue;
        if (bFirst)
        {
            bFirst = false;
            if (LooksLikeHeader(fields))
            {
                std::string reason;
                if (!ReadHeader(fields, columns, reason))
                    return fail(record.nLine, reason);
                continue;
            }
        }
        if (++nRows > MAX_LIST_ROWS)
            return fail(record.nLine, "more than " + std::to_string(MAX_LIST_ROWS) + " rows");
        CListRow row;
        row.nLine = record.nLine;
        std::string reason;
        if (ReadRow(fields, columns, row, reason))
            list.rows.push_back(std::move(row));
        else
            list.errors.push_back({record.nLine, reason});
    }
    return list;
}

bool ReadKeywordList(const std::string& path, CKeywordList& list, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // Read no further than one byte past the limit: a file that never ends
    // (/dev/zero, a pipe) fails as soon as it is too large.
    std::string text;
    char buffer[65536];
    std::size_t got;
    while (text.size() <= MAX_LIST_BYTES &&
           (got = std::fread(buffer, 1, std::min(sizeof buffer, MAX_LIST_BYTES + 1 - text.size()), file)) > 0)
        text.append(buffer, got);
    // A directory opens, but does not read.
    const int nReadError = std::ferror(file) != 0 ? errno : 0;
    std::fclose(file);
    if (nReadError != 0)
    {
        error = "cannot read " + path + ": " + std::strerror(nReadError);
        return false;
    }
    if (text.size() > MAX_LIST_BYTES)
    {
        error = path + ": larger than " + std::to_string(MAX_LIST_BYTES / (1024 * 1024)) +
                " MB, the most a list may hold";
        return false;
    }
    const int nBadLine = FirstLineNotUtf8(text);
    if (nBadLine != 0)
    {
        error = path + ": line " + std::to_string(nBadLine) + " is not UTF-8";
        return false;
    }
    list = ParseKeywordList(text);
    if (list.failure)
    {
        error = path + ", line " + std::to_string(list.failure->nLine) + ": " + list.failure->strReason;
        return false;
    }
    return true;
}

int FirstLineNotUtf8(const std::string& text)
{
    int nLine = 1;
    std::size_t at = 0;
    while (at < text.size())
    {
        const char c = text[at];
        if (c == '\n' || (c == '\r' && (at + 1 >= text.size() || text[at + 1] != '\n')))
            ++nLine;
        const std::size_t length = Utf8Length(text, at);
        if (length == 0)
            return nLine;
        at += length;
    }
    return 0;
}
