// libFuzzer target: the banner list text, as read from the file, through
// parsing and every value a rotation takes from an entry.
#include <cstdint>
#include <string>

#include "BannerList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const std::string& entry : ParseBannerList(BannerTextToUtf8(bytes)))
    {
        const std::vector<std::string> fields = SplitBannerEntry(entry);
        if (fields.size() < BANNER_MIN_FIELDS)
            __builtin_trap(); // an accepted entry always has its fields
        const long delay = BannerDisplayTime(BannerField(fields, BANNER_FIELD_DISPLAY_TIME));
        if (delay < BANNER_MIN_DELAY_MS)
            __builtin_trap();
        (void)BannerPicturePath("/opt/trevano/", BannerField(fields, BANNER_FIELD_PICTURE));
    }
    return 0;
}
