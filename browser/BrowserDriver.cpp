#include "BrowserDriver.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/webview.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "BrowserSession.h"
#include "BrowserTuning.h"
#include "GuiCall.h"
#include "MessageBox.h"
#include "trevano_config.h"

namespace
{
using Clock = std::chrono::steady_clock;
using Load = CBrowserSession::Load;

// How often Wait reads the state at the latest; it wakes earlier on events.
constexpr std::chrono::milliseconds POLL_INTERVAL{250};
// How often a loading page is asked whether it is ready to be read.
constexpr std::chrono::milliseconds READY_LOOK{40};
// How long a stopped load may take to report its end.
constexpr std::chrono::milliseconds STOP_END_TIMEOUT{2000};
// A new view's own start page loads within this time.
constexpr std::chrono::milliseconds START_PAGE_TIMEOUT{10000};
// A window just shown has its final size within this time, or keeps the
// one it has then; its size is looked at this often meanwhile.
constexpr std::chrono::milliseconds LAYOUT_TIMEOUT{3000};
constexpr std::chrono::milliseconds LAYOUT_LOOK{120};
// A script that has not answered by then is taken as failed.
constexpr std::chrono::milliseconds SCRIPT_TIMEOUT{15000};
// FindLink with a click waits this long for the next page, then pauses.
constexpr std::int32_t CLICK_WAIT_MS = 30000;
constexpr std::chrono::milliseconds CLICK_PAUSE{5000};

// The links of the document and of each of its frames, and the answer of
// the caller's page script (an expression) on the same document. A frame of
// another origin throws on access and gives null.
std::string LinksScript(const std::string& pageScript)
{
    std::string script = R"JS((function () {
  function hrefs(doc) {
    var out = [];
    var anchors = doc.querySelectorAll('a[href]');
    for (var i = 0; i < anchors.length; i++)
      if (typeof anchors[i].href === 'string') out.push(anchors[i].href);
    return out;
  }
  var frames = [];
  for (var i = 0; i < window.frames.length; i++) {
    try { frames.push(hrefs(window.frames[i].document)); } catch (e) { frames.push(null); }
  }
  var page = null;
)JS";
    if (!pageScript.empty())
        script += "  try { page = (" + pageScript + "\n); } catch (e) { page = null; }\n";
    script += R"JS(  return JSON.stringify({ links: hrefs(document), frames: frames,
                         page: typeof page === 'string' ? page : null });
})())JS";
    return script;
}

// Every element whose tag name is exactly "a" or "A" and that is an HTML
// anchor, in document order, with its index among all elements.
const char* const ANCHORS_SCRIPT = R"JS((function () {
  var all = document.getElementsByTagName('*');
  var out = [];
  for (var i = 0; i < all.length; i++) {
    var e = all[i];
    if ((e.tagName === 'a' || e.tagName === 'A') && e instanceof HTMLAnchorElement)
      out.push([i, e.outerText || '', e.title || '', e.name || '', e.href || '']);
  }
  return JSON.stringify(out);
})())JS";

// The page's own idea of its viewport, as "WIDTHxHEIGHT".
const char* const LAYOUT_SIZE_SCRIPT = "window.innerWidth + 'x' + window.innerHeight";

// The hit marked for the user: the block of its result outlined (an inline
// style on that element alone), scrolled to the middle of the window and
// the link focused. Kept in view while the page still changes its layout
// (pictures arriving, the window sized again) for a few seconds, until the
// user scrolls, types or clicks.
std::string MarkScript(int index)
{
    return "(function () { var a = document.getElementsByTagName('*')[" + std::to_string(index) + "];" + R"JS(
  if (!a) return 'gone';
  function titles(e) { return e.querySelectorAll('h3, [role=heading]').length; }
  var block = a.closest('div.g, div.MjjYud');
  if (!block) {
    // A result's block elsewhere: the widest ancestor holding no other title.
    block = a;
    var own = Math.max(titles(a), 1);
    while (block.parentElement && block.parentElement !== document.body &&
           block.parentElement.id !== 'rso' && block.parentElement.id !== 'search' &&
           titles(block.parentElement) <= own)
      block = block.parentElement;
  }
  block.style.outline = '3px solid #e8710a';
  block.style.outlineOffset = '4px';
  function show() {
    var tall = block.getBoundingClientRect().height > window.innerHeight;
    block.scrollIntoView({block: tall ? 'start' : 'center', inline: 'nearest'});
  }
  show();
  try { a.focus({preventScroll: true}); } catch (e) { a.focus(); }
  var keep = true;
  function leave() { keep = false; }
  ['wheel', 'keydown', 'mousedown', 'touchstart'].forEach(function (type) {
    window.addEventListener(type, leave, {capture: true, once: true, passive: true});
  });
  function again() { if (keep) show(); }
  window.addEventListener('resize', again);
  var watch = typeof ResizeObserver === 'function' ? new ResizeObserver(again) : null;
  if (watch) watch.observe(document.documentElement);
  setTimeout(function () {
    keep = false;
    window.removeEventListener('resize', again);
    if (watch) watch.disconnect();
  }, 5000);
  return 'ok';
})())JS";
}

