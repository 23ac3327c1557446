// The today page's records without windows: the period of each tab, what a
// period lists and in which order, the row and link texts, and the deletes
// and done / not done writes with their failures.
#include "support/FixedClock.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "TodayRows.h"

#include "core/ChangeNotices.h"
#include "core/TextCipher.h"
#include "gtd/TodayStore.h"

#include <QSignalSpy>

using namespace TodayRows;

namespace {
// A Wednesday.
const QDateTime kNow(QDate(2024, 12, 11), QTime(10, 0));
// The year is fixed at 2024, so rows for other years build their QDate directly. With the default
// arguments a day means its midnight.
QDateTime on(int month, int day, int hour = 0, int minute = 0) { return QDateTime(QDate(2024, month, day), QTime(hour, minute)); }

// Keeps the rows in the order the store returned them, so comparing the result checks sorting and
// wording at once.
QStringList texts(TodayListTag list, const QVector<TodayRow>& rows)
{
    QStringList out;
    for (const TodayRow& r : rows) out << TodayStore::rowText(list, r);
    return out;
}

// Weeks start on Monday here. With kNow on 11 December, tabs 0 to 3 are the 10th, the 11th, the
// 12th and the week from the 9th to the 15th; the expected texts below depend on these days.
TodayPeriod tab(int index) { return TodayPeriod::ofTab(index, kNow.date(), 1); }
} // namespace

// Each test fills an account database through the row helpers, calls a store and compares either
// the rows it returns or the table contents afterwards. Qt Test runs init and cleanup around each
// test function and each data row, so no test sees another's rows.
class TestTodayStore : public QObject {
    Q_OBJECT

    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<TestAccount> account_;
    // Every call makes a new store over Db(), so nothing kept in a store object can carry over
    // from a write to the check after it.
    TodayStore store() { return TodayStore(Db()); }

private Q_SLOTS:
    void init()
    {
        // The home folder is reset before the account is made, since the account has to start from
        // an empty one, and the clock is replaced first so the tests read kNow as the present.
        TestHome::reset();
        clock_ = std::make_unique<FixedClock>(kNow);
        account_ = std::make_unique<TestAccount>("today");
    }
    void cleanup()
    {
        // Torn down in the reverse order of init: the account goes while the fixed clock is still
        // in place.
        account_.reset();
        clock_.reset();
    }

    // ---- periods

