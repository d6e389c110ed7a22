#include "ProcessTable.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

ProcessTable ReadProcessTable()
{
    ProcessTable table;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return table;
    const std::size_t pageKiB = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) / 1024;
    while (dirent* entry = ::readdir(proc))
    {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // "pid (comm) state ppid ...": the command may hold blanks and
        // parentheses itself, so it ends at the last ')'.
        const std::size_t open = line.find('(');
        const std::size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
        std::istringstream fields(line.substr(close + 1));
        std::vector<std::string> f;
        std::string field;
        while (fields >> field)
            f.push_back(field);
        // After the command: state, ppid, ...; rss is the 22nd of these.
        if (f.size() < 22)
            continue;
        ProcessEntry process;
        process.pid = pid;
        process.parent = static_cast<pid_t>(std::atol(f[1].c_str()));
        process.command = line.substr(open + 1, close - open - 1);
        process.rssKiB = static_cast<std::size_t>(std::atol(f[21].c_str())) * pageKiB;
        table[pid] = process;
    }
    ::closedir(proc);
    return table;
}

std::vector<pid_t> Descendants(const ProcessTable& table, pid_t ancestor)
{
    std::vector<pid_t> found;
    for (const auto& [pid, process] : table)
    {
        if (pid == ancestor)
            continue;
        // The table is read while processes come and go, so the walk up is
        // bounded rather than trusted to end at pid 1.
        pid_t p = process.parent;
        for (int depth = 0; depth < 64 && p > 0; ++depth)
        {
            if (p == ancestor)
            {
                found.push_back(pid);
                break;
            }
            const auto it = table.find(p);
            if (it == table.end())
                break;
            p = it->second.parent;
        }
    }
    return found;
}
