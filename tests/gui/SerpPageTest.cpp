// What Google's page script reads in a real browser: the organic places, the
// titles as text, the addresses results show and the features around them,
// on the local engine's result pages and on pages written after real ones
// (tests/serp/fixtures, served as /fixture/NAME).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrowserDriver.h"
#include "GoogleSerp.h"
#include "GuiCall.h"
#include "SearchEngine.h"
#include "TestWait.h"
#include "WorkerThread.h"

namespace
{
using namespace std::chrono_literals;

// A phone's browser, as Google tells it.
CBrowserPresentation Phone()
{
    CBrowserPresentation phone;
    phone.userAgent = "Mozilla/5.0 (iPhone; CPU iPhone OS 18_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
                      "Version/18.1 Mobile/15E148 Safari/604.1";
    phone.width = 390;
    phone.height = 844;
    phone.touch = true;
    return phone;
}

// Loads the address in a browser driver of its own on a worker thread, as a
// keyword worker does, presented as given (the desktop's by default), and
// reads the page with Google's page script. Empty when all went well, else
// what failed.
std::string ReadPage(const std::string& url, CSerpPage& page,
                     const CBrowserPresentation& presentation = CBrowserPresentation())
{
    std::atomic<bool> quit{false};
    std::string failure = "the worker did not end";
    CWorkerThread worker([&] {
        CBrowserDriver driver(&quit);
        driver.SetPresentation(presentation);
        if (!driver.Create(false))
            failure = "no browser object";
        else
        {
            driver.Navigate(url);
            if (!driver.Wait(60000))
                failure = "the page did not load";
            else if (!driver.RefreshDocument(GoogleSerp().PageScript()))
                failure = "no document";
            else if (!driver.PageAnswer())
                failure = "the page script gave no answer";
            else if (!ParseSerpPageJson(*driver.PageAnswer(), page))
                failure = "the answer is no page: " + *driver.PageAnswer();
            else
                failure.clear();
        }
        driver.Quit();
        return 0u;
    });
    if (!WaitFor([&] { return worker.HasEnded(); }, 120s))
        quit = true;
    return failure;
}

CSerpFeatures Features(const std::set<std::string>& names)
{
    CSerpFeatures features;
    for (const CSerpFeatureField& field : SerpFeatureFields())
        features.*field.flag = names.count(field.name) != 0;
    return features;
}

// One organic result as the script should read it.
struct Place
{
    std::string href;  // as the browser resolves it; "" when not compared
    std::string shown; // the address the result shows
    std::string title;
};

// The organic links of the page in document order must hold places 1..n,
// one each, and be the expected ones; every other link holds none.
void ExpectPlaces(const CSerpPage& page, const std::vector<Place>& expected)
{
    std::vector<const CSerpLink*> organic;
    for (const CSerpLink& link : page.links)
    {
        if (link.organic > 0)
            organic.push_back(&link);
        else
        {
            EXPECT_EQ(link.title, "") << "a link that is no result has no title: " << link.href;
        }
    }
    EXPECT_EQ(page.organicCount, static_cast<int>(expected.size()))
        << "organic results: expected " << expected.size() << " / got " << page.organicCount;
    ASSERT_EQ(organic.size(), expected.size()) << "organic links: expected " << expected.size() << " / got "
                                               << organic.size();
    for (std::size_t n = 0; n < organic.size(); ++n)
    {
        const CSerpLink& link = *organic[n];
        const Place& place = expected[n];
        EXPECT_EQ(link.organic, static_cast<int>(n + 1))
            << "place of " << link.href << ": expected " << n + 1 << " / got " << link.organic;
        if (!place.href.empty())
        {
            EXPECT_EQ(link.href, place.href) << "place " << n + 1 << ": expected " << place.href << " / got "
                                             << link.href;
        }
        EXPECT_EQ(link.shown, place.shown) << "shown at place " << n + 1 << ": expected " << place.shown
                                           << " / got " << link.shown;
        EXPECT_EQ(link.title, place.title) << "title at place " << n + 1 << ": expected " << place.title
                                           << " / got " << link.title;
    }
}

// --- The local engine's result pages ---------------------------------------

const SerpHit HITS[] = {
    {"shoes", 1, 4, "http://myshop.example/shoes"},
    {"brot", 2, 3, "http://bäcker.example/brot"},
    {"first", 1, 1, "https://www.myshop.example/"},
    {"two", 1, 2, "http://myshop.example/two"},
};

struct EngineCase
{
    const char* name;
    SerpMarkup markup;
    bool extras;
    const char* query; // as the engine's page links write it
    int page;
    int results; // organic results on the page
    int hit;     // the table hit's position
    bool phone = false; // read in a phone's browser: the mobile layout, no extras
};

std::ostream& operator<<(std::ostream& os, const EngineCase& c)
{
    return os << c.name;
}

class EnginePageTest : public ::testing::TestWithParam<EngineCase>
{
protected:
    void SetUp() override { LeaveGuiCallShutdown(); }
};

// "http://host/a/b" as the newer markups' cite shows it: "http://host › a › b".
std::string Cite(const std::string& url)
{
    const std::size_t path = url.find('/', url.find("://") + 3);
    std::string cite = url.substr(0, path);
    std::size_t at = path;
    while (at != std::string::npos && at + 1 < url.size())
    {
        const std::size_t next = url.find('/', at + 1);
        cite += " \u203A " + url.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        at = next;
    }
    return cite;
}

TEST_P(EnginePageTest, PlacesTitlesAndFeatures)
{
    const EngineCase& c = GetParam();
    SerpTable table;
    table.hits.assign(std::begin(HITS), std::end(HITS));
    table.pageSizes = {{"two", 1, 2}};
    table.markup = c.markup;
    table.extras = c.extras;
    CSearchEngine engine(table);
    ASSERT_TRUE(engine.Start());
    CSerpPage page;
    const std::string failure =
        ReadPage(engine.Url("/search?q=" + std::string(c.query) + "&start=" + std::to_string((c.page - 1) * 10)), page,
                 c.phone ? Phone() : CBrowserPresentation());
    ASSERT_EQ(failure, "");
    const std::vector<CSerpRequest> requests = engine.SearchRequestHeaders();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].userAgent.find("iPhone") != std::string::npos, c.phone) << requests[0].userAgent;
    // The extras are the desktop's.
    const bool extras = c.extras && !c.phone;

    std::string hitUrl;
    for (const SerpHit& hit : HITS)
        if (hit.query == c.query && hit.page == c.page)
            hitUrl = hit.url;
    std::vector<Place> expected;
    for (int position = 1; position <= c.results; ++position)
    {
        const bool hit = position == c.hit;
        std::string url = "http://result-" + std::to_string(c.page) + "-" + std::to_string(position) + ".example/";
        std::string title = "Result " + std::to_string(position) + " on page " + std::to_string(c.page);
        if (hit)
        {
            url = hitUrl;
            title = url.substr(url.find("://") + 3, url.find('/', url.find("://") + 3) - url.find("://") - 3);
            if (title.rfind("www.", 0) == 0)
                title.erase(0, 4);
        }
        if (extras && position == 1)
            title += " & more \"today\"";
        // A phone's page shows every address as a breadcrumb.
        Place place{"", c.markup == SerpMarkup::Plain && !c.phone ? url : Cite(url), title};
        if (c.markup == SerpMarkup::Plain)
            place.href = url;
        expected.push_back(place);
    }
    ExpectPlaces(page, expected);
    // Through /goto the link names no destination; through /url it does.
    for (const CSerpLink& link : page.links)
    {
        if (link.organic == c.hit && c.markup == SerpMarkup::Goto)
        {
            EXPECT_EQ(link.href.rfind(engine.Url("/goto?url=CAES"), 0), 0u) << link.href;
        }
    }

    std::set<std::string> features;
    if (extras)
    {
        features = {"adsTop", "adsBottom", "peopleAlsoAsk", "featuredSnippet", "localPack", "carousel",
                    "knowledgePanel", "sitelinks"};
        if (c.results >= 5)
            features.insert("jobs");
    }
    EXPECT_EQ(page.features, Features(features))
        << "features: expected " << SerpFeatureNames(Features(features)) << " / got " << SerpFeatureNames(page.features);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, EnginePageTest,
    ::testing::Values(
        // Each markup bare, then with everything around the results.
        EngineCase{"Plain", SerpMarkup::Plain, false, "shoes", 1, 10, 4},
        EngineCase{"PlainWithExtras", SerpMarkup::Plain, true, "shoes", 1, 10, 4},
        EngineCase{"Goto", SerpMarkup::Goto, false, "shoes", 1, 10, 4},
        EngineCase{"GotoWithExtras", SerpMarkup::Goto, true, "shoes", 1, 10, 4},
        EngineCase{"UrlQ", SerpMarkup::UrlQ, false, "shoes", 1, 10, 4},
        EngineCase{"UrlQWithExtras", SerpMarkup::UrlQ, true, "shoes", 1, 10, 4},
        // The hit is the result indented under result 2: still place 3.
        EngineCase{"GotoHitIndented", SerpMarkup::Goto, true, "brot", 2, 10, 3},
        // The hit is the featured snippet's source: place 1.
        EngineCase{"PlainHitInFeaturedSnippet", SerpMarkup::Plain, true, "first", 1, 10, 1},
        // Two results: no indented result, no jobs.
        EngineCase{"UrlQTwoResults", SerpMarkup::UrlQ, true, "two", 1, 2, 2},
        // A phone's pages in each markup: results titled by a heading role,
        // not an h3; its "More results" no result. The last page has none.
        EngineCase{"PhonePlain", SerpMarkup::Plain, false, "shoes", 1, 10, 4, true},
        EngineCase{"PhoneGoto", SerpMarkup::Goto, true, "shoes", 1, 10, 4, true},
        EngineCase{"PhoneUrlQTwoResults", SerpMarkup::UrlQ, false, "two", 1, 2, 2, true},
        EngineCase{"PhoneLastPage", SerpMarkup::Goto, false, "shoes", 30, 10, 0, true}),
    [](const ::testing::TestParamInfo<EngineCase>& info) { return std::string(info.param.name); });

