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
//   row is read as a header when no field of it holds a dot (a domain
//   does) and it either names a column (domain, keyword, market, device
//   or German Domain, Stichwort, Markt, Gerät, any case) or all its fields
//   are single words (letters, digits, '-', '_'). A header may name its
//   columns in any order; it must name domain and keyword, no column twice
//   and none other, else the list fails as a whole (what the rows mean is
//   not known): `failure`, no rows.
// - A field holding a control character (below 0x20 but the line breaks of
//   a quoted field, or 0x7F; tabs around a field are blanks) makes its row
//   bad, so does a
//   keyword longer than MAX_KEYWORD_BYTES or a domain longer than
//   MAX_DOMAIN_BYTES. More than MAX_LIST_ROWS rows fail the list.
// - The domain is cleaned as a run cleans it (CleanDomain), the keyword
//   trimmed; an empty market or device field means none.
// A bad row is left out and told in `errors`; the other rows are kept.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Market.h"

// A list is read whole before it runs: these keep a wrong file (a log,
// /dev/zero) from filling the memory or running for days.
constexpr std::size_t MAX_LIST_BYTES = 10 * 1024 * 1024;
constexpr std::size_t MAX_LIST_ROWS = 100000; // bad rows counted, the header not
// Google cuts a query at about 2,048 characters; a domain name holds at
// most 253.
constexpr std::size_t MAX_KEYWORD_BYTES = 2048;
constexpr std::size_t MAX_DOMAIN_BYTES = 253;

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
    // Set when the list cannot run at all (a wrong header, too many rows);
    // rows and errors are then empty.
    std::optional<CListError> failure;
};

// Reads the rows of a list's text (UTF-8, not checked here).
CKeywordList ParseKeywordList(const std::string& text);

// Reads the file at `path`. False, with a reason naming the file, when it
// cannot be read, is larger than MAX_LIST_BYTES (reading stops there), is
// not UTF-8 (the reason names the first line that is not) or fails as a
// whole (list.failure, named with its line); bad rows are no such failure
// but go into list.errors.
bool ReadKeywordList(const std::string& path, CKeywordList& list, std::string& error);

// The 1-based physical line of the first byte sequence that is not UTF-8
// (overlong forms, surrogates and code points past U+10FFFF included); 0
// when the whole text is UTF-8.
int FirstLineNotUtf8(const std::string& text);
