// The commands run from the command line: a run of the stored or given
// keywords, a keyword list, the history as CSV, the help text; their exit
// codes.
#pragma once

#include <chrono>

#include "CommandLine.h"
#include "SearchRun.h"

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
