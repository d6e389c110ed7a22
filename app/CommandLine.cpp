/*
 * Runs the program from its arguments alone. ParseCommandLine turns them into a CCommandLine, and
 * RunCommandLine hands that to the help text, a search run or a CSV export. A run merges the
 * stored settings with the options, starts the search through a CRunner and serves the GUI on its
 * own thread while worker threads fill a shared, locked collector. Once the run has ended or its
 * time limit has passed, the answers are sorted by slot, recorded in the history and printed.
 * Output goes to stdout and messages to stderr, so a script can pipe the results without the
 * messages.
 */
#include "CommandLine.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>

#include "GuiCall.h"
#include "GuiWait.h"
#include "HistoryCsv.h"
#include "HistoryStore.h"
#include "RankComparison.h"
#include "RunHistory.h"
#include "RunSettings.h"
#include "Runner.h"
#include "SearchRun.h"
#include "TokenSplitter.h"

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
        // Several workers may report at once, and Run may read the list while a late worker still
        // adds to it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_results.push_back(result);
    }
    void OnProgress(int) override {}
    void OnRunEnded() override { m_bEnded = true; }

    // Polled by the waiting thread while a worker may set the flag, hence the atomic instead of
    // the mutex.
    bool Ended() const { return m_bEnded; }
    // Hands out a sorted copy, so the caller can go on without the lock. Slots report in the order
    // they finish; sorting by slot number brings the output back into keyword order.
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

// Takes the argument after args[i] and leaves i on it, so that the caller's ++i goes on with the
// next option. For "--domain a.de --run", i moves from 0 to 1 here and the loop continues at 2. An
// option that stands last has no value and fails.
bool Value(const std::vector<std::string>& args, std::size_t& i, std::string& value, std::string& error)
{
    if (i + 1 >= args.size())
    {
        error = args[i] + " needs a value";
        return false;
    }
    value = args[++i];
    return true;
}

// The run's input: the stored settings, with what the command line says.
CRunInput Input(const CCommandLine& command)
{
    CRunSettings settings = CRunSettings::Load();
    if (command.domain)
        settings.strDomain = *command.domain;
    if (command.pages)
        settings.nPageItem = ItemOfPageLimit(*command.pages);
    if (!command.keywords.empty())
    {
        // Keywords from the command line replace the stored ones as a whole. Without this fill,
        // two --keyword options would set slots 0 and 1 and leave stored keywords in the later
        // slots. The index below relies on ParseCommandLine's limit of SLOT_COUNT keywords.
        settings.keywords.fill(std::string());
        for (std::size_t n = 0; n < command.keywords.size(); ++n)
            settings.keywords[n] = command.keywords[n];
    }
    CRunInput input = settings.RunInput();
    // Set after RunInput, so that it holds whatever that call put there: no dialog accompanies a
    // command-line run.
    input.bInteractive = false;
    return input;
}

// Zero and negative numbers stand for "no such place" and print as "-", which keeps the number of
// tab-separated fields constant.
std::string NumberOrDash(int value)
{
    return value > 0 ? std::to_string(value) : std::string("-");
}

// "found", page, position, as a line: KEYWORD<TAB>OUTCOME<TAB>PAGE<TAB>POSITION,
// then each competitor's overall place.
std::string Line(const CSlotResult& result, const std::vector<CCompetitorColumn>& competitors, std::size_t n)
{
    // n is the result's index in the printed list, not its slot number: competitor.places runs
    // parallel to the rows built in Run.
    std::string line = result.strKeyword + "\t" + HistoryOutcomeName(result.eOutcome) + "\t" +
                       NumberOrDash(result.nPage) + "\t" + NumberOrDash(result.nPosition);
    for (const CCompetitorColumn& competitor : competitors)
        line += "\t" + NumberOrDash(competitor.places[n]);
    return line + "\n";
}

