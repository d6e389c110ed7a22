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
    settings.nPageItem = profile.GetInt(SECTION, "NUMPAGES", 1);
    settings.strDomain = profile.GetString(SECTION, "URL", "");
    settings.bEnglish = profile.GetInt(SECTION, "LANG_US", 0) != 0;
    settings.strMarket = profile.GetString(SECTION, "MARKET", "");
    if (!ParseDevice(profile.GetString(SECTION, "DEVICE", ""), settings.eDevice))
        settings.eDevice = EDevice::Desktop;
    double seconds = 0;
    if (ParsePauseSeconds(profile.GetString(SECTION, "PAUSE", ""), seconds))
        settings.dPauseSeconds = seconds;
    const int parallel = profile.GetInt(SECTION, "PARALLEL", SLOT_COUNT);
    settings.nParallel = parallel >= 1 && parallel <= SLOT_COUNT ? parallel : SLOT_COUNT;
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
    if (FindMarket(strMarket) != nullptr)
        input.strMarket = FindMarket(strMarket)->code;
    input.eDevice = eDevice;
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

int PageRetentionDays()
{
    const int days = GetProfileInt("HISTORY", "KEEP_PAGES_DAYS", 0);
    constexpr int DEFAULT_DAYS = static_cast<int>(DEFAULT_PAGE_RETENTION.count() / 24);
    // Past a hundred years it would overflow the clock's arithmetic.
    return days > 0 && days <= 36500 ? days : DEFAULT_DAYS;
}
