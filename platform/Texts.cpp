/*
 * Looks texts up in message catalogues that are loaded once per process and then shared by all
 * threads. Text, ContextText and PluralText go through Lookup, which picks the catalogue by the
 * language flag and falls back to the wording passed in when the catalogue or the entry is
 * missing. Placeholders are filled after the lookup, so they follow the order the translation
 * gives them.
 */
#include "Texts.h"

#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <wx/translation.h>

#include "AppEnvironment.h"
#include "trevano_config.h"

namespace
{
// The build names the languages (TREVANO_LANGUAGES in po/CMakeLists.txt).
const char* const LANGUAGES[] = {TREVANO_LANGUAGE_CODES, nullptr};
constexpr const char* DOMAIN_NAME = "trevano";

// Each language's catalogue from exactly one file, the one beside the
// program: neither the system's folders nor the desktop's language.
class CCatalogueLoader : public wxTranslationsLoader
{
public:
    explicit CCatalogueLoader(std::vector<std::string> paths)
        : m_paths(std::move(paths))
    {
    }

    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString&) override
    {
        // The first file that exists decides: the build's copy counts only where the program's
        // folder has none, and a file that exists but cannot be loaded is not followed by the next
        // one.
        for (const std::string& path : m_paths)
            if (FileExists(path.c_str()))
                return wxMsgCatalog::CreateFromFile(wxString::FromUTF8(path), domain);
        return nullptr;
    }

    wxArrayString GetAvailableTranslations(const wxString&) const override
    {
        return wxArrayString();
    }

private:
    std::vector<std::string> m_paths;
};

using CCatalogues = std::map<std::string, std::unique_ptr<wxTranslations>>;

// Read once, by whichever thread asks first; only read afterwards, so any
// thread may look up without a lock. The executable's own folder, not the
// data folder tests may point elsewhere: the catalogues belong to the
// program; then the build's, for a copy of the program without them.
const CCatalogues& Catalogues()
{
    static CCatalogues catalogues;
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        const std::string dirs[] = {ExecutableDir() + "locale/", TREVANO_BUILD_LOCALE_DIR};
        for (const char* const* language = LANGUAGES; *language != nullptr; ++language)
        {
            std::vector<std::string> paths;
            for (const std::string& dir : dirs)
                paths.push_back(dir + *language + "/LC_MESSAGES/" + DOMAIN_NAME + ".mo");
            auto translations = std::make_unique<wxTranslations>();
            // The translations object takes ownership of the loader and deletes it, hence the bare
            // new.
            translations->SetLoader(new CCatalogueLoader(std::move(paths)));
            translations->SetLanguage(*language);
            // A language gets an entry only when its catalogue is really loaded. For one without
            // an entry CatalogueOf gives null, and Lookup answers with the wording from the code.
            if (translations->AddCatalog(DOMAIN_NAME, wxLANGUAGE_UNKNOWN) && translations->IsLoaded(DOMAIN_NAME))
                catalogues.emplace(*language, std::move(translations));
        }
    });
    return catalogues;
}

const wxTranslations* CatalogueOf(bool german)
{
    const CCatalogues& catalogues = Catalogues();
    const auto found = catalogues.find(german ? "de" : "en");
    return found != catalogues.end() ? found->second.get() : nullptr;
}

std::string Lookup(const char* context, const char* msgid, const char* plural, long count, bool german)
{
    const wxTranslations* catalogue = CatalogueOf(german);
    if (catalogue != nullptr)
    {
        // UINT_MAX tells wxWidgets that no plural form is wanted. A count is looked up by its size
        // without the sign, so -3 takes the same form as 3.
        const unsigned n = plural != nullptr ? static_cast<unsigned>(count < 0 ? -count : count) : UINT_MAX;
        const wxString* found =
            catalogue->GetTranslatedString(wxString::FromUTF8(msgid), n, DOMAIN_NAME,
                                           context != nullptr ? wxString::FromUTF8(context) : wxString());
        // An entry with an empty translation counts as missing, so the user sees the English
        // wording rather than a blank.
        if (found != nullptr && !found->empty())
            return found->utf8_string();
    }
    // The fallback counts as English does: 1 and -1 give the singular, 0 and 5 the plural.
    return plural != nullptr && count != 1 && count != -1 ? plural : msgid;
}
} // namespace

std::string Text(const char* msgid, bool german)
{
    return Lookup(nullptr, msgid, nullptr, 0, german);
}

std::string Text(const char* msgid, bool german, std::initializer_list<std::string> values)
{
    return FillPlaceholders(Text(msgid, german), values);
}

std::string ContextText(const char* context, const char* msgid, bool german)
{
    return Lookup(context, msgid, nullptr, 0, german);
}

std::string PluralText(const char* singular, const char* plural, long count, bool german,
                       std::initializer_list<std::string> values)
{
    return FillPlaceholders(Lookup(nullptr, singular, plural, count, german), values);
}

// Goes through the pattern once and never scans inserted values, so a value that itself holds
// "{0}" appears as it is. With the values "a" and "b", "{1} of {0}" becomes "b of a"; with "a"
// alone, "{1}" stays as written.
std::string FillPlaceholders(const std::string& pattern, std::initializer_list<std::string> values)
{
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t at = 0; at < pattern.size(); ++at)
    {
        const char c = pattern[at];
        if (c == '{' && at + 2 < pattern.size() && pattern[at + 1] >= '0' && pattern[at + 1] <= '9' &&
            pattern[at + 2] == '}')
        {
            const std::size_t index = static_cast<std::size_t>(pattern[at + 1] - '0');
            if (index < values.size())
            {
                text += *(values.begin() + index);
                // Skips the digit and the closing brace; the loop's own step then passes the
                // opening one.
                at += 2;
                continue;
            }
        }
        text += c;
    }
    return text;
}
