#include "core/DataModule.h"

#include "platform/AppDir.h"
#include "platform/FileLock.h"
#include "platform/IniFile.h"

#include <QDebug>

namespace {
DataModule* g_customerData = nullptr;
}

DataModule::DataModule(QObject* parent) : QObject(parent)
{
    if (!g_customerData) g_customerData = this;
    alarmTimer.setInterval(15000);
    memoReminderTimer.setInterval(15000);
    dbbakTimer.setInterval(60000);
    connect(&alarmTimer, &QTimer::timeout, this, &DataModule::alarmTimerTimer);
    connect(&memoReminderTimer, &QTimer::timeout, this, &DataModule::pollMemoReminders);
    connect(&dbbakTimer, &QTimer::timeout, this, &DataModule::dbbakTimerTimer);
    // However the connection came to be open on a file (an account opened,
    // opened again after a restore or a compaction), it holds the file's
    // lock; the opening of an account has taken it before (and refused an
    // account another program holds), so here it is this program's own.
    connect(this, &DataModule::connectionChanged, this, [this] {
        if (!dbConnection.isOpen() || dbConnection.holdsSomething()) return;
        FileLock::Result result = FileLock::Result::Failed;
        std::shared_ptr<FileLock> lock = FileLock::take(dbConnection.path(), AppDir(), &result);
        if (lock) dbConnection.holdWhileOpen(std::move(lock));
        else if (result == FileLock::Result::Held) qWarning() << "the open account's file is locked by another program";
    });
    alarmTimer.start();
    memoReminderTimer.start();
    IniFile ini(ConfigIniPath());
    setAutoBackup(ini.readBool(QStringLiteral("SYS"), QStringLiteral("AUTOBak"), true));
}

DataModule::~DataModule()
{
    alarmTimer.stop();
    memoReminderTimer.stop();
    dbbakTimer.stop();
    dbConnection.close();
    if (g_customerData == this) g_customerData = nullptr;
}

DataModule* DataModule::instance() { return g_customerData; }

void DataModule::alarmTimerTimer()
{
    if (!dbConnection.isOpen() || !alarmTimer.isActive()) return;
    if (onReminderPoll) onReminderPoll();
}

void DataModule::pollMemoReminders()
{
    if (!dbConnection.isOpen()) return;
    if (onMemoPoll) onMemoPoll();
}

void DataModule::dbbakTimerTimer()
{
    if (!dbConnection.isOpen()) return;
    if (onAutoBackup) onAutoBackup();
}

void DataModule::setAutoBackup(bool on)
{
    if (on) dbbakTimer.start();
    else dbbakTimer.stop();
}

Database& Db()
{
    static Database none;
    DataModule* d = DataModule::instance();
    return d ? d->dbConnection : none;
}
