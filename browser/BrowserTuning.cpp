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
// Set only while a view is being made: the view to relate it to.
WebKitWebView* g_pRelateTo = nullptr;
GObject* (*g_baseConstructor)(GType, guint, GObjectConstructParam*) = nullptr;

// wx makes its views with webkit_web_view_new(), which offers no related
// view. The class's constructor sees every construct property, the unset
// ones with their defaults, so "related-view" can be filled in there.
GObject* ConstructWebView(GType type, guint count, GObjectConstructParam* params)
{
    if (g_pRelateTo != nullptr)
    {
        for (guint i = 0; i < count; ++i)
        {
            if (std::strcmp(params[i].pspec->name, "related-view") == 0 &&
                G_VALUE_HOLDS_OBJECT(params[i].value) && g_value_get_object(params[i].value) == nullptr)
                g_value_set_object(params[i].value, g_pRelateTo);
        }
    }
    return g_baseConstructor(type, count, params);
}

void HookWebViewConstructor()
{
    static bool hooked = false;
    if (hooked)
        return;
    hooked = true;
    // Kept for the life of the program, as the hook is.
    auto* viewClass = G_OBJECT_CLASS(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW));
    if (g_object_class_find_property(viewClass, "related-view") == nullptr)
        return; // an engine without it: every view gets a process of its own
    g_baseConstructor = viewClass->constructor;
    viewClass->constructor = ConstructWebView;
}
} // namespace

const CBrowserTuning& BrowserTuning()
{
    return g_tuning;
}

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
    if (g_tuning.bShareWebProcess)
        HookWebViewConstructor();
}

CSharedProcessScope::CSharedProcessScope()
{
    if (!g_tuning.bShareWebProcess || g_baseConstructor == nullptr)
        return;
    m_pAnchor = g_weak_ref_get(&g_anchor);
    g_pRelateTo = static_cast<WebKitWebView*>(m_pAnchor);
}

CSharedProcessScope::~CSharedProcessScope()
{
    g_pRelateTo = nullptr;
    if (m_pAnchor != nullptr)
        g_object_unref(m_pAnchor);
}

void CSharedProcessScope::Made(WebKitWebView* view)
{
    g_pRelateTo = nullptr;
    // The first view, or the first after the anchor's window was closed,
    // starts the process the next ones share.
    if (m_pAnchor == nullptr && g_tuning.bShareWebProcess)
        g_weak_ref_set(&g_anchor, view);
}

void TuneView(WebKitWebView* view)
{
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    if (g_tuning.bNoPageCache)
        webkit_settings_set_enable_page_cache(settings, FALSE);
    // Also while shown: switching the policy when a window appears costs
    // the engine seconds, and a result page needs no acceleration.
    if (g_tuning.bNoAcceleration)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}
