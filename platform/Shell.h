// The shell's "open": hands an address to the user's default program for it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

// Opens the address with the default browser. The address goes to the
// launcher as one argument, never through a shell. The result is not
// reported: callers only hand the address over.
//
// When TREVANO_SHELL_OPEN_LOG names a file, the address is appended to that
// file as one line instead (demos and screenshots run without a browser).
void ShellOpen(const std::string& address);

// While one of these exists, ShellOpen records addresses here instead of
// opening them. Tests create one on the stack.
class CShellOpenRecorder
{
public:
    CShellOpenRecorder();
    ~CShellOpenRecorder();
    CShellOpenRecorder(const CShellOpenRecorder&) = delete;
    CShellOpenRecorder& operator=(const CShellOpenRecorder&) = delete;

    std::vector<std::string> Addresses() const;

private:
    friend void ShellOpen(const std::string&);
    void Record(const std::string& address);

    mutable std::mutex m_mutex;
    std::vector<std::string> m_addresses;
};
