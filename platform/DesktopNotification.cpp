#include "DesktopNotification.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <gio/gio.h>
#include <libnotify/notify.h>

namespace
{
constexpr const char* APP_NAME = "Trevano";
constexpr const char* DESKTOP_ENTRY = "trevano"; // res/trevano.desktop, whose icon is named alike
constexpr const char* SERVICE = "org.freedesktop.Notifications";
constexpr const char* SERVICE_PATH = "/org/freedesktop/Notifications";
// Connecting to the bus and hearing from the service, together.
constexpr std::chrono::seconds ANSWER_TIME{5};

// Whether GIO will find the session bus without starting one. It takes
// DBUS_SESSION_BUS_ADDRESS when set, else the user bus of a systemd session
// (checked here as GIO checks it, in the runtime directory as GIO read it),
// else it runs dbus-launch, which starts a bus daemon for the display: that,
// never.
bool SessionBusWithoutLaunch()
{
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return *address != '\0' && std::strstr(address, "autolaunch:") == nullptr;
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (runtimeDir == nullptr || *runtimeDir == '\0')
        return false;
    const std::string bus = std::string(g_get_user_runtime_dir()) + "/bus";
    struct stat info = {};
    return ::stat(bus.c_str(), &info) == 0 && info.st_uid == ::geteuid() && S_ISSOCK(info.st_mode);
}

// Cancels what waits on its cancellable once its time is up. GIO's
// connecting has no time-out of its own (a bus that accepts but never
// answers would hold us for good).
class CDeadline
{
public:
    explicit CDeadline(std::chrono::steady_clock::duration within)
        : m_end(std::chrono::steady_clock::now() + within), m_cancellable(g_cancellable_new()),
          m_watch([this] { Watch(); })
    {
    }
    ~CDeadline()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bDone = true;
        }
        m_changed.notify_all();
        m_watch.join();
        g_object_unref(m_cancellable);
    }
    CDeadline(const CDeadline&) = delete;
    CDeadline& operator=(const CDeadline&) = delete;

    GCancellable* Cancellable() const { return m_cancellable; }
    // For D-Bus calls, which take their time-out in milliseconds; at least
    // 1, since 0 and less mean D-Bus's own 25 s.
    int MillisecondsLeft() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_end - std::chrono::steady_clock::now());
        return left.count() > 1 ? static_cast<int>(left.count()) : 1;
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_until(lock, m_end, [this] { return m_bDone; }))
            g_cancellable_cancel(m_cancellable);
    }

    const std::chrono::steady_clock::time_point m_end;
    GCancellable* const m_cancellable;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bDone = false;
    std::thread m_watch; // last: it reads the members above
};

void DropMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer)
{
}

// libnotify warns on stderr of what the caller learns from the result.
void QuietLibnotify()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_log_set_handler("libnotify",
                          static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO |
                                                      G_LOG_LEVEL_DEBUG),
                          DropMessage, nullptr);
    });
}

// Asked before libnotify is: it waits for each of its questions as long as
// D-Bus lets it (25 s). A service that has just answered will answer it too
// (one that hangs right after would still hold libnotify that long). A
// service the bus starts on demand is started.
bool ServiceAnswers(GDBusConnection* bus, const CDeadline& deadline)
{
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, SERVICE, SERVICE_PATH, SERVICE, "GetServerInformation", nullptr,
                                    G_VARIANT_TYPE("(ssss)"), G_DBUS_CALL_FLAGS_NONE, deadline.MillisecondsLeft(),
                                    deadline.Cancellable(), &error);
    g_clear_error(&error);
    if (reply == nullptr)
        return false;
    g_variant_unref(reply);
    return true;
}

bool Show(const std::string& summary, const std::string& body)
{
    // D-Bus carries UTF-8 only; libnotify would fail an assertion on anything else.
    gchar* validSummary = g_utf8_make_valid(summary.c_str(), -1);
    gchar* validBody = g_utf8_make_valid(body.c_str(), -1);
    NotifyNotification* notification = notify_notification_new(validSummary, validBody, DESKTOP_ENTRY);
    notify_notification_set_hint_string(notification, "desktop-entry", DESKTOP_ENTRY);
    GError* error = nullptr;
    const bool shown = notify_notification_show(notification, &error);
    g_clear_error(&error);
    g_object_unref(notification);
    g_free(validBody);
    g_free(validSummary);
    return shown;
}
} // namespace

bool SendDesktopNotification(const std::string& summary, const std::string& body)
{
    if (summary.empty() || !SessionBusWithoutLaunch())
        return false;
    // libnotify keeps its state in globals.
    static std::mutex s_mutex;
    std::lock_guard<std::mutex> lock(s_mutex);
    QuietLibnotify();

    const CDeadline deadline(ANSWER_TIME);
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, deadline.Cancellable(), &error);
    g_clear_error(&error);
    if (bus == nullptr)
        return false;
    // GIO's shared connection raises SIGTERM when the bus goes away; losing
    // the notifications must not end a run.
    g_dbus_connection_set_exit_on_close(bus, FALSE);

    bool shown = false;
    if (ServiceAnswers(bus, deadline) && notify_init(APP_NAME))
        shown = Show(summary, body);
    // libnotify keeps the connection it first used; once that is lost, let
    // it go, so that a later call reaches the bus anew.
    if (g_dbus_connection_is_closed(bus))
        notify_uninit();
    g_object_unref(bus);
    return shown;
}
