// The banner at the dialog's left edge: its start-up picture and tooltip,
// the list of entries and their rotation on the dialog's timer, the hand
// cursor and the click that opens an entry's link.
#include "Banner.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "AppEnvironment.h"
#include "BannerList.h"
#include "BannerStatic.h"
#include "DibImage.h"
#include "JpegReader.h"
#include "PositionDlg.h"
#include "Shell.h"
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
        banner->SetAccessibleName(BannerField(fields, BANNER_FIELD_TOOLTIP));
        if (dlg->m_pToolTip)
            dlg->m_pToolTip->UpdateTipText(BannerField(fields, BANNER_FIELD_TOOLTIP), dlg, BANNER_TOOL_ID);
    }

    // A single entry has been shown for good.
    if (g_arrBanners.size() == 1)
        return;
    dlg->SetTimer(BANNER_TIMER_ID, BannerDisplayTime(BannerField(fields, BANNER_FIELD_DISPLAY_TIME)));
}

void CPositionDlg::InitBanner()
{
    // The banner's own size, in pixels, at its place; its rectangle in
    // client coordinates serves the cursor and the click.
    m_banner->SetSize(wxSize(83, 554));
    m_rcBanner = m_banner->GetRect();
    // The rotation draws from the C library's generator.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // The start-up picture; none when it is missing or does not decode.
    char path[4096];
    std::snprintf(path, sizeof path, START_PICTURE_FORMAT, CAppEnvironment().m_szAppDir.c_str(),
                  START_PICTURE_NUMBER);
    m_banner->SetImage(nullptr);
    if (HGLOBAL block = JpegFileToDib(path))
        m_banner->SetImage(new CDibImage(block));
    m_banner->Refresh(true);
    m_pToolTip = std::make_unique<CToolTipCtrl>();
    m_pToolTip->AddTool(this, BANNER_START_TOOLTIP, m_rcBanner, BANNER_TOOL_ID);
    m_banner->SetAccessibleName(BANNER_START_TOOLTIP);
    m_pToolTip->SetToolRect(this, BANNER_TOOL_ID, m_rcBanner);
    m_pToolTip->Activate(true);
    // The banner list, which arms the rotation.
    LoadBannerList(this);
}

void CPositionDlg::SetTimer(int nIDEvent, long nElapse)
{
    if (nIDEvent == BANNER_TIMER_ID)
        m_timerBanner.Start(static_cast<int>(nElapse));
}

void CPositionDlg::KillTimer(int nIDEvent)
{
    if (nIDEvent == BANNER_TIMER_ID)
        m_timerBanner.Stop();
}

bool CPositionDlg::IsTimerSet(int nIDEvent) const
{
    return nIDEvent == BANNER_TIMER_ID && m_timerBanner.IsRunning();
}

long CPositionDlg::GetTimerInterval(int nIDEvent) const
{
    return nIDEvent == BANNER_TIMER_ID ? m_timerBanner.GetInterval() : 0;
}

void CPositionDlg::OnTimer(int nIDEvent)
{
    // Stopped first, so that ticks never pile up while a rotation runs.
    KillTimer(nIDEvent);
    if (nIDEvent == BANNER_TIMER_ID)
        RotateBanner(this);
}

void CPositionDlg::OnMouseMove(unsigned, const wxPoint& point)
{
    g_ptLastMouse = point;
}

bool CPositionDlg::OnSetCursor(wxSetCursorEvent& event)
{
    // The cursor request carries no position of its own: the last mouse
    // move decides.
    if (m_rcBanner.Contains(g_ptLastMouse))
    {
        event.SetCursor(wxCursor(wxCURSOR_HAND));
        return true;
    }
    return false;
}

void CPositionDlg::OnLButtonDown(unsigned, const wxPoint& point)
{
    if (m_rcBanner.Contains(point))
        ShellOpen(m_banner->m_strLink);
}
