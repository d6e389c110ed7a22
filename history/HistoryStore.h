// The rank history: every finished slot of every run, kept in an SQLite
// file, so that a user can see the trend of a keyword, compare a run with
// the last one and export it all.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

// One organic result of a stored result page.
struct CStoredResult
{
    int nPlace = 0;   // on its page, 1-based
    int nOverall = 0; // among all results of the search
    std::string strHost; // lower case; empty when the result names none
    std::string strLink; // as a reader knows it
    std::string strTitle;

    bool operator==(const CStoredResult& other) const;
};

// A result page a search loaded, as stored with its answer.
struct CStoredPage
{
    int nPage = 0; // 1-based
    std::vector<std::string> features; // names of what the page showed besides its results
    std::vector<CStoredResult> results; // in page order
    // The hosts some of those features named, by feature name, in page order.
    std::map<std::string, std::vector<std::string>> featureHosts;

    bool operator==(const CStoredPage& other) const;
};

// The best place, in one answer, of the results a test accepts.
struct CBestPlace
{
    int nOverall = 0; // 0: none accepted
    int nPage = 0;
    int nPlace = 0;
};

// Where the results that each of a set of tests accepts stood in one
// stored answer, and which pages it loaded.
struct CAnswerPlaces
{
    std::int64_t nRowId = 0;
    std::vector<int> pages;       // page numbers, in load order; empty: none kept
    std::vector<CBestPlace> best; // one per test
};

// Tells which tests a result (its host and link) passes: a bit per test.
using ResultTests = std::function<std::uint32_t(const std::string& host, const std::string& link)>;

// One stored answer.
struct CHistoryRow
{
    std::int64_t nId = 0;                       // in the file; 0 until stored
    std::chrono::system_clock::time_point when; // stored in UTC
    std::string strDomain;                      // as cleaned for the run
    std::string strKeyword;
    bool bGerman = true;
    // Where and as what it was searched: the market's code ("de", "at",
    // "co.uk"...) and "desktop" or "mobile". Answers of files from before
    // markets are those of the language's market (google.de, google.com),
    // on the desktop. An empty market is stored as the language's.
    std::string strMarket;
    std::string strDevice = "desktop";
    // The search engine's name ("google"); answers of files from before
    // engines are Google's.
    std::string strEngine = "google";
    int nPageLimit = 0;
    std::string strOutcome; // "found", "not_found", "no_entry", ...
    int nPage = 0;          // 0 when not found
    int nPosition = 0;      // organic position on the page; 0 when unknown
    int nOverall = 0;       // organic position overall; 0 when unknown
    std::string strLink;
    // The result pages the search loaded, in load order. Read back only by
    // RowsWithPages; empty when none were kept (older files, pages past
    // their keeping time).
    std::vector<CStoredPage> pages;
};

// "2026-12-16T09:15:00Z"
std::string HistoryTimeText(std::chrono::system_clock::time_point when);
// The time of such a text; nothing when it is not one.
std::optional<std::chrono::system_clock::time_point> ParseHistoryTime(const std::string& text);

class CHistoryStore
{
public:
    // The schema this program writes; older files are brought up to it.
    static constexpr int SCHEMA_VERSION = 6;
    // Competitor domains kept per own domain, at most.
    static constexpr int MAX_COMPETITORS = 5;

    // $XDG_DATA_HOME/trevano/history.sqlite (default ~/.local/share/trevano/).
    static std::string DefaultPath();

    explicit CHistoryStore(std::string path);
    ~CHistoryStore();
    CHistoryStore(const CHistoryStore&) = delete;
    CHistoryStore& operator=(const CHistoryStore&) = delete;

    // Opens the file, making it and its directory when missing and bringing
    // an older schema up to date. A file that is not a database, or is
    // damaged (found by its first read or a quick check of every page), is
    // moved aside (its name + ".damaged-<UTC time>") and a new one started; `movedAside` then names where it went. False, with a
    // reason, when no store can be had (an unwritable directory, a lock held
    // too long).
    bool Open(std::string& error, std::string* movedAside = nullptr);
    bool IsOpen() const { return m_pDb != nullptr; }
    const std::string& Path() const { return m_strPath; }

