#include "BrowserSession.h"

#include "BrowserProfile.h"
#include "BrowserTuning.h"
#include "BrowserTuningInternal.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/webview.h>

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <webkit2/webkit2.h>

namespace
{
// A desktop browser's window.
constexpr int DEFAULT_WIDTH = 1024;
constexpr int DEFAULT_HEIGHT = 768;
// The browser windows' own name among the top-level windows.
const char* const BROWSER_WINDOW_NAME = "trevano-browser";
// How far each place of the cascade stands from the one before, at most.
constexpr int PLACE_STEP = 32;
constexpr int PLACES = 10;

// The window the browser windows belong to: the application's top window
// (the main dialog), else the first dialog shown; null when there is none.
wxTopLevelWindow* MainWindow()
{
    auto usable = [](wxWindow* window) {
        return window != nullptr && window->IsShown() && !window->IsBeingDeleted() &&
               window->GetName() != BROWSER_WINDOW_NAME;
    };
    wxWindow* top = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    if (usable(top))
        return dynamic_cast<wxTopLevelWindow*>(top);
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && usable(dialog))
            return dialog;
    return nullptr;
}

// Kept above the main window: a window manager stacks a window transient
// for another above it, where a modal dialog would otherwise stay on top
// of every window of the program. GTK's modal grab stays out: the window
// keeps a window group of its own.
void KeepAbove(wxFrame& frame)
{
    GtkWindow* window = GTK_WINDOW(frame.GetHandle());
    wxTopLevelWindow* main = MainWindow();
    GtkWindow* parent = main != nullptr ? GTK_WINDOW(main->GetHandle()) : nullptr;
    if (gtk_window_get_transient_for(window) != parent)
        gtk_window_set_transient_for(window, parent);
    if (parent != nullptr && gtk_window_get_group(window) == gtk_window_get_group(parent))
    {
        GtkWindowGroup* group = gtk_window_group_new();
        gtk_window_group_add_window(group, window);
        g_object_unref(group);
    }
}

void SetLoad(CBrowserSession& session, CBrowserSession::Load load)
{
    std::lock_guard<std::mutex> lock(session.mutex);
    session.load = load;
    session.changed.notify_all();
}

CBrowserSession::Load GetLoad(CBrowserSession& session)
{
    std::lock_guard<std::mutex> lock(session.mutex);
    return session.load;
}

// An event of a load stopped on purpose, which belongs to no later load.
bool EndOfStopped(CBrowserSession& session)
{
    std::lock_guard<std::mutex> lock(session.mutex);
    return session.stopping;
}

void MarkGone(CBrowserSession& session)
{
    std::lock_guard<std::mutex> lock(session.mutex);
    session.gone = true;
    session.frame = nullptr;
    session.view = nullptr;
    session.changed.notify_all();
}

// WebKit sends no loaded or failed event when its web process dies: fail the
// pending load at once instead of letting the worker wait for its time-out.
void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
{
    auto* weak = static_cast<std::weak_ptr<CBrowserSession>*>(data);
    if (auto session = weak->lock())
        SetLoad(*session, CBrowserSession::Load::Crashed);
}

} // namespace

int MainResourceStatusOf(wxWebView* view)
{
    WebKitWebResource* resource = webkit_web_view_get_main_resource(WEBKIT_WEB_VIEW(view->GetNativeBackend()));
    WebKitURIResponse* response = resource != nullptr ? webkit_web_resource_get_response(resource) : nullptr;
    return response != nullptr ? static_cast<int>(webkit_uri_response_get_status_code(response)) : 0;
}

namespace
{

// A redirect tells where the page goes before the page has come: a page
// that needs the user is known a page load earlier.
void OnLoadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer data)
{
    if (event != WEBKIT_LOAD_REDIRECTED)
        return;
    auto* weak = static_cast<std::weak_ptr<CBrowserSession>*>(data);
    auto session = weak->lock();
    const gchar* uri = webkit_web_view_get_uri(web);
    if (session && session->onRedirect && uri != nullptr)
        session->onRedirect(uri);
}

void DeleteWeakSession(gpointer data, GClosure*)
{
    delete static_cast<std::weak_ptr<CBrowserSession>*>(data);
}
} // namespace

wxRect BrowserPlaceOn(const wxRect& area, const wxSize& size, int place)
{
    const int n = std::clamp(place, 0, PLACES - 1);
    wxRect rect(area.GetPosition(), wxSize(std::min(size.x, area.width), std::min(size.y, area.height)));
    // The room the cascade has on each axis, shared by its places.
    const int spanX = std::min(PLACE_STEP * (PLACES - 1), area.width - rect.width);
    const int spanY = std::min(PLACE_STEP * (PLACES - 1), area.height - rect.height);
    rect.x += spanX * n / (PLACES - 1);
    rect.y += spanY * n / (PLACES - 1);
    return rect;
}

