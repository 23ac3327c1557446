// The main window: settings at start, the navigation bar, view switching,
// the layout saved on close, the working files removed.
#include "support/TestMain.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"

#include "core/AccountState.h"
#include "core/EditorRegistry.h"
#include "core/DataModule.h"
#include "core/HelpWindow.h"
#include "core/SharedServices.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/TempDir.h"
#include "core/ModuleRegistry.h"
#include "core/ProgramSettings.h"
#include "shell/MainWindow.h"

#include <QFile>
#include <QMenu>
#include <QToolButton>

namespace {
// A stand-in view for the switching tests: it counts what the main window asks of it.
class CountingView : public ModuleView {
public:
    using ModuleView::ModuleView;
    // Public so that the tests can read them through a static_cast of what MainWindow::view()
    // returns.
    int loads = 0, switches = 0, closes = 0, layouts = 0;
    // It has every command, so the main window offers them all.
    bool supports(ViewCommand) const override { return true; }
    void firstLoad() override { ++loads; }
    void perSwitch() override { ++switches; }
    void closeView() override { ++closes; }
    void saveLayout() override { ++layouts; }
};

// A view whose close handler fails.
class FailingView : public ModuleView {
public:
    using ModuleView::ModuleView;
    // Throws on each close, so a release loop that lets the exception out never reaches the views
    // after this one.
    void closeView() override { throw std::runtime_error("cannot close"); }
};

// An editor window with unsaved work.
class EditorStub : public QWidget, public RecordEditor {
public:
    // Joins the registry on construction, so the order in which stubs are declared is the order
    // the quit questions are expected in.
    explicit EditorStub(const QString& caption) : caption_(caption) { EditorRegistry::add(this); }
    // Leaves the registry before the object is gone. The stubs live on a test's stack, and a
    // pointer left behind would dangle.
    ~EditorStub() override { EditorRegistry::remove(this); }
    QWidget* editorWindow() override { return this; }
    bool isModified() const override { return modified; }
    // Clears modified as well as counting, so a second quitProgram() finds nothing to ask about an
    // editor saved in the first.
    bool saveRecord() override
    {
        ++saves;
        modified = false;
        return true;
    }
    QString editorCaption() const override { return caption_; }
    // Only counts: modified stays as it was, so a test can tell discarding from saving.
    void discardWork() override { ++discards; }
    bool modified = true;
    int saves = 0, discards = 0;

private:
    QString caption_;
};

// Tests call this before building MainWindow or calling Settings().load(), since a value written
// later would miss the start being tested.
void writeIni(const QString& section, const QString& key, const QString& value)
{
    IniFile ini(ConfigIniPath());
    ini.writeString(section, key, value);
}
// A missing key compares equal to an empty QString, which navigationEndsWriteNothing uses to show
// that nothing was stored.
QString readIni(const QString& section, const QString& key)
{
    IniFile ini(ConfigIniPath());
    return ini.readString(section, key);
}
// Covers each kind below Count, so whichever view the window asks for is a CountingView and the
// static_casts in the tests hold.
void registerAllViews()
{
    for (int k = 0; k < int(ViewKind::Count); ++k)
        ModuleRegistry::setFactory(ViewKind(k), [](QWidget* p) { return new CountingView(p); });
}
// Gives the bar as the user sees it, top to bottom, one "text@y" entry per button, such as
// "目标@132". It asks isHidden() and not isVisible(), because some tests never show the window and
// isVisible() would then be false for all buttons.
QStringList visibleOrder(MainWindow& w)
{
    QList<QToolButton*> shown;
    for (int i = 1; i <= 8; ++i) {
        QToolButton* b = w.findNavButton(QStringLiteral("toolbar0%1").arg(i));
        if (b && !b->isHidden()) shown << b;
    }
    // The loop collects by object name, which stops matching the screen once a button is moved, so
    // the y position decides the order.
    std::sort(shown.begin(), shown.end(), [](QToolButton* a, QToolButton* b) { return a->y() < b->y(); });
    QStringList out;
    for (QToolButton* b : shown) out << QStringLiteral("%1@%2").arg(b->text()).arg(b->y());
    return out;
}
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row. Registering again also undoes a factory that a test
    // replaced, such as the failing goal view.
    void init()
    {
        TestHome::reset();
        registerAllViews();
    }