    // Stores the rows, with their pages, in one transaction; false, with a
    // reason, when not.
    bool Add(const std::vector<CHistoryRow>& rows, std::string& error);
    // The last stored answer for a domain and keyword (newest time), of a
    // market, device and engine when given (empty: any).
    std::optional<CHistoryRow> Last(const std::string& domain, const std::string& keyword,
                                    const std::string& market = std::string(),
                                    const std::string& device = std::string(),
                                    const std::string& engine = std::string()) const;
    // The domains with stored answers, in alphabetical order.
    std::vector<std::string> Domains() const;
    // Every stored answer, or those of one domain (and keyword), by keyword,
    // then time.
    std::vector<CHistoryRow> Rows(const std::optional<std::string>& domain = std::nullopt,
                                  const std::optional<std::string>& keyword = std::nullopt) const;
    // For the answers Rows gives, in its order: the best place of the
    // results each of `tests` tests (at most 32) accepts. Reads places and
    // the numbers of results' texts; each distinct result is tested once.
    std::vector<CAnswerPlaces> Places(const std::optional<std::string>& domain, const std::optional<std::string>& keyword,
                                      int tests, const ResultTests& accepts) const;
    // The same with their pages, of one domain (all when none) and one
    // keyword (all when none).
    std::vector<CHistoryRow> RowsWithPages(const std::optional<std::string>& domain,
                                           const std::optional<std::string>& keyword = std::nullopt) const;
    // The pages of one stored answer, by its id.
    std::vector<CStoredPage> Pages(std::int64_t rowId) const;
    int SchemaVersion() const;

    // Removes the pages of answers older than `before`; the answers stay.
    // The number of pages removed, or -1 with a reason.
    int PrunePages(std::chrono::system_clock::time_point before, std::string& error);

    // A domain's competitors, in the order given.
    std::vector<std::string> Competitors(const std::string& domain) const;
    // Replaces them (blank ones and repeats dropped, at most MAX_COMPETITORS
    // kept); false, with a reason, when not stored.
    bool SetCompetitors(const std::string& domain, const std::vector<std::string>& competitors, std::string& error);

    // How many answers a domain has.
    std::size_t AnswerCount(const std::string& domain) const;
    // The answers (with their pages) of `from` become `to`'s, beside any it
    // has; so do its competitors when `to` has none. False, with a reason,
    // when the file cannot be written (nothing changed then).
    bool RenameDomain(const std::string& from, const std::string& to, std::string& error);
    // Removes a domain's answers, their pages and its competitors; `removed`
    // says how many answers went. False, with a reason, when the file cannot
    // be written (nothing changed then).
    bool RemoveDomain(const std::string& domain, std::size_t& removed, std::string& error);

    // Whether the last Add or PrunePages failed because the file is damaged.
    bool Damaged() const { return m_bDamaged; }
    // Moves the open file aside as Open does with a damaged one and opens a
    // new one in its place; `movedAside` names where the old one went.
    bool Renew(std::string& error, std::string& movedAside);
    // Why the last Rows or RowsWithPages stopped reading; empty when they
    // read everything.
    const std::string& ReadError() const { return m_strReadError; }

private:
    bool Prepare(std::string& error, bool& damaged);
    bool MoveAside(std::string& error, std::string* movedAside);
    void Close();

    std::string m_strPath;
    sqlite3* m_pDb = nullptr;
    bool m_bDamaged = false;
    mutable std::string m_strReadError;
};

// What the user is told of a damaged file moved aside.
std::string DamagedFileText(const std::string& movedAside);
// Whether a writer's report is that text (the answers were stored after all).
bool IsDamagedFileText(const std::string& reason);

// How long the result pages of an answer are kept, unless set otherwise.
constexpr std::chrono::hours DEFAULT_PAGE_RETENTION{24 * 400};
