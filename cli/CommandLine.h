// The program without its dialog: a run for timers and scripts, the history
// as CSV, and the help text.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Market.h"
#include "SearchRun.h"

struct CCommandLine
{
    enum class EMode
    {
        Dialog, // no options: the main dialog
        Help,
        Run,
        ExportCsv,
    };
    EMode eMode = EMode::Dialog;
    std::optional<std::string> domain;
    std::vector<std::string> keywords;
    std::optional<int> pages; // 5, 10, 15, 20 or 25
    bool bCsv = false;
    char separator = ',';
    std::string strOutput; // --output FILE for --export-csv; empty: stdout
    // --competitor DOMAIN: replace the domain's stored competitors.
    std::vector<std::string> competitors;
    std::optional<std::string> pagesOf; // --pages-of KEYWORD for --export-csv
    std::optional<std::string> list;    // --list FILE for --run: a keyword list
    bool bResume = false;               // --resume: skip rows answered lately
    std::optional<double> pause;        // --pause SECONDS between two pages of a browser
    std::optional<int> parallel;        // --parallel N: pages loaded at the same time
    bool bNotify = true;                // --no-notify turns the desktop notification off
    // For this run only, never stored: --language (true for en), --market
    // (the market's code as Markets() spells it), --device.
    std::optional<bool> english;
    std::optional<std::string> market;
    std::optional<EDevice> device;
};

// An option as the parser reads it, --help lists it and the man page
// documents it.
struct CCommandLineOption
{
    const char* shortName; // "" for none
    const char* longName;
    const char* valueName; // how the help's synopsis and the man page name the value; null for a switch
    std::string help;      // its line in --help
    // The synopsis lines of --help that show it, and whether it may be
    // given more than once there.
    bool bRun;
    bool bExport;
    bool bRepeated;
};
// Every option, in the order --help lists them.
const std::vector<CCommandLineOption>& CommandLineOptions();

// Reads the arguments (without the program name). False, with a reason,
// on a usage error.
bool ParseCommandLine(const std::vector<std::string>& args, CCommandLine& command, std::string& error);
// The parser's usage text: what --help prints.
std::string UsageText();

// A run's input: the stored settings with what the command line says for
// this run; stores nothing.
CRunInput RunInputOf(const CCommandLine& command, int* pageRetentionDays = nullptr);

// Exit codes of a run from the command line.
constexpr int EXIT_USAGE = 1;
constexpr int EXIT_NO_PAGE = 2;
// The search engine asked for a person (consent, "unusual traffic").
constexpr int EXIT_ENGINE_ASKS = 3;
// --run, --list: an answer could not be stored in the history (its line
// was printed); --export-csv: nothing to export.
constexpr int EXIT_HISTORY = 4;
// A --list row answered this long ago or less is skipped by --resume.
constexpr std::chrono::hours RESUME_WITHIN{12};

// Runs the mode (not Dialog) and returns the program's exit code. A run
// needs the toolkit started (a display) for its browsers.
int RunCommandLine(const CCommandLine& command);
