// Memory of this process together with every process it started (the
// browser's web and network processes), as proportional set size, sampled
// in the background.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

class CPeakMemorySampler
{
public:
    CPeakMemorySampler();
    ~CPeakMemorySampler();
    // Largest sum seen so far, in KiB.
    std::size_t PeakKiB() const { return m_peak.load(); }

    // Current sum over this process and its descendants, in KiB.
    static std::size_t CurrentKiB();

private:
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_peak{0};
    std::thread m_thread;
};
