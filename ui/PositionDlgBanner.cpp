// The banner at the dialog's left edge: its start-up picture and tooltip,
// the timer that turns the banner's rotation, the hand cursor and the click
// that opens the shown entry's link.
#include "AppEnvironment.h"
#include "BannerRotation.h"
#include "BannerStatic.h"
#include "PositionDlg.h"
#include "Resources.h"
#include "Shell.h"
#include "ToolTipCtrl.h"

void CPositionDlg::InitBanner()
{
    // The banner's own size, in pixels, at its place; its rectangle in
    // client coordinates serves the cursor and the click.
    m_banner->SetSize(wxSize(83, 554));
    m_rcBanner = m_banner->GetRect();
    const std::string appDir = CAppEnvironment().m_szAppDir;
    // The start-up picture; none when it is missing or does not decode.
    m_banner->SetImage(CBannerRotation::StartPicture(appDir).release());
    m_banner->Refresh(true);
    m_pToolTip = std::make_unique<CToolTipCtrl>();
    m_pToolTip->AddTool(this, BANNER_START_TOOLTIP, m_rcBanner, BANNER_TOOL_ID);
    m_banner->SetAccessibleName(BANNER_START_TOOLTIP);
    m_pToolTip->SetToolRect(this, BANNER_TOOL_ID, m_rcBanner);
    m_pToolTip->Activate(true);
    // The banner list, which arms the rotation.
    if (m_bannerRotation.Load(appDir))
        SetTimer(BANNER_TIMER_ID, BANNER_FIRST_DELAY_MS);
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
    if (nIDEvent != BANNER_TIMER_ID)
        return;
    CBannerTurn turn = m_bannerRotation.Turn();
    if (turn.bShow)
    {
        m_banner->ShowEntry(std::move(turn.pImage), turn.strLink, turn.strTooltip);
        if (m_pToolTip)
            m_pToolTip->UpdateTipText(turn.strTooltip, this, BANNER_TOOL_ID);
    }
    if (turn.nextDelayMs)
        SetTimer(BANNER_TIMER_ID, *turn.nextDelayMs);
}

void CPositionDlg::OnMouseMove(unsigned, const wxPoint& point)
{
    m_ptLastMouse = point;
}

bool CPositionDlg::OnSetCursor(wxSetCursorEvent& event)
{
    // The cursor request carries no position of its own: the last mouse
    // move decides.
    if (m_rcBanner.Contains(m_ptLastMouse))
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
