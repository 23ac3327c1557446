// Two data folders, one copied from the other whole (cp -a), the original
// with its automatic backups listed by absolute paths as an earlier version
// listed them, one of them in a backup folder of its own beside data/ (a
// path no copy of the folder maps to its own), a copy a user made
// (data/x.dat) and an unfinished copy a killed backup left. In the copy,
// through the real main window: every new secret whose copies follow it
// (each kind the program knows, so a kind added later is swept too), a new
// account password, an automatic backup and a start. Each leaves every file
// of the original folder byte for byte as it was, while the copy's own
// copies follow.
#include "shell/SecretChanges.h"
#include "support/FixedClock.h"
#include "support/TestHome.h"
#include "support/TestMain.h"

#include "core/AccountKey.h"
#include "core/HomePath.h"
#include "core/NewPasswordDialog.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/SqlCursor.h"

#include <QMenu>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>

namespace {

const QString kAccountPassword = QStringLiteral("账户密码丁");
const QString kAccount = QStringLiteral("data/副本.lmz");
const QDateTime kMoment(QDate(2026, 3, 6), QTime(9, 10, 11));

// Every file of a folder (links not followed) with a digest of its bytes.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        out.insert(path.mid(folder.size()), f.open(QIODevice::ReadOnly)
                                                ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                                : QByteArray("unreadable"));
    }
    return out;
}

void useHome(const QString& home)
{
    qputenv("QUILLMARCH_HOME", home.toUtf8());
    ResetAppDir();
    Backup::resetAutoBackupTime();
    Account() = AccountState();
}

bool copyFile(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::copy(from, to);
}

} // namespace

class TestCopiedHome : public QObject {
    Q_OBJECT

    QString original_, copy_;

    // The original data folder, as it is after an earlier version used it.
    void makeOriginal()
    {
        useHome(original_);
        {
            IniFile ini(ConfigIniPath());
            HomePath::write(ini, QStringLiteral("SYS"), QStringLiteral("dbfile"), AppDir() + kAccount);
            HomePath::write(ini, QStringLiteral("SYS"), QStringLiteral("BakPath"), AppDir() + QStringLiteral("备份文件夹"));
            ini.writeBool(QStringLiteral("SYS"), QStringLiteral("showTopfrm"), false);
        }
        QVERIFY(AccountService::createAccountFile(AppDir() + kAccount));
        FixedClock clock(kMoment);
        HomeProgram p;
        QVERIFY(p.start());
        QVERIFY(SecretChanges::fill(Db()));
        // An automatic backup in the backup folder of its own, one in the
        // default folder, each listed by its absolute path.
        QVERIFY(Backup::autoBackupTick());
        {
            IniFile ini(ConfigIniPath());
            ini.writeString(QStringLiteral("SYS"), QStringLiteral("BakPath"), QString());
        }
        clock.advance(31 * 60);
        QVERIFY(Backup::autoBackupTick());
        {
            IniFile ini(ConfigIniPath());
            HomePath::write(ini, QStringLiteral("SYS"), QStringLiteral("BakPath"), AppDir() + QStringLiteral("备份文件夹"));
        }
        SqlCursor c(Db(), QStringLiteral("select id, sfilename from databaklist"));
        QList<QPair<qint64, QString>> rows;
        while (c.next()) rows.append({c.integer(0), c.textOr(1)});
        QCOMPARE(rows.size(), 2);
        for (const auto& [id, stored] : std::as_const(rows)) {
            QVERIFY(QFileInfo::exists(HomePath::fromStored(stored)));
            QVERIFY(Db().exec(QStringLiteral("update databaklist set sfilename=? where id=?"), {HomePath::fromStored(stored), id}));
        }
        // A copy of the user's, and what a killed backup left beside a copy.
        QVERIFY(copyFile(AppDir() + kAccount, AppDir() + QStringLiteral("data/x.dat")));
        const QString first = HomePath::fromStored(rows.first().second);
        QVERIFY(first.startsWith(AppDir() + QStringLiteral("备份文件夹/")));
        QVERIFY(copyFile(first, first + QStringLiteral(".part")));
    }

private Q_SLOTS:
    void initTestCase() { InstallModules(); }

