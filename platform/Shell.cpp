/*
 * Turns a path or an address into a QUrl and hands it to the desktop. Shell::open does the work:
 * it resolves the text with toUrl, passes the URL to an installed handler if there is one, and
 * otherwise turns down missing local files and unanswerable mailto addresses before calling
 * QDesktopServices. The free functions wrap it, and SendMailTo adds a message box on failure.
 */
#include "platform/Shell.h"

#include "platform/MsgBox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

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
    // A leading slash is enough, so a missing absolute path still becomes a file URL, which open
    // then refuses. A relative name has to exist.
    if (local.startsWith(QLatin1Char('/')) || QFileInfo::exists(local)) return QUrl::fromLocalFile(QFileInfo(local).absoluteFilePath());
    if (t.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) return QUrl(QStringLiteral("http://") + t);
    QUrl u(t, QUrl::TolerantMode);
    // A one-letter scheme is taken for a drive letter: "C:/x" parses with the scheme "c" and goes
    // on to fromUserInput.
    if (u.isValid() && !u.scheme().isEmpty() && u.scheme().size() > 1) return u;
    return QUrl::fromUserInput(t);
}

bool Shell::hasMailProgram()
{
    // The desktop's opener starts a mail program in the background and
    // reports success before it knows whether one exists; the desktop's
    // list of default programs tells.
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty()) return true;
    QProcess p;
    p.start(query, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")});
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
        return true;
    }
    return p.exitStatus() != QProcess::NormalExit || !p.readAllStandardOutput().trimmed().isEmpty();
}

bool Shell::open(const QString& pathOrUrl)
{
    QUrl url = toUrl(pathOrUrl);
    if (!url.isValid() || url.isEmpty()) return false;
    // The handler comes before the checks below, so it also receives URLs of files that do not
    // exist.
    if (installedShellHandler()) return installedShellHandler()(url);
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) return false;
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0 && !hasMailProgram()) return false;
    return QDesktopServices::openUrl(url);
}

void OpenUrl(const QString& url) { Shell::open(url); }
bool ShellOpen(const QString& path) { return Shell::open(path); }
bool OpenMailTo(const QString& url) { return Shell::open(url); }

QString NoMailProgramText()
{
    return QStringLiteral("无法发送邮件：系统中没有设置邮件程序。\n请先在桌面的设置中选择默认的电子邮件程序，然后再试。");
}

bool SendMailTo(QWidget* parent, const QString& url)
{
    if (OpenMailTo(url)) return true;
    MsgBox::warn(parent, NoMailProgramText());
    return false;
}
