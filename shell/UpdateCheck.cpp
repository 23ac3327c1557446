/*
 * Runs one update check as a chain of events: the single-shot timer calls checkForUpdate, the
 * network reply calls onFinished, and a higher build number leads through a question to
 * startUpdater. reply_ ties the chain together, being set from the request until the question is
 * answered and blocking a second check meanwhile. The static helpers that locate and start the
 * update program need no running check.
 */
#include "shell/UpdateCheck.h"

#include "core/FileRoutines.h"
#include "platform/MsgBox.h"
#include "core/WebAddresses.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>

UpdateCheck::UpdateCheck(QWidget* messageParent, QObject* parent)
    : QObject(parent), messageParent_(messageParent), network_(new QNetworkAccessManager(this))
{
    onlineTimer.setInterval(kDelayMs);
    onlineTimer.setSingleShot(true);
    connect(&onlineTimer, &QTimer::timeout, this, &UpdateCheck::checkForUpdate);
}

// abort() emits finished at once, so the reply is disconnected first; otherwise onFinished would
// run on an object being destroyed and might open a question.
UpdateCheck::~UpdateCheck()
{
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

// Without an update host there is nothing to ask: no timer, no request.
void UpdateCheck::startDelayedCheck()
{
    if (!WebAddresses::updateHost().isEmpty()) onlineTimer.start();
}

QString UpdateCheck::versionFileUrl() { return WebAddresses::updateHost() + QStringLiteral("soft.txt"); }

// White space around the number is dropped, so "541\r\n" gives 541, while "v541", an empty body or
// a number too large for int gives 0. As 0 is below BuildNumber, a bad body never leads to a
// question.
int UpdateCheck::parseBuild(const QByteArray& body)
{
    bool ok = false;
    const int build = QString::fromLatin1(body).trimmed().toInt(&ok, 10);
    return ok ? build : 0;
}

void UpdateCheck::checkForUpdate()
{
    // A direct call also uses up a pending delayed check, so the timer does not trigger a second
    // one shortly after.
    onlineTimer.stop();
    if (reply_) return;
    if (WebAddresses::updateHost().isEmpty()) return;

    // The proxy of the environment, read anew for every check.
    const HttpProxy proxy = GetHttpProxy(QStringLiteral("http"));
    // Both branches set the proxy because network_ outlives the check and would otherwise keep the
    // previous one.
    if (!proxy.host.isEmpty() && proxy.port > 0)
        network_->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, proxy.host, quint16(proxy.port)));
    else
        network_->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));

    QNetworkRequest request{QUrl(versionFileUrl())};
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Quillmarch/%1").arg(BuildNumber));
    // A stalled transfer is aborted and still emits finished, so reply_ gets cleared and later
    // checks are not blocked.
    request.setTransferTimeout(kTransferTimeoutMs);
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::finished, this, &UpdateCheck::onFinished);
}

void UpdateCheck::onFinished()
{
    QNetworkReply* reply = reply_;
    reply->deleteLater();
    const int build = reply->error() == QNetworkReply::NoError ? parseBuild(reply->readAll()) : 0;

    bool asked = false;
    // Equal builds stay quiet: with BuildNumber 540, an announced 541 asks and 540 does not.
    if (BuildNumber < build) {
        asked = true;
        // The check counts as running until the question is answered, so a
        // timer that fires meanwhile does not ask a second time.
        if (MsgBox::ask(messageParent_, QStringLiteral("墨舟已有新版本，\n是升级？")))
            startUpdater();
    }
    // Cleared before the signal, so a receiver sees isChecking() false and may start a new check.
    reply_ = nullptr;
    Q_EMIT checkFinished(build, asked);
}

namespace {
QString& programFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

// The closing slash is guaranteed because updaterPath appends the bare file name: "/opt/app"
// becomes "/opt/app/" and then "/opt/app/update".
QString UpdateCheck::programFolder()
{
    QString folder = programFolderOverride();
    if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

void UpdateCheck::setProgramFolder(const QString& folder) { programFolderOverride() = folder; }

QString UpdateCheck::updaterPath() { return programFolder() + QStringLiteral("update"); }

bool UpdateCheck::updaterInstalled() { return QFileInfo(updaterPath()).isFile(); }

bool UpdateCheck::startUpdater()
{
    return ShellOpenIfExists(updaterPath(), QString::number(BuildNumber));
}

// Arguments cannot contain blanks themselves: "a  b" arrives as the two arguments "a" and "b",
// with no empty one between. A folder of the given name counts as missing.
bool ShellOpenIfExists(const QString& fileName, const QString& parameters)
{
    const QFileInfo file(fileName);
    if (!file.exists() || !file.isFile()) return false;
    return QProcess::startDetached(file.absoluteFilePath(), parameters.split(QLatin1Char(' '), Qt::SkipEmptyParts));
}
