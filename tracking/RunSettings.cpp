#include "RunSettings.h"

#include <algorithm>
#include <charconv>

#include "HistoryStore.h"
#include "Profile.h"

namespace
{
constexpr const char* SECTION = "MAIN";

// "3", "1.5": as short as the number allows, with a point in every locale.
std::string PauseText(double seconds)
{
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, seconds);
    return std::string(text, written.ptr);
}

std::string KeywordKey(int n)
{
    return "KEY" + std::to_string(n);
}
} // namespace

int PageLimitOfItem(int index)
{
    return index >= 0 && index < PAGE_LIMIT_ITEMS ? (index + 1) * 5 : 0;
}

int ItemOfPageLimit(int pageLimit)
{
    for (int index = 0; index < PAGE_LIMIT_ITEMS; ++index)
        if (PageLimitOfItem(index) == pageLimit)
            return index;
    return -1;
}

// The file is read once for all keys: a large one (a user's, or junk)
// would otherwise be parsed again for every key.
CRunSettings CRunSettings::Load()
{
    const CProfile profile;
    CRunSettings settings;
    for (int n = 0; n < SLOT_COUNT; ++n)
        settings.keywords[static_cast<std::size_t>(n)] = profile.GetString(SECTION, KeywordKey(n).c_str(), "");
    auto note = [&](const char* key, const std::string& value, const char* meaning) {
        settings.notes.push_back(std::string(key) + "=" + value + " in " + ProfilePath() + " is out of range: " +
                                 meaning);
    };
    settings.nPageItem = profile.GetInt(SECTION, "NUMPAGES", 1);
    // -1 is what the dialog stores for no choice; anything else outside the
    // list means the same, but nobody chose it.
    if (settings.nPageItem != -1 && PageLimitOfItem(settings.nPageItem) == 0)
        note("NUMPAGES", profile.GetString(SECTION, "NUMPAGES", ""),
             "no page limit, so only page 1 is searched (give one with --pages)");
    settings.strDomain = profile.GetString(SECTION, "URL", "");
    settings.bEnglish = profile.GetInt(SECTION, "LANG_US", 0) != 0;
    settings.strMarket = profile.GetString(SECTION, "MARKET", "");
    // Kept as it is for the file (a newer version's market); searched as
    // the language's.
    if (!settings.strMarket.empty() && FindMarket(settings.strMarket) == nullptr)
        note("MARKET", settings.strMarket, "the language's market is searched");
    const std::string device = profile.GetString(SECTION, "DEVICE", "");
    if (!ParseDevice(device, settings.eDevice))
    {
        settings.eDevice = EDevice::Desktop;
        if (!device.empty())
            note("DEVICE", device, "searched as a desktop computer");
    }
    double seconds = 0;
    const std::string pause = profile.GetString(SECTION, "PAUSE", "");
    if (ParsePauseSeconds(pause, seconds))
        settings.dPauseSeconds = seconds;
    else if (!pause.empty())
        note("PAUSE", pause, "no pause between pages");
    const int parallel = profile.GetInt(SECTION, "PARALLEL", SLOT_COUNT);
    settings.nParallel = parallel >= 1 && parallel <= SLOT_COUNT ? parallel : SLOT_COUNT;
    if (profile.Has(SECTION, "PARALLEL") && settings.nParallel != parallel)
        note("PARALLEL", profile.GetString(SECTION, "PARALLEL", ""), "every keyword's pages load at the same time");
    // From the same parse: a large file is read once a start.
    const int days = profile.GetInt("HISTORY", "KEEP_PAGES_DAYS", 0);
    // Past a hundred years it would overflow the clock's arithmetic.
    settings.nPageRetentionDays = days > 0 && days <= 36500 ? days : DEFAULT_PAGE_RETENTION_DAYS;
    return settings;
}

// Read and written once for all keys.
bool CRunSettings::Store() const
{
    CProfile profile;
    for (int n = 0; n < SLOT_COUNT; ++n)
        profile.WriteString(SECTION, KeywordKey(n).c_str(), keywords[static_cast<std::size_t>(n)]);
    profile.WriteInt(SECTION, "NUMPAGES", nPageItem);
    profile.WriteString(SECTION, "URL", strDomain);
    profile.WriteInt(SECTION, "LANG_US", bEnglish ? 1 : 0);
    // Written once chosen, so that the profile of a user who never chose
    // stays as it always was.
    if (!strMarket.empty() || profile.Has(SECTION, "MARKET"))
        profile.WriteString(SECTION, "MARKET", strMarket);
    if (eDevice != EDevice::Desktop || profile.Has(SECTION, "DEVICE"))
        profile.WriteString(SECTION, "DEVICE", DeviceCode(eDevice));
    if (dPauseSeconds != 0 || profile.Has(SECTION, "PAUSE"))
        profile.WriteString(SECTION, "PAUSE", PauseText(dPauseSeconds));
    if (nParallel != SLOT_COUNT || profile.Has(SECTION, "PARALLEL"))
        profile.WriteInt(SECTION, "PARALLEL", nParallel);
    return profile.Flush();
}

CRunInput CRunSettings::RunInput() const
{
    CRunInput input;
    input.strDomain = CleanDomain(strDomain);
    input.nPageLimit = PageLimitOfItem(nPageItem);
    input.bGerman = !bEnglish;
    input.scope = SearchScopeOf(strMarket, input.bGerman, eDevice);
    input.pagePause = PauseOf(dPauseSeconds);
    if (nParallel >= 1 && nParallel < SLOT_COUNT)
        input.loadGate = std::make_shared<CLoadGate>(nParallel);
    input.keywords = keywords;
    return input;
}

bool ParsePauseSeconds(const std::string& text, double& seconds)
{
    double value = 0;
    // Not strtod: a German locale would stop at the point.
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || read.ec != std::errc() || read.ptr != text.data() + text.size() || !(value >= 0) ||
        value > MAX_PAUSE_SECONDS)
        return false;
    seconds = value;
    return true;
}

std::chrono::milliseconds PauseOf(double seconds)
{
    return std::chrono::milliseconds(static_cast<long long>(std::max(seconds, 0.0) * 1000 + 0.5));
}
