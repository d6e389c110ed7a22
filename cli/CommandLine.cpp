#include "CommandLine.h"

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

#include <wx/cmdline.h>
#include <wx/msgout.h>

#include "GuiCall.h"
#include "GuiWait.h"
#include "DesktopNotification.h"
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
    if (given.empty())
        return store.Competitors(domain);
    if (!store.SetCompetitors(domain, given, error))
        std::fprintf(stderr, "trevano: the competitors could not be saved: %s\n", error.c_str());
    return store.Competitors(domain).empty() ? given : store.Competitors(domain);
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
    if (command.bNotify && !moves.empty())
        SendDesktopNotification(NoticeSummary(moves, german), NoticeBody(moves, german));
}

// The last answer of each row's search before this run, for the notification.
std::optional<CHistoryRow> LastBefore(const CHistoryStore& store, const CRunInput& input, const std::string& keyword)
{
    std::string trimmed = keyword;
    TrimWhiteSpace(trimmed);
    if (!store.IsOpen() || trimmed.empty())
        return std::nullopt;
    return store.Last(input.strDomain, trimmed, MarketOf(input.strMarket, input.bGerman).code,
                      DeviceCode(input.eDevice));
}

int Run(const CCommandLine& command)
{
    int keepDays = DEFAULT_PAGE_RETENTION_DAYS;
    CRunInput input = RunInputOf(command, &keepDays);
    const bool anyKeyword = std::any_of(input.keywords.begin(), input.keywords.end(), [](std::string keyword) {
        TrimWhiteSpace(keyword);
        return !keyword.empty();
    });
    if (input.strDomain.empty() || !anyKeyword)
    {
        std::fprintf(stderr, "trevano: no domain or no keyword (stored settings or --domain and --keyword)\n");
        return EXIT_USAGE;
    }
    input.engineHold = std::make_shared<CEngineHold>();

    const std::vector<std::string> competitors = CompetitorsOf(input.strDomain, Cleaned(command.competitors));
    std::vector<std::optional<CHistoryRow>> before(SLOT_COUNT);
    {
        CHistoryStore store(CHistoryStore::DefaultPath());
        std::string error;
        if (OpenHistory(store, error))
            for (int n = 0; n < SLOT_COUNT; ++n)
                before[static_cast<std::size_t>(n)] = LastBefore(store, input, input.keywords[static_cast<std::size_t>(n)]);
    }
    auto events = std::make_shared<CCollectedRun>();
    auto run = std::make_shared<CSearchRun>(input, events);
    CRunner runner;
    runner.KeepHistory(CHistoryStore::DefaultPath(), TellHistoryWriteError, keepDays);
    if (runner.Start(run, nullptr))
        events->OnRunEnded();
    // The browsers live on this thread: it serves them while it waits.
    WaitServingGui([&] { return events->Ended(); }, RUN_LIMIT);
    runner.Quit();
    const std::vector<CSlotResult> results = events->Results();
    runner.Record(results, input);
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
    if (command.bCsv)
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
    options.strMarket = base.strMarket;
    options.eDevice = base.eDevice;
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
        if (!competitorsOf.count(row.strDomain))
        {
            competitorsOf[row.strDomain] = store.IsOpen() ? store.Competitors(row.strDomain) : std::vector<std::string>{};
            for (const std::string& competitor : competitorsOf[row.strDomain])
                if (std::find(columns.begin(), columns.end(), competitor) == columns.end())
                    columns.push_back(competitor);
        }
    const auto lineOf = [&](const CHistoryRow& row, int page, int position) {
        const std::vector<CCompetitorColumn> places =
            CompetitorColumns(std::vector<CHistoryRow>{row}, competitorsOf[row.strDomain]);
        return command.bCsv ? CsvLine(row, places, columns, command.separator) : Line(row, page, position, places);
    };
    for (std::size_t r = 0; r < list.rows.size(); ++r)
    {
        const CRunInput input = ListRowInput(list.rows[r], options, 0);
        before[r] = LastBefore(store, input, list.rows[r].strKeyword);
        if (command.bResume && before[r] && TellsPlace(*before[r]) && now - before[r]->when <= RESUME_WITHIN)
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
    if (command.bCsv)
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
        runner.Record({result}, input);
        const CHistoryRow row = HistoryRowOf(result, input);
        if (command.bNotify)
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
    std::size_t exported = 0;
    // --market and --device keep the answers of that market and device.
    const auto kept = [&](const CHistoryRow& row) {
        return (!command.market || row.strMarket == *command.market) &&
               (!command.device || row.strDevice == DeviceCode(*command.device));
    };
    const auto only = [&](std::vector<CHistoryRow> rows) {
        rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const CHistoryRow& row) { return !kept(row); }),
                   rows.end());
        return rows;
    };
    std::string csv;
    if (command.pagesOf)
    {
        const std::vector<CHistoryRow> rows = only(store.RowsWithPages(command.domain, command.pagesOf));
        for (const CHistoryRow& row : rows)
            for (const CStoredPage& page : row.pages)
                exported += page.results.size();
        csv = ResultPagesCsv(rows, command.separator);
    }
    else if (command.domain)
    {
        // One domain: a column per competitor.
        if (!command.competitors.empty() && !store.SetCompetitors(*command.domain, Cleaned(command.competitors), error))
            std::fprintf(stderr, "trevano: the competitors could not be saved: %s\n", error.c_str());
        const std::vector<std::string> competitors = store.Competitors(*command.domain);
        // The places come in the rows' order: kept and dropped alike.
        const std::vector<CHistoryRow> all = store.Rows(command.domain);
        const std::vector<CAnswerCompetitors> allPlaces =
            CompetitorPlacesOf(store, command.domain, std::nullopt, competitors);
        std::vector<CHistoryRow> rows;
        std::vector<CAnswerCompetitors> places;
        for (std::size_t r = 0; r < all.size(); ++r)
            if (kept(all[r]))
            {
                rows.push_back(all[r]);
                places.push_back(r < allPlaces.size() ? allPlaces[r] : CAnswerCompetitors{});
            }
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
    if (command.strOutput.empty())
    {
        std::fwrite(csv.data(), 1, csv.size(), stdout);
        return StdoutWritten() ? 0 : EXIT_NO_PAGE;
    }
    std::ofstream file(command.strOutput, std::ios::binary);
    file << csv;
    if (!file.flush())
    {
        std::fprintf(stderr, "trevano: cannot write %s\n", command.strOutput.c_str());
        return EXIT_NO_PAGE;
    }
    return 0;
}
} // namespace