// The domain's competitors: those given on the command line, stored for it
// from now on, else those stored. Nothing when the history cannot be had.
std::vector<std::string> CompetitorsOf(const std::string& domain, const std::vector<std::string>& given)
{
    CHistoryStore store(CHistoryStore::DefaultPath());
    std::string error;
    // Trouble with the history does not stop a run: the competitors just typed still get their
    // columns.
    if (!store.Open(error))
    {
        std::fprintf(stderr, "trevano: the history could not be opened: %s\n", error.c_str());
        return given;
    }
    if (given.empty())
        return store.Competitors(domain);
    if (!store.SetCompetitors(domain, given, error))
        std::fprintf(stderr, "trevano: the competitors could not be saved: %s\n", error.c_str());
    // Reads the list back, so the columns follow what the store now holds. The typed list steps in
    // when the store returns none.
    return store.Competitors(domain).empty() ? given : store.Competitors(domain);
}

// Keeps order and count. ParseCommandLine has already refused a competitor that is empty once
// cleaned, so no blank entries arise here.
std::vector<std::string> Cleaned(const std::vector<std::string>& typed)
{
    std::vector<std::string> cleaned;
    for (const std::string& competitor : typed)
        cleaned.push_back(CleanCompetitor(competitor));
    return cleaned;
}

// Searches, records and prints, and returns the exit code. The input is checked before the history
// is opened or a runner exists, so a usage error leaves both untouched.
int Run(const CCommandLine& command)
{
    const CRunInput input = Input(command);
    // The lambda takes its keyword by value because TrimWhiteSpace changes its argument in place
    // and input is const. A keyword of nothing but blanks counts as none.
    const bool anyKeyword = std::any_of(input.keywords.begin(), input.keywords.end(), [](std::string keyword) {
        TrimWhiteSpace(keyword);
        return !keyword.empty();
    });
    if (input.strDomain.empty() || !anyKeyword)
    {
        std::fprintf(stderr, "trevano: no domain or no keyword (stored settings or --domain and --keyword)\n");
        return EXIT_USAGE;
    }

    const std::vector<std::string> competitors = CompetitorsOf(input.strDomain, Cleaned(command.competitors));
    auto events = std::make_shared<CCollectedRun>();
    auto run = std::make_shared<CSearchRun>(input, events);
    CRunner runner;
    runner.KeepHistory(CHistoryStore::DefaultPath(), [](const std::string& reason) {
        std::fprintf(stderr, "trevano: the history could not be saved: %s\n", reason.c_str());
    });
    // When Start returns true, the run is marked as ended right here. Otherwise the wait below
    // goes on until a worker reports the end or RUN_LIMIT passes.
    if (runner.Start(run, nullptr))
        events->OnRunEnded();
    // The browsers live on this thread: it serves them while it waits.
    WaitServingGui([&] { return events->Ended(); }, RUN_LIMIT);
    // Also reached when the limit passed first. The results then hold just the slots that have
    // answered, and the output has fewer lines than there are keywords.
    runner.Quit();
    const std::vector<CSlotResult> results = events->Results();
    runner.Record(results, input);
    runner.WaitForWorkers(WORKER_END_TIMEOUT);

    // One row per result in the same order, so index n means the same answer in results, rows and
    // each column of places.
    std::vector<CHistoryRow> rows;
    for (const CSlotResult& result : results)
        rows.push_back(HistoryRowOf(result, input));
    const std::vector<CCompetitorColumn> places = CompetitorColumns(rows, competitors);
    std::string output;
    if (command.bCsv)
        output = HistoryCsv(rows, command.separator, places);
    else
        for (std::size_t n = 0; n < results.size(); ++n)
            output += Line(results[n], places, n);
    std::fwrite(output.data(), 1, output.size(), stdout);
    std::fflush(stdout);

    // One slot that got a page is enough for exit code 0: a run with nine slots offline and one
    // "not found" succeeds. An empty result list gives EXIT_NO_PAGE, since any_of is false for it.
    const bool anyPage = std::any_of(results.begin(), results.end(), [](const CSlotResult& result) {
        return result.eOutcome != EOutcome::LoadFailed && result.eOutcome != EOutcome::Offline &&
               result.eOutcome != EOutcome::Failed;
    });
    return anyPage ? 0 : EXIT_NO_PAGE;
}