std::string ElementScript(int index, const char* action)
{
    return "(function () { var e = document.getElementsByTagName('*')[" + std::to_string(index) +
           "]; if (!e) return 'gone'; e." + action + "(); return 'ok'; })()";
}

// A request for the source of a browser object's document, answered as
// its scripts are: "1" when the source holds its end, "0" when not.
struct CSourceRequest
{
    std::weak_ptr<CBrowserSession> session;
    std::uint64_t id;
};

void OnSourceData(GObject* object, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<CSourceRequest> request(static_cast<CSourceRequest*>(data));
    gsize length = 0;
    GError* error = nullptr;
    guchar* bytes = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(object), result, &length, &error);
    CBrowserSession::CScriptResult answer;
    answer.error = bytes == nullptr;
    if (bytes != nullptr)
        answer.text = SourceEndsItsDocument(std::string(reinterpret_cast<const char*>(bytes), length)) ? "1" : "0";
    g_free(bytes);
    if (error != nullptr)
        g_error_free(error);
    auto session = request->session.lock();
    if (!session)
        return;
    std::lock_guard<std::mutex> lock(session->mutex);
    session->scriptResults[request->id] = std::move(answer);
    session->changed.notify_all();
}

void ShowEngineFailure()
{
    const std::string text = std::string("Failed to initialize the web engine to create the browser object.\n\n") +
                             "Please contact to " + TREVANO_SUPPORT_EMAIL + " for more information.";
    try
    {
        CallOnGuiThread([&] { ShowMessageBox(nullptr, text, "Velmora", wxOK | wxICON_ERROR); },
                        std::chrono::hours(24));
    }
    catch (const CGuiCallError&)
    {
        // Shutting down: nobody is left to tell.
    }
}
} // namespace

CBrowserDriver::CBrowserDriver(const std::atomic<bool>* pQuit)
    : m_pQuit(pQuit)
{
    m_bEngineAvailable = CallOnGuiThread([] { return IsWebEngineAvailable(); });
    if (!m_bEngineAvailable)
        ShowEngineFailure();
}

CBrowserDriver::~CBrowserDriver()
{
    m_pBrowser.reset();
    m_pLinks.reset();
    m_pDoc.reset();
    m_pPageAnswer.reset();
}

bool CBrowserDriver::QuitRequested() const
{
    return m_pQuit != nullptr && m_pQuit->load();
}

void CBrowserDriver::PauseUnlessQuit(std::chrono::milliseconds pause) const
{
    // Nothing signals the quit flag: look at it in slices.
    const Clock::time_point end = Clock::now() + pause;
    while (!QuitRequested())
    {
        const auto left = end - Clock::now();
        if (left <= Clock::duration::zero())
            return;
        std::this_thread::sleep_for(std::min<Clock::duration>(left, POLL_INTERVAL));
    }
}

bool CBrowserDriver::Create(bool visible)
{
    m_pBrowser.reset();
    if (!m_bEngineAvailable)
        return false;
    auto session = CallOnGuiThread([this, visible] {
        std::shared_ptr<CBrowserSession> made = CBrowserSession::Create(visible);
        if (made)
        {
            made->place = m_nPlace;
            made->Present(m_presentation);
            made->onRedirect = m_redirectWatch;
        }
        return made;
    });
    if (!session)
    {
        // The engine is there but gives no view: tell the user once.
        m_bEngineAvailable = false;
        ShowEngineFailure();
        return false;
    }
    {
        std::unique_lock<std::mutex> lock(session->mutex);
        session->changed.wait_for(lock, START_PAGE_TIMEOUT,
                                  [&] { return session->IsComplete() || session->load == Load::Crashed || session->gone; });
        session->load = Load::None;
    }
    m_pBrowser = std::move(session);
    return true;
}