namespace
{
// What the parser would print is collected instead: its reason for a usage
// error becomes the one line that the program prints, and neither its usage
// text nor a message box appears.
class CCollectedMessages : public wxMessageOutput
{
public:
    CCollectedMessages() : m_pPrevious(wxMessageOutput::Set(this)) {}
    ~CCollectedMessages() override { wxMessageOutput::Set(m_pPrevious); }
    CCollectedMessages(const CCollectedMessages&) = delete;
    CCollectedMessages& operator=(const CCollectedMessages&) = delete;

    void Output(const wxString& text) override { m_text += text; }
    // The first reason; the parser stops at the first error anyway.
    std::string FirstLine() const
    {
        const std::string text = m_text.utf8_string();
        return text.substr(0, text.find('\n'));
    }

private:
    wxMessageOutput* m_pPrevious;
    wxString m_text;
};

// "  trevano --run [--domain DOMAIN] [--keyword WORDS]...", wrapped before
// 80 columns.
std::string SynopsisLine(const std::string& mode, bool CCommandLineOption::*shown)
{
    std::string text = "  trevano " + mode;
    std::size_t lineStart = 0;
    for (const CCommandLineOption& option : CommandLineOptions())
    {
        if (!(option.*shown))
            continue;
        std::string item = std::string("[--") + option.longName;
        if (option.valueName != nullptr)
            item += std::string(" ") + option.valueName;
        item += option.bRepeated ? "]..." : "]";
        if (text.size() - lineStart + 1 + item.size() >= 80)
        {
            lineStart = text.size() + 1;
            text += "\n       ";
        }
        text += " " + item;
    }
    return text;
}

// The parser with every option of the table, the synopsis before them and
// the notes after them. argv[0] names the program in its usage line.
class CParser
{
public:
    explicit CParser(const std::vector<std::string>& args)
    {
        m_args.push_back(L"trevano");
        for (const std::string& arg : args)
            m_args.push_back(wxString::FromUTF8(arg).ToStdWstring());
        for (std::wstring& arg : m_args)
            m_argv.push_back(arg.data());
        m_argv.push_back(nullptr);
        m_parser.SetCmdLine(static_cast<int>(m_args.size()), m_argv.data());

        m_parser.AddUsageText("Without options, the main dialog opens.\n" +
                              SynopsisLine("--run", &CCommandLineOption::bRun) + "\n" +
                              SynopsisLine("--export-csv", &CCommandLineOption::bExport) + "\n  trevano --help\n");
        for (const CCommandLineOption& option : CommandLineOptions())
        {
            const wxString help = wxString::FromUTF8(option.help);
            // Values as "--pages=10" or "--pages 10"; "--pages10" is no option.
            if (option.valueName == nullptr)
                m_parser.AddSwitch(option.shortName, option.longName, help);
            else
                m_parser.AddOption(option.shortName, option.longName, help, wxCMD_LINE_VAL_STRING,
                                   wxCMD_LINE_NEEDS_SEPARATOR);
        }
        m_parser.AddUsageText(
            "\n"
            "--run prints one line per keyword: KEYWORD, OUTCOME, PAGE, POSITION, DOMAIN,\n"
            "MARKET, DEVICE and each competitor's overall place, tab-separated (a tab or\n"
            "line break inside a field is written as a space; - for no number), and stores\n"
            "the results and their result pages in the history. With --csv: CSV with a\n"
            "header line. --language, --market and --device hold for that run only; the\n"
            "stored settings stay as they are.\n"
            "\n"
            "--list runs any number of rows, ten at a time, each line printed as --run\n"
            "prints it (--csv: a column per competitor of any of its domains), in the\n"
            "file's order; a bad row is named by its line and skipped.\n"
            "When the search engine asks for a person (consent, \"unusual traffic\"), no\n"
            "browser asks it for anything more: the answers so far are kept, the rows\n"
            "not searched are printed as not_searched, and the exit status is 3.\n"
            "\n"
            "Exit status: 0 done; 1 usage error; 2 no result page could be loaded, standard\n"
            "output could not be written (or the history could not be read for\n"
            "--export-csv); 3 the search engine asked for a person; 4 the history could\n"
            "not store an answer of --run or --list (told once; the lines are printed),\n"
            "or --export-csv found nothing to export.\n"
            "A run needs a display, as every browser does: from a timer, start it as\n"
            "  xvfb-run -a trevano --run\n"
            "History: $XDG_DATA_HOME/trevano/history.sqlite (default ~/.local/share/trevano/);\n"
            "result pages are kept 400 days (KEEP_PAGES_DAYS in [HISTORY] of\n"
            "~/.config/trevano.INI), the results themselves for good.");
    }

