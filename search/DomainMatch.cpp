#include "DomainMatch.h"

#include <algorithm>

#include <idn2.h>

#include "UrlText.h"

namespace
{
const std::string WWW = "www.";

bool IsAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The host converted by `convert`, or nothing when IDNA refuses it.
template <class Convert>
std::string Converted(const std::string& host, Convert convert)
{
    char* out = nullptr;
    if (convert(host.c_str(), &out) != IDN2_OK || out == nullptr)
        return std::string();
    std::string text(out);
    idn2_free(out);
    return text;
}

// Lookup processing: upper case and other mapped forms fold as a browser
// folds them.
std::string AceOf(const std::string& host)
{
    return Converted(host, [](const char* in, char** out) {
        return idn2_to_ascii_8z(in, out, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
    });
}

std::string UnicodeOf(const std::string& ace)
{
    return Converted(ace, [](const char* in, char** out) { return idn2_to_unicode_8z8z(in, out, 0); });
}

// A host as hosts compare: lower case, no dot at its end, no leading "www.".
std::string Comparable(std::string host)
{
    host = ToLower(std::move(host));
    while (!host.empty() && host.back() == '.')
        host.pop_back();
    if (StartsWith(host, WWW))
        host.erase(0, WWW.size());
    return host;
}

// Labels of letters, digits, '-' and '_' (or any UTF-8), none empty; or an
// IPv6 address in brackets.
bool IsUsableHost(const std::string& host)
{
    if (host.empty())
        return false;
    if (host.front() == '[')
        return host.size() > 2 && host.back() == ']' &&
               std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
                   return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == ':' || c == '.';
               });
    if (host.front() == '.' || host.find("..") != std::string::npos)
        return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    });
}

// A link of another kind than a site's address: "mailto:...",
// "javascript:...", "tel:...". "x.example:8080" is a host with its port.
bool IsOtherScheme(const std::string& text)
{
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return false;
    std::size_t end = begin;
    auto schemeSign = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
               c == '.';
    };
    while (end < text.size() && schemeSign(text[end]))
        ++end;
    if (end == begin || end >= text.size() || text[end] != ':')
        return false;
    const char next = end + 1 < text.size() ? text[end + 1] : '\0';
    return next != '/' && !(next >= '0' && next <= '9');
}
} // namespace

std::string UnicodeDomain(const std::string& domain)
{
    const std::string lowered = ToLower(domain);
    const bool ace = StartsWith(lowered, "xn--") || lowered.find(".xn--") != std::string::npos;
    if (!ace || !IsAscii(domain))
        return domain;
    const std::string unicode = UnicodeOf(lowered);
    return unicode.empty() ? domain : unicode;
}

std::string AceDomainBeside(const std::string& domain)
{
    if (IsAscii(domain))
        return std::string();
    const std::string ace = AceOf(domain);
    return ace != domain ? ace : std::string();
}

std::string TypedHost(const std::string& typed)
{
    const std::size_t first = typed.find_first_not_of(" \t\r\n");
    const std::size_t last = typed.find_last_not_of(" \t\r\n");
    // Blanks inside: words, not a domain.
    if (first == std::string::npos || typed.find_first_of(" \t\r\n", first) < last)
        return std::string();
    std::string host = ShownHost(typed.substr(first, last - first + 1));
    while (!host.empty() && host.back() == '.')
        host.pop_back();
    return host;
}

CDomainMatch::CDomainMatch(const std::string& typed)
{
    const std::string host = Comparable(TypedHost(typed));
    if (!IsUsableHost(host))
        return;
    m_bSingleLabel = host.find('.') == std::string::npos;
    auto add = [this](const std::string& form) {
        if (!form.empty() && std::find(m_forms.begin(), m_forms.end(), form) == m_forms.end())
            m_forms.push_back(form);
    };
    add(host);
    const std::string ace = AceOf(host);
    if (ace.empty())
        return; // refused by IDNA (an underscore, an address): as typed
    add(ace);
    add(UnicodeOf(ace));
}

bool CDomainMatch::IsForm(const std::string& host) const
{
    return std::any_of(m_forms.begin(), m_forms.end(), [&](const std::string& form) {
        if (host == form)
            return true;
        // A subdomain: the form after a dot.
        return !m_bSingleLabel && host.size() > form.size() + 1 &&
               host.compare(host.size() - form.size(), form.size(), form) == 0 &&
               host[host.size() - form.size() - 1] == '.';
    });
}

bool CDomainMatch::HoldsHost(const std::string& host) const
{
    if (m_forms.empty())
        return false;
    const std::string comparable = Comparable(host);
    if (comparable.empty())
        return false;
    if (IsForm(comparable))
        return true;
    // A Unicode host in capitals ("BÄCKER.example") folds as IDNA folds it.
    if (IsAscii(comparable))
        return false;
    const std::string ace = AceOf(comparable);
    return !ace.empty() && IsForm(Comparable(ace));
}

bool CDomainMatch::HoldsAddress(const std::string& text) const
{
    if (m_forms.empty() || IsOtherScheme(text))
        return false;
    return HoldsHost(ShownHost(text));
}

int FindDomainLink(const std::vector<CSerpLink>& links, const CDomainMatch& domain, const CSerpRules& engine,
                   const std::string& searchAddress)
{
    for (std::size_t i = 0; i < links.size(); ++i)
    {
        const CSerpLink& link = links[i];
        if (link.ad)
            continue;
        if (!engine.IsRedirect(link.href, searchAddress))
        {
            if (domain.HoldsAddress(link.href))
                return static_cast<int>(i);
            continue;
        }
        // A link through the engine (or the engine's own page links) does
        // not show where it goes: its result's displayed address, or a
        // destination in its parameters, does.
        if (!link.shown.empty() && domain.HoldsAddress(link.shown))
            return static_cast<int>(i);
        for (const std::string& target : engine.RedirectTargets(link.href))
            if (domain.HoldsAddress(target))
                return static_cast<int>(i);
    }
    return -1;
}
