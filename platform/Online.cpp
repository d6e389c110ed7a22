/*
 * Decides from the kernel's own tables whether this machine has a way out, without sending
 * anything. An override, if set, answers first; otherwise an interface must be up and running, and
 * then the IPv4 or the IPv6 route table must hold a usable default route. The override is atomic
 * and the rest works on local data.
 */
#include "Online.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <sstream>

namespace
{
// -1 real test, 0 offline, 1 online.
std::atomic<int> g_override{-1};

// A file that cannot be opened gives an empty text, which the parsers read as no route.
std::string ReadFile(const char* path)
{
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool HasUpNonLoopbackInterface()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (ifaddrs* it = list; it != nullptr && !found; it = it->ifa_next)
    {
        const unsigned flags = it->ifa_flags;
        found = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    ::freeifaddrs(list);
    return found;
}

constexpr unsigned long ROUTE_FLAG_UP = 0x0001;     // RTF_UP
constexpr unsigned long ROUTE_FLAG_REJECT = 0x0200; // RTF_REJECT

// A route that is up, not a reject route, and leads out of this machine.
bool IsUsableRoute(const std::string& iface, const std::string& flagsHex)
{
    // The whole field must be hexadecimal: "0003" gives 3, which has the up bit and not the reject
    // bit, while an empty field or trailing characters make the route unusable.
    char* end = nullptr;
    const unsigned long flags = std::strtoul(flagsHex.c_str(), &end, 16);
    if (end == flagsHex.c_str() || *end != '\0')
        return false;
    return iface != "lo" && (flags & ROUTE_FLAG_UP) && !(flags & ROUTE_FLAG_REJECT);
}
} // namespace

bool HasDefaultRouteV4(const std::string& procNetRoute)
{
    std::istringstream in(procNetRoute);
    std::string line;
    std::getline(in, line); // column titles
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        std::string iface, dest, gateway, flags, refCnt, use, metric, mask;
        if (!(fields >> iface >> dest >> gateway >> flags >> refCnt >> use >> metric >> mask))
            continue;
        if (dest == "00000000" && mask == "00000000" && IsUsableRoute(iface, flags))
            return true;
    }
    return false;
}

bool HasDefaultRouteV6(const std::string& procNetIpv6Route)
{
    // Unlike the IPv4 table, this one is read from its first line, with no titles to skip.
    std::istringstream in(procNetIpv6Route);
    std::string line;
    while (std::getline(in, line))
    {
        // dest destlen src srclen nexthop metric refcnt use flags iface
        std::istringstream fields(line);
        std::string dest, destLen, src, srcLen, nextHop, metric, refCnt, use, flags, iface;
        if (!(fields >> dest >> destLen >> src >> srcLen >> nextHop >> metric >> refCnt >> use >> flags >> iface))
            continue;
        if (destLen == "00" && dest == std::string(32, '0') && IsUsableRoute(iface, flags))
            return true;
    }
    return false;
}

bool InternetGetConnectedState()
{
    const int forced = g_override.load();
    if (forced >= 0)
        return forced == 1;
    if (!HasUpNonLoopbackInterface())
        return false;
    // The IPv6 table is read only when IPv4 has no default route.
    return HasDefaultRouteV4(ReadFile("/proc/net/route")) || HasDefaultRouteV6(ReadFile("/proc/net/ipv6_route"));
}

void SetOnlineOverride(std::optional<bool> online)
{
    g_override.store(online ? (*online ? 1 : 0) : -1);
}
