// A data folder copied (as `cp -a` copies it) or moved to another place and
// started there with the built program: the copy opens and writes its own
// account, whatever form config.ini names it in (an absolute path an earlier
// version wrote, or the path relative to the folder this version writes),
// and the original folder stays untouched byte for byte. An account outside
// the data folder (an absolute path elsewhere or into another data folder,
// "..", a link) is shown with its real place and opened only once the user
// said so in this data folder: a copy of the folder asks again.
#include "support/MsgBoxAnswerer.h"
#include "support/TestHome.h"
#include "support/TestMain.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/AccountUpgrade.h"
#include "core/DataModule.h"
#include "core/InstallSettings.h"
#include "core/ProgramSettings.h"
#include "platform/AppDir.h"
#include "platform/Database.h"
#include "platform/IniFile.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>

namespace {

const QString kProgram = QStringLiteral(QM_BINARY_DIR "/quillmarch");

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

// The identity an account is given the first time a program opens it: it
// tells which of the template copies below was opened (and written).
QString markOf(const QString& path)
{
    Database db;
    return db.open(path, DbPassword(), Database::Mode::ReadOnly) ? AccountMarkOf(db) : QStringLiteral("<no database>");
}

QString iniValue(const QString& home, const QString& section, const QString& key)
{
    IniFile ini(home + QStringLiteral("config.ini"));
    return ini.readString(section, key);
}

// The built program started on home, painted and ended by its normal close.
bool startProgram(const QString& home)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLMARCH_HOME"), home);
    env.insert(QStringLiteral("QUILLMARCH_STARTUP_PROBE"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(kProgram, {});
    if (!p.waitForStarted(30000) || !p.waitForFinished(90000)) return false;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !p.readAllStandardOutput().contains("painted")) {
        qWarning("program: %s", p.readAllStandardError().right(2000).constData());
        return false;
    }
    return true;
}

} // namespace

