#include "HistoryStore.h"

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <chrono>
#include <ctime>
#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>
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
// when the commit fails, rolls back. True when committed. `damaged` (when
// given) tells whether the failure was the file's: taken before the
// rollback overwrites the error.
bool EndTransaction(sqlite3* db, bool ok, std::string& error, bool* damaged = nullptr)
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
    {"market",
     [](CStatement& stmt, int index, const CHistoryRow& row) {
         stmt.Bind(index, !row.strMarket.empty() ? row.strMarket : std::string(row.bGerman ? "de" : "com"));
     },
     [](const CStatement& stmt, int column, CHistoryRow& row) { row.strMarket = stmt.Text(column); }},
    {"device",
     [](CStatement& stmt, int index, const CHistoryRow& row) {
         stmt.Bind(index, !row.strDevice.empty() ? row.strDevice : std::string("desktop"));
     },
     [](const CStatement& stmt, int column, CHistoryRow& row) { row.strDevice = stmt.Text(column); }},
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

// "SELECT id, time, ... FROM results" and what follows.
std::string SelectRowsSql(const std::string& rest)
{
    return "SELECT id, " + ColumnNames() + " FROM results" + rest;
}

CHistoryRow ReadRow(const CStatement& stmt)
{
    CHistoryRow row;
    row.nId = stmt.Int64(0);
    for (int n = 0; n < ROW_COLUMN_COUNT; ++n)
        ROW_COLUMNS[n].read(stmt, n + 1, row);
    return row;
}

// FNV-1a over a result's texts, each ended by a zero byte: the same in every
// build, as the files outlive them.
std::int64_t TextKey(const CStoredResult& result)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::string* text : {&result.strLink, &result.strTitle, &result.strHost})
    {
        for (const char c : *text)
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        hash *= 1099511628211ull; // the zero byte
    }
    return static_cast<std::int64_t>(hash);
}

// A page's feature names as one column: "adsTop,peopleAlsoAsk".
std::string JoinFeatures(const std::vector<std::string>& features)
{
    std::string text;
    for (const std::string& name : features)
        text += (text.empty() ? "" : ",") + name;
    return text;
}

