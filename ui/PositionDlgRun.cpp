// Start and Stop of a run, and the workers' answers as the dialog shows them.
#include <algorithm>
#include <chrono>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "AccessibleLink.h"
#include "MessageBox.h"
#include "PositionDlg.h"
#include "Resources.h"
#include "ResultText.h"
#include "RunHistory.h"
#include "Texts.h"
#include "SerpRules.h"
#include "TokenSplitter.h"

namespace
{
// The dialog as a run's listener. The workers call it on their threads;
// each report is posted to the GUI thread and delivered there only while
// the dialog lives.
class CDialogRunEvents : public IRunEvents
{
public:
    CDialogRunEvents(CPositionDlg* dlg, CGuiLifetime::CWatch alive)
        : m_pDlg(dlg)
        , m_alive(std::move(alive))
    {
    }

    void OnSlotResult(const CSlotResult& result) override
    {
        Post([result](CPositionDlg& dlg) { dlg.OnSlotResult(result); });
    }
    void OnProgress(int steps) override
    {
        Post([steps](CPositionDlg& dlg) { dlg.OnProgress(steps); });
    }
    void OnRunEnded() override
    {
        Post([](CPositionDlg& dlg) { dlg.EndRun(); });
    }
    void OnUserWait(int nSlot, std::chrono::steady_clock::time_point deadline,
                    std::function<void()> bringForward) override
    {
        Post([nSlot, deadline, bringForward](CPositionDlg& dlg) { dlg.OnUserWait(nSlot, deadline, bringForward); });
    }
    void OnUserWaitEnded(int nSlot) override
    {
        Post([nSlot](CPositionDlg& dlg) { dlg.OnUserWaitEnded(nSlot); });
    }

private:
    template <class F>
    void Post(F deliver)
    {
        PostToGuiThread([dlg = m_pDlg, alive = m_alive, deliver] {
            if (CGuiLifetime::IsAlive(alive))
                deliver(*dlg);
        });
    }

    CPositionDlg* m_pDlg;
    CGuiLifetime::CWatch m_alive;
};
} // namespace

void CPositionDlg::LoadPreviousAnswers(const CRunInput& input)
{
    m_previous.fill(std::nullopt);
    CHistoryWriter* history = m_runner.History();
    if (history == nullptr)
        return;
    // The last run's answers may still be on their way to the file.
    history->Drain(std::chrono::seconds(2));
    CHistoryStore store(history->Path());
    std::string error, aside;
    const bool opened = store.Open(error, &aside);
    // This is the run's first look at the file: a damaged one is moved aside
    // here, and the writer finds the new one sound.
    if (!aside.empty())
        OnHistoryError(DamagedFileText(aside));
    if (!opened)
        return;
    // Another market's or device's answer is no "before" for this one.
    for (int n = 0; n < SLOT_COUNT; ++n)
        m_previous[static_cast<std::size_t>(n)] = LastAnswerOf(store, input, input.keywords[static_cast<std::size_t>(n)]);
}

bool CPositionDlg::DrainHistory(std::chrono::milliseconds timeout)
{
    return m_runner.History() == nullptr || m_runner.History()->Drain(timeout);
}

void CPositionDlg::OnHistoryError(const std::string& reason)
{
    if (m_bHistoryErrorShown)
        return;
    m_bHistoryErrorShown = true;
    // A damaged file set aside loses nothing of this run: say so.
    const std::string text =
        IsDamagedFileText(reason)
            ? Text("The history file was damaged and has been set aside:\n\n{0}\n\n"
                   "The results are stored in a new history file.",
                   IsGerman(), {reason})
            : Text("The history could not be saved:\n\n{0}\n\nThe results stay in the window. Further errors while "
                   "saving are not reported again until the program is started anew.",
                   IsGerman(), {reason});
    ShowMessageBox(this, text, "Trevano", wxOK | wxICON_WARNING);
}

std::shared_ptr<IRunEvents> CPositionDlg::MakeRunEvents()
{
    return std::make_shared<CDialogRunEvents>(this, m_lifetime.Watch());
}

void CPositionDlg::OnOK()
{
    if (m_bStopRequested)
        return;
    if (m_bRunning)
    {
        // The workers see it before their next page, or at once when they
        // wait for the user.
        m_bStopRequested = true;
        if (m_runner.Run())
            m_runner.Run()->RequestStop();
        return;
    }
    // Closing: no new run.
    if (m_runner.IsQuitting())
        return;
    m_bRunning = true;

    m_strDomain = CleanDomain(m_editDomain->GetValue().utf8_string());
    if (m_strDomain.empty())
    {
        m_bRunning = false;
        return;
    }

    FindWindow(IDC_START)->SetLabel(wxString::FromUTF8(Text("Stop", IsGerman())));
    const int pageLimit = GetPageLimit();
    m_progress->Show();
    m_progress->SetRange(pageLimit * SLOT_COUNT);
    m_progress->SetValue(0);

    CRunInput input = Settings().RunInput();
    input.strDomain = m_strDomain;
    input.nPageLimit = pageLimit;
    input.bGerman = IsGerman();
    input.userPageTimeout = m_userPageTimeout;
    auto run = std::make_shared<CSearchRun>(std::move(input), MakeRunEvents());
    // The keywords as searched: trimmed by the run.
    LoadPreviousAnswers(run->Input());

    m_results.fill(std::nullopt);
    ClearAnswers();
    // A slot without a keyword, or whose thread cannot be had, fills its
    // share of the bar at once.
    if (m_runner.Start(run, [this, pageLimit](int) { OnProgress(pageLimit); }))
        EndRun();
}

int CPositionDlg::GetPageLimit() const
{
    return CallOnGuiThread([this] {
        return PageLimitOfItem(m_comboPages->GetSelection());
    });
}

