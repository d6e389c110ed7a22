/*
 * Converts between a run's answers and the rows the history stores, and finds the earlier row that
 * a new answer is compared with. Writing and looking up both put the domain through UnicodeDomain
 * and the device through DeviceCode, so a row is found again under the same key. MergeDomainForms
 * brings domains already stored to that form.
 */
#include "RunHistory.h"

#include <array>
#include <utility>

#include "DomainMatch.h"

namespace
{
// These names are stored data, and other code compares with them literally, as ChangeText does
// with "found" and "not_found". Renaming one would cut off the rows already written.
const std::array<std::pair<EOutcome, const char*>, 8> OUTCOME_NAMES = {{
    {EOutcome::Found, "found"},
    {EOutcome::NotFound, "not_found"},
    {EOutcome::NoEntry, "no_entry"},
    {EOutcome::UserAbsent, "user_absent"},
    {EOutcome::Stopped, "stopped"},
    {EOutcome::Offline, "offline"},
    {EOutcome::LoadFailed, "load_failed"},
    {EOutcome::Failed, "failed"},
}};
} // namespace

std::string HistoryOutcomeName(EOutcome outcome)
{
    for (const auto& [value, name] : OUTCOME_NAMES)
        if (value == outcome)
            return name;
    // Reached only by an outcome that the table lacks.
    return "failed";
}

void MergeDomainForms(CHistoryStore& store)
{
    std::string error;
    // A domain already equal to its Unicode form is skipped, so only differing names cause a
    // write.
    for (const std::string& domain : store.Domains())
        if (const std::string unicode = UnicodeDomain(domain); unicode != domain)
            store.RenameDomain(domain, unicode, error);
}

std::optional<CHistoryRow> LastAnswerOf(const CHistoryStore& store, const CRunInput& input, const std::string& keyword)
{
    if (!store.IsOpen() || keyword.empty())
        return std::nullopt;
    // The domain is converted just as HistoryRowOf does; looked up as typed, an ACE name would
    // miss its own rows.
    return store.Last(UnicodeDomain(input.strDomain), keyword, input.scope.strMarket, DeviceCode(input.scope.eDevice),
                      input.scope.strEngine);
}

CSearchScope ScopeOf(const CHistoryRow& row)
{
    CSearchScope scope;
    scope.strEngine = row.strEngine;
    scope.strMarket = row.strMarket;
    if (!ParseDevice(row.strDevice, scope.eDevice))
        scope.eDevice = EDevice::Desktop;
    return scope;
}

CHistoryRow HistoryRowOf(const CSlotResult& result, const CRunInput& input)
{
    CHistoryRow row;
    row.when = result.when;
    row.strDomain = UnicodeDomain(input.strDomain);
    row.strKeyword = result.strKeyword;
    row.bGerman = input.bGerman;
    row.strEngine = input.scope.strEngine;
    row.strMarket = input.scope.strMarket;
    row.strDevice = DeviceCode(input.scope.eDevice);
    row.nPageLimit = input.nPageLimit;
    row.strOutcome = HistoryOutcomeName(result.eOutcome);
    // Only a hit has a place. For a failed load nPage names the page that failed, and storing it
    // would look like a ranking.
    if (result.eOutcome == EOutcome::Found)
    {
        row.nPage = result.nPage;
        row.nPosition = result.nPosition;
        row.nOverall = result.nOverall;
        row.strLink = result.strLink;
    }
    // Pages are kept whatever the outcome, so competitors can be looked up even where the own
    // domain was not found.
    for (const CResultPage& loaded : result.pages)
    {
        CStoredPage page;
        page.nPage = loaded.nPage;
        // Each field pairs a stored name with a pointer to a flag; only the names of set flags are
        // kept.
        for (const CSerpFeatureField& field : SerpFeatureFields())
            if (loaded.features.*field.flag)
                page.features.push_back(field.name);
        page.featureHosts = loaded.features.hosts;
        for (const COrganicResult& organic : loaded.results)
            page.results.push_back({organic.nPlace, organic.nOverall, organic.strHost, organic.strLink, organic.strTitle});
        row.pages.push_back(std::move(page));
    }
    return row;
}
