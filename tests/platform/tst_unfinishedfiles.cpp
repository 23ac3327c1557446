// The working files of copies, known by the record made before their first
// byte: the next start removes those of a program that no longer runs,
// wherever they lie (with the engine's journal beside them), and leaves
// those of a program still running on the data folder; a folder or a link
// that took a recorded name since is not removed.
#include "support/TestHome.h"
#include "support/TestMain.h"

#include "platform/AppDir.h"
#include "platform/UnfinishedFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A record as a process that ran (and ended) left it: the record of a claim
// made by a child of this program, killed before it let go.
bool recordOfAnEndedProcess(const QString& working)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QM_CLAIM_WORKING"), working);
    env.insert(QStringLiteral("QM_CLAIM_HOME"), AppDir());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childClaims")});
    if (!child.waitForStarted(20000)) return false;
    QByteArray out;
    while (!out.contains("claimed") && child.waitForReadyRead(60000)) out += child.readAllStandardOutput();
    if (!out.contains("claimed")) return false;
    child.kill();
    return child.waitForFinished(10000);
}

} // namespace

class TestUnfinishedFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The child's side: claims a working file, says so, and waits to be killed.
    void childClaims()
    {
        const QString working = qEnvironmentVariable("QM_CLAIM_WORKING");
        if (working.isEmpty()) return;
        qputenv("QUILLMARCH_HOME", qgetenv("QM_CLAIM_HOME"));
        ResetAppDir();
        UnfinishedFiles::Claim claim(working);
        QVERIFY(claim.recorded());
        std::puts("claimed");
        std::fflush(stdout);
        QTest::qWait(120000);
    }

    void leftoversOfEndedProgramsGo()
    {
        TestHome::reset();
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString dead = elsewhere.path() + QStringLiteral("/我的备份.lmz.part");
        const QString deadFolder = elsewhere.path() + QStringLiteral("/文件夹.lmz.part");
        const QString mine = elsewhere.path() + QStringLiteral("/正在写.lmz.part");
        QVERIFY(recordOfAnEndedProcess(dead));
        QVERIFY(recordOfAnEndedProcess(deadFolder));
        QVERIFY(writeFile(dead, "half a copy"));
        QVERIFY(writeFile(dead + QStringLiteral("-journal"), "its journal"));
        QVERIFY(QDir().mkpath(deadFolder));
        {
            // This program's own copy under way.
            UnfinishedFiles::Claim claim(mine);
            QVERIFY(claim.recorded());
            QVERIFY(writeFile(mine, "under way"));
            QCOMPARE(UnfinishedFiles::removeLeft(), 1);
            QVERIFY(!QFileInfo::exists(dead));
            QVERIFY(!QFileInfo::exists(dead + QStringLiteral("-journal")));
            QVERIFY(QFileInfo(deadFolder).isDir());
            QVERIFY(QFileInfo::exists(mine));
            QCOMPARE(QDir(UnfinishedFiles::folder()).entryList(QDir::Files).size(), 1);
        }
        // Let go: no record stays, nor their folder.
        QVERIFY(!QFileInfo::exists(UnfinishedFiles::folder()));
        QCOMPARE(UnfinishedFiles::removeLeft(), 0);
        QVERIFY(QFileInfo::exists(mine));
    }
};

QM_TEST_MAIN(TestUnfinishedFiles)
#include "tst_unfinishedfiles.moc"
