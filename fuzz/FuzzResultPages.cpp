// libFuzzer target: the stored text of a result page's organic results
// ("place,overall,text " per result) and its features column, read back by
// the history as a file holds them. The codec itself is the store's own, so
// the text goes into a stored page of a real file, then comes back through
// Pages(), RowsWithPages() and Places(), the three readers of it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sqlite3.h>

#include "FuzzSupport.h"
#include "HistoryStore.h"

namespace
{
CHistoryStore* g_pStore = nullptr;
sqlite3* g_pDb = nullptr;
sqlite3_stmt* g_pUpdate = nullptr;
std::int64_t g_nRowId = 0;

CStoredResult Result(int place, const std::string& host)
{
    CStoredResult result;
    result.nPlace = place;
    result.nOverall = place;
    result.strHost = host;
    result.strLink = "https://" + host + "/";
    result.strTitle = "Title of " + host;
    return result;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static CFuzzTempFile file("result_pages", ".sqlite");
    std::remove(file.path.c_str());
    static CHistoryStore store(file.path);
    std::string error;
    if (!store.Open(error))
        std::abort();
    // One answer with two pages, so that the result texts 1..3 exist.
    CHistoryRow row;
    row.when = *ParseHistoryTime("2026-12-16T09:00:00Z");
    row.strDomain = "myshop.example";
    row.strKeyword = "red shoes";
    row.strOutcome = "found";
    row.nPage = 1;
    row.nPosition = 2;
    row.nOverall = 2;
    CStoredPage first;
    first.nPage = 1;
    first.features = {"adsTop", "peopleAlsoAsk"};
    first.results = {Result(1, "a.example"), Result(2, "myshop.example")};
    CStoredPage second;
    second.nPage = 2;
    second.results = {Result(1, "b.example")};
    row.pages = {first, second};
    if (!store.Add({row}, error))
        std::abort();
    g_nRowId = store.Rows().at(0).nId;
    g_pStore = &store;
    // A connection of our own writes the fuzzed text where the store put
    // its first page's.
    if (sqlite3_open(file.path.c_str(), &g_pDb) != SQLITE_OK ||
        sqlite3_exec(g_pDb, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(g_pDb,
                           "UPDATE result_pages SET features = ?1, results = ?2"
                           " WHERE id = (SELECT min(id) FROM result_pages)",
                           -1, &g_pUpdate, nullptr) != SQLITE_OK)
        std::abort();
    std::atexit([] {
        sqlite3_finalize(g_pUpdate);
        sqlite3_close(g_pDb);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Up to the first line break: the features; the rest: the results.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = bytes.find('\n');
    const std::string features = cut == std::string::npos ? std::string() : bytes.substr(0, cut);
    const std::string results = cut == std::string::npos ? bytes : bytes.substr(cut + 1);
    sqlite3_bind_text(g_pUpdate, 1, features.data(), static_cast<int>(features.size()), SQLITE_STATIC);
    sqlite3_bind_text(g_pUpdate, 2, results.data(), static_cast<int>(results.size()), SQLITE_STATIC);
    if (sqlite3_step(g_pUpdate) != SQLITE_DONE)
        __builtin_trap();
    sqlite3_reset(g_pUpdate);

    // The reader sees the text up to its first zero byte: at most one
    // result per blank-separated entry of that.
    std::size_t entries = 1;
    for (const char c : results)
    {
        if (c == '\0')
            break;
        entries += c == ' ' ? 1 : 0;
    }
    const std::vector<CStoredPage> pages = g_pStore->Pages(g_nRowId);
    if (pages.size() != 2 || pages[0].results.size() > entries || pages[1].results.size() != 1)
        __builtin_trap();
    for (const std::string& name : pages[0].features)
        if (name.empty() || name.find(',') != std::string::npos)
            __builtin_trap();
    const std::vector<CHistoryRow> rows = g_pStore->RowsWithPages(std::nullopt);
    if (rows.size() != 1 || !(rows[0].pages == pages))
        __builtin_trap();
    const std::vector<CAnswerPlaces> places =
        g_pStore->Places(std::nullopt, std::nullopt, 2, [](const std::string& host, const std::string&) {
            return host == "myshop.example" ? 3u : 1u;
        });
    if (places.size() != 1 || places[0].pages != std::vector<int>{1, 2} || places[0].best.size() != 2)
        __builtin_trap();
    return 0;
}
