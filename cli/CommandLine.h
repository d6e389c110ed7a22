// The command line as the program reads it: its options (what --help
// lists and the man page documents) parsed into what a command needs.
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
    EMode mode = EMode::Dialog;
    std::optional<std::string> domain;
    std::vector<std::string> keywords;
    std::optional<int> pages; // 5, 10, 15, 20 or 25
    bool csv = false;
    char separator = ',';
    std::string output; // --output FILE for --export-csv; empty: stdout
    // --competitor DOMAIN: replace the domain's stored competitors.
    std::vector<std::string> competitors;
    std::optional<std::string> pagesOf; // --pages-of KEYWORD for --export-csv
    std::optional<std::string> list;    // --list FILE for --run: a keyword list
    bool resume = false;               // --resume: skip rows answered lately
    std::optional<double> pause;        // --pause SECONDS between two pages of a browser
    std::optional<int> parallel;        // --parallel N: pages loaded at the same time
    bool notify = true;                // --no-notify turns the desktop notification off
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
