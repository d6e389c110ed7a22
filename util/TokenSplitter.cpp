/*
 * Cuts a string in up to three passes, run by the constructor: white space off the ends, runs of
 * separators reduced to one, then the cut into m_arrPieces. The first pass changes the caller's
 * string, the later ones work on a copy.
 */
#include "TokenSplitter.h"

#include <cstring>

namespace
{
constexpr const char* WHITE_SPACE = " \t\r\n\v\f";

void TrimSpaces(std::string& piece)
{
    const std::size_t first = piece.find_first_not_of(' ');
    if (first == std::string::npos)
    {
        piece.clear();
        return;
    }
    // The tail goes first, so that first still points at the right byte.
    piece.erase(piece.find_last_not_of(' ') + 1);
    piece.erase(0, first);
}
} // namespace

void TrimWhiteSpace(std::string& text)
{
    const std::size_t first = text.find_first_not_of(WHITE_SPACE);
    if (first == std::string::npos)
    {
        text.clear();
        return;
    }
    text.erase(text.find_last_not_of(WHITE_SPACE) + 1);
    text.erase(0, first);
}

CTokenSplitter::CTokenSplitter(std::string& source, char separator, bool trim, bool collapse)
{
    if (trim)
        TrimWhiteSpace(source);

    std::string work;
    if (collapse && !source.empty())
    {
        work.reserve(source.size());
        // Starting with the first byte itself makes a leading separator look like a repeat:
        // ",,a,,b" becomes "a,b".
        char last = source[0];
        for (char c : source)
        {
            if (last != separator || c != separator)
            {
                work += c;
                last = c;
            }
        }
    }
    else
    {
        work = source;
    }
    Split(work, separator, trim);
}

void CTokenSplitter::Split(const std::string& work, char separator, bool trim)
{
    // The text ends at its first NUL byte, as a C string would.
    const std::size_t length = std::strlen(work.c_str());
    std::string piece;
    bool lastWasSeparator = false;
    for (std::size_t i = 0; i < length; ++i)
    {
        const char c = work[i];
        if (c != separator)
        {
            piece += c;
            lastWasSeparator = false;
            continue;
        }
        if (trim)
            TrimSpaces(piece);
        m_arrPieces.push_back(piece);
        piece.clear();
        lastWasSeparator = true;
    }
    if (trim)
        TrimSpaces(piece);
    // "a," ends in an empty piece because of the flag; "" has neither text nor separator and adds
    // none.
    if (!piece.empty() || lastWasSeparator)
        m_arrPieces.push_back(piece);
}
