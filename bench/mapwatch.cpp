// Times one start of a program the way a user sees it: from exec to the X
// MapNotify of its top-level window, then samples its CPU time while it idles
// and its peak resident memory, and closes it as a user would.
//
//   coordboard-mapwatch run [--hold-ms N] [--idle-ms N] [--timeout-ms N] -- PROGRAM ARGS...
//
// run prints key=value lines on stdout; the program's own output goes to
// stderr. Times are CLOCK_MONOTONIC milliseconds, the clock std::steady_clock
// uses, so they line up with the program's COORDBOARD_TRACE lines.
#include <xcb/xcb.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void sleepMs(double ms)
{
    if (ms <= 0)
        return;
    timespec ts{};
    ts.tv_sec = time_t(ms / 1000);
    ts.tv_nsec = long((ms - double(ts.tv_sec) * 1000) * 1e6);
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<uint32_t> cardinal(xcb_connection_t *c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type)
{
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 1), nullptr));
    if (!reply || reply->type != type || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<uint32_t *>(xcb_get_property_value(reply.get()));
}

// The window of the program: the mapped window itself when no manager runs,
// or the client inside the frame the manager mapped.
std::optional<xcb_window_t> ownedBy(xcb_connection_t *c, xcb_window_t w, pid_t pid, int depth)
{
    static const xcb_atom_t wmPid = atom(c, "_NET_WM_PID");
    if (cardinal(c, w, wmPid, XCB_ATOM_CARDINAL) == uint32_t(pid))
        return w;
    if (depth == 0)
        return std::nullopt;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (auto found = ownedBy(c, children[i], pid, depth - 1))
            return found;
    }
    return std::nullopt;
}

xcb_window_t root(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// CPU time of every thread, in nanoseconds: utime and stime in /proc/PID/stat
// count 10 ms ticks, too coarse for a few milliseconds in ten seconds.
long long cpuNs(pid_t pid)
{
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    long long total = 0;
    if (DIR *tasks = opendir(dir.c_str())) {
        while (dirent *entry = readdir(tasks)) {
            if (entry->d_name[0] == '.')
                continue;
            if (FILE *f = std::fopen((dir + "/" + entry->d_name + "/schedstat").c_str(), "r")) {
                long long ns = 0;
                if (std::fscanf(f, "%lld", &ns) == 1)
                    total += ns;
                std::fclose(f);
            }
        }
        closedir(tasks);
    }
    return total;
}

// utime + stime from /proc/PID/stat, in milliseconds.
double cpuTicksMs(pid_t pid)
{
    FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f)
        return -1;
    char line[4096] = {};
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    // The command name may hold spaces: fields count from the last ')'.
    const char *p = std::strrchr(line, ')');
    if (!p)
        return -1;
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return -1;
    return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

long hwmKb(pid_t pid)
{
    FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f)) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    }
    std::fclose(f);
    return kb;
}

// WM_DELETE_WINDOW, as the close button sends it; the round trip makes sure
// the server has it before this process goes.
void askToClose(xcb_connection_t *c, xcb_window_t w)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = w;
    message.type = atom(c, "WM_PROTOCOLS");
    message.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

int run(double holdMs, double idleMs, double timeoutMs, char **argv)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "mapwatch: cannot open the display\n");
        return 2;
    }
    // Selected before the program exists, so its map cannot be missed.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root(c), XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    const double execMs = nowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        close(xcb_get_file_descriptor(c));
        execvp(argv[0], argv);
        std::perror("mapwatch: exec");
        _exit(127);
    }
    std::printf("pid=%d\nexec_ms=%.3f\n", int(pid), execMs);
    std::fflush(stdout);

    std::optional<xcb_window_t> window;
    double mapMs = 0;
    int status = 0;
    bool exited = false;
    const double deadline = execMs + timeoutMs;
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (!window) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && !window) {
                const double at = nowMs();
                auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                if (!map->override_redirect && (window = ownedBy(c, map->window, pid, 2)))
                    mapMs = at;
            }
            std::free(event);
        }
        if (window)
            break;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        if (nowMs() > deadline || xcb_connection_has_error(c)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            std::printf("error=no window mapped within %.0f ms, or the display went away\n", timeoutMs);
            return 1;
        }
        poll(&fd, 1, 20);
    }
    if (exited) {
        std::printf("error=exited before mapping a window, status %d\n", status);
        return 1;
    }
    std::printf("window=0x%x\nmap_ms=%.3f\nstartup_ms=%.3f\n", unsigned(*window), mapMs, mapMs - execMs);
    std::fflush(stdout);

    // The first paint follows the map: hold on so that it counts in the peak.
    sleepMs(holdMs - (nowMs() - mapMs));
    if (idleMs > 0) {
        const long long before = cpuNs(pid);
        const double ticksBefore = cpuTicksMs(pid);
        const double start = nowMs();
        sleepMs(idleMs);
        const double seconds = (nowMs() - start) / 1000;
        std::printf("idle_s=%.3f\nidle_cpu_ms=%.3f\nidle_tick_ms=%.0f\n", seconds,
                    double(cpuNs(pid) - before) / 1e6, cpuTicksMs(pid) - ticksBefore);
    }
    std::printf("hwm_kb=%ld\n", hwmKb(pid));
    std::fflush(stdout);

    askToClose(c, *window);
    const double closeDeadline = nowMs() + 5000;
    rusage usage{};
    while (wait4(pid, &status, WNOHANG, &usage) != pid) {
        if (nowMs() > closeDeadline) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            std::printf("error=did not close within 5 s\n");
            break;
        }
        sleepMs(2);
    }
    // Every thread's CPU time from exec to exit, finished ones included: the
    // work done, which a busy machine disturbs far less than the wall clock.
    const double cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                         + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    std::printf("cpu_total_ms=%.3f\nmaxrss_kb=%ld\nexit=%d\n", cpuMs, usage.ru_maxrss,
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    xcb_disconnect(c);
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: coordboard-mapwatch run [--hold-ms N] [--idle-ms N] [--timeout-ms N] -- PROGRAM ARGS...\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4 || std::strcmp(argv[1], "run") != 0)
        return usage();
    double hold = 300, idle = 0, timeout = 10000;
    int i = 2;
    for (; i + 1 < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
        if (std::strcmp(argv[i], "--hold-ms") == 0)
            hold = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--idle-ms") == 0)
            idle = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--timeout-ms") == 0)
            timeout = std::atof(argv[i + 1]);
        else
            return usage();
    }
    if (i >= argc || std::strcmp(argv[i], "--") != 0 || i + 1 >= argc)
        return usage();
    return run(hold, idle, timeout, argv + i + 1);
}