    void periods_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("weekStart");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        const QDate sunday(2024, 12, 15), monday(2024, 12, 16);
        QTest::newRow("yesterday") << monday << 1 << 0 << sunday << sunday;
        QTest::newRow("today") << monday << 1 << 1 << monday << monday;
        QTest::newRow("tomorrow") << sunday << 1 << 2 << monday << monday;
        // Sunday is the last day of a week that starts on Monday, so the first day lies six days
        // back: the 15th gives the 9th.
        QTest::newRow("week starting Monday, on a Sunday") << sunday << 1 << 3 << QDate(2024, 12, 9) << sunday;
        // The start day has not come yet in this calendar week, so the period reaches back to the
        // previous Wednesday: from Monday the 16th five days back to the 11th, then six days on to
        // the 17th.
        QTest::newRow("week starting Wednesday, on a Monday") << monday << 3 << 3 << QDate(2024, 12, 11) << QDate(2024, 12, 17);
        QTest::newRow("week starting today") << sunday << 0 << 3 << sunday << QDate(2024, 12, 21);
        QTest::newRow("a week start below 0 is Sunday") << monday << -2 << 3 << sunday << QDate(2024, 12, 21);
        // 1 January 2025 is a Wednesday, so the week begins two days earlier, in the old year.
        QTest::newRow("over a year's end") << QDate(2025, 1, 1) << 1 << 3 << QDate(2024, 12, 30) << QDate(2025, 1, 5);
    }
    void periods()
    {
        QFETCH(QDate, today);
        QFETCH(int, weekStart);
        QFETCH(int, tab);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        const TodayPeriod p = TodayPeriod::ofTab(tab, today, weekStart);
        QCOMPARE(p.first, first);
        QCOMPARE(p.last, last);
    }

    // ---- what a period lists

    void itemSpanningTheWeekIsOnEveryTab()
    {
        // An occurrence is listed when its span touches the period, not only when it starts there:
        // this one begins on the 9th and ends on the 15th, so it covers the 10th, 11th and 12th
        // and lies in the week. The other ends on the 3rd, before any of the periods.
        addSchedule("培训周", {{on(12, 9, 8), on(12, 15, 20)}});
        addSchedule("别的周", {{on(12, 2, 8), on(12, 3, 9)}});
        for (int t = 0; t <= 3; ++t) {
            const QVector<TodayRow> rows = store().scheduleRows(tab(t));
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows[0].title, QString("培训周"));
            QCOMPARE(rows[0].kind, int(TodayOccurrence));
        }
    }

    void taskKeepsTheDateItIsListedBy()
    {
        // This task starts on the 10th and is due on the 11th, so the label changes with the tab:
        // due on today's, started on yesterday's.
        addTask("写周报", on(12, 10, 9), on(12, 11, 18));
        // Due and completed both fall on the 11th; the completion wins, so the row reads 完成 and
        // not 截止.
        addTask("交报告", on(12, 1, 9), on(12, 11, 17), on(12, 11, 9, 30), 100);
        // Tasks are matched by their dates, not by the span between them: this one runs from the
        // 1st to the 20th across the whole week, yet none of its dates lies in it.
        addTask("别的事", on(12, 1, 9), on(12, 20, 9));
        QCOMPARE(texts(TodayListTag::Task, store().taskRows(tab(1))),
                 QStringList({"(12月11日 截止) 写周报", "(12月11日 完成) 交报告"}));
        QCOMPARE(texts(TodayListTag::Task, store().taskRows(tab(0))), QStringList({"(12月10日 开始) 写周报"}));
        QVERIFY(store().taskRows(tab(2)).isEmpty());
        // The week holds each once.
        QCOMPARE(store().taskRows(tab(3)).size(), 2);
        // A row with no date of the period says nothing.
        TodayRow none;
        none.title = "空";
        QVERIFY(TodayStore::rowText(TodayListTag::Task, none).isEmpty());
    }

    void scheduleListTextsAndOrder()
    {
        // The rows are added out of order on purpose: the expected list has contact reminders
        // first, then Gregorian and lunar birthdays, then the all-day item, then the timed ones by
        // their start.
        addSchedule("开会", {{on(12, 11, 9), on(12, 11, 10)}});
        addSchedule("早操", {{on(12, 11, 7), on(12, 11, 7, 30)}});
        addSchedule("年会", {{on(12, 11, 0), on(12, 11, 23, 59)}}, true);
        // Starting after its end: shown as all day.
        addSchedule("倒置", {{on(12, 11, 12), on(12, 10, 12)}});
        const qint64 zhang = addContact("张三");
        // Only the part after the colon is shown, behind the word 联系; the next reminder has no
        // colon and is shown whole.
        addContactReminder(zhang, "人脉提醒:张三 生日快乐", on(12, 11, 8));
        addContactReminder(zhang, "没有冒号", on(12, 11, 8));
        addContact("李四", {{"udtfmt", "阳历"}, {"glrq", "1990-12-11 00:00:00"}});
        // This name is stored encrypted and has to come out readable in the row text.
        addContact(EncryptHex("王五"), {{"kzfield2", ""}, {"udtfmt", "阳历"}, {"glrq", "1985-12-11 00:00:00"}});
        // Born on the 12th, one day late, so this contact must be missing from today's list.
        addContact("赵六", {{"udtfmt", "阳历"}, {"glrq", "1985-12-12 00:00:00"}});
        // The stored lunar day is taken from the store's own conversion, so this test checks only
        // matching and wording. The conversion itself is checked against fixed dates in
        // lunarKeyCountsALeapMonthAsItsNumber.
        const QString lunar = TodayStore::lunarKey(kNow.date());
        addContact("钱七", {{"udtfmt", "阴历"}, {"srmd", lunar}});
        const QStringList shown = texts(TodayListTag::Schedule, store().scheduleRows(tab(1)));
        // The key has the form month-day with two digits each, so "02-01" splits into "02" and
        // "01" around the hyphen.
        const QString m = lunar.left(2), d = lunar.mid(3);
        QCOMPARE(shown, QStringList({"12月11日 人脉提醒 联系 张三 生日快乐", "12月11日 人脉提醒 联系 没有冒号",
                                     "12月11日 阳历生日 李四", "12月11日 阳历生日 王五",
                                     m + "月" + d + "日 阴历生日 钱七", "12月11日 全天事件 年会",
                                     "12月11日 07:00 - 07:30 早操", "12月11日 09:00 - 10:00 开会",
                                     "12月11日 全天事件 倒置"}));
        const QVector<TodayRow> rows = store().scheduleRows(tab(1));
        QCOMPARE(rows[0].kind, int(TodayContactReminder));
        // The row carries the id of the contact, not of the reminder, so a link made from it leads
        // to the person.
        QCOMPARE(rows[0].id, int(zhang));
        QCOMPARE(rows[2].kind, int(TodayBirthday));
    }

    // A Gregorian birthday is found by the month and day of the stored day,
    // in each shape a stored day takes; a text that reads as no day gives
    // no birthday.
    void gregorianBirthdayByTheStoredDay_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("listed");
        QTest::newRow("day and time") << QVariant("1990-12-11 00:00:00") << true;
        QTest::newRow("day alone") << QVariant("1990-12-11") << true;
        QTest::newRow("T and minutes") << QVariant("1990-12-11T08:30") << true;
        // 11 December is day 346 of a leap year but day 345 of 1990. Both must be listed, so
        // matching by the day's number in the year would not do.
        QTest::newRow("leap year's day") << QVariant("1992-12-11 12:00:00") << true;
        QTest::newRow("another day") << QVariant("1990-12-20 00:00:00") << false;
        QTest::newRow("another month") << QVariant("1990-11-11 00:00:00") << false;
        // "12-1" is also the beginning of "12-11", so a comparison by prefix would wrongly list
        // it.
        QTest::newRow("one-digit day") << QVariant("1990-12-1") << false;
        // The first ten characters are the right day, but the text after them makes the whole
        // unreadable as a day. The "T08:30" row shows that a proper time there is accepted.
        QTest::newRow("no day") << QVariant("1990-12-11junk") << false;
        QTest::newRow("empty") << QVariant("") << false;
        QTest::newRow("null") << QVariant() << false;
    }
    void gregorianBirthdayByTheStoredDay()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, listed);
        // All three contacts store the same Gregorian day and differ only in the calendar they
        // keep. The one with both calendars is listed by it too; the one with the lunar calendar
        // alone never is, whatever glrq holds.
        addContact("李四", {{"udtfmt", "阳历"}, {"glrq", stored}});
        addContact("王五", {{"udtfmt", "阳历阴历"}, {"glrq", stored}});
        addContact("赵六", {{"udtfmt", "阴历"}, {"glrq", stored}});
        const QStringList expected =
            listed ? QStringList({"12月11日 阳历生日 李四", "12月11日 阳历生日 王五"}) : QStringList();
        QCOMPARE(texts(TodayListTag::Schedule, store().scheduleRows(tab(1))), expected);
        // The week tab lists it on its day.
        QCOMPARE(texts(TodayListTag::Schedule, store().scheduleRows(tab(3))), expected);
    }

    void lunarKeyCountsALeapMonthAsItsNumber_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("key");
        QTest::newRow("new year's day 2024") << QDate(2024, 2, 10) << "01-01";
        QTest::newRow("second month 2023") << QDate(2023, 2, 20) << "02-01";
        // 2023 had a second month and then a leap second month. Both first days give "02-01", so a
        // birthday kept under that key comes up twice that year, on 20 February and on 22 March.
        QTest::newRow("leap second month 2023") << QDate(2023, 3, 22) << "02-01";
        // A day that cannot be converted gives an empty key rather than a wrong one.
        QTest::newRow("outside the tables") << QDate(1800, 1, 1) << "";
    }
    void lunarKeyCountsALeapMonthAsItsNumber()
    {
        QFETCH(QDate, day);
        QFETCH(QString, key);
        QCOMPARE(TodayStore::lunarKey(day), key);
    }

    void lunarBirthdayOnItsLunarDayAndBothCalendarsOnBothDays()
    {
        clock_->set(QDateTime(QDate(2023, 3, 22), QTime(9, 0)));
        addContact("孙八", {{"udtfmt", "阴历"}, {"srmd", "02-01"}});
        // Each calendar is matched on its own: the lunar key brings this contact up on 22 March
        // and the Gregorian day on 16 June, each time with the label of the calendar that matched.
        addContact("周九", {{"udtfmt", "阳历阴历"}, {"glrq", "1980-06-16 00:00:00"}, {"srmd", "02-01"}});
        // Built directly because tab() is tied to kNow.
        const TodayPeriod leapDay = TodayPeriod::ofTab(1, QDate(2023, 3, 22), 1);
        QCOMPARE(texts(TodayListTag::Schedule, store().scheduleRows(leapDay)),
                 QStringList({"02月01日 阴历生日 孙八", "02月01日 阴历生日 周九"}));
        // The clock still stands at 22 March; the period passed in decides what is listed.
        const TodayPeriod solarDay = TodayPeriod::ofTab(1, QDate(2023, 6, 16), 1);
        QCOMPARE(texts(TodayListTag::Schedule, store().scheduleRows(solarDay)), QStringList({"06月16日 阳历生日 周九"}));
    }

    void inBasketItemsOfTheDayNewestFirst()
    {
        addInBasketItem(1, "早上想到的", on(12, 11, 8));
        // The line break becomes a space, so an item stays on one line of the list.
        addInBasketItem(2, "下午想到的\n第二行", on(12, 11, 15));
        addInBasketItem(3, "昨天的", on(12, 10, 15));
        QCOMPARE(texts(TodayListTag::InBasket, store().inBasketRows(tab(1))),
                 QStringList({"12月11日 下午想到的 第二行", "12月11日 早上想到的"}));
        QCOMPARE(store().inBasketRows(tab(3)).size(), 3);
    }

    void failedLoadLeavesTheListEmpty()
    {
        addInBasketItem(1, "早上想到的", on(12, 11, 8));
        // With the table renamed the query itself fails, which is different from a day without
        // items.
        QVERIFY(exec("alter table usernote rename to usernote_gone"));
        // Starts as true so that the false checked below can only come from the store. The empty
        // list alone would not tell a failure from an empty day.
        bool ok = true;
        QVERIFY(store().inBasketRows(tab(1), &ok).isEmpty());
        QVERIFY(!ok);
    }

    // ---- link texts

    void linkTexts()
    {
        TodayRow task;
        task.id = 12;
        task.title = "写周报";
        // The four backslashes in the literal are two in the text. The spaces at both ends are
        // part of the link text.
        QCOMPARE(TodayStore::linkText(TodayListTag::Task, task), QString(" {任务}写周报 \\\\Quillmarch:Task_12 "));
        TodayRow occurrence;
        // Occurrence and series get different ids so the check shows which one the link uses: 40,
        // the occurrence, not 7, the series.
        occurrence.id = 40;
        occurrence.groupId = 7;
        occurrence.kind = TodayOccurrence;
        occurrence.title = "开会";
        QCOMPARE(TodayStore::linkText(TodayListTag::Schedule, occurrence),
                 QString(" {日程}开会 \\\\Quillmarch:Schedule_40 "));
        // Only the kind and the title differ from the occurrence. The list is still the schedule,
        // so it is the row's kind that turns the link into one to a contact with id 40.
        TodayRow birthday = occurrence;
        birthday.kind = TodayBirthday;
        birthday.title = "12月11日 阳历生日 李四";
        QCOMPARE(TodayStore::linkText(TodayListTag::Schedule, birthday),
                 QString(" {人脉}12月11日 阳历生日 李四 \\\\Quillmarch:Contact_40 "));
        QVERIFY(TodayStore::linkText(TodayListTag::InBasket, task).isEmpty());
    }

    // ---- deletes

    void deletingOccurrencesKeepsTheSeriesUntilTheLast()
    {
        qint64 series = 0;
        const QList<qint64> ids = addSchedule("周会", {{on(12, 11, 9), on(12, 11, 10)}, {on(12, 18, 9), on(12, 18, 10)}},
                                              false, 0, &series);
        exec("insert into rctasklinkplace (taskid,placename) values (?,'工作')", {series});
        // Links and documents of several kinds share one table and are told apart by flag or
        // dbtype. Here 5 and 2 go with the schedule, while 1 and 1 are the values a task uses,
        // with the same id number; a delete by id alone would take those as well.
        exec("insert into useraction (useruid,linkid,flag) values (3,?,5)", {series});
        exec("insert into useraction (useruid,linkid,flag) values (3,?,1)", {series});
        exec("insert into doc (dbid,dbtype,filename,filesize) values (?,2,'/tmp/a.txt','-1')", {series});
        exec("insert into doc (dbid,dbtype,filename,filesize) values (?,1,'/tmp/b.txt','-1')", {series});
        // Set to the opposite of what is expected, so the call has to write it.
        bool gone = true;
        QVERIFY(store().deleteOccurrence(ids[0], series, &gone));
        QVERIFY(!gone);
        QCOMPARE(count("select count(*) from rctable where groupid=?", {series}), 1);
        QCOMPARE(count("select count(*) from rcmytask where id=?", {series}), 1);
        QCOMPARE(count("select count(*) from rctasklinkplace where taskid=?", {series}), 1);

        // Created after the first delete, so the two notices counted at the end both come from
        // deleting the last occurrence.
        QSignalSpy notices(ChangeNotices::instance(), &ChangeNotices::recordChanged);
        QVERIFY(store().deleteOccurrence(ids[1], series, &gone));
        QVERIFY(gone);
        QCOMPARE(count("select count(*) from rctable where groupid=?", {series}), 0);
        QCOMPARE(count("select count(*) from rcmytask"), 0);
        QCOMPARE(count("select count(*) from rctasklinkplace"), 0);
        QCOMPARE(count("select count(*) from useraction where flag=5"), 0);
        QCOMPARE(count("select count(*) from doc where dbtype=2"), 0);
        // Rows of other kinds stay.
        QCOMPARE(count("select count(*) from useraction where flag=1"), 1);
        QCOMPARE(count("select count(*) from doc where dbtype=1"), 1);
        QCOMPARE(notices.size(), 2);
    }

    void deletingATaskTakesItsRows()
    {
        const qint64 id = addTask("写周报", on(12, 11, 9), on(12, 11, 18));
        // A second task with the same set of rows shows that the deletes are limited to the given
        // id.
        const qint64 other = addTask("别的", on(12, 11, 9), on(12, 11, 18));
        for (qint64 t : {id, other}) {
            exec("insert into rwtable (rctitle,groupid) values ('提醒',?)", {t});
            exec("insert into tasklinkplace (taskid,placename) values (?,'工作')", {t});
            exec("insert into useraction (useruid,linkid,flag) values (3,?,1)", {t});
            exec("insert into doc (dbid,dbtype,filename,filesize) values (?,1,'/tmp/b.txt','-1')", {t});
        }
        // The same id under the schedule's flag must survive the task's delete, the mirror of the
        // check in the series test.
        exec("insert into useraction (useruid,linkid,flag) values (3,?,5)", {id});
        QVERIFY(store().deleteTask(id));
        QCOMPARE(count("select count(*) from mytask where id=?", {id}), 0);
        // Each entry joins a table name with its condition, so one loop can count the rows of both
        // tasks by binding the id.
        for (const char* table : {"rwtable where groupid=?", "tasklinkplace where taskid=?",
                                  "useraction where flag=1 and linkid=?", "doc where dbtype=1 and dbid=?"}) {
            QCOMPARE(count(QString("select count(*) from ") + table, {id}), 0);
            QCOMPARE(count(QString("select count(*) from ") + table, {other}), 1);
        }
        QCOMPARE(count("select count(*) from useraction where flag=5 and linkid=?", {id}), 1);
    }

    // ---- done and not done

    void taskDoneAndNotDone()
    {
        const qint64 id = addTask("写周报", on(12, 10, 9), on(12, 11, 18));
        exec("insert into rwtable (rctitle,groupid,rwjindw) values ('提醒',?,0)", {id});
        QVERIFY(store().setTaskDone(id, true));
        QCOMPARE(value("select progress from mytask where id=?", {id}).toInt(), 100);
        QCOMPARE(value("select txxxmsg from mytask where id=?", {id}).toString(), QString("已完成"));
        QCOMPARE(value("select Achievetime from mytask where id=?", {id}).toString(), QString("2024-12-11 10:00:00"));
        QCOMPARE(value("select rwjindw from rwtable where groupid=?", {id}).toInt(), 100);
        // An hour later the two times can be told apart: updatetime moves on to 11:00 while
        // Achievetime keeps the 10:00 of the completion.
        clock_->advance(3600);
        QVERIFY(store().setTaskDone(id, false));
        // Not done means 50, in progress, and not a return to the value held before; the reminder
        // row in rwtable follows with the same number.
        QCOMPARE(value("select progress from mytask where id=?", {id}).toInt(), 50);
        QCOMPARE(value("select txxxmsg from mytask where id=?", {id}).toString(), QString("进行中"));
        QCOMPARE(value("select Achievetime from mytask where id=?", {id}).toString(), QString("2024-12-11 10:00:00"));
        QCOMPARE(value("select updatetime from mytask where id=?", {id}).toString(), QString("2024-12-11 11:00:00"));
        QCOMPARE(value("select rwjindw from rwtable where groupid=?", {id}).toInt(), 50);
    }

    void occurrenceDoneTakesASeriesOfOne()
    {
        qint64 single = 0, repeating = 0;
        const qint64 alone = addSchedule("单次", {{on(12, 11, 9), on(12, 11, 10)}}, false, 0, &single)[0];
        const QList<qint64> pair = addSchedule("两次", {{on(12, 11, 9), on(12, 11, 10)}, {on(12, 12, 9), on(12, 12, 10)}},
                                               false, 0, &repeating);
        // The only occurrence stands for the whole series, so the series row in rcmytask takes the
        // same progress and a new update time.
        QVERIFY(store().setOccurrenceDone(alone, single, true));
        QCOMPARE(value("select rwjindw from rctable where id=?", {alone}).toInt(), 100);
        QCOMPARE(value("select progress from rcmytask where id=?", {single}).toInt(), 100);
        QCOMPARE(value("select updatetime from rcmytask where id=?", {single}).toString(), QString("2024-12-11 10:00:00"));
        // With a second occurrence still open, marking one leaves both its sibling and the series
        // row at 0.
        QVERIFY(store().setOccurrenceDone(pair[0], repeating, true));
        QCOMPARE(value("select rwjindw from rctable where id=?", {pair[0]}).toInt(), 100);
        QCOMPARE(value("select rwjindw from rctable where id=?", {pair[1]}).toInt(), 0);
        QCOMPARE(value("select progress from rcmytask where id=?", {repeating}).toInt(), 0);
        QVERIFY(store().setOccurrenceDone(alone, single, false));
        QCOMPARE(value("select rwjindw from rctable where id=?", {alone}).toInt(), 50);
        QCOMPARE(value("select progress from rcmytask where id=?", {single}).toInt(), 50);
    }

    // ---- failures leave every row as it was

    void failedWritesChangeNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("read-only database") << "readonly";
        QTest::newRow("the last statement fails") << "trigger";
    }
    void failedWritesChangeNothing()
    {
        QFETCH(QString, how);
        qint64 series = 0;
        const qint64 occurrence = addSchedule("单次", {{on(12, 11, 9), on(12, 11, 10)}}, false, 0, &series)[0];
        exec("insert into rctasklinkplace (taskid,placename) values (?,'工作')", {series});
        exec("insert into useraction (useruid,linkid,flag) values (3,?,5)", {series});
        const qint64 task = addTask("写周报", on(12, 10, 9), on(12, 11, 18));
        exec("insert into rwtable (rctitle,groupid,rwjindw) values ('提醒',?,0)", {task});
        exec("insert into tasklinkplace (taskid,placename) values (?,'工作')", {task});
        if (how == "readonly") {
            // SQLite refuses every write on this connection while reads go on working, so each
            // call fails at its first write.
            QVERIFY(exec("pragma query_only=1"));
        } else {
            // These triggers let the statements before them succeed and then abort, so the rows
            // stay as they were only if the store rolls the earlier changes back.
            QVERIFY(exec("create trigger no_rw_delete before delete on rwtable begin select raise(abort,'no'); end"));
            QVERIFY(exec("create trigger no_rw_update before update on rwtable begin select raise(abort,'no'); end"));
            // Deleting the series fails at its contact links.
            QVERIFY(exec("create trigger no_ua_delete before delete on useraction begin select raise(abort,'no'); end"));
            // Marking the occurrence done fails at the series row, so the 0 expected in rctable
            // below proves that the occurrence's own change was undone too.
            QVERIFY(exec("create trigger no_rc_update before update on rcmytask begin select raise(abort,'no'); end"));
        }
        // In place before the four calls: a write that fails must not announce a change, or open
        // views would reload for nothing.
        QSignalSpy notices(ChangeNotices::instance(), &ChangeNotices::recordChanged);
        QVERIFY(!store().deleteTask(task));
        QVERIFY(!store().setTaskDone(task, true));
        QVERIFY(!store().deleteOccurrence(occurrence, series));
        QVERIFY(!store().setOccurrenceDone(occurrence, series, true));
        QVERIFY(exec("pragma query_only=0"));
        QCOMPARE(notices.size(), 0);
        QCOMPARE(count("select count(*) from mytask where id=?", {task}), 1);
        QCOMPARE(count("select count(*) from tasklinkplace where taskid=?", {task}), 1);
        QCOMPARE(value("select progress from mytask where id=?", {task}).toInt(), 0);
        // The task was added without a completion time, so a null here shows that no part of the
        // done write remained.
        QVERIFY(value("select Achievetime from mytask where id=?", {task}).isNull());
        QCOMPARE(value("select rwjindw from rwtable where groupid=?", {task}).toInt(), 0);
        QCOMPARE(count("select count(*) from rctable where id=?", {occurrence}), 1);
        QCOMPARE(value("select rwjindw from rctable where id=?", {occurrence}).toInt(), 0);
        QCOMPARE(count("select count(*) from rcmytask where id=?", {series}), 1);
        QCOMPARE(count("select count(*) from rctasklinkplace where taskid=?", {series}), 1);
    }
};

QM_TEST_MAIN(TestTodayStore)
#include "tst_todaystore.moc"
