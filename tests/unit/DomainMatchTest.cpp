// Which link of a result page holds the user's domain: the domain in every
// form a page may write it, and links that lead through the search engine.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DomainMatch.h"
#include "GoogleSerp.h"

namespace
{
struct FormsCase
{
    const char* name;
    const char* typed;
    std::vector<std::string> forms;
};

std::ostream& operator<<(std::ostream& os, const FormsCase& c)
{
    return os << c.name;
}

const FormsCase FORMS_CASES[] = {
    {"PlainAscii", "myshop.example", {"myshop.example"}},
    {"UpperCaseFolds", "MyShop.Example", {"myshop.example"}},
    {"TrailingSlashDropped", "myshop.example/", {"myshop.example"}},
    {"UmlautGivesAceForm", "bäcker.de", {"bäcker.de", "xn--bcker-gra.de"}},
    {"CapitalUmlautFoldsToo", "BÄCKER.de", {"bÄcker.de", "xn--bcker-gra.de", "bäcker.de"}},
    {"AceGivesUnicodeForm", "xn--bcker-gra.de", {"xn--bcker-gra.de", "bäcker.de"}},
    {"PathKeptBehindTheHost", "www.bäcker.de/brot", {"www.bäcker.de/brot", "www.xn--bcker-gra.de/brot"}},
    {"RefusedByIdnaKeptAsTyped", "shop_1.example:8080", {"shop_1.example:8080"}},
    {"Empty", "", {}},
    {"SlashAlone", "/", {}},
};

class DomainFormsTest : public ::testing::TestWithParam<FormsCase>
{
};

TEST_P(DomainFormsTest, AsTypedUnicodeAndAce)
{
    EXPECT_EQ(CDomainMatch(GetParam().typed).Forms(), GetParam().forms);
}

INSTANTIATE_TEST_SUITE_P(Domains, DomainFormsTest, ::testing::ValuesIn(FORMS_CASES),
                         [](const ::testing::TestParamInfo<FormsCase>& info) { return info.param.name; });

const char* const SEARCH = "http://www.google.de/search?q=schuhe&start=0";

struct LinkCase
{
    const char* name;
    std::vector<CSerpLink> links;
    const char* domain;
    int index;
};

std::ostream& operator<<(std::ostream& os, const LinkCase& c)
{
    return os << c.name;
}

CSerpLink Link(const char* href, const char* shown = "")
{
    return CSerpLink{href, shown, 0, "", false};
}

const LinkCase LINK_CASES[] = {
    {"FirstOfSeveral", {Link("http://a.example/"), Link("http://myshop.example/x"), Link("http://myshop.example/y")},
     "myshop.example", 1},
    {"IgnoresCase", {Link("http://MyShop.Example/red")}, "MYSHOP.example", 0},
    {"TrailingSlashOfTheDomainDropped", {Link("http://myshop.example")}, "myshop.example/", 0},
    {"InsideARedirectQueryAsWritten", {Link("http://g.example/url?q=http://myshop.example/&sa=U")}, "myshop.example",
     0},
    {"OpaqueGotoByItsShownAddress",
     {Link("http://www.google.de/goto?url=CAES1", "https://www.other.example › a"),
      Link("http://www.google.de/goto?url=CAES2", "https://www.myshop.example › shoes › red")},
     "myshop.example", 1},
    {"ShownAddressOnlyItsHostCounts",
     {Link("http://www.google.de/goto?url=CAES1", "https://other.example › myshop.example")}, "myshop.example", -1},
    {"ShownAddressOfADirectLinkDoesNotCount", {Link("http://other.example/", "https://myshop.example › x")},
     "myshop.example", -1},
    {"EncodedUrlQDecoded", {Link("http://www.google.de/url?q=https%3A%2F%2Fmyshop.example%2Fa&sa=U")},
     "myshop.example", 0},
    {"UmlautDomainAgainstPunycodeLink", {Link("https://www.xn--bcker-gra.de/brot")}, "bäcker.de", 0},
    {"PunycodeTypedAgainstUnicodeCite",
     {Link("http://www.google.de/goto?url=CAES1", "https://www.bäcker.de › brot")}, "xn--bcker-gra.de", 0},
    {"DocumentOrderWinsOverTheKindOfMatch",
     {Link("http://www.google.de/goto?url=CAES1", "https://myshop.example › a"), Link("http://myshop.example/b")},
     "myshop.example", 0},
    {"Absent", {Link("http://a.example/")}, "myshop.example", -1},
    {"EmptyDomainMatchesNothing", {Link("http://a.example/", "https://a.example")}, "", -1},
    {"NoLinks", {}, "myshop.example", -1},
};

class DomainLinkTest : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(DomainLinkTest, FirstLinkHoldingTheDomain)
{
    EXPECT_EQ(FindDomainLink(GetParam().links, CDomainMatch(GetParam().domain), GoogleSerp(), SEARCH),
              GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Links, DomainLinkTest, ::testing::ValuesIn(LINK_CASES),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.name; });
} // namespace
