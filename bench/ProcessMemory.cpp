#include "ProcessMemory.h"

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
struct ProcInfo
{
    pid_t parent = 0;
    std::size_t rssKiB = 0;
};

std::map<pid_t, ProcInfo> ReadProcesses()
{
    std::map<pid_t, ProcInfo> processes;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return processes;
    const long pageKiB = ::sysconf(_SC_PAGESIZE) / 1024;
    while (dirent* entry = ::readdir(proc))
    {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(line.substr(close + 2));
        std::vector<std::string> f;
        std::string field;
        while (fields >> field)
            f.push_back(field);
        // After "pid (comm)": state ppid ... rss is the 22nd of these.
        if (f.size() < 22)
            continue;
        ProcInfo info;
        info.parent = static_cast<pid_t>(std::atol(f[1].c_str()));
        info.rssKiB = static_cast<std::size_t>(std::atol(f[21].c_str())) * static_cast<std::size_t>(pageKiB);
        processes[pid] = info;
    }
    ::closedir(proc);
    return processes;
}

// Proportional set size: shared library pages are split among the
// processes that share them, so the sum over the web processes is honest.
std::size_t PssKiB(pid_t pid, std::size_t fallbackKiB)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string name;
    std::size_t value = 0;
    std::string unit;
    std::string line;
    while (std::getline(rollup, line))
    {
        std::istringstream fields(line);
        if (fields >> name >> value >> unit && name == "Pss:")
            return value;
    }
    return fallbackKiB;
}
} // namespace

std::size_t CPeakMemorySampler::CurrentKiB()
{
    const std::map<pid_t, ProcInfo> processes = ReadProcesses();
    const pid_t self = ::getpid();
    std::size_t total = 0;
    for (const auto& [pid, info] : processes)
    {
        // Count the process if this one is among its ancestors.
        pid_t p = pid;
        for (int depth = 0; depth < 16 && p > 1; ++depth)
        {
            if (p == self)
            {
                total += PssKiB(pid, info.rssKiB);
                break;
            }
            auto it = processes.find(p);
            if (it == processes.end())
                break;
            p = it->second.parent;
        }
    }
    return total;
}

CPeakMemorySampler::CPeakMemorySampler()
{
    m_thread = std::thread([this] {
        while (!m_stop.load())
        {
            const std::size_t now = CurrentKiB();
            std::size_t peak = m_peak.load();
            while (now > peak && !m_peak.compare_exchange_weak(peak, now))
            {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
}

CPeakMemorySampler::~CPeakMemorySampler()
{
    m_stop = true;
    m_thread.join();
}
