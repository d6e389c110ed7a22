// A slot's pages from a browser object of its own: the keyword workers'
// page source in the program.
#pragma once

#include <atomic>
#include <memory>

#include "PageSource.h"

class CBrowserDriver;
struct CBrowserPresentation;

// How a browser object presents itself for a search of this device and market.
CBrowserPresentation PresentationOf(EDevice device, const CMarket& market);

class CBrowserPageSource : public IPageSource
{
public:
    // Made on the worker thread that uses it; `quit` ends its waits.
    explicit CBrowserPageSource(const std::atomic<bool>& quit);
    // Closes the browser object and its window.
    ~CBrowserPageSource() override;

    void Prepare() override;
    void PresentAs(EDevice device, const CMarket& market) override;
    void WatchRedirects(std::function<void(const std::string& address)> watch) override;
    void ReadWhenReady(const std::string& readyScript) override;
    bool IsValid() const override;
    bool IsOnline() const override;
    CPageLoad Load(const std::string& address, std::chrono::milliseconds timeout,
                   const std::function<bool()>& abort = nullptr) override;
    bool Read(const std::string& pageScript, CPageRead& page) override;
    // When its source, as the browser received it, lacks the document's end.
    bool IsCutOff() override;
    void PlaceAs(int nSlot) override;
    void ShowLink(const std::string& href) override;
    void SetTitle(const std::string& title) override;
    EUserAnswer AskUser(CSearchRun& run, std::chrono::steady_clock::time_point deadline,
                        const std::function<bool(const std::vector<std::string>& links)>& hasResults,
                        const std::function<void()>& shown) override;
    std::function<void()> BringForward() override;

    // The keyword workers' factory of these.
    static std::unique_ptr<IPageSource> Make(const std::atomic<bool>& quit);

private:
    const std::atomic<bool>& m_quit;
    std::unique_ptr<CBrowserDriver> m_pDriver;
    std::string m_strReadyScript;
};
