#include "update/MainProgramCloser.h"

#include "core/InstanceGuard.h"

#include <QDebug>
#include <QLocalSocket>

namespace updater {

namespace {
constexpr int kPollMs = 100;
}

MainProgramCloser::MainProgramCloser(QObject* parent) : QObject(parent)
{
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &MainProgramCloser::pollLock);
}

MainProgramCloser::~MainProgramCloser() { cancel(); }

void MainProgramCloser::start()
{
    cancel();
    running_ = true;
    answered_ = false;
    waitedMs_ = 0;
    socket_ = new QLocalSocket(this);
    connect(socket_, &QLocalSocket::connected, this, [this] {
        socket_->write("quit\n");
        socket_->flush();
    });
    connect(socket_, &QLocalSocket::readyRead, this, &MainProgramCloser::onAnswer);
    connect(socket_, &QLocalSocket::disconnected, this, &MainProgramCloser::onSocketGone);
    connect(socket_, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
        if (error != QLocalSocket::PeerClosedError) onSocketGone();
    });
    socket_->connectToServer(InstanceGuard::serverName());
}

void MainProgramCloser::cancel()
{
    poll_.stop();
    running_ = false;
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
}

void MainProgramCloser::onAnswer()
{
    if (!socket_ || answered_) return;
    if (!socket_->canReadLine()) return;
    const QByteArray answer = socket_->readLine().trimmed();
    answered_ = true;
    if (answer == "yes") {
        waitForLock();
    } else {
        qWarning().noquote() << "update: the running program stays open";
        finish(false);
    }
}

// No answer: no copy listens (none runs), or it ended without one.
void MainProgramCloser::onSocketGone()
{
    if (!running_ || answered_) return;
    if (socket_ && socket_->canReadLine()) {
        onAnswer();
        return;
    }
    answered_ = true;
    const bool free = InstanceGuard::lockIsFree();
    if (!free) qWarning().noquote() << "update: a running program holds the lock but does not answer";
    finish(free);
}

void MainProgramCloser::waitForLock()
{
    waitedMs_ = 0;
    if (InstanceGuard::lockIsFree()) {
        finish(true);
        return;
    }
    poll_.start();
}

void MainProgramCloser::pollLock()
{
    waitedMs_ += poll_.interval();
    if (InstanceGuard::lockIsFree()) {
        finish(true);
    } else if (waitedMs_ >= lockTimeoutMs) {
        qWarning().noquote() << "update: the running program did not end in time";
        finish(false);
    }
}

void MainProgramCloser::finish(bool closed)
{
    cancel();
    Q_EMIT finished(closed);
}

} // namespace updater
