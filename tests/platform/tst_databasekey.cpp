// Re-keying a database in place: what a transaction in progress wrote
// commits together with the new key.
#include "support/TestMain.h"

#include "platform/AppDir.h"
#include "platform/Database.h"

class TestDatabaseKey : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rekeyCommitsTheTransactionWithTheNewKey()
    {
        const QString path = AppDir() + "keyed.db";
        Database db;
        QVERIFY(db.open(path, "first", Database::Mode::CreateIfMissing));
        QCOMPARE(db.key(), QByteArray("first"));
        QVERIFY(db.exec("create table t (x text)"));
        QVERIFY(db.exec("insert into t values ('old')"));

        Transaction t(db);
        QVERIFY(db.exec("update t set x='new'"));
        QVERIFY(db.rekey("second"));
        QVERIFY(t.commit());
        QCOMPARE(db.key(), QByteArray("second"));
        QCOMPARE(db.scalar("select x from t").toString(), QStringLiteral("new"));

        Database withOld;
        QVERIFY(!withOld.open(path, "first"));
        Database withNew;
        QVERIFY(withNew.open(path, "second"));
        QCOMPARE(withNew.scalar("select x from t").toString(), QStringLiteral("new"));

        db.close();
        QVERIFY(db.key().isEmpty());
        QVERIFY(!db.rekey("third"));
    }
};

QM_TEST_MAIN(TestDatabaseKey)
#include "tst_databasekey.moc"
