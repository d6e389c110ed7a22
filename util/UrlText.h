// Small pieces of text work on web addresses, shared by the search rules.
#pragma once

#include <string>
#include <vector>

// Percent-encodes every byte outside A-Z a-z 0-9 - . _ ~ (upper-case hex).
std::string PercentEncode(const std::string& text);
// The text with A-Z turned into a-z; every other byte as it is.
std::string ToLower(std::string text);
bool StartsWith(const std::string& text, const std::string& prefix);
// The host of an address, in lower case, without user, port or path (after
// a leading "scheme://" or "//"; else from the start).
std::string HostOf(const std::string& url);
// The path of an address, from its first '/' after the host to '?' or '#';
// "/" when it has none.
std::string PathOf(const std::string& url);
// Undoes percent-encoding (and '+' for a blank, as in a query); a '%' not
// followed by two hex digits stays as it is.
std::string PercentDecode(const std::string& text);
// The decoded values of a query parameter of an address, in order.
std::vector<std::string> QueryParameters(const std::string& url, const std::string& name);
// The host that a displayed address begins with, e.g. "www.example.com" for
// "https://www.example.com › shop › shoes", in lower case: after a leading
// scheme, up to a path, query, fragment, blank or breadcrumb sign, without
// user or port. Of text without a scheme its first word.
std::string ShownHost(const std::string& shown);
