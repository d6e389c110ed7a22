#include "BrowserSession.h"

#include "BrowserProfile.h"
#include "BrowserTuning.h"
#include "BrowserTuningInternal.h"

#include <wx/frame.h>
#include <wx/webview.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace
{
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

// The HTTP status of the page the view shows; 0 when it came without one.
int MainResourceStatus(wxWebView* view)
{
    WebKitWebResource* resource = webkit_web_view_get_main_resource(WEBKIT_WEB_VIEW(view->GetNativeBackend()));
    WebKitURIResponse* response = resource != nullptr ? webkit_web_resource_get_response(resource) : nullptr;
    return response != nullptr ? static_cast<int>(webkit_uri_response_get_status_code(response)) : 0;
}

void DeleteWeakSession(gpointer data, GClosure*)
{
    delete static_cast<std::weak_ptr<CBrowserSession>*>(data);
}
} // namespace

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
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Trevano", wxDefaultPosition, wxSize(1024, 768));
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
        const Load load = GetLoad(*session);
        if (load == Load::Requested || load == Load::Committed)
        {
            const int status = MainResourceStatus(view);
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
        if (event.GetInt() == wxWEBVIEW_NAV_ERR_USER_CANCELLED)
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

    g_signal_connect_data(view->GetNativeBackend(), "web-process-terminated", G_CALLBACK(OnWebProcessTerminated),
                          new std::weak_ptr<CBrowserSession>(session), DeleteWeakSession, GConnectFlags(0));

    // A window group of its own: the main dialog runs modally, and GTK's
    // modal grab would keep the user's clicks from a page that needs them.
    GtkWindowGroup* group = gtk_window_group_new();
    gtk_window_group_add_window(group, GTK_WINDOW(frame->GetHandle()));
    g_object_unref(group);

    frame->Show(visible);
    return session;
}

bool CBrowserSession::Show(bool visible)
{
    if (frame == nullptr)
        return false; // closed by the user
    frame->Show(visible);
    if (visible)
    {
        frame->Raise();
        // wx focus does not reach the page; GTK's does.
        gtk_widget_grab_focus(static_cast<GtkWidget*>(view->GetNativeBackend()));
    }
    return true;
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
