#include "core/InstanceGuard.h"

#include "platform/AppDir.h"
#include "platform/SafeWrite.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>

InstanceGuard::InstanceGuard(QObject* parent) : QObject(parent) {}

InstanceGuard::~InstanceGuard() = default;

QString InstanceGuard::serverName()
{
    const QByteArray hash = QCryptographicHash::hash(AppDir().toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("quillmarch-") + QString::fromLatin1(hash);
}

QString InstanceGuard::lockFilePath() { return AppDir() + QStringLiteral("quillmarch.lock"); }

InstanceGuard::Result InstanceGuard::take(QString* why)
{
    lock_ = std::make_unique<QLockFile>(lockFilePath());
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(100)) {
        const QLockFile::LockError error = lock_->error();
        // Only a lock file that names the copy holding it means "already
        // running"; one that cannot be made or read is a fault of the folder.
        qint64 pid = 0;
        QString host, app;
        const bool named = error == QLockFile::LockFailedError && lock_->getLockInfo(&pid, &host, &app);
        lock_.reset();
        if (named) return Result::Held;
        if (why)
            *why = error == QLockFile::PermissionError  ? QStringLiteral("permission denied")
                   : error == QLockFile::LockFailedError ? QStringLiteral("the lock file cannot be read")
                                                         : QStringLiteral("the file cannot be written");
        return Result::Failed;
    }
    // The lock names this copy's process and host: the user's alone.
    SafeWrite::makePrivate(lockFilePath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(serverName());
    server_->listen(serverName());
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                QPointer<QLocalSocket> socket = s;
                const QByteArray request = s->readAll().trimmed();
                QByteArray answer;
                if (request == "1224") {
                    Q_EMIT toggleRequested();
                    answer = "ok\n";
                } else if (request == "show") {
                    Q_EMIT showRequested();
                    answer = "ok\n";
                } else if (request == "quit") {
                    // The handler may ask about unsaved editors first.
                    const bool ends = quitHandler_ && quitHandler_();
                    answer = ends ? "yes\n" : "no\n";
                }
                if (!socket) return;
                if (!answer.isEmpty()) {
                    socket->write(answer);
                    socket->flush();
                }
                socket->disconnectFromServer();
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return Result::Acquired;
}

bool InstanceGuard::lockIsFree()
{
    if (!QFileInfo::exists(lockFilePath())) return true;
    // A lock file whose copy has ended is taken over (and let go at once);
    // one held by a running copy is not.
    QLockFile probe(lockFilePath());
    probe.setStaleLockTime(0);
    if (!probe.tryLock(0)) return false;
    probe.unlock();
    return true;
}

namespace {
bool sendGuardRequest(const QByteArray& request, int timeoutMs)
{
    QLocalSocket s;
    s.connectToServer(InstanceGuard::serverName());
    if (!s.waitForConnected(timeoutMs)) return false;
    s.write(request);
    s.flush();
    // The first copy answers after it handled the request (a password prompt included).
    s.waitForReadyRead(timeoutMs * 20);
    return true;
}
} // namespace

bool InstanceGuard::sendToggleRequest(int timeoutMs) { return sendGuardRequest("1224\n", timeoutMs); }

bool InstanceGuard::sendShowRequest(int timeoutMs) { return sendGuardRequest("show\n", timeoutMs); }
