// The address of the first result page of a web search for one keyword.
#pragma once

#include <string>

// The search host of the language: the build's setting, or the environment
// variable TREVANO_SEARCH_HOST_DE / TREVANO_SEARCH_HOST_INTL when set (host
// or host:port), so that tests and demos can use a local search engine.
std::string SearchHost(bool german);

// Makes the address for a keyword line: its words (blank-separated) become
// the query terms, each percent-encoded byte by byte, joined by "+". German
// mode asks for German pages. Returns false, leaving `url` as it was, when
// the keyword is empty or blank.
bool MakeSearchUrl(const std::string& keyword, bool german, std::string& url);

// Percent-encodes every byte outside A-Z a-z 0-9 - . _ ~ (upper-case hex).
std::string PercentEncode(const std::string& text);
