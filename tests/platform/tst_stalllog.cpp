// The stall log (QUILLMARCH_STALL_LOG): a stop of the user-interface thread
// over the threshold is noted in the debug log once it is over, with the
// statements that ran meanwhile (their text, never their values), or with
// where the thread stood when no statement took the time.
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/DataModule.h"
#include "platform/Database.h"
#include "platform/DebugLog.h"
#include "platform/StallLog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

namespace {

// The threshold of the log in this test, and how long each stop it makes lasts.
constexpr int kThresholdMs = 150;
constexpr int kLongStopMs = 700;

QString logText()
{
    QFile f(DebugLog::path());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The statement of the stop: a count that only takes time (no table of the
// account), run again and again until the stop is long enough.
const QString kSlowCount = QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<?) select count(*) from n");

void stopWithStatements()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < kLongStopMs) Db().scalar(kSlowCount, {200000});
}

void stopWithoutStatements()
{
    QElapsedTimer t;
    t.start();
    volatile quint64 spin = 0;
    while (t.elapsed() < kLongStopMs) spin = spin + 1;
}

} // namespace

class StallLogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("QUILLMARCH_STALL_LOG", QByteArray::number(kThresholdMs));
        DebugLog::install();
        QVERIFY(StallLog::startFromEnvironment());
        account_ = std::make_unique<TestAccount>();
        QVERIFY(Db().isOpen());
    }
    void cleanupTestCase() { account_.reset(); }

    void stopIsNotedWithWhatTookIt_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("noted");
        QTest::newRow("statements") << 0 << QStringList{QStringLiteral("statements it ran:"), kSlowCount};
        QTest::newRow("no statement") << 1 << QStringList{QStringLiteral("no statement ran"), QStringLiteral("where it stood:")};
    }
    void stopIsNotedWithWhatTookIt()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, noted);
        const qsizetype before = logText().size();
        QTimer::singleShot(0, kind == 0 ? stopWithStatements : stopWithoutStatements);
        QTRY_VERIFY_WITH_TIMEOUT(logText().mid(before).contains(QStringLiteral("the window stopped for")), 10000);
        const QString note = logText().mid(before);
        for (const QString& part : noted) QVERIFY2(note.contains(part), qPrintable(note));
        // The values of the statement are never written.
        QVERIFY2(!note.contains(QStringLiteral("200000")), qPrintable(note));
    }

private:
    std::unique_ptr<TestAccount> account_;
};

QM_TEST_MAIN(StallLogTest)
#include "tst_stalllog.moc"
