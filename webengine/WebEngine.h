// Where the keyword workers' browser objects come from: linked in (tests,
// benchmarks) or, in the program, from the web-engine module that is
// loaded when a search first needs one.
#pragma once

#include "KeywordWorker.h"

PageSourceFactory BrowserPageSources();

// The module's entry point and file name.
#define TREVANO_WEB_MODULE_FILE "trevano_web.so"
#define TREVANO_WEB_MODULE_ENTRY "trevano_make_page_source"
extern "C" IPageSource* trevano_make_page_source(const std::atomic<bool>* quit);