void CBrowserDriver::SetRedirectWatch(std::function<void(const std::string& address)> watch)
{
    m_redirectWatch = std::move(watch);
    if (m_pBrowser)
        CallOnGuiThread([&] { m_pBrowser->onRedirect = m_redirectWatch; });
}

void CBrowserDriver::SetPresentation(const CBrowserPresentation& presentation)
{
    if (presentation == m_presentation)
        return;
    m_presentation = presentation;
    if (m_pBrowser)
        CallOnGuiThread([&] { m_pBrowser->Present(m_presentation); });
}

bool CBrowserDriver::IsValid() const
{
    return m_pBrowser != nullptr;
}

bool CBrowserDriver::IsWindowOpen() const
{
    if (!m_pBrowser)
        return false;
    std::lock_guard<std::mutex> lock(m_pBrowser->mutex);
    return !m_pBrowser->gone;
}

bool CBrowserDriver::SetVisible(bool visible)
{
    if (!m_pBrowser)
        return false;
    auto session = m_pBrowser;
    return CallOnGuiThread([&] { return session->Show(visible); });
}

void CBrowserDriver::Navigate(const std::string& url, std::int32_t, const char*, const char*, const unsigned char*,
                              int)
{
    if (!m_pBrowser)
        throw CBrowserError("Navigate: no browser object");
    auto session = m_pBrowser;
    CallOnGuiThread([&] {
        if (session->view == nullptr)
            return; // gone: Wait will not see the page complete
        {
            std::lock_guard<std::mutex> lock(session->mutex);
            session->load = Load::Requested;
            session->httpStatus = 0;
            session->error.clear();
            session->changed.notify_all();
        }
        session->view->LoadURL(wxString::FromUTF8(url));
    });
}

bool CBrowserDriver::Wait(std::int32_t timeoutMs, const std::function<bool()>& abort)
{
    if (!m_pBrowser)
        throw CBrowserError("Wait: no browser object");
    auto session = m_pBrowser;
    const Clock::time_point start = Clock::now();
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(session->mutex);
            if (session->IsComplete())
                return true;
            if (session->load == Load::Crashed || QuitRequested())
                return false;
            session->changed.wait_for(lock, POLL_INTERVAL);
            if (session->IsComplete())
                return true;
            if (QuitRequested())
                return false;
        }
        // The caller's own look, never under the session's lock.
        if (abort && abort())
        {
            StopLoad(session, false);
            return false;
        }
        if (timeoutMs > 0 && Clock::now() - start > std::chrono::milliseconds(timeoutMs))
            return false;
    }
}

void CBrowserDriver::StopLoad(const std::shared_ptr<CBrowserSession>& session, bool complete)
{
    const bool stopped = CallOnGuiThread([&] {
        wxWebView* view = session->view;
        {
            std::lock_guard<std::mutex> lock(session->mutex);
            const bool loading = session->load == Load::Committed || (!complete && session->load == Load::Requested);
            if (view == nullptr || !loading)
                return false;
            if (complete)
            {
                session->httpStatus = MainResourceStatusOf(view);
                session->load = Load::Complete;
            }
            session->stopping = true;
            session->changed.notify_all();
        }
        // Its handlers may run inside: not under the lock.
        view->Stop();
        return true;
    });
    if (!stopped)
        return;
    // Its end comes as events of its own, taken as such until the engine
    // says it no longer loads: none reaches the next load.
    const Clock::time_point stop = Clock::now();
    while (Clock::now() - stop < STOP_END_TIMEOUT && CallOnGuiThread([&] {
               return session->view != nullptr &&
                      webkit_web_view_is_loading(WEBKIT_WEB_VIEW(session->view->GetNativeBackend()));
           }))
        PauseUnlessQuit(READY_LOOK / 2);
    std::lock_guard<std::mutex> lock(session->mutex);
    session->stopping = false;
}

