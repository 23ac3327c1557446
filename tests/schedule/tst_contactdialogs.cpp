// The contact editor's reminder dialog 提醒设置 (rules, occurrences, rows)
// and birthday dialog 设置生日提醒, alone and from the contact editor of the
// running program, with the rows in the schedule view and the pop-up.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "ScheduleViewKit.h"

#include "contacts/Contacts.h"
#include "contacts/ContactEditor.h"
#include "core/LunarCalendar.h"
#include "core/DataModule.h"
#include "platform/Clock.h"
#include "platform/SqlQuery.h"
#include "schedule/ReminderListModel.h"
#include "schedule/ContactReminderRule.h"
#include "schedule/Schedule.h"
#include "schedule/ReminderPopup.h"
#include "schedule/AnniversaryReminderDialog.h"
#include "schedule/ContactReminderDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

using namespace ScheduleViewKit;

namespace {
// The text must have exactly this form, without seconds; anything else gives an invalid QDateTime,
// which the rules below read as no end date.
QDateTime at(const char* text) { return QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd HH:mm")); }

// Keeps the order in which the moments were generated and does not sort them; the weekly rows
// depend on that.
QStringList daysOf(const QList<QDateTime>& moments)
{
    QStringList out;
    for (const QDateTime& m : moments) out << m.date().toString(QStringLiteral("yyyy-MM-dd"));
    return out;
}

// Returns the first column only, so tests join several fields with '|' in the SQL. One null among
// the joined fields makes the whole text null, which arrives here as an empty string. A failed
// query gives an empty list, like one without rows.
QStringList column(const QString& sql, const QVariantList& params = {})
{
    QStringList out;
    SqlQuery q(&Db());
    if (q.run(sql, params))
        for (; !q.eof(); q.next()) out << q.value(0).toString();
    return out;
}

// The returned key links the tables: it is the keyid in userinfo and the groupid of the contact's
// rows in usertable. It has to be fetched before another insert replaces it.
qint64 addPlainContact(const QString& name)
{
    Db().exec(QStringLiteral("insert into userinfo (uname,nodetype,nodeparentkey,nodelevel,nodeindex,kzfield2) "
                             "values (?,2,0,1,0,'2')"),
              {name});
    return Db().lastInsertId();
}

// Runs work on the next modal dialog of type T once it is up.
template <typename T>
void onModal(std::function<void(T*)> work)
{
    // Must be queued before the call that opens the dialog, since that call blocks. The timer then
    // fires inside the dialog's own event loop and looks up to 200 times, 10 ms apart, so for
    // about two seconds. A modal widget of another type counts as not there yet. The work has to
    // close the dialog, or the blocked call does not return.
    QTimer::singleShot(0, [work] {
        T* d = nullptr;
        for (int i = 0; i < 200 && !d; ++i) {
            d = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!d) QTest::qWait(10);
        }
        QVERIFY2(d, "the dialog did not open");
        work(d);
    });
}
} // namespace

