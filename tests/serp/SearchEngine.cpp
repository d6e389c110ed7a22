#include "SearchEngine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include "HeavyPage.h"
#include "UrlText.h"

namespace
{
using namespace std::chrono_literals;

const char* const LOOPBACK = "127.0.0.1";
const char* const HTML = "text/html; charset=utf-8";
constexpr int RESULTS_PER_PAGE = 10;
constexpr int PAGE_LINKS = 10; // page numbers shown at the foot, as Google does
constexpr auto SLOW_DELAY = 2s;
// The longest delay a heavy page's asset may ask for.
constexpr long MAX_ASSET_DELAY_MS = 2000;
// Ten browsers at once, each with a few connections, some of them held by
// hanging pages: more workers than httplib's default of eight.
constexpr std::size_t WORKERS = 32;
constexpr time_t KEEP_ALIVE_SECONDS = 2;

const char* const CONSENT_COOKIE = "TREVANO_CONSENT=YES";
// About 13 months, as real front ends keep consent: the browser must store
// the cookie on disk, not drop it with the session.
const char* const CONSENT_SET_COOKIE = "TREVANO_CONSENT=YES; Max-Age=34128000; Path=/";
// Where a form continues when its continue value is not a local target.
const char* const CONTINUE_FALLBACK = "/search?q=";
// Covers the whole window, so that a click anywhere in it presses the button.
const char* const WHOLE_WINDOW_BUTTON = "position:fixed;left:0;top:0;width:100%;height:100%;margin:0;border:0;"
                                        "font-size:32px;cursor:pointer;background:#1a73e8;color:#fff";

// Text and attribute values: only what HTML needs, so that a cite shows a host
// such as "bäcker.example" and an apostrophe as they are.
std::string HtmlEscape(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// How queries compare: words joined by one blank, ASCII letters in lower
// case (the program joins typed words by one blank; Google ignores case).
std::string QueryKey(const std::string& query)
{
    std::string key;
    bool blank = false;
    for (char c : query)
    {
        if (IsBlank(c))
        {
            blank = true;
            continue;
        }
        if (blank && !key.empty())
            key += ' ';
        blank = false;
        key += c;
    }
    return ToLower(key);
}

// Query words for a link: blanks become '+', every byte outside
// A-Z a-z 0-9 - . _ ~ becomes %XX, as in the program's own addresses.
std::string QueryEncode(const std::string& text)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text)
    {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~')
        {
            encoded += static_cast<char>(c);
        }
        else if (c == ' ')
        {
            encoded += '+';
        }
        else
        {
            encoded += '%';
            encoded += HEX[c >> 4];
            encoded += HEX[c & 0x0F];
        }
    }
    return encoded;
}

// A continue value leads back only to this server: a path, not "//host" or
// "/\host" (which browsers read as "//host"), nothing that could break
// the Location header.
std::string LocalTarget(const std::string& target)
{
    const bool local = target.size() >= 1 && target[0] == '/' &&
                       (target.size() == 1 || (target[1] != '/' && target[1] != '\\')) &&
                       std::none_of(target.begin(), target.end(), [](char c) {
                           return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
                       });
    return local ? target : CONTINUE_FALLBACK;
}

// Whether one of the request's cookies is exactly the consent cookie.
bool HasConsentCookie(const httplib::Request& request)
{
    const auto headers = request.headers.equal_range("Cookie");
    for (auto header = headers.first; header != headers.second; ++header)
    {
        const std::string& line = header->second;
        std::string::size_type begin = 0;
        while (begin <= line.size())
        {
            std::string::size_type end = line.find(';', begin);
            if (end == std::string::npos)
                end = line.size();
            std::string::size_type first = begin;
            std::string::size_type last = end;
            while (first < last && IsBlank(line[first]))
                ++first;
            while (last > first && IsBlank(line[last - 1]))
                --last;
            if (line.compare(first, last - first, CONSENT_COOKIE) == 0)
                return true;
            begin = end + 1;
        }
    }
    return false;
}

