// From starting a program to its window on the screen: the program's main
// dialog beside a minimal wx dialog, each started afresh several times,
// the window looked for every 10 ms as a user's eye would see it come
// (mapped and viewable, named as it is), the first look at a phase that
// steps through the 10 ms from start to start. Warm starts in an X server:
//   tests/support/with-xvfb.sh build/bench/start_bench build/trevano build/bench/minimal_dialog
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

// Whether a viewable window below `window` has the name.
bool Shows(Display* display, Window window, const std::string& name, int depth = 0)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
    {
        char* title = nullptr;
        if (XFetchName(display, window, &title) && title != nullptr)
        {
            const bool same = name == title;
            XFree(title);
            if (same)
                return true;
        }
    }
    if (depth > 2)
        return false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned n = 0; n < count && !found; ++n)
        found = Shows(display, children[n], name, depth + 1);
    if (children != nullptr)
        XFree(children);
    return found;
}

// Seconds from the start of `program` to its window `title`; -1 when it
// did not come within 20 s.
// The first look comes `phase` into the first 10 ms, so that over many
// starts the looks fall evenly and the medians are not whole 10 ms steps.
double StartToWindow(Display* display, const std::string& program, const std::string& title,
                     std::chrono::microseconds phase = std::chrono::microseconds(0))
{
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    double seconds = -1;
    std::this_thread::sleep_until(start + phase);
    while (Clock::now() - start < std::chrono::seconds(20))
    {
        if (Shows(display, DefaultRootWindow(display), title))
        {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return seconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: start_bench PROGRAM MINIMAL_DIALOG [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::max(std::atoi(argv[3]), 1) : 15;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "start_bench needs an X display (tests/support/with-xvfb.sh)\n");
        return 1;
    }
    // A fresh profile, no accessibility bus, the homepage logged instead of opened.
    char dir[] = "/tmp/trevano-start-XXXXXX";
    if (::mkdtemp(dir) == nullptr)
        return 1;
    ::setenv("XDG_CONFIG_HOME", dir, 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("TREVANO_SHELL_OPEN_LOG", "/dev/null", 1);

    std::vector<double> program, minimal;
    // One start of each first, not counted: the files in the page cache.
    StartToWindow(display, argv[1], "Trevano Version 1");
    StartToWindow(display, argv[2], "Minimal dialog");
    for (int n = 0; n < runs; ++n)
    {
        // Both programs are looked at in the same phase, stepping through the 10 ms.
        const std::chrono::microseconds phase(10000 * ((n * 7) % runs) / runs);
        program.push_back(StartToWindow(display, argv[1], "Trevano Version 1", phase));
        minimal.push_back(StartToWindow(display, argv[2], "Minimal dialog", phase));
    }
    const double p = Median(program), m = Median(minimal);
    std::printf("start to window, median of %d warm starts: the program %.3f s, a minimal wx dialog %.3f s (%.2fx)\n",
                runs, p, m, m > 0 ? p / m : 0.0);
    std::printf("  the program: min %.3f max %.3f; minimal: min %.3f max %.3f\n",
                *std::min_element(program.begin(), program.end()), *std::max_element(program.begin(), program.end()),
                *std::min_element(minimal.begin(), minimal.end()), *std::max_element(minimal.begin(), minimal.end()));
    XCloseDisplay(display);
    return 0;
}
