/*
 * Checks the local search engine over real loopback connections: a test starts an engine from a
 * table of hits, requests its pages and compares status, headers and markup with what the table
 * promises. Requests go out in two ways. Fetch uses httplib and yields a decoded body, while
 * Exchange, under Get, PostForm and GetAs, writes the request to a socket and keeps headers and
 * bytes as sent. Bodies are then read by LinksOf, a plain text scan that suits unclassed headings,
 * or by Dom, which builds an element tree for nested markup. The table is fixed when an engine is
 * made, so tests of other markups, page sizes or failures make their own engine, and one engine's
 * counters, modes and records carry over between the requests of a test.
 */
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <ostream>
#include <set>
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

// ExpectHtmlPage compares the whole header value with this text, so a change of spacing, case or
// charset in the engine's answer fails the tests of all kinds of pages, the 404 and 500 ones
// included.
const char* const HTML = "text/html; charset=utf-8";
const std::vector<std::string> TABLE_DOMAINS = {"myshop.example", "strasse.example", "bäcker.example"};

// The table most tests share; MarkupTable builds on it. Its places are written into many
// expectations: "red shoes" on page 3, position 4 is what "start=20" and the fourth link stand for
// throughout, and the digests of LightPageTest depend on the addresses as well. The hit on page 12
// needs totalPages of 12 or more to be shown.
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

// What either way of asking brings back. A status of 0 means that no complete answer was read, so
// a comparison with 200 or 302 also catches a failed connection. Fetch leaves location and
// setCookie empty; a test that looks at those needs Get or PostForm.
struct Answer
{
    int status = 0;
    std::string contentType;
    std::string location;
    std::string setCookie;
    std::string body;
    std::string raw; // every byte received (Exchange only)
    // Stays 0 when the peer ends the connection in order, which is how a cut-off page is told from
    // a reset one. It is also 0 when connecting or sending failed; status and raw are then empty
    // as well.
    int error = 0;   // errno of a failed receive (Exchange only)
};

// What a browser sends along: compressed pages would be welcome.
const httplib::Headers BROWSER_HEADERS = {{"Accept-Encoding", "gzip, deflate, br"}};

// A client that sends targets as written, as a browser does ('+' stays '+').
std::unique_ptr<httplib::Client> ClientOf(int port)
{
    // Names the numeric address, not "localhost", so the client reaches the address the engine
    // binds without a name lookup.
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
    // Callers therefore have to pass targets that are percent-encoded already, such as
    // "M%C3%BCller".
    client->set_url_encode(false);
    return client;
}

// Asks through httplib, which takes chunked framing off the body, so the result is the page
// itself. When the request fails as a whole, the result is false and the Answer keeps its
// defaults, status 0 among them.
Answer Fetch(const CSearchEngine& engine, const std::string& target)
{
    const auto client = ClientOf(engine.Port());
    // Has to be longer than the two seconds the word "slow" delays a page, or
    // SlowQueryServesItsPageLater would see a failed read.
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
    // From here on each early return hands back whatever is known so far. Only a complete response
    // head fills status, headers and body.
    Answer answer;
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return answer;
    // The limit holds for each recv, not for the exchange as a whole. A receive that runs into it
    // returns -1, and its errno ends up in Answer::error, so a page that hangs fails a test
    // instead of blocking it.
    timeval timeout{10, 0};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // Zeroed first, so that the padding of the address is defined. Port and address go in network
    // byte order, hence htons and htonl.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(engine.Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string received;
    // MSG_NOSIGNAL turns writing to a closed connection into an error return; without it SIGPIPE
    // could end the whole test program. The requests are short, so a send that takes fewer bytes
    // than given counts as a failure and is not continued.
    if (::connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(sock, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()))
    {
        char buffer[4096];
        ssize_t length = 0;
        // Reads until the peer closes, not by Content-Length, since cut-off pages have no proper
        // end. This depends on the "Connection: close" line of RequestHead: on a connection kept
        // open the loop would last until the receive time-out. Bytes that came before an error are
        // kept.
        while ((length = ::recv(sock, buffer, sizeof buffer, 0)) > 0)
            received.append(buffer, static_cast<std::size_t>(length));
        if (length < 0)
            answer.error = errno;
    }
    ::close(sock);
    // Stored before any parsing, so that a test can see an answer of no bytes at all or look for
    // header lines that Answer has no field for.
    answer.raw = received;

    const auto headEnd = received.find("\r\n\r\n");
    // Without a status line at the very start and the blank line after the headers there is
    // nothing to parse; status stays 0 while raw and error tell what came.
    if (received.rfind("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos)
        return answer;
    // Nine is the length of "HTTP/1.1 ", and atoi stops at the blank behind the digits: "HTTP/1.1
    // 302 Found" gives 302.
    answer.status = std::atoi(received.c_str() + 9);
    // Taken as sent, four bytes past the start of the blank line. A chunked answer keeps its chunk
    // sizes and line breaks here, and the cut-off checks rely on that when they look for the last
    // chunk.
    answer.body = received.substr(headEnd + 4);
    // Starts behind the status line and moves from one line break to the next, also after a
    // continue. The last header line ends at headEnd, so the step after it lands on headEnd + 2
    // and ends the loop.
    for (auto line = received.find("\r\n") + 2; line < headEnd; line = received.find("\r\n", line) + 2)
    {
        const auto colon = received.find(": ", line);
        const auto end = received.find("\r\n", line);
        // A ": " found behind the line's end belongs to a later line, which means that this one is
        // not a "name: value" pair.
        if (colon == std::string::npos || colon > end)
            continue;
        const std::string name = received.substr(line, colon - line);
        const std::string value = received.substr(colon + 2, end - colon - 2);
        // Names are compared in the exact case the engine writes. If a header came twice, the
        // later value would replace the earlier one.
        if (name == "Content-Type")
            answer.contentType = value;
        else if (name == "Location")
            answer.location = value;
        else if (name == "Set-Cookie")
            answer.setCookie = value;
    }
    return answer;
}

// Leaves out the blank line that ends a head, so that callers can add header lines of their own.
// Each caller has to append the final "\r\n" itself, or the server goes on waiting for headers.
std::string RequestHead(const CSearchEngine& engine, const std::string& method, const std::string& target,
                        const std::string& cookie)
{
    // Asking for the connection to be closed is what lets Exchange recognise the end of the
    // answer.
    std::string head = method + " " + target + " HTTP/1.1\r\nHost: " + engine.HostPort() + "\r\nConnection: close\r\n";
    if (!cookie.empty())
        head += "Cookie: " + cookie + "\r\n";
    return head;
}

// A GET as a browser sends it, with its cookie line ("a=1; b=2") when given.
// Redirects are not followed.
Answer Get(const CSearchEngine& engine, const std::string& target, const std::string& cookie = "")
{
    // The lone line break completes the head; a GET has no body. The answer is returned as it is,
    // so a test sees the 302 and its Location and not the page behind them.
    return Exchange(engine, RequestHead(engine, "GET", target, cookie) + "\r\n");
}

// The continue form as a browser sends it: application/x-www-form-urlencoded.
Answer PostForm(const CSearchEngine& engine, const std::string& action, const std::string& continueTarget)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string body = "continue=";
    // The bytes are taken as unsigned char because a char above 0x7F may be negative, which
    // std::isalnum does not accept and which would index HEX out of range.
    for (unsigned char c : continueTarget)
    {
        // Unreserved characters stay as they are, a blank becomes '+', and other bytes become %XX
        // from their two halves: '/' is 0x2F, so 2 and 15 pick "2" and "F". The line break in the
        // HeaderBreak case thus travels as %0D%0A and is a line break again only after the engine
        // has decoded the form.
        if (std::isalnum(c) || std::strchr("-._~", c) != nullptr)
            body += static_cast<char>(c);
        else if (c == ' ')
            body += '+';
        else
            body += {'%', HEX[c >> 4], HEX[c & 0x0F]};
    }
    // Content-Length counts the encoded body, since that is what follows the blank line. No cookie
    // is sent, so both forms have to work without one.
    return Exchange(engine, RequestHead(engine, "POST", action, "") +
                                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body);
}

// Undoes the escapes the engine writes, so that an attribute can be compared with the address it
// stands for or sent back as a request target.
std::string HtmlUnescape(std::string text)
{
    // "&amp;" has to come last: "&amp;lt;" stands for the text "&lt;", and replacing the ampersand
    // first would turn it into "<". The search goes on one character behind each replacement, so
    // an ampersand just produced is not read again as the start of another entity.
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
    // The position of a link in this list is compared with the organic position, so results[3] is
    // the result at position 4. That holds for Plain pages without extras; links of other blocks
    // would shift the count.
    std::vector<std::string> results; // links to elsewhere, in order
    // Page links are recognised by "&start=" alone, which is why the engine keeps that text out of
    // its other links.
    std::vector<std::string> pages;   // links holding "&start="
    // Filled from both kinds of links, so that comparing it with results proves two things at
    // once: each result has a heading and no page link has one.
    std::vector<std::string> headed;  // links whose content starts with an h3
};

// Scans the text for anchors without building a tree. That is enough for Plain pages and for page
// links in any markup; the results of the other markups are read with Dom and OrganicLinks.
Links LinksOf(const std::string& html)
{
    // The engine writes its anchors as <a href="..."> or <a ... href="...">.
    Links links;
    // The blank in "<a " keeps "<area" and other tags that begin with an a out of the list.
    for (std::size_t at = html.find("<a "); at != std::string::npos; at = html.find("<a ", at + 1))
    {
        // An href found behind the tag's own '>' belongs to a later element. Without this check an
        // anchor lacking an href would be listed with the address of the next one.
        const std::size_t end = html.find('>', at);
        const std::size_t attr = html.find("href=\"", at);
        if (end == std::string::npos || attr == std::string::npos || attr > end)
            continue;
        // Six is the length of the text href=" that was found.
        const std::size_t valueStart = attr + 6;
        const std::size_t valueEnd = html.find('"', valueStart);
        if (valueEnd == std::string::npos || valueEnd > end)
            continue;
        // Has to be unescaped before the sorting below: the page writes "&amp;start=10", and
        // "&start=" appears only once the entity is gone.
        const std::string href = HtmlUnescape(html.substr(valueStart, valueEnd - valueStart));
        (href.find("&start=") != std::string::npos ? links.pages : links.results).push_back(href);
        // Asks for the bare "<h3>" right behind the tag. The titles in the Goto and UrlQ markups
        // follow a <br> and carry classes, so headed stays empty there; tests that count it use
        // Plain pages.
        if (html.compare(end + 1, 4, "<h3>") == 0)
            links.headed.push_back(href);
    }
    // Anchors without a usable href have been passed over, so the lists can be shorter than the
    // number of <a> elements. Tests that need the full number count them with Dom.
    return links;
}

// The result page a pagination link leads to.
int PageOf(const std::string& href)
{
    const auto at = href.find("&start=");
    // Skips the seven characters of "&start=". std::stoi stops at the first character that is no
    // digit, so "&start=20&sa=N" gives 20 and 20 / 10 + 1 is page 3. The address has to hold the
    // text, as those in Links::pages do.
    return std::stoi(href.substr(at + 7)) / 10 + 1;
}

// The value of the first attribute NAME="..." after the text FROM.
std::string AttributeAfter(const std::string& html, const std::string& from, const std::string& name)
{
    // A missing text or attribute comes back as a marker in angle brackets, so a failed comparison
    // prints what was not found.
    const auto at = html.find(from);
    if (at == std::string::npos)
        return "<no " + from + ">";
    // The leading blank keeps "name" from matching the end of a longer attribute name. The search
    // is not limited to one element: it takes the next such attribute, wherever that stands.
    const auto attr = html.find(" " + name + "=\"", at);
    if (attr == std::string::npos)
        return "<no " + name + ">";
    // The three extra characters are the blank before the name, the '=' and the opening quote.
    const auto valueStart = attr + name.size() + 3;
    return HtmlUnescape(html.substr(valueStart, html.find('"', valueStart) - valueStart));
}

// Looks in the whole address, query included, so a redirect link that names a table domain in a
// parameter counts as holding it. Addresses with an encoded Unicode host have to go through
// PercentDecode first.
bool HoldsTableDomain(const std::string& url)
{
    for (const std::string& domain : TABLE_DOMAINS)
        if (url.find(domain) != std::string::npos)
            return true;
    return false;
}

// Applies to error pages as well as result pages: all of them are expected to name their charset
// and to have a title. It uses EXPECT throughout, so a caller goes on to its own checks.
void ExpectHtmlPage(const Answer& answer)
{
    EXPECT_EQ(answer.contentType, HTML);
    EXPECT_NE(answer.body.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(answer.body.find("<title>"), std::string::npos);
}

// Gives each test an engine of its own. Request counts, kept searches, the consent mode and the
// block therefore start fresh and cannot leak from one test into the next.
class SearchEngineTest : public ::testing::Test
{
protected:
    // A fatal failure here makes googletest skip the test body, so no test runs against an engine
    // without a port. Port 0 lets several test programs run side by side.
    void SetUp() override { ASSERT_TRUE(m_engine.Start()); }

    CSearchEngine m_engine{TestTable()};
};

// Every test's name starts with "serp" (ctest -R serp).
using serp = SearchEngineTest;

// --- Result pages ------------------------------------------------------

struct HitCase
{
    // Becomes the last part of the test's name through the lambda of the INSTANTIATE macro, so it
    // may hold only letters, digits and underscores and has to be unique within its suite.
    const char* name;
    const char* target;
    int position; // of the table hit on the page; 0: none on it
    const char* url;
};

// googletest finds this overload by the argument's type and prints a parameter with it; without
// one it falls back to the bytes of the struct, which say little and hold addresses that change
// from run to run. The other PrintTo overloads serve the same end.
void PrintTo(const HitCase& c, std::ostream* out)
{
    *out << c.target;
}

// Inherits the running engine and adds the parameter. This works because all cases share
// TestTable; suites that need another table derive from TestWithParam alone and make their engine
// themselves.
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
    // Has to be an ASSERT, since the loop below indexes ten results without a further check.
    ASSERT_EQ(links.results.size(), 10u);
    // Checks the other nine places too: a hit that stood on the page twice, or at a wrong place,
    // would show as a table domain among the fillers.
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
    // The first heading after the opening of #search and the last one before the page-link table
    // enclose all headings of the page.
    const auto search = answer.body.find("<div id=\"search\">");
    const auto nav = answer.body.find("<table id=\"nav\">");
    ASSERT_NE(search, std::string::npos);
    EXPECT_LT(search, answer.body.find("<h3>"));
    EXPECT_LT(answer.body.rfind("</h3>"), nav);
}

// Each case proves one rule of matching a request to a hit. A start of 25 still means page 3,
// since 25 / 10 + 1 is 3 in whole numbers, and a start of 110 means page 12. "red shoe" on the
// same page finds nothing, because the whole query has to match and not just its beginning.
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

// Two numbers span the edges: first, middle and last page, a query with a single page, and pages
// beyond the last.
struct PageCase
{
    int totalPages;
    int page;
};

void PrintTo(const PageCase& c, std::ostream* out)
{
    *out << "page " << c.page << " of " << c.totalPages;
}

// Does not use the shared fixture, because the number of pages belongs to the table and an engine
// cannot change its table later.
class PaginationTest : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(PaginationTest, LinksLeadToOtherPagesUpToTheLast)
{
    const PageCase& c = GetParam();
    CSearchEngine engine(TestTable(c.totalPages));
    ASSERT_TRUE(engine.Start());
    // The reverse of PageOf: page 12 is asked for as start=110.
    const Answer answer = Fetch(engine, "/search?q=red+shoes&start=" + std::to_string((c.page - 1) * 10));
    ASSERT_EQ(answer.status, 200);
    ExpectHtmlPage(answer);
    const Links links = LinksOf(answer.body);

    // Beyond the last page the engine still answers 200 with a proper page, but one without
    // results or page links. Looking for "start=" without the ampersand also finds links in their
    // escaped form.
    if (c.page > c.totalPages)
    {
        EXPECT_TRUE(links.results.empty());
        EXPECT_EQ(answer.body.find("start="), std::string::npos);
        return;
    }
    EXPECT_EQ(links.results.size(), 10u);
    EXPECT_EQ(links.headed, links.results);
    // Set when a link leads exactly one page back or on. The two comparisons after the loop demand
    // such a link where that page exists and forbid it where it does not: page 1 of 30 needs next
    // alone, page 1 of 1 neither.
    bool previous = false;
    bool next = false;
    for (const std::string& href : links.pages)
    {
        // With no market in the request the start parameter follows the query directly, and the
        // query keeps its '+' as it was sent.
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

// 30/30, 3/3 and 1/1 are last pages, which must not link onward; 31 of 30 and 40 of 5 take the
// early return for pages past the end.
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
    // The title of the hit is its host without scheme or path, while a filler's title tells its
    // place and page. The check takes in the blank between link and cite, so it fixes the Plain
    // markup byte by byte.
    EXPECT_NE(answer.body.find("<div class=\"g\"><a href=\"http://myshop.example/shoes\"><h3>myshop.example</h3></a> "
                               "<cite>http://myshop.example/shoes</cite></div>"),
              std::string::npos)
        << answer.body;
    EXPECT_NE(answer.body.find("<h3>Result 1 on page 3</h3>"), std::string::npos);
}

// The word keeps its ten results and loses the page links. A phone's page behaves differently;
// that is covered by the NoResultsWord case of MoreResultsTest.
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
    // The domain stands in the query of an address on the engine's own host. A finder that
    // searched the whole link for the domain would take this for a hit; one that looks at the
    // link's host would not.
    EXPECT_EQ(links.results[0], "/url?q=http%3A%2F%2Fmyshop.example%2F&sa=U");
    EXPECT_EQ(links.headed, links.results);
    EXPECT_FALSE(links.pages.empty());

    // Following the link from the page proves that it is usable as a target. In the Plain markup
    // /url answers with a page of its own; it becomes a 302 only with the UrlQ markup.
    const Answer redirect = Fetch(m_engine, links.results[0]);
    EXPECT_EQ(redirect.status, 200);
    EXPECT_NE(redirect.body.find("redirect"), std::string::npos);
}

TEST_F(serp, QueryTextAndLinksAreEscaped)
{
    // The query decodes to <b> "x"&y, which holds the characters that need escaping in text and in
    // attributes. In the title they appear as entities; in the page link the query keeps its
    // percent form, and the separating ampersand becomes "&amp;".
    const Answer answer = Fetch(m_engine, "/search?q=%3Cb%3E+%22x%22%26y");
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body.find("<b>"), std::string::npos);
    EXPECT_NE(answer.body.find("<title>&lt;b&gt; &quot;x&quot;&amp;y - Search</title>"), std::string::npos);
    EXPECT_NE(answer.body.find("href=\"/search?q=%3Cb%3E+%22x%22%26y&amp;start=10\""), std::string::npos);

    // The same rule for an address from the table: its ampersand is escaped both in the href and
    // in the cite's text.
    const Answer blue = Fetch(m_engine, "/search?q=blue+shoes&start=110");
    EXPECT_NE(blue.body.find("href=\"http://myshop.example/blue?a=1&amp;b=2\""), std::string::npos);
    EXPECT_NE(blue.body.find("<cite>http://myshop.example/blue?a=1&amp;b=2</cite>"), std::string::npos);
}