std::vector<std::string> SplitFeatures(const std::string& text)
{
    std::vector<std::string> features;
    std::size_t from = 0;
    while (from < text.size())
    {
        std::size_t comma = text.find(',', from);
        if (comma == std::string::npos)
            comma = text.size();
        if (comma > from)
            features.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
    return features;
}

// "WHERE domain = ?1 AND keyword = ?2" for what is given, binding from 1.
std::string Filter(const std::optional<std::string>& domain, const std::optional<std::string>& keyword,
                   const char* prefix)
{
    std::string where;
    int index = 0;
    if (domain)
        where += std::string(" WHERE ") + prefix + "domain = ?" + std::to_string(++index);
    if (keyword)
        where += std::string(where.empty() ? " WHERE " : " AND ") + prefix + "keyword = ?" + std::to_string(++index);
    return where;
}

// One organic result of a page as stored: its places and its texts' number.
struct CResultRef
{
    int place = 0;
    int overall = 0;
    std::int64_t text = 0;
};

// "1,1,523 2,2,77": place, overall place and texts' number per result.
std::string JoinResults(const std::vector<CResultRef>& refs)
{
    std::string text;
    for (const CResultRef& ref : refs)
        text += (text.empty() ? "" : " ") + std::to_string(ref.place) + "," + std::to_string(ref.overall) + "," +
                std::to_string(ref.text);
    return text;
}

// The results of such a text; what does not read as three numbers is left out.
std::vector<CResultRef> SplitResults(const char* text)
{
    std::vector<CResultRef> refs;
    while (text != nullptr && *text != '\0')
    {
        char* end = nullptr;
        CResultRef ref;
        ref.place = static_cast<int>(std::strtol(text, &end, 10));
        bool ok = end != text && *end == ',';
        if (ok)
        {
            text = end + 1;
            ref.overall = static_cast<int>(std::strtol(text, &end, 10));
            ok = end != text && *end == ',';
        }
        if (ok)
        {
            text = end + 1;
            ref.text = std::strtoll(text, &end, 10);
            ok = end != text && (*end == ' ' || *end == '\0');
        }
        if (ok)
            refs.push_back(ref);
        // On to the next entry, whatever this one was.
        while (*end != '\0' && *end != ' ')
            ++end;
        text = *end == ' ' ? end + 1 : end;
    }
    return refs;
}

// The pages, with their results' texts, of the lines of a statement that
// gives result_id, page, features, results, in load order; into the pages
// that `pagesOf` gives for a row id (null: not wanted).
template <typename PagesOf>
void ReadPages(sqlite3* db, CStatement& stmt, PagesOf pagesOf)
{
    CStatement lookup(db, "SELECT host, link, title FROM result_texts WHERE id = ?1");
    std::unordered_map<std::int64_t, CStoredResult> texts;
    while (lookup && sqlite3_step(stmt.get()) == SQLITE_ROW)
    {
        std::vector<CStoredPage>* pages = pagesOf(stmt.Int64(0));
        if (pages == nullptr)
            continue;
        CStoredPage page;
        page.nPage = stmt.Int(1);
        page.features = SplitFeatures(stmt.Text(2));
        for (const CResultRef& ref : SplitResults(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 3))))
        {
            auto known = texts.find(ref.text);
            if (known == texts.end())
            {
                CStoredResult result;
                lookup.Bind64(1, ref.text);
                if (sqlite3_step(lookup.get()) == SQLITE_ROW)
                {
                    result.strHost = lookup.Text(0);
                    result.strLink = lookup.Text(1);
                    result.strTitle = lookup.Text(2);
                }
                sqlite3_reset(lookup.get());
                known = texts.emplace(ref.text, std::move(result)).first;
            }
            CStoredResult result = known->second;
            result.nPlace = ref.place;
            result.nOverall = ref.overall;
            page.results.push_back(std::move(result));
        }
        pages->push_back(std::move(page));
    }
}

void BindFilter(CStatement& stmt, const std::optional<std::string>& domain, const std::optional<std::string>& keyword)
{
    int index = 0;
    if (domain)
        stmt.Bind(++index, *domain);
    if (keyword)
        stmt.Bind(++index, *keyword);
}
} // namespace

bool CStoredResult::operator==(const CStoredResult& other) const
{
    return nPlace == other.nPlace && nOverall == other.nOverall && strHost == other.strHost &&
           strLink == other.strLink && strTitle == other.strTitle;
}

bool CStoredPage::operator==(const CStoredPage& other) const
{
    return nPage == other.nPage && features == other.features && results == other.results;
}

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

