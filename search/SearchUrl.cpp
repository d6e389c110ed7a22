/*
 * Builds a search address from a keyword line: trimmed, split into words, each word encoded, then
 * host and fixed parameters put around them. The host is looked up anew for each address, so a
 * changed environment variable counts from the next one.
 */
#include "SearchUrl.h"

#include <cstdlib>

#include "TokenSplitter.h"
#include "trevano_config.h"

std::string SearchHost(bool german)
{
    const char* override = std::getenv(german ? "TREVANO_SEARCH_HOST_DE" : "TREVANO_SEARCH_HOST_INTL");
    // A variable set to an empty text counts as not set.
    if (override != nullptr && *override != '\0')
        return override;
    return german ? TREVANO_SEARCH_HOST_DE : TREVANO_SEARCH_HOST_INTL;
}

std::string PercentEncode(const std::string& text)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size() * 3);
    // Unsigned, since a negative char would make c >> 4 index outside HEX.
    for (unsigned char c : text)
    {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved)
        {
            encoded += static_cast<char>(c);
        }
        else
        {
            encoded += '%';
            // High half first: "&" is 0x26 and becomes "%26"; a two-byte UTF-8 "ü" becomes
            // "%C3%BC".
            encoded += HEX[c >> 4];
            encoded += HEX[c & 0x0F];
        }
    }
    return encoded;
}

bool MakeSearchUrl(const std::string& keyword, bool german, std::string& url)
{
    std::string text = keyword;
    TrimWhiteSpace(text);
    if (text.empty())
        return false;

    CTokenSplitter words(text, ' ', true, true);
    if (words.m_arrPieces.empty())
        return false;

    std::string address = "http://" + SearchHost(german) + "/search?q=";
    for (std::size_t i = 0; i < words.m_arrPieces.size(); ++i)
    {
        if (i > 0)
            address += '+';
        // Encoded, so that "&", "#", "+" or "%" in a word stay part of the
        // query instead of changing it.
        address += PercentEncode(words.m_arrPieces[i]);
    }
    if (german)
        address += "&hl=de&lr=lang_de";
    address += "&ie=UTF-8&oe=UTF-8&sa=N";
    // Assigned only here, so the early returns leave the caller's text alone.
    url = address;
    return true;
}
