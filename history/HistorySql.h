// What the history's sources share of SQLite: a prepared statement, running
// SQL and ending a transaction. The library's own; callers never see SQLite.
#pragma once

#include <cstdint>
#include <string>

#include <sqlite3.h>

namespace history_sql
{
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
    void Bind64(int index, std::int64_t value) { sqlite3_bind_int64(m_pStmt, index, value); }
    std::string Text(int column) const
    {
        const unsigned char* text = sqlite3_column_text(m_pStmt, column);
        return text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }
    int Int(int column) const { return sqlite3_column_int(m_pStmt, column); }
    std::int64_t Int64(int column) const { return sqlite3_column_int64(m_pStmt, column); }
    bool IsNull(int column) const { return sqlite3_column_type(m_pStmt, column) == SQLITE_NULL; }
    // Runs a statement that returns no rows, ready to be bound again.
    bool Run()
    {
        const bool done = sqlite3_step(m_pStmt) == SQLITE_DONE;
        sqlite3_reset(m_pStmt);
        return done;
    }

private:
    sqlite3_stmt* m_pStmt = nullptr;
};

inline std::string Message(sqlite3* db, const std::string& what)
{
    return what + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
}

inline bool Exec(sqlite3* db, const char* sql, std::string& error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    error = message != nullptr ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

// Whether an error means the file is not a usable database at all.
inline bool IsDamaged(int code)
{
    code &= 0xFF;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// Ends the transaction begun before: commits when all went well, else, or
// when the commit fails, rolls back. True when committed. `damaged` (when
// given) tells whether the failure was the file's: taken before the
// rollback overwrites the error.
inline bool EndTransaction(sqlite3* db, bool ok, std::string& error, bool* damaged = nullptr)
{
    if (ok)
        ok = Exec(db, "COMMIT", error);
    if (!ok)
    {
        if (damaged != nullptr)
            *damaged = IsDamaged(sqlite3_extended_errcode(db));
        std::string ignored;
        Exec(db, "ROLLBACK", ignored);
    }
    return ok;
}
} // namespace history_sql
