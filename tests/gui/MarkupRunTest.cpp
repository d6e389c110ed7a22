// Whole runs against result pages written as Google writes them today:
// links through /goto with an opaque token or through /url?q=, blocks around
// the results that are not organic, pages with fewer results, an umlaut
// domain, and pages that fail to load.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>

#include "RunFixture.h"

namespace
{
struct MarkupCase
{
    SerpMarkup markup;
    bool extras;
};

std::string MarkupName(const MarkupCase& c)
{
    const char* name = c.markup == SerpMarkup::Goto ? "Goto" : c.markup == SerpMarkup::UrlQ ? "UrlQ" : "Plain";
    return std::string(name) + (c.extras ? "WithExtras" : "");
}

void PrintTo(const MarkupCase& c, std::ostream* os)
{
    *os << MarkupName(c);
}

class MarkupRunTest : public RunTest, public ::testing::WithParamInterface<MarkupCase>
{
protected:
    SerpTable Table() const override
    {
        SerpTable table;
        table.hits = {
            {"shoes", 1, 4, "http://myshop.example/shoes"},
            {"red shoes", 3, 7, "http://myshop.example/shoes/red"},
            {"short", 3, 2, "http://www.myshop.example/short"},
            {"brot", 2, 3, "http://bäcker.example/brot"},
        };
        table.pageSizes = {{"short", 1, 9}, {"short", 2, 8}};
        table.markup = GetParam().markup;
        table.extras = GetParam().extras;
        return table;
    }

    void ExpectPagesKept() const;

