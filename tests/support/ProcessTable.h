// The processes of the machine as /proc lists them, for tests and
// benchmarks that look at the processes this one started (the browser's
// web and network processes).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

struct ProcessEntry
{
    pid_t pid = 0;
    pid_t parent = 0;
    std::string command; // as the kernel keeps it: at most 15 characters
    std::size_t rssKiB = 0;
};

using ProcessTable = std::map<pid_t, ProcessEntry>;

// Every process that could be read; one that ends while the table is read
// is left out.
ProcessTable ReadProcessTable();

// The processes whose chain of parents leads to `ancestor`, without
// `ancestor` itself.
std::vector<pid_t> Descendants(const ProcessTable& table, pid_t ancestor);
