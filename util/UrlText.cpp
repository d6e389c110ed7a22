#include "UrlText.h"

namespace
{
// Where the host part begins: after "scheme://", else at the start.
std::size_t AuthorityStart(const std::string& url)
{
    const std::size_t scheme = url.find("://");
    return scheme == std::string::npos ? 0 : scheme + 3;
}
} // namespace

std::string PercentEncode(const std::string& text)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size() * 3);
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
            encoded += HEX[c >> 4];
            encoded += HEX[c & 0x0F];
        }
    }
    return encoded;
}

std::string ToLower(std::string text)
{
    // Bytes of 128 and above are parts of UTF-8 characters: left alone.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string HostOf(const std::string& url)
{
    const std::size_t begin = AuthorityStart(url);
    const std::size_t end = url.find_first_of("/?#", begin);
    std::string authority = url.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    if (!authority.empty() && authority[0] == '[')
    {
        const std::size_t close = authority.find(']');
        authority.erase(close == std::string::npos ? authority.size() : close + 1);
    }
    else if (const std::size_t colon = authority.find(':'); colon != std::string::npos)
    {
        authority.erase(colon);
    }
    return ToLower(authority);
}

std::string PathOf(const std::string& url)
{
    const std::size_t begin = AuthorityStart(url);
    const std::size_t slash = url.find('/', begin);
    const std::size_t query = url.find_first_of("?#", begin);
    if (slash == std::string::npos || (query != std::string::npos && query < slash))
        return "/";
    return url.substr(slash, query == std::string::npos ? std::string::npos : query - slash);
}
