#pragma once
// An X server of the test's own (Xvfb, by default 1400 × 900 as a small
// laptop has) with openbox on it, started before the application: the
// test's platform is then xcb on that display, its windows mapped, placed
// and decorated as on a user's desktop. Ended with the test. Xvfb, openbox:
// the set-up installs them. Start it from a static object made before
// QM_TEST_MAIN's application, and check failure.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <csignal>
#include <initializer_list>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

class OwnDesktop {
public:
    QString failure; // why there is none
    explicit OwnDesktop(const char* screen = "1400x900x24")
    {
        if (!dir_.isValid()) {
            failure = QStringLiteral("no temporary folder");
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            failure = QStringLiteral("no pipe");
            return;
        }
        const QByteArray fd = QByteArray::number(fds[1]);
        xserver_ = spawn({"Xvfb", "-displayfd", fd.constData(), "-screen", "0", screen, "-nolisten", "tcp"});
        close(fds[1]);
        QByteArray number;
        char c = 0;
        while (xserver_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (xserver_ <= 0 || number.isEmpty()) {
            failure = QStringLiteral("Xvfb did not start");
            return;
        }
        qputenv("DISPLAY", ":" + number);
        // openbox keeps its files in the test's folder, and says when it is up.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir_.path()));
        const QByteArray ready = QFile::encodeName(dir_.filePath(QStringLiteral("ready")));
        const QByteArray startup = "touch " + ready;
        manager_ = spawn({"openbox", "--sm-disable", "--startup", startup.constData()});
        for (int i = 0; i < 200 && !QFile::exists(QString::fromLocal8Bit(ready)); ++i) usleep(50 * 1000);
        if (manager_ <= 0 || !QFile::exists(QString::fromLocal8Bit(ready))) {
            failure = QStringLiteral("openbox did not start");
            return;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    ~OwnDesktop()
    {
        for (pid_t p : {manager_, xserver_})
            if (p > 0) {
                kill(p, SIGTERM);
                waitpid(p, nullptr, 0);
            }
    }

private:
    static pid_t spawn(std::initializer_list<const char*> args)
    {
        std::vector<char*> argv;
        for (const char* a : args) argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        pid_t pid = 0;
        return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
    }
    QTemporaryDir dir_;
    pid_t xserver_ = -1, manager_ = -1;
};
