#include "core/DataModule.h"

#include "platform/AppDir.h"
#include "platform/IniFile.h"

namespace {
DataModule* g_customerData = nullptr;
}

DataModule::DataModule(QObject* parent) : QObject(parent)
{
    if (!g_customerData) g_customerData = this;
    alarmTimer.setInterval(15000);
    Timer1.setInterval(15000);
    dbbakTimer.setInterval(60000);
    connect(&alarmTimer, &QTimer::timeout, this, &DataModule::alarmTimerTimer);
    connect(&Timer1, &QTimer::timeout, this, &DataModule::Timer1Timer);
    connect(&dbbakTimer, &QTimer::timeout, this, &DataModule::dbbakTimerTimer);
    alarmTimer.start();
    Timer1.start();
    IniFile ini(ConfigIniPath());
    setAutoBackup(ini.readBool(QStringLiteral("SYS"), QStringLiteral("AUTOBak"), true));
}

DataModule::~DataModule()
{
    alarmTimer.stop();
    Timer1.stop();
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

void DataModule::Timer1Timer()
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
