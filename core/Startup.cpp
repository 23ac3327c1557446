/*
 * Runs the application from its construction to the clearing of the temporary folder after the
 * event loop, and turns SIGTERM and SIGINT into an ordinary close: the handler only writes a byte
 * to a socket pair, and a notifier in the loop reads it and closes the windows.
 */
#include "core/Startup.h"

#include "platform/AppDir.h"
#include "platform/DebugLog.h"
#include "platform/TempDir.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalFds[2] = {-1, -1};

void onTerminateSignal(int)
{
    char c = 1;
    if (g_signalFds[0] >= 0) (void)!::write(g_signalFds[0], &c, 1);
}

// SIGTERM and SIGINT end the program through its normal close.
void installTerminateHandler(QApplication& app)
{
    // Without a pair no handler is installed, and both signals keep the action they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char c;
        (void)!::read(g_signalFds[1], &c, 1);
        app.closeAllWindows();
        // Closing the last window does not end the loop here (setQuitOnLastWindowClosed is false),
        // so it is ended explicitly.
        app.quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminateSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}
} // namespace

int RunQuillmarch(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("quillmarch"));
    app.setApplicationDisplayName(QStringLiteral("墨舟"));
    app.setQuitOnLastWindowClosed(false);
    AppDir();
    DebugLog::install();
    installTerminateHandler(app);
    int rc = app.exec();
    ClearTempDir();
    return rc;
}
