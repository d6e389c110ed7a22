// Which site a link leads to: the typed domain cleaned to a host in every
// form a page may write it, hosts matched at a label (subdomains and "www."
// either way), and the links of a result page, those that lead through the
// search engine and ads among them.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DomainMatch.h"
#include "GoogleSerp.h"

namespace
{
// ---------------------------------------------------------------------------
// What is left of what the user typed.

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
    {"BlanksAroundDropped", " \tmyshop.example  ", {"myshop.example"}},
    {"SchemePathAndQueryDropped", "https://myshop.example/shop?x=1#top", {"myshop.example"}},
    {"SchemeInCapitalsAndPort", "HTTP://MyShop.Example:8080/", {"myshop.example"}},
    {"AnySchemeAndUser", "ftp://user:secret@myshop.example", {"myshop.example"}},
    {"PortWithoutScheme", "myshop.example:8080/shop", {"myshop.example"}},
    {"TrailingDot", "myshop.example.", {"myshop.example"}},
    {"WwwDropped", "www.myshop.example", {"myshop.example"}},
    {"UmlautGivesAceForm", "bäcker.de", {"bäcker.de", "xn--bcker-gra.de"}},
    {"CapitalUmlautFoldsToo", "BÄCKER.de", {"bÄcker.de", "xn--bcker-gra.de", "bäcker.de"}},
    {"AceGivesUnicodeForm", "xn--bcker-gra.de", {"xn--bcker-gra.de", "bäcker.de"}},
    {"UmlautWithWwwAndPath", "www.bäcker.de/brot", {"bäcker.de", "xn--bcker-gra.de"}},
    {"RefusedByIdnaKeptAsTyped", "shop_1.example:8080", {"shop_1.example"}},
    {"AddressStaysAnAddress", "http://127.0.0.1:8080/", {"127.0.0.1"}},
    {"Ipv6AddressInBrackets", "http://[::1]:8080/", {"[::1]"}},
    {"Empty", "", {}},
    {"SlashAlone", "/", {}},
    {"SchemeAlone", "https://", {}},
    {"BlanksInside", "my shop.example", {}},
    {"EmptyLabel", "myshop..example", {}},
    {"SignsNoHostHolds", "myshop!.example", {}},
};

class DomainFormsTest : public ::testing::TestWithParam<FormsCase>
{
};

TEST_P(DomainFormsTest, CleanedToTheHostInUnicodeAndAce)
{
    EXPECT_EQ(CDomainMatch(GetParam().typed).Forms(), GetParam().forms);
}

