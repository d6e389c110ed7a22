// Pages that need the user, told apart from other pages without a result
// list, and the tooltip that names the position of a hit.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrowserDriver.h"
#include "SearchJob.h"

namespace
{
using Form = CPageInfo::CForm;

struct PageCase
{
    // Becomes the test's name, so it must be unique and free of blanks and punctuation.
    const char* name;
    // The address the search was started with; a consent host in the page's own address is judged
    // against its domain.
    const char* searchAddress;
    const char* url;
    // Each form is written as three strings, of which the second is the address it sends to and
    // the third its method.
    std::vector<Form> forms;
    EUserPage kind;
};

std::ostream& operator<<(std::ostream& os, const PageCase& c)
{
    return os << c.name;
}

// One search on a public host and one on a local server reached by number and port. Under the
// local one no host name can give a page away, so those cases rest on paths and forms.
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

class UserPageTest : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(UserPageTest, ToldApartFromOtherPages)
{
    // Only the address and the forms are set; the other members keep what a new page info starts
    // with, so the verdict has to come from these two and the search address.
    CPageInfo page;
    page.url = GetParam().url;
    page.forms = GetParam().forms;
    EXPECT_EQ(ClassifyUserPage(page, GetParam().searchAddress), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Pages, UserPageTest, ::testing::ValuesIn(PAGE_CASES),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return info.param.name; });

struct TooltipCase
{
    const char* name;
    bool german;
    int page;
    // Counts from 1 within the page; 0 means the hit is not a result link, and the tooltip then
    // names the page alone.
    int position;
    const char* text;
};

std::ostream& operator<<(std::ostream& os, const TooltipCase& c)
{
    return os << c.name;
}

// The overall result number assumes ten results a page: (page - 1) * 10 + position. Page 2,
// position 4 gives 10 + 4 = 14, and page 12, position 10 gives 110 + 10 = 120.
const TooltipCase TOOLTIP_CASES[] = {
    {"English", false, 2, 4, "Position 4 on page 2, result 14: https://myshop.example/shoes"},
    {"German", true, 2, 4, "Position 4 auf Seite 2, Ergebnis 14: https://myshop.example/shoes"},
    {"FirstResult", false, 1, 1, "Position 1 on page 1, result 1: https://myshop.example/shoes"},
    {"LastOfPageTwelve", false, 12, 10, "Position 10 on page 12, result 120: https://myshop.example/shoes"},
    {"NotAResultLink", false, 3, 0, "On page 3: https://myshop.example/shoes"},
    {"NotAResultLinkGerman", true, 3, 0, "Auf Seite 3: https://myshop.example/shoes"},
};

class PositionTooltipTest : public ::testing::TestWithParam<TooltipCase>
{
};

TEST_P(PositionTooltipTest, NamesPositionOnThePageAndOverall)
{
    const TooltipCase& c = GetParam();
    // The address is the same in every case, so the texts differ only by language, page and
    // position.
    EXPECT_EQ(PositionTooltip(c.german, c.page, c.position, "https://myshop.example/shoes"), c.text);
}

INSTANTIATE_TEST_SUITE_P(Tooltips, PositionTooltipTest, ::testing::ValuesIn(TOOLTIP_CASES),
                         [](const ::testing::TestParamInfo<TooltipCase>& info) { return info.param.name; });
} // namespace
