// The stored answers: writing them with their pages, the queries over them,
// removing old pages, and each domain's competitors.
#include "HistoryStore.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include <sqlite3.h>

#include "HistorySql.h"
#include "ResultPageCodec.h"

using namespace history_sql;

namespace
{
// A stored column of a row: its name, how a row's value is bound for
// writing, and how it is read back.
struct CColumn
{
    // Goes into the SQL as it stands, so it must be the column's name in the results table.
    const char* name;
    // `index` is a bind parameter, counted from 1; `column` in `read` is a result column, counted
    // from 0.
    void (*write)(CStatement& stmt, int index, const CHistoryRow& row);
    void (*read)(const CStatement& stmt, int column, CHistoryRow& row);
};

// A column that holds a member of the row as it is.
template <auto Member>
CColumn Plain(const char* name)
{
    // The member is a template argument, so the lambdas capture nothing and convert to the
    // function pointers of CColumn. The member's type picks the Bind overload.
    return {name, [](CStatement& stmt, int index, const CHistoryRow& row) { stmt.Bind(index, row.*Member); },
            [](const CStatement& stmt, int column, CHistoryRow& row) {
                // decltype of row.*Member is a reference, which decay_t strips before the
                // comparison. Members other than int are read as text, so a member of a further
                // type needs its own pair of functions, as "language" has.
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
         // A time that cannot be parsed becomes the clock's epoch, so the row is still returned
         // instead of being dropped.
         row.when = ParseHistoryTime(stmt.Text(column)).value_or(std::chrono::system_clock::time_point{});
     }},
    Plain<&CHistoryRow::strDomain>("domain"),
    Plain<&CHistoryRow::strKeyword>("keyword"),
    {"language",
     [](CStatement& stmt, int index, const CHistoryRow& row) { stmt.Bind(index, std::string(row.bGerman ? "de" : "en")); },
     [](const CStatement& stmt, int column, CHistoryRow& row) { row.bGerman = stmt.Text(column) != "en"; }},
    {"market",
     [](CStatement& stmt, int index, const CHistoryRow& row) {
         // An empty market is stored as the one it stands for, "de" for a German row and "com"
         // otherwise, because Last compares the stored value. A row read back therefore has its
         // market filled in.
         stmt.Bind(index, !row.strMarket.empty() ? row.strMarket : std::string(row.bGerman ? "de" : "com"));
     },
     [](const CStatement& stmt, int column, CHistoryRow& row) { row.strMarket = stmt.Text(column); }},
    {"device",
     [](CStatement& stmt, int index, const CHistoryRow& row) {
         // Filled in for the same reason as the market; DeviceOf in the CSV export uses the same
         // word.
         stmt.Bind(index, !row.strDevice.empty() ? row.strDevice : std::string("desktop"));
     },
     [](const CStatement& stmt, int column, CHistoryRow& row) { row.strDevice = stmt.Text(column); }},
    Plain<&CHistoryRow::nPageLimit>("page_limit"),
    Plain<&CHistoryRow::strOutcome>("outcome"),
    Plain<&CHistoryRow::nPage>("page"),
    Plain<&CHistoryRow::nPosition>("position"),
    Plain<&CHistoryRow::nOverall>("overall"),
    Plain<&CHistoryRow::strLink>("link"),
    {"engine",
     [](CStatement& stmt, int index, const CHistoryRow& row) {
         stmt.Bind(index, !row.strEngine.empty() ? row.strEngine : std::string("google"));
     },
     [](const CStatement& stmt, int column, CHistoryRow& row) { row.strEngine = stmt.Text(column); }},
};
// The insert, the select and the reading all follow this count. A column added to the table above
// also needs a migration step that creates it in the file.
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
    // Parameters are numbered from 1 in table order, "?1, ?2, ...", which is the n + 1 that Add
    // binds with.
    std::string values;
    for (int n = 0; n < ROW_COLUMN_COUNT; ++n)
        values += (n > 0 ? ", ?" : "?") + std::to_string(n + 1);
    return "INSERT INTO results (" + ColumnNames() + ") VALUES (" + values + ")";
}

