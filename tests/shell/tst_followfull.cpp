// A follow that a full disk stops: the backup folder is a small file system
// of its own (a tmpfs that holds the automatic backup, and what the change
// itself keeps there while it runs, but not a second copy beside it), the
// user's copy data/x.dat lies on the roomy disk. Each new secret whose
// copies follow it (every kind the program knows) is made in the real main
// window: x.dat follows, the backup cannot, and is named. Answered 否 (or by
// no one, or where the copies cannot be kept as they are: the account
// password), the follow stays pending: nothing half-written is left, a
// start while the disk is still full names the backup again, and the next
// open with room finishes it (asking for the secret where the account does
// not hold it); then no file of the home gives back what the user typed to
// an outsider with the installation's keys. Answered 是, the user keeps
// that copy as it is and nothing is pending. What a failed change of a copy
// leaves (a part of a part and its journal) is swept at the next open; a
// file of the user's that merely ends so stays.
#include "shell/SecretChanges.h"
#include "support/FixedClock.h"
#include "support/OwnMounts.h"
#include "support/SecretFinder.h"
#include "support/TestHome.h"
#include "support/TestMain.h"

#include "core/HomePath.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"

#include <QDirIterator>
#include <sys/mount.h>

namespace {

const bool g_ownMounts = OwnMountNamespace();

const QDateTime kMoment(QDate(2026, 3, 7), QTime(8, 9, 10));

QStringList partsUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, {QStringLiteral("*.part*")}, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    out.sort();
    return out;
}

bool mountSmall(const QString& folder, qint64 bytes, bool again)
{
    const QByteArray at = QFile::encodeName(folder);
    const QByteArray size = "size=" + QByteArray::number((bytes + 4095) / 4096 * 4096);
    return ::mount("tmpfs", at.constData(), "tmpfs", again ? MS_REMOUNT : 0, size.constData()) == 0;
}


} // namespace