// --- Pages written after real ones ----------------------------------------

struct FixtureCase
{
    const char* name; // tests/serp/fixtures/NAME.html
    std::vector<Place> places;
    std::set<std::string> features;
    // Hosts of the links read as ads, in document order, once each.
    std::vector<std::string> ads = {};
    bool phone = false; // read in a phone's browser
};

// Hosts of the page's ad links, in document order, once each.
std::vector<std::string> AdHosts(const CSerpPage& page)
{
    std::vector<std::string> hosts;
    for (const CSerpLink& link : page.links)
    {
        if (!link.ad)
            continue;
        const std::size_t from = link.href.find("://") + 3;
        const std::string host = link.href.substr(from, link.href.find_first_of("/?#", from) - from);
        if (std::find(hosts.begin(), hosts.end(), host) == hosts.end())
            hosts.push_back(host);
    }
    return hosts;
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : " ") + text;
    return joined.empty() ? "(none)" : joined;
}

std::ostream& operator<<(std::ostream& os, const FixtureCase& c)
{
    return os << c.name;
}

class FixturePageTest : public ::testing::TestWithParam<FixtureCase>
{
protected:
    void SetUp() override { LeaveGuiCallShutdown(); }
};

TEST_P(FixturePageTest, PlacesTitlesAndFeatures)
{
    const FixtureCase& c = GetParam();
    CSearchEngine engine;
    ASSERT_TRUE(engine.Start());
    CSerpPage page;
    ASSERT_EQ(ReadPage(engine.Url("/fixture/" + std::string(c.name)), page, c.phone ? Phone() : CBrowserPresentation()),
              "");
    ExpectPlaces(page, c.places);
    EXPECT_EQ(page.features, Features(c.features))
        << "features: expected " << SerpFeatureNames(Features(c.features)) << " / got " << SerpFeatureNames(page.features);
    EXPECT_EQ(AdHosts(page), c.ads) << "ads: expected " << Joined(c.ads) << " / got " << Joined(AdHosts(page));
}

