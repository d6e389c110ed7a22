// libFuzzer target: the codec of a stored result page's text on its own.
// Whatever text a file holds reads as results (and feature names) that
// write back to a text reading the same; and whatever results are written
// read back as they were, feature names as far as the codec keeps them (a
// name holds no comma, and empty ones are dropped).
//   input: the features text up to the first line break, then the results
//   text, as fuzz_result_pages takes it; its bytes also make the results and
//   names that are written.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ResultPageCodec.h"

namespace
{
bool Same(const std::vector<CResultRef>& a, const std::vector<CResultRef>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t n = 0; n < a.size(); ++n)
        if (a[n].place != b[n].place || a[n].overall != b[n].overall || a[n].text != b[n].text)
            return false;
    return true;
}

// Results of every value the input's bytes make: 16 bytes a result.
std::vector<CResultRef> RefsOf(const std::string& bytes)
{
    std::vector<CResultRef> refs;
    for (std::size_t at = 0; at + 16 <= bytes.size(); at += 16)
    {
        CResultRef ref;
        std::memcpy(&ref.place, bytes.data() + at, 4);
        std::memcpy(&ref.overall, bytes.data() + at + 4, 4);
        std::memcpy(&ref.text, bytes.data() + at + 8, 8);
        refs.push_back(ref);
    }
    return refs;
}

// The input's lines as names: with commas, blanks, zero bytes, empty ones.
std::vector<std::string> NamesOf(const std::string& bytes)
{
    std::vector<std::string> names;
    std::size_t from = 0;
    for (;;)
    {
        const std::size_t cut = bytes.find('\n', from);
        names.push_back(bytes.substr(from, cut == std::string::npos ? std::string::npos : cut - from));
        if (cut == std::string::npos)
            return names;
        from = cut + 1;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = bytes.find('\n');
    const std::string features = cut == std::string::npos ? std::string() : bytes.substr(0, cut);
    const std::string results = cut == std::string::npos ? bytes : bytes.substr(cut + 1);

    // Read, written, read again: the same results, and the text written
    // is the one those results make.
    const std::vector<CResultRef> read = SplitResults(results.c_str());
    const std::string written = JoinResults(read);
    if (!Same(SplitResults(written.c_str()), read) || JoinResults(SplitResults(written.c_str())) != written)
        __builtin_trap();
    const std::vector<std::string> names = SplitFeatures(features);
    for (const std::string& name : names)
        if (name.empty() || name.find(',') != std::string::npos)
            __builtin_trap();
    if (SplitFeatures(JoinFeatures(names)) != names)
        __builtin_trap();

    // Written, then read: every result as it was.
    const std::vector<CResultRef> refs = RefsOf(bytes);
    if (!Same(SplitResults(JoinResults(refs).c_str()), refs))
        __builtin_trap();
    // Names come back as each reads on its own: whole unless it holds a
    // comma or is empty.
    const std::vector<std::string> given = NamesOf(bytes);
    std::vector<std::string> kept;
    for (const std::string& name : given)
        for (const std::string& piece : SplitFeatures(name))
            kept.push_back(piece);
    if (SplitFeatures(JoinFeatures(given)) != kept)
        __builtin_trap();

    // The hosts features named: the whole input read as their column,
    // written and read again, the same; nothing read holds a blank.
    const std::map<std::string, std::vector<std::string>> hosts = SplitFeatureHosts(bytes);
    for (const auto& [name, named] : hosts)
        for (const std::string& word : named)
            if (word.empty() || word.find_first_of(" \t\r\n") != std::string::npos ||
                name.find_first_of(" \t\r\n") != std::string::npos)
                __builtin_trap();
    if (SplitFeatureHosts(JoinFeatureHosts(hosts)) != hosts)
        __builtin_trap();
    return 0;
}
