// The floor under the program's page speed: bare WebKitGTK on the GUI
// thread, no wx, no worker threads. Ten hidden views each load their ten
// result pages from the local search engine one after another, every page's
// links read with one script, the next load started from the script's
// answer. Round 1 creates the views, later rounds reuse them.
//
// Switches try one engine setting each, so that their effect on memory and
// time can be told apart (the program's own choice is --program):
//   --viewer        cache model "document viewer"
//   --no-page-cache no back-forward page cache
//   --no-gpu        hardware acceleration policy "never"
//   --pressure      memory-pressure limits for the web processes
//   --shared        every view related to the first: one web process
//   --release       an empty page in every view after each round
//   --rounds N      rounds (default 2)
//   --heavy         result pages of a real page's weight (about 1.2 MB with
//                   scripts, styles, images, slow and failing subresources);
//                   each page's script also tells whether the page's own
//                   scripts ran and its data images decoded
// Run it in an X server, e.g. tests/support/with-xvfb.sh build/bench/webkit_floor
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "ProcessMemory.h"
#include "SearchEngine.h"
#include "WebKitMemoryPressure.h"

namespace
{
constexpr int VIEWS = 10;
constexpr int PAGES = 10;

struct COptions
{
    bool viewer = false;
    bool noPageCache = false;
    bool noGpu = false;
    bool pressure = false;
    bool shared = false;
    bool release = false;
    bool heavy = false;
    int rounds = 2;
};

const char* const LINKS_SCRIPT = R"JS((function () {
  var out = [];
  var anchors = document.querySelectorAll('a[href]');
  for (var i = 0; i < anchors.length; i++) out.push(anchors[i].href);
  return JSON.stringify(out);
})())JS";

// The same, and after a line break whether the heavy page's scripts ran to
// its load event ("ran" or "not run") and how many of its data images did
// not decode.
const char* const HEAVY_LINKS_SCRIPT = R"JS((function () {
  var out = [];
  var anchors = document.querySelectorAll('a[href]');
  for (var i = 0; i < anchors.length; i++) out.push(anchors[i].href);
  var s = window.hvState || {};
  var broken = 0;
  var images = document.querySelectorAll('img[src^="data:"]');
  for (var j = 0; j < images.length; j++) if (!images[j].complete || !images[j].naturalWidth) broken++;
  return JSON.stringify(out) + '\n' + (s.head && s.late1 && s.late2 && s.late3 && s.load ? 'ran' : 'not run') +
         ' ' + broken;
})())JS";

struct CView;

struct CRound
{
    CSearchEngine* engine = nullptr;
    int round = 0;
    int pending = 0; // views still loading
    int pages = 0;
    int failures = 0;
    long links = 0;
    bool heavy = false;
    int scriptsRan = 0;   // heavy pages whose own scripts ran
    int brokenImages = 0; // data images of heavy pages that did not decode
    GMainLoop* loop = nullptr;
};

struct CView
{
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    CRound* round = nullptr;
    int index = 0;
    int page = 0;
    bool idle = true; // no page of a round asked for
};

void LoadPage(CView& v)
{
    const std::string url = v.round->engine->Url("/search?q=floor+" + std::to_string(v.index) + "+" +
                                                 std::to_string(v.round->round) +
                                                 "&ie=UTF-8&oe=UTF-8&sa=N&start=" + std::to_string(v.page * 10));
    webkit_web_view_load_uri(v.view, url.c_str());
}

void NextPage(CView& v)
{
    if (++v.page < PAGES)
    {
        LoadPage(v);
        return;
    }
    v.idle = true;
    if (--v.round->pending == 0)
        g_main_loop_quit(v.round->loop);
}

void OnLinks(GObject* source, GAsyncResult* result, gpointer data)
{
    auto& v = *static_cast<CView*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value != nullptr)
    {
        char* text = jsc_value_to_string(value);
        // Counting the commas is enough to know the links were read.
        long links = 0;
        const char* p = text;
        for (; *p != '\0' && *p != '\n'; ++p)
            links += *p == ',' ? 1 : 0;
        if (v.round->heavy && *p == '\n')
        {
            const std::string state = p + 1;
            v.round->scriptsRan += state.rfind("ran ", 0) == 0 ? 1 : 0;
            v.round->brokenImages += std::atoi(state.c_str() + state.find(' ') + 1);
        }
        v.round->links += links + 1;
        ++v.round->pages;
        g_free(text);
        g_object_unref(value);
    }
    else
    {
        ++v.round->failures;
        g_clear_error(&error);
    }
    NextPage(v);
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    auto& v = *static_cast<CView*>(data);
    if (event != WEBKIT_LOAD_FINISHED || v.idle)
        return;
    webkit_web_view_evaluate_javascript(view, v.round->heavy ? HEAVY_LINKS_SCRIPT : LINKS_SCRIPT, -1, nullptr, nullptr,
                                        nullptr, OnLinks, &v);
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data)
{
    auto& v = *static_cast<CView*>(data);
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) || v.idle)
        return FALSE;
    ++v.round->failures;
    // The finished event follows and moves on.
    return FALSE;
}

