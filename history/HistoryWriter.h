// The history's writer thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HistoryStore.h"

// Stores rows on a thread of its own, so that the GUI never waits for the
// file. Rows are written in the order given; the destructor writes what is
// queued (waiting at most `drainTimeout`) before it returns.
class CHistoryWriter
{
public:
    // `onError` is called on the writer's thread with the reason of every
    // failed open or write; `onStored` (may be empty) after each stored batch.
    CHistoryWriter(std::string path, std::function<void(const std::string&)> onError,
                   std::function<void()> onStored = nullptr);
    ~CHistoryWriter();
    CHistoryWriter(const CHistoryWriter&) = delete;
    CHistoryWriter& operator=(const CHistoryWriter&) = delete;

    void Post(std::vector<CHistoryRow> rows);
    const std::string& Path() const { return m_strPath; }
    // Waits until every row posted so far has been handled.
    bool Drain(std::chrono::milliseconds timeout);

    std::chrono::milliseconds drainTimeout{std::chrono::seconds(10)};
    // Pages of answers older than this are removed whenever the file is
    // opened; set before the first Post.
    std::chrono::hours pageRetention{DEFAULT_PAGE_RETENTION};

private:
    void Work();

    std::string m_strPath;
    std::function<void(const std::string&)> m_onError;
    std::function<void()> m_onStored;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<CHistoryRow>> m_queue;
    bool m_bBusy = false;
    bool m_bStop = false;
    std::thread m_thread;
};
