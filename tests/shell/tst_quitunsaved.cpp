// Quitting on a full disk: the account lies on a small file system of its
// own (a tmpfs mounted in this process's own mount namespace, so it goes
// with the process however the test ends), filled to the last byte. Text
// typed in the mind sweep and in a collector cannot be written: 文件 › 退出
// stops with the window that failed, and both texts stay; 放弃 (a second
// question) throws a text away explicitly; once the disk has room the next
// 退出 stores both. Opening another account stops the same way.
#include "shell/Install.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Typing.h"
#include "support/Widgets.h"
#include "support/FixedClock.h"
#include "tasks/TaskRows.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/EditorRegistry.h"
#include "core/ModuleRegistry.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "gtd/Gtd.h"
#include "gtd/InBasketPage.h"
#include "gtd/MindSweepWindow.h"
#include "gtd/CollectorWindow.h"
#include "records/MemoEditor.h"
#include "platform/Database.h"
#include "core/InstallSettings.h"
#include "platform/RunSql.h"
#include "platform/AppDir.h"
#include "platform/SqlQuery.h"
#include "shell/MainWindow.h"
#include "tasks/TaskDetailsPanel.h"
#include "tasks/TaskListPages.h"
#include "tasks/Tasks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include "support/OwnMounts.h"

#include <cerrno>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Before main (one thread still): this process gets a mount namespace of its
// own, so its small file system is seen by no one else and cannot outlive it.
const bool g_ownMounts = OwnMountNamespace();

// A tmpfs of `bytes` mounted on a temporary folder in the data folder (an
// account outside it would first be shown and asked about); unmounted when
// it goes.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes)
    {
        if (!dir_.isValid()) return;
        const QByteArray options = "size=" + QByteArray::number(bytes);
        mounted_ = mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                         options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_) umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString path() const { return dir_.path() + QStringLiteral("/"); }
    // Writes a filler until the disk refuses another byte.
    bool fill()
    {
        QFile f(path() + QStringLiteral("filler.bin"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size()) {}
        while (f.write("x", 1) == 1) {}
        f.close();
        return f.size() > 0;
    }
    void free() { QFile::remove(path() + QStringLiteral("filler.bin")); }

private:
    QTemporaryDir dir_{AppDir() + QStringLiteral("small-XXXXXX")};
    bool mounted_ = false;
};

const QString kSweepText = QStringLiteral("磁盘满时想到的事");
const QString kCollectorText = QStringLiteral("磁盘满时收集的信息");
// The windows say the cause the engine found: the disk is full.
const QString kSweepFailed = QStringLiteral("保存失败！记录未能写入账户（磁盘已满），内容仍保留在窗口中。");
const QString kCollectorFailed = QStringLiteral("保存失败！信息未能写入账户（磁盘已满），内容仍保留在收集器中。");

QString abandonQuestion(const QString& caption)
{
    return QStringLiteral("“") + caption +
           QStringLiteral("”的内容未能保存，仍保留在窗口中。\n"
                          "选择“丢弃”将丢弃这些内容并继续关闭；选择“取消”则不关闭，改正内容或腾出磁盘空间后可再保存。");
}

// One value of the account file, read with a connection of its own.
QStringList column(const QString& path, const QString& sql)
{
    Database db;
    QStringList out;
    if (!db.open(path, DbPassword(), Database::Mode::ReadOnly)) return {QStringLiteral("<not opened>")};
    SqlQuery q(&db);
    if (!RunSql(q, sql)) return {QStringLiteral("<failed>")};
    for (; !q.eof(); q.next()) out << q.str(QStringLiteral("v"));
    return out;
}

} // namespace

class TestQuitUnsaved : public QObject {
    Q_OBJECT

    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> home_;  // the data module and a second account
    std::unique_ptr<SmallDisk> disk_;
    QString account_;                    // the account on the small disk

    InBasketPage* inBasket() const { return qobject_cast<InBasketPage*>(main_->view(ViewKind::InBasket)); }

