// 压缩数据, 密码保护 and 取消密码保护 write the account anew beside the window,
// driven through the real main window's 文件 menu and its dialogs. 取消 of
// the progress at each step leaves the account as it was (its key, its
// rows, its stored password, and no file of the rebuild beside it or among
// the backups); without it the account is compacted or re-keyed, and opens
// again. A save while the account is written anew is refused as a busy
// account; a background copy running when the password changes leaves no
// copy under the old key, on the disk or in the list.
#include "support/BackupListing.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/OwnMounts.h"
#include "support/ProgressWatch.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "support/Widgets.h"

#include "core/AccountKey.h"
#include "core/AccountRebuild.h"
#include "core/AccountState.h"
#include "core/BackgroundBackup.h"
#include "core/Backup.h"
#include "core/DataModule.h"
#include "core/InstallSettings.h"
#include "core/LongWork.h"
#include "core/NewPasswordDialog.h"
#include "core/PasswordDigest.h"
#include "core/PasswordPromptDialog.h"
#include "core/LinkTextEdit.h"
#include "core/SaveFailure.h"
#include "core/SharedServices.h"
#include "gtd/InBasketPage.h"
#include "gtd/InBasketStore.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/RunSql.h"
#include "shell/Install.h"
#include "shell/MainWindow.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTreeView>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <optional>
#include <sys/mount.h>

