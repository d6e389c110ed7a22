// One keyword worker's private browser: load an address, wait for the
// complete page, read the addresses of its links and of its frames' links,
// run a script in the page, focus a link, show or hide the window. It knows
// nothing of any search engine.
//
// The browser object is a top-level frame with a web view that lives on the
// GUI thread; the driver belongs to its worker thread and reaches the view
// only through GUI calls, so the worker never touches a wx object.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BrowserSession.h"

// How the page loaded last came, or did not.
struct CLoadReport
{
    enum class EState
    {
        Loaded,  // complete; httpStatus tells how the server answered
        Failed,  // the load ended with an error (refused, reset, unknown host)
        Crashed, // the web process died
        Pending, // not complete (yet): a wait that timed out
    };
    EState eState = EState::Pending;
    int nHttpStatus = 0;   // 0 when no answer came
    std::string strError; // for Failed: what the engine said, when anything
};

// Raised by Navigate and Wait when no browser object is held.
class CBrowserError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class CBrowserDriver
{
public:
    // Checks that a web engine can be had; if not, tells the user in a box
    // (blocking this thread until it is closed) and every later Create fails.
    // `pQuit`, when given, is the worker's quit flag: Wait ends as soon as it
    // is set.
    explicit CBrowserDriver(const std::atomic<bool>* pQuit = nullptr);
    // Releases everything the driver holds. A window that is still open stays
    // open: call Quit first.
    ~CBrowserDriver();

    CBrowserDriver(const CBrowserDriver&) = delete;
    CBrowserDriver& operator=(const CBrowserDriver&) = delete;

    // A new browser object, shown or hidden. A browser object held before is
    // released, not closed.
    bool Create(bool visible);
    bool IsValid() const;
    // False without a browser object, or when the user has closed its window.
    bool IsWindowOpen() const;
    // False without a browser object, or when its window has been closed.
    bool SetVisible(bool visible);
    // Starts loading the address. The page's arrival is learnt through Wait.
    // This browser loads by address only: target frame, headers and post data
    // are accepted for the callers' sake and not sent.
    void Navigate(const std::string& url, std::int32_t flags = 0, const char* targetFrameName = nullptr,
                  const char* headers = nullptr, const unsigned char* postData = nullptr, int postDataLength = 0);
    // True when the page is complete (a failed load completes too, with an
    // empty document). False when the time-out (ms; 0 or less: none) has
    // passed, when the web process died, when the quit flag is set, or
    // when `abort` (may be empty; looked at as often as the state) says
    // so: then the load is stopped, and its page never completes.
    bool Wait(std::int32_t timeoutMs, const std::function<bool()>& abort = nullptr);
    // Wait, but done as soon as `readyScript` (a JavaScript expression)
    // gives "1" on the document that has begun to load: the rest of its
    // load (pictures, late scripts, slow hosts) is stopped then. A page
    // the script never calls ready is waited for as Wait does.
    bool WaitReady(std::int32_t timeoutMs, const std::string& readyScript,
                   const std::function<bool()>& abort = nullptr);
    // Takes the current document's links (and its frames' links) and, when
    // a page script (a JavaScript expression giving a string) is given, its
    // answer on the same document. False, and nothing held, when there is
    // no document.
    bool RefreshDocument(const std::string& pageScript = std::string());
    // The page script's answer taken by the last RefreshDocument; nothing
    // when none was given, it threw or gave no string.
    std::optional<std::string> PageAnswer() const;
    int GetCount() const;
    // The absolute address of link `index`; false, href unchanged, when there
    // is no such link.
    bool GetHref(int index, std::string& href) const;
    // Appends the links of each frame of the document, in frame order; frames
    // whose document cannot be read (another origin) are skipped. True when
    // the document's frames could be enumerated, also when there are none.
    bool AppendFrameLinks(std::vector<std::string>& list) const;
    // The addresses of the document's links followed by those of its
    // frames, as RefreshDocument took them.
    std::vector<std::string> Links() const;
    // Runs a script in the page shown now (also after the user has moved on
    // from the page loaded last) and returns its string answer; nothing
    // when there is no page, the script failed or did not answer in time.
    std::optional<std::string> RunScript(const std::string& script) const;
    // Looks for the first anchor of the shown document, in document order,
    // whose name, text, address or title matches its pattern (WildcardMatch),
    // testing only the fields asked for; focuses and/or clicks it.
    bool FindLink(bool click, bool focus, bool matchName, bool matchText, bool matchTitle, bool matchHref,
                  const std::string& namePattern, const std::string& textPattern, const std::string& titlePattern,
                  const std::string& hrefPattern);
    // How the last Navigate went so far.
    CLoadReport LastLoad() const;
    // Whether the document shown came to its end (SourceEndsItsDocument on
    // its source as received). A connection that closes between two chunks
    // of a chunked answer ends the load as if the page were complete: only
    // the page itself tells. Nothing when there is no document or its
    // source cannot be had.
    std::optional<bool> DocumentCameWhole() const;
    // How this browser object, and those Create makes later, present
    // themselves to the sites they load; takes effect with the next load.
    void SetPresentation(const CBrowserPresentation& presentation);
    // Called on the GUI thread with the new address of every server
    // redirect of the pages this browser object (and those Create makes
    // later) loads; empty: none. Must not block.
    void SetRedirectWatch(std::function<void(const std::string& address)> watch);
    // The title of the browser window.
    void SetTitle(const std::string& title);
    // Where the window stands when it is shown: place n of a cascade on the
    // screen of the program's main window (the same place for the same n),
    // in front of that window and wholly on its screen.
    void SetPlace(int place);
    // Shows the window on the link with this address: the page laid out to
    // the window's shown size, the link focused, its result's block
    // scrolled into view and outlined. False when there is no such link
    // (the window is shown all the same) or no window.
    bool ShowLink(const std::string& href);
    // A function that, called on the GUI thread, brings the window of the
    // browser object held now in front again, when it is still shown.
    std::function<void()> Forwarder() const;
    // Closes the browser object and its window.
    void Quit();

private:
    friend class CBrowserDriverTestAccess;