// Result N of a fixture: https://www.site-N.example/PATH.
Place Site(int n, const std::string& path = "", const std::string& title = "")
{
    const std::string host = "www.site-" + std::to_string(n) + ".example";
    return {"https://" + host + "/" + path, "https://" + host + (path.empty() ? "" : " \u203A " + path),
            title.empty() ? "Result " + std::to_string(n) : title};
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FixturePageTest,
    ::testing::Values(
        // The featured snippet's source holds place 1; the next result is 2.
        FixtureCase{"featured-snippet",
                    {{"https://www.source.example/guide", "https://www.source.example \u203A guide",
                      "The red shoes guide"},
                     Site(2),
                     Site(3)},
                    {"featuredSnippet"}},
        // A snippet above the result list, on a German page, leads too.
        FixtureCase{"featured-snippet-top",
                    {{"https://www.quelle.example/rat", "https://www.quelle.example \u203A rat",
                      "Ratgeber rote Schuhe"},
                     Site(2),
                     Site(3)},
                    {"featuredSnippet"}},
        // Second results of a site inside the first one's block count (a
        // .d4rhi, a nested .g); a link to another site is no sitelink.
        FixtureCase{"indented",
                    {Site(1),
                     Site(2, "a"),
                     {"https://www.site-2.example/b", "https://www.site-2.example \u203A b", "Result 3, indented"},
                     Site(4),
                     {"https://www.site-4.example/more", "https://www.site-4.example \u203A more",
                      "Result 5, indented"},
                     Site(6)},
                    {}},
        // Job listings with h3 titles between results 3 and 4: no place,
        // the places after them not shifted.
        FixtureCase{"jobs", {Site(1), Site(2), Site(3), Site(4), Site(5)}, {"jobs"}},
        // The local pack's businesses, one titled by an h3: no place.
        FixtureCase{"local-pack", {Site(1), Site(2), Site(3)}, {"localPack"}},
        // Known by its German heading alone, in a list that wraps all but
        // its first result in one element: the box takes in no result.
        FixtureCase{"local-pack-de", {Site(1), Site(2), Site(3)}, {"localPack"}},
        // "Things to know" quotes a source with a title link: no place, no
        // featured snippet.
        FixtureCase{"things-to-know", {Site(1), Site(2), Site(3)}, {"thingsToKnow"}},
        // A carousel of stories and a German box: no carousel of videos.
        FixtureCase{"top-stories", {Site(1), Site(2), Site(3)}, {"topStories"}},
        // Quoted answers to questions, English and German: no place.
        FixtureCase{"people-also-ask", {Site(1), Site(2), Site(3)}, {"peopleAlsoAsk"}},
        // Sitelinks inline, in a table with titled links (one titled "Jobs"),
        // and a link to the result's own site: no place, no box.
        FixtureCase{"sitelinks",
                    {{"https://www.alpha.example/", "https://www.alpha.example", "Alpha"},
                     {"https://www.beta.example/", "https://www.beta.example", "Beta"},
                     {"https://www.gamma.example/", "https://www.gamma.example", "Gamma"}},
                    {"sitelinks"}},
        // Links to a result's own site under it, by address or through
        // /url, where the result's /goto link tells only by the address it
        // shows.
        FixtureCase{"sitelinks-own-site",
                    {{"", "https://www.gamma.example \u203A shoes", "Gamma"},
                     {"", "https://www.delta.example", "Delta"}},
                    {"sitelinks"}},
        // The panel's website link: no place.
        FixtureCase{"knowledge-panel", {Site(1), Site(2)}, {"knowledgePanel"}},
        // Ads titled by a heading role and by h3s, above and below.
        FixtureCase{"ads", {Site(1), Site(2)}, {"adsTop", "adsBottom"},
                    {"www.googleadservices.com", "ad-2.example", "ad-3.example"}},
        // An AI overview and forum discussions citing titled links, titled
        // links to further searches, an image pack: only the images are a
        // feature.
        FixtureCase{"answer-boxes", {Site(1), Site(2), Site(3)}, {"carousel"}},
        // A phone's page: results titled by heading roles (one without a
        // level), answer boxes and an ad titled alike, "More results" with
        // an h3 at the end of the list: the four results alone.
        FixtureCase{"mobile",
                    {Site(1),
                     {"https://www.site-2.example/shoes/red", "https://www.site-2.example \u203A shoes \u203A red",
                      "Result 2"},
                     Site(3),
                     {"", "https://www.site-4.example \u203A shop", "Result 4"}},
                    {"adsTop", "peopleAlsoAsk", "topStories"},
                    {"www.googleadservices.com"},
                    true},
        // The heading of "People also ask" in a block that wraps every result
        // after it: the box takes in none of them.
        FixtureCase{"box-wraps-list", {Site(1), Site(2), Site(3), Site(4)}, {"peopleAlsoAsk"}},
        // A phone's whole-page panel holding boxes and, deep inside, the
        // results as cards with their address as a text span; a forum box
        // written as one card with its threads: the threads have no place.
        FixtureCase{"whole-page-panel",
                    {Site(1), {"https://www.site-2.example/shoes", "https://www.site-2.example \u203A shoes", "Result 2"},
                     Site(3), Site(4)},
                    {"topStories", "carousel", "knowledgePanel"},
                    {},
                    true},
        // Three further results of a site in one list under its first: each
        // counts, the places after them move down by three.
        FixtureCase{"indented-list",
                    {Site(1),
                     {"https://www.site-1.example/a", "https://www.site-1.example \u203A a", "Result 2, indented"},
                     {"https://www.site-1.example/b", "https://www.site-1.example \u203A b", "Result 3, indented"},
                     {"https://www.site-1.example/c", "https://www.site-1.example \u203A c", "Result 4, indented"},
                     Site(5), Site(6)},
                    {}},
        // A phone's featured snippet whose source link stands inside an h3:
        // the source holds place 1.
        FixtureCase{"featured-snippet-mobile",
                    {{"https://www.source.example/guide", "https://www.source.example \u203A guide",
                      "The red shoes guide"},
                     Site(2),
                     Site(3)},
                    {"featuredSnippet", "peopleAlsoAsk"},
                    {},
                    true},
        // A featured snippet in a block of its own above an AI overview, both
        // in one part above the list: the source holds place 1.
        FixtureCase{"featured-snippet-ai-overview",
                    {{"https://www.source.example/guide", "https://www.source.example \u203A guide",
                      "The red shoes guide"},
                     Site(2),
                     Site(3)},
                    {"featuredSnippet"}},
        // The basic layout: /url?q= links, no result classes, the address as
        // a line of text, an AI overview above: every result has its place.
        FixtureCase{"basic-layout",
                    {{"", "www.site-1.example \u203A shoes", "Result 1"},
                     {"", "www.site-2.example \u203A red", "Result 2"},
                     {"", "www.site-3.example \u203A shop", "Result 3"}},
                    {"peopleAlsoAsk"}},
        // An AI overview before its heading has come, citing sources written
        // like results, in one block with the first result: no places.
        FixtureCase{"ai-overview-sources", {Site(1), Site(2)}, {}},
        // A phone's text ads above and below, linking straight to the
        // advertisers with the results' own link class: ads, no places.
        FixtureCase{"mobile-ads",
                    {{"https://www.site-1.example/", "https://www.site-1.example", "Result 1"},
                     {"https://www.site-2.example/", "https://www.site-2.example", "Result 2"},
                     {"https://www.site-3.example/", "https://www.site-3.example", "Result 3"}},
                    {"adsTop", "adsBottom"},
                    {"www.advertiser-1.example", "www.site-2.example", "www.advertiser-4.example"},
                    true}),
    [](const ::testing::TestParamInfo<FixtureCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p != '\0'; ++p)
            if (*p != '-')
                name += *p;
        return name;
    });
} // namespace