TEST_F(serp, SlowQueryServesItsPageLater)
{
    // Page 2 is asked for so that the delay is seen to depend on the word and not on the first
    // page. The delay itself is not measured; the page just has to be complete when it comes.
    const Answer answer = Fetch(m_engine, "/search?q=slow&start=10");
    ASSERT_EQ(answer.status, 200);
    const Links links = LinksOf(answer.body);
    EXPECT_EQ(links.results.size(), 10u);
    EXPECT_FALSE(links.pages.empty());
}

// --- Requests seen -----------------------------------------------------

TEST_F(serp, CountsRequestsAndKeepsSearchTargetsInOrder)
{
    // Searches stand at indexes 0, 2 and 4, and the last check names those indexes, so a target
    // added to the list has to keep them or change that check as well.
    const char* const targets[] = {"/search?q=red+shoes&hl=de&lr=lang_de&ie=UTF-8&oe=UTF-8&sa=N",
                                   "/frames",
                                   "/search?q=red+shoes&start=10",
                                   "/nothing",
                                   "/search?q=M%C3%BCller",
                                   "/consent?continue=%2Fsearch%3Fq%3Dx",
                                   "/sorry/index?continue=%2Fsearch%3Fq%3Dx"};
    for (const char* target : targets)
        Fetch(m_engine, target);
    // Two posts to the consent form and one to the other form, sent so that the counts below
    // differ from one path to the next.
    EXPECT_EQ(PostForm(m_engine, "/consent/save", "/search?q=x").status, 303);
    EXPECT_EQ(PostForm(m_engine, "/consent/save", "/search?q=x").status, 303);
    EXPECT_EQ(PostForm(m_engine, "/sorry/index", "/search?q=x").status, 303);

    // Counts go by the path without its query, include paths answered with 404 and add up GET and
    // POST. "/consent" and "/consent/save" count apart, so a longer path does not add to a shorter
    // one.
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
    // Looked for in the whole body, not only between the pieces above.
    std::vector<std::string> absent;
};

void PrintTo(const FixedPageCase& c, std::ostream* out)
{
    *out << c.target;
}

class FixedPageTest : public SearchEngineTest, public ::testing::WithParamInterface<FixedPageCase>
{
};

// Compares pieces and not whole pages, so that the wording around them may change freely while the
// order and the parts a finder depends on are fixed.
TEST_P(FixedPageTest, ServesItsPage)
{
    const FixedPageCase& c = GetParam();
    const Answer answer = Fetch(m_engine, c.target);
    EXPECT_EQ(answer.status, c.status);
    ExpectHtmlPage(answer);
    std::string::size_type from = 0;
    // Takes a copy, because the placeholder is replaced in it and the parameter has to stay as it
    // is.
    for (std::string piece : c.inOrder)
    {
        // The address of the other origin holds the port, which is known only once the engine
        // runs, so the table of cases cannot contain it. Seven is the length of "{other}".
        const auto other = piece.find("{other}");
        if (other != std::string::npos)
            piece.replace(other, 7, m_engine.OtherOriginUrl(""));
        const auto at = answer.body.find(piece, from);
        ASSERT_NE(at, std::string::npos) << "missing in order: " << piece << "\n" << answer.body;
        // Moves behind the piece just found, which is what makes the comparison one of order.
        from = at + piece.size();
    }
    for (const std::string& piece : c.absent)
        EXPECT_EQ(answer.body.find(piece), std::string::npos) << piece;
}

// The absent pieces carry much of the meaning: the consent page must not hold "captcha" nor the
// other page "consent", so the two can be told apart by their text, and "<a" shows that a page has
// no link. The fixture names with a dot, a capital or an encoded slash show that names outside
// a-z, 0-9 and '-' are answered like unknown ones.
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
        // Pages written after real ones, by name; nothing else of the folder.
        FixedPageCase{"Fixture", "/fixture/featured-snippet",
                      200,
                      {"<title>red shoes - Google Search</title>", "<div id=\"rso\">", "Featured snippet from the web"},
                      {}},
        FixedPageCase{"UnknownFixture", "/fixture/no-such-page", 404, {"Not Found"}, {"<a"}},
        FixedPageCase{"FixtureNameWithADot", "/fixture/featured-snippet.html", 404, {"Not Found"}, {"<a"}},
        FixedPageCase{"FixtureNameUpperCase", "/fixture/Featured-Snippet", 404, {"Not Found"}, {"<a"}},
        FixedPageCase{"FixtureNameOutsideTheFolder", "/fixture/..%2Fmain.cpp", 404, {"Not Found"}, {"<a"}},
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

// Two switches, a cookie line and a target decide one search; the expected Location says which way
// the search went.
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

// Sends one search only, so the record at the end can be compared as a whole. Get is needed here,
// since the encoding of the Location is part of what is tested.
TEST_P(InterceptTest, SearchGoesToThePageInItsWay)
{
    const InterceptCase& c = GetParam();
    m_engine.RequireConsent(c.consent);
    m_engine.BlockAsUnusualTraffic(c.blocked);
    const Answer answer = Get(m_engine, c.target, c.cookie);
    // An empty location in the case stands for "not sent away", so the two branches separate the
    // result page from the redirect.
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
    // The redirect itself hands out no cookie; that is left to the answer to the consent form.
    EXPECT_EQ(answer.setCookie, "");
    EXPECT_EQ(m_engine.IsBlocked(), c.blocked) << "only the form ends the block";
    // A search is recorded with its full target even when it was sent elsewhere instead of being
    // answered.
    EXPECT_EQ(m_engine.SearchRequests(), std::vector<std::string>{c.target});
}

// Page 3 and not page 1, so that a start parameter lost on the way would show: the hit stands at
// position 4 of that page only.
const char* const RED_SHOES_PAGE_3 = "/search?q=red+shoes&start=20";
// The target is encoded once more as a parameter value: '/' becomes %2F, '&' becomes %26, and the
// '+' between the words becomes %2B, since a bare '+' would be read back as a blank.
const char* const TO_CONSENT = "/consent?continue=%2Fsearch%3Fq%3Dred%2Bshoes%26start%3D20";
const char* const TO_SORRY = "/sorry/index?continue=%2Fsearch%3Fq%3Dred%2Bshoes%26start%3D20";

// The cookie cases fix how the header is read: name and value both have to match in full, so
// neither XTREVANO_CONSENT nor the value YESNO counts, while blanks around a pair do not matter.
// ConsentEncodesTheWholeTarget shows bytes that were percent-encoded already: %C3 becomes %25C3.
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

// The same values go through both forms, which have to agree on where they send the browser.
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
    // Sent to /consent/save. It answers with the lasting cookie and leaves a block as it is.
    Consent,
    // Sent to /sorry/index. It ends the block for all clients of the engine and sets no cookie.
    Captcha
};

class FormTest : public SearchEngineTest, public ::testing::WithParamInterface<std::tuple<Form, ContinueCase>>
{
};

// Checks the Location exactly as sent and the side effect of each form.
TEST_P(FormTest, AnswerContinuesOnlyToThisServer)
{
    const Form form = std::get<0>(GetParam());
    const ContinueCase& c = std::get<1>(GetParam());
    // Both modes are switched on for each case, so that a form that ended the other mode too, or
    // that set a cookie it should not, would be noticed.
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

// Two forms with eight values make sixteen tests. "//evil" and "/\evil" begin with a slash and yet
// name another host to a browser, so beginning with '/' is not enough to be a local target. A
// value with a line break cannot go into a header line and is replaced by the default as well.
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
        // Puts the form before the case's own name, giving names such as "ConsentRoot" and
        // "CaptchaRoot"; the case names alone would occur twice.
        return std::string(std::get<0>(info.param) == Form::Consent ? "Consent" : "Captcha") +
               std::get<1>(info.param).name;
    });

struct WayCase
{
    const char* name;
    bool consent;
    bool blocked;
    // Also sets the length of the walk: the loop runs once per page, and the request counts at the
    // end are worked out from its size.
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

    // Starts empty, as in a browser that has not been here before, and is carried through all
    // steps once it has been set.
    std::string cookie;
    std::string target = RED_SHOES_PAGE_3;
    for (const std::string& page : c.pages)
    {
        SCOPED_TRACE(page);
        // Each round makes three requests: the search that is sent away, the page it is sent to,
        // and that page's form. The form's answer leads back to the search, which then meets the
        // next page or the results.
        const Answer redirect = Get(m_engine, target, cookie);
        ASSERT_EQ(redirect.status, 302);
        ASSERT_EQ(redirect.location.rfind(page + "?continue=", 0), 0u) << redirect.location;

        const Answer shown = Get(m_engine, redirect.location, cookie);
        ASSERT_EQ(shown.status, 200);
        EXPECT_TRUE(LinksOf(shown.body).pages.empty());
        // Action and hidden value are read from the page served and not written here, so a form
        // whose own fields did not lead back would fail. AttributeAfter unescapes them as a
        // browser does before sending.
        const std::string action = AttributeAfter(shown.body, "<form", "action");
        const std::string continueTarget = AttributeAfter(shown.body, "name=\"continue\"", "value");
        EXPECT_EQ(continueTarget, RED_SHOES_PAGE_3);

        const Answer sent = PostForm(m_engine, action, continueTarget);
        ASSERT_EQ(sent.status, 303);
        EXPECT_EQ(sent.location, RED_SHOES_PAGE_3);
        // Keeps the part before the first ';', so "TREVANO_CONSENT=YES; Max-Age=..." becomes the
        // pair a browser sends back. The other form sets no cookie, and the one from consent has
        // to survive it.
        if (!sent.setCookie.empty())
            cookie = sent.setCookie.substr(0, sent.setCookie.find(';'));
        target = sent.location;
    }

    const Answer results = Get(m_engine, target, cookie);
    ASSERT_EQ(results.status, 200);
    const Links links = LinksOf(results.body);
    ASSERT_EQ(links.headed.size(), 10u);
    // Index 3 is position 4: the walk must end on the very page that was asked for at its start.
    EXPECT_EQ(links.headed[3], "http://myshop.example/shoes");
    EXPECT_FALSE(m_engine.IsBlocked());

    // Consent lasts as long as the cookie; the block, once cleared, is gone.
    EXPECT_EQ(Get(m_engine, target, cookie).status, 200);
    // Without the cookie consent is asked again, while the block stays lifted for each client. The
    // one belongs to the browser, the other to the engine.
    EXPECT_EQ(Get(m_engine, target).status, c.consent ? 302 : 200);

