#include "schedule/Schedule.h"

#include "core/LunarCalendar.h"

#include "core/FileRoutines.h"
#include "core/ReminderPoller.h"
#include "core/TCustomerData.h"
#include "platform/AppDir.h"
#include "schedule/ReminderAction.h"
#include "schedule/TfrmFormfile.h"
#include "schedule/Tfrmalarmwin.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QPointer>

namespace {
QPointer<Tfrmalarmwin>& frmalarmwin()
{
    static QPointer<Tfrmalarmwin> w;
    return w;
}

QHash<int, ReminderOpener>& openers()
{
    static QHash<int, ReminderOpener> h;
    return h;
}
} // namespace

Tfrmalarmwin* AlarmWindow(bool create)
{
    QPointer<Tfrmalarmwin>& w = frmalarmwin();
    if (!w && create) {
        w = new Tfrmalarmwin;
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, w, &QObject::deleteLater);
    }
    return w;
}

void ReleaseAlarmWindow()
{
    QPointer<Tfrmalarmwin>& w = frmalarmwin();
    delete w.data();
    w = nullptr;
}

void ShowReminders() { AlarmWindow()->showReminders(); }

// The program's poller: its per-run state (the memo poll's last minute, the
// contact-date check's last lunar day) lives as long as the program.
static ReminderPoller& programPoller()
{
    static ReminderPoller poller([]() -> ReminderSink* { return AlarmWindow(); });
    return poller;
}

void InstallReminderPolls(TCustomerData* data)
{
    if (!data) data = TCustomerData::instance();
    if (!data) return;
    InstallReminderPoller(*data, programPoller());
    if (!programPoller().LunarMonthDay)
        programPoller().LunarMonthDay = [](const QDate& d) {
            const int month = LunarMonth(d), day = LunarDay(d);
            if (month <= 0 || day <= 0) return QString();
            return QStringLiteral("%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
        };
}

int CheckBirthdays() { return programPoller().CheckBirthdays(); }

void SetLunarMonthDay(std::function<QString(const QDate&)> lunarMonthDay)
{
    programPoller().LunarMonthDay = std::move(lunarMonthDay);
}

void SetReminderOpener(int kind, ReminderOpener opener)
{
    if (opener) openers().insert(kind, std::move(opener));
    else openers().remove(kind);
}

ReminderOpener ReminderOpenerFor(int kind) { return openers().value(kind); }

std::function<void(qint64)>& OnReminderTaskDone()
{
    static std::function<void(qint64)> f;
    return f;
}

std::function<void(qint64)>& OnReminderOccurrenceDone()
{
    static std::function<void(qint64)> f;
    return f;
}

bool ChooseReminderAction(QWidget* parent, QString& path)
{
    TfrmFormfile dialog(parent);
    dialog.PresetReminderAction(path);
    if (dialog.exec() != QDialog::Accepted) return false;
    path = dialog.ChosenPath();
    return true;
}

QStringList DefaultSoundNames()
{
    return {QStringLiteral("DefaultAlarm.wav"), QStringLiteral("Chime.wav"), QStringLiteral("Bell.wav"),
            QStringLiteral("Beeps.wav")};
}

void InstallDefaultSounds()
{
    const QString folder = ReminderAction::SoundFolder();
    if (!ForceFolderOf(folder)) return;
    for (const QString& name : DefaultSoundNames()) {
        const QString target = folder + name;
        if (QFileInfo::exists(target)) continue;
        SaveResourceToFile(QStringLiteral(":/sound/") + name, target);
    }
}
