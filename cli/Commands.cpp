#include "Commands.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include <unistd.h>

#include "GuiCall.h"
#include "GuiWait.h"
#include "DesktopNotification.h"
#include "DomainMatch.h"
#include "HistoryCsv.h"
#include "KeywordList.h"
#include "ListRun.h"
#include "HistoryStore.h"
#include "RankComparison.h"
#include "RunHistory.h"
#include "RunNotice.h"
#include "RunSettings.h"
#include "Runner.h"
#include "SearchRun.h"
#include "TokenSplitter.h"
#include "UrlText.h"

namespace
{
// A run ends by itself at the latest when every slot has searched its pages.
constexpr std::chrono::hours RUN_LIMIT{2};

// Collects a run's answers on the workers' threads.
class CCollectedRun : public IRunEvents
{
public:
    void OnSlotResult(const CSlotResult& result) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_results.push_back(result);
    }
    void OnProgress(int) override {}
    void OnRunEnded() override { m_bEnded = true; }

    bool Ended() const { return m_bEnded; }
    std::vector<CSlotResult> Results()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<CSlotResult> results = m_results;
        std::sort(results.begin(), results.end(),
                  [](const CSlotResult& a, const CSlotResult& b) { return a.nSlot < b.nSlot; });
        return results;
    }

private:
    std::mutex m_mutex;
    std::vector<CSlotResult> m_results;
    std::atomic<bool> m_bEnded{false};
};

std::string NumberOrDash(int value)
{
    return value > 0 ? std::to_string(value) : std::string("-");
}

// Tabs and line breaks inside a field would split it or its line.
std::string TabField(std::string text)
{
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return text;
}

// Every answer's line holds the same fields in the same order, for scripts:
// KEYWORD, OUTCOME, PAGE, POSITION, DOMAIN, MARKET, DEVICE, then the overall
// place of each competitor of the domain. The page is the result's (for a
// page that failed, the one that did), not the stored row's.
std::string Line(const CHistoryRow& row, int page, int position, const std::vector<CCompetitorColumn>& competitors)
{
    // As the history's CSV writes a row that names none.
    const std::string market = !row.strMarket.empty() ? row.strMarket : row.bGerman ? "de" : "com";
    const std::string device = !row.strDevice.empty() ? row.strDevice : "desktop";
    std::string line = TabField(row.strKeyword) + "\t" + TabField(row.strOutcome) + "\t" + NumberOrDash(page) + "\t" +
                       NumberOrDash(position) + "\t" + TabField(row.strDomain) + "\t" + TabField(market) + "\t" +
                       TabField(device);
    for (const CCompetitorColumn& competitor : competitors)
        line += "\t" + NumberOrDash(competitor.places.empty() ? 0 : competitor.places[0]);
    return line + "\n";
}

// The CSV line of one answer, without the header, its competitors placed in
// the columns of `names` (those of other domains stay empty).
std::string CsvLine(const CHistoryRow& row, const std::vector<CCompetitorColumn>& competitors,
                    const std::vector<std::string>& names, char separator)
{
    std::vector<CCompetitorColumn> columns;
    for (const std::string& name : names)
    {
        CCompetitorColumn column{name, {0}};
        for (const CCompetitorColumn& competitor : competitors)
            if (competitor.strName == name && !competitor.places.empty())
                column.places[0] = competitor.places[0];
        columns.push_back(column);
    }
    const std::string header = HistoryCsv({}, separator, columns);
    return HistoryCsv({row}, separator, columns).substr(header.size());
}

// The exit status of --export-csv when the history holds nothing to export.
constexpr int EXIT_NOTHING_TO_EXPORT = EXIT_HISTORY;

// Whether standard output took everything written to it so far; a script
// reading a full disk's or a closed pipe's output would take it for all.
// Told once.
bool StdoutWritten()
{
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return true;
    const int why = errno;
    static bool told = false;
    if (!told)
        std::fprintf(stderr, "trevano: standard output could not be written: %s\n", std::strerror(why));
    told = true;
    return false;
}

