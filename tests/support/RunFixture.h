// Whole runs in a test: the real dialog, its dispatcher and keyword workers,
// against the local search engine on 127.0.0.1.
#pragma once

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/webview.h>

#include "DialogFixture.h"
#include "Resources.h"
#include "SearchEngine.h"
#include "Shell.h"

using namespace std::chrono_literals;

inline const char* const DOMAIN = "myshop.example";

inline SerpTable RunTable()
{
    SerpTable table;
    table.hits = {
        {"shoes", 1, 4, "http://myshop.example/shoes"},
        {"boots", 10, 2, "http://www.myshop.example/boots"},
        {"socks", 11, 1, "http://myshop.example/socks"},
        {"red shoes", 3, 7, "http://MyShop.Example/red"},
        {"hats", 5, 5, "http://myshop.example/hats"},
        {"noresults", 1, 1, "http://myshop.example/"},
    };
    table.totalPages = 30;
    return table;
}

class RunTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        m_engine = std::make_unique<CSearchEngine>(Table());
        ASSERT_TRUE(m_engine->Start());
        ::setenv("TREVANO_SEARCH_HOST_DE", m_engine->HostPort().c_str(), 1);
        ::setenv("TREVANO_SEARCH_HOST_INTL", m_engine->HostPort().c_str(), 1);
        // Every other market too: a test never reaches a real front end.
        ::setenv("TREVANO_SEARCH_HOST", m_engine->HostPort().c_str(), 1);
        SetOnlineOverride(true);
    }

    void TearDown() override
    {
        // The dialog first: its shutdown ends the workers and their browsers.
        if (m_dlg != nullptr)
            m_dlg->OnDestroy();
        DialogTest::TearDown();
        m_engine.reset();
        ::unsetenv("TREVANO_SEARCH_HOST_DE");
        ::unsetenv("TREVANO_SEARCH_HOST_INTL");
        ::unsetenv("TREVANO_SEARCH_HOST");
    }

    virtual SerpTable Table() const { return RunTable(); }

    void Type(int id, const std::string& text)
    {
        static_cast<wxTextCtrl*>(m_dlg->FindWindow(id))->ChangeValue(wxString::FromUTF8(text));
    }
    // As the user types: with the text event a program's change does not send.
    void UserTypes(int id, const std::string& text)
    {
        static_cast<wxTextCtrl*>(m_dlg->FindWindow(id))->SetValue(wxString::FromUTF8(text));
    }
    void Keywords(const std::vector<std::string>& keywords)
    {
        for (int n = 0; n < 10; ++n)
            Type(IDC_KEYWORD_FIRST + n, n < static_cast<int>(keywords.size()) ? keywords[n] : "");
    }
    void PressStart()
    {
        wxCommandEvent click(wxEVT_BUTTON, IDC_START);
        m_dlg->FindWindow(IDC_START)->ProcessWindowEvent(click);
    }
    // Presses Start and waits until the run has ended.
    void Run()
    {
        PressStart();
        ASSERT_TRUE(WaitFor([this] { return !m_dlg->m_bRunning; }, 180s)) << "the run did not end";
    }
    std::string Result(int slot) const { return Text(IDC_RESULT_FIRST + slot); }
    // The line under a slot's result: places and change, or why a page failed.
    std::string Detail(int slot) const { return Text(IDC_RESULT_DETAIL_FIRST + slot); }
    // The tooltip of a slot's result.
    std::string Tooltip(int slot) const
    {
        return m_dlg->FindWindow(IDC_RESULT_FIRST + slot)->GetToolTipText().utf8_string();
    }
    // Page offsets requested for a query word, in order.
    std::vector<int> Offsets(const std::string& q) const
    {
        std::vector<int> offsets;
        for (const std::string& target : m_engine->SearchRequests())
        {
            if (target.find("q=" + q + "&") == std::string::npos)
                continue;
            const std::size_t at = target.find("&start=");
            offsets.push_back(at == std::string::npos ? -1 : std::atoi(target.c_str() + at + 7));
        }
        return offsets;
    }
    static std::vector<int> FirstPages(int pages)
    {
        std::vector<int> offsets;
        for (int p = 0; p < pages; ++p)
            offsets.push_back(p * 10);
        return offsets;
    }

    // The browser windows that are shown now.
    static std::vector<wxFrame*> ShownBrowsers()
    {
        std::vector<wxFrame*> shown;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* frame = dynamic_cast<wxFrame*>(window); frame != nullptr && frame->IsShown())
                shown.push_back(frame);
        return shown;
    }
    // The address a browser window shows.
    static std::string BrowserAddress(wxFrame* frame)
    {
        for (wxWindow* child : frame->GetChildren())
            if (auto* view = dynamic_cast<wxWebView*>(child))
                return view->GetCurrentURL().utf8_string();
        return std::string();
    }

    std::unique_ptr<CSearchEngine> m_engine;
    CShellOpenRecorder m_recorder; // the homepage at start opens nothing
};
