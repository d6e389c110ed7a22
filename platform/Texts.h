// The program's texts, read from the message catalogues (po/*.po, built to
// .mo files beside the program). A text's key is its English wording; the
// language is chosen per call, since the dialog switches it at run time and
// worker threads make texts too.
#pragma once

#include <initializer_list>
#include <string>

#include "TextMark.h"

// The text of `msgid` in German or English; the English wording itself when
// the catalogue has none. "{0}", "{1}"... in it are replaced by `values` in
// that order, so that a language may place them where its grammar wants.
std::string Text(const char* msgid, bool german);
std::string Text(const char* msgid, bool german, std::initializer_list<std::string> values);

// For an English wording that stands for different texts in another
// language: `context` tells them apart.
std::string ContextText(const char* context, const char* msgid, bool german);

// The singular or plural form for `count`, as the language counts.
std::string PluralText(const char* singular, const char* plural, long count, bool german,
                       std::initializer_list<std::string> values);

// "{0}" to "{9}" in `pattern` replaced by `values`; others kept as written.
std::string FillPlaceholders(const std::string& pattern, std::initializer_list<std::string> values);
