// The program without its dialog: a run for timers and scripts, the history
// as CSV, and the help text.
#pragma once

#include <optional>
#include <string>
#include <vector>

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
};

// Reads the arguments (without the program name). False, with a reason,
// on a usage error.
bool ParseCommandLine(const std::vector<std::string>& args, CCommandLine& command, std::string& error);
std::string UsageText();

// Exit codes of a run from the command line.
constexpr int EXIT_USAGE = 1;
constexpr int EXIT_NO_PAGE = 2;

// Runs the mode (not Dialog) and returns the program's exit code. A run
// needs the toolkit started (a display) for its browsers.
int RunCommandLine(const CCommandLine& command);
