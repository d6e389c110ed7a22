// The command line: what each option means, and usage errors.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommandLine.h"

namespace
{
struct ArgsCase
{
    const char* name;
    std::vector<std::string> args;
    bool valid;
    CCommandLine::EMode mode;
};

std::ostream& operator<<(std::ostream& os, const ArgsCase& c)
{
    return os << c.name;
}

const ArgsCase ARGS_CASES[] = {
    {"NoneOpensTheDialog", {}, true, CCommandLine::EMode::Dialog},
    {"Help", {"--help"}, true, CCommandLine::EMode::Help},
    {"ShortHelp", {"-h"}, true, CCommandLine::EMode::Help},
    {"RunWithStoredSettings", {"--run"}, true, CCommandLine::EMode::Run},
    {"RunWithEverything",
     {"--run", "--domain", "myshop.example", "--keyword", "red shoes", "--keyword", "boots", "--pages", "25", "--csv",
      "--csv-separator", ";"},
     true, CCommandLine::EMode::Run},
    {"Export", {"--export-csv", "--domain", "myshop.example", "--output", "/tmp/x.csv"}, true,
     CCommandLine::EMode::ExportCsv},
    {"UnknownOption", {"--bogus"}, false, CCommandLine::EMode::Dialog},
    {"DomainWithoutValue", {"--run", "--domain"}, false, CCommandLine::EMode::Run},
    {"PagesNotAStep", {"--run", "--pages", "7"}, false, CCommandLine::EMode::Run},
    {"PagesTooMany", {"--run", "--pages", "30"}, false, CCommandLine::EMode::Run},
    {"PagesNotANumber", {"--run", "--pages", "10x"}, false, CCommandLine::EMode::Run},
    {"SeparatorTwoCharacters", {"--run", "--csv", "--csv-separator", ";;"}, false, CCommandLine::EMode::Run},
    {"SeparatorQuote", {"--run", "--csv", "--csv-separator", "\""}, false, CCommandLine::EMode::Run},
    {"RunOptionWithoutRun", {"--domain", "myshop.example"}, false, CCommandLine::EMode::Dialog},
    {"ElevenKeywords",
     {"--run", "--keyword", "1", "--keyword", "2", "--keyword", "3", "--keyword", "4", "--keyword", "5", "--keyword",
      "6", "--keyword", "7", "--keyword", "8", "--keyword", "9", "--keyword", "10", "--keyword", "11"},
     false, CCommandLine::EMode::Run},
    {"RunWithCompetitors",
     {"--run", "--domain", "myshop.example", "--keyword", "shoes", "--competitor", "rival.example", "--competitor",
      "https://other.example/"},
     true, CCommandLine::EMode::Run},
    {"FiveCompetitors",
     {"--run", "--competitor", "a.example", "--competitor", "b.example", "--competitor", "c.example", "--competitor",
      "d.example", "--competitor", "e.example"},
     true, CCommandLine::EMode::Run},
    {"SixCompetitors",
     {"--run", "--competitor", "a.example", "--competitor", "b.example", "--competitor", "c.example", "--competitor",
      "d.example", "--competitor", "e.example", "--competitor", "f.example"},
     false, CCommandLine::EMode::Run},
    {"CompetitorEmpty", {"--run", "--competitor", ""}, false, CCommandLine::EMode::Run},
    {"CompetitorOnlyASchemeAndBlanks", {"--run", "--competitor", " https:// "}, false, CCommandLine::EMode::Run},
    {"CompetitorWithoutValue", {"--run", "--competitor"}, false, CCommandLine::EMode::Run},
    {"CompetitorWithoutRunOrExport", {"--competitor", "rival.example"}, false, CCommandLine::EMode::Dialog},
    {"ExportWithCompetitor", {"--export-csv", "--domain", "myshop.example", "--competitor", "rival.example"}, true,
     CCommandLine::EMode::ExportCsv},
    {"ExportCompetitorWithoutDomain", {"--export-csv", "--competitor", "rival.example"}, false,
     CCommandLine::EMode::ExportCsv},
    {"PagesOf", {"--export-csv", "--pages-of", "red shoes"}, true, CCommandLine::EMode::ExportCsv},
    {"PagesOfOneDomain", {"--export-csv", "--domain", "myshop.example", "--pages-of", "shoes", "--csv-separator", ";"},
     true, CCommandLine::EMode::ExportCsv},
    {"PagesOfWithRun", {"--run", "--keyword", "shoes", "--pages-of", "shoes"}, false, CCommandLine::EMode::Run},
    {"PagesOfAlone", {"--pages-of", "shoes"}, false, CCommandLine::EMode::Dialog},
    {"PagesOfWithoutValue", {"--export-csv", "--pages-of"}, false, CCommandLine::EMode::ExportCsv},
};

class CommandLineTest : public ::testing::TestWithParam<ArgsCase>
{
};

TEST_P(CommandLineTest, ReadsTheOptions)
{
    CCommandLine command;
    std::string error;
    EXPECT_EQ(ParseCommandLine(GetParam().args, command, error), GetParam().valid) << error;
    if (GetParam().valid)
        EXPECT_EQ(command.eMode, GetParam().mode);
    else
        EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(Args, CommandLineTest, ::testing::ValuesIn(ARGS_CASES),
                         [](const ::testing::TestParamInfo<ArgsCase>& info) { return info.param.name; });

TEST(CommandLineValuesTest, RunOptionsAreKept)
{
    CCommandLine command;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({"--run", "--domain", "bäcker.example", "--keyword", "brot", "--keyword", "brötchen",
                                  "--pages", "15", "--csv", "--csv-separator", ";"},
                                 command, error))
        << error;
    EXPECT_EQ(command.domain, "bäcker.example");
    EXPECT_EQ(command.keywords, (std::vector<std::string>{"brot", "brötchen"}));
    EXPECT_EQ(command.pages, 15);
    EXPECT_TRUE(command.bCsv);
    EXPECT_EQ(command.separator, ';');
    EXPECT_NE(UsageText().find("--run"), std::string::npos);
    EXPECT_NE(UsageText().find("xvfb-run"), std::string::npos);
    EXPECT_TRUE(command.competitors.empty());
    EXPECT_FALSE(command.pagesOf);
}

TEST(CommandLineValuesTest, CompetitorsAndPagesOfAreKept)
{
    CCommandLine command;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({"--run", "--competitor", "rival.example", "--competitor", " https://bäcker.example/"},
                                 command, error))
        << error;
    // In the order given; cleaned when they are stored.
    EXPECT_EQ(command.competitors, (std::vector<std::string>{"rival.example", " https://bäcker.example/"}));

    ASSERT_TRUE(ParseCommandLine({"--export-csv", "--pages-of", "red shoes"}, command, error)) << error;
    EXPECT_EQ(command.pagesOf, std::optional<std::string>("red shoes"));
    EXPECT_TRUE(command.competitors.empty()) << "a new parse starts afresh";
    EXPECT_NE(UsageText().find("--competitor DOMAIN"), std::string::npos);
    EXPECT_NE(UsageText().find("--pages-of KEYWORD"), std::string::npos);
}
} // namespace
