#pragma once
// The data module: the one connection to the open account and the timers
// that work in the background (reminder poll, memo reminders, automatic
// backup). The timers do nothing while no account is open.
#include "platform/Database.h"

#include <QObject>
#include <QTimer>
#include <functional>

class DataModule : public QObject {
    Q_OBJECT
public:
    explicit DataModule(QObject* parent = nullptr);
    ~DataModule() override;

    // The program-wide instance (created at start-up; tests create their own).
    static DataModule* instance();

    // The connection holds the lock of the account file it is open on (one
    // program per account file, platform/FileLock.h), taken whenever it is
    // opened and let go when it closes.
    Database dbConnection;
    QTimer alarmTimer;        // 15 s: reminder poll
    QTimer memoReminderTimer; // 15 s: memo reminders
    QTimer dbbakTimer;        // 60 s: automatic backup

    bool isConnected() const { return dbConnection.isOpen(); }

    // The work each timer does; set by the modules that own it.
    std::function<void()> onReminderPoll;
    std::function<void()> onMemoPoll;
    std::function<void()> onAutoBackup;

    // Runs one tick of each timer at once (the timers call these).
    void alarmTimerTimer();
    void pollMemoReminders();
    void dbbakTimerTimer();

    // Turns the automatic backup timer on or off ([SYS] AUTOBak).
    void setAutoBackup(bool on);

Q_SIGNALS:
    // The connection was opened on another file or closed.
    void connectionChanged();
    // An automatic backup into folder failed (why: for the log). busy: the
    // account stayed locked by another connection through every try, no
    // fault of the folder.
    void autoBackupFailed(const QString& folder, const QString& why, bool busy);
    // An automatic backup was made (after a failure: the trouble is over).
    void autoBackupMade(const QString& file);
};

// The connection of the open account.
Database& Db();
