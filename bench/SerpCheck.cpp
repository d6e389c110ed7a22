// Reads saved real result pages as a run reads them and sets the organic
// places it finds beside the places a folder's cases.json expects:
//
//   tests/support/with-xvfb.sh build/bench/serp_check FOLDER [--page ID]... [--quiet]
//                                                        [--script FILE.js]
//
// FOLDER holds ID.html.gz (or ID.html) pages and cases.json, a list of
//   {"id": ID, "mobile": bool, "general": N,
//    "targets": [{"domain": D, "pos": P or null, "sure": bool}...]}
// (`pos` null: the domain stands on the page only where it is no ranking).
// Each page is served on 127.0.0.1 as the local engine serves its pages and
// loaded into the program's own browser object, hidden, with the run's
// settings (the device's presentation, the content filter, reading when
// ready), then read with the engine's page script. The checker runs in a
// network namespace of its own that has only loopback, so nothing a saved
// page asks for (scripts, pictures, pings) leaves this machine.
// --script runs a script of one's own (an expression giving a string) on
// each page instead of the engine's and prints its answer: for looking
// into a page as the engine has it.
// Exit status: 0 when every sure target is right, 1 when one is not, 2 when
// the check could not be made.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include "BrowserPageSource.h"
#include "DomainMatch.h"
#include "GoogleSerp.h"
#include "GuiWait.h"
#include "Market.h"
#include "SerpRules.h"
#include "UrlText.h"
#include "WorkerThread.h"

