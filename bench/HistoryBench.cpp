// The rank history's size and the time it takes to read: a year of daily
// runs of ten keywords for one domain (page limit 25, five competitors),
// written the way the program writes it, once with the domain never found
// (25 pages of every answer kept) and once found on pages 1 to 3. Prints
// the file's size and the medians of opening it, reading a keyword with its
// pages, the competitors' places and the daily removal of old pages; with
// --window also the history window on both files, which needs an X server:
//   tests/support/with-xvfb.sh build/bench/history_bench --window
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include <sqlite3.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/graphics.h>
#include <wx/init.h>
#include <wx/toplevel.h>

#include "GuiWait.h"
#include "HistoryDlg.h"
#include "HistoryStore.h"
#include "RankChart.h"
#include "RankComparison.h"

namespace
{
using Clock = std::chrono::steady_clock;
using Days = std::chrono::duration<int, std::ratio<86400>>;

const std::string DOMAIN_NAME = "myshop.example";
// The order matters: the habits in CResultYear's constructor are matched to these names by index.
const std::vector<std::string> COMPETITORS = {"rival.example", "other.example", "third.example", "fourth.example",
                                              "fifth.example"};
// Each begins with a lower-case ASCII letter, which NewTitle relies on when it makes the first
// byte a capital.
const std::vector<std::string> KEYWORDS = {"laufschuhe damen",    "wanderschuhe herren", "sneaker günstig",
                                           "trailrunning schuhe", "barfußschuhe",        "hallenschuhe kinder",
                                           "schuhe größe 47",     "winterstiefel wasserdicht", "sandalen leder",
                                           "schuhpflege set"};
// With PER_PAGE it sets the length of each keyword's ranking: 25 * 10 = 250 results, so that a
// full answer can be cut from it.
constexpr int PAGE_LIMIT = 25;
constexpr int PER_PAGE = 10;
constexpr int YEAR = 365;
// The pages of answers older than this go (DEFAULT_PAGE_RETENTION).
constexpr int KEPT_DAYS = 400;
// The file the removal is measured on holds this many days.
constexpr int PRUNE_FILE_DAYS = 430;
// An odd number, so that the median is a time really measured and not the mean of two.
constexpr int REPETITIONS = 7;
constexpr int WINDOW_REPETITIONS = 5;
// Of a keyword's results, the share replaced by new ones each day, and the
// chance of each to trade places with its neighbour.
constexpr double DAILY_CHURN = 0.05;
constexpr double DAILY_SWAP = 0.10;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes a copy because it sorts. An even count gives the mean of the middle two: 8, 1, 4, 2 gives
// (2 + 4) / 2 = 3. No values at all give -1, which can't be mistaken for a time.
double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The milliseconds of each of `count` calls.
std::vector<double> Repeat(int count, const std::function<void()>& work)
{
    // There is no warm-up: the first call is timed like the rest, and the median keeps one slow
    // start from setting the figure.
    std::vector<double> times;
    for (int n = 0; n < count; ++n)
    {
        const auto start = Clock::now();
        work();
        times.push_back(Ms(Clock::now() - start));
    }
    return times;
}

// Characters, not bytes: the umlauts take two.
std::size_t Length(const std::string& text)
{
    // Counts the bytes that aren't UTF-8 continuation bytes, whose top two bits are 10. "Größen"
    // takes 8 bytes and gives 6.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

struct CText
{
    std::string strHost, strLink, strTitle;
};

// A competitor's result for one keyword: on the pages some days, at a place
// that wanders around its usual one.
struct CCompetitorState
{
    double stayIn = 0, stayOut = 0; // the chance of staying on the pages, off them, from one day to the next
    int nUsual = 1;                 // its usual overall place
    bool bPresent = false;
    int nPlace = 1;
    CText text;
};

// What is carried from one day to the next for one keyword. Age changes the ranking and the
// competitors; Answer reads the state and lays competitors and own domain over the ranking without
// storing them in it.
struct CKeywordState
{
    std::string strWord;
    std::vector<CText> ranking; // the other results, best first
    std::vector<CCompetitorState> competitors;
    // Filled in both scenarios, but Answer puts it among the results only in the found one.
    CText own;
    // The own domain's place over the year (found scenario): a slow wave.
    double center = 0, amplitude = 0, period = 0, phase = 0;
};

// Result pages as a search engine gives them over a year: mostly the same
// results day after day, a few new ones each day, neighbours trading places.
class CResultYear
{
public:
    // The random draws here and in the later days come from one generator, so an added, removed or
    // moved draw changes all the data after it. A fixed seed gives the same year again with the
    // same build, which keeps figures from separate runs comparable.
    CResultYear(bool found, unsigned seed)
        : m_bFound(found)
        , m_random(seed)
    {
        // Usual place, chance of staying on, of staying off.
        struct CHabit
        {
            int usual;
            double stayIn, stayOut;
        };
        // Entry c belongs to COMPETITORS[c]. The two chances give the share of days on the pages
        // in the long run, (1 - stayOut) / ((1 - stayIn) + (1 - stayOut)): for the first 0.5 /
        // 0.53, about 94 %, for the last 0.05 / 0.55, about 9 %.
        const CHabit habits[] = {{4, 0.97, 0.5}, {14, 0.9, 0.6}, {24, 0.8, 0.8}, {110, 0.6, 0.9}, {8, 0.5, 0.95}};
        for (std::size_t k = 0; k < KEYWORDS.size(); ++k)
        {
            CKeywordState keyword;
            keyword.strWord = KEYWORDS[k];
            // Already enough for all 25 pages; competitors and the own domain put in later only
            // push results off the end.
            for (int n = 0; n < PAGE_LIMIT * PER_PAGE; ++n)
                keyword.ranking.push_back(NewText(keyword.strWord));
            for (std::size_t c = 0; c < COMPETITORS.size(); ++c)
            {
                CCompetitorState competitor;
                competitor.stayIn = habits[c].stayIn;
                competitor.stayOut = habits[c].stayOut;
                competitor.nUsual = habits[c].usual;
                competitor.bPresent = Chance(0.5);
                competitor.nPlace = habits[c].usual;
                competitor.text = SiteText("www." + COMPETITORS[c], keyword.strWord);
                keyword.competitors.push_back(competitor);
            }
            keyword.own = SiteText("www." + DOMAIN_NAME, keyword.strWord);
            // Spreads the keywords over the ranks: the first swings around place 2, the last
            // around 2 + 2.6 * 9 = 25.4.
            keyword.center = 2 + 2.6 * static_cast<double>(k); // 2 .. 25
            keyword.amplitude = 3 + Int(0, 5);
            keyword.period = 60 + Int(0, 140);
            // 0 to 6.28 is one full turn in radians, so the keywords start at different points of
            // their waves.
            keyword.phase = Int(0, 628) / 100.0;
            m_keywords.push_back(std::move(keyword));
        }
    }

    // When the run of a day began: one run a day at the same time.
    static std::chrono::system_clock::time_point When(int day)
    {
        // Days are exactly 86400 seconds, so the runs keep their UTC hour all year. It also takes
        // days not generated yet, which Measure uses for its "today".
        return *ParseHistoryTime("2026-01-05T06:30:00Z") + Days(day);
    }

    // The ten answers of the next day's run.
    std::vector<CHistoryRow> NextDay()
    {
        // Each call moves the year on by one day, and there is no way back, so callers must take
        // the days in order. Day 0 is the state the constructor made; ageing starts with day 1.
        const int day = m_nDay++;
        std::vector<CHistoryRow> rows;
        for (CKeywordState& keyword : m_keywords)
        {
            if (day > 0)
                Age(keyword);
            rows.push_back(Answer(keyword, day));
        }
        return rows;
    }

private:
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_random) < p; }
    int Int(int from, int to) { return std::uniform_int_distribution<int>(from, to)(m_random); }
    template <std::size_t N>
    const char* Pick(const char* const (&words)[N])
    {
        // Int includes both ends, hence N - 1. A word listed twice in a table is picked twice as
        // often, which is how the tables below set their weights.
        return words[static_cast<std::size_t>(Int(0, static_cast<int>(N) - 1))];
    }

