// Reading and writing a settings file of 10 MB, as the program does at
// start (the run settings and the history's keeping time, in one parse) and
// when the dialog closes (the inputs stored): each within a second. Two
// shapes: 100,000 keys of other sections beside [MAIN], and one value of
// 10 MB in [MAIN]. In a folder of its own under /tmp (XDG_CONFIG_HOME).
//   build/bench/settings_bench
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <wx/init.h>

#include "Profile.h"
#include "RunSettings.h"

namespace
{
constexpr std::size_t SIZE = 10 * 1000 * 1000;

void WriteManyKeys(const std::string& path)
{
    std::ofstream out(path);
    out << "[MAIN]\nKEY0=red shoes\nNUMPAGES=1\nURL=myshop.example\nLANG_US=0\n";
    std::size_t written = 0;
    for (int section = 0; written < SIZE; ++section)
    {
        const std::string head = "[OTHER" + std::to_string(section) + "]\n";
        out << head;
        written += head.size();
        for (int key = 0; key < 100; ++key)
        {
            const std::string line = "KEY" + std::to_string(key) + "=" + std::string(90, 'x') + "\n";
            out << line;
            written += line.size();
        }
    }
    out << "[HISTORY]\nKEEP_PAGES_DAYS=30\n";
}

void WriteOneLongValue(const std::string& path)
{
    std::ofstream out(path);
    out << "[MAIN]\nKEY0=" << std::string(SIZE, 'k') << "\nNUMPAGES=1\nURL=myshop.example\nLANG_US=0\n";
}

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

int main()
{
    wxInitializer wx;
    char pattern[] = "/tmp/settings-bench-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr)
        return 1;
    const std::string dir = made;
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    const std::string path = ProfilePath();

    int slow = 0;
    for (const auto& [name, write] : {std::pair<const char*, void (*)(const std::string&)>{"100,000 keys", WriteManyKeys},
                                      {"one 10 MB value", WriteOneLongValue}})
    {
        write(path);
        const double mb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
        CRunSettings settings;
        const double load = Seconds([&] { settings = CRunSettings::Load(); });
        settings.keywords[1] = "blue shoes";
        bool stored = false;
        const double store = Seconds([&] { stored = settings.Store(); });
        const bool again = CRunSettings::Load().keywords[1] == "blue shoes";
        slow += load >= 1.0 || store >= 1.0 || !stored || !again;
        std::printf("%s (%.1f MB): read at start %.3f s (keeping time %d days), inputs stored at close %.3f s (%s)\n",
                    name, mb, load, settings.nPageRetentionDays, store,
                    stored && again ? "written, read back" : "NOT written");
    }
    std::filesystem::remove_all(dir);
    return slow == 0 ? 0 : 1;
}
