/*
 * Asks a running copy to quit over a local socket and reports through finished() whether it has
 * gone. start() opens the connection; a reply goes to onAnswer(), a failed or closed connection to
 * onSocketGone(). A "yes" leads to waiting for the copy's lock, by polling if it is not free yet.
 * answered_ lets only one of the two socket paths decide a run, and cancel() clears up before a
 * start and before a result is sent.
 */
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
    whyStillOpen_.clear();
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
        // Disconnected first, since abort() can emit disconnected and would lead back into
        // onSocketGone(). The deletion is deferred because finish() can run inside one of this
        // socket's own signals.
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
        whyStillOpen_ = QStringLiteral("墨舟仍在运行：其中有尚未保存的内容，用户选择了不关闭它。没有安装任何文件，"
                                       "保存或关闭这些内容并退出墨舟后可再次升级。");
        finish(false);
    }
}

// No answer: no copy listens (none runs), or it ended without one.
void MainProgramCloser::onSocketGone()
{
    if (!running_ || answered_) return;
    // An answer that came in just before the connection closed still counts.
    if (socket_ && socket_->canReadLine()) {
        onAnswer();
        return;
    }
    answered_ = true;
    const bool free = InstanceGuard::lockIsFree();
    if (!free) {
        qWarning().noquote() << "update: a running program holds the lock but does not answer";
        whyStillOpen_ = QStringLiteral("墨舟仍在运行，但没有回应关闭的请求。没有安装任何文件，请先退出墨舟再升级。");
    }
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
    // Counts nominal ticks, not clock time: at 100 ms each, the default limit of 60000 is reached
    // on the 600th tick.
    waitedMs_ += poll_.interval();
    if (InstanceGuard::lockIsFree()) {
        finish(true);
    } else if (waitedMs_ >= lockTimeoutMs) {
        qWarning().noquote() << "update: the running program did not end in time";
        whyStillOpen_ = QStringLiteral("墨舟同意关闭，但在 %1 秒内没有结束。没有安装任何文件，请先退出墨舟再升级。")
                            .arg(lockTimeoutMs / 1000.0, 0, 'g', 3);
        finish(false);
    }
}

void MainProgramCloser::finish(bool closed)
{
    // Cleared up before the signal, so a connected slot sees isRunning() false and may call
    // start() again.
    cancel();
    Q_EMIT finished(closed);
}

} // namespace updater
