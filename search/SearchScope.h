// Where and as what a search runs: the engine whose result pages are read,
// the market (a region and a language, served by the engine's host for it)
// and the device the browser presents itself as. Made once where input
// enters (the settings, the command line, a list row), then carried by the
// run's input, each answer and each stored row, and the key under which
// answers compare with earlier ones.
#pragma once

#include <string>

#include "Market.h"

// The engine of every search so far, and of stored rows older than engines.
constexpr const char* DEFAULT_ENGINE = "google";

struct CSearchScope
{
    std::string strEngine = DEFAULT_ENGINE;
    // One of Markets()' codes; empty only in an input made without one,
    // which the run then takes as the language's.
    std::string strMarket;
    EDevice eDevice = EDevice::Desktop;

    // The market of the code (German google.de for none).
    const CMarket& Market() const;
    // One text per scope ("google de desktop"), for maps and choices.
    std::string Key() const;

    bool operator==(const CSearchScope& other) const
    {
        return strEngine == other.strEngine && strMarket == other.strMarket && eDevice == other.eDevice;
    }
    bool operator!=(const CSearchScope& other) const { return !(*this == other); }
};

// The scope of what was typed or stored: the market `marketCode` names,
// else the language's (google.de for German, google.com for English, as
// before markets could be chosen).
CSearchScope SearchScopeOf(const std::string& marketCode, bool german, EDevice device,
                           const std::string& engine = DEFAULT_ENGINE);