    // 操作 › 新信息, and text typed into it.
    CollectorWindow* typeInCollector()
    {
        QAction* entry = TestWidgets::menuEntry(main_->operationMenu(), QStringLiteral("新信息"));
        if (!entry) return nullptr;
        entry->trigger();
        CollectorWindow* c = CollectorWindow::first();
        if (!c || !c->isVisible()) return nullptr;
        TestWidgets::typeText(c->notetext, kCollectorText);
        return c;
    }

    // 工作篮, its 大脑清理器, and text typed under the first trigger.
    MindSweepWindow* typeInMindSweep()
    {
        QToolButton* nav = main_->findNavButton(QStringLiteral("toolbar02"));
        if (!nav) return nullptr;
        nav->click();
        if (!inBasket() || !TestWidgets::triggerAction(inBasket()->toolbar, "大脑清理器")) return nullptr;
        MindSweepWindow* w = MindSweepWindow::instance();
        if (!w || !QTest::qWaitForWindowExposed(w)) return nullptr;
        if (w->pathEdit->text().isEmpty()) return nullptr; // no trigger selected
        TestWidgets::typeText(w->contentEdit, kSweepText);
        return w;
    }

    bool quitByMenu() { return TestWidgets::triggerAction(main_->fileMenu(), QStringLiteral("退出")); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(g_ownMounts, "no mount namespace of its own could be made for the small file system");
    }

    void init()
    {
        TestHome::reset();
        InstallModules();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        services_ = std::make_unique<SharedServices>();
        main_ = std::make_unique<MainWindow>();
        main_->resize(1000, 700);
        home_ = std::make_unique<TestAccount>(QStringLiteral("home"), false);
        // The account goes onto a disk with a little room beside it.
        const qint64 size = QFileInfo(home_->path()).size();
        disk_ = std::make_unique<SmallDisk>(size + 2 * 1024 * 1024);
        QVERIFY(disk_->mounted());
        account_ = disk_->path() + QStringLiteral("small.lmz");
        QVERIFY(QFile::copy(home_->path(), account_));
        QVERIFY(AccountService::openAccount(account_, false, home_->ui));
        QVERIFY(Account().accountOpen);
        main_->show();
    }

    void cleanup()
    {
        boxes_->setFallback(QMessageBox::Discard);
        if (disk_) disk_->free();
        Gtd::CloseCollectors();
        Gtd::CloseMindSweep();
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (DataModule* d = DataModule::instance()) d->dbConnection.close();
        home_.reset();
        disk_.reset();
        services_.reset();
        boxes_.reset();
    }

    // The window asked first fails and the user keeps it: the program stays
    // with both texts. Freed, 退出 stores both and ends.
    void quitStopsOnEitherWindow_data()
    {
        QTest::addColumn<bool>("collectorFirst");
        QTest::newRow("mind sweep asked first") << false;
        QTest::newRow("collector asked first") << true;
    }
    void quitStopsOnEitherWindow()
    {
        QFETCH(bool, collectorFirst);
        QPointer<CollectorWindow> collector;
        QPointer<MindSweepWindow> sweep;
        if (collectorFirst) collector = typeInCollector();
        sweep = typeInMindSweep();
        if (!collectorFirst) collector = typeInCollector();
        QVERIFY(collector && sweep);
        QVERIFY(disk_->fill());

        boxes_->queue(QMessageBox::Ok);
        boxes_->queue(QMessageBox::Cancel);
        QVERIFY(quitByMenu());
        const QString failed = collectorFirst ? kCollectorFailed : kSweepFailed;
        const QString caption = collectorFirst ? collector->windowTitle() : sweep->windowTitle();
        QCOMPARE(boxes_->texts(), QStringList({failed, abandonQuestion(caption)}));
        QCOMPARE(boxes_->requests().last().buttons, QMessageBox::Discard | QMessageBox::Cancel);
        // The program stays, with both texts in their windows.
        QVERIFY(!SharedServices::quitRequested());
        QVERIFY(main_->isVisible());
        QVERIFY(Db().isOpen());
        QVERIFY(collector && collector->isVisible());
        QVERIFY(sweep && sweep->isVisible());
        QCOMPARE(collector->notetext->toPlainText(), kCollectorText);
        QCOMPARE(sweep->contentEdit->toPlainText(), kSweepText);
        QVERIFY(collector->saveFailedMark->isVisible() || !collectorFirst);

        // Room again: the next 退出 stores both without a question and ends.
        disk_->free();
        boxes_->clear();
        QVERIFY(quitByMenu());
        QCOMPARE(boxes_->texts(), QStringList());
        QVERIFY(SharedServices::quitRequested());
        QVERIFY(!Db().isOpen());
        QCOMPARE(column(account_, QStringLiteral("select nodetitle as v from usernote")), QStringList{kCollectorText});
        QCOMPARE(column(account_, QStringLiteral("select field1 as v from gtdnote")), QStringList{kSweepText});
    }

