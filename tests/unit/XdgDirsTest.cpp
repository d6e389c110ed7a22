// Where the user's data files go: $XDG_DATA_HOME, $HOME or the user database.
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "XdgDirs.h"

namespace
{
struct DataHomeCase
{
    const char* name;
    const char* xdgDataHome;      // null: unset
    const char* home;             // null: unset
    const char* userDatabaseHome; // null: no entry
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const DataHomeCase& c)
{
    return os << c.name;
}

const DataHomeCase DATA_HOME_CASES[] = {
    {"AbsoluteXdgDataHome", "/srv/data", "/home/ann", "/home/db", "/srv/data"},
    // Relative paths in the variables are invalid and ignored.
    {"RelativeXdgDataHomeIgnored", "data", "/home/ann", "/home/db", "/home/ann/.local/share"},
    {"EmptyXdgDataHome", "", "/home/ann", "/home/db", "/home/ann/.local/share"},
    {"UnsetXdgDataHome", nullptr, "/home/ann", "/home/db", "/home/ann/.local/share"},
    {"HomeWithTrailingSlash", nullptr, "/home/ann/", "/home/db", "/home/ann/.local/share"},
    // Without $HOME, the home the user database names, as GLib finds it.
    {"UnsetHomeTakesTheUserDatabase", nullptr, nullptr, "/home/db", "/home/db/.local/share"},
    {"EmptyHomeTakesTheUserDatabase", "relative", "", "/home/db", "/home/db/.local/share"},
    {"NoHomeAnywhere", nullptr, nullptr, nullptr, "/.local/share"},
};

class DataHomeTest : public ::testing::TestWithParam<DataHomeCase>
{
};

TEST_P(DataHomeTest, FollowsTheBaseDirectoryRules)
{
    const DataHomeCase& c = GetParam();
    EXPECT_EQ(XdgDataHomeFrom(c.xdgDataHome, c.home, c.userDatabaseHome), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Environments, DataHomeTest, ::testing::ValuesIn(DATA_HOME_CASES),
                         [](const ::testing::TestParamInfo<DataHomeCase>& info) { return info.param.name; });

// Sets a variable for the test's length, or unsets it.
class CEnvVar
{
public:
    CEnvVar(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~CEnvVar() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }
    CEnvVar(const CEnvVar&) = delete;
    CEnvVar& operator=(const CEnvVar&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(DataHomeEnvironmentTest, IsReadAfreshAtEveryCall)
{
    CEnvVar home("HOME", "/home/ann");
    {
        CEnvVar data("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(XdgDataHome(), "/srv/data");
    }
    {
        CEnvVar data("XDG_DATA_HOME", "data");
        EXPECT_EQ(XdgDataHome(), "/home/ann/.local/share");
    }
}
} // namespace
