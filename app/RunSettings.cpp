#include "RunSettings.h"

#include "HistoryStore.h"
#include "Profile.h"

namespace
{
constexpr const char* SECTION = "MAIN";

bool HasKey(const char* key)
{
    const char* const absent = "\x01";
    return GetProfileString(SECTION, key, absent) != absent;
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

CRunSettings CRunSettings::Load()
{
    CRunSettings settings;
    for (int n = 0; n < SLOT_COUNT; ++n)
        settings.keywords[static_cast<std::size_t>(n)] = GetProfileString(SECTION, KeywordKey(n).c_str(), "");
    settings.nPageItem = GetProfileInt(SECTION, "NUMPAGES", 1);
    settings.strDomain = GetProfileString(SECTION, "URL", "");
    settings.bEnglish = GetProfileInt(SECTION, "LANG_US", 0) != 0;
    settings.strMarket = GetProfileString(SECTION, "MARKET", "");
    if (!ParseDevice(GetProfileString(SECTION, "DEVICE", ""), settings.eDevice))
        settings.eDevice = EDevice::Desktop;
    return settings;
}

void CRunSettings::Store() const
{
    for (int n = 0; n < SLOT_COUNT; ++n)
        WriteProfileString(SECTION, KeywordKey(n).c_str(), keywords[static_cast<std::size_t>(n)]);
    WriteProfileInt(SECTION, "NUMPAGES", nPageItem);
    WriteProfileString(SECTION, "URL", strDomain);
    WriteProfileInt(SECTION, "LANG_US", bEnglish ? 1 : 0);
    // Written once chosen, so that the profile of a user who never chose
    // stays as it always was.
    if (!strMarket.empty() || HasKey("MARKET"))
        WriteProfileString(SECTION, "MARKET", strMarket);
    if (eDevice != EDevice::Desktop || HasKey("DEVICE"))
        WriteProfileString(SECTION, "DEVICE", DeviceCode(eDevice));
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
    input.keywords = keywords;
    return input;
}

int PageRetentionDays()
{
    const int days = GetProfileInt("HISTORY", "KEEP_PAGES_DAYS", 0);
    constexpr int DEFAULT_DAYS = static_cast<int>(DEFAULT_PAGE_RETENTION.count() / 24);
    // Past a hundred years it would overflow the clock's arithmetic.
    return days > 0 && days <= 36500 ? days : DEFAULT_DAYS;
}
