// The task details panel driven through its widgets: showing the task of
// the selected row, saving edits (on another row, 保存 and the module's
// close) without rewriting what was not edited, completion by status, the
// progress arrows and the held status, the read-only goal, the delegates
// with their picker and CSV file, attachments, and the sections.
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "tasks/ListWidgets.h"
#include "support/Widgets.h"
#include "TaskRows.h"

#include "core/AttachmentList.h"
#include "core/LinkTextEdit.h"
#include "core/TextCipher.h"
#include "platform/AppDir.h"
#include "platform/Gbk.h"
#include "platform/IniFile.h"
#include "tasks/DelegatedListPage.h"
#include "tasks/TaskDetailsPanel.h"
#include "tasks/TaskListPages.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/TaskTreeView.h"
#include "tasks/Tasks.h"
#include "tasks/TasksPage.h"
#include "tasks/TodoListModel.h"
#include "tasks/TodoListPage.h"
#include "tasks/TodoListView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>

using namespace TaskRows;

namespace {

// The clock starts here in each test. The time of day is not midnight, so a stored stamp shows
// whether the time was written along with the date. Expected texts such as 2024-06-30 10:30:15 and
// 11:30:15 are derived from this value.
const QDateTime kNow(QDate(2024, 5, 20), QTime(10, 30, 15));
// The same moment as kNow in the form the date columns store; the two must be changed together.
const QString kNowText = QStringLiteral("2024-05-20 10:30:15");

// Inserts one userinfo row and returns its key for delegate(). A legacy row holds name and sex
// enciphered and leaves kzfield2 null; a newer one holds them plain with "2" there. Values in more
// are stored exactly as given, so a caller adding a field to a legacy row enciphers it first, as
// the CSV test does with umtel.
qint64 contact(const QString& name, const QString& sex, bool legacy, const QVariantMap& more = {})
{
    QStringList columns{"uname", "uxb", "kzfield2"};
    QVariantList values{legacy ? EncryptHex(name) : name, legacy ? EncryptHex(sex) : sex,
                        legacy ? QVariant() : QVariant("2")};
    for (auto it = more.cbegin(); it != more.cend(); ++it) {
        columns << it.key();
        values << it.value();
    }
    // One placeholder per column: the three fixed columns alone give "?,?,?". Columns and values
    // must therefore grow together.
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) marks << "?";
    exec("insert into userinfo (" + columns.join(',') + ") values (" + marks.join(',') + ")", values);
    return Db().lastInsertId();
}

// Links a contact to a task as the stored data has it, without going through the panel. A task
// that is already shown must be selected again before its list can be expected to hold the new
// name.
void delegate(int task, qint64 key)
{
    exec("insert into useraction (useruid, linkid, typestr, flag) values (?, ?, '任务', 1)", {key, task});
    // wprnum is counted again from the links instead of being increased, so it agrees with
    // useraction however often this is called for a task.
    exec("update mytask set wprnum=(select count(*) from useraction where flag=1 and linkid=?) where id=?", {task, task});
}

// Opening for writing only truncates a file that exists, so this also replaces contents. The file
// is closed when f goes out of scope, and the returned path lets the call stand directly in an
// argument list.
QString makeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

} // namespace

// Each test inserts its task rows first, then calls openView() and moves through the tasks with
// select(), which drives the panel by way of the tree's current row. Results are read twice over:
// from the widgets, and from the database with field() and count(), since the panel can look right
// without having stored anything.
class TestDetailsPanel : public QObject {
    Q_OBJECT

    TasksPage* view_ = nullptr;
    // Account, clock and message box answerer are made anew by init() and dropped by cleanup(), so
    // no database row, advanced time or queued answer reaches the next test.
    std::unique_ptr<TestAccount> account_;
    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<MsgBoxAnswerer> boxes_;

    // Looked up through view_ on each call, so it may be used only after openView().
    TaskDetailsPanel* panel() const { return view_->listPages()->details(); }

