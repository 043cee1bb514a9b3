// Times a program from fork to the map of its 120 x 104 window on the X server, and to the
// first drawing into that window.
//
//   time_to_window [-C folder] [--join-late]
//                  [--any-size | --settled x,y,w,h [--key keysym | --type]]
//                  program [argument...]
//
// Starts the program in folder and prints "map <ms> <paint ms> <window id> <pid>" once its
// window is mapped and drawn into (paint -1 when nothing is drawn within 60 s of the map).
// With --any-size the window is the program's first of any size: a message box shown before
// the note window, for one.
// With --join-late this tool connects to the X server only once the program has: started on
// a server with no clients, the program is then its only client while it connects, as under
// xinit, where a server that loses its last client resets.
// With --settled it then waits until the program has settled (its main thread has used
// almost no CPU and it has drawn nothing for 150 ms) and prints "settled <ms>": when the
// window first showed the area x,y,w,h as it is then (-1 when never). With --key it sends
// the window that key (an X keysym name: Down, x, Return) as soon as it is mapped, so that
// time is when the key shows. With
// --type, once settled it sends Ctrl+Home and then "x", which goes in at the start of the
// sheet's text, waits until the program has settled again and prints "typed <ms>": how long
// after the "x" was sent the window first showed the area as it is then.
// The program then runs on until this tool's standard input reaches its end, so a
// driver can measure it meanwhile; then the program is killed, so that nothing it would do
// on its way out is counted, and "rss <kB>" gives its peak resident size from wait4.
// Without a window within 120 s the program is killed and the exit status is 1.

#include "bench/window_waiter.h"

#include <X11/keysym.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int WindowWidth = 120;
constexpr int WindowHeight = 104;
constexpr auto GiveUpAfter = std::chrono::seconds(120);
constexpr auto PaintWithin = std::chrono::seconds(60);

struct Options {
    const char* folder = nullptr;
    std::optional<WindowWaiter::Area> settled;
    KeySym key = NoSymbol;
    bool type = false;
    bool anySize = false;
    bool joinLate = false;
    char** argv = nullptr;
};

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void execProgram(const char* folder, char** argv)
{
    if (folder != nullptr && chdir(folder) != 0)
        _exit(127);
    // Our standard input is the driver's signal to stop; the program gets none.
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, STDIN_FILENO);
    execvp(argv[0], argv);
    _exit(127);
}

// Whether the program's main thread ran more than an idle program's timers would since the
// last question: the scheduler's exact run time, from /proc.
bool ranSinceLastAsked(pid_t pid)
{
    static long long last = 0;
    long long ran = 0;
    const std::string path = "/proc/" + std::to_string(pid) + "/schedstat";
    if (FILE* file = std::fopen(path.c_str(), "r")) {
        if (std::fscanf(file, "%lld", &ran) != 1)
            ran = 0;
        std::fclose(file);
    }
    const bool ranMuch = ran - last > 2'000'000; // ns; the idle ticker takes well under 1 ms
    last = ran;
    return ranMuch;
}