    const int consents = c.consent ? 1 : 0;
    const int captchas = c.blocked ? 1 : 0;
    // One search per page in the way, then the one that shows the results and the two repeats
    // above. With both pages in the way that makes 2 + 3 = 5.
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

// Switches both modes on and off on a running engine; each switch has to show in the very next
// search.
TEST_F(serp, ModesSwitchWhileRunning)
{
    // Sends no cookie, so consent applies whenever it is on.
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

// Searches of their own, so that the records tell them apart.
std::string NthSearch(int n)
{
    // n counts from 0: NthSearch(0) is page 1 and NthSearch(3) is start=30, page 4. With the 30
    // pages of the table, n up to 29 still names a page that exists.
    return "/search?q=red+shoes&start=" + std::to_string(10 * n);
}

std::string SorryFor(const std::string& target)
{
    // Encodes just the punctuation that NthSearch writes and copies the rest. It is no general
    // encoder: a target that holds '%' or bytes beyond ASCII would need more cases.
    std::string encoded;
    for (char c : target)
    {
        if (c == '/')
            encoded += "%2F";
        else if (c == '?')
            encoded += "%3F";
        else if (c == '=')
            encoded += "%3D";
        else if (c == '&')
            encoded += "%26";
        else if (c == '+')
            encoded += "%2B";
        else
            encoded += c;
    }
    return "/sorry/index?continue=" + encoded;
}

// The parameter is the number of searches that may still be answered before the block.
class BlockAfterTest : public SearchEngineTest, public ::testing::WithParamInterface<int>
{
};

// The block comes after so many searches, then stays as a switched one
// does: until its form is sent, and not again.
TEST_P(BlockAfterTest, AnswersTheFirstSearchesThenBlocksUntilTheForm)
{
    const int searches = GetParam();
    m_engine.BlockAsUnusualTrafficAfter(searches);
    int n = 0;
    // n keeps growing through all three loops, so no target is used twice. For a parameter of 3
    // the loops send the searches 0 to 2, then 3 and 4, then 5 to 9.
    for (; n < searches; ++n)
    {
        // Asked before each search: being armed does not count as being blocked.
        EXPECT_FALSE(m_engine.IsBlocked()) << n;
        const Answer answer = Get(m_engine, NthSearch(n));
        ASSERT_EQ(answer.status, 200) << n;
        EXPECT_EQ(LinksOf(answer.body).headed.size(), 10u);
    }
    // Two searches, since the first shows that the block comes and the second that it stays. The
    // end is fixed beforehand because n changes in the loop.
    for (const int end = n + 2; n < end; ++n)
    {
        const Answer answer = Get(m_engine, NthSearch(n));
        EXPECT_EQ(answer.status, 302) << n;
        EXPECT_EQ(answer.location, SorryFor(NthSearch(n)));
        EXPECT_TRUE(m_engine.IsBlocked()) << n;
    }

    // The value sent back does not matter to the block; any post of this form ends it.
    ASSERT_EQ(PostForm(m_engine, "/sorry/index", NthSearch(0)).status, 303);
    EXPECT_FALSE(m_engine.IsBlocked());
    // Two more than the armed number, so a counter that began anew after the form would bring the
    // block back inside this loop.
    for (const int end = n + searches + 2; n < end; ++n)
        EXPECT_EQ(Get(m_engine, NthSearch(n)).status, 200) << n;
    EXPECT_FALSE(m_engine.IsBlocked());
}

// With 0 the first loop does not run and the very first search is blocked; 1 and 3 cover a single
// answered search and several.
INSTANTIATE_TEST_SUITE_P(serp, BlockAfterTest, ::testing::Values(0, 1, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "After" + std::to_string(info.param);
                         });

// Only searches that get past consent count towards the block.
TEST_F(serp, BlockAfterCountsOnlySearchesPastConsent)
{
    const std::string consent = "TREVANO_CONSENT=YES";
    m_engine.RequireConsent(true);
    // Armed for one search. Numbers 0 and 1 go to consent and leave the count alone; number 2 uses
    // it up; number 3 meets consent again without setting off the block; number 4 is the first
    // counted one after that and is blocked.
    m_engine.BlockAsUnusualTrafficAfter(1);
    EXPECT_EQ(Get(m_engine, NthSearch(0)).location.rfind("/consent?", 0), 0u);
    EXPECT_EQ(Get(m_engine, NthSearch(1)).location.rfind("/consent?", 0), 0u);
    EXPECT_EQ(Get(m_engine, NthSearch(2), consent).status, 200);
    EXPECT_EQ(Get(m_engine, NthSearch(3)).location.rfind("/consent?", 0), 0u) << "consent is still asked first";
    // The one allowed search has been answered by now, yet the block comes with the next counted
    // search and not at the end of the last answered one.
    EXPECT_FALSE(m_engine.IsBlocked());
    EXPECT_EQ(Get(m_engine, NthSearch(4), consent).location, SorryFor(NthSearch(4)));
    EXPECT_TRUE(m_engine.IsBlocked());
}

TEST_F(serp, SwitchingTheBlockDropsOneToCome)
{
    // Armed for one search and then switched off: three searches in a row are answered, so nothing
    // was left waiting.
    m_engine.BlockAsUnusualTrafficAfter(1);
    m_engine.BlockAsUnusualTraffic(false);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(Get(m_engine, NthSearch(n)).status, 200) << n;

    // The same with the block switched on in between. Switching it off afterwards must not bring
    // back the count that was armed earlier.
    m_engine.BlockAsUnusualTrafficAfter(1);
    m_engine.BlockAsUnusualTraffic(true);
    EXPECT_EQ(Get(m_engine, NthSearch(0)).status, 302);
    m_engine.BlockAsUnusualTraffic(false);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(Get(m_engine, NthSearch(n)).status, 200) << n;

    // Armed while blocked: the block ends, and comes again later.
    m_engine.BlockAsUnusualTraffic(true);
    // Arming replaces a block that is on: two searches pass, and the third meets it again.
    m_engine.BlockAsUnusualTrafficAfter(2);
    EXPECT_FALSE(m_engine.IsBlocked());
    EXPECT_EQ(Get(m_engine, NthSearch(0)).status, 200);
    EXPECT_EQ(Get(m_engine, NthSearch(1)).status, 200);
    EXPECT_EQ(Get(m_engine, NthSearch(2)).status, 302);
}

// Browsers searching at once: the records, in order, tell which searches
// were answered and which met the block, the first after the answered ones.
TEST_F(serp, RecordsSayWhichSearchesMetTheBlockInTheOrderMet)
{
    // Which two of the six searches are answered is left open, because the threads arrive in any
    // order. The checks below therefore go by the engine's records and not by n.
    constexpr int ANSWERED = 2;
    constexpr int SEARCHES = 6;
    m_engine.BlockAsUnusualTrafficAfter(ANSWERED);
    // Each search runs in its own thread over its own connection. The futures are collected first,
    // so that all are under way before the first one is waited for.
    std::vector<std::future<Answer>> answers;
    for (int n = 0; n < SEARCHES; ++n)
        answers.push_back(std::async(std::launch::async, [this, n] { return Get(m_engine, NthSearch(n)); }));
    // Keyed by target, since the order in which the answers are collected is not the order in
    // which the engine met the searches.
    std::map<std::string, int> statusOf;
    for (int n = 0; n < SEARCHES; ++n)
        statusOf[NthSearch(n)] = answers[static_cast<std::size_t>(n)].get().status;

    const std::vector<CSerpRequest> requests = m_engine.SearchRequestHeaders();
    ASSERT_EQ(requests.size(), static_cast<std::size_t>(SEARCHES));
    for (std::size_t n = 0; n < requests.size(); ++n)
    {
        SCOPED_TRACE(requests[n].target);
        // In the engine's own order the first two records have to be the answered ones; a count
        // taken apart from the recording could show a blocked search between them.
        EXPECT_EQ(requests[n].blocked, n >= ANSWERED);
        // Ties each record to what its client received, so record and answer cannot disagree.
        EXPECT_EQ(statusOf[requests[n].target], requests[n].blocked ? 302 : 200);
    }
}

// --- Result markups -------------------------------------------------------

// One element of a served page, found by Dom below.
struct Element
{
    std::string tag;
    std::map<std::string, std::string> attributes; // values unescaped
    // An index into the elements of the Dom, -1 at the top level. A parent has a smaller index
    // than its children, because elements are stored in the order of their opening tags.
    int parent = -1;
    // Both are offsets into the Dom's own text, so an Element says nothing about its content
    // without the Dom it came from. Begin and end are equal for elements that cannot have content.
    std::size_t contentBegin = 0; // the inner HTML
    std::size_t contentEnd = 0;
};

// The elements of a page the engine wrote: its HTML is well-formed (every
// element but the void ones closed, attribute values quoted), which the
// reader checks rather than repairs.
class Dom
{
public:
    // Reads the page once from front to back, storing an element at each opening tag and filling
    // in its end at the closing one. Departures from strict form set a flag and do not throw, so a
    // test has to ask WellFormed() before it trusts parents and contents.
    explicit Dom(std::string html) : m_html(std::move(html))
    {
        // These have no closing tag. An element missing from this list would stay open, become the
        // parent of all that follows and make the page count as malformed.
        static const std::set<std::string> VOID_TAGS = {"area", "br", "hr", "img", "input", "link", "meta", "wbr"};
        // The open elements, innermost last. They are held as indexes, because m_elements may move
        // its contents when it grows.
        std::vector<int> open;
        std::size_t at = 0;
        while ((at = m_html.find('<', at)) != std::string::npos)
        {
            const std::size_t close = m_html.find('>', at);
            if (close == std::string::npos)
            {
                m_wellFormed = false;
                break;
            }
            // The doctype and other "<!" constructs are skipped up to the next '>' and leave no
            // element behind.
            if (m_html.compare(at, 2, "<!") == 0)
            {
                at = close + 1;
                continue;
            }
            if (m_html.compare(at, 2, "</") == 0)
            {
                const std::string tag = m_html.substr(at + 2, close - at - 2);
                // A closing tag has to match the innermost open element. On a mismatch nothing is
                // closed, so later positions are unreliable and only the flag counts.
                if (open.empty() || m_elements[open.back()].tag != tag)
                    m_wellFormed = false;
                else
                {
                    m_elements[open.back()].contentEnd = at;
                    open.pop_back();
                }
                at = close + 1;
                continue;
            }
            Element element;
            element.parent = open.empty() ? -1 : open.back();
            std::size_t p = at + 1;
            // The dash belongs to the name for the sake of elements such as g-section-with-header
            // and g-card.
            while (p < m_html.size() && (std::isalnum(static_cast<unsigned char>(m_html[p])) || m_html[p] == '-'))
                element.tag += m_html[p++];
            // Goes through the attributes by itself and does not stop at the '>' found above, so a
            // '>' inside a quoted value does not cut the tag short.
            while (p < m_html.size() && m_html[p] != '>')
            {
                if (m_html[p] == ' ')
                {
                    ++p;
                    continue;
                }
                std::string name;
                while (p < m_html.size() && m_html[p] != '=' && m_html[p] != ' ' && m_html[p] != '>')
                    name += m_html[p++];
                std::string value;
                if (p < m_html.size() && m_html[p] == '=')
                {
                    // p stands on the '=', p + 1 on the quote and p + 2 on the first character of
                    // the value, which runs to the next quote. A value without quotes cannot be
                    // delimited this way, so the reading ends there and keeps the elements found
                    // so far.
                    const std::size_t end = m_html.find('"', p + 2);
                    if (m_html.compare(p, 2, "=\"") != 0 || end == std::string::npos)
                    {
                        m_wellFormed = false;
                        return;
                    }
                    value = HtmlUnescape(m_html.substr(p + 2, end - p - 2));
                    p = end + 1;
                }
                // An attribute without a value is stored as an empty text, so HasAttribute still
                // finds it. If a name came twice, the later value would stand.
                element.attributes[name] = value;
            }
            // Both ends point behind the '>' until a closing tag moves the second one; void
            // elements keep them equal, so Inner gives an empty text.
            element.contentBegin = element.contentEnd = p + 1;
            m_elements.push_back(element);
            if (VOID_TAGS.count(element.tag) == 0)
                open.push_back(static_cast<int>(m_elements.size()) - 1);
            // The next search for '<' starts in the content. Scripts and styles are not treated
            // apart, so this relies on the engine writing none that hold a '<'.
            at = p + 1;
        }
        // Anything still open at the end is an element without its closing tag.
        m_wellFormed = m_wellFormed && open.empty();
    }

    // Meant for ASSERT_TRUE directly after construction, usually with the body as the message.
    bool WellFormed() const { return m_wellFormed; }
    // The index is not checked. The -1 that Id and Closest return for "none" must not be passed
    // on, which is why the tests assert that an index is 0 or more before using it.
    const Element& operator[](int i) const { return m_elements[static_cast<std::size_t>(i)]; }

    std::string Attribute(int i, const std::string& name) const
    {
        // An absent attribute and an empty one both give an empty text, which suits comparisons.
        // HasAttribute is there for the cases where the difference matters.
        const auto found = (*this)[i].attributes.find(name);
        return found == (*this)[i].attributes.end() ? "" : found->second;
    }
    bool HasAttribute(int i, const std::string& name) const { return (*this)[i].attributes.count(name) != 0; }
    bool HasClass(int i, const std::string& name) const
    {
        // Blanks on both sides make it a comparison of whole words: "g" is found in "g Ww4FFb" but
        // not in a class that merely contains the letter.
        const std::string classes = " " + Attribute(i, "class") + " ";
        return classes.find(" " + name + " ") != std::string::npos;
    }

    // The nearest of i and its ancestors that matches; -1 for none.
    int Closest(int i, const std::function<bool(int)>& match) const
    {
        // Climbs by parent indexes and ends at the -1 above the top level. The element itself is
        // tried first.
        for (; i >= 0; i = (*this)[i].parent)
            if (match(i))
                return i;
        return -1;
    }
    bool IsWithin(int i, int ancestor) const
    {
        // An element counts as being within itself. For an ancestor of -1 the answer is false,
        // since Closest does not try that value, so a missing block holds nothing.
        return Closest(i, [ancestor](int e) { return e == ancestor; }) >= 0;
    }
    // Matching elements in document order, inside `within` when given.
    std::vector<int> Find(const std::function<bool(int)>& match, int within = -1) const
    {
        std::vector<int> found;
        // Starting behind `within` is enough, because descendants are stored after their ancestor,
        // and it also leaves the block itself out. With the default of -1 the loop starts at 0 and
        // covers the whole page.
        for (int i = within + 1; i < static_cast<int>(m_elements.size()); ++i)
            if ((within < 0 || IsWithin(i, within)) && match(i))
                found.push_back(i);
        return found;
    }
    std::vector<int> FindTag(const std::string& tag, int within = -1) const
    {
        return Find([this, &tag](int i) { return (*this)[i].tag == tag; }, within);
    }
    int Id(const std::string& id) const
    {
        const std::vector<int> found = Find([this, &id](int i) { return Attribute(i, "id") == id; });
        // An id used twice gives -1 just as a missing one does, so a check for 0 or more also
        // proves that the id is unique.
        return found.size() == 1 ? found[0] : -1;
    }

    std::string Inner(int i) const
    {
        return m_html.substr((*this)[i].contentBegin, (*this)[i].contentEnd - (*this)[i].contentBegin);
    }
    // The text inside i, tags left out.
    std::string Text(int i) const
    {
        const std::string inner = Inner(i);
        std::string text;
        bool inTag = false;
        // Drops what stands between '<' and '>' and unescapes only afterwards. The other way
        // round, an escaped "&lt;" in the text would turn into the start of a tag and swallow what
        // follows.
        for (char c : inner)
        {
            if (c == '<' || c == '>')
                inTag = c == '<';
            else if (!inTag)
                text += c;
        }
        return HtmlUnescape(text);
    }

private:
    std::string m_html;
    std::vector<Element> m_elements;
    bool m_wellFormed = true;
};

// What stands around the organic results: ads, questions, videos,
// sitelinks, the knowledge panel, the local pack, the jobs.
bool IsExtraBlock(const Dom& dom, int i)
{
    // Decides for the tests which links are not organic. A new block that holds a link with an h3
    // has to be added here, or OrganicLinks would count it as a result. The featured snippet is
    // missing on purpose of this rule: it stands inside result 1 and has no link of its own.
    const std::string id = dom.Attribute(i, "id");
    return id == "tads" || id == "bottomads" || id == "rhs" || dom.HasClass(i, "related-question-pair") ||
           dom[i].tag == "g-section-with-header" || dom.HasClass(i, "jmjoTe") || dom.HasClass(i, "lu_map_section") ||
           dom[i].tag == "g-card";
}

int ExtraBlockOf(const Dom& dom, int i)
{
    // Gives the innermost block around the element, or -1. The sitelinks thus stand for themselves
    // although they lie inside an organic result.
    return dom.Closest(i, [&dom](int e) { return IsExtraBlock(dom, e); });
}

// Organic result links as a reader of result pages finds them: a link that
// holds an h3, outside the blocks around the results; in document order.
std::vector<int> OrganicLinks(const Dom& dom)
{
    // Depends on h3 titles, so it finds nothing on a phone's page, where MobileLinksOf does this
    // work. The h3 may stand at any depth inside the link, which makes it fit all three markups.
    return dom.Find([&dom](int i) {
        return dom[i].tag == "a" && !dom.FindTag("h3", i).empty() && ExtraBlockOf(dom, i) < 0;
    });
}

const char* MarkupName(SerpMarkup markup)
{
    // Has no default, so that compilers which warn about unhandled enumerators point here when a
    // markup is added. The names end up in test names and have to stay plain letters.
    switch (markup)
    {
    case SerpMarkup::Plain: return "Plain";
    case SerpMarkup::Goto: return "Goto";
    case SerpMarkup::UrlQ: return "UrlQ";
    }
    return "?";
}

std::string PercentDecode(const std::string& text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Decodes only a '%' that is followed by two hex digits; any other one stays as it is,
        // also at the end of the text. "%2F" gives '/', and a '+' gives a blank.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Steps over the two digits; the loop's own increment takes the '%'.
            i += 2;
        }
        else
            decoded += text[i] == '+' ? ' ' : text[i];
    }
    return decoded;
}

// "https://www.x.example:8080/a?b" -> "www.x.example"
std::string HostOf(const std::string& url)
{
    const auto begin = url.find("://");
    if (begin == std::string::npos)
        return "";
    // Starts behind "://", so the colon of the scheme does not count as the one before a port.
    const auto end = url.find_first_of(":/?#", begin + 3);
    return url.substr(begin + 3, end == std::string::npos ? std::string::npos : end - begin - 3);
}

// "https://www.x.example:8080/a?b" -> "https://www.x.example:8080"
std::string SchemeHostOf(const std::string& url)
{
    const auto begin = url.find("://");
    // Unlike HostOf it keeps the port, because the colon is not among the characters it stops at.
    // The address has to hold "://"; without a path the whole of it is returned.
    return url.substr(0, url.find_first_of("/?#", begin + 3));
}

// Where an organic link leads; "" when the engine will not say. The
// table's addresses hold no '%', so decoding the whole Location is exact.
std::string Destination(const CSearchEngine& engine, SerpMarkup markup, const std::string& href)
{
    // A Plain link is the destination itself. The other markups cost one request to the engine for
    // each link, which answers with a redirect that is read but not followed.
    if (markup == SerpMarkup::Plain)
        return href;
    const Answer followed = Get(engine, href);
    if (followed.status != 302)
        return "";
    const std::string destination = PercentDecode(followed.location);
    // Seven is the length of "/url?q=". The value ends at the first '&', which cannot be part of
    // the destination, since an ampersand in there is written as %26.
    if (markup == SerpMarkup::UrlQ)
    {
        // The link itself says it, too.
        const std::string q = href.substr(7, href.find('&') - 7);
        EXPECT_EQ(PercentDecode(q), destination) << href;
    }
    return destination;
}

// The hits of TestTable(), and some that try page sizes, hosts and cites.
SerpTable MarkupTable(SerpMarkup markup, bool extras)
{
    // Adds to TestTable and leaves its entries in place, so expectations about those hold here
    // too. The digests of LightPageTest cover this table: a changed address, place or page size
    // for one of the targets listed there changes them.
    SerpTable table = TestTable();
    table.markup = markup;
    table.extras = extras;
    table.hits.push_back({"brot", 2, 3, "http://bäcker.example/brot"});
    table.hits.push_back({"o'neil", 1, 5, "http://strasse.example/o'neil&co/x/?y=1#z"});
    table.hits.push_back({"eight", 2, 8, "https://strasse.example/a/b/c"});
    // Position 10 on a page that the sizes below cut to nine, so this hit is not to appear at all.
    table.hits.push_back({"nine", 1, 10, "http://myshop.example/cut"});
    table.hits.push_back({"two", 1, 2, "http://myshop.example:8080/two"});
    // "Nine" is written with a capital to show that queries are compared here as they are for
    // hits. The size for "eight" belongs to its page 2; its page 1 keeps ten results.
    table.pageSizes = {{"eight", 2, 8}, {"Nine", 1, 9}, {"two", 1, 2}};
    return table;
}

struct MarkupHitCase
{
    const char* name;
    const char* target;
    int results;  // organic results on the page
    int position; // of the table hit; 0: none
    const char* url;
    // Compared as inner HTML and not as text, so it also fixes the span around the path and the
    // escaping.
    const char* cite; // inner HTML of the hit's cite in the Goto and UrlQ markups
};

void PrintTo(const MarkupHitCase& c, std::ostream* out)
{
    *out << c.target;
}

using MarkupParam = std::tuple<SerpMarkup, bool, MarkupHitCase>;

// Runs each case in each markup, with and without extras. The expected position is the same in all
// of them, which is the point: what stands around the results must not move them.
class MarkupHitTest : public ::testing::TestWithParam<MarkupParam>
{
protected:
    void SetUp() override { ASSERT_TRUE(m_engine.Start()); }

    const SerpMarkup m_markup = std::get<0>(GetParam());
    const bool m_extras = std::get<1>(GetParam());
    const MarkupHitCase& m_case = std::get<2>(GetParam());
    // Has to be declared after the members it is built from, since members are initialised in the
    // order of their declaration.
    CSearchEngine m_engine{MarkupTable(m_markup, m_extras)};
};

// Reads the page as a finder would: the organic links in document order,
// where each leads, and the hit's place among them.
TEST_P(MarkupHitTest, HitStandsAtItsOrganicPosition)
{
    const Answer answer = Get(m_engine, m_case.target);
    ASSERT_EQ(answer.status, 200);
    ExpectHtmlPage(answer);
    const Dom dom(answer.body);
    ASSERT_TRUE(dom.WellFormed()) << answer.body;

    const std::vector<int> organic = OrganicLinks(dom);
    ASSERT_EQ(organic.size(), static_cast<std::size_t>(m_case.results)) << answer.body;
    // Collects the links as written. In the Goto markup two results sharing a token would show up
    // here even if both led somewhere sensible.
    std::set<std::string> hrefs;
    for (int position = 1; position <= m_case.results; ++position)
    {
        SCOPED_TRACE("position " + std::to_string(position));
        const int link = organic[static_cast<std::size_t>(position - 1)];
        const std::string href = dom.Attribute(link, "href");
        // In the Goto and UrlQ markups this asks the engine, so each link on the page has to be
        // one the engine itself can resolve.
        const std::string destination = Destination(m_engine, m_markup, href);
        if (position == m_case.position)
            EXPECT_EQ(destination, m_case.url);
        else
        {
            EXPECT_FALSE(HoldsTableDomain(destination)) << destination;
            // Also catches the empty text that Destination returns when the engine does not
            // redirect, which would pass the check for table domains.
            EXPECT_EQ(destination.rfind("http", 0), 0u) << destination;
        }
        EXPECT_TRUE(hrefs.insert(href).second) << "every result a link of its own: " << href;

        const int result = dom.Closest(link, [&dom](int e) { return dom.HasClass(e, "g"); });
        ASSERT_GE(result, 0);
        const std::vector<int> cites = dom.FindTag("cite", result);
        ASSERT_EQ(cites.size(), 1u);
        if (m_markup == SerpMarkup::Plain)
        {
            // In the Plain markup the link stands directly in the result and the result directly
            // in #search; the cite shows the whole address, query included.
            EXPECT_EQ(dom[link].parent, result);
            EXPECT_EQ(dom.Attribute(dom[result].parent, "id"), "search");
            EXPECT_EQ(dom.Text(cites[0]), href);
            EXPECT_FALSE(dom.HasAttribute(link, "ping"));
            continue;
        }

        // <div class="MjjYud"><div class="g Ww4FFb"><div class="yuRUbf"><div><span><a jsname="UWckNb" ...>
        EXPECT_EQ(dom.Attribute(link, "jsname"), "UWckNb");
        EXPECT_EQ(dom.Attribute(result, "class"), "g Ww4FFb");
        // Goes up from the result: the MjjYud block, then #rso, then #search. Each level is read
        // through the parent index of the one below.
        EXPECT_TRUE(dom.HasClass(dom[result].parent, "MjjYud"));
        EXPECT_EQ(dom.Attribute(dom[dom[result].parent].parent, "id"), "rso");
        EXPECT_EQ(dom.Attribute(dom[dom[dom[result].parent].parent].parent, "id"), "search");
        const int span = dom[link].parent;
        EXPECT_EQ(dom[span].tag, "span");
        // From the link upwards stand the span, a div without a class and then the yuRUbf div, so
        // two more steps lead from the span to it.
        EXPECT_TRUE(dom.HasClass(dom[dom[span].parent].parent, "yuRUbf"));
        const std::vector<int> headings = dom.FindTag("h3", link);
        ASSERT_EQ(headings.size(), 1u);
        EXPECT_EQ(dom.Attribute(headings[0], "class"), "LC20lb MBeuO DKV0Md");
        EXPECT_TRUE(dom.IsWithin(cites[0], link)) << "the cite is part of the link";
        EXPECT_EQ(dom.Attribute(cites[0], "class"), "qLRx3b tjvcx GvPZzd cHaqb");
        EXPECT_EQ(dom.Find([&dom](int e) { return dom.HasClass(e, "VwiC3b"); }, result).size(), 1u) << "snippet";
        // The table's hits have paths that the cite shows as segments. A filler leads to the root
        // of its host, so its cite ends after the host.
        if (position == m_case.position)
            EXPECT_EQ(dom.Inner(cites[0]), m_case.cite);
        else
            EXPECT_EQ(dom.Inner(cites[0]), SchemeHostOf(destination)) << "a filler's path is \"/\"";

        // Neither href nor ping tells the destination.
        const std::string host = HostOf(destination);
        ASSERT_FALSE(host.empty());
        const std::string ping = dom.Attribute(link, "ping");
        if (m_markup == SerpMarkup::Goto)
        {
            const std::string prefix = "/goto?url=CAES";
            ASSERT_EQ(href.rfind(prefix, 0), 0u) << href;
            // Steps back over the four letters of "CAES", so the token holds them as the ping
            // does. They are capitals and not lower-case hex, hence the search for other
            // characters starts at index 4.
            const std::string token = href.substr(prefix.size() - 4);
            EXPECT_EQ(token.find_first_not_of("0123456789abcdef", 4), std::string::npos) << token;
            EXPECT_EQ(ping.rfind("/url?sa=t&source=web&rct=j&url=" + token + "&ved=2ah", 0), 0u) << ping;
            // Three ways to give a destination away: a table domain, the host of this very result,
            // and any address with a scheme.
            for (const std::string& link_text : {href, ping})
            {
                EXPECT_FALSE(HoldsTableDomain(link_text)) << link_text;
                EXPECT_EQ(link_text.find(host), std::string::npos) << link_text;
                EXPECT_EQ(link_text.find("://"), std::string::npos) << link_text;
            }
        }
        else
        {
            ASSERT_EQ(href.rfind("/url?q=http", 0), 0u) << href;
            EXPECT_NE(href.find("%3A%2F%2F"), std::string::npos) << href;
            // Searches from index 1, behind the slash that begins the link itself.
            EXPECT_EQ(href.find('/', 1), std::string::npos) << "every '/' of the address encoded: " << href;
            const std::string tail = "&sa=U&ved=2ahUKE&usg=AOvVaw";
            // The distance from the last occurrence of the tail to the end equals the tail's
            // length only if nothing follows it.
            EXPECT_EQ(href.size() - href.rfind(tail), tail.size()) << href;
            EXPECT_FALSE(dom.HasAttribute(link, "ping"));
        }
    }

    // Without extras the page holds nothing but results and page links.
    if (!m_extras)
    {
        // All anchors are results or page links, and there are as many headings as results. A
        // block that IsExtraBlock does not know would be noticed by these counts.
        EXPECT_TRUE(dom.Find([&dom](int e) { return IsExtraBlock(dom, e); }).empty());
        const Links links = LinksOf(answer.body);
        EXPECT_EQ(dom.FindTag("a").size(), organic.size() + links.pages.size());
        EXPECT_EQ(dom.FindTag("h3").size(), organic.size());
    }
}