    std::string NewHost()
    {
        // Names, endings and domains are drawn independently, so the same host can turn up for
        // several results, as on real result pages.
        static const char* const NAMES[] = {
            "schuhhaus", "laufwelt",  "sportprofi", "bergzeit", "trailmagazin", "fussgesund", "sneakerbox",
            "laufblog",  "testsieger", "vergleich", "ratgeber", "stadtlauf",    "sportpark",  "alpinshop",
            "gehwerk",   "sohlenwerk", "modewelt",  "kaufhaus", "outdoorwelt",  "schuhmarkt", "fitnessblog"};
        static const char* const ENDS[] = {"", "", "-online", "-shop", "24", "-direkt", "-depot", "plus"};
        static const char* const TLDS[] = {".de", ".de", ".de", ".com", ".at", ".ch", ".net", ".eu", ".shop"};
        for (;;)
        {
            std::string host = std::string(Chance(0.6) ? "www." : "") + Pick(NAMES) + Pick(ENDS) + Pick(TLDS);
            if (Chance(0.3))
                host.insert(host.find('.', host.rfind("www.") == 0 ? 4 : 0), std::to_string(Int(2, 99)));
            if (host.size() >= 15 && host.size() <= 25)
                return host;
        }
    }

    std::string NewLink(const std::string& host, const std::string& keyword)
    {
        static const char* const SEGMENTS[] = {"damen", "herren", "kinder", "kaufen", "ratgeber", "test", "sale",
                                               "neuheiten", "marken", "produkte", "kategorie", "outdoor", "sport",
                                               "beratung", "vergleich", "blog", "p"};
        // Blanks become hyphens, but umlauts stay as two UTF-8 bytes each and count as such in the
        // lengths below.
        std::string slug = keyword;
        std::replace(slug.begin(), slug.end(), ' ', '-');
        // Drawn once, outside the loop, so that a retry aims at the same length again.
        const std::size_t target = static_cast<std::size_t>(Int(50, 90));
        for (;;)
        {
            std::string link = "https://" + host;
            // The 8 bytes kept free are for the slash and the 6 or 7 digits that half of the links
            // get at the end.
            while (link.size() + 8 < target)
                link += std::string("/") + (Chance(0.3) ? slug : Pick(SEGMENTS));
            if (Chance(0.5))
                link += "/" + std::to_string(Int(100000, 9999999));
            // The last segment can overshoot the target, and a link without a number can fall
            // short of 50; both are built anew.
            if (link.size() >= 50 && link.size() <= 90)
                return link;
        }
    }

    std::string NewTitle(const std::string& keyword)
    {
        static const char* const WORDS[] = {
            "Größen",   "Übersicht",      "günstig",  "für",     "Damen",      "Herren",   "Zubehör",  "Qualität",
            "Rückgabe", "kaufen",         "Angebote", "Ratgeber", "im Test",   "Vergleich", "2026",    "Kinder",
            "Outdoor",  "Kundenbewertungen", "Lieferung", "schnell", "Versand", "kostenlos", "Marken", "Neuheiten",
            "Sale",     "Händler",        "Modelle",  "bequem",  "Fußgesundheit", "Tipps", "Größentabelle", "online"};
        static const char* const BRANDS[] = {" | Schuhhaus", " – Laufwelt", " | Sportprofi", " - Testsieger.de",
                                             " | Bergzeit", " – Gehwerk"};
        std::string word = keyword;
        // Moves the first letter from 'a'..'z' to 'A'..'Z', so "sandalen leder" becomes "Sandalen
        // leder". A keyword beginning with a capital, a digit or an umlaut would come out garbled.
        word[0] = static_cast<char>(word[0] - 'a' + 'A');
        const std::size_t target = static_cast<std::size_t>(Int(40, 70));
        for (;;)
        {
            std::string title = word;
            const std::string brand = Chance(0.6) ? Pick(BRANDS) : "";
            // Fills up with words until fewer than 6 characters or none are left to the target.
            // The brand is counted from the start, though it is added after the loop, so that the
            // whole title meets the target.
            while (Length(title) + Length(brand) + 6 < target)
                title += std::string(" ") + Pick(WORDS);
            title += brand;
            // Both limits are in characters, so the bytes stored can be more than 70.
            if (Length(title) >= 40 && Length(title) <= 70)
                return title;
        }
    }

