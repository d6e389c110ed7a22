/*
 * Holds the fixed table of markets and turns typed codes for markets and devices into entries of
 * that table and EDevice values. Both kinds of code go through the same normalising step before
 * they are compared. Lookups hand out pointers and references into the one table, which CSearchRun
 * keeps for as long as it lives.
 */
#include "Market.h"

#include <algorithm>

#include "TextMark.h"
#include "TokenSplitter.h"
#include "UrlText.h"

namespace
{
std::string Key(std::string code)
{
    TrimWhiteSpace(code);
    return ToLower(code);
}
} // namespace

// Built on the first call, which C++ makes safe from several threads, and const from then on, so
// addresses of its entries stay good.
const std::vector<CMarket>& Markets()
{
    // The two defaults keep the addresses that they had before there was a
    // choice, so that a user who chooses nothing sees no change.
    static const std::vector<CMarket> markets = {
        {"de", "DE", "de", "lang_de", {"de-DE", "de"}, TEXT_MARK("Germany"), true},
        {"at", "AT", "de", "lang_de", {"de-AT", "de"}, TEXT_MARK("Austria"), false},
        {"ch", "CH", "de", "lang_de", {"de-CH", "de"}, TEXT_MARK("Switzerland, German"), false},
        {"ch-fr", "CH", "fr", "lang_fr", {"fr-CH", "fr"}, TEXT_MARK("Switzerland, French"), false},
        {"com", "US", "en", "", {"en-US", "en"}, TEXT_MARK("United States"), true},
        {"co.uk", "GB", "en", "", {"en-GB", "en"}, TEXT_MARK("United Kingdom"), false},
        {"fr", "FR", "fr", "lang_fr", {"fr-FR", "fr"}, TEXT_MARK("France"), false},
        {"it", "IT", "it", "lang_it", {"it-IT", "it"}, TEXT_MARK("Italy"), false},
        {"es", "ES", "es", "lang_es", {"es-ES", "es"}, TEXT_MARK("Spain"), false},
        {"nl", "NL", "nl", "lang_nl", {"nl-NL", "nl"}, TEXT_MARK("Netherlands"), false},
        {"pl", "PL", "pl", "lang_pl", {"pl-PL", "pl"}, TEXT_MARK("Poland"), false},
    };
    return markets;
}

const CMarket* FindMarket(const std::string& code)
{
    // Aliases are matched after normalising: " UK " becomes "uk", then "co.uk". The table's own
    // codes must be lower case, or the comparison below would never find them.
    std::string key = Key(code);
    if (key == "us")
        key = "com";
    else if (key == "uk" || key == "gb")
        key = "co.uk";
    else if (key == "ch-de")
        key = "ch";
    const std::vector<CMarket>& markets = Markets();
    const auto found =
        std::find_if(markets.begin(), markets.end(), [&](const CMarket& market) { return market.code == key; });
    return found != markets.end() ? &*found : nullptr;
}

const CMarket& DefaultMarket(bool german)
{
    // Dereferenced without a test, so "de" and "com" must stay in the table.
    return *FindMarket(german ? "de" : "com");
}

const CMarket& MarketOf(const std::string& code, bool german)
{
    // An unknown code falls back just as an empty one does: "xx" with `german` false gives "com".
    const CMarket* market = FindMarket(code);
    return market != nullptr ? *market : DefaultMarket(german);
}

std::string MarketCodes()
{
    std::string codes;
    for (const CMarket& market : Markets())
        codes += (codes.empty() ? "" : ", ") + market.code;
    return codes;
}

const char* DeviceCode(EDevice device)
{
    return device == EDevice::Mobile ? "mobile" : "desktop";
}

bool ParseDevice(const std::string& code, EDevice& device)
{
    // `device` keeps its old value when the code is neither of the two.
    const std::string key = Key(code);
    if (key == "desktop")
        device = EDevice::Desktop;
    else if (key == "mobile")
        device = EDevice::Mobile;
    else
        return false;
    return true;
}
