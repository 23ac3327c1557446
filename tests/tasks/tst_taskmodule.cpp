// The task module as a user meets it in the main window: each page prints
// and exports its own rows from its own menu, the details panel and the
// lists follow changes made elsewhere without writing old values back, the
// pages and menus the settings and keys ask for, the messages of failed
// exports, and the looks (subject column, header hints, new subtasks,
// progress arrows, typed times, long keywords).
#include "shell/Install.h"
#include "support/PdfPages.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "support/FileSizeLimit.h"
#include "support/ProgressWatch.h"
#include "tasks/ListWidgets.h"
#include "TaskRows.h"

#include "core/ChangeNotices.h"
#include "core/HelpWindow.h"
#include "core/ReminderPoller.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "platform/AppDir.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "platform/IniFile.h"
#include "platform/Shell.h"
#include "platform/VclColor.h"
#include "platform/SoundPlayer.h"
#include "schedule/Schedule.h"
#include "schedule/ReminderPopup.h"
#include "shell/ColorList.h"
#include "core/ModuleRegistry.h"
#include "core/ProgramSettings.h"
#include "shell/GlobalSearchWindow.h"
#include "shell/MainWindow.h"
#include "shell/SettingsDialog.h"
#include "tasks/ReviewListModel.h"
#include "tasks/ReviewPage.h"
#include "tasks/TaskEditor.h"
#include "core/ReviewCharts.h"
#include "tasks/TaskDetailsPanel.h"
#include "core/ExportFileDialogs.h"
#include "tasks/TaskListExport.h"
#include "tasks/TaskListPages.h"
#include "tasks/TaskPrint.h"
#include "tasks/TaskRowRules.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/TaskTreeView.h"
#include "tasks/Tasks.h"
#include "tasks/TasksPage.h"
#include "tasks/TodoListModel.h"
#include "tasks/TodoListPage.h"
#include "tasks/TodoListView.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QRegularExpression>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

using namespace TaskRows;

