// The main dialog: domain, page limit, ten keywords, Start/Stop and the
// results, with the banner at its left edge.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <wx/dialog.h>
#include <wx/iconbndl.h>
#include <wx/timer.h>

#include "SearchJob.h"

class CBannerStatic;
class CHyperlinkButton;
class CToolTipCtrl;
class wxCheckBox;
class wxChoice;
class wxGauge;
class wxStaticText;
class wxTextCtrl;

class CPositionDlg : public wxDialog, public ISearchDialog
{
public:
    explicit CPositionDlg(wxWindow* parent);
    ~CPositionDlg() override;

    // Start-up after the controls exist; false when the data file is missing
    // (the dialog then closes itself).
    bool OnInitDialog();
    // Commands of the dialog's menu: ids 16..31 open the About box.
    void OnSysCommand(unsigned nID, long lParam);
    // Shutdown: stop and wait for the workers, store the settings. Runs once,
    // whichever way the dialog ends.
    void OnDestroy();
    // Writes every text that follows the language check box.
    void ApplyLanguage();
    // The address of the first result page for the keyword of slot 0..9;
    // false, leaving strUrl as it was, when the keyword is blank. Callable on
    // any thread.
    bool BuildSearchUrl(int nSlot, std::string& strUrl) override;
    // Start/Stop: starts a run, or asks the running one to stop.
    void OnOK();
    // The keyword workers' view of the dialog; callable on any thread.
    int GetPageLimit() override;
    std::string GetRunDomain() override;
    bool IsStopRequested() override { return m_bStopRequested; }
    bool IsGermanMode() override;
    void SetResultText(int nSlot, const std::string& text) override;
    void SetResultTooltip(int nSlot, const std::string& text) override;
    void AdvanceProgress(int steps) override;
    void EndRun() override;
    // Ends the dialog, also during a run, without asking.
    void OnCancel();
    const wxIconBundle& OnQueryDragIcon() const { return m_hIcon; }

    // The banner timer (the dialog's only timer): one tick, then stopped
    // until set again.
    void SetTimer(int nIDEvent, long nElapse);
    void KillTimer(int nIDEvent);
    bool IsTimerSet(int nIDEvent) const;
    long GetTimerInterval(int nIDEvent) const;
    // The banner's mouse handling: rotation on the timer, the hand cursor
    // and the click over m_rcBanner.
    void OnTimer(int nIDEvent);
    void OnMouseMove(unsigned nFlags, const wxPoint& point);
    bool OnSetCursor(wxSetCursorEvent& event);
    void OnLButtonDown(unsigned nFlags, const wxPoint& point);

    std::atomic<bool> m_bStopRequested{false}; // read by the workers
    bool m_bRunning = false;
    std::string m_strDomain;
    std::unique_ptr<CToolTipCtrl> m_pToolTip; // over the banner, from start-up on
    wxRect m_rcBanner;
    wxCheckBox* m_chkEnglish = nullptr;
    wxTextCtrl* m_editDomain = nullptr;
    wxChoice* m_comboPages = nullptr;
    wxGauge* m_progress = nullptr;
    CHyperlinkButton* m_btnHomepage = nullptr;
    CBannerStatic* m_banner = nullptr;
    wxIconBundle m_hIcon;

private:
    // Creates every control of the dialog with its identifier, in template
    // order, so that the tab order follows.
    void CreateControls();
    wxRect DialogUnitsToPixels(int x, int y, int width, int height);
    wxTextCtrl* KeywordEdit(int nSlot) const;

    // The inputs in the profile.
    void LoadKeywordSetting(int nSlot);
    void LoadSettings();
    void StoreSettings();

    void OnInitDialogEvent(wxInitDialogEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnMenuCommand(wxCommandEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnCloseWindow(wxCloseEvent& event);

    // The banner picture, its tooltip and the rotation.
    void InitBanner();

    bool m_bDestroyed = false;
    wxTimer m_timerBanner;
};

// The one main dialog, for IsGerman and the workers; null when there is none.
extern CPositionDlg* g_pMainDlg;