bool CPositionDlg::BuildSearchUrl(int nSlot, std::string& strUrl)
{
    std::string market;
    const std::string keyword = CallOnGuiThread([this, nSlot, &market] {
        market = m_settings.strMarket;
        return KeywordEdit(nSlot)->GetValue().utf8_string();
    });
    return DefaultSerpRules().QueryAddress(keyword, MarketOf(market, IsGerman()), strUrl);
}

namespace
{
// The answer's texts on screen; the line under it is read with the label.
void ShowAnswer(wxWindow* label, wxWindow* detail, const std::string& text, const std::string& detailText,
                const std::string& tooltip)
{
    label->SetLabel(wxString::FromUTF8(text));
    detail->SetLabel(wxString::FromUTF8(detailText));
    DescribeForTools(label, detailText);
    if (tooltip.empty())
        label->UnsetToolTip();
    else
        label->SetToolTip(wxString::FromUTF8(tooltip));
    // The line may end in "…" where it is long: its tooltip has it whole.
    const std::string whole = detailText.empty() ? tooltip : tooltip.empty() ? detailText : detailText + "\n" + tooltip;
    if (whole.empty())
        detail->UnsetToolTip();
    else
        detail->SetToolTip(wxString::FromUTF8(whole));
}
} // namespace

void CPositionDlg::OnSlotResult(const CSlotResult& result)
{
    const auto slot = static_cast<std::size_t>(result.nSlot);
    m_results[slot] = result;
    // An answer ends the slot's wait, whatever came before it.
    m_userWaits[slot].reset();
    wxWindow* label = FindWindow(IDC_RESULT_FIRST + result.nSlot);
    label->SetCursor(wxNullCursor);
    // A domain typed since Start is another search: this answer is not its.
    if (CleanDomain(m_editDomain->GetValue().utf8_string()) != m_strDomain)
    {
        ShowAnswer(label, FindWindow(IDC_RESULT_DETAIL_FIRST + result.nSlot), "", "", "");
        return;
    }
    // The language of the moment the answer arrives.
    const bool german = IsGerman();
    ShowAnswer(label, FindWindow(IDC_RESULT_DETAIL_FIRST + result.nSlot), ResultText(result, german),
               ResultDetail(result, m_previous[slot], german), ResultTooltip(result, m_previous[slot], german));
}

void CPositionDlg::ClearAnswers()
{
    for (int n = 0; n < SLOT_COUNT; ++n)
        if (!m_userWaits[static_cast<std::size_t>(n)])
            ShowAnswer(FindWindow(IDC_RESULT_FIRST + n), FindWindow(IDC_RESULT_DETAIL_FIRST + n), "", "", "");
}

void CPositionDlg::OnUserWait(int nSlot, std::chrono::steady_clock::time_point deadline,
                              std::function<void()> bringForward)
{
    if (nSlot < 0 || nSlot >= SLOT_COUNT)
        return;
    m_userWaits[static_cast<std::size_t>(nSlot)] = CUserWait{deadline, std::move(bringForward)};
    ShowAnswer(FindWindow(IDC_RESULT_FIRST + nSlot), FindWindow(IDC_RESULT_DETAIL_FIRST + nSlot), "", "", "");
    FindWindow(IDC_RESULT_FIRST + nSlot)->SetCursor(wxCursor(wxCURSOR_HAND));
    ShowUserWait(nSlot);
    if (!m_timerUserWait.IsRunning())
        m_timerUserWait.Start(1000);
}

void CPositionDlg::OnUserWaitEnded(int nSlot)
{
    if (nSlot < 0 || nSlot >= SLOT_COUNT || !m_userWaits[static_cast<std::size_t>(nSlot)])
        return;
    m_userWaits[static_cast<std::size_t>(nSlot)].reset();
    wxWindow* label = FindWindow(IDC_RESULT_FIRST + nSlot);
    label->SetCursor(wxNullCursor);
    ShowAnswer(label, FindWindow(IDC_RESULT_DETAIL_FIRST + nSlot), "", "", "");
    if (std::none_of(m_userWaits.begin(), m_userWaits.end(), [](const auto& wait) { return wait.has_value(); }))
        m_timerUserWait.Stop();
}

void CPositionDlg::ShowUserWait(int nSlot)
{
    const CUserWait& wait = *m_userWaits[static_cast<std::size_t>(nSlot)];
    // Whole seconds, rounded up: "0:00" only when the time is over.
    const auto left = std::chrono::ceil<std::chrono::seconds>(wait.deadline - std::chrono::steady_clock::now());
    const wxString text = wxString::FromUTF8(UserWaitText(left, IsGerman()));
    wxWindow* label = FindWindow(IDC_RESULT_FIRST + nSlot);
    if (label->GetLabel() != text)
        label->SetLabel(text);
}

void CPositionDlg::OnUserWaitTick()
{
    for (int n = 0; n < SLOT_COUNT; ++n)
        if (m_userWaits[static_cast<std::size_t>(n)])
            ShowUserWait(n);
}

void CPositionDlg::OnResultClick(int nSlot)
{
    const auto& wait = m_userWaits[static_cast<std::size_t>(nSlot)];
    // After the click has done with the dialog, so that the window stays in front.
    if (wait && wait->bringForward)
        CallAfter([bringForward = wait->bringForward] { bringForward(); });
}

void CPositionDlg::OnProgress(int steps)
{
    // Never past the range: wx refuses such a value.
    m_progress->SetValue(std::min(m_progress->GetValue() + steps, m_progress->GetRange()));
}

void CPositionDlg::EndRun()
{
    FindWindow(IDC_START)->SetLabel("Start");
    m_bRunning = false;
    m_bStopRequested = false;
    m_progress->Hide();
}
