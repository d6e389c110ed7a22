#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "SearchEngine.h"

namespace
{
using namespace std::chrono_literals;

const char* const HTML = "text/html; charset=utf-8";
const std::vector<std::string> TABLE_DOMAINS = {"myshop.example", "strasse.example"};

SerpTable TestTable(int totalPages = 30)
{
    SerpTable table;
    table.totalPages = totalPages;
    table.hits = {
        {"shoes", 1, 1, "http://www.myshop.example/"},
        {"red shoes", 3, 4, "http://myshop.example/shoes"},
        {"blue shoes", 12, 10, "http://myshop.example/blue?a=1&b=2"},
        {"Müller Straße", 1, 2, "http://strasse.example/m"},
    };
    return table;
}

struct Answer
{
    int status = 0;
    std::string contentType;
    std::string location;
    std::string setCookie;
    std::string body;
};

// What a browser sends along: compressed pages would be welcome.
const httplib::Headers BROWSER_HEADERS = {{"Accept-Encoding", "gzip, deflate, br"}};

// A client that sends targets as written, as a browser does ('+' stays '+').
std::unique_ptr<httplib::Client> ClientOf(int port)
{
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
    client->set_url_encode(false);
    return client;
}

Answer Fetch(const CSearchEngine& engine, const std::string& target)
{
    const auto client = ClientOf(engine.Port());
    client->set_read_timeout(10s);
    Answer answer;
    if (auto result = client->Get(target, BROWSER_HEADERS))
    {
        answer.status = result->status;
        answer.contentType = result->get_header_value("Content-Type");
        answer.body = result->body;
    }
    return answer;
}

// One request over a connection of its own, the answer's headers as sent:
// httplib's client percent-decodes header values, which would hide how a
// Location is encoded.
Answer Exchange(const CSearchEngine& engine, const std::string& request)
{
    Answer answer;
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return answer;
    timeval timeout{10, 0};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(engine.Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string received;
    if (::connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(sock, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()))
    {
        char buffer[4096];
        ssize_t length = 0;
        while ((length = ::recv(sock, buffer, sizeof buffer, 0)) > 0)
            received.append(buffer, static_cast<std::size_t>(length));
    }
    ::close(sock);

    const auto headEnd = received.find("\r\n\r\n");
    if (received.rfind("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos)
        return answer;
    answer.status = std::atoi(received.c_str() + 9);
    answer.body = received.substr(headEnd + 4);
    for (auto line = received.find("\r\n") + 2; line < headEnd; line = received.find("\r\n", line) + 2)
    {
        const auto colon = received.find(": ", line);
        const auto end = received.find("\r\n", line);
        if (colon == std::string::npos || colon > end)
            continue;
        const std::string name = received.substr(line, colon - line);
        const std::string value = received.substr(colon + 2, end - colon - 2);
        if (name == "Content-Type")
            answer.contentType = value;
        else if (name == "Location")
            answer.location = value;
        else if (name == "Set-Cookie")
            answer.setCookie = value;
    }
    return answer;
}

std::string RequestHead(const CSearchEngine& engine, const std::string& method, const std::string& target,
                        const std::string& cookie)
{
    std::string head = method + " " + target + " HTTP/1.1\r\nHost: " + engine.HostPort() + "\r\nConnection: close\r\n";
    if (!cookie.empty())
        head += "Cookie: " + cookie + "\r\n";
    return head;
}

// A GET as a browser sends it, with its cookie line ("a=1; b=2") when given.
// Redirects are not followed.
Answer Get(const CSearchEngine& engine, const std::string& target, const std::string& cookie = "")
{
    return Exchange(engine, RequestHead(engine, "GET", target, cookie) + "\r\n");
}

// The continue form as a browser sends it: application/x-www-form-urlencoded.
Answer PostForm(const CSearchEngine& engine, const std::string& action, const std::string& continueTarget)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string body = "continue=";
    for (unsigned char c : continueTarget)
    {
        if (std::isalnum(c) || std::strchr("-._~", c) != nullptr)
            body += static_cast<char>(c);
        else if (c == ' ')
            body += '+';
        else
            body += {'%', HEX[c >> 4], HEX[c & 0x0F]};
    }
    return Exchange(engine, RequestHead(engine, "POST", action, "") +
                                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body);
}

std::string HtmlUnescape(std::string text)
{
    static const std::pair<const char*, const char*> ENTITIES[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& entity : ENTITIES)
        for (auto at = text.find(entity.first); at != std::string::npos; at = text.find(entity.first, at + 1))
            text.replace(at, std::strlen(entity.first), entity.second);
    return text;
}

// The href of every <a> element, as the browser sees it.
struct Links
{
    std::vector<std::string> results; // links to elsewhere, in order
    std::vector<std::string> pages;   // links holding "&start="
    std::vector<std::string> headed;  // links whose content starts with an h3
};

Links LinksOf(const std::string& html)
{
    // The engine writes its anchors as <a href="..."> or <a ... href="...">.
    Links links;
    for (std::size_t at = html.find("<a "); at != std::string::npos; at = html.find("<a ", at + 1))
    {
        const std::size_t end = html.find('>', at);
        const std::size_t attr = html.find("href=\"", at);
        if (end == std::string::npos || attr == std::string::npos || attr > end)
            continue;
        const std::size_t valueStart = attr + 6;
        const std::size_t valueEnd = html.find('"', valueStart);
        if (valueEnd == std::string::npos || valueEnd > end)
            continue;
        const std::string href = HtmlUnescape(html.substr(valueStart, valueEnd - valueStart));
        (href.find("&start=") != std::string::npos ? links.pages : links.results).push_back(href);
        if (html.compare(end + 1, 4, "<h3>") == 0)
            links.headed.push_back(href);
    }
    return links;
}

// The result page a pagination link leads to.
int PageOf(const std::string& href)
{
    const auto at = href.find("&start=");
    return std::stoi(href.substr(at + 7)) / 10 + 1;
}

// The value of the first attribute NAME="..." after the text FROM.
std::string AttributeAfter(const std::string& html, const std::string& from, const std::string& name)
{
    const auto at = html.find(from);
    if (at == std::string::npos)
        return "<no " + from + ">";
    const auto attr = html.find(" " + name + "=\"", at);
    if (attr == std::string::npos)
        return "<no " + name + ">";
    const auto valueStart = attr + name.size() + 3;
    return HtmlUnescape(html.substr(valueStart, html.find('"', valueStart) - valueStart));
}

bool HoldsTableDomain(const std::string& url)
{
    for (const std::string& domain : TABLE_DOMAINS)
        if (url.find(domain) != std::string::npos)
            return true;
    return false;
}

void ExpectHtmlPage(const Answer& answer)
{
    EXPECT_EQ(answer.contentType, HTML);
    EXPECT_NE(answer.body.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(answer.body.find("<title>"), std::string::npos);
}

class SearchEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_engine.Start()); }

    CSearchEngine m_engine{TestTable()};
};

// Every test's name starts with "serp" (ctest -R serp).
using serp = SearchEngineTest;

// --- Result pages ------------------------------------------------------

struct HitCase
{
    const char* name;
    const char* target;
    int position; // of the table hit on the page; 0: none on it
    const char* url;
};

void PrintTo(const HitCase& c, std::ostream* out)
{
    *out << c.target;
}

class HitTest : public SearchEngineTest, public ::testing::WithParamInterface<HitCase>
{
};

TEST_P(HitTest, TenResultsWithTheTableHitAtItsPosition)
{
    const HitCase& c = GetParam();
    const Answer answer = Fetch(m_engine, c.target);
    ASSERT_EQ(answer.status, 200);
    ExpectHtmlPage(answer);

    const Links links = LinksOf(answer.body);
    ASSERT_EQ(links.results.size(), 10u);
    for (int position = 1; position <= 10; ++position)
    {
        const std::string& url = links.results[position - 1];
        if (position == c.position)
            EXPECT_EQ(url, c.url);
        else
            EXPECT_FALSE(HoldsTableDomain(url)) << "position " << position << ": " << url;
    }
    // Result links, and only they, hold a heading, all of them inside
    // #search: how a finder tells them from the page links.
    EXPECT_EQ(links.headed, links.results);
    const auto search = answer.body.find("<div id=\"search\">");
    const auto nav = answer.body.find("<table id=\"nav\">");
    ASSERT_NE(search, std::string::npos);
    EXPECT_LT(search, answer.body.find("<h3>"));
    EXPECT_LT(answer.body.rfind("</h3>"), nav);
}

INSTANTIATE_TEST_SUITE_P(
    serp, HitTest,
    ::testing::Values(
        HitCase{"RedShoesOnPage3", "/search?q=red+shoes&start=20", 4, "http://myshop.example/shoes"},
        // The program's own address; case, extra blanks and the other
        // parameters do not matter.
        HitCase{"ProgramAddressAnyCase", "/search?q=RED+Shoes&hl=de&lr=lang_de&ie=UTF-8&oe=UTF-8&sa=N&start=20", 4,
                "http://myshop.example/shoes"},
        HitCase{"BlanksCollapse", "/search?q=+red%20%20shoes+&start=25", 4, "http://myshop.example/shoes"},
        HitCase{"DecodedUtf8", "/search?q=M%C3%BCller+Stra%C3%9Fe&hl=de&lr=lang_de&ie=UTF-8&oe=UTF-8&sa=N", 2,
                "http://strasse.example/m"},
        HitCase{"ShoesOnPage1", "/search?q=shoes", 1, "http://www.myshop.example/"},
        HitCase{"EscapedHrefOnPage12", "/search?q=blue+shoes&start=110", 10, "http://myshop.example/blue?a=1&b=2"},
        HitCase{"RedShoesNotOnPage2", "/search?q=red+shoes&start=10", 0, ""},
        HitCase{"RedShoesNotOnPage4", "/search?q=red+shoes&start=30", 0, ""},
        HitCase{"OtherWordsNoHit", "/search?q=red+shoe&start=20", 0, ""},
        HitCase{"AbsentQuery", "/search?q=green+shoes", 0, ""}),
    [](const ::testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

struct PageCase
{
    int totalPages;
    int page;
};

void PrintTo(const PageCase& c, std::ostream* out)
{
    *out << "page " << c.page << " of " << c.totalPages;
}

class PaginationTest : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(PaginationTest, LinksLeadToOtherPagesUpToTheLast)
{
    const PageCase& c = GetParam();
    CSearchEngine engine(TestTable(c.totalPages));
    ASSERT_TRUE(engine.Start());
    const Answer answer = Fetch(engine, "/search?q=red+shoes&start=" + std::to_string((c.page - 1) * 10));
    ASSERT_EQ(answer.status, 200);
    ExpectHtmlPage(answer);
    const Links links = LinksOf(answer.body);

    if (c.page > c.totalPages)
    {
        EXPECT_TRUE(links.results.empty());
        EXPECT_EQ(answer.body.find("start="), std::string::npos);
        return;
    }
    EXPECT_EQ(links.results.size(), 10u);
    EXPECT_EQ(links.headed, links.results);
    bool previous = false;
    bool next = false;
    for (const std::string& href : links.pages)
    {
        EXPECT_EQ(href.rfind("/search?q=red+shoes&start=", 0), 0u) << href;
        const int page = PageOf(href);
        EXPECT_GE(page, 1) << href;
        EXPECT_LE(page, c.totalPages) << href;
        previous = previous || page == c.page - 1;
        next = next || page == c.page + 1;
    }
    EXPECT_EQ(previous, c.page > 1);
    EXPECT_EQ(next, c.page < c.totalPages);
}

INSTANTIATE_TEST_SUITE_P(serp, PaginationTest,
                         ::testing::Values(PageCase{30, 1}, PageCase{30, 2}, PageCase{30, 12}, PageCase{30, 30},
                                           PageCase{3, 3}, PageCase{1, 1}, PageCase{30, 31}, PageCase{5, 40}),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                             return "Page" + std::to_string(info.param.page) + "Of" +
                                    std::to_string(info.param.totalPages);
                         });

TEST_F(serp, ResultIsWrittenAsOnRealResultPages)
{
    const Answer answer = Fetch(m_engine, "/search?q=red+shoes&start=20");
    ASSERT_EQ(answer.status, 200);
    EXPECT_NE(answer.body.find("<div class=\"g\"><a href=\"http://myshop.example/shoes\"><h3>myshop.example</h3></a> "
                               "<cite>http://myshop.example/shoes</cite></div>"),
              std::string::npos)
        << answer.body;
    EXPECT_NE(answer.body.find("<h3>Result 1 on page 3</h3>"), std::string::npos);
}

TEST_F(serp, NoResultsQueryHasResultsButNoPageLinks)
{
    const Answer answer = Fetch(m_engine, "/search?q=noresults&hl=de&lr=lang_de&ie=UTF-8&oe=UTF-8&sa=N");
    ASSERT_EQ(answer.status, 200);
    const Links links = LinksOf(answer.body);
    EXPECT_EQ(links.results.size(), 10u);
    EXPECT_EQ(links.headed, links.results);
    EXPECT_TRUE(links.pages.empty());
    EXPECT_EQ(answer.body.find("start="), std::string::npos);
}

TEST_F(serp, RedirectQueryHoldsTheDomainOnlyInAParameter)
{
    const Answer answer = Fetch(m_engine, "/search?q=redirect");
    ASSERT_EQ(answer.status, 200);
    const Links links = LinksOf(answer.body);
    ASSERT_EQ(links.results.size(), 10u);
    EXPECT_EQ(links.results[0], "/url?q=http%3A%2F%2Fmyshop.example%2F&sa=U");
    EXPECT_EQ(links.headed, links.results);
    EXPECT_FALSE(links.pages.empty());

    const Answer redirect = Fetch(m_engine, links.results[0]);
    EXPECT_EQ(redirect.status, 200);
    EXPECT_NE(redirect.body.find("redirect"), std::string::npos);
}

TEST_F(serp, QueryTextAndLinksAreEscaped)
{
    const Answer answer = Fetch(m_engine, "/search?q=%3Cb%3E+%22x%22%26y");
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body.find("<b>"), std::string::npos);
    EXPECT_NE(answer.body.find("<title>&lt;b&gt; &quot;x&quot;&amp;y - Search</title>"), std::string::npos);
    EXPECT_NE(answer.body.find("href=\"/search?q=%3Cb%3E+%22x%22%26y&amp;start=10\""), std::string::npos);

    const Answer blue = Fetch(m_engine, "/search?q=blue+shoes&start=110");
    EXPECT_NE(blue.body.find("href=\"http://myshop.example/blue?a=1&amp;b=2\""), std::string::npos);
    EXPECT_NE(blue.body.find("<cite>http://myshop.example/blue?a=1&amp;b=2</cite>"), std::string::npos);
}

TEST_F(serp, SlowQueryServesItsPageLater)
{
    const Answer answer = Fetch(m_engine, "/search?q=slow&start=10");
    ASSERT_EQ(answer.status, 200);
    const Links links = LinksOf(answer.body);
    EXPECT_EQ(links.results.size(), 10u);
    EXPECT_FALSE(links.pages.empty());
}

// --- Requests seen -----------------------------------------------------

TEST_F(serp, CountsRequestsAndKeepsSearchTargetsInOrder)
{
    const char* const targets[] = {"/search?q=red+shoes&hl=de&lr=lang_de&ie=UTF-8&oe=UTF-8&sa=N",
                                   "/frames",
                                   "/search?q=red+shoes&start=10",
                                   "/nothing",
                                   "/search?q=M%C3%BCller",
                                   "/consent?continue=%2Fsearch%3Fq%3Dx",
                                   "/sorry/index?continue=%2Fsearch%3Fq%3Dx"};
    for (const char* target : targets)
        Fetch(m_engine, target);
    EXPECT_EQ(PostForm(m_engine, "/consent/save", "/search?q=x").status, 303);
    EXPECT_EQ(PostForm(m_engine, "/consent/save", "/search?q=x").status, 303);
    EXPECT_EQ(PostForm(m_engine, "/sorry/index", "/search?q=x").status, 303);

    EXPECT_EQ(m_engine.RequestCount("/search"), 3);
    EXPECT_EQ(m_engine.RequestCount("/frames"), 1);
    EXPECT_EQ(m_engine.RequestCount("/nothing"), 1);
    EXPECT_EQ(m_engine.RequestCount("/plain"), 0);
    EXPECT_EQ(m_engine.RequestCount("/consent"), 1);
    EXPECT_EQ(m_engine.RequestCount("/consent/save"), 2);
    EXPECT_EQ(m_engine.RequestCount("/sorry/index"), 2) << "GET and POST";
    EXPECT_EQ(m_engine.SearchRequests(), (std::vector<std::string>{targets[0], targets[2], targets[4]}));
}

// --- The other pages ---------------------------------------------------

struct FixedPageCase
{
    const char* name;
    const char* target;
    int status;
    std::vector<std::string> inOrder; // "{other}" stands for OtherOriginUrl("")
    std::vector<std::string> absent;
};

void PrintTo(const FixedPageCase& c, std::ostream* out)
{
    *out << c.target;
}

class FixedPageTest : public SearchEngineTest, public ::testing::WithParamInterface<FixedPageCase>
{
};

TEST_P(FixedPageTest, ServesItsPage)
{
    const FixedPageCase& c = GetParam();
    const Answer answer = Fetch(m_engine, c.target);
    EXPECT_EQ(answer.status, c.status);
    ExpectHtmlPage(answer);
    std::string::size_type from = 0;
    for (std::string piece : c.inOrder)
    {
        const auto other = piece.find("{other}");
        if (other != std::string::npos)
            piece.replace(other, 7, m_engine.OtherOriginUrl(""));
        const auto at = answer.body.find(piece, from);
        ASSERT_NE(at, std::string::npos) << "missing in order: " << piece << "\n" << answer.body;
        from = at + piece.size();
    }
    for (const std::string& piece : c.absent)
        EXPECT_EQ(answer.body.find(piece), std::string::npos) << piece;
}

INSTANTIATE_TEST_SUITE_P(
    serp, FixedPageTest,
    ::testing::Values(
        FixedPageCase{"Frames", "/frames",
                      200,
                      {"href=\"http://a.example/1\"", "href=\"http://a.example/2\"", "href=\"http://a.example/3\"",
                       "<iframe src=\"/frame-content?n=1\"", "<iframe src=\"{other}/frame-content?n=2\"",
                       "<iframe src=\"/frame-content?n=3\""},
                      {"n=4"}},
        FixedPageCase{"Frame1", "/frame-content?n=1",
                      200,
                      {"href=\"http://f1.example/1\"", "href=\"http://f1.example/2\"",
                       "<iframe src=\"/frame-content?n=4\""},
                      {}},
        FixedPageCase{"Frame2", "/frame-content?n=2", 200, {"href=\"http://f2.example/1\""}, {"<iframe"}},
        FixedPageCase{"Frame3", "/frame-content?n=3", 200, {"href=\"http://f3.example/1\""}, {"<iframe"}},
        FixedPageCase{"NestedFrame", "/frame-content?n=4", 200, {"href=\"http://nested.example/1\""}, {"<iframe"}},
        FixedPageCase{"UnknownFrame", "/frame-content?n=5", 404, {"Not Found"}, {"<a"}},
        FixedPageCase{"Anchors", "/anchors",
                      200,
                      {"<a name=\"first\" href=\"http://target.example/a\" title=\"Title A\">First target</a>",
                       "<a href=\"http://target.example/b\">Second</a>", "<a href=\"http://other.example/\">Other</a>",
                       "<link ", "href=\"http://target.example/", "<map ", "<area ", "href=\"http://target.example/"},
                      {}},
        FixedPageCase{"Plain", "/plain", 200, {"<body>"}, {"<a"}},
        // Pages in the way of results: a form with a button over the whole
        // window, the search to go back to, and no link at all.
        FixedPageCase{"Consent", "/consent?continue=%2Fsearch%3Fq%3Dred%2Bshoes%26start%3D20",
                      200,
                      {"<title>Before you continue</title>", "<form method=\"post\" action=\"/consent/save\">",
                       "<input type=\"hidden\" name=\"continue\" value=\"/search?q=red+shoes&amp;start=20\">",
                       "<button id=\"accept\" type=\"submit\" style=\"position:fixed;left:0;top:0;width:100%;"
                       "height:100%;margin:0;border:0;",
                       ">Accept all</button>", "</form>"},
                      {"<a", "captcha"}},
        FixedPageCase{"ConsentContinueEscaped", "/consent?continue=%22%3E%3Cscript%3E",
                      200,
                      {"name=\"continue\" value=\"&quot;&gt;&lt;script&gt;\">"},
                      {"<script>"}},
        FixedPageCase{"UnusualTraffic", "/sorry/index?continue=%2Fsearch%3Fq%3Dred%2Bshoes%26start%3D20",
                      200,
                      {"<title>Unusual traffic</title>",
                       "Our systems have detected unusual traffic from your computer network.",
                       "<form id=\"captcha-form\" method=\"post\" action=\"/sorry/index\">",
                       "<input type=\"hidden\" name=\"continue\" value=\"/search?q=red+shoes&amp;start=20\">",
                       "<button id=\"solve\" type=\"submit\" style=\"position:fixed;left:0;top:0;width:100%;"
                       "height:100%;margin:0;border:0;",
                       ">I am not a robot</button>", "</form>"},
                      {"<a", "consent"}},
        FixedPageCase{"Redirect", "/url?q=http%3A%2F%2Fmyshop.example%2F&sa=U", 200, {"redirect"}, {"<a"}},
        FixedPageCase{"Unknown", "/nothing", 404, {"Not Found"}, {"<a"}},
        FixedPageCase{"Root", "/", 404, {"Not Found"}, {"<a"}}),
    [](const ::testing::TestParamInfo<FixedPageCase>& info) { return std::string(info.param.name); });

// --- Consent and unusual traffic ------------------------------------------

const char* const CONSENT_SET_COOKIE = "TREVANO_CONSENT=YES; Max-Age=34128000; Path=/";

struct InterceptCase
{
    const char* name;
    bool consent;
    bool blocked;
    const char* cookie;
    const char* target;
    const char* location; // "": the results
};

void PrintTo(const InterceptCase& c, std::ostream* out)
{
    *out << c.target << " consent " << c.consent << " blocked " << c.blocked << " cookie \"" << c.cookie << '"';
}

class InterceptTest : public SearchEngineTest, public ::testing::WithParamInterface<InterceptCase>
{
};

TEST_P(InterceptTest, SearchGoesToThePageInItsWay)
{
    const InterceptCase& c = GetParam();
    m_engine.RequireConsent(c.consent);
    m_engine.BlockAsUnusualTraffic(c.blocked);
    const Answer answer = Get(m_engine, c.target, c.cookie);
    if (*c.location == '\0')
    {
        ASSERT_EQ(answer.status, 200);
        EXPECT_EQ(LinksOf(answer.body).headed.size(), 10u);
    }
    else
    {
        EXPECT_EQ(answer.status, 302);
        EXPECT_EQ(answer.location, c.location);
        EXPECT_EQ(answer.body.find("<h3>"), std::string::npos);
    }
    EXPECT_EQ(answer.setCookie, "");
    EXPECT_EQ(m_engine.IsBlocked(), c.blocked) << "only the form ends the block";
    EXPECT_EQ(m_engine.SearchRequests(), std::vector<std::string>{c.target});
}

const char* const RED_SHOES_PAGE_3 = "/search?q=red+shoes&start=20";
const char* const TO_CONSENT = "/consent?continue=%2Fsearch%3Fq%3Dred%2Bshoes%26start%3D20";
const char* const TO_SORRY = "/sorry/index?continue=%2Fsearch%3Fq%3Dred%2Bshoes%26start%3D20";

INSTANTIATE_TEST_SUITE_P(
    serp, InterceptTest,
    ::testing::Values(
        InterceptCase{"NeitherMode", false, false, "", RED_SHOES_PAGE_3, ""},
        InterceptCase{"ConsentWithoutCookie", true, false, "", RED_SHOES_PAGE_3, TO_CONSENT},
        InterceptCase{"ConsentOtherCookies", true, false, "NID=1; TREVANO_CONSENT=NO", RED_SHOES_PAGE_3, TO_CONSENT},
        InterceptCase{"ConsentCookieOfAnotherName", true, false, "XTREVANO_CONSENT=YES", RED_SHOES_PAGE_3,
                      TO_CONSENT},
        InterceptCase{"ConsentCookieValuePrefix", true, false, "TREVANO_CONSENT=YESNO", RED_SHOES_PAGE_3,
                      TO_CONSENT},
        InterceptCase{"ConsentCookie", true, false, "TREVANO_CONSENT=YES", RED_SHOES_PAGE_3, ""},
        InterceptCase{"ConsentCookieAmongOthers", true, false, "NID=1;  TREVANO_CONSENT=YES ;x=y", RED_SHOES_PAGE_3,
                      ""},
        // Even a page that would never finish: the way is blocked first.
        InterceptCase{"ConsentBeforeHanging", true, false, "", "/search?q=hang",
                      "/consent?continue=%2Fsearch%3Fq%3Dhang"},
        InterceptCase{"ConsentEncodesTheWholeTarget", true, false, "", "/search?q=M%C3%BCller+Stra%C3%9Fe&hl=de",
                      "/consent?continue=%2Fsearch%3Fq%3DM%25C3%25BCller%2BStra%25C3%259Fe%26hl%3Dde"},
        InterceptCase{"Blocked", false, true, "", RED_SHOES_PAGE_3, TO_SORRY},
        InterceptCase{"BlockedDespiteConsent", true, true, "TREVANO_CONSENT=YES", RED_SHOES_PAGE_3, TO_SORRY},
        InterceptCase{"ConsentBeforeBlock", true, true, "", RED_SHOES_PAGE_3, TO_CONSENT}),
    [](const ::testing::TestParamInfo<InterceptCase>& info) { return std::string(info.param.name); });

struct ContinueCase
{
    const char* name;
    const char* value;    // the form's continue field
    const char* location; // where the answer sends the browser
};

void PrintTo(const ContinueCase& c, std::ostream* out)
{
    *out << '"' << c.value << "\" -> " << c.location;
}

// The two forms: consent sets the cookie, the captcha ends the block.
enum class Form
{
    Consent,
    Captcha
};

class FormTest : public SearchEngineTest, public ::testing::WithParamInterface<std::tuple<Form, ContinueCase>>
{
};

TEST_P(FormTest, AnswerContinuesOnlyToThisServer)
{
    const Form form = std::get<0>(GetParam());
    const ContinueCase& c = std::get<1>(GetParam());
    m_engine.RequireConsent(true);
    m_engine.BlockAsUnusualTraffic(true);

    const Answer answer = PostForm(m_engine, form == Form::Consent ? "/consent/save" : "/sorry/index", c.value);
    EXPECT_EQ(answer.status, 303);
    EXPECT_EQ(answer.location, c.location);
    if (form == Form::Consent)
    {
        EXPECT_EQ(answer.setCookie, CONSENT_SET_COOKIE);
        EXPECT_TRUE(m_engine.IsBlocked());
    }
    else
    {
        EXPECT_EQ(answer.setCookie, "");
        EXPECT_FALSE(m_engine.IsBlocked());
    }
}

INSTANTIATE_TEST_SUITE_P(
    serp, FormTest,
    ::testing::Combine(
        ::testing::Values(Form::Consent, Form::Captcha),
        ::testing::Values(ContinueCase{"Search", "/search?q=red+shoes&start=20", "/search?q=red+shoes&start=20"},
                          ContinueCase{"Root", "/", "/"},
                          ContinueCase{"OtherHost", "http://evil.example/", "/search?q="},
                          ContinueCase{"ProtocolRelative", "//evil", "/search?q="},
                          ContinueCase{"BackslashRelative", "/\\evil", "/search?q="},
                          ContinueCase{"Relative", "search?q=x", "/search?q="},
                          ContinueCase{"Empty", "", "/search?q="},
                          ContinueCase{"HeaderBreak", "/search?q=x\r\nSet-Cookie: a=b", "/search?q="})),
    [](const ::testing::TestParamInfo<std::tuple<Form, ContinueCase>>& info) {
        return std::string(std::get<0>(info.param) == Form::Consent ? "Consent" : "Captcha") +
               std::get<1>(info.param).name;
    });

struct WayCase
{
    const char* name;
    bool consent;
    bool blocked;
    std::vector<std::string> pages; // met in this order
};

void PrintTo(const WayCase& c, std::ostream* out)
{
    *out << "consent " << c.consent << " blocked " << c.blocked;
}

class WayTest : public SearchEngineTest, public ::testing::WithParamInterface<WayCase>
{
};

// What the browser does: follows the redirect, sends the page's form as it
// stands, keeps the cookie it is given, and comes back to the search.
TEST_P(WayTest, SendingThePagesFormsLeadsToTheResults)
{
    const WayCase& c = GetParam();
    m_engine.RequireConsent(c.consent);
    m_engine.BlockAsUnusualTraffic(c.blocked);

    std::string cookie;
    std::string target = RED_SHOES_PAGE_3;
    for (const std::string& page : c.pages)
    {
        SCOPED_TRACE(page);
        const Answer redirect = Get(m_engine, target, cookie);
        ASSERT_EQ(redirect.status, 302);
        ASSERT_EQ(redirect.location.rfind(page + "?continue=", 0), 0u) << redirect.location;

        const Answer shown = Get(m_engine, redirect.location, cookie);
        ASSERT_EQ(shown.status, 200);
        EXPECT_TRUE(LinksOf(shown.body).pages.empty());
        const std::string action = AttributeAfter(shown.body, "<form", "action");
        const std::string continueTarget = AttributeAfter(shown.body, "name=\"continue\"", "value");
        EXPECT_EQ(continueTarget, RED_SHOES_PAGE_3);

        const Answer sent = PostForm(m_engine, action, continueTarget);
        ASSERT_EQ(sent.status, 303);
        EXPECT_EQ(sent.location, RED_SHOES_PAGE_3);
        if (!sent.setCookie.empty())
            cookie = sent.setCookie.substr(0, sent.setCookie.find(';'));
        target = sent.location;
    }

    const Answer results = Get(m_engine, target, cookie);
    ASSERT_EQ(results.status, 200);
    const Links links = LinksOf(results.body);
    ASSERT_EQ(links.headed.size(), 10u);
    EXPECT_EQ(links.headed[3], "http://myshop.example/shoes");
    EXPECT_FALSE(m_engine.IsBlocked());

    // Consent lasts as long as the cookie; the block, once cleared, is gone.
    EXPECT_EQ(Get(m_engine, target, cookie).status, 200);
    EXPECT_EQ(Get(m_engine, target).status, c.consent ? 302 : 200);

    const int consents = c.consent ? 1 : 0;
    const int captchas = c.blocked ? 1 : 0;
    EXPECT_EQ(m_engine.RequestCount("/search"), static_cast<int>(c.pages.size()) + 3);
    EXPECT_EQ(m_engine.RequestCount("/consent"), consents);
    EXPECT_EQ(m_engine.RequestCount("/consent/save"), consents);
    EXPECT_EQ(m_engine.RequestCount("/sorry/index"), 2 * captchas) << "the page and its form";
}

INSTANTIATE_TEST_SUITE_P(
    serp, WayTest,
    ::testing::Values(WayCase{"Consent", true, false, {"/consent"}},
                      WayCase{"UnusualTraffic", false, true, {"/sorry/index"}},
                      WayCase{"ConsentThenUnusualTraffic", true, true, {"/consent", "/sorry/index"}}),
    [](const ::testing::TestParamInfo<WayCase>& info) { return std::string(info.param.name); });

TEST_F(serp, ModesSwitchWhileRunning)
{
    const auto status = [this] { return Get(m_engine, RED_SHOES_PAGE_3).status; };
    m_engine.RequireConsent(true);
    EXPECT_EQ(status(), 302);
    m_engine.RequireConsent(false);
    EXPECT_EQ(status(), 200);

    m_engine.BlockAsUnusualTraffic(true);
    EXPECT_TRUE(m_engine.IsBlocked());
    EXPECT_EQ(status(), 302);
    m_engine.BlockAsUnusualTraffic(false);
    EXPECT_FALSE(m_engine.IsBlocked());
    EXPECT_EQ(status(), 200);
}

// --- Hanging pages and stopping -----------------------------------------

TEST_F(serp, HangingPageSendsItsStartButNeverCompletes)
{
    const auto client = ClientOf(m_engine.Port());
    client->set_read_timeout(300ms);
    std::string received;
    const auto result = client->Get("/search?q=hang", BROWSER_HEADERS, [&received](const char* data, size_t length) {
        received.append(data, length);
        return true;
    });
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error(), httplib::Error::Read);
    EXPECT_EQ(received.rfind("<!DOCTYPE html>", 0), 0u) << received;
    EXPECT_EQ(received.find("</html>"), std::string::npos);
}