namespace {

// The time the program sees during each test. A task completed by a test must be stored with
// exactly this moment, as in Achievetime 2024-05-20 10:30:15.
const QDateTime kNow(QDate(2024, 5, 20), QTime(10, 30, 15));

// Adds a contact and returns its row id. The id is read from the connection right after the
// insert, so no other insert may come in between.
qint64 contact(const QString& name)
{
    exec("insert into userinfo (uname, uxb, kzfield2) values (?, ?, '2')", {name, QStringLiteral("男")});
    return Db().lastInsertId();
}

void delegateTo(int task, qint64 key)
{
    exec("insert into useraction (useruid, linkid, typestr, flag) values (?, ?, '任务', 1)", {key, task});
    // The task's count of delegates is recounted from the link rows instead of raised by one, so
    // it agrees with them however often this is called. The task id is bound twice, once for the
    // links and once for the row to update.
    exec("update mytask set wprnum=(select count(*) from useraction where flag=1 and linkid=?) where id=?", {task, task});
}

QStringList subjectsOf(const QVector<TaskRow>& rows)
{
    QStringList out;
    for (const TaskRow& t : rows) out << t.subject;
    return out;
}

// The subjects of a list's rows, top to bottom (children of shown rows too).
QStringList listSubjects(const QAbstractItemView* view, const QModelIndex& parent = {})
{
    QStringList out;
    const QAbstractItemModel* m = view->model();
    // Goes depth first through the model, so a parent stands directly before its children,
    // collapsed or not. Only column 0 is read, which holds the subject in these lists.
    for (int r = 0; r < m->rowCount(parent); ++r) {
        const QModelIndex i = m->index(r, 0, parent);
        out << i.data(Qt::DisplayRole).toString();
        out += listSubjects(view, i);
    }
    return out;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty result as an empty one. Tests that need to
    // tell them apart check for the file first or compare with known content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A script run by python3 with arguments; its standard output.
QString runPython(const QString& script, const QStringList& args)
{
    // The arguments follow the script text, so the script finds them from sys.argv[1] on.
    QProcess p;
    p.start("python3", QStringList{"-c", script} + args);
    // A missing python3, a run of more than a minute or an error exit comes back as text starting
    // with FAILED. The caller's comparison then fails and shows Python's own error message.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("FAILED: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Each test function gets a new account, clock and set of hooks from init(). A test first stores
// its tasks, then calls openTaskView() to build the main window on them, and acts through the real
// tabs, menus and buttons. It checks both what the widgets show and what the database holds.
class TestTaskModule : public QObject {
    Q_OBJECT

    std::unique_ptr<FixedClock> clock_;
    // Answers the program's message boxes so that no test waits for a user, and keeps their texts
    // for checking. Answers put in with queue() are used first.
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;
    // What the program asked the system to open, in order. The handler set in init() fills it, so
    // no browser or viewer starts.
    QStringList opened_;

    // The accessors from here on go through main_, so they can be used only once openTaskView()
    // has run.
    TasksPage* view() const { return qobject_cast<TasksPage*>(main_->view(ViewKind::Task)); }
    TaskListPages* pages() const { return view()->listPages(); }
    TaskDetailsPanel* panel() const { return pages()->details(); }
    TodoListView* todoList() const { return pages()->todoPage()->list(); }
    TodoListView* delegatedList() const { return pages()->delegatedPage()->list(); }
    QTreeView* reviewList() const { return view()->reviewPage()->list(); }

    // The main window with the task view shown, as the user opens it.
    void openTaskView(int width = 1200)
    {
        // A failed check inside a helper such as this one ends the helper only; the test is marked
        // as failed but its next lines still run.
        main_ = std::make_unique<MainWindow>();
        InstallModules();
        main_->resize(width, 760);
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
        QVERIFY(main_->showView(ViewKind::Task));
        QVERIFY(view());
        // Subtask rows have a place on the screen only under an expanded parent, and tests click
        // on them or ask for their rectangles.
        view()->tree()->expandAll();
    }
    // A click on a page's tab.
    void clickTab(const QString& caption)
    {
        // Finds the tab by its raw text and clicks on it with the mouse, then makes sure the page
        // really changed. The raw text keeps the doubled ampersand that Qt needs to show a single
        // one, hence 回顾&&搜索 in the tests.
        QTabBar* bar = view()->pages()->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            if (bar->tabText(i) != caption) continue;
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            QCOMPARE(view()->pages()->currentIndex(), i);
            return;
        }
        QFAIL(qPrintable("no tab " + caption));
    }
    QString currentTab() const { return view()->pages()->tabText(view()->pages()->currentIndex()); }
    void selectInTree(int id)
    {
        // The tree's page is brought up first, then the row is made current, which is what puts
        // the task into the details panel.
        clickTab("任务树");
        view()->tree()->setCurrentIndex(view()->model()->indexOf(id));
    }
    // The list's menu as a right click opens it; the menu itself.
    QMenu* openMenu(QAbstractItemView* list)
    {
        // Sends the signal that a right click would cause, at the middle of the current row. The
        // list's current index therefore decides what the menu applies to, and must be set before
        // this call.
        Q_EMIT list->customContextMenuRequested(list->visualRect(list->currentIndex()).center());
        QMenu* menu = pages()->listMenu();
        // The popup is taken off the screen at once so that it does not catch the clicks that
        // follow. Its actions keep the state they got on opening and can still be read and
        // triggered.
        menu->hide();
        return menu;
    }
    static QAction* item(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    // Triggers a shown, enabled item of a menu; false when it is not offered.
    static bool choose(QMenu* menu, const QString& text)
    {
        // Code can trigger an action that a user could not reach, so visibility and state are
        // tested first. A caller's QVERIFY then fails when the menu does not offer the item.
        QAction* a = item(menu, text);
        if (!a || !a->isVisible() || !a->isEnabled()) return false;
        a->trigger();
        return true;
    }
    void typeInto(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        // Inserting over the selection counts as an edit, while setText() would reset the line
        // edit's modified flag. The panel is meant to see this as typing.
        edit->insert(text);
    }
    // Stands in for the save dialog until it is replaced or cleanup() resets it. It hands back the
    // given path and file type whatever it is asked; the path has no extension, and the tests
    // expect the program to add it, as in list with Csv giving list.csv.
    void answerSave(const QString& name, int filter = 1)
    {
        ExportFileDialogs::save = [name, filter](QWidget*, const QString&, const QStringList&, int* index, bool) {
            if (index) *index = filter;
            return name;
        };
    }
    // Runs a search with the first entry of the time box and leaves the review page on top. Tests
    // that need another page click its tab afterwards.
    void searchAll()
    {
        clickTab("回顾&&搜索");
        view()->reviewPage()->timeFieldBox()->setCurrentIndex(0);
        QTest::mouseClick(view()->reviewPage()->searchButton(), Qt::LeftButton);
    }
    // Looks at top-level rows only and gives -1 when the task is not among them. Tests use -1 as
    // proof that a row has left a list; a row below a group or a parent is not found.
    static int rowOf(const QAbstractItemView* list, int id)
    {
        const QAbstractItemModel* m = list->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data(TaskItemRoles::TaskIdRole).toInt() == id) return r;
        return -1;
    }
    static void selectRow(QAbstractItemView* list, int id)
    {
        const QModelIndex i = list->model()->index(rowOf(list, id), 0);
        // Makes the whole row selected and current in one step: openMenu() goes by the current
        // index, while commands for several rows go by the selection. A task that is not in the
        // list leaves an invalid index and so no selected row.
        list->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    // Rows on every page: a parent with an unfinished and a completed
    // subtask, two tasks with delegates (one completed), a plain task.
    struct Rows {
        // The ids the database gave the six tasks, so that tests can look up the rows by id
        // whatever the order of the lists.
        int parent, child, doneChild, delegated, delegatedDone, plain;
    };
    Rows addRows()
    {
        Rows r;
        r.parent = add("项目计划", 0, 0, 50, {{"enddtime", "2024-05-25 00:00:00"}, {"txxxmsg", "进行中"}});
        // The subtask is stored with its parent's id, so the parent has to be added first. Its
        // notes are what the details panel must show when this row is clicked.
        r.child = add("写初稿", r.parent, 0, 0, {{"remarck", "先列提纲"}});
        r.doneChild = add("收集资料", r.parent, 1, 100, {{"txxxmsg", "已完成"}, {"Achievetime", "2024-05-10 09:00:00"}});
        r.delegated = add("订会议室", 0, 1, 25, {{"tasklevel", 1}, {"isalarm", 1}, {"alarmdate", "2024-05-21 09:00:00"}});
        r.delegatedDone = add("寄样品", 0, 2, 100, {{"txxxmsg", "已完成"}, {"Achievetime", "2024-05-19 17:00:00"}});
        // The comma and the quotation marks in this subject are there for the exports and the
        // clipboard: they need quoting in CSV and escaping in HTML, and must come back unchanged.
        r.plain = add("交电费, \"急\"", 0, 3, 0, {{"gzyxj", 2}});
        const qint64 zhang = contact("张三");
        // Both delegated tasks hang on the same contact. Linking comes after the tasks exist
        // because the link stores the task's id and updates its delegate count.
        delegateTo(r.delegated, zhang);
        delegateTo(r.delegatedDone, zhang);
        return r;
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        InstallModules();
        // The clock and the message box answers are in place before the services and the account
        // start, so whatever these do already sees the fixed time and finds its questions
        // answered.
        clock_ = std::make_unique<FixedClock>(kNow);
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        services_ = std::make_unique<SharedServices>();
        account_ = std::make_unique<TestAccount>("module");
        opened_.clear();
        // Notes the address and reports it as opened. A local file is kept as a plain path and
        // anything else as the full address, which makes the comparison in the tests simple. The
        // handler holds this object, so cleanup() takes it away again.
        Shell::setHandler([this](const QUrl& url) {
            opened_ << (url.isLocalFile() ? url.toLocalFile() : url.toString());
            return true;
        });
        SoundPlayer::setHook([](const QString&) {});
    }
    // Takes things down from the outside in: the separate windows, then the main window, then the
    // account and the services they work with. The hooks are shared by the whole process and would
    // carry over into the next test if they were not reset. The box answers and the clock go last,
    // so a question asked while closing still gets its answer.
    void cleanup()
    {
        if (TaskEditor* e = TaskEditor::sharedEditor(false)) delete e;
        ReleaseReminderPopupWindow();
        if (GlobalSearchWindow* s = GlobalSearchWindow::shared()) delete s;
        main_.reset();
        account_.reset();
        services_.reset();
        ExportFileDialogs::reset();
        TaskDetailsPanel::resetDialogs();
        Tasks::SetTaskEditorOpener({});
        Shell::setHandler({});
        SoundPlayer::setHook(nullptr);
        boxes_.reset();
        clock_.reset();
    }

    // ------------------------------------------------------------ printing

    void eachListPagePrintsItsOwnRows_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("to-do") << "待办事项";
        QTest::newRow("delegated") << "委派事项";
    }
    void eachListPagePrintsItsOwnRows()
    {
        QFETCH(QString, page);
        addRows();
        openTaskView();
        clickTab(page);
        TodoListView* list = page == "待办事项" ? todoList() : delegatedList();
        // The subjects are read from the screen's list before printing, and both the print rows
        // and the PDF text are compared with them.
        const QStringList shown = listSubjects(list);
        QVERIFY(!shown.isEmpty());

        // The view's own 打印预览 previews the page's rows.
        QAction* print = view()->findChild<QAction*>("printButton");
        QVERIFY(view()->findChild<QToolBar*>("ToolBar1")->actions().contains(print));
        print->trigger();
        // The preview is looked up below the view after the action returns, so it has to stay open
        // without blocking the test.
        auto* dialog = view()->findChild<QPrintPreviewDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        // What the preview shows, printed from it into a PDF file as its
        // print button does, read back: every row of the page, whole.
        auto* shownPages = dialog->findChild<QPrintPreviewWidget*>();
        QVERIFY(shownPages);
        QVERIFY(shownPages->pageCount() >= 1);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("preview.pdf");
        // Redirects the preview's own printer to a file. The print call below then sends through
        // it the pages the preview has laid out, so no real printer is needed.
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(pdf);
        shownPages->print();
        dialog->close();
        // The closed dialog is deleted in a later round of the event loop, so the check is
        // repeated until it can no longer be found. This shows that previews do not pile up under
        // the view.
        QTRY_VERIFY(!view()->findChild<QPrintPreviewDialog*>());
        const QVector<TaskRow> rows = view()->printRows();
        QCOMPARE(subjectsOf(rows), shown);
        // The tree's parent is no row of either list.
        QVERIFY(!subjectsOf(rows).contains("项目计划"));

        // Without the tool the test fails rather than passing with the PDF unread.
        QVERIFY2(!QStandardPaths::findExecutable("pdftotext").isEmpty(), "pdftotext (poppler-utils) is missing");
        // Lines of the PDF joined without their blanks: a subject wrapped
        // in its column reads whole.
        QString text = PdfPages::text(pdf, false).normalized(QString::NormalizationForm_KC);
        text.remove(QRegularExpression("\\s+"));
        QVERIFY2(text.contains(QStringLiteral("报表标题单击可以修改")), qPrintable(text));
        for (const QString& s : shown) {
            QString whole = s.normalized(QString::NormalizationForm_KC);
            whole.remove(QRegularExpression("\\s+"));
            QVERIFY2(text.contains(whole), qPrintable(s + " missing in:\n" + text));
        }
        // The same exclusion as for the rows, now for the printed pages: the parent task must not
        // slip in as a heading or an extra line.
        QVERIFY(!text.contains("项目计划"));
    }

    void hiddenTaskViewPrintsTheTodoList()
    {
        addRows();
        openTaskView();
        // The delegated page is left open on purpose. If printRows() went by the open tab alone,
        // it would return that page's tasks and the comparison with the to-do list would fail.
        clickTab("委派事项");
        const QStringList todo = listSubjects(todoList());
        // The today page shows the to-do list while the task view is hidden.
        view()->hide();
        QCOMPARE(subjectsOf(view()->printRows()), todo);
    }

    // ------------------------------------------------------------ details panel

    // A click on a row of the 回顾&&搜索 list shows its task in the details
    // panel, as a row of the tree or the other lists does; an edit made in
    // the panel is saved when another review row is clicked; a group
    // header shows nothing new.
    void reviewRowShowsItsTaskInTheDetails()
    {
        const Rows r = addRows();
        openTaskView();
        searchAll();
        QTreeView* list = reviewList();
        QVERIFY(list->isVisible());
        // Searches all levels from the first row and stops at the first hit. rowOf() would not do
        // here, because after grouping the tasks sit below header rows.
        auto indexOfTask = [list](int id) {
            const QModelIndexList found = list->model()->match(list->model()->index(0, 0), TaskItemRoles::TaskIdRole, id, 1,
                                                               Qt::MatchExactly | Qt::MatchRecursive);
            return found.isEmpty() ? QModelIndex() : found.first();
        };
        // A row outside the visible part has no point to click on, so it is scrolled into view
        // first. A real click is used because that is the act whose effect on the panel is under
        // test.
        auto clickRow = [list](const QModelIndex& i) {
            list->scrollTo(i);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(i).center());
        };
        // Zero means that the panel shows no task yet; searching alone must not fill it.
        QCOMPARE(panel()->shownTaskId(), 0);
        const QModelIndex plain = indexOfTask(r.plain);
        QVERIFY(plain.isValid());
        clickRow(plain);
        QCOMPARE(panel()->shownTaskId(), r.plain);
        QCOMPARE(panel()->subjectEdit()->text(), QStringLiteral("交电费, \"急\""));
        typeInto(panel()->subjectEdit(), "交电费和水费");
        QVERIFY(panel()->isModified());
        // Another row: the edit is stored, the other task shown.
        clickRow(indexOfTask(r.delegated));
        QCOMPARE(panel()->shownTaskId(), r.delegated);
        QCOMPARE(panel()->subjectEdit()->text(), QStringLiteral("订会议室"));
        // No save command was given: moving to the other row is what stored the new subject, and
        // it went to the task it was typed for, not to the one now shown.
        QCOMPARE(field(r.plain, "rctitle").toString(), QStringLiteral("交电费和水费"));
        // Grouped by 重要性: a click on a group header leaves the panel as it is.
        QAction* byImportance = nullptr;
        for (QAction* a : view()->reviewPage()->groupMenu()->actions())
            if (a->text() == "重要性") byImportance = a;
        QVERIFY(byImportance);
        byImportance->trigger();
        const QModelIndex header = list->model()->index(0, 0);
        // Header rows answer with a negative number where task rows give their id, which is how
        // the two are told apart.
        QVERIFY(header.data(TaskItemRoles::TaskIdRole).toInt() < 0);
        clickRow(header);
        // The header did become the current row, so the click arrived. The unchanged panel is
        // therefore a decision of the program and not a missed click.
        QCOMPARE(list->currentIndex().siblingAtColumn(0), header);
        QCOMPARE(panel()->shownTaskId(), r.delegated);
        // A task row under a group.
        list->expandAll();
        const QModelIndex child = indexOfTask(r.child);
        QVERIFY(child.isValid());
        clickRow(child);
        QCOMPARE(panel()->shownTaskId(), r.child);
        QCOMPARE(panel()->notesMemo()->toPlainText(), QStringLiteral("先列提纲"));
    }

    // A save of the task editor that the account refuses says in Chinese
    // what failed and what to do; the engine's own text goes to the debug
    // log only. The editor keeps the edit and saves once it can.
    void failedEditorSaveSaysWhyInChinese_data()
    {
        // The cause picks how writing is blocked, said is a part of the message for the user, and
        // logged is a part of the database engine's English text expected in the log.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("logged");
        QTest::newRow("disk full") << "full" << "磁盘空间已满" << "disk is full";
        QTest::newRow("write error") << "io" << "读写磁盘时出错" << "disk I/O error";
        QTest::newRow("read-only") << "readonly" << "只读" << "readonly";
        QTest::newRow("locked") << "locked" << "账户正忙" << "locked";
    }
    void failedEditorSaveSaysWhyInChinese()
    {
        QFETCH(QString, cause);
        QFETCH(QString, said);
        QFETCH(QString, logged);
        openTaskView();
        QVERIFY(TestWidgets::triggerAction(main_->operationMenu(), "新建任务"));
        // The editor may delete itself when it closes. The guarded pointer then turns null, and
        // the later check that the window is still there fails cleanly instead of reading freed
        // memory.
        QPointer<TaskEditor> editor = TaskEditor::sharedEditor(false);
        QVERIFY(editor && QTest::qWaitForWindowExposed(editor));
        editor->subjectEdit->setText(QStringLiteral("存不进去的任务"));
        // Notes long enough to need pages of their own.
        editor->taskremark->setPlainText(QStringLiteral("很长的备注").repeated(4000));
        // Qt takes a plain function as its message handler, so the lambda may capture nothing and
        // can reach only a static list. As it lives on between data rows, it is cleared at the
        // start of each.
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            warnings << m;
        });
        {
            // Both blockers belong to the inner block. When it ends, files can be written again
            // and the second connection is closed, which the second save further down depends on.
            std::unique_ptr<FileSizeLimit> noWrite;
            std::unique_ptr<Database> other;
            // The account may grow no page more: the engine's "full".
            if (cause == "full")
                QVERIFY(Db().exec("pragma max_page_count=" + Db().scalar("pragma page_count").toString()));
            // No byte may be written to any file.
            if (cause == "io") noWrite = std::make_unique<FileSizeLimit>();
            if (cause == "readonly") QVERIFY(Db().exec("pragma query_only=1"));
            // A second connection to the same file, opened with the same key, takes the exclusive
            // lock and holds it through the save. The rollback after the attempt gives it back.
            if (cause == "locked") {
                other = std::make_unique<Database>();
                QVERIFY(other->open(Db().path(), Db().key()));
                QVERIFY(other->exec("begin exclusive"));
            }
            editor->actSave->trigger();
            if (cause == "readonly") QVERIFY(Db().exec("pragma query_only=0"));
            // The page limit was set to the current size, so a file of 50 pages could not get a
            // 51st. It is raised far above need here, so that the second save can grow the file.
            if (cause == "full") QVERIFY(Db().exec("pragma max_page_count=1073741823"));
            if (other) other->exec("rollback");
        }
        // The earlier handler returns before the results are checked, so messages from then on
        // take their normal way.
        qInstallMessageHandler(previous);
        QCOMPARE(boxes_->count(), 1);
        const QString text = boxes_->last();
        QVERIFY2(text.startsWith(QStringLiteral("保存失败：")) && text.contains(said), qPrintable(text));
        // Not one Latin letter may stand in the message, which rules out that the engine's text
        // was passed on to the user. The next check finds that text in the log instead.
        QVERIFY2(!text.contains(QRegularExpression("[A-Za-z]")), qPrintable(text));
        QVERIFY2(warnings.join('\n').contains(logged), qPrintable(warnings.join('\n')));
        QVERIFY(editor && editor->isVisible() && editor->isModified());
        // The failed save must leave no half-stored task. Together with the count of 1 at the end
        // this also shows that the second attempt did not store the task twice.
        QCOMPARE(count("select count(*) from mytask where rctitle=?", {QStringLiteral("存不进去的任务")}), 0);
        // Once the account can be written again, the kept edit saves.
        boxes_->clear();
        editor->actSave->trigger();
        QCOMPARE(boxes_->count(), 0);
        QCOMPARE(count("select count(*) from mytask where rctitle=?", {QStringLiteral("存不进去的任务")}), 1);
    }

    // The panel was filled with 进行中 and 50 before the task was completed elsewhere. If it kept
    // these and wrote them with the next save, the completion would be lost.
    void boxCompletionThenPanelEditKeepsCompletion()
    {
        const int id = add("写周报", 0, 0, 50, {{"txxxmsg", "进行中"}});
        openTaskView();
        selectInTree(id);
        QCOMPARE(panel()->statusBox()->currentText(), QStringLiteral("进行中"));
        // The box in the tree asks first, and the answer given for it lets the completion through,
        // as the stored 100 shows.
        ListWidgets::clickCheckBox(view()->tree(), view()->model()->indexOf(id));
        QCOMPARE(boxes_->last(), QStringLiteral("是否确认该任务已完成？"));
        QCOMPARE(field(id, "progress").toInt(), 100);
        // The panel shows what the box stored.
        QCOMPARE(panel()->statusBox()->currentText(), QStringLiteral("已完成"));
        QCOMPARE(panel()->progressEdit()->text(), QStringLiteral("100%"));
        // Taking over values from outside is not an edit. If it counted as one, the panel would
        // offer or make a save that the user did not ask for.
        QVERIFY(!panel()->isModified());

        typeInto(panel()->subjectEdit(), "写周报（终稿）");
        QVERIFY(TestWidgets::triggerAction(view(), "保存"));
        QCOMPARE(field(id, "rctitle").toString(), QStringLiteral("写周报（终稿）"));
        QCOMPARE(field(id, "txxxmsg").toString(), QStringLiteral("已完成"));
        QCOMPARE(field(id, "progress").toInt(), 100);
        // The completion time is still the one stored by the check box; saving a new subject
        // neither clears nor changes it.
        QCOMPARE(field(id, "Achievetime").toString(), QStringLiteral("2024-05-20 10:30:15"));
    }

    void editorSaveThenPanelEditKeepsTheEditorsNotes()
    {
        const int id = add("写周报", 0, 0, 0, {{"remarck", "旧备注"}});
        openTaskView();
        selectInTree(id);
        QCOMPARE(panel()->notesMemo()->toPlainText(), QStringLiteral("旧备注"));
        // 详细信息>> opens the editor on the panel's task.
        auto* details = panel()->findChild<QToolButton*>("SpeedButton3");
        QVERIFY(details && details->isVisible());
        details->click();
        QPointer<TaskEditor> editor = TaskEditor::sharedEditor(false);
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(editor->curid(), QString::number(id));
        editor->taskremark->setPlainText("编辑器写的备注");
        editor->actSave->trigger();
        QCOMPARE(field(id, "remarck").toString(), QStringLiteral("编辑器写的备注"));
        // The panel follows the editor's save at once. Only then can the next save from the panel
        // leave the new notes alone.
        QCOMPARE(panel()->notesMemo()->toPlainText(), QStringLiteral("编辑器写的备注"));

        typeInto(panel()->subjectEdit(), "写周报二");
        QVERIFY(TestWidgets::triggerAction(view(), "保存"));
        QCOMPARE(field(id, "rctitle").toString(), QStringLiteral("写周报二"));
        QCOMPARE(field(id, "remarck").toString(), QStringLiteral("编辑器写的备注"));
    }

    // The panel holds one unsaved field while other fields of the same task change twice, once
    // through a list and once directly in the database. Untouched fields must follow, the edited
    // one must stay, and the save at the end must bring the two together.
    void unsavedPanelEditWritesOnlyWhatTheUserChanged()
    {
        const int id = add("订机票", 0, 0, 25, {{"txxxmsg", "进行中"}, {"remarck", "早班"}});
        openTaskView();
        selectInTree(id);
        typeInto(panel()->subjectEdit(), "订机票和酒店");
        QVERIFY(panel()->isModified());
        // Completed from the to-do list while the panel holds the edit.
        clickTab("待办事项");
        ListWidgets::clickCheckBox(todoList(), todoList()->listModel()->indexOf(id));
        QCOMPARE(field(id, "progress").toInt(), 100);
        // The untouched fields show the new values, the edit stays.
        QCOMPARE(panel()->statusBox()->currentText(), QStringLiteral("已完成"));
        QCOMPARE(panel()->progressEdit()->text(), QStringLiteral("100%"));
        QCOMPARE(panel()->subjectEdit()->text(), QStringLiteral("订机票和酒店"));
        QVERIFY(panel()->isModified());
        // Changed notes elsewhere are shown too, and not written back.
        exec("update mytask set remarck='晚班' where id=?", {id});
        // A direct SQL update passes by the program's own notices, so the change has to be
        // announced by hand before the panel can learn of it.
        ChangeNotices::announce(RecordKind::Task, id, ChangeKind::Updated);
        QCOMPARE(panel()->notesMemo()->toPlainText(), QStringLiteral("晚班"));
        // After the save the four fields come from three sources: the subject from the panel, the
        // completion from the to-do list and the notes from the database update.
        QVERIFY(TestWidgets::triggerAction(view(), "保存"));
        QCOMPARE(field(id, "rctitle").toString(), QStringLiteral("订机票和酒店"));
        QCOMPARE(field(id, "txxxmsg").toString(), QStringLiteral("已完成"));
        QCOMPARE(field(id, "progress").toInt(), 100);
        QCOMPARE(field(id, "remarck").toString(), QStringLiteral("晚班"));
    }

    void reminderPopupCompletionReachesTheViewAndPanel()
    {
        const int id = add("给房东打电话", 0, 0, 0, {{"txxxmsg", "未开始"}});
        openTaskView();
        selectInTree(id);
        QVERIFY(todoList()->listModel()->contains(id));
        ReminderPopup* pop = ReminderPopupWindow();
        // The caption and time are just what the popup shows. The kind and id tie the entry to the
        // stored task, and the id is passed as text.
        ReminderEntry e;
        e.caption = "给房东打电话";
        e.timeText = "2024-05-20 10:30:00";
        e.record.kind = ItemRecordTask;
        e.record.id = QString::number(id);
        pop->addReminder(e, true);
        // The button works on the popup's selected entry, so the row is chosen before the click.
        pop->selectRow(0);
        QVERIFY(TestWidgets::clickButton(pop, "标记完成"));
        QCOMPARE(field(id, "progress").toInt(), 100);
        QCOMPARE(view()->model()->indexOf(id).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // The to-do list held the task before, as checked above, so its absence now is the effect
        // of the completion in the popup.
        QVERIFY(!todoList()->listModel()->contains(id));
        QCOMPARE(panel()->statusBox()->currentText(), QStringLiteral("已完成"));
    }

    void editorChangesReachEveryList()
    {
        const Rows r = addRows();
        openTaskView();
        Tasks::OpenTaskEditor(qint64(r.delegated));
        QPointer<TaskEditor> editor = TaskEditor::sharedEditor(false);
        QVERIFY(editor);
        editor->subjectEdit->setText("订大会议室");
        editor->actSave->trigger();
        // The new subject is checked in the tree's own data first and then in the two other lists,
        // because each has a model of its own to bring up to date.
        QCOMPARE(view()->model()->forest().task(r.delegated)->subject, QStringLiteral("订大会议室"));
        QVERIFY(listSubjects(todoList()).contains("订大会议室"));
        QVERIFY(listSubjects(delegatedList()).contains("订大会议室"));
        // Deleted in the editor: gone from the tree and the lists.
        editor->actDelete->trigger();
        // A delete from the editor has to reach the same three places; a row left behind would
        // point to a task that no longer exists.
        QVERIFY(!view()->findTaskNode(r.delegated));
        QCOMPARE(rowOf(todoList(), r.delegated), -1);
        QCOMPARE(rowOf(delegatedList(), r.delegated), -1);
    }

    void optionsReachTheListsAtOnce()
    {
        add("任务一", 0, 0, 0);
        add("任务二", 0, 1, 100);
        openTaskView();
        clickTab("待办事项");
        const QColor before = todoList()->palette().color(QPalette::AlternateBase);
        // 工具 › 选项, 列表间隔底色 set to another entry, 确定.
        QColor chosen;
        // The settings dialog keeps triggerAction() from returning while it is open, so what
        // happens inside it is queued beforehand. The timer fires in the dialog's own event loop,
        // makes the choices and presses OK, and only then does the test go on.
        QTimer::singleShot(0, this, [&chosen] {
            auto* dlg = TestWidgets::topLevel<SettingsDialog>();
            if (!dlg) return;
            dlg->clListBg->setCurrentIndex(3);
            // The expected colour is read from the entry just picked, so the test does not depend
            // on what the list of colours holds at that place. If no dialog appeared, it stays
            // invalid and the check below fails.
            chosen = VclColor::decode(dlg->clListBg->colorText(), QColor());
            dlg->clDoneFont->setCurrentIndex(2);
            dlg->btOk->click();
        });
        QVERIFY(TestWidgets::triggerAction(main_->toolsMenu(), "选项"));
        QVERIFY(chosen.isValid());
        QVERIFY(chosen != before);
        // The lists shown take it without being shown again.
        QCOMPARE(todoList()->palette().color(QPalette::AlternateBase), chosen);
        QCOMPARE(delegatedList()->palette().color(QPalette::AlternateBase), chosen);
        QCOMPARE(view()->tree()->palette().color(QPalette::AlternateBase), chosen);
        QCOMPARE(reviewList()->palette().color(QPalette::AlternateBase), chosen);
        QCOMPARE(todoList()->listModel()->look().doneFontColor, Settings().doneFontColor);
        QCOMPARE(delegatedList()->listModel()->look().doneFontColor, Settings().doneFontColor);
    }

    // 选项 › 确定 brings the installation's row height and font size to every
    // task list at once: the tree, the to-do, the delegated and the review
    // list, shown or not, rows laid out in the new height.
    void rowHeightAndFontSizeReachEveryListAtOnce()
    {
        addRows();
        openTaskView();
        // The search gives the review list its rows, and the next click hides it again behind the
        // to-do page. That way the change is tested on lists that are not on the screen as well.
        searchAll();
        clickTab("待办事项");
        const QList<QPair<QString, QTreeView*>> lists{{"tree", view()->tree()},
                                                      {"to-do", todoList()},
                                                      {"delegated", delegatedList()},
                                                      {"review", reviewList()}};
        for (const auto& [name, list] : lists) {
            QVERIFY2(list->model()->rowCount() > 0, qPrintable(name));
            // The starting height of 20 is checked first, so that 34 later on is known to be a
            // change.
            QCOMPARE(list->visualRect(list->model()->index(0, 0)).height(), 20);
        }
        // The values the program holds for [SYS] ROWH and ROWFS change.
        {
            IniFile ini(ConfigIniPath());
            ini.writeInteger("SYS", "ROWH", 34);
            ini.writeInteger("SYS", "ROWFS", 15);
            QVERIFY(ini.save());
        }
        // The values in memory are set along with those in the file. Whichever of the two the
        // dialog and the lists read, they find 34 and 15.
        Settings().rowHeight = 34;
        Settings().rowFontSize = 15;
        // 工具 › 选项, 确定.
        QTimer::singleShot(0, this, [] {
            if (auto* dlg = TestWidgets::topLevel<SettingsDialog>()) dlg->btOk->click();
        });
        QVERIFY(TestWidgets::triggerAction(main_->toolsMenu(), "选项"));
        for (const auto& [name, list] : lists) {
            const QModelIndex first = list->model()->index(0, 0);
            QVERIFY2(list->visualRect(first).height() == 34, qPrintable(name));
            // The last row is measured as well as the first, to show that the whole list was laid
            // out again.
            QVERIFY2(list->visualRect(list->model()->index(list->model()->rowCount() - 1, 0)).height() == 34, qPrintable(name));
            QVERIFY2(list->font().pointSize() == 15, qPrintable(name));
            // A cell is drawn in that size, also one whose row has a look of its own.
            const QFont cellFont = first.data(Qt::FontRole).isValid()
                                       ? first.data(Qt::FontRole).value<QFont>().resolve(list->font())
                                       : list->font();
            QVERIFY2(cellFont.pointSize() == 15, qPrintable(name));
        }
        // The tree's rows keep their height when it is shown again.
        clickTab("任务树");
        QCOMPARE(view()->tree()->visualRect(view()->tree()->model()->index(0, 0)).height(), 34);
    }

    // ------------------------------------------------------------ pages
    // ------------------------------------------------------------ pages

    void startPageIsThePageTheSettingNames_data()
    {
        QTest::addColumn<int>("showMode");
        QTest::addColumn<QString>("page");
        QTest::newRow("任务树") << 0 << "任务树";
        QTest::newRow("待办事项") << 1 << "待办事项";
        QTest::newRow("任务搜索") << 2 << "回顾&&搜索";
    }
    void startPageIsThePageTheSettingNames()
    {
        QFETCH(int, showMode);
        QFETCH(QString, page);
        // The setting has to be in the file before the main window is built, because the start
        // page is chosen while the task view opens.
        IniFile ini(ConfigIniPath());
        ini.writeInteger("SYS", "ShowModeIndex", showMode);
        ini.save();
        openTaskView();
        QCOMPARE(currentTab(), page);
    }

    void globalKeysOpenTheirPages()
    {
        openTaskView();
        // The commands are triggered through the menu that carries the global keys, without
        // pressing the keys themselves. The last step goes back to the tree from another page, so
        // a command that does nothing would be noticed.
        QMenu* keys = main_->globalMenu();
        QVERIFY(TestWidgets::triggerAction(keys, "待办事项"));
        QCOMPARE(currentTab(), QStringLiteral("待办事项"));
        QVERIFY(TestWidgets::triggerAction(keys, "任务搜索"));
        QCOMPARE(currentTab(), QStringLiteral("回顾&&搜索"));
        QVERIFY(TestWidgets::triggerAction(keys, "任务树"));
        QCOMPARE(currentTab(), QStringLiteral("任务树"));
    }

    // ------------------------------------------------------------ menus

    void listMenusOfferEveryItem_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("to-do") << "待办事项";
        QTest::newRow("delegated") << "委派事项";
        QTest::newRow("review") << "回顾&&搜索";
    }
    void listMenusOfferEveryItem()
    {
        QFETCH(QString, page);
        const Rows r = addRows();
        openTaskView();
        QAbstractItemView* list = nullptr;
        if (page == "回顾&&搜索") {
            searchAll();
            list = reviewList();
        } else {
            clickTab(page);
            list = page == "待办事项" ? static_cast<QAbstractItemView*>(todoList()) : delegatedList();
        }
        // Without a focused row the row commands are off.
        list->setCurrentIndex(QModelIndex());
        QMenu* menu = openMenu(list);
        // The to-do, delegated and review lists share one menu, which remembers the list it was
        // opened on. Its commands must go to that list.
        QCOMPARE(pages()->menuList(), list);
        for (const char* text : {"查看所在任务树", "编辑", "已完成", "复制链接地址", "删除"})
            QVERIFY2(item(menu, text) && !item(menu, text)->isEnabled(), text);
        for (const char* text : {"新任务", "新子任务", "另存为...", "导出当前窗口数据"})
            QVERIFY2(item(menu, text) && item(menu, text)->isVisible() && item(menu, text)->isEnabled(), text);
        QMenu* help = menu->findChild<QMenu*>("helpMenu");
        QVERIFY(help && help->menuAction()->isVisible());
        QStringList topics;
        for (QAction* a : help->actions()) topics << a->text();
        // Both the wording and the order of the help topics are fixed here; a topic added or moved
        // in the menu has to be changed in this list too.
        QCOMPARE(topics, (QStringList{"管理下一步行动清单的最佳途径", "选择当前行动的4个标准",
                                      "六点优先工作制（价值2.5万美元的时间管理方法）"}));
        help->actions().constFirst()->trigger();
        QVERIFY(HelpWindow::shared() && HelpWindow::shared()->isVisible());
        QCOMPARE(HelpWindow::shared()->pageTitle(), topics.constFirst());
        // The help window is shared and would stay open over the main window for the rest of the
        // test.
        HelpWindow::shared()->hide();

        // 查看所在任务树 on a row shows it in the tree.
        selectRow(list, r.delegated);
        // The menu is opened anew because the items are switched on and off as it opens; the state
        // from before still belongs to the empty selection.
        menu = openMenu(list);
        QVERIFY(choose(menu, "查看所在任务树"));
        QCOMPARE(currentTab(), QStringLiteral("任务树"));
        QCOMPARE(TaskTreeModel::idOf(view()->tree()->currentIndex()), r.delegated);
    }

    void reviewListMenuWorksOnItsRows()
    {
        const Rows r = addRows();
        openTaskView();
        searchAll();
        QTreeView* list = reviewList();

        // 复制链接地址 of the selected rows.
        selectRow(list, r.plain);
        // The text for each task begins with a line break and ends with a line break and a blank.
        // The subject goes in as it is, with its comma and quotation marks, followed by a link
        // that carries the task's id.
        QVERIFY(choose(openMenu(list), "复制链接地址"));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 "\r\n{任务}交电费, \"急\" \\\\Quillmarch:Task_" + QString::number(r.plain) + "\r\n ");

        // 新子任务 opens the editor for a subtask of the row's task.
        selectRow(list, r.delegated);
        QVERIFY(choose(openMenu(list), "新子任务"));
        QPointer<TaskEditor> editor = TaskEditor::sharedEditor(false);
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(editor->parentTask(), r.delegated);
        // Closed without a save, so no subtask is stored. The editor goes away in a later round of
        // the event loop, hence the repeated check.
        editor->closeCommand();
        QTRY_VERIFY(!editor);

        // 已完成 asks and completes; the completed row leaves the list.
        selectRow(list, r.delegated);
        boxes_->clear();
        // Only the first question gets No; after that the usual answer applies again. The same
        // command thus runs twice, first leaving the progress at 25 and then setting it to 100.
        boxes_->queue(QMessageBox::No);
        QVERIFY(choose(openMenu(list), "已完成"));
        QCOMPARE(boxes_->texts(), QStringList{"是否确认该任务已完成？"});
        QCOMPARE(field(r.delegated, "progress").toInt(), 25);
        QVERIFY(choose(openMenu(list), "已完成"));
        QCOMPARE(field(r.delegated, "progress").toInt(), 100);
        QCOMPARE(field(r.delegated, "txxxmsg").toString(), QStringLiteral("已完成"));
        QCOMPARE(rowOf(list, r.delegated), -1);
        QCOMPARE(view()->model()->indexOf(r.delegated).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        // 删除 after the question.
        selectRow(list, r.plain);
        // Forgetting the earlier questions makes the next comparison exact: one delete must ask
        // one question.
        boxes_->clear();
        QVERIFY(choose(openMenu(list), "删除"));
        QCOMPARE(boxes_->texts(), QStringList{"确定删除选择的任务数据以及与之有关的所有数据吗？"});
        QCOMPARE(count("select count(*) from mytask where id=?", {r.plain}), 0);
        QCOMPARE(rowOf(list, r.plain), -1);
        QVERIFY(!view()->findTaskNode(r.plain));

        // The Delete key on the list, with its question.
        selectRow(list, r.child);
        // A key goes to the widget that has the focus, so the list takes it before Delete is
        // pressed. The subtask used here is found among the top-level rows of the ungrouped list.
        list->setFocus();
        boxes_->clear();
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(boxes_->texts(), QStringList{"确定删除选择的任务数据以及与之有关的所有数据吗？"});
        QCOMPARE(count("select count(*) from mytask where id=?", {r.child}), 0);
        QCOMPARE(rowOf(list, r.child), -1);
    }

    void treeToolbarAndMenuOfferSearchAndHelp()
    {
        add("任务", 0, 0, 0);
        openTaskView();
        QAction* search = TestWidgets::findByText<QAction>(view(), "超级搜索");
        QVERIFY(search);
        // The action found by its text must be the one on the toolbar and not a namesake in some
        // menu.
        QVERIFY(view()->findChild<QToolBar*>("ToolBar1")->actions().contains(search));
        QVERIFY(search->isVisible());
        search->trigger();
        QVERIFY(GlobalSearchWindow::shared() && GlobalSearchWindow::shared()->isVisible());

        QMenu* popup = view()->findChild<QMenu*>("taskPopupMenu");
        QMenu* help = popup->findChild<QMenu*>("helpMenu");
        QVERIFY(help);
        QVERIFY(popup->actions().contains(help->menuAction()));
        QStringList topics;
        for (QAction* a : help->actions()) topics << a->text();
        QCOMPARE(topics, (QStringList{"任务树与待办事项的区别？", "目标多杈树", "巧妙制作工作计划", "回顾的内容和时机",
                                      "成功的关键因素：每周查阅", "每日工作的3种模式", "回顾和检查工作6个标准的模式",
                                      "任务树使用帮助"}));
        // An address of the settings wins over our own page.
        IniFile ini(ConfigIniPath());
        // Written after the menu was built, so the address has to be looked up when the topic is
        // chosen. The handler from init() catches it, and opened_ shows that exactly one address
        // was asked for.
        ini.writeString("HelpPages", "任务树使用帮助", "https://help.example/tree");
        ini.save();
        help->actions().constLast()->trigger();
        QCOMPARE(opened_, QStringList{"https://help.example/tree"});
    }

    // ------------------------------------------------------------ exports

    void listExportsFromTheirOwnMenusReadBack_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("tree") << "任务树";
        QTest::newRow("to-do") << "待办事项";
        QTest::newRow("delegated") << "委派事项";
        QTest::newRow("review") << "回顾&&搜索";
    }
    void listExportsFromTheirOwnMenusReadBack()
    {
        QFETCH(QString, page);
        addRows();
        openTaskView();
        QAbstractItemView* list = nullptr;
        const bool tree = page == "任务树";
        if (page == "回顾&&搜索") {
            searchAll();
            list = reviewList();
        } else if (tree) {
            clickTab(page);
            list = view()->tree();
        } else {
            clickTab(page);
            list = page == "待办事项" ? static_cast<QAbstractItemView*>(todoList()) : delegatedList();
        }
        // A current row is needed for the menu to have a place to open at and for row commands to
        // be available.
        list->setCurrentIndex(list->model()->index(0, 0));
        const QStringList subjects = listSubjects(list);
        QVERIFY(subjects.size() >= 2);
        QTemporaryDir dir;
        // The menu a right click on the list opens: the tree's own, or the lists' one.
        auto menuOf = [this, list, tree] {
            if (!tree) return openMenu(list);
            Q_EMIT view()->tree()->customContextMenuRequested(QPoint(2, 2));
            QMenu* popup = view()->findChild<QMenu*>("taskPopupMenu");
            popup->hide();
            return popup;
        };

        // The same name is used for both formats. The two files do not collide because each gets
        // the extension of its format.
        answerSave(dir.filePath("list"), TaskListExport::Html);
        QVERIFY(choose(menuOf(), "另存为..."));
        answerSave(dir.filePath("list"), TaskListExport::Csv);
        QVERIFY(choose(menuOf(), "另存为..."));
        if (tree) {
            // The tree offers no 导出当前窗口数据.
            QVERIFY(!item(menuOf(), "导出当前窗口数据"));
            QCOMPARE(boxes_->count(), 0);
            // The script below reads three files. For the tree the CSV is copied to stand in as
            // the third, and the checks on it are left out further down.
            QVERIFY(QFile::copy(dir.filePath("list.csv"), dir.filePath("data.csv")));
        } else {
            answerSave(dir.filePath("data"));
            QVERIFY(choose(menuOf(), "导出当前窗口数据"));
            // The end names the file and its records.
            QCOMPARE(boxes_->count(), 1);
            // The number of records stands between the fixed start and the file name, so only the
            // two ends are compared.
            QVERIFY2(boxes_->last().startsWith(QStringLiteral("导出完成！\n共导出 ")) &&
                         boxes_->last().endsWith(QStringLiteral("条记录到文件：") + dir.filePath("data.csv")),
                     qPrintable(boxes_->last()));
        }
        for (const char* f : {"list.html", "list.csv", "data.csv"}) QVERIFY2(QFile::exists(dir.filePath(f)), f);

        // The files read back with every row.
        const QString html = QString::fromUtf8(readFile(dir.filePath("list.html")));
        // The file holds the subject in escaped form, with &quot; for a quotation mark, so the
        // search text is escaped in the same way.
        for (const QString& s : subjects) QVERIFY2(html.contains(s.toHtmlEscaped()), qPrintable(s));

        QVERIFY2(!QStandardPaths::findExecutable("python3").isEmpty(), "python3 is missing");
        // The script reads the files with Python's own HTML and CSV parsers, so the export is not
        // judged by the code that wrote it. It prints one line per row with a prefix for its
        // source and leaves out the header rows. Bytes that are not valid GBK raise an error,
        // which runPython() reports as FAILED.
        const QString parse = QStringLiteral(R"PY(
import csv, sys, html.parser
class Cells(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(); self.rows = []; self.cell = None
    def handle_starttag(self, tag, attrs):
        if tag == 'tr': self.rows.append([])
        if tag in ('td', 'th'): self.cell = ''
    def handle_endtag(self, tag):
        if tag in ('td', 'th') and self.cell is not None:
            self.rows[-1].append(self.cell.strip()); self.cell = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
p = Cells(); p.feed(open(sys.argv[1], encoding='utf-8').read())
out = ['html:' + r[0] for r in p.rows[1:]]
with open(sys.argv[2], encoding='gbk', newline='') as f:
    out += ['csv:' + r[0] for r in list(csv.reader(f))[1:]]
with open(sys.argv[3], encoding='gbk', newline='') as f:
    rows = list(csv.reader(f))
    out += ['data:' + r[0] for r in rows[1:]]
    out += ['width:%d' % len(r) for r in rows]
sys.stdout.write('\n'.join(out))
)PY");
        const QStringList got =
            runPython(parse, {dir.filePath("list.html"), dir.filePath("list.csv"), dir.filePath("data.csv")}).split('\n');
        // The HTML reader strips the blanks around a cell, so the expected subjects are trimmed as
        // well before they are compared.
        QStringList trimmed;
        for (const QString& s : subjects) trimmed << s.trimmed();
        // Picks the lines of one source and removes the prefix: for csv: the line csv:写初稿 becomes
        // 写初稿.
        auto with = [&got](const QString& prefix) {
            QStringList out;
            for (const QString& g : got)
                if (g.startsWith(prefix)) out << g.mid(prefix.size()).trimmed();
            return out;
        };
        QCOMPARE(with("html:"), trimmed);
        QCOMPARE(with("csv:"), trimmed);
        if (tree) return;
        // 导出当前窗口数据 writes the list's top-level rows, each with its 17 columns.
        QStringList roots;
        // Only top-level rows are expected here, unlike the subjects above, which include the rows
        // below a parent.
        for (int r = 0; r < list->model()->rowCount(); ++r) roots << list->model()->index(r, 0).data().toString();
        QCOMPARE(with("data:"), roots);
        // The script counts the fields of each line before it drops the header, so the header is
        // checked too. An unquoted comma in a subject would give its line one field more.
        for (const QString& w : with("width:")) QCOMPARE(w, QStringLiteral("18"));
    }

    void everyExportSaysWhenItFails_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("tree 另存为") << "tree";
        QTest::newRow("to-do 另存为") << "todo";
        QTest::newRow("delegated 导出当前窗口数据") << "delegatedData";
        QTest::newRow("review 另存为 Word") << "word";
        QTest::newRow("导出委派人") << "delegates";
        QTest::newRow("另存为图片") << "chart";
    }
    void everyExportSaysWhenItFails()
    {
        QFETCH(QString, what);
        const Rows r = addRows();
        openTaskView();
        QTemporaryDir dir;
        // A folder that cannot be written: a file stands where it should be.
        QFile blocker(dir.filePath("blocker"));
        // A plain file in the place of a folder makes the path impossible for whoever runs the
        // test. Taking away write permission would not stop an administrator.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString target = dir.filePath("blocker/out");
        if (what == "tree") {
            answerSave(target, TaskListExport::Html);
            view()->tree()->setCurrentIndex(view()->model()->indexOf(r.plain));
            Q_EMIT view()->tree()->customContextMenuRequested(QPoint(2, 2));
            QMenu* popup = view()->findChild<QMenu*>("taskPopupMenu");
            popup->hide();
            QVERIFY(choose(popup, "另存为..."));
        } else if (what == "todo") {
            clickTab("待办事项");
            answerSave(target, TaskListExport::Csv);
            QVERIFY(choose(openMenu(todoList()), "另存为..."));
        } else if (what == "delegatedData") {
            clickTab("委派事项");
            answerSave(target);
            QVERIFY(choose(openMenu(delegatedList()), "导出当前窗口数据"));
        } else if (what == "word") {
            searchAll();
            // A row is selected before the menu is opened, because the command works from the
            // list's current state.
            selectRow(reviewList(), r.plain);
            answerSave(target, TaskListExport::Word);
            QVERIFY(choose(openMenu(reviewList()), "另存为..."));
        } else if (what == "delegates") {
            // The delegates list in the panel belongs to the shown task, so one with a contact is
            // chosen. Its file dialog is a separate hook, which cleanup() resets.
            selectInTree(r.delegated);
            TaskDetailsPanel::dialogs().saveCsvFile = [target](QWidget*) { return target; };
            Q_EMIT panel()->delegatesView()->customContextMenuRequested(QPoint(2, 2));
            panel()->delegatesMenu()->hide();
            QVERIFY(choose(panel()->delegatesMenu(), "导出委派人"));
        } else if (what == "chart") {
            searchAll();
            // A chart needs groups to count, so the results are grouped by status before the pie
            // view is switched on. Saving the picture then uses the same save hook as the lists.
            for (QAction* a : view()->reviewPage()->groupMenu()->actions())
                if (a->text() == "状态") a->trigger();
            view()->reviewPage()->viewButton(ReviewPage::PieView)->click();
            answerSave(target);
            view()->reviewPage()->saveChartAsPicture();
        }
        // One failure gives one message, shown as a warning. A second box, or a message of success
        // after the failure, would raise the count.
        QCOMPARE(boxes_->count(), 1);
        QVERIFY2(boxes_->last().startsWith(QStringLiteral("导出失败!")), qPrintable(boxes_->last()));
        QCOMPARE(boxes_->requests().last().icon, QMessageBox::Warning);
    }

    // ------------------------------------------------------------ large accounts

    // The to-do list sorts by subject from the start (its default order) and
    // again on every reload; the tree and the review list sort by subject on
    // a click of the 主题 header. With thousands of tasks each sort keeps
    // every subject's key alive while the cache of keys grows (the sanitizer
    // build reads freed memory otherwise) and gives the right order.
    void thousandsOfTasksSortBySubjectOnEveryReload()
    {
        const int n = 2600;
        QStringList subjects;
        {
            // One transaction around all the inserts keeps them from being written to the disk one
            // by one. It has to be committed, or the view would find no tasks.
            Transaction t(Db());
            QVERIFY(t.isActive());
            for (int i = 0; i < n; ++i) {
                // 7919 and 2600 have no common factor, so k takes each value from 0 to 2599 once,
                // in scattered order: i = 0, 1, 2 give 0, 119, 238. The subjects are thus all
                // different and do not arrive sorted.
                const int k = (i * 7919) % n;
                // k % 3 picks one of three scripts: 0 gives Task 0000, 238 gives 任务0238 and 119
                // gives 阿0119项. The four digits make the order by text agree with the order by
                // number within each kind.
                const QString subject = k % 3 == 0   ? QString("Task %1").arg(k, 4, 10, QChar('0'))
                                        : k % 3 == 1 ? QString("任务%1").arg(k, 4, 10, QChar('0'))
                                                     : QString("阿%1项").arg(k, 4, 10, QChar('0'));
                QVERIFY(add(subject, 0, i, 0) > 0);
                subjects << subject;
            }
            QVERIFY(t.commit());
        }
        // Works out the expected order on its own: lower case first, then the GBK bytes are
        // compared. As the subjects differ, there is just one right order for each direction.
        auto bySubject = [](QStringList list, Qt::SortOrder order) {
            std::sort(list.begin(), list.end(), [order](const QString& a, const QString& b) {
                const int c = Gbk::compareBytes(Gbk::encode(a.toLower()), Gbk::encode(b.toLower()));
                return order == Qt::AscendingOrder ? c < 0 : c > 0;
            });
            return list;
        };
        const QStringList ascending = bySubject(subjects, Qt::AscendingOrder);
        const QStringList descending = bySubject(subjects, Qt::DescendingOrder);

        openTaskView();
        clickTab("待办事项");
        QCOMPARE(listSubjects(todoList()), descending);

        // A completion in the tree reloads the to-do list, sorted again.
        clickTab("任务树");
        const int first = view()->model()->forest().childrenOf(TaskForest::RootId).constFirst();
        ListWidgets::clickCheckBox(view()->tree(), view()->model()->indexOf(first));
        QCOMPARE(field(first, "progress").toInt(), 100);
        // The completed task must drop out and the remaining ones keep their order. The expected
        // list is therefore the old one without that subject.
        QStringList left = descending;
        left.removeOne(view()->model()->forest().task(first)->subject);
        clickTab("待办事项");
        QCOMPARE(listSubjects(todoList()), left);

        // The tree, sorted by a click on its 主题 header.
        clickTab("任务树");
        QHeaderView* header = view()->tree()->header();
        // The click lands 20 pixels inside the column, away from the edge, where a press would
        // start resizing instead of sorting.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(TaskRowRules::Subject) + 20, header->height() / 2));
        QStringList tree = listSubjects(view()->tree());
        // A header click may sort either way, depending on the order before it. Both are accepted,
        // as long as the whole list is in one of them.
        QVERIFY(tree == ascending || tree == descending);

        // The review list of every task, sorted by its 主题 header.
        searchAll();
        QHeaderView* reviewHeader = reviewList()->header();
        QTest::mouseClick(reviewHeader->viewport(), Qt::LeftButton, {},
                          QPoint(reviewHeader->sectionViewportPosition(0) + 20, reviewHeader->height() / 2));
        const QStringList review = listSubjects(reviewList());
        QVERIFY(review == ascending || review == descending);
    }

    // 另存为... of a list long from its start shows a window-modal progress
    // with 取消 at once (before any row is gathered) and writes the bytes of
    // the list as before; 取消 writes nothing and says nothing. A stop
    // while the rows are encoded gives nothing either.
    void longSaveAsShowsProgressFromTheStartAndCancels_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("file");
        QTest::newRow("HTML") << int(TaskListExport::Html) << "list.html";
        QTest::newRow("UTF-16") << int(TaskListExport::Unicode) << "list.uni";
        QTest::newRow("RTF") << int(TaskListExport::Rtf) << "list.rtf";
        QTest::newRow("CSV") << int(TaskListExport::Csv) << "list.csv";
        QTest::newRow("text") << int(TaskListExport::Text) << "list.txt";
    }
    void longSaveAsShowsProgressFromTheStartAndCancels()
    {
        QFETCH(int, format);
        QFETCH(QString, file);
        const int n = LongWork::kLongRows;
        // One statement makes all n rows by counting from 1 to n, which is much quicker than
        // adding them singly. The comma, the quotation marks and the <b> in each title have to be
        // quoted or escaped by the formats that give these a meaning.
        QVERIFY(Db().exec("insert into mytask (rctitle, parentid, nodeindex, progress, nodelevel, remarck) "
                          "with recursive k(i) as (select 1 union all select i+1 from k where i<?) "
                          "select '长列表任务 ' || i || ', \"引\" <b>', 0, i, i % 100, 0, '备注' from k",
                          {n}));
        // Adds a parent with a subtask, so rows below the top level are exported as well. With n =
        // 1000 the tree would have 1001 top-level rows and the table 1002, which are the two sizes
        // checked below.
        const int parent = add("有子任务的任务", 0, n + 1, 0);
        add("子任务", parent, 0, 30);
        openTaskView();
        clickTab("任务树");
        QCOMPARE(view()->tree()->model()->rowCount(), n + 1);
        auto saveAs = [this] {
            Q_EMIT view()->tree()->customContextMenuRequested(QPoint(2, 2));
            QMenu* popup = view()->findChild<QMenu*>("taskPopupMenu");
            popup->hide();
            return choose(popup, "另存为...");
        };
        QTemporaryDir dir;
        // Only a dialog shown from the start is seen: the usual one waits a minute.
        ProgressWatch watch(60000);
        answerSave(dir.filePath("list"), format);
        QVERIFY(saveAs());
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QCOMPARE(watch.labels, QStringList{"正在导出..."});
        QCOMPARE(boxes_->count(), 0);
        const QByteArray written = readFile(dir.filePath(file));
        // The table is built and encoded once more without a progress dialog. The file must hold
        // the same bytes, so showing the progress changes nothing in the result.
        const ExportTable table = TaskListExport::tableOf(view()->tree());
        QCOMPARE(table.rows.size(), n + 2);
        QCOMPARE(written, TaskListExport::encode(table, format));
        QVERIFY(!QApplication::activeModalWidget());

        // 取消 as the dialog shows: no file, no message, no dialog left.
        watch.restart(true);
        // Only the answer of the save dialog is set here; the folder is made on the next line,
        // before the export runs. It starts out empty, so a leftover file is easy to spot.
        answerSave(dir.filePath("stopped/list"), format);
        QVERIFY(QDir(dir.path()).mkdir("stopped"));
        QVERIFY(saveAs());
        QVERIFY(watch.sawDialog);
        QCOMPARE(boxes_->count(), 0);
        QCOMPARE(QDir(dir.filePath("stopped")).entryList(QDir::Files), QStringList());
        QVERIFY(!QApplication::activeModalWidget());

        // 取消 while the rows are written (half of them done), or while the
        // written file goes to the disk (all done): a file of that name
        // keeps its bytes and nothing is left beside it. Every step lets
        // the events through, so the press lands where it is meant to.
        struct EventsEvery {
            // Puts the interval back when the test function is left, also when a failed check
            // leaves it early; otherwise the later tests would run with the changed value.
            int kept = LongWork::eventsEveryMs;
            ~EventsEvery() { LongWork::eventsEveryMs = kept; }
        } eventsEvery;
        LongWork::eventsEveryMs = 0;
        const int rows = int(table.rows.size());
        for (const bool allDone : {false, true}) {
            const QString old = dir.filePath("stopped/" + file);
            QFile f(old);
            // A file with known content already stands under the name of the export. It shows
            // whether the old file is replaced only once the new one is complete.
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("old export");
            f.close();
            watch.restart(false);
            // Stays at -1 if the button is not pressed. The check after the export then fails,
            // instead of the test passing without a cancellation.
            int pressedAt = -1;
            QTimer press;
            // With an interval of 0 the timer fires whenever events are handled, so it sees the
            // dialog at each step of the export.
            press.setInterval(0);
            connect(&press, &QTimer::timeout, [&] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    auto* d = qobject_cast<QProgressDialog*>(w);
                    // The encoding's total is the rows; the gathering's the top-level ones.
                    if (!d || !d->isVisible() || d->wasCanceled() || d->maximum() != rows) continue;
                    // With 1002 rows the first round presses between 501 and 1001, while rows are
                    // still being encoded. The second waits for 1002, when only the writing is
                    // left. The maximum tells this dialog from the gathering one, which counts one
                    // row less.
                    if (allDone ? d->value() == rows : d->value() >= rows / 2 && d->value() < rows) {
                        pressedAt = d->value();
                        d->cancel();
                    }
                }
            });
            press.start();
            answerSave(dir.filePath("stopped/list"), format);
            QVERIFY(saveAs());
            press.stop();
            QVERIFY(pressedAt >= 0);
            QCOMPARE(boxes_->count(), 0);
            QCOMPARE(readFile(old), QByteArray("old export"));
            // Hidden files are listed too, since a temporary file may have a name that starts with
            // a dot.
            QCOMPARE(QDir(dir.filePath("stopped")).entryList(QDir::Files | QDir::Hidden), QStringList{file});
            QVERIFY(!QApplication::activeModalWidget());
        }

        // A write that fails part way (the disk full after the first
        // pieces) says so; the old file keeps its bytes, nothing is left
        // beside it.
        {
            // The limit holds for this block only, so the files read afterwards are not affected
            // by it.
            const FileSizeLimit full(20000);
            answerSave(dir.filePath("stopped/list"), format);
            QVERIFY(saveAs());
        }
        QCOMPARE(boxes_->count(), 1);
        QVERIFY2(boxes_->last().startsWith(QStringLiteral("导出失败!")), qPrintable(boxes_->last()));
        QCOMPARE(readFile(dir.filePath("stopped/" + file)), QByteArray("old export"));
        QCOMPARE(QDir(dir.filePath("stopped")).entryList(QDir::Files | QDir::Hidden), QStringList{file});

        // Handed on piece by piece the bytes are the same, in more than one
        // piece; a sink that refuses a piece stops the encoding.
        QByteArray joined;
        int pieces = 0;
        QVERIFY(TaskListExport::encode(table, format, {}, [&](const QByteArray& piece) {
            joined += piece;
            ++pieces;
            return true;
        }));
        QCOMPARE(joined, written);
        QVERIFY(pieces > 1);
        QVERIFY(!TaskListExport::encode(table, format, {}, [](const QByteArray&) { return false; }));

        // Encoding under a progress gives the same bytes, row by row; a
        // stop gives nothing.
        int heard = 0;
        const auto counted = TaskListExport::encode(table, format, [&heard](int done) {
            heard = done + 1;
            return true;
        });
        QVERIFY(counted);
        QCOMPARE(*counted, written);
        QCOMPARE(heard, int(table.rows.size()));
        // Refuses when the index reaches 10, far from the end. The result must then be empty and
        // not hold the rows encoded so far.
        QVERIFY(!TaskListExport::encode(table, format, [](int done) { return done < 10; }));
    }

    // ------------------------------------------------------------ looks

    void subjectColumnTakesTheFreeWidth()
    {
        add("一个标题很长很长很长很长很长很长很长很长很长很长很长很长很长的任务", 0, 0, 0);
        // A wide window, as a maximised one on a large screen.
        openTaskView(1800);
        for (QTreeView* list : {static_cast<QTreeView*>(view()->tree()), reviewList()}) {
            if (list == reviewList()) searchAll();
            QTRY_VERIFY(list->viewport()->width() > 600);
            // Adds up the visible columns other than the subject, which gets what is left but at
            // least 150. With a view 1000 wide, 700 for the others leaves 300, while 900 would
            // leave only 100 and so gives 150.
            int others = 0;
            for (int c = 1; c < list->header()->count(); ++c)
                if (!list->isColumnHidden(c)) others += list->header()->sectionSize(c);
            QCOMPARE(list->header()->sectionSize(0), std::max(150, list->viewport()->width() - others));
        }
        clickTab("待办事项");
        QVERIFY(todoList()->header()->sectionSize(0) > 400);

        // A subject column sized by hand keeps its width, also after a restart.
        clickTab("任务树");
        // Resizing the section from code is taken like a drag by hand. From then on the column
        // stays at 260, even when the window below becomes narrower.
        view()->tree()->header()->resizeSection(0, 260);
        main_->resize(1200, 760);
        QTRY_VERIFY(view()->tree()->viewport()->width() < 1200);
        QCOMPARE(view()->tree()->header()->sectionSize(0), 260);
        // The module's close stores the layouts.
        view()->closeView();
        // The first number in each stored list is the subject column. The tree's was sized and is
        // stored as 260; a list left alone stores 0, so its column goes on taking the free width.
        QCOMPARE(IniFile(ConfigIniPath()).readString("TASK", "taskcolwidth").section(',', 0, 0), QStringLiteral("260"));
        QCOMPARE(IniFile(ConfigIniPath()).readString("TASK", "taskcolwidth3").section(',', 0, 0), QStringLiteral("0"));
    }

    void iconColumnsNameThemselvesInTheirHeaderHints()
    {
        add("任务", 0, 0, 0);
        openTaskView();
        struct Expect {
            QTreeView* list;
            int column;
            const char* hint;
        };
        searchAll();
        const Expect expected[] = {
            {view()->tree(), TaskRowRules::Delegates, "委派人"}, {view()->tree(), TaskRowRules::Notes, "备注"},
            {todoList(), 5, "提醒"},                             {todoList(), 9, "六点优先"},
            {reviewList(), 7, "重复提醒"},                        {reviewList(), 6, "附件"},
        };
        for (const Expect& e : expected) {
            // The header must be on the screen to show a hint, so the page of each list is brought
            // up first.
            if (e.list == todoList()) clickTab("待办事项");
            else if (e.list == reviewList()) clickTab("回顾&&搜索");
            else clickTab("任务树");
            QHeaderView* h = e.list->header();
            QVERIFY(h->isVisible());
            // These headers have no text, only a picture, which leaves the hint as the one place
            // where the column is named.
            QCOMPARE(h->model()->headerData(e.column, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
            const QPoint at(h->sectionViewportPosition(e.column) + h->sectionSize(e.column) / 2, h->height() / 2);
            // The event is sent straight to the header at the middle of the column, which spares
            // the test the wait for a resting mouse.
            QHelpEvent help(QEvent::ToolTip, at, h->viewport()->mapToGlobal(at));
            QApplication::sendEvent(h->viewport(), &help);
            QTRY_COMPARE(QToolTip::text(), QString::fromUtf8(e.hint));
            // Takes the hint away before the next column, so that its check does not meet the old
            // text.
            QToolTip::hideText();
        }
    }

    void newSubtaskShowsUnderItsCollapsedParent()
    {
        const int parent = add("项目", 0, 0, 0);
        add("已有子任务", parent, 0, 0);
        openTaskView();
        // The parent is closed and then made current, so the new row would stay out of sight if
        // the program did not open the parent itself.
        view()->tree()->collapseAll();
        view()->tree()->setCurrentIndex(view()->model()->indexOf(parent));
        QAction* newSub = TestWidgets::findByText<QAction>(view(), "新子任务");
        QVERIFY(newSub && view()->findChild<QToolBar*>("ToolBar1")->actions().contains(newSub));
        newSub->trigger();
        QPointer<TaskEditor> editor = TaskEditor::sharedEditor(false);
        QVERIFY(editor);
        editor->subjectEdit->setText("新的子任务");
        editor->actSave->trigger();
        // count() returns the number a query yields, so it serves here to read the new task's id.
        const int id = count("select id from mytask where rctitle='新的子任务'");
        QVERIFY(id > 0);
        QCOMPARE(view()->model()->forest().parentOf(id), parent);
        // The saved subtask must be visible, current and selected: the parent is open, the cursor
        // stands on the new row and that row is marked.
        QVERIFY(view()->tree()->isExpanded(view()->model()->indexOf(parent)));
        QCOMPARE(TaskTreeModel::idOf(view()->tree()->currentIndex()), id);
        QVERIFY(view()->tree()->selectionModel()->isRowSelected(view()->model()->indexOf(id).row(),
                                                                view()->model()->indexOf(parent)));
    }

    void progressArrowsShowNoNumber()
    {
        const int id = add("任务", 0, 0, 30);
        openTaskView();
        selectInTree(id);
        QSpinBox* arrows = panel()->progressArrows();
        QCOMPARE(panel()->progressEdit()->text(), QStringLiteral("30%"));
        // The arrows count whole quarters: 30 percent holds one, so the value is 1. One step up
        // makes it 2, which the field shows as 50%. The number itself stays hidden, or it could be
        // taken for a percentage.
        QCOMPARE(arrows->value(), 1);
        QCOMPARE(arrows->text(), QString());
        QVERIFY(arrows->isVisible());
        QVERIFY(arrows->width() <= 24);
        // The arrows still step by a quarter.
        arrows->stepUp();
        QCOMPARE(panel()->progressEdit()->text(), QStringLiteral("50%"));
        QCOMPARE(arrows->text(), QString());

        Tasks::OpenTaskEditor(qint64(id));
        QPointer<TaskEditor> editor = TaskEditor::sharedEditor(false);
        QVERIFY(editor);
        // The 50% in the panel has not been saved, so the editor still reads 30 from the stored
        // task.
        QCOMPARE(editor->progressEdit->text(), QStringLiteral("30%"));
        QCOMPARE(editor->progressArrows->text(), QString());
        QVERIFY(editor->progressArrows->width() <= 24);
    }

    void timeFieldsTakeTypedHoursAndMinutes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QTime>("expected");
        QTest::newRow("1030") << "1030" << QTime(10, 30);
        QTest::newRow("930") << "930" << QTime(9, 30);
        QTest::newRow("2359") << "2359" << QTime(23, 59);
    }
    void timeFieldsTakeTypedHoursAndMinutes()
    {
        QFETCH(QString, typed);
        QFETCH(QTime, expected);
        openTaskView();
        Tasks::NewTask();
        QPointer<TaskEditor> editor = TaskEditor::sharedEditor(false);
        QVERIFY(editor && QTest::qWaitForWindowExposed(editor));
        // The reminder is switched on first, since its time can be entered only for a task that
        // has one.
        editor->isalarm->setChecked(true);
        QTimeEdit* time = editor->remindTimeEdit;
        time->setTime(QTime(8, 0));
        // A click into the minutes, then the time typed.
        QTest::mouseClick(time, Qt::LeftButton, {}, QPoint(time->width() - 24, time->height() / 2));
        QTest::keyClicks(time, typed);
        QCOMPARE(time->time(), expected);
    }

    void longKeywordsStillSearch_data()
    {
        QTest::addColumn<int>("field");
        QTest::newRow("All") << 0;
        QTest::newRow("标签") << 3;
        QTest::newRow("主题") << 1;
    }
    void longKeywordsStillSearch()
    {
        QFETCH(int, field);
        // Two characters repeated 30000 times give 60000, far more than the keyword box takes.
        const QString keyword = QString("报告").repeated(30000);
        // The task holds exactly the part of the keyword that fits the box, as its label and at
        // the start of its subject. It can therefore be found by each of the three search fields,
        // and the second task by none.
        const int id = add(keyword.left(ReviewSearch::KeywordMaxLength) + "尾", 0, 0, 0,
                           {{"placenames", keyword.left(ReviewSearch::KeywordMaxLength)}});
        add("别的", 0, 1, 0);
        openTaskView();
        clickTab("回顾&&搜索");
        ReviewPage* page = view()->reviewPage();
        page->timeFieldBox()->setCurrentIndex(0);
        page->fieldBox()->setCurrentIndex(field);
        // Pasted into the keyword box, the keyword is cut to the box's limit.
        page->keywordEdit()->setFocus();
        // The text is pasted because a paste goes through the box's length limit as typing does,
        // without sending thousands of keys.
        QGuiApplication::clipboard()->setText(keyword);
        QTest::keyClick(page->keywordEdit(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(page->keywordEdit()->text().size(), ReviewSearch::KeywordMaxLength);
        QTest::mouseClick(page->searchButton(), Qt::LeftButton);
        QCOMPARE(listSubjects(reviewList()).size(), 1);
        QCOMPARE(reviewList()->model()->index(0, 0).data(TaskItemRoles::TaskIdRole).toInt(), id);
        // A keyword of this length must reach the database without an error message; the one row
        // found shows that the search really ran.
        QCOMPARE(boxes_->count(), 0);
    }
};

QM_TEST_MAIN(TestTaskModule)
#include "tst_taskmodule.moc"
