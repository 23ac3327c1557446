#pragma once
// A small HTTP server on 127.0.0.1 (a free port) for tests: fixed answers by
// path, a fallback for every other path, and the requests it got, in order.
//   LocalHttpServer server;
//   server.set("/upd/UpdateList.xml", {"200 OK", xml});
//   ... server.url() == "http://127.0.0.1:<port>/", server.paths()
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class LocalHttpServer : public QObject {
public:
    struct Answer {
        QByteArray status = "200 OK";
        QByteArray body;
        // Never answers (a request that times out).
        bool silent = false;
    };

    LocalHttpServer();
    // The answer for one request target ("/soft.txt").
    void set(const QByteArray& path, const Answer& answer) { answers_.insert(path, answer); }
    // The answer for every other target (404 by default).
    void setFallback(const Answer& answer) { fallback_ = answer; }

    quint16 port() const { return server_.serverPort(); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port()); }
    // Stops listening: the port refuses connections from now on.
    void close() { server_.close(); }

    // Every request head as received, and their targets.
    const QList<QByteArray>& requests() const { return requests_; }
    QList<QByteArray> paths() const;

private:
    void onRequest(class QTcpSocket* socket, const QByteArray& head);

    QTcpServer server_;
    QHash<QByteArray, Answer> answers_;
    Answer fallback_{"404 Not Found", "not here", false};
    QList<QByteArray> requests_;
};