// The cites show what the breadcrumb keeps: port and host as written, path segments in order.
// Query, fragment and empty segments are dropped: "/o'neil&co/x/?y=1#z" becomes two segments, with
// the ampersand escaped and the apostrophe left alone. An empty address goes with position 0,
// where no hit is expected.
const MarkupHitCase MARKUP_HIT_CASES[] = {
    {"ShoesFirstOfPage1", "/search?q=shoes", 10, 1, "http://www.myshop.example/", "http://www.myshop.example"},
    {"RedShoesPage3", "/search?q=red+shoes&start=20", 10, 4, "http://myshop.example/shoes",
     "http://myshop.example<span class=\"ylgVCe ob9lvb\" role=\"text\"> › shoes</span>"},
    {"BlueShoesLastOfPage12", "/search?q=blue+shoes&start=110", 10, 10, "http://myshop.example/blue?a=1&b=2",
     "http://myshop.example<span class=\"ylgVCe ob9lvb\" role=\"text\"> › blue</span>"},
    {"Utf8Query", "/search?q=M%C3%BCller+Stra%C3%9Fe&hl=de", 10, 2, "http://strasse.example/m",
     "http://strasse.example<span class=\"ylgVCe ob9lvb\" role=\"text\"> › m</span>"},
    // The host stays as the table writes it, UTF-8.
    {"UnicodeHost", "/search?q=brot&start=10", 10, 3, "http://bäcker.example/brot",
     "http://bäcker.example<span class=\"ylgVCe ob9lvb\" role=\"text\"> › brot</span>"},
    // Only & < > " escaped; no query, no fragment, no empty segment.
    {"CiteEscapesAndDropsTheQuery", "/search?q=o%27neil", 10, 5, "http://strasse.example/o'neil&co/x/?y=1#z",
     "http://strasse.example<span class=\"ylgVCe ob9lvb\" role=\"text\"> › o'neil&amp;co › x</span>"},
    {"PortKeptInTheCite", "/search?q=two", 2, 2, "http://myshop.example:8080/two",
     "http://myshop.example:8080<span class=\"ylgVCe ob9lvb\" role=\"text\"> › two</span>"},
    {"LastOfEight", "/search?q=eight&start=10", 8, 8, "https://strasse.example/a/b/c",
     "https://strasse.example<span class=\"ylgVCe ob9lvb\" role=\"text\"> › a › b › c</span>"},
    {"OtherPageOfTheQueryHoldsTen", "/search?q=eight", 10, 0, "", ""},
    {"HitPastAPageOfNine", "/search?q=nine", 9, 0, "", ""},
    {"RedShoesNotOnPage2", "/search?q=red+shoes&start=10", 10, 0, "", ""},
    {"AbsentQuery", "/search?q=green+shoes", 10, 0, "", ""},
};

std::string MarkupParamName(SerpMarkup markup, bool extras)
{
    return std::string(MarkupName(markup)) + (extras ? "Extras" : "");
}

// Three markups, with and without extras, and twelve cases make 72 tests, each with an engine of
// its own.
INSTANTIATE_TEST_SUITE_P(serp, MarkupHitTest,
                         ::testing::Combine(::testing::Values(SerpMarkup::Plain, SerpMarkup::Goto, SerpMarkup::UrlQ),
                                            ::testing::Bool(), ::testing::ValuesIn(MARKUP_HIT_CASES)),
                         [](const ::testing::TestParamInfo<MarkupParam>& info) {
                             return MarkupParamName(std::get<0>(info.param), std::get<1>(info.param)) +
                                    std::get<2>(info.param).name;
                         });

using MarkupExtras = std::tuple<SerpMarkup, bool>;

class PageLinksTest : public ::testing::TestWithParam<MarkupExtras>
{
};

// Markup, extras and shorter pages leave the links to other pages as they are.
TEST_P(PageLinksTest, SameAsOnPlainPages)
{
    // The page links of this engine are compared with those of a plain one on the same targets, so
    // that neither side has to be written down here.
    SerpTable table = MarkupTable(std::get<0>(GetParam()), std::get<1>(GetParam()));
    CSearchEngine engine(table);
    CSearchEngine plain(TestTable());
    ASSERT_TRUE(engine.Start());
    ASSERT_TRUE(plain.Start());
    // Takes in a short page, the last page (start=290 is page 30) and one past the end, where
    // neither engine has page links.
    for (const char* target : {"/search?q=red+shoes", "/search?q=eight&start=10", "/search?q=nine&start=110",
                               "/search?q=two&start=290", "/search?q=x&start=300"})
    {
        SCOPED_TRACE(target);
        const Answer answer = Get(engine, target);
        const Answer expected = Get(plain, target);
        ASSERT_EQ(answer.status, 200);
        ASSERT_EQ(expected.status, 200);
        // Returns an empty text when the table is missing, so two pages that both lack it compare
        // as equal.
        const auto nav = [](const std::string& body) {
            const auto begin = body.find("<table id=\"nav\">");
            return begin == std::string::npos ? "" : body.substr(begin, body.find("</table>", begin) - begin);
        };
        EXPECT_EQ(nav(answer.body), nav(expected.body));
        EXPECT_EQ(LinksOf(answer.body).pages, LinksOf(expected.body).pages);
    }
}

INSTANTIATE_TEST_SUITE_P(serp, PageLinksTest,
                         ::testing::Combine(::testing::Values(SerpMarkup::Plain, SerpMarkup::Goto, SerpMarkup::UrlQ),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<MarkupExtras>& info) {
                             return MarkupParamName(std::get<0>(info.param), std::get<1>(info.param));
                         });

// --- Goto and /url links --------------------------------------------------

struct RedirectCase
{
    const char* name;
    SerpMarkup markup;
    const char* target;
    int position;
    // Bytes beyond ASCII are percent-encoded, as a header needs them, while the query, the
    // apostrophe and the fragment stay as the table has them.
    const char* location; // exactly as sent
};

void PrintTo(const RedirectCase& c, std::ostream* out)
{
    *out << MarkupName(c.markup) << " " << c.target;
}

class RedirectTest : public ::testing::TestWithParam<RedirectCase>
{
};

// A click on a result would lead to its destination.
TEST_P(RedirectTest, ResultLinkLeadsToTheDestination)
{
    const RedirectCase& c = GetParam();
    // Extras are on, so the links are also taken from pages where other blocks stand between the
    // results.
    CSearchEngine engine(MarkupTable(c.markup, true));
    ASSERT_TRUE(engine.Start());
    const Answer page = Get(engine, c.target);
    ASSERT_EQ(page.status, 200);
    const Dom dom(page.body);
    const std::vector<int> organic = OrganicLinks(dom);
    ASSERT_GE(organic.size(), static_cast<std::size_t>(c.position));
    const int link = organic[static_cast<std::size_t>(c.position - 1)];

    const Answer followed = Get(engine, dom.Attribute(link, "href"));
    EXPECT_EQ(followed.status, 302);
    EXPECT_EQ(followed.location, c.location);
    EXPECT_EQ(followed.body.find("<a"), std::string::npos);
    // A browser posts to the ping address when such a link is clicked. The address is taken from
    // the page and sent unchanged, which proves that the engine accepts what it wrote itself.
    if (c.markup == SerpMarkup::Goto)
    {
        // The ping a browser sends along is taken and answered without a page.
        const std::string ping = dom.Attribute(link, "ping");
        const Answer pinged = Exchange(engine, RequestHead(engine, "POST", ping, "") +
                                                   "Content-Type: text/ping\r\nContent-Length: 4\r\n\r\nPING");
        EXPECT_EQ(pinged.status, 204);
    }
}

// The filler case shows how fillers are named: result-3-5.example is page 3, position 5. Its
// address is needed in the Goto markup because the link does not reveal it.
INSTANTIATE_TEST_SUITE_P(
    serp, RedirectTest,
    ::testing::Values(
        RedirectCase{"GotoUnicodeHost", SerpMarkup::Goto, "/search?q=brot&start=10", 3,
                     "http://b%C3%A4cker.example/brot"},
        RedirectCase{"GotoQueryKept", SerpMarkup::Goto, "/search?q=blue+shoes&start=110", 10,
                     "http://myshop.example/blue?a=1&b=2"},
        RedirectCase{"GotoFiller", SerpMarkup::Goto, "/search?q=red+shoes&start=20", 5, "http://result-3-5.example/"},
        RedirectCase{"UrlQUnicodeHost", SerpMarkup::UrlQ, "/search?q=brot&start=10", 3,
                     "http://b%C3%A4cker.example/brot"},
        RedirectCase{"UrlQQueryKept", SerpMarkup::UrlQ, "/search?q=o%27neil", 5,
                     "http://strasse.example/o'neil&co/x/?y=1#z"}),
    [](const ::testing::TestParamInfo<RedirectCase>& info) { return std::string(info.param.name); });

TEST_F(serp, GotoWithATokenNoPageShowedIsNotFound)
{
    CSearchEngine engine(MarkupTable(SerpMarkup::Goto, false));
    ASSERT_TRUE(engine.Start());
    const Dom dom(Get(engine, "/search?q=red+shoes&start=20").body);
    // The page has to be served before its token can be used, as the engine knows only tokens it
    // has shown. at(3) throws if the page had too few results.
    const std::string shown = dom.Attribute(OrganicLinks(dom).at(3), "href");
    EXPECT_EQ(Get(engine, shown).status, 302);
    // Tries no parameter, an empty one, the shown token with one digit more and one less, and a
    // plain address in its place. The two near misses show that tokens are compared in full.
    const std::string targets[] = {"/goto", "/goto?url=", shown + "0", shown.substr(0, shown.size() - 1),
                                   "/goto?url=http://myshop.example/"};
    for (const std::string& target : targets)
    {
        const Answer answer = Get(engine, target);
        EXPECT_EQ(answer.status, 404) << target;
        EXPECT_EQ(answer.location, "") << target;
    }
}

TEST_F(serp, RedirectWordKeepsItsUrlQLinkInTheGotoMarkup)
{
    CSearchEngine engine(MarkupTable(SerpMarkup::Goto, true));
    ASSERT_TRUE(engine.Start());
    const Dom dom(Get(engine, "/search?q=redirect").body);
    const std::vector<int> organic = OrganicLinks(dom);
    ASSERT_EQ(organic.size(), 10u);
    // The link carries the tail that the UrlQ markup adds after sa=U, while the other results of
    // the same page use /goto.
    EXPECT_EQ(dom.Attribute(organic[0], "href"), "/url?q=http%3A%2F%2Fmyshop.example%2F&sa=U&ved=2ahUKE&usg=AOvVaw");
    EXPECT_EQ(dom.Attribute(organic[1], "href").rfind("/goto?url=CAES", 0), 0u);
    // Not a table hit: its sitelinks stand on a filler host.
    for (int link : dom.FindTag("a", dom.Find([&dom](int e) { return dom.HasClass(e, "jmjoTe"); }).at(0)))
        EXPECT_EQ(dom.Attribute(link, "href").rfind("http://result-1-1.example/", 0), 0u);
}

// --- Around the results ---------------------------------------------------

struct ExtrasCase
{
    const char* name;
    const char* target;
    const char* sitelinkHost; // scheme://host of result 1
};

void PrintTo(const ExtrasCase& c, std::ostream* out)
{
    *out << c.target;
}

using ExtrasParam = std::tuple<SerpMarkup, ExtrasCase>;

class ExtrasTest : public ::testing::TestWithParam<ExtrasParam>
{
};

