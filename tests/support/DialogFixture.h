// The main dialog in a test: a directory of its own with the data file and
// the profile, and the program's global state reset around each test.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "AppEnvironment.h"
#include "GuiCall.h"
#include "HyperlinkButton.h"
#include "Online.h"
#include "PositionDlg.h"
#include "SearchRun.h"
#include "TestWait.h"

class DialogTest : public ::testing::Test
{
protected:
    using Seconds = std::chrono::seconds;
    void SetUp() override
    {
        LeaveGuiCallShutdown();
        SetOnlineOverride(false);
        char pattern[] = "/tmp/trevano-dlg-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_dataFile = m_dir + "/berechnung1.dat";
        std::ofstream(m_dataFile) << "data\n";
        CAppEnvironment::OverrideAppDirForTesting(m_dir);
        // A profile of this test's own.
        m_configDir = m_dir + "/config";
        ::setenv("XDG_CONFIG_HOME", m_configDir.c_str(), 1);
        // The history and the cookies of this test alone.
        ::setenv("XDG_DATA_HOME", (m_dir + "/data").c_str(), 1);
    }

    void TearDown() override
    {
        delete m_dlg;
        m_dlg = nullptr;
        // A program the test started may leave web processes that write
        // their last data into the directory for a moment after it ended.
        WaitFor(
            [this] {
                std::error_code error;
                std::filesystem::remove_all(m_dir, error);
                return !std::filesystem::exists(m_dir, error);
            },
            std::chrono::seconds(30));
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        CAppEnvironment::OverrideAppDirForTesting(std::nullopt);
        SetOnlineOverride(std::nullopt);
        LeaveGuiCallShutdown();
    }

    // Shown without a modal loop of its own; start-up has run.
    CPositionDlg& Open()
    {
        m_dlg = new CPositionDlg(nullptr);
        m_dlg->Show();
        wxYield();
        return *m_dlg;
    }

    // The text that the control shows; the link button's caption is its own.
    std::string Text(int id) const
    {
        wxWindow* control = m_dlg->FindWindow(id);
        if (auto* link = dynamic_cast<CHyperlinkButton*>(control))
            return link->GetLinkText();
        return control ? control->GetLabel().utf8_string() : "<no control " + std::to_string(id) + ">";
    }

    // A real click on the language check box, as a user makes it.
    void ClickEnglish()
    {
        wxCheckBox* box = m_dlg->m_chkEnglish;
        const bool before = box->IsChecked();
        wxUIActionSimulator sim;
        sim.MouseMove(box->GetScreenRect().GetLeftTop() + wxPoint(8, box->GetSize().y / 2));
        sim.MouseClick();
        ASSERT_TRUE(WaitFor([&] { return box->IsChecked() != before; }, Seconds(5))) << "the click did not arrive";
        wxYield();
    }

    // Runs the dialog modally; `whileModal` runs inside the modal loop.
    // Returns ShowModal's result, or wxID_ABORT if the dialog did not end
    // within `limitMs`.
    int RunModal(std::function<void()> whileModal, int limitMs = 20000)
    {
        m_dlg = new CPositionDlg(nullptr);
        bool timedOut = false;
        wxTimer watchdog;
        watchdog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            timedOut = true;
            m_dlg->EndModal(wxID_ABORT);
        });
        watchdog.StartOnce(limitMs);
        if (whileModal)
            m_dlg->CallAfter(whileModal);
        const int result = m_dlg->ShowModal();
        watchdog.Stop();
        return timedOut ? wxID_ABORT : result;
    }

    std::string m_dir;
    std::string m_dataFile;
    std::string m_configDir;
    CPositionDlg* m_dlg = nullptr;
};

// A worker's answer: the domain found on page 2 at place 4, overall 14.
inline CSlotResult HitOnPage2(int slot)
{
    CSlotResult result;
    result.nSlot = slot;
    result.strKeyword = "shoes";
    result.eOutcome = EOutcome::Found;
    result.nPage = 2;
    result.nPosition = 4;
    result.nOverall = 14;
    result.strLink = "http://myshop.example/shoes";
    return result;
}