    // 放弃 is a choice of its own: each window that failed is asked, and a
    // text given up is not tried again on the way out.
    void abandonIsAskedForEachWindow()
    {
        QPointer<MindSweepWindow> sweep = typeInMindSweep();
        QPointer<CollectorWindow> collector = typeInCollector();
        QVERIFY(collector && sweep);
        QVERIFY(disk_->fill());
        boxes_->queue(QMessageBox::Ok);
        boxes_->queue(QMessageBox::Discard);
        boxes_->queue(QMessageBox::Ok);
        boxes_->queue(QMessageBox::Discard);
        QVERIFY(quitByMenu());
        QCOMPARE(boxes_->texts(), QStringList({kSweepFailed, abandonQuestion(QStringLiteral("GTD 大脑清理“启动器”")),
                                               kCollectorFailed, abandonQuestion(QStringLiteral("GTD 信息收集器"))}));
        QVERIFY(SharedServices::quitRequested());
        QVERIFY(!Db().isOpen());
        disk_->free();
        QCOMPARE(column(account_, QStringLiteral("select nodetitle as v from usernote")), QStringList());
        QCOMPARE(column(account_, QStringLiteral("select field1 as v from gtdnote")), QStringList());
    }

    // The task page's details panel holds an edit that cannot be written:
    // 退出 stops there too; freed, 退出 stores it.
    void quitStopsOnTheTaskDetails()
    {
        const int id = TaskRows::add(QStringLiteral("整理书架"));
        QVERIFY(main_->showView(ViewKind::Task));
        Tasks::LoadTasks();
        TaskDetailsPanel* panel = TaskListPages::current()->details();
        panel->showTaskDetails(id);
        TestWidgets::typeText(panel->subjectEdit(), QStringLiteral("和旧书"));
        QVERIFY(panel->isModified());
        QVERIFY(disk_->fill());
        boxes_->queue(QMessageBox::Ok);
        boxes_->queue(QMessageBox::Cancel);
        QVERIFY(quitByMenu());
        QCOMPARE(boxes_->count(), 2);
        QCOMPARE(boxes_->texts().last(), abandonQuestion(QStringLiteral("任务详细信息")));
        QVERIFY(!SharedServices::quitRequested());
        QVERIFY(panel->isModified());
        QVERIFY(panel->subjectEdit()->text().endsWith(QStringLiteral("和旧书")));

        disk_->free();
        boxes_->clear();
        QVERIFY(quitByMenu());
        QCOMPARE(boxes_->texts(), QStringList());
        QVERIFY(SharedServices::quitRequested());
        QCOMPARE(column(account_, QStringLiteral("select rctitle as v from mytask")).filter(QStringLiteral("和旧书")).size(), 1);
    }

    // One failure, one message: the collector's autosave that comes due
    // while its failure box is open says nothing more.
    void oneMessagePerFailure()
    {
        FixedClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        QPointer<CollectorWindow> collector = typeInCollector();
        QVERIFY(collector);
        QVERIFY(disk_->fill());
        QStringList said;
        MsgBox::setAnswerer([&](const MsgBoxRequest& r) {
            said << r.text;
            if (said.size() == 1) {
                // The box stays open over half a minute: the autosave comes due.
                clock.advance(40);
                QTest::qWait(1300);
            }
            return r.buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::Ok;
        });
        const bool quit = quitByMenu();
        boxes_.reset();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        QVERIFY(quit);
        QCOMPARE(said, QStringList({kCollectorFailed, abandonQuestion(QStringLiteral("GTD 信息收集器"))}));
        QVERIFY(!SharedServices::quitRequested());
        QCOMPARE(collector->notetext->toPlainText(), kCollectorText);
    }

