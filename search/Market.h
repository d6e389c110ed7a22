// Where and as what a search is made: a region with the language of its
// results (the market; each engine serves it from a host of its own, see
// CSerpRules::FrontEnd), and the kind of device the browser presents
// itself as.
#pragma once

#include <string>
#include <vector>

struct CMarket
{
    std::string code;  // as the profile and the command line name it: "de", "at", "ch-fr", "co.uk"...
    std::string gl;    // the region, e.g. "AT"
    std::string hl;    // the language of the engine's own texts, e.g. "de"
    std::string lr;    // the results' language restriction, e.g. "lang_de"; empty: none
    // The languages a browser of this market prefers, first the market's own
    // (Accept-Language), e.g. {"de-AT", "de"}.
    std::vector<std::string> languages;
    std::string name;   // the English name of the country, e.g. "Austria" (see MarketName)
    // The market a language stood for before markets could be chosen: its
    // search address is the one of those days, without gl and hl.
    bool bLegacyDefault = false;
};

// Every market, in the order of the settings window's list.
const std::vector<CMarket>& Markets();
// The market of a code (case and blanks at the ends ignored, "us" for
// "com", "uk" and "gb" for "co.uk", "ch-de" for "ch"); null for none.
const CMarket* FindMarket(const std::string& code);
// The market of the interface language when none is chosen: German
// google.de, English google.com.
const CMarket& DefaultMarket(bool german);
// The market a run searches: `code` when it names one, else the language's.
const CMarket& MarketOf(const std::string& code, bool german);
// The codes, joined by ", " (for usage errors and help).
std::string MarketCodes();

enum class EDevice
{
    Desktop,
    Mobile,
};

// "desktop", "mobile".
const char* DeviceCode(EDevice device);
// Reads a device code (case and blanks at the ends ignored); false for none.
bool ParseDevice(const std::string& code, EDevice& device);