    wxCmdLineParser& Parser() { return m_parser; }

private:
    std::vector<std::wstring> m_args;
    std::vector<wxChar*> m_argv;
    wxCmdLineParser m_parser;
};

std::string Lowered(std::string text)
{
    TrimWhiteSpace(text);
    return ToLower(text);
}

// Takes one option, in the order given; false, with a reason, for a value
// that it does not take.
bool Take(const std::string& name, const std::string& value, CCommandLine& command, std::string& error)
{
    if (name == "help")
        command.eMode = CCommandLine::EMode::Help;
    else if (name == "run")
        command.eMode = CCommandLine::EMode::Run;
    else if (name == "export-csv")
        command.eMode = CCommandLine::EMode::ExportCsv;
    else if (name == "csv")
        command.bCsv = true;
    else if (name == "domain")
    {
        // As long as a list's row may hold: no host is longer.
        if (CleanDomain(value).size() > MAX_DOMAIN_BYTES)
        {
            error = "--domain takes at most " + std::to_string(MAX_DOMAIN_BYTES) + " bytes";
            return false;
        }
        command.domain = value;
    }
    else if (name == "keyword")
    {
        if (command.keywords.size() == SLOT_COUNT)
        {
            error = "at most " + std::to_string(SLOT_COUNT) + " keywords";
            return false;
        }
        std::string trimmed = value;
        TrimWhiteSpace(trimmed);
        if (trimmed.size() > MAX_KEYWORD_BYTES)
        {
            error = "--keyword takes at most " + std::to_string(MAX_KEYWORD_BYTES) + " bytes";
            return false;
        }
        command.keywords.push_back(value);
    }
    else if (name == "pages")
    {
        const int pages = value.size() <= 2 ? std::atoi(value.c_str()) : 0;
        if (pages % 5 != 0 || pages < 5 || pages > 25 || std::to_string(pages) != value)
        {
            error = "--pages takes 5, 10, 15, 20 or 25";
            return false;
        }
        command.pages = pages;
    }
    else if (name == "csv-separator")
    {
        if (value.size() != 1 || value[0] == '"' || value[0] == '\r' || value[0] == '\n')
        {
            error = "--csv-separator takes one character other than a quote or a line break";
            return false;
        }
        command.separator = value[0];
    }
    else if (name == "competitor")
    {
        if (CleanCompetitor(value).empty())
        {
            error = "--competitor needs a domain";
            return false;
        }
        if (static_cast<int>(command.competitors.size()) == CHistoryStore::MAX_COMPETITORS)
        {
            error = "at most " + std::to_string(CHistoryStore::MAX_COMPETITORS) + " competitors";
            return false;
        }
        command.competitors.push_back(value);
    }
    else if (name == "pages-of")
        command.pagesOf = value;
    else if (name == "list")
        command.list = value;
    else if (name == "resume")
        command.bResume = true;
    else if (name == "no-notify")
        command.bNotify = false;
    else if (name == "pause")
    {
        double seconds = 0;
        if (!ParsePauseSeconds(value, seconds))
        {
            error = "--pause takes a number of seconds from 0 to 86400";
            return false;
        }
        command.pause = seconds;
    }
    else if (name == "parallel")
    {
        const int loads = value.size() <= 2 ? std::atoi(value.c_str()) : 0;
        if (loads < 1 || loads > SLOT_COUNT || std::to_string(loads) != value)
        {
            error = "--parallel takes a number from 1 to 10";
            return false;
        }
        command.parallel = loads;
    }
    else if (name == "output")
        command.strOutput = value;
    else if (name == "language")
    {
        const std::string language = Lowered(value);
        if (language != "de" && language != "en")
        {
            error = "--language takes de or en";
            return false;
        }
        command.english = language == "en";
    }
    else if (name == "market")
    {
        const CMarket* market = FindMarket(value);
        if (market == nullptr)
        {
            error = "--market takes one of " + MarketCodes();
            return false;
        }
        command.market = market->code;
    }
    else if (name == "device")
    {
        EDevice device = EDevice::Desktop;
        if (!ParseDevice(value, device))
        {
            error = "--device takes desktop or mobile";
            return false;
        }
        command.device = device;
    }
    return true;
}
} // namespace