// Set by the history writer's thread when an answer could not be stored.
std::atomic<bool> g_bHistoryFailed{false};

// What the history cannot do is told once per program start: a list of
// thousands of rows would say it for each.
void TellHistoryOnce(const std::string& line)
{
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        std::fprintf(stderr, "trevano: %s\n", line.c_str());
}

// Opens the history, telling on stderr of a damaged file moved aside (each
// program start opens the file several times: the first one tells).
bool OpenHistory(CHistoryStore& store, std::string& error)
{
    std::string aside;
    const bool opened = store.Open(error, &aside);
    if (!aside.empty())
        std::fprintf(stderr, "trevano: %s\n", DamagedFileText(aside).c_str());
    return opened;
}

// What the history writer could not do: a damaged file set aside as it
// happens, anything else once.
void TellHistoryWriteError(const std::string& reason)
{
    // A damaged file set aside: the answer went into a new one.
    if (IsDamagedFileText(reason))
    {
        std::fprintf(stderr, "trevano: %s\n", reason.c_str());
        return;
    }
    // Old pages that stay are no answer lost.
    if (reason.rfind("old result pages could not be removed", 0) != 0)
        g_bHistoryFailed = true;
    TellHistoryOnce("the history could not be saved: " + reason);
}

// The domain's competitors: those given on the command line, stored for it
// from now on, else those stored. Nothing when the history cannot be had.
std::vector<std::string> CompetitorsOf(const std::string& domain, const std::vector<std::string>& given)
{
    CHistoryStore store(CHistoryStore::DefaultPath());
    std::string error;
    if (!OpenHistory(store, error))
    {
        TellHistoryOnce("the history could not be opened: " + error);
        return given;
    }
    // Kept under the domain's one name, as its answers are.
    const std::string stored = UnicodeDomain(domain);
    if (given.empty())
        return store.Competitors(stored);
    if (!store.SetCompetitors(stored, given, error))
        std::fprintf(stderr, "trevano: the competitors could not be saved: %s\n", error.c_str());
    return store.Competitors(stored).empty() ? given : store.Competitors(stored);
}

std::vector<std::string> Cleaned(const std::vector<std::string>& typed)
{
    std::vector<std::string> cleaned;
    for (const std::string& competitor : typed)
        cleaned.push_back(CleanCompetitor(competitor));
    return cleaned;
}

// The one line a run without a user ends with when the engine wants one.
std::string EngineAsksText(EUserPage why)
{
    if (why == EUserPage::Consent)
        return "Google asked for consent to its cookies, and no browser asked it for more. Open Trevano once, "
               "start a search and confirm the page; then run again (--list --resume skips the rows answered).";
    return "Google saw \"unusual traffic\" and asked for proof of a person, and no browser asked it for more. "
           "Open Trevano once, start a search and confirm the page; then run again, with a longer --pause "
           "(--list --resume skips the rows answered).";
}

// One notification for the places that moved, unless turned off; a
// session without a notification service is no error.
void NotifyMoves(const CCommandLine& command, const std::vector<CRankMove>& moves, bool german)
{
    if (command.notify && !moves.empty())
        SendDesktopNotification(NoticeSummary(moves, german), NoticeBody(moves, german));
}


