// Re-keying a database in place: what a transaction in progress wrote
// commits together with the new key. What a connection frees (a value
// replaced or deleted, in its own file or one attached to it) leaves no
// trace in the file, whatever the engine's build chose.
#include "support/TestMain.h"

#include "platform/AppDir.h"
#include "platform/Database.h"

#include <QFile>
#include <sqlite3.h>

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

    // The keys made here (on open, on re-key, for a new copy) are the
    // engine's own: a file keyed each way opens through the engine's own
    // derivation from the passphrase, and each new copy has a salt of its own.
    void whatAConnectionFreesIsOverwritten_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("attached");
        QTest::newRow("replaced") << "update %1 set x='new' where x<>'kept'" << false;
        QTest::newRow("deleted") << "delete from %1 where x<>'kept'" << false;
        QTest::newRow("deleted in an attached file") << "delete from %1 where x<>'kept'" << true;
    }
    void whatAConnectionFreesIsOverwritten()
    {
        QFETCH(QString, change);
        QFETCH(bool, attached);
        static int run = 0;
        const QString main = AppDir() + QStringLiteral("plain%1.db").arg(++run);
        const QString other = AppDir() + QStringLiteral("other%1.db").arg(run);
        const QByteArray secret = "old-secret-0123456789-旧的秘密";
        {
            // Without a key the file's bytes are the engine's pages as they are.
            Database db;
            QVERIFY(db.open(main, QByteArray(), Database::Mode::CreateIfMissing));
            QString table = QStringLiteral("t");
            if (attached) {
                QFile empty(other);
                QVERIFY(empty.open(QIODevice::WriteOnly));
                empty.close();
                QVERIFY(db.exec("attach database ? as other key ''", {other}));
                table = QStringLiteral("other.t");
            }
            QVERIFY(db.exec(QStringLiteral("create table %1 (x text)").arg(table)));
            QVERIFY(db.exec(QStringLiteral("insert into %1 values (?)").arg(table), {QString::fromUtf8(secret)}));
            QVERIFY(db.exec(QStringLiteral("insert into %1 values ('kept')").arg(table)));
            QVERIFY(db.exec(change.arg(table)));
        }
        QFile f(attached ? other : main);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("SQLite format 3"));
        QVERIFY(bytes.contains("kept"));
        QVERIFY(!bytes.contains(secret));
    }

    void keysMadeHereAreTheEnginesOwn()
    {
        auto engineReads = [](const QString& path, const QByteArray& passphrase) {
            sqlite3* raw = nullptr;
            if (sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
                sqlite3_close(raw);
                return QString();
            }
            sqlite3_key(raw, passphrase.constData(), int(passphrase.size()));
            QString value;
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(raw, "select x from t", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
            sqlite3_close(raw);
            return value;
        };
        const QString path = AppDir() + "made.db";
        Database db;
        QVERIFY(db.open(path, "口令一", Database::Mode::CreateIfMissing));
        QVERIFY(db.exec("create table t (x text)"));
        QVERIFY(db.exec("insert into t values ('行')"));
        db.close();
        QVERIFY(db.open(path, "口令一"));
        QVERIFY(db.rekey("口令二"));
        db.close();
        QCOMPARE(engineReads(path, "口令二"), QStringLiteral("行"));
        QVERIFY(engineReads(path, "口令一").isEmpty());
        // Copies attached with keys made for new files.
        QVERIFY(db.open(path, "口令二"));
        QStringList salts;
        for (const char* name : {"copy1.db", "copy2.db"}) {
            const QString copy = AppDir() + name;
            QFile(copy).open(QIODevice::WriteOnly);
            QVERIFY(db.exec("attach database ? as c key ?", {copy, Database::keyForNewFile("口令三")}));
            QVERIFY(db.exec("select sqlcipher_export('c')"));
            QVERIFY(db.exec("detach database c"));
            QCOMPARE(engineReads(copy, "口令三"), QStringLiteral("行"));
            Database reopened;
            QVERIFY(reopened.open(copy, "口令三"));
            QFile f(copy);
            QVERIFY(f.open(QIODevice::ReadOnly));
            salts << QString::fromLatin1(f.read(16).toHex());
        }
        QVERIFY(salts[0] != salts[1]);
    }
};

QM_TEST_MAIN(TestDatabaseKey)
#include "tst_databasekey.moc"
