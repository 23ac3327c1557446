// The program killed (SIGKILL) while the account's copies follow a new
// secret: the safe's first answer (工具 › 密码箱 › 设置) and the account's
// first documents password (工具 › 选项 › 日记资料), with a copy a user made
// as data/x.dat before. The kill comes a few milliseconds after the copy's
// unfinished new file appeared beside it. At the next start no file under
// the data folder gives a secret back to someone who has only the
// installation's keys (the sqlcipher shell with DbPassword, openssl's DES
// with the text key), no unfinished copy is left (a file of the user's that
// merely ends in ".part" stays), and the copy opens with the new answer or
// password. Declined at the next start, the copy is named and the start
// after asks again; the auto-start, which asks nothing, asks once the user
// has the window.
//
// The follow runs in a child: this same program started with the function
// childFollow, which opens the account in the real main window and makes the
// change as a user does; this program watches for the unfinished copy and
// kills the child.
#include "records/BankEntries.h"
#include "support/MsgBoxAnswerer.h"
#include "support/SealCheck.h"
#include "support/TestHome.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "support/Widgets.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/InstallSettings.h"
#include "core/PendingFollow.h"
#include "core/SealKey.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/PasswordPromptDialog.h"
#include "platform/AppDir.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "records/SafeStore.h"
#include "records/SafeWindow.h"
#include "records/SafeQuestionDialog.h"
#include "shell/Install.h"
#include "shell/MainWindow.h"
#include "shell/DocumentsPasswordDialog.h"
#include "shell/SettingsDialog.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QThread>
#include <QToolBar>
#include <cstdio>

namespace {

const QString kQuestion = QStringLiteral("我的猫叫什么？");
const QString kAnswer = QStringLiteral("Mimi 猫");
const QString kDocPassword = QStringLiteral("文档密码乙");
const QString kWords = QStringLiteral("海底的宝藏在第三块礁石下 hidden words");

// Whether the database file at path, opened by the sqlcipher shell with the
// installation's key, gives back any of plains in a safe entry or a page.
// The values are read in one pass: each padded to whole DES blocks, so that
// each deciphers as it would alone.
bool givesBack(const QString& path, const QStringList& plains)
{
    QByteArray stored;
    const auto take = [&stored](const QByteArray& bytes) {
        stored += bytes;
        stored.append((8 - bytes.size() % 8) % 8, '\0');
    };
    const QStringList safe = SealCheck::sqlcipherRows(
        path, DbPassword(), QStringLiteral("select boxtitle,boxname,boxpsd1,boxpsd2,boxurl,boxremark,psdwordtow from psdbox"));
    for (const QString& row : safe)
        for (const QString& value : row.split(QLatin1Char('|'))) {
            take(value.toUtf8());
            take(value.startsWith(QLatin1String("S1:")) ? SealCheck::ofText(value) : QByteArray::fromHex(value.toLatin1()));
        }
    for (const QString& page : SealCheck::sqlcipherRows(path, DbPassword(), QStringLiteral("select hex(filemsg) from dydoc where id<>2")))
        take(QByteArray::fromHex(page.toLatin1()));
    return SealCheck::revealsAny(stored, plains);
}

QStringList filesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    return out;
}

// The program as a start makes it, on the data folder's account: the
// services, the modules wired, the main window opening the account.
struct StartedProgram {
    MsgBoxAnswerer boxes;
    std::unique_ptr<SharedServices> services = std::make_unique<SharedServices>();
    std::unique_ptr<DataModule> data = std::make_unique<DataModule>();
    std::unique_ptr<MainWindow> main;

    StartedProgram()
    {
        InstallModules();
        main = std::make_unique<MainWindow>();
    }
    ~StartedProgram()
    {
        if (SafeWindow* w = SafeWindow::instance()) delete w;
        Backup::waitForBackgroundChecks();
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        data.reset();
        services.reset();
        Account() = AccountState();
    }
};

} // namespace

class TestFollowKill : public QObject {
    Q_OBJECT

    // The account, opened once by the program (which gives it the identity
    // its copies carry): with the safe's entries (no question yet: the text
    // cipher) or a protected page (no documents password of its own yet: only
    // locked), and a large page of nothing secret, so that a copy takes long
    // enough to be caught while it is written.
    static QString makeAccount(const QString& kind)
    {
        const QString account = AccountService::pathForName(QStringLiteral("跟随"));
        if (!AccountService::createAccountFile(account)) return {};
        bool filled = false;
        {
            DataModule data;
            AccountUi ui;
            filled = AccountService::openAccount(account, false, ui) && fill(kind, Db());
            Account() = AccountState();
        }
        if (!filled) return {};
        IniFile ini(ConfigIniPath());
        ini.writeString(QStringLiteral("SYS"), QStringLiteral("dbfile"), account);
        ini.writeBool(QStringLiteral("SYS"), QStringLiteral("showTopfrm"), false);
        ini.writeBool(QStringLiteral("SYS"), QStringLiteral("AUTOBak"), false);
        return account;
    }
    static bool fill(const QString& kind, Database& db)
    {
        if (kind == PendingFollow::kSafe) {
            for (int n = 1; n <= 2; ++n) {
                SafeEntry e = bankEntry(n);
                QString first;
                if (SafeStore(db).save(e, QStringLiteral("银行 "), first) != SafeStore::SaveResult::Saved) return false;
            }
        } else {
            const QByteArray page = (QStringLiteral("<html><body><p>") + kWords + QStringLiteral("</p></body></html>")).toUtf8();
            if (!db.exec(QStringLiteral("insert into dydoc (id, title, nodetype, bhpsd, filemsg) values (1, 'a', '2', 'marker', ?)"),
                         {page}))
                return false;
        }
        QByteArray filler(8 << 20, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(filler.data()), filler.size() / 4);
        return db.exec(QStringLiteral("insert into dydoc (id, title, nodetype, filemsg) values (2, 'b', '2', ?)"), {filler});
    }