// Prints one of three tables: the result pages of a keyword, one domain with competitor columns,
// or the whole history. --pages-of is tested first, and a domain given with it is passed on to the
// query.
int ExportCsv(const CCommandLine& command)
{
    CHistoryStore store(CHistoryStore::DefaultPath());
    std::string error;
    if (!store.Open(error))
    {
        std::fprintf(stderr, "trevano: %s\n", error.c_str());
        return EXIT_NO_PAGE;
    }
    std::string csv;
    if (command.pagesOf)
    {
        csv = ResultPagesCsv(store.RowsWithPages(command.domain, command.pagesOf), command.separator);
    }
    else if (command.domain)
    {
        // One domain: a column per competitor.
        if (!command.competitors.empty() && !store.SetCompetitors(*command.domain, Cleaned(command.competitors), error))
            std::fprintf(stderr, "trevano: the competitors could not be saved: %s\n", error.c_str());
        // Taken from the store and not from the command line, so an export without --competitor
        // shows the columns stored earlier.
        const std::vector<std::string> competitors = store.Competitors(*command.domain);
        const std::vector<CCompetitorColumn> columns =
            CompetitorColumns(CompetitorPlacesOf(store, command.domain, std::nullopt, competitors), competitors);
        csv = HistoryCsv(store.Rows(command.domain), command.separator, columns);
    }
    else
    {
        // No competitor columns here: competitors are stored per domain, and ParseCommandLine
        // refuses --competitor in an export without --domain.
        csv = HistoryCsv(store.Rows(), command.separator);
    }
    if (command.strOutput.empty())
    {
        std::fwrite(csv.data(), 1, csv.size(), stdout);
        return 0;
    }
    // Binary mode writes the line ends exactly as HistoryCsv made them.
    std::ofstream file(command.strOutput, std::ios::binary);
    file << csv;
    // One check for everything: a failed open leaves the stream in its failed state, and flush
    // brings a write error such as a full disk to light before the exit code is chosen.
    if (!file.flush())
    {
        std::fprintf(stderr, "trevano: cannot write %s\n", command.strOutput.c_str());
        return EXIT_NO_PAGE;
    }
    return 0;
}
} // namespace