TEST_F(serp, StopEndsAHangingPageAtOnce)
{
    // Waits far shorter than the minute a page hangs.
    constexpr auto LIMIT = 10s;
    auto begun = std::make_shared<std::promise<void>>();
    std::future<void> begunFuture = begun->get_future();
    const int port = m_engine.Port();
    std::future<bool> completed = std::async(std::launch::async, [port, begun] {
        const auto client = ClientOf(port);
        client->set_read_timeout(30s);
        bool first = true;
        const auto result = client->Get("/search?q=hang", BROWSER_HEADERS, [&](const char*, size_t) {
            if (first)
                begun->set_value();
            first = false;
            return true;
        });
        return static_cast<bool>(result);
    });
    // Should an assertion fail, the client must not keep the test waiting.
    struct StopAtEnd
    {
        CSearchEngine& engine;
        ~StopAtEnd() { engine.Stop(); }
    } stopAtEnd{m_engine};
    ASSERT_EQ(begunFuture.wait_for(LIMIT), std::future_status::ready);

    std::future<void> stopped = std::async(std::launch::async, [this] { m_engine.Stop(); });
    ASSERT_EQ(stopped.wait_for(LIMIT), std::future_status::ready);
    ASSERT_EQ(completed.wait_for(LIMIT), std::future_status::ready);
    EXPECT_FALSE(completed.get()) << "the page must stay unfinished";
    EXPECT_EQ(m_engine.Port(), 0);
}

