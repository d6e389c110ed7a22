// Tests of the profile: wx's base library set up, as the program does at
// start, and a fresh XDG_CONFIG_HOME for each test.
#pragma once

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>
#include <wx/init.h>

#include "TempDirTest.h"

// The profile runs on wx's base library: one for the whole test program.
class CWxBaseEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { m_init = std::make_unique<wxInitializer>(); }
    void TearDown() override { m_init.reset(); }

private:
    std::unique_ptr<wxInitializer> m_init;
};

inline ::testing::Environment* const g_wxBaseEnvironment =
    ::testing::AddGlobalTestEnvironment(new CWxBaseEnvironment);

// A profile in a fresh XDG_CONFIG_HOME of its own.
class CProfileDirTest : public CTempDirTest
{
protected:
    void SetUp() override
    {
        CTempDirTest::SetUp();
        ::setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("XDG_CONFIG_HOME");
        CTempDirTest::TearDown();
    }
};