// "SELECT id, time, ... FROM results" and what follows.
std::string SelectRowsSql(const std::string& rest)
{
    // `rest` is appended directly after the table name, so it must begin with a space or be empty.
    return "SELECT id, " + ColumnNames() + " FROM results" + rest;
}

// The statement must come from SelectRowsSql and stand on a row. The pages are left empty;
// ReadPages fills them where they are wanted.
CHistoryRow ReadRow(const CStatement& stmt)
{
    CHistoryRow row;
    row.nId = stmt.Int64(0);
    // The id takes result column 0, which moves table entry n to column n + 1.
    for (int n = 0; n < ROW_COLUMN_COUNT; ++n)
        ROW_COLUMNS[n].read(stmt, n + 1, row);
    return row;
}

// FNV-1a over a result's texts, each ended by a zero byte: the same in every
// build, as the files outlive them.
std::int64_t TextKey(const CStoredResult& result)
{
    // The order link, title, host and both constants are part of the file format: with any of them
    // changed, texts already stored would no longer be found by their key and would be stored a
    // second time.
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::string* text : {&result.strLink, &result.strTitle, &result.strHost})
    {
        // The cast makes bytes above 127 hash alike whether char is signed or not; a sign-extended
        // byte would flip the upper bits as well.
        for (const char c : *text)
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        // XOR with zero changes nothing, so only the multiplication is left. It keeps "ab"
        // followed by "c" apart from "a" followed by "bc".
        hash *= 1099511628211ull; // the zero byte
    }
    // SQLite integers are signed, so large hashes are stored as negative numbers. That does no
    // harm, as keys are only compared for equality.
    return static_cast<std::int64_t>(hash);
}

// "WHERE domain = ?1 AND keyword = ?2" for what is given, binding from 1.
std::string Filter(const std::optional<std::string>& domain, const std::optional<std::string>& keyword,
                   const char* prefix)
{
    // The numbers follow what is given: a keyword alone gives " WHERE keyword = ?1", with a domain
    // before it the keyword is ?2. BindFilter has to count the same way. A given but empty string
    // still filters, for rows whose value is empty; without either, the clause is empty.
    std::string where;
    int index = 0;
    if (domain)
        where += std::string(" WHERE ") + prefix + "domain = ?" + std::to_string(++index);
    if (keyword)
        where += std::string(where.empty() ? " WHERE " : " AND ") + prefix + "keyword = ?" + std::to_string(++index);
    return where;
}

// The pages, with their results' texts, of the lines of a statement that
// gives result_id, page, features, results, feature_hosts, in load order; into the pages
// that `pagesOf` gives for a row id (null: not wanted).
template <typename PagesOf>
void ReadPages(sqlite3* db, CStatement& stmt, PagesOf pagesOf)
{
    // One lookup statement serves the whole pass and is reset after each use.
    CStatement lookup(db, "SELECT host, link, title FROM result_texts WHERE id = ?1");
    // Texts by their id, for this call. The same results recur across many answers, so each text
    // is fetched from the file once.
    std::unordered_map<std::int64_t, CStoredResult> texts;
    while (lookup && sqlite3_step(stmt.get()) == SQLITE_ROW)
    {
        // The pointer leads into the caller's rows, so the caller must not grow that vector while
        // the pages are read.
        std::vector<CStoredPage>* pages = pagesOf(stmt.Int64(0));
        if (pages == nullptr)
            continue;
        CStoredPage page;
        page.nPage = stmt.Int(1);
        page.features = SplitFeatures(stmt.Text(2));
        page.featureHosts = SplitFeatureHosts(stmt.Text(4));
        // SQLite keeps this text valid until `stmt` is stepped again; the loop body steps only
        // `lookup`.
        for (const CResultRef& ref : SplitResults(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 3))))
        {
            auto known = texts.find(ref.text);
            if (known == texts.end())
            {
                // Stays without host, link and title when the id has no text in the file. It is
                // remembered like any other, and the result keeps its place on the page.
                CStoredResult result;
                lookup.Bind64(1, ref.text);
                if (sqlite3_step(lookup.get()) == SQLITE_ROW)
                {
                    result.strHost = lookup.Text(0);
                    result.strLink = lookup.Text(1);
                    result.strTitle = lookup.Text(2);
                }
                // A statement that has been stepped must be reset before it can be bound again.
                sqlite3_reset(lookup.get());
                known = texts.emplace(ref.text, std::move(result)).first;
            }
            // Copied, because the place and the overall place belong to this one appearance while
            // the cached texts are shared.
            CStoredResult result = known->second;
            result.nPlace = ref.place;
            result.nOverall = ref.overall;
            page.results.push_back(std::move(result));
        }
        pages->push_back(std::move(page));
    }
}

