/*
 * Turns requests to end the session into blocking D-Bus calls and boils each outcome down to a
 * Power::Answer. Shutdown, restart and the forced log-off share one helper that calls logind on
 * the system bus. The normal log-off instead walks a table of session managers on the session bus
 * until one accepts or refuses. Callers reach the installed layer through one global pointer, with
 * a logind-backed object as the fallback.
 */
#include "platform/Power.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QCoreApplication>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcPower, "quillmarch.power")

Power* g_current = nullptr;

constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
// A blocking call holds up its thread until the reply comes or these 10 seconds pass.
constexpr int kCallTimeoutMs = 10000;

// Calls a Manager method; Accepted when logind answered without an error.
Power::Answer callManager(const QString& method, const QVariantList& args)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qCWarning(lcPower) << "no system bus for" << method;
        return Power::Answer::Refused;
    }
    QDBusInterface manager(QLatin1String(kService), QLatin1String(kManagerPath), QLatin1String(kManager), bus);
    manager.setTimeout(kCallTimeoutMs);
    if (!manager.isValid()) {
        qCWarning(lcPower) << "logind is not available for" << method;
        return Power::Answer::Refused;
    }
    const QDBusMessage reply = manager.callWithArgumentList(QDBus::Block, method, args);
    // A timeout arrives as an error message too, so Refused also covers a call that got no reply
    // within the limit.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCWarning(lcPower) << method << "refused:" << reply.errorName();
        return Power::Answer::Refused;
    }
    return Power::Answer::Accepted;
}

// A session manager's log-off call that lets programs save and object.
struct SessionLogOff {
    const char* service;
    const char* path;
    const char* interface;
    const char* method;
    // The C++ type of each value picks the D-Bus type sent: uint(1) goes out as an unsigned
    // integer, 0 as a signed one, false as a boolean. They must match the method's signature.
    QVariantList args;
};

const QList<SessionLogOff>& sessionManagers()
{
    // Order matters: logOff tries the entries from the top, so org.kde.Shutdown is asked before
    // org.kde.ksmserver when both are registered.
    static const QList<SessionLogOff> list = {
        // mode 1: no confirmation dialog, but inhibitors are honoured
        {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager", "Logout", {uint(1)}},
        {"org.kde.Shutdown", "/Shutdown", "org.kde.Shutdown", "logout", {}},
        // confirm 0, type 0 (log out), mode 0 (only when all programs agree)
        {"org.kde.ksmserver", "/KSMServer", "org.kde.KSMServerInterface", "logout", {0, 0, 0}},
        // no dialog, programs may save
        {"org.xfce.SessionManager", "/org/xfce/SessionManager", "org.xfce.Session.Manager", "Logout", {false, true}},
        {"org.mate.SessionManager", "/org/mate/SessionManager", "org.mate.SessionManager", "Logout", {uint(1)}},
        {"org.lxqt.session", "/LXQtSession", "org.lxqt.session", "logout", {}},
    };
    return list;
}

} // namespace

Power::Answer Power::perform(Action action)
{
    switch (action) {
    case Action::Shutdown: return shutdown();
    case Action::Restart: return restart();
    case Action::LogOff: return logOff();
    }
    return Answer::Refused;
}

Power& Power::current()
{
    static LogindPower logind;
    return g_current ? *g_current : logind;
}

// The pointer is used as it stands by current(), so a layer must be replaced or reset here before
// it is destroyed.
void Power::setCurrent(Power* power) { g_current = power; }

// The false is logind's interactive flag: where authorization would need a prompt, the call fails
// and becomes Refused.
Power::Answer LogindPower::shutdown() { return callManager(QStringLiteral("PowerOff"), {false}); }

Power::Answer LogindPower::restart() { return callManager(QStringLiteral("Reboot"), {false}); }

Power::Answer LogindPower::logOff()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        qCWarning(lcPower) << "no session bus: no session manager to log off with";
        return Answer::NoSessionManager;
    }
    for (const SessionLogOff& m : sessionManagers()) {
        const QString service = QLatin1String(m.service);
        // Asks the bus only whether the name has an owner, which does not start the service. A
        // failed query yields false and skips the entry.
        if (!bus.interface()->isServiceRegistered(service).value()) continue;
        QDBusInterface manager(service, QLatin1String(m.path), QLatin1String(m.interface), bus);
        manager.setTimeout(kCallTimeoutMs);
        if (!manager.isValid()) continue;
        const QDBusMessage reply = manager.callWithArgumentList(QDBus::Block, QLatin1String(m.method), m.args);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            // The method may not exist in this version of that desktop.
            if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) continue;
            // Any error but an unknown method ends the search, so one manager's refusal is not
            // bypassed by asking the next.
            qCWarning(lcPower) << service << "refused the log-off:" << reply.errorName();
            return Answer::Refused;
        }
        return Answer::Accepted;
    }
    qCWarning(lcPower) << "no session manager answers";
    return Answer::NoSessionManager;
}

Power::Answer LogindPower::forceLogOff()
{
    const QString id = currentSessionId();
    if (id.isEmpty()) {
        qCWarning(lcPower) << "no login session to end";
        return Answer::Refused;
    }
    return callManager(QStringLiteral("TerminateSession"), {id});
}

QString LogindPower::currentSessionId()
{
    // A value of blanks counts as unset; " 3 " gives "3" without asking logind.
    const QString env = qEnvironmentVariable("XDG_SESSION_ID").trimmed();
    if (!env.isEmpty()) return env;

    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return {};
    QDBusInterface manager(QLatin1String(kService), QLatin1String(kManagerPath), QLatin1String(kManager), bus);
    manager.setTimeout(kCallTimeoutMs);
    if (!manager.isValid()) return {};
    // The method takes an unsigned 32-bit pid, while applicationPid() returns 64 bits; without the
    // cast the signature would not match.
    const QDBusReply<QDBusObjectPath> path =
        manager.call(QStringLiteral("GetSessionByPID"), quint32(QCoreApplication::applicationPid()));
    if (!path.isValid()) return {};
    QDBusInterface session(QLatin1String(kService), path.value().path(),
                           QStringLiteral("org.freedesktop.DBus.Properties"), bus);
    // GetSessionByPID gives an object path, but TerminateSession wants the id, so the Id property
    // is read. Get wraps it in a variant, hence the double unwrapping below.
    const QDBusReply<QDBusVariant> id =
        session.call(QStringLiteral("Get"), QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Id"));
    if (!id.isValid()) return {};
    return id.value().variant().toString();
}
