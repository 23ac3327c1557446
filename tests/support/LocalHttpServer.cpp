/*
 * Serves fixed answers from signal handlers, so the owning thread must run its event loop. Each
 * connection gathers bytes until a request head is complete; the head is then recorded, its target
 * looked up and the answer written, after which the connection closes unless the answer is silent.
 */
#include "support/LocalHttpServer.h"

#include <QTcpSocket>

LocalHttpServer::LocalHttpServer()
{
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            // One buffer per connection, as a head may arrive in several pieces; freed on
            // disconnect.
            auto* buffer = new QByteArray;
            connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                buffer->append(s->readAll());
                const int end = int(buffer->indexOf("\r\n\r\n"));
                if (end < 0) return;
                const QByteArray head = buffer->left(end + 4);
                buffer->clear();
                onRequest(s, head);
            });
            connect(s, &QTcpSocket::disconnected, s, [s, buffer] {
                delete buffer;
                s->deleteLater();
            });
        }
    });
    // Port 0 lets the system pick a free one.
    server_.listen(QHostAddress::LocalHost, 0);
}

void LocalHttpServer::onRequest(QTcpSocket* s, const QByteArray& head)
{
    requests_ << head;
    const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray target = words.size() > 1 ? words.at(1) : QByteArray();
    const Answer answer = answers_.value(target, fallback_);
    // The request is already recorded; the connection stays open without a reply.
    if (answer.silent) return;
    s->write("HTTP/1.1 " + answer.status + "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
             QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n");
    s->write(answer.body);
    s->disconnectFromHost();
}

QList<QByteArray> LocalHttpServer::paths() const
{
    QList<QByteArray> out;
    for (const QByteArray& head : requests_) {
        const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
        out << (words.size() > 1 ? words.at(1) : QByteArray());
    }
    return out;
}
