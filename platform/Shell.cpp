/*
 * Hands an address to one of three receivers, tried in this order: the registered recorder, the
 * log file named by the environment, or the default browser.
 */
#include "Shell.h"

#include <atomic>
#include <cstdlib>
#include <fstream>

#include <wx/utils.h>

namespace
{
std::atomic<CShellOpenRecorder*> g_recorder{nullptr};
}

CShellOpenRecorder::CShellOpenRecorder()
{
    g_recorder.store(this);
}

CShellOpenRecorder::~CShellOpenRecorder()
{
    CShellOpenRecorder* self = this;
    // Clears the pointer only while it still names this object, so destroying an older recorder
    // leaves a newer one registered.
    g_recorder.compare_exchange_strong(self, nullptr);
}

std::vector<std::string> CShellOpenRecorder::Addresses() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_addresses;
}

void CShellOpenRecorder::Record(const std::string& address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_addresses.push_back(address);
}

void ShellOpen(const std::string& address)
{
    if (CShellOpenRecorder* recorder = g_recorder.load())
    {
        recorder->Record(address);
        return;
    }
    if (const char* log = std::getenv("TREVANO_SHELL_OPEN_LOG"); log != nullptr && *log != '\0')
    {
        std::ofstream out(log, std::ios::app);
        out << address << '\n';
        return;
    }
    wxLaunchDefaultBrowser(wxString::FromUTF8(address));
}