// Must test domain and keyword in the order Filter does, since the parameter numbers come from
// that order.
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

// Features, hosts and results are compared in order, so the same results in another order make a
// different page.
bool CStoredPage::operator==(const CStoredPage& other) const
{
    return nPage == other.nPage && features == other.features && featureHosts == other.featureHosts &&
           results == other.results;
}

// Always UTC and with fixed widths, such as 2024-03-05T07:08:09Z, so that comparing the texts in
// SQL orders them by time. Fractions of a second are lost; the queries therefore use the id to
// order answers of the same second.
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
    // sscanf does not count %n, so six numbers are expected. `consumed` stays 0 when the Z is
    // missing and falls short of the size when something follows it; both are refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour,
                    &utc.tm_min, &utc.tm_sec, &consumed) != 6 ||
        consumed != static_cast<int>(text.size()))
        return std::nullopt;
    // std::tm counts years from 1900 and months from 0: 2024-03 becomes 124 and 2.
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    const std::time_t seconds = timegm(&utc);
    if (seconds == static_cast<std::time_t>(-1))
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

// Writes all rows with their pages and texts in one transaction, so a failure leaves none of them
// in the file. The row's own nId is not used: the file numbers each answer.
bool CHistoryStore::Add(const std::vector<CHistoryRow>& rows, std::string& error)
{
    if (m_pDb == nullptr)
    {
        error = "the history file is not open";
        return false;
    }
    m_bDamaged = false;
    // IMMEDIATE takes the write lock at once, so waiting for another program happens here and not
    // halfway through the rows.
    if (!Exec(m_pDb, "BEGIN IMMEDIATE", error))
    {
        m_bDamaged = IsDamaged(sqlite3_extended_errcode(m_pDb));
        return false;
    }
    bool ok = true;
    {
        // The block ends before EndTransaction, so that the statements are finalised when the
        // commit or rollback runs.
        CStatement insert(m_pDb, InsertRowSql().c_str());
        CStatement insertPage(m_pDb, "INSERT INTO result_pages (result_id, seq, page, features, results, feature_hosts)"
                                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        CStatement findText(m_pDb, "SELECT id, link, title, host FROM result_texts WHERE key = ?1");
        CStatement insertText(m_pDb, "INSERT INTO result_texts (key, link, title, host) VALUES (?1, ?2, ?3, ?4)");
        ok = insert && insertPage && findText && insertText;
        // The number of a result's texts, kept once in the file.
        auto textId = [&](const CStoredResult& result) -> std::int64_t {
            // Different texts can share a hash, so the key only narrows the search and all three
            // texts are compared below.
            const std::int64_t key = TextKey(result);
            findText.Bind64(1, key);
            // 0 stands for "not found"; SQLite numbers the rows of this table from 1.
            std::int64_t id = 0;
            while (id == 0 && sqlite3_step(findText.get()) == SQLITE_ROW)
                if (findText.Text(1) == result.strLink && findText.Text(2) == result.strTitle &&
                    findText.Text(3) == result.strHost)
                    id = findText.Int64(0);
            // The loop may stop at a match with rows still to come, so the statement is reset
            // before the next use.
            sqlite3_reset(findText.get());
            if (id != 0)
                return id;
            insertText.Bind64(1, key);
            insertText.Bind(2, result.strLink);
            insertText.Bind(3, result.strTitle);
            insertText.Bind(4, result.strHost);
            // 0 reports a failed insert, which the caller turns into a failed write.
            return insertText.Run() ? sqlite3_last_insert_rowid(m_pDb) : 0;
        };
        for (const CHistoryRow& row : rows)
        {
            if (!ok)
                break;
            for (int n = 0; n < ROW_COLUMN_COUNT; ++n)
                ROW_COLUMNS[n].write(insert, n + 1, row);
            ok = insert.Run();
            // Taken before any page or text is inserted, as each insert changes what SQLite
            // returns here.
            const std::int64_t rowId = sqlite3_last_insert_rowid(m_pDb);
            for (std::size_t seq = 0; ok && seq < row.pages.size(); ++seq)
            {
                const CStoredPage& page = row.pages[seq];
                std::vector<CResultRef> refs;
                for (const CStoredResult& result : page.results)
                {
                    // A page stores numbers, not texts: a result at place 3, overall 13, whose
                    // texts have id 42 is kept as those three numbers.
                    const std::int64_t text = textId(result);
                    ok = ok && text > 0;
                    refs.push_back({result.nPlace, result.nOverall, text});
                }
                insertPage.Bind64(1, rowId);
                // The position in load order, from 0. It is separate from the page number and is
                // what reading sorts by.
                insertPage.Bind(2, static_cast<int>(seq));
                insertPage.Bind(3, page.nPage);
                insertPage.Bind(4, JoinFeatures(page.features));
                insertPage.Bind(5, JoinResults(refs));
                insertPage.Bind(6, JoinFeatureHosts(page.featureHosts));
                ok = ok && insertPage.Run();
            }
        }
        if (!ok)
            error = Message(m_pDb, "write");
    }
    return EndTransaction(m_pDb, ok, error, &m_bDamaged);
}

// The newest answer to a search, without its pages. An empty market, device or engine matches any:
// with ?3 = '' the first half of its condition is already true. Domain and keyword are compared as
// given, even when empty.
std::optional<CHistoryRow> CHistoryStore::Last(const std::string& domain, const std::string& keyword,
                                               const std::string& market, const std::string& device,
                                               const std::string& engine) const
{
    if (m_pDb == nullptr)
        return std::nullopt;
    CStatement stmt(m_pDb, SelectRowsSql(" WHERE domain = ?1 AND keyword = ?2 AND (?3 = '' OR market = ?3)"
                                         " AND (?4 = '' OR device = ?4) AND (?5 = '' OR engine = ?5)"
                                         " ORDER BY time DESC, id DESC LIMIT 1")
                               .c_str());
    if (!stmt)
        return std::nullopt;
    stmt.Bind(1, domain);
    stmt.Bind(2, keyword);
    stmt.Bind(3, market);
    stmt.Bind(4, device);
    stmt.Bind(5, engine);
    if (sqlite3_step(stmt.get()) != SQLITE_ROW)
        return std::nullopt;
    return ReadRow(stmt);
}

// Names come from the answers, so a domain that has only competitors stored is not listed.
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

// Answers grouped by domain and keyword, oldest first in each group, without their pages. An empty
// result can also mean a failed read, which m_strReadError tells apart.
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
    // The loop also ends on an error. The rows read until then are returned, with the reason in
    // m_strReadError.
    if (step != SQLITE_DONE)
        m_strReadError = Message(m_pDb, "read");
    return rows;
}

