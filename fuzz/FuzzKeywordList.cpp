// libFuzzer target: a keyword list's text, as read from the file, through
// the UTF-8 check and parsing; every kept row and every error names a line
// of the text, rows and errors each in the file's order, a kept row within
// the list's limits, a failed list without rows.
#include <cstdint>
#include <string>

#include "KeywordList.h"

namespace
{
// Physical lines as the reader counts them: CR LF, LF and a lone CR each
// end one.
int LineCount(const std::string& text)
{
    int lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++lines;
    return lines;
}

// What a kept field may hold: no control character but the line break of
// a quoted field.
bool Clean(const std::string& field)
{
    for (const char c : field)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int lines = LineCount(text);
    const int bad = FirstLineNotUtf8(text);
    if (bad < 0 || bad > lines)
        __builtin_trap();
    // The file reader parses only UTF-8, but the parser itself must not
    // care: every text goes through it.
    const CKeywordList list = ParseKeywordList(text);
    if (list.failure)
    {
        if (!list.rows.empty() || !list.errors.empty() || list.failure->nLine < 1 || list.failure->nLine > lines ||
            list.failure->strReason.empty())
            __builtin_trap();
        return 0;
    }
    if (list.rows.size() + list.errors.size() > MAX_LIST_ROWS)
        __builtin_trap();
    int last = 0;
    for (const CListRow& row : list.rows)
    {
        if (row.nLine < 1 || row.nLine > lines || row.nLine < last)
            __builtin_trap();
        if (row.strDomain.empty() || row.strKeyword.empty())
            __builtin_trap(); // those are bad rows, told in errors
        if (row.strDomain.size() > MAX_DOMAIN_BYTES || row.strKeyword.size() > MAX_KEYWORD_BYTES ||
            !Clean(row.strDomain) || !Clean(row.strKeyword))
            __builtin_trap();
        last = row.nLine;
    }
    last = 0;
    for (const CListError& error : list.errors)
    {
        if (error.nLine < 1 || error.nLine > lines || error.nLine < last || error.strReason.empty())
            __builtin_trap();
        last = error.nLine;
    }
    return 0;
}
