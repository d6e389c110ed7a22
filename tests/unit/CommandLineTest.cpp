// The command line: what each option means, usage errors, the help and the
// man page.
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Commands.h"
#include "ProfileDirTest.h"
#include "RunSettings.h"

namespace
{
// Feeds argument lists to ParseCommandLine and compares the result, the fields it fills in a
// CCommandLine and the text of its refusals. Tables of cases drive the parameterised tests, one
// run per row, while values that need closer checks have tests of their own. The option table from
// CommandLineOptions then serves as the reference for UsageText and for the man page source, which
// small helpers cut into sections and lines. The last test goes one step further and passes a
// parsed command to RunInputOf, to see how it combines with settings stored beforehand.
struct ArgsCase
{
    // Also becomes the last part of the test's name, so it must be unique within the table and
    // hold only letters, digits and underscores, as GoogleTest demands.
    const char* name;
    std::vector<std::string> args;
    bool valid;
    // Compared only when valid is true; in a row that expects a refusal the value is not looked
    // at.
    CCommandLine::EMode mode;
};

// GoogleTest finds this through the argument's type and prints the case name when a test fails;
// without it the output would show the struct's raw bytes. It has to stay in the same namespace as
// ArgsCase to be found.
std::ostream& operator<<(std::ostream& os, const ArgsCase& c)
{
    return os << c.name;
}

// Limits are tried from both sides: 25 pages pass and 30 do not, five competitors pass and six do
// not. Pages of 7 lies within the range and is still refused, because it is not one of the steps.
// When adding a limit, add a row on either side of it.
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
    // Spellings: a value after "=" too, the last mode named wins.
    {"ValuesAfterEquals", {"--run", "--domain=myshop.example", "--keyword=red shoes", "--pages=10"}, true,
     CCommandLine::EMode::Run},
    // An option is never taken for the value before it.
    {"ValueThatLooksLikeAnOption", {"--run", "--keyword", "--export-csv"}, false, CCommandLine::EMode::Run},
    {"LastModeWins", {"--run", "--export-csv"}, true, CCommandLine::EMode::ExportCsv},
    {"HelpAfterRun", {"--run", "--domain", "myshop.example", "--help"}, true, CCommandLine::EMode::Help},
    {"ValueGluedToTheName", {"--run", "--pages10"}, false, CCommandLine::EMode::Run},
    {"SwitchWithAValue", {"--run=yes"}, false, CCommandLine::EMode::Run},
    {"WordWithoutOption", {"--run", "shoes"}, false, CCommandLine::EMode::Run},
    {"EmptyArgument", {"--run", ""}, false, CCommandLine::EMode::Run},
    {"EndOfOptions", {"--run", "--", "--csv"}, false, CCommandLine::EMode::Run},
    {"UnknownShortOption", {"-x"}, false, CCommandLine::EMode::Dialog},
    // For this run only: language, market, device.
    {"RunInEnglishOnAMarketAsAPhone",
     {"--run", "--language", "en", "--market", "co.uk", "--device", "mobile", "--keyword", "shoes"}, true,
     CCommandLine::EMode::Run},
    {"MarketAlias", {"--run", "--market", " UK "}, true, CCommandLine::EMode::Run},
    {"LanguageInCapitals", {"--run", "--language=DE"}, true, CCommandLine::EMode::Run},
    {"NewOptionsWithExportAsPages", {"--export-csv", "--market", "at", "--device", "desktop"}, true,
     CCommandLine::EMode::ExportCsv},
    {"LanguageUnknown", {"--run", "--language", "fr"}, false, CCommandLine::EMode::Run},
    {"LanguageWithoutValue", {"--run", "--language"}, false, CCommandLine::EMode::Run},
    {"MarketUnknown", {"--run", "--market", "google.de"}, false, CCommandLine::EMode::Run},
    {"MarketEmpty", {"--run", "--market="}, false, CCommandLine::EMode::Run},
    {"DeviceUnknown", {"--run", "--device", "tablet"}, false, CCommandLine::EMode::Run},
    {"MarketWithoutRunOrExport", {"--market", "at"}, false, CCommandLine::EMode::Dialog},
    {"DeviceWithoutRunOrExport", {"--device", "mobile"}, false, CCommandLine::EMode::Dialog},
    {"LanguageWithoutRunOrExport", {"--language", "en"}, false, CCommandLine::EMode::Dialog},
};

// Empty because the rows carry all the data; the class only ties the parameter type to the tests,
// which read their row with GetParam().
class CommandLineTest : public ::testing::TestWithParam<ArgsCase>
{
};