// One test for the whole desktop page with extras. It takes the blocks one by one, checking place,
// links and headings, and finally counts all links so that none is left unexplained. Places are
// compared by index, since elements are numbered in document order.
TEST_P(ExtrasTest, BlocksStandAroundTheResultsWithoutTableLinks)
{
    const SerpMarkup markup = std::get<0>(GetParam());
    const ExtrasCase& c = std::get<1>(GetParam());
    CSearchEngine engine(MarkupTable(markup, true));
    ASSERT_TRUE(engine.Start());
    const Answer answer = Get(engine, c.target);
    ASSERT_EQ(answer.status, 200);
    const Dom dom(answer.body);
    ASSERT_TRUE(dom.WellFormed()) << answer.body;
    const std::vector<int> organic = OrganicLinks(dom);
    // The least number of results among the cases. Checks that need a third, fourth or fifth
    // result ask for the size first.
    ASSERT_GE(organic.size(), 2u);
    const int search = dom.Id("search");
    // The blocks among the results stand directly in #search in the Plain markup and in #rso in
    // the newer ones.
    const int results = markup == SerpMarkup::Plain ? search : dom.Id("rso");
    ASSERT_GE(results, 0);
    // A block of -1 would make Find search the whole page, so a block has to be known to exist
    // before this or the next helper is used on it.
    const auto hrefs = [&dom](int block) {
        std::vector<std::string> found;
        for (int link : dom.FindTag("a", block))
            found.push_back(dom.Attribute(link, "href"));
        return found;
    };
    // Counts the links that an h3 would make look like results. Most of the blocks hold one on
    // purpose, which a finder has to leave out by its place.
    const auto headedLinks = [&dom](int block) {
        std::size_t count = 0;
        for (int link : dom.FindTag("a", block))
            count += dom.FindTag("h3", link).empty() ? 0 : 1;
        return count;
    };

    // Ads above the results: two titled by a heading role, one by an h3.
    const int ads = dom.Id("tads");
    ASSERT_GE(ads, 0);
    EXPECT_EQ(dom.Attribute(ads, "aria-label"), "Ads");
    // A smaller index means an earlier opening tag. Being outside #search has to be checked apart,
    // although a block that starts before it cannot lie in it.
    EXPECT_LT(ads, search);
    EXPECT_FALSE(dom.IsWithin(ads, search));
    const std::vector<int> adLinks = dom.FindTag("a", ads);
    ASSERT_EQ(adLinks.size(), 3u);
    // The first two ads are titled by a heading role and the third by an h3; n < 3 picks the
    // expectation for both kinds.
    for (int n = 1; n <= 3; ++n)
    {
        const int link = adLinks[static_cast<std::size_t>(n - 1)];
        const std::string site = "www.ad-" + std::to_string(n) + ".example";
        EXPECT_EQ(dom.Attribute(link, "class"), "sVXRqc");
        EXPECT_TRUE(dom.HasClass(dom[link].parent, "uEierd"));
        EXPECT_EQ(dom.Attribute(link, "href"), "https://www.googleadservices.com/pagead/aclk?sa=L&ai=DChcSEwi" +
                                                   std::to_string(n) + "&adurl=https%3A%2F%2F" + site + "%2F");
        const std::vector<int> roleHeadings = dom.Find(
            [&dom](int e) { return dom.Attribute(e, "role") == "heading" && dom.Attribute(e, "aria-level") == "3"; },
            link);
        EXPECT_EQ(roleHeadings.size(), n < 3 ? 1u : 0u) << n;
        EXPECT_EQ(dom.FindTag("h3", link).size(), n < 3 ? 0u : 1u) << n;
        EXPECT_NE(dom.Text(link).find(site), std::string::npos);
    }
    const int bottomAds = dom.Id("bottomads");
    ASSERT_GE(bottomAds, 0);
    EXPECT_FALSE(dom.IsWithin(bottomAds, search));
    // Comes after the last organic link; together with being outside #search this places it below
    // the results.
    EXPECT_GT(bottomAds, organic.back());
    ASSERT_EQ(hrefs(bottomAds).size(), 1u);
    EXPECT_EQ(headedLinks(bottomAds), 1u);
    EXPECT_EQ(hrefs(bottomAds)[0].rfind("https://www.googleadservices.com/pagead/aclk?", 0), 0u);

    // "People also ask" before result 1, among the results; each answer
    // written like a plain result.
    const std::vector<int> questions = dom.Find([&dom](int e) { return dom.HasClass(e, "related-question-pair"); });
    ASSERT_EQ(questions.size(), 3u);
    for (std::size_t n = 0; n < questions.size(); ++n)
    {
        const int question = questions[n];
        EXPECT_TRUE(dom.IsWithin(question, results));
        EXPECT_TRUE(dom.HasClass(dom[question].parent, "MjjYud"));
        EXPECT_LT(question, organic.front());
        const std::string asked = dom.Attribute(question, "data-q");
        EXPECT_EQ(asked.back(), '?');
        EXPECT_NE(dom.Text(question).find(asked), std::string::npos);
        EXPECT_EQ(hrefs(question), std::vector<std::string>{"https://answer-" + std::to_string(n + 1) + ".example/x"});
        EXPECT_EQ(headedLinks(question), 1u);
        const std::vector<int> links = dom.FindTag("a", question);
        // The answer's link stands in a div.g like a real result, so neither that class nor the h3
        // is enough to tell it apart; the question block around it is.
        EXPECT_TRUE(dom.HasClass(dom[links.at(0)].parent, "g"));
    }

    // Videos after result 3 (or the last one on a shorter page).
    const std::vector<int> videos = dom.FindTag("g-section-with-header");
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_TRUE(dom.IsWithin(videos[0], results));
    // On the page of two results this is 2, so the videos follow the last result; otherwise they
    // stand between the third and the fourth.
    const std::size_t before = std::min<std::size_t>(3, organic.size());
    EXPECT_GT(videos[0], organic[before - 1]);
    if (organic.size() > 3)
    {
        EXPECT_LT(videos[0], organic[3]);
    }
    EXPECT_EQ(dom.FindTag("g-scrolling-carousel", videos[0]).size(), 1u);
    EXPECT_EQ(hrefs(videos[0]),
              (std::vector<std::string>{"https://video-1.example/watch?v=1", "https://video-2.example/watch?v=1",
                                        "https://video-3.example/watch?v=1", "https://video-4.example/watch?v=1"}));
    EXPECT_EQ(headedLinks(videos[0]), 1u);

    // Sitelinks inside result 1, on its host.
    const std::vector<int> sitelinks = dom.Find([&dom](int e) { return dom.HasClass(e, "jmjoTe"); });
    ASSERT_EQ(sitelinks.size(), 1u);
    EXPECT_EQ(dom[sitelinks[0]].tag, "table");
    // Finds the div.g an element belongs to, or -1. It is used below for results, sitelinks and
    // the snippet alike.
    const auto resultOf = [&dom](int e) { return dom.Closest(e, [&dom](int g) { return dom.HasClass(g, "g"); }); };
    EXPECT_EQ(resultOf(sitelinks[0]), resultOf(organic[0]));
    EXPECT_EQ(hrefs(sitelinks[0]),
              (std::vector<std::string>{std::string(c.sitelinkHost) + "/a", std::string(c.sitelinkHost) + "/b"}));
    EXPECT_EQ(headedLinks(sitelinks[0]), 1u);
    if (markup != SerpMarkup::Plain)
    {
        // Index 0 is the first snippet on the page, which belongs to result 1.
        EXPECT_GT(sitelinks[0], dom.Find([&dom](int e) { return dom.HasClass(e, "VwiC3b"); }).at(0))
            << "after the snippet";
    }

    // The knowledge panel after the results.
    const int panel = dom.Id("rhs");
    ASSERT_GE(panel, 0);
    EXPECT_FALSE(dom.IsWithin(panel, results));
    EXPECT_GT(panel, organic.back());
    EXPECT_EQ(hrefs(panel), std::vector<std::string>{"https://panel.example/"});
    EXPECT_EQ(headedLinks(panel), 1u);

    // A featured snippet in the block of result 1, above its title link: a
    // heading and the quoted answer, no link of its own.
    const int first = resultOf(organic[0]);
    const std::vector<int> answers =
        dom.Find([&dom](int e) { return dom.Attribute(e, "data-attrid") == "wa:/description"; });
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(dom.IsWithin(answers[0], first));
    // The quoted answer opens before the title link, so a reader meets it first; it holds no link
    // that could be taken for the result.
    EXPECT_LT(answers[0], organic[0]);
    EXPECT_TRUE(hrefs(answers[0]).empty());
    const std::vector<int> snippetHeadings = dom.FindTag("h2", first);
    ASSERT_EQ(snippetHeadings.size(), 1u);
    EXPECT_EQ(dom.Text(snippetHeadings[0]), "Featured snippet from the web");
    EXPECT_LT(snippetHeadings[0], answers[0]);

    // Result 1's title holds markup and entities; the others are text.
    const std::vector<int> titles = dom.FindTag("h3", organic[0]);
    ASSERT_EQ(titles.size(), 1u);
    // An entity, a tag and a line break with two blanks. A finder that takes the inner HTML for
    // the title would return these; reading the text and collapsing the blanks gives the title as
    // shown.
    const std::string markedUp = " &amp; <b>more</b>\n  &quot;today&quot;";
    const std::string firstTitle = dom.Inner(titles[0]);
    ASSERT_GT(firstTitle.size(), markedUp.size());
    EXPECT_EQ(firstTitle.substr(firstTitle.size() - markedUp.size()), markedUp) << firstTitle;
    // Starts at 1, since just the first title is marked up.
    for (std::size_t n = 1; n < organic.size(); ++n)
    {
        const std::string title = dom.Inner(dom.FindTag("h3", organic[n]).at(0));
        EXPECT_EQ(title.find('<'), std::string::npos) << title;
        EXPECT_EQ(title.find('&'), std::string::npos) << title;
    }

    // Result 3 indented under result 2: in its block on the newer pages,
    // beside it on the older ones; no other result indented.
    for (std::size_t n = 0; n < organic.size(); ++n)
    {
        // The style has to stand on the third result alone; on a page of two results n does not
        // reach 2, and none is indented.
        EXPECT_EQ(dom.Attribute(resultOf(organic[n]), "style"), n == 2 ? "margin-left:2em" : "") << n + 1;
    }
    if (organic.size() >= 3)
    {
        const int second = resultOf(organic[1]);
        const int third = resultOf(organic[2]);
        // The indented result is a sibling of the second, not its child. In the newer markups the
        // two therefore share one MjjYud block, so counting such blocks would give one result too
        // few.
        EXPECT_EQ(dom[third].parent, dom[second].parent);
        EXPECT_EQ(dom.Attribute(dom[third].parent, "id"), markup == SerpMarkup::Plain ? "search" : "")
            << "the newer pages share one block";
        if (markup != SerpMarkup::Plain)
        {
            EXPECT_TRUE(dom.HasClass(dom[third].parent, "MjjYud"));
            EXPECT_EQ(dom.Attribute(dom[dom[third].parent].parent, "id"), "rso");
        }
    }

    // The local pack after result 2 (and the result indented under it):
    // three businesses titled by a heading role, one by an h3, each linking
    // to its site, then the local finder on the engine's own host.
    const std::vector<int> localPacks = dom.Find([&dom](int e) { return dom.HasClass(e, "lu_map_section"); });
    ASSERT_EQ(localPacks.size(), 1u);
    const int localPack = localPacks[0];
    EXPECT_TRUE(dom.IsWithin(localPack, results));
    EXPECT_TRUE(dom.HasClass(dom[localPack].parent, "MjjYud"));
    // After the third result, or after the last one where there are fewer. The pack must not part
    // the second result from the one indented under it.
    EXPECT_GT(localPack, organic[std::min<std::size_t>(3, organic.size()) - 1]);
    if (organic.size() > 3)
    {
        EXPECT_LT(localPack, organic[3]);
    }
    EXPECT_LT(localPack, videos[0]) << "the videos follow";
    EXPECT_TRUE(dom.IsWithin(dom.Id("lu_map"), localPack));
    EXPECT_EQ(dom.Text(dom.FindTag("h2", localPack).at(0)), "Places");
    const std::string target = c.target;
    // Ten is the length of "/search?q=". For "/search?q=red+shoes&start=20" this gives
    // "red+shoes", and without an '&' it runs to the end. It stays encoded as the page's own links
    // have it.
    const std::string query = target.substr(10, target.find('&') == std::string::npos ? std::string::npos
                                                                                      : target.find('&') - 10);
    // The last of the five links goes to the engine's own host, so a finder cannot rely on foreign
    // hosts alone to know this block.
    EXPECT_EQ(hrefs(localPack),
              (std::vector<std::string>{"https://business-1.example/", "https://business-2.example/",
                                        "https://business-3.example/", "https://business-4.example/",
                                        "/search?q=" + query + "&tbm=lcl"}));
    EXPECT_EQ(headedLinks(localPack), 1u);
    EXPECT_EQ(dom.Find([&dom](int e) { return dom.Attribute(e, "role") == "heading" &&
                                              dom.Attribute(e, "aria-level") == "3"; },
                       localPack)
                  .size(),
              3u);

    // Jobs after result 5 on pages of five results or more: listings that
    // open in Google's jobs view on the engine's own host, two titled by an
    // h3, one by a heading role.
    const std::vector<int> jobs = dom.FindTag("g-card");
    // The one block that a short page leaves out altogether; the others move up behind the last
    // result.
    ASSERT_EQ(jobs.size(), organic.size() >= 5 ? 1u : 0u);
    if (!jobs.empty())
    {
        EXPECT_TRUE(dom.IsWithin(jobs[0], results));
        EXPECT_GT(jobs[0], organic[4]);
        if (organic.size() > 5)
        {
            EXPECT_LT(jobs[0], organic[5]);
        }
        const std::vector<int> heading = dom.Find(
            [&dom](int e) { return dom.Attribute(e, "role") == "heading" && dom.Attribute(e, "aria-level") == "2"; },
            jobs[0]);
        ASSERT_EQ(heading.size(), 1u);
        EXPECT_EQ(dom.Text(heading[0]), "Jobs");
        const std::vector<std::string> jobLinks = hrefs(jobs[0]);
        ASSERT_EQ(jobLinks.size(), 4u);
        for (std::size_t n = 0; n < jobLinks.size(); ++n)
        {
            EXPECT_EQ(jobLinks[n].rfind("/search?q=" + query + "+jobs&udm=8", 0), 0u) << jobLinks[n];
            // Three listings open the viewer and the fourth link leads to the whole list, so the
            // text must be in the first three and not in the last.
            EXPECT_EQ(jobLinks[n].find("vssid=jobs-detail-viewer") != std::string::npos, n < 3) << jobLinks[n];
        }
        EXPECT_EQ(headedLinks(jobs[0]), 2u);
    }

    // Every link is a result, a page link or part of a block; only the
    // sitelinks of a table hit hold a table domain.
    const Links links = LinksOf(answer.body);
    std::size_t inBlocks = 0;
    for (int link : dom.FindTag("a"))
    {
        const int block = ExtraBlockOf(dom, link);
        if (block < 0)
            continue;
        ++inBlocks;
        // The sitelinks are excepted, because they stand on the host of result 1, which is a table
        // domain when that result is a hit.
        if (block != sitelinks[0])
        {
            EXPECT_FALSE(HoldsTableDomain(dom.Attribute(link, "href"))) << dom.Attribute(link, "href");
        }
    }
    const std::size_t jobLinks = organic.size() >= 5 ? 4u : 0u;
    // Ads above, ad below, questions, videos, sitelinks, panel and local pack, in this order: 19
    // links, and 23 with the jobs. A link added to any block has to be added here and in
    // ExtrasHostsTest.
    EXPECT_EQ(inBlocks, 3u + 1u + 3u + 4u + 2u + 1u + 5u + jobLinks);
    EXPECT_EQ(dom.FindTag("a").size(), organic.size() + links.pages.size() + inBlocks);
}

// The host of result 1 varies: a hit from the table or a filler named after page and position.
// "brot" has its hit at position 3, so its sitelinks still stand on a filler.
INSTANTIATE_TEST_SUITE_P(
    serp, ExtrasTest,
    ::testing::Combine(::testing::Values(SerpMarkup::Plain, SerpMarkup::Goto, SerpMarkup::UrlQ),
                       ::testing::Values(ExtrasCase{"ResultOneIsAHit", "/search?q=shoes", "http://www.myshop.example"},
                                         ExtrasCase{"ResultOneIsAFiller", "/search?q=red+shoes&start=20",
                                                    "http://result-3-1.example"},
                                         ExtrasCase{"UnicodeHitIsNotFirst", "/search?q=brot&start=10",
                                                    "http://result-2-1.example"},
                                         ExtrasCase{"TwoResults", "/search?q=two", "http://result-1-1.example"})),
    [](const ::testing::TestParamInfo<ExtrasParam>& info) {
        return std::string(MarkupName(std::get<0>(info.param))) + std::get<1>(info.param).name;
    });

// Takes just the markup as its parameter; extras are on throughout, since the blocks are what is
// tested.
class ExtrasHostsTest : public ::testing::TestWithParam<SerpMarkup>
{
};

// Table domains that the blocks around the results would use push them to
// other hosts.
TEST_P(ExtrasHostsTest, AvoidTheTableDomains)
{
    SerpTable table;
    table.markup = GetParam();
    table.extras = true;
    // The hosts that blocks and fillers use when nothing stands in the way; having them all in the
    // table forces a substitute for each.
    const std::vector<std::string> taken = {"panel.example",    "video-2.example", "answer-3.example",
                                            "www.ad-1.example", "googleadservices.com", "result-1-1.example"};
    // The position is the table's size before the entry is added, plus one, so the six domains
    // take places 1 to 6. Their query differs from the one asked below, so none of them may appear
    // on the page.
    for (const std::string& domain : taken)
        table.hits.push_back({"elsewhere", 1, static_cast<int>(table.hits.size()) + 1, "https://" + domain + "/"});
    CSearchEngine engine(table);
    ASSERT_TRUE(engine.Start());
    const Answer answer = Get(engine, "/search?q=anything");
    ASSERT_EQ(answer.status, 200);
    const Dom dom(answer.body);
    ASSERT_TRUE(dom.WellFormed());

    std::size_t inBlocks = 0;
    for (int link : dom.FindTag("a"))
    {
        const std::string href = dom.Attribute(link, "href");
        std::string destination = href;
        if (ExtraBlockOf(dom, link) >= 0)
            ++inBlocks;
        else if (table.markup != SerpMarkup::Plain && href.find("&start=") == std::string::npos)
            destination = Destination(engine, table.markup, href);
        for (const std::string& domain : taken)
            EXPECT_EQ(destination.find(domain.substr(domain.rfind("www.", 0) == 0 ? 4 : 0)), std::string::npos)
                << destination;
    }
    // The same 23 links as in ExtrasTest: 14 without local pack and jobs, 5 in the local pack, 4
    // in the jobs. Avoiding a domain must change a link and not drop it.
    EXPECT_EQ(inBlocks, 14u + 5u + 4u);
}

INSTANTIATE_TEST_SUITE_P(serp, ExtrasHostsTest,
                         ::testing::Values(SerpMarkup::Plain, SerpMarkup::Goto, SerpMarkup::UrlQ),
                         [](const ::testing::TestParamInfo<SerpMarkup>& info) {
                             return std::string(MarkupName(info.param));
                         });

// --- Page sizes -------------------------------------------------------------

struct PageSizeCase
{
    const char* name;
    // The tables differ from case to case, so each test makes its engine from this list; there are
    // no hits, which leaves a page of fillers alone.
    std::vector<SerpPageSize> sizes;
    const char* target;
    int results;
};

void PrintTo(const PageSizeCase& c, std::ostream* out)
{
    *out << c.target;
}

using PageSizeParam = std::tuple<SerpMarkup, PageSizeCase>;

class PageSizeTest : public ::testing::TestWithParam<PageSizeParam>
{
};

TEST_P(PageSizeTest, PageHoldsAsManyResultsAsTheTableSays)
{
    SerpTable table;
    table.markup = std::get<0>(GetParam());
    table.pageSizes = std::get<1>(GetParam()).sizes;
    CSearchEngine engine(table);
    ASSERT_TRUE(engine.Start());
    const Answer answer = Get(engine, std::get<1>(GetParam()).target);
    ASSERT_EQ(answer.status, 200);
    const Dom dom(answer.body);
    ASSERT_TRUE(dom.WellFormed());
    EXPECT_EQ(OrganicLinks(dom).size(), static_cast<std::size_t>(std::get<1>(GetParam()).results));
    // A short page is not a last page: its links to other pages have to be there still.
    EXPECT_FALSE(LinksOf(answer.body).pages.empty());
}

// A start of 19 falls on page 2, since 19 / 10 + 1 is 2. Sizes of 0 and 11 lie outside 1 to 10 and
// leave the page at ten results. Of two entries for the same page the first counts.
INSTANTIATE_TEST_SUITE_P(
    serp, PageSizeTest,
    ::testing::Combine(
        ::testing::Values(SerpMarkup::Plain, SerpMarkup::Goto, SerpMarkup::UrlQ),
        ::testing::Values(PageSizeCase{"Eight", {{"q", 2, 8}}, "/search?q=q&start=10", 8},
                          PageSizeCase{"Nine", {{"q", 2, 9}}, "/search?q=q&start=19", 9},
                          PageSizeCase{"One", {{"q", 1, 1}}, "/search?q=q", 1},
                          PageSizeCase{"OtherPageTen", {{"q", 2, 8}}, "/search?q=q&start=20", 10},
                          PageSizeCase{"OtherQueryTen", {{"q", 1, 8}}, "/search?q=qq", 10},
                          PageSizeCase{"QueryCaseAndBlanks", {{" Red  Shoes", 3, 9}}, "/search?q=red+shoes&start=20",
                                       9},
                          PageSizeCase{"FirstEntryCounts", {{"q", 1, 8}, {"q", 1, 9}}, "/search?q=q", 8},
                          PageSizeCase{"ZeroIgnored", {{"q", 1, 0}}, "/search?q=q", 10},
                          PageSizeCase{"ElevenIgnored", {{"q", 1, 11}}, "/search?q=q", 10})),
    [](const ::testing::TestParamInfo<PageSizeParam>& info) {
        return std::string(MarkupName(std::get<0>(info.param))) + std::get<1>(info.param).name;
    });

// --- Failing pages ------------------------------------------------------------

enum class Outcome
{
    // Results has no counterpart in SerpFailureKind, which is why the tests need this enum of
    // their own.
    Results,
    ServerError,
    Reset,
    CutOff
};

struct FailureStep
{
    const char* target;
    Outcome outcome;
};

struct FailureCase
{
    const char* name;
    std::vector<SerpFailure> failures;
    // All steps of a case go to one engine, one after another, so that its failure counts carry
    // over from step to step.
    std::vector<FailureStep> steps; // in this order
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class FailureTest : public ::testing::TestWithParam<FailureCase>
{
};

// Says for each outcome what a client sees of it. The number of results is read with LinksOf, so
// this suits Plain tables.
void ExpectOutcome(const Answer& answer, Outcome outcome)
{
    switch (outcome)
    {
    case Outcome::Results:
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(LinksOf(answer.body).headed.size(), 10u);
        break;
    case Outcome::ServerError:
        EXPECT_EQ(answer.status, 500);
        ExpectHtmlPage(answer);
        EXPECT_NE(answer.body.find("<title>Server Error</title>"), std::string::npos) << answer.body;
        EXPECT_EQ(answer.body.find("<a"), std::string::npos);
        EXPECT_EQ(answer.body.find("<h3"), std::string::npos);
        break;
    case Outcome::Reset:
        // Both halves are needed: no byte came, and the receive failed with a reset. An orderly
        // end without an answer would have left the error at 0.
        EXPECT_EQ(answer.raw, "") << "not a byte of an answer";
        EXPECT_EQ(answer.error, ECONNRESET) << std::strerror(answer.error);
        break;
    case Outcome::CutOff:
        // Chunks of the page up to its links onwards, then the end of the
        // connection without the last chunk.
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.error, 0) << std::strerror(answer.error);
        // Read from raw, as Answer has no field for this header.
        EXPECT_NE(answer.raw.find("\r\nTransfer-Encoding: chunked\r\n"), std::string::npos) << answer.raw;
        // Works because the body still holds its chunk frames: the last chunk would show as a lone
        // 0 between line breaks. Its absence is how a client can tell that the page is incomplete.
        EXPECT_EQ(answer.body.find("\r\n0\r\n"), std::string::npos) << "no last chunk";
        EXPECT_EQ(LinksOf(answer.body).headed.size(), 10u) << "its results came";
        // Results but no page links: a finder that took this page as complete would wrongly
        // believe it had reached the last one.
        EXPECT_TRUE(LinksOf(answer.body).pages.empty()) << "its links to further pages did not";
        EXPECT_EQ(answer.body.find("</html>"), std::string::npos);
        break;
    }
}

