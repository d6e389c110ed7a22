/*
 * Decodes banner pictures and draws list entries at random. Load must run before Turn, as it fills
 * the entry list and the directory that Turn builds picture paths from; without it Turn returns an
 * empty turn. Turn changes no member and leaves showing the picture and waiting out the delay to
 * its caller.
 */
#include "BannerRotation.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>

#include "AppEnvironment.h"
#include "BannerList.h"
#include "JpegReader.h"

namespace
{
std::unique_ptr<CDibImage> DecodeJpeg(const char* path)
{
    // The image takes over the block and frees it; a null block becomes a null image.
    HGLOBAL block = JpegFileToDib(path);
    return block ? std::make_unique<CDibImage>(block) : nullptr;
}
} // namespace

CBannerRotation::CBannerRotation(Draw draw)
    : m_draw(std::move(draw))
{
}

std::unique_ptr<CDibImage> CBannerRotation::StartPicture(const std::string& appDir)
{
    char path[4096];
    std::snprintf(path, sizeof path, START_PICTURE_FORMAT, appDir.c_str(), START_PICTURE_NUMBER);
    return DecodeJpeg(path);
}

bool CBannerRotation::Load(const std::string& appDir)
{
    // The list belongs to this start-up alone.
    m_arrEntries.clear();
    m_strAppDir = appDir;
    // A caller's own draw needs no seed, so the C library's generator is left untouched then.
    if (!m_draw)
        std::srand(static_cast<unsigned>(std::time(nullptr)));
    const std::string path = appDir + BANNER_LIST_FILE_NAME;
    if (!FileExists(path.c_str()))
        return false;
    try
    {
        std::vector<std::string> entries;
        if (!ReadBannerListFile(path, entries))
            return false;
        m_arrEntries = std::move(entries);
    }
    catch (const std::exception&)
    {
        m_arrEntries.clear();
        return false;
    }
    return !m_arrEntries.empty();
}

CBannerTurn CBannerRotation::Turn() const
{
    CBannerTurn turn;
    if (m_arrEntries.empty())
        return turn;
    const std::size_t count = m_arrEntries.size();
    // The remainder keeps the index within the list whatever the draw returns: 17 with 5 entries
    // gives entry 2.
    const std::size_t index = (m_draw ? m_draw(count) : static_cast<std::size_t>(std::rand())) % count;
    const std::vector<std::string> fields = SplitBannerEntry(m_arrEntries[index]);
    const std::string path = BannerPicturePath(m_strAppDir, BannerField(fields, BANNER_FIELD_PICTURE));

    // A missing picture leaves bShow false, yet the delay below is still set, so the rotation goes
    // on to another draw.
    if (FileExists(path.c_str()))
    {
        turn.bShow = true;
        turn.pImage = DecodeJpeg(path.c_str());
        turn.strLink = BannerField(fields, BANNER_FIELD_LINK);
        turn.strTooltip = BannerField(fields, BANNER_FIELD_TOOLTIP);
    }
    // A single entry is shown for good.
    if (count > 1)
        turn.nextDelayMs = BannerDisplayTime(BannerField(fields, BANNER_FIELD_DISPLAY_TIME));
    return turn;
}