// Reads the options in one pass and checks their combinations afterwards, so their order does not
// matter: "--domain a.de --run" equals "--run --domain a.de". When a mode or a single-valued
// option is repeated, the last one counts. On false, command may be partly filled and error holds
// the reason.
bool ParseCommandLine(const std::vector<std::string>& args, CCommandLine& command, std::string& error)
{
    command = CCommandLine();
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        std::string value;
        if (arg == "--help" || arg == "-h")
            command.eMode = CCommandLine::EMode::Help;
        else if (arg == "--run")
            command.eMode = CCommandLine::EMode::Run;
        else if (arg == "--export-csv")
            command.eMode = CCommandLine::EMode::ExportCsv;
        else if (arg == "--csv")
            command.bCsv = true;
        else if (arg == "--domain")
        {
            if (!Value(args, i, value, error))
                return false;
            command.domain = value;
        }
        else if (arg == "--keyword")
        {
            if (!Value(args, i, value, error))
                return false;
            // Tested before adding, so exactly SLOT_COUNT keywords pass and the next one is
            // refused.
            if (command.keywords.size() == SLOT_COUNT)
            {
                error = "at most " + std::to_string(SLOT_COUNT) + " keywords";
                return false;
            }
            command.keywords.push_back(value);
        }
        else if (arg == "--pages")
        {
            if (!Value(args, i, value, error))
                return false;
            // Longer texts become 0 without atoi, which keeps huge numbers away from it. "5x"
            // gives 5, but to_string(5) is not "5x", so it is refused, as is "05". 0 passes the
            // test for multiples of 5 and fails the lower bound.
            const int pages = value.size() <= 2 ? std::atoi(value.c_str()) : 0;
            if (pages % 5 != 0 || pages < 5 || pages > 25 || std::to_string(pages) != value)
            {
                error = "--pages takes 5, 10, 15, 20 or 25";
                return false;
            }
            command.pages = pages;
        }
        else if (arg == "--csv-separator")
        {
            if (!Value(args, i, value, error))
                return false;
            // One byte, so a character that takes several bytes in UTF-8 is refused too. A quote
            // or a line break already has a meaning in CSV and could not be told from a separator.
            if (value.size() != 1 || value[0] == '"' || value[0] == '\r' || value[0] == '\n')
            {
                error = "--csv-separator takes one character other than a quote or a line break";
                return false;
            }
            command.separator = value[0];
        }
        else if (arg == "--competitor")
        {
            if (!Value(args, i, value, error))
                return false;
            // The cleaned form is just tested here. The text is kept as typed, and Cleaned
            // converts it when the mode runs.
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
        else if (arg == "--pages-of")
        {
            if (!Value(args, i, value, error))
                return false;
            command.pagesOf = value;
        }
        else if (arg == "--output")
        {
            if (!Value(args, i, command.strOutput, error))
                return false;
        }
        else
        {
            error = "unknown option " + arg;
            return false;
        }
    }
    // Options that mean nothing to the dialog. Without this check, a forgotten --run would open
    // the dialog and silently drop them.
    const bool runOptions = command.domain || !command.keywords.empty() || command.pages || command.bCsv ||
                            !command.competitors.empty();
    if (command.eMode == CCommandLine::EMode::Dialog && (runOptions || command.separator != ',' ||
                                                         !command.strOutput.empty() || command.pagesOf))
    {
        error = "these options go with --run or --export-csv";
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
    // The limits and exit codes are typed out in this text. A change to SLOT_COUNT,
    // MAX_COMPETITORS, the page check or the EXIT_ constants has to be repeated here.
    return "Usage: trevano [OPTION]...\n"
           "Without options, the main dialog opens.\n"
           "\n"
           "  --run                 search without the dialog, with hidden browser windows, using\n"
           "                        the stored settings and these options; prints one line per\n"
           "                        keyword: KEYWORD, OUTCOME, PAGE, POSITION and each competitor's\n"
           "                        overall place (tab-separated), and stores the results and\n"
           "                        their result pages in the history\n"
           "    --domain DOMAIN     the domain to look for\n"
           "    --keyword WORDS     a keyword (up to 10 times; replaces the stored keywords)\n"
           "    --pages N           give up after N pages: 5, 10, 15, 20 or 25\n"
           "    --competitor DOMAIN a competitor whose place is printed after each result (up to 5\n"
           "                        times; stored for the domain and used by later runs)\n"
           "    --csv               print the results as CSV instead\n"
           "  --export-csv          print the stored history as CSV (--domain DOMAIN: one domain;\n"
           "                        --output FILE: into a file); with --domain a column per\n"
           "                        competitor\n"
           "    --pages-of KEYWORD  instead, every stored result of the keyword's result pages\n"
           "  --csv-separator C     the CSV field separator, e.g. ';' for spreadsheets set to German\n"
           "  --help                this text\n"
           "\n"
           "Exit status: 0 done; 1 usage error; 2 no result page could be loaded (or the history\n"
           "could not be read for --export-csv).\n"
           "A run needs a display, as every browser does: from a timer, start it as\n"
           "  xvfb-run -a trevano --run\n"
           "History: $XDG_DATA_HOME/trevano/history.sqlite (default ~/.local/share/trevano/);\n"
           "result pages are kept 400 days (KEEP_PAGES_DAYS in [HISTORY] of ~/.config/trevano.INI),\n"
           "the results themselves for good.\n";
}

int RunCommandLine(const CCommandLine& command)
{
    switch (command.eMode)
    {
    case CCommandLine::EMode::Help:
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    case CCommandLine::EMode::Run:
        return Run(command);
    case CCommandLine::EMode::ExportCsv:
        return ExportCsv(command);
    // Listed without a default case, so the switch names every mode and a new one stands out as
    // unhandled.
    case CCommandLine::EMode::Dialog:
        break;
    }
    return 0;
}
