/*
 * Feeds route tables as text to the IPv4 and IPv6 checks and compares what they say about a
 * default route that leads out. The checks take strings, so these cases need no network. The last
 * two tests ask InternetGetConnectedState instead, first with a forced answer, then with the real
 * one; the forced answer is shared state and must be lifted in between.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "Online.h"

namespace
{
// The rows below depend on this column order: a default route has zeros under both Destination and
// Mask, and Flags is hexadecimal.
const char* const V4_HEADER = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

struct RouteCase
{
    const char* what;
    std::string table;
    bool expected;
};

class DefaultRouteV4Test : public ::testing::TestWithParam<RouteCase>
{
};

TEST_P(DefaultRouteV4Test, Detects)
{
    const RouteCase& c = GetParam();
    EXPECT_EQ(HasDefaultRouteV4(c.table), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, DefaultRouteV4Test,
    ::testing::Values(
        RouteCase{"default route through eth0",
                  std::string(V4_HEADER) + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n" +
                      "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
                  true},
        RouteCase{"only a local network, no default",
                  std::string(V4_HEADER) + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", false},
        RouteCase{"default route on loopback does not lead out",
                  std::string(V4_HEADER) + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", false},
        RouteCase{"default route that is not up",
                  std::string(V4_HEADER) + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", false},
        RouteCase{"reject route", std::string(V4_HEADER) + "eth0\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n",
                  false},
        RouteCase{"header only (network namespace with loopback)", V4_HEADER, false},
        RouteCase{"empty file", "", false},
        RouteCase{"garbage", std::string(V4_HEADER) + "eth0 zz\nnot a route line at all\n", false}));

// A suite of its own, since an instantiation runs every TEST_P of its fixture: with a shared one
// the IPv4 tables would go to the IPv6 check too.
class DefaultRouteV6Test : public ::testing::TestWithParam<RouteCase>
{
};

TEST_P(DefaultRouteV6Test, Detects)
{
    const RouteCase& c = GetParam();
    EXPECT_EQ(HasDefaultRouteV6(c.table), c.expected) << c.what;
}

// An all-zero address as the IPv6 table writes it, 32 hex digits without colons. As destination
// with prefix length 00 it stands for the default route.
const std::string Z32(32, '0');

INSTANTIATE_TEST_SUITE_P(
    Tables, DefaultRouteV6Test,
    ::testing::Values(
        RouteCase{"default route through eth0",
                  Z32 + " 00 " + Z32 + " 00 fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n",
                  true},
        RouteCase{"loopback reject route only",
                  Z32 + " 00 " + Z32 + " 00 " + Z32 + " ffffffff 00000001 00000000 00200200       lo\n", false},
        RouteCase{"link-local prefix is no default",
                  "fe800000000000000000000000000000 40 " + Z32 + " 00 " + Z32 + " 00000100 00000002 00000000 00000001     eth0\n",
                  false},
        RouteCase{"empty file", "", false}));

TEST(OnlineTest, OverrideDecidesAndCanBeLifted)
{
    SetOnlineOverride(false);
    EXPECT_FALSE(InternetGetConnectedState());
    SetOnlineOverride(true);
    EXPECT_TRUE(InternetGetConnectedState());
    // EXPECT lets the test run on after a failure, so the override is lifted either way and later
    // tests get the real answer.
    SetOnlineOverride(std::nullopt);
}

// Run by ctest inside a network namespace with only loopback (see
// tests/CMakeLists.txt), where the real test must answer false.
TEST(OnlineTest, LoopbackOnlyNamespaceIsOffline)
{
    // The skip returns from the test, so an online machine does not fail the check below.
    if (std::getenv("TREVANO_EXPECT_OFFLINE") == nullptr)
        GTEST_SKIP() << "runs inside a network namespace only";
    EXPECT_FALSE(InternetGetConnectedState());
}
} // namespace
