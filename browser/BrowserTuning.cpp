#include "BrowserTuning.h"

#include "BrowserTuningInternal.h"
#include "WebKitMemoryPressure.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include <sched.h>

#include <webkit2/webkit2.h>

namespace
{
CBrowserTuning g_tuning;
bool g_bEngineTuned = false;

// The view that new views are made related to, so that they share its web
// process; weak, since the user may close its window.
// One per web process of the pool: views are related to them in turn.
constexpr int MAX_WEB_PROCESSES = 8;
GWeakRef g_anchors[MAX_WEB_PROCESSES];
int g_nNextAnchor = 0;
int g_nChosenAnchor = 0;

// The cores this process may run on (taskset, a container's share), which
// may be fewer than the machine has.
int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(CPU_COUNT(&set), 1);
    return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

int WebProcesses()
{
    if (g_tuning.nWebProcesses <= 0)
    {
        static const int perCore = std::clamp(UsableCores(), 1, 4);
        return perCore;
    }
    return std::clamp(g_tuning.nWebProcesses, 1, MAX_WEB_PROCESSES);
}
// Set only while one of our views is being made: the view to relate it to
// (none for the first), and the settings it is to start with.
bool g_bMakingView = false;
WebKitWebView* g_pRelateTo = nullptr;
bool g_bSettingsGiven = false;
GObject* (*g_baseConstructor)(GType, guint, GObjectConstructParam*) = nullptr;

void ApplyTuning(WebKitSettings* settings)
{
    if (g_tuning.bNoPageCache)
        webkit_settings_set_enable_page_cache(settings, FALSE);
    // Also while shown: switching the policy when a window appears costs
    // the engine seconds, and a result page needs no acceleration.
    if (g_tuning.bNoAcceleration)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

WebKitSettings* NewSettings()
{
    WebKitSettings* settings = webkit_settings_new();
    ApplyTuning(settings);
    return settings;
}

// wx makes its views with webkit_web_view_new(), which offers no related
// view and starts the view's first page at once. The class's constructor
// sees every construct property, the unset ones with their defaults, so
// "related-view" and "settings" can be filled in there: the view then has
// its settings from its first page on (changed on a view that is already
// shown, the acceleration policy crashed the web process under load).
GObject* ConstructWebView(GType type, guint count, GObjectConstructParam* params)
{
    if (g_bMakingView)
    {
        for (guint i = 0; i < count; ++i)
        {
            GValue* value = params[i].value;
            if (!G_VALUE_HOLDS_OBJECT(value) || g_value_get_object(value) != nullptr)
                continue;
            if (std::strcmp(params[i].pspec->name, "related-view") == 0 && g_pRelateTo != nullptr)
                g_value_set_object(value, g_pRelateTo);
            else if (std::strcmp(params[i].pspec->name, "settings") == 0)
            {
                g_value_take_object(value, NewSettings());
                g_bSettingsGiven = true;
            }
        }
    }
    return g_baseConstructor(type, count, params);
}

// The content filter of hidden views, compiled once by the engine; null
// until it is (or when it cannot be).
WebKitUserContentFilter* g_pQuietFilter = nullptr;
constexpr const char* QUIET_FILTER_ID = "trevano-hidden-view";
constexpr const char* QUIET_RULES = R"([{"trigger": {"url-filter": ".*",
  "resource-type": ["image", "font", "media", "ping", "svg-document"]}, "action": {"type": "block"}}])";
// Views hidden before the filter was there, to be given it when it comes.
GPtrArray* g_pWaitingViews = nullptr;
const GQuark g_quietQuark = g_quark_from_static_string("trevano-quiet");

void ApplyQuiet(WebKitWebView* view, bool quiet)
{
    const bool now = g_object_get_qdata(G_OBJECT(view), g_quietQuark) != nullptr;
    if (g_pQuietFilter == nullptr || quiet == now)
        return;
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    if (quiet)
        webkit_user_content_manager_add_filter(content, g_pQuietFilter);
    else
        webkit_user_content_manager_remove_filter_by_id(content, QUIET_FILTER_ID);
    g_object_set_qdata(G_OBJECT(view), g_quietQuark, quiet ? GINT_TO_POINTER(1) : nullptr);
}

void OnQuietFilterSaved(GObject* store, GAsyncResult* result, gpointer)
{
    GError* error = nullptr;
    g_pQuietFilter =
        webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
    if (error != nullptr)
        g_error_free(error);
    g_object_unref(store);
    if (g_pWaitingViews == nullptr)
        return;
    for (guint n = 0; n < g_pWaitingViews->len; ++n)
    {
        GWeakRef* ref = static_cast<GWeakRef*>(g_ptr_array_index(g_pWaitingViews, n));
        if (auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(ref)))
        {
            if (g_object_get_qdata(G_OBJECT(view), g_quark_from_static_string("trevano-hidden")) != nullptr)
                ApplyQuiet(view, true);
            g_object_unref(view);
        }
        g_weak_ref_clear(ref);
        g_free(ref);
    }
    g_ptr_array_free(g_pWaitingViews, TRUE);
    g_pWaitingViews = nullptr;
}