// "http://www.MyShop.example:8080/x" -> "myshop.example"
std::string DomainOf(const std::string& url)
{
    std::string::size_type begin = url.find("://");
    begin = begin == std::string::npos ? 0 : begin + 3;
    const std::string::size_type end = url.find_first_of(":/?#", begin);
    std::string host = ToLower(url.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    if (host.compare(0, 4, "www.") == 0)
        host.erase(0, 4);
    return host;
}

// A phone's page lays itself out to the screen's width.
std::string Document(const std::string& title, const std::string& body, bool phone = false)
{
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">" +
           std::string(phone ? "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">" : "") +
           "<title>" + HtmlEscape(title) + "</title></head>\n<body>\n" + body + "</body></html>\n";
}

std::string ToUpper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Whom a result page is for (see SearchEngine.h).
struct Audience
{
    std::string market; // "DE", "US", "AT"...
    bool mobile = false;
    bool german = false; // hl=de: the engine's own texts in German
    // "&hl=..&gl=..&lr=.." of those the request has, for the page links.
    std::string marketParameters;
};

Audience AudienceOf(const httplib::Request& request)
{
    Audience audience;
    const std::string gl = request.get_param_value("gl");
    const std::string hl = ToLower(request.get_param_value("hl"));
    if (!gl.empty())
        audience.market = ToUpper(gl);
    else
        audience.market = hl.empty() || hl == "en" ? "US" : ToUpper(hl);
    const std::string agent = request.get_header_value("User-Agent");
    for (const char* word : {"iPhone", "Android", "Mobile"})
        audience.mobile = audience.mobile || agent.find(word) != std::string::npos;
    audience.german = hl == "de";
    for (const char* name : {"hl", "gl", "lr"})
        if (request.has_param(name))
            audience.marketParameters += std::string("&") + name + "=" + QueryEncode(request.get_param_value(name));
    return audience;
}

std::string Link(const std::string& href, const std::string& text)
{
    return "<a href=\"" + HtmlEscape(href) + "\">" + HtmlEscape(text) + "</a>";
}

// "http://www.MyShop.example:8080/a/b?c" -> "http://www.MyShop.example:8080",
// as written; "" without "://".
std::string SchemeHost(const std::string& url)
{
    const std::string::size_type scheme = url.find("://");
    if (scheme == std::string::npos)
        return "";
    const std::string::size_type end = url.find_first_of("/?#", scheme + 3);
    return url.substr(0, end);
}

// "http://host/a//b/?c#d" -> {"a", "b"}
std::vector<std::string> PathSegments(const std::string& url)
{
    std::vector<std::string> segments;
    const std::string::size_type scheme = url.find("://");
    const std::string::size_type pathStart = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (pathStart == std::string::npos)
        return segments;
    const std::string::size_type pathEnd = url.find_first_of("?#", pathStart);
    const std::string path =
        url.substr(pathStart, pathEnd == std::string::npos ? std::string::npos : pathEnd - pathStart);
    std::string::size_type begin = 0;
    while (begin < path.size())
    {
        std::string::size_type end = path.find('/', begin);
        if (end == std::string::npos)
            end = path.size();
        if (end > begin)
            segments.push_back(path.substr(begin, end - begin));
        begin = end + 1;
    }
    return segments;
}

std::string Hex(std::uint64_t value, int digits)
{
    static const char HEX[] = "0123456789abcdef";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = HEX[value & 0x0F];
    return text;
}

// An opaque token for a result: hex only, so it can hold no host name.
std::string GotoToken(const std::string& url, int page, int position)
{
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a
    for (unsigned char c : url)
    {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return "CAES" + Hex(hash, 16) + Hex(static_cast<std::uint64_t>(page), 6) +
           Hex(static_cast<std::uint64_t>(position), 2);
}

// A destination fit for a Location header: bytes outside printable ASCII
// become %XX (a Unicode host travels as its percent-encoded UTF-8).
std::string LocationEncode(const std::string& url)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : url)
    {
        if (c > 0x20 && c < 0x7F)
            encoded += static_cast<char>(c);
        else
        {
            encoded += '%';
            encoded += HEX[c >> 4];
            encoded += HEX[c & 0x0F];
        }
    }
    return encoded;
}

bool IsHttpUrl(const std::string& url)
{
    const std::string lower = ToLower(url.substr(0, 8));
    return lower.compare(0, 7, "http://") == 0 || lower.compare(0, 8, "https://") == 0;
}

// A page that stands between a search and its results. Its text lies above
// the button but lets clicks through to it.
std::string Interstitial(const std::string& title, const std::string& text, const std::string& formOpening,
                         const std::string& continueTarget, const std::string& buttonId,
                         const std::string& buttonText)
{
    return Document(title, "<div style=\"position:relative;z-index:1;pointer-events:none;color:#fff\"><h1>" +
                               HtmlEscape(title) + "</h1>\n<p>" + HtmlEscape(text) + "</p></div>\n" + formOpening +
                               "\n<input type=\"hidden\" name=\"continue\" value=\"" +
                               HtmlEscape(continueTarget) + "\">\n<button id=\"" + buttonId +
                               "\" type=\"submit\" style=\"" + WHOLE_WINDOW_BUTTON + "\">" +
                               HtmlEscape(buttonText) + "</button>\n</form>\n");
}

// Calls act(fd, own) for every accepted connection of our port on
// 127.0.0.1: fd is its number in the descriptor table, own a copy of our
// own, closed after act. The number may be closed and reused by the time we
// act; the socket behind our copy stays the same. act returns false to stop.
template <class Act> void ForEachConnection(int port, Act act)
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr)
        return;
    const int dirFd = ::dirfd(dir);
    bool more = true;
    while (const dirent* entry = more ? ::readdir(dir) : nullptr)
    {
        int fd = 0;
        const char* digit = entry->d_name;
        if (*digit == '\0')
            continue;
        for (; *digit >= '0' && *digit <= '9'; ++digit)
            fd = fd * 10 + (*digit - '0');
        if (*digit != '\0' || fd == dirFd)
            continue;

        char target[64];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        target[length] = '\0';
        if (std::strncmp(target, "socket:", 7) != 0)
            continue;

        const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (own < 0)
            continue;
        sockaddr_storage address{};
        socklen_t addressLength = sizeof address;
        int listening = 1;
        socklen_t listeningLength = sizeof listening;
        if (::getsockname(own, reinterpret_cast<sockaddr*>(&address), &addressLength) == 0 &&
            address.ss_family == AF_INET &&
            ::getsockopt(own, SOL_SOCKET, SO_ACCEPTCONN, &listening, &listeningLength) == 0 && listening == 0)
        {
            const auto* inet = reinterpret_cast<const sockaddr_in*>(&address);
            if (ntohs(inet->sin_port) == port && inet->sin_addr.s_addr == htonl(INADDR_LOOPBACK))
                more = act(fd, own);
        }
        ::close(own);
    }
    ::closedir(dir);
}

// httplib lets an idle keep-alive connection wait for its next request until
// the keep-alive time-out, and its stop() waits for every connection. To end
// at once, every accepted connection of our port is shut down; httplib then
// sees the end of the stream and closes it itself.
void ShutDownConnections(int port)
{
    ForEachConnection(port, [](int, int own) {
        ::shutdown(own, SHUT_RDWR);
        return true;
    });
}

// Cuts the connection from 127.0.0.1:peerPort without an answer; called by
// the worker that serves it. httplib offers no way to drop a request, and
// shutting the socket down would let its answer raise SIGPIPE. So httplib's
// descriptor becomes /dev/null (its answer and its close go nowhere) and the
// socket is closed here with SO_LINGER 0: the client gets a TCP reset.
bool ResetConnection(int port, int peerPort)
{
    bool reset = false;
    ForEachConnection(port, [peerPort, &reset](int fd, int own) {
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        if (::getpeername(own, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 || peer.ss_family != AF_INET ||
            ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port) != peerPort)
            return true;
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null < 0)
            return false;
        const linger now{1, 0};
        ::setsockopt(own, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        // Atomic: fd never stands for nothing, so no other thread's new
        // descriptor can take its number.
        reset = ::dup3(null, fd, O_CLOEXEC) == fd;
        ::close(null);
        return false; // own, the socket's last descriptor, is closed next
    });
    return reset;
}
} // namespace

struct CSearchEngine::Impl
{
    explicit Impl(SerpTable serpTable) : table(std::move(serpTable))
    {
        for (const SerpHit& hit : table.hits)
        {
            if (hit.page < 1 || hit.position < 1 || hit.position > RESULTS_PER_PAGE)
                continue;
            // In table order: the first that stands on a request's page wins.
            hits[std::make_tuple(QueryKey(hit.query), hit.page, hit.position)].push_back(
                {hit.url, ToUpper(hit.market), ToLower(hit.device)});
            const std::string domain = DomainOf(hit.url);
            if (!domain.empty())
                domains.push_back(domain);
        }
        for (const SerpPageSize& size : table.pageSizes)
            if (size.page >= 1 && size.count >= 1 && size.count <= RESULTS_PER_PAGE)
                pageSizes.emplace(std::make_pair(QueryKey(size.query), size.page), size.count);
        for (const SerpFailure& failure : table.failures)
            if (failure.page >= 1 && (failure.times > 0 || failure.times == -1))
                failures.emplace(std::make_pair(QueryKey(failure.query), failure.page), failure);
    }

    using PageKey = std::pair<std::string, int>; // query key, page

    // A table hit as pages choose it.
    struct Placed
    {
        std::string url;
        std::string market; // upper case; empty: every market
        std::string device; // lower case; empty: both
    };

    const SerpTable table;
    std::map<std::tuple<std::string, int, int>, std::vector<Placed>> hits;
    std::vector<std::string> domains; // of the table's hits
    std::map<PageKey, int> pageSizes;
    std::map<PageKey, SerpFailure> failures;

    std::mutex failureMutex;
    std::map<PageKey, int> failureCounts; // requests of a failing page so far

    mutable std::mutex gotoMutex;
    std::map<std::string, std::string> gotoTargets; // token -> destination, of pages shown

