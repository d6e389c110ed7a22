/*
 * Works out the directory data files are looked up in: the override when one is set, else the
 * executable's own. The override is shared under a mutex and copied at construction, so a change
 * reaches only objects built later.
 */
#include "AppEnvironment.h"

#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
std::mutex g_overrideMutex;
std::optional<std::string> g_overrideDir;

std::string ReadExePath()
{
    // /proc/self/exe may name a path of any length; grow until it fits.
    std::vector<char> buf(512);
    for (;;)
    {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        // AppDirFromExePath turns this empty result into "./", the working directory.
        if (n < 0)
            return std::string();
        // readlink cuts silently and adds no terminator, so a full buffer may hold a truncated
        // path: 512 bytes returned for 512 means another try with 1024.
        if (static_cast<std::size_t>(n) < buf.size())
            return std::string(buf.data(), static_cast<std::size_t>(n));
        buf.resize(buf.size() * 2);
    }
}
} // namespace

std::string AppDirFromExePath(const std::string& exePath)
{
    const std::size_t slash = exePath.rfind('/');
    if (slash == std::string::npos)
        return "./";
    return exePath.substr(0, slash + 1);
}

CAppEnvironment::CAppEnvironment()
{
    {
        std::lock_guard<std::mutex> lock(g_overrideMutex);
        if (g_overrideDir)
        {
            m_szAppDir = *g_overrideDir;
            if (m_szAppDir.empty() || m_szAppDir.back() != '/')
                m_szAppDir += '/';
            return;
        }
    }
    m_szAppDir = AppDirFromExePath(ReadExePath());
}

std::string ExecutableDir()
{
    return AppDirFromExePath(ReadExePath());
}

void CAppEnvironment::OverrideAppDirForTesting(std::optional<std::string> dir)
{
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    g_overrideDir = std::move(dir);
}

bool FileExists(const char* path)
{
    if (path == nullptr)
        return false;
    if (std::strlen(path) >= MAX_PATH_LENGTH)
        return false;
    struct stat st;
    // stat follows symbolic links, so a dangling one counts as missing.
    return ::stat(path, &st) == 0;
}
