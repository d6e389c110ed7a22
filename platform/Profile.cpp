#include "Profile.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace
{
constexpr const char* WHITE_SPACE = " \t\r\n\v\f";

std::string ExecutableName()
{
    char path[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    std::string name = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string("trevano");
    name.erase(0, name.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

std::string ConfigHome()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // XDG base directories must be absolute; a relative one is ignored.
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config";
}

std::unique_ptr<wxFileConfig> OpenProfile()
{
    // No escapes: the file holds the values as typed. wx logs a file it
    // cannot parse; a broken profile only means defaults, without a box.
    wxLogNull quiet;
    auto config = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, wxString::FromUTF8(ProfilePath()),
                                                 wxEmptyString,
                                                 wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_NO_ESCAPE_CHARACTERS);
    // "$HOME" or "%PATH%" typed as a keyword must stay as typed.
    config->SetExpandEnvVars(false);
    // Written by Flush alone, which looks first whether it may.
    config->DisableAutoSave();
    return config;
}

wxString EntryPath(const char* section, const char* key)
{
    return "/" + wxString::FromUTF8(section) + "/" + wxString::FromUTF8(key);
}

void CutAtCharacterBoundary(std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return;
    std::size_t cut = maxBytes;
    // Never leave half a UTF-8 sequence behind.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.erase(cut);
}

bool Flush(wxFileConfig& config)
{
    // A file made read-only is kept as it is: wx would replace it.
    struct stat info;
    if (::stat(ProfilePath().c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0)
        return false;
    // The directory may not exist yet on a first start.
    wxFileName::Mkdir(wxString::FromUTF8(ConfigHome()), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxLogNull quiet;
    return config.Flush();
}
} // namespace

struct CProfile::CData
{
    std::unique_ptr<wxFileConfig> config = OpenProfile();
};

CProfile::CProfile()
    : m_pData(std::make_unique<CData>())
{
}

CProfile::~CProfile() = default;

std::string CProfile::GetString(const char* section, const char* key, const char* defaultValue) const
{
    wxString stored;
    if (!m_pData->config->Read(EntryPath(section, key), &stored))
        return defaultValue;
    std::string value = UnquoteProfileValue(stored.utf8_string());
    CutAtCharacterBoundary(value, PROFILE_STRING_MAX);
    return value;
}

int CProfile::GetInt(const char* section, const char* key, int defaultValue) const
{
    wxString stored;
    if (!m_pData->config->Read(EntryPath(section, key), &stored))
        return defaultValue;
    const std::string text = UnquoteProfileValue(stored.utf8_string());
    // Leading number only, like atoi, but without overflow.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX || value < INT_MIN)
        return value > 0 ? INT_MAX : INT_MIN;
    return static_cast<int>(value);
}

bool CProfile::Has(const char* section, const char* key) const
{
    return m_pData->config->HasEntry(EntryPath(section, key));
}

void CProfile::WriteString(const char* section, const char* key, const std::string& value)
{
    m_pData->config->Write(EntryPath(section, key), wxString::FromUTF8(QuoteProfileValue(value)));
}

void CProfile::WriteInt(const char* section, const char* key, int value)
{
    WriteString(section, key, std::to_string(value));
}

bool CProfile::Flush()
{
    return ::Flush(*m_pData->config);
}

std::string ProfilePath()
{
    return ConfigHome() + "/" + ExecutableName() + ".INI";
}

std::string QuoteProfileValue(const std::string& value)
{
    std::string line = value;
    // A line break would end the entry and start another one.
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    // Blanks at either end and a leading quote would be lost or taken for
    // quoting when read; a pair of quotes keeps them, as INI readers expect.
    const bool needsQuotes = !line.empty() && (std::strchr(WHITE_SPACE, line.front()) != nullptr ||
                                               std::strchr(WHITE_SPACE, line.back()) != nullptr || line.front() == '"');
    return needsQuotes ? "\"" + line + "\"" : line;
}

std::string UnquoteProfileValue(const std::string& stored)
{
    if (stored.size() >= 2 && stored.front() == '"' && stored.back() == '"')
        return stored.substr(1, stored.size() - 2);
    return stored;
}

std::string GetProfileString(const char* section, const char* key, const char* defaultValue)
{
    return CProfile().GetString(section, key, defaultValue);
}

int GetProfileInt(const char* section, const char* key, int defaultValue)
{
    return CProfile().GetInt(section, key, defaultValue);
}

bool WriteProfileString(const char* section, const char* key, const std::string& value)
{
    CProfile profile;
    profile.WriteString(section, key, value);
    return profile.Flush();
}

bool WriteProfileInt(const char* section, const char* key, int value)
{
    return WriteProfileString(section, key, std::to_string(value));
}