    // Runs the change of kind in a child; kills it 5 ms after part appeared.
    // Empty when it was killed so, else what went wrong.
    static QString killDuringFollow(const QString& kind, const QString& account, const QString& part)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QM_FOLLOW_CHILD"), kind);
        env.insert(QStringLiteral("QM_FOLLOW_ACCOUNT"), account);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childFollow")});
        if (!child.waitForStarted(20000)) return QStringLiteral("the child did not start");
        QElapsedTimer clock;
        clock.start();
        while (!child.waitForFinished(1) && clock.elapsed() < 50000) {
            if (!QFileInfo::exists(part)) continue;
            QThread::msleep(5);
            child.kill(); // SIGKILL: no handler, no cleanup
            child.waitForFinished(10000);
            return child.exitStatus() == QProcess::CrashExit ? QString() : QStringLiteral("the child was not killed");
        }
        child.kill();
        child.waitForFinished(10000);
        return QStringLiteral("the follow ended before it was caught: ") +
               QString::fromLocal8Bit(child.readAllStandardOutput().right(500) + child.readAllStandardError().right(2000));
    }

private Q_SLOTS:
    // The child's side (started by killDuringFollow; nothing otherwise).
    void childFollow()
    {
        const QString kind = qEnvironmentVariable("QM_FOLLOW_CHILD");
        if (kind.isEmpty()) return;
        StartedProgram p;
        QVERIFY(p.main->openAccount(qEnvironmentVariable("QM_FOLLOW_ACCOUNT"), false));
        if (kind == PendingFollow::kSafe) {
            p.main->findChild<QAction*>(QStringLiteral("safeAction"))->trigger();
            SafeWindow* w = SafeWindow::instance();
            QVERIFY(w && w->isVisible());
            WhenShown<SafeQuestionDialog> setting([](SafeQuestionDialog* s) {
                s->questionEdit->setText(kQuestion);
                s->answerEdit->setText(kAnswer);
                QTest::mouseClick(s->okButton, Qt::LeftButton);
            });
            QVERIFY(TestWidgets::triggerAction(w->findChild<QToolBar*>(QStringLiteral("ToolBar1")), QStringLiteral("设置")));
        } else {
            WhenShown<SettingsDialog> settings([](SettingsDialog* dlg) {
                QVERIFY(dlg->selectNode(QStringLiteral("日记资料")));
                WhenShown<PasswordPromptDialog> current([](PasswordPromptDialog* d) {
                    d->passwordEdit->setText(DefaultDocPassword());
                    d->accept();
                });
                WhenShown<DocumentsPasswordDialog> next([](DocumentsPasswordDialog* d) {
                    d->newPasswordEdit->setText(kDocPassword);
                    d->confirmEdit->setText(kDocPassword);
                    d->accept();
                });
                dlg->btDocPassword->click();
                dlg->reject();
            });
            QVERIFY(TestWidgets::triggerAction(p.main.get(), QStringLiteral("选项")));
        }
        std::puts("follow ended");
        std::fflush(stdout);
    }

    void killedFollowIsFinishedAtTheNextStart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("declinedOnce");
        QTest::addColumn<bool>("autoStart"); // the next start is the auto-start: asked once the window shows
        QTest::newRow("the safe's new answer") << PendingFollow::kSafe << false << false;
        QTest::newRow("a new documents password, declined once") << PendingFollow::kDocuments << true << false;
        QTest::newRow("the safe's new answer, then the auto-start") << PendingFollow::kSafe << false << true;
    }
    void killedFollowIsFinishedAtTheNextStart()
    {
        QFETCH(QString, kind);
        QFETCH(bool, declinedOnce);
        QFETCH(bool, autoStart);
        TestHome::reset();
        const QString account = makeAccount(kind);
        QVERIFY(!account.isEmpty());
        const QString copy = AppDir() + QStringLiteral("data/x.dat");
        QVERIFY(QFile::copy(account, copy));
        const QString usersPart = AppDir() + QStringLiteral("data/notes.txt.part");
        {
            QFile notes(usersPart);
            QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("我的笔记，写到一半") > 0);
        }
        QStringList plains;
        if (kind == PendingFollow::kSafe) {
            for (int n = 1; n <= 2; ++n) plains << bankSecrets(bankEntry(n));
        } else {
            plains << kWords.left(12) << QStringLiteral("hidden words");
        }
        QVERIFY(givesBack(copy, plains));

        const QString why = killDuringFollow(kind, account, copy + QStringLiteral(".part"));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // Cut off before the copy changed: it still gives the secret back.
        QVERIFY(givesBack(copy, plains));

        const auto partsLeft = [&] {
            QStringList parts;
            for (const QString& f : filesUnder(AppDir()))
                if ((f.endsWith(QLatin1String(".part")) || f.endsWith(QLatin1String(".part-journal"))) && f != usersPart) parts << f;
            return parts;
        };
        if (declinedOnce) {
            StartedProgram p;
            WhenShown<PasswordPromptDialog> decline([](PasswordPromptDialog* d) { d->reject(); });
            QVERIFY(AccountService::openAccountAtStart(account, *p.main));
            QVERIFY(decline.fired());
            QCOMPARE(p.boxes.count(), 2);
            QVERIFY2(p.boxes.texts().first().contains(QDir::toNativeSeparators(copy)), qPrintable(p.boxes.texts().first()));
            QVERIFY2(p.boxes.last().contains(QDir::toNativeSeparators(copy)) && p.boxes.last().contains(QStringLiteral("下次打开账户时将再次提示")),
                     qPrintable(p.boxes.last()));
            QCOMPARE(PendingFollow::marked(Db()), QStringList{kind});
            QCOMPARE(partsLeft(), QStringList());
        }

        {
            StartedProgram p;
            WhenShown<SafeQuestionDialog> answer([](SafeQuestionDialog* d) {
                QCOMPARE(d->questionEdit->text(), kQuestion);
                d->answerEdit->setText(kAnswer);
                QTest::mouseClick(d->okButton, Qt::LeftButton);
            });
            WhenShown<PasswordPromptDialog> password([](PasswordPromptDialog* d) {
                d->passwordEdit->setText(kDocPassword);
                d->accept();
            });
            if (autoStart) {
                // Opened silently into the tray (minimised without one):
                // nothing is asked until the user has the window.
                QVERIFY(p.main->openAccount(account, true));
                p.main->showAfterAutoStart();
                QTest::qWait(200);
                QVERIFY(!answer.fired());
                QCOMPARE(p.boxes.count(), 0);
                QCOMPARE(PendingFollow::marked(Db()), QStringList{kind});
                QCOMPARE(partsLeft(), QStringList());
                p.main->showMain();
                QTRY_VERIFY(answer.fired());
                QTRY_VERIFY(PendingFollow::marked(Db()).isEmpty());
            } else {
                QVERIFY(AccountService::openAccountAtStart(account, *p.main));
            }
            QVERIFY(kind == PendingFollow::kSafe ? answer.fired() : password.fired());
            // The explanation names the copy; nothing is left to name after.
            QCOMPARE(p.boxes.count(), 1);
            QVERIFY2(p.boxes.last().contains(QDir::toNativeSeparators(copy)), qPrintable(p.boxes.last()));
            QCOMPARE(PendingFollow::marked(Db()), QStringList());
        }

        // The outsider's view of every file under the data folder.
        QCOMPARE(partsLeft(), QStringList());
        QVERIFY(QFileInfo::exists(usersPart));
        for (const QString& f : filesUnder(AppDir() + QStringLiteral("data"))) QVERIFY2(!givesBack(f, plains), qPrintable(f));

        // The copy keeps its contents, sealed with the new secret.
        Database c;
        QVERIFY(c.open(copy, DbPassword(), Database::Mode::ReadOnly));
        if (kind == PendingFollow::kSafe) {
            SafeStore store(c);
            QString question, stored, digest;
            store.readQuestion(question, stored);
            QCOMPARE(question, kQuestion);
            QVERIFY(store.verifyAnswer(kAnswer, stored, &digest));
            store.setKey(SafeStore::answerKey(kAnswer, digest));
            QStringList passwords;
            for (const SafeListRow& r : store.allEntries()) passwords << r.password();
            passwords.sort();
            QCOMPARE(passwords, (QStringList{bankEntry(1).password, bankEntry(2).password}));
        } else {
            const QString digest = c.scalar(QStringLiteral("select docdefpsd from usermsg limit 1")).toString();
            QByteArray opened;
            QVERIFY(SealKey::forDigest(kDocPassword, digest, "documents")
                        ->openBytes(c.scalar(QStringLiteral("select filemsg from dydoc where id=1")).toByteArray(), "filemsg", opened));
            QVERIFY(opened.contains(kWords.toUtf8()));
        }
    }
};

QM_TEST_MAIN(TestFollowKill)
#include "tst_followkill.moc"
