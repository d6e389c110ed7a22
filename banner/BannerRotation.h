// The banner's rotation: the start-up picture, the list of entries read once
// at start-up, and on each turn an entry drawn at random with its picture,
// link, tooltip and the delay before the next turn. It knows no window: its
// owner shows what a turn gives and sets its timer to the delay.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DibImage.h"

// From start-up to the first turn.
constexpr long BANNER_FIRST_DELAY_MS = 3000;
constexpr const char* BANNER_START_TOOLTIP = "Ermitteln Sie Ihre Position bei Google";
// The start-up picture: "berechnung20.dat" in the application directory.
constexpr const char* START_PICTURE_FORMAT = "%sberechnung%d.dat";
constexpr int START_PICTURE_NUMBER = 20;

// What one turn shows.
struct CBannerTurn
{
    // False when the drawn entry's picture file is missing: the banner then
    // keeps what it shows.
    bool bShow = false;
    // The entry's picture; null when the file did not decode (the banner then
    // shows none).
    std::unique_ptr<CDibImage> pImage;
    std::string strLink;
    std::string strTooltip;
    // The delay before the next turn; none when there is no list, or when its
    // single entry has been shown for good.
    std::optional<long> nextDelayMs;
};

class CBannerRotation
{
public:
    // Picks an index below `count`.
    using Draw = std::function<std::size_t(std::size_t count)>;

    // Without `draw`, turns draw from the C library's generator, which Load
    // seeds from the clock.
    explicit CBannerRotation(Draw draw = nullptr);

    // The start-up picture in `appDir` (ending in '/'); null when it is
    // missing or does not decode.
    static std::unique_ptr<CDibImage> StartPicture(const std::string& appDir);

    // Reads the list file in `appDir` (ending in '/'), replacing any list read
    // before. True when it has entries: the first turn is then due after
    // BANNER_FIRST_DELAY_MS. Any failure leaves no list, without a message.
    bool Load(const std::string& appDir);
    // The accepted lines of the list file, in file order.
    const std::vector<std::string>& Entries() const { return m_arrEntries; }

    // Every turn draws anew: the same entry may come up again.
    CBannerTurn Turn() const;

private:
    Draw m_draw;
    std::string m_strAppDir;
    std::vector<std::string> m_arrEntries;
};