    std::mutex lifeMutex; // one Start() or Stop() at a time
    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    std::atomic<int> port{0};
    // Heavy pages: a port of 127.0.0.1 bound but never listening, so that
    // connections to it are refused and no other server can take it.
    int refusedSocket = -1;
    std::atomic<int> refusedPort{0};
    std::atomic<bool> consentRequired{false};
    // Written under logMutex, so that a search's way and its record agree.
    std::atomic<bool> blocked{false};
    // Searches still answered before the block comes; -1: none coming.
    // Guarded by logMutex.
    int searchesBeforeBlock = -1;

    // Guards stopping and listenEnded; the condition wakes hanging and slow
    // answers and Stop().
    std::mutex stopMutex;
    std::condition_variable stopCondition;
    bool stopping = false;
    bool listenEnded = false;

    mutable std::mutex logMutex;
    std::map<std::string, int> requestCounts;
    std::vector<std::string> searchRequests;
    std::vector<CSerpRequest> searchHeaders;

    std::string Origin(const char* host) const { return std::string("http://") + host + ":" + std::to_string(port); }

    // Waits until Stop() or the time-out; true when stopping.
    template <class Rep, class Period> bool WaitForStop(std::chrono::duration<Rep, Period> timeout)
    {
        std::unique_lock<std::mutex> lock(stopMutex);
        return stopCondition.wait_for(lock, timeout, [this] { return stopping; });
    }

