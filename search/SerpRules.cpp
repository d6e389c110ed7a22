// What every engine's rules share: the features of a page and the reading
// of a page script's JSON answer.
#include "SerpRules.h"

#include <algorithm>

#include <nlohmann/json.hpp>

// The one table behind reading, naming and comparing features. A flag of CSerpFeatures without a
// row here would stay false after parsing, be missing from the names and be ignored by operator==.
// The names are also the JSON keys and the keys of `hosts`, so they must match what the page
// script writes.
const std::vector<CSerpFeatureField>& SerpFeatureFields()
{
    static const std::vector<CSerpFeatureField> fields = {
        {"adsTop", &CSerpFeatures::adsTop},
        {"adsBottom", &CSerpFeatures::adsBottom},
        {"peopleAlsoAsk", &CSerpFeatures::peopleAlsoAsk},
        {"featuredSnippet", &CSerpFeatures::featuredSnippet},
        {"localPack", &CSerpFeatures::localPack},
        {"carousel", &CSerpFeatures::carousel},
        {"topStories", &CSerpFeatures::topStories},
        {"knowledgePanel", &CSerpFeatures::knowledgePanel},
        {"sitelinks", &CSerpFeatures::sitelinks},
        {"jobs", &CSerpFeatures::jobs},
        {"thingsToKnow", &CSerpFeatures::thingsToKnow},
    };
    return fields;
}

std::string SerpFeatureNames(const CSerpFeatures& features)
{
    std::string names;
    // Names come in table order: jobs and adsTop set give "adsTop jobs".
    for (const CSerpFeatureField& field : SerpFeatureFields())
        if (features.*field.flag)
            names += std::string(names.empty() ? "" : " ") + field.name;
    return names.empty() ? "(none)" : names;
}

bool CSerpFeatures::operator==(const CSerpFeatures& other) const
{
    for (const CSerpFeatureField& field : SerpFeatureFields())
        if (this->*field.flag != other.*field.flag)
            return false;
    // Order counts within a feature's list: the same hosts in another order make the features
    // unequal.
    return hosts == other.hosts;
}

// Lenient within the object: a missing or wrongly typed field takes its default, and "{}" gives an
// empty page and true. Only an answer that is no JSON object fails. The result is built in `read`
// and moved out at the end, so `page` is untouched on failure and replaced as a whole on success.
bool ParseSerpPageJson(const std::string& answer, CSerpPage& page)
{
    // The last argument turns exceptions off: malformed text gives a discarded value, which the
    // object test below rejects.
    const nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
    if (!parsed.is_object())
        return false;
    // Tests contains() first, because operator[] on a const object requires the key to exist.
    auto string = [](const nlohmann::json& object, const char* key) {
        return object.contains(key) && object[key].is_string() ? object[key].get<std::string>() : std::string();
    };
    CSerpPage read;
    read.url = string(parsed, "url");
    if (parsed.contains("forms") && parsed["forms"].is_array())
        for (const auto& form : parsed["forms"])
            if (form.is_object())
                read.forms.push_back(CSerpPage::CForm{string(form, "id"), string(form, "action"), string(form, "method")});
    if (parsed.contains("links") && parsed["links"].is_array())
    {
        for (const auto& link : parsed["links"])
        {
            // A link without an address is dropped alone; the others keep their order and the
            // places the script gave them.
            if (!link.is_object() || !link.contains("href") || !link["href"].is_string())
                continue;
            // Only a JSON integer counts as a place: 3 is kept, while "3", 3.0 and -1 all end as
            // 0, not organic. Likewise `ad` needs a real true, not 1.
            const int organic = link.contains("organic") && link["organic"].is_number_integer() ? link["organic"].get<int>() : 0;
            const bool ad = link.contains("ad") && link["ad"].is_boolean() && link["ad"].get<bool>();
            read.links.push_back(CSerpLink{link["href"].get<std::string>(), string(link, "shown"),
                                           organic > 0 ? organic : 0, string(link, "title"), ad});
        }
    }
    // Taken from the script as reported, not checked against the organic links read above.
    if (parsed.contains("organicCount") && parsed["organicCount"].is_number_integer())
        read.organicCount = std::max(parsed["organicCount"].get<int>(), 0);
    if (parsed.contains("features") && parsed["features"].is_object())
    {
        const nlohmann::json& features = parsed["features"];
        for (const CSerpFeatureField& field : SerpFeatureFields())
            read.features.*field.flag =
                features.contains(field.name) && features[field.name].is_boolean() && features[field.name].get<bool>();
    }
    if (parsed.contains("featureHosts") && parsed["featureHosts"].is_object())
    {
        // Hosts of a feature the page shows, as the stored page can keep
        // them: a host name, no blanks, a hundred at most.
        constexpr std::size_t MOST_HOSTS = 100, LONGEST_HOST = 253;
        const nlohmann::json& hosts = parsed["featureHosts"];
        for (const CSerpFeatureField& field : SerpFeatureFields())
        {
            // Needs the flags read above, so this block must stay after them: hosts named for a
            // feature that is not set are dropped.
            if (!(read.features.*field.flag) || !hosts.contains(field.name) || !hosts[field.name].is_array())
                continue;
            std::vector<std::string> named;
            // The limit counts accepted hosts, so rejected entries use up no place; repeated hosts
            // are kept.
            for (const auto& host : hosts[field.name])
                if (host.is_string() && named.size() < MOST_HOSTS)
                {
                    const std::string text = host.get<std::string>();
                    // An entry such as "a.example, b.example" is rejected whole, not split.
                    if (!text.empty() && text.size() <= LONGEST_HOST &&
                        text.find_first_of(" \t\r\n,") == std::string::npos)
                        named.push_back(text);
                }
            // No empty list is stored, so a feature whose hosts were all rejected compares equal
            // to one that named none.
            if (!named.empty())
                read.features.hosts[field.name] = std::move(named);
        }
    }
    page = std::move(read);
    return true;
}