// Each request over a connection of its own, as a browser's retry may come.
TEST_P(FailureTest, PageFailsAsOftenAsTheTableSaysThenAnswers)
{
    const FailureCase& c = GetParam();
    SerpTable table = TestTable();
    table.failures = c.failures;
    CSearchEngine engine(table);
    ASSERT_TRUE(engine.Start());
    for (std::size_t i = 0; i < c.steps.size(); ++i)
    {
        SCOPED_TRACE("request " + std::to_string(i + 1) + ": " + c.steps[i].target);
        ExpectOutcome(Get(engine, c.steps[i].target), c.steps[i].outcome);
    }
    // Failed requests are counted as well, the reset ones among them, so the number equals the
    // steps.
    EXPECT_EQ(engine.RequestCount("/search"), static_cast<int>(c.steps.size()));
}

// The page most failure cases aim at; start=20 is page 3, matching the 3 in their tables.
const char* const PAGE_3 = "/search?q=red+shoes&start=20";

// A count of -1 fails each request and is tried several times; 0 makes the entry void.
// FirstEntryCounts has a second entry that would fail for good, so the results after the first
// reset prove that it is not reached. RED in capitals with other parameters still counts as the
// same query.
INSTANTIATE_TEST_SUITE_P(
    serp, FailureTest,
    ::testing::Values(
        FailureCase{"Http500Once",
                    {{"red shoes", 3, SerpFailureKind::Http500, 1}},
                    {{PAGE_3, Outcome::ServerError}, {PAGE_3, Outcome::Results}, {PAGE_3, Outcome::Results}}},
        FailureCase{"Http500Twice",
                    {{"red shoes", 3, SerpFailureKind::Http500, 2}},
                    {{PAGE_3, Outcome::ServerError}, {PAGE_3, Outcome::ServerError}, {PAGE_3, Outcome::Results}}},
        FailureCase{"Http500Always",
                    {{"red shoes", 3, SerpFailureKind::Http500, -1}},
                    {{PAGE_3, Outcome::ServerError},
                     {PAGE_3, Outcome::ServerError},
                     {PAGE_3, Outcome::ServerError},
                     {PAGE_3, Outcome::ServerError},
                     {PAGE_3, Outcome::ServerError}}},
        FailureCase{"ResetOnce",
                    {{"red shoes", 3, SerpFailureKind::Reset, 1}},
                    {{PAGE_3, Outcome::Reset}, {PAGE_3, Outcome::Results}, {PAGE_3, Outcome::Results}}},
        FailureCase{"ResetAlways",
                    {{"red shoes", 3, SerpFailureKind::Reset, -1}},
                    {{PAGE_3, Outcome::Reset}, {PAGE_3, Outcome::Reset}, {PAGE_3, Outcome::Reset}}},
        FailureCase{"CutOffOnce",
                    {{"red shoes", 3, SerpFailureKind::CutOff, 1}},
                    {{PAGE_3, Outcome::CutOff}, {PAGE_3, Outcome::Results}}},
        FailureCase{"CutOffTwice",
                    {{"red shoes", 3, SerpFailureKind::CutOff, 2}},
                    {{PAGE_3, Outcome::CutOff}, {PAGE_3, Outcome::CutOff}, {PAGE_3, Outcome::Results}}},
        // Other pages and queries neither fail nor use up the count; the
        // program's own parameters and the query's case do not matter.
        FailureCase{"CountedPerPage",
                    {{"red shoes", 2, SerpFailureKind::Http500, 1}},
                    {{"/search?q=red+shoes", Outcome::Results},
                     {PAGE_3, Outcome::Results},
                     {"/search?q=RED+shoes&hl=de&start=10", Outcome::ServerError},
                     {"/search?q=red+shoes&start=10", Outcome::Results}}},
        FailureCase{"TwoPagesOfAQueryCountApart",
                    {{"red shoes", 2, SerpFailureKind::Http500, 1}, {"red shoes", 3, SerpFailureKind::Reset, 1}},
                    {{"/search?q=red+shoes&start=10", Outcome::ServerError},
                     {PAGE_3, Outcome::Reset},
                     {"/search?q=red+shoes&start=10", Outcome::Results},
                     {PAGE_3, Outcome::Results}}},
        FailureCase{"CountedPerQuery",
                    {{"Shoes", 1, SerpFailureKind::Reset, 1}, {"red shoes", 1, SerpFailureKind::Http500, 1}},
                    {{"/search?q=blue+shoes", Outcome::Results},
                     {"/search?q=red+shoes", Outcome::ServerError},
                     {"/search?q=shoes", Outcome::Reset},
                     {"/search?q=shoes", Outcome::Results},
                     {"/search?q=red+shoes", Outcome::Results}}},
        FailureCase{"FirstEntryCounts",
                    {{"red shoes", 3, SerpFailureKind::Reset, 1}, {"red shoes", 3, SerpFailureKind::Http500, -1}},
                    {{PAGE_3, Outcome::Reset}, {PAGE_3, Outcome::Results}}},
        FailureCase{"ZeroTimesIgnored",
                    {{"red shoes", 3, SerpFailureKind::Http500, 0}},
                    {{PAGE_3, Outcome::Results}}},
        FailureCase{"LastPage",
                    {{"red shoes", 30, SerpFailureKind::Http500, 1}},
                    {{"/search?q=red+shoes&start=290", Outcome::ServerError},
                     {"/search?q=red+shoes&start=290", Outcome::Results}}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(serp, ResetIsAFailedReadToAClientWhoseNextRequestGetsThePage)
{
    SerpTable table = TestTable();
    table.failures = {{"red shoes", 3, SerpFailureKind::Reset, 1}};
    CSearchEngine engine(table);
    ASSERT_TRUE(engine.Start());
    // One client makes both requests, so the second has to get over the broken connection of the
    // first.
    const auto client = ClientOf(engine.Port());
    client->set_read_timeout(10s);
    const auto cut = client->Get(PAGE_3, BROWSER_HEADERS);
    EXPECT_FALSE(cut);
    // A reset while waiting for the answer is a failed read to httplib, not a failed connection:
    // the request had been taken.
    EXPECT_EQ(cut.error(), httplib::Error::Read);
    const auto answered = client->Get(PAGE_3, BROWSER_HEADERS);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, 200);
    EXPECT_EQ(LinksOf(answered->body).headed.size(), 10u);
    // Exactly two, so neither the client nor the engine repeated a request unseen.
    EXPECT_EQ(engine.RequestCount("/search"), 2);
}

// The pages in a search's way come first; only searches that pass them
// count.
TEST_F(serp, FailuresCountOnlySearchesPastConsent)
{
    SerpTable table = TestTable();
    table.failures = {{"red shoes", 3, SerpFailureKind::Http500, 1}};
    CSearchEngine engine(table);
    ASSERT_TRUE(engine.Start());
    engine.RequireConsent(true);
    // Two searches without the cookie are sent away. The one failure in the table must still be
    // unused when the first search with the cookie arrives.
    EXPECT_EQ(Get(engine, PAGE_3).status, 302);
    EXPECT_EQ(Get(engine, PAGE_3).status, 302);
    ExpectOutcome(Get(engine, PAGE_3, "TREVANO_CONSENT=YES"), Outcome::ServerError);
    ExpectOutcome(Get(engine, PAGE_3, "TREVANO_CONSENT=YES"), Outcome::Results);
}

// A connection cut while others hang does not disturb them, and Stop()
// still ends everything.
TEST_F(serp, ResetsLeaveOtherConnectionsAlone)
{
    SerpTable table = TestTable();
    table.failures = {{"red shoes", 3, SerpFailureKind::Reset, -1}};
    CSearchEngine engine(table);
    ASSERT_TRUE(engine.Start());
    // Holds a connection open across the resets. It gets an answer before and after them, and it
    // is still open when Stop() is called, which has to end it too.
    const auto keptAlive = ClientOf(engine.Port());
    keptAlive->set_keep_alive(true);
    keptAlive->set_read_timeout(10s);
    ASSERT_TRUE(keptAlive->Get("/plain", BROWSER_HEADERS));
    // Five in a row on connections of their own, with an entry that does not run out, to give
    // trouble on one connection a chance to reach another.
    for (int i = 0; i < 5; ++i)
        ExpectOutcome(Get(engine, PAGE_3), Outcome::Reset);
    const auto again = keptAlive->Get("/search?q=red+shoes", BROWSER_HEADERS);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
    engine.Stop();
    EXPECT_EQ(engine.Port(), 0);
}

// --- Markets and devices ---------------------------------------------------

const char* const IPHONE = "Mozilla/5.0 (iPhone; CPU iPhone OS 18_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
                           "Gecko) Version/18.1 Mobile/15E148 Safari/604.1";
// Holds both "Android" and "Mobile", either of which makes it a phone.
const char* const ANDROID = "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
                            "Chrome/131.0.0.0 Mobile Safari/537.36";
// A desktop for the tests, so it must hold none of "iPhone", "Android" and "Mobile"; "Safari"
// alone does not make a phone.
const char* const WEBKITGTK = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) "
                              "Version/18.0 Safari/605.1.15";
const char* const FIREFOX = "Mozilla/5.0 (X11; Linux x86_64; rv:133.0) Gecko/20100101 Firefox/133.0";

// A GET as a browser of that kind sends it; no header for an empty value.
Answer GetAs(const CSearchEngine& engine, const std::string& target, const std::string& userAgent,
             const std::string& acceptLanguage = "")
{
    // Adds its lines to the open head of RequestHead and closes it at the end. Leaving a header
    // out differs from sending it empty, and the cases without a User-Agent need the former.
    std::string head = RequestHead(engine, "GET", target, "");
    if (!userAgent.empty())
        head += "User-Agent: " + userAgent + "\r\n";
    if (!acceptLanguage.empty())
        head += "Accept-Language: " + acceptLanguage + "\r\n";
    return Exchange(engine, head + "\r\n");
}

struct AudienceCase
{
    const char* name;
    const char* target;
    const char* userAgent; // "" : none sent
    // The table has seven hits for one place, so the address shown there tells which entry was
    // chosen.
    const char* url;       // the result at place 3
};

void PrintTo(const AudienceCase& c, std::ostream* out)
{
    *out << c.target << " as " << (*c.userAgent != '\0' ? c.userAgent : "(no User-Agent)");
}

class AudienceTest : public ::testing::TestWithParam<AudienceCase>
{
};

// Each page shows the first hit of the table for its place that stands on
// pages of the request's market and device.
TEST_P(AudienceTest, PageShowsTheHitOfItsMarketAndDevice)
{
    const AudienceCase& c = GetParam();
    SerpTable table;
    // The order matters, because the first fitting entry wins. A German desktop passes over both
    // Austrian hits and the phone's and takes de.example; a German phone stops at phone.example
    // before it. The last entry fits every request and is met by markets without a hit of their
    // own. The differing case shows that it is ignored.
    table.hits = {
        {"q", 1, 3, "http://at-phone.example/", "AT", "mobile"},
        {"q", 1, 3, "http://at.example/", "at"},
        {"q", 1, 3, "http://phone.example/", "", "MOBILE"},
        {"q", 1, 3, "http://de.example/", "DE", "desktop"},
        {"q", 1, 3, "http://us.example/", "US"},
        {"q", 1, 3, "http://fr.example/", "FR"},
        {"q", 1, 3, "http://every.example/"},
    };
    CSearchEngine engine(table);
    ASSERT_TRUE(engine.Start());
    const Answer answer = GetAs(engine, c.target, c.userAgent);
    ASSERT_EQ(answer.status, 200);
    const Links links = LinksOf(answer.body);
    ASSERT_EQ(links.results.size(), 10u) << answer.body;
    EXPECT_EQ(links.results[2], c.url);
    // The hits that lost the place must not turn up at another one.
    for (std::size_t n = 0; n < links.results.size(); ++n)
    {
        if (n != 2)
        {
            EXPECT_EQ(links.results[n].find("http://result-1-"), 0u) << "a filler: " << links.results[n];
        }
    }
}

const char* const DE_ADDRESS = "/search?q=q&hl=de&lr=lang_de&ie=UTF-8&oe=UTF-8&sa=N&start=0";
const char* const INTL_ADDRESS = "/search?q=q&ie=UTF-8&oe=UTF-8&sa=N&start=0";
const char* const AT_ADDRESS = "/search?q=q&hl=de&gl=AT&lr=lang_de&ie=UTF-8&oe=UTF-8&sa=N&start=0";

INSTANTIATE_TEST_SUITE_P(
    serp, AudienceTest,
    ::testing::Values(
        // The program's addresses: google.de (hl=de), google.com (no hl, no
        // gl), a chosen market (gl).
        AudienceCase{"GermanDesktop", DE_ADDRESS, WEBKITGTK, "http://de.example/"},
        AudienceCase{"InternationalDesktop", INTL_ADDRESS, WEBKITGTK, "http://us.example/"},
        AudienceCase{"AustrianDesktop", AT_ADDRESS, WEBKITGTK, "http://at.example/"},
        // On a phone the desktop-only hit stands aside for the phone's.
        AudienceCase{"GermanIPhone", DE_ADDRESS, IPHONE, "http://phone.example/"},
        AudienceCase{"AustrianIPhone", AT_ADDRESS, IPHONE, "http://at-phone.example/"},
        AudienceCase{"InternationalAndroid", INTL_ADDRESS, ANDROID, "http://phone.example/"},
        // gl before hl, in any case; hl alone: en is US, others their own.
        AudienceCase{"RegionOverLanguage", "/search?q=q&hl=en&gl=DE", FIREFOX, "http://de.example/"},
        AudienceCase{"RegionInLowerCase", "/search?q=q&gl=at", FIREFOX, "http://at.example/"},
        AudienceCase{"EnglishIsUS", "/search?q=q&hl=en", FIREFOX, "http://us.example/"},
        AudienceCase{"LanguageInUpperCase", "/search?q=q&hl=DE", FIREFOX, "http://de.example/"},
        AudienceCase{"OtherLanguageIsItsRegion", "/search?q=q&hl=fr", FIREFOX, "http://fr.example/"},
        AudienceCase{"MarketWithoutAHitOfItsOwn", "/search?q=q&hl=it", FIREFOX, "http://every.example/"},
        // "Mobile" alone makes a phone (a tablet's Safari says it too); no
        // User-Agent is a desktop.
        AudienceCase{"MobileWord", "/search?q=q&hl=it", "Mozilla/5.0 (iPad; CPU OS 18_1 like Mac OS X) Mobile/15E148",
                     "http://phone.example/"},
        AudienceCase{"NoUserAgent", "/search?q=q&hl=it", "", "http://every.example/"}),
    [](const ::testing::TestParamInfo<AudienceCase>& info) { return std::string(info.param.name); });

// The links a phone's page holds: organic ones (their title a heading role
// of level 3), the one to the next page, and how many hold an h3.
struct MobileLinks
{
    // Indexes into the Dom, in document order, so organic[3] is position 4 as on the desktop.
    std::vector<int> organic;
    std::vector<int> more; // links holding "&start="
    std::size_t h3 = 0;
};

MobileLinks MobileLinksOf(const Dom& dom)
{
    MobileLinks links;
    // Page links are taken out first; of the rest, the links with a level 3 heading inside count
    // as results. A link that is neither is not listed.
    for (int a : dom.FindTag("a"))
    {
        if (dom.Attribute(a, "href").find("&start=") != std::string::npos)
            links.more.push_back(a);
        else if (!dom.Find([&dom](int i) { return dom.Attribute(i, "role") == "heading" &&
                                                  dom.Attribute(i, "aria-level") == "3"; }, a).empty())
            links.organic.push_back(a);
    }
    links.h3 = dom.FindTag("h3").size();
    return links;
}

// The second parameter switches extras on, to prove that they make no difference to a phone's
// page.
class MobilePageTest : public ::testing::TestWithParam<MarkupExtras>
{
};

// A phone's page: the results titled by a heading role inside their link,
// no h3 on the page, each in a block of its own with the address shown as
// a breadcrumb; the links lead where the markup says, as on the desktop.
TEST_P(MobilePageTest, ResultsTitledWithoutH3)
{
    const SerpMarkup markup = std::get<0>(GetParam());
    CSearchEngine engine(MarkupTable(markup, std::get<1>(GetParam())));
    ASSERT_TRUE(engine.Start());
    // Defined here because this test alone uses it. The loop below makes both pages come from one
    // engine, and so each link may be followed at once.
    struct Case
    {
        const char* target;
        int results;
        int position; // of the table hit
        const char* url;
        const char* shown; // its breadcrumb
    };
    for (const Case& c : {Case{"/search?q=red+shoes&start=20", 10, 4, "http://myshop.example/shoes",
                               "http://myshop.example \u203A shoes"},
                          Case{"/search?q=eight&start=10", 8, 8, "https://strasse.example/a/b/c",
                               "https://strasse.example \u203A a \u203A b \u203A c"}})
    {
        SCOPED_TRACE(c.target);
        const Answer answer = GetAs(engine, c.target, IPHONE);
        ASSERT_EQ(answer.status, 200);
        ExpectHtmlPage(answer);
        EXPECT_NE(answer.body.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
                  std::string::npos);
        const Dom dom(answer.body);
        ASSERT_TRUE(dom.WellFormed()) << answer.body;
        const MobileLinks links = MobileLinksOf(dom);
        EXPECT_EQ(links.h3, 0u);
        ASSERT_EQ(links.organic.size(), static_cast<std::size_t>(c.results)) << answer.body;
        // The extras are the desktop's: none on a phone.
        EXPECT_TRUE(dom.Find([&dom](int i) { return IsExtraBlock(dom, i); }).empty());
        const int rso = dom.Id("rso");
        ASSERT_GE(rso, 0);
        // Holds the blocks met so far; inserting one a second time would mean two results in the
        // same block.
        std::set<int> blocks;
        for (int position = 1; position <= c.results; ++position)
        {
            SCOPED_TRACE("position " + std::to_string(position));
            const int link = links.organic[static_cast<std::size_t>(position - 1)];
            // Looks for Ww4FFb and not for g, since a phone's results do not have that class.
            const int result = dom.Closest(link, [&dom](int i) { return dom.HasClass(i, "Ww4FFb"); });
            ASSERT_GE(result, 0);
            // The parent is used as an index in the next line, where -1 would be out of range.
            ASSERT_GE(dom[result].parent, 0);
            EXPECT_TRUE(dom.HasClass(dom[result].parent, "MjjYud"));
            EXPECT_TRUE(blocks.insert(result).second) << "a block of its own";
            EXPECT_TRUE(dom.IsWithin(link, rso));

            const std::string destination = Destination(engine, markup, dom.Attribute(link, "href"));
            const std::vector<int> cites = dom.FindTag("cite", link);
            ASSERT_EQ(cites.size(), 1u);
            if (position == c.position)
            {
                EXPECT_EQ(destination, c.url);
                EXPECT_EQ(dom.Text(cites[0]), c.shown);
            }
            else
            {
                EXPECT_EQ(destination.find("http://result-"), 0u) << destination;
                EXPECT_EQ(dom.Text(cites[0]) + "/", destination) << "a filler's address is its host";
            }
            if (markup == SerpMarkup::Goto)
            {
                EXPECT_EQ(dom.Attribute(link, "href").find("/goto?url=CAES"), 0u);
                EXPECT_NE(dom.Attribute(link, "ping"), "");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(serp, MobilePageTest,
                         ::testing::Combine(::testing::Values(SerpMarkup::Plain, SerpMarkup::Goto, SerpMarkup::UrlQ),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<MarkupExtras>& info) {
                             return MarkupParamName(std::get<0>(info.param), std::get<1>(info.param));
                         });

struct MoreCase
{
    const char* name;
    const char* target;
    int results;      // organic results on the page
    // Compared in full, so it fixes the order of the parameters and which of them are kept.
    const char* more; // the href of the link to the next page; "": none
    const char* text; // its text and aria-label
};

void PrintTo(const MoreCase& c, std::ostream* out)
{
    *out << c.target;
}

class MoreResultsTest : public SearchEngineTest, public ::testing::WithParamInterface<MoreCase>
{
};

// No page numbers on a phone: one link to the next page, in the page's
// language, keeping the market; none on the last page.
TEST_P(MoreResultsTest, OneLinkToTheNextPageExceptOnTheLast)
{
    const MoreCase& c = GetParam();
    const Answer answer = GetAs(m_engine, c.target, IPHONE);
    ASSERT_EQ(answer.status, 200);
    const Dom dom(answer.body);
    ASSERT_TRUE(dom.WellFormed()) << answer.body;
    const MobileLinks links = MobileLinksOf(dom);
    EXPECT_EQ(links.organic.size(), static_cast<std::size_t>(c.results));
    // Id gives -1 for a missing element; the table of page numbers has the id "nav" on the
    // desktop.
    EXPECT_EQ(dom.Id("nav"), -1) << "no page numbers";
    // An empty text in the case marks a page from which nothing leads on. It must not hold even a
    // part of such a link.
    if (*c.more == '\0')
    {
        EXPECT_TRUE(links.more.empty());
        EXPECT_EQ(answer.body.find("start="), std::string::npos);
        return;
    }
    ASSERT_EQ(links.more.size(), 1u) << answer.body;
    const int more = links.more[0];
    EXPECT_EQ(dom.Attribute(more, "href"), c.more);
    EXPECT_EQ(dom.Text(more), c.text);
    EXPECT_EQ(dom.Attribute(more, "aria-label"), c.text);
    EXPECT_FALSE(dom.IsWithin(more, dom.Id("rso"))) << "after the results";
    // With a heading inside, the link would be counted as one more result.
    EXPECT_TRUE(dom.Find([&dom](int i) { return dom.Attribute(i, "role") == "heading"; }, more).empty());
}

// Kept parameters come in the order hl, gl, lr, then start and sa; ie and oe are dropped. The step
// is ten: start=280 is page 29 and leads to 290, the last of the 30 pages, which has no link.
INSTANTIATE_TEST_SUITE_P(
    serp, MoreResultsTest,
    ::testing::Values(
        MoreCase{"FirstPage", "/search?q=red+shoes", 10, "/search?q=red+shoes&start=10&sa=N", "More results"},
        // The program's addresses: hl, gl and lr kept, the rest left out.
        MoreCase{"GermanAddress", "/search?q=red+shoes&hl=de&lr=lang_de&ie=UTF-8&oe=UTF-8&sa=N&start=20", 10,
                 "/search?q=red+shoes&hl=de&lr=lang_de&start=30&sa=N", "Weitere Ergebnisse"},
        MoreCase{"ChosenMarket", "/search?q=red+shoes&hl=de&gl=AT&lr=lang_de&ie=UTF-8&oe=UTF-8&sa=N&start=0", 10,
                 "/search?q=red+shoes&hl=de&gl=AT&lr=lang_de&start=10&sa=N", "Weitere Ergebnisse"},
        MoreCase{"EnglishMarket", "/search?q=red+shoes&hl=en&gl=GB&start=10", 10,
                 "/search?q=red+shoes&hl=en&gl=GB&start=20&sa=N", "More results"},
        MoreCase{"BeforeTheLastPage", "/search?q=red+shoes&start=280", 10, "/search?q=red+shoes&start=290&sa=N",
                 "More results"},
        MoreCase{"LastPage", "/search?q=red+shoes&start=290", 10, "", ""},
        MoreCase{"PastTheLastPage", "/search?q=red+shoes&start=300", 0, "", ""},
        // A phone's page of results without a further link is a last page:
        // the word gives none at all.
        MoreCase{"NoResultsWord", "/search?q=noresults&hl=de&lr=lang_de&ie=UTF-8&oe=UTF-8&sa=N", 0, "", ""}),
    [](const ::testing::TestParamInfo<MoreCase>& info) { return std::string(info.param.name); });

// Following a page's link to the next page stays in the market, on either
// device: page 3 shows the market's own hit.
TEST_F(serp, NextPageLinkKeepsTheMarket)
{
    SerpTable table;
    // Both hits claim the same place. The first is limited to AT just below, and the second is
    // open to all markets, so the address shown tells whether the market was kept.
    table.hits = {{"red shoes", 3, 4, "http://at.example/"}, {"red shoes", 3, 4, "http://elsewhere.example/"}};
    table.hits[0].market = "AT";
    CSearchEngine engine(table);
    ASSERT_TRUE(engine.Start());
    for (const char* agent : {WEBKITGTK, IPHONE})
    {
        SCOPED_TRACE(agent);
        const Answer page2 =
            GetAs(engine, "/search?q=red+shoes&hl=de&gl=AT&lr=lang_de&ie=UTF-8&oe=UTF-8&sa=N&start=10", agent);
        ASSERT_EQ(page2.status, 200);
        std::string next;
        // Works for both devices: a desktop page has many page links and a phone's just one, and
        // the one to page 3 is picked by its number.
        for (const std::string& href : LinksOf(page2.body).pages)
        {
            EXPECT_EQ(href.rfind("/search?q=red+shoes&hl=de&gl=AT&lr=lang_de&start=", 0), 0u) << href;
            if (PageOf(href) == 3)
                next = href;
        }
        ASSERT_NE(next, "") << page2.body;
        // Follows the link as the page wrote it, with the same User-Agent, so losing gl on the way
        // would show as the other hit.
        const Answer page3 = GetAs(engine, next, agent);
        ASSERT_EQ(page3.status, 200);
        const Links links = LinksOf(page3.body);
        ASSERT_GE(links.results.size(), 4u);
        EXPECT_EQ(links.results[3], "http://at.example/");
        // The same page of another market.
        const Answer german = GetAs(engine, "/search?q=red+shoes&hl=de&lr=lang_de&start=20", agent);
        const Links germanLinks = LinksOf(german.body);
        ASSERT_GE(germanLinks.results.size(), 4u);
        EXPECT_EQ(germanLinks.results[3], "http://elsewhere.example/");
    }
}

// A request as one line, "target | User-Agent | Accept-Language[ | blocked]",
// to compare.
std::vector<std::string> Lines(const std::vector<CSerpRequest>& requests)
{
    // Turns the records into text because CSerpRequest has no comparison of its own; a mismatch is
    // then printed as readable lines.
    std::vector<std::string> lines;
    for (const CSerpRequest& r : requests)
        lines.push_back(r.target + " | " + r.userAgent + " | " + r.acceptLanguage + (r.blocked ? " | blocked" : ""));
    return lines;
}

// What each browser sent with its searches, in order, also for a search
// sent on to the consent or the unusual traffic page, which its record
// tells; other pages are not kept.
TEST_F(serp, KeepsTheHeadersOfEverySearch)
{
    GetAs(m_engine, "/search?q=a&hl=de&gl=AT", IPHONE, "de-AT,de;q=0.9");
    GetAs(m_engine, "/plain", FIREFOX, "en-US");
    // Sends neither header; the record has to hold empty texts for both.
    GetAs(m_engine, "/search?q=b", "", "");
    // Consent is switched off again before the block comes on, so each of the last two searches
    // meets a different page in its way.
    m_engine.RequireConsent(true);
    EXPECT_EQ(GetAs(m_engine, "/search?q=c&start=10", ANDROID, "fr-CH, fr;q=0.9").status, 302);
    m_engine.RequireConsent(false);
    m_engine.BlockAsUnusualTraffic(true);
    EXPECT_EQ(GetAs(m_engine, "/search?q=d", FIREFOX, "en-US").status, 302);

    // The request for /plain is missing here, as only searches are recorded. The last field tells
    // which searches were sent away.
    const std::vector<CSerpRequest> expected = {{"/search?q=a&hl=de&gl=AT", IPHONE, "de-AT,de;q=0.9", false},
                                                {"/search?q=b", "", "", false},
                                                {"/search?q=c&start=10", ANDROID, "fr-CH, fr;q=0.9", true},
                                                {"/search?q=d", FIREFOX, "en-US", true}};
    EXPECT_EQ(Lines(m_engine.SearchRequestHeaders()), Lines(expected));
    EXPECT_EQ(m_engine.SearchRequests(), (std::vector<std::string>{"/search?q=a&hl=de&gl=AT", "/search?q=b",
                                                                   "/search?q=c&start=10", "/search?q=d"}));
}

// --- Hanging pages and stopping -----------------------------------------

TEST_F(serp, HangingPageSendsItsStartButNeverCompletes)
{
    const auto client = ClientOf(m_engine.Port());
    // Short, because the page is known to fall silent after its start: the test then costs about
    // this long instead of the minute the engine would hang.
    client->set_read_timeout(300ms);
    std::string received;
    // The receiver gets the body piece by piece, so what came before the time-out is kept although
    // the request as a whole fails. Returning true asks for more.
    const auto result = client->Get("/search?q=hang", BROWSER_HEADERS, [&received](const char* data, size_t length) {
        received.append(data, length);
        return true;
    });
    EXPECT_FALSE(result);
    // The failure has to be the read that ran out; a refused connection would fail too, but would
    // prove nothing.
    EXPECT_EQ(result.error(), httplib::Error::Read);
    EXPECT_EQ(received.rfind("<!DOCTYPE html>", 0), 0u) << received;
    EXPECT_EQ(received.find("</html>"), std::string::npos);
}

// After its limit a hanging page's connection ends, the page unfinished.
TEST(serpHangLimit, AHangingPageEndsCutOffAfterItsLimit)
{
    SerpTable table;
    // Cuts the usual minute down so that the end of the hanging can be waited for.
    table.hangLimit = 200ms;
    CSearchEngine engine(table);
    ASSERT_TRUE(engine.Start());
    const auto start = std::chrono::steady_clock::now();
    const Answer answer = Get(engine, "/search?q=hang");
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 200ms);
    // Below the ten seconds after which Exchange gives up by itself, so the engine must have ended
    // the connection.
    EXPECT_LT(waited, 8s) << "the limit, not the read time-out";
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.error, 0) << "ended, not reset: " << std::strerror(answer.error);
    EXPECT_NE(answer.body.find("<!DOCTYPE html>"), std::string::npos) << answer.raw;
    EXPECT_EQ(answer.body.find("</html>"), std::string::npos);
    // As with a page cut off by a failure, the body still holds its chunk frames, and the one that
    // marks a proper end must be missing.
    EXPECT_EQ(answer.body.find("\r\n0\r\n"), std::string::npos) << "no last chunk";
}

TEST_F(serp, StopEndsAHangingPageAtOnce)
{
    // Waits far shorter than the minute a page hangs.
    constexpr auto LIMIT = 10s;
    // Shared with the thread below, which signals through it that the page has begun. Shared
    // ownership keeps it alive as long as either side uses it.
    auto begun = std::make_shared<std::promise<void>>();
    std::future<void> begunFuture = begun->get_future();
    const int port = m_engine.Port();
    std::future<bool> completed = std::async(std::launch::async, [port, begun] {
        const auto client = ClientOf(port);
        // Longer than LIMIT, so that an early end of the request can only come from the engine.
        client->set_read_timeout(30s);
        bool first = true;
        const auto result = client->Get("/search?q=hang", BROWSER_HEADERS, [&](const char*, size_t) {
            // The receiver may be called several times, and setting a promise twice throws; the
            // flag lets only the first piece signal.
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
        // Declared after the future of the client thread and thus destroyed before it. The
        // future's destructor waits for its thread, so the engine has to be stopped first for a
        // test that fails early to end soon.
        ~StopAtEnd() { engine.Stop(); }
    } stopAtEnd{m_engine};
    ASSERT_EQ(begunFuture.wait_for(LIMIT), std::future_status::ready);

    // Runs in a thread of its own, so that its time can be limited from here. When all goes well,
    // the guard above calls Stop() a second time, on an engine that is stopped already.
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
    // The new port may differ from the old one; Fetch asks the engine for it at each call.
    EXPECT_EQ(Fetch(m_engine, "/plain").status, 200);
}

// --- Heavy pages ------------------------------------------------------------

std::uint64_t Fnv1a(std::uint64_t hash, const std::string& bytes)
{
    // The bytes have to be unsigned: a negative char would be widened with ones and change the
    // upper bits in the XOR.
    for (unsigned char c : bytes)
    {
        hash ^= c;
        // Overflow is intended: FNV-1a is defined modulo 2 to the 64th, which unsigned arithmetic
        // gives.
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Differs from MarkupTable in the one flag, so pages of the two engines can be compared directly.
SerpTable HeavyTable(SerpMarkup markup, bool extras)
{
    SerpTable table = MarkupTable(markup, extras);
    table.heavy = true;
    return table;
}

// Light result pages as they were before heavy pages came, told by a digest
// of their bytes: every markup, with and without extras, desktop and phone;
// a heavy engine of the same table serving beside them.
struct LightDigest
{
    SerpMarkup markup;
    bool extras;
    bool phone;
    // One value for all targets together, each added to the hash of those before it, so their
    // order is part of it.
    std::uint64_t digest; // FNV-1a over target, status and body of LIGHT_TARGETS
    std::size_t bytes;    // of their bodies together
};

// Chosen to pass through the parts of the page writer: a hit, UTF-8, a market, a short page, the
// special words, escaping and a page past the last. Changing the list or its order changes all
// digests.
const char* const LIGHT_TARGETS[] = {
    "/search?q=red+shoes&start=20",        "/search?q=M%C3%BCller+Stra%C3%9Fe&hl=de&lr=lang_de",
    "/search?q=brot&start=10&hl=de&gl=AT", "/search?q=eight&start=10",
    "/search?q=noresults",                 "/search?q=redirect",
    "/search?q=o%27neil",                  "/search?q=x&start=300"};

void PrintTo(const LightDigest& c, std::ostream* out)
{
    *out << MarkupName(c.markup) << (c.extras ? " extras" : "") << (c.phone ? " phone" : " desktop");
}

class LightPageTest : public ::testing::TestWithParam<LightDigest>
{
};

TEST_P(LightPageTest, SameBytesAsBeforeHeavyPages)
{
    const LightDigest& c = GetParam();
    // Runs beside the light engine and serves one page first, so that anything the two shared by
    // mistake would show in the light bytes.
    CSearchEngine heavy(HeavyTable(c.markup, c.extras));
    CSearchEngine engine(MarkupTable(c.markup, c.extras));
    ASSERT_TRUE(heavy.Start());
    ASSERT_TRUE(engine.Start());
    ASSERT_EQ(Get(heavy, LIGHT_TARGETS[0]).status, 200);
    // The starting value that 64-bit FNV-1a prescribes.
    std::uint64_t digest = 14695981039346656037ULL;
    std::size_t bytes = 0;
    for (const char* target : LIGHT_TARGETS)
    {
        const Answer answer = c.phone ? GetAs(engine, target, IPHONE) : Get(engine, target);
        ASSERT_EQ(answer.status, 200) << target;
        // Target and status are part of the text, set apart by line breaks, so an answer that
        // moved to another target could not cancel out.
        digest = Fnv1a(digest, std::string(target) + "\n" + std::to_string(answer.status) + "\n" + answer.body);
        bytes += answer.body.size();
    }
    // On a mismatch the message prints the new digest and size in the form used in the table
    // below. They belong there only after the light pages were changed on purpose.
    EXPECT_EQ(digest, c.digest) << std::hex << "0x" << digest << "ULL, " << std::dec << bytes;
    EXPECT_EQ(bytes, c.bytes);
}

// The phone rows with and without extras carry the same digest, because extras do not reach a
// phone's page.
INSTANTIATE_TEST_SUITE_P(
    serp, LightPageTest,
    ::testing::Values(LightDigest{SerpMarkup::Plain, false, false, 0x64f8fda6a90f6f99ULL, 15637},
                      LightDigest{SerpMarkup::Plain, true, false, 0x49a5ee2789a2c77eULL, 50022},
                      LightDigest{SerpMarkup::Goto, false, false, 0xc181161e0e62bb38ULL, 47660},
                      LightDigest{SerpMarkup::Goto, true, false, 0x58b2fb6910e1d652ULL, 81856},
                      LightDigest{SerpMarkup::UrlQ, false, false, 0x7538932415998805ULL, 43686},
                      LightDigest{SerpMarkup::UrlQ, true, false, 0x834849b4aa192db5ULL, 77882},
                      LightDigest{SerpMarkup::Plain, false, true, 0xbce8c565484a4fefULL, 26250},
                      LightDigest{SerpMarkup::Plain, true, true, 0xbce8c565484a4fefULL, 26250},
                      LightDigest{SerpMarkup::Goto, false, true, 0xcea9e4b54d677009ULL, 32751},
                      LightDigest{SerpMarkup::Goto, true, true, 0xcea9e4b54d677009ULL, 32751},
                      LightDigest{SerpMarkup::UrlQ, false, true, 0xd8de46006cc65900ULL, 29376},
                      LightDigest{SerpMarkup::UrlQ, true, true, 0xd8de46006cc65900ULL, 29376}),
    [](const ::testing::TestParamInfo<LightDigest>& info) {
        return MarkupParamName(info.param.markup, info.param.extras) + (info.param.phone ? "Phone" : "Desktop");
    });

// The contents of every element written exactly as OPENING ... </TAG>, in order.
std::vector<std::string> Contents(const std::string& html, const std::string& opening, const std::string& closing)
{
    std::vector<std::string> contents;
    // Goes on from the end of the block just found. The opening is matched literally, so
    // "<script>" passes over a script element with attributes, such as one loaded from an address.
    for (auto at = html.find(opening); at != std::string::npos; at = html.find(opening, at))
    {
        const auto begin = at + opening.size();
        const auto end = html.find(closing, begin);
        if (end == std::string::npos)
            break;
        contents.push_back(html.substr(begin, end - begin));
        at = end;
    }
    return contents;
}

// What stands between <body> and </body> of a page.
std::string BodyOf(const std::string& html)
{
    // Seven is the length of the opening tag with its line break. An empty text stands for a page
    // without a body, and callers check for it, since an empty text would be found in any other
    // page.
    const auto begin = html.find("<body>\n");
    const auto end = html.rfind("</body>");
    return begin == std::string::npos || end == std::string::npos ? "" : html.substr(begin + 7, end - begin - 7);
}

std::string Base64Decode(const std::string& text)
{
    static const std::string ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    std::uint32_t group = 0;
    int bits = 0;
    for (char c : text)
    {
        if (c == '=')
            break;
        const auto value = ALPHABET.find(c);
        if (value == std::string::npos)
            return "<not base64>";
        // Collects six bits per character and gives out eight whenever it has them, at most one
        // byte per step. "iV" is 34 and 21: together 2197, which shifted right by the four spare
        // bits is 137, or 0x89, the first byte of a PNG. Bits already used are pushed out at the
        // top and masked away below.
        group = (group << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            bytes += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    return bytes;
}

// Eight bytes without a zero among them, so it can be passed as a C string. The escape \x89 ends
// by itself, as the P behind it is no hex digit.
const char* const PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";

using HeavyParam = std::tuple<SerpMarkup, bool, bool>; // markup, extras, phone

// Runs a light and a heavy engine from the same table, so that a page can be held against its own
// light version.
class HeavyPageTest : public ::testing::TestWithParam<HeavyParam>
{
protected:
    // Both have to run; if either fails to start, the test body is skipped.
    void SetUp() override
    {
        ASSERT_TRUE(m_light.Start());
        ASSERT_TRUE(m_heavy.Start());
    }

    Answer Page(const CSearchEngine& engine, const std::string& target) const
    {
        return m_phone ? GetAs(engine, target, IPHONE) : Get(engine, target);
    }

    const SerpMarkup m_markup = std::get<0>(GetParam());
    const bool m_phone = std::get<2>(GetParam());
    CSearchEngine m_light{MarkupTable(m_markup, std::get<1>(GetParam()))};
    // Declared after the members whose values it uses, like the light engine before it.
    CSearchEngine m_heavy{HeavyTable(m_markup, std::get<1>(GetParam()))};
};

// A heavy page weighs what a real one does and holds the light page's
// results and links as they are, parsed before most of its scripts.
TEST_P(HeavyPageTest, HoldsTheLightPageEarlyInAboutOneMegabyte)
{
    for (const char* target : {"/search?q=red+shoes&start=20", "/search?q=eight&start=10", "/search?q=noresults"})
    {
        SCOPED_TRACE(target);
        const Answer light = Page(m_light, target);
        const Answer heavy = Page(m_heavy, target);
        ASSERT_EQ(light.status, 200);
        ASSERT_EQ(heavy.status, 200);
        ExpectHtmlPage(heavy);
        // Lower and upper bound around the 1.2 MB the engine aims at: the page must stay heavy
        // without growing unnoticed.
        EXPECT_GE(heavy.body.size(), 1000000u);
        EXPECT_LE(heavy.body.size(), 1500000u);

        const std::string lightBody = BodyOf(light.body);
        ASSERT_FALSE(lightBody.empty());
        // Finds the whole body in one piece. This also works for the Goto markup, since its tokens
        // depend on address, page and position and not on the engine that wrote them.
        const auto bodyAt = heavy.body.find(lightBody);
        ASSERT_NE(bodyAt, std::string::npos) << "the light page's body, byte for byte";

        const Dom lightDom(light.body);
        const Dom heavyDom(heavy.body);
        ASSERT_TRUE(heavyDom.WellFormed());
        const auto hrefs = [](const Dom& dom, const std::vector<int>& links) {
            std::vector<std::string> values;
            for (int link : links)
                values.push_back(dom.Attribute(link, "href"));
            return values;
        };
        // The two devices title their results differently, so each needs its own reader. The lists
        // are compared as addresses, because the indexes differ between the two pages.
        const std::vector<std::string> organic =
            m_phone ? hrefs(lightDom, MobileLinksOf(lightDom).organic) : hrefs(lightDom, OrganicLinks(lightDom));
        EXPECT_EQ(m_phone ? hrefs(heavyDom, MobileLinksOf(heavyDom).organic) : hrefs(heavyDom, OrganicLinks(heavyDom)),
                  organic);
        // Makes sure that the comparison above is not one of two empty lists, save for the phone's
        // "noresults" page, which has no results.
        EXPECT_EQ(organic.empty(), m_phone && std::string(target) == "/search?q=noresults");
        EXPECT_EQ(LinksOf(heavy.body).pages, LinksOf(light.body).pages);

        // Most of the scripts come after the results and page links.
        std::size_t scriptBytes = 0;
        std::size_t laterBytes = 0;
        // Adds up the inline scripts and, apart from them, those that start behind the light body.
        // The lengths include the opening tag, which is too little to matter.
        for (auto at = heavy.body.find("<script>"); at != std::string::npos; at = heavy.body.find("<script>", at + 1))
        {
            const std::size_t length = heavy.body.find("</script>", at) - at;
            scriptBytes += length;
            laterBytes += at > bodyAt + lightBody.size() ? length : 0;
        }
        EXPECT_GT(scriptBytes, 400000u);
        // More than half has to come later, so a browser has the results parsed before the bulk of
        // the scripts runs.
        EXPECT_GT(laterBytes, scriptBytes / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(serp, HeavyPageTest,
                         ::testing::Combine(::testing::Values(SerpMarkup::Plain, SerpMarkup::Goto, SerpMarkup::UrlQ),
                                            ::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<HeavyParam>& info) {
                             return MarkupParamName(std::get<0>(info.param), std::get<1>(info.param)) +
                                    (std::get<2>(info.param) ? "Phone" : "Desktop");
                         });

class HeavyEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_engine.Start()); }

    // Goto with extras, the fullest of the pages, stands for all markups in the tests below.
    CSearchEngine m_engine{HeavyTable(SerpMarkup::Goto, true)};
};

using serpHeavy = HeavyEngineTest;

// The same request, the same bytes; other pages share the large scripts and
// styles, as a site's pages do.
TEST_F(serpHeavy, SameRequestSameBytesAndSharedScriptsAndStyles)
{
    const std::string target = "/search?q=red+shoes&start=20";
    const Answer first = Get(m_engine, target);
    ASSERT_EQ(first.status, 200);
    // Compared inside EXPECT_TRUE and not with EXPECT_EQ, which would print two pages of over a
    // megabyte when they differ. The same goes for the comparisons further down.
    EXPECT_TRUE(Get(m_engine, target).body == first.body);

    // Collects the blocks that pages have in common. The script with hvConfig is left out, because
    // it holds the values of its own page.
    const auto shared = [](const std::string& html) {
        std::vector<std::string> blocks = Contents(html, "<style>", "</style>");
        for (const std::string& script : Contents(html, "<script>", "</script>"))
            if (script.rfind("var hvConfig", 0) != 0)
                blocks.push_back(script);
        return blocks;
    };
    const std::vector<std::string> blocks = shared(first.body);
    EXPECT_EQ(blocks.size(), 7u) << "three styles, four scripts";
    // Another query and market, and a phone: pages that differ in as much as possible and still
    // have to carry the same blocks.
    for (const Answer& other : {Get(m_engine, "/search?q=shoes&start=40&hl=de"),
                                GetAs(m_engine, "/search?q=brot&start=10", IPHONE)})
    {
        ASSERT_EQ(other.status, 200);
        EXPECT_TRUE(other.body != first.body);
        EXPECT_TRUE(shared(other.body) == blocks);
    }
}

// Thousands of style rules, 40 to 80 images of a few KB as data URIs (some
// as CSS backgrounds), the ping, and subresources on loopback hosts only.
TEST_F(serpHeavy, PageCarriesWhatARealOneDoesOnLoopbackHostsOnly)
{
    const std::string target = "/search?q=red+shoes&start=20";
    const Answer page = Get(m_engine, target);
    ASSERT_EQ(page.status, 200);
    // Counts opening braces as a measure of the rules; an @font-face adds one as well, which does
    // not matter for a lower bound.
    std::size_t rules = 0;
    for (const std::string& style : Contents(page.body, "<style>", "</style>"))
        rules += static_cast<std::size_t>(std::count(style.begin(), style.end(), '{'));
    EXPECT_GE(rules, 2000u);

    // Images in elements end at a quote and those in the styles at a bracket, so they are
    // collected in two passes and then checked together.
    const std::vector<std::string> elements = Contents(page.body, "src=\"data:image/", "\"");
    const std::vector<std::string> backgrounds = Contents(page.body, "url(data:image/", ")");
    EXPECT_GE(backgrounds.size(), 10u);
    EXPECT_GE(elements.size() + backgrounds.size(), 40u);
    EXPECT_LE(elements.size() + backgrounds.size(), 80u);
    std::vector<std::string> images = elements;
    images.insert(images.end(), backgrounds.begin(), backgrounds.end());
    for (const std::string& image : images)
    {
        const auto comma = image.find(";base64,");
        ASSERT_NE(comma, std::string::npos) << image.substr(0, 40);
        const std::string type = image.substr(0, comma);
        // Eight is the length of ";base64,". Decoding the data and looking at the first bytes
        // proves that the type named in front is true.
        const std::string bytes = Base64Decode(image.substr(comma + 8));
        EXPECT_TRUE((type == "png" && bytes.rfind(PNG_SIGNATURE, 0) == 0) ||
                    (type == "gif" && bytes.rfind("GIF89a", 0) == 0))
            << type;
        EXPECT_GE(bytes.size(), 1000u);
        EXPECT_LE(bytes.size(), 8000u);
    }

    std::string scripts;
    for (const std::string& script : Contents(page.body, "<script>", "</script>"))
        scripts += script;
    EXPECT_NE(scripts.find("navigator.sendBeacon('/gen_204?"), std::string::npos);
    const Dom dom(page.body);
    ASSERT_TRUE(dom.WellFormed());
    const std::vector<int> pinging = dom.Find([&dom](int i) {
        return dom[i].tag == "a" && dom.Attribute(i, "ping").rfind("/gen_204?", 0) == 0;
    });
    ASSERT_EQ(pinging.size(), 1u);
    // The link with the ping must not lie among the results, where it could be mistaken for one.
    EXPECT_FALSE(dom.IsWithin(pinging[0], dom.Id("search")));

    // Around the light page's body every address names a loopback host: this
    // engine seen as localhost, and another port of 127.0.0.1.
    CSearchEngine light(MarkupTable(SerpMarkup::Goto, true));
    ASSERT_TRUE(light.Start());
    const std::string lightBody = BodyOf(Get(light, target).body);
    const auto bodyAt = page.body.find(lightBody);
    ASSERT_NE(bodyAt, std::string::npos);
    std::set<std::string> hosts;
    // The part before the light body and the part behind it, each searched for both schemes.
    for (const std::string& part : {page.body.substr(0, bodyAt), page.body.substr(bodyAt + lightBody.size())})
        for (const std::string scheme : {"http://", "https://"})
            for (auto at = part.find(scheme); at != std::string::npos; at = part.find(scheme, at + 1))
            {
                const auto begin = at + scheme.size();
                hosts.insert(part.substr(begin, part.find_first_of("/?\"", begin) - begin));
            }
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts.count("localhost:" + std::to_string(m_engine.Port())), 1u);
    // The set is sorted, and '1' comes before 'l', so its first entry is the address with
    // 127.0.0.1. Its port has to differ from the engine's, or it would not refuse.
    const std::string refused = *hosts.begin();
    EXPECT_EQ(refused.rfind("127.0.0.1:", 0), 0u) << refused;
    EXPECT_NE(refused, m_engine.HostPort());
}

// Status, type and bytes of an asset as the engine sends them.
struct AssetAnswer
{
    int status = 0;
    std::string contentType;
    std::string cacheControl;
    std::string body;
};

// Uses httplib and no browser headers, so the body comes back as the asset's own bytes. Defaults
// stay in place when the request fails.
AssetAnswer FetchAsset(const CSearchEngine& engine, const std::string& target)
{
    const auto client = ClientOf(engine.Port());
    client->set_read_timeout(30s);
    AssetAnswer answer;
    if (auto result = client->Get(target))
        answer = {result->status, result->get_header_value("Content-Type"), result->get_header_value("Cache-Control"),
                  result->body};
    return answer;
}

// Every asset a page names on the search host answers, with the same bytes
// each time, the slow ones no sooner than they say; the pings are taken.
TEST_F(serpHeavy, AssetsOfThePageAnswer)
{
    const Answer page = Get(m_engine, "/search?q=red+shoes&start=20");
    ASSERT_EQ(page.status, 200);
    // A set, so an asset named more than once on the page is fetched as one.
    std::set<std::string> assets;
    // Addresses in an attribute are escaped and have to be turned back first; those in a style are
    // not, so the next loop takes them as they stand.
    for (const std::string& src : Contents(page.body, "src=\"/heavy/asset?", "\""))
        assets.insert("/heavy/asset?" + HtmlUnescape(src));
    for (const std::string& url : Contents(page.body, "url(/heavy/asset?", ")"))
        assets.insert("/heavy/asset?" + url);
    // The logo, three thumbnails, a script and a font.
    ASSERT_EQ(assets.size(), 6u);
    std::set<std::string> types;
    int delayed = 0;
    for (const std::string& asset : assets)
    {
        SCOPED_TRACE(asset);
        // Taken right before the request, so that the time includes the delay the address asks
        // for.
        const auto start = std::chrono::steady_clock::now();
        const AssetAnswer answer = FetchAsset(m_engine, asset);
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_EQ(answer.status, 200);
        ASSERT_FALSE(answer.body.empty());
        types.insert(answer.contentType);
        if (answer.contentType == "image/png")
        {
            EXPECT_EQ(answer.body.rfind(PNG_SIGNATURE, 0), 0u);
        }
        // Thumbnails must not be kept by the browser, so that they are loaded anew with each page;
        // the other assets may be kept for a day, which is 86400 seconds.
        const bool thumbnail = asset.find("n=thumb-") != std::string::npos;
        EXPECT_EQ(answer.cacheControl, thumbnail ? "no-store" : "public, max-age=86400");
        const auto ms = asset.find("&ms=");
        if (ms != std::string::npos)
        {
            ++delayed;
            // Four is the length of "&ms=". Only a lower bound is checked, since a busy machine
            // may take longer.
            EXPECT_GE(took, std::chrono::milliseconds(std::stoi(asset.substr(ms + 4))));
        }
        EXPECT_TRUE(FetchAsset(m_engine, asset).body == answer.body) << "the same bytes again";
    }
    EXPECT_EQ(types, (std::set<std::string>{"image/png", "text/javascript", "font/woff2"}));
    // Guards the branch above: without it, a page that asked for no delay at all would pass.
    EXPECT_EQ(delayed, 2) << "a thumbnail and the script";
    // An unknown name, none, one with an encoded slash and one in the wrong case: names are
    // matched exactly.
    for (const char* unknown : {"/heavy/asset?n=nothing", "/heavy/asset?n=", "/heavy/asset?n=..%2Flogo",
                                "/heavy/asset?n=Logo"})
        EXPECT_EQ(FetchAsset(m_engine, unknown).status, 404) << unknown;

    EXPECT_EQ(Get(m_engine, "/gen_204?atyp=i&ct=adv").status, 204);
    // What navigator.sendBeacon sends: a POST with a short text. The engine has to take the body
    // and still answer without a page.
    const Answer beacon = Exchange(m_engine, RequestHead(m_engine, "POST", "/gen_204?atyp=i&ct=load", "") +
                                                 "Content-Type: text/plain;charset=UTF-8\r\nContent-Length: 4\r\n\r\nload");
    EXPECT_EQ(beacon.status, 204);
    EXPECT_EQ(m_engine.RequestCount("/gen_204"), 2);
}

// The failing hosts of a heavy page: localhost answers late with an error,
// the other port of 127.0.0.1 refuses.
TEST_F(serpHeavy, FailingHostsFail)
{
    const Answer page = Get(m_engine, "/search?q=shoes");
    ASSERT_EQ(page.status, 200);
    // The page's hvConfig script names the port. Reading it from there checks the very address the
    // page's own scripts will ask.
    const std::vector<std::string> config = Contents(page.body, "\"refused\": \"http://127.0.0.1:", "/");
    ASSERT_EQ(config.size(), 1u);
    const int refusedPort = std::stoi(config[0]);
    ASSERT_NE(refusedPort, m_engine.Port());
    // Connects by hand, since the reason for the failure matters here and Exchange does not report
    // it.
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(refusedPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int connected = ::connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // Saved at once, because the close that follows may overwrite errno.
    const int error = errno;
    ::close(sock);
    EXPECT_EQ(connected, -1);
    EXPECT_EQ(error, ECONNREFUSED);

    // Asks for the engine's own address seen as localhost, then keeps what follows as a target
    // that can be requested directly.
    const std::vector<std::string> slow = Contents(page.body, "\"slow\": \"" + m_engine.OtherOriginUrl(""), "\"");
    ASSERT_EQ(slow.size(), 1u);
    EXPECT_EQ(slow[0].rfind("/heavy/slow?", 0), 0u) << slow[0];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Get(m_engine, slow[0]).status, 504);
    // The error comes late on purpose, so a browser has the request pending for at least this
    // long.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2s);
}

// --- Ports ----------------------------------------------------------------

TEST_F(serp, PortInUseCannotBeTaken)
{
    CSearchEngine other;
    // The port is held by the fixture's engine. A failed start has to leave the other engine as if
    // it had not been started, with port 0.
    EXPECT_FALSE(other.Start(m_engine.Port()));
    EXPECT_EQ(other.Port(), 0);
    // A second start of a running engine is refused as well, whatever the port.
    EXPECT_FALSE(m_engine.Start()) << "already running";
}

TEST_F(serp, TwoEnginesGetTwoFreePorts)
{
    CSearchEngine other;
    ASSERT_TRUE(other.Start());
    // Both asked for port 0. Each then serves its own page, so neither has taken over the other's
    // connections.
    EXPECT_NE(other.Port(), m_engine.Port());
    EXPECT_EQ(Fetch(other, "/plain").status, 200);
    EXPECT_EQ(Fetch(m_engine, "/plain").status, 200);
}

TEST_F(serp, AddressesNameTheBoundPort)
{
    // Read after the start in SetUp; a stopped engine would report 0, and the addresses would be
    // of no use.
    const std::string port = std::to_string(m_engine.Port());
    EXPECT_GT(m_engine.Port(), 0);
    EXPECT_EQ(m_engine.HostPort(), "127.0.0.1:" + port);
    EXPECT_EQ(m_engine.Url("/search?q=x"), "http://127.0.0.1:" + port + "/search?q=x");
    EXPECT_EQ(m_engine.OtherOriginUrl("/frames"), "http://localhost:" + port + "/frames");
}
} // namespace
