/*
 * A background thread sums the memory of this process and its descendants and keeps the largest
 * sum in an atomic, which other threads can read while sampling goes on.
 */
#include "ProcessMemory.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ProcessTable.h"

namespace
{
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
        // The rollup's header line fails to parse as name, number, unit and is passed over; "Pss:
        // 1234 kB" gives 1234.
        if (fields >> name >> value >> unit && name == "Pss:")
            return value;
    }
    return fallbackKiB;
}
} // namespace

std::size_t CPeakMemorySampler::CurrentKiB()
{
    const ProcessTable processes = ReadProcessTable();
    const pid_t self = ::getpid();
    std::vector<pid_t> counted = Descendants(processes, self);
    counted.push_back(self);
    std::size_t total = 0;
    for (pid_t pid : counted)
    {
        const auto it = processes.find(pid);
        if (it != processes.end())
            total += PssKiB(pid, it->second.rssKiB);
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
            // A failed exchange reloads peak, so the loop ends once now is stored or no longer
            // larger.
            while (now > peak && !m_peak.compare_exchange_weak(peak, now))
            {
            }
            // A peak that rises and falls between two samples is missed.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
}

CPeakMemorySampler::~CPeakMemorySampler()
{
    // Set before the join, which would otherwise never return; the wait can last a sleep plus a
    // sample.
    m_stop = true;
    m_thread.join();
}
