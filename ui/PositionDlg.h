// The main dialog: domain, page limit, ten keywords, Start/Stop and the
// results, with the banner at its left edge.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <wx/dialog.h>
#include <wx/iconbndl.h>
#include <wx/timer.h>

#include "BannerRotation.h"
#include "GuiCall.h"
#include "HistoryStore.h"
#include "RunSettings.h"
#include "Runner.h"
#include "SearchRun.h"

class CBannerStatic;
class CHyperlinkButton;
class CToolTipCtrl;
class wxCheckBox;
class wxChoice;
class wxGauge;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

class CPositionDlg : public wxDialog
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
    // What the program does, in the dialog's language.
    static std::string DescriptionText(bool german);
    // True when "English Version" is not ticked. Asked live; callable on any
    // thread.
    bool IsGerman() const;
    // The address of the first result page for the keyword of slot 0..9;
    // false, leaving strUrl as it was, when the keyword is blank. Callable
    // on any thread, as is GetPageLimit.
    bool BuildSearchUrl(int nSlot, std::string& strUrl);
    // The inputs as the boxes (and the settings window) hold them now.
    CRunSettings Settings() const;
    // Start/Stop: starts a run, or asks the running one to stop.
    void OnOK();
    // Has the browser objects of slot 0 and of every slot with a keyword
    // made ahead of the run.
    void PrepareBrowsers();
    // 5, 10, 15, 20 or 25; 0 when no limit is selected.
    int GetPageLimit() const;
    // Back to the idle state: "Start", bar hidden.
    void EndRun();
    // What the run's workers report, on the GUI thread.
    void OnSlotResult(const CSlotResult& result);
    void OnProgress(int steps);
    // A slot waits for the user in its browser window until `deadline`: its
    // label counts down, and a click on it calls `bringForward`.
    void OnUserWait(int nSlot, std::chrono::steady_clock::time_point deadline, std::function<void()> bringForward);
    void OnUserWaitEnded(int nSlot);
    // Empties every slot's answer, the line under it and its tooltip; a slot
    // waiting for the user keeps its text.
    void ClearAnswers();
    // The dialog as a run's listener: hands the workers' reports to the GUI
    // thread and drops those that arrive after the dialog has gone.
    std::shared_ptr<IRunEvents> MakeRunEvents();
    // The answers of the last run, by slot; none for a slot without one.
    const std::array<std::optional<CSlotResult>, SLOT_COUNT>& Results() const { return m_results; }
    CKeywordWorkers& Workers() { return m_runner.Workers(); }
    // Every answer goes into the history file; a failure to store is told
    // once per program start and never stops a run.
    void OnHistoryError(const std::string& reason);
    // Waits until the answers handed to the history are stored (for the
    // history window, and for tests).
    bool DrainHistory(std::chrono::milliseconds timeout);
    // Opens the history window on the domain of the box, from the event
    // loop, one at a time.
    void OnHistory();
    void ShowHistory();
    // The settings window: market and device of the runs.
    void OnSettings();
    void ShowSettings();
    // Ends the dialog, also during a run, without asking.
    void OnCancel();
    const wxIconBundle& OnQueryDragIcon() const { return m_hIcon; }

    // The banner timer (the dialog's timer; the countdown of slots waiting
    // for the user has its own): one tick, then stopped until set again.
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

    bool m_bStopRequested = false;
    bool m_bRunning = false;
    std::string m_strDomain; // the cleaned domain of the current run
    // How long a slot shows a page that needs the user before it gives up.
    std::chrono::milliseconds m_userPageTimeout{std::chrono::minutes(5)};
    std::unique_ptr<CToolTipCtrl> m_pToolTip; // over the banner, from start-up on
    wxRect m_rcBanner;
    // The last pointer position the dialog saw, in its client coordinates.
    wxPoint m_ptLastMouse{0, 0};
    // The banner's list and what each tick of the banner timer shows.
    CBannerRotation m_bannerRotation;
    wxCheckBox* m_chkEnglish = nullptr;
    wxTextCtrl* m_editDomain = nullptr;
    wxChoice* m_comboPages = nullptr;
    wxGauge* m_progress = nullptr;
    CHyperlinkButton* m_btnHomepage = nullptr;
    // The frame around domain and keywords, titled with the market and
    // device of the runs.
    wxStaticBox* m_boxKeywords = nullptr;
    CBannerStatic* m_banner = nullptr;
    wxIconBundle m_hIcon;

private:
    // Creates every control of the dialog with its identifier; the order of
    // creation is the tab order.
    void CreateControls();
    wxRect DialogUnitsToPixels(int x, int y, int width, int height);
    wxTextCtrl* KeywordEdit(int nSlot) const;
    // The frame's title: the market and device of the next run.
    void ShowSearchText();
    // The label of a slot waiting for the user, with the time left.
    void ShowUserWait(int nSlot);
    void OnUserWaitTick();
    void OnResultClick(int nSlot);

    // The inputs in the profile.
    void LoadSettings();
    // Told with the inputs when they cannot be written, if `tellIfLost`.
    void StoreSettings(bool tellIfLost = false);

    void OnInitDialogEvent(wxInitDialogEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnMenuCommand(wxCommandEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnCloseWindow(wxCloseEvent& event);

    // The last stored answers of this run's domain and keywords.
    void LoadPreviousAnswers(const CRunInput& input);
    // The banner picture, its tooltip and the rotation.
    void InitBanner();

    bool m_bDestroyed = false;
    wxTimer m_timerBanner;
    // The slots waiting for the user: until when, and how to bring their
    // window forward.
    struct CUserWait
    {
        std::chrono::steady_clock::time_point deadline;
        std::function<void()> bringForward;
    };
    std::array<std::optional<CUserWait>, SLOT_COUNT> m_userWaits;
    // Ticks each second while a slot waits.
    wxTimer m_timerUserWait;

    // The workers, the run in progress (or the last one) and the history.
    CRunner m_runner;
    std::array<std::optional<CSlotResult>, SLOT_COUNT> m_results;
    // The last stored answer of each slot's domain and keyword before this run.
    std::array<std::optional<CHistoryRow>, SLOT_COUNT> m_previous;
    bool m_bHistoryErrorShown = false;
    // The settings as loaded, and as the settings window changed them: the
    // values without a control of their own here (market, device, pace,
    // pages' keeping time) are taken from it.
    CRunSettings m_settings;
    bool m_bSettingsPending = false;
    // The history window is asked for or open.
    bool m_bHistoryPending = false;
    // Ends before the dialog goes: reports posted later are dropped.
    CGuiLifetime m_lifetime;
};