namespace
{
class CCheckApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

bool WriteFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// A network namespace of this process's own with loopback up and nothing
// else: as root directly, otherwise inside a user namespace of its own.
// Before any thread is started (unshare refuses a process with threads).
bool IsolateNetwork(std::string& why)
{
    if (::unshare(CLONE_NEWNET) != 0)
    {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        {
            why = std::string("no network namespace: ") + std::strerror(errno);
            return false;
        }
        WriteFile("/proc/self/setgroups", "deny");
        if (!WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n") ||
            !WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n"))
        {
            why = "no user namespace mapping";
            return false;
        }
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
    {
        why = "no socket for loopback";
        return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    if (!up)
        why = "loopback would not come up";
    return up;
}

struct CTarget
{
    std::string domain;
    int pos = 0; // 0: no ranking on the page
    bool sure = true;
};

struct CCase
{
    std::string id;
    bool mobile = false;
    int general = -1;
    std::string features; // as the folder names them, for reading beside ours
    std::vector<CTarget> targets;
    std::string page; // the file as stored (gzip or plain)
    bool gzipped = false;
};

std::string ReadAll(const std::string& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool LoadCases(const std::string& folder, const std::set<std::string>& only, std::vector<CCase>& cases,
               std::string& why)
{
    bool ok = false;
    const std::string text = ReadAll(folder + "/cases.json", ok);
    if (!ok)
    {
        why = "no " + folder + "/cases.json";
        return false;
    }
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_array())
    {
        why = "cases.json is not a list";
        return false;
    }
    for (const auto& entry : parsed)
    {
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string())
            continue;
        CCase c;
        c.id = entry["id"].get<std::string>();
        if (!only.empty() && only.count(c.id) == 0)
            continue;
        c.mobile = entry.value("mobile", false);
        if (entry.contains("general") && entry["general"].is_number_integer())
            c.general = entry["general"].get<int>();
        if (entry.contains("features") && entry["features"].is_array())
            for (const auto& f : entry["features"])
                if (f.is_string())
                    c.features += (c.features.empty() ? "" : " ") + f.get<std::string>();
        if (entry.contains("targets") && entry["targets"].is_array())
            for (const auto& t : entry["targets"])
            {
                if (!t.is_object() || !t.contains("domain") || !t["domain"].is_string())
                    continue;
                CTarget target;
                target.domain = t["domain"].get<std::string>();
                target.pos = t.contains("pos") && t["pos"].is_number_integer() ? t["pos"].get<int>() : 0;
                target.sure = t.value("sure", true);
                c.targets.push_back(target);
            }
        c.page = ReadAll(folder + "/" + c.id + ".html.gz", ok);
        c.gzipped = ok;
        if (!ok)
            c.page = ReadAll(folder + "/" + c.id + ".html", ok);
        if (!ok)
        {
            std::fprintf(stderr, "serp_check: no page %s.html.gz or %s.html, skipped\n", c.id.c_str(), c.id.c_str());
            continue;
        }
        cases.push_back(std::move(c));
    }
    return true;
}

// Serves the case pages at /search?q=ID, as the search engine's own path;
// every other address has nothing.
class CPageServer
{
public:
    explicit CPageServer(const std::vector<CCase>& cases)
        : m_cases(cases)
    {
        m_server.Get("/search", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string id = request.get_param_value("q");
            for (const CCase& c : m_cases)
                if (c.id == id)
                {
                    if (c.gzipped)
                        response.set_header("Content-Encoding", "gzip");
                    response.set_content(c.page, "text/html; charset=UTF-8");
                    return;
                }
            response.status = 404;
        });
        m_server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
            response.set_content("", "text/plain");
        });
    }
    ~CPageServer()
    {
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    bool Start()
    {
        m_nPort = m_server.bind_to_any_port("127.0.0.1");
        if (m_nPort <= 0)
            return false;
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        return true;
    }
    std::string Url(const CCase& c) const
    {
        // The address a search of the market asks for, on this server.
        return "http://127.0.0.1:" + std::to_string(m_nPort) + "/search?q=" + PercentEncode(c.id) +
               "&hl=en&ie=UTF-8&oe=UTF-8&sa=N&start=0";
    }

private:
    const std::vector<CCase>& m_cases;
    httplib::Server m_server;
    std::thread m_thread;
    int m_nPort = 0;
};

// Loads and reads one page as a keyword worker does. Empty when it went
// well, else what failed.
std::string ReadAsRun(const std::string& url, bool mobile, CSerpPage& page, const std::string& ownScript)
{
    std::atomic<bool> quit{false};
    std::string failure = "the worker did not end";
    CWorkerThread worker([&] {
        const CSerpRules& engine = GoogleSerp();
        CBrowserPageSource source(quit);
        source.Prepare();
        source.PresentAs(mobile ? EDevice::Mobile : EDevice::Desktop, DefaultMarket(false));
        source.ReadWhenReady(engine.ReadyScript());
        const CPageLoad load = source.Load(url, std::chrono::seconds(60));
        CPageRead read;
        if (load.eState != CPageLoad::EState::Loaded)
            failure = "the page did not load: " + load.strError;
        else if (!source.Read(ownScript.empty() ? engine.PageScript() : ownScript, read) || !read.answer)
            failure = "the page script gave no answer";
        else if (!ownScript.empty())
            failure = *read.answer;
        else if (!engine.ParsePage(*read.answer, page))
            failure = "the answer is no page: " + read.answer->substr(0, 200);
        else
            failure.clear();
        return 0u;
    });
    if (!WaitForThreadServingGui(worker, std::chrono::minutes(3)))
    {
        quit = true;
        WaitForThreadServingGui(worker, std::chrono::minutes(1));
    }
    return failure;
}

// The organic result as the history keeps it: the host a reader reaches.
std::string ResultHost(const CSerpLink& link, const std::string& address)
{
    const CSerpRules& engine = GoogleSerp();
    if (!engine.IsRedirect(link.href, address))
        return HostOf(link.href);
    for (const std::string& target : engine.RedirectTargets(link.href))
        if (StartsWith(ToLower(target), "http"))
            return HostOf(target);
    const std::string shown = ShownHost(link.shown);
    return shown.empty() ? "(" + link.href.substr(0, 60) + ")" : shown;
}

struct CTally
{
    int right = 0;
    int sure = 0;
};
} // namespace

