// The check that no read of the user-interface thread grows with the
// account (tests/support/GuiReadCheck.h), on in every test program: which
// plans it calls unbounded, on the real account's schema, and that it
// catches such a read when the window runs it (an event, a timer) but not
// when the test reads for itself.
#include "support/GuiReadCheck.h"
#include "support/StatementTrace.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/DataModule.h"
#include "platform/Database.h"

#include <QTimer>
#include <sqlite3.h>

class StatementWatchTest : public QObject {
    Q_OBJECT

    QSet<QString> tables()
    {
        QSet<QString> names;
        for (const QString& t : Db().tables()) names.insert(t.toLower());
        return names;
    }

private Q_SLOTS:
    void initTestCase()
    {
        account_ = std::make_unique<TestAccount>();
        QVERIFY(Db().isOpen());
    }
    void cleanupTestCase() { account_.reset(); }

    void verdictOfPlan_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("unbounded");
        QTest::newRow("a key") << "select rctitle from mytask where id=?" << false;
        QTest::newRow("an indexed column") << "select id from mytask where parentid=?" << false;
        QTest::newRow("a range of an index") << "select id from rctable where startdate>=? and startdate<?" << false;
        QTest::newRow("a filter over every row") << "select id from mytask where rctitle like ?" << true;
        QTest::newRow("a count of every row") << "select count(*) from usernote" << true;
        QTest::newRow("a limit") << "select keyid from userinfo limit 50" << false;
        QTest::newRow("a limit behind a sort of every row") << "select id from mytask order by rctitle limit 50" << true;
        QTest::newRow("a scan inside a list") << "select rctitle from mytask where id in (select taskid from tasklinkplace where placename like ?)"
                                              << true;
        QTest::newRow("a write over every row") << "update newnote set remark=? where remark is null" << true;
        // Served by the indexes of labels, diary days, attachments, the types of
        // contact records and the sayings' and articles' parents.
        QTest::newRow("a label renamed") << "update doclinkplace set placename=? where placename=? collate nocase" << false;
        QTest::newRow("a label's records") << "select taskid from tasklinkplace where placename=?" << false;
        QTest::newRow("a diary's day") << "select id from dydoc where nodetype='2' and substr(createdate,1,10)=?" << false;
        QTest::newRow("an attachment by its size") << "select count(*) from doc where filesize=? and filename=?" << false;
        QTest::newRow("a type of contact records retired") << "update useraction set typestr=' ' where typestr=?" << false;
        QTest::newRow("the next type of contact records") << "select typestr from useraction where typestr>? order by typestr limit 1"
                                                          << false;
        QTest::newRow("a saying's children") << "select keyid from mz_mrmy where nodeparentkey=? and nodetype='1'" << false;
        QTest::newRow("an article's children moved") << "update quillmarchinfo set nodelevel=? where nodeparentkey=?" << false;
        QTest::newRow("a small table") << "select placesname from taskplaces order by indexnum" << false;
        QTest::newRow("a check of the whole file") << "pragma quick_check" << true;
        QTest::newRow("no table of the account") << "with recursive n(i) as (select 1 union all select i+1 from n where i<?) select count(*) from n"
                                                 << false;
    }
    void verdictOfPlan()
    {
        QFETCH(QString, sql);
        QFETCH(bool, unbounded);
        const QStringList plan = QueryPlanOf(sql, QVariantList(sql.count(QLatin1Char('?')), QVariant(1)));
        const QString why = GuiReadCheck::unboundedReadIn(sql, plan, tables());
        QVERIFY2(why.isEmpty() != unbounded, qPrintable(plan.join(QStringLiteral("; "))));
    }

    void windowsScanIsCaughtNotTheTestsOwn()
    {
        const QString scan = QStringLiteral("select count(*) from mytask where rctitle like ?");
        const int before = GuiReadCheck::offendersSeen();
        // The test's own read is not the window's.
        Db().scalar(scan, {QStringLiteral("%a%")});
        QCOMPARE(GuiReadCheck::offendersSeen(), before);
        // The same read run by the event loop (as a click or a timer runs it) fails the test.
        QEXPECT_FAIL("", "a scan the window runs fails the test function that ran it", Continue);
        QTimer::singleShot(0, [scan] { Db().scalar(scan, {QStringLiteral("%a%")}); });
        QTRY_COMPARE(GuiReadCheck::offendersSeen(), before + 1);
        // Inside a bound it is not (a turn of a read over turns).
        QTimer::singleShot(0, [scan] {
            const ReadBound bound("a turn of this test's read");
            Db().scalar(scan + QLatin1Char(' '), {QStringLiteral("%b%")});
        });
        QTest::qWait(50);
        QCOMPARE(GuiReadCheck::offendersSeen(), before + 1);
    }

private:
    std::unique_ptr<TestAccount> account_;
};

QM_TEST_MAIN(StatementWatchTest)
#include "tst_statementwatch.moc"