namespace {

// A folder on a file system of its own (a tmpfs) is a mount of this
// process's own.
const bool g_ownMounts = OwnMountNamespace();

using Step = AccountRebuild::Step;

// Every row of every table, as text: what an account holds; without the
// stored password (which a new password changes) when withPassword is false.
QString contentOf(Database& db, bool withPassword = true)
{
    QString out;
    for (const QString& t : db.tables()) {
        QStringList columns = db.columns(t);
        if (!withPassword && t == QLatin1String("usermsg")) columns.removeAll(QStringLiteral("password"));
        out += t + QLatin1Char(':') + columns.join(QLatin1Char(',')) + QLatin1Char('\n');
        SqlQuery q(&db);
        RunSql(q,
               QStringLiteral("select [") + columns.join(QStringLiteral("], [")) + QStringLiteral("] from [") + t
                   + QStringLiteral("] order by rowid"));
        for (; !q.eof(); q.next()) {
            for (int i = 0; i < q.fieldCount(); ++i) out += q.value(i).toString() + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
    }
    return out;
}

QString rowsBesidePassword(Database& db) { return contentOf(db, false); }

QString contentOfFile(const QString& path, const QByteArray& key)
{
    Database db;
    return db.open(path, key, Database::Mode::ReadOnly) ? contentOf(db) : QString();
}

bool opensWith(const QString& path, const QByteArray& key)
{
    Database db;
    return db.open(path, key, Database::Mode::ReadOnly);
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file under the data folder (a mounted backup folder included).
QStringList filesOfTheHome()
{
    QStringList out;
    QDirIterator it(AppDir() + QStringLiteral("data"), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    out.sort();
    return out;
}

// Rows that make the file worth compacting: many written, half deleted.
void fillAndThin()
{
    Transaction t(Db());
    const QString filler(300, QChar(0x6587));
    for (int i = 0; i < 3000; ++i)
        QVERIFY(Db().exec("insert into moneyuser (indexnum, xmname) values (?, ?)", {i, filler + QString::number(i)}));
    QVERIFY(Db().exec("delete from moneyuser where indexnum % 2 = 0"));
    QVERIFY(Db().exec("insert into mytask (rctitle) values (?)", {QStringLiteral("留下的任务")}));
    QVERIFY(t.commit());
}

// The command as the user gives it: from the 文件 menu, answering the
// password questions; passwordDialogStayed tells whether the set-password
// dialog was still open after 确定 (a cancelled change keeps it open).
struct Command {
    QString menu; // the 文件 menu's item
    QString current; // the password asked first (empty: none is asked)
    QString next; // the password typed into the set-password dialog (empty: none shows)
    QString title; // the progress dialog's first line
    QString done; // what it says once done (empty: nothing)
};

bool run(MainWindow& w, const Command& c, bool* passwordDialogStayed = nullptr)
{
    std::unique_ptr<WhenShown<PasswordPromptDialog>> prompt;
    if (!c.current.isEmpty()) {
        prompt = std::make_unique<WhenShown<PasswordPromptDialog>>([c](PasswordPromptDialog* d) {
            d->passwordEdit->setText(c.current);
            d->accept();
        });
    }
    bool stayed = false;
    std::unique_ptr<WhenShown<NewPasswordDialog>> setPassword;
    if (!c.next.isEmpty()) {
        setPassword = std::make_unique<WhenShown<NewPasswordDialog>>([&stayed, c](NewPasswordDialog* d) {
            d->passwordEdit->setText(c.next);
            d->confirmEdit->setText(c.next);
            d->okButton->click();
            stayed = d->isVisible();
            if (stayed) d->cancelButton->click();
        });
    }
    const bool triggered = TestWidgets::triggerAction(w.fileMenu(), c.menu);
    if (passwordDialogStayed) *passwordDialogStayed = stayed;
    return triggered && (!prompt || prompt->fired()) && (!setPassword || setPassword->fired());
}

Command commandNamed(const QString& name)
{
    if (name == QLatin1String("compact"))
        return {QStringLiteral("压缩数据"), {}, {}, QStringLiteral("正在压缩数据..."), {}};
    if (name == QLatin1String("protect"))
        return {QStringLiteral("密码保护"), {}, QStringLiteral("新密码"), QStringLiteral("正在加密账户数据..."),
                QStringLiteral("密码保护设置完成！")};
    if (name == QLatin1String("change"))
        return {QStringLiteral("密码保护"), QStringLiteral("旧密码"), QStringLiteral("新密码"),
                QStringLiteral("正在加密账户数据..."), QStringLiteral("密码保护设置完成！")};
    return {QStringLiteral("取消密码保护"), QStringLiteral("旧密码"), {}, QStringLiteral("正在取消密码保护..."),
            QStringLiteral("已取消密码保护！")};
}

// The backup folder on a file system of its own (a tmpfs), where no file of
// the account's folder can have a second name; unmounted at the end.
class BackupsElsewhere {
public:
    BackupsElsewhere()
    {
        folder_ = AppDir() + QStringLiteral("data/elsewhere");
        QDir().mkpath(folder_);
        mounted_ = ::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", 0, "size=64m") == 0;
        IniFile(ConfigIniPath()).writeString("SYS", "BakPath", folder_);
    }
    ~BackupsElsewhere()
    {
        if (mounted_) ::umount(QFile::encodeName(folder_).constData());
    }
    bool mounted() const { return mounted_; }

private:
    QString folder_;
    bool mounted_ = false;
};

QString stepLabel(const Command& c, Step step) { return c.title + QLatin1Char('\n') + AccountRebuild::stepText(step); }

// The program with its main window on an account of its own, which has
// the password given (none when empty).
class Program {
public:
    Program(const QString& password, bool backgroundBackup = false)
    {
        if (backgroundBackup) InstallDataModule(data_);
        main_ = std::make_unique<MainWindow>();
        path_ = AccountService::pathForName(QStringLiteral("账户"));
        if (!AccountService::createAccountFile(path_)) qFatal("no account file");
        if (!main_->openAccount(path_, false)) qFatal("the account does not open");
        if (!password.isEmpty() && !AccountService::setAccountPassword(password)) qFatal("no password");
    }
    ~Program()
    {
        main_->releaseModuleViews();
        Db().close();
        Account() = AccountState();
    }
    MainWindow& main() { return *main_; }
    DataModule& data() { return data_; }
    QString path() const { return path_; }

private:
    SharedServices services_;
    DataModule data_;
    std::unique_ptr<MainWindow> main_;
    QString path_;
};

} // namespace

class TestAccountRebuild : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(g_ownMounts);
        InstallModules();
        // Every step of the work lets the windows run, so 取消 is seen at the
        // step it was pressed in.
        LongWork::eventsEveryMs = 0;
    }
    void init()
    {
        TestHome::reset();
        Backup::resetAutoBackupTime();
        Account() = AccountState();
    }

    // 取消 pressed at each step, up to the moment the new file would take
    // the account's place: the account stays as it was (its bytes), open with its key,
    // and no file of the rebuild is left (none beside the account, no kept
    // copy); the set-password dialog stays open, nothing is said, and the
    // account takes a save as before.
    void cancelAtEachStepLeavesTheAccountAsItWas_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("backupFolder"); // "mounted": on a file system of its own
        for (const char* command : {"compact", "protect", "change", "remove"}) {
            const bool rekeys = QByteArray(command) != "compact";
            for (const Step step : {Step::Write, Step::Check, Step::Keep, Step::PutInPlace}) {
                if (step == Step::Keep && !rekeys) continue;
                const QString name
                    = QStringLiteral("%1 at %2").arg(QLatin1String(command), AccountRebuild::stepText(step));
                QTest::newRow(qPrintable(name)) << QString::fromLatin1(command) << int(step) << QString();
            }
        }
        // The account kept by a copy where the backup folder cannot take a
        // second name of the file.
        for (const Step step : {Step::Keep, Step::PutInPlace})
            QTest::newRow(
                qPrintable(QStringLiteral("protect, backups elsewhere, at %1").arg(AccountRebuild::stepText(step))))
                << QStringLiteral("protect") << int(step) << QStringLiteral("mounted");
    }
    void cancelAtEachStepLeavesTheAccountAsItWas()
    {
        QFETCH(QString, command);
        QFETCH(int, step);
        QFETCH(QString, backupFolder);
        MsgBoxAnswerer boxes;
        const Command c = commandNamed(command);
        const bool hadPassword = !c.current.isEmpty();
        std::optional<BackupsElsewhere> elsewhere;
        if (backupFolder == QLatin1String("mounted")) QVERIFY(elsewhere.emplace().mounted());
        {
            Program program(hadPassword ? c.current : QString());
            fillAndThin();
            const QByteArray key = Db().key();
            const QString digest = Account().accountPasswordDigest;
            const QString before = contentOf(Db());
            const QStringList files = filesOfTheHome();
            const QByteArray bytes = bytesOf(program.path());

            ProgressWatch watch;
            watch.cancelLabel = stepLabel(c, Step(step));
            watch.restart(true);
            bool stayed = false;
            QVERIFY(run(program.main(), c, &stayed));
            // Stopped there, and nothing came after.
            QVERIFY2(!watch.labels.isEmpty() && watch.labels.last() == watch.cancelLabel,
                     qPrintable(watch.labels.join(" / ")));
            QCOMPARE(watch.cancelText, QStringLiteral("取消"));
            QVERIFY(watch.modal);

            QVERIFY(boxes.texts().isEmpty());
            QCOMPARE(stayed, !c.next.isEmpty());
            QCOMPARE(Db().key(), key);
            QCOMPARE(Db().path(), program.path());
            QCOMPARE(Account().accountPasswordDigest, digest);
            QCOMPARE(contentOf(Db()), before);
            QCOMPARE(contentOfFile(program.path(), key), before);
            if (hadPassword) QVERIFY(!opensWith(program.path(), DbPassword()));
            QVERIFY(bytesOf(program.path()) == bytes);
            QCOMPARE(filesOfTheHome(), files);
            // The account waits for locks as long as before and takes a save.
            QCOMPARE(Db().busyTimeout(), 5000);
            QVERIFY(Db().exec("insert into mytask (rctitle) values (?)", {QStringLiteral("取消之后")}));
        }
    }