const std::vector<CCommandLineOption>& CommandLineOptions()
{
    // The man page documents each of them (a test compares it with this table).
    static const std::vector<CCommandLineOption> options = {
        {"h", "help", nullptr, "this text", false, false, false},
        {"", "run", nullptr, "search without the dialog, with hidden browser windows", false, false, false},
        {"", "domain", "DOMAIN", "the domain to look for (--export-csv: only its answers)", true, true, false},
        {"", "keyword", "WORDS", "a keyword (up to 10 times; replaces the stored ones)", true, false, true},
        {"", "pages", "N", "give up after so many pages: 5, 10, 15, 20 or 25", true, false, false},
        {"", "competitor", "DOMAIN", "a competitor, placed too (up to 5 times; kept for later)", true, true,
         true},
        {"", "language", "LANGUAGE", "de or en: the run's language and its default market", true, false, false},
        {"", "market", "CODE", "the market: " + MarketCodes() + " (--export-csv: only its answers)", true, true,
         false},
        {"", "device", "DEVICE", "desktop or mobile: the browsers' kind of device (--export-csv: only its answers)",
         true, true, false},
        {"", "list", "FILE", "run the rows of a CSV file (domain, keyword[, market[, device]])", true, false,
         false},
        {"", "resume", nullptr, "with --list: skip rows answered in the last 12 hours", true, false, false},
        {"", "pause", "SECONDS", "rest between two pages of a browser, varied by half (--list: 3)", true, false,
         false},
        {"", "parallel", "N", "pages loaded at the same time, 1 to 10 (default 10)", true, false, false},
        {"", "no-notify", nullptr, "no desktop notification when places moved", true, false, false},
        {"", "csv", nullptr, "print the results as CSV instead (--run and --list)", true, false, false},
        {"", "export-csv", nullptr, "print the stored history as CSV", false, false, false},
        {"", "pages-of", "KEYWORD", "instead, every stored result of the keyword's pages", false, true, false},
        {"", "output", "FILE", "write the export into that file, not standard output", false, true, false},
        {"", "csv-separator", "C", "the CSV separator, e.g. ';' for German spreadsheets", true, true, false},
    };
    return options;
}

