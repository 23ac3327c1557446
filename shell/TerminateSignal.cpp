#include "shell/TerminateSignal.h"

#include "shell/MainWindow.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_terminateFds[2] = {-1, -1};

void onTerminateSignal(int)
{
    char c = 1;
    if (g_terminateFds[0] >= 0) (void)!::write(g_terminateFds[0], &c, 1);
}
} // namespace

void InstallTerminateHandler(QObject* owner)
{
    if (g_terminateFds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_terminateFds) != 0) return;
    auto* notifier = new QSocketNotifier(g_terminateFds[1], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char c;
        (void)!::read(g_terminateFds[1], &c, 1);
        if (MainWindow* m = MainWindow::instance()) m->endSession();
        else QApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminateSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}
