// The File menu's backup commands and the restore dialog, driven the way a
// user drives them: file dialogs answered, buttons clicked, boxes answered.
#include "shell/Install.h"
#include "support/FileSizeLimit.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/OwnMounts.h"
#include "support/ProgressWatch.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Typing.h"
#include "support/Widgets.h"
#include "tasks/TaskRows.h"

#include "core/AccountState.h"
#include "core/BackgroundBackup.h"
#include "core/SteppedCopy.h"
#include "core/Backup.h"
#include "core/InstallSettings.h"
#include "core/LongWork.h"
#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "platform/RunSql.h"
#include "shell/BackupCommands.h"
#include "core/ModuleRegistry.h"
#include "shell/RestoreDialog.h"
#include "shell/MainWindow.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "gtd/CollectorWindow.h"
#include "tasks/Tasks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder made read-only for the super-user too is a read-only mount of
// this process's own.
const bool g_ownMounts = OwnMountNamespace();

const QDateTime kMoment(QDate(2024, 12, 13), QTime(22, 15, 30));

int names(Database& db, const QString& name)
{
    return db.scalar("select count(*) from moneyuser where xmname=?", {name}).toInt();
}

void addName(const QString& name)
{
    QVERIFY(Db().exec("insert into moneyuser (indexnum, xmname) values (?, ?)", {1, name}));
}

bool isAccountCopy(const QString& path) { return Backup::testOpenBackup(path); }

// Waits for the automatic backup the data module's tick started in the
// background (none started: at once).
bool backgroundCopyDone()
{
    BackgroundBackup* b = DataModule::instance()->findChild<BackgroundBackup*>();
    return !b || b->waitUntilDone(60000);
}

// Gives the copy at path another account's identity (empty: none, as an
// older copy has).
void setAccountMark(const QString& path, const QString& mark)
{
    Database db;
    QVERIFY(db.open(path, DbPassword()));
    QVERIFY(db.exec("update usermsg set accountmark=?", {mark.isEmpty() ? QVariant() : QVariant(mark)}));
}

void writeJunk(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not an account");
}

// Counts the paints a widget gets.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Rows enough to make a copy or a rebuild take many steps.
void addManyNames()
{
    Transaction t(Db());
    for (int i = 0; i < 3000; ++i) addName(QStringLiteral("名字%1").arg(i));
    QVERIFY(t.commit());
}

// Runs the restore dialog; drive() gets it once it is up and must close it.
void runRestoreDialog(AccountUi& ui, const std::function<void(RestoreDialog*)>& drive)
{
    bool driven = false;
    QTimer::singleShot(0, [&] {
        RestoreDialog* dlg = RestoreDialog::shared();
        QVERIFY(dlg->isVisible());
        driven = true;
        drive(dlg);
        if (dlg->isVisible()) dlg->reject();
    });
    RestoreAccountCommand(nullptr, ui);
    QVERIFY(driven);
}

} // namespace

class TestBackupCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        Backup::resetAutoBackupTime();
    }
    void cleanup()
    {
        BackupFileDialogs::reset();
        delete RestoreDialog::shared();
    }

    void manualBackupName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "mine" << "mine.lmz";
        QTest::newRow("other extension") << "mine.txt" << "mine.txt.lmz";
        QTest::newRow("upper case") << "mine.LMZ" << "mine.LMZ";
        QTest::newRow("lmz") << "mine.lmz" << "mine.lmz";
    }
    void manualBackupName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        TestAccount acc("work");
        QString proposed, title, filter;
        BackupFileDialogs::save = [&](QWidget*, const QString& t, const QString& f, const QString& p) {
            title = t;
            filter = f;
            proposed = p;
            return AppDir() + "out/" + typed;
        };
        QDir().mkpath(AppDir() + "out");
        BackupAccountCommand(nullptr);
        QCOMPARE(title, QStringLiteral("墨舟数据备份"));
        QCOMPARE(proposed, AppDir() + "20241213work.lmz");
        QVERIFY(filter.contains("*.lmz"));
        QVERIFY(isAccountCopy(AppDir() + "out/" + written));
        // It ends saying which copy it made, and where.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("数据备份完成！\n备份文件：%1\n所在文件夹：%2")
                                                .arg(written, QDir::toNativeSeparators(AppDir() + "out"))});
        QCOMPARE(boxes.requests().first().icon, QMessageBox::Information);
    }

    void existingTargetAsksFirst_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void existingTargetAsksFirst()
    {
        QFETCH(bool, overwrite);
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        const QString target = AppDir() + "copy.lmz";
        writeJunk(target);
        boxes.queue(overwrite ? QMessageBox::Yes : QMessageBox::No);
        QCOMPARE(BackupAccountTo(nullptr, AppDir() + "copy"), overwrite);
        QCOMPARE(boxes.texts().first(), QStringLiteral("文件已经存在覆盖吗？"));
        QCOMPARE(boxes.count(), overwrite ? 2 : 1);
        QCOMPARE(boxes.requests().first().icon, QMessageBox::Question);
        QCOMPARE(isAccountCopy(target), overwrite);
    }

    void backupIntoTheAutomaticFolderAsks()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        boxes.queue(QMessageBox::No);
        const QString target = Backup::defaultBackupDir() + "mine.lmz";
        QVERIFY(!BackupAccountTo(nullptr, target));
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.last().endsWith(" 路径为系统自动备份路径\n\n该路径下的文件，系统将会自动清理，确定备份到该目录下吗？"));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(BackupAccountTo(nullptr, target));
        QVERIFY(isAccountCopy(target));
    }

    void manualBackupOfTheOpenFileItselfIsRefused()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        addName("kept");
        QVERIFY(!BackupAccountTo(nullptr, acc.path()));
        QCOMPARE(boxes.last(), QStringLiteral("该帐户数据已经打开!"));
        QVERIFY(Db().isOpen());
        QCOMPARE(names(Db(), "kept"), 1);
    }

    void restoreFromTheList()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        TestAccount acc("work");
        addName("in the copy");
        QVERIFY(Backup::autoBackupTick());
        addName("after the copy");
        writeJunk(Backup::defaultBackupDir() + "junk.lmz");

        runRestoreDialog(acc.ui, [&](RestoreDialog* dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("恢复账户数据"));
            QCOMPARE(dlg->entries(), (QStringList{"1213221530_work", "junk"}));
            dlg->selectEntry("junk");
            QVERIFY(TestWidgets::clickButton(dlg, "恢复"));
            QCOMPARE(boxes.last(), QStringLiteral("无法打开该帐户!"));
            QCOMPARE(boxes.requests().last().icon, QMessageBox::Warning);
            QVERIFY(!dlg->isVisible());
        });
        QCOMPARE(names(Db(), "after the copy"), 1);

        boxes.clear();
        boxes.queue(QMessageBox::Cancel);
        runRestoreDialog(acc.ui, [&](RestoreDialog* dlg) {
            dlg->selectEntry("1213221530_work");
            QVERIFY(TestWidgets::clickButton(dlg, "恢复"));
            QVERIFY(!dlg->isVisible());
        });
        QCOMPARE(boxes.texts(), QStringList{"软件将关闭当前账户并恢复备份，\n当前账户将被覆盖，继续吗？"});
        QCOMPARE(names(Db(), "after the copy"), 1);

        boxes.clear();
        runRestoreDialog(acc.ui, [&](RestoreDialog* dlg) {
            // The kept copy of the first try is not there: nothing was restored.
            QCOMPARE(dlg->entries(), (QStringList{"1213221530_work", "junk"}));
            dlg->selectEntry("1213221530_work");
            QVERIFY(TestWidgets::clickButton(dlg, "恢复"));
        });
        QCOMPARE(boxes.texts(), (QStringList{"软件将关闭当前账户并恢复备份，\n当前账户将被覆盖，继续吗？", "数据恢复完成！"}));
        QVERIFY(Db().isOpen());
        QCOMPARE(names(Db(), "in the copy"), 1);
        QCOMPARE(names(Db(), "after the copy"), 0);
        QVERIFY(QFileInfo::exists(Backup::defaultBackupDir() + "1213221530_restore_work.lmz"));
    }

    // A copy 备份数据库 made where it proposes it (the data folder) is
    // offered by 恢复数据库 beside the backup folder's, and restores.
    void restoreOffersTheCopyTheBackupCommandMade()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        TestAccount acc("work");
        addName("in the manual copy");
        BackupFileDialogs::save = [](QWidget*, const QString&, const QString&, const QString& proposed) { return proposed; };
        BackupAccountCommand(nullptr);
        QVERIFY(isAccountCopy(AppDir() + "20241213work.lmz"));
        QVERIFY(Backup::autoBackupTick());
        addName("after the copy");

        boxes.clear();
        runRestoreDialog(acc.ui, [&](RestoreDialog* dlg) {
            QCOMPARE(dlg->entries(), (QStringList{"1213221530_work", "20241213work"}));
            QVERIFY2(dlg->shownTexts().last().contains(QStringLiteral("备份数据库所作")), qPrintable(dlg->shownTexts().last()));
            dlg->selectEntry("20241213work");
            QVERIFY(TestWidgets::clickButton(dlg, "恢复"));
        });
        QCOMPARE(boxes.last(), QStringLiteral("数据恢复完成！"));
        QCOMPARE(names(Db(), "in the manual copy"), 1);
        QCOMPARE(names(Db(), "after the copy"), 0);
    }

    // Long work keeps the window painting from its start, before its dialog
    // shows.
    void longWorkPaintsBeforeItsDialog()
    {
        QWidget w;
        w.resize(200, 100);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        PaintCounter counter;
        w.installEventFilter(&counter);
        const int delay = LongWork::delayMs;
        LongWork::delayMs = 600000;
        {
            LongWork work(&w, QStringLiteral("正在备份数据..."), 0, true);
            w.update();
            QElapsedTimer running;
            running.start();
            while (counter.paints == 0 && running.elapsed() < 10000) QVERIFY(work.step(0));
            QVERIFY(counter.paints > 0);
            QVERIFY(!work.dialogShown());
        }
        LongWork::delayMs = delay;
        w.removeEventFilter(&counter);
    }

    // The list shows each copy's full date (the names carry none), this
    // account's copies first; a copy of another account, from the list or
    // from 恢复其它备份, replaces this one only after a question of its own.
    void restoreListDatesAndOtherAccounts()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        TestAccount acc("work");
        addName("mine");
        QVERIFY(Backup::autoBackupTick());
        const QString mine = Backup::defaultBackupDir() + "1213221530_work.lmz";
        const QString others = Backup::defaultBackupDir() + "1213221530_other.lmz";
        const QString loose = AppDir() + "loose.lmz";
        QVERIFY(QFile::copy(mine, others));
        QVERIFY(QFile::copy(mine, loose));
        // Copies are told by the identity they carry: another account's, and
        // one without any (an older copy), which goes by its name.
        setAccountMark(others, "0123456789abcdef0123456789abcdef");
        setAccountMark(loose, QString());
        addName("now");
        auto stamp = [](const QString& path, const QDateTime& when) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
        };
        stamp(mine, QDateTime(QDate(2023, 12, 13), QTime(22, 15, 30)));
        stamp(others, QDateTime(QDate(2024, 12, 13), QTime(22, 15, 30)));

        runRestoreDialog(acc.ui, [&](RestoreDialog* dlg) {
            QCOMPARE(dlg->entries(), (QStringList{"1213221530_work", "1213221530_other"}));
            const QStringList texts = dlg->shownTexts();
            QVERIFY2(texts.value(0).contains("2023-12-13 22:15:30"), qPrintable(texts.value(0)));
            QVERIFY2(texts.value(1).contains("2024-12-13 22:15:30"), qPrintable(texts.value(1)));
            QVERIFY(texts.value(1).contains(QStringLiteral("账户“other”")));
            QVERIFY(!texts.value(0).contains(QStringLiteral("账户")));
            // What the list shows is what a user sees.
            QCOMPARE(dlg->backupList->model()->index(1, 0).data().toString(), texts.value(1));
            boxes.queue(QMessageBox::No);
            dlg->selectEntry("1213221530_other");
            QVERIFY(TestWidgets::clickButton(dlg, "恢复"));
        });
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.last().contains(QStringLiteral("是账户“other”的备份，不是当前账户“work”的备份")));
        QCOMPARE(names(Db(), "now"), 1);

        // This account's own copy asks only the usual question.
        boxes.clear();
        runRestoreDialog(acc.ui, [&](RestoreDialog* dlg) {
            dlg->selectEntry("1213221530_work");
            QVERIFY(TestWidgets::clickButton(dlg, "恢复"));
        });
        QCOMPARE(boxes.texts(), (QStringList{"软件将关闭当前账户并恢复备份，\n当前账户将被覆盖，继续吗？", "数据恢复完成！"}));
        QCOMPARE(names(Db(), "now"), 0);
        QCOMPARE(names(Db(), "mine"), 1);
        addName("now");

        // A file of unknown naming from 恢复其它备份 asks too; yes, then OK, restores.
        boxes.clear();
        BackupFileDialogs::open = [&](QWidget*, const QString&, const QString&, const QString&) { return loose; };
        runRestoreDialog(acc.ui, [&](RestoreDialog* dlg) { QVERIFY(TestWidgets::clickButton(dlg, "恢复其它备份")); });
        BackupFileDialogs::reset();
        QCOMPARE(boxes.count(), 3);
        QVERIFY(boxes.texts().at(0).contains(QStringLiteral("无法确认“loose.lmz”是当前账户“work”的备份")));
        QCOMPARE(boxes.texts().at(1), QStringLiteral("软件将关闭当前账户并恢复备份，\n当前账户将被覆盖，继续吗？"));
        QCOMPARE(boxes.texts().at(2), QStringLiteral("数据恢复完成！"));
        QCOMPARE(names(Db(), "now"), 0);
        QCOMPARE(names(Db(), "mine"), 1);
    }

    // The program's own copies whatever their names: 马上备份's proposal
    // ("yyyyMMdd" + "bak.lmz") and a copy renamed like another account's
    // automatic backup carry this account's mark: the list shows them as
    // this account's and the restore asks only the usual question. A copy
    // of another account named like this account's is still asked about.
    void restoreTellsCopiesByTheirMark()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 10, 10)));
        TestAccount acc("work");
        addName("in the copy");
        const QString now = AppDir() + "20261217bak.lmz";
        QVERIFY(BackupAccountTo(nullptr, now));
        boxes.clear();
        const QString renamed = Backup::defaultBackupDir() + "1217101010_bak.lmz";
        const QString foreign = Backup::defaultBackupDir() + "1217101010_work.lmz";
        QVERIFY(QFile::copy(now, renamed));
        QVERIFY(QFile::copy(now, foreign));
        setAccountMark(foreign, "0123456789abcdef0123456789abcdef");
        addName("after the copy");

        runRestoreDialog(acc.ui, [&](RestoreDialog* dlg) {
            const QStringList entries = dlg->entries();
            const QStringList texts = dlg->shownTexts();
            // This account's copies first (the backup command's own in the
            // data folder among them), then the other account's.
            QCOMPARE(entries.size(), 3);
            const qsizetype bak = entries.indexOf(QStringLiteral("1217101010_bak"));
            QVERIFY2(bak >= 0 && bak < 2 && entries.indexOf(QStringLiteral("20261217bak")) < 2, qPrintable(entries.join('|')));
            QVERIFY2(!texts.value(bak).contains(QStringLiteral("账户")), qPrintable(texts.value(bak)));
            QCOMPARE(entries.value(2), QStringLiteral("1217101010_work"));
            QVERIFY2(texts.value(2).contains(QStringLiteral("不是当前账户的备份")), qPrintable(texts.value(2)));
            boxes.queue(QMessageBox::No);
            dlg->selectEntry("1217101010_work");
            QVERIFY(TestWidgets::clickButton(dlg, "恢复"));
        });
        QCOMPARE(boxes.texts(),
                 QStringList{"“1217101010_work.lmz”是另一个账户的备份，不是当前账户“work”的备份。\n"
                             "恢复后当前账户的数据将被它替换，确定要恢复吗？"});
        QCOMPARE(names(Db(), "after the copy"), 1);

        boxes.clear();
        BackupFileDialogs::open = [&](QWidget*, const QString&, const QString&, const QString&) { return now; };
        runRestoreDialog(acc.ui, [&](RestoreDialog* dlg) { QVERIFY(TestWidgets::clickButton(dlg, "恢复其它备份")); });
        QCOMPARE(boxes.texts(), (QStringList{"软件将关闭当前账户并恢复备份，\n当前账户将被覆盖，继续吗？", "数据恢复完成！"}));
        QCOMPARE(names(Db(), "after the copy"), 0);
        QCOMPARE(names(Db(), "in the copy"), 1);
    }

    // 文件 › 恢复数据库 in the running program: the views reload from the
    // restored account at once, and a message says it is done.
    void restoreReloadsEveryView()
    {
        InstallModules();
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        SharedServices services;
        MainWindow w;
        TestAccount acc("work", false);
        QVERIFY(w.openAccount(acc.path(), false));
        const int before = TaskRows::add(QStringLiteral("备份前的任务"));
        QVERIFY(w.showView(ViewKind::Task));
        QVERIFY(Backup::autoBackupTick());
        const int after = TaskRows::add(QStringLiteral("备份后的任务"));
        Tasks::RefreshTask(after);
        QCOMPARE(Tasks::TaskTreeLevel(after), 0);

        QAction* restore = nullptr;
        for (QAction* a : w.fileMenu()->actions())
            if (a->text() == QStringLiteral("恢复数据库")) restore = a;
        QVERIFY(restore && restore->isVisible());
        bool driven = false;
        QTimer::singleShot(0, [&] {
            RestoreDialog* dlg = RestoreDialog::shared();
            if (!dlg->isVisible()) return;
            driven = true;
            dlg->selectEntry("1213221530_work");
            QVERIFY(TestWidgets::clickButton(dlg, "恢复"));
        });
        restore->trigger();
        QVERIFY(driven);
        QCOMPARE(boxes.last(), QStringLiteral("数据恢复完成！"));
        QVERIFY(w.visibleView() && w.visibleView() == w.view(ViewKind::Task));
        QCOMPARE(Tasks::TaskTreeLevel(after), -1);
        QCOMPARE(Tasks::TaskTreeLevel(before), 0);
        QCOMPARE(TaskRows::count("select count(*) from mytask where rctitle='备份后的任务'"), 0);
    }

    void restoreOfTheOpenFileIsRefused()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        BackupFileDialogs::open = [&](QWidget*, const QString& title, const QString&, const QString&) {
            return title == QStringLiteral("选择墨舟数据") ? acc.path() : QString();
        };
        runRestoreDialog(acc.ui, [&](RestoreDialog* dlg) {
            QVERIFY(TestWidgets::clickButton(dlg, "恢复其它备份"));
            QCOMPARE(boxes.texts(), QStringList{"该帐户数据已经打开!"});
            QVERIFY(dlg->isVisible());
        });
        QVERIFY(Db().isOpen());
    }

    void restoreOfAFileThatIsNoAccountIsRefused()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        writeJunk(AppDir() + "other.lmz");
        BackupFileDialogs::open = [&](QWidget*, const QString&, const QString&, const QString&) {
            return AppDir() + "other.lmz";
        };
        runRestoreDialog(acc.ui, [&](RestoreDialog* dlg) {
            QVERIFY(TestWidgets::clickButton(dlg, "恢复其它备份"));
            QCOMPARE(boxes.texts(), QStringList{"无法打开该帐户!"});
            QVERIFY(dlg->isVisible());
        });
        QVERIFY(Db().isOpen());
    }

    // A backup shows a window-modal progress dialog with 取消 while it is
    // written; 取消 leaves no file (and no part of one) and says nothing.
    void backupShowsProgressAndStops()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        addManyNames();
        QWidget window;
        window.show();
        ProgressWatch watch;
        const QString target = AppDir() + "big.lmz";
        QVERIFY(BackupAccountTo(&window, target));
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QVERIFY(isAccountCopy(target));
        boxes.clear();

        watch.restart(true);
        const QString stopped = AppDir() + "stopped.lmz";
        QVERIFY(!BackupAccountTo(&window, stopped));
        QVERIFY(watch.sawDialog);
        QVERIFY(!QFileInfo::exists(stopped));
        QVERIFY(!QFileInfo::exists(stopped + ".part"));
        QCOMPARE(boxes.count(), 0);
        QVERIFY(Db().isOpen());
        QCOMPARE(names(Db(), "名字2999"), 1);
    }

    // The copy of a large account shows its progress, with 取消, from its
    // start (the file's size is known before the copy begins); a small one
    // only if it takes long.
    void largeAccountBackupShowsProgressFromItsStart()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("large");
        QWidget window;
        window.show();
        ProgressWatch watch(600000);
        QVERIFY(BackupAccountTo(&window, AppDir() + "small.lmz"));
        QVERIFY(!watch.sawDialog);
        boxes.clear();
        QVERIFY(Db().exec("insert into doc (dbid,dbtype,filename,fileblob) values (1,1,'big.bin',randomblob(?))",
                          {LongWork::kLongFileBytes}));
        QVERIFY(QFileInfo(acc.path()).size() >= LongWork::kLongFileBytes);
        watch.restart(true);
        QVERIFY(!BackupAccountTo(&window, AppDir() + "large.lmz"));
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QVERIFY(!QFileInfo::exists(AppDir() + "large.lmz"));
        QCOMPARE(boxes.count(), 0);
    }

    // 恢复 shows a window-modal progress dialog with 取消; 取消 while the
    // copy is checked and the current account kept stops the restore with
    // nothing changed, nothing kept and nothing more said.
    void restoreShowsProgressAndStops()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        TestAccount acc("work");
        addManyNames();
        QVERIFY(Backup::autoBackupTick());
        addName("after the copy");
        ProgressWatch watch;
        watch.restart(true);
        runRestoreDialog(acc.ui, [&](RestoreDialog* dlg) {
            dlg->selectEntry("1213221530_work");
            QVERIFY(TestWidgets::clickButton(dlg, "恢复"));
        });
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QCOMPARE(boxes.texts(), QStringList{"软件将关闭当前账户并恢复备份，\n当前账户将被覆盖，继续吗？"});
        QVERIFY(Db().isOpen());
        QCOMPARE(names(Db(), "after the copy"), 1);
        QVERIFY(!QFileInfo::exists(Backup::defaultBackupDir() + "1213221530_restore_work.lmz"));
        QVERIFY(!QFileInfo::exists(Backup::defaultBackupDir() + "1213221530_restore_work.lmz.part"));

        // Not stopped: the restore runs to its end under the dialog.
        watch.restart(false);
        boxes.clear();
        runRestoreDialog(acc.ui, [&](RestoreDialog* dlg) {
            dlg->selectEntry("1213221530_work");
            QVERIFY(TestWidgets::clickButton(dlg, "恢复"));
        });
        QVERIFY(watch.sawDialog);
        QCOMPARE(boxes.last(), QStringLiteral("数据恢复完成！"));
        QCOMPARE(names(Db(), "after the copy"), 0);
        QCOMPARE(names(Db(), "名字2999"), 1);
    }

    // The automatic backup of the running program copies in the background:
    // no modal window and no progress dialog come, the status line says it
    // runs, and a note saved from a collector meanwhile is stored at once.
    // The copy opens with the account's key, passes the engine's full check
    // and holds every row committed before it began and the note too,
    // carried into it without starting again; it is listed and nothing is
    // said.
    void automaticBackupLeavesTheWindowToTheUser()
    {
        InstallModules();
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        SharedServices services;
        MainWindow w;
        TestAccount acc("work", false);
        InstallDataModule(*acc.data());
        QVERIFY(w.openAccount(acc.path(), false));
        addManyNames();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* background = acc.data()->findChild<BackgroundBackup*>();
        QVERIFY(background);
        auto* sign = w.findChild<QLabel*>("autoBackupSign");
        QVERIFY(sign && !sign->isVisible());
        // Whatever turn of the event loop comes: no modal window, no dialog.
        bool modalSeen = false, dialogSeen = false;
        QTimer look;
        look.setInterval(0);
        connect(&look, &QTimer::timeout, [&] {
            modalSeen = modalSeen || QApplication::activeModalWidget() != nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                dialogSeen = dialogSeen || (qobject_cast<QProgressDialog*>(top) && top->isVisible());
        });
        look.start();
        const QString copy = Backup::defaultBackupDir() + "1213221530_work.lmz";
        BackgroundBackup::pagesPerStep = 1;
        BackgroundBackup::pauseMs = 2;
        Backup::resetAutoBackupTime();
        DataModule::instance()->dbbakTimerTimer();
        QVERIFY(background->isRunning());
        QVERIFY(sign->isVisible());
        QTRY_VERIFY(background->stepsSoFar() > 0);

        // 操作 › 新信息, a note typed, 保存并关闭, while the copy runs.
        QVERIFY(background->isRunning());
        TestWidgets::menuEntry(w.operationMenu(), "新信息")->trigger();
        CollectorWindow* c = CollectorWindow::first();
        QVERIFY(c && c->isVisible());
        TestWidgets::typeText(c->notetext, "备份时记下的");
        c->saveAndCloseAction->trigger();
        QCOMPARE(Db().scalar("select count(*) from usernote where nodetitle=?", {QStringLiteral("备份时记下的")}).toInt(), 1);

        const bool done = background->waitUntilDone(60000);
        BackgroundBackup::pagesPerStep = 0;
        BackgroundBackup::pauseMs = 0;
        QVERIFY(done);
        look.stop();
        QVERIFY(!modalSeen);
        QVERIFY(!dialogSeen);
        QVERIFY(!sign->isVisible());
        // The save went into the copy: it never started again.
        QCOMPARE(background->lastReport().restarts, 0);
        Database db;
        QVERIFY(db.open(copy, Db().key(), Database::Mode::ReadOnly));
        QCOMPARE(db.scalar("pragma integrity_check").toString(), QStringLiteral("ok"));
        QCOMPARE(db.scalar("select count(*) from moneyuser where xmname like '名字%'").toInt(), 3000);
        QCOMPARE(db.scalar("select count(*) from usernote where nodetitle=?", {QStringLiteral("备份时记下的")}).toInt(), 1);
        // Listed relative to the data folder, as every copy in it is.
        QCOMPARE(Db().scalar("select count(*) from databaklist where sfilename=?", {"data/backup/1213221530_work.lmz"}).toInt(), 1);
        QVERIFY(!QFileInfo::exists(copy + ".part"));
        QCOMPARE(boxes.count(), 0);
        QVERIFY(w.statusBar()->currentMessage().isEmpty());
    }

    // An automatic backup that meets the account locked by another
    // connection tries again at the next ticks and says nothing while it
    // may still work; when the account stays busy it says so, not that the
    // disk is full. A disk that takes no byte (or a folder that cannot be
    // written) says the disk text at once.
    void automaticBackupTellsABusyAccountFromAFullDisk_data()
    {
        QTest::addColumn<QString>("lock");     // what another connection holds
        QTest::addColumn<int>("freedAfter");   // ticks after which it lets go (0: never)
        QTest::addColumn<QString>("trouble");  // "full", "read-only folder", "folder gone" or ""
        QTest::addColumn<QString>("said");     // the start of the text, "" for none
        const QString busy = QStringLiteral("自动备份失败：账户正忙");
        const QString disk = QStringLiteral("自动备份失败：无法写入备份文件夹");
        QTest::newRow("write lock held") << "begin immediate" << 0 << "" << busy;
        QTest::newRow("exclusive lock held") << "begin exclusive" << 0 << "" << busy;
        QTest::newRow("lock let go before the last try") << "begin immediate" << 1 << "" << "";
        QTest::newRow("full disk") << "" << 0 << "full" << disk;
        QTest::newRow("read-only folder") << "" << 0 << "read-only folder" << disk;
        // The chosen folder on a stick that was taken out: it cannot be
        // made, and no copy goes elsewhere unsaid.
        QTest::newRow("backup folder taken away") << "" << 0 << "folder gone" << disk;
    }
    void automaticBackupTellsABusyAccountFromAFullDisk()
    {
        QFETCH(QString, lock);
        QFETCH(int, freedAfter);
        QFETCH(QString, trouble);
        QFETCH(QString, said);
        if (trouble == "read-only folder") QVERIFY2(g_ownMounts, "no mount namespace of its own could be made");
        InstallModules();
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        SharedServices services;
        MainWindow w;
        TestAccount acc("work", false);
        InstallDataModule(*acc.data());
        QVERIFY(w.openAccount(acc.path(), false));
        addName("kept");
        Backup::resetAutoBackupTime();
        if (trouble == "read-only folder") {
            const QString folder = AppDir() + "locked";
            QVERIFY(QDir().mkpath(folder));
            IniFile(ConfigIniPath()).writeString("SYS", "BakPath", folder);
            // Read-only for every user, the super-user too: the folder is
            // mounted again on itself without write access.
            const QByteArray at = QFile::encodeName(folder);
            QVERIFY(::mount(at.constData(), at.constData(), nullptr, MS_BIND, nullptr) == 0);
            QVERIFY(::mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0);
        }
        // Where the stick was, a file: no folder can be made below it.
        const QString stick = AppDir() + "stick";
        if (trouble == "folder gone") {
            QFile taken(stick);
            QVERIFY(taken.open(QIODevice::WriteOnly));
            IniFile(ConfigIniPath()).writeString("SYS", "BakPath", stick + "/备份");
        }
        Database writer;
        if (!lock.isEmpty()) {
            QVERIFY(writer.open(acc.path(), DbPassword()));
            QVERIFY(writer.exec(lock));
            // The account's own connection waits only briefly for the lock.
            Db().setBusyTimeout(50);
        }
        const int ticks = trouble.isEmpty() ? Backup::kBusyTicks : 1;
        for (int tick = 1; tick <= ticks; ++tick) {
            if (freedAfter > 0 && tick == freedAfter + 1) {
                QVERIFY(writer.exec("rollback"));
                writer.close();
            }
            std::optional<FileSizeLimit> full;
            if (trouble == "full") full.emplace();
            DataModule::instance()->dbbakTimerTimer();
            QVERIFY(backgroundCopyDone());
            full.reset();
            QCoreApplication::processEvents();
            if (tick < ticks) {
                // Not said while the next tick may still make it.
                QCOMPARE(boxes.count(), 0);
                QVERIFY(w.statusBar()->currentMessage().isEmpty());
            }
            clock.advance(60);
        }
        if (said.isEmpty()) {
            QCoreApplication::processEvents();
            QCOMPARE(boxes.count(), 0);
            QVERIFY(w.statusBar()->currentMessage().isEmpty());
            QCOMPARE(QDir(Backup::resolveBackupDir()).entryList(QDir::Files).size(), 1);
            return;
        }
        QTRY_COMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().startsWith(said), qPrintable(boxes.last()));
        QCOMPARE(w.statusBar()->currentMessage(), boxes.last());
        QVERIFY(QDir(Backup::resolveBackupDir()).entryList(QDir::Files).isEmpty());
        if (trouble == "folder gone") {
            QVERIFY2(boxes.last().contains(QDir::toNativeSeparators(stick + "/备份")), qPrintable(boxes.last()));
            QVERIFY(QDir(Backup::defaultBackupDir()).entryList(QDir::Files).isEmpty());
            QVERIFY(QFile::remove(stick));
        }
        if (writer.isOpen()) {
            QVERIFY(writer.exec("rollback"));
            writer.close();
        }
        if (trouble == "read-only folder") QVERIFY(::umount2(QFile::encodeName(AppDir() + "locked").constData(), 0) == 0);
        // Once the trouble is over the next tick backs up and clears the line.
        clock.advance(31 * 60);
        DataModule::instance()->dbbakTimerTimer();
        QVERIFY(backgroundCopyDone());
        QCOMPARE(QDir(Backup::resolveBackupDir()).entryList(QDir::Files).size(), 1);
        QVERIFY(w.statusBar()->currentMessage().isEmpty());
    }

    // While the automatic backup copies the account (its copy file is being
    // written) the main window keeps painting, with no dialog above it.
    void automaticBackupPaintsWhileItCopies()
    {
        InstallModules();
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        SharedServices services;
        MainWindow w;
        TestAccount acc("work", false);
        InstallDataModule(*acc.data());
        QVERIFY(w.openAccount(acc.path(), false));
        addManyNames();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        const QString copy = Backup::defaultBackupDir() + "1213221530_work.lmz";
        const QString part = copy + ".part";
        PaintCounter counter;
        w.installEventFilter(&counter);
        // Each time the window gets its turn while the copy file is there:
        // a paint asked for at the turn before has happened.
        int turnsWhileCopying = 0;
        int paintsWhileCopying = 0;
        int paintsAsked = -1;
        QTimer look;
        look.setInterval(0);
        connect(&look, &QTimer::timeout, [&] {
            if (!QFileInfo::exists(part)) return;
            ++turnsWhileCopying;
            if (paintsAsked >= 0 && counter.paints > paintsAsked) ++paintsWhileCopying;
            paintsAsked = counter.paints;
            w.update();
        });
        BackgroundBackup::pagesPerStep = 4;
        BackgroundBackup::pauseMs = 1;
        Backup::resetAutoBackupTime();
        ProgressWatch watch;
        look.start();
        DataModule::instance()->dbbakTimerTimer();
        const bool done = backgroundCopyDone();
        look.stop();
        BackgroundBackup::pagesPerStep = 0;
        BackgroundBackup::pauseMs = 0;
        w.removeEventFilter(&counter);
        QVERIFY(done);
        QVERIFY(!watch.sawDialog);
        QVERIFY(turnsWhileCopying >= 2);
        QVERIFY(paintsWhileCopying >= 1);
        QVERIFY(isAccountCopy(copy));
        QVERIFY(!QFileInfo::exists(part));
        QCOMPARE(boxes.count(), 0);
    }

    // 文件 › 备份数据库 while the user works: a note saved from the
    // collector a second into the copy is stored at once, with no message
    // (the only one is the one naming the copy at the end); the copy opens
    // whole and holds it, the save carried into it.
    void manualBackupKeepsASaveMadeDuringTheCopy()
    {
        InstallModules();
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        SharedServices services;
        MainWindow w;
        TestAccount acc("work", false);
        QVERIFY(w.openAccount(acc.path(), false));
        addManyNames();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString target = AppDir() + "手动备份.lmz";
        BackupFileDialogs::save = [&](QWidget*, const QString&, const QString&, const QString&) { return target; };
        const QString note = QStringLiteral("备份时记下的");
        bool saved = false, copying = false;
        int storedAtOnce = -1, boxesAtSave = -1;
        // One second into the copy: 操作 › 新信息, a note typed, 保存并关闭.
        QTimer::singleShot(1000, [&] {
            copying = QFileInfo::exists(target + ".part");
            TestWidgets::menuEntry(w.operationMenu(), "新信息")->trigger();
            CollectorWindow* c = CollectorWindow::first();
            QVERIFY(c && c->isVisible());
            TestWidgets::typeText(c->notetext, note);
            c->saveAndCloseAction->trigger();
            storedAtOnce = Db().scalar("select count(*) from usernote where nodetitle=?", {note}).toInt();
            boxesAtSave = boxes.count();
            saved = true;
        });
        // A copy slow enough to last well beyond that second.
        SteppedCopy::pagesPerStep = 1;
        SteppedCopy::pauseMs = 3;
        const bool triggered = TestWidgets::triggerAction(w.fileMenu(), QStringLiteral("备份数据库"));
        SteppedCopy::pagesPerStep = 0;
        SteppedCopy::pauseMs = 0;
        QVERIFY(triggered);
        QVERIFY(saved);
        QVERIFY(copying);
        QCOMPARE(storedAtOnce, 1);
        QCOMPARE(boxesAtSave, 0);
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().startsWith(QStringLiteral("数据备份完成！\n备份文件：手动备份.lmz")), qPrintable(boxes.last()));
        QVERIFY(!QFileInfo::exists(target + ".part"));
        Database db;
        QVERIFY(db.open(target, Db().key(), Database::Mode::ReadOnly));
        QCOMPARE(db.scalar("pragma integrity_check").toString(), QStringLiteral("ok"));
        QCOMPARE(db.scalar("select count(*) from usernote where nodetitle=?", {note}).toInt(), 1);
        QCOMPARE(db.scalar("select count(*) from moneyuser where xmname like '名字%'").toInt(), 3000);
    }

    // The sign of the automatic backup takes its room from the text at the
    // left of the status line: while it shows, no other widget of the line
    // moves.
    void automaticBackupSignMovesNoOtherWidget()
    {
        InstallModules();
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        SharedServices services;
        MainWindow w;
        TestAccount acc("work", false);
        InstallDataModule(*acc.data());
        QVERIFY(w.openAccount(acc.path(), false));
        addManyNames();
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* sign = w.findChild<QLabel*>("autoBackupSign");
        QVERIFY(sign && !sign->isVisible());
        auto* background = acc.data()->findChild<BackgroundBackup*>();
        // Where each widget of the line shows, but the text at its left,
        // which gives the sign its room.
        auto places = [&] {
            QCoreApplication::processEvents();
            QList<QRect> out;
            for (QWidget* c : w.statusBar()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (c != sign && c->isVisible() && c->objectName() != QLatin1String("lb1"))
                    out << QRect(c->mapTo(&w, QPoint(0, 0)), c->size());
            return out;
        };
        const QList<QRect> before = places();
        QVERIFY2(before.size() >= 3, qPrintable(QString::number(before.size())));
        BackgroundBackup::pagesPerStep = 1;
        BackgroundBackup::pauseMs = 2;
        Backup::resetAutoBackupTime();
        DataModule::instance()->dbbakTimerTimer();
        QVERIFY(background->isRunning());
        QTRY_VERIFY(sign->isVisible() && background->stepsSoFar() > 0);
        const QList<QRect> during = places();
        const QRect signAt(sign->mapTo(&w, QPoint(0, 0)), sign->size());
        const bool done = background->waitUntilDone(60000);
        BackgroundBackup::pagesPerStep = 0;
        BackgroundBackup::pauseMs = 0;
        QVERIFY(done);
        QCOMPARE(during, before);
        for (const QRect& r : before) QVERIFY(!r.intersects(signAt));
        QVERIFY(!sign->isVisible());
        QCOMPARE(places(), before);
    }

    // When no automatic backup could be made for longer than two intervals
    // (another program changing the account all through every copy), the
    // status line says so; the next copy made clears it.
    void statusLineSaysWhenNoBackupWasMadeForTwoIntervals()
    {
        InstallModules();
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        SharedServices services;
        MainWindow w;
        IniFile(ConfigIniPath()).writeString("SYS", "BakTime", "10");
        TestAccount acc("work", false);
        InstallDataModule(*acc.data());
        QVERIFY(w.openAccount(acc.path(), false));
        addManyNames();
        auto* background = acc.data()->findChild<BackgroundBackup*>();
        Backup::resetAutoBackupTime();
        // Another program commits after every step of the copy.
        Database other;
        QVERIFY(other.open(acc.path(), DbPassword()));
        int writes = 0, stepsSeen = 0;
        QTimer writer;
        writer.setInterval(1);
        connect(&writer, &QTimer::timeout, [&] {
            if (!other.isOpen() || background->stepsSoFar() <= stepsSeen) return;
            stepsSeen = background->stepsSoFar();
            QVERIFY(other.exec("update moneyuser set indexnum=? where xmname='名字1'", {++writes}));
        });
        writer.start();
        BackgroundBackup::pagesPerStep = 1;
        BackgroundBackup::pauseMs = 5;
        auto tickAndWait = [&] {
            stepsSeen = 0;
            DataModule::instance()->dbbakTimerTimer();
            return background->waitUntilDone(60000);
        };
        QVERIFY(tickAndWait());
        QVERIFY(w.statusBar()->currentMessage().isEmpty());
        // Twenty minutes (two intervals) on: not yet.
        clock.advance(20 * 60);
        QVERIFY(tickAndWait());
        QVERIFY(w.statusBar()->currentMessage().isEmpty());
        clock.advance(60);
        QVERIFY(tickAndWait());
        const QString said = w.statusBar()->currentMessage();
        QVERIFY2(said.startsWith(QStringLiteral("已有21分钟没能完成自动备份")), qPrintable(said));
        QVERIFY(QDir(Backup::resolveBackupDir()).entryList(QDir::Files).isEmpty());
        // Left alone, the account is copied at the next tick.
        other.close();
        clock.advance(60);
        const bool made = tickAndWait();
        writer.stop();
        BackgroundBackup::pagesPerStep = 0;
        BackgroundBackup::pauseMs = 0;
        QVERIFY(made);
        QCOMPARE(QDir(Backup::resolveBackupDir()).entryList(QDir::Files).size(), 1);
        QVERIFY(w.statusBar()->currentMessage().isEmpty());
        QCOMPARE(boxes.count(), 0);
    }

    // The rebuild runs beside the window: its progress shows above it with
    // 取消 (pressed at each step in tst_accountrebuild).
    void compactionShowsProgressWithCancel()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        addManyNames();
        QWidget window;
        window.show();
        ProgressWatch watch;
        watch.restart(false);
        QVERIFY(CompactAccountCommand(&window));
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QVERIFY(Db().isOpen());
        QCOMPARE(names(Db(), "名字2999"), 1);
        QCOMPARE(boxes.count(), 0);
    }

    void compactionCommandReopensTheAccount()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        addName("kept");
        QVERIFY(CompactAccountCommand(nullptr));
        QVERIFY(Db().isOpen());
        QCOMPARE(names(Db(), "kept"), 1);
        QCOMPARE(boxes.count(), 0);
    }
};

QM_TEST_MAIN(TestBackupCommands)
#include "tst_backupcommands.moc"