bool IsWebEngineAvailable()
{
    return wxWebView::IsBackendAvailable(wxWebViewBackendDefault);
}

std::shared_ptr<CBrowserSession> CBrowserSession::Create(bool visible)
{
    auto session = std::make_shared<CBrowserSession>();
    TuneWebEngine();
    // Every browser object shares the one lasting cookie store.
    UseLastingBrowserProfile();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Trevano", wxDefaultPosition, wxSize(DEFAULT_WIDTH, DEFAULT_HEIGHT),
                              wxDEFAULT_FRAME_STYLE, BROWSER_WINDOW_NAME);
    wxWebView* view = nullptr;
    {
        CSharedProcessScope shared;
        view = wxWebView::New(frame, wxID_ANY);
        if (view != nullptr)
            shared.Made(WEBKIT_WEB_VIEW(view->GetNativeBackend()));
    }
    if (view == nullptr)
    {
        frame->Destroy();
        return nullptr;
    }
    session->frame = frame;
    session->view = view;
    // The view loads its start page by itself; until that has loaded, its
    // events would be taken for those of the first real page.
    session->load = Load::Requested;

    // The handlers keep the session alive as long as the window exists.
    view->Bind(wxEVT_WEBVIEW_NAVIGATED, [session](wxWebViewEvent&) {
        if (GetLoad(*session) == Load::Requested)
            SetLoad(*session, Load::Committed);
    });
    view->Bind(wxEVT_WEBVIEW_LOADED, [session, view](wxWebViewEvent&) {
        if (EndOfStopped(*session))
            return;
        const Load load = GetLoad(*session);
        if (load == Load::Requested || load == Load::Committed)
        {
            const int status = MainResourceStatusOf(view);
            {
                std::lock_guard<std::mutex> lock(session->mutex);
                session->httpStatus = status;
            }
            SetLoad(*session, Load::Complete);
        }
    });
    view->Bind(wxEVT_WEBVIEW_ERROR, [session](wxWebViewEvent& event) {
        // The previous load, cancelled by the new request, reports itself
        // after that request: it is not the new page's failure.
        if (event.GetInt() == wxWEBVIEW_NAV_ERR_USER_CANCELLED || EndOfStopped(*session))
            return;
        const Load load = GetLoad(*session);
        if (load == Load::Requested || load == Load::Committed)
        {
            {
                std::lock_guard<std::mutex> lock(session->mutex);
                session->error = event.GetString().utf8_string();
            }
            SetLoad(*session, Load::Failed);
        }
    });
    view->Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, [session](wxWebViewEvent& event) {
        const auto id = reinterpret_cast<std::uintptr_t>(event.GetClientData());
        {
            std::lock_guard<std::mutex> lock(session->mutex);
            session->scriptResults[id] = CScriptResult{event.IsError(), event.GetString().utf8_string()};
            session->changed.notify_all();
        }
        if (session->pendingScripts > 0)
            --session->pendingScripts;
        if (session->closingFrame != nullptr && session->pendingScripts == 0)
        {
            // Deferred by wx until the handlers on the stack have returned.
            session->closingFrame->Destroy();
            session->closingFrame = nullptr;
        }
    });
    // Links that open a new window stay in this one.
    view->Bind(wxEVT_WEBVIEW_NEWWINDOW, [view](wxWebViewEvent& event) { view->LoadURL(event.GetURL()); });
    frame->Bind(wxEVT_CLOSE_WINDOW, [session](wxCloseEvent&) { session->Close(); });

    g_signal_connect_data(view->GetNativeBackend(), "load-changed", G_CALLBACK(OnLoadChanged),
                          new std::weak_ptr<CBrowserSession>(session), DeleteWeakSession, GConnectFlags(0));
    g_signal_connect_data(view->GetNativeBackend(), "web-process-terminated", G_CALLBACK(OnWebProcessTerminated),
                          new std::weak_ptr<CBrowserSession>(session), DeleteWeakSession, GConnectFlags(0));

    // A window group of its own: the main dialog runs modally, and GTK's
    // modal grab would keep the user's clicks from a page that needs them.
    GtkWindowGroup* group = gtk_window_group_new();
    gtk_window_group_add_window(group, GTK_WINDOW(frame->GetHandle()));
    g_object_unref(group);

    SetViewHidden(WEBKIT_WEB_VIEW(view->GetNativeBackend()), !visible);
    frame->Show(visible);
    return session;
}

