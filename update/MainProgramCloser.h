#pragma once
// Asks the running copy of the program to end, over its own single-instance
// socket ("quit"): the copy takes its normal exit (unsaved editors asked
// first) and answers whether it will end; then the closer waits until the
// copy's lock file is free. Works on the event loop, so the window stays
// responsive while the user answers the copy's questions.
#include <QObject>
#include <QTimer>

class QLocalSocket;

namespace updater {

class MainProgramCloser : public QObject {
    Q_OBJECT
public:
    explicit MainProgramCloser(QObject* parent = nullptr);
    ~MainProgramCloser() override;

    // How long the copy may take to end after it agreed.
    int lockTimeoutMs = 60000;

    // Starts; finished() follows once. With no copy running it follows at
    // once with true.
    void start();
    bool isRunning() const { return running_; }
    // Stops waiting (the window closes); no finished() follows.
    void cancel();

    // Why the last run ended with the copy still there (empty after a close):
    // the user's own words for the update's log.
    QString whyStillOpen() const { return whyStillOpen_; }

Q_SIGNALS:
    // closed: no copy runs any more. False when the copy refused (the user
    // kept it open) or did not end in time.
    void finished(bool closed);

private:
    void onAnswer();
    void onSocketGone();
    void waitForLock();
    void pollLock();
    void finish(bool closed);

    QLocalSocket* socket_ = nullptr;
    QTimer poll_;
    qint64 waitedMs_ = 0;
    bool running_ = false;
    bool answered_ = false;
    QString whyStillOpen_;
};

} // namespace updater
