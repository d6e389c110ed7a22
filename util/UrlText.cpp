/*
 * Takes URLs apart and converts their texts with plain byte operations, without checking that a
 * URL is valid. AuthorityStart finds where the host begins, and HostOf, PathOf and ShownHost build
 * on it; QueryParameters looks for the "?" on its own and decodes the values it finds. Malformed
 * input raises no error: it gives an empty or partly cut text.
 */
#include "UrlText.h"

namespace
{
// Where the host part begins: after a leading "scheme://" or "//", else at
// the start. Only a scheme at the start counts: "x.example/a?to=http://y"
// stands on x.example.
std::size_t AuthorityStart(const std::string& url)
{
    if (StartsWith(url, "//"))
        return 2;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (url.empty() || !letter(url[0]))
        return 0;
    std::size_t end = 1;
    while (end < url.size() && (letter(url[end]) || (url[end] >= '0' && url[end] <= '9') || url[end] == '+' ||
                                url[end] == '-' || url[end] == '.'))
        ++end;
    return url.compare(end, 3, "://") == 0 ? end + 3 : 0;
}
} // namespace

// A blank becomes "%20" and "+" becomes "%2B", so PercentDecode, which reads "+" as a blank,
// restores the text.
std::string PercentEncode(const std::string& text)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size() * 3);
    // Unsigned, because a negative char would give an index outside HEX. "é" is the bytes C3 A9
    // and becomes "%C3%A9".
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

// A text shorter than the prefix compares unequal; an empty prefix fits any text.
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
        // An IPv6 address has colons of its own, so the cut comes after the bracket: "[::1]:80"
        // gives "[::1]". Without a closing bracket the text stays whole.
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
    // A slash after the "?" or "#" belongs to the query or fragment: "shop.example?x=/a" has the
    // path "/".
    if (slash == std::string::npos || (query != std::string::npos && query < slash))
        return "/";
    return url.substr(slash, query == std::string::npos ? std::string::npos : query - slash);
}

std::string PercentDecode(const std::string& text)
{
    // Returns -1 for a character that is no hex digit, so that a "%" not followed by two digits,
    // as in "100%", is kept as it is.
    auto hex = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '+')
        {
            decoded += ' ';
        }
        else if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
                 hex(text[i + 2]) >= 0)
        {
            decoded += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            // The loop's own step passes the "%", this one its two digits. Decoded bytes are not
            // read again: "%252F" gives "%2F".
            i += 2;
        }
        else
        {
            decoded += text[i];
        }
    }
    return decoded;
}

std::vector<std::string> QueryParameters(const std::string& url, const std::string& name)
{
    std::vector<std::string> values;
    const std::size_t question = url.find('?');
    if (question == std::string::npos)
        return values;
    const std::size_t fragment = url.find('#', question);
    const std::string query = url.substr(question + 1, fragment == std::string::npos ? std::string::npos : fragment - question - 1);
    std::size_t start = 0;
    // Ends because start passes the query's size after the last pair; an empty query makes one
    // turn and finds no "=".
    while (start <= query.size())
    {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        // The name is compared undecoded and in its exact case. Values are decoded only after the
        // cut at "&", so "q=a%26b&q=c" gives "a&b" and "c"; repeated names keep their order.
        if (equals != std::string::npos && pair.compare(0, equals, name) == 0 && equals == name.size())
            values.push_back(PercentDecode(pair.substr(equals + 1)));
        start = end + 1;
    }
    return values;
}

std::string ShownHost(const std::string& shown)
{
    std::string text = shown;
    // Leading blanks must go first, as AuthorityStart recognises a scheme only at the very start.
    // A text of blanks alone becomes empty.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    text.erase(0, first == std::string::npos ? text.size() : first);
    const std::size_t begin = AuthorityStart(text);
    // The host ends at a path, query or fragment, at a blank or at the
    // breadcrumb sign that follows it.
    std::size_t end = text.find_first_of("/?# \t\r\n", begin);
    // Searched for separately, since find_first_of would match each of its three bytes alone and
    // could cut inside another UTF-8 character. The earlier of the two ends wins.
    const std::size_t crumb = text.find("\xE2\x80\xBA", begin); // U+203A
    if (crumb != std::string::npos && (end == std::string::npos || crumb < end))
        end = crumb;
    std::string host = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    // From here on the same order as in HostOf: user information, then brackets or port, then
    // lower case, so that results of both can be compared.
    if (const std::size_t at = host.rfind('@'); at != std::string::npos)
        host.erase(0, at + 1);
    if (!host.empty() && host[0] == '[')
    {
        const std::size_t close = host.find(']');
        host.erase(close == std::string::npos ? host.size() : close + 1);
    }
    else if (const std::size_t colon = host.find(':'); colon != std::string::npos)
    {
        host.erase(colon);
    }
    return ToLower(host);
}