class TestMovedHome : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copiedFolderOpensItsOwnAccount_data()
    {
        QTest::addColumn<QString>("stored");     // dbfile as config.ini holds it: A stands for the first folder
        QTest::addColumn<bool>("thisVersion");    // config.ini written by this version
        QTest::addColumn<bool>("moved");          // moved instead of copied
        QTest::addColumn<QString>("opened");      // what the copy's start opens: B for the copy's folder
        QTest::addColumn<QString>("storedAfter"); // dbfile afterwards
        QTest::newRow("an earlier version's absolute path, copied")
            << "A/data/我的账户.lmz" << false << false << "B/data/我的账户.lmz" << "data/我的账户.lmz";
        QTest::newRow("an earlier version's absolute path, moved")
            << "A/data/我的账户.lmz" << false << true << "B/data/我的账户.lmz" << "data/我的账户.lmz";
        QTest::newRow("this version's relative path, copied")
            << "data/我的账户.lmz" << true << false << "B/data/我的账户.lmz" << "data/我的账户.lmz";
    }
    void copiedFolderOpensItsOwnAccount()
    {
        QFETCH(QString, stored);
        QFETCH(bool, thisVersion);
        QFETCH(bool, moved);
        QFETCH(QString, opened);
        QFETCH(QString, storedAfter);
        static int run = 0;
        const QString base = TestHome::path() + QStringLiteral("run%1/").arg(++run);
        const QString a = base + QStringLiteral("A/"), b = base + QStringLiteral("B/"), o = base + QStringLiteral("O/");
        const auto place = [&](QString p) {
            if (p.startsWith(QLatin1String("A/"))) return a + p.mid(2);
            if (p.startsWith(QLatin1String("B/"))) return b + p.mid(2);
            if (p.startsWith(QLatin1String("O/"))) return o + p.mid(2);
            return p;
        };
        // The first folder: its account (and one outside, of the same name
        // in another data folder) fresh from the template, never opened.
        for (const QString& account : {a + "data/我的账户.lmz", o + "账户/外面.lmz", o + "data/我的账户.lmz"})
            QVERIFY(AccountService::createAccountFile(account));
        {
            IniFile ini(a + QStringLiteral("config.ini"));
            ini.writeString(QStringLiteral("SYS"), QStringLiteral("dbfile"), place(stored));
            ini.writeBool(QStringLiteral("SYS"), QStringLiteral("showTopfrm"), false);
            ini.writeBool(QStringLiteral("SYS"), QStringLiteral("AUTOBak"), false);
            // A backup folder and a reminder sound of its own, as the same
            // version stores them.
            ini.writeString(QStringLiteral("SYS"), QStringLiteral("BakPath"),
                            thisVersion ? QStringLiteral("data/备份") : a + QStringLiteral("data/备份"));
            ini.writeString(QStringLiteral("USERSET"), QStringLiteral("vidfilename"),
                            thisVersion ? QStringLiteral("res/sound/铃声.wav") : a + QStringLiteral("res/sound/铃声.wav"));
            if (thisVersion) ini.writeBool(QStringLiteral("SYS"), QStringLiteral("HomePaths"), true);
        }
        QVERIFY(QDir().mkpath(a + QStringLiteral("data/备份")));
        QVERIFY(QDir().mkpath(a + QStringLiteral("res/sound")));
        {
            QFile sound(a + QStringLiteral("res/sound/铃声.wav"));
            QVERIFY(sound.open(QIODevice::WriteOnly) && sound.write("RIFF") == 4);
        }
        QCOMPARE(QProcess::execute(moved ? "mv" : "cp", moved ? QStringList{a, b} : QStringList{"-a", a, b}), 0);
        const auto first = snapshot(a);
        const auto outside = snapshot(o);

        QVERIFY(startProgram(b));

        const QString openedFile = place(opened);
        QVERIFY2(!markOf(openedFile).isEmpty(), qPrintable(openedFile));
        for (const QString& other : {b + "data/我的账户.lmz", o + "账户/外面.lmz", o + "data/我的账户.lmz"})
            if (other != openedFile) QVERIFY2(markOf(other).isEmpty(), qPrintable(other));
        if (!moved) QCOMPARE(snapshot(a), first);
        if (!openedFile.startsWith(o)) QCOMPARE(snapshot(o), outside);
        QCOMPARE(iniValue(b, QStringLiteral("SYS"), QStringLiteral("dbfile")), place(storedAfter));
        // The backup folder and the sound are the copy's own.
        QCOMPARE(iniValue(b, QStringLiteral("SYS"), QStringLiteral("BakPath")), QStringLiteral("data/备份"));
        QCOMPARE(iniValue(b, QStringLiteral("USERSET"), QStringLiteral("vidfilename")), QStringLiteral("res/sound/铃声.wav"));
    }

    // The start's opening of the account config.ini names, when that lies
    // outside the data folder: the user is shown its real place first; 否
    // opens nothing and writes nothing there, 是 opens it and is remembered
    // for this data folder at its place, and a copy of the folder asks again.
    void accountOutsideTheFolderIsShownFirst_data()
    {
        QTest::addColumn<QString>("stored");   // dbfile as config.ini holds it: A the data folder, O elsewhere
        QTest::addColumn<bool>("thisVersion"); // config.ini written by this version
        QTest::addColumn<QString>("link");     // a link made in the data folder first, to the account
        QTest::addColumn<QString>("real");     // the account it leads to
        QTest::newRow("an account outside the data folder, an earlier version's path")
            << "O/账户/外面.lmz" << false << "" << "O/账户/外面.lmz";
        QTest::newRow("another data folder's account this one has no file of")
            << "O/data/我的账户.lmz" << false << "" << "O/data/我的账户.lmz";
        QTest::newRow("another data folder's account, this version's path")
            << "O/data/我的账户.lmz" << true << "" << "O/data/我的账户.lmz";
        QTest::newRow("out of the data folder by ..") << "../O/账户/外面.lmz" << true << "" << "O/账户/外面.lmz";
        QTest::newRow("out of the data folder through a link")
            << "data/外面.lmz" << true << "data/外面.lmz" << "O/账户/外面.lmz";
    }
    void accountOutsideTheFolderIsShownFirst()
    {
        QFETCH(QString, stored);
        QFETCH(bool, thisVersion);
        QFETCH(QString, link);
        QFETCH(QString, real);
        static int run = 0;
        const QString base = TestHome::path() + QStringLiteral("outside%1/").arg(++run);
        const QString a = base + QStringLiteral("A/"), b = base + QStringLiteral("B/"), o = base + QStringLiteral("O/");
        const auto place = [&](QString p) {
            if (p.startsWith(QLatin1String("A/"))) return a + p.mid(2);
            if (p.startsWith(QLatin1String("O/"))) return o + p.mid(2);
            return p;
        };
        for (const QString& account : {o + "账户/外面.lmz", o + "data/我的账户.lmz"})
            QVERIFY(AccountService::createAccountFile(account));
        QVERIFY(QDir().mkpath(a + QStringLiteral("data")));
        if (!link.isEmpty()) QVERIFY(QFile::link(place(real), a + link));
        {
            IniFile ini(a + QStringLiteral("config.ini"));
            ini.writeString(QStringLiteral("SYS"), QStringLiteral("dbfile"), place(stored));
            if (thisVersion) ini.writeBool(QStringLiteral("SYS"), QStringLiteral("HomePaths"), true);
        }
        const QString account = QFileInfo(place(real)).canonicalFilePath();
        const auto outside = snapshot(o);
        // The start in home: opened or not, with the boxes it showed.
        const auto start = [](const QString& home, QMessageBox::StandardButton answer, QStringList* texts) {
            qputenv("QUILLMARCH_HOME", home.toUtf8());
            ResetAppDir();
            Account() = AccountState();
            MsgBoxAnswerer boxes;
            boxes.setFallback(answer);
            DataModule data;
            AccountUi ui;
            Settings().load();
            const bool opened = AccountService::openAccountAtStart(Settings().currentDbFile, ui);
            *texts = boxes.texts();
            Account() = AccountState();
            return opened;
        };
        QStringList texts;
        QVERIFY(!start(a, QMessageBox::No, &texts));
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].contains(QDir::toNativeSeparators(account)), qPrintable(texts[0]));
        QCOMPARE(snapshot(o), outside);
        QVERIFY(markOf(account).isEmpty());

        QVERIFY(start(a, QMessageBox::Yes, &texts));
        QCOMPARE(texts.size(), 1);
        QVERIFY(!markOf(account).isEmpty());
        // Answered in this data folder: not asked again.
        QVERIFY(start(a, QMessageBox::No, &texts));
        QCOMPARE(texts, QStringList());

        // A copy of the folder is another data folder: asked again.
        QCOMPARE(QProcess::execute("cp", {"-a", a, b}), 0);
        const auto opened = snapshot(o);
        QVERIFY(!start(b, QMessageBox::No, &texts));
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].contains(QDir::toNativeSeparators(account)), qPrintable(texts[0]));
        QCOMPARE(snapshot(o), opened);
        TestHome::reset();
    }
};

QM_TEST_MAIN(TestMovedHome)
#include "tst_movedhome.moc"
