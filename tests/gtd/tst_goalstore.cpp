// The goal records: the tree's order as read, links written by a save, unlinking, deleting a goal
// with its sub-goals, contacts and attachments, and a save that writes only
// what its user changed.
#include "support/FixedClock.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "GoalRows.h"

#include "core/Attachments.h"
#include "core/ChangeNotices.h"
#include "core/DataModule.h"
#include "gtd/GoalStore.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "platform/SqlQuery.h"

#include <QSignalSpy>

using namespace GtdRows;
using namespace GoalRows;

// Checks GoalStore against a fresh test account, mostly by reading the tables back with plain SQL
// instead of trusting the store's own answers. Rows go in through the helpers or a save, one store
// call runs, and then the goal, its links, contacts and attachments are compared with what should
// be left. Each test starts from an empty home and a clock fixed at 2024-05-22 10:00, which is why
// an insert time can be compared exactly. The tests share no rows, so ids such as 1 or 10 are
// reused freely.
class TestGoalStore : public QObject {
    Q_OBJECT

    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<TestAccount> account_;

    static void addScheduleItem(qint64 id, const QString& title, const QList<qint64>& occurrences)
    {
        // An item is one rcmytask row, and its occurrences are rctable rows that carry the item's
        // id in groupid; linking and unlinking have to reach both tables.
        exec("insert into rcmytask (id,rctitle,progress) values (?,?,0)", {id, title});
        for (qint64 o : occurrences) exec("insert into rctable (id,rctitle,groupid) values (?,?,?)", {o, title, id});
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        clock_ = std::make_unique<FixedClock>(QDateTime(QDate(2024, 5, 22), QTime(10, 0)));
        account_ = std::make_unique<TestAccount>("goalstore");
    }
    void cleanup()
    {
        // Taken down in the reverse order of init, so the account goes while the fixed clock is
        // still in place.
        account_.reset();
        clock_.reset();
    }

    // The tree's order is the stored one: by depth, then position, then id,
    // as the database orders them (NULL first, other values of older files
    // included); each goal keeps its parent and fields.
    void readTreeKeepsTheStoredOrder_data()
    {
        QTest::addColumn<QString>("rows");
        // Each row: id, pid, nodelevel, nodeindex (empty: NULL; quoted: text).
        QTest::newRow("plain") << "1,0,0,1;2,0,0,0;3,2,1,0;4,1,1,0;5,2,1,1";
        // Expected order 3, 9, 4, 5, 7: equal depth and position leave only the id to decide,
        // whatever the insertion order.
        QTest::newRow("ties broken by id") << "9,0,0,0;3,0,0,0;7,9,1,2;4,9,1,2;5,3,1,2";
        // NULL sorts first at both keys: 3 and 6 have no depth, then 1 (no position) comes before
        // 2, and 4 is last.
        QTest::newRow("missing positions") << "1,0,0,;2,0,0,0;3,1,,;4,2,1,;6,0,,5";
        // 2147483648 is one more than a signed 32-bit integer holds, so a position narrowed to int
        // would put goal 2 in the wrong place. The right order is 1, 3, 2, 4.
        QTest::newRow("negative and large") << "1,0,0,-3;2,0,0,2147483648;3,0,0,0;4,1,1,-1";
        QTest::newRow("text in older files") << "1,0,0,'2';2,0,0,1;3,0,'1',0;4,3,1,'x';5,0,0,";
    }
    void readTreeKeepsTheStoredOrder()
    {
        QFETCH(QString, rows);
        // Turns a field into the value to bind: empty gives NULL, 'x' loses its quotes and is
        // bound as text, and the rest are bound as 64-bit integers.
        auto stored = [](const QString& v) -> QVariant {
            if (v.isEmpty()) return QVariant();
            if (v.startsWith(QLatin1Char('\''))) return v.mid(1, v.size() - 2);
            return v.toLongLong();
        };
        for (const QString& row : rows.split(QLatin1Char(';'))) {
            // split keeps empty parts, so "1,0,0," still yields four fields and f[3] exists.
            const QStringList f = row.split(QLatin1Char(','));
            exec("insert into target (id,pid,nodelevel,nodeindex,tagname,tagjd) values (?,?,?,?,?,?)",
                 {f[0].toLongLong(), f[1].toLongLong(), stored(f[2]), stored(f[3]), QStringLiteral("目标") + f[0],
                  f[0].toInt() * 10});
        }
        // The database's own ordering is the reference, so the data rows need no expected lists.
        QList<qint64> expected;
        SqlQuery q(&Db());
        QVERIFY(RunSql(q, "select id from target order by nodelevel,nodeindex,id"));
        for (; !q.eof(); q.next()) expected << q.toInt64(QStringLiteral("id"));
        QList<GoalNode> kept;
        QList<qint64> read;
        // The first callback hands the goals over in arrival order; the second then names them in
        // tree order by their number in that arrival list.
        GoalStore(Db()).readTree([&](GoalNode&& t) { kept << std::move(t); },
                                 [&](qsizetype number) {
                                     // A failing check returns from the lambda only, so reading
                                     // goes on and this goal is missing from the list compared at
                                     // the end.
                                     QVERIFY(number >= 0 && number < kept.size());
                                     const GoalNode& t = kept[number];
                                     read << t.id;
                                     QCOMPARE(t.tagname, QStringLiteral("目标") + QString::number(t.id));
                                     QCOMPARE(t.tagjd, int(t.id) * 10);
                                     QCOMPARE(t.pid, goalValue(t.id, "pid").toLongLong());
                                 });
        QCOMPARE(read, expected);
    }