bool CBrowserDriver::WaitReady(std::int32_t timeoutMs, const std::string& readyScript,
                               const std::function<bool()>& abort)
{
    if (readyScript.empty() || !ReadsWhenReady())
        return Wait(timeoutMs, abort);
    if (!m_pBrowser)
        throw CBrowserError("Wait: no browser object");
    auto session = m_pBrowser;
    const Clock::time_point start = Clock::now();
    for (;;)
    {
        Load load;
        {
            std::unique_lock<std::mutex> lock(session->mutex);
            session->changed.wait_for(lock, READY_LOOK, [&] { return session->IsComplete() || session->gone; });
            load = session->load;
        }
        if (load == Load::Complete || load == Load::Failed)
            return true;
        if (load == Load::Crashed || QuitRequested())
            return false;
        if (abort && abort())
        {
            StopLoad(session, false);
            return false;
        }
        if (timeoutMs > 0 && Clock::now() - start > std::chrono::milliseconds(timeoutMs))
            return false;
        if (load != Load::Committed || RunScript(readyScript).value_or("") != "1")
            continue;
        // Read now; what the page still loads is of no use to a reader.
        StopLoad(session, true);
        return true;
    }
}

std::optional<std::string> CBrowserDriver::RunScript(const std::string& script) const
{
    auto session = m_pBrowser;
    if (!session)
        return std::nullopt;
    std::uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(session->mutex);
        id = ++session->lastScript;
    }
    const bool started = CallOnGuiThread([&] {
        if (session->view == nullptr)
            return false;
        ++session->pendingScripts;
        session->view->RunScriptAsync(wxString::FromUTF8(script), reinterpret_cast<void*>(id));
        return true;
    });
    if (!started)
        return std::nullopt;
    return AwaitAnswer(session, id);
}

std::optional<std::string> CBrowserDriver::AwaitAnswer(const std::shared_ptr<CBrowserSession>& session,
                                                       std::uint64_t id) const
{
    const Clock::time_point deadline = Clock::now() + SCRIPT_TIMEOUT;
    std::unique_lock<std::mutex> lock(session->mutex);
    auto settled = [&] {
        return session->scriptResults.count(id) != 0 || session->gone || session->load == Load::Crashed ||
               QuitRequested();
    };
    // In slices, so that the quit flag, which nobody signals here, is seen.
    while (!settled() && Clock::now() < deadline)
        session->changed.wait_for(lock, POLL_INTERVAL);
    auto it = session->scriptResults.find(id);
    if (it == session->scriptResults.end())
        return std::nullopt;
    CBrowserSession::CScriptResult result = std::move(it->second);
    session->scriptResults.erase(it);
    if (result.error)
        return std::nullopt;
    return result.text;
}

bool CBrowserDriver::RefreshDocument(const std::string& pageScript)
{
    m_pDoc.reset();
    m_pLinks.reset();
    m_pPageAnswer.reset();
    if (!m_pBrowser)
        return false;

    Load load;
    {
        std::lock_guard<std::mutex> lock(m_pBrowser->mutex);
        load = m_pBrowser->gone ? Load::None : m_pBrowser->load;
    }
    switch (load)
    {
    case Load::None:
    case Load::Crashed:
        return false;
    case Load::Failed:
        // Never the links of the page shown before the failed load.
        m_pDoc = CDocument{};
        m_pLinks = std::vector<std::string>{};
        return true;
    default:
        break;
    }

    // One script for both: one round trip to the page instead of two, and
    // both answers from the same document.
    const std::optional<std::string> text = RunScript(LinksScript(pageScript));
    if (!text)
        return false;
    const nlohmann::json parsed = nlohmann::json::parse(*text, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("links") || !parsed["links"].is_array())
        return false;

    CDocument doc;
    std::vector<std::string> links;
    for (const auto& href : parsed["links"])
        if (href.is_string())
            links.push_back(href.get<std::string>());
    if (parsed.contains("frames") && parsed["frames"].is_array())
    {
        for (const auto& frame : parsed["frames"])
        {
            if (!frame.is_array())
            {
                doc.frameLinks.emplace_back(std::nullopt);
                continue;
            }
            std::vector<std::string> frameLinks;
            for (const auto& href : frame)
                if (href.is_string())
                    frameLinks.push_back(href.get<std::string>());
            doc.frameLinks.emplace_back(std::move(frameLinks));
        }
    }
    if (parsed.contains("page") && parsed["page"].is_string())
        m_pPageAnswer = parsed["page"].get<std::string>();
    m_pDoc = std::move(doc);
    m_pLinks = std::move(links);
    return true;
}

