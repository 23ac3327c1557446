// A full file system (here: a file-size limit of zero bytes on the process):
// saving settings, a task, the task details, an attachment, a backup and a
// compaction each say that they failed, and config.ini and the account keep
// every byte. Once there is room again, the kept edits save.
#include "shell/Install.h"
#include "support/FileSizeLimit.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "tasks/TaskRows.h"

#include "core/AccountState.h"
#include "core/AttachmentList.h"
#include "core/Backup.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "shell/BackupCommands.h"
#include "core/ModuleRegistry.h"
#include "shell/MainWindow.h"
#include "shell/SettingsDialog.h"
#include "tasks/TaskEditor.h"
#include "tasks/TaskDetailsPanel.h"
#include "tasks/TaskListPages.h"
#include "tasks/Tasks.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>

namespace {
// A file that can't be opened gives an empty array, just as an empty file does. Two failed reads
// would therefore compare equal, which is why settingsFileKeepsItsBytes checks the size before it
// relies on a comparison.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestFullDisk : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { InstallModules(); }
    // Qt Test runs this before each test function, so settings and accounts from one test don't
    // reach the next.
    void init() { TestHome::reset(); }

    void settingsFileKeepsItsBytes()
    {
        {
            // Nothing here calls save(), so the values must be in the file once the object is
            // gone; the size check below holds it to that.
            IniFile ini(ConfigIniPath());
            ini.writeString("SYS", "dbfile", "/somewhere/我的账户.lmz");
            ini.writeString("HotKey", "hotkey01", "Ctrl+Alt+Q");
        }
        const QByteArray before = bytesOf(ConfigIniPath());
        QVERIFY(before.size() > 10);
        IniFile ini(ConfigIniPath());
        // The new value has to stay in memory until save(): the comparison after the failed save
        // expects the old bytes, without ROWH.
        ini.writeString("SYS", "ROWH", "30");
        {
            FileSizeLimit full;
            QVERIFY(!ini.save());
        }
        QCOMPARE(bytesOf(ConfigIniPath()), before);
        // The same object saves again without ROWH being set a second time, so a failed save must
        // not drop pending values.
        QVERIFY(ini.save());
        QVERIFY(bytesOf(ConfigIniPath()).contains("ROWH=30"));
    }

