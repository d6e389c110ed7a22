/*
 * Tells from the tail of a page's source whether an html end tag closes the document, with nothing
 * but blanks and comments after it. It reads backwards and doesn't parse the page.
 */
#include "BrowserDriver.h"

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

bool SourceEndsItsDocument(const std::string& source)
{
    std::size_t end = source.size();
    // Each pass drops blanks and one comment: "</HTML ><!-- a --> <!-- b -->" loses b, then a, and
    // the third pass stops at the '>'.
    for (;;)
    {
        while (end > 0 && IsBlank(source[end - 1]))
            --end;
        // Comments after the document (a server's note, a cache's stamp).
        if (end < 3 || source.compare(end - 3, 3, "-->") != 0)
            break;
        const std::size_t open = source.rfind("<!--", end - 3);
        if (open == std::string::npos)
            return false;
        end = open;
    }
    // "</html>", any case, blanks before its '>'.
    if (end == 0 || source[end - 1] != '>')
        return false;
    std::size_t at = end - 1;
    while (at > 0 && IsBlank(source[at - 1]))
        --at;
    static const std::string CLOSE = "</html";
    if (at < CLOSE.size())
        return false;
    for (std::size_t i = 0; i < CLOSE.size(); ++i)
        if (Lower(source[at - CLOSE.size() + i]) != CLOSE[i])
            return false;
    return true;
}