// Reads the answers first and then all their pages in a second query with the same filter, instead
// of one query per answer. If reading the answers fails, no pages are loaded.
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
    // Positions by answer id. `rows` does not grow from here on, so pointers to its pages stay
    // valid during ReadPages.
    std::unordered_map<std::int64_t, std::size_t> byId;
    for (std::size_t n = 0; n < rows.size(); ++n)
        byId.emplace(rows[n].nId, n);
    // One pass over the pages of the same answers, each page with its
    // results in order.
    CStatement stmt(m_pDb, ("SELECT p.result_id, p.page, p.features, p.results, p.feature_hosts FROM result_pages p"
                            " JOIN results r ON r.id = p.result_id" +
                            Filter(domain, keyword, "r.") + " ORDER BY p.result_id, p.seq")
                               .c_str());
    if (!stmt)
        return rows;
    BindFilter(stmt, domain, keyword);
    // Another program may add an answer between the two queries. Its id is not in the map, and the
    // null makes ReadPages pass over its pages.
    ReadPages(m_pDb, stmt, [&](std::int64_t rowId) -> std::vector<CStoredPage>* {
        const auto row = byId.find(rowId);
        return row != byId.end() ? &rows[row->second].pages : nullptr;
    });
    return rows;
}

// Finds the best place per test for each answer without building the pages. `accepts` gets a host
// and a link and returns a bit per test, bit 0 for test 0, so `tests` must lie between 0 and 32.
// The answers come in the order Rows gives, which lets a caller match them by index.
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
            // Answers without stored pages stay in the list too, with no pages and no best places.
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
        // Noted before the results are looked at, so the list also holds pages on which no test
        // passes.
        places.pages.push_back(page);
        for (const CResultRef& ref : SplitResults(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 2))))
        {
            auto verdict = verdicts.find(ref.text);
            if (verdict == verdicts.end())
            {
                texts.Bind64(1, ref.text);
                // Stays 0 when the id has no text in the file: such a result passes no test.
                std::uint32_t passed = 0;
                if (sqlite3_step(texts.get()) == SQLITE_ROW)
                    passed = accepts(texts.Text(0), texts.Text(1));
                sqlite3_reset(texts.get());
                verdict = verdicts.emplace(ref.text, passed).first;
            }
            // A verdict of 0 skips the tests altogether, the usual case when few results are of
            // interest.
            for (int test = 0; test < tests && verdict->second != 0; ++test)
            {
                CBestPlace& best = places.best[static_cast<std::size_t>(test)];
                // A verdict of 5 has bits 0 and 2 set and counts for tests 0 and 2. An nOverall of
                // 0 in `best` means nothing found yet. Overall places 12, 7 and 9 in turn leave 7;
                // an equal place does not replace the earlier one, and results without an overall
                // place are ignored.
                if ((verdict->second & (1u << test)) != 0 && ref.overall > 0 &&
                    (best.nOverall == 0 || ref.overall < best.nOverall))
                    best = {ref.overall, page, ref.place};
            }
        }
    }
    return answers;
}