std::optional<std::string> CBrowserDriver::PageAnswer() const
{
    return m_pPageAnswer;
}

std::vector<std::string> CBrowserDriver::Links() const
{
    std::vector<std::string> links;
    for (int j = 0; j < GetCount(); ++j)
    {
        std::string href;
        if (GetHref(j, href))
            links.push_back(href);
    }
    AppendFrameLinks(links);
    return links;
}

int CBrowserDriver::GetCount() const
{
    return m_pLinks ? static_cast<int>(m_pLinks->size()) : 0;
}

bool CBrowserDriver::GetHref(int index, std::string& href) const
{
    if (!m_pLinks || index < 0 || index >= static_cast<int>(m_pLinks->size()))
        return false;
    href = (*m_pLinks)[static_cast<std::size_t>(index)];
    return true;
}

bool CBrowserDriver::AppendFrameLinks(std::vector<std::string>& list) const
{
    if (!m_pBrowser || !m_pDoc)
        return false;
    for (const auto& frame : m_pDoc->frameLinks)
        if (frame)
            list.insert(list.end(), frame->begin(), frame->end());
    return true;
}

std::optional<int> CBrowserDriver::FindAnchor(bool matchName, bool matchText, bool matchTitle, bool matchHref,
                                              const std::string& namePattern, const std::string& textPattern,
                                              const std::string& titlePattern, const std::string& hrefPattern) const
{
    if (!m_pBrowser)
        return std::nullopt;
    const std::optional<std::string> text = RunScript(ANCHORS_SCRIPT);
    if (!text)
        return std::nullopt;
    const nlohmann::json anchors = nlohmann::json::parse(*text, nullptr, false);
    if (!anchors.is_array())
        return std::nullopt;

    for (const auto& anchor : anchors)
    {
        if (!anchor.is_array() || anchor.size() != 5 || !anchor[0].is_number_integer())
            continue;
        auto field = [&](std::size_t i) { return anchor[i].is_string() ? anchor[i].get<std::string>() : std::string(); };
        const std::string outerText = field(1), title = field(2), name = field(3), href = field(4);
        const bool hit = (matchName && WildcardMatch(namePattern, name)) ||
                         (matchText && WildcardMatch(textPattern, outerText)) ||
                         (matchHref && WildcardMatch(hrefPattern, href)) ||
                         (matchTitle && WildcardMatch(titlePattern, title));
        if (hit)
            return anchor[0].get<int>();
    }
    return std::nullopt;
}

void CBrowserDriver::GrabFocus()
{
    auto session = m_pBrowser;
    CallOnGuiThread([&] {
        if (session->view != nullptr)
            gtk_widget_grab_focus(static_cast<GtkWidget*>(session->view->GetNativeBackend()));
    });
}

bool CBrowserDriver::FindLink(bool click, bool focus, bool matchName, bool matchText, bool matchTitle,
                              bool matchHref, const std::string& namePattern, const std::string& textPattern,
                              const std::string& titlePattern, const std::string& hrefPattern)
{
    const std::optional<int> index =
        FindAnchor(matchName, matchText, matchTitle, matchHref, namePattern, textPattern, titlePattern, hrefPattern);
    if (!index)
        return false;
    if (focus)
    {
        GrabFocus();
        RunScript(ElementScript(*index, "focus"));
    }
    if (click)
    {
        RunScript(ElementScript(*index, "click"));
        Wait(CLICK_WAIT_MS);
        PauseUnlessQuit(CLICK_PAUSE);
    }
    return true;
}

