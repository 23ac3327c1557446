#include "platform/Power.h"

#include <QDBusConnection>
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
constexpr int kCallTimeoutMs = 10000;

// Calls a Manager method; true when logind answered without an error.
bool callManager(const QString& method, const QVariantList& args)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qCWarning(lcPower) << "no system bus for" << method;
        return false;
    }
    QDBusInterface manager(QLatin1String(kService), QLatin1String(kManagerPath), QLatin1String(kManager), bus);
    manager.setTimeout(kCallTimeoutMs);
    if (!manager.isValid()) {
        qCWarning(lcPower) << "logind is not available for" << method;
        return false;
    }
    const QDBusMessage reply = manager.callWithArgumentList(QDBus::Block, method, args);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCWarning(lcPower) << method << "refused:" << reply.errorName();
        return false;
    }
    return true;
}

} // namespace

bool Power::perform(Action action)
{
    switch (action) {
    case Action::Shutdown: return shutdown();
    case Action::Restart: return restart();
    case Action::LogOff: return logOff();
    }
    return false;
}

Power& Power::current()
{
    static LogindPower logind;
    return g_current ? *g_current : logind;
}

void Power::setCurrent(Power* power) { g_current = power; }

bool LogindPower::shutdown() { return callManager(QStringLiteral("PowerOff"), {false}); }

bool LogindPower::restart() { return callManager(QStringLiteral("Reboot"), {false}); }

bool LogindPower::logOff()
{
    const QString id = currentSessionId();
    if (id.isEmpty()) {
        qCWarning(lcPower) << "no login session to end";
        return false;
    }
    return callManager(QStringLiteral("TerminateSession"), {id});
}

QString LogindPower::currentSessionId()
{
    const QString env = qEnvironmentVariable("XDG_SESSION_ID").trimmed();
    if (!env.isEmpty()) return env;

    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return {};
    QDBusInterface manager(QLatin1String(kService), QLatin1String(kManagerPath), QLatin1String(kManager), bus);
    manager.setTimeout(kCallTimeoutMs);
    if (!manager.isValid()) return {};
    const QDBusReply<QDBusObjectPath> path =
        manager.call(QStringLiteral("GetSessionByPID"), quint32(QCoreApplication::applicationPid()));
    if (!path.isValid()) return {};
    QDBusInterface session(QLatin1String(kService), path.value().path(),
                           QStringLiteral("org.freedesktop.DBus.Properties"), bus);
    const QDBusReply<QDBusVariant> id =
        session.call(QStringLiteral("Get"), QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Id"));
    if (!id.isValid()) return {};
    return id.value().variant().toString();
}
