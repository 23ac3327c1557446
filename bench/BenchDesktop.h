#pragma once
// The desktop's own path for a bench: an X server of the bench's own (Xvfb,
// on the first free display) with a window manager (openbox) that maps,
// decorates and focuses the windows as on a user's desktop. Samples started
// with its environment (addTo) run on the xcb platform there. Both go when
// the object goes, and with the bench if it ends otherwise. The set-up
// installs both (setup.sh); a bench that cannot start them fails.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <csignal>
#include <sys/prctl.h>

namespace bench {

class DesktopDisplay {
public:
    DesktopDisplay()
    {
        startChild(xserver_, QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")},
                   QProcessEnvironment::systemEnvironment());
        // Xvfb writes the number of the display it took once it listens there.
        QByteArray number;
        while (!number.contains('\n') && xserver_.waitForReadyRead(30000)) number += xserver_.readAllStandardOutput();
        if (!number.contains('\n'))
            qFatal("bench: Xvfb gave no display: %s", xserver_.readAllStandardError().constData());
        display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        QProcessEnvironment wmEnv = QProcessEnvironment::systemEnvironment();
        wmEnv.insert(QStringLiteral("DISPLAY"), display_);
        // openbox runs its start-up command once it manages the screen.
        startChild(windowManager_, QStringLiteral("openbox"),
                   {QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("echo managing")}, wmEnv);
        QByteArray said;
        while (!said.contains("managing") && windowManager_.waitForReadyRead(30000)) said += windowManager_.readAllStandardOutput();
        if (!said.contains("managing"))
            qFatal("bench: openbox did not take the display: %s", windowManager_.readAllStandardError().constData());
    }
    ~DesktopDisplay()
    {
        for (QProcess* p : {&windowManager_, &xserver_}) {
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }
    DesktopDisplay(const DesktopDisplay&) = delete;
    DesktopDisplay& operator=(const DesktopDisplay&) = delete;

    QString display() const { return display_; }
    // A sample's environment on this display, on the xcb platform.
    void addTo(QProcessEnvironment& env) const
    {
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }

private:
    static void startChild(QProcess& p, const QString& program, const QStringList& args, const QProcessEnvironment& env)
    {
        p.setProcessEnvironment(env);
        // Gone with the bench, however it ends.
        p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        p.start(program, args);
        if (!p.waitForStarted(30000)) qFatal("bench: %s did not start (setup.sh installs it)", qPrintable(program));
    }

    QProcess xserver_;
    QProcess windowManager_;
    QString display_;
};

} // namespace bench