int Run(const CCommandLine& command)
{
    int keepDays = DEFAULT_PAGE_RETENTION_DAYS;
    CRunInput typed = RunInputOf(command, &keepDays);
    typed.engineHold = std::make_shared<CEngineHold>();
    auto events = std::make_shared<CCollectedRun>();
    auto run = std::make_shared<CSearchRun>(std::move(typed), events);
    const CRunInput& input = run->Input();
    const bool anyKeyword = std::any_of(input.keywords.begin(), input.keywords.end(),
                                        [](const std::string& keyword) { return !keyword.empty(); });
    if (input.strDomain.empty() || !anyKeyword)
    {
        std::fprintf(stderr, "trevano: no domain or no keyword (stored settings or --domain and --keyword)\n");
        return EXIT_USAGE;
    }

    const std::vector<std::string> competitors = CompetitorsOf(input.strDomain, Cleaned(command.competitors));
    std::vector<std::optional<CHistoryRow>> before(SLOT_COUNT);
    {
        CHistoryStore store(CHistoryStore::DefaultPath());
        std::string error;
        if (OpenHistory(store, error))
            for (int n = 0; n < SLOT_COUNT; ++n)
                before[static_cast<std::size_t>(n)] = LastAnswerOf(store, input, input.keywords[static_cast<std::size_t>(n)]);
    }
    CRunner runner;
    runner.KeepHistory(CHistoryStore::DefaultPath(), TellHistoryWriteError, keepDays);
    if (runner.Start(run, nullptr))
        events->OnRunEnded();
    // The browsers live on this thread: it serves them while it waits.
    WaitServingGui([&] { return events->Ended(); }, RUN_LIMIT);
    runner.Quit();
    const std::vector<CSlotResult> results = events->Results();
    runner.WaitForWorkers(WORKER_END_TIMEOUT);

    std::vector<CHistoryRow> rows;
    std::vector<std::pair<std::optional<CHistoryRow>, CHistoryRow>> answers;
    for (const CSlotResult& result : results)
    {
        rows.push_back(HistoryRowOf(result, input));
        answers.emplace_back(before[static_cast<std::size_t>(result.nSlot)], rows.back());
    }
    const std::vector<CCompetitorColumn> places = CompetitorColumns(rows, competitors);
    std::string output;
    if (command.csv)
        output = HistoryCsv(rows, command.separator, places);
    else
        for (std::size_t n = 0; n < results.size(); ++n)
        {
            std::vector<CCompetitorColumn> own;
            for (const CCompetitorColumn& column : places)
                own.push_back({column.strName, {column.places[n]}});
            output += Line(rows[n], results[n].nPage, results[n].nPosition, own);
        }
    std::fwrite(output.data(), 1, output.size(), stdout);
    const bool written = StdoutWritten();
    NotifyMoves(command, NotableMoves(answers), input.bGerman);
    if (runner.History() != nullptr)
        runner.History()->Drain(runner.History()->drainTimeout);
    if (!written)
        return EXIT_NO_PAGE;

    if (input.engineHold->IsHeld())
    {
        std::fprintf(stderr, "trevano: %s\n", EngineAsksText(input.engineHold->Why()).c_str());
        return EXIT_ENGINE_ASKS;
    }
    const bool anyPage = std::any_of(results.begin(), results.end(), [](const CSlotResult& result) {
        return result.eOutcome != EOutcome::LoadFailed && result.eOutcome != EOutcome::Offline &&
               result.eOutcome != EOutcome::Failed;
    });
    if (!anyPage)
        return EXIT_NO_PAGE;
    return g_bHistoryFailed ? EXIT_HISTORY : 0;
}

// "  12 of 200 rows, about 4 min left", over the line before.
void ShowProgress(std::size_t done, std::size_t all, std::chrono::seconds left)
{
    const long minutes = static_cast<long>((left.count() + 59) / 60);
    const std::string when = done == all       ? "done"
                             : left.count() < 60 ? "less than a minute left"
                                                 : "about " + std::to_string(minutes) + " min left";
    std::fprintf(stderr, "\rtrevano: %zu of %zu rows, %s\033[K", done, all, when.c_str());
    std::fflush(stderr);
}

