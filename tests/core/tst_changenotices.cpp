// The notice hub: changes are announced only once they are committed, a
// rollback drops them, and switching accounts tells every listener first.
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/ChangeNotices.h"
#include "core/DataModule.h"

#include <QSignalSpy>

class TestChangeNotices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void announcedAfterOutermostCommitOnly()
    {
        TestAccount account;
        QSignalSpy spy(ChangeNotices::instance(), &ChangeNotices::recordChanged);
        Database& db = account.data()->dbConnection;
        {
            Transaction outer(db);
            ChangeNotices::announce(RecordKind::Task, 7, ChangeKind::Updated);
            {
                Transaction inner(db);
                ChangeNotices::announce(RecordKind::Task, 8, ChangeKind::Inserted);
                QVERIFY(inner.commit());
            }
            QCOMPARE(spy.count(), 0); // still inside the outer transaction
            QVERIFY(outer.commit());
        }
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(1).toLongLong(), 7);
        QCOMPARE(spy.at(1).at(0).value<RecordKind>(), RecordKind::Task);
        QCOMPARE(spy.at(1).at(2).value<ChangeKind>(), ChangeKind::Inserted);
    }

    void rollbackDropsWhatItsLevelQueued()
    {
        TestAccount account;
        QSignalSpy spy(ChangeNotices::instance(), &ChangeNotices::recordChanged);
        Database& db = account.data()->dbConnection;
        {
            Transaction outer(db);
            ChangeNotices::announce(RecordKind::Contact, 1, ChangeKind::Updated);
            {
                Transaction inner(db);
                ChangeNotices::announce(RecordKind::Contact, 2, ChangeKind::Deleted);
                // leaves without commit: the savepoint rolls back
            }
            QVERIFY(outer.commit());
        }
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(1).toLongLong(), 1);
        spy.clear();
        {
            Transaction t(db);
            ChangeNotices::announce(RecordKind::Contact, 3, ChangeKind::Updated);
        }
        QCOMPARE(spy.count(), 0);
        ChangeNotices::announce(RecordKind::Goal, 4, ChangeKind::Inserted); // no transaction: at once
        QCOMPARE(spy.count(), 1);
    }

    // A batch goes out after the commit: each record's notice while
    // inBatch() holds, then batchEnded once; a rollback drops all of it.
    void batchAfterCommitThenEnds()
    {
        TestAccount account;
        QStringList seen;
        auto onRecord = connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, this,
                                [&seen](RecordKind, qint64 id, ChangeKind) {
                                    seen << QStringLiteral("%1%2").arg(id).arg(ChangeNotices::inBatch() ? "b" : "");
                                });
        auto onEnd = connect(ChangeNotices::instance(), &ChangeNotices::batchEnded, this,
                             [&seen](RecordKind kind) { seen << (kind == RecordKind::Task ? "end" : "other"); });
        Database& db = account.data()->dbConnection;
        const QList<QPair<qint64, ChangeKind>> rows{{5, ChangeKind::Inserted}, {6, ChangeKind::Updated}};
        {
            Transaction t(db);
            ChangeNotices::announceBatch(RecordKind::Task, rows);
            QVERIFY(seen.isEmpty());
            QVERIFY(t.commit());
        }
        QCOMPARE(seen, (QStringList{"5b", "6b", "end"}));
        QVERIFY(!ChangeNotices::inBatch());
        seen.clear();
        {
            Transaction t(db);
            ChangeNotices::announceBatch(RecordKind::Task, rows);
        }
        QVERIFY(seen.isEmpty());
        ChangeNotices::announceBatch(RecordKind::Task, {}); // nothing to say
        ChangeNotices::announce(RecordKind::Task, 7, ChangeKind::Deleted);
        QCOMPARE(seen, QStringList{"7"});
        disconnect(onRecord);
        disconnect(onEnd);
    }

    void switchingAccountsAnnouncesClosingBeforeTheMove()
    {
        TestAccount first(QStringLiteral("first"));
        TestAccount second(QStringLiteral("second"), false);
        QString pathSeenAtClosing;
        int opened = 0;
        auto c1 = connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, this,
                          [&] { pathSeenAtClosing = first.data()->dbConnection.path(); });
        auto c2 = connect(ChangeNotices::instance(), &ChangeNotices::accountOpened, this, [&] { ++opened; });
        QVERIFY(second.open());
        disconnect(c1);
        disconnect(c2);
        QCOMPARE(pathSeenAtClosing, first.path());
        QCOMPARE(opened, 1);
        QCOMPARE(first.data()->dbConnection.path(), second.path());
    }
};

QM_TEST_MAIN(TestChangeNotices)
#include "tst_changenotices.moc"
