// The program's own memory over a long keyword list: `trevano --run --list`
// of 10,000 rows (one domain, each keyword found on page 1, no pause, ten
// pages at once) against the local search engine on 127.0.0.1, its resident
// memory (the program's process alone, not its web processes) read each
// time another 1,000 lines came out. A list that kept its answers to the
// end would grow with every row; one that writes them as they come stays
// flat after its first rows.
//   tests/support/with-xvfb.sh build/bench/list_memory_bench build/trevano [ROWS]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SearchEngine.h"

extern char** environ;

namespace
{
std::string Keyword(int n)
{
    return "word" + std::to_string(n) + " term";
}

// VmRSS of one process, in KiB; 0 when it is gone.
long ResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: list_memory_bench TREVANO [ROWS]\n");
        return 2;
    }
    const std::string program = std::filesystem::absolute(argv[1]).string();
    const int rows = argc > 2 ? std::atoi(argv[2]) : 10000;
    if (rows < 1000)
    {
        std::fprintf(stderr, "list_memory_bench: at least 1000 rows\n");
        return 2;
    }

    SerpTable table;
    table.totalPages = 5;
    for (int n = 0; n < rows; ++n)
        table.hits.push_back({Keyword(n), 1, 1 + n % 10, "http://shop.example/" + std::to_string(n)});
    CSearchEngine engine(table);
    if (!engine.Start())
        return 1;

    // A profile of its own: no settings, no history of the user's touched.
    char pattern[] = "/tmp/list-memory-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr)
        return 1;
    const std::string dir = made;
    const std::string list = dir + "/list.csv";
    {
        std::ofstream out(list);
        out << "domain;keyword\n";
        for (int n = 0; n < rows; ++n)
            out << "shop.example;" << Keyword(n) << "\n";
    }
    ::setenv("TREVANO_SEARCH_HOST", engine.HostPort().c_str(), 1);
    ::setenv("TREVANO_SEARCH_HOST_DE", engine.HostPort().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);

    int out[2];
    if (::pipe(out) != 0)
        return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {program, "--run", "--list", list, "--pause", "0", "--pages", "5", "--no-notify"};
    std::vector<char*> argv2;
    for (std::string& arg : args)
        argv2.push_back(arg.data());
    argv2.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv2.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0)
    {
        std::fprintf(stderr, "list_memory_bench: %s does not start\n", program.c_str());
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    std::FILE* lines = ::fdopen(out[0], "r");
    char buffer[4096];
    int seen = 0, found = 0;
    long first = 0, last = 0, peak = 0;
    std::printf("%8s %10s %8s\n", "lines", "RSS MiB", "s");
    while (std::fgets(buffer, sizeof buffer, lines) != nullptr)
    {
        ++seen;
        found += std::string(buffer).find("\tfound\t") != std::string::npos;
        if (seen % 1000 == 0)
        {
            const long rss = ResidentKiB(pid);
            if (seen == 1000)
                first = rss;
            last = rss;
            peak = std::max(peak, rss);
            std::printf("%8d %10.1f %8.1f\n", seen, rss / 1024.0,
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            std::fflush(stdout);
        }
    }
    std::fclose(lines);
    int status = 0;
    ::waitpid(pid, &status, 0);
    engine.Stop();
    std::filesystem::remove_all(dir);
    std::printf("rows %d, found %d, exit %d; the program's memory after 1,000 lines %.1f MiB, after %d %.1f MiB "
                "(peak %.1f), growth %.1f MiB\n",
                rows, found, WIFEXITED(status) ? WEXITSTATUS(status) : -1, first / 1024.0, seen, last / 1024.0,
                peak / 1024.0, (last - first) / 1024.0);
    return found == rows ? 0 : 1;
}