bool CHistoryStore::Add(const std::vector<CHistoryRow>& rows, std::string& error)
{
    if (m_pDb == nullptr)
    {
        error = "the history file is not open";
        return false;
    }
    m_bDamaged = false;
    if (!Exec(m_pDb, "BEGIN IMMEDIATE", error))
    {
        m_bDamaged = IsDamaged(sqlite3_extended_errcode(m_pDb));
        return false;
    }
    bool ok = true;
    {
        CStatement insert(m_pDb, InsertRowSql().c_str());
        CStatement insertPage(m_pDb, "INSERT INTO result_pages (result_id, seq, page, features, results)"
                                     " VALUES (?1, ?2, ?3, ?4, ?5)");
        CStatement findText(m_pDb, "SELECT id, link, title, host FROM result_texts WHERE key = ?1");
        CStatement insertText(m_pDb, "INSERT INTO result_texts (key, link, title, host) VALUES (?1, ?2, ?3, ?4)");
        ok = insert && insertPage && findText && insertText;
        // The number of a result's texts, kept once in the file.
        auto textId = [&](const CStoredResult& result) -> std::int64_t {
            const std::int64_t key = TextKey(result);
            findText.Bind64(1, key);
            std::int64_t id = 0;
            while (id == 0 && sqlite3_step(findText.get()) == SQLITE_ROW)
                if (findText.Text(1) == result.strLink && findText.Text(2) == result.strTitle &&
                    findText.Text(3) == result.strHost)
                    id = findText.Int64(0);
            sqlite3_reset(findText.get());
            if (id != 0)
                return id;
            insertText.Bind64(1, key);
            insertText.Bind(2, result.strLink);
            insertText.Bind(3, result.strTitle);
            insertText.Bind(4, result.strHost);
            return insertText.Run() ? sqlite3_last_insert_rowid(m_pDb) : 0;
        };
        for (const CHistoryRow& row : rows)
        {
            if (!ok)
                break;
            for (int n = 0; n < ROW_COLUMN_COUNT; ++n)
                ROW_COLUMNS[n].write(insert, n + 1, row);
            ok = insert.Run();
            const std::int64_t rowId = sqlite3_last_insert_rowid(m_pDb);
            for (std::size_t seq = 0; ok && seq < row.pages.size(); ++seq)
            {
                const CStoredPage& page = row.pages[seq];
                std::vector<CResultRef> refs;
                for (const CStoredResult& result : page.results)
                {
                    const std::int64_t text = textId(result);
                    ok = ok && text > 0;
                    refs.push_back({result.nPlace, result.nOverall, text});
                }
                insertPage.Bind64(1, rowId);
                insertPage.Bind(2, static_cast<int>(seq));
                insertPage.Bind(3, page.nPage);
                insertPage.Bind(4, JoinFeatures(page.features));
                insertPage.Bind(5, JoinResults(refs));
                ok = ok && insertPage.Run();
            }
        }
        if (!ok)
            error = Message(m_pDb, "write");
    }
    return EndTransaction(m_pDb, ok, error, &m_bDamaged);
}

std::optional<CHistoryRow> CHistoryStore::Last(const std::string& domain, const std::string& keyword,
                                               const std::string& market, const std::string& device) const
{
    if (m_pDb == nullptr)
        return std::nullopt;
    CStatement stmt(m_pDb, SelectRowsSql(" WHERE domain = ?1 AND keyword = ?2 AND (?3 = '' OR market = ?3)"
                                         " AND (?4 = '' OR device = ?4) ORDER BY time DESC, id DESC LIMIT 1")
                               .c_str());
    if (!stmt)
        return std::nullopt;
    stmt.Bind(1, domain);
    stmt.Bind(2, keyword);
    stmt.Bind(3, market);
    stmt.Bind(4, device);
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

std::vector<CHistoryRow> CHistoryStore::Rows(const std::optional<std::string>& domain,
                                             const std::optional<std::string>& keyword) const
{
    std::vector<CHistoryRow> rows;
    if (m_pDb == nullptr)
        return rows;
    CStatement stmt(m_pDb, SelectRowsSql(Filter(domain, keyword, "") + " ORDER BY domain, keyword, time, id").c_str());
    m_strReadError.clear();
    if (!stmt)
    {
        m_strReadError = Message(m_pDb, "read");
        return rows;
    }
    BindFilter(stmt, domain, keyword);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(stmt.get())) == SQLITE_ROW)
        rows.push_back(ReadRow(stmt));
    if (step != SQLITE_DONE)
        m_strReadError = Message(m_pDb, "read");
    return rows;
}