    void everySaveSaysItFailed()
    {
        // Locals are destroyed in reverse order: the account goes first, then the window, then the
        // services, and the box answerer outlasts them all.
        MsgBoxAnswerer boxes;
        SharedServices services;
        MainWindow w;
        TestAccount acc("full");
        InstallModules();
        const int id = TaskRows::add(QStringLiteral("磁盘满了"));
        w.show();
        QVERIFY(w.showView(ViewKind::Task));
        Tasks::LoadTasks();
        // Both snapshots are taken after the task is added and the view loaded, so that whatever
        // the setup writes belongs to the baseline.
        const QByteArray account = bytesOf(acc.path());
        const QByteArray settings = bytesOf(ConfigIniPath());

        // 选项 › 确定.
        bool applied = true;
        // Queued beforehand because the settings dialog runs its own event loop, where this then
        // fires. If no dialog is found, applied stays true and the check after the call fails.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // Flipping the box gives the dialog a real change to save.
            dialog->cbShowStatusInfo->setChecked(!dialog->cbShowStatusInfo->isChecked());
            {
                FileSizeLimit full;
                applied = dialog->applySettings();
            }
            // Closes the dialog, so that ShowSettingsDialog returns.
            dialog->reject();
        });
        ShowSettingsDialog(&w);
        QVERIFY(!applied);
        QCOMPARE(boxes.last(), QStringLiteral("保存错误！"));

        // A task in the editor.
        Tasks::NewTask();
        QPointer<TaskEditor> e = TaskEditor::sharedEditor(false);
        QVERIFY(e);
        e->subjectEdit->setText(QStringLiteral("存不进去"));
        {
            FileSizeLimit full;
            QVERIFY(!e->saveRecord());
        }
        QVERIFY(boxes.last().startsWith(QStringLiteral("保存失败")));
        QVERIFY(e->isModified());

        // The details panel keeps its edit until a save succeeds.
        TaskDetailsPanel* panel = TaskListPages::current()->details();
        panel->showTaskDetails(id);
        // The title 磁盘满了 becomes 磁盘满了！, the text expected in the panel after the failure and in
        // the database after the later save.
        panel->subjectEdit()->setText(panel->subjectEdit()->text() + QStringLiteral("！"));
        QVERIFY(panel->isModified());
        {
            FileSizeLimit full;
            QVERIFY(!panel->saveDetails());
        }
        QVERIFY(boxes.last().startsWith(QStringLiteral("保存失败！")));
        QVERIFY(panel->isModified());
        QCOMPARE(panel->subjectEdit()->text(), QStringLiteral("磁盘满了！"));

        // An attachment of the task.
        const QString file = AppDir() + "附件.txt";
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("attachment bytes");
        }
        // Stand in for the user's choices so that addFromMenu runs unattended. The first holds a
        // reference to the local file, so resetDialogs must run before this function ends.
        AttachmentList::dialogs().openFiles = [&](QWidget*) { return QStringList{file}; };
        AttachmentList::dialogs().chooseStorage = [](QWidget*, int& kind, bool& sub) {
            kind = AttachStored;
            sub = false;
            return true;
        };
        const int stored = TaskRows::count("select count(*) from doc");
        {
            FileSizeLimit full;
            panel->attachments()->addFromMenu();
        }
        QVERIFY(boxes.last().startsWith(QStringLiteral("附件保存失败")));
        QCOMPARE(panel->attachments()->count(), 1); // still listed, not lost
        QCOMPARE(TaskRows::count("select count(*) from doc"), stored);
        AttachmentList::resetDialogs();

        // 备份数据库 and 压缩数据.
        {
            FileSizeLimit full;
            QVERIFY(!BackupAccountTo(&w, AppDir() + "手动备份.lmz"));
            QVERIFY2(boxes.last().startsWith(QStringLiteral("备份失败!")) && boxes.last().contains(QStringLiteral("磁盘已满")),
                     qPrintable(boxes.last()));
            QVERIFY(!CompactAccountCommand(&w));
            QVERIFY(boxes.last().startsWith(QStringLiteral("压缩数据失败")));
        }
        QVERIFY(!QFileInfo::exists(AppDir() + "手动备份.lmz"));
        // A failed compaction must leave the account open, since the saves below still need it.
        QVERIFY(acc.data()->isConnected());

        // Compared before the retries, which change the account when they succeed.
        QCOMPARE(bytesOf(acc.path()), account);
        QCOMPARE(bytesOf(ConfigIniPath()), settings);

        // Room again: what was kept saves.
        QVERIFY(panel->saveDetails());
        QVERIFY(!panel->isModified());
        QCOMPARE(TaskRows::field(id, "rctitle").toString(), QStringLiteral("磁盘满了！"));
        QVERIFY(e->saveRecord());
        // Exactly one row: the failed attempt left none behind, and the retry added no duplicate.
        QCOMPARE(TaskRows::count("select count(*) from mytask where rctitle='存不进去'"), 1);
        e->close();
    }

    // An automatic backup that fails says so on the status line and once in
    // a box, keeps logging, and removes none of the older copies.
    void failedAutomaticBackupIsSaidOnce()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(QDateTime(QDate(2026, 4, 1), QTime(10, 0, 0)));
        SharedServices services;
        MainWindow w;
        TestAccount acc("bak", false);
        QVERIFY(w.openAccount(acc.path(), false));
        IniFile(ConfigIniPath()).writeString("SYS", "BakCount", "3");
        // Backups at 10:00, 10:31, 11:02 and 11:33. Their names carry the clock's time, so
        // advancing it keeps them distinct.
        for (int i = 0; i < 4; ++i) {
            QVERIFY(Backup::autoBackupTick());
            clock.advance(31 * 60);
        }
        // Listed after four good backups with BakCount at 3. A failed tick that removed an old
        // copy, or left an unfinished one, would change this list.
        QStringList before = QDir(Backup::resolveBackupDir()).entryList(QDir::Files);
        for (int i = 0; i < 2; ++i) {
            {
                FileSizeLimit full;
                QVERIFY(!Backup::autoBackupTick());
            }
            // Waits, as the box may appear only once events are processed. In the second round the
            // count is already 1, so the check after the loop is the one that catches a repeated
            // box.
            QTRY_COMPARE(boxes.count(), 1);
            QVERIFY(w.statusBar()->currentMessage().startsWith(QStringLiteral("自动备份失败")));
            clock.advance(31 * 60);
        }
        QCOMPARE(boxes.count(), 1); // once a run
        QCOMPARE(QDir(Backup::resolveBackupDir()).entryList(QDir::Files), before);
        // The next good backup clears the status line.
        QVERIFY(Backup::autoBackupTick());
        QVERIFY(w.statusBar()->currentMessage().isEmpty());
    }
};

QM_TEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
