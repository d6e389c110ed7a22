/*
 * Serves the page-source interface from one browser driver, handing calls on to it and turning its
 * results into the caller's types. Load navigates and waits with the script that ReadWhenReady
 * stored, so that script has to be set before the load it is meant for. Read then refreshes the
 * document and takes its links and answer. AskUser shows the window and keeps reading the document
 * until it has results or a reason to give up comes. The quit flag is held by reference and must
 * outlive the object.
 */
#include "BrowserPageSource.h"

#include <algorithm>

#include "BrowserDriver.h"
#include "Online.h"
#include "SearchRun.h"

namespace
{
// How often a shown page that needs the user is looked at.
constexpr std::chrono::milliseconds USER_PAGE_LOOK{250};

// Safari of a current iPhone.
const char* const MOBILE_USER_AGENT = "Mozilla/5.0 (iPhone; CPU iPhone OS 18_1 like Mac OS X) AppleWebKit/605.1.15 "
                                      "(KHTML, like Gecko) Version/18.1 Mobile/15E148 Safari/604.1";
} // namespace

CBrowserPageSource::CBrowserPageSource(const std::atomic<bool>& quit)
    : m_quit(quit)
    , m_pDriver(std::make_unique<CBrowserDriver>(&quit))
{
}

CBrowserPageSource::~CBrowserPageSource()
{
    // An exception leaving a destructor would end the program, so whatever Quit throws is dropped.
    try
    {
        m_pDriver->Quit();
    }
    catch (...)
    {
        // Shutting down: the window goes with the GUI.
    }
}

std::unique_ptr<IPageSource> CBrowserPageSource::Make(const std::atomic<bool>& quit)
{
    return std::make_unique<CBrowserPageSource>(quit);
}

void CBrowserPageSource::Prepare()
{
    // Stays false when the driver throws, so a refusal and an exception both lead to a new Create.
    bool usable = false;
    try
    {
        usable = m_pDriver->SetVisible(false) && m_pDriver->IsValid();
    }
    catch (...)
    {
    }
    if (!usable)
        m_pDriver->Create(false);
}

CBrowserPresentation PresentationOf(EDevice device, const CMarket& market)
{
    CBrowserPresentation presentation;
    // Other devices keep the default user agent, size and touch setting of CBrowserPresentation;
    // the languages are set for every device.
    if (device == EDevice::Mobile)
    {
        // A current phone's browser on the same engine as ours, so that the
        // page Google sends for it is one our engine renders as the phone
        // would.
        presentation.userAgent = MOBILE_USER_AGENT;
        presentation.width = 390;
        presentation.height = 844;
        presentation.touch = true;
    }
    presentation.languages = market.languages;
    return presentation;
}

void CBrowserPageSource::PresentAs(EDevice device, const CMarket& market)
{
    m_pDriver->SetPresentation(PresentationOf(device, market));
}

void CBrowserPageSource::WatchRedirects(std::function<void(const std::string& address)> watch)
{
    m_pDriver->SetRedirectWatch(std::move(watch));
}

void CBrowserPageSource::ReadWhenReady(const std::string& readyScript)
{
    m_strReadyScript = readyScript;
}

bool CBrowserPageSource::IsValid() const
{
    return m_pDriver->IsValid();
}

bool CBrowserPageSource::IsOnline() const
{
    return InternetGetConnectedState();
}

CPageLoad CBrowserPageSource::Load(const std::string& address, std::chrono::milliseconds timeout,
                                   const std::function<bool()>& abort)
{
    m_pDriver->Navigate(address);
    // The driver takes the time-out as a 32-bit count, so more than 2147483647 ms (about 24.8
    // days) does not fit.
    const bool complete = m_pDriver->WaitReady(static_cast<std::int32_t>(timeout.count()), m_strReadyScript, abort);
    const CLoadReport report = m_pDriver->LastLoad();
    CPageLoad load;
    load.nHttpStatus = report.nHttpStatus;
    load.strError = report.strError;
    // The order of the cases decides: a crash counts whether or not the wait completed, and an
    // incomplete wait is Pending even when the report says Failed. Only a completed wait can give
    // Failed or Loaded.
    if (report.eState == CLoadReport::EState::Crashed)
        load.eState = CPageLoad::EState::Crashed;
    else if (!complete)
        load.eState = CPageLoad::EState::Pending;
    else if (report.eState == CLoadReport::EState::Failed)
        load.eState = CPageLoad::EState::Failed;
    else
        load.eState = CPageLoad::EState::Loaded;
    return load;
}

bool CBrowserPageSource::Read(const std::string& pageScript, CPageRead& page)
{
    if (!m_pDriver->RefreshDocument(pageScript))
        return false;
    page.links = m_pDriver->Links();
    // A negative count becomes 0 first; cast directly, -1 would turn into the largest size_t.
    page.documentLinks = static_cast<std::size_t>(std::max(m_pDriver->GetCount(), 0));
    page.answer = m_pDriver->PageAnswer();
    return true;
}

bool CBrowserPageSource::IsCutOff()
{
    // A source that cannot be had tells nothing: the page stands as read.
    return !m_pDriver->DocumentCameWhole().value_or(true);
}

void CBrowserPageSource::PlaceAs(int nSlot)
{
    m_pDriver->SetPlace(nSlot);
}

void CBrowserPageSource::ShowLink(const std::string& href)
{
    m_pDriver->ShowLink(href);
}

std::function<void()> CBrowserPageSource::BringForward()
{
    return m_pDriver->Forwarder();
}

void CBrowserPageSource::SetTitle(const std::string& title)
{
    m_pDriver->SetTitle(title);
}

EUserAnswer CBrowserPageSource::AskUser(CSearchRun& run, std::chrono::steady_clock::time_point deadline,
                                        const std::function<bool(const std::vector<std::string>& links)>& hasResults,
                                        const std::function<void()>& shown)
{
    if (!m_pDriver->SetVisible(true))
        return EUserAnswer::GaveUp;
    if (shown)
        shown();
    EUserAnswer answer = EUserAnswer::GaveUp;
    for (;;)
    {
        // Quit is tested before the stop request, so when both are set the answer is Quit.
        if (m_quit)
        {
            answer = EUserAnswer::Quit;
            break;
        }
        if (run.IsStopRequested())
        {
            answer = EUserAnswer::Stopped;
            break;
        }
        if (!m_pDriver->IsWindowOpen())
            break; // closed by the user: nothing more to wait for
        // The page is read before the deadline is tested, so it gets one look even when the
        // deadline has already passed, and results found on the last look still count as Settled.
        if (m_pDriver->RefreshDocument() && hasResults(m_pDriver->Links()))
        {
            answer = EUserAnswer::Settled;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        run.WaitForWake(USER_PAGE_LOOK, [this] { return m_quit.load(); });
    }
    // After Quit the window is left as it is, and one the user has closed is not touched; in the
    // other cases it is hidden again for further loads.
    if (answer != EUserAnswer::Quit && m_pDriver->IsWindowOpen())
        m_pDriver->SetVisible(false);
    return answer;
}
