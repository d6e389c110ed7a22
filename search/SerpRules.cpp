// The registered search engines.
#include "SerpRules.h"

#include <nlohmann/json.hpp>

#include "GoogleSerp.h"

namespace
{
const CSerpRules* const ENGINES[] = {&GoogleSerp()};
} // namespace

const CSerpRules& DefaultSerpRules()
{
    return *ENGINES[0];
}

const CSerpRules* FindSerpRules(const std::string& name)
{
    for (const CSerpRules* engine : ENGINES)
        if (engine->Name() == name)
            return engine;
    return nullptr;
}

bool ParseSerpPageJson(const std::string& answer, CSerpPage& page)
{
    const nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
    if (!parsed.is_object())
        return false;
    auto string = [](const nlohmann::json& object, const char* key) {
        return object.contains(key) && object[key].is_string() ? object[key].get<std::string>() : std::string();
    };
    CSerpPage read;
    read.url = string(parsed, "url");
    if (parsed.contains("forms") && parsed["forms"].is_array())
        for (const auto& form : parsed["forms"])
            if (form.is_object())
                read.forms.push_back(CSerpPage::CForm{string(form, "id"), string(form, "action"), string(form, "method")});
    if (parsed.contains("results") && parsed["results"].is_array())
        for (const auto& href : parsed["results"])
            if (href.is_string())
                read.results.push_back(href.get<std::string>());
    page = std::move(read);
    return true;
}
