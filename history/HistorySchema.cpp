// The history file itself: its schema and the steps from each older one,
// opening it, and setting a damaged one aside for a new one.
#include "HistoryStore.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <sqlite3.h>

#include "HistorySql.h"
#include "XdgDirs.h"

using namespace history_sql;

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
// Version 3 keeps the result pages a search loaded, and each domain's
// competitors. A page's organic results are one text of numbers, "place,
// overall,text " per result, the texts (host, link, title) each kept once:
// the same results come back run after run, and a row per result would make
// the file twice the size and reading a keyword's year several times slower.
const char* const MIGRATE_V2_V3 = "CREATE TABLE result_pages ("
                                  " id INTEGER PRIMARY KEY,"
                                  " result_id INTEGER NOT NULL,"
                                  " seq INTEGER NOT NULL,"
                                  " page INTEGER NOT NULL,"
                                  " features TEXT NOT NULL DEFAULT '',"
                                  " results TEXT NOT NULL DEFAULT '');"
                                  "CREATE INDEX result_pages_by_result ON result_pages (result_id, seq);"
                                  // Found again by a hash of the texts: an index of
                                  // the texts themselves would hold them a second time.
                                  "CREATE TABLE result_texts ("
                                  " id INTEGER PRIMARY KEY,"
                                  " key INTEGER NOT NULL,"
                                  " host TEXT NOT NULL,"
                                  " link TEXT NOT NULL,"
                                  " title TEXT NOT NULL);"
                                  "CREATE INDEX result_texts_by_key ON result_texts (key);"
                                  "CREATE TABLE competitors ("
                                  " domain TEXT NOT NULL,"
                                  " n INTEGER NOT NULL,"
                                  " competitor TEXT NOT NULL,"
                                  " PRIMARY KEY (domain, n));";
// Version 4 keeps where and as what each answer was searched. Earlier
// answers were all made on the desktop, on the language's front end.
const char* const MIGRATE_V3_V4 = "ALTER TABLE results ADD COLUMN market TEXT NOT NULL DEFAULT '';"
                                  "ALTER TABLE results ADD COLUMN device TEXT NOT NULL DEFAULT 'desktop';"
                                  "UPDATE results SET market = CASE language WHEN 'en' THEN 'com' ELSE 'de' END;";
// Version 5 keeps the engine searched; every earlier answer was Google's.
const char* const MIGRATE_V4_V5 = "ALTER TABLE results ADD COLUMN engine TEXT NOT NULL DEFAULT 'google';";
// Version 6 keeps the hosts a page's features named (the sources they
// cite); earlier pages kept none.
const char* const MIGRATE_V5_V6 = "ALTER TABLE result_pages ADD COLUMN feature_hosts TEXT NOT NULL DEFAULT '';";
} // namespace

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

bool CHistoryStore::Prepare(std::string& error, bool& damaged)
{
    damaged = false;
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
    // A page written over inside the file shows only when it is read: the
    // quick check reads every page once (some 20 ms for a 12 MB file, warm
    // in the cache), so that the damage is found here, not by a write.
    if (version > 0)
    {
        CStatement check(m_pDb, "PRAGMA quick_check(1)");
        const int step = check ? sqlite3_step(check.get()) : sqlite3_errcode(m_pDb);
        if (step != SQLITE_ROW || check.Text(0) != "ok")
        {
            const int code = sqlite3_extended_errcode(m_pDb);
            damaged = step == SQLITE_ROW || IsDamaged(code);
            error = step == SQLITE_ROW ? "check: " + check.Text(0) : Message(m_pDb, "check");
            return false;
        }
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
    if (ok && version <= 2)
        ok = Exec(m_pDb, MIGRATE_V2_V3, error);
    if (ok && version <= 3)
        ok = Exec(m_pDb, MIGRATE_V3_V4, error);
    if (ok && version <= 4)
        ok = Exec(m_pDb, MIGRATE_V4_V5, error);
    if (ok && version <= 5)
        ok = Exec(m_pDb, MIGRATE_V5_V6, error);
    if (ok && version < SCHEMA_VERSION)
        ok = Exec(m_pDb, ("PRAGMA user_version=" + std::to_string(SCHEMA_VERSION)).c_str(), error);
    return EndTransaction(m_pDb, ok, error);
}

bool CHistoryStore::Open(std::string& error, std::string* movedAside)
{
    Close();
    m_bDamaged = false;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(m_strPath).parent_path(), ec);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const int opened = sqlite3_open_v2(m_strPath.c_str(), &m_pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        bool damaged = false;
        if (opened == SQLITE_OK && Prepare(error, damaged))
            return true;
        const int code = m_pDb != nullptr ? sqlite3_extended_errcode(m_pDb) : opened;
        if (opened != SQLITE_OK)
            error = Message(m_pDb, "open " + m_strPath);
        Close();
        if (attempt > 0 || !(damaged || IsDamaged(code)))
            return false;
        if (!MoveAside(error, movedAside))
            return false;
    }
    return false;
}

bool CHistoryStore::MoveAside(std::string& error, std::string* movedAside)
{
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
    return true;
}

bool CHistoryStore::Renew(std::string& error, std::string& movedAside)
{
    Close();
    m_bDamaged = false;
    if (!MoveAside(error, &movedAside))
        return false;
    std::string later;
    const bool opened = Open(error, &later);
    if (!later.empty())
        movedAside = later;
    return opened;
}

int CHistoryStore::SchemaVersion() const
{
    if (m_pDb == nullptr)
        return 0;
    CStatement stmt(m_pDb, "PRAGMA user_version");
    return stmt && sqlite3_step(stmt.get()) == SQLITE_ROW ? stmt.Int(0) : 0;
}

namespace
{
const char* const DAMAGED_FILE_TEXT = "the history file was damaged and has been kept as ";
}

std::string DamagedFileText(const std::string& movedAside)
{
    return DAMAGED_FILE_TEXT + movedAside + "; a new one was started";
}

bool IsDamagedFileText(const std::string& reason)
{
    return reason.rfind(DAMAGED_FILE_TEXT, 0) == 0;
}