std::vector<CHistoryRow> CHistoryStore::RowsWithPages(const std::optional<std::string>& domain,
                                                      const std::optional<std::string>& keyword) const
{
    std::vector<CHistoryRow> rows;
    if (m_pDb == nullptr)
        return rows;
    m_strReadError.clear();
    {
        CStatement stmt(m_pDb,
                        SelectRowsSql(Filter(domain, keyword, "") + " ORDER BY domain, keyword, time, id").c_str());
        if (!stmt)
        {
            m_strReadError = Message(m_pDb, "read");
            return rows;
        }
        BindFilter(stmt, domain, keyword);
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(stmt.get())) == SQLITE_ROW)
            rows.push_back(ReadRow(stmt));
        if (step != SQLITE_DONE)
        {
            m_strReadError = Message(m_pDb, "read");
            return rows;
        }
    }
    std::unordered_map<std::int64_t, std::size_t> byId;
    for (std::size_t n = 0; n < rows.size(); ++n)
        byId.emplace(rows[n].nId, n);
    // One pass over the pages of the same answers, each page with its
    // results in order.
    CStatement stmt(m_pDb, ("SELECT p.result_id, p.page, p.features, p.results FROM result_pages p"
                            " JOIN results r ON r.id = p.result_id" +
                            Filter(domain, keyword, "r.") + " ORDER BY p.result_id, p.seq")
                               .c_str());
    if (!stmt)
        return rows;
    BindFilter(stmt, domain, keyword);
    ReadPages(m_pDb, stmt, [&](std::int64_t rowId) -> std::vector<CStoredPage>* {
        const auto row = byId.find(rowId);
        return row != byId.end() ? &rows[row->second].pages : nullptr;
    });
    return rows;
}

std::vector<CAnswerPlaces> CHistoryStore::Places(const std::optional<std::string>& domain,
                                                 const std::optional<std::string>& keyword, int tests,
                                                 const ResultTests& accepts) const
{
    std::vector<CAnswerPlaces> answers;
    if (m_pDb == nullptr)
        return answers;
    std::unordered_map<std::int64_t, std::size_t> byId;
    {
        CStatement stmt(m_pDb, ("SELECT id FROM results" + Filter(domain, keyword, "") +
                                " ORDER BY domain, keyword, time, id")
                                   .c_str());
        if (!stmt)
            return answers;
        BindFilter(stmt, domain, keyword);
        while (sqlite3_step(stmt.get()) == SQLITE_ROW)
        {
            byId.emplace(stmt.Int64(0), answers.size());
            answers.push_back({stmt.Int64(0), {}, std::vector<CBestPlace>(static_cast<std::size_t>(tests))});
        }
    }
    CStatement texts(m_pDb, "SELECT host, link FROM result_texts WHERE id = ?1");
    CStatement stmt(m_pDb, ("SELECT p.result_id, p.page, p.results FROM result_pages p"
                            " JOIN results r ON r.id = p.result_id" +
                            Filter(domain, keyword, "r.") + " ORDER BY p.result_id, p.seq")
                               .c_str());
    if (!texts || !stmt)
        return answers;
    BindFilter(stmt, domain, keyword);
    // The same results come back run after run: each is tested once.
    std::unordered_map<std::int64_t, std::uint32_t> verdicts;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW)
    {
        const auto answer = byId.find(stmt.Int64(0));
        if (answer == byId.end())
            continue;
        CAnswerPlaces& places = answers[answer->second];
        const int page = stmt.Int(1);
        places.pages.push_back(page);
        for (const CResultRef& ref : SplitResults(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 2))))
        {
            auto verdict = verdicts.find(ref.text);
            if (verdict == verdicts.end())
            {
                texts.Bind64(1, ref.text);
                std::uint32_t passed = 0;
                if (sqlite3_step(texts.get()) == SQLITE_ROW)
                    passed = accepts(texts.Text(0), texts.Text(1));
                sqlite3_reset(texts.get());
                verdict = verdicts.emplace(ref.text, passed).first;
            }
            for (int test = 0; test < tests && verdict->second != 0; ++test)
            {
                CBestPlace& best = places.best[static_cast<std::size_t>(test)];
                if ((verdict->second & (1u << test)) != 0 && ref.overall > 0 &&
                    (best.nOverall == 0 || ref.overall < best.nOverall))
                    best = {ref.overall, page, ref.place};
            }
        }
    }
    return answers;
}

std::vector<CStoredPage> CHistoryStore::Pages(std::int64_t rowId) const
{
    std::vector<CStoredPage> pages;
    if (m_pDb == nullptr)
        return pages;
    CStatement stmt(m_pDb, "SELECT result_id, page, features, results FROM result_pages WHERE result_id = ?1 ORDER BY seq");
    if (!stmt)
        return pages;
    stmt.Bind64(1, rowId);
    ReadPages(m_pDb, stmt, [&](std::int64_t) { return &pages; });
    return pages;
}

