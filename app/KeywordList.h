// A keyword list: rows of domain, keyword and optionally market and device
// from a CSV file, for runs of any number of keywords (--run --list FILE).
//
// The file, as spreadsheets write it:
// - UTF-8; a byte order mark at the start is skipped.
// - Lines end in CR LF, LF or a lone CR.
// - Fields are separated by ',' or ';': the first of the two that stands
//   outside quotes in a row (comment lines not counted) decides for the
//   whole file, the other one is then plain text. So "a.example;red, blue"
//   is separated by ';' and "a.example,\"x;y\"" by ','.
// - RFC 4180 quoting: a field whose first non-blank character is '"' runs
//   to the next lone '"', "" standing for one '"'; separators and line
//   breaks inside it are text (a line break is read as "\n"). Text after
//   the closing quote is added as it stands; a '"' inside an unquoted field
//   is plain text. A quote not closed by the end of the file makes its row
//   a bad one.
// - Skipped: rows whose fields are all blank (also ",,," as spreadsheets
//   write empty rows), and lines whose first non-blank character is '#' (a
//   quoted "#..." is data). Blank fields at the end of a row do not count.
// - Columns domain, keyword, then optionally market and device. The first
//   row is a header when its first two fields are two different column
//   names: domain, keyword, market, device or German Domain, Stichwort,
//   Markt, Gerät (any case). A header may name its columns in any order;
//   it must name domain and keyword, no column twice and none other, else
//   it is the list's only error and the list has no rows (what the rows
//   mean is not known).
// - The domain is cleaned as a run cleans it (CleanDomain), the keyword
//   trimmed; an empty market or device field means none.
// A bad row is left out and told in `errors`; the other rows are kept.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Market.h"

struct CListRow
{
    int nLine; // 1-based physical line where the row starts
    std::string strDomain;
    std::string strKeyword;
    // A market's code as Markets() spells it ("com" for "us"); empty when
    // the row names none.
    std::string strMarket;
    std::optional<EDevice> device; // none when the row names none
};

struct CListError
{
    int nLine;             // as CListRow::nLine
    std::string strReason; // short, English: "blank keyword"
};

struct CKeywordList
{
    std::vector<CListRow> rows;     // in the file's order
    std::vector<CListError> errors; // in the file's order
};

// Reads the rows of a list's text (UTF-8, not checked here).
CKeywordList ParseKeywordList(const std::string& text);

// Reads the file at `path`. False, with a reason naming the file, when it
// cannot be read or is not UTF-8 (the reason names the first line that is
// not); bad rows are no such failure but go into list.errors.
bool ReadKeywordList(const std::string& path, CKeywordList& list, std::string& error);

// The 1-based physical line of the first byte sequence that is not UTF-8
// (overlong forms, surrogates and code points past U+10FFFF included); 0
// when the whole text is UTF-8.
int FirstLineNotUtf8(const std::string& text);
