#include "BrowserDriver.h"

namespace
{
char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool CharsMatch(char patternChar, char textChar)
{
    return patternChar == '?' || Upper(patternChar) == Upper(textChar);
}
} // namespace

bool WildcardMatch(const std::string& pattern, const std::string& text)
{
    std::size_t p = 0;
    std::size_t t = 0;
    // Up to the first '*': characters must match one by one.
    while (t < text.size())
    {
        if (p >= pattern.size() || pattern[p] == '*')
            break;
        if (!CharsMatch(pattern[p], text[t]))
            return false;
        ++p;
        ++t;
    }

    // After a '*': try each place in the text for the rest of the pattern.
    std::size_t starP = 0;
    std::size_t starT = 0;
    while (t < text.size())
    {
        if (p >= pattern.size())
            return true; // a beginning of the text matched
        if (pattern[p] == '*')
        {
            if (++p >= pattern.size())
                return true;
            starP = p;
            starT = t + 1;
        }
        else if (CharsMatch(pattern[p], text[t]))
        {
            ++p;
            ++t;
        }
        else
        {
            p = starP;
            t = starT++;
        }
    }

    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p >= pattern.size();
}