// The tests go from the inside out: rules and dialogs alone under a fixed clock, then rows written
// by GenerateContactReminders, then the whole way from the contact editor through saving to the
// month view and the pop-up.
class TestContactDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { TestHome::reset(); }

    // ---- rules to rows

    void rulesGiveOccurrences_data()
    {
        // 1 is daily, 2 weekly, 3 monthly and 4 yearly; 0, used further down, stands for no
        // reminder.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QDateTime>("start");
        // An invalid end means the rule runs by count. With a valid end the count of 1 passed in
        // is not used, and shownCount is what the dialog works out itself.
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<int>("count");
        // Counts months from 0 and supplies the month where the rule text has none; -1 stands for
        // none held.
        QTest::addColumn<int>("heldMonth");
        QTest::addColumn<QStringList>("days");
        QTest::addColumn<int>("shownCount");

        // Steps of two days from the 1st reach the 9th; the next would be the 11th, past the end
        // on the 10th, which leaves five.
        QTest::newRow("daily every 2 days by end date")
            << 1 << "2" << at("2025-03-01 11:00") << at("2025-03-10 00:00") << 1 << -1
            << QStringList{"2025-03-01", "2025-03-03", "2025-03-05", "2025-03-07", "2025-03-09"} << 5;
        // The first number is the step in weeks, followed by seven flags from Monday to Sunday.
        // The start is a Saturday, so the first Monday is the 3rd. Dates come weekday by weekday,
        // not in calendar order.
        QTest::newRow("weekly Monday and Friday: Mondays first")
            << 2 << "1,1,0,0,0,1,0,0" << at("2025-03-01 11:00") << at("2025-03-16 00:00") << 1 << -1
            << QStringList{"2025-03-03", "2025-03-10", "2025-03-07", "2025-03-14"} << 4;
        // The end is at midnight and the reminder at 11:00 of the same day, yet the 31st is
        // included: the end counts as a whole day.
        QTest::newRow("weekly every second week")
            << 2 << "2,1,0,0,0,0,0,0" << at("2025-03-03 11:00") << at("2025-03-31 00:00") << 1 << -1
            << QStringList{"2025-03-03", "2025-03-17", "2025-03-31"} << 3;
        // The day is cut to the month's length for each month afresh, so after 28 February the
        // series returns to 31 March and does not stay on the 28th.
        QTest::newRow("monthly day 31 by count")
            << 3 << "1,31,1" << at("2025-01-31 11:00") << QDateTime() << 4 << -1
            << QStringList{"2025-01-31", "2025-02-28", "2025-03-31", "2025-04-30"} << 4;
        QTest::newRow("monthly day 31 in a leap year")
            << 3 << "1,31,1" << at("2024-01-31 11:00") << QDateTime() << 4 << -1
            << QStringList{"2024-01-31", "2024-02-29", "2024-03-31", "2024-04-30"} << 4;
        // The 5th of January lies before the start, so the series begins in February and still
        // delivers the full three.
        QTest::newRow("monthly day 5 after the start's day")
            << 3 << "1,5,1" << at("2025-01-10 11:00") << QDateTime() << 3 << -1
            << QStringList{"2025-02-05", "2025-03-05", "2025-04-05"} << 3;
        QTest::newRow("monthly last day from mid-month")
            << 3 << "0" << at("2025-01-15 11:00") << QDateTime() << 3 << -1
            << QStringList{"2025-01-31", "2025-02-28", "2025-03-31"} << 3;
        // The rule 0 names no month, so the held month 1, February, is used. The yearly last day
        // stays on the 28th in 2024 too, unlike the monthly rule above.
        QTest::newRow("yearly last day of February, leap years too")
            << 4 << "0" << at("2023-01-01 11:00") << QDateTime() << 3 << 1
            << QStringList{"2023-02-28", "2024-02-28", "2025-02-28"} << 3;
        // Months in the rule count from 0, so 4 is May and 15 the day. This year's date is already
        // past on 1 June, and the first one falls in 2026.
        QTest::newRow("yearly 15 May from 1 June")
            << 4 << "1,4,15" << at("2025-06-01 11:00") << QDateTime() << 3 << -1
            << QStringList{"2026-05-15", "2027-05-15", "2028-05-15"} << 3;
        QTest::newRow("yearly 29 February falls on the 28th")
            << 4 << "1,1,29" << at("2025-01-01 11:00") << QDateTime() << 2 << -1
            << QStringList{"2025-02-28", "2026-02-28"} << 2;
    }
    void rulesGiveOccurrences()
    {
        QFETCH(int, kind);
        QFETCH(QString, rule);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(int, count);
        QFETCH(int, heldMonth);
        QFETCH(QStringList, days);
        QFETCH(int, shownCount);
        FixedClock clock(at("2025-01-01 08:00"));
        ContactReminderDialog d;
        d.resetControls();
        // The count comes first in this list, before the kind; the two are both integers, so
        // swapping them would compile without complaint.
        ContactRecurrence r{count, kind, start, end, rule};
        r.heldMonth = heldMonth;
        d.loadRecurrenceRule(r);
        QVERIFY(d.remindCheck->isChecked());
        // The occurrences are computed from the form the controls give, so the row checks loading,
        // reading the controls and the rule itself together.
        QCOMPARE(daysOf(ContactReminderRule::occurrences(d.form())), days);
        QCOMPARE(d.countEdit->value(), shownCount);
        // Saved and loaded again, the rule stays the same.
        const ContactRecurrence back = d.getRecurrenceSettings();
        QCOMPARE(back.kind, kind);
        QCOMPARE(back.rule, rule);
        // Compares whether there is an end at all, not its date: a rule by count must come back
        // without one.
        QCOMPARE(back.end.isValid(), end.isValid());
    }

    void countAndEndFollowEachOther()
    {
        FixedClock clock(at("2025-03-01 08:00"));
        ContactReminderDialog d;
        d.resetControls();
        d.loadRecurrenceRule({1, 1, at("2025-03-01 11:00"), at("2025-03-10 00:00"), "2"});
        QCOMPARE(d.countEdit->value(), 5);
        QVERIFY(!d.countEdit->isEnabled());
        // An end before the start is set to the start.
        d.activedate->setDate(QDate(2025, 2, 1));
        // Correcting the end leaves the start as the single occurrence, so the shown count drops
        // from 5 to 1.
        QCOMPARE(d.activedate->date(), QDate(2025, 3, 1));
        QCOMPARE(d.countEdit->value(), 1);
        // By count the end follows: every 2 days, 4 times.
        d.countRadio->setChecked(true);
        QVERIFY(d.countEdit->isEnabled());
        d.countEdit->setValue(4);
        QCOMPARE(d.activedate->date(), QDate(2025, 3, 7));
        // A year more than 100 steps away writes exactly 100.
        d.untilRadio->setChecked(true);
        d.dayEdit->setText("1");
        d.activedate->setDate(QDate(2026, 3, 1));
        const QList<QDateTime> all = ContactReminderRule::occurrences(d.form());
        QCOMPARE(all.size(), 100);
        // The first of the 100 is 1 March itself, so the last lies 99 days later: 30 days to the
        // end of March, 30 in April, 31 in May and 8 in June.
        QCOMPARE(all.last(), at("2025-06-08 11:00"));
        // Weekly generation stops at 100 rows too.
        d.weeklyRadio->setChecked(true);
        for (QCheckBox* day : d.weekCBox) day->setChecked(true);
        d.activedate->setDate(QDate(2026, 3, 1));
        QCOMPARE(ContactReminderRule::occurrences(d.form()).size(), 100);
        QCOMPARE(d.countEdit->value(), 100);
        // A yearly day above 28 typed in ticks 月最后一天.
        d.yearlyRadio->setChecked(true);
        d.yearEdit->clear();
        // Key events take the same path as a user's typing, which setting the text from code would
        // bypass.
        QTest::keyClicks(d.yearEdit, "30");
        QVERIFY(d.yearLastDayRadio->isChecked());
    }

    void ruleTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("checked");
        QTest::newRow("monthly 0 is the last day") << 3 << "0" << "monthRadioButton2";
        QTest::newRow("monthly day") << 3 << "1,5,2" << "monthRadioButton1";
        QTest::newRow("yearly 0 is the last day") << 4 << "0" << "yearRadioButton2";
        QTest::newRow("yearly day") << 4 << "1,4,15" << "yearRadioButton1";
    }
    void ruleTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, rule);
        QFETCH(QString, checked);
        ContactReminderDialog d;
        d.resetControls();
        d.loadRecurrenceRule({10, kind, at("2025-01-01 11:00"), QDateTime(), rule});
        // The word at the front picks the monthly or yearly pair and the digit at the end the
        // button: monthRadioButton2 leads to monthLastDayRadio.
        QRadioButton* box = checked.startsWith("month") ? (checked.endsWith('2') ? d.monthLastDayRadio : d.monthDayRadio)
                                                        : (checked.endsWith('2') ? d.yearLastDayRadio : d.yearDayRadio);
        QVERIFY(box->isChecked());
        QCOMPARE(d.getRecurrenceSettings().rule, rule);
    }

    void weekdaysRuleText()
    {
        // Choosing 每周 with no weekday ticks the start's (a Monday).
        FixedClock clock(at("2025-03-03 08:00"));
        ContactReminderDialog d;
        d.resetControls();
        d.remindCheck->setChecked(true);
        d.weeklyRadio->setChecked(true);
        QVERIFY(d.weekCBox[0]->isChecked());
        // Index 0 is Monday, so these are Wednesday and Friday. With a step of one week, the flags
        // 1,0,1,0,1,0,0 follow the leading 1 in the rule.
        for (int i : {2, 4}) d.weekCBox[i]->setChecked(true);
        QCOMPARE(d.getRecurrenceSettings().rule, QStringLiteral("1,1,0,1,0,1,0,0"));
        QCOMPARE(d.getRecurrenceSettings().kind, 2);
        // Without 提醒: kind 0, no rule, and the settings hidden.
        d.remindCheck->setChecked(false);
        QCOMPARE(d.getRecurrenceSettings().kind, 0);
        QVERIFY(d.getRecurrenceSettings().rule.isEmpty());
        // Asks whether the button would be visible if the dialog were. The dialog is never shown
        // here, so isVisible would be false in either case.
        QVERIFY(!d.weeklyRadio->isVisibleTo(&d));
    }

    // ---- rows of usertable

    void rowsWritten()
    {
        TestAccount acc;
        FixedClock clock(at("2025-03-03 12:00"));
        const qint64 k = addPlainContact("甲");
        const qint64 other = addPlainContact("乙");
        // An older row of this contact has to disappear when the new ones are written, while the
        // row of the other contact, added next, must survive both calls.
        Db().exec("insert into usertable (groupid,title) values (?,'旧')", {k});
        Db().exec("insert into usertable (groupid,title) values (?,'别人的')", {other});
        PersonReminder r;
        r.kind = 1;
        r.rule = "1";
        r.count = 3;
        r.start = at("2025-03-03 11:30");
        r.alarm = at("2025-03-03 11:30");
        // The text is stored without the blanks around it, as the title check below shows.
        QVERIFY(GenerateContactReminders(k, r, "  回电话 "));
        QCOMPARE(column("select alarmtime from usertable where groupid=? order by alarmtime", {k}),
                 (QStringList{"2025-03-03 11:30:00", "2025-03-04 11:30:00", "2025-03-05 11:30:00"}));
        // The day columns hold midnight, while the time of day is kept in alarmtime alone.
        QCOMPARE(column("select title||'|'||startdate||'|'||enddate from usertable where groupid=? order by id limit 1",
                        {k}),
                 QStringList{"回电话|2025-03-03 00:00:00|2025-03-03 00:00:00"});
        // A time already past today counts as fired.
        QCOMPARE(column("select gqwtx from usertable where groupid=? order by alarmtime", {k}),
                 (QStringList{"1", "0", "0"}));
        // Without 提醒 the contact's rows go and none are written.
        PersonReminder off;
        QVERIFY(GenerateContactReminders(k, off, "x"));
        QVERIFY(column("select id from usertable where groupid=?", {k}).isEmpty());
        QCOMPARE(column("select title from usertable where groupid=?", {other}), QStringList{"别人的"});
    }

    // ---- the birthday dialog

    void birthdayValues()
    {
        FixedClock clock(at("2025-03-03 12:00"));
        AnniversaryReminderDialog d;
        // The box offers 1936 to 2031, both included, which makes 96 years.
        QCOMPARE(d.yearBox->count(), 96);
        QCOMPARE(d.yearBox->itemText(0), QStringLiteral("1936"));
        QCOMPARE(d.yearBox->itemText(95), QStringLiteral("2031"));
        // Created on today, Gregorian.
        QVERIFY(d.solarRadio->isChecked());
        QCOMPARE(d.solarDateEdit->date(), QDate(2025, 3, 3));

        d.loadBirthday("阴历", "1980-8-15");
        QVERIFY(d.lunarRadio->isChecked());
        QCOMPARE(d.yearBox->currentText(), QStringLiteral("1980"));
        QCOMPARE(d.monthBox->currentText(), QStringLiteral("八月"));
        QCOMPARE(d.dayBox->currentText(), QStringLiteral("十五"));
        QCOMPARE(d.solarDateEdit->date(), LunarToSolar(1980, 8, 15));
        // The Gregorian date comes first and the lunar one follows after a semicolon; when the
        // lunar fields are empty, that second part is missing altogether.
        QVERIFY(d.summary().endsWith(QStringLiteral(";农历1980年八月十五")));
        QVERIFY(d.summary().startsWith(LunarToSolar(1980, 8, 15).toString("yyyy年MM月dd日")));

        // A Gregorian date whose lunar year is before 1936: lunar fields empty.
        d.loadBirthday("阳历", "1930-05-01");
        QVERIFY(d.solarRadio->isChecked());
        QCOMPARE(d.solarDateEdit->date(), QDate(1930, 5, 1));
        QVERIFY(d.yearBox->currentText().isEmpty());
        QCOMPARE(d.monthBox->currentIndex(), -1);
        QCOMPARE(d.dayBox->currentIndex(), -1);

        // Two parts, or a lunar year the conversion lacks: today.
        for (const char* value : {"1980-8", "2031-1-1"}) {
            // Loads a different date first, so that a return to today is a real change and not
            // just what the dialog showed from the start.
            d.loadBirthday("阳历", "2000-01-01");
            d.loadBirthday("阴历", value);
            QCOMPARE(d.solarDateEdit->date(), QDate(2025, 3, 3));
            QCOMPARE(d.summary(), QStringLiteral("2025年03月03日"));
            QVERIFY(d.yearBox->currentText().isEmpty());
        }

        // A Gregorian date gives its lunar fields; the picker moves them.
        d.loadBirthday("阳历", "2025-03-03");
        QCOMPARE(d.yearBox->currentText(), QString::number(LunarYear(QDate(2025, 3, 3))));
        QCOMPARE(d.dayBox->currentIndex() + 1, LunarDay(QDate(2025, 3, 3)));
        d.solarDateEdit->setDate(QDate(2025, 3, 4));
        QCOMPARE(d.dayBox->currentIndex() + 1, LunarDay(QDate(2025, 3, 4)));

        // A 29-day lunar month ends its day list at 廿九; the picker follows.
        d.lunarRadio->setChecked(true);
        int month29 = 0;
        // Looks up a short month with the calendar functions, so the test does not depend on a
        // month number written down here. 0 means none found, which the check after the loop rules
        // out.
        for (int m = 1; m <= 12 && !month29; ++m)
            if (LunarMonthDays(1980, m, 0) == 29) month29 = m;
        QVERIFY(month29 > 0);
        d.yearBox->setEditText("1980");
        d.monthBox->setCurrentIndex(month29 - 1);
        QCOMPARE(d.dayBox->count(), 29);
        QCOMPARE(d.dayBox->itemText(28), QStringLiteral("廿九"));
        // Index 0 is the first day, so the picker has to move to the Gregorian date of that
        // month's day 1.
        d.dayBox->setCurrentIndex(0);
        QCOMPARE(d.solarDateEdit->date(), LunarToSolar(1980, month29, 1));
    }

    void birthdayDialogAnswers()
    {
        FixedClock clock(at("2025-03-03 12:00"));
        ContactDateRequest request;
        request.kind = "阴历";
        request.value = "1980-8-15";
        request.daysAhead = 3;
        // 删除 closes with Yes, nothing changed.
        onModal<AnniversaryReminderDialog>([](AnniversaryReminderDialog* d) { d->deleteButton->click(); });
        QCOMPARE(RunBirthdayDialog(nullptr, request).result, ContactDateAnswer::Deleted);
        onModal<AnniversaryReminderDialog>([](AnniversaryReminderDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("设置纪念日提醒"));
            QCOMPARE(d->daysAheadEdit->value(), 3);
            QVERIFY(d->remindAheadCheck->isChecked());
            d->saveButton->click();
        });
        // Set after the handler is queued but before the dialog opens, so the handler already
        // meets the title for an anniversary.
        request.anniversary = true;
        const ContactDateAnswer a = RunBirthdayDialog(nullptr, request);
        QCOMPARE(a.result, ContactDateAnswer::Saved);
        QVERIFY(a.lunar);
        // The answer carries the lunar date as numbers and as shown text: month 8 and day 15 next
        // to 十五. The Gregorian date and the three days of notice, both untouched in the dialog,
        // come along too.
        QCOMPARE(a.yearText, QStringLiteral("1980"));
        QCOMPARE(a.month, 8);
        QCOMPARE(a.day, 15);
        QCOMPARE(a.dayText, QStringLiteral("十五"));
        QCOMPARE(a.solar, LunarToSolar(1980, 8, 15));
        QCOMPARE(a.days, 3);
        onModal<AnniversaryReminderDialog>([](AnniversaryReminderDialog* d) { d->cancelButton->click(); });
        QCOMPARE(RunBirthdayDialog(nullptr, request).result, ContactDateAnswer::Cancelled);
    }

    // ---- from the contact editor of the running program

    void fromTheContactEditor()
    {
        Program p(at("2025-03-10 08:00"));
        InstallModules();
        const qint64 k = addPlainContact("王五");
        // The function returns a general widget; a null pointer or another type ends the test at
        // the next check, before a button is touched.
        auto* e = qobject_cast<ContactEditor*>(Contacts::ShowContactEditor(k));
        QVERIFY(e);
        QVERIFY(e->reminderButton->isVisibleTo(e));
        QVERIFY(e->birthdayButton->isVisibleTo(e));

        // 人脉提醒: daily at 09:30, three times from today.
        onModal<ContactReminderDialog>([](ContactReminderDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("提醒设置"));
            // The message is filled in from the contact's name. The month view and the pop-up
            // later find the reminder by this same text.
            QCOMPARE(d->messageEdit->text(), QStringLiteral("请联系:王五"));
            QVERIFY(!d->remindCheck->isChecked());
            d->remindCheck->setChecked(true);
            d->dailyRadio->setChecked(true);
            d->remindTimeEdit->setTime(QTime(9, 30));
            d->countRadio->setChecked(true);
            d->countEdit->setValue(3);
            QVERIFY(TestWidgets::clickButton(d, "确定"));
        });
        e->reminderButton->click();
        // The birthday: lunar 1980 八月十五.
        onModal<AnniversaryReminderDialog>([](AnniversaryReminderDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("设置生日提醒"));
            d->loadBirthday("阴历", "1980-8-15");
            d->saveButton->click();
        });
        e->birthdayButton->click();
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        // It is 08:00, so 09:30 today is still ahead and counts as the first of the three days.
        QCOMPARE(column("select alarmtime from usertable where groupid=? order by alarmtime", {k}),
                 (QStringList{"2025-03-10 09:30:00", "2025-03-11 09:30:00", "2025-03-12 09:30:00"}));
        // The month is padded with a zero on saving: 1980-8-15 is stored as 1980-08-15.
        QCOMPARE(column("select udtfmt||'|'||uhsr from userinfo where keyid=?", {k}),
                 QStringList{"阴历|1980-08-15"});
        // The rule is kept with the contact as well as in the rows made from it; the last number
        // is the count of 3.
        QCOMPARE(column("select txlevel||'|'||txdaystr||'|'||txxhcs from userinfo where keyid=?", {k}),
                 QStringList{"1|1|3"});

        // The month view shows them as contact items.
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        // Checks again and again for a while, because the view may fill only after events have
        // been handled.
        QTRY_COMPARE(itemsNamed(v, "请联系:王五").size(), 3);
        QCOMPARE(itemsNamed(v, "请联系:王五").first()->kind(), QStringLiteral("人脉"));

        // And they pop up in their minute.
        InstallReminderPolls(p.acc->data());
        // The clock is set and the timer function called by hand, so no real minute has to pass.
        // One minute early, a missing window and an empty one are both right.
        p.clock.set(at("2025-03-10 09:29"));
        p.acc->data()->alarmTimerTimer();
        QVERIFY(!ReminderPopupWindow(false) || ReminderPopupWindow(false)->model()->rowCount() == 0);
        // Ten seconds into the minute, so the match has to go by the minute and not by the exact
        // second. Just one of the three rows is due today.
        p.clock.set(QDateTime(QDate(2025, 3, 10), QTime(9, 30, 10)));
        p.acc->data()->alarmTimerTimer();
        QVERIFY(ReminderPopupWindow(false));
        QCOMPARE(ReminderPopupWindow(false)->model()->rowCount(), 1);
        QCOMPARE(ReminderPopupWindow(false)->model()->data(ReminderPopupWindow(false)->model()->index(0, 0)).toString(),
                 QStringLiteral("请联系:王五"));
        // The polls are unhooked before the window is released, so that a later timer tick cannot
        // bring it back. The two dialog hooks cleared below are global too and would otherwise
        // last beyond this test.
        p.acc->data()->onReminderPoll = nullptr;
        p.acc->data()->onMemoPoll = nullptr;
        ReleaseReminderPopupWindow();
        e->close();
        Contacts::SetContactDateDialog({});
        Contacts::SetPersonReminderDialogs({});
    }
};

QM_TEST_MAIN(TestContactDialogs)
#include "tst_contactdialogs.moc"