void ApplyContext(const COptions& options)
{
    WebKitWebContext* context = webkit_web_context_get_default();
    if (options.viewer)
        webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
}

WebKitWebView* NewView(const COptions& options, WebKitWebView* first)
{
    WebKitWebView* view = nullptr;
    if (options.shared && first != nullptr)
        view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(first));
    else
        view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    if (options.noPageCache)
        webkit_settings_set_enable_page_cache(settings, FALSE);
    if (options.noGpu)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return view;
}

COptions ParseOptions(int argc, char** argv)
{
    COptions o;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--viewer")
            o.viewer = true;
        else if (a == "--no-page-cache")
            o.noPageCache = true;
        else if (a == "--no-gpu")
            o.noGpu = true;
        else if (a == "--pressure")
            o.pressure = true;
        else if (a == "--shared")
            o.shared = true;
        else if (a == "--release")
            o.release = true;
        else if (a == "--heavy")
            o.heavy = true;
        else if (a == "--rounds" && i + 1 < argc)
            o.rounds = std::atoi(argv[++i]);
        else
        {
            std::fprintf(stderr, "webkit_floor: unknown switch %s\n", argv[i]);
            std::exit(1);
        }
    }
    return o;
}
} // namespace

int main(int argc, char** argv)
{
    const COptions options = ParseOptions(argc, argv);
    // Before the first web process is started, which reads them.
    if (options.pressure)
        LowerWebKitMemoryPressure();
    if (!gtk_init_check(&argc, &argv))
    {
        std::fprintf(stderr, "webkit_floor needs an X display (tests/support/with-xvfb.sh)\n");
        return 1;
    }
    ApplyContext(options);

    SerpTable table;
    table.heavy = options.heavy;
    CSearchEngine engine(table);
    if (!engine.Start())
        return 1;
    if (options.heavy)
        std::printf("heavy result pages (about 1.2 MB each)\n");

    int rc = 0;
    {
        CPeakMemorySampler memory;
        std::vector<CView> views(VIEWS);
        for (int round = 1; round <= options.rounds; ++round)
        {
            CRound r;
            r.engine = &engine;
            r.round = round;
            r.heavy = options.heavy;
            r.loop = g_main_loop_new(nullptr, FALSE);
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < VIEWS; ++i)
            {
                CView& v = views[static_cast<std::size_t>(i)];
                if (v.view == nullptr)
                {
                    v.index = i;
                    v.view = NewView(options, i > 0 ? views[0].view : nullptr);
                    v.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
                    gtk_window_set_default_size(GTK_WINDOW(v.window), 1024, 768);
                    gtk_container_add(GTK_CONTAINER(v.window), GTK_WIDGET(v.view));
                    gtk_widget_show(GTK_WIDGET(v.view)); // the window itself stays hidden
                    g_signal_connect(v.view, "load-changed", G_CALLBACK(OnLoadChanged), &v);
                    g_signal_connect(v.view, "load-failed", G_CALLBACK(OnLoadFailed), &v);
                }
                v.round = &r;
                v.page = 0;
                v.idle = false;
                ++r.pending;
                LoadPage(v);
            }
            g_main_loop_run(r.loop);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            g_main_loop_unref(r.loop);
            std::printf("round %d: %d pages in %.2f s (%ld links read, %d failures)%s\n", round, r.pages, seconds,
                        r.links, r.failures, round == 1 ? ", views created in the round" : "");
            if (r.pages != VIEWS * PAGES || r.failures != 0)
                rc = 1;
            if (options.heavy)
            {
                std::printf("round %d: the pages' own scripts ran on %d of %d pages; %d data images not decoded\n",
                            round, r.scriptsRan, r.pages, r.brokenImages);
                if (r.scriptsRan != r.pages || r.brokenImages != 0)
                    rc = 1;
            }
            if (options.release)
                for (CView& v : views)
                    webkit_web_view_load_uri(v.view, "about:blank");
        }
        std::printf("peak memory with web processes: %.1f MiB; now %.1f MiB\n", memory.PeakKiB() / 1024.0,
                    CPeakMemorySampler::CurrentKiB() / 1024.0);
        for (CView& v : views)
            if (v.window != nullptr)
                gtk_widget_destroy(v.window);
    }
    engine.Stop();
    return rc;
}