int RunList(const CCommandLine& command)
{
    CKeywordList list;
    std::string error;
    if (!ReadKeywordList(*command.list, list, error))
    {
        std::fprintf(stderr, "trevano: %s\n", error.c_str());
        return EXIT_USAGE;
    }
    for (const CListError& bad : list.errors)
        std::fprintf(stderr, "trevano: %s, line %d: %s; skipped\n", command.list->c_str(), bad.nLine,
                     bad.strReason.c_str());

    int keepDays = DEFAULT_PAGE_RETENTION_DAYS;
    const CRunInput base = RunInputOf(command, &keepDays);
    CListRunOptions options;
    options.bGerman = base.bGerman;
    options.strMarket = base.scope.strMarket;
    options.eDevice = base.scope.eDevice;
    options.nPageLimit = base.nPageLimit;
    // A person reads a page before the next: the engine then sees one.
    options.pagePause = command.pause ? PauseOf(*command.pause) : std::chrono::seconds(3);
    options.nParallel = command.parallel.value_or(base.loadGate ? base.loadGate->Capacity() : SLOT_COUNT);

    // What each row's search answered last, for --resume and the notification.
    CHistoryStore store(CHistoryStore::DefaultPath());
    if (!OpenHistory(store, error))
        TellHistoryOnce("the history could not be opened: " + error);
    std::vector<std::optional<CHistoryRow>> before(list.rows.size());
    std::vector<std::size_t> toRun;
    std::vector<std::optional<std::string>> lines(list.rows.size());
    std::map<std::string, std::vector<std::string>> competitorsOf;
    const auto now = std::chrono::system_clock::now();
    // --csv: a column for each competitor of any domain, in the order met.
    std::vector<std::string> columns;
    for (const CListRow& row : list.rows)
        if (const std::string stored = UnicodeDomain(row.strDomain); !competitorsOf.count(stored))
        {
            competitorsOf[stored] = store.IsOpen() ? store.Competitors(stored) : std::vector<std::string>{};
            for (const std::string& competitor : competitorsOf[stored])
                if (std::find(columns.begin(), columns.end(), competitor) == columns.end())
                    columns.push_back(competitor);
        }
    const auto lineOf = [&](const CHistoryRow& row, int page, int position) {
        const std::vector<CCompetitorColumn> places =
            CompetitorColumns(std::vector<CHistoryRow>{row}, competitorsOf[row.strDomain]);
        return command.csv ? CsvLine(row, places, columns, command.separator) : Line(row, page, position, places);
    };
    for (std::size_t r = 0; r < list.rows.size(); ++r)
    {
        const CRunInput input = ListRowInput(list.rows[r], options, 0);
        before[r] = LastAnswerOf(store, input, list.rows[r].strKeyword);
        if (command.resume && before[r] && TellsPlace(*before[r]) && now - before[r]->when <= RESUME_WITHIN)
        {
            CHistoryRow row = *before[r];
            row.pages = store.Pages(row.nId);
            lines[r] = lineOf(row, row.nPage, row.nPosition);
            continue;
        }
        toRun.push_back(r);
    }

    std::vector<CListRow> rows;
    for (std::size_t r : toRun)
        rows.push_back(list.rows[r]);
    CRunner runner;
    runner.KeepHistory(CHistoryStore::DefaultPath(), TellHistoryWriteError, keepDays);
    // Lines go out in the file's order, each as soon as those before it are there.
    std::size_t printed = 0;
    const bool terminal = ::isatty(STDERR_FILENO) != 0;
    if (command.csv)
    {
        std::vector<CCompetitorColumn> header;
        for (const std::string& name : columns)
            header.push_back({name, {}});
        std::fputs(HistoryCsv({}, command.separator, header).c_str(), stdout);
    }
    const auto flush = [&] {
        bool any = false;
        while (printed < lines.size() && lines[printed])
        {
            if (!any && terminal)
                std::fputs("\r\033[K", stderr);
            std::fputs(lines[printed]->c_str(), stdout);
            // Out is out: a long list keeps no line it has written.
            lines[printed] = std::string();
            lines[printed]->shrink_to_fit();
            ++printed;
            any = true;
        }
        // Told at the first failure, while errno still says why.
        if (any)
            StdoutWritten();
    };
    flush();
    // Only the moves worth telling are kept to the end, not the answers.
    std::vector<CRankMove> moves;
    bool anyPage = false;
    options.onAnswer = [&](std::size_t n, const CSlotResult& result, const CRunInput& input) {
        const CHistoryRow row = HistoryRowOf(result, input);
        if (command.notify)
            for (CRankMove& move : NotableMoves({{before[toRun[n]], row}}))
                moves.push_back(std::move(move));
        before[toRun[n]].reset();
        anyPage = anyPage || (result.eOutcome != EOutcome::LoadFailed && result.eOutcome != EOutcome::Offline &&
                              result.eOutcome != EOutcome::Failed);
        lines[toRun[n]] = lineOf(row, result.nPage, result.nPosition);
        flush();
    };
    if (terminal)
        options.onProgress = [&](std::size_t done, std::size_t all, std::chrono::seconds left) {
            ShowProgress(done, all, left);
        };
    const CListRunResult outcome = RunKeywordList(runner, rows, options);
    runner.Quit();
    runner.WaitForWorkers(WORKER_END_TIMEOUT);
    // The rows not searched, named as such in their place.
    for (std::size_t n = 0; n < rows.size(); ++n)
        if (!outcome.answered[n])
        {
            CSlotResult unsearched;
            unsearched.strKeyword = rows[n].strKeyword;
            unsearched.when = std::chrono::system_clock::now();
            CHistoryRow row = HistoryRowOf(unsearched, ListRowInput(rows[n], options, 0));
            row.strOutcome = "not_searched";
            lines[toRun[n]] = lineOf(row, 0, 0);
        }
    flush();
    if (terminal)
        std::fputs("\r\033[K", stderr);
    NotifyMoves(command, moves, options.bGerman);
    if (runner.History() != nullptr)
        runner.History()->Drain(runner.History()->drainTimeout);
    if (!StdoutWritten())
        return EXIT_NO_PAGE;

    if (outcome.eHeld != EUserPage::None)
    {
        std::fprintf(stderr, "trevano: %s\n", EngineAsksText(outcome.eHeld).c_str());
        return EXIT_ENGINE_ASKS;
    }
    if (!anyPage && !rows.empty())
        return EXIT_NO_PAGE;
    return g_bHistoryFailed ? EXIT_HISTORY : 0;
}

