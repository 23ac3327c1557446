/*
 * Brings termination signals onto the event loop through a socket pair. The handler writes a byte
 * to one end; a notifier on the other end reads it and either ends the session through the main
 * window or, without one, rejects the visible dialogs and asks the loop to exit.
 */
#include "shell/TerminateSignal.h"

#include "shell/MainWindow.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_terminateFds[2] = {-1, -1};
bool g_terminateRequested = false;

void onTerminateSignal(int)
{
    char c = 1;
    // Only calls permitted inside a signal handler may stand here; Qt calls may not.
    if (g_terminateFds[0] >= 0) (void)!::write(g_terminateFds[0], &c, 1);
}
} // namespace

bool TerminateRequested() { return g_terminateRequested; }

void InstallTerminateHandler(QObject* owner)
{
    // A pair once made is reused. If none can be made, the signals keep their present handling.
    if (g_terminateFds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_terminateFds) != 0) return;
    auto* notifier = new QSocketNotifier(g_terminateFds[1], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char c;
        (void)!::read(g_terminateFds[1], &c, 1);
        if (MainWindow* m = MainWindow::instance()) {
            m->endSession();
            return;
        }
        // A box of the start waits: it closes, and the start ends after it.
        g_terminateRequested = true;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
        QCoreApplication::exit(0);
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminateSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}
