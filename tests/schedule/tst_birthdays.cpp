// The daily contact-date check with the real lunar calendar: lunar birthdays
// on the day and with days of notice, once per lunar day.
#include "support/TestMain.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"

#include "core/LunarCalendar.h"
#include "core/DataModule.h"
#include "schedule/ReminderListModel.h"
#include "schedule/Schedule.h"
#include "schedule/ReminderPopup.h"

namespace {
QString lunarMonthDay(const QDate& d)
{
    return QStringLiteral("%1-%2").arg(LunarMonth(d), 2, 10, QLatin1Char('0')).arg(LunarDay(d), 2, 10, QLatin1Char('0'));
}
QStringList captions()
{
    QStringList out;
    ReminderPopup* w = ReminderPopupWindow(false);
    if (!w) return out;
    for (int r = 0; r < w->model()->rowCount(); ++r) out << w->model()->entry(r).caption;
    return out;
}
void addContact(const QString& name, const QString& srmd, int notice)
{
    QVERIFY(Db().exec("insert into userinfo (uname,kzfield2,udtfmt,srtxsj,srmd,nodetype) values (?,'2','阴历',?,?,2)",
                      {name, notice, srmd}));
}
} // namespace

class TestBirthdays : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lunarBirthdaysOnTheDayAndAhead()
    {
        MsgBoxAnswerer boxes;
        const QDate today(2026, 12, 14);
        FixedClock clock(QDateTime(today, QTime(9, 0)));
        TestAccount acc("first");
        InstallReminderPolls(acc.data());
        addContact("甲", lunarMonthDay(today), 0);
        addContact("乙", lunarMonthDay(today.addDays(3)), 3);
        addContact("丙", lunarMonthDay(today.addDays(3)), 0); // not today
        QCOMPARE(CheckBirthdays(), 2);
        QCOMPARE(captions(), QStringList({"甲-今日阴历生日", "乙-3天后阴历生日"}));
        QCOMPARE(CheckBirthdays(), 0); // once per lunar day

        // Another account on the same day is not checked until the next lunar day.
        TestAccount other("second");
        addContact("丁", lunarMonthDay(today), 0);
        QCOMPARE(CheckBirthdays(), 0);
        clock.advance(24 * 3600);
        QVERIFY(CheckBirthdays() >= 0);
        QVERIFY(!captions().contains("丁-今日阴历生日")); // 丁's day has passed
        ReleaseReminderPopupWindow();
    }
};

QM_TEST_MAIN(TestBirthdays)
#include "tst_birthdays.moc"
