// Statement execution on a keyed connection: which statements open rows,
// failures, the held statement, logging and the key.
#include "support/TestMain.h"

#include "platform/Database.h"
#include "platform/RunSql.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
// Filled only while capture() is installed, and cleared first, so the checks see the messages of a
// single statement.
QStringList g_log;
QtMessageHandler g_prev = nullptr;
// Records each message, but keeps warnings from the previous handler so that an expected failure
// does not clutter the test output. g_prev is assigned only once qInstallMessageHandler() has
// returned, hence the null test.
void capture(QtMsgType t, const QMessageLogContext& c, const QString& m)
{
    g_log << m;
    if (g_prev && t != QtWarningMsg) g_prev(t, c, m);
}
} // namespace

// The tests share one connection and table t, and Qt Test runs the slots in the order they are
// declared. The first ones count exactly two rows in t, so a test that leaves rows behind, as
// transactionsAreAllOrNothing() does with 'kept', has to stay below them. Rows 1 and 2 are also
// looked up by id further down.
class TestRunSql : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Declared after dir so that it is destroyed first, before the directory holding its file is
    // removed.
    Database db;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(db.open(dir.filePath("a.db"), "k3y", Database::Mode::CreateIfMissing));
        QVERIFY(db.exec("create table t (id integer primary key autoincrement, name varchar(50), d text)"));
        // Autoincrement gives this row id 1 and the next id 2; later tests rely on both numbers.
        QVERIFY(db.exec("insert into t (name) values (?)", {QStringLiteral("甲")}));
        QVERIFY(db.exec("insert into t (name) values (?)", {QStringLiteral("乙")}));
    }

    void kindOfStatement_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("rows");
        QTest::newRow("capitals") << "SELECT * FROM t" << true << true << 2;
        QTest::newRow("leading blank line") << "  \n select name from t" << true << true << 2;
        // An aggregate without grouping yields one row whatever it counts, so 1 is expected here
        // although t holds two.
        QTest::newRow("mixed case") << "sElEcT count(*) from t" << true << true << 1;
        QTest::newRow("parenthesised") << "(select 1)" << true << false << 0;
        // Changing no row still counts as success; ok is false only for a statement that cannot
        // run.
        QTest::newRow("update matching nothing") << "update t set name='x' where id=999" << true << false << 0;
        QTest::newRow("syntax error") << "selec * from t" << false << false << 0;
        QTest::newRow("missing table") << "select * from nothere" << false << false << 0;
    }
    void kindOfStatement()
    {
        QFETCH(QString, sql);
        QFETCH(bool, ok);
        QFETCH(bool, active);
        QFETCH(int, rows);
        SqlQuery q(&db);
        QCOMPARE(RunSql(q, sql), ok);
        QCOMPARE(q.isActive(), active);
        QCOMPARE(q.recordCount(), rows);
    }

    void rowsAndFields()
    {
        SqlQuery q(&db);
        QVERIFY(RunSql(q, "select id, name from t where name like ? order by id", {QStringLiteral("%")}));
        // RunSql() leaves the query on its first row, so a value is read before next() is called.
        // The field is also found by a name in other letter case.
        QCOMPARE(q.str("NAME"), QStringLiteral("甲"));
        q.next();
        QCOMPARE(q.str("name"), QStringLiteral("乙"));
        q.next();
        // Two rows, two calls of next(): eof() turns true only after stepping past the last row.
        QVERIFY(q.eof());
        SqlQuery c(&db);
        QVERIFY(RunSql(c, "select count(*) as n from t"));
        QCOMPARE(c.fieldCount(), 1);
        QCOMPARE(c.toInt("n"), 2);
    }

    // The span of a table's rowids is never fewer than the rows it holds,
    // whatever ids were deleted or set by hand.
    void rowidSpanBoundsTheRows_data()
    {
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<qint64>("span");
        QTest::newRow("empty") << QList<qint64>{} << qint64(0);
        QTest::newRow("one") << QList<qint64>{7} << qint64(1);
        QTest::newRow("dense") << QList<qint64>{1, 2, 3, 4} << qint64(4);
        // The span is last id minus first id plus one: 11 - 3 + 1 = 9 for three rows. The next
        // case crosses zero: 2000000000 - (-5) + 1 = 2000000006.
        QTest::newRow("gaps") << QList<qint64>{3, 10, 11} << qint64(9);
        QTest::newRow("negative and far") << QList<qint64>{-5, 0, 2000000000} << qint64(2000000006);
    }
    void rowidSpanBoundsTheRows()
    {
        QFETCH(QList<qint64>, ids);
        QFETCH(qint64, span);
        // An integer primary key is SQLite's rowid itself, so the ids inserted here set the span
        // directly.
        QVERIFY(db.exec("create table spans (id integer primary key, v text)"));
        for (qint64 id : ids) QVERIFY(db.exec("insert into spans (id, v) values (?, 'x')", {id}));
        QCOMPARE(db.rowidSpan(QLatin1StringView("spans")), span);
        QVERIFY(db.rowidSpan(QLatin1StringView("spans")) >= ids.size());
        // The table is created anew for each data row, so it has to be gone before the next one
        // starts.
        QVERIFY(db.exec("drop table spans"));
    }

    void emptyStatementRepeatsTheLastOne()
    {
        SqlQuery q(&db);
        QVERIFY(!RunSql(q, QString())); // nothing held yet
        QVERIFY(RunSql(q, "select name from t where id=?", {1}));
        QCOMPARE(q.str("name"), QStringLiteral("甲"));
        // Changes the row without going through q. Reading the new name after the empty statement
        // proves that the held text was run again with its bound id 1, and that the old result was
        // not simply kept.
        QVERIFY(db.exec("update t set name=? where id=1", {QStringLiteral("丙")}));
        QVERIFY(RunSql(q, QString()));
        QVERIFY(q.isActive());
        QCOMPARE(q.str("name"), QStringLiteral("丙"));
    }

    void closedConnectionRunsNothing()
    {
        Database closed;
        SqlQuery q(&closed);
        QVERIFY(!RunSql(q, "select 1"));
        // A statement refused for want of an open connection is not held either, so there is
        // nothing for an empty one to repeat.
        QCOMPARE(q.sql(), QString());
        SqlQuery none;
        QVERIFY(!RunSql(none, "select 1"));
    }

    void valuesAreBoundNeverSpliced()
    {
        SqlQuery q(&db);
        // Pasted between quotes, this text would end the literal and run a second statement.
        // Bound, it is just a name: one row matches it and t is still there.
        const QString evil = QStringLiteral("x'); drop table t; --");
        QVERIFY(RunSql(q, "insert into t (name) values (?)", {evil}));
        QVERIFY(RunSql(q, "select name from t where name=?", {evil}));
        QCOMPARE(q.recordCount(), 1);
        QVERIFY(db.hasTable("t"));
        // Takes the extra row out again for the tests that follow.
        QVERIFY(RunSql(q, "delete from t where name=?", {evil}));
    }

    void dateTimesGoInAsText()
    {
        SqlQuery q(&db);
        // Whole seconds only, because the stored text has no milliseconds and the value must
        // compare equal after the round trip.
        QDateTime when(QDate(2026, 12, 13), QTime(22, 15, 30));
        QVERIFY(RunSql(q, "update t set d=? where id=2", {when}));
        QVERIFY(RunSql(q, "select d from t where id=2"));
        QCOMPARE(q.str("d"), QStringLiteral("2026-12-13 22:15:30"));
        QCOMPARE(q.dateTime("d"), when);
        // An invalid QDateTime is stored as null, not as empty text.
        QVERIFY(RunSql(q, "update t set d=? where id=2", {QDateTime()}));
        QVERIFY(RunSql(q, "select d from t where id=2"));
        QVERIFY(q.isNull("d"));
    }

    void failureIsLoggedWithoutValues()
    {
        g_log.clear();
        g_prev = qInstallMessageHandler(capture);
        SqlQuery q(&db);
        bool ok = RunSql(q, "insert into nothere (name) values (?)", {QStringLiteral("secret-value-42")});
        // Put back before the first check: a failing QVERIFY returns from the function at once and
        // would leave capture() installed.
        qInstallMessageHandler(g_prev);
        QVERIFY(!ok);
        const QString all = g_log.join('\n');
        QVERIFY2(all.contains("insert into nothere"), qPrintable(all));
        QVERIFY(all.contains("no such table"));
        QVERIFY(!all.contains("secret-value-42"));
    }

    // Each Transaction rolls back at the end of its scope unless commit() was called, so the
    // braces decide when that happens. A nested commit is final only once the outer one commits,
    // while a nested rollback undoes just its own part.
    void transactionsAreAllOrNothing()
    {
        {
            Transaction t(db);
            QVERIFY(db.exec("insert into t (name) values ('gone')"));
            {
                Transaction inner(db);
                QVERIFY(db.exec("insert into t (name) values ('gone too')"));
                QVERIFY(inner.commit());
            }
        } // no commit: rolled back
        // The pattern matches both 'gone' and 'gone too', so this also shows that the committed
        // inner row went with the outer transaction.
        QCOMPARE(db.scalar("select count(*) from t where name like 'gone%'").toInt(), 0);
        {
            Transaction t(db);
            QVERIFY(db.exec("insert into t (name) values ('kept')"));
            {
                Transaction inner(db);
                QVERIFY(db.exec("insert into t (name) values ('dropped')"));
            }
            QVERIFY(t.commit());
        }
        QCOMPARE(db.scalar("select count(*) from t where name='kept'").toInt(), 1);
        QCOMPARE(db.scalar("select count(*) from t where name='dropped'").toInt(), 0);
    }

    // SQLite knows a collation only on the connection it was registered on, so a freshly opened
    // one is used. By code point the names would come as 张, 李, 王, 阿; by pinyin they run a, li,
    // wang, zhang.
    void gbkCollationOrdersByPinyin()
    {
        Database m;
        QVERIFY(m.open(dir.filePath("c.db"), "k", Database::Mode::CreateIfMissing));
        QVERIFY(m.exec("create table n (name text)"));
        for (const char* s : {"张", "阿", "王", "李"}) QVERIFY(m.exec("insert into n values (?)", {QString::fromUtf8(s)}));
        SqlQuery q(&m);
        QVERIFY(RunSql(q, "select name from n order by name collate GBK"));
        QStringList got;
        for (; !q.eof(); q.next()) got << q.str("name");
        QCOMPARE(got, QStringList({"阿", "李", "王", "张"}));
    }

    void wrongKeyFailsAndFileIsEncrypted()
    {
        const QString path = dir.filePath("k.db");
        {
            // The scope ends this connection before the file is opened again with another key.
            Database d;
            QVERIFY(d.open(path, "right", Database::Mode::CreateIfMissing));
            QVERIFY(d.exec("create table x (a)"));
        }
        Database wrong;
        // The wrong key has to show in open() itself, not in the first statement, and must leave
        // the connection closed.
        QVERIFY(!wrong.open(path, "wrong"));
        QVERIFY(wrong.lastError().contains("not a database"));
        QVERIFY(!wrong.isOpen());
        Database right;
        QVERIFY(right.open(path, "right"));
        QVERIFY(right.hasTable("x"));

        const QString cli = QStandardPaths::findExecutable("sqlcipher");
        // Skipping ends the function here; the checks made through Database have already run.
        if (cli.isEmpty()) QSKIP("sqlcipher command not installed");
        QProcess p;
        p.start(cli, {path, "select count(*) from sqlite_master;"});
        QVERIFY(p.waitForFinished());
        // Both output channels are searched, so it does not matter which one the tool writes its
        // error to.
        QVERIFY(QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput()).contains("file is encrypted or is not a database"));
        QProcess k;
        k.start(cli, {path});
        k.write("PRAGMA key = 'right';\nselect count(*) from sqlite_master;\n");
        // End of input is what makes the tool quit; without it waitForFinished() would run into
        // its timeout.
        k.closeWriteChannel();
        QVERIFY(k.waitForFinished());
        // The schema holds one entry, table x.
        QCOMPARE(QString::fromUtf8(k.readAllStandardOutput()).trimmed(), QStringLiteral("1"));
    }

    void schemaLists()
    {
        QVERIFY(db.tables().contains("t"));
        QCOMPARE(db.columns("t"), QStringList({"id", "name", "d"}));
        QVERIFY(db.hasColumn("T", "NAME"));
        // Text that is not the name of a table gives an empty list.
        QVERIFY(db.columns("t; drop table t").isEmpty());
    }
};

QM_TEST_MAIN(TestRunSql)
#include "tst_runsql.moc"
