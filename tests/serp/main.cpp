// serp-demo: the local search engine with a fixed result table, for trying
// the program without the internet.
//
//   serp-demo [--port N] [--consent] [--unusual-traffic] [--goto | --url-q] [--extras] [--heavy]
//
//   --port N            default 8080; runs until Ctrl-C
//   --consent           searches first meet the consent page, until the
//                       browser holds the consent cookie
//   --unusual-traffic   searches meet the "unusual traffic" page until its
//                       form is sent once
//   --goto              results as Google writes them since 2026: /goto?url=
//                       links with an opaque token, the host in the cite
//   --url-q             results in the older /url?q=<address> form
//   --extras            what real pages put around and into the results: ads,
//                       "People also ask", a featured snippet quoting result 1,
//                       result 3 indented under result 2, a local pack,
//                       videos, jobs, sitelinks and a knowledge panel; none of
//                       it changes a result's place (desktop pages only)
//   --heavy             result pages of a real page's weight, about 1.2 MB:
//                       large inline scripts and styles, data-URI images,
//                       slow and failing subresources, pings; the results
//                       and their places as without it
//
// The table holds the demo domain's hits and competitors' results around
// them (rival.example, other.example) to compare places with. A page shows
// the hits of its market (gl, else hl: de -> DE, none -> US) and device: a
// phone's browser (a User-Agent holding iPhone, Android or Mobile) gets the
// mobile layout, results titled by a heading role instead of an h3 and one
// "More results" link instead of page numbers. So "shoes" stands elsewhere
// for Austria (gl=AT) and on phones.

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <string>

#include <pthread.h>

#include "SearchEngine.h"