    // Without 取消 the progress goes through every step and the account is
    // compacted (smaller, the same rows and key) or re-keyed (it opens with
    // the new password only, its rows as they were, no copy kept); it opens
    // again at the next start.
    void withoutCancelTheAccountIsWrittenAnew_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("backupFolder");
        QTest::newRow("压缩数据") << "compact" << QString();
        QTest::newRow("密码保护, no password before") << "protect" << QString();
        QTest::newRow("密码保护, backups on another file system") << "protect"
                                                                  << "mounted";
        QTest::newRow("密码保护, a new password") << "change" << QString();
        QTest::newRow("取消密码保护") << "remove" << QString();
    }
    void withoutCancelTheAccountIsWrittenAnew()
    {
        QFETCH(QString, command);
        QFETCH(QString, backupFolder);
        MsgBoxAnswerer boxes;
        const Command c = commandNamed(command);
        std::optional<BackupsElsewhere> elsewhere;
        if (backupFolder == QLatin1String("mounted")) QVERIFY(elsewhere.emplace().mounted());
        const bool rekeys = command != QLatin1String("compact");
        const QByteArray oldKey = AccountKey::forPassword(c.current);
        const QByteArray newKey = AccountKey::forPassword(c.next);
        QString path;
        QString rowsBefore;
        {
            Program program(c.current);
            path = program.path();
            fillAndThin();
            rowsBefore = rowsBesidePassword(Db());
            const QStringList files = filesOfTheHome();
            const qint64 size = QFileInfo(path).size();
            // What the file says of itself beside its rows: the version mark
            // of the account's upgrade, its page size.
            const int version = Db().scalar("pragma user_version").toInt();
            QVERIFY(version >= 1);
            const int pageSize = Db().scalar("pragma page_size").toInt();

            ProgressWatch watch;
            watch.restart(false);
            bool stayed = true;
            QVERIFY(run(program.main(), c, &stayed));
            QVERIFY(!stayed);
            // Nothing is said but that it is done.
            QCOMPARE(boxes.texts(), c.done.isEmpty() ? QStringList() : QStringList{c.done});
            QCOMPARE(watch.cancelText, QStringLiteral("取消"));
            QStringList steps;
            for (const Step s : {Step::Write, Step::Check, Step::Keep, Step::PutInPlace, Step::Follow})
                if (rekeys || (s != Step::Keep && s != Step::Follow)) steps << stepLabel(c, s);
            QCOMPARE(watch.labels, steps);

            QCOMPARE(Db().path(), path);
            QCOMPARE(Db().key(), newKey);
            QCOMPARE(rowsBesidePassword(Db()), rowsBefore);
            QCOMPARE(Db().scalar("pragma user_version").toInt(), version);
            QCOMPARE(Db().scalar("pragma page_size").toInt(), pageSize);
            QCOMPARE(Db().busyTimeout(), 5000);
            if (rekeys) {
                QVERIFY(opensWith(path, newKey));
                QVERIFY(!opensWith(path, oldKey));
                QCOMPARE(Account().accountPasswordDigest.isEmpty(), c.next.isEmpty());
                if (!c.next.isEmpty()) QVERIFY(VerifyPassword(c.next, Account().accountPasswordDigest));
            } else {
                QVERIFY(QFileInfo(path).size() < size * 3 / 4);
            }
            // Nothing of the rebuild stays: no new file beside the account,
            // no kept copy.
            QCOMPARE(filesOfTheHome(), files);
            QVERIFY(Db().exec("insert into mytask (rctitle) values (?)", {QStringLiteral("之后")}));
            rowsBefore = rowsBesidePassword(Db());
        }
        // The next start.
        DataModule data;
        TestAccountUi ui;
        ui.passwords = QStringList{c.next};
        QVERIFY(AccountService::openAccount(path, false, ui));
        QCOMPARE(ui.passwordPrompts, c.next.isEmpty() ? 0 : 1);
        QCOMPARE(rowsBesidePassword(Db()), rowsBefore);
        QVERIFY(Backup::passesQuickCheck(Db()));
        Db().close();
        Account() = AccountState();
    }

    // While the account is written anew its rows are held still: it reads,
    // but a save fails within a short wait as a locked account (said as
    // busy, never as a full disk) and changes nothing; the rebuild goes on,
    // and the next save after it is taken.
    void aSaveMeanwhileIsRefusedAsBusy()
    {
        MsgBoxAnswerer boxes;
        Program program{QString()};
        fillAndThin();
        const Command c = commandNamed(QStringLiteral("compact"));
        bool tried = false, saved = true, read = false;
        QString error;
        QTimer save;
        save.setInterval(0);
        connect(&save, &QTimer::timeout, [&] {
            auto* d = TestWidgets::topLevel<QProgressDialog>();
            if (tried || !d || !d->isVisible() || d->labelText() != stepLabel(c, Step::Check)) return;
            tried = true;
            read = Db().scalar("select count(*) from mytask where rctitle=?", {QStringLiteral("留下的任务")}).toInt()
                == 1;
            InBasketItemSave item;
            item.text = QStringLiteral("压缩时记下的");
            saved = InBasketStore(Db()).save(item).ok;
            error = Db().lastError();
        });
        const int notesBefore = Db().scalar("select count(*) from usernote").toInt();
        ProgressWatch watch;
        save.start();
        QVERIFY(run(program.main(), c));
        save.stop();
        QVERIFY(tried);
        QVERIFY(read);
        QVERIFY(!saved);
        QCOMPARE(SaveFailureCauseOf(error), SaveFailureCause::Locked);
        QVERIFY(boxes.texts().isEmpty());
        QCOMPARE(watch.labels.last(), stepLabel(c, Step::PutInPlace));
        QCOMPARE(Db().scalar("select count(*) from usernote").toInt(), notesBefore);
        InBasketItemSave item;
        item.text = QStringLiteral("压缩后记下的");
        QVERIFY(InBasketStore(Db()).save(item).ok);
    }

    // A save the user makes in a window while the account is written anew
    // is refused in a message the user may leave open: the rebuild's steps
    // go on meanwhile (its new file is written, checked and put in place)
    // and it ends with the message still open; the edit stays in its
    // window and is saved once the account takes saves again.
    void aRefusedSaveSaysSoWithoutHoldingTheRebuild_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("压缩数据") << "compact";
        QTest::newRow("密码保护") << "protect";
    }
    void aRefusedSaveSaysSoWithoutHoldingTheRebuild()
    {
        QFETCH(QString, command);
        Program program{QString()};
        fillAndThin();
        InBasketItemSave item;
        item.text = QStringLiteral("压缩前记下的");
        const qint64 key = InBasketStore(Db()).save(item).key;
        QVERIFY(key > 0);
        MainWindow& w = program.main();
        w.show();
        w.showView(ViewKind::InBasket);
        auto* page = qobject_cast<InBasketPage*>(w.view(ViewKind::InBasket));
        QVERIFY(page);
        QTRY_VERIFY(!page->loading());
        page->vtNote->setCurrentIndex(page->findItemNode(key));
        page->notetext->setPlainText(QStringLiteral("压缩时改的"));
        QVERIFY(page->isModified());

        const Command c = commandNamed(command);
        // No answerer: the message is a real box, open until the user
        // closes it (the password dialogs are answered by the command's
        // watchers).
        QPointer<QMessageBox> box;
        bool tried = false, closedByTheTest = false;
        QTimer save;
        save.setInterval(0);
        connect(&save, &QTimer::timeout, [&] {
            auto* d = TestWidgets::topLevel<QProgressDialog>();
            if (tried || !d || !d->isVisible() || d->labelText() != stepLabel(c, Step::Check)) return;
            tried = true;
            page->saveAction->trigger();
            box = TestWidgets::topLevel<QMessageBox>();
        });
        // Were the rebuild held by the message, only this would end it.
        QTimer::singleShot(20000, [&] {
            if (auto* b = TestWidgets::topLevel<QMessageBox>()) {
                closedByTheTest = true;
                b->close();
            }
        });
        // The end's own message (密码保护 says it is done) is the user's to
        // close; the refused save's stays open.
        bool doneSaid = false;
        QTimer answerDone;
        answerDone.setInterval(20);
        connect(&answerDone, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* b = qobject_cast<QMessageBox*>(top);
                if (b && b->isVisible() && !c.done.isEmpty() && b->text() == c.done) {
                    doneSaid = true;
                    b->accept();
                }
            }
        });
        ProgressWatch watch;
        save.start();
        answerDone.start();
        QVERIFY(run(w, c));
        save.stop();
        answerDone.stop();
        QVERIFY(tried);
        QVERIFY(!closedByTheTest);
        QCOMPARE(doneSaid, !c.done.isEmpty());
        QVERIFY(box && box->isVisible());
        // Said as a busy account.
        QVERIFY2(box->text().startsWith(QStringLiteral("保存失败！"))
                     && box->text().contains(QStringLiteral("账户正忙")),
                 qPrintable(box->text()));
        QCOMPARE(watch.labels.last(),
                 stepLabel(c, command == QLatin1String("compact") ? Step::PutInPlace : Step::Follow));
        QVERIFY(!AccountRebuild::running());
        QVERIFY(!QFileInfo::exists(program.path() + QStringLiteral(".part")));
        QCOMPARE(Db().key(), command == QLatin1String("compact") ? DbPassword() : AccountKey::forPassword(c.next));
        box->close();
        QCOMPARE(page->notetext->toPlainText(), QStringLiteral("压缩时改的"));
        QVERIFY(page->saveDetail());
        QCOMPARE(Db().scalar("select nodetitle from usernote where keyid=?", {key}).toString(),
                 QStringLiteral("压缩时改的"));
    }

    // 密码保护 while the automatic backup copies the account in the
    // background: the copy under way is dropped, none starts while the
    // account is written anew, and no copy under the old key is left or
    // listed; the next tick copies the account under its new key.
    void aBackgroundCopyDuringANewPasswordIsDropped()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(QDateTime(QDate(2024, 12, 13), QTime(22, 15, 30)));
        Program program(QString(), true);
        fillAndThin();
        BackgroundBackup* background = program.data().findChild<BackgroundBackup*>();
        QVERIFY(background);
        const Command c = commandNamed(QStringLiteral("protect"));
        bool ticked = false, startedMeanwhile = true;
        QTimer tick;
        tick.setInterval(0);
        connect(&tick, &QTimer::timeout, [&] {
            auto* d = TestWidgets::topLevel<QProgressDialog>();
            if (ticked || !d || !d->isVisible() || d->labelText() != stepLabel(c, Step::PutInPlace)) return;
            ticked = true;
            Backup::resetAutoBackupTime();
            program.data().dbbakTimerTimer();
            startedMeanwhile = background->isRunning();
        });
        BackgroundBackup::pagesPerStep = 1;
        BackgroundBackup::pauseMs = 2;
        program.data().dbbakTimerTimer();
        QTRY_VERIFY(background->stepsSoFar() > 0);
        ProgressWatch watch;
        tick.start();
        QVERIFY(run(program.main(), c));
        tick.stop();
        BackgroundBackup::pagesPerStep = 0;
        BackgroundBackup::pauseMs = 0;
        QVERIFY(ticked);
        QVERIFY(!startedMeanwhile);
        QTRY_VERIFY(!background->isRunning());
        QCOMPARE(boxes.texts(), QStringList{c.done});
        QCOMPARE(Db().key(), AccountKey::forPassword(c.next));

        // Nothing under the old key: not on the disk, not in the list.
        const auto copies
            = [] { return QDir(Backup::resolveBackupDir()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name); };
        QTRY_VERIFY(copies().isEmpty());
        QVERIFY(BackupListing::listedNames().isEmpty());
        for (const QString& f : filesOfTheHome()) QVERIFY2(!opensWith(f, DbPassword()), qPrintable(f));

        clock.advance(60);
        program.data().dbbakTimerTimer();
        QVERIFY(background->isRunning());
        QVERIFY(background->waitUntilDone(30000));
        QCOMPARE(copies().size(), 1);
        const QString copy = copies().first().absoluteFilePath();
        QVERIFY(opensWith(copy, AccountKey::forPassword(c.next)));
        QVERIFY(!opensWith(copy, DbPassword()));
        QCOMPARE(BackupListing::listedNames(), QStringList{copies().first().fileName()});
    }
};

QM_TEST_MAIN(TestAccountRebuild)
#include "tst_accountrebuild.moc"