class TestFollowFull : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(g_ownMounts, "no mount namespace of its own could be made");
        InstallModules();
    }

    void followStoppedByAFullDiskStaysPending_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("kept"); // the user keeps the copy left as it is
        const QHash<QString, SecretChanges::Change> changes = SecretChanges::all();
        for (const QString& kind : PendingFollow::kinds()) {
            QTest::newRow(qPrintable(kind + ", tried again")) << kind << false;
            if (changes.value(kind).keepable) QTest::newRow(qPrintable(kind + ", kept as it is")) << kind << true;
        }
    }
    void followStoppedByAFullDiskStaysPending()
    {
        QFETCH(QString, kind);
        QFETCH(bool, kept);
        const QHash<QString, SecretChanges::Change> changes = SecretChanges::all();
        QVERIFY2(changes.contains(kind), qPrintable("no way to make a new secret of kind " + kind));
        const SecretChanges::Change& change = changes[kind];
        TestHome::reset();
        Account() = AccountState();
        Backup::resetAutoBackupTime();
        const QString account = AppDir() + QStringLiteral("data/满.lmz");
        const QString users = AppDir() + QStringLiteral("data/x.dat");
        const QString backups = Backup::defaultBackupDir();
        QVERIFY(AccountService::createAccountFile(account));
        {
            IniFile ini(ConfigIniPath());
            HomePath::write(ini, QStringLiteral("SYS"), QStringLiteral("dbfile"), account);
            ini.writeBool(QStringLiteral("SYS"), QStringLiteral("showTopfrm"), false);
        }
        FixedClock clock(kMoment);
        QString backup;
        {
            HomeProgram p;
            QVERIFY(p.start());
            QVERIFY(SecretChanges::fill(Db()));
            QVERIFY(QDir().mkpath(backups));
            const qint64 size = QFileInfo(account).size();
            QVERIFY(mountSmall(backups, size * (1 + change.keptCopies) + size / 2, false));
            QVERIFY(Backup::autoBackupTick());
            backup = backups + kMoment.toString(QStringLiteral("MMddHHmmss")) + QStringLiteral("_满.lmz");
            QVERIFY(QFileInfo::exists(backup));
            QVERIFY(QFile::copy(account, users));

            p.boxes.setFallback(kept ? QMessageBox::Yes : QMessageBox::No);
            change.make(*p.main);
            QCoreApplication::processEvents();
            // The copy on the roomy disk followed; the backup is named.
            Database copy;
            QVERIFY(SecretChanges::openCopy(change, users, copy));
            QVERIFY(change.followed(copy, Db()));
            QStringList named;
            for (const QString& text : p.boxes.texts())
                if (text.contains(QStringLiteral("未能随之更新"))) named << text;
            QCOMPARE(named.size(), 1);
            QVERIFY2(named[0].contains(QDir::toNativeSeparators(backup)), qPrintable(named[0]));
            QVERIFY2(!named[0].contains(QDir::toNativeSeparators(users)), qPrintable(named[0]));
            QCOMPARE(PendingFollow::marked(Db()), kept ? QStringList() : QStringList{kind});
            // Nothing half-written is left beside either copy.
            QCOMPARE(partsUnder(AppDir()), QStringList());
            Database left;
            QVERIFY(SecretChanges::openCopy(change, backup, left));
            QVERIFY(!change.followed(left, Db()));
        }
        const qint64 size = QFileInfo(account).size();

        // What a failed change of a copy leaves, and a file of the user's.
        const QString leftover = users + QStringLiteral(".part.part-journal");
        const QString usersOwn = AppDir() + QStringLiteral("data/笔记.txt.part");
        for (const QString& f : {leftover, usersOwn}) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("left behind") > 0);
        }
        if (!kept) {
            // A start while the disk is still full: the backup is named again
            // and stays pending.
            QVERIFY(mountSmall(backups, size + size / 2, true));
            HomeProgram p;
            p.boxes.setFallback(QMessageBox::No);
            const std::shared_ptr<void> answering = change.answerAtOpen();
            QVERIFY(p.start());
            QVERIFY2(p.boxes.last().contains(QDir::toNativeSeparators(backup)), qPrintable(p.boxes.texts().join('|')));
            QCOMPARE(PendingFollow::marked(Db()), QStringList{kind});
            QCOMPARE(partsUnder(AppDir()), QStringList{usersOwn});
        }
        // Room again.
        QVERIFY(mountSmall(backups, 4 * size, true));
        {
            HomeProgram p;
            const std::shared_ptr<void> answering = change.answerAtOpen();
            QVERIFY(p.start());
            QCOMPARE(partsUnder(AppDir()), QStringList{usersOwn});
            QCOMPARE(PendingFollow::marked(Db()), QStringList());
            Database copy;
            QVERIFY(SecretChanges::openCopy(change, backup, copy));
            if (kept) {
                // Kept by the user's word: nothing asked, the copy as it was.
                QCOMPARE(p.boxes.count(), 0);
                QVERIFY(!change.followed(copy, Db()));
            } else {
                // Asked with the copy named, then followed.
                QCOMPARE(p.boxes.count(), 1);
                QVERIFY2(p.boxes.last().contains(QDir::toNativeSeparators(backup)), qPrintable(p.boxes.last()));
                QVERIFY(change.followed(copy, Db()));
            }
        }
        if (!kept) {
            // Every copy followed: nothing typed is read back with the
            // installation's keys anywhere in the home.
            const SecretFinder::Reading outsider(AppDir());
            for (const QString& secret : change.secrets)
                QVERIFY2(outsider.find(secret).isEmpty(), qPrintable(secret + ": " + outsider.find(secret).join('|')));
        }
        QVERIFY(::umount2(QFile::encodeName(backups).constData(), 0) == 0);
    }
};

QM_TEST_MAIN(TestFollowFull)
#include "tst_followfull.moc"
