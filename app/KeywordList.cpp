// Reads keyword lists: a CSV reader that keeps the physical line of each
// row, then the columns of each row checked one by one.
#include "KeywordList.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "SearchRun.h"
#include "TokenSplitter.h"

namespace
{

// The UTF-8 byte order mark some editors put at the start. Left in, it would stick to the first
// field, and a header's "domain" would not be recognised.
const std::string BOM = "\xEF\xBB\xBF";

// Line ends are not blanks here, so skipping blanks cannot run into the next row.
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
    // The line on which the row starts, counted from 1. A quoted field may carry the row over
    // further lines.
    int nLine = 0;
    std::vector<std::string> fields;
    bool bUnclosed = false; // a quote runs to the end of the text
};

// Cuts the text into rows of fields. Keeps the separator once met, so that
// rows before the first one (one field each) read the same either way.
class CCsvReader
{
public:
    // Keeps a reference to the text, which must outlive the reader.
    explicit CCsvReader(const std::string& text)
        : m_text(text)
        , m_pos(text.compare(0, BOM.size(), BOM) == 0 ? BOM.size() : 0)
    {
    }

    // The next row that is not a comment line; false at the end.
    bool Next(CRecord& record)
    {
        // Comments are looked for just at the start of a row. A '#' later in a row, or at the
        // start of a line inside quotes, is data.
        SkipComments();
        if (m_pos >= m_text.size())
            return false;
        record.nLine = m_nLine;
        record.fields.clear();
        record.bUnclosed = false;
        // A separator promises another field, even at the end of the text: "a," gives "a" and an
        // empty field.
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
            // Looks ahead with its own index, so a line that turns out not to be a comment is
            // still read from its first character.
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
        // CR LF is one line end; counted as two, it would shift the line numbers in the error
        // messages.
        if (m_text[m_pos] == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n')
            ++m_pos;
        ++m_pos;
        ++m_nLine;
    }

    // The first ',' or ';' outside quotes and comments settles the separator for the whole text.
    // From then on the other one is data: "a;b,c" gives "a" and "b,c".
    bool IsSeparator(char c)
    {
        if (m_separator == 0 && (c == ',' || c == ';'))
            m_separator = c;
        return c == m_separator;
    }

    // One field; true when a separator follows it, false at the end of the
    // row (its line end consumed).
    bool ReadField(std::string& field, bool& bUnclosed)
    {
        // A quote opens a quoted field only as its first character after blanks; in ab"c it is
        // plain data. For an unquoted field m_pos stays put, so leading blanks are kept here and
        // trimmed later.
        std::size_t at = m_pos;
        while (at < m_text.size() && IsBlank(m_text[at]))
            ++at;
        if (at < m_text.size() && m_text[at] == '"')
        {
            m_pos = at + 1;
            if (!ReadQuoted(field))
            {
                // The search for the closing quote has used up the text, so this is the last row.
                bUnclosed = true;
                return false;
            }
        }
        // Also runs after a closing quote and appends what follows it up to the separator: "a" b
        // gives a b.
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

    // After the opening quote, up to and past the closing one; false when
    // there is none.
    bool ReadQuoted(std::string& field)
    {
        while (m_pos < m_text.size())
        {
            const char c = m_text[m_pos];
            if (c == '"')
            {
                // Two quotes in a row stand for one: "say ""hi""" reads as say "hi".
                if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '"')
                {
                    field += '"';
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                return true;
            }
            if (IsLineEnd(c))
            {
                // One line break whatever the file's line ends are.
                field += '\n';
                // Counts the line inside the quotes too, so later rows keep their physical line
                // numbers.
                SkipLineEnd();
                continue;
            }
            field += c;
            ++m_pos;
        }
        return false;
    }

    const std::string& m_text;
    std::size_t m_pos;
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

// Used when the text has no header: "a.de,shoes" is a domain and a keyword, and market and device
// may follow.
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
    // The two bytes are "Ä" in UTF-8 and become "ä", so that "GERÄT" matches as well. Both have
    // the same length, so the search can go on from the same place.
    for (std::size_t at = folded.find("\xC3\x84"); at != std::string::npos; at = folded.find("\xC3\x84", at))
        folded.replace(at, 2, "\xC3\xA4");
    return folded;
}

// Compares without regard to case or surrounding blanks. On false, column is left unset.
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

// Takes two different column names in the first two fields to make a header, so a data row such as
// "a.de,keyword" is not mistaken for one. The && order matters: first and second are compared only
// once both are set.
bool IsHeader(const std::vector<std::string>& fields)
{
    EColumn first;
    EColumn second;
    return fields.size() >= 2 && ColumnOfName(fields[0], first) && ColumnOfName(fields[1], second) &&
           first != second;
}

// The columns a header names; false with a reason for a header that does
// not tell what every field of a row is.
bool ReadHeader(const std::vector<std::string>& fields, std::vector<EColumn>& columns, std::string& reason)
{
    // Starts from an empty list: the caller passes the default columns in, and the header replaces
    // them.
    columns.clear();
    for (const std::string& field : fields)
    {
        EColumn column;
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
    // Market and device may be left out, but a row cannot be used without a domain and a keyword.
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

// A row under `columns`; false with a reason for a bad one.
bool ReadRow(const std::vector<std::string>& fields, const std::vector<EColumn>& columns, CListRow& row,
             std::string& reason)
{
    // Also guards columns[n] below. Fewer fields than columns are fine: the missing ones stay
    // empty, which fails for a domain or keyword and means "not given" for a market or device.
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
    // Judged in cleaned form. The checks stop at the first fault, so a bad row yields one reason.
    row.strDomain = CleanDomain(domain);
    if (row.strDomain.empty())
    {
        reason = "no domain";
        return false;
    }
    row.strKeyword = Trimmed(keyword);
    if (row.strKeyword.empty())
    {
        reason = "blank keyword";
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
        // Stores the market's code from the table, not the spelling in the file.
        row.strMarket = found->code;
    }
    // An unset device means that the row names none, which differs from naming desktop.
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
    // char may be signed, and bytes from 0x80 up would then compare as negative numbers.
    const auto byte = [&](std::size_t n) { return static_cast<unsigned char>(text[n]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length;
    unsigned char low = 0x80;  // bounds of the second byte: no overlong
    unsigned char high = 0xBF; // forms, surrogates or code points past U+10FFFF
    // Lead bytes 0xC0 and 0xC1 are left out, as they could only begin overlong forms of ASCII
    // characters.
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
    // A sequence cut off by the end of the text is invalid; this test also keeps the reads below
    // within the text.
    if (at + length > text.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    // Starts at the third byte, since the second has been checked against its narrower bounds.
    for (std::size_t n = 2; n < length; ++n)
    {
        if (byte(at + n) < 0x80 || byte(at + n) > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

// Collects good rows and errors side by side, so one bad row does not hide the rest. A bad header
// alone ends the reading early.
CKeywordList ParseKeywordList(const std::string& text)
{
    CKeywordList list;
    CCsvReader reader(text);
    std::vector<EColumn> columns(DEFAULT_COLUMNS.begin(), DEFAULT_COLUMNS.end());
    bool bFirst = true;
    CRecord record;
    while (reader.Next(record))
    {
        std::vector<std::string>& fields = record.fields;
        // Drops empty fields at the end, as spreadsheets write them: "a.de,shoes,," has two fields
        // left. A row with none left is skipped as blank and does not use up the place of the
        // header.
        while (!fields.empty() && Trimmed(fields.back()).empty())
            fields.pop_back();
        if (fields.empty())
            continue;
        if (record.bUnclosed)
        {
            list.errors.push_back({record.nLine, "quote not closed"});
            continue;
        }
        if (bFirst)
        {
            // Just the first row with content can be a header; the same words further down are
            // read as data.
            bFirst = false;
            if (IsHeader(fields))
            {
                std::string reason;
                if (!ReadHeader(fields, columns, reason))
                {
                    list.errors.push_back({record.nLine, reason});
                    // Without known columns no row could be read correctly, so the list goes back
                    // with this single error.
                    return list;
                }
                continue;
            }
        }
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

// False means that the file as a whole could not be used, and list is then unchanged. Faults in
// single rows still give true and are found in list.errors.
bool ReadKeywordList(const std::string& path, CKeywordList& list, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    // A directory opens, but does not read.
    const int nReadError = std::ferror(file) != 0 ? errno : 0;
    // Comes after errno has been saved, because fclose may overwrite it.
    std::fclose(file);
    if (nReadError != 0)
    {
        error = "cannot read " + path + ": " + std::strerror(nReadError);
        return false;
    }
    // Checked before parsing, so the list and its messages hold valid UTF-8.
    const int nBadLine = FirstLineNotUtf8(text);
    if (nBadLine != 0)
    {
        error = path + ": line " + std::to_string(nBadLine) + " is not UTF-8";
        return false;
    }
    list = ParseKeywordList(text);
    return true;
}

// Gives the number of the first bad line, counted from 1, or 0 when the whole text is valid.
int FirstLineNotUtf8(const std::string& text)
{
    int nLine = 1;
    std::size_t at = 0;
    while (at < text.size())
    {
        const char c = text[at];
        // Counts CR LF once, at its LF, and a lone CR by itself, which agrees with the line
        // numbers of CCsvReader.
        if (c == '\n' || (c == '\r' && (at + 1 >= text.size() || text[at + 1] != '\n')))
            ++nLine;
        const std::size_t length = Utf8Length(text, at);
        if (length == 0)
            return nLine;
        at += length;
    }
    return 0;
}