void CBrowserSession::Present(const CBrowserPresentation& presentation)
{
    if (view == nullptr)
        return;
    auto* web = WEBKIT_WEB_VIEW(view->GetNativeBackend());
    // An empty text gives back the engine's own agent.
    webkit_settings_set_user_agent(webkit_web_view_get_settings(web),
                                   presentation.userAgent.empty() ? nullptr : presentation.userAgent.c_str());
    // Sized only on a change, so that a window the user has sized keeps it.
    if (presentation.width > 0 && presentation.height > 0)
    {
        frame->SetClientSize(wxSize(presentation.width, presentation.height));
        // A hidden window gets no size from GTK, and its pages would see a
        // window of width 0: they lay out to the phone's width as given.
        if (!frame->IsShown())
        {
            GtkAllocation area{0, 0, presentation.width, presentation.height};
            gtk_widget_size_allocate(GTK_WIDGET(web), &area);
        }
        phoneSized = true;
    }
    else if (phoneSized)
    {
        frame->SetSize(wxSize(DEFAULT_WIDTH, DEFAULT_HEIGHT));
        if (!frame->IsShown())
        {
            GtkAllocation area{0, 0, DEFAULT_WIDTH, DEFAULT_HEIGHT};
            gtk_widget_size_allocate(GTK_WIDGET(web), &area);
        }
        phoneSized = false;
    }

    // GTK's web view offers no touch emulation: pages learn of a touch
    // screen from what scripts see before the page's own run.
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(web);
    webkit_user_content_manager_remove_all_scripts(content);
    if (presentation.touch)
    {
        WebKitUserScript* script = webkit_user_script_new(
            "Object.defineProperty(Navigator.prototype, 'maxTouchPoints', {get: function () { return 5; }});"
            "if (!('ontouchstart' in window)) window.ontouchstart = null;",
            WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }

    // One list for the whole engine: set only when it changes.
    static std::vector<std::string> current;
    static bool set = false;
    if (!set || current != presentation.languages)
    {
        std::vector<const gchar*> list;
        for (const std::string& language : presentation.languages)
            list.push_back(language.c_str());
        list.push_back(nullptr);
        webkit_web_context_set_preferred_languages(webkit_web_context_get_default(),
                                                   presentation.languages.empty() ? nullptr : list.data());
        current = presentation.languages;
        set = true;
    }
}

void CBrowserSession::PlaceOnScreen()
{
    // On the screen of the main window, in its free area.
    wxTopLevelWindow* main = MainWindow();
    const int found = main != nullptr ? wxDisplay::GetFromWindow(main) : wxNOT_FOUND;
    const wxRect area = wxDisplay(found != wxNOT_FOUND ? static_cast<unsigned>(found) : 0u).GetClientArea();
    // The size the window has (a phone's, or the desktop's), shrunk to fit.
    const wxRect rect = BrowserPlaceOn(area, frame->GetSize(), place);
    frame->SetSize(rect);
}

bool CBrowserSession::Show(bool visible)
{
    if (frame == nullptr)
        return false; // closed by the user
    // Each time it opens at its own place; while open, where the user put it.
    if (visible && !frame->IsShown())
        PlaceOnScreen();
    SetViewHidden(WEBKIT_WEB_VIEW(view->GetNativeBackend()), !visible);
    if (visible)
        KeepAbove(*frame);
    frame->Show(visible);
    if (visible)
        BringForward();
    return true;
}

void CBrowserSession::BringForward()
{
    if (frame == nullptr || !frame->IsShown())
        return;
    KeepAbove(*frame);
    if (frame->IsIconized())
        frame->Iconize(false);
    frame->Raise();
    // A window manager brings forward only a window asked for after the
    // user's last action: the click that asked, else the X server's now.
    GtkWindow* window = GTK_WINDOW(frame->GetHandle());
    guint32 time = gtk_get_current_event_time();
#ifdef GDK_WINDOWING_X11
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    if (time == GDK_CURRENT_TIME && native != nullptr && GDK_IS_X11_WINDOW(native))
        time = gdk_x11_get_server_time(native);
#endif
    gtk_window_present_with_time(window, time);
    // wx focus does not reach the page; GTK's does.
    gtk_widget_grab_focus(static_cast<GtkWidget*>(view->GetNativeBackend()));
}

void CBrowserSession::Close()
{
    wxFrame* window = frame;
    MarkGone(*this);
    if (window == nullptr)
        return;
    if (pendingScripts > 0)
    {
        // Destroyed now, the view would be used for the answers still to
        // come: put away until they are in.
        window->Hide();
        closingFrame = window;
        return;
    }
    window->Destroy();
}