// The pages of one answer in load order; empty for an unknown id as well as for an answer without
// pages.
std::vector<CStoredPage> CHistoryStore::Pages(std::int64_t rowId) const
{
    std::vector<CStoredPage> pages;
    if (m_pDb == nullptr)
        return pages;
    CStatement stmt(m_pDb, "SELECT result_id, page, features, results, feature_hosts FROM result_pages WHERE result_id = ?1"
                           " ORDER BY seq");
    if (!stmt)
        return pages;
    stmt.Bind64(1, rowId);
    // The query already selects the one answer, so every line goes into the same vector and the id
    // is not looked at.
    ReadPages(m_pDb, stmt, [&](std::int64_t) { return &pages; });
    return pages;
}

// Removes the stored pages of answers older than `before`; the answers themselves stay. Returns
// the number of pages removed, which may be 0, or -1 on failure.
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
        // Compares times as text, which works because of the fixed form HistoryTimeText writes. An
        // answer of exactly the second `before` keeps its pages.
        CStatement remove(m_pDb, "DELETE FROM result_pages WHERE result_id IN (SELECT id FROM results WHERE time < ?1)");
        ok = static_cast<bool>(remove);
        if (ok)
        {
            remove.Bind(1, HistoryTimeText(before));
            ok = remove.Run();
            // Counts the rows of the latest change, so it is read before texts are deleted below.
            removed = sqlite3_changes(m_pDb);
        }
        // Texts no page refers to any more.
        if (ok && removed > 0)
        {
            // The text ids sit packed inside each page's `results` field, where SQL cannot join on
            // them, so they are gathered here.
            std::unordered_set<std::int64_t> used;
            CStatement pages(m_pDb, "SELECT results FROM result_pages");
            ok = static_cast<bool>(pages);
            while (ok && sqlite3_step(pages.get()) == SQLITE_ROW)
                for (const CResultRef& ref : SplitResults(reinterpret_cast<const char*>(sqlite3_column_text(pages.get(), 0))))
                    used.insert(ref.text);
            // Collected first and deleted afterwards, so that the table is not changed while it is
            // being read.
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
    // The count is given only after the commit; after a rollback the pages are all still there.
    return EndTransaction(m_pDb, ok, error, &m_bDamaged) ? removed : -1;
}

// In the order SetCompetitors was given them, which `n` keeps.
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