namespace
{
const char* const DEMO_DOMAIN = "myshop.example";
// Domains of the table's other hits that stand where the demo domain does.
const char* const RIVALS = "rival.example, other.example";

SerpTable DemoTable(SerpMarkup markup, bool extras, bool heavy)
{
    SerpTable table;
    table.hits = {
        // Competitors around the demo domain, to compare places with.
        {"shoes", 1, 1, "https://www.rival.example/shoes"},
        // Austria's pages hold a shop of their own where the others hold the
        // demo domain (the first hit standing on a page takes the place) and
        // the demo domain on page 2.
        {"shoes", 1, 2, "https://www.schuhhaus-wien.example/", "AT"},
        {"shoes", 1, 2, "http://myshop.example/shoes", "", "desktop"},
        {"shoes", 2, 1, "http://myshop.example/shoes", "AT"},
        // Phones see it further down page 1 (Austria's phones too: page 1
        // comes first).
        {"shoes", 1, 5, "http://myshop.example/shoes", "", "mobile"},
        {"shoes", 1, 4, "https://other.example/shoes"},
        {"red shoes", 1, 3, "https://other.example/shoes/red"},
        {"red shoes", 2, 5, "https://www.rival.example/red-shoes"},
        {"red shoes", 3, 4, "http://myshop.example/shoes/red"},
        {"blue shoes", 12, 7, "http://www.myshop.example/shoes/blue"},
        // A host outside ASCII: found with the domain bäcker.example.
        {"brot", 2, 3, "http://bäcker.example/brot"},
    };
    table.markup = markup;
    table.extras = extras;
    table.heavy = heavy;
    return table;
}

const char* MarkupName(SerpMarkup markup)
{
    switch (markup)
    {
    case SerpMarkup::Goto: return "/goto?url=<token> links";
    case SerpMarkup::UrlQ: return "/url?q=<address> links";
    case SerpMarkup::Plain: break;
    }
    return "plain links";
}

void Usage(std::ostream& out)
{
    out << "usage: serp-demo [--port N] [--consent] [--unusual-traffic] [--goto | --url-q] [--extras] [--heavy]\n"
           "  --port N            N from 1 to 65535, default 8080\n"
           "  --consent           ask for consent (a cookie) before the first results\n"
           "  --unusual-traffic   answer searches with the \"unusual traffic\" page\n"
           "                      until its form is sent\n"
           "  --goto              result links as /goto?url=<token>, the host only in the cite\n"
           "  --url-q             result links as /url?q=<address>\n"
           "  --extras            ads, questions, a featured snippet, an indented result, a local\n"
           "                      pack, videos, jobs, sitelinks and a panel around the results\n"
           "                      (desktop pages only)\n"
           "  --heavy             result pages of about 1.2 MB: large inline scripts and styles,\n"
           "                      data-URI images, slow and failing subresources, pings\n"
           "A page shows the hits of its market (gl, else hl: de -> DE, none -> US) and device.\n"
           "Browsers whose User-Agent holds iPhone, Android or Mobile get the mobile layout:\n"
           "results titled without an h3, one \"More results\" link instead of page numbers.\n";
}

bool ParsePort(const char* text, int& port)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > 65535)
        return false;
    port = static_cast<int>(value);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    int port = 8080;
    bool consent = false;
    bool unusualTraffic = false;
    SerpMarkup markup = SerpMarkup::Plain;
    bool extras = false;
    bool heavy = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help")
        {
            Usage(std::cout);
            return 0;
        }
        if (arg == "--port" && i + 1 < argc && ParsePort(argv[i + 1], port))
        {
            ++i;
            continue;
        }
        if (arg.compare(0, 7, "--port=") == 0 && ParsePort(argv[i] + 7, port))
            continue;
        if (arg == "--consent")
        {
            consent = true;
            continue;
        }
        if (arg == "--unusual-traffic")
        {
            unusualTraffic = true;
            continue;
        }
        if ((arg == "--goto" || arg == "--url-q") && markup == SerpMarkup::Plain)
        {
            markup = arg == "--goto" ? SerpMarkup::Goto : SerpMarkup::UrlQ;
            continue;
        }
        if (arg == "--extras")
        {
            extras = true;
            continue;
        }
        if (arg == "--heavy")
        {
            heavy = true;
            continue;
        }
        Usage(std::cerr);
        return 2;
    }

    // Blocked before the engine starts its threads, so that they inherit the
    // mask and only sigwait below takes the signals. Started in the
    // background by a script, we may inherit SIGINT ignored, and an ignored
    // signal never reaches sigwait: back to the default first.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    const SerpTable table = DemoTable(markup, extras, heavy);
    CSearchEngine engine(table);
    engine.RequireConsent(consent);
    engine.BlockAsUnusualTraffic(unusualTraffic);
    if (!engine.Start(port))
    {
        std::cerr << "serp-demo: cannot listen on 127.0.0.1:" << port << " (in use?)\n";
        return 1;
    }

    std::cout << "Local search engine on " << engine.Url("/") << "\n\n"
              << "Start the program against it from the source folder:\n"
              << "  TREVANO_SEARCH_HOST_DE=" << engine.HostPort() << " TREVANO_SEARCH_HOST_INTL=" << engine.HostPort()
              << " ./build/trevano\n"
              << "(TREVANO_SEARCH_HOST=" << engine.HostPort() << " instead sends every market here, Austria's too.)\n\n"
              << "Domain: " << DEMO_DOMAIN << " (" << table.totalPages << " result pages per query; "
              << MarkupName(markup) << (extras ? ", with ads, questions, a featured snippet, an indented result, a local pack, videos, "
                            "jobs, sitelinks and a panel"
                          : "")
              << (heavy ? "; heavy pages of about 1.2 MB" : "") << ")\n";
    std::cout << "Pages of every market (gl, else hl: de -> DE, none -> US) and device unless a hit names\n"
                 "its own; the first hit standing on a page takes its place:\n";
    for (const SerpHit& hit : table.hits)
    {
        const bool otherDomain = hit.url.find(DEMO_DOMAIN) == std::string::npos;
        std::string only;
        if (!hit.market.empty())
            only = hit.market;
        if (!hit.device.empty())
            only += (only.empty() ? "" : ", ") + hit.device;
        std::cout << "  " << std::left << std::setw(12) << hit.query << " page " << std::setw(2) << hit.page
                  << " position " << hit.position << "  " << hit.url << (only.empty() ? "" : "  [" + only + "]")
                  << (otherDomain ? "  (another domain)" : "") << "\n";
    }
    std::cout << "  " << std::left << std::setw(12) << "green shoes"
              << " not found\n"
              << "So " << DEMO_DOMAIN << " on \"shoes\": page 1 position 2 on the desktop (google.de, google.com,\n"
              << "every market but Austria), page 2 position 1 on Austria's desktop (gl=AT), page 1 position 5\n"
              << "on a phone (Austria's too).\n"
              << "Competitors: " << RIVALS << " (e.g. trevano --run --competitor rival.example)\n"
              << "Query words with their own behaviour: hang, slow, noresults, redirect.\n";
    if (markup == SerpMarkup::Plain || !extras)
        std::cout << "Also try --goto or --url-q (newer and older result links) and --extras.\n";
    if (consent)
        std::cout << "Consent: searches without the cookie TREVANO_CONSENT=YES go to /consent first.\n";
    if (unusualTraffic)
        std::cout << "Unusual traffic: searches go to /sorry/index until its form is sent.\n";
    std::cout << "Ctrl-C ends.\n" << std::flush;

    int received = 0;
    sigwait(&signals, &received);
    std::cout << "\nserp-demo: " << (received == SIGINT ? "SIGINT" : "SIGTERM") << ", stopping\n";
    engine.Stop();
    return 0;
}
