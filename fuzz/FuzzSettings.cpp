// libFuzzer target: the profile's text, as the program reads it at start
// (wxFileConfig on the INI file, with the program's own flags), into the
// run settings of [MAIN], the run's input and [HISTORY]'s keeping time.
// The profile is read from its file only, so every run writes the file: in
// memory-backed /dev/shm, the profile's directory set by XDG_CONFIG_HOME.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include <wx/init.h>

#include "FuzzSupport.h"
#include "Profile.h"
#include "RunSettings.h"

namespace
{
CFuzzTempFile* g_pDir = nullptr;
std::string g_strProfile;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Base only: the profile needs wx's conversions, no display.
    wxInitialize();
    static CFuzzTempFile dir("settings", ".d");
    g_pDir = &dir;
    ::mkdir(dir.path.c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
    g_strProfile = ProfilePath();
    std::atexit([] {
        std::remove(g_strProfile.c_str());
        ::rmdir(g_pDir->path.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(g_strProfile.c_str(), "wb");
    if (file == nullptr)
        __builtin_trap();
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    const CRunSettings settings = CRunSettings::Load();
    if (settings.strDomain.size() > PROFILE_STRING_MAX || settings.strMarket.size() > PROFILE_STRING_MAX)
        __builtin_trap();
    for (const std::string& keyword : settings.keywords)
        if (keyword.size() > PROFILE_STRING_MAX)
            __builtin_trap();
    if (settings.nParallel < 1 || settings.nParallel > SLOT_COUNT)
        __builtin_trap();
    if (!(settings.dPauseSeconds >= 0 && settings.dPauseSeconds <= MAX_PAUSE_SECONDS))
        __builtin_trap();
    for (const std::string& note : settings.notes)
        if (note.empty())
            __builtin_trap();
    const CRunInput input = settings.RunInput();
    if (input.nPageLimit != PageLimitOfItem(ItemOfPageLimit(input.nPageLimit)))
        __builtin_trap();
    if (input.pagePause.count() < 0 || input.pagePause.count() > static_cast<long long>(MAX_PAUSE_SECONDS) * 1000)
        __builtin_trap();
    const int days = settings.nPageRetentionDays;
    if (days < 1 || days > 36500)
        __builtin_trap();
    return 0;
}