    // The link as the tooltip names it: what the result page tells of it.
    std::string Shown(const std::string& url, const std::string& cite) const
    {
        switch (GetParam().markup)
        {
        case SerpMarkup::Goto:
            return cite;
        case SerpMarkup::UrlQ:
            return url;
        case SerpMarkup::Plain:
            break;
        }
        return url;
    }
};

// Each answer keeps the result pages its search read, as the page showed
// them: organic results with places, links, hosts and titles as text, and
// what else stood on the page.
void MarkupRunTest::ExpectPagesKept() const
{
    const bool extras = GetParam().extras;
    CSerpFeatures features;
    if (extras)
    {
        features.adsTop = features.adsBottom = features.peopleAlsoAsk = features.featuredSnippet = true;
        features.localPack = features.carousel = features.knowledgePanel = features.sitelinks = true;
        features.jobs = true;
    }

    ASSERT_TRUE(m_dlg->Results()[0].has_value());
    const std::vector<CResultPage>& shoes = m_dlg->Results()[0]->pages;
    ASSERT_EQ(shoes.size(), 1u);
    EXPECT_EQ(shoes[0].nPage, 1);
    EXPECT_NE(shoes[0].strAddress.find("q=shoes"), std::string::npos) << shoes[0].strAddress;
    EXPECT_EQ(shoes[0].features, features) << "extras: " << extras;
    ASSERT_EQ(shoes[0].results.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ(shoes[0].results[i].nPlace, static_cast<int>(i) + 1);
        EXPECT_EQ(shoes[0].results[i].nOverall, static_cast<int>(i) + 1);
        EXPECT_FALSE(shoes[0].results[i].strHost.empty()) << "result " << i + 1;
    }
    EXPECT_EQ(shoes[0].results[0].strTitle, extras ? "Result 1 on page 1 & more \"today\"" : "Result 1 on page 1");
    const COrganicResult& hit = shoes[0].results[3];
    EXPECT_EQ(hit.strHost, "myshop.example");
    EXPECT_EQ(hit.strTitle, "myshop.example");
    EXPECT_EQ(hit.strLink, Shown("http://myshop.example/shoes", "http://myshop.example › shoes"));

    // Pages of 9, 8 and 10 results: the overall places run on.
    ASSERT_TRUE(m_dlg->Results()[2].has_value());
    const std::vector<CResultPage>& shorter = m_dlg->Results()[2]->pages;
    ASSERT_EQ(shorter.size(), 3u);
    EXPECT_EQ(shorter[0].results.size(), 9u);
    EXPECT_EQ(shorter[1].results.size(), 8u);
    ASSERT_EQ(shorter[2].results.size(), 10u);
    EXPECT_EQ(shorter[1].results[0].nOverall, 10);
    EXPECT_EQ(shorter[2].results[1].nOverall, 19);
    EXPECT_EQ(shorter[2].results[1].strHost, "www.myshop.example");
}

TEST_P(MarkupRunTest, FindsTheHitOnItsPageAtItsOrganicPosition)
{
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    m_dlg->m_comboPages->SetSelection(0); // 5 pages
    Keywords({"shoes", "red shoes", "short", "socks"});
    Run();
    EXPECT_EQ(Result(0), "Gefunden auf Seite 1.");
    EXPECT_EQ(Result(1), "Gefunden auf Seite 3.");
    EXPECT_EQ(Result(2), "Gefunden auf Seite 3.");
    EXPECT_EQ(Result(3), "Nicht gefunden.");
    EXPECT_EQ(Tooltip(0), "Position 4 auf Seite 1, Ergebnis 4: " +
                              Shown("http://myshop.example/shoes", "http://myshop.example › shoes"));
    EXPECT_EQ(Tooltip(1), "Position 7 auf Seite 3, Ergebnis 27: " +
                              Shown("http://myshop.example/shoes/red", "http://myshop.example › shoes › red"));
    // Pages of 9 and 8 results before it.
    EXPECT_EQ(Tooltip(2), "Position 2 auf Seite 3, Ergebnis 19: " +
                              Shown("http://www.myshop.example/short", "http://www.myshop.example › short"));

    // The window of a hit is named after its keyword and page.
    bool titled = false;
    for (wxFrame* frame : ShownBrowsers())
        titled = titled || frame->GetTitle() == "Trevano - shoes - Seite 1";
    EXPECT_TRUE(titled);

    ExpectPagesKept();
}

TEST_P(MarkupRunTest, UmlautDomainIsFoundTypedEitherWay)
{
    Open();
    Keywords({"brot"});
    const std::string shown = GetParam().markup == SerpMarkup::Plain ? "http://xn--bcker-gra.example/brot"
                              : GetParam().markup == SerpMarkup::Goto ? "http://bäcker.example › brot"
                                                                       : "http://bäcker.example/brot";
    // Both forms of the domain are one site: the second run compares with
    // the first; the domain typed in capitals is another name.
    const std::pair<const char*, const char*> runs[] = {
        {"bäcker.example", ""},
        {"xn--bcker-gra.example", " (vorher Seite 2, Position 3: unverändert)"},
        {"BÄCKER.example", ""}};
    for (const auto& [typed, before] : runs)
    {
        Type(IDC_DOMAIN, typed);
        Run();
        EXPECT_EQ(Result(0), "Gefunden auf Seite 2.") << typed;
        EXPECT_EQ(Tooltip(0), "Position 3 auf Seite 2, Ergebnis 13: " + shown + before) << typed;
    }
}

INSTANTIATE_TEST_SUITE_P(Markups, MarkupRunTest,
                         ::testing::Values(MarkupCase{SerpMarkup::Plain, false}, MarkupCase{SerpMarkup::Plain, true},
                                           MarkupCase{SerpMarkup::Goto, false}, MarkupCase{SerpMarkup::Goto, true},
                                           MarkupCase{SerpMarkup::UrlQ, false}, MarkupCase{SerpMarkup::UrlQ, true}),
                         [](const ::testing::TestParamInfo<MarkupCase>& info) { return MarkupName(info.param); });

struct FailureCase
{
    const char* name;
    SerpFailureKind kind;
    int times;
    const char* text;    // of slot 0, whose page 2 fails
    const char* tooltip; // its start
};

std::ostream& operator<<(std::ostream& os, const FailureCase& c)
{
    return os << c.name;
}

class FailedLoadRunTest : public RunTest, public ::testing::WithParamInterface<FailureCase>
{
protected:
    SerpTable Table() const override
    {
        SerpTable table = RunTable();
        table.markup = SerpMarkup::Goto;
        table.failures = {{"hats", 2, GetParam().kind, GetParam().times}};
        return table;
    }
};

TEST_P(FailedLoadRunTest, FailingOnceChangesNothingFailingAlwaysIsSaid)
{
    Open();
    Type(IDC_DOMAIN, DOMAIN);
    Keywords({"hats", "shoes"});
    Run();
    EXPECT_EQ(Result(0), GetParam().text);
    EXPECT_EQ(m_dlg->FindWindow(IDC_RESULT_FIRST)->GetToolTipText().utf8_string().rfind(GetParam().tooltip, 0), 0u)
        << m_dlg->FindWindow(IDC_RESULT_FIRST)->GetToolTipText().utf8_string();
    EXPECT_EQ(Result(1), "Gefunden auf Seite 1.") << "the other keyword is not touched";
    // Page 2 is tried twice; the browser's network layer may send a request
    // again by itself once when its kept-alive connection was cut before
    // an answer.
    const std::vector<int> offsets = Offsets("hats");
    const auto page2 = std::count(offsets.begin(), offsets.end(), 10);
    if (GetParam().kind != SerpFailureKind::Reset)
        EXPECT_EQ(page2, 2) << "page 2 is asked for twice, no more";
    else
        EXPECT_TRUE(page2 >= 2 && page2 <= 4) << "page 2 asked for " << page2 << " times";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailedLoadRunTest,
    ::testing::Values(
        FailureCase{"ServerErrorOnce", SerpFailureKind::Http500, 1, "Gefunden auf Seite 5.", "Position 5 auf Seite 5"},
        FailureCase{"ResetOnce", SerpFailureKind::Reset, 1, "Gefunden auf Seite 5.", "Position 5 auf Seite 5"},
        FailureCase{"ServerErrorAlways", SerpFailureKind::Http500, -1, "Seite konnte nicht geladen werden.",
                    "Seite 2, zweimal versucht: der Server antwortete mit HTTP 500."},
        FailureCase{"ResetAlways", SerpFailureKind::Reset, -1, "Seite konnte nicht geladen werden.",
                    "Seite 2, zweimal versucht: Netzwerkfehler"},
        // Its results came, then the connection ended before its links to
        // further pages: not the last page, a page not loaded.
        FailureCase{"CutOffOnce", SerpFailureKind::CutOff, 1, "Gefunden auf Seite 5.", "Position 5 auf Seite 5"},
        FailureCase{"CutOffAlways", SerpFailureKind::CutOff, -1, "Seite konnte nicht geladen werden.",
                    "Seite 2, zweimal versucht: die Verbindung endete vor dem Ende der Seite."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// A page that hangs until its connection ends, unfinished: the load ends
// as a complete one, the page holds no results, and it is no "no entry"
// but a page that could not be loaded, tried twice.
class CutOffRunTest : public RunTest
{
protected:
    SerpTable Table() const override
    {
        SerpTable table = RunTable();
        table.hangLimit = 500ms;
        return table;
    }
};

TEST_F(CutOffRunTest, HangingPageWhoseConnectionEndsIsAPageNotLoaded)
{
    Open();
    m_dlg->m_chkEnglish->SetValue(true);
    m_dlg->ApplyLanguage();
    Type(IDC_DOMAIN, DOMAIN);
    Keywords({"hang", "shoes"});
    Run();
    EXPECT_EQ(Result(0), "Page could not be loaded.");
    EXPECT_EQ(Tooltip(0), "Page 1, tried twice: the connection ended before the end of the page.");
    ASSERT_TRUE(m_dlg->Results()[0].has_value());
    EXPECT_EQ(m_dlg->Results()[0]->eOutcome, EOutcome::LoadFailed);
    EXPECT_EQ(m_dlg->Results()[0]->eFailure, ELoadFailure::CutOff);
    EXPECT_EQ(m_dlg->Results()[0]->nPage, 1);
    EXPECT_EQ(Offsets("hang"), (std::vector<int>{0, 0})) << "tried once more, then given up";
    EXPECT_EQ(Result(1), "Found on page 1.");
}

TEST_F(RunTest, PageThatFailsAlwaysIsSaidInEnglishToo)
{
    m_engine.reset();
    SerpTable table = RunTable();
    table.failures = {{"shoes", 1, SerpFailureKind::Http500, -1}};
    m_engine = std::make_unique<CSearchEngine>(table);
    ASSERT_TRUE(m_engine->Start());
    ::setenv("TREVANO_SEARCH_HOST_DE", m_engine->HostPort().c_str(), 1);
    ::setenv("TREVANO_SEARCH_HOST_INTL", m_engine->HostPort().c_str(), 1);
    Open();
    m_dlg->m_chkEnglish->SetValue(true);
    m_dlg->ApplyLanguage();
    Type(IDC_DOMAIN, DOMAIN);
    Keywords({"shoes"});
    Run();
    EXPECT_EQ(Result(0), "Page could not be loaded.");
    EXPECT_EQ(m_dlg->FindWindow(IDC_RESULT_FIRST)->GetToolTipText(),
              "Page 1, tried twice: the server answered HTTP 500.");
    ASSERT_TRUE(m_dlg->Results()[0].has_value());
    EXPECT_EQ(m_dlg->Results()[0]->eFailure, ELoadFailure::HttpStatus);
    EXPECT_EQ(m_dlg->Results()[0]->nHttpStatus, 500);
}
} // namespace
