#include "XdgDirs.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace
{
bool IsSet(const char* value)
{
    return value != nullptr && value[0] != '\0';
}

// The home directory of this process's user in the user database; empty
// when it has none.
std::string UserDatabaseHome()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr)
        return std::string();
    return found->pw_dir;
}
} // namespace

std::string XdgDataHomeFrom(const char* xdgDataHome, const char* home, const char* userDatabaseHome)
{
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/')
        return xdgDataHome;
    std::string base = IsSet(home) ? home : IsSet(userDatabaseHome) ? userDatabaseHome : "/";
    if (base.back() != '/')
        base += '/';
    return base + ".local/share";
}

std::string XdgDataHome()
{
    const char* home = std::getenv("HOME");
    // The user database is asked only when $HOME does not answer.
    const std::string userHome = IsSet(home) ? std::string() : UserDatabaseHome();
    return XdgDataHomeFrom(std::getenv("XDG_DATA_HOME"), home, userHome.c_str());
}
