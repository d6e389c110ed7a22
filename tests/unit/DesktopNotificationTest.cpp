// The desktop notification: quiet and quick without a notification service,
// never starting a bus of its own, and shown by a service on a private bus
// (one this test starts, with a small notification service of its own).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "DesktopNotification.h"
#include "TempDirTest.h"

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;
// Far above what a missing service costs, even on a loaded machine.
constexpr std::chrono::seconds QUICK{20};

double Seconds(Clock::duration took)
{
    return std::chrono::duration<double>(took).count();
}

// The variables a test changes, as they were, put back at its end.
class CSavedEnvironment
{
public:
    CSavedEnvironment(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
        {
            const char* value = std::getenv(name);
            m_saved.push_back({name, value != nullptr ? std::optional<std::string>(value) : std::nullopt});
        }
    }
    ~CSavedEnvironment()
    {
        for (const auto& [name, value] : m_saved)
        {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    CSavedEnvironment(const CSavedEnvironment&) = delete;
    CSavedEnvironment& operator=(const CSavedEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// A session without a notification service: its runtime directory empty.
class CNoServiceTest : public CTempDirTest
{
protected:
    void SetUp() override
    {
        CTempDirTest::SetUp();
        m_runtimeDir = m_dir + "/runtime";
        std::filesystem::create_directory(m_runtimeDir);
        ::setenv("XDG_RUNTIME_DIR", m_runtimeDir.c_str(), 1);
    }

    // Sends one, timed; nothing may reach stderr.
    bool SendTimed(Clock::duration& took)
    {
        ::testing::internal::CaptureStderr();
        const Clock::time_point start = Clock::now();
        const bool shown = SendDesktopNotification("Trevano: 1 keyword moved", "boots: found at place 7");
        took = Clock::now() - start;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        return shown;
    }

    CSavedEnvironment m_environment{"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "DISPLAY", "PATH"};
    std::string m_runtimeDir;
};

TEST_F(CNoServiceTest, BusAddressWithoutBusGivesFalseSoon)
{
    const std::string address = "unix:path=" + m_dir + "/no-such-bus";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    Clock::duration took{};
    EXPECT_FALSE(SendTimed(took));
    EXPECT_LT(Seconds(took), QUICK.count());
}

TEST_F(CNoServiceTest, WithoutBusAddressNoBusIsLaunched)
{
    // What GIO would start a bus with, for a display, were it let: a
    // stand-in that leaves a mark and fails.
    const std::string bin = m_dir + "/bin";
    std::filesystem::create_directory(bin);
    const std::string mark = m_dir + "/dbus-launch-ran";
    {
        std::ofstream script(bin + "/dbus-launch");
        script << "#!/bin/sh\n: > '" << mark << "'\nexit 1\n";
    }
    ::chmod((bin + "/dbus-launch").c_str(), 0755);
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
    ::setenv("DISPLAY", ":97", 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");

    Clock::duration took{};
    EXPECT_FALSE(SendTimed(took));
    EXPECT_LT(Seconds(took), QUICK.count());
    EXPECT_FALSE(std::filesystem::exists(mark)) << "a session bus was launched";
}

TEST_F(CNoServiceTest, EmptySummaryIsNotSent)
{
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + m_dir + "/no-such-bus").c_str(), 1);
    EXPECT_FALSE(SendDesktopNotification("", "body"));
}

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    for (std::size_t start = 0; start <= dirs.size();)
    {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// What the stand-in service was asked to show.
struct CShown
{
    std::string appName;
    std::string summary;
    std::string body;
};

const char* const NOTIFICATIONS_XML = R"(<node>
  <interface name='org.freedesktop.Notifications'>
    <method name='GetServerInformation'>
      <arg type='s' direction='out'/><arg type='s' direction='out'/>
      <arg type='s' direction='out'/><arg type='s' direction='out'/>
    </method>
    <method name='GetCapabilities'><arg type='as' direction='out'/></method>
    <method name='Notify'>
      <arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>
      <arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>
      <arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>
      <arg type='u' direction='out'/>
    </method>
    <method name='CloseNotification'><arg type='u' direction='in'/></method>
  </interface>
</node>)";

// A notification service on a connection of its own, answering on a
// thread of its own (the code under test waits for it on the test's). A
// hung one (`answers` false) takes the calls and never answers them.
class CStandInService
{
public:
    CStandInService(const std::string& address, bool answers) : m_bAnswers(answers)
    {
        GError* error = nullptr;
        m_connection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (m_connection == nullptr)
        {
            ADD_FAILURE() << "service connection: " << error->message;
            g_clear_error(&error);
            return;
        }
        m_context = g_main_context_new();
        m_loop = g_main_loop_new(m_context, FALSE);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(NOTIFICATIONS_XML, nullptr);
        static const GDBusInterfaceVTable vtable = {&CStandInService::OnCall, nullptr, nullptr, {}};
        // Calls are handled in the context that is the thread's default at registration.
        g_main_context_push_thread_default(m_context);
        m_registration = g_dbus_connection_register_object(m_connection, "/org/freedesktop/Notifications",
                                                           node->interfaces[0], &vtable, this, nullptr, &error);
        g_main_context_pop_thread_default(m_context);
        g_dbus_node_info_unref(node);
        if (m_registration == 0)
        {
            ADD_FAILURE() << "register: " << error->message;
            g_clear_error(&error);
        }
        m_thread = std::thread([this] {
            g_main_context_push_thread_default(m_context);
            g_main_loop_run(m_loop);
            g_main_context_pop_thread_default(m_context);
        });
    }
    ~CStandInService()
    {
        if (m_connection == nullptr)
            return;
        g_main_loop_quit(m_loop);
        m_thread.join();
        for (GDBusMethodInvocation* invocation : m_unanswered)
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "gone");
        if (m_registration != 0)
            g_dbus_connection_unregister_object(m_connection, m_registration);
        g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
        g_object_unref(m_connection);
        g_main_loop_unref(m_loop);
        g_main_context_unref(m_context);
    }
    CStandInService(const CStandInService&) = delete;
    CStandInService& operator=(const CStandInService&) = delete;

    // Takes the service's well-known name on the bus.
    bool Own()
    {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.Notifications", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, 20000, nullptr, &error);
        if (reply == nullptr)
        {
            ADD_FAILURE() << "RequestName: " << error->message;
            g_clear_error(&error);
            return false;
        }
        guint32 answer = 0;
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
        return answer == 1; // the primary owner
    }

    std::vector<CShown> Shown() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown;
    }

private:
    static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
    {
        static_cast<CStandInService*>(self)->Answer(method, parameters, invocation);
    }

    void Answer(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation)
    {
        if (!m_bAnswers)
            m_unanswered.push_back(invocation); // the call keeps its reference until answered
        else if (method == "GetServerInformation")
        {
            g_dbus_method_invocation_return_value(invocation,
                                                  g_variant_new("(ssss)", "stand-in", "Trevano tests", "1", "1.2"));
        }
        else if (method == "GetCapabilities")
        {
            const gchar* caps[] = {"body", nullptr};
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
        }
        else if (method == "Notify")
        {
            const gchar* appName = nullptr;
            const gchar* summary = nullptr;
            const gchar* body = nullptr;
            g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &appName, nullptr, nullptr, &summary, &body, nullptr,
                          nullptr, nullptr);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_shown.push_back({appName, summary, body});
            }
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
        }
        else
        {
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    const bool m_bAnswers;
    std::vector<GDBusMethodInvocation*> m_unanswered; // only the service's thread adds, before it ends
    GDBusConnection* m_connection = nullptr;
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    guint m_registration = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<CShown> m_shown;
};

// A session bus of the tests' own: dbus-daemon on a socket in a directory
// of its own, with no services it could start. One for all tests of the
// program: GIO keeps its connection to the session bus as long as libnotify
// does, that is to the end.
class CPrivateBusTest : public CNoServiceTest
{
protected:
    static void TearDownTestSuite()
    {
        if (s_daemon > 0)
        {
            ::kill(s_daemon, SIGTERM);
            int status = 0;
            ::waitpid(s_daemon, &status, 0);
            s_daemon = 0;
        }
        if (!s_dir.empty())
            std::filesystem::remove_all(s_dir);
        s_dir.clear();
        s_address.clear();
    }

    void SetUp() override
    {
        CNoServiceTest::SetUp();
        if (!OnPath("dbus-daemon"))
            GTEST_SKIP() << "dbus-daemon is not installed";
        if (s_address.empty())
            StartBus();
        ASSERT_FALSE(s_address.empty());
        ::setenv("DBUS_SESSION_BUS_ADDRESS", s_address.c_str(), 1);
    }
    void TearDown() override
    {
        m_service.reset();
        CNoServiceTest::TearDown();
    }

    static void StartBus()
    {
        char pattern[] = "/tmp/trevano-bus-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        s_dir = pattern;
        const std::string config = s_dir + "/bus.conf";
        const std::string log = s_dir + "/bus.log";
        {
            std::ofstream out(config);
            out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig>\n  <type>session</type>\n"
                << "  <listen>unix:path=" << s_dir << "/bus</listen>\n"
                << "  <auth>EXTERNAL</auth>\n"
                   "  <policy context=\"default\">\n"
                   "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                   "    <allow eavesdrop=\"true\"/>\n"
                   "    <allow own=\"*\"/>\n"
                   "  </policy>\n</busconfig>\n";
        }
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        // The daemon writes its address to the pipe's end it has as fd 3,
        // and what it has to say to the log.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string configArg = "--config-file=" + config;
        std::vector<char*> argv = {const_cast<char*>("dbus-daemon"), configArg.data(), const_cast<char*>("--nofork"),
                                   const_cast<char*>("--print-address=3"), nullptr};
        const int spawned = ::posix_spawnp(&s_daemon, "dbus-daemon", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0)
            s_daemon = 0;
        else
            s_address = ReadLine(fds[0], Clock::now() + QUICK);
        ::close(fds[0]);
        if (s_address.empty())
        {
            std::ifstream in(log);
            const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            FAIL() << "dbus-daemon told no address: " << said;
        }
    }

    static std::string ReadLine(int fd, Clock::time_point deadline)
    {
        std::string text;
        while (text.find('\n') == std::string::npos)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd wait = {fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
                return "";
            char buffer[256];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0)
                return "";
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text.substr(0, text.find('\n'));
    }

    void StartService(bool answers)
    {
        m_service = std::make_unique<CStandInService>(s_address, answers);
        ASSERT_TRUE(m_service->Own());
    }

    static inline pid_t s_daemon = 0;
    static inline std::string s_dir;
    static inline std::string s_address;
    std::unique_ptr<CStandInService> m_service;
};

TEST_F(CPrivateBusTest, BusWithoutServiceGivesFalseSoon)
{
    Clock::duration took{};
    EXPECT_FALSE(SendTimed(took));
    EXPECT_LT(Seconds(took), QUICK.count());
}

// Before a notification is shown: libnotify then has yet to ask the
// service itself, which it would wait for as long as D-Bus lets it.
TEST_F(CPrivateBusTest, HungServiceGivesFalseSoon)
{
    ASSERT_NO_FATAL_FAILURE(StartService(false));
    Clock::duration took{};
    EXPECT_FALSE(SendTimed(took));
    EXPECT_LT(Seconds(took), QUICK.count());
}

TEST_F(CPrivateBusTest, ServiceShowsItAsTrevanos)
{
    ASSERT_NO_FATAL_FAILURE(StartService(true));
    Clock::duration took{};
    EXPECT_TRUE(SendTimed(took));
    const std::vector<CShown> shown = m_service->Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].appName, "Trevano");
    EXPECT_EQ(shown[0].summary, "Trevano: 1 keyword moved");
    EXPECT_EQ(shown[0].body, "boots: found at place 7");

    // The connection it used is GIO's shared one; should the bus go away,
    // that would end the program by default.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus, nullptr);
    EXPECT_FALSE(g_dbus_connection_get_exit_on_close(bus));
    g_object_unref(bus);
}
} // namespace