    CText NewText(const std::string& keyword)
    {
        CText text;
        text.strHost = NewHost();
        text.strLink = NewLink(text.strHost, keyword);
        text.strTitle = NewTitle(keyword);
        return text;
    }

    // For a host that is given and stays: only link and title are drawn. The competitors and the
    // own domain use it, so their host can be recognized in each answer.
    CText SiteText(const std::string& host, const std::string& keyword)
    {
        return CText{host, NewLink(host, keyword), NewTitle(keyword)};
    }

    // One day on: a few results replaced, neighbours trading places, the
    // competitors coming, going and moving.
    void Age(CKeywordState& keyword)
    {
        // A new text takes over the rank of the old one. At 5 % of 250 results that is about 12
        // new texts a day per keyword, and so what makes the stored texts grow over the year.
        for (CText& text : keyword.ranking)
            if (Chance(DAILY_CHURN))
                text = NewText(keyword.strWord);
        // A swap at n = 3 exchanges the results 3 and 4 and goes on with the pair 5 and 6. Without
        // the extra step a result could be carried down many ranks in one day. Writing n + 1 <
        // size() avoids the underflow of size() - 1 on an empty ranking.
        for (std::size_t n = 0; n + 1 < keyword.ranking.size(); ++n)
            if (Chance(DAILY_SWAP))
            {
                std::swap(keyword.ranking[n], keyword.ranking[n + 1]);
                ++n; // the one moved down stays there today
            }
        for (CCompetitorState& competitor : keyword.competitors)
        {
            // Both chances are of staying as it is, so an absent competitor returns with 1 -
            // stayOut: the last one, at 0.95, with 5 % a day.
            competitor.bPresent = Chance(competitor.bPresent ? competitor.stayIn : 1 - competitor.stayOut);
            // A random step of up to 3 with a pull of 1 towards the usual place: usual 14, now at
            // 20, step +2 gives 20 + 2 - 1 = 21. At the usual place itself the pull is upwards.
            // The place also moves on days when the competitor is off the pages.
            competitor.nPlace += Int(-3, 3) + (competitor.nPlace < competitor.nUsual ? 1 : -1);
            competitor.nPlace = std::clamp(competitor.nPlace, 1, PAGE_LIMIT * PER_PAGE);
            // Now and then a page of its own site that ranks instead.
            if (Chance(0.02))
                competitor.text.strLink = NewLink(competitor.text.strHost, keyword.strWord);
        }
    }

    // Puts together one day's answer: the ranking, then the competitors present, then, if found,
    // the own domain, and cuts it into pages. The list holds pointers into the keyword, which
    // stays unchanged meanwhile; texts are copied only for the pages that are stored.
    CHistoryRow Answer(const CKeywordState& keyword, int day)
    {
        std::vector<const CText*> shown;
        for (const CText& text : keyword.ranking)
            shown.push_back(&text);
        std::vector<const CCompetitorState*> present;
        for (const CCompetitorState& competitor : keyword.competitors)
            if (competitor.bPresent)
                present.push_back(&competitor);
        // Best place first, because each insertion pushes down what comes after it. With places 4
        // and 14 the second still lands on 14; the other way round, the insertion at 4 would push
        // it to 15. Of two at the same place, the one inserted later ends up ahead.
        std::sort(present.begin(), present.end(), [](auto* a, auto* b) { return a->nPlace < b->nPlace; });
        for (const CCompetitorState* competitor : present)
        {
            // Places count from 1, indexes from 0. The bound keeps the insertion inside the list
            // even if the clamp in Age allowed places beyond its length.
            const std::size_t at = std::min(static_cast<std::size_t>(competitor->nPlace - 1), shown.size());
            shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(at), &competitor->text);
        }

        CHistoryRow row;
        row.when = When(day);
        row.strDomain = DOMAIN_NAME;
        row.strKeyword = keyword.strWord;
        row.bGerman = true;
        row.nPageLimit = PAGE_LIMIT;
        int pages = PAGE_LIMIT;
        if (m_bFound)
        {
            const double wave = keyword.amplitude * std::sin(2 * M_PI * day / keyword.period + keyword.phase);
            // Wave plus a daily jitter of up to 2, held to 1..30 so that the domain stays on pages
            // 1 to 3.
            const int overall = std::clamp(static_cast<int>(std::lround(keyword.center + wave)) + Int(-2, 2), 1, 30);
            // Inserted last, so that no competitor can push it away from the place the row
            // reports.
            shown.insert(shown.begin() + (overall - 1), &keyword.own);
            row.strOutcome = "found";
            // Place 14 gives page 2, position 4; place 10 is still page 1, position 10. The
            // subtraction before dividing is what keeps the last result on its page.
            row.nPage = (overall - 1) / PER_PAGE + 1;
            row.nPosition = (overall - 1) % PER_PAGE + 1;
            row.nOverall = overall;
            row.strLink = keyword.own.strLink;
            // The answer ends with the page of the hit, so a found answer has 1 to 3 pages where
            // the other scenario has 25. This makes the difference in file size between the two.
            pages = row.nPage;
        }
        else
        {
            row.strOutcome = "not_found";
        }
        for (int page = 1; page <= pages; ++page)
        {
            CStoredPage stored;
            stored.nPage = page;
            if (page == 1)
            {
                if (Chance(0.7))
                    stored.features.push_back("adsTop");
                if (Chance(0.6))
                    stored.features.push_back("peopleAlsoAsk");
                if (Chance(0.2))
                    stored.features.push_back("featuredSnippet");
            }
            else if (Chance(0.15))
            {
                stored.features.push_back("adsBottom");
            }
            for (int n = 0; n < PER_PAGE; ++n)
            {
                // The first result of page 3 has the overall place 2 * 10 + 0 + 1 = 21. The
                // largest index used is 249, and shown has at least 250 entries.
                const int overall = (page - 1) * PER_PAGE + n + 1;
                const CText& text = *shown[static_cast<std::size_t>(overall - 1)];
                stored.results.push_back(CStoredResult{n + 1, overall, text.strHost, text.strLink, text.strTitle});
            }
            row.pages.push_back(std::move(stored));
        }
        return row;
    }

    bool m_bFound;
    std::mt19937 m_random;
    std::vector<CKeywordState> m_keywords;
    int m_nDay = 0;
};