TEST_P(CommandLineTest, ReadsTheOptions)
{
    CCommandLine command;
    std::string error;
    // EXPECT rather than ASSERT, so the checks below still run after a mismatch. The streamed
    // error shows why a row meant to be valid was refused.
    EXPECT_EQ(ParseCommandLine(GetParam().args, command, error), GetParam().valid) << error;
    if (GetParam().valid)
        EXPECT_EQ(command.mode, GetParam().mode);
    else
    {
        // A refusal without a reason counts as a failure too, whatever the row; the exact wording
        // is left to ERROR_CASES.
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

// The lambda names each run after its row, as in Args/CommandLineTest.ReadsTheOptions/Help, so a
// single row can be picked with a test filter instead of by its index.
INSTANTIATE_TEST_SUITE_P(Args, CommandLineTest, ::testing::ValuesIn(ARGS_CASES),
                         [](const ::testing::TestParamInfo<ArgsCase>& info) { return info.param.name; });

TEST(CommandLineValuesTest, RunOptionsAreKept)
{
    CCommandLine command;
    std::string error;
    // ASSERT, because the fields compared below say nothing once the parse has been refused.
    ASSERT_TRUE(ParseCommandLine({"--run", "--domain", "bäcker.example", "--keyword", "brot", "--keyword", "brötchen",
                                  "--pages", "15", "--csv", "--csv-separator", ";"},
                                 command, error))
        << error;
    // The umlaut must come through byte for byte: the parser does not turn the name into another
    // spelling of the domain.
    EXPECT_EQ(command.domain, "bäcker.example");
    // A repeated --keyword adds to the list in the order given, unlike a repeated --language,
    // where the later value replaces the earlier one.
    EXPECT_EQ(command.keywords, (std::vector<std::string>{"brot", "brötchen"}));
    EXPECT_EQ(command.pages, 15);
    EXPECT_TRUE(command.csv);
    EXPECT_EQ(command.separator, ';');
    EXPECT_NE(UsageText().find("--run"), std::string::npos);
    EXPECT_NE(UsageText().find("xvfb-run"), std::string::npos);
    EXPECT_TRUE(command.competitors.empty());
    // From here on, options that were not given must be recognisable as such, because RunInputOf
    // falls back to the stored settings for them.
    EXPECT_FALSE(command.pagesOf);
    EXPECT_FALSE(command.english);
    EXPECT_FALSE(command.market);
    EXPECT_FALSE(command.device);
}

TEST(CommandLineValuesTest, CompetitorsAndPagesOfAreKept)
{
    CCommandLine command;
    std::string error;
    // The second competitor has a leading blank, a scheme and a trailing slash on purpose, to show
    // that the parser accepts the text without altering it.
    ASSERT_TRUE(ParseCommandLine({"--run", "--competitor", "rival.example", "--competitor", " https://bäcker.example/"},
                                 command, error))
        << error;
    // In the order given; cleaned when they are stored.
    EXPECT_EQ(command.competitors, (std::vector<std::string>{"rival.example", " https://bäcker.example/"}));

    // Passes the same command object again. If the parser added to what was there, the two
    // competitors of the first parse would still be in the list.
    ASSERT_TRUE(ParseCommandLine({"--export-csv", "--pages-of", "red shoes"}, command, error)) << error;
    EXPECT_EQ(command.pagesOf, std::optional<std::string>("red shoes"));
    EXPECT_TRUE(command.competitors.empty()) << "a new parse starts afresh";
    EXPECT_NE(UsageText().find("--competitor DOMAIN"), std::string::npos);
    EXPECT_NE(UsageText().find("--pages-of KEYWORD"), std::string::npos);
}

TEST(CommandLineValuesTest, LanguageMarketAndDeviceAreKept)
{
    CCommandLine command;
    std::string error;
    // Mixes spellings on purpose: a language given twice, a device with a blank and a capital, a
    // market alias, and both ways of attaching a value to --keyword.
    ASSERT_TRUE(ParseCommandLine({"--run", "--language", "en", "--market", "uk", "--device", " Mobile", "--language",
                                  "de", "--keyword=a=b", "--keyword", "-x"},
                                 command, error))
        << error;
    EXPECT_EQ(command.english, false) << "the last one given";
    EXPECT_EQ(command.market, std::optional<std::string>("co.uk")) << "as the market list spells it";
    EXPECT_EQ(command.device, EDevice::Mobile);
    // Only the first equals sign separates name and value, so --keyword=a=b yields a=b. A value
    // starting with a single dash is accepted, whereas one that is an option with two dashes is
    // refused.
    EXPECT_EQ(command.keywords, (std::vector<std::string>{"a=b", "-x"})) << "one dash is a word";
    EXPECT_FALSE(command.csv);

    // Other aliases and capitals, this time after an equals sign: EN counts as en, and ch-de ends
    // up as ch.
    ASSERT_TRUE(ParseCommandLine({"--run", "--language=EN", "--device=desktop", "--market=ch-de"}, command, error))
        << error;
    EXPECT_EQ(command.english, true);
    EXPECT_EQ(command.market, std::optional<std::string>("ch"));
    EXPECT_EQ(command.device, EDevice::Desktop);
}

struct ErrorCase
{
    const char* name;
    std::vector<std::string> args;
    std::string reason; // the whole line, or (with bPart) a part of it
    // Set for reasons that are not pinned word for word; the test then only looks for the option
    // or word at fault somewhere in the line.
    bool bPart;
};

std::ostream& operator<<(std::ostream& os, const ErrorCase& c)
{
    return os << c.name;
}

// The table is filled before main starts, and that includes the call of MarketCodes(), which
// therefore has to work at that time. The long values sit one byte past their limits: 2049 against
// 2048 for a keyword, and 250 + 4 = 254 against 253 for a domain.
const ErrorCase ERROR_CASES[] = {
    {"Pages", {"--run", "--pages", "7"}, "--pages takes 5, 10, 15, 20 or 25", false},
    {"Separator", {"--run", "--csv-separator", ";;"},
     "--csv-separator takes one character other than a quote or a line break", false},
    {"Competitor", {"--run", "--competitor", " "}, "--competitor needs a domain", false},
    {"Language", {"--run", "--language", "fr"}, "--language takes de or en", false},
    {"Market", {"--run", "--market", "xx"}, "--market takes one of " + MarketCodes(), false},
    {"Device", {"--run", "--device", "tablet"}, "--device takes desktop or mobile", false},
    {"WithoutMode", {"--device", "mobile"}, "these options go with --run or --export-csv", false},
    {"PagesOfWithRun", {"--run", "--pages-of", "shoes"}, "--pages-of goes with --export-csv", false},
    // The parser's own reasons name the option or the word.
    {"Unknown", {"--run", "--bogus"}, "bogus", true},
    {"NoValue", {"--run", "--market"}, "market", true},
    {"Word", {"--run", "shoes"}, "shoes", true},
    // An option where a value belongs is no value, in either form.
    {"OptionForValue", {"--run", "--domain", "--pages", "--keyword", "shoes"},
     "--domain needs a value, not the option --pages", false},
    {"OptionAfterEquals", {"--run", "--keyword=--csv"}, "--keyword needs a value, not the option --csv", false},
    {"OptionForLastValue", {"--run", "--list", "--resume"}, "--list needs a value, not the option --resume", false},
    // As long as a list's row may hold, and no longer.
    {"KeywordPastTheLimit", {"--run", "--domain", "myshop.example", "--keyword", std::string(2049, 'k')},
     "--keyword takes at most 2048 bytes", false},
    {"DomainPastTheLimit", {"--run", "--domain", std::string(250, 'd') + ".com", "--keyword", "shoes"},
     "--domain takes at most 253 bytes", false},
};

// At the limits a keyword and a domain are taken, blanks around a keyword
// not counted.
TEST(CommandLineLimitTest, AKeywordAndADomainAtTheirLimitsAreTaken)
{
    CCommandLine command;
    std::string error;
    // 2 + 2048 + 2 = 2052 bytes in all, accepted because only the 2048 between the blanks count.
    const std::string keyword = "  " + std::string(2048, 'k') + "  ";
    const std::string domain = "http://" + std::string(249, 'd') + ".com";
    ASSERT_TRUE(ParseCommandLine({"--run", "--domain", domain, "--keyword", keyword}, command, error)) << error;
    ASSERT_EQ(command.keywords.size(), 1u);
    // Blanks are left out for the measuring only; the keyword is handed on with them still in
    // place.
    EXPECT_EQ(command.keywords[0], keyword);
    EXPECT_EQ(command.domain, domain);
}

// A fixture of its own, since a parameterised fixture takes one parameter type and these rows are
// ErrorCase.
class CommandLineErrorTest : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(CommandLineErrorTest, SaysWhyInOneLine)
{
    CCommandLine command;
    std::string error;
    // ASSERT, because an accepted command line leaves no reason to compare.
    ASSERT_FALSE(ParseCommandLine(GetParam().args, command, error));
    if (GetParam().bPart)
        EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    else
        EXPECT_EQ(error, GetParam().reason);
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Args, CommandLineErrorTest, ::testing::ValuesIn(ERROR_CASES),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST(CommandLineUsageTest, HelpListsEveryOptionAndTheSynopsis)
{
    const std::string usage = UsageText();
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with the synopsis.
    EXPECT_EQ(usage.rfind("Usage: trevano ", 0), 0u) << usage;
    for (const CCommandLineOption& option : CommandLineOptions())
    {
        EXPECT_NE(usage.find(std::string("--") + option.longName), std::string::npos) << option.longName;
        // Switches have no value name, and options tied to neither a run nor an export need no
        // bracketed form.
        if (option.valueName != nullptr && (option.bRun || option.bExport))
        {
            // The blank after the name and the closing bracket make the match exact: "[--pages "
            // is not found in "[--pages-of ".
            EXPECT_NE(usage.find(std::string("[--") + option.longName + " " + option.valueName + "]"),
                      std::string::npos)
                << option.longName;
        }
    }
    EXPECT_NE(usage.find(MarketCodes()), std::string::npos);
    EXPECT_NE(usage.find("[--keyword WORDS]..."), std::string::npos) << usage;
}

// The man page as the package installs it.
std::string ManPage()
{
    // A file that cannot be opened raises no error here and gives an empty string, which the
    // callers have to notice. In binary mode the line ends stay as they are in the file.
    std::ifstream file(TREVANO_MAN_SOURCE, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The lines of section `name` of a man page, without its .SH line.
std::vector<std::string> SectionOf(const std::string& page, const std::string& name)
{
    // Stays empty when the page has no such section.
    std::vector<std::string> lines;
    bool inSection = false;
    for (std::size_t start = 0, end; start < page.size(); start = end + 1)
    {
        end = page.find('\n', start);
        // The last line may lack a line break. Left at npos, end + 1 would wrap round to 0 and the
        // loop would start over from the top without end.
        if (end == std::string::npos)
            end = page.size();
        const std::string line = page.substr(start, end - start);
        // Each .SH line opens or closes the section, and the comparison is exact: ".SH OPTIONS"
        // matches, a heading with quotes round the name does not.
        if (line.rfind(".SH", 0) == 0)
            inSection = line == ".SH " + name;
        else if (inSection)
            lines.push_back(line);
    }
    return lines;
}

// In the man page source a literal dash is written with a backslash before it, so csv-separator
// becomes csv\-separator.
std::string ManEscaped(const std::string& text)
{
    return std::regex_replace(text, std::regex("-"), "\\-");
}

// How the man page's option list heads an option: ".B \-\-csv",
// ".BI \-\-pages " N"", ".BR \-h ", " \-\-help".
std::string ManTag(const CCommandLineOption& option)
{
    // The result must equal the source line character for character, quotes and blanks included,
    // because the test compares whole lines. Changing how the page sets its option headings means
    // changing this function as well.
    const std::string longName = "\\-\\-" + ManEscaped(option.longName);
    if (option.valueName != nullptr)
        return ".BI " + longName + " \" " + option.valueName + "\"";
    // An option without a short name has an empty string here, not a null pointer, since the first
    // character is read unchecked. The short name matters only for options that take no value.
    if (*option.shortName != '\0')
        return ".BR \\-" + std::string(option.shortName) + " \", \" " + longName;
    return ".B " + longName;
}

TEST(CommandLineManPageTest, DocumentsEveryOptionOfTheParserAndNoOther)
{
    const std::string page = ManPage();
    ASSERT_FALSE(page.empty()) << "cannot read " << TREVANO_MAN_SOURCE;
    const std::vector<std::string> options = SectionOf(page, "OPTIONS");
    std::set<std::string> tags;
    // The line after .TP is the entry's heading. Comparing n + 1 with the size, rather than n with
    // size - 1, keeps an empty section from wrapping round.
    for (std::size_t n = 0; n + 1 < options.size(); ++n)
        if (options[n] == ".TP")
            tags.insert(options[n + 1]);

    std::set<std::string> expected;
    for (const CCommandLineOption& option : CommandLineOptions())
        expected.insert(ManTag(option));
    // Equal sets cover both directions: an option missing from the page fails, and so does an
    // entry the parser does not know.
    EXPECT_EQ(tags, expected);

    std::string synopsis;
    for (const std::string& line : SectionOf(page, "SYNOPSIS"))
        synopsis += line + "\n";
    for (const CCommandLineOption& option : CommandLineOptions())
        EXPECT_NE(synopsis.find("\\-\\-" + ManEscaped(option.longName)), std::string::npos) << option.longName;
}

TEST(CommandLineManPageTest, NamesEveryOptionTheHelpNames)
{
    // Undoes the escaping, so that names can be searched for as the help prints them.
    const std::string page = std::regex_replace(ManPage(), std::regex(R"(\\-)"), "-");
    // Kept in a variable because the regex iterator below points into this string, and into the
    // regex, for as long as the loop runs.
    const std::string usage = UsageText();
    const std::regex option("--[a-z][a-z-]*");
    // Takes the names from the help's own text, not from the option table. The lookahead refuses a
    // match that goes on with a letter or dash, so --pages-of in the page does not stand in for
    // --pages.
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option); it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(std::regex_search(page, std::regex(it->str() + "(?![a-z-])"))) << it->str();
}

TEST(CommandLineManPageTest, NamesEveryMarketCode)
{
    // The words set in bold in the entry of --market.
    const std::vector<std::string> options = SectionOf(ManPage(), "OPTIONS");
    std::set<std::string> bold;
    bool inMarket = false;
    for (std::size_t n = 0; n < options.size(); ++n)
    {
        // Every .TP ends the entry before it, and the line that follows tells whether the new one
        // is --market. That heading itself starts with .BI and is therefore not collected as a
        // bold word.
        if (options[n] == ".TP")
            inMarket = n + 1 < options.size() && options[n + 1].rfind(".BI \\-\\-market ", 0) == 0;
        else if (inMarket && (options[n].rfind(".B ", 0) == 0 || options[n].rfind(".BR ", 0) == 0))
        {
            // Takes the first word after the macro: ".BR co.uk ," gives co.uk. When no second
            // blank follows, the length comes out huge and substr stops at the end of the line.
            // Further words are ignored, so each code needs a macro line of its own.
            const std::size_t start = options[n].find(' ') + 1;
            bold.insert(std::regex_replace(options[n].substr(start, options[n].find(' ', start) - start),
                                           std::regex(R"(\\-)"), "-"));
        }
    }
    // Goes one way only: other words in bold do no harm, but a market code that is missing fails.
    for (const CMarket& market : Markets())
        EXPECT_EQ(bold.count(market.code), 1u) << market.code;
}

// --language, --market and --device change the run, not the stored settings.
class CommandLineRunInputTest : public CProfileDirTest
{
};

TEST_F(CommandLineRunInputTest, RunOptionsHoldForTheRunOnly)
{
    // The stored values differ from those on the command line below, so each check can tell which
    // of the two sources won. Language and device are left at their defaults.
    CRunSettings stored;
    stored.strDomain = "myshop.example";
    stored.strMarket = "ch";
    stored.keywords[0] = "stored";
    stored.Store();

    CCommandLine command;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({"--run", "--language", "en", "--market", "fr", "--device", "mobile", "--pages", "20",
                                  "--keyword", "shoes"},
                                 command, error))
        << error;
    // Options that were given win, and the rest comes from the stored settings: the market is fr
    // instead of ch, while the domain, not named in the arguments, is the stored one. The language
    // changes sense on the way, english true becoming bGerman false.
    const CRunInput input = RunInputOf(command);
    EXPECT_FALSE(input.bGerman);
    EXPECT_EQ(input.scope.strMarket, "fr");
    EXPECT_EQ(input.scope.eDevice, EDevice::Mobile);
    EXPECT_EQ(input.nPageLimit, 20);
    EXPECT_EQ(input.strDomain, "myshop.example");
    EXPECT_EQ(input.keywords[0], "shoes");
    EXPECT_FALSE(input.bInteractive);

    // Loads the settings afresh, so anything RunInputOf had written back would show up here.
    const CRunSettings after = CRunSettings::Load();
    EXPECT_FALSE(after.bEnglish);
    EXPECT_EQ(after.strMarket, "ch");
    EXPECT_EQ(after.eDevice, EDevice::Desktop);
    EXPECT_EQ(after.keywords[0], "stored");

    // Without them, the stored ones.
    ASSERT_TRUE(ParseCommandLine({"--run"}, command, error)) << error;
    // The command object was reused, so this also shows that no language, market or device of the
    // first parse lingers.
    const CRunInput storedInput = RunInputOf(command);
    EXPECT_TRUE(storedInput.bGerman);
    EXPECT_EQ(storedInput.scope.strMarket, "ch");
    EXPECT_EQ(storedInput.scope.eDevice, EDevice::Desktop);
}
} // namespace
