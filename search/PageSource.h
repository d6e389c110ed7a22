// Where a slot's search gets its pages: a browser object of its own, or in
// tests a script of pages. The search knows nothing else of the browser.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Market.h"

class CSearchRun;

// How a page load ended.
struct CPageLoad
{
    enum class EState
    {
        Loaded,  // complete; nHttpStatus tells how the server answered (0: no server did)
        Failed,  // ended with an error: refused, reset, unknown host
        Crashed, // the browser's web process died
        Pending, // not complete within the time-out, or ended early (quit, Stop): its load stopped
    };
    EState eState = EState::Pending;
    int nHttpStatus = 0;
    std::string strError; // for Failed: what the engine said, when anything
};

// A loaded page as read by the engine's page script.
struct CPageRead
{
    // The document's link addresses in document order, then its frames'.
    std::vector<std::string> links;
    // How many of `links` are the document's own.
    std::size_t documentLinks = 0;
    // The page script's answer; nothing when it failed or gave no string.
    std::optional<std::string> answer;
};

// How a wait for the user on a page that needs them ended.
enum class EUserAnswer
{
    Settled, // the page went on to results
    GaveUp,  // not in time, or the user closed the window
    Stopped,
    Quit,
};

class IPageSource
{
public:
    virtual ~IPageSource() = default;

    // Ready for a run: hidden, and a new browser object if the last is gone.
    virtual void Prepare() = 0;
    // The loads that follow are made as a browser of this device and of
    // the market's languages would make them.
    virtual void PresentAs(EDevice device, const CMarket& market) = 0;
    // `watch` is told the new address of every server redirect of the
    // loads that follow, as soon as it is followed, on any thread; empty:
    // none. Sources that cannot tell ignore it.
    virtual void WatchRedirects(std::function<void(const std::string& address)> watch) { (void)watch; }
    // The loads that follow may end as soon as `readyScript` (the engine's
    // ReadyScript) says the page can be read; empty: when they are complete.
    virtual void ReadWhenReady(const std::string& readyScript) { (void)readyScript; }
    // A browser object is held.
    virtual bool IsValid() const = 0;
    virtual bool IsOnline() const = 0;
    // Loads the address and waits for the load to end, at most `timeout`;
    // `abort` (may be empty), looked at every quarter second at the latest,
    // ends the wait early and stops the load (Pending).
    virtual CPageLoad Load(const std::string& address, std::chrono::milliseconds timeout,
                           const std::function<bool()>& abort = nullptr) = 0;
    // Reads the page shown now with the page script (an expression giving a
    // string). False when there is no document.
    virtual bool Read(const std::string& pageScript, CPageRead& page) = 0;
    // Whether the page loaded last came cut off: its document without its
    // end, the connection closed after a part of it where the transfer
    // could not tell (between two chunks of a chunked answer), so that the
    // load ended as a complete one. Asked only of a page that would end the
    // search for what it lacks. Sources that cannot tell say no.
    virtual bool IsCutOff() { return false; }
    // The slot whose pages this source loads: its windows, when shown,
    // stand in the slot's own place on the screen. Sources without windows
    // ignore it.
    virtual void PlaceAs(int nSlot) { (void)nSlot; }
    // Shows the window on the loaded page, the link with this address
    // focused, scrolled into view and outlined.
    virtual void ShowLink(const std::string& href) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    // Shows the page that needs the user and waits, until `deadline`, for
    // the page to hold results (`hasResults` on its links), the user to
    // close the window, Stop or the quit flag. `shown` is called once the
    // window is shown (not when it cannot be). Hidden again after it.
    virtual EUserAnswer AskUser(CSearchRun& run, std::chrono::steady_clock::time_point deadline,
                                const std::function<bool(const std::vector<std::string>& links)>& hasResults,
                                const std::function<void()>& shown) = 0;
    // A function that, called on the GUI thread, brings the window shown by
    // AskUser in front again; it does nothing once that window is gone.
    // Empty for sources without windows.
    virtual std::function<void()> BringForward() { return nullptr; }
};