// The file as SQLite sees it, for what the store does not tell.
class CRawFile
{
public:
    // Opens without SQLITE_OPEN_CREATE, so a wrong path ends the program instead of leaving an
    // empty database to be measured.
    explicit CRawFile(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &m_pDb, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            Fail("open " + path);
    }
    ~CRawFile() { sqlite3_close(m_pDb); }
    CRawFile(const CRawFile&) = delete;
    CRawFile& operator=(const CRawFile&) = delete;

    void Exec(const std::string& sql)
    {
        if (sqlite3_exec(m_pDb, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            Fail(sql);
    }
    // The first column of the first row, or -1 when there is no row. SQLite turns a NULL, such as
    // a SUM over no rows, into 0.
    std::int64_t Number(const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_pDb, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            Fail(sql);
        const std::int64_t value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        return value;
    }
    // Writes a compacted copy and leaves the source as it is. SQLite refuses a target that exists
    // and isn't empty, so each call needs a new path. Binding the path saves quoting it inside the
    // SQL.
    void VacuumInto(const std::string& path)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_pDb, "VACUUM INTO ?1", -1, &stmt, nullptr) != SQLITE_OK)
            Fail("vacuum");
        sqlite3_bind_text(stmt, 1, path.c_str(), -1, SQLITE_TRANSIENT);
        const int step = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (step != SQLITE_DONE)
            Fail("vacuum into " + path);
    }
    // Bytes per table and index, largest first; empty when this SQLite has
    // no dbstat table.
    std::vector<std::pair<std::string, std::int64_t>> TableSizes()
    {
        std::vector<std::pair<std::string, std::int64_t>> sizes;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_pDb, "SELECT name, SUM(pgsize) FROM dbstat GROUP BY name ORDER BY 2 DESC", -1, &stmt,
                               nullptr) != SQLITE_OK)
            return sizes;
        // The name is copied into the string at once, as SQLite's pointer is valid only until the
        // next step.
        while (sqlite3_step(stmt) == SQLITE_ROW)
            sizes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                               sqlite3_column_int64(stmt, 1));
        sqlite3_finalize(stmt);
        return sizes;
    }

private:
    // SQLite mostly gives a handle even when opening fails, and the message is read from it; a
    // null handle means it had no memory for one.
    [[noreturn]] void Fail(const std::string& what)
    {
        std::fprintf(stderr, "history_bench: %s: %s\n", what.c_str(), m_pDb ? sqlite3_errmsg(m_pDb) : "no memory");
        std::exit(1);
    }

    sqlite3* m_pDb = nullptr;
};

// Ends the program from any depth. std::exit doesn't unwind the callers, and main's removal of the
// temporary directory isn't reached, so the files of a failed run stay for a look.
[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "history_bench: %s\n", what.c_str());
    std::exit(1);
}

// A failed step would make the figures after it meaningless, so this and AddDay end the program
// instead of returning an error.
void OpenStore(CHistoryStore& store)
{
    std::string error;
    if (!store.Open(error))
        Fail("open " + store.Path() + ": " + error);
}

void AddDay(CHistoryStore& store, const std::vector<CHistoryRow>& rows)
{
    std::string error;
    if (!store.Add(rows, error))
        Fail("add: " + error);
}

