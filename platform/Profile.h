// The program's profile: an INI file named after the executable, in
// $XDG_CONFIG_HOME (default ~/.config), for example ~/.config/trevano.INI.
#pragma once

#include <memory>
#include <string>

// Longest string the profile gives back, in bytes; longer values are cut
// (at a character boundary).
constexpr std::size_t PROFILE_STRING_MAX = 4095;

std::string ProfilePath();

// The value of `key` in `section`, or `defaultValue` when the file, the
// section or the key is missing or the file cannot be read.
std::string GetProfileString(const char* section, const char* key, const char* defaultValue);
// The leading decimal number of the value (0 when there is none), or
// `defaultValue` when the key is missing.
int GetProfileInt(const char* section, const char* key, int defaultValue);

// The profile read once, for reading or writing many keys: the file is
// parsed when it is made, and written once by Flush, instead of once a key.
class CProfile
{
public:
    CProfile();
    ~CProfile();
    CProfile(const CProfile&) = delete;
    CProfile& operator=(const CProfile&) = delete;

    // As GetProfileString and GetProfileInt below.
    std::string GetString(const char* section, const char* key, const char* defaultValue) const;
    int GetInt(const char* section, const char* key, int defaultValue) const;
    bool Has(const char* section, const char* key) const;
    // Held until Flush.
    void WriteString(const char* section, const char* key, const std::string& value);
    void WriteInt(const char* section, const char* key, int value);
    // Writes what was written since it was read. False when the file cannot
    // be written, or is read-only (a file its owner made read-only is never
    // replaced).
    bool Flush();

private:
    struct CData;
    std::unique_ptr<CData> m_pData;
};

// Each write reaches the file at once. False when it cannot be written; the
// caller may ignore that.
bool WriteProfileString(const char* section, const char* key, const std::string& value);
bool WriteProfileInt(const char* section, const char* key, int value);

// How a value is written into, and read back from, a line of the file: the
// file stays plain key=value text, and whatever was stored comes back
// exactly. Apart for tests.
std::string QuoteProfileValue(const std::string& value);
std::string UnquoteProfileValue(const std::string& stored);
