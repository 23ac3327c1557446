// The sync's merge against its reference model (SyncModelSweep.h): random
// sequences of edits on both sides of every kind, every field its map
// exchanges, with passes in random directions, each pass checked. Fixed
// seeds, so a failure names the kind, the seed and the step that show it;
// bench/bench_syncmodel.cpp runs many more.
#include "SyncModelSweep.h"
#include "support/FixedClock.h"
#include "support/LocalZone.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/DataModule.h"

class TestSyncModel : public QObject {
    Q_OBJECT
    std::unique_ptr<TestAccount> account_;
    std::unique_ptr<FixedClock> clock_;

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        clock_ = std::make_unique<FixedClock>(QDateTime(QDate(2008, 4, 20), QTime(10, 0)));
        account_ = std::make_unique<TestAccount>(QStringLiteral("model"));
        QVERIFY(Db().isOpen());
        for (const char* sql : {"delete from userinfo where nodetype=2", "delete from mytask", "delete from rctable",
                                "delete from rcmytask", "delete from usernote", "delete from rwtable"})
            QVERIFY(Db().exec(QString::fromLatin1(sql)));
    }
    void cleanup()
    {
        account_.reset();
        clock_.reset();
    }

    void editsOnBothSidesFollowTheModel_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<quint32>("seed");
        for (int k = 0; k < int(std::size(SyncModel::kKinds)); ++k)
            for (const quint32 seed : {11u, 23u, 37u, 41u, 59u, 73u})
                QTest::addRow("%s seed %u", SyncModel::kKinds[k].name, seed) << k << seed;
    }
    void editsOnBothSidesFollowTheModel()
    {
        QFETCH(int, kind);
        QFETCH(quint32, seed);
        // The machine's zone of the sweep's start; the sweep changes it.
        LocalZone zone("Asia/Shanghai");
        clock_->set(QDateTime(QDate(2008, 4, 20), QTime(10, 0)));
        SyncModel::Sweep sweep(Db(), SyncModel::kKinds[kind], seed);
        QVERIFY2(sweep.run(60), qPrintable(sweep.why()));
        QVERIFY(sweep.passes() > 10);
    }
};

QM_TEST_MAIN(TestSyncModel)
#include "tst_syncmodel.moc"