int CHistoryStore::PrunePages(std::chrono::system_clock::time_point before, std::string& error)
{
    if (m_pDb == nullptr)
    {
        error = "the history file is not open";
        return -1;
    }
    m_bDamaged = false;
    if (!Exec(m_pDb, "BEGIN IMMEDIATE", error))
    {
        m_bDamaged = IsDamaged(sqlite3_extended_errcode(m_pDb));
        return -1;
    }
    int removed = 0;
    bool ok = true;
    {
        CStatement remove(m_pDb, "DELETE FROM result_pages WHERE result_id IN (SELECT id FROM results WHERE time < ?1)");
        ok = static_cast<bool>(remove);
        if (ok)
        {
            remove.Bind(1, HistoryTimeText(before));
            ok = remove.Run();
            removed = sqlite3_changes(m_pDb);
        }
        // Texts no page refers to any more.
        if (ok && removed > 0)
        {
            std::unordered_set<std::int64_t> used;
            CStatement pages(m_pDb, "SELECT results FROM result_pages");
            ok = static_cast<bool>(pages);
            while (ok && sqlite3_step(pages.get()) == SQLITE_ROW)
                for (const CResultRef& ref : SplitResults(reinterpret_cast<const char*>(sqlite3_column_text(pages.get(), 0))))
                    used.insert(ref.text);
            std::vector<std::int64_t> unused;
            CStatement texts(m_pDb, "SELECT id FROM result_texts");
            ok = ok && texts;
            while (ok && sqlite3_step(texts.get()) == SQLITE_ROW)
                if (used.count(texts.Int64(0)) == 0)
                    unused.push_back(texts.Int64(0));
            CStatement forget(m_pDb, "DELETE FROM result_texts WHERE id = ?1");
            ok = ok && forget;
            for (std::size_t n = 0; ok && n < unused.size(); ++n)
            {
                forget.Bind64(1, unused[n]);
                ok = forget.Run();
            }
        }
        if (!ok && error.empty())
            error = Message(m_pDb, "remove old pages");
    }
    return EndTransaction(m_pDb, ok, error, &m_bDamaged) ? removed : -1;
}

std::vector<std::string> CHistoryStore::Competitors(const std::string& domain) const
{
    std::vector<std::string> competitors;
    if (m_pDb == nullptr)
        return competitors;
    CStatement stmt(m_pDb, "SELECT competitor FROM competitors WHERE domain = ?1 ORDER BY n");
    if (!stmt)
        return competitors;
    stmt.Bind(1, domain);
    while (sqlite3_step(stmt.get()) == SQLITE_ROW)
        competitors.push_back(stmt.Text(0));
    return competitors;
}

bool CHistoryStore::SetCompetitors(const std::string& domain, const std::vector<std::string>& competitors,
                                   std::string& error)
{
    if (m_pDb == nullptr)
    {
        error = "the history file is not open";
        return false;
    }
    std::vector<std::string> kept;
    for (const std::string& competitor : competitors)
        if (!competitor.empty() && std::find(kept.begin(), kept.end(), competitor) == kept.end() &&
            static_cast<int>(kept.size()) < MAX_COMPETITORS)
            kept.push_back(competitor);
    if (!Exec(m_pDb, "BEGIN IMMEDIATE", error))
        return false;
    bool ok = true;
    {
        CStatement remove(m_pDb, "DELETE FROM competitors WHERE domain = ?1");
        CStatement insert(m_pDb, "INSERT INTO competitors (domain, n, competitor) VALUES (?1, ?2, ?3)");
        ok = remove && insert;
        if (ok)
        {
            remove.Bind(1, domain);
            ok = remove.Run();
        }
        for (std::size_t n = 0; ok && n < kept.size(); ++n)
        {
            insert.Bind(1, domain);
            insert.Bind(2, static_cast<int>(n));
            insert.Bind(3, kept[n]);
            ok = insert.Run();
        }
        if (!ok)
            error = Message(m_pDb, "write");
    }
    return EndTransaction(m_pDb, ok, error);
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
