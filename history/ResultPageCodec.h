// The stored text of a result page: its organic results as one text of
// numbers and its feature names as one column. What a file holds in
// result_pages.results and result_pages.features; kept apart from the
// store so that it can be tested and fuzzed on its own.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One organic result of a page as stored: its places and its texts' number.
struct CResultRef
{
    int place = 0;
    int overall = 0;
    std::int64_t text = 0;
};

// "1,1,523 2,2,77": place, overall place and texts' number per result.
std::string JoinResults(const std::vector<CResultRef>& refs);
// The results of such a text (null: none); what does not read as three
// numbers is left out.
std::vector<CResultRef> SplitResults(const char* text);

// A page's feature names as one column: "adsTop,peopleAlsoAsk".
std::string JoinFeatures(const std::vector<std::string>& features);
// The names of such a column; empty names are left out.
std::vector<std::string> SplitFeatures(const std::string& text);

// The hosts features named, as one column: a line per feature, its name
// then its hosts, separated by blanks ("aiOverview a.example b.example").
// A name or host holding a blank, a line break or nothing is left out.
std::string JoinFeatureHosts(const std::map<std::string, std::vector<std::string>>& hosts);
// The hosts of such a column; a line without a host is left out.
std::map<std::string, std::vector<std::string>> SplitFeatureHosts(const std::string& text);
