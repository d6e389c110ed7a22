#include "ResultPageCodec.h"

#include <cstdlib>

std::string JoinResults(const std::vector<CResultRef>& refs)
{
    std::string text;
    for (const CResultRef& ref : refs)
        text += (text.empty() ? "" : " ") + std::to_string(ref.place) + "," + std::to_string(ref.overall) + "," +
                std::to_string(ref.text);
    return text;
}

std::vector<CResultRef> SplitResults(const char* text)
{
    std::vector<CResultRef> refs;
    while (text != nullptr && *text != '\0')
    {
        char* end = nullptr;
        CResultRef ref;
        ref.place = static_cast<int>(std::strtol(text, &end, 10));
        bool ok = end != text && *end == ',';
        if (ok)
        {
            text = end + 1;
            ref.overall = static_cast<int>(std::strtol(text, &end, 10));
            ok = end != text && *end == ',';
        }
        if (ok)
        {
            text = end + 1;
            ref.text = std::strtoll(text, &end, 10);
            ok = end != text && (*end == ' ' || *end == '\0');
        }
        if (ok)
            refs.push_back(ref);
        // On to the next entry, whatever this one was.
        while (*end != '\0' && *end != ' ')
            ++end;
        text = *end == ' ' ? end + 1 : end;
    }
    return refs;
}

std::string JoinFeatures(const std::vector<std::string>& features)
{
    std::string text;
    for (const std::string& name : features)
        text += (text.empty() ? "" : ",") + name;
    return text;
}

std::vector<std::string> SplitFeatures(const std::string& text)
{
    std::vector<std::string> features;
    std::size_t from = 0;
    while (from < text.size())
    {
        std::size_t comma = text.find(',', from);
        if (comma == std::string::npos)
            comma = text.size();
        if (comma > from)
            features.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
    return features;
}
