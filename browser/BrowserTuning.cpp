#include "BrowserTuning.h"

#include "BrowserTuningInternal.h"

#include <cstring>

#include <webkit2/webkit2.h>

namespace
{
CBrowserTuning g_tuning;
bool g_bEngineTuned = false;

// The view that new views are made related to, so that they share its web
// process; weak, since the user may close its window.
GWeakRef g_anchor;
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

void TuneWebEngine()
{
    if (g_bEngineTuned)
        return;
    g_bEngineTuned = true;
    if (g_tuning.bDocumentViewerCache)
        webkit_web_context_set_cache_model(webkit_web_context_get_default(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    if (g_tuning.bMemoryPressure)
    {
        // Lower thresholds than the engine's own (a third and half of the
        // limit), for the processes started from now on.
        WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
        webkit_memory_pressure_settings_set_memory_limit(pressure, 100);
        webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.33);
        webkit_memory_pressure_settings_set_strict_threshold(pressure, 0.5);
        webkit_website_data_manager_set_memory_pressure_settings(pressure);
        webkit_memory_pressure_settings_free(pressure);
    }
    HookWebViewConstructor();
}

CSharedProcessScope::CSharedProcessScope()
{
    g_bMakingView = true;
    g_bSettingsGiven = false;
    if (!g_tuning.bShareWebProcess)
        return;
    m_pAnchor = g_weak_ref_get(&g_anchor);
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
        g_weak_ref_set(&g_anchor, view);
}

void TuneView(WebKitWebView* view)
{
    ApplyTuning(webkit_web_view_get_settings(view));
}
