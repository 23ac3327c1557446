#include "core/InstanceGuard.h"

#include "platform/AppDir.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

InstanceGuard::InstanceGuard(QObject* parent) : QObject(parent) {}

InstanceGuard::~InstanceGuard() = default;

QString InstanceGuard::serverName()
{
    const QByteArray hash = QCryptographicHash::hash(AppDir().toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("quillmarch-") + QString::fromLatin1(hash);
}

bool InstanceGuard::acquire()
{
    lock_ = std::make_unique<QLockFile>(AppDir() + QStringLiteral("quillmarch.lock"));
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(100)) {
        lock_.reset();
        return false;
    }
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(serverName());
    server_->listen(serverName());
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                const QByteArray request = s->readAll().trimmed();
                if (request == "1224") {
                    Q_EMIT toggleRequested();
                    s->write("ok\n");
                    s->flush();
                }
                s->disconnectFromServer();
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return true;
}

bool InstanceGuard::sendToggleRequest(int timeoutMs)
{
    QLocalSocket s;
    s.connectToServer(serverName());
    if (!s.waitForConnected(timeoutMs)) return false;
    s.write("1224\n");
    s.flush();
    // The first copy answers after it handled the request (a password prompt included).
    s.waitForReadyRead(timeoutMs * 20);
    return true;
}
