#include "DomainMatch.h"

#include <algorithm>
#include <cstdlib>

#include <idn2.h>

#include "UrlText.h"

namespace
{
void AddForm(std::vector<std::string>& forms, std::string form)
{
    form = ToLower(std::move(form));
    if (!form.empty() && form.back() == '/')
        form.pop_back();
    if (!form.empty() && std::find(forms.begin(), forms.end(), form) == forms.end())
        forms.push_back(std::move(form));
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
} // namespace

CDomainMatch::CDomainMatch(const std::string& typed)
{
    AddForm(m_forms, typed);
    // The host is what IDNA converts; a path after it stays as typed.
    const std::size_t slash = typed.find('/');
    const std::string host = typed.substr(0, slash);
    const std::string rest = slash == std::string::npos ? std::string() : typed.substr(slash);
    if (host.empty())
        return;
    // Lookup processing: upper case and other mapped forms fold as a
    // browser folds them.
    const std::string ace = Converted(host, [](const char* in, char** out) {
        return idn2_to_ascii_8z(in, out, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
    });
    if (ace.empty())
        return;
    AddForm(m_forms, ace + rest);
    const std::string unicode =
        Converted(ace, [](const char* in, char** out) { return idn2_to_unicode_8z8z(in, out, 0); });
    if (!unicode.empty())
        AddForm(m_forms, unicode + rest);
}

bool CDomainMatch::Holds(const std::string& text) const
{
    if (m_forms.empty())
        return false;
    const std::string lower = ToLower(text);
    return std::any_of(m_forms.begin(), m_forms.end(),
                       [&](const std::string& form) { return lower.find(form) != std::string::npos; });
}

int FindDomainLink(const std::vector<CSerpLink>& links, const CDomainMatch& domain, const CSerpRules& engine,
                   const std::string& searchAddress)
{
    for (std::size_t i = 0; i < links.size(); ++i)
    {
        const CSerpLink& link = links[i];
        if (domain.Holds(link.href))
            return static_cast<int>(i);
        if (!engine.IsRedirect(link.href, searchAddress))
            continue;
        // A link through the engine does not show where it goes: its result's
        // displayed address, or a destination in its parameters, does.
        if (!link.shown.empty() && domain.Holds(ShownHost(link.shown)))
            return static_cast<int>(i);
        for (const std::string& target : engine.RedirectTargets(link.href))
            if (domain.Holds(target))
                return static_cast<int>(i);
    }
    return -1;
}

int FindDomainLink(const std::vector<std::string>& links, const std::string& domain)
{
    const CDomainMatch match(domain);
    for (std::size_t i = 0; i < links.size(); ++i)
        if (match.Holds(links[i]))
            return static_cast<int>(i);
    return -1;
}