int main(int argc, char** argv)
{
    std::string folder;
    std::set<std::string> only;
    bool quiet = false;
    std::string ownScript;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--page" && i + 1 < argc)
            only.insert(argv[++i]);
        else if (arg == "--script" && i + 1 < argc)
        {
            bool ok = false;
            ownScript = ReadAll(argv[++i], ok);
            if (!ok)
            {
                std::fprintf(stderr, "serp_check: cannot read %s\n", argv[i]);
                return 2;
            }
        }
        else if (arg == "--quiet")
            quiet = true;
        else if (folder.empty() && arg.rfind("--", 0) != 0)
            folder = arg;
        else
        {
            std::fprintf(stderr, "usage: serp_check FOLDER [--page ID]... [--quiet] [--script FILE.js]\n");
            return 2;
        }
    }
    if (folder.empty())
    {
        std::fprintf(stderr, "usage: serp_check FOLDER [--page ID]... [--quiet] [--script FILE.js]\n");
        return 2;
    }
    std::string why;
    if (!IsolateNetwork(why))
    {
        std::fprintf(stderr, "serp_check: %s; saved pages are never loaded with a network\n", why.c_str());
        return 2;
    }
    std::vector<CCase> cases;
    if (!LoadCases(folder, only, cases, why))
    {
        std::fprintf(stderr, "serp_check: %s\n", why.c_str());
        return 2;
    }

    wxApp::SetInstance(new CCheckApp);
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "serp_check needs an X display (tests/support/with-xvfb.sh)\n");
        return 2;
    }
    wxTheApp->CallOnInit();
    delete wxLog::SetActiveTarget(new wxLogStderr);

    CTally desktop;
    CTally mobile;
    int unsure = 0;
    int failed = 0;
    {
        CPageServer server(cases);
        if (!server.Start())
        {
            std::fprintf(stderr, "serp_check: cannot serve on 127.0.0.1\n");
            return 2;
        }
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        for (const CCase& c : cases)
        {
            const std::string url = server.Url(c);
            CSerpPage page;
            const std::string failure = ReadAsRun(url, c.mobile, page, ownScript);
            std::printf("== %s (%s)\n", c.id.c_str(), c.mobile ? "mobile" : "desktop");
            if (!ownScript.empty())
            {
                std::printf("%s\n", failure.c_str());
                continue;
            }
            if (!failure.empty())
            {
                std::printf("   not read: %s\n", failure.c_str());
                ++failed;
            }
            std::vector<CSerpLink> organic;
            int ads = 0;
            for (const CSerpLink& link : page.links)
            {
                if (link.organic > 0)
                    organic.push_back(link);
                ads += link.ad ? 1 : 0;
            }
            std::printf("   organic %d (expected %d), ad links %d, features: %s (listed: %s)\n", page.organicCount,
                        c.general, ads, SerpFeatureNames(page.features).c_str(),
                        c.features.empty() ? "none" : c.features.c_str());
            if (!quiet)
                for (const CSerpLink& link : organic)
                    std::printf("   %3d  %-32s %s\n", link.organic, ResultHost(link, url).c_str(),
                                link.title.substr(0, 70).c_str());
            for (const CTarget& target : c.targets)
            {
                const CDomainMatch match(target.domain);
                const int first = FindDomainLink(organic, match, GoogleSerp(), url);
                const int place = first >= 0 ? organic[static_cast<std::size_t>(first)].organic : 0;
                // Without a place the domain must not be the page's hit at
                // all: what stands only in ads is not found there.
                const bool anywhere = FindDomainLink(page.links, match, GoogleSerp(), url) >= 0;
                const bool right = target.pos > 0 ? place == target.pos : place == 0 && !anywhere;
                const std::string got = place > 0 ? std::to_string(place) : anywhere ? "on the page, no place" : "-";
                const std::string expected = target.pos > 0 ? std::to_string(target.pos) : "-";
                const char* verdict = !target.sure ? "not judged" : right ? "right" : "WRONG";
                std::printf("   %-28s expected %-4s got %-22s %s\n", target.domain.c_str(), expected.c_str(),
                            got.c_str(), verdict);
                if (!target.sure)
                {
                    ++unsure;
                    continue;
                }
                CTally& tally = c.mobile ? mobile : desktop;
                ++tally.sure;
                tally.right += right ? 1 : 0;
            }
        }
    }
    std::printf("\nplaces right %d of %d (desktop %d of %d, mobile %d of %d)\n", desktop.right + mobile.right,
                desktop.sure + mobile.sure, desktop.right, desktop.sure, mobile.right, mobile.sure);
    std::printf("%d targets not judged (the expected place itself unsure)\n", unsure);
    if (failed > 0)
        std::printf("%d pages not read\n", failed);
    wxEntryCleanup();
    return failed > 0 ? 2 : desktop.right + mobile.right == desktop.sure + mobile.sure ? 0 : 1;
}