INSTANTIATE_TEST_SUITE_P(Domains, DomainFormsTest, ::testing::ValuesIn(FORMS_CASES),
                         [](const ::testing::TestParamInfo<FormsCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Whether a host, or the host of an address, is the domain's.

enum class EText
{
    Host,
    Address,
};

struct MatchCase
{
    const char* name;
    const char* typed;
    EText kind;
    const char* text;
    bool holds;
};

std::ostream& operator<<(std::ostream& os, const MatchCase& c)
{
    return os << c.name;
}

const MatchCase MATCH_CASES[] = {
    // At a label only.
    {"PartOfAnotherHost", "hop.example", EText::Address, "http://myshop.example/", false},
    {"HostLongerBeforeIt", "myshop.example", EText::Address, "http://notmyshop.example/", false},
    {"DomainAsALabelOfAnotherHost", "myshop.example", EText::Address, "http://myshop.example.evil.example/", false},
    {"Itself", "myshop.example", EText::Host, "myshop.example", true},
    {"Www", "myshop.example", EText::Address, "https://www.myshop.example/x", true},
    {"Subdomain", "myshop.example", EText::Address, "http://shop.myshop.example/", true},
    {"WwwOfASubdomain", "myshop.example", EText::Host, "www.shop.myshop.example", true},
    {"TypedWithWwwMatchesWithout", "www.myshop.example", EText::Host, "myshop.example", true},
    {"TypedWithWwwMatchesASubdomain", "www.myshop.example", EText::Host, "shop.myshop.example", true},
    {"ParentIsNotTheSubdomains", "shop.myshop.example", EText::Host, "myshop.example", false},
    {"SiblingSubdomain", "shop.myshop.example", EText::Host, "blog.myshop.example", false},
    // Cleaned as typed.
    {"TypedWithSchemeAndPath", "https://myshop.example/shop", EText::Address, "https://myshop.example/", true},
    {"TypedInCapitalsWithPort", "HTTP://MyShop.Example:8080/", EText::Address, "https://myshop.example/", true},
    {"TypedWithTrailingDot", "myshop.example.", EText::Address, "https://myshop.example/", true},
    {"HostWithTrailingDotAndCapitals", "myshop.example", EText::Host, "WWW.MyShop.Example.", true},
    // Hosts of addresses, and of texts that are none.
    {"PortUserAndQueryOfTheLink", "myshop.example", EText::Address, "http://me@myshop.example:8443/a?b=c", true},
    {"PathNamingIt", "myshop.example", EText::Address, "https://reviews.example/myshop.example/", false},
    {"QueryNamingIt", "myshop.example", EText::Address, "http://other.example/go?to=http://myshop.example/", false},
    {"BreadcrumbWithScheme", "myshop.example", EText::Address, "https://www.myshop.example › shoes › red", true},
    {"BreadcrumbWithoutScheme", "myshop.example", EText::Address, "www.myshop.example › shoes", true},
    {"BreadcrumbOfAnotherSiteNamingIt", "myshop.example", EText::Address, "https://other.example › myshop.example",
     false},
    {"AddressWithoutScheme", "myshop.example", EText::Address, "myshop.example/shoes", true},
    {"AddressWithoutSchemeQueryNamingAnother", "other.example", EText::Address,
     "myshop.example/go?to=http://other.example/", false},
    {"ForumLineIsNoHost", "myshop.example", EText::Address, "570+ comments · 5 years ago", false},
    {"MailtoIsNoSite", "myshop.example", EText::Address, "mailto:info@myshop.example", false},
    {"JavascriptIsNoSite", "myshop.example", EText::Address, "javascript:go('myshop.example')", false},
    // Umlauts both ways, also a host in capitals.
    {"UnicodeTypedAceHost", "bäcker.de", EText::Address, "https://www.xn--bcker-gra.de/brot", true},
    {"AceTypedUnicodeBreadcrumb", "xn--bcker-gra.de", EText::Address, "https://www.bäcker.de › brot", true},
    {"UnicodeTypedCapitalUnicodeHost", "bäcker.de", EText::Host, "BÄCKER.DE", true},
    {"AceSubdomain", "bäcker.de", EText::Host, "shop.xn--bcker-gra.de", true},
    {"UmlautLookAlike", "bäcker.de", EText::Host, "backer.de", false},
    // Addresses and single labels.
    {"AddressItself", "127.0.0.1", EText::Address, "http://127.0.0.1:40111/search?q=x", true},
    {"AddressEndingAlike", "10.0.0.1", EText::Host, "110.0.0.1", false},
    {"SingleLabelItself", "localhost", EText::Address, "http://localhost:8080/", true},
    {"SingleLabelHasNoSubdomains", "example", EText::Host, "myshop.example", false},
    // Nothing usable typed.
    {"EmptyDomain", "", EText::Host, "", false},
    {"EmptyDomainAgainstAHost", "", EText::Address, "http://a.example/", false},
    {"SlashDomain", "/", EText::Address, "http://a.example/", false},
    {"BlanksDomain", "a example", EText::Host, "a", false},
    {"EmptyHost", "myshop.example", EText::Host, "", false},
    {"WwwHostAlone", "myshop.example", EText::Host, "www.", false},
};

class DomainMatchTest : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(DomainMatchTest, HostIsTheDomainOrUnderIt)
{
    const MatchCase& c = GetParam();
    const CDomainMatch domain(c.typed);
    const bool holds = c.kind == EText::Host ? domain.HoldsHost(c.text) : domain.HoldsAddress(c.text);
    EXPECT_EQ(holds, c.holds) << "domain [" << c.typed << "], " << (c.kind == EText::Host ? "host" : "address")
                              << " [" << c.text << "]: expected " << c.holds << ", got " << holds;
}

INSTANTIATE_TEST_SUITE_P(Hosts, DomainMatchTest, ::testing::ValuesIn(MATCH_CASES),
                         [](const ::testing::TestParamInfo<MatchCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The first link of a page that leads to the domain.

const char* const SEARCH = "http://www.google.de/search?q=schuhe&start=0";
// The local engine: the search host is the loopback address.
const char* const LOCAL_SEARCH = "http://127.0.0.1:40111/search?q=schuhe&start=0";

struct LinkCase
{
    const char* name;
    std::vector<CSerpLink> links;
    const char* domain;
    int index;
    const char* search = SEARCH;
};

std::ostream& operator<<(std::ostream& os, const LinkCase& c)
{
    return os << c.name;
}

CSerpLink Link(const char* href, const char* shown = "")
{
    return CSerpLink{href, shown, 0, "", false};
}

CSerpLink Ad(const char* href, const char* shown = "")
{
    return CSerpLink{href, shown, 0, "", true};
}

const LinkCase LINK_CASES[] = {
    {"FirstOfSeveral", {Link("http://a.example/"), Link("http://myshop.example/x"), Link("http://myshop.example/y")},
     "myshop.example", 1},
    {"IgnoresCase", {Link("http://MyShop.Example/red")}, "MYSHOP.example", 0},
    {"TrailingSlashOfTheDomainDropped", {Link("http://myshop.example")}, "myshop.example/", 0},
    {"TypedAsAnAddress", {Link("http://a.example/"), Link("https://www.myshop.example/x")},
     "https://myshop.example/shop", 1},
    {"PartOfAnotherHostIsNot", {Link("http://myshop.example/"), Link("http://shop.hop.example/")}, "hop.example", 1},
    {"PathOfAnotherSiteIsNot", {Link("https://reviews.example/myshop.example/")}, "myshop.example", -1},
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
    // Ads are never a ranking: the organic result after them is the hit.
    {"AdsSkipped",
     {Ad("http://myshop.example/sale"), Ad("http://www.google.de/goto?url=CAES9", "https://www.myshop.example › ad"),
      Link("http://a.example/"), Link("http://myshop.example/shoes")},
     "myshop.example", 3},
    {"OnlyInAds", {Ad("https://www.myshop.example/"), Link("http://a.example/")}, "myshop.example", -1},
    // A domain on the engine's own host: the engine's page links and its
    // redirects without a destination are not the domain's.
    {"EnginesOwnPageLinksAreNotItsHit",
     {Link("http://127.0.0.1:40111/search?q=schuhe&start=10"), Link("http://127.0.0.1:40111/advanced_search"),
      Link("http://127.0.0.1:40111/goto?url=CAES1", "https://other.example › a")},
     "127.0.0.1", -1, LOCAL_SEARCH},
    {"EngineHostByADestinationItNames",
     {Link("http://127.0.0.1:40111/search?q=schuhe&start=10"),
      Link("http://127.0.0.1:40111/url?q=http://127.0.0.1:8080/shop&sa=U")},
     "127.0.0.1", 1, LOCAL_SEARCH},
    {"MailtoIsNoSite", {Link("mailto:info@myshop.example")}, "myshop.example", -1},
    {"Absent", {Link("http://a.example/")}, "myshop.example", -1},
    {"EmptyDomainMatchesNothing", {Link("http://a.example/", "https://a.example")}, "", -1},
    {"NoLinks", {}, "myshop.example", -1},
};

class DomainLinkTest : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(DomainLinkTest, FirstLinkLeadingToTheDomain)
{
    EXPECT_EQ(FindDomainLink(GetParam().links, CDomainMatch(GetParam().domain), GoogleSerp(), GetParam().search),
              GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Links, DomainLinkTest, ::testing::ValuesIn(LINK_CASES),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.name; });
} // namespace

namespace
{
// The one name the history keeps for a site, and the ASCII form shown beside.
struct StoredNameCase
{
    const char* name;
    const char* domain;
    const char* unicode; // UnicodeDomain
    const char* ace;     // AceDomainBeside
};

std::ostream& operator<<(std::ostream& os, const StoredNameCase& c)
{
    return os << c.name;
}

const StoredNameCase STORED_NAME_CASES[] = {
    {"AceBecomesUnicode", "xn--bcker-gra.example", "bäcker.example", ""},
    {"AceInAnyCase", "XN--BCKER-GRA.example", "bäcker.example", ""},
    {"AceLabelInside", "shop.xn--bcker-gra.example", "shop.bäcker.example", ""},
    {"UnicodeStaysAndShowsItsAce", "bäcker.example", "bäcker.example", "xn--bcker-gra.example"},
    {"AsciiStaysAsTyped", "MyShop.example", "MyShop.example", ""},
    {"BrokenAceStays", "xn--.example", "xn--.example", ""},
    {"NotALabelStart", "shopxn--a.example", "shopxn--a.example", ""},
};

class StoredNameTest : public ::testing::TestWithParam<StoredNameCase>
{
};

TEST_P(StoredNameTest, OneNameASiteAndItsAsciiFormBeside)
{
    EXPECT_EQ(UnicodeDomain(GetParam().domain), GetParam().unicode);
    EXPECT_EQ(AceDomainBeside(GetParam().domain), GetParam().ace);
}

INSTANTIATE_TEST_SUITE_P(Domains, StoredNameTest, ::testing::ValuesIn(STORED_NAME_CASES),
                         [](const ::testing::TestParamInfo<StoredNameCase>& info) { return std::string(info.param.name); });
} // namespace
