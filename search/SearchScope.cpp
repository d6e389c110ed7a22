/*
 * Turns typed or stored text into a scope, settling its defaults there, and turns a scope back
 * into its market or a key.
 */
#include "SearchScope.h"

const CMarket& CSearchScope::Market() const
{
    const CMarket* market = FindMarket(strMarket);
    return market != nullptr ? *market : DefaultMarket(true);
}

std::string CSearchScope::Key() const
{
    return strEngine + ' ' + strMarket + ' ' + DeviceCode(eDevice);
}

CSearchScope SearchScopeOf(const std::string& marketCode, bool german, EDevice device, const std::string& engine)
{
    CSearchScope scope;
    // An empty engine name counts as not given.
    scope.strEngine = engine.empty() ? DEFAULT_ENGINE : engine;
    scope.strMarket = MarketOf(marketCode, german).code;
    scope.eDevice = device;
    return scope;
}