bool ParseCommandLine(const std::vector<std::string>& args, CCommandLine& command, std::string& error)
{
    command = CCommandLine();
    CParser parser(args);
    {
        const CCollectedMessages messages;
        // No option is marked as the help option: --help is read like the
        // others, and only wx's syntax errors end the parse here.
        if (parser.Parser().Parse(false) != 0)
        {
            error = messages.FirstLine();
            if (error.empty())
                error = "the command line cannot be read";
            return false;
        }
    }
    // In the order given: the last mode named wins, and repeated options add up.
    for (const wxCmdLineArg& arg : parser.Parser().GetArguments())
    {
        const std::string value = arg.GetKind() == wxCMD_LINE_OPTION ? arg.GetStrVal().utf8_string() : std::string();
        // wx takes the next word as the value even when it is an option:
        // "--domain --pages 10" would search for the domain "--pages".
        if (arg.GetKind() == wxCMD_LINE_OPTION && value.rfind("--", 0) == 0)
        {
            error = "--" + arg.GetLongName().utf8_string() + " needs a value, not the option " + value;
            return false;
        }
        if (!Take(arg.GetLongName().utf8_string(), value, command, error))
            return false;
    }

    const bool runOptions = command.domain || !command.keywords.empty() || command.pages || command.bCsv ||
                            !command.competitors.empty() || command.english || command.market || command.device ||
                            command.list || command.bResume || command.pause || command.parallel || !command.bNotify;
    if (command.eMode == CCommandLine::EMode::Dialog && (runOptions || command.separator != ',' ||
                                                         !command.strOutput.empty() || command.pagesOf))
    {
        error = "these options go with --run or --export-csv";
        return false;
    }
    const bool runOnly = command.list || command.bResume || command.pause || command.parallel || !command.bNotify;
    if (runOnly && command.eMode != CCommandLine::EMode::Run)
    {
        error = "--list, --resume, --pause, --parallel and --no-notify go with --run";
        return false;
    }
    if (command.bResume && !command.list)
    {
        error = "--resume goes with --list";
        return false;
    }
    if (command.list && (command.domain || !command.keywords.empty() || !command.competitors.empty()))
    {
        error = "--list takes domains and keywords from its file: no --domain, --keyword or --competitor";
        return false;
    }
    if (command.pagesOf && command.eMode != CCommandLine::EMode::ExportCsv)
    {
        error = "--pages-of goes with --export-csv";
        return false;
    }
    if (command.eMode == CCommandLine::EMode::ExportCsv && !command.competitors.empty() && !command.domain)
    {
        error = "--competitor with --export-csv needs --domain";
        return false;
    }
    return true;
}

std::string UsageText()
{
    CParser parser({});
    return parser.Parser().GetUsageString().utf8_string();
}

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
    switch (command.eMode)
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