// Replaces the domain's whole list; an empty list just removes the old one.
bool CHistoryStore::SetCompetitors(const std::string& domain, const std::vector<std::string>& competitors,
                                   std::string& error)
{
    if (m_pDb == nullptr)
    {
        error = "the history file is not open";
        return false;
    }
    // Empty names, repeats and names beyond MAX_COMPETITORS are dropped silently, the first of
    // each name staying: "a", "", "a", "b" is stored as 0: "a", 1: "b". Names are compared
    // exactly, so upper and lower case differ.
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
            // The old list has to go first: domain and n form the primary key, and the new entries
            // start again at 0.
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

// 0 also stands for a file that is not open or a query that failed.
std::size_t CHistoryStore::AnswerCount(const std::string& domain) const
{
    if (m_pDb == nullptr)
        return 0;
    CStatement stmt(m_pDb, "SELECT COUNT(*) FROM results WHERE domain = ?1");
    if (!stmt)
        return 0;
    stmt.Bind(1, domain);
    return sqlite3_step(stmt.get()) == SQLITE_ROW ? static_cast<std::size_t>(stmt.Int64(0)) : 0;
}

// Moves a domain's answers to another name, joining those already stored there. Pages hang on the
// answer's id and need no change.
bool CHistoryStore::RenameDomain(const std::string& from, const std::string& to, std::string& error)
{
    if (m_pDb == nullptr)
    {
        error = "the history file is not open";
        return false;
    }
    // Needed for more than speed: with equal names the domain would count as having its own
    // competitors, and the last statement would then delete them.
    if (from == to)
        return true;
    if (!Exec(m_pDb, "BEGIN IMMEDIATE", error))
        return false;
    bool ok = true;
    {
        CStatement answers(m_pDb, "UPDATE results SET domain = ?2 WHERE domain = ?1");
        // The competitors go along unless the new name has its own.
        CStatement competitors(m_pDb, "UPDATE competitors SET domain = ?2 WHERE domain = ?1 AND NOT EXISTS"
                                      " (SELECT 1 FROM competitors WHERE domain = ?2)");
        // Clears the old name's list where it was not moved because the new name has its own. It
        // must run after the move, or the list would be gone before it could go along.
        CStatement leftover(m_pDb, "DELETE FROM competitors WHERE domain = ?1");
        ok = answers && competitors && leftover;
        for (CStatement* stmt : {&answers, &competitors})
            if (ok)
            {
                stmt->Bind(1, from);
                stmt->Bind(2, to);
                ok = stmt->Run();
            }
        if (ok)
        {
            // Run outside the loop because this statement has one parameter and not two.
            leftover.Bind(1, from);
            ok = leftover.Run();
        }
        if (!ok)
            error = Message(m_pDb, "write");
    }
    return EndTransaction(m_pDb, ok, error, &m_bDamaged);
}

// Deletes a domain's answers, their pages and its competitors together. The entries in
// result_texts are not touched here, since other domains' pages may share them.
bool CHistoryStore::RemoveDomain(const std::string& domain, std::size_t& removed, std::string& error)
{
    removed = 0;
    if (m_pDb == nullptr)
    {
        error = "the history file is not open";
        return false;
    }
    // Counts answers, not pages, and has to do so before they are deleted.
    const std::size_t count = AnswerCount(domain);
    if (!Exec(m_pDb, "BEGIN IMMEDIATE", error))
        return false;
    bool ok = true;
    {
        CStatement pages(m_pDb, "DELETE FROM result_pages WHERE result_id IN (SELECT id FROM results WHERE domain = ?1)");
        CStatement answers(m_pDb, "DELETE FROM results WHERE domain = ?1");
        CStatement competitors(m_pDb, "DELETE FROM competitors WHERE domain = ?1");
        ok = pages && answers && competitors;
        // The order matters: the pages are found through their answers, so they must go while the
        // answers are still there.
        for (CStatement* stmt : {&pages, &answers, &competitors})
            if (ok)
            {
                stmt->Bind(1, domain);
                ok = stmt->Run();
            }
        if (!ok)
            error = Message(m_pDb, "write");
    }
    const bool ended = EndTransaction(m_pDb, ok, error, &m_bDamaged);
    // Set only after the commit, so `removed` stays 0 when the deletion was rolled back.
    if (ended)
        removed = count;
    return ended;
}