// Leaves an ended program unreaped, so that endProgram still gets its resource usage.
bool isRunning(pid_t pid)
{
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

// The socket paths of the X server that DISPLAY names on this machine, abstract and not.
std::pair<std::string, std::string> serverSocketPaths()
{
    const char* display = std::getenv("DISPLAY");
    const char* colon = display == nullptr ? nullptr : std::strchr(display, ':');
    const std::string number =
        colon == nullptr ? "0" : std::string(colon + 1, std::strcspn(colon + 1, "."));
    const std::string path = "/tmp/.X11-unix/X" + number;
    return {"@" + path, path};
}

// Waits until some process is connected to the X server that DISPLAY names: the kernel lists
// the server's end of each connection under the server's socket path, in the connected state.
// False once the program has ended or at the deadline.
bool waitForServerClient(pid_t pid, WindowWaiter::Deadline deadline)
{
    const auto [abstractPath, path] = serverSocketPaths();
    while (WindowWaiter::Clock::now() < deadline && isRunning(pid)) {
        std::FILE* sockets = std::fopen("/proc/net/unix", "r");
        char line[512];
        while (sockets != nullptr && std::fgets(line, sizeof line, sockets) != nullptr) {
            unsigned state = 0;
            char socketPath[256] = "";
            // Num RefCount Protocol Flags Type St Inode Path
            if (std::sscanf(line, "%*s %*s %*s %*s %*s %x %*s %255s", &state, socketPath) == 2 &&
                state == 3 && (socketPath == abstractPath || socketPath == path)) {
                std::fclose(sockets);
                return true;
            }
        }
        if (sockets != nullptr)
            std::fclose(sockets);
        usleep(200);
    }
    return false;
}

void waitForEndOfInput()
{
    char buffer[256];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
}

// Ends the program and returns its peak resident size in kB.
long endProgram(pid_t pid)
{
    kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    return usage.ru_maxrss;
}

// Types "x" at the start of the sheet's text and prints how long the window took to show it.
void reportTyping(WindowWaiter& waiter, Window window, pid_t pid)
{
    waiter.pressKey(window, XK_Home, ControlMask);
    waiter.forgetDrawings();
    const auto sent = WindowWaiter::Clock::now();
    waiter.pressKey(window, XK_x);
    const auto shown =
        waiter.waitForSettledArea(sent + GiveUpAfter, [pid] { return ranSinceLastAsked(pid); });
    std::printf("typed %.3f\n",
                shown ? std::chrono::duration<double, std::milli>(*shown - sent).count() : -1.0);
    std::fflush(stdout);
}

// Starts the program with the clock, reports its window and keeps it until our input ends.
int timeProgram(const Options& options)
{
    const char* folder = options.folder;
    char** argv = options.argv;
    std::optional<WindowWaiter> joined;
    if (!options.joinLate)
        joined.emplace();
    const auto start = WindowWaiter::Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 1;
    }
    if (pid == 0)
        execProgram(folder, argv);
    if (options.joinLate) {
        // The window comes tens of milliseconds after the connection, its drawings after it.
        if (!waitForServerClient(pid, start + GiveUpAfter)) {
            std::fprintf(stderr, "time_to_window: %s never connected to the X server\n", argv[0]);
            endProgram(pid);
            return 1;
        }
        joined.emplace();
    }
    WindowWaiter& waiter = *joined;

    const int width = options.anySize ? 0 : WindowWidth;
    const int height = options.anySize ? 0 : WindowHeight;
    const auto mapped =
        waiter.waitForMap(width, height, start + GiveUpAfter, [pid] { return isRunning(pid); });
    if (!mapped) {
        std::fprintf(stderr, "time_to_window: no %dx%d window from %s\n", width, height, argv[0]);
        endProgram(pid);
        return 1;
    }
    if (options.settled)
        waiter.recordArea(mapped->window, *options.settled);
    if (options.key != NoSymbol)
        waiter.pressKey(mapped->window, options.key);
    const auto painted = waiter.waitForPaint(mapped->window, mapped->at + PaintWithin);
    const auto msSinceStart = [start](WindowWaiter::Clock::time_point at) {
        return std::chrono::duration<double, std::milli>(at - start).count();
    };
    std::printf("map %.3f %.3f 0x%lx %d\n", msSinceStart(mapped->at),
                painted ? msSinceStart(*painted) : -1.0, mapped->window, int(pid));
    std::fflush(stdout);
    if (options.settled) {
        const auto shown = waiter.waitForSettledArea(mapped->at + GiveUpAfter,
                                                     [pid] { return ranSinceLastAsked(pid); });
        std::printf("settled %.3f\n", shown ? msSinceStart(*shown) : -1.0);
        std::fflush(stdout);
    }
    if (options.type)
        reportTyping(waiter, mapped->window, pid);

    waitForEndOfInput();
    std::printf("rss %ld\n", endProgram(pid));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string_view option = argv[first];
        if (option == "--type") {
            options.type = true;
            continue;
        }
        if (option == "--any-size") {
            options.anySize = true;
            continue;
        }
        if (option == "--join-late") {
            options.joinLate = true;
            continue;
        }
        if (first + 1 >= argc)
            break;
        WindowWaiter::Area area{};
        if (option == "-C")
            options.folder = argv[first + 1];
        else if (option == "--key" && XStringToKeysym(argv[first + 1]) != NoSymbol)
            options.key = XStringToKeysym(argv[first + 1]);
        else if (option == "--settled" && std::sscanf(argv[first + 1], "%d,%d,%d,%d", &area.x,
                                                      &area.y, &area.width, &area.height) == 4)
            options.settled = area;
        else
            break;
        ++first;
    }
    if (first >= argc || ((options.key != NoSymbol || options.type) && !options.settled) ||
        (options.anySize && options.settled)) {
        std::fprintf(stderr, "usage: time_to_window [-C folder] [--join-late] [--any-size | "
                             "--settled x,y,w,h [--key keysym | --type]] program [argument...]\n");
        return 2;
    }
    options.argv = argv + first;

    try {
        return timeProgram(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "time_to_window: %s\n", error.what());
        return 1;
    }
}