std::string Fixed(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double MB(std::uintmax_t bytes)
{
    // Decimal megabytes, 10^6 bytes, as the summary's heading says.
    return static_cast<double>(bytes) / 1e6;
}

// The file with its WAL, as another program would copy it.
std::uintmax_t FileBytes(const std::string& path)
{
    std::error_code ec;
    std::uintmax_t bytes = std::filesystem::file_size(path, ec);
    // A missing WAL is no error here: ec is set and nothing is added.
    const std::uintmax_t wal = std::filesystem::file_size(path + "-wal", ec);
    if (!ec)
        bytes += wal;
    return bytes;
}

// Milliseconds from the start of the history window's constructor.
struct CWindowFigures
{
    // Empty until MeasureWindow has run, so the summary can tell "not measured" from a time of 0.
    std::optional<double> built, shown, painted; // medians
    std::optional<double> first;                 // painted, first opening
};

// One generated history with all its figures. Measure writes the file and the plain figures,
// MeasureWindow and MeasureChart later open the same file by strPath, and main prints the lot at
// the end.
struct CScenario
{
    std::string strName;
    bool bFound = false;
    std::string strPath;
    // Figures, in MB and milliseconds.
    double fileMB = 0, vacuumMB = 0;
    std::int64_t answers = 0, pages = 0, organic = 0, texts = 0;
    double add = 0, openRows = 0, rowsWithPages = 0, competitorColumns = 0, competitorSeries = 0, competitorPlaces = 0;
    double prune = 0, catchUp = 0; // daily, and 30 days at once
    std::size_t keywordRows = 0, keywordResults = 0;
    int prunedPages = 0, catchUpPages = 0;
    // The history window, when measured: on keyword 0, on the whole domain;
    // its chart drawn alone into a bitmap, for the same two.
    CWindowFigures keywordWindow, domainWindow;
    std::optional<double> keywordChart, domainChart;
};

// Works through the steps in a fixed order: write the year, count and size the file, time the
// reading, then time the removal on a copy. The steps build on each other: the reading needs the
// full file, and the removal continues the same result year after its last day.
void Measure(CScenario& scenario, const std::string& dir)
{
    std::printf("== %s: %s\n", scenario.strName.c_str(),
                scenario.bFound ? "the domain found on pages 1 to 3" : "the domain never found, 25 pages an answer");
    scenario.strPath = dir + "/" + scenario.strName + ".sqlite";
    CResultYear year(scenario.bFound, scenario.bFound ? 11 : 7);

    // A year, one Add a day as the program does after a run.
    std::vector<double> adds;
    // This clock covers the whole writing, including making up the data; the figure for Add leaves
    // that out.
    const auto written = Clock::now();
    {
        // The scope ends the writing store before a second connection opens the file for the
        // checkpoint.
        CHistoryStore store(scenario.strPath);
        OpenStore(store);
        std::string error;
        if (!store.SetCompetitors(DOMAIN_NAME, COMPETITORS, error))
            Fail("competitors: " + error);
        for (int day = 0; day < YEAR; ++day)
        {
            const std::vector<CHistoryRow> rows = year.NextDay();
            // Started after NextDay, so that inventing the rows isn't charged to the store.
            const auto start = Clock::now();
            AddDay(store, rows);
            adds.push_back(Ms(Clock::now() - start));
        }
    }
    scenario.add = Median(adds);
    std::printf("written %d days in %.1f s; Add of a day's ten rows: median %.1f ms\n", YEAR,
                Ms(Clock::now() - written) / 1000, scenario.add);

    {
        CRawFile raw(scenario.strPath);
        // Moves the WAL into the main file and cuts it to nothing, so the size that follows
        // doesn't depend on when SQLite last did this by itself.
        raw.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
        scenario.fileMB = MB(FileBytes(scenario.strPath));
        scenario.answers = raw.Number("SELECT COUNT(*) FROM results");
        scenario.pages = raw.Number("SELECT COUNT(*) FROM result_pages");
        // One "place,overall,text" entry per organic result, blank-separated.
        scenario.organic = raw.Number("SELECT SUM(LENGTH(results) - LENGTH(REPLACE(results, ' ', '')) + (results != ''))"
                                      " FROM result_pages");
        scenario.texts = raw.Number("SELECT COUNT(*) FROM result_texts");
        const std::string vacuumed = dir + "/" + scenario.strName + "-vacuumed.sqlite";
        raw.VacuumInto(vacuumed);
        scenario.vacuumMB = MB(std::filesystem::file_size(vacuumed));
        std::printf("file: %.2f MB (WAL folded in), %.2f MB after VACUUM\n", scenario.fileMB, scenario.vacuumMB);
        std::printf("%lld answers, %lld pages, %lld organic rows, %lld distinct texts (%.3f per organic row)\n",
                    static_cast<long long>(scenario.answers), static_cast<long long>(scenario.pages),
                    static_cast<long long>(scenario.organic), static_cast<long long>(scenario.texts),
                    scenario.organic > 0 ? static_cast<double>(scenario.texts) / static_cast<double>(scenario.organic)
                                         : 0.0);
        const double bytes = scenario.fileMB * 1e6;
        std::printf("%.1f bytes per organic row, %.0f bytes per answer, %.1f kB per day\n",
                    scenario.organic > 0 ? bytes / static_cast<double>(scenario.organic) : 0.0,
                    bytes / static_cast<double>(std::max<std::int64_t>(scenario.answers, 1)), bytes / YEAR / 1000);
        // The temporary connection closes at the end of this statement, before the copy is deleted
        // below.
        const auto sizes = CRawFile(vacuumed).TableSizes();
        if (!sizes.empty())
        {
            std::printf("after VACUUM, by table and index:");
            for (const auto& [name, size] : sizes)
                std::printf(" %s %.2f MB;", name.c_str(), MB(static_cast<std::uintmax_t>(size)));
            std::printf("\n");
        }
        std::filesystem::remove(vacuumed);
    }

    // Reading, as the history window and the CSV do.
    scenario.openRows = Median(Repeat(REPETITIONS, [&] {
        // A new store in each repetition, so that opening the file is part of the time. The
        // system's file cache stays warm between them.
        CHistoryStore store(scenario.strPath);
        OpenStore(store);
        if (store.Rows(DOMAIN_NAME).size() != static_cast<std::size_t>(YEAR) * KEYWORDS.size())
            Fail("Rows: not every answer read");
    }));
    CHistoryStore store(scenario.strPath);
    OpenStore(store);
    std::vector<CHistoryRow> rows;
    // Each repetition overwrites rows; the last result is kept as the input of the columns and
    // series below.
    scenario.rowsWithPages = Median(Repeat(REPETITIONS, [&] { rows = store.RowsWithPages(DOMAIN_NAME, KEYWORDS[0]); }));
    scenario.keywordRows = rows.size();
    for (const CHistoryRow& row : rows)
        for (const CStoredPage& page : row.pages)
            scenario.keywordResults += page.results.size();
    const std::vector<std::string> competitors = store.Competitors(DOMAIN_NAME);
    if (competitors.size() != COMPETITORS.size())
        Fail("competitors not stored");
    // What the window does for one keyword: its answers, then the
    // competitors' places read from the file.
    std::vector<CAnswerCompetitors> places;
    scenario.competitorPlaces = Median(Repeat(REPETITIONS, [&] {
        // Reading the answers belongs to the measured time, because the window has to do it before
        // it can ask for the places.
        const std::vector<CHistoryRow> answers = store.Rows(DOMAIN_NAME, KEYWORDS[0]);
        places = CompetitorPlacesOf(store, answers, DOMAIN_NAME, KEYWORDS[0], competitors);
        if (places.size() != answers.size())
            Fail("CompetitorPlacesOf: not one entry per answer");
    }));
    std::vector<CCompetitorColumn> columns;
    scenario.competitorColumns = Median(Repeat(REPETITIONS, [&] { columns = CompetitorColumns(rows, competitors); }));
    // Two ways to the same places, one read through the store and one worked out from full pages,
    // have to agree for the first competitor. A faster but wrong reading thus ends the program
    // instead of giving a good figure. Index 0 exists because the number of competitors was
    // checked above.
    if (CompetitorColumns(places, competitors)[0].places != columns[0].places)
        Fail("CompetitorPlacesOf and CompetitorColumns disagree");
    std::vector<CRankSeries> series;
    scenario.competitorSeries =
        Median(Repeat(REPETITIONS, [&] { series = CompetitorSeriesOf(rows, places, DOMAIN_NAME, competitors); }));
    std::printf("Open + Rows(domain), %zu rows: median %.1f ms\n", YEAR * KEYWORDS.size(), scenario.openRows);
    std::printf("RowsWithPages(domain, \"%s\"), %zu rows, %zu results: median %.1f ms\n", KEYWORDS[0].c_str(),
                scenario.keywordRows, scenario.keywordResults, scenario.rowsWithPages);
    std::printf("Rows(domain, keyword) + CompetitorPlacesOf (the window's reading): median %.1f ms\n",
                scenario.competitorPlaces);
    std::printf("CompetitorColumns over the rows with pages, %zu competitors: median %.2f ms; days seen:", columns.size(),
                scenario.competitorColumns);
    for (const CCompetitorColumn& column : columns)
        std::printf(" %s %td;", column.strName.c_str(),
                    std::count_if(column.places.begin(), column.places.end(), [](int place) { return place > 0; }));
    std::printf("\n");
    std::printf("CompetitorSeriesOf over them (the window's chart), %zu lines: median %.2f ms\n", series.size(),
                scenario.competitorSeries);

    // The removal of old pages on a file of 430 days: once the 30 days past
    // the keeping time, then, as each day's run opens the file, one day.
    const std::string prunePath = dir + "/" + scenario.strName + "-430.sqlite";
    // Removal changes the file, so it runs on a copy: the window and chart measurements open the
    // original later and need the whole year in it.
    std::filesystem::copy_file(scenario.strPath, prunePath);
    CHistoryStore pruned(prunePath);
    OpenStore(pruned);
    // Continues the year at day 365, so that the copy holds days 0 to 429 without a gap.
    for (int day = YEAR; day < PRUNE_FILE_DAYS; ++day)
        AddDay(pruned, year.NextDay());
    const auto prune = [&](int today) {
        std::string error;
        const auto start = Clock::now();
        // With today = 430 the limit is the time of day 30, which leaves days 0 to 29 before it,
        // 30 days of pages.
        const int removed = pruned.PrunePages(CResultYear::When(today) - Days(KEPT_DAYS), error);
        const double ms = Ms(Clock::now() - start);
        if (removed < 0)
            Fail("prune: " + error);
        return std::make_pair(ms, removed);
    };
    std::tie(scenario.catchUp, scenario.catchUpPages) = prune(PRUNE_FILE_DAYS);
    // Adds day 430 after the catch-up. From here on each pass moves the limit by one day and adds
    // one: the first has today = 431 and the limit at day 31, so day 30 goes. The file keeps its
    // size, and the repetitions can be compared.
    AddDay(pruned, year.NextDay());
    std::vector<double> daily;
    for (int n = 1; n <= REPETITIONS; ++n)
    {
        const auto [ms, removed] = prune(PRUNE_FILE_DAYS + n);
        daily.push_back(ms);
        // The count of the last pass stands for all; only the times go into a median.
        scenario.prunedPages = removed;
        AddDay(pruned, year.NextDay());
    }
    scenario.prune = Median(daily);
    std::printf("PrunePages on %d days: the %d days past %d at once, %d pages: %.1f ms; then daily, %d pages: median "
                "%.1f ms\n",
                PRUNE_FILE_DAYS, PRUNE_FILE_DAYS - KEPT_DAYS, KEPT_DAYS, scenario.catchUpPages, scenario.catchUp,
                scenario.prunedPages, scenario.prune);
    // Removing a name that doesn't exist is no error, so it doesn't matter which of SQLite's side
    // files are there.
    std::filesystem::remove(prunePath);
    std::filesystem::remove(prunePath + "-wal");
    std::filesystem::remove(prunePath + "-shm");
}

// Whether the history window can be opened on one keyword.
template <typename Dlg>
constexpr bool TAKES_KEYWORD =
    std::is_constructible_v<Dlg, wxWindow*, const std::string&, const std::string&, bool, const std::string&>;

// A template although it is used with one type: if constexpr drops the call to a constructor that
// doesn't exist only inside a template. So the same benchmark builds with a history window that
// takes a keyword and with one that doesn't. An empty keyword means the whole domain.
template <typename Dlg>
Dlg* NewHistoryWindow(const std::string& path, const std::string& keyword)
{
    if constexpr (TAKES_KEYWORD<Dlg>)
    {
        if (!keyword.empty())
            return new Dlg(nullptr, path, DOMAIN_NAME, true, keyword);
    }
    return new Dlg(nullptr, path, DOMAIN_NAME, true);
}

struct CWindowTimes
{
    double built = 0, shown = 0, painted = 0; // milliseconds from the start
    bool bByUpdate = false;                   // painted within m_chart->Update()
};

// Opens the window and waits for its chart's first paint; closes it after.
CWindowTimes OpenHistoryWindow(const std::string& path, const std::string& keyword)
{
    // The three times share one start and so include each other: shown contains built, and painted
    // contains both.
    CWindowTimes times;
    bool painted = false;
    const auto start = Clock::now();
    CHistoryDlg* dlg = NewHistoryWindow<CHistoryDlg>(path, keyword);
    times.built = Ms(Clock::now() - start);
    // Sees the chart's paint before the chart draws.
    auto* spy = new wxEvtHandler;
    // The flag is set before the chart draws, as the pushed handler comes first. Skip passes the
    // event on; without it the chart would stay blank and its drawing would be missing from the
    // time. The flag is captured by reference, so the handler must be gone before this function
    // returns.
    spy->Bind(wxEVT_PAINT, [&painted](wxPaintEvent& event) {
        painted = true;
        event.Skip();
    });
    dlg->m_chart->PushEventHandler(spy);
    dlg->Show();
    times.shown = Ms(Clock::now() - start);
    // Asks for pending paints to be done now instead of from the event loop. bByUpdate records
    // whether that was enough.
    dlg->m_chart->Update();
    times.bByUpdate = painted;
    // Not yet on screen when Update returned: the paint comes with the
    // first expose.
    if (!painted && !WaitServingGui([&] { return painted; }, std::chrono::seconds(30)))
        Fail("the chart was never painted");
    times.painted = Ms(Clock::now() - start);
    // Deletes the spy too. It has to come before Destroy, because wx expects a window to have no
    // pushed handlers left when it is deleted.
    dlg->m_chart->PopEventHandler(true);
    // Destroy only marks a top-level window; wx deletes it in idle time. The wait below drives
    // that, so that the next opening doesn't share its time with the end of this one.
    dlg->Destroy();
    WaitServingGui(
        [] {
            wxTheApp->ProcessIdle();
            return wxTopLevelWindows.empty();
        },
        std::chrono::seconds(30));
    return times;
}

// On one keyword, or (empty) on all of the domain.
void MeasureWindow(const CScenario& scenario, const std::string& keyword, CWindowFigures& figures)
{
    std::vector<double> built, shown, painted;
    std::string each;
    int byUpdate = 0;
    for (int n = 0; n < WINDOW_REPETITIONS; ++n)
    {
        const CWindowTimes times = OpenHistoryWindow(scenario.strPath, keyword);
        each += (each.empty() ? "" : ", ") + Fixed(times.built, 0) + "/" + Fixed(times.shown, 0) + "/" +
                Fixed(times.painted, 0);
        byUpdate += times.bByUpdate ? 1 : 0;
        // The first opening is also kept apart, as it may pay for things later ones find ready. It
        // still counts in the medians.
        if (n == 0)
            figures.first = times.painted;
        built.push_back(times.built);
        shown.push_back(times.shown);
        painted.push_back(times.painted);
    }
    figures.built = Median(built);
    figures.shown = Median(shown);
    figures.painted = Median(painted);
    // The first of these lines is scripts/bench.sh's.
    std::printf("history window (%s, %s): chart painted %.3f s after the start (constructed %.0f ms, shown %.0f ms; "
                "first of %d: %.3f s)\n",
                scenario.strName.c_str(), keyword.empty() ? "the whole domain" : "one keyword", *figures.painted / 1000,
                *figures.built, *figures.shown, WINDOW_REPETITIONS, *figures.first / 1000);
    std::printf("  each opening, constructed/shown/painted ms: %s; painted within Update() %d of %d\n", each.c_str(),
                byUpdate, WINDOW_REPETITIONS);
}

// The chart alone, drawn as the window draws it into a bitmap of its size:
// on keyword 0 with the competitors, and on every keyword of the domain.
void MeasureChart(CScenario& scenario)
{
    // Reading and building the series happen once, before the clock starts, so the figure is that
    // of drawing alone. The bitmap and graphics context need wx to be running, so main calls this
    // between wxEntryStart and wxEntryCleanup.
    CHistoryStore store(scenario.strPath);
    OpenStore(store);
    const std::vector<std::string> competitors = store.Competitors(DOMAIN_NAME);
    const std::vector<CHistoryRow> answers = store.Rows(DOMAIN_NAME, KEYWORDS[0]);
    const std::vector<CRankSeries> keyword = CompetitorSeriesOf(
        answers, CompetitorPlacesOf(store, answers, DOMAIN_NAME, KEYWORDS[0], competitors), DOMAIN_NAME, competitors);
    const std::vector<CRankSeries> domain = RankSeriesOf(store.Rows(DOMAIN_NAME));
    const wxSize size(650, 300);
    wxBitmap bitmap(size);
    const auto draw = [&](const std::vector<CRankSeries>& series) {
        return Median(Repeat(REPETITIONS, [&] {
            // DC and context are new in each repetition, so their creation counts too. The context
            // is declared after the DC and is destroyed before it, still within the measured time;
            // drawing held back until then is thus included.
            wxMemoryDC dc(bitmap);
            std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
            if (!gc)
                Fail("no graphics context");
            DrawRankChart(*gc, wxRect(size), series, true);
        }));
    };
    scenario.keywordChart = draw(keyword);
    scenario.domainChart = draw(domain);
    std::printf("chart alone (%s), %dx%d: keyword 0 with %zu lines: median %.1f ms; the domain, %zu lines: median "
                "%.1f ms\n",
                scenario.strName.c_str(), size.x, size.y, keyword.size(), *scenario.keywordChart, domain.size(),
                *scenario.domainChart);
}

// Gives wxEntryStart and CallOnInit an application object without a window of its own, so the
// history window is the one top-level window here.
class CBenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

// A line of the summary: a figure of each scenario.
void Line(const char* name, const std::vector<CScenario>& scenarios,
          const std::function<std::string(const CScenario&)>& cell,
          const char* goal = "")
{
    // The widths 52 and 12 are those of the heading main prints, and have to change together with
    // it.
    std::printf("%-52s", name);
    for (const CScenario& scenario : scenarios)
        std::printf(" %12s", cell(scenario).c_str());
    std::printf("  %s\n", goal);
}

} // namespace

