// Flushing the files a piece of work wrote (a sync pass's new items, a
// vCard export's cards): each file on its own, beside the caller, who ticks
// meanwhile; once the user asks to stop, the caller goes on at once and the
// flush ends beside, never waited for.
#include "support/TestMain.h"

#include "platform/FileFlush.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool writeFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("BEGIN:VCARD\r\nEND:VCARD\r\n") > 0;
}
} // namespace

class TestFileFlush : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filesAreFlushedWhileTheCallerTicks()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.vcf"), b = dir.filePath("b.vcf");
        QVERIFY(writeFile(a) && writeFile(b));
        const Qt::HANDLE caller = QThread::currentThreadId();
        bool tickedElsewhere = false;
        QVERIFY(FlushFilesToDisk({a, b}, dir.path(),
                                 [&] { tickedElsewhere = tickedElsewhere || QThread::currentThreadId() != caller; },
                                 [] { return false; }));
        QVERIFY(!tickedElsewhere);
        // A file another program removed meanwhile has nothing to flush.
        QVERIFY(QFile::remove(b));
        QVERIFY(FlushFilesToDisk({a, b}, dir.path(), {}, {}));
        // A folder that is not there cannot be flushed: said.
        QVERIFY(!FlushFilesToDisk({a}, dir.filePath("gone"), {}, {}));
    }

    // A flush that cannot end (here a file whose opening waits for another
    // program) does not hold the caller once stop is asked: the call
    // returns, and the flush ends beside when it can.
    void aStopIsAnsweredWithoutWaitingForTheFlush()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.vcf"), b = dir.filePath("b.vcf");
        const QString held = dir.filePath("held.vcf");
        QVERIFY(writeFile(a) && writeFile(b));
        QVERIFY(::mkfifo(QFile::encodeName(held).constData(), 0600) == 0);
        int ticks = 0;
        bool stop = false;
        QVERIFY(FlushFilesToDisk({a, held, b}, dir.path(), [&] { stop = ++ticks >= 3; }, [&] { return stop; }));
        QVERIFY(stop);
        // Asked to stop before it began: the caller is not held at all.
        QVERIFY(FlushFilesToDisk({held}, dir.path(), {}, [] { return true; }));
        // The held flush ends once the other side opens.
        const int fd = ::open(QFile::encodeName(held).constData(), O_WRONLY);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
};

QM_TEST_MAIN(TestFileFlush)
#include "tst_fileflush.moc"
