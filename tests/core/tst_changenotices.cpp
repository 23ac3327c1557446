// The notice hub: changes are announced only once they are committed, a
// rollback drops them, and switching accounts tells every listener first.
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/ChangeNotices.h"
#include "core/DataModule.h"

#include <QSignalSpy>

// Runs announcements through real transactions on a test account and records what the hub's
// signals deliver, either in a QSignalSpy or as short strings that lambdas append to a list. The
// Transaction objects sit in their own braces because leaving the scope without commit() rolls
// back, and the checks after a brace rely on that. ChangeNotices::instance() is shared by all the
// slots, so a connection whose lambda refers to a slot's locals has to be cut before those locals
// die. The last slot leaves transactions aside and follows the hub's account signals while one
// account replaces another.
class TestChangeNotices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Committing the inner level does not deliver anything: the count is still 0 after it, and
    // both notices, 7 from the outer level and 8 from the inner, arrive with the outer commit in
    // the order they were announced.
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
        // The first index picks the emission, the second the signal's argument: 0 is the kind, 1
        // the id, 2 the change.
        QCOMPARE(spy.at(0).at(1).toLongLong(), 7);
        QCOMPARE(spy.at(1).at(0).value<RecordKind>(), RecordKind::Task);
        QCOMPARE(spy.at(1).at(2).value<ChangeKind>(), ChangeKind::Inserted);
    }

    // Covers three cases in turn: an inner level lost while the outer one commits, a whole
    // transaction lost, and no transaction at all.
    void rollbackDropsWhatItsLevelQueued()
    {
        TestAccount account;
        QSignalSpy spy(ChangeNotices::instance(), &ChangeNotices::recordChanged);
        Database& db = account.data()->dbConnection;
        {
            // Id 1 is queued at this level and id 2 at the inner one, so the single id left after
            // the commit tells which level was dropped.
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
        // Empties the spy so that the counts below start from zero again.
        spy.clear();
        {
            // The brace closes without commit(), so the outermost level itself rolls back and id 3
            // has no later commit to go out with.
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
        // The context object is the test itself, which outlives this slot, while the lambda refers
        // to the local list; the handle is kept so that the connection can be cut at the end.
        auto onRecord = connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, this,
                                [&seen](RecordKind, qint64 id, ChangeKind) {
                                    // A record heard inside a batch gets a trailing b: id 5
                                    // becomes "5b", while id 7 announced alone stays "7".
                                    seen << QStringLiteral("%1%2").arg(id).arg(ChangeNotices::inBatch() ? "b" : "");
                                });
        auto onEnd = connect(ChangeNotices::instance(), &ChangeNotices::batchEnded, this,
                             [&seen](RecordKind kind) { seen << (kind == RecordKind::Task ? "end" : "other"); });
        Database& db = account.data()->dbConnection;
        const QList<QPair<qint64, ChangeKind>> rows{{5, ChangeKind::Inserted}, {6, ChangeKind::Updated}};
        {
            Transaction t(db);
            // The batch waits for the commit just as a single notice does, so the list is still
            // empty on the next line.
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
        // An empty batch must not even emit batchEnded: that would put "end" ahead of "7" in the
        // comparison below.
        ChangeNotices::announceBatch(RecordKind::Task, {}); // nothing to say
        ChangeNotices::announce(RecordKind::Task, 7, ChangeKind::Deleted);
        QCOMPARE(seen, QStringList{"7"});
        disconnect(onRecord);
        disconnect(onEnd);
    }

    // What the stores announce while a gathering lives goes as one batch per
    // kind (the kinds in the order they first came, a change said twice
    // once) after the outermost commit; a rollback, or a gathering never
    // sent, drops all of it; one inside another gives its own to the outer.
    void gatheredNoticesGoAsOneBatchPerKind_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QStringList>("seen");
        // Traced from announceSome: task 5 updated, contact 9, task 6, task 5 updated again, task
        // 5 deleted. Task came first, so its batch leads; the repeated update is dropped, but the
        // deletion is a different change, so t5b stands twice.
        const QStringList batches{"t5b", "t6b", "t5b", "end task", "c9b", "end contact"};
        QTest::newRow("committed") << "commit" << batches;
        QTest::newRow("rolled back") << "rollback" << QStringList();
        QTest::newRow("never sent") << "unsent" << QStringList();
        QTest::newRow("inside another") << "nested" << batches;
    }
    void gatheredNoticesGoAsOneBatchPerKind()
    {
        QFETCH(QString, ending);
        QFETCH(QStringList, seen);
        TestAccount account;
        QStringList heard;
        // Being local, this object ends both connections when the slot returns, also after a
        // failed check. It is declared after the list the lambdas write to, so it is destroyed
        // first.
        QObject listener;
        connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, &listener,
                [&heard](RecordKind kind, qint64 id, ChangeKind) {
                    heard << QStringLiteral("%1%2%3")
                                 .arg(kind == RecordKind::Task ? "t" : "c")
                                 .arg(id)
                                 .arg(ChangeNotices::inBatch() ? "b" : "");
                });
        connect(ChangeNotices::instance(), &ChangeNotices::batchEnded, &listener,
                [&heard](RecordKind kind) { heard << (kind == RecordKind::Task ? "end task" : "end contact"); });
        Database& db = account.data()->dbConnection;
        // Tasks and the contact are interleaved on purpose, so the expected lists hold only if the
        // notices are regrouped by kind.
        const auto announceSome = [] {
            ChangeNotices::announce(RecordKind::Task, 5, ChangeKind::Updated);
            ChangeNotices::announce(RecordKind::Contact, 9, ChangeKind::Deleted);
            ChangeNotices::announce(RecordKind::Task, 6, ChangeKind::Inserted);
            ChangeNotices::announce(RecordKind::Task, 5, ChangeKind::Updated); // said again
            ChangeNotices::announce(RecordKind::Task, 5, ChangeKind::Deleted);
        };
        {
            Transaction t(db);
            if (ending == QLatin1String("nested")) {
                // The outer gathering must be alive when the inner one sends, because it takes
                // over the inner one's notices; they go on to the transaction only with
                // outer.send().
                ChangeNotices::Gathering outer;
                {
                    ChangeNotices::Gathering inner;
                    announceSome();
                    inner.send();
                }
                QVERIFY(heard.isEmpty());
                outer.send();
            } else {
                ChangeNotices::Gathering notices;
                announceSome();
                // The rollback row does send, so there it is the transaction that drops the
                // notices. The unsent row commits below, so there the silence comes from the
                // missing send().
                if (ending != QLatin1String("unsent")) notices.send();
            }
            QVERIFY(heard.isEmpty());
            if (ending == QLatin1String("rollback"))
                t.rollback();
            else
                QVERIFY(t.commit());
        }
        QCOMPARE(heard, seen);
        // Once it is gone, a notice goes alone again.
        heard.clear();
        // Neither a gathering nor a transaction is open here, so the notice arrives at once,
        // without the b and with no end entry after it.
        ChangeNotices::announce(RecordKind::Task, 7, ChangeKind::Updated);
        QCOMPARE(heard, QStringList{"t7"});
    }

    // Opening the second account closes the first; listeners must hear of it while the connection
    // still points at the old file.
    void switchingAccountsAnnouncesClosingBeforeTheMove()
    {
        TestAccount first(QStringLiteral("first"));
        TestAccount second(QStringLiteral("second"), false);
        QString pathSeenAtClosing;
        int opened = 0;
        // The path is copied inside the handler because the same connection object is moved to the
        // new file: after the switch, even first.data() reports the second account's path.
        auto c1 = connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, this,
                          [&] { pathSeenAtClosing = first.data()->dbConnection.path(); });
        auto c2 = connect(ChangeNotices::instance(), &ChangeNotices::accountOpened, this, [&] { ++opened; });
        QVERIFY(second.open());
        // Both lambdas refer to locals, and a failed QCOMPARE returns at once, so the connections
        // are cut before the comparisons.
        disconnect(c1);
        disconnect(c2);
        QCOMPARE(pathSeenAtClosing, first.path());
        // The first account was opened before the connection was made, so only the switch is
        // counted.
        QCOMPARE(opened, 1);
        QCOMPARE(first.data()->dbConnection.path(), second.path());
    }
};

QM_TEST_MAIN(TestChangeNotices)
#include "tst_changenotices.moc"
