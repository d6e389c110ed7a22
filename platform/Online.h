// The online test: is there a way out of this machine at all?
#pragma once

#include <optional>
#include <string>

// True when a non-loopback network interface is up and the kernel has a
// default route (IPv4 or IPv6) through an interface other than loopback.
// It says nothing about whether a given host answers. Callable on any
// thread.
bool InternetGetConnectedState();

// Tests and demos fix the answer; nullopt returns to the real test.
void SetOnlineOverride(std::optional<bool> online);

// Pieces of the real test, apart so that they can be tested on fixed text.
// Contents of /proc/net/route: true when a default route (destination 0,
// mask 0) is up on an interface other than "lo".
bool HasDefaultRouteV4(const std::string& procNetRoute);
// Contents of /proc/net/ipv6_route: true for a ::/0 route through an
// interface other than "lo" that is up and not a reject route.
bool HasDefaultRouteV6(const std::string& procNetIpv6Route);
