// Cuts a string at one separator byte into pieces.
#pragma once

#include <string>
#include <vector>

class CTokenSplitter
{
public:
    // All the work happens here. With `trim`, white space is removed from
    // both ends of the caller's `source` itself, and spaces from both ends of
    // every piece. With `collapse`, leading separators are dropped and every
    // other run of separators counts as one. A trailing separator yields a
    // final empty piece; an empty string yields none.
    CTokenSplitter(std::string& source, char separator, bool trim, bool collapse);
    virtual ~CTokenSplitter() = default;

    std::vector<std::string> m_arrPieces;

private:
    void Split(const std::string& work, char separator, bool trim);
};

// Removes space, tab, CR, LF, VT and FF from both ends, in place.
void TrimWhiteSpace(std::string& text);