    // A free port of 127.0.0.1 that refuses connections while the engine runs.
    bool BindRefusedPort()
    {
        const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (sock < 0 || ::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        {
            if (sock >= 0)
                ::close(sock);
            return false;
        }
        refusedSocket = sock;
        refusedPort = ntohs(address.sin_port);
        return true;
    }

    // A result on a host that holds none of the table's domains, so that
    // only table hits ever match.
    std::string Filler(int page, int position) const
    {
        const std::string number = std::to_string(page) + "-" + std::to_string(position);
        const std::string candidates[] = {"http://result-" + number + ".example/", "http://filler-" + number + ".test/",
                                          "http://r" + number + ".invalid/"};
        for (const std::string& url : candidates)
        {
            bool clean = true;
            for (const std::string& domain : domains)
                clean = clean && ToLower(url).find(domain) == std::string::npos;
            if (clean)
                return url;
        }
        return candidates[2];
    }

    bool IsClean(const std::string& url) const
    {
        const std::string lower = ToLower(url);
        return std::none_of(domains.begin(), domains.end(),
                            [&lower](const std::string& domain) { return lower.find(domain) != std::string::npos; });
    }

    // A host for the extras around the results, "STEM.example" unless that
    // holds a table domain.
    std::string CleanHost(const std::string& stem) const
    {
        for (const char* tld : {".example", ".test"})
            if (IsClean(stem + tld))
                return stem + tld;
        return stem + ".invalid";
    }

    // Organic results on the page: 10 unless the table says fewer.
    int PageSize(const std::string& key, int page) const
    {
        const auto size = pageSizes.find(std::make_pair(key, page));
        return size == pageSizes.end() ? RESULTS_PER_PAGE : size->second;
    }

    // Counts this request of a failing page; the failure it meets, if any.
    const SerpFailure* FailureFor(const std::string& key, int page)
    {
        const auto rule = failures.find(std::make_pair(key, page));
        if (rule == failures.end())
            return nullptr;
        std::lock_guard<std::mutex> lock(failureMutex);
        int& count = failureCounts[rule->first];
        if (count < INT_MAX)
            ++count;
        return rule->second.times == -1 || count <= rule->second.times ? &rule->second : nullptr;
    }

    // Counts the request and keeps a search; a search that may not be
    // answered yet is sent to the page in its way (true), decided in the
    // same step as it is kept, so that the order kept is the order met.
    bool Record(const httplib::Request& request, httplib::Response& response)
    {
        std::lock_guard<std::mutex> lock(logMutex);
        ++requestCounts[request.path];
        if (request.path != "/search")
            return false;
        // Other methods are not answered as searches (httplib sends HEAD
        // where GET goes).
        const char* page = nullptr;
        if (request.method == "GET" || request.method == "HEAD")
            page = PageInTheWay(request);
        searchRequests.push_back(request.target);
        searchHeaders.push_back({request.target, request.get_header_value("User-Agent"),
                                 request.get_header_value("Accept-Language"), page != nullptr});
        if (page == nullptr)
            return false;
        response.set_redirect(std::string(page) + "?continue=" + QueryEncode(request.target), 302);
        return true;
    }

    // Consent first; only searches past it bring a coming block nearer.
    // Called with logMutex held.
    const char* PageInTheWay(const httplib::Request& request)
    {
        if (consentRequired && !HasConsentCookie(request))
            return "/consent";
        if (!blocked && searchesBeforeBlock >= 0)
        {
            if (searchesBeforeBlock == 0)
            {
                blocked = true;
                searchesBeforeBlock = -1;
            }
            else
                --searchesBeforeBlock;
        }
        return blocked ? "/sorry/index" : nullptr;
    }

    static void Consent(const httplib::Request& request, httplib::Response& response)
    {
        response.set_content(
            Interstitial("Before you continue",
                         "We use cookies to deliver our services. Accept all to go on to the results.",
                         "<form method=\"post\" action=\"/consent/save\">", request.get_param_value("continue"),
                         "accept", "Accept all"),
            HTML);
    }

    static void SaveConsent(const httplib::Request& request, httplib::Response& response)
    {
        response.set_header("Set-Cookie", CONSENT_SET_COOKIE);
        response.set_redirect(LocalTarget(request.get_param_value("continue")), 303);
    }

    static void Sorry(const httplib::Request& request, httplib::Response& response)
    {
        response.set_content(
            Interstitial("Unusual traffic", "Our systems have detected unusual traffic from your computer network.",
                         "<form id=\"captcha-form\" method=\"post\" action=\"/sorry/index\">",
                         request.get_param_value("continue"), "solve", "I am not a robot"),
            HTML);
    }

    void Solve(const httplib::Request& request, httplib::Response& response)
    {
        {
            std::lock_guard<std::mutex> lock(logMutex);
            blocked = false;
        }
        response.set_redirect(LocalTarget(request.get_param_value("continue")), 303);
    }

    // One organic result as the page shows it.
    struct Organic
    {
        std::string url;   // the destination
        std::string href;  // Plain markup: the link as written (the "redirect" word's /url link)
        bool viaUrlQ;      // written as a /url?q= link in every markup
        std::string title;
        bool hit;          // a table hit
    };

    // The table hit at a place of the audience's page; null when none.
    const Placed* HitAt(const std::string& key, int page, int position, const Audience& audience) const
    {
        const auto place = hits.find(std::make_tuple(key, page, position));
        if (place == hits.end())
            return nullptr;
        const std::string device = audience.mobile ? "mobile" : "desktop";
        for (const Placed& hit : place->second)
            if ((hit.market.empty() || hit.market == audience.market) && (hit.device.empty() || hit.device == device))
                return &hit;
        return nullptr;
    }

    std::vector<Organic> OrganicResults(const std::string& key, int page, const Audience& audience) const
    {
        std::vector<Organic> results;
        const int count = PageSize(key, page);
        for (int position = 1; position <= count; ++position)
        {
            const Placed* hit = HitAt(key, page, position, audience);
            if (key == "redirect" && page == 1 && position == 1)
            {
                // Google's own redirect link: the domain only in a parameter.
                const std::string url = "http://myshop.example/";
                results.push_back({url, "/url?q=" + QueryEncode(url) + "&sa=U", true, "myshop.example", false});
            }
            else if (hit != nullptr)
                results.push_back({hit->url, hit->url, false, DomainOf(hit->url), true});
            else
            {
                const std::string url = Filler(page, position);
                results.push_back({url, url, false,
                                   "Result " + std::to_string(position) + " on page " + std::to_string(page), false});
            }
        }
        return results;
    }

    void Search(const httplib::Request& request, httplib::Response& response)
    {
        const std::string query = request.get_param_value("q");
        const std::string key = QueryKey(query);
        const long start = std::strtol(request.get_param_value("start").c_str(), nullptr, 10);
        // Far-off pages all count as one page past any table.
        const int page = start > 0 ? static_cast<int>(std::min(start / RESULTS_PER_PAGE + 1, 1000000L)) : 1;
        const std::string title = query + " - Search";
        const Audience audience = AudienceOf(request);

        const SerpFailure* failure = FailureFor(key, page);
        const bool cutOff = failure != nullptr && failure->kind == SerpFailureKind::CutOff;
        if (failure != nullptr && !cutOff)
        {
            if (failure->kind == SerpFailureKind::Reset && ResetConnection(port, request.remote_port))
                return; // httplib's answer goes to /dev/null
            response.status = 500;
            const char* const text = "<h1>Server Error</h1>\n<p>The server could not answer. Try again later.</p>\n";
            response.set_content(Document("Server Error", text), HTML);
            return;
        }

        const std::string top = "<form action=\"/search\" method=\"get\"><input type=\"text\" name=\"q\" value=\"" +
                          HtmlEscape(query) + "\"><input type=\"submit\" value=\"Search\"></form>\n";
        if (key == "hang")
        {
            std::string begun = Document(title, top, audience.mobile);
            begun.erase(begun.rfind("</body>"));
            response.set_chunked_content_provider(HTML, [this, begun](size_t, httplib::DataSink& sink) {
                if (sink.write(begun.data(), begun.size()))
                    WaitForStop(table.hangLimit);
                // Never finished: the connection just ends.
                return false;
            });
            return;
        }
        if (key == "slow" && WaitForStop(SLOW_DELAY))
        {
            response.status = 503;
            return;
        }

        // The page as it comes, or cut off before its links to further pages.
        auto answer = [&response, cutOff](const std::string& html) {
            if (cutOff)
                CutOff(response, html);
            else
                response.set_content(html, HTML);
        };
        std::string body = top;
        if (page > table.totalPages)
        {
            body += "<p id=\"result-stats\">No results on page " + std::to_string(page) + ".</p>\n";
            answer(Document(title, body, audience.mobile));
            return;
        }
        if (audience.mobile)
        {
            answer(ResultPage(title, body + MobileResults(query, key, page, audience), true, query, key, page, audience));
            return;
        }

        body += "<p id=\"result-stats\">Page " + std::to_string(page) + "</p>\n";
        if (table.extras)
            body += TopAds();
        const bool plain = table.markup == SerpMarkup::Plain;
        body += plain ? "<div id=\"search\">\n" : "<div id=\"search\"><div id=\"rso\">\n";
        if (table.extras)
            body += Questions(query);
        const std::vector<Organic> results = OrganicResults(key, page, audience);
        const int count = static_cast<int>(results.size());
        // Result 3 stands indented in the block of result 2, as Google groups
        // a second result of a site with its first.
        const bool grouped = table.extras && count >= 3;
        std::string block;
        int blockStart = 1;
        for (int position = 1; position <= count; ++position)
        {
            const Organic& result = results[static_cast<std::size_t>(position - 1)];
            Dressing dressing;
            dressing.titleHtml = HtmlEscape(result.title);
            dressing.indented = grouped && position == 3;
            if (table.extras && position == 1)
            {
                dressing.titleHtml += " &amp; <b>more</b>\n  &quot;today&quot;";
                dressing.lead = FeaturedSnippet(query);
                dressing.sitelinks = Sitelinks(result.hit ? SchemeHost(result.url) : "", page);
            }
            block += plain ? PlainResult(result, dressing) : MarkedUpResult(result, query, page, position, dressing);
            if (grouped && position == 2)
                continue;
            body += plain ? block : "<div class=\"MjjYud\">" + block + "</div>\n";
            block.clear();
            if (table.extras)
                body += BetweenResults(blockStart, position, count, query);
            blockStart = position + 1;
        }
        body += plain ? "</div>\n" : "</div></div>\n";
        if (table.extras)
            body += BottomAds() + Panel();

        if (key != "noresults")
            body += Pagination(query, page, audience);
        answer(ResultPage(title, body, false, query, key, page, audience));
    }

    // Sends the start of a page, its results but none of its links to
    // further pages, as chunks, then ends the connection without the last
    // chunk: the page stays incomplete.
    static void CutOff(httplib::Response& response, const std::string& page)
    {
        std::size_t end = page.find("<table id=\"nav\">");
        if (end == std::string::npos)
            end = page.find("<div id=\"botstuff\">");
        if (end == std::string::npos)
            end = page.size() / 2;
        const std::string begun = page.substr(0, end);
        response.set_chunked_content_provider(HTML, [begun](size_t, httplib::DataSink& sink) {
            sink.write(begun.data(), begun.size());
            return false;
        });
    }

    // A page of results: light as Document() writes it, or heavy (see
    // SearchEngine.h) with the same body inside.
    std::string ResultPage(const std::string& title, const std::string& body, bool phone, const std::string& query,
                           const std::string& key, int page, const Audience& audience) const
    {
        if (!table.heavy)
            return Document(title, body, phone);
        const serp_heavy::CParts& parts = serp_heavy::Parts();
        // The page's own values, the same for the same request.
        const std::string ei = Hex(serp_heavy::Fnv1a(key + "\n" + std::to_string(page) + "\n" + audience.market +
                                                     (phone ? "\nmobile" : "\ndesktop")),
                                   16);
        const int delay = 300 + static_cast<int>(serp_heavy::Fnv1a(ei) % 501);
        const std::string refused = "http://" + std::string(LOOPBACK) + ":" + std::to_string(refusedPort) + "/heavy/gone";
        const std::string thumb = "/heavy/asset?n=thumb-" + ei + "-";
        auto image = [](const std::string& src, int width, int height) {
            return "<img src=\"" + HtmlEscape(src) + "\" alt=\"\" width=\"" + std::to_string(width) + "\" height=\"" +
                   std::to_string(height) + "\">";
        };
        return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">" +
               std::string(phone ? "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">" : "") +
               "<title>" + HtmlEscape(title) + "</title>\n" + parts.styles + "<script>var hvConfig = {\"ei\": \"" + ei +
               "\", \"refused\": \"" + refused + "?ei=" + ei + "\", \"slow\": \"" + Origin("localhost") +
               "/heavy/slow?ei=" + ei + "\"};</script>\n" + parts.headScript +
               "<script async src=\"/heavy/asset?n=script-main&amp;ms=600\"></script>\n</head>\n<body>\n"
               "<div id=\"heavy-top\" class=\"hv-top\">" +
               image("/heavy/asset?n=logo", 160, 64) + parts.topImages + "</div>\n" + body +
               "<div id=\"heavy-foot\" class=\"hv-foot\"><a class=\"hv-adv\" href=\"" +
               HtmlEscape("/advanced_search?q=" + QueryEncode(query)) + "\" ping=\"" +
               HtmlEscape("/gen_204?atyp=i&ct=adv&ei=" + ei) + "\">Advanced search</a>" +
               image(thumb + "1&ms=" + std::to_string(delay), 92, 92) + image(thumb + "2", 92, 92) +
               image(thumb + "3", 92, 92) + image(refused + ".gif?ei=" + ei, 1, 1) + parts.footImages +
               "<div id=\"heavy-stage\"></div></div>\n" + parts.lateScripts + "</body></html>\n";
    }

    // /heavy/asset?n=NAME[&ms=D]: what heavy pages load from this host.
    void HeavyAsset(const httplib::Request& request, httplib::Response& response)
    {
        std::string body;
        std::string type;
        bool shared = false;
        if (!serp_heavy::Asset(request.get_param_value("n"), body, type, shared))
        {
            response.status = 404;
            return;
        }
        const long ms = std::strtol(request.get_param_value("ms").c_str(), nullptr, 10);
        if (ms > 0 && WaitForStop(std::chrono::milliseconds(std::min(ms, MAX_ASSET_DELAY_MS))))
        {
            response.status = 503;
            return;
        }
        response.set_header("Cache-Control", shared ? "public, max-age=86400" : "no-store");
        response.set_content(body, type.c_str());
    }

    // A host of heavy pages that answers late and fails.
    void HeavySlow(httplib::Response& response)
    {
        response.status = WaitForStop(SLOW_DELAY) ? 503 : 504;
    }

    // What a phone's result page shows under the search form: its results
    // and the link to the next page (see SearchEngine.h).
    std::string MobileResults(const std::string& query, const std::string& key, int page, const Audience& audience)
    {
        if (key == "noresults")
            return "<div id=\"search\"><div id=\"rso\"></div></div>\n<p class=\"card-section\">" +
                   HtmlEscape("Your search - " + query + " - did not match any documents.") + "</p>\n";
        std::string body = "<p id=\"result-stats\">Page " + std::to_string(page) + "</p>\n"
                           "<div id=\"search\"><div id=\"rso\">\n";
        const std::vector<Organic> results = OrganicResults(key, page, audience);
        for (std::size_t n = 0; n < results.size(); ++n)
            body += MobileResult(results[n], query, page, static_cast<int>(n + 1));
        body += "</div></div>\n";
        if (page < table.totalPages)
        {
            const char* const more = audience.german ? "Weitere Ergebnisse" : "More results";
            body += "<div id=\"botstuff\"><a class=\"T7sFge\" href=\"" +
                    HtmlEscape("/search?q=" + QueryEncode(query) + audience.marketParameters +
                               "&start=" + std::to_string(page * RESULTS_PER_PAGE) + "&sa=N") +
                    "\" aria-label=\"" + more + "\"><span>" + more + "</span></a></div>\n";
        }
        return body;
    }

    // One result of a phone's page: titled by a heading role, not an h3, the
    // address shown as a breadcrumb.
    std::string MobileResult(const Organic& result, const std::string& query, int page, int position)
    {
        const std::string link = table.markup == SerpMarkup::Plain ? "href=\"" + HtmlEscape(result.href) + "\""
                                                                   : LinkAttributes(result, page, position);
        std::string host;
        std::string site;
        std::string path;
        ShownAddress(result.url, host, site, path);
        return "<div class=\"MjjYud\"><div class=\"Ww4FFb xpd\"><div class=\"kCrYT\"><a " + link +
               "><div role=\"heading\" aria-level=\"3\" class=\"ynAwRc\">" + HtmlEscape(result.title) +
               "</div><div class=\"sCuL3\"><span class=\"VuuXrf\">" + HtmlEscape(site) +
               "</span><cite role=\"text\">" + HtmlEscape((host.empty() ? result.url : host) + path) +
               "</cite></div></a></div><div class=\"VwiC3b\">" + HtmlEscape(Snippet(query, page, position)) +
               "</div></div></div>\n";
    }

    // What the extras put into one organic result's block.
    struct Dressing
    {
        std::string titleHtml; // the title as written inside its h3
        std::string lead;      // before the title link: a featured snippet
        std::string sitelinks; // at the end of the block
        bool indented = false; // a second result of a site, under its first
    };

    static std::string ResultOpening(const char* classes, const Dressing& dressing)
    {
        return std::string("<div class=\"") + classes + "\"" +
               (dressing.indented ? " style=\"margin-left:2em\"" : "") + ">" + dressing.lead;
    }

    // A result as older result pages write it: the link holds the title in
    // an h3, which tells it from every other link on the page.
    static std::string PlainResult(const Organic& result, const Dressing& dressing)
    {
        return ResultOpening("g", dressing) + "<a href=\"" + HtmlEscape(result.href) + "\"><h3>" +
               dressing.titleHtml + "</h3></a> <cite>" + HtmlEscape(result.href) + "</cite>" + dressing.sitelinks +
               "</div>\n";
    }

    // The title link's href (and ping) of a result in the Goto or UrlQ
    // markup, or of the "redirect" word's /url link.
    std::string LinkAttributes(const Organic& result, int page, int position)
    {
        std::string link;
        if (table.markup == SerpMarkup::UrlQ || result.viaUrlQ)
            link = "href=\"" + HtmlEscape("/url?q=" + QueryEncode(result.url) + "&sa=U&ved=2ahUKE&usg=AOvVaw") +
                   "\"";
        else
        {
            const std::string token = GotoToken(result.url, page, position);
            {
                std::lock_guard<std::mutex> lock(gotoMutex);
                gotoTargets.emplace(token, result.url);
            }
            const std::string ved = "2ahUKEwi" + Hex(static_cast<std::uint64_t>(page * 16 + position), 6);
            link = "href=\"/goto?url=" + token + "\" ping=\"" +
                   HtmlEscape("/url?sa=t&source=web&rct=j&url=" + token + "&ved=" + ved) + "\"";
        }
        return link;
    }

    // How a result shows its address: "SCHEME://HOST" as the table writes
    // it, the site without "www.", the path's segments after " › ".
    static void ShownAddress(const std::string& url, std::string& host, std::string& site, std::string& path)
    {
        host = SchemeHost(url);
        site = host.substr(host.find("://") == std::string::npos ? 0 : host.find("://") + 3);
        if (ToLower(site.substr(0, 4)) == "www.")
            site.erase(0, 4);
        path.clear();
        for (const std::string& segment : PathSegments(url))
            path += " \u203A " + segment;
    }

    static std::string Snippet(const std::string& query, int page, int position)
    {
        return "Result " + std::to_string(position) + " on page " + std::to_string(page) + " for \u201C" + query +
               "\u201D.";
    }

    // A result of the Goto or UrlQ markup (see SearchEngine.h), without the
    // block around it.
    std::string MarkedUpResult(const Organic& result, const std::string& query, int page, int position,
                               const Dressing& dressing)
    {
        const std::string link = LinkAttributes(result, page, position);
        std::string host;
        std::string site;
        std::string path;
        ShownAddress(result.url, host, site, path);

        return ResultOpening("g Ww4FFb", dressing) + "<div class=\"yuRUbf\"><div><span><a jsname=\"UWckNb\" " + link +
               "><br><h3 class=\"LC20lb MBeuO DKV0Md\">" + dressing.titleHtml +
               "</h3><div class=\"notranslate\"><div><span class=\"VuuXrf\">" + HtmlEscape(site) +
               "</span><div class=\"byrV5b\"><cite class=\"qLRx3b tjvcx GvPZzd cHaqb\" role=\"text\">" +
               HtmlEscape(host.empty() ? result.url : host) +
               (path.empty() ? "" : "<span class=\"ylgVCe ob9lvb\" role=\"text\">" + HtmlEscape(path) + "</span>") +
               "</cite></div></div></div></a></span></div></div><div class=\"VwiC3b\">" +
               HtmlEscape(Snippet(query, page, position)) + "</div>" + dressing.sitelinks + "</div>";
    }

    // --- What stands around the organic results -------------------------

    std::string Ad(int number, bool h3) const
    {
        const std::string site = CleanHost("www.ad-" + std::to_string(number));
        std::string click = "https://www.googleadservices.com/pagead/aclk";
        if (!IsClean(click))
            click = "https://" + CleanHost("ads") + "/pagead/aclk";
        const std::string title = "Ad " + std::to_string(number) + ": offers of the day";
        return "<div class=\"uEierd\"><a class=\"sVXRqc\" href=\"" +
               HtmlEscape(click + "?sa=L&ai=DChcSEwi" + std::to_string(number) +
                          "&adurl=" + QueryEncode("https://" + site + "/")) +
               "\">" +
               (h3 ? "<h3>" + title + "</h3>"
                   : "<div role=\"heading\" aria-level=\"3\"><span>" + title + "</span></div>") +
               "<span role=\"text\">" + site + "</span></a></div>";
    }

    std::string TopAds() const
    {
        return "<div id=\"tads\" aria-label=\"Ads\">" + Ad(1, false) + Ad(2, false) + Ad(3, true) + "</div>\n";
    }

    std::string BottomAds() const { return "<div id=\"bottomads\">" + Ad(4, true) + "</div>\n"; }

    // "People also ask": each answer's source written like a result.
    std::string Questions(const std::string& query) const
    {
        const std::string questions[] = {"What is " + query + "?", "Where to buy " + query + "?",
                                         "How much does " + query + " cost?"};
        std::string block;
        for (int n = 1; n <= 3; ++n)
        {
            const std::string& question = questions[n - 1];
            const std::string host = CleanHost("answer-" + std::to_string(n));
            block += "<div class=\"MjjYud\"><div class=\"related-question-pair\" data-q=\"" + HtmlEscape(question) +
                     "\"><div role=\"button\"><span>" + HtmlEscape(question) +
                     "</span></div><div class=\"answer\"><div class=\"g\"><a href=\"https://" + host +
                     "/x\"><h3>Answer source title</h3></a><cite>https://" + host +
                     " \u203A x</cite></div></div></div></div>\n";
        }
        return block;
    }

    std::string Videos() const
    {
        std::string block = "<div class=\"MjjYud\"><g-section-with-header><div role=\"heading\" aria-level=\"2\">"
                            "Videos</div><g-scrolling-carousel>";
        for (int n = 1; n <= 4; ++n)
        {
            const std::string title = "Video title " + std::to_string(n);
            block += "<a href=\"https://" + CleanHost("video-" + std::to_string(n)) + "/watch?v=1\">" +
                     (n < 4 ? "<div role=\"heading\">" + title + "</div>" : "<h3>" + title + "</h3>") + "</a>";
        }
        return block + "</g-scrolling-carousel></g-section-with-header></div>\n";
    }

    // The answer quoted from result 1, in its block above its title link: the
    // snippet names no link of its own, as Google does not repeat the source.
    static std::string FeaturedSnippet(const std::string& query)
    {
        return "<h2 class=\"bNg8Rb\">Featured snippet from the web</h2><div class=\"xpdopen\">"
               "<div data-attrid=\"wa:/description\"><span class=\"hgKElc\">" +
               HtmlEscape("The short answer to \u201C" + query + "\u201D, quoted from result 1.") +
               "</span></div></div>";
    }

    // The map with local businesses: three titled by a heading role, one by
    // an h3, each linking to its website; then the local finder.
    std::string LocalPack(const std::string& query) const
    {
        std::string block = "<div class=\"MjjYud\"><div class=\"lu_map_section\"><h2>Places</h2>"
                            "<div id=\"lu_map\" role=\"img\" aria-label=\"Map\"></div>";
        for (int n = 1; n <= 4; ++n)
        {
            const std::string name = "Business " + std::to_string(n);
            block += "<div class=\"VkpGBb\"><a class=\"rllt__link\" href=\"https://" +
                     CleanHost("business-" + std::to_string(n)) + "/\">" +
                     (n < 4 ? "<div role=\"heading\" aria-level=\"3\" class=\"dbg0pd\">" + name + "</div>"
                            : "<h3>" + name + "</h3>") +
                     "<div class=\"rllt__details\">4." + std::to_string(n) + " \u00B7 Shop \u00B7 Street " +
                     std::to_string(n) + "</div></a></div>";
        }
        return block + "<g-more-link><a href=\"" + HtmlEscape("/search?q=" + QueryEncode(query) + "&tbm=lcl") +
               "\">More places</a></g-more-link></div></div>\n";
    }

    // Job listings that open in Google's own jobs view (the udm=8 tab), two
    // titled by an h3, one by a heading role; then the whole list.
    static std::string Jobs(const std::string& query)
    {
        const std::string view = "/search?q=" + QueryEncode(query + " jobs") + "&udm=8";
        std::string block = "<div class=\"MjjYud\"><g-card class=\"cvoI5e\"><div role=\"heading\" "
                            "aria-level=\"2\">Jobs</div><ul>";
        for (int n = 1; n <= 3; ++n)
        {
            const std::string title = "Job offer " + std::to_string(n);
            block += "<li class=\"gws-plugins-horizon-jobs__li-ed\"><a href=\"" +
                     HtmlEscape(view + "#vhid=job-" + std::to_string(n) + "&vssid=jobs-detail-viewer") + "\">" +
                     (n != 2 ? "<h3>" + title + "</h3>" : "<div role=\"heading\" aria-level=\"3\">" + title + "</div>") +
                     "<div>Company " + std::to_string(n) + " \u00B7 via Job Board</div></a></li>";
        }
        return block + "</ul><g-more-link><a href=\"" + HtmlEscape(view) +
               "\">More jobs</a></g-more-link></g-card></div>\n";
    }

    // The blocks that follow the block of results first..last: the local
    // pack after result 2, the videos after result 3, the jobs after result
    // 5 (each after the last result of a shorter page, the jobs only on
    // pages of five results or more).
    std::string BetweenResults(int first, int last, int count, const std::string& query) const
    {
        const auto inBlock = [first, last](int position) { return position >= first && position <= last; };
        std::string blocks;
        if (inBlock(std::min(2, count)))
            blocks += LocalPack(query);
        if (inBlock(std::min(3, count)))
            blocks += Videos();
        if (count >= 5 && inBlock(5))
            blocks += Jobs(query);
        return blocks;
    }

    // Under result 1: links on its own host (host: "scheme://host" of a
    // table hit, or "" for a filler host).
    std::string Sitelinks(std::string host, int page) const
    {
        if (host.empty())
            host = SchemeHost(Filler(page, 1));
        return "<table class=\"jmjoTe\"><tr><td><a href=\"" + HtmlEscape(host + "/a") +
               "\"><h3>Sitelink A</h3></a></td><td><a href=\"" + HtmlEscape(host + "/b") +
               "\">Sitelink B</a></td></tr></table>";
    }

    std::string Panel() const
    {
        return "<div id=\"rhs\"><div><a href=\"https://" + CleanHost("panel") +
               "/\"><h3>Panel title</h3></a></div></div>\n";
    }

    // /goto?url=TOKEN: where a Goto result leads.
    void Goto(const httplib::Request& request, httplib::Response& response) const
    {
        std::string target;
        {
            std::lock_guard<std::mutex> lock(gotoMutex);
            const auto found = gotoTargets.find(request.get_param_value("url"));
            if (found != gotoTargets.end())
                target = found->second;
        }
        if (target.empty())
            response.status = 404;
        else
            response.set_redirect(LocationEncode(target), 302);
    }

    std::string Pagination(const std::string& query, int page, const Audience& audience) const
    {
        const std::string base = "/search?q=" + QueryEncode(query) + audience.marketParameters + "&start=";
        auto pageLink = [&base](int number, const std::string& text) {
            return "<td>" + Link(base + std::to_string((number - 1) * RESULTS_PER_PAGE), text) + "</td>";
        };
        int last = std::min(table.totalPages, std::max(page + PAGE_LINKS / 2 - 1, PAGE_LINKS));
        const int first = std::max(1, last - PAGE_LINKS + 1);
        std::string foot = "<table id=\"nav\"><tr>";
        if (page > 1)
            foot += pageLink(page - 1, "Previous");
        for (int number = first; number <= last; ++number)
            foot += number == page ? "<td>" + std::to_string(number) + "</td>"
                                   : pageLink(number, std::to_string(number));
        if (page < table.totalPages)
            foot += pageLink(page + 1, "Next");
        return foot + "</tr></table>\n";
    }

    void Frames(httplib::Response& response) const
    {
        const std::string body =
            "<p>" + Link("http://a.example/1", "A 1") + " " + Link("http://a.example/2", "A 2") + " " +
            Link("http://a.example/3", "A 3") + "</p>\n" +
            "<iframe src=\"/frame-content?n=1\" title=\"same origin 1\"></iframe>\n"
            "<iframe src=\"" +
            HtmlEscape(Origin("localhost") + "/frame-content?n=2") +
            "\" title=\"other origin\"></iframe>\n"
            "<iframe src=\"/frame-content?n=3\" title=\"same origin 3\"></iframe>\n";
        response.set_content(Document("Frames", body), HTML);
    }

    void FrameContent(const httplib::Request& request, httplib::Response& response) const
    {
        const std::string n = request.get_param_value("n");
        std::string body;
        if (n == "1")
            body = "<p>" + Link("http://f1.example/1", "F1 1") + " " + Link("http://f1.example/2", "F1 2") +
                   "</p>\n<iframe src=\"/frame-content?n=4\" title=\"nested\"></iframe>\n";
        else if (n == "2")
            body = "<p>" + Link("http://f2.example/1", "F2 1") + "</p>\n";
        else if (n == "3")
            body = "<p>" + Link("http://f3.example/1", "F3 1") + "</p>\n";
        else if (n == "4")
            body = "<p>" + Link("http://nested.example/1", "Nested 1") + "</p>\n";
        else
        {
            response.status = 404;
            return;
        }
        response.set_content(Document("Frame " + n, body), HTML);
    }

    static void Anchors(httplib::Response& response)
    {
        const char* const body =
            "<p><a name=\"first\" href=\"http://target.example/a\" title=\"Title A\">First target</a></p>\n"
            "<p><a href=\"http://target.example/b\">Second</a></p>\n"
            "<p><a href=\"http://other.example/\">Other</a></p>\n"
            // Not links, though they hold addresses.
            "<link rel=\"alternate\" href=\"http://target.example/link\">\n"
            "<map name=\"map\"><area shape=\"rect\" coords=\"0,0,10,10\" href=\"http://target.example/area\" "
            "alt=\"Area\"></map>\n";
        response.set_content(Document("Anchors", body), HTML);
    }

    // A result page written by hand after a real one (tests/serp/fixtures/NAME.html).
    static void Fixture(const std::string& name, httplib::Response& response)
    {
        std::ifstream file(std::string(TREVANO_SERP_FIXTURES) + "/" + name + ".html", std::ios::binary);
        if (!file)
        {
            response.status = 404;
            return;
        }
        std::ostringstream text;
        text << file.rdbuf();
        response.set_content(text.str(), HTML);
    }

    static void Plain(httplib::Response& response)
    {
        response.set_content(Document("Plain", "<h1>Plain</h1>\n<p>A page without links.</p>\n"), HTML);
    }

    // Google's redirect link: a plain page, except that with the UrlQ markup
    // it leads to its q as the results' links promise.
    void Redirect(const httplib::Request& request, httplib::Response& response) const
    {
        const std::string destination = request.get_param_value("q");
        if (table.markup == SerpMarkup::UrlQ && IsHttpUrl(destination))
            response.set_redirect(LocationEncode(destination), 302);
        else
            response.set_content(Document("Redirect", "<p>redirect</p>\n"), HTML);
    }

    static void Error(httplib::Response& response)
    {
        if (!response.body.empty())
            return; // a page of its own, such as "Server Error"
        const std::string text = response.status == 404 ? "Not Found" : "Error " + std::to_string(response.status);
        response.set_content(Document(text, "<h1>" + HtmlEscape(text) + "</h1>\n"), HTML);
    }

    void Route(httplib::Server& to)
    {
        to.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
            // Pages go out uncompressed: httplib's gzip or brotli stream would
            // hold back the start of a hanging page. The request is httplib's
            // own non-const object, handed to us as const.
            const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");
            // A search sent on is answered here, before any route.
            return Record(request, response) ? httplib::Server::HandlerResponse::Handled
                                             : httplib::Server::HandlerResponse::Unhandled;
        });
        to.Get("/search", [this](const httplib::Request& request, httplib::Response& response) {
            Search(request, response);
        });
        to.Get("/consent", [](const httplib::Request& request, httplib::Response& response) {
            Consent(request, response);
        });
        to.Post("/consent/save", [](const httplib::Request& request, httplib::Response& response) {
            SaveConsent(request, response);
        });
        to.Get("/sorry/index", [](const httplib::Request& request, httplib::Response& response) {
            Sorry(request, response);
        });
        to.Post("/sorry/index", [this](const httplib::Request& request, httplib::Response& response) {
            Solve(request, response);
        });
        to.Get("/frames", [this](const httplib::Request&, httplib::Response& response) { Frames(response); });
        to.Get("/frame-content", [this](const httplib::Request& request, httplib::Response& response) {
            FrameContent(request, response);
        });
        to.Get("/anchors", [](const httplib::Request&, httplib::Response& response) { Anchors(response); });
        to.Get("/plain", [](const httplib::Request&, httplib::Response& response) { Plain(response); });
        // Names of lower-case letters, digits and '-' only: nothing outside the folder.
        to.Get(R"(/fixture/([a-z0-9-]+))", [](const httplib::Request& request, httplib::Response& response) {
            Fixture(request.matches[1], response);
        });
        to.Get("/url", [this](const httplib::Request& request, httplib::Response& response) {
            Redirect(request, response);
        });
        // The ping a browser sends when a Goto link is followed.
        to.Post("/url", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
        to.Get("/goto", [this](const httplib::Request& request, httplib::Response& response) {
            Goto(request, response);
        });
        to.Get("/heavy/asset", [this](const httplib::Request& request, httplib::Response& response) {
            HeavyAsset(request, response);
        });
        to.Get("/heavy/slow", [this](const httplib::Request&, httplib::Response& response) { HeavySlow(response); });
        // The pings of heavy pages: sendBeacon posts, <a ping> too.
        const auto gen204 = [](const httplib::Request&, httplib::Response& response) { response.status = 204; };
        to.Get("/gen_204", gen204);
        to.Post("/gen_204", gen204);
        to.set_error_handler([](const httplib::Request&, httplib::Response& response) { Error(response); });
    }
};

CSearchEngine::CSearchEngine(SerpTable table) : m_impl(std::make_unique<Impl>(std::move(table)))
{
}

CSearchEngine::~CSearchEngine()
{
    Stop();
}

bool CSearchEngine::Start(int port)
{
    Impl& d = *m_impl;
    std::lock_guard<std::mutex> life(d.lifeMutex);
    if (d.server || port < 0 || port > 65535)
        return false;

    auto server = std::make_unique<httplib::Server>();
    // Only SO_REUSEADDR: httplib's default SO_REUSEPORT would let a second
    // engine share a port that is in use.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server->new_task_queue = [] { return new httplib::ThreadPool(WORKERS); };
    server->set_keep_alive_timeout(KEEP_ALIVE_SECONDS);
    d.Route(*server);

    int bound = -1;
    if (port == 0)
        bound = server->bind_to_any_port(LOOPBACK);
    else if (server->bind_to_port(LOOPBACK, port))
        bound = port;
    if (bound <= 0)
        return false;
    if (d.table.heavy && !d.BindRefusedPort())
        return false;

    {
        std::lock_guard<std::mutex> lock(d.stopMutex);
        d.stopping = false;
        d.listenEnded = false;
    }
    d.port = bound;
    d.server = std::move(server);
    d.listener = std::thread([&d] {
        d.server->listen_after_bind();
        std::lock_guard<std::mutex> lock(d.stopMutex);
        d.listenEnded = true;
        d.stopCondition.notify_all();
    });
    return true;
}

void CSearchEngine::Stop()
{
    Impl& d = *m_impl;
    std::lock_guard<std::mutex> life(d.lifeMutex);
    if (!d.server)
        return;

    std::unique_lock<std::mutex> lock(d.stopMutex);
    d.stopping = true;
    d.stopCondition.notify_all();
    bool serverStopped = false;
    while (!d.listenEnded)
    {
        lock.unlock();
        // httplib's stop() does nothing before its listen loop runs, and must
        // not be called twice.
        if (!serverStopped && d.server->is_running())
        {
            d.server->stop();
            serverStopped = true;
        }
        // Again on every round: a worker may have taken up a connection
        // since the last one.
        ShutDownConnections(d.port);
        lock.lock();
        d.stopCondition.wait_for(lock, 10ms, [&d] { return d.listenEnded; });
    }
    lock.unlock();

    d.listener.join();
    d.server.reset();
    d.port = 0;
    if (d.refusedSocket >= 0)
        ::close(d.refusedSocket);
    d.refusedSocket = -1;
    d.refusedPort = 0;
}

int CSearchEngine::Port() const
{
    return m_impl->port;
}

std::string CSearchEngine::HostPort() const
{
    return std::string(LOOPBACK) + ":" + std::to_string(Port());
}

std::string CSearchEngine::Url(const std::string& pathAndQuery) const
{
    return m_impl->Origin(LOOPBACK) + pathAndQuery;
}

std::string CSearchEngine::OtherOriginUrl(const std::string& pathAndQuery) const
{
    return m_impl->Origin("localhost") + pathAndQuery;
}

void CSearchEngine::RequireConsent(bool on)
{
    m_impl->consentRequired = on;
}

void CSearchEngine::BlockAsUnusualTraffic(bool on)
{
    std::lock_guard<std::mutex> lock(m_impl->logMutex);
    m_impl->blocked = on;
    m_impl->searchesBeforeBlock = -1;
}

void CSearchEngine::BlockAsUnusualTrafficAfter(int searches)
{
    std::lock_guard<std::mutex> lock(m_impl->logMutex);
    m_impl->blocked = searches <= 0;
    m_impl->searchesBeforeBlock = searches > 0 ? searches : -1;
}

bool CSearchEngine::IsBlocked() const
{
    return m_impl->blocked;
}

int CSearchEngine::RequestCount(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_impl->logMutex);
    const auto found = m_impl->requestCounts.find(path);
    return found == m_impl->requestCounts.end() ? 0 : found->second;
}

std::vector<std::string> CSearchEngine::SearchRequests() const
{
    std::lock_guard<std::mutex> lock(m_impl->logMutex);
    return m_impl->searchRequests;
}

std::vector<CSerpRequest> CSearchEngine::SearchRequestHeaders() const
{
    std::lock_guard<std::mutex> lock(m_impl->logMutex);
    return m_impl->searchHeaders;
}
