/*
 * Turns the parts of a result page into compact text and back, in pairs where each Split function
 * reads what its Join function writes. Results become number triples parted by blanks, features a
 * comma list, and feature hosts one line per feature. Nothing is escaped, so a separator inside a
 * name would break it apart on reading. The readers report no errors: they drop pieces they cannot
 * use and keep the rest.
 */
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

// Null or empty text gives an empty list. An entry that is not three numbers is skipped alone:
// "1,4,17 x 2,5,9" gives two results.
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
        // Steps over the blank but stays on the terminator, so the loop ends there and never reads
        // beyond it.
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

// Empty names vanish: "a,,b" gives "a" and "b".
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

namespace
{
// Refuses the characters at which SplitFeatureHosts cuts, so that a kept word comes back whole.
bool PlainWord(const std::string& text)
{
    return !text.empty() && text.find_first_of(" \t\r\n") == std::string::npos;
}
} // namespace

std::string JoinFeatureHosts(const std::map<std::string, std::vector<std::string>>& hosts)
{
    std::string text;
    for (const auto& [name, named] : hosts)
    {
        if (!PlainWord(name))
            continue;
        std::string line = name;
        for (const std::string& host : named)
            if (PlainWord(host))
                line += ' ' + host;
        // The line has grown only if a host was added; a feature without one is left out.
        if (line.size() > name.size())
            text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

std::map<std::string, std::vector<std::string>> SplitFeatureHosts(const std::string& text)
{
    std::map<std::string, std::vector<std::string>> hosts;
    std::size_t from = 0;
    while (from < text.size())
    {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        std::vector<std::string> words;
        for (std::size_t at = from; at < end;)
        {
            // The next blank may lie in a later line or be missing (npos, the largest value); min
            // stops the word at this line's end in both cases.
            const std::size_t blank = std::min(text.find_first_of(" \t\r", at), end);
            if (blank > at)
                words.push_back(text.substr(at, blank - at));
            at = blank + 1;
        }
        // A name without hosts is dropped; when a name repeats, its last line wins.
        if (words.size() > 1)
            hosts[words[0]].assign(words.begin() + 1, words.end());
        from = end + 1;
    }
    return hosts;
}