int main(int argc, char** argv)
{
    bool window = false, keep = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::string(argv[i]) == "--window")
            window = true;
        else if (std::string(argv[i]) == "--keep")
            keep = true; // the generated files stay, for a look with sqlite3
        else
        {
            std::fprintf(stderr, "usage: history_bench [--window] [--keep]\n");
            return 1;
        }
    }
    // A writable array and not a pointer to a literal, because mkdtemp puts the real name in place
    // of the X's.
    char dirTemplate[] = "/tmp/trevano-history-bench-XXXXXX";
    if (::mkdtemp(dirTemplate) == nullptr)
        Fail("no temporary directory");
    const std::string dir = dirTemplate;

    std::printf("a year of daily runs at 06:30 UTC: %zu keywords, domain %s, page limit %d, %zu competitors; "
                "each day %.0f%% of a keyword's results new, neighbours trading places\n",
                KEYWORDS.size(), DOMAIN_NAME.c_str(), PAGE_LIMIT, COMPETITORS.size(), DAILY_CHURN * 100);
    // The summary's heading and the checks for measured windows use the indexes 0 and 1, so the
    // two entries and their order are fixed. The vector doesn't grow later.
    std::vector<CScenario> scenarios(2);
    scenarios[0].strName = "typical";
    scenarios[0].bFound = true;
    scenarios[1].strName = "worst";
    for (CScenario& scenario : scenarios)
        Measure(scenario, dir);

    int rc = 0;
    // wx is started only after the store's figures are complete, so these need no display. If the
    // display is missing, the exit code becomes 1 but the summary still appears, without the
    // window and chart lines.
    if (window)
    {
        // Must be set before wxEntryStart, which would otherwise look for an application class to
        // create. wx deletes the object during cleanup.
        wxApp::SetInstance(new CBenchApp);
        if (!wxEntryStart(argc, argv))
        {
            std::fprintf(stderr, "history_bench --window needs an X display (tests/support/with-xvfb.sh)\n");
            rc = 1;
        }
        else
        {
            wxTheApp->CallOnInit();
            {
                // The inner scope ends the activator and the loop before wxEntryCleanup.
                wxGUIEventLoop loop;
                wxEventLoopActivator activate(&loop);
                std::printf("== history window, %s\n",
                            TAKES_KEYWORD<CHistoryDlg> ? "opened on keyword 0, then on the domain (all keywords)"
                                                       : "opened on the domain (it takes no keyword)");
                if (TAKES_KEYWORD<CHistoryDlg>)
                    for (CScenario& scenario : scenarios)
                        MeasureWindow(scenario, KEYWORDS[0], scenario.keywordWindow);
                // An empty keyword opens the window on all keywords of the domain, which works
                // with either form of the constructor.
                for (CScenario& scenario : scenarios)
                    MeasureWindow(scenario, std::string(), scenario.domainWindow);
                for (CScenario& scenario : scenarios)
                    MeasureChart(scenario);
            }
            wxEntryCleanup();
        }
    }
    if (keep)
        std::printf("the files are kept in %s\n", dir.c_str());
    else
        std::filesystem::remove_all(dir);

    std::printf("\n== summary (medians of %d; MB = 10^6 bytes)\n", REPETITIONS);
    std::printf("%-52s %12s %12s\n", "", scenarios[0].strName.c_str(), scenarios[1].strName.c_str());
    Line("file size, MB", scenarios, [](const CScenario& s) { return Fixed(s.fileMB, 2); });
    Line("file size after VACUUM, MB", scenarios, [](const CScenario& s) { return Fixed(s.vacuumMB, 2); });
    Line("organic rows", scenarios, [](const CScenario& s) { return std::to_string(s.organic); });
    Line("distinct texts", scenarios, [](const CScenario& s) { return std::to_string(s.texts); });
    Line("bytes per organic row", scenarios, [](const CScenario& s) {
        // fileMB is in 10^6 bytes, so the factor brings it back to bytes; a file without results
        // gives 0 instead of a division by zero.
        return Fixed(s.organic > 0 ? s.fileMB * 1e6 / static_cast<double>(s.organic) : 0, 1);
    });
    Line("Add, one day's ten rows, ms", scenarios, [](const CScenario& s) { return Fixed(s.add, 1); });
    Line("Open + Rows(domain), ms", scenarios, [](const CScenario& s) { return Fixed(s.openRows, 1); });
    Line("RowsWithPages(domain, keyword), ms", scenarios, [](const CScenario& s) { return Fixed(s.rowsWithPages, 1); });
    Line("Rows + CompetitorPlacesOf (keyword), ms", scenarios,
         [](const CScenario& s) { return Fixed(s.competitorPlaces, 1); });
    Line("CompetitorColumns, 5 competitors, ms", scenarios,
         [](const CScenario& s) { return Fixed(s.competitorColumns, 2); });
    Line("CompetitorSeriesOf, 5 competitors, ms", scenarios,
         [](const CScenario& s) { return Fixed(s.competitorSeries, 2); });
    Line("PrunePages, daily (one day of 430), ms", scenarios, [](const CScenario& s) { return Fixed(s.prune, 1); });
    Line("PrunePages, 30 days at once, ms", scenarios, [](const CScenario& s) { return Fixed(s.catchUp, 1); });
    // Prints the block for one of the two windows, which the pointer to member selects. Nothing
    // appears when it wasn't measured: without --window, or on keyword 0 when the window takes no
    // keyword. The first scenario decides for both, as they are measured together.
    const auto windowLines = [&](const char* title, CWindowFigures CScenario::*which, const char* goal) {
        if (!(scenarios[0].*which).painted)
            return;
        const auto ms = [which](std::optional<double> CWindowFigures::*figure) {
            // Captures by value, because the inner lambda is used after the outer call has
            // returned. A missing figure becomes "-".
            return [which, figure](const CScenario& s) {
                const std::optional<double>& value = (s.*which).*figure;
                return value ? Fixed(*value, 0) : std::string("-");
            };
        };
        std::printf("%s\n", title);
        Line("  constructed, ms", scenarios, ms(&CWindowFigures::built));
        Line("  shown, ms", scenarios, ms(&CWindowFigures::shown));
        Line("  chart painted, ms", scenarios, ms(&CWindowFigures::painted), goal);
        Line("  chart painted, first opening, ms", scenarios, ms(&CWindowFigures::first));
    };
    const char* const goal = "goal on worst: <= 300 ms";
    windowLines("history window on keyword 0", &CScenario::keywordWindow, goal);
    // The goal stands on the keyword window if there is one; otherwise the domain window carries
    // it.
    windowLines("history window on the domain, all keywords", &CScenario::domainWindow,
                TAKES_KEYWORD<CHistoryDlg> ? "" : goal);
    // MeasureChart fills both charts in both scenarios, so this one value tells whether any of
    // them were drawn.
    if (scenarios[0].keywordChart)
    {
        const auto ms = [](std::optional<double> CScenario::*figure) {
            return [figure](const CScenario& s) { return s.*figure ? Fixed(*(s.*figure), 1) : std::string("-"); };
        };
        std::printf("the chart alone, drawn into a bitmap\n");
        Line("  keyword 0 with its competitors, ms", scenarios, ms(&CScenario::keywordChart));
        Line("  the domain, all keywords, ms", scenarios, ms(&CScenario::domainChart));
    }
    // 1 when --window found no display, else 0. The figures don't affect it: a missed goal is for
    // the reader to see.
    return rc;
}