// Once, from TuneWebEngine: the engine compiles the rules on its own time.
void CompileQuietFilter()
{
    gchar* dir = g_build_filename(g_get_user_cache_dir(), "trevano", "content-filters", nullptr);
    WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(dir);
    g_free(dir);
    GBytes* rules = g_bytes_new_static(QUIET_RULES, std::strlen(QUIET_RULES));
    webkit_user_content_filter_store_save(store, QUIET_FILTER_ID, rules, nullptr, OnQuietFilterSaved, nullptr);
    g_bytes_unref(rules);
}

// Once, from TuneWebEngine.
void HookWebViewConstructor()
{
    // Kept for the life of the program, as the hook is.
    auto* viewClass = G_OBJECT_CLASS(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW));
    g_baseConstructor = viewClass->constructor;
    viewClass->constructor = ConstructWebView;
}
} // namespace

void SetBrowserTuning(const CBrowserTuning& tuning)
{
    g_tuning = tuning;
}

int WebProcessPoolSize()
{
    return g_tuning.bShareWebProcess ? WebProcesses() : 0;
}

void TuneWebEngine()
{
    if (g_bEngineTuned)
        return;
    g_bEngineTuned = true;
    if (g_tuning.bDocumentViewerCache)
        webkit_web_context_set_cache_model(webkit_web_context_get_default(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    if (g_tuning.bMemoryPressure)
        LowerWebKitMemoryPressure();
    HookWebViewConstructor();
    if (g_tuning.bQuietHiddenViews)
        CompileQuietFilter();
}

CSharedProcessScope::CSharedProcessScope()
{
    g_bMakingView = true;
    g_bSettingsGiven = false;
    if (!g_tuning.bShareWebProcess)
        return;
    g_nChosenAnchor = g_nNextAnchor % WebProcesses();
    g_nNextAnchor = (g_nChosenAnchor + 1) % WebProcesses();
    m_pAnchor = g_weak_ref_get(&g_anchors[g_nChosenAnchor]);
    g_pRelateTo = static_cast<WebKitWebView*>(m_pAnchor);
}

CSharedProcessScope::~CSharedProcessScope()
{
    g_bMakingView = false;
    g_pRelateTo = nullptr;
    if (m_pAnchor != nullptr)
        g_object_unref(m_pAnchor);
}

void CSharedProcessScope::Made(WebKitWebView* view)
{
    g_bMakingView = false;
    g_pRelateTo = nullptr;
    // An engine whose views take no settings at construction: set them now.
    if (!g_bSettingsGiven)
        TuneView(view);
    // The first view, or the first after the anchor's window was closed,
    // starts the process the next ones share.
    if (m_pAnchor == nullptr && g_tuning.bShareWebProcess)
        g_weak_ref_set(&g_anchors[g_nChosenAnchor], view);
}

void TuneView(WebKitWebView* view)
{
    ApplyTuning(webkit_web_view_get_settings(view));
}

bool ReadsWhenReady()
{
    return g_tuning.bReadWhenReady;
}

bool IsHiddenViewFilterReady()
{
    return g_pQuietFilter != nullptr;
}

void SetViewHidden(WebKitWebView* view, bool hidden)
{
    if (!g_tuning.bQuietHiddenViews)
        return;
    g_object_set_qdata(G_OBJECT(view), g_quark_from_static_string("trevano-hidden"),
                       hidden ? GINT_TO_POINTER(1) : nullptr);
    if (g_pQuietFilter == nullptr)
    {
        if (!hidden)
            return;
        if (g_pWaitingViews == nullptr)
            g_pWaitingViews = g_ptr_array_new();
        auto* ref = g_new0(GWeakRef, 1);
        g_weak_ref_init(ref, view);
        g_ptr_array_add(g_pWaitingViews, ref);
        return;
    }
    const bool wasQuiet = g_object_get_qdata(G_OBJECT(view), g_quietQuark) != nullptr;
    ApplyQuiet(view, hidden);
    // Shown now: what the filter kept from the page comes as the user sees it.
    if (wasQuiet && !hidden)
        webkit_web_view_evaluate_javascript(
            view,
            "document.querySelectorAll('img').forEach(function (i) { var s = i.src; if (s) { i.src = ''; i.src = s; } });",
            -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}
