// Times a program from fork to the map of its 120 x 104 window on the X server, and to the
// first drawing into that window.
//
//   time_to_window [-C folder] program [argument...]
//
// Starts the program in folder and prints "map <ms> <paint ms> <window id> <pid>" once its
// window is mapped and drawn into (paint -1 when nothing is drawn within 60 s of the map).
// The program then runs on until this tool's standard input reaches its end, so a
// driver can measure it meanwhile; then the program is killed, so that nothing it would do
// on its way out is counted, and "rss <kB>" gives its peak resident size from wait4.
// Without a window within 120 s the program is killed and the exit status is 1.

#include "bench/window_waiter.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int WindowWidth = 120;
constexpr int WindowHeight = 104;
constexpr auto GiveUpAfter = std::chrono::seconds(120);
constexpr auto PaintWithin = std::chrono::seconds(60);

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

// Leaves an ended program unreaped, so that endProgram still gets its resource usage.
bool isRunning(pid_t pid)
{
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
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

// Starts the program with the clock, reports its window and keeps it until our input ends.
int timeProgram(const char* folder, char** argv)
{
    WindowWaiter waiter;
    const auto start = WindowWaiter::Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 1;
    }
    if (pid == 0)
        execProgram(folder, argv);

    const auto mapped = waiter.waitForMap(WindowWidth, WindowHeight, start + GiveUpAfter,
                                          [pid] { return isRunning(pid); });
    if (!mapped) {
        std::fprintf(stderr, "time_to_window: no %dx%d window from %s\n", WindowWidth, WindowHeight,
                     argv[0]);
        endProgram(pid);
        return 1;
    }
    const auto painted = waiter.waitForPaint(mapped->window, mapped->at + PaintWithin);
    const auto msSinceStart = [start](WindowWaiter::Clock::time_point at) {
        return std::chrono::duration<double, std::milli>(at - start).count();
    };
    std::printf("map %.3f %.3f 0x%lx %d\n", msSinceStart(mapped->at),
                painted ? msSinceStart(*painted) : -1.0, mapped->window, int(pid));
    std::fflush(stdout);

    waitForEndOfInput();
    std::printf("rss %ld\n", endProgram(pid));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    const char* folder = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "-C") == 0) {
        folder = argv[2];
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: time_to_window [-C folder] program [argument...]\n");
        return 2;
    }

    try {
        return timeProgram(folder, argv + first);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "time_to_window: %s\n", error.what());
        return 1;
    }
}
