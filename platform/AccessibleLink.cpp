#include "AccessibleLink.h"

#include <map>
#include <mutex>

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <wx/dataview.h>
#include <wx/window.h>

namespace
{

struct LinkState
{
    std::function<void()> activate;
    bool visited = false;
    // wx makes every window focusable for GTK; a window that refuses the
    // keyboard focus must not read as one that takes it.
    bool focusable = true;
};

struct LinkAccessible
{
    GtkWidgetAccessible parent;
    LinkState* state;
};

struct LinkAccessibleClass
{
    GtkWidgetAccessibleClass parent_class;
};

gpointer g_parentClass = nullptr;

LinkState*& StateOf(gpointer object)
{
    return static_cast<LinkAccessible*>(object)->state;
}

void Finalize(GObject* object)
{
    delete StateOf(object);
    StateOf(object) = nullptr;
    G_OBJECT_CLASS(g_parentClass)->finalize(object);
}

AtkStateSet* RefStateSet(AtkObject* object)
{
    AtkStateSet* states = ATK_OBJECT_CLASS(g_parentClass)->ref_state_set(object);
    if (StateOf(object)->visited)
        atk_state_set_add_state(states, ATK_STATE_VISITED);
    if (!StateOf(object)->focusable)
        atk_state_set_remove_state(states, ATK_STATE_FOCUSABLE);
    return states;
}

void ClassInit(gpointer klass, gpointer)
{
    g_parentClass = g_type_class_peek_parent(klass);
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    ATK_OBJECT_CLASS(klass)->ref_state_set = RefStateSet;
}

void InstanceInit(GTypeInstance* instance, gpointer)
{
    reinterpret_cast<LinkAccessible*>(instance)->state = new LinkState;
}

gboolean RunAction(gpointer data)
{
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(data));
    // A window destroyed meanwhile has let go of its callback.
    if (widget != nullptr && gtk_widget_is_sensitive(widget) && StateOf(data)->activate)
        StateOf(data)->activate();
    g_object_unref(data);
    return G_SOURCE_REMOVE;
}

gboolean DoAction(AtkAction* action, gint index)
{
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(action));
    if (index != 0 || widget == nullptr || !gtk_widget_is_sensitive(widget) || !StateOf(action)->activate)
        return FALSE;
    // The tool waits for this answer over D-Bus; the link may show a box.
    g_idle_add(RunAction, g_object_ref(action));
    return TRUE;
}

gint ActionCount(AtkAction*)
{
    return 1;
}

const gchar* ActionName(AtkAction*, gint index)
{
    return index == 0 ? CAccessibleLink::ACTION_NAME : nullptr;
}

const gchar* ActionKeys(AtkAction*, gint index)
{
    return index == 0 ? "Return" : nullptr;
}

void ActionInit(gpointer iface, gpointer)
{
    auto* action = static_cast<AtkActionIface*>(iface);
    action->do_action = DoAction;
    action->get_n_actions = ActionCount;
    action->get_name = ActionName;
    action->get_localized_name = ActionName;
    action->get_keybinding = ActionKeys;
}

GType LinkAccessibleType()
{
    static const GType type = [] {
        const GType made = g_type_register_static_simple(
            GTK_TYPE_WIDGET_ACCESSIBLE, "TrevanoLinkAccessible", sizeof(LinkAccessibleClass), ClassInit,
            sizeof(LinkAccessible), InstanceInit, GTypeFlags(0));
        const GInterfaceInfo action = {ActionInit, nullptr, nullptr};
        g_type_add_interface_static(made, ATK_TYPE_ACTION, &action);
        return made;
    }();
    return type;
}

// Where a widget with a link object keeps it.
GQuark LinkQuark()
{
    static const GQuark quark = g_quark_from_static_string("trevano-accessible-link");
    return quark;
}

// GTK asks a widget's class for its accessible object, and every wx window
// is of the same class. So the class's answer is wrapped once: a widget
// holding a link object gets it, every other widget what it got before.
using GetAccessible = AtkObject* (*)(GtkWidget*);
std::map<GType, GetAccessible> g_before;
std::mutex g_beforeLock;

AtkObject* WrappedGetAccessible(GtkWidget* widget)
{
    if (auto* link = static_cast<AtkObject*>(g_object_get_qdata(G_OBJECT(widget), LinkQuark())))
        return link;
    GetAccessible before = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_beforeLock);
        // A class made after the wrapping inherits it: its ancestor's answer.
        for (GType type = G_TYPE_FROM_INSTANCE(widget); type != 0 && before == nullptr; type = g_type_parent(type))
        {
            const auto found = g_before.find(type);
            if (found != g_before.end())
                before = found->second;
        }
    }
    return before != nullptr ? before(widget) : nullptr;
}

