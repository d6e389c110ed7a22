// The GUI side of one browser object: a top-level frame with a web view, and
// the load and script state that the GUI thread's events report to the
// worker that owns the driver.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

class wxFrame;
class wxWebView;

// How a browser object presents itself to the sites it loads.
struct CBrowserPresentation
{
    std::string userAgent; // empty: the engine's own
    // The window's inner size, which pages lay out to; 0: the desktop default.
    int width = 0;
    int height = 0;
    // A touch screen, as pages ask for it (touch points, touch events).
    bool touch = false;
    // The languages asked for (Accept-Language, navigator.languages), first
    // the most wanted, e.g. {"de-AT", "de"}; empty: the desktop's. The web
    // engine keeps one list for every browser object.
    std::vector<std::string> languages;

    bool operator==(const CBrowserPresentation& other) const
    {
        return userAgent == other.userAgent && width == other.width && height == other.height &&
               touch == other.touch && languages == other.languages;
    }
};

struct CBrowserSession
{
    enum class Load
    {
        None,      // nothing requested yet: no document
        Requested, // LoadURL called, not committed yet
        Committed, // the new document has begun
        Complete,  // loaded
        Failed,    // the load failed; the document is empty
        Crashed,   // the web process died; the load never completes
    };

    struct CScriptResult
    {
        bool error = false;
        std::string text;
    };

    // GUI thread only.
    wxFrame* frame = nullptr;
    wxWebView* view = nullptr;
    // Scripts started and not answered yet. The view answers through itself,
    // so a closed window is destroyed only once they are all in.
    int pendingScripts = 0;
    wxFrame* closingFrame = nullptr;
    bool phoneSized = false; // Present gave the window a size of its own
    // Its place among the browser windows on the screen (a keyword's slot).
    int place = 0;
    // Told of every server redirect of the page loading, with its new
    // address, as soon as the engine follows it (GUI thread).
    std::function<void(const std::string& address)> onRedirect;

    // Shared with the worker, under `mutex`; `changed` tells of every change.
    std::mutex mutex;
    std::condition_variable changed;
    Load load = Load::None;
    bool gone = false; // the window has been closed
    // The load was stopped once its document was read: its own end is still
    // to come and belongs to no later load.
    bool stopping = false;
    // What the last load ended with: the HTTP status of its page (0 when
    // none came), or the error that ended it.
    int httpStatus = 0;
    std::string error;
    std::uint64_t lastScript = 0;
    std::map<std::uint64_t, CScriptResult> scriptResults;

    // Creates the frame and its view on the GUI thread; null when no view can
    // be created.
    static std::shared_ptr<CBrowserSession> Create(bool visible);
    // Presents the browser object so for the loads that follow (GUI thread).
    void Present(const CBrowserPresentation& presentation);
    // Shows or hides the window (GUI thread); false when it has been closed.
    // Shown, it stands at its place, in front of the program's main window.
    bool Show(bool visible);
    // Brings the shown window in front again, also after the user has put
    // another above it (GUI thread); nothing when it is hidden or closed.
    void BringForward();
    // Puts the window at its place on the main window's screen, wholly on it.
    void PlaceOnScreen();
    // Closes the window (GUI thread).
    void Close();
    bool IsComplete() const { return load == Load::Complete || load == Load::Failed; }
};

// The HTTP status of the page the view shows; 0 when it came without one
// (GUI thread).
int MainResourceStatusOf(wxWebView* view);

// Where browser window `place` stands on a screen whose free area is
// `area`, for a window of `size` (its frame): places step down and right
// from the area's corner, closer together when the screen is small, and
// the window shrinks to fit the area when it is larger.
wxRect BrowserPlaceOn(const wxRect& area, const wxSize& size, int place);

// Whether this machine has a web engine for the browser objects.
bool IsWebEngineAvailable();
