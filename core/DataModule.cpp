#include "core/TCustomerData.h"

#include "platform/AppDir.h"
#include "platform/IniFile.h"

namespace {
TCustomerData* g_customerData = nullptr;
}

TCustomerData::TCustomerData(QObject* parent) : QObject(parent)
{
    if (!g_customerData) g_customerData = this;
    alarmTimer.setInterval(15000);
    Timer1.setInterval(15000);
    dbbakTimer.setInterval(60000);
    connect(&alarmTimer, &QTimer::timeout, this, &TCustomerData::alarmTimerTimer);
    connect(&Timer1, &QTimer::timeout, this, &TCustomerData::Timer1Timer);
    connect(&dbbakTimer, &QTimer::timeout, this, &TCustomerData::dbbakTimerTimer);
    alarmTimer.start();
    Timer1.start();
    IniFile ini(ConfigIniPath());
    setAutoBackup(ini.readBool(QStringLiteral("SYS"), QStringLiteral("AUTOBak"), true));
}

TCustomerData::~TCustomerData()
{
    alarmTimer.stop();
    Timer1.stop();
    dbbakTimer.stop();
    dbConnection.close();
    if (g_customerData == this) g_customerData = nullptr;
}

TCustomerData* TCustomerData::instance() { return g_customerData; }

void TCustomerData::alarmTimerTimer()
{
    if (!dbConnection.isOpen() || !alarmTimer.isActive()) return;
    if (onReminderPoll) onReminderPoll();
}

void TCustomerData::Timer1Timer()
{
    if (!dbConnection.isOpen()) return;
    if (onMemoPoll) onMemoPoll();
}

void TCustomerData::dbbakTimerTimer()
{
    if (!dbConnection.isOpen()) return;
    if (onAutoBackup) onAutoBackup();
}

void TCustomerData::setAutoBackup(bool on)
{
    if (on) dbbakTimer.start();
    else dbbakTimer.stop();
}

Database& Db()
{
    static Database none;
    TCustomerData* d = TCustomerData::instance();
    return d ? d->dbConnection : none;
}