void WrapClass(GtkWidget* widget)
{
    GtkWidgetClass* klass = GTK_WIDGET_GET_CLASS(widget);
    if (klass->get_accessible == WrappedGetAccessible)
        return;
    std::lock_guard<std::mutex> lock(g_beforeLock);
    g_before[G_TYPE_FROM_INSTANCE(widget)] = klass->get_accessible;
    klass->get_accessible = WrappedGetAccessible;
}

// The widget is going: the object tells tools it is defunct from now on.
void OnWidgetDestroy(GtkWidget* widget, gpointer)
{
    auto* link = static_cast<AtkObject*>(g_object_get_qdata(G_OBJECT(widget), LinkQuark()));
    if (link == nullptr)
        return;
    StateOf(link)->activate = nullptr;
    gtk_accessible_set_widget(GTK_ACCESSIBLE(link), nullptr);
    g_object_set_qdata(G_OBJECT(widget), LinkQuark(), nullptr);
}

} // namespace

CAccessibleLink::~CAccessibleLink()
{
    if (m_pObject == nullptr)
        return;
    StateOf(m_pObject)->activate = nullptr;
    g_object_unref(m_pObject);
}

void CAccessibleLink::Attach(wxWindow* window, std::function<void()> activate)
{
    auto* widget = static_cast<GtkWidget*>(window != nullptr ? window->GetHandle() : nullptr);
    if (widget == nullptr || m_pObject != nullptr)
        return;
    AtkObject* link = ATK_OBJECT(g_object_new(LinkAccessibleType(), "widget", widget, nullptr));
    atk_object_initialize(link, widget);
    atk_object_set_role(link, ATK_ROLE_LINK);
    StateOf(link)->activate = std::move(activate);
    StateOf(link)->focusable = window->AcceptsFocusFromKeyboard();
    // The widget owns one reference, this object the other.
    g_object_set_qdata_full(G_OBJECT(widget), LinkQuark(), link, g_object_unref);
    m_pObject = ATK_OBJECT(g_object_ref(link));
    g_signal_connect(widget, "destroy", G_CALLBACK(OnWidgetDestroy), nullptr);
    WrapClass(widget);
}

void CAccessibleLink::SetName(const std::string& name)
{
    if (m_pObject != nullptr)
        atk_object_set_name(m_pObject, name.c_str());
}

void CAccessibleLink::SetDescription(const std::string& description)
{
    if (m_pObject != nullptr)
        atk_object_set_description(m_pObject, description.c_str());
}

void CAccessibleLink::SetVisited(bool visited)
{
    if (m_pObject == nullptr || StateOf(m_pObject)->visited == visited)
        return;
    StateOf(m_pObject)->visited = visited;
    atk_object_notify_state_change(m_pObject, ATK_STATE_VISITED, visited);
}

void DescribeChartForTools(wxWindow* window, const std::string& name, const std::string& description)
{
    auto* widget = static_cast<GtkWidget*>(window != nullptr ? window->GetHandle() : nullptr);
    AtkObject* chart = widget != nullptr ? gtk_widget_get_accessible(widget) : nullptr;
    if (chart == nullptr)
        return;
    atk_object_set_role(chart, ATK_ROLE_CHART);
    atk_object_set_name(chart, name.c_str());
    atk_object_set_description(chart, description.c_str());
}

void DescribeForTools(wxWindow* window, const std::string& description)
{
    auto* widget = static_cast<GtkWidget*>(window != nullptr ? window->GetHandle() : nullptr);
    AtkObject* object = widget != nullptr ? gtk_widget_get_accessible(widget) : nullptr;
    if (object != nullptr)
        atk_object_set_description(object, description.c_str());
}

void LabelForTools(wxWindow* label, wxWindow* control)
{
    if (label == nullptr || control == nullptr)
        return;
    // A data view's handle is the scrolled window around the tree view that
    // tools read as the table.
    auto* table = dynamic_cast<wxDataViewCtrl*>(control);
    GtkWidget* widget = table != nullptr ? table->GtkGetTreeView() : static_cast<GtkWidget*>(control->GetHandle());
    AtkObject* named = gtk_widget_get_accessible(widget);
    AtkObject* naming = gtk_widget_get_accessible(static_cast<GtkWidget*>(label->GetHandle()));
    if (named == nullptr || naming == nullptr)
        return;
    // ATK keeps each pair once, however often this is called.
    atk_object_add_relationship(named, ATK_RELATION_LABELLED_BY, naming);
    atk_object_add_relationship(naming, ATK_RELATION_LABEL_FOR, named);
    atk_object_set_name(named, label->GetLabel().utf8_str());
}