void CBrowserDriver::AwaitShownLayout()
{
    auto session = m_pBrowser;
    // The view's size as GTK gave it, and the page's as it lays out to.
    auto sizes = [&] {
        const std::string allocated = CallOnGuiThread([&] {
            if (session->view == nullptr || !session->frame->IsShown())
                return std::string();
            auto* widget = static_cast<GtkWidget*>(session->view->GetNativeBackend());
            if (!gtk_widget_get_mapped(widget))
                return std::string();
            return std::to_string(gtk_widget_get_allocated_width(widget)) + "x" +
                   std::to_string(gtk_widget_get_allocated_height(widget));
        });
        if (allocated.empty())
            return std::string();
        const std::string page = RunScript(LAYOUT_SIZE_SCRIPT).value_or("");
        return page == allocated ? page : std::string();
    };
    // Settled when two looks a little apart agree with each other and with
    // GTK: a window manager may still move and size a window just mapped.
    const Clock::time_point deadline = Clock::now() + LAYOUT_TIMEOUT;
    std::string last;
    while (Clock::now() < deadline && !QuitRequested())
    {
        const std::string now = sizes();
        if (!now.empty() && now == last)
            return;
        last = now;
        PauseUnlessQuit(LAYOUT_LOOK);
    }
}

bool CBrowserDriver::ShowLink(const std::string& href)
{
    if (!m_pBrowser || !SetVisible(true))
        return false;
    // Scrolled to before the window has its size, the page would show
    // another part of itself once it has.
    AwaitShownLayout();
    const std::optional<int> index = FindAnchor(false, false, false, true, "", "", "", href);
    if (!index)
        return false;
    GrabFocus();
    return RunScript(MarkScript(*index)).value_or("") == "ok";
}

void CBrowserDriver::SetPlace(int place)
{
    m_nPlace = place;
    if (m_pBrowser)
        PostToGuiThread([session = m_pBrowser, place] { session->place = place; });
}

std::function<void()> CBrowserDriver::Forwarder() const
{
    return [weak = std::weak_ptr<CBrowserSession>(m_pBrowser)] {
        if (auto session = weak.lock())
            session->BringForward();
    };
}

std::optional<bool> CBrowserDriver::DocumentCameWhole() const
{
    auto session = m_pBrowser;
    if (!session)
        return std::nullopt;
    std::uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(session->mutex);
        if (session->gone || session->load != Load::Complete)
            return std::nullopt;
        id = ++session->lastScript;
    }
    const bool started = CallOnGuiThread([&] {
        if (session->view == nullptr)
            return false;
        WebKitWebResource* resource =
            webkit_web_view_get_main_resource(WEBKIT_WEB_VIEW(session->view->GetNativeBackend()));
        if (resource == nullptr)
            return false;
        // The task holds the resource until it answers.
        webkit_web_resource_get_data(resource, nullptr, OnSourceData, new CSourceRequest{session, id});
        return true;
    });
    if (!started)
        return std::nullopt;
    const std::optional<std::string> answer = AwaitAnswer(session, id);
    if (!answer)
        return std::nullopt;
    return *answer == "1";
}

CLoadReport CBrowserDriver::LastLoad() const
{
    CLoadReport report;
    if (!m_pBrowser)
        return report;
    std::lock_guard<std::mutex> lock(m_pBrowser->mutex);
    report.nHttpStatus = m_pBrowser->httpStatus;
    switch (m_pBrowser->load)
    {
    case Load::Complete:
        report.eState = CLoadReport::EState::Loaded;
        break;
    case Load::Failed:
        report.eState = CLoadReport::EState::Failed;
        report.strError = m_pBrowser->error;
        break;
    case Load::Crashed:
        report.eState = CLoadReport::EState::Crashed;
        break;
    default:
        break;
    }
    return report;
}

void CBrowserDriver::SetTitle(const std::string& title)
{
    if (!m_pBrowser)
        return;
    // Posted, not waited for: it changes nothing the worker reads, and the
    // GUI thread serves it before any later call of this worker.
    PostToGuiThread([session = m_pBrowser, title] {
        if (session->frame != nullptr)
            session->frame->SetTitle(wxString::FromUTF8(title));
    });
}

void CBrowserDriver::Quit()
{
    if (!m_pBrowser)
        return;
    auto session = std::move(m_pBrowser);
    try
    {
        CallOnGuiThread([&] { session->Close(); });
    }
    catch (const CGuiCallError&)
    {
        // The GUI is going away and takes the window with it.
    }
}
