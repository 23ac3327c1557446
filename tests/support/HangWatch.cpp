/*
 * Ends a test program that runs past its time limit, after printing where it hangs. A detached
 * thread sleeps for the limit, names the current test function, dumps the stacks and aborts; a
 * program that finishes earlier simply takes the thread with it. The dump comes from gdb, or else
 * from a signal that makes the main thread print its own stack. start() must run on the main
 * thread, because it records its caller as the one to signal.
 */
#include "support/HangWatch.h"

#include <QByteArray>
#include <QTest>
#include <QtGlobal>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

pthread_t g_mainThread;
volatile sig_atomic_t g_mainDumped = 0;

void dumpOwnStack(int)
{
    void* frames[64];
    const int n = backtrace(frames, 64);
    static const char head[] = "hang watch: main thread backtrace\n";
    (void)!write(STDERR_FILENO, head, sizeof head - 1);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    g_mainDumped = 1;
}

bool dumpWithGdb()
{
    const char* gdb = nullptr;
    // There is no break, so /usr/local/bin/gdb wins when both exist.
    for (const char* candidate : {"/usr/bin/gdb", "/usr/local/bin/gdb"})
        if (access(candidate, X_OK) == 0) gdb = candidate;
    if (!gdb) return false;
    char pid[32];
    // Formatted before the fork, as getpid() in the child would name the child.
    std::snprintf(pid, sizeof pid, "%d", static_cast<int>(getpid()));
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execl(gdb, gdb, "-p", pid, "-batch", "-nx", "-iex", "set print thread-events off", "-ex", "thread apply all bt 40", static_cast<char*>(nullptr));
        // Reached only when execl fails; the non-zero status makes the parent return false and
        // watch() fall back to the signal.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void watch(int seconds)
{
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const char* function = QTest::currentTestFunction();
    std::fprintf(stderr, "hang watch: %s still running after %d s\n", function ? function : "(no test function)",
                 seconds);
    std::fflush(stderr);
    if (!dumpWithGdb()) {
        pthread_kill(g_mainThread, SIGUSR2);
        // Waits up to 50 x 100 ms = 5 s for the handler to finish, so that abort() does not cut
        // its output short.
        for (int i = 0; i < 50 && !g_mainDumped; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::fflush(stderr);
    std::abort();
}

} // namespace

void HangWatch::start()
{
    bool ok = false;
    int seconds = qEnvironmentVariableIntValue("QM_TEST_HANG_SECONDS", &ok);
    // Unset or not a number gives 280 s; zero or less turns the watch off.
    if (!ok) seconds = 280;
    if (seconds <= 0) return;
    g_mainThread = pthread_self();
    std::signal(SIGUSR2, dumpOwnStack);
    // gdb, started by this program, may read it.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    std::thread(watch, seconds).detach();
}
