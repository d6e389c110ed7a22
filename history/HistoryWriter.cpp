#include "HistoryWriter.h"

#include <memory>

CHistoryWriter::CHistoryWriter(std::string path, std::function<void(const std::string&)> onError,
                               std::function<void()> onStored)
    : m_strPath(std::move(path))
    , m_onError(std::move(onError))
    , m_onStored(std::move(onStored))
    , m_thread([this] { Work(); })
{
}

CHistoryWriter::~CHistoryWriter()
{
    Drain(drainTimeout);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
        m_queue.clear();
    }
    m_changed.notify_all();
    m_thread.join();
}

void CHistoryWriter::Post(std::vector<CHistoryRow> rows)
{
    if (rows.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(rows));
    }
    m_changed.notify_all();
}

bool CHistoryWriter::Drain(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_queue.empty() && !m_bBusy; });
}

void CHistoryWriter::Work()
{
    // Opened on first use, and again after a failure, so that a file that
    // was locked or unwritable may work later.
    std::unique_ptr<CHistoryStore> store;
    for (;;)
    {
        std::vector<CHistoryRow> rows;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_bStop || !m_queue.empty(); });
            if (m_bStop)
                return;
            rows = std::move(m_queue.front());
            m_queue.pop_front();
            m_bBusy = true;
        }
        std::string error;
        bool stored = false;
        // A damaged file found by the open or by the first write is moved
        // aside and the rows go into a new one: told once, nothing lost.
        std::string movedAside;
        if (!store || !store->IsOpen())
        {
            store = std::make_unique<CHistoryStore>(m_strPath);
            if (store->Open(error, &movedAside))
            {
                // Once per opening, which is once per run for the program.
                std::string pruneError;
                if (store->PrunePages(std::chrono::system_clock::now() - pageRetention, pruneError) < 0)
                {
                    if (store->Damaged() && movedAside.empty())
                        store->Renew(error, movedAside);
                    else if (m_onError)
                        m_onError("old result pages could not be removed: " + pruneError);
                }
            }
        }
        if (store->IsOpen())
        {
            stored = store->Add(rows, error);
            if (!stored && store->Damaged() && movedAside.empty() && store->Renew(error, movedAside))
                stored = store->Add(rows, error);
        }
        if (!movedAside.empty() && m_onError)
            m_onError(DamagedFileText(movedAside));
        if (!stored)
        {
            store.reset();
            if (m_onError)
                m_onError(error);
        }
        else if (m_onStored)
        {
            m_onStored();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bBusy = false;
        }
        m_changed.notify_all();
    }
}