int ExportCsv(const CCommandLine& command)
{
    CHistoryStore store(CHistoryStore::DefaultPath());
    std::string error, aside;
    if (!store.Open(error, &aside))
    {
        std::fprintf(stderr, "trevano: the history could not be read: %s\n", error.c_str());
        return EXIT_NO_PAGE;
    }
    // What was in a damaged file is in the file moved aside, not in the new
    // empty one: an empty export would look like a history without answers.
    if (!aside.empty())
    {
        std::fprintf(stderr, "trevano: the history could not be read: %s\n", DamagedFileText(aside).c_str());
        return EXIT_NO_PAGE;
    }
    // One name a site, in the file and in what was asked for.
    MergeDomainForms(store);
    const std::optional<std::string> domain =
        command.domain ? std::optional<std::string>(UnicodeDomain(*command.domain)) : std::nullopt;
    std::size_t exported = 0;
    // --market and --device keep the answers of that market and device.
    const auto kept = [&](const CHistoryRow& row) {
        return (!command.market || row.strMarket == *command.market) &&
               (!command.device || row.strDevice == DeviceCode(*command.device));
    };
    const auto only = [&](std::vector<CHistoryRow> rows) {
        KeepRows(rows, kept);
        return rows;
    };
    std::string csv;
    if (command.pagesOf)
    {
        const std::vector<CHistoryRow> rows = only(store.RowsWithPages(domain, command.pagesOf));
        for (const CHistoryRow& row : rows)
            for (const CStoredPage& page : row.pages)
                exported += page.results.size();
        // Whose each result is, against each row's domain's competitors.
        std::map<std::string, ResultOwner> owners;
        csv = ResultPagesCsv(rows, command.separator, [&](const CHistoryRow& row, const CStoredResult& result) {
            auto owner = owners.find(row.strDomain);
            if (owner == owners.end())
                owner = owners.emplace(row.strDomain, ResultOwnerOf(store.Competitors(row.strDomain))).first;
            return owner->second(row, result);
        });
    }
    else if (domain)
    {
        // One domain: a column per competitor.
        if (!command.competitors.empty() && !store.SetCompetitors(*domain, Cleaned(command.competitors), error))
            std::fprintf(stderr, "trevano: the competitors could not be saved: %s\n", error.c_str());
        const std::vector<std::string> competitors = store.Competitors(*domain);
        std::vector<CHistoryRow> rows = store.Rows(domain);
        std::vector<CAnswerCompetitors> places = CompetitorPlacesOf(store, rows, domain, std::nullopt, competitors);
        KeepRows(rows, places, kept);
        exported = rows.size();
        csv = HistoryCsv(rows, command.separator, CompetitorColumns(places, competitors));
    }
    else
    {
        const std::vector<CHistoryRow> rows = only(store.Rows());
        exported = rows.size();
        csv = HistoryCsv(rows, command.separator);
    }
    if (!store.ReadError().empty())
    {
        std::fprintf(stderr, "trevano: the history could not be read: %s\n", store.ReadError().c_str());
        return EXIT_NO_PAGE;
    }
    if (exported == 0)
    {
        std::fprintf(stderr, "trevano: the history holds nothing to export\n");
        return EXIT_NOTHING_TO_EXPORT;
    }
    if (command.output.empty())
    {
        std::fwrite(csv.data(), 1, csv.size(), stdout);
        return StdoutWritten() ? 0 : EXIT_NO_PAGE;
    }
    std::ofstream file(command.output, std::ios::binary);
    file << csv;
    if (!file.flush())
    {
        std::fprintf(stderr, "trevano: cannot write %s\n", command.output.c_str());
        return EXIT_NO_PAGE;
    }
    return 0;
}
} // namespace