    void copyLeavesTheOriginalAsItWas_data()
    {
        QTest::addColumn<QString>("action");
        for (const QString& kind : PendingFollow::kinds()) QTest::newRow(qPrintable("new secret: " + kind)) << kind;
        QTest::newRow("new account password") << "password";
        QTest::newRow("automatic backup") << "backup";
        QTest::newRow("start") << "start";
    }
    void copyLeavesTheOriginalAsItWas()
    {
        QFETCH(QString, action);
        const QString base = TestHome::reset();
        original_ = base + QStringLiteral("A/");
        copy_ = base + QStringLiteral("B/");
        makeOriginal();
        if (QTest::currentTestFailed()) return;
        QCOMPARE(QProcess::execute("cp", {"-a", original_, copy_}), 0);
        const auto before = snapshot(original_);

        useHome(copy_);
        FixedClock clock(kMoment.addDays(1));
        {
            HomeProgram p;
            QVERIFY(p.start());
            QCOMPARE(Account().currentDbFile, copy_ + kAccount);
            const QString users = copy_ + QStringLiteral("data/x.dat");
            if (action == "password") {
                WhenShown<NewPasswordDialog> setPassword([](NewPasswordDialog* d) {
                    d->passwordEdit->setText(kAccountPassword);
                    d->confirmEdit->setText(kAccountPassword);
                    QVERIFY(TestWidgets::clickButton(d, QStringLiteral("确定")));
                });
                QVERIFY(TestWidgets::triggerAction(p.main->fileMenu(), QStringLiteral("密码保护")));
                QVERIFY(setPassword.fired());
                QCOMPARE(AccountKey::lastUnprotectedCopies(), QStringList());
                // The copy's own copies follow.
                Database db;
                QVERIFY(!db.open(users, DbPassword(), Database::Mode::ReadOnly));
                QVERIFY(db.open(users, kAccountPassword.toUtf8(), Database::Mode::ReadOnly));
            } else if (action == "backup") {
                Backup::resetAutoBackupTime();
                QVERIFY(Backup::autoBackupTick());
                QVERIFY(QFileInfo::exists(copy_ + QStringLiteral("备份文件夹/") +
                                          Clock::now().toString(QStringLiteral("MMddHHmmss")) + QStringLiteral("_副本.lmz")));
            } else if (action == "start") {
                // The copy's own unfinished copy went; the original's stays.
                QStringList parts;
                QDirIterator it(copy_, {QStringLiteral("*.part")}, QDir::Files, QDirIterator::Subdirectories);
                while (it.hasNext()) parts << it.next();
                QCOMPARE(parts, QStringList());
            } else {
                const QHash<QString, SecretChanges::Change> changes = SecretChanges::all();
                QVERIFY2(changes.contains(action), qPrintable("no way to make a new secret of kind " + action));
                changes[action].make(*p.main);
                QCoreApplication::processEvents();
                // Every copy of the copy followed: none was left, nothing stays marked.
                for (const QString& text : p.boxes.texts())
                    QVERIFY2(!text.contains(QStringLiteral("未能随之更新")), qPrintable(text));
                QCOMPARE(PendingFollow::marked(Db()), QStringList());
                Database db;
                QVERIFY(SecretChanges::openCopy(changes[action], users, db));
                QVERIFY2(changes[action].followed(db, Db()), qPrintable(users));
            }
        }
        const auto after = snapshot(original_);
        for (auto it = before.constBegin(); it != before.constEnd(); ++it)
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
        QCOMPARE(after.keys(), before.keys());
    }
};

QM_TEST_MAIN(TestCopiedHome)
#include "tst_copiedhome.moc"
