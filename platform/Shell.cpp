#include "platform/Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {
Shell::Handler& installedShellHandler()
{
    static Shell::Handler h;
    return h;
}
} // namespace

void Shell::setHandler(Handler h) { installedShellHandler() = std::move(h); }

QUrl Shell::toUrl(const QString& pathOrUrl)
{
    QString t = pathOrUrl.trimmed();
    if (t.isEmpty()) return {};
    QString local = QDir::fromNativeSeparators(t);
    if (local.startsWith(QLatin1Char('/')) || QFileInfo::exists(local)) return QUrl::fromLocalFile(QFileInfo(local).absoluteFilePath());
    if (t.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) return QUrl(QStringLiteral("http://") + t);
    QUrl u(t, QUrl::TolerantMode);
    if (u.isValid() && !u.scheme().isEmpty() && u.scheme().size() > 1) return u;
    return QUrl::fromUserInput(t);
}

bool Shell::open(const QString& pathOrUrl)
{
    QUrl url = toUrl(pathOrUrl);
    if (!url.isValid() || url.isEmpty()) return false;
    if (installedShellHandler()) return installedShellHandler()(url);
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) return false;
    return QDesktopServices::openUrl(url);
}

void OpenUrl(const QString& url) { Shell::open(url); }
bool ShellOpen(const QString& path) { return Shell::open(path); }
bool OpenMailTo(const QString& url) { return Shell::open(url); }
