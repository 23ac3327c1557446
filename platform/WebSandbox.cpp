/*
 * Derives a reason from the effective user id; a non-empty one makes apply switch the sandbox off
 * through the process environment, which child processes inherit.
 */
#include "platform/WebSandbox.h"

#include <unistd.h>

QString WebSandbox::offReason(unsigned effectiveUid)
{
    if (effectiveUid != 0) return {};
    return QStringLiteral("the program runs as root, and the web engine does not start as root with its sandbox");
}

QString WebSandbox::apply()
{
    const QString reason = offReason(unsigned(::geteuid()));
    if (reason.isEmpty()) return {};
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return reason;
}

QString WebSandbox::logLine(const QString& reason) { return QStringLiteral("web engine: sandbox off: ") + reason; }
