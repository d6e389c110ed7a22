// Start/Stop: one search per non-empty keyword, each in its slot's worker.
#include <algorithm>
#include <system_error>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "GuiCall.h"
#include "Language.h"
#include "PositionDlg.h"
#include "Resources.h"
#include "SearchState.h"
#include "TokenSplitter.h"

namespace
{
void RemoveAll(std::string& text, const std::string& what)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}
} // namespace

// One button for both directions, told apart by two flags: idle starts a run, running asks for a
// stop, and a stop already asked for is ignored until EndRun clears both flags.
void CPositionDlg::OnOK()
{
    if (m_bStopRequested)
        return;
    if (m_bRunning)
    {
        // The workers see it before their next page, or at once when they
        // wait for the user.
        m_bStopRequested = true;
        WakeWorkers();
        return;
    }
    // Closing: no new run.
    if (g_bQuitWorkers)
        return;
    m_bRunning = true;

    m_strDomain = m_editDomain->GetValue().utf8_string();
    TrimWhiteSpace(m_strDomain);
    RemoveAll(m_strDomain, "http://");
    if (m_strDomain.empty())
    {
        m_bRunning = false;
        return;
    }

    FindWindow(IDC_START)->SetLabel(IsGerman() ? "Abbruch" : "Stop");
    // Read once, so that the range, each new job and the steps of skipped slots agree even if the
    // choice changes during the run.
    const int pageLimit = GetPageLimit();
    m_progress->Show();
    m_progress->SetRange(pageLimit * SLOT_COUNT);
    m_progress->SetValue(0);
    // Reset before a slot is started or counted; a leftover count would end the new run early.
    g_nFinishedSlots = 0;

    for (int n = 0; n < SLOT_COUNT; ++n)
    {
        FindWindow(IDC_RESULT_FIRST + n)->SetLabel(wxString());
        FindWindow(IDC_RESULT_FIRST + n)->UnsetToolTip();
        std::string url;
        // counted marks a slot that needs no worker, here because BuildSearchUrl gave no address.
        bool counted = !BuildSearchUrl(n, url);
        if (!counted)
        {
            // Raised before the thread is created. A slot that already has a thread gets no new
            // job: this flag and WakeWorkers below set it going again.
            g_bSlotGo[n] = true;
            if (!g_pSlotThreads[n])
            {
                auto* job = new SearchJob;
                job->pDlg = this;
                job->strDomain = m_strDomain;
                job->strQuery = url;
                job->nSlot = n;
                job->nPageLimit = pageLimit;
                try
                {
                    g_pSlotThreads[n] = std::make_unique<CWorkerThread>([job] { return KeywordSearchThread(job); });
                }
                catch (const std::system_error&)
                {
                    // No thread: the slot ends at once, without a text.
                    delete job;
                    g_bSlotGo[n] = false;
                    counted = true;
                }
            }
        }
        // A skipped slot moves the bar by its whole share: with a limit of 10 pages, three skipped
        // slots add 30 steps.
        if (counted)
        {
            AdvanceProgress(pageLimit);
            ++g_nFinishedSlots;
        }
    }
    WakeWorkers();
    // The workers count their slots under g_csFinished only after this
    // handler has returned: their first GUI call waits for it.
    if (g_nFinishedSlots == SLOT_COUNT)
        EndRun();
}

int CPositionDlg::GetPageLimit()
{
    return CallOnGuiThread([this] {
        const int selection = m_comboPages->GetSelection();
        // Entries count in fives: index 0 is 5 pages, index 4 is 25. Without a selection the limit
        // is 0.
        return selection == wxNOT_FOUND ? 0 : (selection + 1) * 5;
    });
}

std::string CPositionDlg::GetRunDomain()
{
    // OnOK writes the domain on the GUI thread, so a worker has its copy made there too.
    return CallOnGuiThread([this] { return m_strDomain; });
}

bool CPositionDlg::IsGermanMode()
{
    return IsGerman();
}

void CPositionDlg::SetResultText(int nSlot, const std::string& text)
{
    // The lambda borrows text by reference, so the call must have finished before this method
    // returns.
    CallOnGuiThread([&] { FindWindow(IDC_RESULT_FIRST + nSlot)->SetLabel(wxString::FromUTF8(text)); });
}

void CPositionDlg::SetResultTooltip(int nSlot, const std::string& text)
{
    CallOnGuiThread([&] {
        wxWindow* label = FindWindow(IDC_RESULT_FIRST + nSlot);
        if (text.empty())
            label->UnsetToolTip();
        else
            label->SetToolTip(wxString::FromUTF8(text));
    });
}

void CPositionDlg::AdvanceProgress(int steps)
{
    CallOnGuiThread([&] {
        // Never past the range: wx refuses such a value.
        m_progress->SetValue(std::min(m_progress->GetValue() + steps, m_progress->GetRange()));
    });
}

// Brings the dialog back to idle. Both flags are cleared together, so the next press of the button
// starts a run.
void CPositionDlg::EndRun()
{
    CallOnGuiThread([this] {
        FindWindow(IDC_START)->SetLabel("Start");
        m_bRunning = false;
        m_bStopRequested = false;
        m_progress->Hide();
    });
}
