/*
 * Turns the program's arguments into a CCommandLine, or into one line that tells why they are
 * refused. One table of options feeds the wx parser, the synopsis and the help text.
 * ParseCommandLine lets wx check the syntax first, then hands each argument in its order to Take,
 * which checks the value and stores it, and last checks which options may stand together. The help
 * text comes from the same parser class, built without arguments.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <wx/cmdline.h>
#include <wx/msgout.h>

#include "KeywordList.h"
#include "Market.h"
#include "RankComparison.h"
#include "RunSettings.h"
#include "TokenSplitter.h"
#include "UrlText.h"

namespace
{
// What the parser would print is collected instead: its reason for a usage
// error becomes the one line that the program prints, and neither its usage
// text nor a message box appears.
class CCollectedMessages : public wxMessageOutput
{
public:
    // The message target is global to wx. The one that was set before is kept and put back by the
    // destructor, so an object must live only around the parse. A copy would put it back a second
    // time.
    CCollectedMessages() : m_pPrevious(wxMessageOutput::Set(this)) {}
    ~CCollectedMessages() override { wxMessageOutput::Set(m_pPrevious); }
    CCollectedMessages(const CCollectedMessages&) = delete;
    CCollectedMessages& operator=(const CCollectedMessages&) = delete;

    void Output(const wxString& text) override { m_text += text; }
    // The first reason; the parser stops at the first error anyway.
    std::string FirstLine() const
    {
        // Without a line break, find gives npos and substr takes the whole text. When nothing was
        // written the result is empty, which the caller has to handle.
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
    // `shown` points to one of the table's flags, so the same loop writes the line of --run and
    // that of --export-csv.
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
        // The 1 is the blank before the item. On a line of 70 characters an item of 8 makes 79 and
        // stays, one of 9 makes 80 and wraps.
        if (text.size() - lineStart + 1 + item.size() >= 80)
        {
            // The line break itself goes in at text.size(), so the new line starts one further.
            // Its indent then counts towards the 80 columns.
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
        // The pointers lead into the strings of m_args, so they are taken only once that vector is
        // full: a later push_back could move the strings and leave them dangling.
        for (std::wstring& arg : m_args)
            m_argv.push_back(arg.data());
        // The closing null pointer, as main's argv has it; the count passed on comes from m_args
        // and leaves it out.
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
        // Plain text that follows no constant: when an exit status, the ten rows at a time or the
        // 400 days change in the code, they have to be changed here too. The lines are broken by
        // hand.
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
    // `name` is the long name even when the short one was typed, so -h arrives here as "help".
    // Values are stored as they come, so after a false the command holds the options before the
    // bad one and must not be used.
    if (name == "help")
        command.mode = CCommandLine::EMode::Help;
    else if (name == "run")
        command.mode = CCommandLine::EMode::Run;
    else if (name == "export-csv")
        command.mode = CCommandLine::EMode::ExportCsv;
    else if (name == "csv")
        command.csv = true;
    else if (name == "domain")
    {
        // As long as a list's row may hold: no host is longer.
        if (CleanDomain(value).size() > MAX_DOMAIN_BYTES)
        {
            error = "--domain takes at most " + std::to_string(MAX_DOMAIN_BYTES) + " bytes";
            return false;
        }
        // Stored as typed; the cleaned form served only to measure it.
        command.domain = value;
    }
    else if (name == "keyword")
    {
        // Checked before adding, so exactly SLOT_COUNT keywords fit. Repeated ones are not merged
        // and count each time.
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
        // The untrimmed value is kept: the trimmed copy only keeps outer blanks from counting
        // towards the limit.
        command.keywords.push_back(value);
    }
    else if (name == "pages")
    {
        // More than two characters become 0, which the range below refuses, so atoi never sees a
        // number too large for it. Writing the number back and comparing refuses what atoi lets
        // pass: "5x" and "05" both read as 5, but neither equals "5".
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
        // The size counts bytes, so a character that takes several in UTF-8 is refused as well. A
        // quote or line break would be mistaken for CSV's own marks.
        if (value.size() != 1 || value[0] == '"' || value[0] == '\r' || value[0] == '\n')
        {
            error = "--csv-separator takes one character other than a quote or a line break";
            return false;
        }
        command.separator = value[0];
    }
    else if (name == "competitor")
    {
        // The check is on the cleaned text, so a value of which cleaning leaves nothing is
        // refused; what is stored below is the value as typed.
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
        command.resume = true;
    else if (name == "no-notify")
        command.notify = false;
    else if (name == "pause")
    {
        double seconds = 0;
        // ParsePauseSeconds alone decides what is valid; the range in the message is text to keep
        // in step with it.
        if (!ParsePauseSeconds(value, seconds))
        {
            error = "--pause takes a number of seconds from 0 to 86400";
            return false;
        }
        command.pause = seconds;
    }
    else if (name == "parallel")
    {
        // Read as --pages is: "07" gives 7, which written back is "7" and so is refused. The bound
        // is SLOT_COUNT, while the 10 in the message is fixed text.
        const int loads = value.size() <= 2 ? std::atoi(value.c_str()) : 0;
        if (loads < 1 || loads > SLOT_COUNT || std::to_string(loads) != value)
        {
            error = "--parallel takes a number from 1 to 10";
            return false;
        }
        command.parallel = loads;
    }
    else if (name == "output")
        command.output = value;
    else if (name == "language")
    {
        const std::string language = Lowered(value);
        if (language != "de" && language != "en")
        {
            error = "--language takes de or en";
            return false;
        }
        // One flag holds the choice, false for de and true for en; a third language would need
        // another type here.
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
        // The code from the market table is kept, not the spelling typed.
        command.market = market->code;
    }
    else if (name == "device")
    {
        // Only a starting value for ParseDevice to overwrite; the command's device is set only
        // after the value was accepted.
        EDevice device = EDevice::Desktop;
        if (!ParseDevice(value, device))
        {
            error = "--device takes desktop or mobile";
            return false;
        }
        command.device = device;
    }
    // A name without a branch above also ends here and is dropped without an error, so a new row
    // in the table needs its branch in this function.
    return true;
}
} // namespace

// The rows' order is that of the synopsis and of the options handed to wx. A null value name makes
// a switch. The last three flags stand for the --run line, the --export-csv line and "may be
// repeated"; they shape only the synopsis, while the limits are kept by Take and the combinations
// by ParseCommandLine.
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
    // Take appends to the lists, so whatever the caller's object held before must go first.
    // `error` is written only when the result is false.
    command = CCommandLine();
    CParser parser(args);
    {
        // The block ends the collecting right after the parse, and the reason has to be read
        // before that.
        const CCollectedMessages messages;
        // No option is marked as the help option: --help is read like the
        // others, and only wx's syntax errors end the parse here.
        if (parser.Parser().Parse(false) != 0)
        {
            error = messages.FirstLine();
            // A refusal must carry a reason, even when wx has written none.
            if (error.empty())
                error = "the command line cannot be read";
            return false;
        }
    }
    // In the order given: the last mode named wins, and repeated options add up.
    for (const wxCmdLineArg& arg : parser.Parser().GetArguments())
    {
        // A switch has no text to ask wx for; it gets an empty value, which its branch in Take
        // doesn't read.
        const std::string value = arg.GetKind() == wxCMD_LINE_OPTION ? arg.GetStrVal().utf8_string() : std::string();
        // wx takes the next word as the value even when it is an option:
        // "--domain --pages 10" would search for the domain "--pages".
        if (arg.GetKind() == wxCMD_LINE_OPTION && value.rfind("--", 0) == 0)
        {
            // This holds for every value that begins with two dashes, also in the form
            // "--keyword=--x"; a single dash passes this test.
            error = "--" + arg.GetLongName().utf8_string() + " needs a value, not the option " + value;
            return false;
        }
        if (!Take(arg.GetLongName().utf8_string(), value, command, error))
            return false;
    }

    // In spite of the name, some of these go with --export-csv as well, such as --domain and
    // --market. The sum serves only to notice options given without a mode.
    const bool runOptions = command.domain || !command.keywords.empty() || command.pages || command.csv ||
                            !command.competitors.empty() || command.english || command.market || command.device ||
                            command.list || command.resume || command.pause || command.parallel || !command.notify;
    // The separator has no state for "not given": it is compared with the comma, so
    // "--csv-separator ," alone is not noticed here.
    if (command.mode == CCommandLine::EMode::Dialog && (runOptions || command.separator != ',' ||
                                                         !command.output.empty() || command.pagesOf))
    {
        error = "these options go with --run or --export-csv";
        return false;
    }
    // The options that only a search can use. Notifying is on unless --no-notify turned it off,
    // hence the negation.
    const bool runOnly = command.list || command.resume || command.pause || command.parallel || !command.notify;
    // The mode is the last one named, so "--run --pause 3 --export-csv" is refused. The checks run
    // from general to special and the first that fails gives the message: --resume alone fails the
    // one above, with --export-csv this one, and with --run the next.
    if (runOnly && command.mode != CCommandLine::EMode::Run)
    {
        error = "--list, --resume, --pause, --parallel and --no-notify go with --run";
        return false;
    }
    if (command.resume && !command.list)
    {
        error = "--resume goes with --list";
        return false;
    }
    // Language, market and device are left out of this test on purpose of the rule: they may stand
    // beside a list.
    if (command.list && (command.domain || !command.keywords.empty() || !command.competitors.empty()))
    {
        error = "--list takes domains and keywords from its file: no --domain, --keyword or --competitor";
        return false;
    }
    if (command.pagesOf && command.mode != CCommandLine::EMode::ExportCsv)
    {
        error = "--pages-of goes with --export-csv";
        return false;
    }
    // In a run, competitors may be named without --domain; only the export insists on it.
    if (command.mode == CCommandLine::EMode::ExportCsv && !command.competitors.empty() && !command.domain)
    {
        error = "--competitor with --export-csv needs --domain";
        return false;
    }
    return true;
}

std::string UsageText()
{
    // Nothing is parsed here. The constructor adds the program's name itself, so the usage line
    // has one even with an empty list.
    CParser parser({});
    return parser.Parser().GetUsageString().utf8_string();
}
