// Google's rules, without a browser: the search address, paging, the
// result-list test, the pages that need the user, and the page script's
// answer.
#include <cstdlib>
#include <ostream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GoogleSerp.h"
#include "trevano_config.h"

namespace
{
const std::string DE_TAIL = "&hl=de&lr=lang_de&ie=UTF-8&oe=UTF-8&sa=N";
const std::string INTL_TAIL = "&ie=UTF-8&oe=UTF-8&sa=N";

struct UrlCase
{
    const char* what;
    std::string keyword;
    bool german;
    std::string expected; // whole address
};

void PrintTo(const UrlCase& c, std::ostream* os)
{
    *os << c.what;
}

class SearchUrlTest : public ::testing::TestWithParam<UrlCase>
{
protected:
    void SetUp() override
    {
        ::unsetenv("TREVANO_SEARCH_HOST_DE");
        ::unsetenv("TREVANO_SEARCH_HOST_INTL");
    }
};

std::string De(const std::string& query)
{
    return std::string("http://") + TREVANO_SEARCH_HOST_DE + "/search?q=" + query + DE_TAIL;
}

std::string Intl(const std::string& query)
{
    return std::string("http://") + TREVANO_SEARCH_HOST_INTL + "/search?q=" + query + INTL_TAIL;
}

TEST_P(SearchUrlTest, BuildsTheAddress)
{
    const UrlCase& c = GetParam();
    std::string url = "untouched";
    ASSERT_TRUE(GoogleSerp().QueryAddress(c.keyword, DefaultMarket(c.german), url)) << c.what;
    EXPECT_EQ(url, c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchUrlTest,
    ::testing::Values(
        UrlCase{"German, blanks around", "  shoes  ", true, De("shoes")},
        UrlCase{"English, run of blanks between words", "red   shoes", false, Intl("red+shoes")},
        UrlCase{"tabs and line ends around", "\t\r\nshoes\v\f", false, Intl("shoes")},
        UrlCase{"umlauts and sharp s", "Müller Straße", true, De("M%C3%BCller+Stra%C3%9Fe")},
        UrlCase{"capital umlaut first", "Übung", true, De("%C3%9Cbung")},
        UrlCase{"all seven letters", "ÄÖÜäöüß", true, De("%C3%84%C3%96%C3%9C%C3%A4%C3%B6%C3%BC%C3%9F")},
        // "&", "#", "+", "%" and "?" must not change the query itself
        UrlCase{"ampersand and accent", "café & bar", true, De("caf%C3%A9+%26+bar")},
        UrlCase{"plus signs", "c++", false, Intl("c%2B%2B")},
        UrlCase{"hash would cut the query", "c# tutorial", false, Intl("c%23+tutorial")},
        UrlCase{"percent and question mark", "100% why?", false, Intl("100%25+why%3F")},
        UrlCase{"unreserved characters stay", "a-b.c_d~e", false, Intl("a-b.c_d~e")},
        UrlCase{"tab inside a word", "red\tshoes", false, Intl("red%09shoes")}));

TEST(SearchUrlBlankTest, BlankKeywordGivesFalseAndLeavesTheOutput)
{
    for (const char* keyword : {"", " ", "\t \t", " \r\n "})
    {
        std::string url = "previous address";
        EXPECT_FALSE(GoogleSerp().QueryAddress(keyword, DefaultMarket(true), url)) << "[" << keyword << "]";
        EXPECT_EQ(url, "previous address");
    }
}

TEST(SearchUrlHostTest, EnvironmentPointsAtAnotherHost)
{
    ::setenv("TREVANO_SEARCH_HOST_DE", "127.0.0.1:8123", 1);
    ::setenv("TREVANO_SEARCH_HOST_INTL", "localhost:9000", 1);
    std::string url;
    ASSERT_TRUE(GoogleSerp().QueryAddress("x", DefaultMarket(true), url));
    EXPECT_EQ(url, "http://127.0.0.1:8123/search?q=x" + DE_TAIL);
    ASSERT_TRUE(GoogleSerp().QueryAddress("x", DefaultMarket(false), url));
    EXPECT_EQ(url, "http://localhost:9000/search?q=x" + INTL_TAIL);

    ::setenv("TREVANO_SEARCH_HOST_DE", "", 1); // empty: the build's host
    EXPECT_EQ(CGoogleSerp::SearchHost(DefaultMarket(true)), TREVANO_SEARCH_HOST_DE);
    ::unsetenv("TREVANO_SEARCH_HOST_DE");
    ::unsetenv("TREVANO_SEARCH_HOST_INTL");
    EXPECT_EQ(CGoogleSerp::SearchHost(DefaultMarket(false)), TREVANO_SEARCH_HOST_INTL);
}

struct PagingCase
{
    int page;
    const char* tail;
};

TEST(GooglePagingTest, TenResultsToAPageCountedFromPageOne)
{
    const std::string query = "http://h/search?q=x&sa=N";
    for (const PagingCase& c : {PagingCase{1, "&start=0"}, PagingCase{2, "&start=10"}, PagingCase{3, "&start=20"},
                                PagingCase{25, "&start=240"}, PagingCase{0, "&start=0"}, PagingCase{-3, "&start=0"}})
        EXPECT_EQ(GoogleSerp().PageAddress(query, c.page), query + c.tail) << "page " << c.page;
    EXPECT_EQ(GoogleSerp().NominalResultsPerPage(), 10);
}

struct ResultListCase
{
    const char* name;
    std::vector<std::string> links;
    bool hasList;
};

std::ostream& operator<<(std::ostream& os, const ResultListCase& c)
{
    return os << c.name;
}

const ResultListCase RESULT_LIST_CASES[] = {
    {"NextPageLink", {"https://www.google.de/imghp", "https://www.google.de/search?q=x&start=10&sa=N"}, true},
    {"UpperCaseParameter", {"https://www.google.de/search?q=x&START=10"}, true},
    {"StartAsFirstParameterOnly", {"https://www.google.de/search?start=10&q=x"}, false},
    {"LookalikeParameter", {"https://www.google.de/search?q=x&restart=1"}, false},
    {"NoLinks", {}, false},
    {"ResultsWithoutPaging", {"https://myshop.example/", "https://www.google.de/preferences"}, false},
};

class GoogleResultListTest : public ::testing::TestWithParam<ResultListCase>
{
};

TEST_P(GoogleResultListTest, IsAPageThatLinksToOtherResultPages)
{
    EXPECT_EQ(GoogleSerp().HasResultList(GetParam().links), GetParam().hasList);
}

INSTANTIATE_TEST_SUITE_P(Pages, GoogleResultListTest, ::testing::ValuesIn(RESULT_LIST_CASES),
                         [](const ::testing::TestParamInfo<ResultListCase>& info) { return info.param.name; });

// What the page script read of a page: where it stood and how many organic
// results it found.
struct HoldsResultsCase
{
    const char* name;
    const char* url;
    int organicCount;
    bool holds;
};

std::ostream& operator<<(std::ostream& os, const HoldsResultsCase& c)
{
    return os << c.name;
}

const HoldsResultsCase HOLDS_RESULTS_CASES[] = {
    // A phone's last page: results, no link onwards.
    {"ResultsOnTheSearchPage", "https://www.google.at/search?q=schuhe&hl=de&gl=AT&start=20", 10, true},
    {"OneResult", "https://www.google.com/search?q=x", 1, true},
    {"LocalEngine", "http://127.0.0.1:40111/search?q=red+shoes&start=290", 8, true},
    // "Did not match any documents".
    {"SearchPageWithoutResults", "https://www.google.de/search?q=noresults", 0, false},
    // Results read elsewhere are none of the engine's result pages.
    {"ConsentPage", "https://consent.google.de/ml?continue=https://www.google.de/search", 2, false},
    {"SorryPage", "https://www.google.com/sorry/index?continue=/search", 1, false},
    {"OtherPathStartingSo", "https://www.google.de/searchx?q=x", 3, false},
    {"PathBelowSearch", "https://www.google.de/search/about", 3, false},
    {"SearchOnlyInTheQuery", "https://www.google.de/url?q=/search", 3, false},
    {"NoAddress", "", 5, false},
};

class GoogleHoldsResultsTest : public ::testing::TestWithParam<HoldsResultsCase>
{
};

TEST_P(GoogleHoldsResultsTest, OrganicResultsOnTheSearchPage)
{
    CSerpPage page;
    page.url = GetParam().url;
    page.organicCount = GetParam().organicCount;
    EXPECT_EQ(GoogleSerp().HoldsResults(page), GetParam().holds);
}

INSTANTIATE_TEST_SUITE_P(Pages, GoogleHoldsResultsTest, ::testing::ValuesIn(HOLDS_RESULTS_CASES),
                         [](const ::testing::TestParamInfo<HoldsResultsCase>& info) { return info.param.name; });

using Form = CSerpPage::CForm;

struct PageCase
{
    const char* name;
    const char* searchAddress;
    const char* url;
    std::vector<Form> forms;
    EUserPage kind;
};

std::ostream& operator<<(std::ostream& os, const PageCase& c)
{
    return os << c.name;
}

const char* const DE = "https://www.google.de/search?q=rote+schuhe&hl=de&start=0";
const char* const LOCAL = "http://127.0.0.1:40111/search?q=red+shoes&start=20";

const PageCase PAGE_CASES[] = {
    {"ConsentHostOfTheSearchDomain", DE, "https://consent.google.de/ml?continue=https://www.google.de/search", {},
     EUserPage::Consent},
    {"ConsentHostIgnoresCase", DE, "https://CONSENT.Google.DE:443/ml", {}, EUserPage::Consent},
    {"ConsentHostOfAnotherDomainAlone", DE, "https://consent.example.org/", {}, EUserPage::None},
    {"FormPostingToAConsentHost", DE, "https://www.google.de/",
     {{"", "https://consent.google.com/save", "post"}}, EUserPage::Consent},
    {"FormPostingToAConsentPath", LOCAL, "http://127.0.0.1:40111/consent?continue=%2Fsearch",
     {{"", "http://127.0.0.1:40111/consent/save", "post"}}, EUserPage::Consent},
    {"ConsentFormThatOnlyGets", LOCAL, "http://127.0.0.1:40111/about",
     {{"", "http://127.0.0.1:40111/consent/save", "get"}}, EUserPage::None},
    {"SorryPath", "https://www.google.com/search?q=x", "https://www.google.com/sorry/index?continue=x", {},
     EUserPage::UnusualTraffic},
    {"SorryOnlyAtThePathStart", LOCAL, "http://127.0.0.1:40111/search?q=sorry/", {}, EUserPage::None},
    {"CaptchaForm", LOCAL, "http://127.0.0.1:40111/blocked",
     {{"captcha-form", "http://127.0.0.1:40111/sorry/index", "post"}}, EUserPage::UnusualTraffic},
    {"SearchFormAlone", LOCAL, "http://127.0.0.1:40111/search?q=noresults",
     {{"", "http://127.0.0.1:40111/search", "get"}}, EUserPage::None},
    {"EmptyPage", LOCAL, "", {}, EUserPage::None},
};

class GoogleUserPageTest : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(GoogleUserPageTest, ToldApartFromOtherPages)
{
    CSerpPage page;
    page.url = GetParam().url;
    page.forms = GetParam().forms;
    EXPECT_EQ(GoogleSerp().ClassifyUserPage(page, GetParam().searchAddress), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Pages, GoogleUserPageTest, ::testing::ValuesIn(PAGE_CASES),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return info.param.name; });

TEST(GooglePageScriptTest, AnswerIsReadIntoThePage)
{
    CSerpPage page;
    page.url = "stale";
    ASSERT_TRUE(GoogleSerp().ParsePage(
        R"({"url":"http://127.0.0.1:1/search?q=x","forms":[{"id":"captcha-form","action":"http://127.0.0.1:1/sorry/index","method":"post"},{"id":"","action":"","method":"get"}],"links":[{"href":"http://a.example/","shown":"","organic":0},{"href":"http://127.0.0.1:1/goto?url=CAES1","shown":"https://myshop.example › shoes","organic":1}],"organicCount":9})",
        page));
    EXPECT_EQ(page.url, "http://127.0.0.1:1/search?q=x");
    ASSERT_EQ(page.forms.size(), 2u);
    EXPECT_EQ(page.forms[0].id, "captcha-form");
    EXPECT_EQ(page.forms[0].method, "post");
    ASSERT_EQ(page.links.size(), 2u);
    EXPECT_EQ(page.links[0].organic, 0);
    EXPECT_EQ(page.links[1].href, "http://127.0.0.1:1/goto?url=CAES1");
    EXPECT_EQ(page.links[1].shown, "https://myshop.example › shoes");
    EXPECT_EQ(page.links[1].organic, 1);
    EXPECT_EQ(page.organicCount, 9);
}

TEST(GooglePageScriptTest, BrokenOrOddAnswersLeaveThePageOrSkipTheOddParts)
{
    CSerpPage page;
    page.url = "kept";
    for (const char* broken : {"", "null", "[1,2]", "{\"url\":", "\"text\""})
    {
        EXPECT_FALSE(GoogleSerp().ParsePage(broken, page)) << broken;
        EXPECT_EQ(page.url, "kept") << broken;
    }
    // Wrong types inside an object are passed over, not taken as text.
    ASSERT_TRUE(GoogleSerp().ParsePage(
        R"({"url":5,"forms":[7,{"id":1}],"links":[{"href":"http://a/","shown":4,"organic":-2},null,{"shown":"x"},3],"organicCount":"9"})",
        page));
    EXPECT_EQ(page.url, "");
    ASSERT_EQ(page.forms.size(), 1u);
    EXPECT_EQ(page.forms[0].id, "");
    ASSERT_EQ(page.links.size(), 1u) << "a link without an address is none";
    EXPECT_EQ(page.links[0].href, "http://a/");
    EXPECT_EQ(page.links[0].shown, "");
    EXPECT_EQ(page.links[0].organic, 0);
    EXPECT_EQ(page.organicCount, 0);
}

TEST(GooglePageScriptTest, OrganicLinksCarryTheirTitles)
{
    CSerpPage page;
    ASSERT_TRUE(GoogleSerp().ParsePage(
        R"({"links":[{"href":"http://a.example/","organic":1,"title":"Shoes & more \"today\""},{"href":"http://b.example/","organic":0,"title":""},{"href":"http://c.example/","organic":2},{"href":"http://d.example/","organic":3,"title":7}],"organicCount":3})",
        page));
    ASSERT_EQ(page.links.size(), 4u);
    EXPECT_EQ(page.links[0].title, "Shoes & more \"today\"");
    EXPECT_EQ(page.links[1].title, "");
    EXPECT_EQ(page.links[2].title, "") << "none given";
    EXPECT_EQ(page.links[3].title, "") << "not text";
}

// The "features" object of a page script's answer, one commented row per
// case; every feature not named true is false.
struct FeatureCase
{
    const char* name;
    const char* features; // the value of "features" in the answer; nullptr: none
    std::vector<std::string> expected; // the features read as true
};

std::ostream& operator<<(std::ostream& os, const FeatureCase& c)
{
    return os << c.name;
}

std::string TrueFeatures(const CSerpFeatures& features)
{
    std::string names;
    for (const CSerpFeatureField& field : SerpFeatureFields())
        if (features.*field.flag)
            names += std::string(names.empty() ? "" : " ") + field.name;
    return names;
}

class GoogleFeatureTest : public ::testing::TestWithParam<FeatureCase>
{
};

TEST_P(GoogleFeatureTest, ReadIntoThePage)
{
    const FeatureCase& c = GetParam();
    std::string answer = R"({"url":"http://127.0.0.1:1/search?q=x","links":[],"organicCount":0)";
    if (c.features != nullptr)
        answer += std::string(",\"features\":") + c.features;
    answer += "}";
    CSerpPage page;
    page.features.adsTop = page.features.jobs = true; // stale: replaced by the answer
    ASSERT_TRUE(GoogleSerp().ParsePage(answer, page)) << answer;
    std::string expected;
    for (const std::string& name : c.expected)
        expected += std::string(expected.empty() ? "" : " ") + name;
    EXPECT_EQ(TrueFeatures(page.features), expected)
        << "expected [" << expected << "] / got [" << TrueFeatures(page.features) << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, GoogleFeatureTest,
    ::testing::Values(
        // An older script's answer: no features at all.
        FeatureCase{"NoFeaturesObject", nullptr, {}},
        FeatureCase{"AllFalse",
                    R"({"adsTop":false,"adsBottom":false,"peopleAlsoAsk":false,"featuredSnippet":false,"localPack":false,"carousel":false,"topStories":false,"knowledgePanel":false,"sitelinks":false,"jobs":false,"thingsToKnow":false})",
                    {}},
        FeatureCase{"AllTrue",
                    R"({"adsTop":true,"adsBottom":true,"peopleAlsoAsk":true,"featuredSnippet":true,"localPack":true,"carousel":true,"topStories":true,"knowledgePanel":true,"sitelinks":true,"jobs":true,"thingsToKnow":true})",
                    {"adsTop", "adsBottom", "peopleAlsoAsk", "featuredSnippet", "localPack", "carousel", "topStories",
                     "knowledgePanel", "sitelinks", "jobs", "thingsToKnow"}},
        // A missing one is false; the others are read as given.
        FeatureCase{"SomeGiven", R"({"featuredSnippet":true,"jobs":true,"localPack":false})",
                    {"featuredSnippet", "jobs"}},
        // Only a JSON true counts: not 1, "true" or null.
        FeatureCase{"OnlyBooleans", R"({"adsTop":1,"adsBottom":"true","carousel":null,"sitelinks":true})",
                    {"sitelinks"}},
        // Names are exact: another case or an unknown name is none.
        FeatureCase{"ExactNames", R"({"AdsTop":true,"ads_top":true,"newThing":true,"thingsToKnow":true})",
                    {"thingsToKnow"}},
        // Not an object: no features, the page still read.
        FeatureCase{"NotAnObject", R"([true,true])", {}},
        FeatureCase{"TextInstead", R"("adsTop")", {}}),
    [](const ::testing::TestParamInfo<FeatureCase>& info) { return std::string(info.param.name); });

// A feature may name hosts (the sources it cites): read for features the
// page shows, in order, without what no host name could be.
TEST(GoogleFeatureFieldsTest, HostsAreReadForTheFeaturesShown)
{
    CSerpPage page;
    ASSERT_TRUE(ParseSerpPageJson(
        R"({"features":{"localPack":true,"topStories":false},)"
        R"("featureHosts":{"localPack":["b.example","a.example","",7,"c d.example","x,y"],)"
        R"("topStories":["t.example"],"noSuchFeature":["n.example"],"jobs":"j.example"}})",
        page));
    EXPECT_EQ(page.features.hosts,
              (std::map<std::string, std::vector<std::string>>{{"localPack", {"b.example", "a.example"}}}))
        << "a feature not shown, one unknown and one whose hosts are no list name none";
    CSerpFeatures without = page.features;
    without.hosts.clear();
    EXPECT_NE(page.features, without) << "hosts count in the comparison";

    std::string many = R"({"features":{"localPack":true},"featureHosts":{"localPack":[)";
    for (int n = 0; n < 150; ++n)
        many += (n > 0 ? "," : "") + std::string("\"h") + std::to_string(n) + ".example\"";
    ASSERT_TRUE(ParseSerpPageJson(many + "]}}", page));
    EXPECT_EQ(page.features.hosts["localPack"].size(), 100u) << "a hundred at most";
    EXPECT_EQ(page.features.hosts["localPack"].front(), "h0.example");
}

TEST(GoogleFeatureFieldsTest, EveryFeatureHasItsOwnName)
{
    std::vector<std::string> names;
    for (const CSerpFeatureField& field : SerpFeatureFields())
    {
        CSerpPage page;
        ASSERT_TRUE(ParseSerpPageJson(std::string(R"({"features":{")") + field.name + R"(":true}})", page));
        EXPECT_EQ(TrueFeatures(page.features), field.name) << "expected " << field.name << " / got "
                                                           << TrueFeatures(page.features);
        CSerpFeatures one;
        one.*field.flag = true;
        EXPECT_EQ(page.features, one);
        EXPECT_NE(page.features, CSerpFeatures());
        names.push_back(field.name);
    }
    EXPECT_EQ(names.size(), 11u);
}

struct RedirectCase
{
    const char* name;
    const char* href;
    bool redirect;
    std::vector<std::string> targets;
};

std::ostream& operator<<(std::ostream& os, const RedirectCase& c)
{
    return os << c.name;
}

const char* const SEARCH = "https://www.google.de/search?q=schuhe&start=0";

const RedirectCase REDIRECT_CASES[] = {
    {"OpaqueGoto", "https://www.google.de/goto?url=CAESJDk0ZTM", true, {"CAESJDk0ZTM"}},
    {"UrlQEncoded", "https://www.google.de/url?q=https%3A%2F%2Fwww.myshop.example%2Fschuhe&sa=U&ved=2ah", true,
     {"https://www.myshop.example/schuhe"}},
    {"UrlWithUrlParameter", "https://www.google.de/url?sa=t&url=https%3A%2F%2Fb%C3%A4cker.example%2F", true,
     {"https://bäcker.example/"}},
    {"GotoPathOnAnotherHost", "http://127.0.0.1:4000/goto?url=CAES", true, {"CAES"}},
    {"EngineHostItself", "https://www.google.de/search?q=schuhe&start=10", true, {}},
    {"EngineHostOtherCase", "https://WWW.Google.DE/preferences", true, {}},
    {"DirectResult", "https://www.myshop.example/url?q=x", true, {"x"}},
    {"DirectResultElsewhere", "https://www.myshop.example/schuhe?q=rot", false, {}},
    {"OtherGoogleDomain", "https://maps.google.de/maps?q=x", false, {}},
};

class GoogleRedirectTest : public ::testing::TestWithParam<RedirectCase>
{
};

TEST_P(GoogleRedirectTest, LinksThroughTheEngineAndTheDestinationsTheyName)
{
    EXPECT_EQ(GoogleSerp().IsRedirect(GetParam().href, SEARCH), GetParam().redirect);
    EXPECT_EQ(GoogleSerp().RedirectTargets(GetParam().href), GetParam().targets);
}

INSTANTIATE_TEST_SUITE_P(Links, GoogleRedirectTest, ::testing::ValuesIn(REDIRECT_CASES),
                         [](const ::testing::TestParamInfo<RedirectCase>& info) { return info.param.name; });

TEST(SerpEnginesTest, GoogleIsTheDefaultByItsName)
{
    EXPECT_EQ(&DefaultSerpRules(), static_cast<const CSerpRules*>(&GoogleSerp()));
    EXPECT_EQ(DefaultSerpRules().Name(), "google");
}
} // namespace