    void defaultsWithoutConfig()
    {
        // Declared before the window so that they are destroyed after it.
        SharedServices services;
        DataModule data;
        MainWindow w;
        QCOMPARE(w.size(), QSize(900, 660));
        QCOMPARE(w.pos(), QPoint(70, 70));
        QVERIFY(!w.isMaximized());
        QCOMPARE(Settings().startView, std::optional<ViewKind>(ViewKind::Today));
        QCOMPARE(Settings().subjectLength, 10);
        QCOMPARE(Settings().backupDir, AppDir() + "data/backup/");
        for (const char* f : {"res/image", "res/style", "data/backup", "template.files"})
            QVERIFY2(QDir(AppDir() + f).exists(), f);
        QVERIFY(QFile::exists(AppDir() + "res/style/默认日历.ico"));
    }

    void settingsReadAtStart_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("subjectLength");
        // 5 comes out as 10, which is also the default, so this row alone can't tell a lower limit
        // from a fallback. The next row can for the upper end: 500 becomes 100, not 10.
        QTest::newRow("5") << "XFontSzie" << "5" << 10;
        QTest::newRow("500") << "XFontSzie" << "500" << 100;
        QTest::newRow("40") << "XFontSzie" << "40" << 40;
    }
    void settingsReadAtStart()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, subjectLength);
        writeIni("SYS", key, value);
        // Settings() is one shared object, so the value just written counts only after an explicit
        // load().
        Settings().load();
        QCOMPARE(Settings().subjectLength, subjectLength);
        QCOMPARE(Settings().subjectHint, QStringLiteral("主题可不填写，默认将正文前%1字设为主题").arg(subjectLength));
    }

    void otherStartValues()
    {
        // A path of nothing but spaces counts as not set, so the default backup folder is
        // expected.
        writeIni("SYS", "BakPath", "   ");
        // Spaces inside a caption are dropped as well: "自 定 义" is read back as "自定义".
        writeIni("USERLABLE", "mylab3", "自 定 义");
        // This caption must not turn up under field12, which keeps its numbered default 自定义12.
        writeIni("USERLABLE", "mylab15", "无效");
        // A number with no start view behind it leaves startView empty. A missing key is
        // different: it gives Today.
        writeIni("MainWindow", "WinViewIndex", "9");
        Settings().load();
        QCOMPARE(Settings().backupDir, AppDir() + "data/backup/");
        QCOMPARE(Settings().userFieldCaption("field3"), QStringLiteral("自定义"));
        QCOMPARE(Settings().userFieldCaption("field12"), QStringLiteral("自定义12"));
        QCOMPARE(Settings().userFieldCaptions.size(), 105);
        QVERIFY(!Settings().startView);
    }

    void navigationOrder()
    {
        writeIni("FormMain", "ToolBar04", "0");
        SharedServices services;
        DataModule data;
        MainWindow w;
        // Swapping with the hidden toolbar04 alone would change nothing on screen, so the move
        // goes on to the next visible button: 03,04,05 becomes 04,05,03.
        w.moveNavButtonDown(3); // goals past the hidden schedule and the visible tasks
        QCOMPARE(readIni("FormMain", "ToolBarPos"),
                 QStringLiteral("1=toolbar01,2=toolbar02,3=toolbar04,4=toolbar05,5=toolbar03,6=toolbar06,7=toolbar07,8=toolbar08"));
        // A hidden button takes no slot. The visible ones stand 64 apart from y = 4, so the
        // seventh is at 4 + 6 * 64 = 388.
        QCOMPARE(visibleOrder(w), QStringList({"墨舟今日@4", "工作篮@68", "任务@132", "目标@196", "人脉@260",
                                               "日记资料@324", "备忘录@388"}));
    }

    void navigationEndsWriteNothing()
    {
        SharedServices services;
        DataModule data;
        MainWindow w;
        // The first button can't go up and the last can't go down. Neither call may store an
        // order, not even the unchanged one.
        w.moveNavButtonUp(1);
        w.moveNavButtonDown(8);
        QCOMPARE(readIni("FormMain", "ToolBarPos"), QString());
    }

    void storedOrderAndFallback_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("third");
        QTest::newRow("custom") << "1=toolbar01,2=toolbar02,3=toolbar04,4=toolbar05,5=toolbar03,6=toolbar06,7=toolbar07,8=toolbar08"
                                << "日程表@132";
        QTest::newRow("too short") << "1=toolbar02,2=toolbar01" << "目标@132";
        // toolbar01 appears twice and toolbar02 not at all. The third entry is toolbar04, so a
        // partly accepted list would show 日程表 third; 目标 there proves that the whole list was
        // dropped for the default order.
        QTest::newRow("twice") << "1=toolbar01,2=toolbar01,3=toolbar04,4=toolbar05,5=toolbar03,6=toolbar06,7=toolbar07,8=toolbar08"
                               << "目标@132";
        QTest::newRow("unknown") << "1=toolbar09,2=toolbar02,3=toolbar04,4=toolbar05,5=toolbar03,6=toolbar06,7=toolbar07,8=toolbar08"
                                 << "目标@132";
    }
    void storedOrderAndFallback()
    {
        QFETCH(QString, stored);
        QFETCH(QString, third);
        writeIni("FormMain", "ToolBarPos", stored);
        SharedServices services;
        DataModule data;
        MainWindow w;
        // value(2) gives an empty string when fewer than three buttons show, so the comparison
        // fails instead of reading past the end.
        QCOMPARE(visibleOrder(w).value(2), third);
    }

    void switchingAndFreeingViews()
    {
        MsgBoxAnswerer boxes;
        SharedServices services;
        MainWindow w;
        TestAccount acc("views");
        w.show();
        QVERIFY(w.showView(ViewKind::Schedule));
        auto* schedule = static_cast<CountingView*>(w.view(ViewKind::Schedule));
        // Showing the view already on screen must not load it again, yet perSwitch() still runs:
        // one load, two switches.
        QVERIFY(w.showView(ViewKind::Schedule));
        QCOMPARE(schedule->loads, 1);
        QCOMPARE(schedule->switches, 2);
        QVERIFY(w.printPreviewAction()->isEnabled());
        QVERIFY(w.showView(ViewKind::Today));
        // The today page borrows the task view's lists only on two of its
        // tabs: the task view is made when they ask for it, not with the page.
        QVERIFY(!w.view(ViewKind::Task));
        // 打印预览 is offered as the shown view says it has it.
        QCOMPARE(w.printPreviewAction()->isEnabled(), w.visibleView()->supports(ViewCommand::PrintPreview));
        // A QPointer, because the view is deleted further down and the pointer has to turn null by
        // itself.
        QPointer<CountingView> task = static_cast<CountingView*>(w.prepareView(ViewKind::Task));
        QVERIFY(task);
        QCOMPARE(w.view(ViewKind::Task), static_cast<ModuleView*>(task.data()));
        QCOMPARE(task->loads, 1); // made and loaded, not shown
        QCOMPARE(task->switches, 0);
        QCOMPARE(w.visibleView(), w.view(ViewKind::Today));
        QCOMPARE(w.prepareView(ViewKind::Task), static_cast<ModuleView*>(task.data())); // made once
        QCOMPARE(task->loads, 1);
        // A flag, not a count: it goes from -1 to 1 when the view is destroyed. The view's own
        // closes counter can't be read after that.
        int taskCloses = -1;
        connect(task, &QObject::destroyed, this, [&] { taskCloses = 1; });
        w.releaseModuleViews();
        QVERIFY(!w.view(ViewKind::Schedule));
        QVERIFY(!task);
        QCOMPARE(taskCloses, 1);
    }

    void layoutSavedAndWorkingFilesRemovedOnClose()
    {
        MsgBoxAnswerer boxes;
        SharedServices services;
        MainWindow w;
        TestAccount acc("closing");
        w.show();
        w.resize(800, 600);
        w.move(30, 40);
        // Both files are made here, so their absence after quitProgram() shows that closing
        // removed them.
        QFile scratch(TempDir() + "work.htm");
        QVERIFY(scratch.open(QIODevice::WriteOnly));
        scratch.close();
        QFile page(AppDir() + "template.htm");
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.close();
        QVERIFY(w.showView(ViewKind::Contact));
        QPointer<CountingView> contacts = static_cast<CountingView*>(w.view(ViewKind::Contact));
        w.quitProgram();
        QCOMPARE(readIni("FormMain", "FormMainState"), QStringLiteral("Normal"));
        QCOMPARE(readIni("FormMain", "FormMainHieght"), QStringLiteral("600"));
        QCOMPARE(readIni("FormMain", "FormMainWidth"), QStringLiteral("800"));
        QVERIFY(!QFile::exists(TempDir() + "work.htm"));
        QVERIFY(!QFile::exists(AppDir() + "template.htm"));
        QVERIFY(!QDir(AppDir() + "template.files").exists());
        QVERIFY(!Db().isOpen());
        QVERIFY(!contacts); // freed after saving its layout
    }

    void freeingGoesOnPastAViewThatFails()
    {
        MsgBoxAnswerer boxes;
        // Has to come before showView() makes the goal view; the other kinds keep the counting
        // view from init().
        ModuleRegistry::setFactory(ViewKind::Goal, [](QWidget* p) { return new FailingView(p); });
        SharedServices services;
        MainWindow w;
        TestAccount acc("failing");
        w.show();
        QVERIFY(w.showView(ViewKind::Goal));
        QVERIFY(w.showView(ViewKind::Memo));
        w.releaseModuleViews(); // goals come before memos
        // The failed view must be gone too, not just skipped, and the exception must not leave
        // releaseModuleViews().
        QVERIFY(!w.view(ViewKind::Goal));
        QVERIFY(!w.view(ViewKind::Memo));
    }

    void unsavedEditorsAreAskedAboutInOrder()
    {
        MsgBoxAnswerer boxes;
        SharedServices services;
        MainWindow w;
        TestAccount acc("editors");
        w.show();
        EditorStub first("甲"), second("乙");
        // Answers are used up in the order queued: Yes goes to 甲, Cancel to 乙.
        boxes.queue(QMessageBox::Yes);
        boxes.queue(QMessageBox::Cancel);
        w.quitProgram(); // cancelled at the second editor
        QCOMPARE(boxes.texts(), QStringList({"是否保存资料：甲?", "是否保存资料：乙?"}));
        QCOMPARE(first.saves, 1);
        // Cancelling calls off the whole quit: the database stays open and no quit request is left
        // behind, though 甲 has already been saved.
        QVERIFY(Db().isOpen());
        QVERIFY(!SharedServices::quitRequested());
        // Empties the recorded texts, so the next comparison sees only the question of the second
        // attempt.
        boxes.clear();
        boxes.queue(QMessageBox::No);
        w.quitProgram(); // the first was saved already; No to the second ends it
        QCOMPARE(boxes.texts(), QStringList({"是否保存资料：乙?"}));
        QCOMPARE(second.saves, 0);
        // The sum covers both attempts and doesn't say which editor was told to discard.
        QCOMPARE(first.discards + second.discards, 2);
        QVERIFY(!Db().isOpen());
    }

    void accountMenusAndHelp()
    {
        MsgBoxAnswerer boxes;
        SharedServices services;
        MainWindow w;
        // The window is never shown in this test, so the menus are judged by the visible flag of
        // their actions. With no account open the three are hidden.
        QVERIFY(!w.operationMenu()->menuAction()->isVisible());
        QVERIFY(!w.viewMenu()->menuAction()->isVisible());
        QVERIFY(!w.toolsMenu()->menuAction()->isVisible());
        QAction* help = nullptr;
        for (QAction* a : w.helpMenu()->actions())
            if (a->text() == QStringLiteral("帮助目录")) help = a;
        QVERIFY(help);
        // Without a help file beside the program, our own help opens.
        help->trigger();
        // The missing help file must not be reported in a message box.
        QCOMPARE(boxes.count(), 0);
        QVERIFY(HelpWindow::shared() && HelpWindow::shared()->isVisible());
        QCOMPARE(HelpWindow::shared()->pageTitle(), QStringLiteral("墨舟帮助"));
        delete HelpWindow::shared();
        // false leaves the account unopened, so that openAccount() below does it and brings the
        // menus out.
        TestAccount acc("menus", false);
        QVERIFY(w.openAccount(acc.path(), false));
        QVERIFY(w.operationMenu()->menuAction()->isVisible());
        QVERIFY(w.viewMenu()->menuAction()->isVisible());
        QVERIFY(w.toolsMenu()->menuAction()->isVisible());
    }

    void noTrayMeansMinimiseNotHide()
    {
        SharedServices services;
        DataModule data;
        MainWindow w;
        QVERIFY(!services.hasTray()); // the offscreen platform has none
        w.show();
        w.hideMain();
        // Qt counts a minimised window as visible, so both checks are needed: a hidden window
        // fails this one, an untouched one fails the next.
        QVERIFY(w.isVisible());
        QVERIFY(w.isMinimized());
    }
};

QM_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