    void newGoalLinksItsRecordsAndContacts()
    {
        addTask(5, "任务一");
        addScheduleItem(10, "日程甲", {100, 101});
        addScheduleItem(11, "日程乙", {102});
        // The spy has to exist before the save, since it records only signals sent after its
        // creation.
        QSignalSpy notices(ChangeNotices::instance(), &ChangeNotices::recordChanged);
        GoalSave s;
        s.record.tagname = "  读完十本书 ";
        s.record.tagstate = "进行中";
        s.record.tagjd = 25;
        s.links = {{-1, 5, 0, GoalLinkTask, {}}, {-1, 10, 0, GoalLinkSchedule, {}}};
        s.contacts = {{-1, 30, 0, 0, "张三"}, {-1, 31, 0, 0, "李四"}};
        GoalStore store(Db());
        const GoalSaveResult r = store.save(s);
        QVERIFY(r.ok && r.inserted);
        QCOMPARE(goalValue(r.id, "tagname").toString(), QString("  读完十本书 "));
        QCOMPARE(goalValue(r.id, "insertdate").toString(), QString("2024-05-22 10:00:00"));
        // The goal text of the links is the trimmed subject.
        QCOMPARE(value("select tagid from mytask where id=5").toLongLong(), r.id);
        QCOMPARE(value("select tagpath from mytask where id=5").toString(), QString("读完十本书"));
        // The schedule item and every occurrence of it, no other.
        QCOMPARE(value("select tagid from rcmytask where id=10").toLongLong(), r.id);
        QCOMPARE(count("select count(*) from rctable where tagid=?", {r.id}), 2);
        // Two in all and two in group 10 together prove that no occurrence of another item was
        // linked.
        QCOMPARE(count("select count(*) from rctable where groupid=10 and tagid=?", {r.id}), 2);
        QVERIFY(value("select tagid from rcmytask where id=11").isNull());
        QVERIFY(value("select tagid from rctable where id=102").isNull());
        // The save writes the new goal's id into the caller's own links.
        for (const GoalLink& l : s.links) QCOMPARE(l.goalId, r.id);
        QCOMPARE(count("select count(*) from taruser where tagid=?", {r.id}), 2);
        // The save may announce other records too, so the goal's notice is searched for among them
        // and not expected at a fixed place.
        bool goalNotice = false;
        for (const QList<QVariant>& n : notices)
            if (n.at(0).value<RecordKind>() == RecordKind::Goal && n.at(1).toLongLong() == r.id) goalNotice = true;
        QVERIFY(goalNotice);

        // The lists read back.
        const QVector<GoalLinkRow> rows = store.linkedTasksAndSchedules(r.id);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].caption, QString("任务一"));
        QCOMPARE(rows[1].link.kind, int(GoalLinkSchedule));
        QCOMPARE(store.linkedContacts(r.id).size(), 2);

        // Unlinking the schedule item takes it and its occurrences off the goal.
        QVERIFY(store.unlink(GoalLinkSchedule, 10));
        // toInt reads NULL as 0 as well, so either form of "no goal" passes.
        QCOMPARE(value("select tagid from rcmytask where id=10").toInt(), 0);
        QCOMPARE(count("select count(*) from rctable where tagid=?", {r.id}), 0);
        QCOMPARE(value("select tagpath from rctable where id=100").toString(), QString());
    }

    void saveWritesOnlyTheChangedFields()
    {
        addGoal(1, 0, "旧主题", 0, 0, 40, "进行中");
        exec("insert into taruser (uid,uname,tagid) values (7,'王五',1)");
        GoalStore store(Db());
        // This copy is read before the completion and still holds 40 and 进行中; writing it back
        // whole would reopen the goal.
        std::optional<GoalRecord> rec = store.load(1);
        QVERIFY(rec);
        // Another window completes the goal meanwhile.
        QVERIFY(store.complete(1));
        GoalSave s;
        s.record = *rec;
        s.record.tagname = "新主题";
        s.changed = GoalSave::Subject;
        // The contact list in s is empty, and this flag is what keeps the save from taking that as
        // "remove them all".
        s.contactsChanged = false;
        QVERIFY(store.save(s).ok);
        QCOMPARE(goalValue(1, "tagname").toString(), QString("新主题"));
        QCOMPARE(goalValue(1, "tagjd").toInt(), 100);
        QCOMPARE(goalValue(1, "tagstate").toString(), QString("已完成"));
        QCOMPARE(count("select count(*) from taruser where tagid=1"), 1);
        // A save of the contacts replaces them.
        s.changed = 0;
        s.contactsChanged = true;
        s.contacts = {};
        QVERIFY(store.save(s).ok);
        QCOMPARE(count("select count(*) from taruser where tagid=1"), 0);
    }

    void deleteTakesSubGoalsContactsAndAttachments()
    {
        // The last two numbers are the position among siblings and the depth.
        addGoal(1, 0, "顶层", 0, 0);
        addGoal(2, 1, "子目标", 0, 1);
        addGoal(3, 2, "孙目标", 0, 2);
        addGoal(4, 0, "别的目标", 1, 0);
        for (int g = 1; g <= 4; ++g) exec("insert into taruser (uid,uname,tagid) values (9,'赵六',?)", {g});
        addDoc(OwnerGoal, 1, "/tmp/a.txt", -1);
        addDoc(OwnerGoal, 3, "/tmp/c.txt", -1);
        addDoc(OwnerContact, 3, "/tmp/older-goal.txt", -1); // an older goal attachment: no contact 3
        // Contact 2 shares its number with a goal being deleted. Its existence marks the
        // attachment below as the contact's own, whereas the one under number 3 has no contact and
        // goes with goal 3.
        exec("insert into userinfo (keyid,uname,nodetype) values (2,'同号的人',1)");
        addDoc(OwnerContact, 2, "/tmp/contact.txt", -1);    // contact 2's own attachment
        addDoc(OwnerGoal, 4, "/tmp/d.txt", -1);
        addTask(8, "挂在孙目标下的任务", 3, "孙目标");
        const QVector<qint64> gone = GoalStore(Db()).deleteGoal(1);
        // The returned ids start with the goal itself, followed by its descendants going down.
        QCOMPARE(gone, (QVector<qint64>{1, 2, 3}));
        QCOMPARE(count("select count(*) from target"), 1);
        QCOMPARE(count("select count(*) from taruser"), 1);
        QCOMPARE(count("select count(*) from doc where dbtype=7"), 1);
        QCOMPARE(count("select count(*) from doc where dbtype=6 and dbid=3"), 0);
        QCOMPARE(count("select count(*) from doc where dbtype=6 and dbid=2"), 1);
        // Deleting goals leaves linked tasks alone: the task keeps the id and the text of a goal
        // that is gone.
        QCOMPARE(value("select tagid from mytask where id=8").toInt(), 3);
        QCOMPARE(value("select tagpath from mytask where id=8").toString(), QString("孙目标"));
    }
};

QM_TEST_MAIN(TestGoalStore)
#include "tst_goalstore.moc"
