#include "Banner.h"

#include <cstdlib>

#include "AppEnvironment.h"
#include "BannerList.h"
#include "BannerStatic.h"
#include "DibImage.h"
#include "JpegReader.h"
#include "PositionDlg.h"
#include "ToolTipCtrl.h"

std::vector<std::string> g_arrBanners;
wxPoint g_ptLastMouse(0, 0);

void LoadBannerList(CPositionDlg* dlg)
{
    // The list belongs to this start-up alone.
    g_arrBanners.clear();
    const std::string path = CAppEnvironment().m_szAppDir + BANNER_LIST_FILE_NAME;
    if (!FileExists(path.c_str()))
        return;
    try
    {
        std::vector<std::string> entries;
        if (!ReadBannerListFile(path, entries))
            return;
        g_arrBanners = std::move(entries);
    }
    catch (const std::exception&)
    {
        g_arrBanners.clear();
        return;
    }
    if (!g_arrBanners.empty())
        dlg->SetTimer(BANNER_TIMER_ID, BANNER_FIRST_DELAY_MS);
}

void RotateBanner(CPositionDlg* dlg)
{
    if (g_arrBanners.empty())
        return;
    // Every tick draws anew: the same entry may come up again.
    const std::size_t index = static_cast<std::size_t>(std::rand()) % g_arrBanners.size();
    const std::vector<std::string> fields = SplitBannerEntry(g_arrBanners[index]);
    const std::string path =
        BannerPicturePath(CAppEnvironment().m_szAppDir, BannerField(fields, BANNER_FIELD_PICTURE));

    if (FileExists(path.c_str()))
    {
        CBannerStatic* banner = dlg->m_banner;
        banner->SetImage(nullptr);
        if (HGLOBAL block = JpegFileToDib(path.c_str()))
            banner->SetImage(new CDibImage(block));
        // Repaints with the new picture, or with none when it did not decode.
        banner->Refresh(true);
        banner->m_strLink = BannerField(fields, BANNER_FIELD_LINK);
        if (dlg->m_pToolTip)
            dlg->m_pToolTip->UpdateTipText(BannerField(fields, BANNER_FIELD_TOOLTIP), dlg, BANNER_TOOL_ID);
    }

    // A single entry has been shown for good.
    if (g_arrBanners.size() == 1)
        return;
    dlg->SetTimer(BANNER_TIMER_ID, BannerDisplayTime(BannerField(fields, BANNER_FIELD_DISPLAY_TIME)));
}