    struct CDocument
    {
        // Links of each frame of the top document; none for a frame whose
        // document could not be read.
        std::vector<std::optional<std::vector<std::string>>> frameLinks;
    };

    bool QuitRequested() const;
    // The element index of the first anchor matching as FindLink matches.
    std::optional<int> FindAnchor(bool matchName, bool matchText, bool matchTitle, bool matchHref,
                                  const std::string& namePattern, const std::string& textPattern,
                                  const std::string& titlePattern, const std::string& hrefPattern) const;
    // GTK's focus to the view: wx's does not reach the page.
    void GrabFocus();
    // Waits, a few seconds at most, until the shown window has its size
    // and the page has laid out to it.
    void AwaitShownLayout();
    // Waits for the answer to request `id` (a script's, a source's) of the
    // browser object; nothing when it failed or did not come in time.
    std::optional<std::string> AwaitAnswer(const std::shared_ptr<CBrowserSession>& session, std::uint64_t id) const;
    // Waits for `pause`, ended early by the quit flag.
    void PauseUnlessQuit(std::chrono::milliseconds pause) const;
    // Stops the load in progress; with `complete` it counts as the page
    // loaded (its document read), else it never completes. Its own end
    // events, still to come, are told apart from those of the next load.
    void StopLoad(const std::shared_ptr<CBrowserSession>& session, bool complete);

    std::shared_ptr<CBrowserSession> m_pBrowser;
    std::optional<std::vector<std::string>> m_pLinks;
    std::optional<CDocument> m_pDoc;
    std::optional<std::string> m_pPageAnswer;
    const std::atomic<bool>* m_pQuit;
    bool m_bEngineAvailable = true;
    CBrowserPresentation m_presentation;
    int m_nPlace = 0;
    std::function<void(const std::string& address)> m_redirectWatch;
};

// Whether an HTML source holds its end: its closing </html> tag (any case),
// after it nothing but blanks and comments. A page cut off lacks it.
bool SourceEndsItsDocument(const std::string& source);

// True when a beginning of `text` (the whole text included) matches
// `pattern`: '*' matches any run, '?' any one character, letters a-z
// compare without case; every other byte compares exactly.
bool WildcardMatch(const std::string& pattern, const std::string& text);
