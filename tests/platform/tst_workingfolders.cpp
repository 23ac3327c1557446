// Working folders: each process marks its own "quillmarch-XXXXXX" folder
// with its id and start time; the sweep at a start removes the folders of
// processes that are gone (a killed copy, one killed moments ago whose
// parent has not reaped it yet, an id taken by a later process)
// and nothing else: not a running process's folder, not an unmarked one,
// not a link, not another name, nothing outside those folders.
#include "support/TestMain.h"

#include "platform/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The mark of a process that ran and ended.
QByteArray markOfAnEndedProcess()
{
    QProcess p;
    p.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    if (!p.waitForStarted(10000)) return {};
    const QByteArray mark = ProcessMark(p.processId());
    p.kill();
    p.waitForFinished(10000);
    return mark;
}

// The state letter of /proc/<pid>/stat (field 3).
QByteArray processState(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray stat = f.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 ? QByteArray() : stat.mid(close + 2, 1);
}

} // namespace

class TestWorkingFolders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ownFolderIsMarked()
    {
        const QString own = TempDir();
        QVERIFY(own.contains(QStringLiteral("/quillmarch-")));
        QFile mark(own + ".owner");
        QVERIFY(mark.open(QIODevice::ReadOnly));
        const QByteArray text = mark.readAll();
        QCOMPARE(text, WorkingFolderMark());
        QVERIFY(text.startsWith("pid " + QByteArray::number(::getpid()) + "\nstart "));
        QVERIFY(MarkedProcessRuns(text));
        // Clearing the folder keeps its mark.
        writeFile(own + "work/page.htm", "x");
        ClearTempDir();
        QVERIFY(!QFileInfo::exists(own + "work"));
        QVERIFY(QFileInfo::exists(own + ".owner"));
    }

    void marks()
    {
        const QByteArray ended = markOfAnEndedProcess();
        QVERIFY(!ended.isEmpty());
        QVERIFY(!MarkedProcessRuns(ended));
        // The same id, started at another moment: a later process.
        QByteArray reused = WorkingFolderMark();
        reused.replace("start ", "start 1");
        QVERIFY(!MarkedProcessRuns(reused));
        // Another boot.
        QByteArray rebooted = WorkingFolderMark();
        rebooted.replace("boot ", "boot x");
        QVERIFY(!MarkedProcessRuns(rebooted));
        QVERIFY(!MarkedProcessRuns("pid 1\n"));
        QVERIFY(!MarkedProcessRuns("anything"));
        QVERIFY(ProcessMark(999999999).isEmpty());
    }

    // A copy killed moments ago whose parent has not reaped it yet (a
    // zombie): its folder goes, though its id and start time still stand.
    void sweepRemovesTheFolderOfAKilledUnreapedProcess()
    {
        QTemporaryDir tmp;
        const QString t = tmp.path() + "/";
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            for (;;) ::pause();
        }
        struct Reap {
            pid_t pid;
            ~Reap()
            {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        } reap{child};
        const QByteArray mark = ProcessMark(child);
        QVERIFY(!mark.isEmpty());
        writeFile(t + "quillmarch-Zo1bie/.owner", mark);
        writeFile(t + "quillmarch-Zo1bie/page.htm", "<p>work of a killed copy</p>");
        // While it runs, its folder stays.
        QVERIFY(MarkedProcessRuns(mark));
        QCOMPARE(SweepWorkingFolders(t), 0);
        QVERIFY(QFileInfo::exists(t + "quillmarch-Zo1bie/page.htm"));

        QCOMPARE(::kill(child, SIGKILL), 0);
        QTRY_COMPARE(processState(child), QByteArray("Z"));
        // Not reaped: the process entry and its start time are still there.
        QCOMPARE(ProcessMark(child), mark);
        QVERIFY(!MarkedProcessRuns(mark));
        QCOMPARE(SweepWorkingFolders(t), 1);
        QVERIFY(!QFileInfo::exists(t + "quillmarch-Zo1bie"));
        QCOMPARE(processState(child), QByteArray("Z"));
    }

    void sweepRemovesOnlyFoldersOfEndedCopies()
    {
        QTemporaryDir tmp;
        const QString t = tmp.path() + "/";
        const QByteArray ended = markOfAnEndedProcess();
        QByteArray reused = WorkingFolderMark();
        reused.replace("start ", "start 1");
        // What goes: a copy that ended, and one whose id a later process has.
        writeFile(t + "quillmarch-Ab12Cd/.owner", ended);
        writeFile(t + "quillmarch-Ab12Cd/htmledit/1/page.htm", "<p>left behind</p>");
        writeFile(t + "quillmarch-reused/.owner", reused);
        // A link inside a folder that goes is removed, never followed.
        writeFile(t + "keep/inside.txt", "keep");
        QVERIFY(QFile::link(t + "keep", t + "quillmarch-Ab12Cd/link"));
        // What stays.
        writeFile(t + "quillmarch-living/.owner", WorkingFolderMark());
        writeFile(t + "quillmarch-living/page.htm", "in use");
        writeFile(t + "quillmarch-nomark/page.htm", "an older copy's, or one being made");
        writeFile(t + "quillmarch-badmrk/.owner", "not a mark");
        writeFile(t + "elsewhere/.owner", ended);
        QVERIFY(QFile::link(t + "elsewhere", t + "quillmarch-linked"));
        writeFile(t + "quillmarch-toolongname/.owner", ended);
        writeFile(t + "quillmarch-afile", ended);
        writeFile(t + "other-Ab12Cd/.owner", ended);

        QCOMPARE(SweepWorkingFolders(t), 2);
        QVERIFY(!QFileInfo::exists(t + "quillmarch-Ab12Cd"));
        QVERIFY(!QFileInfo::exists(t + "quillmarch-reused"));
        QCOMPARE(QDir(t + "keep").entryList(QDir::Files), QStringList{"inside.txt"});
        for (const char* kept : {"quillmarch-living/page.htm", "quillmarch-nomark/page.htm", "quillmarch-badmrk/.owner",
                                 "elsewhere/.owner", "quillmarch-toolongname/.owner", "quillmarch-afile",
                                 "other-Ab12Cd/.owner"})
            QVERIFY2(QFileInfo::exists(t + kept), kept);
        QVERIFY(QFileInfo(t + "quillmarch-linked").isSymLink());
    }
};

QM_TEST_MAIN(TestWorkingFolders)
#include "tst_workingfolders.moc"