    // A memo on the full disk: the quit asks about it by its name, its save
    // says why it failed, and the question after it names the button it has.
    void memoSaysWhyItFailed()
    {
        QAction* newMemo = main_->findChild<QAction*>(QStringLiteral("newMemo"));
        QVERIFY(newMemo && newMemo->isVisible());
        MemoEditor* memo = TestWidgets::openedTopLevel<MemoEditor>([newMemo] { newMemo->trigger(); });
        QVERIFY(memo);
        TestWidgets::typeText(memo->subjectEdit, QStringLiteral("满盘"));
        QVERIFY(disk_->fill());
        boxes_->queue(QMessageBox::Yes);
        boxes_->queue(QMessageBox::Ok);
        boxes_->queue(QMessageBox::Cancel);
        QVERIFY(quitByMenu());
        QCOMPARE(boxes_->texts(), QStringList({QStringLiteral("是否保存备忘录：满盘?"),
                                               QStringLiteral("保存失败！备忘录未能写入账户（磁盘已满），修改仍保留在窗口中。"),
                                               abandonQuestion(memo->windowTitle())}));
        QCOMPARE(boxes_->requests().last().buttons, QMessageBox::Discard | QMessageBox::Cancel);
        QVERIFY(!SharedServices::quitRequested());
        QVERIFY(memo->isVisible());
        QCOMPARE(memo->subjectEdit->text(), QStringLiteral("满盘"));
        memo->modified = false;
    }

    // Settings that cannot be written on the way out (config.ini on the full
    // disk) are said to the user, with the cause; the program still ends.
    void settingsNotWrittenAreSaid()
    {
        const QString home = disk_->path() + QStringLiteral("home/");
        QVERIFY(QDir().mkpath(home));
        QVERIFY(QFile::copy(ConfigIniPath(), home + QStringLiteral("config.ini")) || !QFileInfo::exists(ConfigIniPath()));
        qputenv("QUILLMARCH_HOME", home.toUtf8());
        ResetAppDir();
        main_->resize(1111, 777); // a layout to write
        QVERIFY(disk_->fill());
        QVERIFY(quitByMenu());
        QVERIFY(SharedServices::quitRequested());
        QCOMPARE(boxes_->texts(),
                 QStringList{QStringLiteral("墨舟的设置未能写入 config.ini（磁盘已满），窗口和列表的布局这次没有保存。\n"
                                            "腾出磁盘空间或让该文件可写后，下次退出时会再保存。")});
    }

    // Opening another account while the collector's text cannot be written:
    // the account stays and so does the text; freed, the switch stores it.
    void switchingAccountsStopsToo()
    {
        QPointer<CollectorWindow> collector = typeInCollector();
        QVERIFY(collector);
        QVERIFY(disk_->fill());
        boxes_->queue(QMessageBox::Ok);
        boxes_->queue(QMessageBox::Cancel);
        QVERIFY(!AccountService::openAccount(home_->path(), false, home_->ui));
        QCOMPARE(boxes_->texts(), QStringList({kCollectorFailed, abandonQuestion(QStringLiteral("GTD 信息收集器"))}));
        QVERIFY(AccountService::samePath(Account().currentDbFile, account_));
        QVERIFY(collector && collector->isVisible());
        QCOMPARE(collector->notetext->toPlainText(), kCollectorText);

        disk_->free();
        boxes_->clear();
        QVERIFY(AccountService::openAccount(home_->path(), false, home_->ui));
        QVERIFY(AccountService::samePath(Account().currentDbFile, home_->path()));
        QCOMPARE(boxes_->texts(), QStringList());
        QCOMPARE(column(account_, QStringLiteral("select nodetitle as v from usernote")), QStringList{kCollectorText});
    }
};

QM_TEST_MAIN(TestQuitUnsaved)
#include "tst_quitunsaved.moc"