    // Opens the module at a fixed size and expands the tree. Nothing is selected by this, so the
    // panel shows task 0 until a test calls select().
    void openView()
    {
        view_ = ListWidgets::openTaskView(1200, 700);
        QVERIFY(view_);
        view_->tree()->expandAll();
    }
    // Selecting the task's row in the tree.
    void select(int id)
    {
        // Page 0 holds the tree. A test may have moved to another page, such as the to-do list on
        // page 1, so the tree is brought to the front before its row is made current.
        view_->showPage(0);
        view_->tree()->setCurrentIndex(view_->model()->indexOf(id));
    }
    void type(QLineEdit* edit, const QString& text)
    {
        // As typed (key clicks only carry Latin-1 text).
        edit->setFocus();
        // With everything selected, insert() replaces the old text; otherwise the new text would
        // be added at the cursor.
        edit->selectAll();
        edit->insert(text);
    }
    // The names come in row order, so comparing the list checks the order of the delegates as well
    // as who they are.
    QStringList delegateNames() const
    {
        QStringList names;
        for (int r = 0; r < panel()->delegatesModel()->rowCount(); ++r) names << panel()->delegatesModel()->item(r)->text();
        return names;
    }
    void selectDelegate(int row)
    {
        // The view's selection model is given an index of delegatesModel(), so this relies on the
        // view showing that model directly, with no proxy between them. ClearAndSelect leaves just
        // this row selected.
        QListView* list = panel()->delegatesView();
        list->selectionModel()->select(panel()->delegatesModel()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    }
    // Runs an item of the delegates' context menu by its text. The result is false when the item
    // is absent, hidden or disabled, so a test can also use it to check that a command is not
    // offered.
    bool triggerDelegateItem(const QString& text)
    {
        QListView* list = panel()->delegatesView();
        // The request is emitted by hand so that the handlers connected to it run before the
        // actions' visible and enabled states are read.
        Q_EMIT list->customContextMenuRequested(QPoint(2, 2));
        QMenu* menu = panel()->delegatesMenu();
        // A menu left open would stay on top as a popup, so it is hidden before the action is
        // triggered directly.
        menu->hide();
        for (QAction* a : menu->actions()) {
            if (a->text() != text) continue;
            if (!a->isVisible() || !a->isEnabled()) return false;
            a->trigger();
            return true;
        }
        return false;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again for each data row. The home directory
    // is reset first, so the account is then created in a fresh one.
    void init()
    {
        TestHome::reset();
        account_ = std::make_unique<TestAccount>("details");
        clock_ = std::make_unique<FixedClock>(kNow);
        boxes_ = std::make_unique<MsgBoxAnswerer>();
    }
    void cleanup()
    {
        // The view goes first, while the account and its database are still there. A test that
        // ended before openView() leaves a null pointer here, which delete accepts.
        delete view_;
        view_ = nullptr;
        // These hooks outlive a single test and may hold lambdas that capture its local variables
        // by reference, so they are emptied before another test can reach them.
        Tasks::SetTaskEditorOpener({});
        Tasks::SetContactPicker({});
        TaskDetailsPanel::resetDialogs();
        AttachmentList::resetDialogs();
        // Released in the reverse of the order in which init() made them.
        boxes_.reset();
        clock_.reset();
        account_.reset();
    }

    void showsTheTaskOfTheSelectedRow()
    {
        // The blanks around the subject and the notes are stored on purpose: the panel shows both
        // trimmed. The progress of 30 lies between two arrow steps for the same reason, to show
        // that displaying a value does not alter it.
        const int id = add("  写报告 ", 0, 0, 30,
                           {{"txxxmsg", "进行中"}, {"startdtime", "2024-05-01 09:15:00"}, {"tagpath", "年度目标\\季度"},
                            {"remarck", " 先列提纲 "}, {"text5", "总结"}});
        const int other = add("另一个", 0, 1, 0, {{"txxxmsg", "未开始"}, {"enddtime", "2024-06-01 00:00:00"}});
        openView();
        // 0 stands for no task shown, here because no row has been selected yet.
        QCOMPARE(panel()->shownTaskId(), 0);
        select(id);
        QCOMPARE(panel()->shownTaskId(), id);
        QCOMPARE(panel()->subjectEdit()->text(), QStringLiteral("写报告"));
        QCOMPARE(panel()->goalEdit()->text(), QStringLiteral("年度目标\\季度"));
        QCOMPARE(panel()->progressEdit()->text(), QStringLiteral("30%"));
        // The arrows count in quarters, so 30% sits on step 1 (25%) while the text beside them
        // still reads 30%.
        QCOMPARE(panel()->progressArrows()->value(), 1);
        QCOMPARE(panel()->statusBox()->currentText(), QStringLiteral("进行中"));
        QVERIFY(panel()->startCheck()->isChecked());
        QCOMPARE(panel()->startEdit()->date(), QDate(2024, 5, 1));
        QVERIFY(!panel()->dueCheck()->isChecked());
        QCOMPARE(panel()->notesMemo()->toPlainText(), QStringLiteral("先列提纲"));
        QCOMPARE(panel()->summaryMemo()->toPlainText(), QStringLiteral("总结"));
        // Filling the widgets must not count as an edit, although the trimmed texts differ from
        // the stored ones. Otherwise merely looking at a task would write it back.
        QVERIFY(!panel()->isModified());

        // The to-do list's selection shows its task too.
        view_->showPage(1);
        TodoListView* todo = view_->listPages()->todoPage()->list();
        // Selection in this list reaches the same panel as the tree does, so shownTaskId() changes
        // although the tree's current row was not touched.
        todo->selectTask(other);
        QCOMPARE(panel()->shownTaskId(), other);
        QVERIFY(panel()->dueCheck()->isChecked());
        QCOMPARE(panel()->dueEdit()->date(), QDate(2024, 6, 1));
        QCOMPARE(panel()->statusBox()->currentText(), QStringLiteral("未开始"));
        // Nothing was written by showing.
        QVERIFY(field(id, "updatetime").isNull());
        QVERIFY(field(other, "updatetime").isNull());
    }

    // One row for each way an edit gets stored without an explicit call to saveDetails(); the same
    // checks run for all three.
    void editsAreSaved_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("another row") << "row";
        QTest::newRow("保存") << "save";
        QTest::newRow("module close") << "close";
    }
    void editsAreSaved()
    {
        QFETCH(QString, trigger);
        // The stored values are ones a careless save would alter: progress between two steps, a
        // start with a time of day, and a title that differs from the tagpath shown as the goal.
        const int id = add("旧主题", 0, 0, 30,
                           {{"txxxmsg", "进行中"}, {"startdtime", "2024-05-01 09:15:00"}, {"title", "明确目标"},
                            {"tagpath", "目标"}});
        const int other = add("另一个", 0, 1, 0);
        openView();
        select(id);
        type(panel()->subjectEdit(), "新主题");
        QVERIFY(panel()->isModified());
        // closeView() closes the module but leaves the object alive until cleanup(), so its model
        // and panel can still be read in the checks below.
        if (trigger == "row") select(other);
        else if (trigger == "save") QVERIFY(TestWidgets::triggerAction(view_, "保存"));
        else view_->closeView();

        QCOMPARE(field(id, "rctitle").toString(), QStringLiteral("新主题"));
        QCOMPARE(field(id, "updatetime").toString(), kNowText);
        // What was not edited stays as stored: no rounding of 30 to 25, the
        // start time keeps its time of day, the goal text is not written.
        QCOMPARE(field(id, "progress").toInt(), 30);
        QCOMPARE(field(id, "startdtime").toString(), QStringLiteral("2024-05-01 09:15:00"));
        QVERIFY(field(id, "enddtime").isNull());
        QCOMPARE(field(id, "title").toString(), QStringLiteral("明确目标"));
        QCOMPARE(field(id, "tagpath").toString(), QStringLiteral("目标"));
        QCOMPARE(field(id, "txxxmsg").toString(), QStringLiteral("进行中"));
        // The tree shows the new subject.
        QCOMPARE(view_->model()->forest().task(id)->subject, QStringLiteral("新主题"));
        // The save also resets the modified state; if it stayed set, the next change of row would
        // write the same task again.
        QVERIFY(!panel()->isModified());
    }

    void unchangedDetailsWriteNothing()
    {
        // The old stamp differs from the clock's time, so a single needless write would show in
        // updatetime. Progress 30 would likewise turn into 25 if the arrow step were stored.
        const int id = add("任务", 0, 0, 30, {{"updatetime", "2024-01-01 00:00:00"}});
        const int other = add("另一个", 0, 1, 0);
        openView();
        select(id);
        select(other);
        QVERIFY(TestWidgets::triggerAction(view_, "保存"));
        view_->closeView();
        QCOMPARE(field(id, "updatetime").toString(), QStringLiteral("2024-01-01 00:00:00"));
        QCOMPARE(field(id, "progress").toInt(), 30);
    }

    void arrowsAndDatesAreStored()
    {
        const int id = add("任务", 0, 0, 30, {{"txxxmsg", "进行中"}});
        openView();
        select(id);
        // From step 1, where 30% sits, one step up leads to step 2 and thus 50%, not to 55%. The
        // status 进行中 already fits and stays.
        panel()->progressArrows()->stepUp();
        QCOMPARE(panel()->progressEdit()->text(), QStringLiteral("50%"));
        QCOMPARE(panel()->statusBox()->currentText(), QStringLiteral("进行中"));
        // A due date given here takes the time of now.
        panel()->dueCheck()->click();
        // Only the date is chosen. The stored time comes from the fixed clock, which gives
        // 2024-06-30 10:30:15.
        panel()->dueEdit()->setDate(QDate(2024, 6, 30));
        panel()->saveDetails();
        QCOMPARE(field(id, "progress").toInt(), 50);
        QCOMPARE(field(id, "enddtime").toString(), QStringLiteral("2024-06-30 10:30:15"));
        // Unchecking the start picker of a task without start writes none.
        QVERIFY(field(id, "startdtime").isNull());
        // Step 0 brings the status back to 未开始 by itself, and the following save has to store both
        // values.
        panel()->progressArrows()->setValue(0);
        QCOMPARE(panel()->statusBox()->currentText(), QStringLiteral("未开始"));
        // The second click unticks the due date, which must store null and not the date still held
        // by the date edit.
        panel()->dueCheck()->click();
        panel()->saveDetails();
        QCOMPARE(field(id, "progress").toInt(), 0);
        QVERIFY(field(id, "enddtime").isNull());
        QCOMPARE(field(id, "txxxmsg").toString(), QStringLiteral("未开始"));
    }

    void completedStatusStampsOnce()
    {
        const int id = add("任务", 0, 0, 30, {{"txxxmsg", "进行中"}});
        // Two rwtable rows for the same task, so that the count of 2 further down shows that
        // completion sets every one of them to 100, not just the first.
        exec("insert into rwtable (groupid, rwjindw) values (?, 0)", {id});
        exec("insert into rwtable (groupid, rwjindw) values (?, 0)", {id});
        openView();
        // The task has to be in the to-do list beforehand, or its absence after completion would
        // prove nothing.
        QVERIFY(view_->listPages()->todoPage()->model()->isShown(id));
        select(id);
        // Only the status is changed here. Progress 100, the completion stamp and the checked tree
        // row all have to follow from saving it.
        panel()->statusBox()->setCurrentText("已完成");
        QVERIFY(TestWidgets::triggerAction(view_, "保存"));
        QCOMPARE(field(id, "txxxmsg").toString(), QStringLiteral("已完成"));
        QCOMPARE(field(id, "Achievetime").toString(), kNowText);
        QCOMPARE(field(id, "progress").toInt(), 100);
        QCOMPARE(count("select count(*) from rwtable where groupid=? and rwjindw=100", {id}), 2);
        QVERIFY(!view_->listPages()->todoPage()->model()->isShown(id));
        QCOMPARE(view_->model()->indexOf(id).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        // Saved again as 已完成: the first stamp stays.
        clock_->advance(3600);
        select(id);
        // A save without an edit writes nothing, so another field is changed to make this one
        // real. updatetime then moves on while Achievetime stays.
        panel()->summaryMemo()->setPlainText("做完了");
        panel()->saveDetails();
        QCOMPARE(field(id, "text5").toString(), QStringLiteral("做完了"));
        QCOMPARE(field(id, "Achievetime").toString(), kNowText);
        QCOMPARE(field(id, "updatetime").toString(), QStringLiteral("2024-05-20 11:30:15"));
    }

    void heldStatusFollowsTheArrows()
    {
        // 正等待 is a status that steps between start and end leave alone, whereas 未开始 turns into 进行中
        // as soon as the arrows move up. One task of each kind shows both rules.
        const int waiting = add("等待", 0, 0, 0, {{"txxxmsg", "正等待"}});
        const int fresh = add("新", 0, 1, 0, {{"txxxmsg", "未开始"}});
        openView();
        select(waiting);
        panel()->progressArrows()->setValue(2);
        QCOMPARE(panel()->statusBox()->currentText(), QStringLiteral("正等待"));
        QCOMPARE(panel()->heldStatus(), QStringLiteral("正等待"));
        // Step 4 is 100% and forces 已完成. The panel remembers the held status meanwhile, so going
        // back to step 1 restores 正等待 instead of giving 进行中.
        panel()->progressArrows()->setValue(4);
        QCOMPARE(panel()->statusBox()->currentText(), QStringLiteral("已完成"));
        panel()->progressArrows()->setValue(1);
        QCOMPARE(panel()->statusBox()->currentText(), QStringLiteral("正等待"));
        panel()->progressArrows()->setValue(2);
        // Leaving the row saves it: step 2 is stored as 50 together with the held status.
        select(fresh);
        QCOMPARE(field(waiting, "progress").toInt(), 50);
        QCOMPARE(field(waiting, "txxxmsg").toString(), QStringLiteral("正等待"));
        // Another task's arrows follow their own status.
        panel()->progressArrows()->setValue(1);
        // If the held status were not dropped on the change of task, 正等待 would appear here.
        QCOMPARE(panel()->statusBox()->currentText(), QStringLiteral("进行中"));
        // Choosing a status does not move the arrows.
        panel()->statusBox()->setCurrentText("已推迟");
        // The link runs from arrows to status only for a choice like this one; 已完成 is the case
        // where saving raises the progress.
        QCOMPARE(panel()->progressArrows()->value(), 1);
    }

    void goalTextIsReadOnly()
    {
        // tagpath and title differ, so the check also shows that the goal field displays tagpath.
        const int id = add("任务", 0, 0, 0, {{"tagpath", "目标A"}, {"title", "原目标"}});
        openView();
        select(id);
        QVERIFY(panel()->goalEdit()->isReadOnly());
        // Real key events are needed: a read-only line edit refuses the user's input but not text
        // set by a call. Latin-1 letters are enough for this.
        QTest::keyClicks(panel()->goalEdit(), "abc");
        QCOMPARE(panel()->goalEdit()->text(), QStringLiteral("目标A"));
        QVERIFY(!panel()->isModified());
    }

    void missingAndDeletedTasksShowNothing()
    {
        const int id = add("任务", 0, 0, 0);
        openView();
        select(id);
        // An id without a row empties the panel and disables the attachments, so no file can be
        // added to a task that does not exist.
        panel()->showTaskDetails(99999);
        QCOMPARE(panel()->shownTaskId(), 0);
        QVERIFY(panel()->subjectEdit()->text().isEmpty());
        QVERIFY(!panel()->attachments()->isEnabled());

        // The tree row is still selected: shown again as another list would.
        panel()->showTaskDetails(id);
        QCOMPARE(panel()->shownTaskId(), id);
        // An unsaved edit is left pending on purpose, to be overtaken by the deletion.
        type(panel()->subjectEdit(), "改了");
        QVERIFY(panel()->isModified());
        // The answer must be queued before the call, as the question is put and answered inside
        // deleteSelected().
        boxes_->queue(QMessageBox::Yes);
        view_->deleteSelected();
        QVERIFY(!TaskStore(Db()).taskExists(id));
        QCOMPARE(panel()->shownTaskId(), 0);
        QVERIFY(!panel()->isModified());
        // Closing is one of the moments that save edits. With the shown task back at 0 it has
        // nothing to save and cannot bring the deleted row back.
        view_->closeView();
        QVERIFY(!TaskStore(Db()).taskExists(id));
        // Review group rows are ignored.
        panel()->showTaskDetails(-1);
        QCOMPARE(panel()->shownTaskId(), 0);
    }

    void delegatesAreListedAndRemoved()
    {
        const int id = add("委派任务", 0, 0, 0);
        // The three contacts cover the values of the sex role checked below: 男 gives 0, 女 gives 1
        // and an empty text 2. 李四 is a legacy row, so both name and sex must be deciphered to come
        // out right.
        const qint64 zhang = contact("张三", "男", false);
        const qint64 li = contact("李四", "女", true);
        const qint64 wang = contact("王五", "", false);
        delegate(id, zhang);
        delegate(id, li);
        delegate(id, wang);
        openView();
        QVERIFY(view_->listPages()->delegatedPage()->model()->isShown(id));
        select(id);
        QCOMPARE(delegateNames(), (QStringList{"张三", "李四", "王五"}));
        QCOMPARE(panel()->delegatesModel()->item(0)->data(Qt::UserRole + 2).toInt(), 0);
        QCOMPARE(panel()->delegatesModel()->item(1)->data(Qt::UserRole + 2).toInt(), 1);
        QCOMPARE(panel()->delegatesModel()->item(2)->data(Qt::UserRole + 2).toInt(), 2);

        // Without a selection 删除 does nothing.
        panel()->removeSelectedDelegate();
        QCOMPARE(count("select count(*) from useraction where linkid=?", {id}), 3);

        selectDelegate(1);
        QVERIFY(triggerDelegateItem("删除"));
        QCOMPARE(delegateNames(), (QStringList{"张三", "王五"}));
        QCOMPARE(count("select count(*) from useraction where linkid=? and useruid=?", {id, li}), 0);
        // wprnum is stored with the task and has to follow each removal, here from 3 to 2.
        QCOMPARE(field(id, "wprnum").toInt(), 2);
        selectDelegate(0);
        panel()->removeSelectedDelegate();
        // Row 0 again, because the list has moved up: the first removal took 张三, this one takes
        // 王五.
        selectDelegate(0);
        panel()->removeSelectedDelegate();
        QCOMPARE(field(id, "wprnum").toInt(), 0);
        QVERIFY(delegateNames().isEmpty());
        // The delegated list follows.
        QVERIFY(!view_->listPages()->delegatedPage()->model()->contains(id));
        // Removing a delegate deletes the link alone; the three contacts remain.
        QCOMPARE(count("select count(*) from userinfo"), 3);
    }

    void pickerAddsAndRemovesDelegates()
    {
        const int id = add("委派任务", 0, 0, 0);
        const qint64 zhang = contact("张三", "男", false);
        const qint64 li = contact("李四", "女", false);
        const qint64 wang = contact("王五", "男", false);
        delegate(id, zhang);
        delegate(id, li);
        openView();
        select(id);
        // 添加 is offered once a picker exists.
        QVERIFY(!triggerDelegateItem("添加"));
        QVector<qint64> seeded;
        // The picker receives the current delegates in chosen, and what it leaves there becomes
        // the new set. seeded keeps the incoming keys, so the test can see that both were handed
        // over.
        Tasks::SetContactPicker([&](QWidget*, QVector<Tasks::PickedContact>& chosen) {
            for (const auto& c : chosen) seeded << c.key;
            // 李四 removed in the picker, 王五 added.
            chosen = {{zhang, "张三", 0}, {wang, "王五", 0}};
            return true;
        });
        QVERIFY(triggerDelegateItem("添加"));
        QCOMPARE(seeded, (QVector<qint64>{zhang, li}));
        QCOMPARE(delegateNames(), (QStringList{"张三", "王五"}));
        // 张三 was a delegate before and after, and must have one link, not a second one added by
        // the picker's result.
        QCOMPARE(count("select count(*) from useraction where linkid=? and useruid=?", {id, zhang}), 1);
        QCOMPARE(count("select count(*) from useraction where linkid=? and useruid=?", {id, li}), 0);
        // A link made by the picker carries the task's subject and the time of now, which
        // delegate() does not fill in.
        QCOMPARE(count("select count(*) from useraction where linkid=? and useruid=? and flag=1 and typestr='任务' "
                       "and titlemsg='委派任务' and createdate=?",
                       {id, wang, kNowText}),
                 1);
        QCOMPARE(field(id, "wprnum").toInt(), 2);

        // Cancelled: nothing changes.
        Tasks::SetContactPicker([&](QWidget*, QVector<Tasks::PickedContact>& chosen) {
            // The list is emptied before returning false to show that the return value decides: an
            // applied result would have removed both links.
            chosen.clear();
            return false;
        });
        QVERIFY(triggerDelegateItem("添加"));
        QCOMPARE(count("select count(*) from useraction where linkid=?", {id}), 2);
    }

    void delegatesExportAsCsv()
    {
        const int id = add("导出", 0, 0, 0);
        const int without = add("无委派", 0, 1, 0);
        const QString dir = TestHome::path();
        // The name lacks an extension, so the export has to add .csv. The lambda below captures
        // answer by reference, so assigning it later changes what the next export is told.
        QString answer = dir + "abc";
        TaskDetailsPanel::dialogs().saveCsvFile = [&](QWidget*) { return answer; };
        openView();

        // Without delegates: the header line alone.
        select(without);
        QVERIFY(triggerDelegateItem("导出委派人"));
        QFile file(dir + "abc.csv");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray headerOnly = file.readAll();
        file.close();
        QVERIFY(headerOnly.startsWith(Gbk::encode("\"姓\",\"名\",\"姓名\",\"性别\",")));
        // The last column is followed by a comma too, then by the line break.
        QVERIFY(headerOnly.endsWith(",\r\n"));
        QCOMPARE(headerOnly.count("\r\n"), 1);
        // 105 captions with two quotes each; a different sum means a missing column or a stray
        // quote.
        QCOMPARE(Gbk::decode(headerOnly).count(QLatin1Char('"')), 105 * 2);
        QCOMPARE(boxes_->last(), QStringLiteral("导出完成！"));

        // An existing file: asked, No keeps it.
        makeFile(dir + "abc.csv", "keep");
        boxes_->queue(QMessageBox::No);
        QVERIFY(triggerDelegateItem("导出委派人"));
        QCOMPARE(boxes_->last(), QStringLiteral("文件已经存在，确认覆盖吗？"));
        QCOMPARE(boxes_->requests().last().icon, QMessageBox::Information);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep"));
        file.close();

        // With delegates; Yes replaces the file.
        delegate(id, contact("王\"五", "男", false, {{"ufz", "第一行\r\n第二行"}, {"udtfmt", "阳历"},
                                                     {"glrq", "1980-02-03 00:00:00"}}));
        delegate(id, contact("赵六", "女", true, {{"umtel", EncryptHex("13800000000")}, {"udtfmt", "阴历"}}));
        select(id);
        boxes_->queue(QMessageBox::Yes);
        // An extension in capitals counts as one, so no second .csv is added. Where file names
        // ignore case, as on Windows, this is the existing abc.csv, hence the Yes queued above.
        answer = dir + "abc.CSV";
        QVERIFY(triggerDelegateItem("导出委派人"));
        QVERIFY(!QFile::exists(dir + "abc.CSV.csv"));
        QFile upper(dir + "abc.CSV");
        QVERIFY(upper.open(QIODevice::ReadOnly));
        const QByteArray bytes = upper.readAll();
        const QStringList lines = Gbk::decode(bytes).split("\r\n");
        QCOMPARE(lines.size(), 4); // header, two contacts, the empty rest
        QVERIFY(lines[3].isEmpty());
        // 姓 and 名 stay empty since the whole name goes into 姓名. The quote in it is doubled, so 王"五
        // is written as "王""五".
        QVERIFY(lines[1].startsWith("\"\",\"\",\"王\"\"五\",\"男\","));
        // The line break is dropped from the field. Left in, it would also split the record and
        // make more than four lines above.
        QVERIFY(lines[1].contains("\"第一行第二行\","));
        QVERIFY(lines[1].contains("\"1980-02-03 00:00:00\","));
        // The older row is deciphered; its lunar birthday without a date
        // leaves the solar column empty.
        QVERIFY(lines[2].startsWith("\"\",\"\",\"赵六\",\"女\","));
        QVERIFY(lines[2].contains("\"13800000000\","));
        QVERIFY(!lines[2].contains("1980"));
        // Decoding and encoding again yields the same bytes, so the whole file is consistent GBK,
        // including the values taken from contacts.
        QCOMPARE(bytes, Gbk::encode(Gbk::decode(bytes)));
        // The task editor's command writes the same file.
        QVERIFY(Tasks::ExportTaskDelegates(view_, id));
    }

    void attachmentsAreStoredAtOnce()
    {
        const int id = add("附件任务", 0, 0, 0);
        const int other = add("另一个", 0, 1, 0);
        auto& d = AttachmentList::dialogs();
        // Takes the place of the question how to store a file and answers with a link, so the drop
        // runs through without a dialog.
        d.chooseStorage = [](QWidget*, int& kind, bool& sub) {
            kind = AttachLink;
            sub = false;
            return true;
        };
        openView();
        select(id);
        QVERIFY(panel()->attachments()->isEnabled());
        // No saveDetails() follows: the doc row, the existfile flag and the tree's attachment mark
        // must all be there as soon as the files are dropped.
        panel()->attachments()->addDroppedFiles({makeFile(TestHome::path() + "plan.txt", "plan")});
        QCOMPARE(count("select count(*) from doc where dbid=? and dbtype=1", {id}), 1);
        QCOMPARE(field(id, "existfile").toInt(), 1);
        QVERIFY(view_->model()->forest().task(id)->hasAttachment);
        select(other);
        // The list follows the shown task, and changing rows must not carry the first task's file
        // over to this one.
        QCOMPARE(panel()->attachments()->count(), 0);
        QCOMPARE(count("select count(*) from doc where dbid=?", {other}), 0);
        select(id);
        QCOMPARE(panel()->attachments()->count(), 1);
    }

    void sectionsOpenAndCollapse()
    {
        {
            // The states are written before the view is opened, because the panel starts from
            // them. The block ends the IniFile's life before that.
            IniFile ini(ConfigIniPath());
            ini.writeBool("TASK", "opentab2", false);
            ini.writeBool("TASK", "opentab4", false);
        }
        openView();
        QVector<int> heights;
        for (int s = 0; s < TaskDetailsPanel::SectionCount; ++s) heights << panel()->section(s)->minimumHeight();
        // 24 is a collapsed section, its header alone. opentab2 and opentab4 are the second and
        // fourth sections, so just those two start closed.
        QCOMPARE(heights, (QVector<int>{165, 24, 104, 24, 220}));
        QCOMPARE(panel()->sectionsHeight(), 165 + 24 + 104 + 24 + 220);

        // A click on a header toggles its section.
        QTest::mouseClick(panel()->sectionHeader(TaskDetailsPanel::Notes), Qt::LeftButton);
        QVERIFY(panel()->isSectionOpen(TaskDetailsPanel::Notes));
        // Opening gives the section its own full height of 220, although it started out collapsed
        // and never had that height before.
        QCOMPARE(panel()->section(TaskDetailsPanel::Notes)->minimumHeight(), 220);
        QTest::mouseClick(panel()->sectionHeader(TaskDetailsPanel::Summary), Qt::LeftButton);
        QCOMPARE(panel()->section(TaskDetailsPanel::Summary)->minimumHeight(), 24);
        // So does its button.
        panel()->section(TaskDetailsPanel::Delegates)->findChild<QToolButton*>("Paneltab4Toggle")->click();
        QCOMPARE(panel()->section(TaskDetailsPanel::Delegates)->minimumHeight(), 84);

        QVERIFY(TestWidgets::clickButton(panel(), "全部合并"));
        QCOMPARE(panel()->sectionsHeight(), 5 * 24);
        QVERIFY(TestWidgets::clickButton(panel(), "全部展开"));
        // Each section returns to its own height, including 84 for the delegates, which were
        // closed by the settings at the start.
        QCOMPARE(panel()->sectionsHeight(), 165 + 220 + 104 + 84 + 220);
    }

    void detailsButtonOpensTheEditor()
    {
        const int id = add("任务", 0, 0, 0);
        QVector<int> opened;
        // Stands in for the task editor and records which task it was asked to open; cleanup()
        // removes it, as it refers to a local variable.
        Tasks::SetTaskEditorOpener([&](int task, int) { opened << task; });
        openView();
        select(id);
        QVERIFY(TestWidgets::clickButton(panel(), "详细信息>>"));
        QCOMPARE(opened, QVector<int>{id});
    }
};

QM_TEST_MAIN(TestDetailsPanel)
#include "tst_detailspanel.moc"
