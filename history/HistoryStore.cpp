#include "HistoryStore.h"

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <thread>
#include <type_traits>

#include <sqlite3.h>

#include "XdgDirs.h"

namespace
{
// How long a write waits for another program that holds the file.
constexpr int BUSY_TIMEOUT_MS = 5000;

const char* const CREATE_V1 = "CREATE TABLE results ("
                              " id INTEGER PRIMARY KEY,"
                              " time TEXT NOT NULL,"
                              " domain TEXT NOT NULL,"
                              " keyword TEXT NOT NULL,"
                              " outcome TEXT NOT NULL,"
                              " page INTEGER NOT NULL DEFAULT 0,"
                              " position INTEGER NOT NULL DEFAULT 0,"
                              " link TEXT NOT NULL DEFAULT '');"
                              "CREATE INDEX results_by_search ON results (domain, keyword, time);";
// Version 2 keeps the run's language, its page limit and the overall place.
const char* const MIGRATE_V1_V2 = "ALTER TABLE results ADD COLUMN language TEXT NOT NULL DEFAULT 'de';"
                                  "ALTER TABLE results ADD COLUMN page_limit INTEGER NOT NULL DEFAULT 0;"
                                  "ALTER TABLE results ADD COLUMN overall INTEGER NOT NULL DEFAULT 0;";

// A prepared statement, finalised when it goes.
class CStatement
{
public:
    CStatement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_pStmt, nullptr); }
    ~CStatement() { sqlite3_finalize(m_pStmt); }
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;
    explicit operator bool() const { return m_pStmt != nullptr; }
    sqlite3_stmt* get() const { return m_pStmt; }
    void Bind(int index, const std::string& text)
    {
        sqlite3_bind_text(m_pStmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void Bind(int index, int value) { sqlite3_bind_int(m_pStmt, index, value); }
    std::string Text(int column) const
    {
        const unsigned char* text = sqlite3_column_text(m_pStmt, column);
        return text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }
    int Int(int column) const { return sqlite3_column_int(m_pStmt, column); }

private:
    sqlite3_stmt* m_pStmt = nullptr;
};

std::string Message(sqlite3* db, const std::string& what)
{
    return what + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
}

bool Exec(sqlite3* db, const char* sql, std::string& error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    error = message != nullptr ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

// Whether an error means the file is not a usable database at all.
bool IsDamaged(int code)
{
    code &= 0xFF;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// Ends the transaction begun before: commits when all went well, else, or
// when the commit fails, rolls back. True when committed.
bool EndTransaction(sqlite3* db, bool ok, std::string& error)
{
    if (ok)
        ok = Exec(db, "COMMIT", error);
    if (!ok)
    {
        std::string ignored;
        Exec(db, "ROLLBACK", ignored);
    }
    return ok;
}

// A stored column of a row: its name, how a row's value is bound for
// writing, and how it is read back.
struct CColumn
{
    const char* name;
    void (*write)(CStatement& stmt, int index, const CHistoryRow& row);
    void (*read)(const CStatement& stmt, int column, CHistoryRow& row);
};

// A column that holds a member of the row as it is.
template <auto Member>
CColumn Plain(const char* name)
{
    return {name, [](CStatement& stmt, int index, const CHistoryRow& row) { stmt.Bind(index, row.*Member); },
            [](const CStatement& stmt, int column, CHistoryRow& row) {
                if constexpr (std::is_same_v<std::decay_t<decltype(row.*Member)>, int>)
                    row.*Member = stmt.Int(column);
                else
                    row.*Member = stmt.Text(column);
            }};
}

// Every stored column of a row, in the order written and read.
const CColumn ROW_COLUMNS[] = {
    {"time", [](CStatement& stmt, int index, const CHistoryRow& row) { stmt.Bind(index, HistoryTimeText(row.when)); },
     [](const CStatement& stmt, int column, CHistoryRow& row) {
         row.when = ParseHistoryTime(stmt.Text(column)).value_or(std::chrono::system_clock::time_point{});
     }},
    Plain<&CHistoryRow::strDomain>("domain"),
    Plain<&CHistoryRow::strKeyword>("keyword"),
    {"language",
     [](CStatement& stmt, int index, const CHistoryRow& row) { stmt.Bind(index, std::string(row.bGerman ? "de" : "en")); },
     [](const CStatement& stmt, int column, CHistoryRow& row) { row.bGerman = stmt.Text(column) != "en"; }},
    Plain<&CHistoryRow::nPageLimit>("page_limit"),
    Plain<&CHistoryRow::strOutcome>("outcome"),
    Plain<&CHistoryRow::nPage>("page"),
    Plain<&CHistoryRow::nPosition>("position"),
    Plain<&CHistoryRow::nOverall>("overall"),
    Plain<&CHistoryRow::strLink>("link"),
};
constexpr int ROW_COLUMN_COUNT = static_cast<int>(std::size(ROW_COLUMNS));

// "time, domain, ..."
std::string ColumnNames()
{
    std::string names;
    for (int n = 0; n < ROW_COLUMN_COUNT; ++n)
        names += std::string(n > 0 ? ", " : "") + ROW_COLUMNS[n].name;
    return names;
}

// "INSERT INTO results (time, ...) VALUES (?1, ...)"
std::string InsertRowSql()
{
    std::string values;
    for (int n = 0; n < ROW_COLUMN_COUNT; ++n)
        values += (n > 0 ? ", ?" : "?") + std::to_string(n + 1);
    return "INSERT INTO results (" + ColumnNames() + ") VALUES (" + values + ")";
}

// "SELECT time, ... FROM results" and what follows.
std::string SelectRowsSql(const std::string& rest)
{
    return "SELECT " + ColumnNames() + " FROM results" + rest;
}

CHistoryRow ReadRow(const CStatement& stmt)
{
    CHistoryRow row;
    for (int n = 0; n < ROW_COLUMN_COUNT; ++n)
        ROW_COLUMNS[n].read(stmt, n, row);
    return row;
}
} // namespace

std::string HistoryTimeText(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::optional<std::chrono::system_clock::time_point> ParseHistoryTime(const std::string& text)
{
    std::tm utc{};
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour,
                    &utc.tm_min, &utc.tm_sec, &consumed) != 6 ||
        consumed != static_cast<int>(text.size()))
        return std::nullopt;
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    const std::time_t seconds = timegm(&utc);
    if (seconds == static_cast<std::time_t>(-1))
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

std::string CHistoryStore::DefaultPath()
{
    return XdgDataHome() + "/trevano/history.sqlite";
}

CHistoryStore::CHistoryStore(std::string path)
    : m_strPath(std::move(path))
{
}

CHistoryStore::~CHistoryStore()
{
    Close();
}

void CHistoryStore::Close()
{
    if (m_pDb != nullptr)
        sqlite3_close_v2(m_pDb);
    m_pDb = nullptr;
}

bool CHistoryStore::Prepare(std::string& error)
{
    sqlite3_busy_timeout(m_pDb, BUSY_TIMEOUT_MS);
    // The first read tells a damaged file or a foreign one.
    int version = 0;
    {
        CStatement stmt(m_pDb, "PRAGMA user_version");
        if (!stmt)
        {
            error = Message(m_pDb, "read");
            return false;
        }
        const int step = sqlite3_step(stmt.get());
        if (step != SQLITE_ROW)
        {
            error = Message(m_pDb, "read");
            return false;
        }
        version = stmt.Int(0);
    }
    if (version > SCHEMA_VERSION)
    {
        error = "the file was written by a newer version of the program (schema " + std::to_string(version) + ")";
        return false;
    }
    // Switching a new file to WAL needs the file to itself, and SQLite
    // answers "locked" at once instead of calling the busy handler while a
    // second program opens the same new file; so wait here as a write would.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(BUSY_TIMEOUT_MS);
    for (;;)
    {
        CStatement stmt(m_pDb, "PRAGMA journal_mode=WAL");
        const int step = stmt ? sqlite3_step(stmt.get()) : sqlite3_errcode(m_pDb);
        if (step == SQLITE_ROW)
            break;
        const int code = sqlite3_errcode(m_pDb) & 0xFF;
        if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || std::chrono::steady_clock::now() >= giveUp)
        {
            error = Message(m_pDb, "journal");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (version == SCHEMA_VERSION)
        return true;

    // One transaction from the file's version to ours; a second program
    // doing the same waits for it and then finds the work done.
    if (!Exec(m_pDb, "BEGIN IMMEDIATE", error))
        return false;
    {
        CStatement stmt(m_pDb, "PRAGMA user_version");
        version = stmt && sqlite3_step(stmt.get()) == SQLITE_ROW ? stmt.Int(0) : -1;
    }
    bool ok = version >= 0;
    if (ok && version == 0)
        ok = Exec(m_pDb, CREATE_V1, error);
    if (ok && version <= 1)
        ok = Exec(m_pDb, MIGRATE_V1_V2, error);
    if (ok && version < SCHEMA_VERSION)
        ok = Exec(m_pDb, ("PRAGMA user_version=" + std::to_string(SCHEMA_VERSION)).c_str(), error);
    return EndTransaction(m_pDb, ok, error);
}

bool CHistoryStore::Open(std::string& error, std::string* movedAside)
{
    Close();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(m_strPath).parent_path(), ec);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const int opened = sqlite3_open_v2(m_strPath.c_str(), &m_pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (opened == SQLITE_OK && Prepare(error))
            return true;
        const int code = m_pDb != nullptr ? sqlite3_extended_errcode(m_pDb) : opened;
        if (opened != SQLITE_OK)
            error = Message(m_pDb, "open " + m_strPath);
        Close();
        if (attempt > 0 || !IsDamaged(code))
            return false;
        // Kept for whoever wants to look at it; a new file takes its place.
        const std::string aside = m_strPath + ".damaged-" + HistoryTimeText(std::chrono::system_clock::now());
        if (std::rename(m_strPath.c_str(), aside.c_str()) != 0)
        {
            error += "; it could not be moved aside";
            return false;
        }
        for (const char* suffix : {"-wal", "-shm"})
            std::rename((m_strPath + suffix).c_str(), (aside + suffix).c_str());
        if (movedAside != nullptr)
            *movedAside = aside;
    }
    return false;
}

int CHistoryStore::SchemaVersion() const
{
    if (m_pDb == nullptr)
        return 0;
    CStatement stmt(m_pDb, "PRAGMA user_version");
    return stmt && sqlite3_step(stmt.get()) == SQLITE_ROW ? stmt.Int(0) : 0;
}

bool CHistoryStore::Add(const std::vector<CHistoryRow>& rows, std::string& error)
{
    if (m_pDb == nullptr)
    {
        error = "the history file is not open";
        return false;
    }
    if (!Exec(m_pDb, "BEGIN IMMEDIATE", error))
        return false;
    bool ok = true;
    {
        CStatement insert(m_pDb, InsertRowSql().c_str());
        ok = static_cast<bool>(insert);
        for (const CHistoryRow& row : rows)
        {
            if (!ok)
                break;
            sqlite3_reset(insert.get());
            for (int n = 0; n < ROW_COLUMN_COUNT; ++n)
                ROW_COLUMNS[n].write(insert, n + 1, row);
            ok = sqlite3_step(insert.get()) == SQLITE_DONE;
        }
        if (!ok)
            error = Message(m_pDb, "write");
    }
    return EndTransaction(m_pDb, ok, error);
}

std::optional<CHistoryRow> CHistoryStore::Last(const std::string& domain, const std::string& keyword) const
{
    if (m_pDb == nullptr)
        return std::nullopt;
    CStatement stmt(m_pDb,
                    SelectRowsSql(" WHERE domain = ?1 AND keyword = ?2 ORDER BY time DESC, id DESC LIMIT 1").c_str());
    if (!stmt)
        return std::nullopt;
    stmt.Bind(1, domain);
    stmt.Bind(2, keyword);
    if (sqlite3_step(stmt.get()) != SQLITE_ROW)
        return std::nullopt;
    return ReadRow(stmt);
}

std::vector<std::string> CHistoryStore::Domains() const
{
    std::vector<std::string> domains;
    if (m_pDb == nullptr)
        return domains;
    CStatement stmt(m_pDb, "SELECT DISTINCT domain FROM results ORDER BY domain");
    while (stmt && sqlite3_step(stmt.get()) == SQLITE_ROW)
        domains.push_back(stmt.Text(0));
    return domains;
}

std::vector<CHistoryRow> CHistoryStore::Rows(const std::optional<std::string>& domain) const
{
    std::vector<CHistoryRow> rows;
    if (m_pDb == nullptr)
        return rows;
    CStatement stmt(m_pDb,
                    SelectRowsSql(std::string(domain ? " WHERE domain = ?1" : "") + " ORDER BY domain, keyword, time, id")
                        .c_str());
    if (!stmt)
        return rows;
    if (domain)
        stmt.Bind(1, *domain);
    while (sqlite3_step(stmt.get()) == SQLITE_ROW)
        rows.push_back(ReadRow(stmt));
    return rows;
}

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
        if (!store || !store->IsOpen())
        {
            store = std::make_unique<CHistoryStore>(m_strPath);
            std::string movedAside;
            if (store->Open(error, &movedAside) && !movedAside.empty() && m_onError)
                m_onError("the history file was damaged and has been kept as " + movedAside);
        }
        if (store->IsOpen())
            stored = store->Add(rows, error);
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