CRunInput RunInputOf(const CCommandLine& command, int* pageRetentionDays)
{
    CRunSettings settings = CRunSettings::Load();
    if (pageRetentionDays != nullptr)
        *pageRetentionDays = settings.nPageRetentionDays;
    // What the stored settings held out of range is said, unless an option
    // gives the value for this run.
    const std::pair<const char*, bool> given[] = {{"NUMPAGES=", command.pages.has_value()},
                                                  {"MARKET=", command.market.has_value()},
                                                  {"DEVICE=", command.device.has_value()},
                                                  {"PAUSE=", command.pause.has_value()},
                                                  {"PARALLEL=", command.parallel.has_value()}};
    for (const std::string& note : settings.notes)
    {
        const bool overridden = std::any_of(std::begin(given), std::end(given), [&](const auto& option) {
            return option.second && note.rfind(option.first, 0) == 0;
        });
        if (!overridden)
            std::fprintf(stderr, "trevano: %s\n", note.c_str());
    }
    if (command.domain)
        settings.strDomain = *command.domain;
    if (command.pages)
        settings.nPageItem = ItemOfPageLimit(*command.pages);
    if (!command.keywords.empty())
    {
        settings.keywords.fill(std::string());
        for (std::size_t n = 0; n < command.keywords.size(); ++n)
            settings.keywords[n] = command.keywords[n];
    }
    if (command.english)
        settings.bEnglish = *command.english;
    if (command.market)
        settings.strMarket = *command.market;
    if (command.device)
        settings.eDevice = *command.device;
    CRunInput input = settings.RunInput();
    input.bInteractive = false;
    if (command.pause)
        input.pagePause = PauseOf(*command.pause);
    if (command.parallel)
        input.loadGate = *command.parallel < SLOT_COUNT ? std::make_shared<CLoadGate>(*command.parallel) : nullptr;
    return input;
}

int RunCommandLine(const CCommandLine& command)
{
    switch (command.mode)
    {
    case CCommandLine::EMode::Help:
        std::fputs(UsageText().c_str(), stdout);
        return StdoutWritten() ? 0 : EXIT_NO_PAGE;
    case CCommandLine::EMode::Run:
        return command.list ? RunList(command) : Run(command);
    case CCommandLine::EMode::ExportCsv:
        return ExportCsv(command);
    case CCommandLine::EMode::Dialog:
        break;
    }
    return 0;
}