TEST_F(serp, StoppedEngineStartsAgain)
{
    m_engine.Stop();
    ASSERT_TRUE(m_engine.Start());
    EXPECT_EQ(Fetch(m_engine, "/plain").status, 200);
}

// --- Ports ----------------------------------------------------------------

TEST_F(serp, PortInUseCannotBeTaken)
{
    CSearchEngine other;
    EXPECT_FALSE(other.Start(m_engine.Port()));
    EXPECT_EQ(other.Port(), 0);
    EXPECT_FALSE(m_engine.Start()) << "already running";
}

TEST_F(serp, TwoEnginesGetTwoFreePorts)
{
    CSearchEngine other;
    ASSERT_TRUE(other.Start());
    EXPECT_NE(other.Port(), m_engine.Port());
    EXPECT_EQ(Fetch(other, "/plain").status, 200);
    EXPECT_EQ(Fetch(m_engine, "/plain").status, 200);
}

TEST_F(serp, AddressesNameTheBoundPort)
{
    const std::string port = std::to_string(m_engine.Port());
    EXPECT_GT(m_engine.Port(), 0);
    EXPECT_EQ(m_engine.HostPort(), "127.0.0.1:" + port);
    EXPECT_EQ(m_engine.Url("/search?q=x"), "http://127.0.0.1:" + port + "/search?q=x");
    EXPECT_EQ(m_engine.OtherOriginUrl("/frames"), "http://localhost:" + port + "/frames");
}
} // namespace
