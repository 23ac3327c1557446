// Task records without widgets: loading, linking into a tree, deleting with
// subtasks, completing and reopening, stored order and moves, the
// completed-task filter, the check boxes, six-point ranks, row texts and
// sort order.
#include "support/FixedClock.h"
#include "support/LocalZone.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "TaskRows.h"

#include "core/AccountState.h"
#include "tasks/TaskForest.h"
#include "tasks/TaskRowRules.h"
#include "tasks/TaskStore.h"
#include "tasks/TaskTreeModel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>

using namespace TaskRows;

namespace {

// The seconds matter here: completeAndReopen() expects this moment as the stored text "2024-05-20
// 10:30:15", and 60 seconds later as "2024-05-20 10:31:15". Tests of filters, due words and
// colours pass its date in as today instead of asking the real clock, so their results do not
// depend on the day they run.
const QDateTime kNow(QDate(2024, 5, 20), QTime(10, 30, 15));

// A parent of 0 is how a record names the top level, so task(5) and task(5, 0) give the same
// record. Subject, id, parent and position are set here; the other fields keep the defaults of
// TaskRow.
TaskRow task(int id, int parent = 0, int nodeIndex = 0)
{
    TaskRow t;
    t.id = id;
    t.parentId = parent;
    t.nodeIndex = nodeIndex;
    t.subject = QStringLiteral("T%1").arg(id);
    return t;
}

// "id(child,child)" for each top-level task, depth first.
QString shape(const TaskForest& f, int parent = TaskForest::RootId)
{
    QStringList parts;
    // Siblings are written in the order childrenOf() gives them, so the text pins down order as
    // well as nesting: "6(7(5))" differs from "6(5,7)". A task that cannot be reached from the
    // given parent does not show up in it, which is why callers also compare treeOrder().size()
    // with count().
    for (int id : f.childrenOf(parent)) {
        QString s = QString::number(id);
        if (!f.childrenOf(id).isEmpty()) s += "(" + shape(f, id) + ")";
        parts << s;
    }
    return parts.join(',');
}

// Every field of a record, nulls told from empty texts.
QString allFields(const TaskRow& t)
{
    // Comparing two QStrings treats a null and an empty one as equal, so nulls get their own word
    // here. The brackets keep a text that reads "<null>" apart from a real null and make blanks at
    // either end visible in a failure message.
    auto text = [](const QString& s) { return s.isNull() ? QStringLiteral("<null>") : "[" + s + "]"; };
    // completionTime is not a QDateTime itself; value() makes one from it. It is asked once and
    // the result is used for the validity test, the text and the time spec below.
    const QDateTime done = t.completionTime.value();
    // The flags go through QString::number and become 0 or 1. The time spec is added after the
    // completion time so that a local moment is not taken for one of another kind. A field added
    // to TaskRow has to be added here too, or compareForests() will not notice when it differs.
    return QStringList{QString::number(t.id), text(t.subject), text(t.dueText), text(t.startText),
                       text(t.modifiedText), QString::number(t.importance), QString::number(t.progress),
                       QString::number(t.delegateCount), QString::number(t.hasAttachment),
                       QString::number(t.hasReminder), QString::number(t.hasNotes), QString::number(t.repeats),
                       QString::number(t.sixPointRank), QString::number(t.parentId), QString::number(t.nodeIndex),
                       QString::number(t.treeLevel), text(t.labels), text(t.environment), text(t.timeNeeded),
                       text(t.energy), text(t.typeName), text(t.status), text(t.delegateNames),
                       done.isValid() ? done.toString(Qt::ISODateWithMs) + QString::number(done.timeSpec())
                                      : QStringLiteral("<none>")}
        .join('|');
}

// Two forests hold the same tasks in the same places with the same state.
void compareForests(const TaskForest& got, const TaskForest& want)
{
    // A failing QCOMPARE returns from this helper alone, not from the test that called it. A
    // caller that goes on looping must look at QTest::currentTestFailed() after the call, or it
    // would carry on with forests already known to differ.
    QCOMPARE(got.count(), want.count());
    QCOMPARE(shape(got), shape(want));
    // shape() shows just the tasks reachable from the top. Equal sizes here mean that no node is
    // counted by the forest while hanging nowhere.
    QCOMPARE(got.treeOrder().size(), got.count());
    for (int id : want.treeOrder()) {
        // contains() comes first because node(id) is dereferenced below; the macro leaves the
        // helper when the task is missing.
        QVERIFY2(got.contains(id), qPrintable(QString::number(id)));
        QCOMPARE(got.parentOf(id), want.parentOf(id));
        QCOMPARE(got.rowOf(id), want.rowOf(id));
        QCOMPARE(allFields(got.node(id)->task), allFields(want.node(id)->task));
        // The box and the hidden flag belong to the forest's node and not to the task record, so
        // allFields() does not cover them.
        QCOMPARE(got.node(id)->check, want.node(id)->check);
        QCOMPARE(got.node(id)->hidden, want.node(id)->hidden);
    }
}

QVector<TaskRow> tasksFrom(const QString& rows)
{
    // "id:parent" pairs in the order read.
    QVector<TaskRow> out;
    // "5:7 6:0" gives task 5 under 7, then task 6 at the top level. Repeated ids, loops and
    // parents that do not exist pass through unchanged, since the tests of linking need them. Each
    // pair must contain a colon, because ip[1] is read without a check.
    for (const QString& p : rows.split(' ', Qt::SkipEmptyParts)) {
        const QStringList ip = p.split(':');
        out << task(ip[0].toInt(), ip[1].toInt());
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, except init(), cleanup() and the slots ending in
// _data, which supply the rows. init() and cleanup() surround each row of a data-driven test, so
// each row starts with a new account and the clock back at kNow. Tests of stored data write rows
// through add() and exec() and read them back through TaskStore; tests of the tree and the row
// rules build their records in memory with task() and tasksFrom().
class TestTaskStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The home directory is reset before the account is made, and the clock comes last.
        // cleanup() takes the two objects down in the opposite order.
        TestHome::reset();
        account_ = std::make_unique<TestAccount>("tasks");
        clock_ = std::make_unique<FixedClock>(kNow);
    }
    void cleanup()
    {
        clock_.reset();
        account_.reset();
    }

    void loadReadsEveryField()
    {
        // The values are chosen so that each field shows where it came from. The note has blanks
        // around its text and must still count as a note. wprnum 7 and placenames disagree in part
        // with the link rows inserted below, so the full load and the refresh give different
        // labels and delegate counts.
        const int id = add("写报告", 0, 4, 30,
                           {{"enddtime", "2024-05-21 18:00:00"}, {"startdtime", "2024-05-01 09:15:00"},
                            {"updatetime", "2024-05-19 08:07:06"}, {"tasklevel", 2}, {"existfile", 1},
                            {"isalarm", 1}, {"remarck", "  要点  "}, {"activelevel", 3}, {"gzyxj", 2},
                            {"Achievetime", "2024-05-18 12:00:00"}, {"gzhj", "办公室"}, {"sytime", "1小时"},
                            {"xqjl", "高"}, {"txxxmsg", "进行中"}, {"wprnum", 7}, {"placenames", "工作 "}});
        // The counterpart of the task above: a note made of blanks alone, a repeat level of 0, and
        // no importance, rank or moments given. It has to come back with false flags, -1 for the
        // two numbers and empty texts.
        const int blank = add("空白", 0, 0, 0, {{"remarck", " \r\n\t "}, {"activelevel", 0}});
        // The name is stored with blanks around it, yet the full load is expected to give "工作 家 ":
        // each name trimmed, in the order written, and followed by one space.
        exec("insert into tasklinkplace (taskid, placename) values (?, ?)", {id, " 工作 "});
        exec("insert into tasklinkplace (taskid, placename) values (?, ?)", {id, "家"});
        exec("insert into useraction (linkid, flag, titlemsg) values (?, 1, 'a')", {id});
        exec("insert into useraction (linkid, flag, titlemsg) values (?, 1, 'b')", {id});
        // A row with flag 5 for the same task must not count as a delegate: the expected count is
        // 2, from the two rows with flag 1.
        exec("insert into useraction (linkid, flag, titlemsg) values (?, 5, 'schedule')", {id});

        // The first task has position 4 and the second position 0, yet the first is expected
        // first. loadTasks() does not order by position; that is left to the forest, through
        // buildByPosition() or sortByPosition().
        const QVector<TaskRow> all = TaskStore(Db()).loadTasks();
        QCOMPARE(all.size(), 2);
        const TaskRow& t = all[0];
        QCOMPARE(t.id, id);
        QCOMPARE(t.subject, QStringLiteral("写报告"));
        // The full load keeps just the day of the due and start moments and cuts the modified time
        // after the minute: "2024-05-19 08:07:06" becomes "2024-05-19 08:07". The refresh further
        // down keeps the seconds of the start and modified times.
        QCOMPARE(t.dueText, QStringLiteral("2024-05-21"));
        QCOMPARE(t.startText, QStringLiteral("2024-05-01"));
        QCOMPARE(t.modifiedText, QStringLiteral("2024-05-19 08:07"));
        QCOMPARE(t.importance, 2);
        QCOMPARE(t.progress, 30);
        QCOMPARE(t.delegateCount, 2);
        QVERIFY(t.hasAttachment && t.hasReminder && t.hasNotes && t.repeats);
        QCOMPARE(t.sixPointRank, 2);
        QCOMPARE(t.nodeIndex, 4);
        QCOMPARE(t.labels, QStringLiteral("工作 家 "));
        QCOMPARE(t.environment, QStringLiteral("办公室"));
        QCOMPARE(t.timeNeeded, QStringLiteral("1小时"));
        QCOMPARE(t.energy, QStringLiteral("高"));
        QCOMPARE(t.status, QStringLiteral("进行中"));
        QCOMPARE(t.completionTime, QDateTime(QDate(2024, 5, 18), QTime(12, 0)));

        const TaskRow& b = all[1];
        QCOMPARE(b.id, blank);
        QVERIFY(!b.hasNotes);
        QVERIFY(!b.repeats);
        QCOMPARE(b.importance, -1);   // no importance stored
        QCOMPARE(b.sixPointRank, -1);
        QVERIFY(b.dueText.isEmpty() && b.startText.isEmpty());
        QVERIFY(!b.completionTime.isValid());
        QCOMPARE(b.delegateCount, 0);

        // A refresh reads labels and delegates from the row and keeps seconds.
        const std::optional<TaskRow> r = TaskStore(Db()).loadTask(id);
        QVERIFY(r);
        // This label comes from the placenames column of the row itself, so "家", which exists just
        // in tasklinkplace, is absent. In the same way the 7 below is wprnum and not the two
        // useraction rows.
        QCOMPARE(r->labels, QStringLiteral("工作 "));
        QCOMPARE(r->delegateCount, 7);
        QCOMPARE(r->startText, QStringLiteral("2024-05-01 09:15:00"));
        QCOMPARE(r->modifiedText, QStringLiteral("2024-05-19 08:07:06"));
        // An id without a row gives an empty optional, so callers must test the result before they
        // read it.
        QVERIFY(!TaskStore(Db()).loadTask(id + 100));
    }

    // The full load cuts the common stored shape of a moment directly and
    // reads any other shape as a refresh does: both agree on every shape.
    void loadReadsMomentsOfEveryShape_data()
    {
        // No expected value stands in this table. The test asks whether the full load and the
        // refresh agree on each shape, so a new shape can be added without working out its result.
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("common") << QVariant("2024-05-21 18:04:09");
        QTest::newRow("no seconds") << QVariant("2024-05-21 18:04");
        QTest::newRow("day only") << QVariant("2024-05-21");
        QTest::newRow("blanks around") << QVariant(" 2024-05-21 18:04:09 ");
        QTest::newRow("impossible day") << QVariant("2024-02-30 18:04:09");
        QTest::newRow("impossible hour") << QVariant("2024-05-21 25:04:09");
        // Full-width digits are digits by their Unicode class but not the ASCII digits of the
        // common shape. The text has the same 19 characters as a common moment, so its length does
        // not tell it apart.
        QTest::newRow("wide digits") << QVariant("２０２４-05-21 18:04:09");
        QTest::newRow("not a moment") << QVariant("明天下午");
        QTest::newRow("empty") << QVariant("");
        // Stored as a number and not as text. The type test in the test body keeps it from being
        // cut into a day and a minute there.
        QTest::newRow("number") << QVariant(20240521);
        QTest::newRow("leap day") << QVariant("2024-02-29 23:59:59");
        QTest::newRow("leap day of a 400th year") << QVariant("2000-02-29 00:00:00");
        QTest::newRow("no leap day") << QVariant("2023-02-29 08:00:00");
        // 2100 divides by 100 but not by 400 and has no 29 February, while 2000 above divides by
        // 400 and has one. A rule that looked just at division by 4 would accept both.
        QTest::newRow("no leap day of a 100th year") << QVariant("2100-02-29 08:00:00");
        // QDate has no year 0, so a check of the month, day and time alone would let this one
        // through.
        QTest::newRow("year zero") << QVariant("0000-01-01 08:00:00");
        QTest::newRow("last day of the last year") << QVariant("9999-12-31 23:59:59");
        QTest::newRow("month 13") << QVariant("2024-13-01 08:00:00");
        QTest::newRow("day 31 of a month of 30") << QVariant("2024-04-31 08:00:00");
        QTest::newRow("day zero") << QVariant("2024-04-00 08:00:00");
        QTest::newRow("minute 60") << QVariant("2024-04-01 08:60:00");
        QTest::newRow("second 60") << QVariant("2024-04-01 08:00:60");
        QTest::newRow("hour 24") << QVariant("2024-04-01 24:00:00");
        QTest::newRow("letter in the seconds") << QVariant("2024-04-01 08:00:0x");
        // Same length and same digits as the common shape, with a T where the blank belongs. It
        // shows whether the separator is looked at as well as the digits.
        QTest::newRow("no blank before the time") << QVariant("2024-04-01T08:00:00");
    }
    void loadReadsMomentsOfEveryShape()
    {
        QFETCH(QVariant, stored);
        // Tasks read before it whose moments have the same day or the same
        // minute, each followed by a possible time.
        QVector<QVariant> moments;
        const QString text = stored.toString();
        // Sixteen characters are enough for a day, a blank, an hour and a minute, so both cuts are
        // complete. "2024-05-21 25:04:09" is preceded by "2024-05-21 00:00:00" and "2024-05-21
        // 25:04:00"; a load that reused its answer for an equal day or minute without looking at
        // the rest would differ from the refresh. Shorter texts and the number are stored alone.
        if (stored.typeId() == QMetaType::QString && text.size() >= 16)
            moments << text.left(10) + " 00:00:00" << text.left(16) + ":00";
        moments << stored;
        for (const QVariant& m : std::as_const(moments))
            add("时刻", 0, 0, 100, {{"enddtime", m}, {"startdtime", m}, {"updatetime", m}, {"Achievetime", m}});
        const QVector<TaskRow> all = TaskStore(Db()).loadTasks();
        QCOMPARE(all.size(), moments.size());
        for (const TaskRow& t : all) {
            const std::optional<TaskRow> r = TaskStore(Db()).loadTask(t.id);
            QVERIFY(r);
            // The due text is compared whole because both ways of reading give it as a day. The
            // next two are cut to 10 and 16 characters because the refresh keeps their seconds.
            QCOMPARE(t.dueText, r->dueText);
            QCOMPARE(t.startText, r->startText.left(10));
            QCOMPARE(t.modifiedText, r->modifiedText.left(16));
            QCOMPARE(t.completionTime, r->completionTime);
            // The same value was written to all four columns, so a completion time is valid
            // exactly when the due text is not empty. This ties the moment kept as a value to the
            // moments kept as texts.
            QCOMPARE(t.completionTime.isValid(), !r->dueText.isEmpty());
        }
        // Read again into records that hold the stored text's first
        // characters (what a careless reading of it would keep).
        TaskForest f;
        // The forest hands out the records through next and the store fills them. On the second
        // call these are the records of the first load, still holding whatever is put into them in
        // between.
        auto readLoad = [](const TaskForest::RecordSource& next) { return TaskStore(Db()).loadTasksInto(next); };
        f.reloadByPosition(readLoad);
        for (const TaskRow& t : all) {
            TaskRow& old = f.node(t.id)->task;
            old.dueText = old.startText = text.left(10);
            old.modifiedText = text.left(16);
        }
        f.reloadByPosition(readLoad);
        for (const TaskRow& t : all) {
            QCOMPARE(f.task(t.id)->dueText, t.dueText);
            QCOMPARE(f.task(t.id)->startText, t.startText);
            QCOMPARE(f.task(t.id)->modifiedText, t.modifiedText);
            // The comparison of texts above would accept a null for an empty one, so nullness is
            // compared by itself.
            QCOMPARE(f.task(t.id)->dueText.isNull(), t.dueText.isNull());
        }
    }

    // Completion times are loaded as local moments and made into dates and
    // times only when asked: in zones with daylight saving, changes at
    // midnight and a skipped day they answer as the stored text read at
    // once would, in the completed filter and the completion sort too.
    void completionTimesAgreeAcrossZoneChanges_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QStringList>("stamps");
        // The plain case: no clock change lies near these dates, so the stamps just stand on both
        // sides of midnights.
        QTest::newRow("shanghai") << QByteArray("Asia/Shanghai")
                                  << QStringList{"2024-05-18 12:00:00", "2024-05-19 00:00:00", "2024-05-17 23:59:59"};
        // In Berlin the clock jumps from 02:00 to 03:00 on 2024-03-31, so 02:30 does not exist
        // that day. On 2024-10-27 it goes back from 03:00 to 02:00, so 02:10 and 02:30 each occur
        // twice.
        QTest::newRow("berlin spring gap and autumn overlap")
            << QByteArray("Europe/Berlin")
            << QStringList{"2024-03-31 02:30:00", "2024-03-31 03:15:00", "2024-03-31 01:45:00", "2024-10-27 02:30:00",
                           "2024-10-27 02:10:00", "2024-10-27 03:00:00"};
        // The jump starts at midnight here: 2024-09-08 has no 00:30, because the day begins at
        // 01:00. On the night after 2024-04-06 the clock goes back from midnight to 23:00, so
        // 23:30 occurs twice. Code that takes midnight as the start of each day is tested by this.
        QTest::newRow("santiago changes at midnight")
            << QByteArray("America/Santiago")
            << QStringList{"2024-09-08 00:30:00", "2024-09-07 23:59:59", "2024-09-08 01:00:00", "2024-04-06 23:30:00",
                           "2024-04-07 00:00:00"};
        // Samoa moved across the date line and left out 2011-12-30 altogether, so the first stamp
        // names a day that never took place there.
        QTest::newRow("apia skipped day") << QByteArray("Pacific/Apia")
                                          << QStringList{"2011-12-30 12:00:00", "2011-12-29 23:00:00", "2011-12-31 00:00:00"};
    }
    void completionTimesAgreeAcrossZoneChanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QStringList, stamps);
        // The named object lives until the test returns, so the dates are made, compared and
        // sorted while it exists. As an unnamed temporary it would be gone by the next statement.
        const LocalZone inZone(zone);
        QHash<int, QDateTime> eager;
        for (const QString& stamp : stamps) {
            const int id = add(QStringLiteral("完成于 ") + stamp, 0, 0, 100, {{"Achievetime", stamp}});
            // The reference value: day and time are parsed at once and joined into a local
            // QDateTime. left(10) is the day, and mid(11) skips the blank after it. Whatever Qt
            // makes of a local time that is missing or doubled is by this the expected answer.
            eager.insert(id, QDateTime(QDate::fromString(stamp.left(10), QStringLiteral("yyyy-MM-dd")),
                                       QTime::fromString(stamp.mid(11), QStringLiteral("HH:mm:ss"))));
        }
        // A null completion time takes part in all the comparisons below, where it must stay
        // invalid, give an empty cell, be filtered alike and sort to the same place.
        const int none = add("没有完成时间", 0, 0, 100, {{"Achievetime", QVariant()}});
        eager.insert(none, QDateTime());

        const QVector<TaskRow> all = TaskStore(Db()).loadTasks();
        QCOMPARE(all.size(), eager.size());
        for (const TaskRow& t : all) {
            const QDateTime expected = eager.value(t.id);
            QCOMPARE(t.completionTime.isValid(), expected.isValid());
            QCOMPARE(t.completionTime.value(), expected);
            // The expected cell is printed from the QDateTime and not cut from the stamp, because
            // Qt may move a local time that does not exist, and on a skipped day the date can
            // change with it.
            QCOMPARE(TaskRowRules::cellText(t, TaskRowRules::Completed),
                     expected.isValid() ? expected.toString(QStringLiteral("yyyy-MM-dd")) : QString());
            // An invalid moment has no meaningful number of seconds, so just the valid ones are
            // compared.
            if (expected.isValid()) QCOMPARE(t.completionTime.toSecsSinceEpoch(), expected.toSecsSinceEpoch());
            const std::optional<TaskRow> refreshed = TaskStore(Db()).loadTask(t.id);
            QVERIFY(refreshed);
            QCOMPARE(t.completionTime, refreshed->completionTime);
            // The filter of tasks completed in the last N days, N counted
            // from the day after each completion day.
            for (const QDateTime& e : std::as_const(eager)) {
                if (!e.isValid()) continue;
                // Each task is checked against each completion day as today, for a window of one
                // day and of three. With 2024-05-19 as today, the task completed on 2024-05-17
                // falls inside three days and outside one. The two calls differ in nothing but
                // where the completion time came from.
                for (int mode : {1, 3}) {
                    TaskRow asRead = t;
                    asRead.completionTime = expected;
                    QCOMPARE(TaskForest::passesFilter(t, mode, true, e.date()),
                             TaskForest::passesFilter(asRead, mode, true, e.date()));
                }
            }
        }
        // Sorted by completion time, loaded and eagerly read alike.
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            std::vector<const TaskRow*> loaded;
            QVector<TaskRow> asRead = all;
            // The loop over the non-const copy detaches it from all, so the loaded records keep
            // their own completion times. This has to happen before the addresses are taken below;
            // a later detach would move the copied records away from the pointers.
            for (TaskRow& t : asRead) t.completionTime = eager.value(t.id);
            std::vector<const TaskRow*> read;
            for (int i = 0; i < all.size(); ++i) {
                // sortRecords() reorders pointers and not records, so both vectors must stay
                // unchanged in size until the ids have been read out.
                loaded.push_back(&all[i]);
                read.push_back(&asRead[i]);
            }
            TaskRowRules::sortRecords(loaded, TaskRowRules::Completed, order);
            TaskRowRules::sortRecords(read, TaskRowRules::Completed, order);
            QStringList a, b;
            for (const TaskRow* t : loaded) a << QString::number(t->id);
            for (const TaskRow* t : read) b << QString::number(t->id);
            QCOMPARE(a, b);
        }
    }

    // Notes count when any character is not blank (every character up to
    // and including the space is blank), in the full load and a refresh.
    void notesFlagSeesNonBlankCharacters_data()
    {
        QTest::addColumn<QVariant>("note");
        QTest::addColumn<bool>("hasNotes");
        // Covers each control character from 1 up to 31, and the space, 32. Each one is tried
        // alone, before a text and after a text, so a check that looked at just the first or the
        // last character would fail one of the three rows.
        for (int c = 1; c <= 32; ++c) {
            const QString blank{QChar(char16_t(c))};
            QTest::addRow("blank %d alone", c) << QVariant(blank + blank) << false;
            QTest::addRow("blank %d before text", c) << QVariant(blank + QStringLiteral("要点")) << true;
            QTest::addRow("blank %d after text", c) << QVariant(QStringLiteral("!") + blank) << true;
        }
        QTest::newRow("none") << QVariant() << false;
        QTest::newRow("empty") << QVariant(QString("")) << false;
        QTest::newRow("all blanks") << QVariant(QString(" \t\r\n\x01\x1f ")) << false;
        // An ideographic space is white space to Unicode, but it lies above the ordinary space and
        // so counts as text here. A test by QChar::isSpace() would give the wrong answer; the
        // delete character below is likewise above the space.
        QTest::newRow("ideographic space") << QVariant(QStringLiteral("\u3000")) << true;
        QTest::newRow("delete character") << QVariant(QStringLiteral("\x7f")) << true;
        // A note stored as the number 0 reads as the text "0", which is not blank. It must not be
        // mistaken for a missing note or for false.
        QTest::newRow("number") << QVariant(0) << true;
    }
    void notesFlagSeesNonBlankCharacters()
    {
        QFETCH(QVariant, note);
        QFETCH(bool, hasNotes);
        const int id = add("备注", 0, 0, 0, {{"remarck", note}});
        const QVector<TaskRow> all = TaskStore(Db()).loadTasks();
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0].hasNotes, hasNotes);
        const std::optional<TaskRow> r = TaskStore(Db()).loadTask(id);
        QVERIFY(r);
        QCOMPARE(r->hasNotes, hasNotes);
    }

    // Texts that repeat are shared between records while loading; many
    // different ones (more than any table of them holds) still each reach
    // their own task.
    void loadKeepsEveryTaskItsOwnTexts()
    {
        QVector<int> ids;
        // The columns repeat to different degrees: 700 different environments and due days, 60
        // modified times, 7 times needed, and 2 energy texts with nulls between them. The modified
        // and start columns hold the same stored text but are cut to different lengths, so a text
        // shared by its stored form alone would be wrong for one of them.
        for (int i = 0; i < 700; ++i)
            ids << add(QStringLiteral("任务%1").arg(i), 0, i, i % 3 ? 0 : 100,
                       {{"gzhj", QStringLiteral("环境%1").arg(i)}, {"sytime", QStringLiteral("%1小时").arg(i % 7)},
                        {"xqjl", i % 5 ? QVariant(QStringLiteral("精力%1").arg(i % 2)) : QVariant()},
                        {"txxxmsg", i % 3 ? QStringLiteral("进行中") : QStringLiteral("已完成")},
                        {"enddtime", QDate(2024, 1, 1).addDays(i).toString("yyyy-MM-dd") + " 00:00:00"},
                        {"updatetime", QStringLiteral("2024-05-01 12:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'))},
                        {"startdtime", QStringLiteral("2024-05-01 12:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'))}});
        // Labels and delegates of every fourth and fifth task, written
        // newest task first, a task's labels at two different times.
        for (const QString& label : {QStringLiteral("甲"), QStringLiteral("乙")})
            for (int i = int(ids.size()) - 1; i >= 0; i -= 4)
                exec("insert into tasklinkplace (taskid, placename) values (?, ?)", {ids[i], label + QString::number(i)});
        // Counts down from the last task in steps of five and gives each task reached one to three
        // delegates, i % 3 + 1. Tasks in between have none, so a load that walks tasks and
        // delegates side by side has to step over gaps.
        for (int i = int(ids.size()) - 1; i >= 0; i -= 5)
            for (int n = 0; n <= i % 3; ++n) exec("insert into useraction (linkid, flag, titlemsg) values (?, 1, 'x')", {ids[i]});
        const QVector<TaskRow> all = TaskStore(Db()).loadTasks();
        QCOMPARE(all.size(), ids.size());
        for (int i = 0; i < all.size(); ++i) {
            const TaskRow& t = all[i];
            QCOMPARE(t.id, ids[i]);
            // The loops above started at the last task, so membership is worked out from the end.
            // Of 700 tasks, index 695 has fromEnd 4 and gets labels but no delegates; index 694
            // has fromEnd 5 and gets 694 % 3 + 1 = 2 delegates but no labels; index 699 gets both.
            const int fromEnd = int(ids.size()) - 1 - i;
            // All the 甲 rows were written before the first 乙 row, so a task's two labels lie far
            // apart in the table. They must still be joined in the order written.
            QCOMPARE(t.labels, fromEnd % 4 ? QString() : QStringLiteral("甲%1 乙%1 ").arg(i));
            QCOMPARE(t.delegateCount, fromEnd % 5 ? 0 : i % 3 + 1);
            QCOMPARE(t.subject, QStringLiteral("任务%1").arg(i));
            QCOMPARE(t.environment, QStringLiteral("环境%1").arg(i));
            QCOMPARE(t.timeNeeded, QStringLiteral("%1小时").arg(i % 7));
            QCOMPARE(t.energy, i % 5 ? QStringLiteral("精力%1").arg(i % 2) : QString());
            QCOMPARE(t.status, i % 3 ? QStringLiteral("进行中") : QStringLiteral("已完成"));
            QCOMPARE(t.dueText, QDate(2024, 1, 1).addDays(i).toString("yyyy-MM-dd"));
            QCOMPARE(t.modifiedText, QStringLiteral("2024-05-01 12:%1").arg(i % 60, 2, 10, QLatin1Char('0')));
            QCOMPARE(t.startText, QStringLiteral("2024-05-01")); // the same stored text, its day only
        }
    }

    void parentPassBuildsAForest_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("expected");
        QTest::newRow("top level by 0, missing or own id") << "1:0 2:99 3:3" << "1,2,3";
        QTest::newRow("child read before its parent") << "5:7 6:0 7:6" << "6(7(5))";
        // Task 1 is hung under 2 first. Hanging 2 under 1 would then close a loop, so 2 stays at
        // the top level, which gives "2(1)". The loop of three works the same way: 1 goes under 3,
        // 2 goes under 1, and 3 is the one left on top.
        QTest::newRow("two tasks naming each other") << "1:2 2:1" << "2(1)";
        QTest::newRow("a loop of three") << "1:3 2:1 3:2" << "3(1(2))";
        QTest::newRow("children keep the order read") << "9:0 4:9 2:9 3:9" << "9(4,2,3)";
        // The second row for 1 is ignored, so 1 stays on top and is not moved under 2. The row
        // that carries the root's own id is dropped, since no task may take the place of the root.
        QTest::newRow("a repeated id and the root's id among the rows")
            << "1:0 2:1 1:2 -2147483648:1 3:1 4:3 5:2" << "1(2(5),3(4))";
    }
    void parentPassBuildsAForest()
    {
        QFETCH(QString, rows);
        QFETCH(QString, expected);
        TaskForest f;
        f.build(tasksFrom(rows));
        QCOMPARE(shape(f), expected);
        // Every node is reachable exactly once from the top.
        QCOMPARE(f.treeOrder().size(), f.count());
    }

    // One forest loaded again and again (as the task view does) answers as
    // a forest that held nothing before: more tasks, then fewer with other
    // ids (negative, far beyond the rest, repeated), then more again; boxes
    // and the filter set on the old tasks leave nothing behind. The order
    // is the manual order column's.
    void reloadedForestMatchesAFreshOne()
    {
        // A fixed seed gives the same trees on each run, so a failure can be repeated.
        QRandomGenerator rng(19);
        auto rows = [&](int count, int firstId, int step) {
            QVector<TaskRow> out;
            for (int i = 0; i < count; ++i) {
                // About three tasks in four name a parent, drawn from the ids of the same load. A
                // task can therefore name itself or be part of a loop, which the forest has to
                // resolve. Positions run from -2 to 4, so many siblings tie and the order of ties
                // is tested too.
                const int parent = rng.bounded(4) ? firstId + int(rng.bounded(count)) * step : 0;
                TaskRow t = task(firstId + i * step, parent, int(rng.bounded(7)) - 2);
                t.progress = rng.bounded(3) == 0 ? 100 : 10;
                out << t;
            }
            return out;
        };
        QVector<QVector<TaskRow>> loads;
        loads << rows(700, 1, 1);
        // The ids run from 5 to 602 in steps of three, followed by the odd cases: a second row for
        // 5, a row with the root's id, negative ids and one far above the rest. The children of -4
        // have positions 5, 2 and 9, so they belong in the order -7, 2000000000, -8.
        loads << rows(200, 5, 3) + QVector<TaskRow>{task(-4, 5), task(5, 0), task(TaskForest::RootId), task(2000000000, -4, 5),
                                                  task(-9, 2000000000), task(-7, -4, 2), task(-8, -4, 9)};
        loads << rows(900, 1, 1);
        // Gathers the ids of all the loads so far. Asking for an id that an earlier load had and
        // the present one lacks shows whether anything of it was left behind.
        QSet<int> everyId;
        TaskForest reused, byPosition, readInto;
        for (const QVector<TaskRow>& load : std::as_const(loads)) {
            for (const TaskRow& t : load) everyId.insert(t.id);
            for (TaskForest* f : {&reused, &byPosition, &readInto}) {
                // Marks part of the boxes and hides the completed tasks of the previous load
                // before it is replaced. In the first round the forests are still empty and this
                // does nothing.
                f->forEachNode([&](int id, const TaskForest::Node&) {
                    if (id % 5 == 0) f->setCheck(id, Qt::PartiallyChecked, false);
                });
                f->applyFilter(-1, true, kNow.date());
            }
            // Three ways to the same tree: link and then sort by position, both in one call, and
            // filling the records the forest hands out. The reference below is a new forest sorted
            // with the general comparer on the order column.
            reused.build(load);
            reused.sortByPosition();
            byPosition.buildByPosition(load);
            // Read as the task view reads: into the records handed out.
            readInto.reloadByPosition([&](const TaskForest::RecordSource& next) {
                // next() returns a reference to the next record to fill; assigning to it replaces
                // the whole record. The true returned at the end tells the forest that the read
                // succeeded.
                for (const TaskRow& t : load) next() = t;
                return true;
            });
            TaskForest fresh;
            fresh.build(load);
            fresh.sort(TaskRowRules::Comparer(TaskRowRules::Order, Qt::AscendingOrder));
            compareForests(byPosition, fresh);
            if (QTest::currentTestFailed()) return;
            compareForests(readInto, fresh);
            if (QTest::currentTestFailed()) return;
            QCOMPARE(reused.count(), fresh.count());
            QCOMPARE(shape(reused), shape(fresh));
            QCOMPARE(reused.treeOrder().size(), reused.count());
            // Looks up ids that are gone as well as those present. Absent ones are skipped after
            // contains(), because task() and node() are dereferenced below.
            for (int id : std::as_const(everyId)) {
                QCOMPARE(reused.contains(id), fresh.contains(id));
                if (!fresh.contains(id)) continue;
                QCOMPARE(reused.parentOf(id), fresh.parentOf(id));
                QCOMPARE(reused.rowOf(id), fresh.rowOf(id));
                QCOMPARE(reused.task(id)->subject, fresh.task(id)->subject);
                QCOMPARE(reused.node(id)->check, fresh.node(id)->check);
                QCOMPARE(reused.node(id)->hidden, false);
            }
        }
        // The repeated id keeps its first row.
        TaskForest f;
        f.build(loads[1]);
        QCOMPARE(f.parentOf(5), f.contains(f.task(5)->parentId) ? f.task(5)->parentId : TaskForest::RootId);
    }

    // The task view reads each load into the records of the previous one:
    // whatever those held (texts, times, fields only other lists fill, boxes,
    // hidden rows), the forest equals one built from a fresh load, also
    // after tasks were removed, moved under other parents and added with
    // ids far beyond the rest. A failed read leaves no task behind.
    void loadIntoOldRecordsMatchesAFreshLoad()
    {
        QRandomGenerator rng(23);
        QVector<int> ids;
        // The remainders 3, 4, 5, 6, 7 and others give neighbouring tasks different mixes of
        // present and null columns. When a record is filled again, a column that is null now must
        // clear what the record held before.
        for (int i = 0; i < 300; ++i) {
            QVariantMap more{{"enddtime", QDate(2024, 1, 1).addDays(i % 40).toString("yyyy-MM-dd") + " 00:00:00"},
                             {"updatetime", QStringLiteral("2024-05-01 12:%1:07").arg(i % 60, 2, 10, QLatin1Char('0'))},
                             {"startdtime", i % 6 ? QVariant("2024-04-01 08:00:00") : QVariant()},
                             {"txxxmsg", i % 3 ? QStringLiteral("进行中") : QStringLiteral("已完成")},
                             {"gzhj", i % 4 ? QVariant(QStringLiteral("环境%1").arg(i % 3)) : QVariant()},
                             {"tasklevel", i % 5 - 1}, {"gzyxj", i % 8}, {"isalarm", i % 2}, {"existfile", i % 3 == 1},
                             {"activelevel", i % 4}, {"remarck", i % 7 ? QVariant() : QVariant("备注")}};
            // The same tasks that get progress 100 below get a completion time; for the others the
            // column is not given.
            if (i % 3 == 0) more.insert("Achievetime", QStringLiteral("2024-05-%1 08:30:00").arg(i % 28 + 1, 2, 10, QLatin1Char('0')));
            // The parent is drawn from the tasks already added, so the first load has no loops.
            // The updates at the end of each round can make some.
            const int parent = i > 0 && i % 4 ? ids[int(rng.bounded(i))] : 0;
            ids << add(QStringLiteral("任务%1").arg(i), parent, i % 5, i % 3 ? i % 90 : 100, more);
        }
        for (int i = 0; i < 300; i += 7) exec("insert into tasklinkplace (taskid, placename) values (?, '工作')", {ids[i]});
        for (int i = 0; i < 300; i += 11) exec("insert into useraction (linkid, flag, titlemsg) values (?, 1, 'x')", {ids[i]});

        TaskForest reused;
        auto readLoad = [](const TaskForest::RecordSource& next) { return TaskStore(Db()).loadTasksInto(next); };
        // The reference is read from the database at the moment of the call, so it follows the
        // changes made between rounds. The comparison can fail without ending the test, hence the
        // check after each call.
        auto compareWithFresh = [&] {
            TaskForest fresh;
            fresh.buildByPosition(TaskStore(Db()).loadTasks());
            compareForests(reused, fresh);
        };
        // The first round fills an empty forest, so the loop that spoils the records has nothing
        // to do there. From the second round on, the reload runs over records that are wrong in
        // each field.
        for (int round = 0; round < 3; ++round) {
            // Records that hold something else in every field, boxes and
            // hidden rows set.
            reused.forEachNode([&](int id, const TaskForest::Node&) {
                TaskRow& t = reused.node(id)->task;
                t.subject = QStringLiteral("一个很长的旧标题，比新的任何标题都长得多 %1").arg(id);
                // The three texts share one string buffer, as QString copies do until one is
                // changed. A load that wrote into that buffer without detaching would change the
                // other two along with it.
                t.dueText = t.startText = t.modifiedText = QStringLiteral("1999-01-01 00:00");
                t.importance = 3, t.progress = 55, t.delegateCount = 9, t.sixPointRank = 4, t.treeLevel = 7;
                t.hasAttachment = t.hasReminder = t.hasNotes = t.repeats = true;
                // A parent and position that no stored row has: the new tree must be linked and
                // sorted from what is read, not from what the record held.
                t.parentId = 12345, t.nodeIndex = 99;
                t.labels = t.environment = t.timeNeeded = t.energy = t.status = QStringLiteral("旧");
                t.typeName = QStringLiteral("类别"), t.delegateNames = QStringLiteral("某人");
                t.completionTime = QDateTime(QDate(1999, 1, 1), QTime(1, 2, 3));
                reused.setCheck(id, Qt::PartiallyChecked, false);
            });
            // Each record was just given progress 55, so mode 100 with the box set hides them all.
            // The reload must show them again.
            reused.applyFilter(100, true, kNow.date());
            reused.reloadByPosition(readLoad);
            compareWithFresh();
            if (QTest::currentTestFailed()) return;
            QCOMPARE(reused.count(), count("select count(*) from mytask"));
            // The account changes between loads.
            exec("delete from mytask where id % 9 = ?", {round});
            exec("update mytask set parentid = ? where id % 13 = ?", {ids[round * 50 + 7], round});
            exec("update mytask set rctitle = null, txxxmsg = null where id % 17 = ?", {round});
            exec("delete from tasklinkplace where taskid % 2 = ?", {round % 2});
            exec("insert into mytask (id, rctitle, parentid) values (?, '远', ?)", {5000000 + round, ids[round]});
            add(QStringLiteral("新%1").arg(round), 5000000 + round);
        }
        reused.reloadByPosition(readLoad);
        compareWithFresh();
        if (QTest::currentTestFailed()) return;

        // A read that fails halfway: nothing of it nor of the old forest stays.
        reused.reloadByPosition([](const TaskForest::RecordSource& next) {
            // Fifty records in a chain, each the parent of the next, are filled before the read
            // reports failure. The forest must drop them together with what it held before, and
            // the reload that follows must work as if nothing had happened.
            for (int i = 1; i <= 50; ++i) next() = task(i, i - 1);
            return false;
        });
        QCOMPARE(reused.count(), 0);
        QVERIFY(reused.childrenOf(TaskForest::RootId).isEmpty());
        for (int id : std::as_const(ids)) QVERIFY(!reused.contains(id));
        QVERIFY(!reused.contains(1));
        reused.reloadByPosition(readLoad);
        compareWithFresh();
    }

    // New tasks of a batch (an import) read by their ids alone and put into
    // the tree shown go where a reload of every task puts them: under the
    // parent they name, among its children by stored position, with the
    // labels and delegates a reload reads. The model tells its views each
    // run of new rows. New tasks that hang under one another, or that would
    // go to many places, are refused and the tree left as it was.
    void newTasksGoWhereAReloadPutsThem_data()
    {
        QTest::addColumn<QString>("rows"); // "parent:position" per new task; parent o<n>: the nth old task, n<n>: the nth new
        QTest::addColumn<bool>("placed");
        QTest::addColumn<int>("runs");
        QTest::newRow("an import: top level, no position") << "0:0 0:0 0:0 0:0" << true << 1;
        // The five tasks make four runs of new rows: the two with position 5 land side by side and
        // count once, while 40, -1 and 200 each have a place of their own, the last two at the
        // start and the end.
        QTest::newRow("top level among the old by position") << "0:5 0:5 0:40 0:-1 0:200" << true << 4;
        // The old task 3 has old task 7 as its child, with position 7, so positions 0 and 9 fall
        // on either side of it and make two runs. The one under old task 7 is the third. The task
        // with a missing parent and the one that names itself both go to the top level with
        // position 0 and form the fourth.
        QTest::newRow("under old tasks, and a missing or own parent") << "o3:0 o3:9 o7:2 99999:0 self:0" << true << 4;
        QTest::newRow("under another new task") << "0:0 n0:0" << false << 0;
        QTest::newRow("many places among the old") << "many" << false << 0;
    }
    void newTasksGoWhereAReloadPutsThem()
    {
        QFETCH(QString, rows);
        QFETCH(bool, placed);
        QFETCH(int, runs);
        QVector<int> old;
        // Tasks whose number does not divide by three hang under the task of half their number,
        // which already exists by then. The others are top level. Positions start again after 50,
        // so several siblings share one.
        for (int i = 0; i < 120; ++i) old << add(QStringLiteral("旧%1").arg(i), i % 3 && i ? old[i / 2] : 0, i % 50);
        TaskTreeModel model;
        // Watches the model's signals and indexes from here on and fails the test when they do not
        // fit together, for example when rows are announced at the wrong place.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.reloadTasks([](const TaskForest::RecordSource& next) { return TaskStore(Db()).loadTasksInto(next); });
        const QString before = shape(model.forest());

        QStringList newRows = rows.split(' ');
        // The word stays in the list and is skipped in the loop below. Fifty top-level tasks with
        // positions 0 to 49 are added in its place, spread among the old ones.
        if (rows == QLatin1String("many"))
            for (int i = 0; i < 50; ++i) newRows << QStringLiteral("0:%1").arg(i);
        QVector<int> fresh;
        for (const QString& row : std::as_const(newRows)) {
            if (row == QLatin1String("many")) continue;
            const QString p = row.section(':', 0, 0);
            const int position = row.section(':', 1).toInt();
            // "o3" is looked up in old and "n0" in the new tasks added so far, so an n parent must
            // come earlier in the row. "self" turns into 0 here and is given its own id after the
            // insert, when that id is known.
            const int parent = p.startsWith('o') ? old[p.mid(1).toInt()] : p.startsWith('n') ? fresh[p.mid(1).toInt()] : p.toInt();
            const int id = add(QStringLiteral("新%1").arg(fresh.size()), parent, position);
            if (p == QLatin1String("self")) exec("update mytask set parentid=id where id=?", {id});
            fresh << id;
        }
        // The first new task gets a label and the last one a delegate, so both ends of the id
        // range have something to find in the other tables.
        exec("insert into tasklinkplace (taskid, placename) values (?, '家里')", {fresh.first()});
        exec("insert into useraction (linkid, flag, titlemsg) values (?, 1, 'x')", {fresh.last()});

        QVector<TaskRow> read;
        // The load is limited to the ids from the first to the last new task. This works because
        // nothing else was added between them.
        TaskLoad load(Db(), fresh.first(), fresh.last());
        // The limit is far above the number of tasks, so one step is expected to finish the load.
        // The written return type matters: without it the lambda would return a copy, and the
        // vector would keep empty records. Each reference holds just until the vector grows for
        // the next record.
        QVERIFY(load.step(1000000, [&read]() -> TaskRow& { return read.emplace_back(); }));
        QVERIFY(!load.failed());
        QCOMPARE(read.size(), fresh.size());
        // The spies are made after the first load, so they count what addTasks() emits and nothing
        // before it.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QCOMPARE(model.addTasks(read), placed);
        QCOMPARE(reset.count(), 0);
        // A refusal must be silent: no row was announced and the tree has the shape it had. The
        // caller can then fall back on a full reload.
        if (!placed) {
            QCOMPARE(inserted.count(), 0);
            QCOMPARE(shape(model.forest()), before);
            return;
        }
        // One rowsInserted for each run of neighbouring new rows under one parent, which is not
        // the number of tasks: the import row adds four tasks with one signal.
        QCOMPARE(inserted.count(), runs);
        TaskForest reloaded;
        reloaded.buildByPosition(TaskStore(Db()).loadTasks());
        compareForests(model.forest(), reloaded);
        QCOMPARE(model.forest().task(fresh.first())->labels, QStringLiteral("家里 "));
        QCOMPARE(model.forest().task(fresh.last())->delegateCount, 1);
        // Asks for the index of each new task and back again, to show that the model's row and the
        // forest's row agree after siblings were pushed down.
        for (int id : std::as_const(fresh)) {
            const QModelIndex i = model.indexOf(id);
            QCOMPARE(TaskTreeModel::idOf(i), id);
            QCOMPARE(i.row(), model.forest().rowOf(id));
        }
    }

    // A record read again keeps a text it already holds, but only the very
    // text the stored bytes make: the old record holds what a careless
    // reading of the bytes would give, and after the load holds exactly
    // what a fresh load gives.
    void loadIntoOldRecordsReadsTextsOfEveryShape_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("old");
        // Builds a text from raw UTF-16 units, among them lone surrogates that cannot be written
        // as ordinary characters. The constructor copies the units, so nothing refers to the list
        // once the call is over.
        auto units = [](std::initializer_list<char16_t> u) { return QString(reinterpret_cast<const QChar*>(u.begin()), qsizetype(u.size())); };
        QTest::newRow("same text") << QByteArray("任务 1") << QStringLiteral("任务 1");
        QTest::newRow("last character differs") << QByteArray("任务 1") << QStringLiteral("任务 2");
        QTest::newRow("old text longer") << QByteArray("abc") << QStringLiteral("abcd");
        QTest::newRow("old text shorter") << QByteArray("abcd") << QStringLiteral("abc");
        // The stored text is 6 bytes but 2 UTF-16 units, and the old text has 3 units. Comparing
        // the old length with the number of bytes is therefore not enough to rule it out.
        QTest::newRow("old text longer, fewer units than bytes") << QByteArray("任务") << QStringLiteral("任务x");
        // C3 announces a two-byte character, but the A (41) after it is no continuation byte.
        // Joining their low bits regardless gives C1, the old text here. The literal is split
        // because a hex escape would swallow the A as one more digit.
        QTest::newRow("lead byte without continuation") << QByteArray("\xC3" "A") << units({0xC1});
        QTest::newRow("four-byte character") << QByteArray("\xF0\x9F\x98\x80") << units({0xD83D, 0xDE00});
        QTest::newRow("four-byte, other low half") << QByteArray("\xF0\x9F\x98\x80") << units({0xD83D, 0xDE01});
        // The slash is 2F and takes one byte. C0 AF spells the same value in two, which UTF-8
        // forbids, so the result must not be a slash. The next two rows do the same with three and
        // four bytes.
        QTest::newRow("overlong two bytes") << QByteArray("\xC0\xAF") << QStringLiteral("/");
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << QStringLiteral("/");
        QTest::newRow("overlong four bytes") << QByteArray("\xF0\x80\x80\xAF") << QStringLiteral("/");
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << units({0xD800});
        // These bytes spell 110000, one above the last code point. Splitting it into a surrogate
        // pair without a range check gives DC00 DC00, the old text of this row.
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << units({0xDC00, 0xDC00});
        // Here the old text lacks the mark, in the next row it has it. One of the two differs from
        // what a fresh load gives, whichever way the mark is treated, so wrongly keeping the old
        // text shows up.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF" "a") << QStringLiteral("a");
        QTest::newRow("byte order mark kept") << QByteArray("\xEF\xBB\xBF" "a") << units({0xFEFF, 'a'});
        QTest::newRow("cut at the end") << QByteArray("ab\xE4\xBD") << QStringLiteral("ab");
        QTest::newRow("stray continuation byte") << QByteArray("a\x80") << QStringLiteral("a");
        QTest::newRow("byte FF") << QByteArray("\xFF") << units({0xFF});
        QTest::newRow("noncharacter") << QByteArray("\xEF\xBF\xBF") << units({0xFFFF});
        // The length is given because the constructor would otherwise stop at the NUL and store
        // just the a.
        QTest::newRow("NUL inside") << QByteArray("a\0b", 3) << units({'a', 0, 'b'});
        QTest::newRow("empty, old empty") << QByteArray("") << QStringLiteral("");
        QTest::newRow("empty, old null") << QByteArray("") << QString();
        QTest::newRow("text, old null") << QByteArray("x") << QString();
    }
    void loadIntoOldRecordsReadsTextsOfEveryShape()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, old);
        const int id = add("x");
        // A byte array is bound as a blob, and the cast stores the same bytes as text without
        // checking that they are valid UTF-8. The typeof test below confirms the column type,
        // since a blob might be read another way.
        QVERIFY(exec("update mytask set rctitle = cast(? as text), txxxmsg = cast(? as text) where id = ?", {bytes, bytes, id}));
        QCOMPARE(value("select typeof(rctitle) from mytask").toString(), QStringLiteral("text"));
        // value(0) gives a default record when nothing was loaded, so the comparison of ids below
        // fails cleanly instead of reading past the end.
        const TaskRow fresh = TaskStore(Db()).loadTasks().value(0);
        QCOMPARE(fresh.id, id);
        TaskForest f;
        auto readLoad = [](const TaskForest::RecordSource& next) { return TaskStore(Db()).loadTasksInto(next); };
        f.reloadByPosition(readLoad);
        // Just the subject and the status are replaced; both are stored from the same bytes. The
        // second reload then has to decide for each whether the old text may stay.
        f.node(id)->task.subject = old;
        f.node(id)->task.status = old;
        f.reloadByPosition(readLoad);
        const TaskRow& t = *f.task(id);
        QCOMPARE(t.subject, fresh.subject);
        QCOMPARE(t.subject.isNull(), fresh.subject.isNull());
        QCOMPARE(t.status, fresh.status);
        QCOMPARE(t.status.isNull(), fresh.status.isNull());
    }

    // Ids far apart, negative or beyond the rest, are found through adds
    // and removals, also once the forest has grown around them.
    void tasksAreFoundWhateverTheirIds()
    {
        TaskForest f;
        f.add(task(70000), TaskForest::RootId);
        f.add(task(-3), TaskForest::RootId);
        // Odd ids go to the top level and even ones under 70000. With 70000, -3, 69000 and 71000
        // that makes 404 tasks, and 200 even ones plus 71000 make the 201 children expected below.
        for (int id = 1; id <= 400; ++id) f.add(task(id), id % 2 ? TaskForest::RootId : 70000);
        f.add(task(69000), -3);
        f.add(task(71000), 70000);
        QCOMPARE(f.count(), 404);
        for (int id : {70000, -3, 1, 2, 400, 69000, 71000}) {
            QVERIFY2(f.contains(id), qPrintable(QString::number(id)));
            QCOMPARE(f.task(id)->id, id);
        }
        // Tries the neighbours of ids that exist, and the root's own id, which is not a task and
        // must not be found.
        for (int id : {0, 401, 68999, 70001, 2000000000, -4, TaskForest::RootId}) QVERIFY(!f.contains(id));
        QCOMPARE(f.childrenOf(70000).size(), 201);
        QCOMPARE(f.parentOf(69000), -3);
        f.removeSubtree(70000);
        // Task 70000 and its 201 children are gone, 202 in all. Adding 70000 and 2 again further
        // down brings the count back up to 404 - 200.
        QCOMPARE(f.count(), 404 - 202);
        for (int id : {70000, 2, 400, 71000}) QVERIFY(!f.contains(id));
        for (int id : {-3, 1, 399, 69000}) QVERIFY(f.contains(id));
        f.add(task(70000), TaskForest::RootId);
        f.add(task(2), 70000);
        QCOMPARE(f.parentOf(2), 70000);
        QCOMPARE(f.count(), 404 - 200);
        // The tasks -3 and 70000 have one child each by now, and a single child puts no comma in
        // its brackets. The commas left are those between top-level tasks, one fewer than there
        // are such tasks.
        QCOMPARE(shape(f).count(','), f.childrenOf(TaskForest::RootId).size() - 1);
    }

    void deleteRemovesTheTaskSubtasksAndTheirRows()
    {
        const int parent = add("父");
        const int child = add("子", parent);
        const int grandchild = add("孙", child);
        const int other = add("别的");
        Account().attachDir = TestHome::path() + "attach/";
        // QFile does not create missing directories, so the folder must exist before the copy is
        // opened for writing.
        QDir().mkpath(Account().attachDir);
        QFile copy(Account().attachDir + "old.doc");
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.close();
        // Each task gets a matching pair: links with flag 1 and 5, documents with type 1 and 2.
        // Deleting a task must take the first of each pair and leave the second, which shares the
        // id but belongs to something else.
        for (int id : {parent, child, grandchild, other}) {
            exec("insert into tasklinkplace (taskid, placename) values (?, 'x')", {id});
            exec("insert into useraction (linkid, flag) values (?, 1)", {id});
            exec("insert into useraction (linkid, flag) values (?, 5)", {id});
            exec("insert into doc (dbid, dbtype, filename, filesize) values (?, 1, 'a.txt', '-1')", {id});
            exec("insert into doc (dbid, dbtype, filename, filesize) values (?, 2, 'b.txt', '-1')", {id});
            exec("insert into rwtable (groupid, rwjindw) values (?, 0)", {id});
        }
        // The stored name is a full Windows path into another folder, while the copy lies in
        // attachDir under the last part of that name. The copy must be found by that part and
        // removed, even though it hangs two levels below the deleted task.
        exec("insert into doc (dbid, dbtype, filename, filesize) values (?, 1, 'C:\\old\\old.doc', '0')", {grandchild});

        QVERIFY(TaskStore(Db()).deleteTaskWithSubtasks(parent));
        for (int id : {parent, child, grandchild}) {
            QCOMPARE(count("select count(*) from mytask where id=?", {id}), 0);
            QCOMPARE(count("select count(*) from tasklinkplace where taskid=?", {id}), 0);
            QCOMPARE(count("select count(*) from useraction where linkid=? and flag=1", {id}), 0);
            QCOMPARE(count("select count(*) from useraction where linkid=? and flag=5", {id}), 1);
            QCOMPARE(count("select count(*) from doc where dbid=? and dbtype=1", {id}), 0);
            QCOMPARE(count("select count(*) from doc where dbid=? and dbtype=2", {id}), 1);
            QCOMPARE(count("select count(*) from rwtable where groupid=?", {id}), 0);
        }
        // The task next to the deleted tree keeps its rows in all the tables, so the deletes are
        // bound to the ids and do not empty a table.
        QCOMPARE(count("select count(*) from mytask where id=?", {other}), 1);
        QCOMPARE(count("select count(*) from tasklinkplace where taskid=?", {other}), 1);
        QCOMPARE(count("select count(*) from useraction where linkid=? and flag=1", {other}), 1);
        QCOMPARE(count("select count(*) from doc where dbid=? and dbtype=1", {other}), 1);
        QCOMPARE(count("select count(*) from rwtable where groupid=?", {other}), 1);
        QVERIFY(!QFile::exists(Account().attachDir + "old.doc"));
    }

    void storedParentLoopIsDeletedOnce()
    {
        const int a = add("a");
        const int b = add("b", a);
        // The loop has to be closed by an update, since the id of b is not known when a is added.
        exec("update mytask set parentid=? where id=?", {b, a});
        const QVector<int> sub = TaskStore(Db()).storedSubtaskIds(a);
        // Walking down from a finds b, and from b leads back to a. The start must not be listed
        // again, or the walk would not end and a would be deleted twice.
        QCOMPARE(sub, QVector<int>{b});
        QVERIFY(TaskStore(Db()).deleteTaskWithSubtasks(a));
        QCOMPARE(count("select count(*) from mytask"), 0);
    }

    void deleteIsAllOrNothing()
    {
        const int a = add("a");
        const int b = add("b", a);
        exec("insert into tasklinkplace (taskid, placename) values (?, 'x')", {a});
        // The last statement of each task fails: nothing may be deleted.
        QVERIFY(exec("drop table rwtable"));
        QVERIFY(!TaskStore(Db()).deleteTasks({a, b}));
        QCOMPARE(count("select count(*) from mytask"), 2);
        // The label row is back too, so the deletes that had already succeeded were rolled back
        // with the failing one.
        QCOMPARE(count("select count(*) from tasklinkplace"), 1);
    }

    void completeAndReopen()
    {
        const int id = add("任务", 0, 0, 25, {{"txxxmsg", "进行中"}});
        exec("insert into rwtable (groupid, rwjindw) values (?, 0)", {id});
        exec("insert into rwtable (groupid, rwjindw) values (?, 20)", {id});
        const int other = add("其他");
        exec("insert into rwtable (groupid, rwjindw) values (?, 0)", {other});

        // Completing sets the progress, the status, both times and the task's own reminder rows in
        // one call, with the moment taken from the fixed clock. The row of the other task must
        // keep its value.
        QVERIFY(TaskStore(Db()).completeTask(id));
        QCOMPARE(field(id, "progress").toInt(), 100);
        QCOMPARE(field(id, "txxxmsg").toString(), QStringLiteral("已完成"));
        QCOMPARE(field(id, "Achievetime").toString(), QStringLiteral("2024-05-20 10:30:15"));
        QCOMPARE(field(id, "updatetime").toString(), QStringLiteral("2024-05-20 10:30:15"));
        QCOMPARE(count("select count(*) from rwtable where groupid=? and rwjindw=100", {id}), 2);
        QCOMPARE(count("select count(*) from rwtable where groupid=? and rwjindw=100", {other}), 0);

        clock_->advance(60);
        QVERIFY(TaskStore(Db()).reopenTask(id));
        // Reopening gives 50 whatever the progress was before; the 25 the task started with is not
        // restored. The completion time becomes null, not an empty text.
        QCOMPARE(field(id, "progress").toInt(), 50);
        QCOMPARE(field(id, "txxxmsg").toString(), QStringLiteral("进行中"));
        QVERIFY(field(id, "Achievetime").isNull());
        QCOMPARE(field(id, "updatetime").toString(), QStringLiteral("2024-05-20 10:31:15"));
        // Reminder occurrences stay done.
        QCOMPARE(count("select count(*) from rwtable where groupid=? and rwjindw=100", {id}), 2);
    }

    void sixPointRanks_data()
    {
        QTest::addColumn<QList<int>>("ranks");      // ranks of the existing tasks
        QTest::addColumn<int>("given");
        QTest::addColumn<QList<int>>("expected");   // their ranks afterwards
        QTest::newRow("shift up to the first gap") << QList<int>{1, 2, 3} << 1 << QList<int>{2, 3, 4};
        // Rank 3 is free, so giving 1 moves 1 to 2 and 2 to 3 and stops there. Tasks 4 and 5 keep
        // their ranks because nothing pushes into them.
        QTest::newRow("gap stops the shift") << QList<int>{1, 2, 4, 5} << 1 << QList<int>{2, 3, 4, 5};
        QTest::newRow("all taken: old 6 loses its rank") << QList<int>{1, 2, 3, 4, 5, 6} << 1
                                                        << QList<int>{2, 3, 4, 5, 6, -1};
        // The search for a gap starts at the given rank: 3 moves to 4, while 1 and 2 lie before it
        // and stay.
        QTest::newRow("ranks before the given one stay") << QList<int>{1, 2, 3} << 3 << QList<int>{1, 2, 4};
        QTest::newRow("free rank taken directly") << QList<int>{1, 3} << 2 << QList<int>{1, 3};
        // There is nothing above 6, so the old holder goes straight to -1, which means no rank.
        // The other task has -1 already and must not be shifted to 0.
        QTest::newRow("unranked stay unranked") << QList<int>{-1, 6} << 6 << QList<int>{-1, -1};
    }
    void sixPointRanks()
    {
        QFETCH(QList<int>, ranks);
        QFETCH(int, given);
        QFETCH(QList<int>, expected);
        QList<int> ids;
        for (int r : ranks) ids << add("r", 0, 0, r == 1 ? 100 : 0, {{"gzyxj", r}}); // rank 1 completed: still blocks
        const int newcomer = add("new", 0, 0, 0, {{"gzyxj", -1}});
        const std::optional<int> freeRank = TaskStore(Db()).setSixPointRank(newcomer, given);
        // The returned value is the rank where the shift ended, which shiftedRank() needs below to
        // give records in memory the ranks just stored. An empty result means that nothing was
        // written, as the second call with the same rank shows.
        QVERIFY(freeRank);
        QCOMPARE(field(newcomer, "gzyxj").toInt(), given);
        for (int i = 0; i < ids.size(); ++i) {
            QCOMPARE(field(ids[i], "gzyxj").toInt(), expected[i]);
            // The in-memory rule gives the same ranks.
            QCOMPARE(TaskStore::shiftedRank(ranks[i], given, *freeRank), expected[i]);
        }
        // Giving the same rank again changes nothing.
        QVERIFY(!TaskStore(Db()).setSixPointRank(newcomer, given));
        QVERIFY(TaskStore(Db()).clearSixPointRank(newcomer));
        QCOMPARE(field(newcomer, "gzyxj").toInt(), -1);
    }

    void internalLinkText()
    {
        // The text opens with a line break and ends with a single space after the last one. The
        // tasks share this frame, as the next check shows, and an empty list gives no text at all,
        // not an empty frame.
        QCOMPARE(TaskStore::internalLinkText({{12, "A"}}), QStringLiteral("\r\n{任务}A \\\\Quillmarch:Task_12\r\n "));
        QCOMPARE(TaskStore::internalLinkText({{1, "x"}, {2, "y"}}),
                 QStringLiteral("\r\n{任务}x \\\\Quillmarch:Task_1\r\n{任务}y \\\\Quillmarch:Task_2\r\n "));
        QVERIFY(TaskStore::internalLinkText({}).isEmpty());
    }

    void completedFilter_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("box");
        QTest::addColumn<int>("progress");
        // Counted back from the date of kNow. -1 leaves the completion time invalid, which is a
        // case of its own for the modes that count days.
        QTest::addColumn<int>("daysAgo");   // completion day; -1 none
        QTest::addColumn<bool>("shown");
        QTest::newRow("0 box: completed shown") << 0 << true << 100 << 3 << true;
        QTest::newRow("0 no box: completed hidden") << 0 << false << 100 << 3 << false;
        QTest::newRow("0 no box: open shown") << 0 << false << 40 << -1 << true;
        // What the box means depends on the mode: with 0 it lets completed tasks show, with -1 it
        // hides them, and with 100 it hides the open ones.
        QTest::newRow("-1 box: completed hidden") << -1 << true << 100 << 0 << false;
        QTest::newRow("-1 no box: all shown") << -1 << false << 100 << 0 << true;
        QTest::newRow("100 box: open hidden") << 100 << true << 40 << -1 << false;
        QTest::newRow("100 box: completed shown") << 100 << true << 100 << 40 << true;
        QTest::newRow("100 no box: open shown") << 100 << false << 40 << -1 << true;
        // Today counts as the first day, so a window of 7 reaches back to 6 days ago: from
        // 2024-05-20, the 14th is shown and the 13th is not.
        QTest::newRow("7: 7 days ago hidden") << 7 << true << 100 << 7 << false;
        QTest::newRow("7: 6 days ago shown") << 7 << true << 100 << 6 << true;
        QTest::newRow("1: today shown") << 1 << true << 100 << 0 << true;
        QTest::newRow("1: yesterday hidden") << 1 << true << 100 << 1 << false;
        QTest::newRow("30: no completion time hidden") << 30 << true << 100 << -1 << false;
        // The day window concerns completed tasks; an open one is shown although it has no
        // completion time, while the completed one above without a time is hidden.
        QTest::newRow("30: open shown") << 30 << true << 0 << -1 << true;
    }
    void completedFilter()
    {
        QFETCH(int, mode);
        QFETCH(bool, box);
        QFETCH(int, progress);
        QFETCH(int, daysAgo);
        QFETCH(bool, shown);
        TaskRow t = task(1);
        t.progress = progress;
        // 23:59 is later in the day than kNow, so a window counted in hours would give other
        // results: seven days ago at 23:59 is less than 7 times 24 hours before 10:30 today. Whole
        // days are what counts.
        if (daysAgo >= 0) t.completionTime = QDateTime(kNow.date().addDays(-daysAgo), QTime(23, 59));
        QCOMPARE(TaskForest::passesFilter(t, mode, box, kNow.date()), shown);
    }

    void checkBoxesTrackSubtasks()
    {
        TaskForest f;
        f.build(tasksFrom("1:0 2:1 3:1 4:3"));
        // Checking the parent checks every subtask.
        auto changes = f.setCheck(1, Qt::Checked, true);
        // The box that was clicked comes first and is marked direct; the other three changes
        // follow from it.
        QCOMPARE(changes.size(), 4);
        QVERIFY(changes[0].direct && changes[0].id == 1);
        for (int id : {2, 3, 4}) QCOMPARE(f.node(id)->check, Qt::Checked);
        // Unchecking a grandchild turns its parent and the top mixed.
        changes = f.setCheck(4, Qt::Unchecked, true);
        // 4 is the only subtask of 3, so 3 becomes unchecked with it. Task 1 still has the checked
        // 2 beside the unchecked 3 and turns mixed. The three changes are those of 4, 3 and 1.
        QCOMPARE(f.node(3)->check, Qt::Unchecked);
        QCOMPARE(f.node(1)->check, Qt::PartiallyChecked);
        QCOMPARE(changes.size(), 3);
        // Without tracking only the box itself changes.
        changes = f.setCheck(2, Qt::Unchecked, false);
        QCOMPARE(changes.size(), 1);
        // Both subtasks of 1 are unchecked by now, yet its box stays mixed, because without
        // tracking the parent is not worked out again.
        QCOMPARE(f.node(1)->check, Qt::PartiallyChecked);
        // Setting a box to the state it has changes nothing.
        QVERIFY(f.setCheck(2, Qt::Unchecked, true).isEmpty());
    }

    void movesMakeNothingWithoutAPlace()
    {
        TaskForest f;
        f.build(tasksFrom("1:0 2:1 3:1 4:0"));
        // A move without a place returns an empty result and must leave the tree alone, which the
        // shape at the end confirms for all seven attempts. A drop onto or beside its own subtask
        // would cut the task off from the top.
        QVERIFY(!f.moveUp(2));      // first child
        QVERIFY(!f.moveDown(3));    // last child
        QVERIFY(!f.moveOut(1));     // top level
        QVERIFY(!f.moveIn(2));      // first child
        QVERIFY(!f.drop(1, 3, TaskForest::DropPosition::On));    // onto its own subtask
        QVERIFY(!f.drop(1, 2, TaskForest::DropPosition::Above)); // beside its own subtask
        QVERIFY(!f.drop(1, 1, TaskForest::DropPosition::On));
        QCOMPARE(shape(f), QStringLiteral("1(2,3),4"));
    }

    void movesSkipHiddenSiblingsAndReportWrites()
    {
        TaskForest f;
        QVector<TaskRow> rows = tasksFrom("1:0 2:0 3:0 4:0");
        for (int i = 0; i < rows.size(); ++i) rows[i].nodeIndex = i;
        rows[1].progress = 100;
        f.build(rows);
        // Task 2 is the completed one, so mode -1 with the box set hides it. It stays among its
        // siblings in the forest and still takes part in the numbering.
        f.applyFilter(-1, true, kNow.date()); // hides 2
        // 上移 of 3 jumps over the hidden 2.
        auto r = f.moveUp(3);
        QVERIFY(r);
        QCOMPARE(shape(f), QStringLiteral("3,1,2,4"));
        // 3 stores index 0, parent 0, level 0; 1 and 2 are renumbered.
        QCOMPARE(r->writes[0].id, 3);
        QCOMPARE(*r->writes[0].nodeIndex, 0);
        QCOMPARE(*r->writes[0].parentId, 0);
        QCOMPARE(*r->writes[0].nodeLevel, 0);
        // Tasks 3, 1 and 2 now have positions 0, 1 and 2. Task 4 keeps position 3 as before, so no
        // write is reported for it.
        QCOMPARE(r->writes.size(), 3);
        QCOMPARE(f.task(1)->nodeIndex, 1);
        QCOMPARE(f.task(2)->nodeIndex, 2);

        // 移入 of 4 skips the hidden 2 and goes under 1 as its last child.
        r = f.moveIn(4);
        QVERIFY(r);
        QCOMPARE(shape(f), QStringLiteral("3,1(4),2"));
        QCOMPARE(*r->writes[0].parentId, 1);
        QCOMPARE(*r->writes[0].nodeLevel, 1);
        // Reports the new parent, so the view can open it and the moved task does not vanish from
        // sight.
        QCOMPARE(r->expandId, 1);
        QCOMPARE(f.task(4)->parentId, 1);
    }

    void moveOutLowersTheSubtreeLevels()
    {
        TaskForest f;
        // Gives the tree 1(2(3(4)),5). Moving 2 out places it right after 1, its former parent,
        // and takes 3 and 4 along.
        f.build(tasksFrom("1:0 2:1 3:2 4:3 5:1"));
        auto r = f.moveOut(2);
        QVERIFY(r);
        QCOMPARE(shape(f), QStringLiteral("1(5),2(3(4))"));
        QHash<int, int> levels;
        // nodeLevel is optional: a write that just renumbers a sibling need not carry a level, so
        // it is tested before it is read.
        for (const TaskPositionWrite& w : r->writes)
            if (w.nodeLevel) levels[w.id] = *w.nodeLevel;
        QCOMPARE(levels.value(2), 0);
        QCOMPARE(levels.value(3), 1);
        QCOMPARE(levels.value(4), 2);
    }

    void dropPlacesTheTask_data()
    {
        QTest::addColumn<int>("target");
        // The position travels as an int, so the enum does not have to be known to Qt's meta-type
        // system for the data table.
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("expected");
        QTest::newRow("on: first child") << 3 << int(TaskForest::DropPosition::On) << "2,3(1,4)";
        // Dropping above 4, the first child of 3, gives the same tree as dropping on 3, since a
        // task dropped on another becomes its first child.
        QTest::newRow("above") << 4 << int(TaskForest::DropPosition::Above) << "2,3(1,4)";
        QTest::newRow("below a later sibling") << 3 << int(TaskForest::DropPosition::Below) << "2,3(4),1";
        QTest::newRow("above a later sibling") << 3 << int(TaskForest::DropPosition::Above) << "2,1,3(4)";
    }
    void dropPlacesTheTask()
    {
        QFETCH(int, target);
        QFETCH(int, position);
        QFETCH(QString, expected);
        TaskForest f;
        f.build(tasksFrom("1:0 2:0 3:0 4:3"));
        QVERIFY(f.drop(1, target, TaskForest::DropPosition(position)));
        QCOMPARE(shape(f), expected);
        // The dropped task and its siblings keep their places in memory.
        for (int id : f.childrenOf(f.parentOf(1))) QCOMPARE(f.task(id)->nodeIndex, f.rowOf(id));
        // The forest calls the top level RootId, but a record stores it as 0. The record must hold
        // the stored form, or saving it would write the root's id.
        QCOMPARE(f.task(1)->parentId, f.parentOf(1) == TaskForest::RootId ? 0 : f.parentOf(1));
    }

    void savePositionsWritesOnlyWhatIsSet()
    {
        const int a = add("a", 0, 5);
        QVERIFY(exec("update mytask set nodelevel=3 where id=?", {a}));
        // The members after the id are position, parent and level. An unset one must leave its
        // column as it is: the first call keeps level 3, and the second keeps the position 2
        // written by the first.
        QVERIFY(TaskStore(Db()).savePositions({{a, 2, std::nullopt, std::nullopt}}));
        QCOMPARE(field(a, "nodeindex").toInt(), 2);
        QCOMPARE(field(a, "nodelevel").toInt(), 3);
        QVERIFY(TaskStore(Db()).savePositions({{a, std::nullopt, 9, 1}}));
        QCOMPARE(field(a, "nodeindex").toInt(), 2);
        QCOMPARE(field(a, "parentid").toInt(), 9);
        QCOMPARE(field(a, "nodelevel").toInt(), 1);
    }

    void rowTexts_data()
    {
        QTest::addColumn<int>("progress");
        QTest::addColumn<QString>("text");
        // The shown number is held between 0 and 100, while the record itself may contain values
        // outside that range.
        QTest::newRow("150") << 150 << "100%";
        QTest::newRow("-5") << -5 << "0%";
        QTest::newRow("42") << 42 << "42%";
    }
    void rowTexts()
    {
        QFETCH(int, progress);
        QFETCH(QString, text);
        TaskRow t = task(1);
        t.progress = progress;
        QCOMPARE(TaskRowRules::cellText(t, TaskRowRules::Progress), text);
    }

    void dueWordsAndColours()
    {
        const QDate today = kNow.date();
        // Words exist for two days either way around today, from 05-18 to 05-22. The 17th is three
        // days back and is shown as a plain date.
        QCOMPARE(TaskRowRules::dueWord("2024-05-20", today), QStringLiteral("今天"));
        QCOMPARE(TaskRowRules::dueWord("2024-05-21", today), QStringLiteral("明天"));
        QCOMPARE(TaskRowRules::dueWord("2024-05-22", today), QStringLiteral("后天"));
        QCOMPARE(TaskRowRules::dueWord("2024-05-19", today), QStringLiteral("昨天"));
        QCOMPARE(TaskRowRules::dueWord("2024-05-18", today), QStringLiteral("前天"));
        QCOMPARE(TaskRowRules::dueWord("2024-05-17", today), QStringLiteral("2024-05-17"));
        QCOMPARE(TaskRowRules::dueColor("2024-05-20", today), QColor(Qt::blue));
        QCOMPARE(TaskRowRules::dueColor("2024-05-17", today), QColor(Qt::red));
        QCOMPARE(TaskRowRules::dueColor("2024-05-23", today), QColor(Qt::black));
        TaskRow t = task(1);
        QVERIFY(TaskRowRules::cellText(t, TaskRowRules::Notes).isEmpty());
        t.hasNotes = true;
        QCOMPARE(TaskRowRules::cellText(t, TaskRowRules::Notes), QStringLiteral("[备注]"));
        QCOMPARE(TaskRowRules::iconIndex(t, TaskRowRules::Notes), 7);
    }

    void sortOrder_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("expected");
        // Rows: 1 due 05-03 imp 1 rank 2, 2 no due imp -1 rank -1, 3 due 05-01 imp 3 rank 1, 4 due 05-03 imp 0 rank 6
        QTest::newRow("due ascending") << int(TaskRowRules::Due) << int(Qt::AscendingOrder) << "3,1,4,2";
        QTest::newRow("due descending") << int(TaskRowRules::Due) << int(Qt::DescendingOrder) << "1,4,3,2";
        // Ascending puts the larger number first here: 3, 1, 0. Descending gives 0, 1, 3, and the
        // task with -1 is last in both.
        QTest::newRow("importance ascending") << int(TaskRowRules::Importance) << int(Qt::AscendingOrder) << "3,1,4,2";
        QTest::newRow("importance descending") << int(TaskRowRules::Importance) << int(Qt::DescendingOrder) << "4,1,3,2";
        // Descending starts with rank 1 and ends with 6, followed by the task without a rank.
        QTest::newRow("six-point descending") << int(TaskRowRules::SixPoint) << int(Qt::DescendingOrder) << "3,1,4,2";
        QTest::newRow("subject pinyin") << int(TaskRowRules::Subject) << int(Qt::AscendingOrder) << "4,2,1,3";
    }
    void sortOrder()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QString, expected);
        QVector<TaskRow> rows;
        const char* due[] = {"2024-05-03", "", "2024-05-01", "2024-05-03"};
        const int imp[] = {1, -1, 3, 0};
        const int rank[] = {2, -1, 1, 6};
        const char* subject[] = {"张", "阿", "周", "b"};
        for (int i = 0; i < 4; ++i) {
            TaskRow t = task(i + 1);
            t.dueText = QString::fromLatin1(due[i]);
            t.importance = imp[i];
            t.sixPointRank = rank[i];
            t.subject = QString::fromUtf8(subject[i]);
            rows << t;
        }
        // "b" sorts before the Chinese subjects; 阿 (a) before 张 (z) before 周 (z-h-o).
        TaskRowRules::Comparer cmp(column, Qt::SortOrder(order));
        std::stable_sort(rows.begin(), rows.end(), cmp);
        QStringList ids;
        for (const TaskRow& t : rows) ids << QString::number(t.id);
        QCOMPARE(ids.join(','), expected);
        // A true three-way order: ties by id, and each pair answers consistently.
        for (const TaskRow& a : rows)
            for (const TaskRow& b : rows) QCOMPARE(cmp.compare(a, b), -cmp.compare(b, a));
    }

    // Sorting many rows by subject keeps every key alive while the cache of
    // keys grows (the sanitizer build reads freed memory otherwise), and
    // group header rows, which all carry id -1, sort by their own captions.
    void subjectSortOfManyRowsAndGroupRows()
    {
        QVector<TaskRow> rows;
        for (int i = 0; i < 300; ++i) {
            TaskRow t = task(i + 1);
            // 7919 is a prime that does not divide 300, so the products modulo 300 hit each number
            // from 0 to 299 once, in mixed order: i = 1 gives 119. The padding to three digits
            // makes text order equal to number order, so row i must end up with number i.
            t.subject = QString("任务%1").arg((i * 7919) % 300, 3, 10, QChar('0'));
            rows << t;
        }
        TaskRowRules::Comparer cmp(TaskRowRules::Subject, Qt::AscendingOrder);
        std::sort(rows.begin(), rows.end(), cmp);
        for (int i = 0; i < rows.size(); ++i) QCOMPARE(rows[i].subject, QString("任务%1").arg(i, 3, 10, QChar('0')));

        QVector<TaskRow> groups;
        for (const char* caption : {"周末", "工作", "阿姨", "未设置"}) {
            TaskRow g;
            // All the groups share this id, so a sort key remembered by id would hand the first
            // caption's key to the others and leave them in the order added.
            g.id = -1;
            g.subject = QString::fromUtf8(caption);
            groups << g;
        }
        TaskRowRules::Comparer byCaption(TaskRowRules::Subject, Qt::AscendingOrder);
        std::stable_sort(groups.begin(), groups.end(), byCaption);
        QStringList captions;
        for (const TaskRow& g : groups) captions << g.subject;
        // By pinyin the captions begin with a, g, w and z.
        QCOMPARE(captions, (QStringList{"阿姨", "工作", "未设置", "周末"}));
    }

private:
    // Members are destroyed in reverse order of declaration, so the clock also goes before the
    // account if cleanup() has not reset them.
    std::unique_ptr<TestAccount> account_;
    std::unique_ptr<FixedClock> clock_;
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code is included
// after it. Without that include the class's meta-object would be undefined when linking.
QM_TEST_MAIN(TestTaskStore)
#include "tst_taskstore.moc"
