// The task editor driven through its window: loading and saving every
// field, new tasks and subtasks, the subject and close questions, the
// shortcuts, status and progress, completion time, deletion, delegates,
// labels, reminder rows, the modal run and the shared editor.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "TaskRows.h"

#include "core/AccountState.h"
#include "core/AttachmentList.h"
#include "core/EditorRegistry.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "core/TextCipher.h"
#include "core/ValueListRead.h"
#include "platform/DbTime.h"
#include "core/RepeatRulePage.h"
#include "tasks/TaskEditor.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/TaskTreeView.h"
#include "tasks/Tasks.h"
#include "tasks/CompletionTimeDialog.h"
#include "tasks/TasksPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTimeEdit>
#include <QTimer>

using namespace TaskRows;

namespace {

// The seconds are not zero on purpose of the checks: the database keeps 10:30:15 while the
// editor's labels show 10:30, so the two forms cannot be mixed up unnoticed.
const QDateTime kNow(QDate(2024, 5, 20), QTime(10, 30, 15));

// NULL and an empty string both come out as an empty string here. Where the difference matters,
// the tests call field() and ask isNull().
QString text(int id, const QString& column) { return field(id, column).toString(); }

// An editor with WA_DeleteOnClose is freed by a deferred delete, which processEvents alone does
// not deliver. Call this after a close and before checking a QPointer; without it a closed editor
// still looks alive.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Types text as keys (any characters); a line edit's text is replaced.
void type(QWidget* w, const QString& s)
{
    w->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // With the whole text selected, the first typed character replaces it. An empty string
        // sends no character at all, so the Delete key has to clear the selection. Other widgets,
        // such as an editable combo box, skip this and take the keys where their cursor stands.
        e->selectAll();
        if (s.isEmpty()) QTest::keyClick(w, Qt::Key_Delete);
    }
    // Chinese characters have no key code of their own, so each one goes as an unknown key
    // carrying its text, which is what the edit inserts.
    for (QChar c : s) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A column's distinct values as the editor once read them: grouped by
// SQLite, the empty and NULL left out.
QStringList groupedValues(const QString& column)
{
    QStringList out;
    SqlQuery q(&Db());
    // The comparison with '' is NULL for a NULL value, so this one condition leaves out both
    // kinds. The column name is pasted into the statement and must come from the test's own fixed
    // names. A failed query returns one entry, which the caller's check for more than three values
    // catches.
    if (!RunSql(q, "select " + column + " from mytask where " + column + "<>'' group by " + column)) return {"(failed)"};
    for (; !q.eof(); q.next()) out << q.value(0).toString();
    return out;
}

QStringList itemsOf(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// A plain contact keeps its readable name and has kzfield2 set to 2; otherwise the name is stored
// encrypted and kzfield2 gets no value. The delegate test uses both kinds and expects readable
// names for both.
int addContact(const QString& name, const QString& sex, bool plain)
{
    exec("insert into userinfo (uname,uxb,kzfield2) values (?,?,?)",
         {plain ? name : EncryptHex(name), sex, plain ? QStringLiteral("2") : QString()});
    // The id belongs to the latest insert on this connection, so no other insert may come between
    // the two calls.
    return int(Db().lastInsertId());
}

} // namespace

// Each test gets a reset home and an account of its own. Editors come in two ways: openEditor
// makes an independent one, while Tasks::NewTask, OpenTaskEditor and the links use the shared one.
// Tests that change the task and close the editor queue an answer beforehand, as the question
// would otherwise get the answerer's default.
class TestTaskEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAccount> account_;
    // Stays null in tests that open no view, which cleanup may delete all the same. The view is
    // created without a parent, so nothing else frees it.
    QPointer<TasksPage> view_;

    // An editor of its own, freed when it closes.
    TaskEditor* openEditor(const QString& id)
    {
        auto* e = new TaskEditor;
        // Deletion on close is how the tests tell a closed editor from one that refused to close:
        // after flushDeletes a QPointer to it is null only in the first case.
        e->setAttribute(Qt::WA_DeleteOnClose, true);
        e->openTask(id);
        e->show();
        // Only a warning, because QVERIFY returns without a value and cannot be used in a function
        // that returns one.
        if (!QTest::qWaitForWindowExposed(e)) qWarning("editor not exposed");
        return e;
    }
    void openView()
    {
        // The cast is unchecked and relies on CreateTaskView making a TasksPage.
        view_ = static_cast<TasksPage*>(Tasks::CreateTaskView(nullptr));
        view_->resize(900, 400);
        view_->show();
        view_->firstLoad();
    }
    void shortcut(QWidget* w, int key, Qt::KeyboardModifiers mods)
    {
        w->activateWindow();
        // Window shortcuts are matched only in the active window, so the key must wait for the
        // activation. A failure here leaves only this helper; the test is marked as failed but
        // goes on with its next line.
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w, Qt::Key(key), mods);
    }

private Q_SLOTS:
    void init()
    {
        // The home is reset before the account is made in it; the other way round the reset would
        // hit the new account.
        TestHome::reset();
        account_ = std::make_unique<TestAccount>("editor");
        Tasks::SetReminderActionPicker({});
    }
    void cleanup()
    {
        // Finds editors that a test left open, including those of a test that stopped at a failed
        // check. They are held in QPointers, so one that disappears along with another is not
        // deleted twice.
        QList<QPointer<TaskEditor>> editors;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<TaskEditor*>(w)) editors << e;
        // Deleted and not closed, because closing an editor with changes would bring up the save
        // question.
        for (const QPointer<TaskEditor>& e : editors) delete e.data();
        delete view_;
        flushDeletes();
        Tasks::SetTaskEditorOpener({});
        // The account goes last, after the editors and the view that work on it.
        account_.reset();
    }

    // ---------------------------------------------------------------- new tasks

    void newTaskInsertsOnFirstSave_data()
    {
        // Each of these ids must give a new task: no id, numbers that name no task, text that is
        // no number, and a number with no row behind it, as the table is still empty. None of them
        // may bring up a message.
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << "";
        QTest::newRow("-1") << "-1";
        QTest::newRow("0") << "0";
        QTest::newRow("no number") << "abc";
        QTest::newRow("missing row") << "4711";
    }
    void newTaskInsertsOnFirstSave()
    {
        QFETCH(QString, id);
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        TaskEditor* e = openEditor(id);
        // The id stays empty until the first save. That save inserts the row and fills in the id,
        // which is why the second save below updates the same row instead of adding another.
        QVERIFY(e->curid().isEmpty());
        QCOMPARE(e->subjectEdit->text(), QString());
        type(e->subjectEdit, "买牛奶");
        QVERIFY(e->isModified());
        e->actSave->trigger();
        QCOMPARE(count("select count(*) from mytask"), 1);
        const int taskId = e->curid().toInt();
        QVERIFY(taskId > 0);
        QCOMPARE(text(taskId, "rctitle"), QString("买牛奶"));
        QCOMPARE(text(taskId, "inserttime"), QString("2024-05-20 10:30:15"));
        QCOMPARE(text(taskId, "txxxmsg"), QString("未开始"));
        QVERIFY(!e->isModified());
        // The label has a caption before the time and shows it without the seconds that inserttime
        // holds.
        QVERIFY(e->createdLabel->text().endsWith("2024-05-20 10:30"));
        // The second save changes the same row.
        type(e->subjectEdit, "买面包");
        e->actSave->trigger();
        QCOMPARE(count("select count(*) from mytask"), 1);
        QCOMPARE(text(taskId, "rctitle"), QString("买面包"));
        QCOMPARE(boxes.count(), 0);
    }

    // Every field shown and written back as it was.
    void loadAndSaveKeepsEveryField()
    {
        FixedClock clock(kNow);
        QVERIFY(!Account().calendarStyles.isEmpty());
        // Takes a style the account really has, since the box can only select an id that is in its
        // list.
        const int style = Account().calendarStyles.last().id;
        // The blanks around the subject are deliberate: the editor shows it trimmed, this alone
        // does not count as a change, and the save writes the trimmed text.
        const int id = add("  周报  ", 0, 0, 50,
                           {{"title", "写好周报"}, {"tagid", 7}, {"tagpath", "工作/汇报"}, {"styletype", style},
                            {"startdtime", "2024-05-01 00:00:00"}, {"enddtime", "2024-05-31 00:00:00"},
                            {"txxxmsg", "进行中"}, {"remarck", "先列提纲"}, {"text5", "总结"}, {"text1", "一"},
                            {"text2", "二"}, {"text3", "三"}, {"text4", "四"}, {"sxqd", 60}, {"gzhj", "办公室"},
                            {"sytime", "2小时"}, {"xqjl", "高"}, {"tasklevel", 1}, {"txsyfs", 0}, {"txxxfs", 1},
                            {"txsjfilename", "/tmp/ring.wav"}, {"soundfile", "/tmp/repeat.wav"},
                            {"inserttime", "2024-04-01 08:00:00"}, {"updatetime", "2024-04-02 09:00:00"}});
        TaskEditor* e = openEditor(QString::number(id));
        QCOMPARE(e->curid(), QString::number(id));
        QCOMPARE(e->subjectEdit->text(), QString("周报"));
        QCOMPARE(e->aimEdit->text(), QString("写好周报"));
        QCOMPARE(e->goalPathEdit->text(), QString("工作/汇报"));
        QCOMPARE(e->styletype->currentData().toInt(), style);
        QVERIFY(e->startCheck->isChecked());
        QCOMPARE(e->startdate->date(), QDate(2024, 5, 1));
        QVERIFY(e->dueCheck->isChecked());
        QCOMPARE(e->enddate->date(), QDate(2024, 5, 31));
        QCOMPARE(e->statusBox->currentText(), QString("进行中"));
        QCOMPARE(e->progressEdit->text(), QString("50%"));
        // The arrows move in steps of 25 percent, so 50 stands at position 2.
        QCOMPARE(e->progressArrows->value(), 2);
        QCOMPARE(e->taskremark->toPlainText(), QString("先列提纲"));
        QCOMPARE(e->environmentBox->currentText(), QString("办公室"));
        QCOMPARE(e->importanceBox->currentText(), QString("重要不紧急"));
        QCOMPARE(e->willingnessSlider->value(), 60);
        QCOMPARE(e->reminderActionPath(), QString("/tmp/ring.wav"));
        QCOMPARE(e->repeatActionPath(), QString("/tmp/repeat.wav"));
        QCOMPARE(e->createdLabel->text(), QString("创建时间：2024-04-01 08:00"));
        QCOMPARE(e->updatedLabel->text(), QString("更新时间：2024-04-02 09:00"));
        QVERIFY(!e->isModified());

        // The columns that must come back unchanged, among them some with no widget checked above,
        // such as text1 to text4 and sytime. A save that left one out or reset it would show here.
        // updatetime is missing from the list because the save renews it.
        const QStringList columns{"rctitle", "title", "tagid", "tagpath", "styletype", "startdtime", "enddtime",
                                  "txxxmsg", "progress", "remarck", "text1", "text2", "text3", "text4", "text5",
                                  "sxqd", "gzhj", "sytime", "xqjl", "tasklevel", "txsyfs", "txxxfs",
                                  "txsjfilename", "soundfile", "isalarm", "activelevel", "inserttime"};
        // Nothing was changed, yet the command still writes the row: updatetime moves to the fixed
        // clock's time while inserttime keeps the old one.
        e->actSave->trigger();
        QStringList after;
        // Joined with their names into one string, so that a failed comparison shows the state of
        // all the columns at once and not just the first wrong one.
        for (const QString& c : columns) after << c + "=" + text(id, c);
        QCOMPARE(after.join(' '),
                 QString("rctitle=周报 title=写好周报 tagid=7 tagpath=工作/汇报 styletype=%1 "
                         "startdtime=2024-05-01 00:00:00 enddtime=2024-05-31 00:00:00 txxxmsg=进行中 progress=50 "
                         "remarck=先列提纲 text1=一 text2=二 text3=三 text4=四 text5=总结 sxqd=60 gzhj=办公室 "
                         "sytime=2小时 xqjl=高 tasklevel=1 txsyfs=0 txxxfs=1 txsjfilename=/tmp/ring.wav "
                         "soundfile=/tmp/repeat.wav isalarm=0 activelevel=0 inserttime=2024-04-01 08:00:00")
                     .arg(style));
        QCOMPARE(text(id, "updatetime"), QString("2024-05-20 10:30:15"));
        QCOMPARE(e->updatedLabel->text(), QString("更新时间：2024-05-20 10:30"));
    }

    void newTaskPlace_data()
    {
        // The place of a new task must come out the same whether or not a task view is there with
        // the tree loaded.
        QTest::addColumn<bool>("withView");
        QTest::newRow("task view open") << true;
        QTest::newRow("task view closed") << false;
    }
    void newTaskPlace()
    {
        QFETCH(bool, withView);
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        const int p = add("项目", 0, 0);
        const int q = add("杂事", 0, 1);
        const int c = add("阶段", p, 0);
        // The parent sits one level below the top, so the new subtask has to be stored with level
        // 2.
        exec("update mytask set nodelevel=1 where id=?", {c});
        add("甲", c, 0);
        add("乙", c, 1);
        if (withView) openView();

        Tasks::NewTask(c);
        QPointer<TaskEditor> e = TaskEditor::sharedEditor(false);
        QVERIFY(e);
        QCOMPARE(e->parentTask(), c);
        type(e->subjectEdit, "丙");
        e->actSaveClose->trigger();
        flushDeletes();
        // The save succeeded and closed the editor, so the next NewTask has to bring a new shared
        // one.
        QVERIFY(!e);
        const QVariant sub = value("select id from mytask where rctitle='丙'");
        QCOMPARE(field(sub.toInt(), "parentid").toInt(), c);
        QCOMPARE(field(sub.toInt(), "nodelevel").toInt(), 2);
        // The expected index is 3, although 甲 and 乙 hold 0 and 1. The top-level task further down
        // gets 2 after the same two indexes, so the two cases do not follow one formula.
        QCOMPARE(field(sub.toInt(), "nodeindex").toInt(), 3);

        // A top-level task comes after the top-level tasks there are.
        Tasks::NewTask(0);
        e = TaskEditor::sharedEditor(false);
        type(e->subjectEdit, "丁");
        e->actSaveClose->trigger();
        const QVariant top = value("select id from mytask where rctitle='丁'");
        QCOMPARE(field(top.toInt(), "parentid").toInt(), 0);
        QCOMPARE(field(top.toInt(), "nodelevel").toInt(), 0);
        QCOMPARE(field(top.toInt(), "nodeindex").toInt(), 2);
        // Only the row of this task matters, as it takes index 1 at the top; its id is not needed.
        Q_UNUSED(q);
        if (withView) {
            // The view shows the new subtask under its parent at once.
            QCOMPARE(view_->model()->forest().parentOf(sub.toInt()), c);
            QCOMPARE(boxes.count(), 0);
        }
    }

    // ---------------------------------------------------------------- fields

    void progressAndImportanceAsStored_data()
    {
        QTest::addColumn<QString>("progress");
        QTest::addColumn<int>("importance");
        QTest::addColumn<int>("storedProgress");
        QTest::addColumn<int>("storedLevel");
        // The stored level is the box's index less one, so the first entry gives -1 and the fifth
        // gives 3. The percent sign and blanks around the number are ignored, and text without a
        // number is stored as 0.
        QTest::newRow("75") << "75" << 0 << 75 << -1;
        QTest::newRow("75%") << "75%" << 1 << 75 << 0;
        QTest::newRow("blanks") << " 30 % " << 4 << 30 << 3;
        QTest::newRow("no number") << "abc" << 2 << 0 << 1;
    }
    void progressAndImportanceAsStored()
    {
        QFETCH(QString, progress);
        QFETCH(int, importance);
        QFETCH(int, storedProgress);
        QFETCH(int, storedLevel);
        MsgBoxAnswerer boxes;
        TaskEditor* e = openEditor("");
        type(e->subjectEdit, "读书");
        // The text is not confirmed with Return, so the save has to take the number from the box
        // itself.
        type(e->progressEdit, progress);
        e->importanceBox->setCurrentIndex(importance);
        e->actSave->trigger();
        const int id = e->curid().toInt();
        QCOMPARE(field(id, "progress").toInt(), storedProgress);
        QCOMPARE(field(id, "tasklevel").toInt(), storedLevel);
    }

    void changingOnlyProgressAsksOnClose()
    {
        MsgBoxAnswerer boxes;
        const int id = add("跑步", 0, 0, 25);
        QPointer<TaskEditor> e = openEditor(QString::number(id));
        // One step takes 25 to 50. No other field is touched, so the question on closing can only
        // come from the changed progress.
        e->progressArrows->stepUp();
        QVERIFY(e->isModified());
        boxes.queue(QMessageBox::Yes);
        e->actClose->trigger();
        flushDeletes();
        QVERIFY(!e);
        QCOMPARE(boxes.texts(), QStringList{"信息已经修改是否保存？"});
        QCOMPARE(boxes.requests().first().icon, QMessageBox::Information);
        QCOMPARE(field(id, "progress").toInt(), 50);
    }

    // A save is all or nothing: a failing step leaves the account as it was.
    void failedSaveWritesNothing_data()
    {
        QTest::addColumn<QString>("table");
        // Each row names a table used by a different part of the save. Renaming it makes just that
        // part fail, wherever in the save it comes.
        QTest::newRow("delegates") << "useraction";
        QTest::newRow("reminders") << "rwtable";
        QTest::newRow("label links") << "tasklinkplace";
    }
    void failedSaveWritesNothing()
    {
        QFETCH(QString, table);
        MsgBoxAnswerer boxes;
        const int id = add("原来的", 0, 0);
        // Both editors are opened before the rename, so that they load from a complete account and
        // only their saves fail.
        TaskEditor* fresh = openEditor("");
        TaskEditor* e = openEditor(QString::number(id));
        QVERIFY(exec("alter table " + table + " rename to gone_" + table));
        type(e->subjectEdit, "改过的");
        type(e->placesnames->lineEdit(), "新标签");
        // The label and the reminder give the save more to write than the task's own row. The new
        // label must be gone again after the failure, which shows that steps that did succeed are
        // undone too.
        e->isalarm->setChecked(true);
        e->actSave->trigger();
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.last().startsWith("保存失败："));
        QCOMPARE(boxes.requests().first().icon, QMessageBox::Critical);
        // The edits stay marked as unsaved, so the user can try again or is still asked on
        // closing.
        QVERIFY(e->isModified());
        QCOMPARE(text(id, "rctitle"), QString("原来的"));
        QCOMPARE(count("select count(*) from taskplaces where placesname='新标签'"), 0);

        type(fresh->subjectEdit, "新的");
        fresh->actSave->trigger();
        QCOMPARE(boxes.count(), 2);
        // The id must stay empty after a failed insert; otherwise the next save would update a row
        // that was never kept. The one row left in the table is the task added at the start.
        QVERIFY(fresh->curid().isEmpty());
        QCOMPARE(count("select count(*) from mytask"), 1);
    }

    void attachmentsStoredWithTheTask()
    {
        MsgBoxAnswerer boxes;
        const QString file = TestHome::path() + "plan.txt";
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("plan");
        f.close();
        TaskEditor* e = openEditor("");
        type(e->subjectEdit, "带附件");
        // The task has no row yet when the file is added. The link in doc needs the task's id, so
        // it can be written only once the save has inserted the task. existfile marks the row as
        // having attachments.
        e->addAttachments({NewAttachment(file, AttachLink)});
        e->actSave->trigger();
        const int id = e->curid().toInt();
        QCOMPARE(field(id, "existfile").toInt(), 1);
        QCOMPARE(count("select count(*) from doc where dbid=? and dbtype=1", {id}), 1);
        TaskEditor* again = openEditor(QString::number(id));
        QCOMPARE(again->fileListView->count(), 1);
    }

    // ---------------------------------------------------------------- labels

    void labels_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QStringList>("messages");
        // A label typed twice is linked once, at its first place. The reserved name 全部 is refused
        // with a message while the other labels are still saved. An empty text removes the links
        // the task had.
        QTest::newRow("twice named") << "工作 家庭 工作" << QStringList{"工作", "家庭"} << QStringList{};
        QTest::newRow("reserved") << "全部 学习" << QStringList{"学习"} << QStringList{"不能添加标签 全部！"};
        QTest::newRow("cleared") << "" << QStringList{} << QStringList{};
    }
    void labels()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, links);
        QFETCH(QStringList, messages);
        MsgBoxAnswerer boxes;
        const int id = add("整理", 0, 0);
        exec("insert into taskplaces (placesname,subplaces,indexnum) values ('旧标签','',0)");
        exec("insert into tasklinkplace (taskid,placename) values (?,'旧标签')", {id});
        TaskEditor* e = openEditor(QString::number(id));
        // Labels read from the links are each followed by a blank, hence the blank at the end
        // here. The comparison with placenames below trims for the same reason.
        QCOMPARE(e->placesnames->currentText(), QString("旧标签 "));
        type(e->placesnames->lineEdit(), typed);
        e->actSave->trigger();
        SqlQuery q(&Db());
        // Ordering by rowid gives the order of insertion, which must be the order in which the
        // labels were typed.
        RunSql(q, "select placename from tasklinkplace where taskid=? order by rowid", {id});
        QStringList stored;
        for (; !q.eof(); q.next()) stored << q.str("placename");
        QCOMPARE(stored, links);
        QCOMPARE(boxes.texts(), messages);
        if (!messages.isEmpty()) QCOMPARE(boxes.requests().first().icon, QMessageBox::Warning);
        QCOMPARE(text(id, "placenames").trimmed(), links.join(' '));
        QCOMPARE(count("select count(*) from taskplaces where placesname='全部'"), 0);
    }

    void labelsTextWithoutLinks()
    {
        // This task has label text in its own row but no links. The editor falls back on that text
        // and shows it trimmed, unlike labels read from links.
        const int id = add("旧数据", 0, 0, 0, {{"placenames", " 家庭 "}});
        TaskEditor* e = openEditor(QString::number(id));
        QCOMPARE(e->placesnames->currentText(), QString("家庭"));
    }

    // ---------------------------------------------------------------- questions

    void blankSubjectOnSave_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        // The command is the action's object name. Yes and Cancel keep the editor open. No gives
        // up the edits and then does what the command does after saving: 保存并关闭 and 标记完成 close,
        // while 保存 and 保存并新增 leave the window open.
        QTest::newRow("保存 No") << "actSave" << int(QMessageBox::No) << false;
        QTest::newRow("保存 Yes") << "actSave" << int(QMessageBox::Yes) << false;
        QTest::newRow("保存并关闭 Cancel") << "actSaveClose" << int(QMessageBox::Cancel) << false;
        QTest::newRow("保存并关闭 Yes") << "actSaveClose" << int(QMessageBox::Yes) << false;
        QTest::newRow("保存并关闭 No") << "actSaveClose" << int(QMessageBox::No) << true;
        QTest::newRow("标记完成 No") << "actComplete" << int(QMessageBox::No) << true;
        QTest::newRow("保存并新增 No") << "actSaveNew" << int(QMessageBox::No) << false;
    }
    void blankSubjectOnSave()
    {
        QFETCH(QString, command);
        QFETCH(int, answer);
        QFETCH(bool, closed);
        MsgBoxAnswerer boxes;
        QPointer<TaskEditor> e = openEditor("");
        // A subject made only of blanks counts as empty.
        type(e->subjectEdit, "   ");
        e->environmentBox->setEditText("家里");
        // Leaves the first page, so that the way back to it after Yes can be seen.
        e->pages->setCurrentIndex(2);
        boxes.queue(QMessageBox::StandardButton(answer));
        e->findChild<QAction*>(command)->trigger();
        flushDeletes();
        QCOMPARE(boxes.texts(), QStringList{"主题不能为空，是否重新填写？"});
        QCOMPARE(boxes.requests().first().icon, QMessageBox::Question);
        // Plain 保存 offers only Yes and No; the other commands go on to something after the save
        // and so offer Cancel as well.
        const bool threeWay = command != "actSave";
        QCOMPARE(bool(boxes.requests().first().buttons & QMessageBox::Cancel), threeWay);
        QCOMPARE(count("select count(*) from mytask"), 0);
        // A mismatch ends the test here, so the block below uses the editor only when it is still
        // there.
        QCOMPARE(e.isNull(), closed);
        if (!closed && answer == QMessageBox::Yes) {
            QCOMPARE(e->pages->currentIndex(), 0);
            QVERIFY(e->subjectEdit->hasFocus() || QApplication::focusWidget() == e->subjectEdit);
        }
    }

    void closeWithChanges_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("stored");
        // Only Yes writes the new subject. No closes and drops it, and Cancel leaves the editor
        // open with the row as it was.
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false << "旧";
        QTest::newRow("No") << int(QMessageBox::No) << true << "旧";
        QTest::newRow("Yes") << int(QMessageBox::Yes) << true << "新";
    }
    void closeWithChanges()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(QString, stored);
        MsgBoxAnswerer boxes;
        const int id = add("旧", 0, 0);
        QPointer<TaskEditor> e = openEditor(QString::number(id));
        // Nothing changed: no question.
        e->hide();
        e->show();
        type(e->subjectEdit, "新");
        boxes.queue(QMessageBox::StandardButton(answer));
        // Exactly one question is expected over the whole test, which also shows that hiding and
        // showing the unchanged editor asked nothing.
        e->close();
        flushDeletes();
        QCOMPARE(boxes.texts(), QStringList{"信息已经修改是否保存？"});
        QCOMPARE(e.isNull(), closed);
        QCOMPARE(text(id, "rctitle"), stored);
    }

    void closeUnchangedAsksNothing()
    {
        MsgBoxAnswerer boxes;
        // A status and a start date make the loading set more widgets than the subject; none of
        // these settings may count as a change by the user.
        const int id = add("旧", 0, 0, 0, {{"txxxmsg", "正等待"}, {"startdtime", "2024-01-01 00:00:00"}});
        QPointer<TaskEditor> e = openEditor(QString::number(id));
        shortcut(e, Qt::Key_Escape, Qt::NoModifier);
        flushDeletes();
        QVERIFY(!e);
        QCOMPARE(boxes.count(), 0);
    }

    void shortcuts()
    {
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        QPointer<TaskEditor> e = openEditor("");
        QCOMPARE(e->actSave->shortcut(), QKeySequence(Qt::ALT | Qt::Key_S));
        type(e->subjectEdit, "一");
        // Saves and leaves the editor open, so the next subject goes into the same row.
        shortcut(e, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(count("select count(*) from mytask where rctitle='一'"), 1);
        QVERIFY(e);

        // 保存并新增: saved, then an empty new task.
        type(e->subjectEdit, "二");
        e->dueCheck->setChecked(true);
        shortcut(e, Qt::Key_N, Qt::AltModifier);
        // Still one row: the command first renames the saved task to 二 and only then empties the
        // editor for a new one.
        QCOMPARE(count("select count(*) from mytask"), 1);
        QCOMPARE(count("select count(*) from mytask where rctitle='二'"), 1);
        QVERIFY(e->curid().isEmpty());
        QCOMPARE(e->subjectEdit->text(), QString());
        QVERIFY(!e->dueCheck->isChecked());
        QVERIFY(!e->isModified());

        type(e->subjectEdit, "三");
        shortcut(e, Qt::Key_Q, Qt::AltModifier);
        flushDeletes();
        QVERIFY(!e);
        // The two rows are 二 and 三. Without a cleared id, the third save would have overwritten 二.
        QCOMPARE(count("select count(*) from mytask"), 2);
        QCOMPARE(boxes.count(), 0);
    }

    // ---------------------------------------------------------------- status and progress

    void statusAndProgress()
    {
        MsgBoxAnswerer boxes;
        TaskEditor* e = openEditor("");
        auto status = [e] { return e->statusBox->currentText(); };

        e->statusBox->setCurrentIndex(2);  // 正等待
        QCOMPARE(e->progressEdit->text(), QString("0%"));
        // The arrows' positions 0 to 4 stand for 0 to 100 percent in steps of 25, and reaching 4
        // sets the status to 已完成. The 正等待 chosen before is held, so stepping back to 2 brings it
        // back and not 进行中.
        e->progressArrows->setValue(4);
        QCOMPARE(status(), QString("已完成"));
        QCOMPARE(e->progressEdit->text(), QString("100%"));
        e->progressArrows->setValue(2);
        QCOMPARE(status(), QString("正等待"));
        QCOMPARE(e->progressEdit->text(), QString("50%"));

        // Chosen by the user: the progress follows.
        e->statusBox->setCurrentIndex(4);
        QCOMPARE(e->progressEdit->text(), QString("100%"));
        QCOMPARE(e->progressArrows->value(), 4);
        // Choosing 进行中 after 已完成 takes the progress back to 0, because it could not stay at 100
        // with that status.
        e->statusBox->setCurrentIndex(1);
        QCOMPARE(e->progressEdit->text(), QString("0%"));
        QCOMPARE(e->progressArrows->value(), 0);

        // A new task forgets the held status.
        e->openTask("");
        QCOMPARE(e->heldStatus(), QString());
        QCOMPARE(status(), QString("未开始"));
        // With no status held, the status follows the progress alone: above 0 it is 进行中, and back
        // at 0 it is 未开始.
        e->progressArrows->setValue(1);
        QCOMPARE(status(), QString("进行中"));
        e->progressArrows->setValue(0);
        QCOMPARE(status(), QString("未开始"));

        // Typed: 10 gives position 0 but 进行中.
        type(e->progressEdit, "10");
        // Return applies the typed number and writes it back with a percent sign. The arrows round
        // down to a quarter, so 10 gives position 0 and 80 gives position 3, while the status goes
        // by the number itself.
        QTest::keyClick(e->progressEdit, Qt::Key_Return);
        QCOMPARE(e->progressEdit->text(), QString("10%"));
        QCOMPARE(e->progressArrows->value(), 0);
        QCOMPARE(status(), QString("进行中"));
        type(e->progressEdit, "80%");
        QTest::keyClick(e->progressEdit, Qt::Key_Return);
        QCOMPARE(e->progressArrows->value(), 3);
        QCOMPARE(boxes.count(), 0);

        // Typed out of range: the message, the text stays.
        type(e->progressEdit, "120");
        QTest::keyClick(e->progressEdit, Qt::Key_Return);
        QCOMPARE(boxes.texts(), QStringList{"完成百分比必须介于0和100直接。"});
        QCOMPARE(boxes.requests().first().icon, QMessageBox::Question);
        QCOMPARE(e->progressEdit->text(), QString("120"));
        // The refused number changes nothing else: the arrows still stand where 80 had put them.
        QCOMPARE(e->progressArrows->value(), 3);

        // Typed 100 while waiting: done.
        e->statusBox->setCurrentIndex(2);
        type(e->progressEdit, "100");
        QTest::keyClick(e->progressEdit, Qt::Key_Return);
        QCOMPARE(status(), QString("已完成"));
    }

    // ---------------------------------------------------------------- completion time

    void completionTime()
    {
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        // The stored completion time differs from the fixed clock, so a save that wrongly stamped
        // the current time would be noticed.
        const int id = add("完成的", 0, 0, 100, {{"txxxmsg", "已完成"}, {"Achievetime", "2024-01-01 10:00:00"}});
        TaskEditor* e = openEditor(QString::number(id));
        QCOMPARE(e->completedLabel->text(), QString("完成时间：2024-01-01 10:00"));
        // Saved again as 已完成: the stored time stays.
        type(e->subjectEdit, "完成的任务");
        e->actSave->trigger();
        QCOMPARE(text(id, "Achievetime"), QString("2024-01-01 10:00:00"));

        // 修改 sets another time.
        QTimer::singleShot(0, [] {
            // Runs inside the dialog's own event loop. It has to be queued before the click on
            // modifyButton, since that click does not return until the dialog closes.
            auto* dlg = qobject_cast<CompletionTimeDialog*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            QCOMPARE(dlg->completionTime(), QDateTime(QDate(2024, 1, 1), QTime(10, 0)));
            dlg->setCompletionTime(QDateTime(QDate(2024, 2, 2), QTime(8, 30)));
            dlg->okButton->click();
        });
        e->modifyButton->click();
        // The dialog changes only the editor; the label shows the new time at once, but the row
        // gets it with the next save.
        QCOMPARE(e->completedLabel->text(), QString("完成时间：2024-02-02 08:30"));
        QVERIFY(e->isModified());
        e->actSave->trigger();
        QCOMPARE(text(id, "Achievetime"), QString("2024-02-02 08:30:00"));

        // Another status stores no completion time.
        e->statusBox->setCurrentIndex(1);
        e->actSave->trigger();
        // Moving away from 已完成 clears the stored time to NULL, and the status also takes the
        // progress back to 0.
        QVERIFY(field(id, "Achievetime").isNull());
        QCOMPARE(field(id, "progress").toInt(), 0);
    }

    void markComplete()
    {
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        // The task is already done and has a completion time. Unlike an ordinary save, 标记完成
        // replaces that time with the current one.
        const int id = add("已做完", 0, 0, 100, {{"txxxmsg", "已完成"}, {"Achievetime", "2024-01-01 10:00:00"}});
        QPointer<TaskEditor> e = openEditor(QString::number(id));
        e->actComplete->trigger();
        flushDeletes();
        QVERIFY(!e);
        QCOMPARE(text(id, "Achievetime"), QString("2024-05-20 10:30:15"));
        QCOMPARE(text(id, "txxxmsg"), QString("已完成"));
        QCOMPARE(field(id, "progress").toInt(), 100);
        QCOMPARE(boxes.count(), 0);

        // A task that was not done.
        const int open = add("还没做", 0, 0, 25, {{"txxxmsg", "进行中"}});
        e = openEditor(QString::number(open));
        e->actComplete->trigger();
        // Reads the rows and not the editor, so it does not matter that the closed editor has not
        // been flushed yet.
        QCOMPARE(text(open, "txxxmsg"), QString("已完成"));
        QCOMPARE(field(open, "progress").toInt(), 100);
        QCOMPARE(text(open, "Achievetime"), QString("2024-05-20 10:30:15"));
    }

    // ---------------------------------------------------------------- delete

    void deleteTask()
    {
        MsgBoxAnswerer boxes;
        const int id = add("父", 0, 0);
        const int child = add("子", id, 0);
        const int grandchild = add("孙", child, 0);
        const int other = add("别的", 0, 1);
        // The related rows are spread over the levels: a reminder at the child, a label at the
        // grandchild and a delegate at the task itself. Deleting by the one id would leave some of
        // them behind.
        exec("insert into rwtable (groupid,alarmdate,gqwtx) values (?,'2024-06-01 09:00:00',0)", {child});
        exec("insert into tasklinkplace (taskid,placename) values (?,'工作')", {grandchild});
        exec("insert into useraction (useruid,linkid,flag,typestr) values (3,?,1,'任务')", {id});
        QPointer<TaskEditor> e = openEditor(QString::number(id));
        // With an unsaved change in place, the deletion must still ask only its own question; the
        // save question would show up in the list of texts below.
        type(e->subjectEdit, "改过的");

        boxes.queue(QMessageBox::No);
        e->actDelete->trigger();
        QVERIFY(e);
        QCOMPARE(count("select count(*) from mytask"), 4);

        // No answer is queued for this second question, so the answerer's default applies, and the
        // test expects it to let the deletion go ahead.
        e->actDelete->trigger();
        flushDeletes();
        QVERIFY(!e);
        QCOMPARE(boxes.texts(), (QStringList{"确定删除该任务、子任务以及与之有关的所有数据吗？",
                                             "确定删除该任务、子任务以及与之有关的所有数据吗？"}));
        QCOMPARE(count("select count(*) from mytask"), 1);
        QCOMPARE(count("select count(*) from mytask where id=?", {other}), 1);
        QCOMPARE(count("select count(*) from rwtable"), 0);
        QCOMPARE(count("select count(*) from tasklinkplace"), 0);
        QCOMPARE(count("select count(*) from useraction"), 0);
    }

    void deleteNeverSavedTask()
    {
        MsgBoxAnswerer boxes;
        add("别的", 0, 0);
        // The question is asked for a task without a row too. The deletion then only closes the
        // editor and must leave the other task alone.
        QPointer<TaskEditor> e = openEditor("");
        type(e->subjectEdit, "没保存过");
        e->actDelete->trigger();
        flushDeletes();
        QVERIFY(!e);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(count("select count(*) from mytask"), 1);
    }

    // ---------------------------------------------------------------- delegates

    void delegates()
    {
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        const int id = add("交给别人", 0, 0, 0, {{"wprnum", 2}});
        // The three contacts cover a plain name, an encrypted one and one without a sex given.
        // They must be listed in the order of their links.
        const int zhang = addContact("张三", "男", true);
        const int li = addContact("李四", "女", false);
        const int wang = addContact("王五", "", true);
        for (int c : {zhang, li, wang})
            exec("insert into useraction (useruid,linkid,flag,typestr) values (?,?,1,'任务')", {c, id});
        // Another kind of link to the task is no delegate.
        exec("insert into useraction (useruid,linkid,flag,typestr) values (?,?,2,'任务')", {wang, id});

        TaskEditor* e = openEditor(QString::number(id));
        QCOMPARE(e->delegateModel->rowCount(), 3);
        QCOMPARE(e->delegateModel->item(0)->text(), QString("张三"));
        QCOMPARE(e->delegateModel->item(1)->text(), QString("李四"));
        QCOMPARE(e->delegateModel->item(2)->text(), QString("王五"));
        // No contact picker to add delegates with.
        QVERIFY(!TestWidgets::findByText<QAbstractButton>(e, "添加委派人"));

        // Row 2 is 王五, who also has the link with flag 2. The save may remove only the link with
        // flag 1.
        e->contactView->setCurrentIndex(e->delegateModel->index(2, 0));
        e->deleteDelegateButton->click();
        QVERIFY(e->isModified());
        e->actSave->trigger();
        SqlQuery q(&Db());
        // The links were added without a title or date, so finding the task's subject and the
        // clock's time in them shows that the save wrote the remaining delegates anew or completed
        // them.
        RunSql(q, "select useruid,titlemsg,createdate,typestr from useraction where flag=1 and linkid=? order by id", {id});
        QStringList rows;
        for (; !q.eof(); q.next())
            rows << QString("%1|%2|%3|%4").arg(q.toInt("useruid")).arg(q.str("titlemsg"), q.str("createdate"), q.str("typestr"));
        QCOMPARE(rows, (QStringList{QString("%1|交给别人|2024-05-20 10:30:15|任务").arg(zhang),
                                    QString("%1|交给别人|2024-05-20 10:30:15|任务").arg(li)}));
        QCOMPARE(field(id, "wprnum").toInt(), 2);
        QCOMPARE(count("select count(*) from useraction where flag=2"), 1);
    }

    // ---------------------------------------------------------------- reminders

    void reminderRows()
    {
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        TaskEditor* e = openEditor("");
        type(e->subjectEdit, "交电费");
        e->isalarm->setChecked(true);
        QVERIFY(e->remindDateEdit->isEnabled());
        e->remindDateEdit->setDate(QDate(2024, 5, 21));
        e->remindTimeEdit->setTime(QTime(9, 15));
        type(e->progressEdit, "25");
        e->actSave->trigger();
        const int id = e->curid().toInt();
        QCOMPARE(text(id, "alarmdate"), QString("2024-05-21 09:15:00"));
        QCOMPARE(field(id, "isalarm").toInt(), 1);

        // Reads the rows afresh on each call, so the same lambda serves after each save. The last
        // field is 1 when the sound is the default one, which keeps the path itself out of the
        // expected text.
        auto rows = [id] {
            SqlQuery q(&Db());
            RunSql(q, "select rctitle,alarmdate,isalarm,gqwtx,rwjindw,soundfile from rwtable where groupid=?", {id});
            QStringList out;
            for (; !q.eof(); q.next())
                out << QString("%1|%2|%3|%4|%5|%6").arg(q.str("rctitle"), q.str("alarmdate")).arg(q.toInt("isalarm"))
                           .arg(q.toInt("gqwtx")).arg(q.toInt("rwjindw")).arg(q.str("soundfile") == TaskEditor::defaultSound());
            return out;
        };
        // In order: subject, time, alarm on, gqwtx still 0, progress 25 and the default sound.
        QCOMPARE(rows(), QStringList{"交电费|2024-05-21 09:15:00|1|0|25|1"});
        // The reminder poll's statement finds it once it is due.
        const QString poll = "select groupid from rwtable where rwjindw<>100 and gqwtx=0 and "
                             "strftime('%Y-%m-%d %H:%M', alarmdate)<=?";
        // Times are compared as text cut to the minute, which sorts like time. At 09:14 the
        // reminder of 09:15 is not yet found, at 09:15 it is; the seconds play no part.
        QCOMPARE(count("select count(*) from (" + poll + ")", {"2024-05-21 09:14"}), 0);
        QCOMPARE(value(poll, {"2024-05-21 09:15"}).toInt(), id);

        // Fired by the poll; a save that keeps the time keeps the mark.
        exec("update rwtable set gqwtx=1 where groupid=?", {id});
        // Only the subject changes here. The reminder row must take it over but keep gqwtx at 1,
        // as a reset mark would make the poll find the same reminder again.
        type(e->subjectEdit, "交电费和水费");
        e->actSave->trigger();
        QCOMPARE(rows(), QStringList{"交电费和水费|2024-05-21 09:15:00|1|1|25|1"});
        // A new time is a new reminder.
        e->remindTimeEdit->setTime(QTime(9, 45));
        e->actSave->trigger();
        QCOMPARE(rows(), QStringList{"交电费和水费|2024-05-21 09:45:00|1|0|25|1"});
        // Off: no rows.
        e->isalarm->setChecked(false);
        e->actSave->trigger();
        QCOMPARE(rows(), QStringList{});
        // Switching the reminder off removes its rows and also clears the time in the task's own
        // row.
        QVERIFY(field(id, "alarmdate").isNull());
    }

    void repeatRows()
    {
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        TaskEditor* e = openEditor("");
        type(e->subjectEdit, "晨练");
        e->pages->setCurrentIndex(2);
        e->repeatPage->isrepeat->setChecked(true);
        e->repeatPage->dailyRadio->setChecked(true);
        e->repeatPage->countRadio->setChecked(true);
        // The count ends the repetition, and each of the three occurrences gets a reminder row of
        // its own.
        e->repeatPage->countEdit->setValue(3);
        e->repeatPage->remindTimeEdit->setTime(QTime(7, 0));
        QVERIFY(e->isModified());
        e->actSave->trigger();
        const int id = e->curid().toInt();
        QCOMPARE(field(id, "activelevel").toInt(), 1);
        QCOMPARE(text(id, "daystr"), QString("1"));
        QCOMPARE(field(id, "cfnum").toInt(), 3);
        QCOMPARE(count("select count(*) from rwtable where groupid=?", {id}), 3);
        // The clock stands at 10:30 and the reminder at 07:00, yet the first row is for the same
        // day: an occurrence already past is neither skipped nor moved to the next day.
        QCOMPARE(value("select min(alarmdate) from rwtable where groupid=?", {id}).toString(),
                 QString("2024-05-20 07:00:00"));
        // Loaded again: the same rule.
        TaskEditor* again = openEditor(QString::number(id));
        QVERIFY(again->repeatPage->isrepeat->isChecked());
        QCOMPARE(again->repeatPage->countEdit->value(), 3);
        // Filling the repeat page from the stored rule must not look like a change by the user.
        QVERIFY(!again->isModified());
    }

    // ---------------------------------------------------------------- modal use

    void modalRun_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("ok");
        QTest::newRow("保存并关闭") << "actSaveClose" << true;
        QTest::newRow("关闭, not saved") << "actClose" << false;
    }
    void modalRun()
    {
        QFETCH(QString, command);
        QFETCH(bool, ok);
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        // Used only by the 关闭 row. 保存并关闭 asks nothing, so there the queued answer is left over and
        // the count of boxes stays 0.
        boxes.queue(QMessageBox::No);  // the close question, if any
        qint64 handedOver = 0;
        Tasks::TaskEditorPresets presets;
        presets.subject = "从收集箱来";
        presets.labels = "工作 ";
        presets.goalId = 9;
        presets.goalPath = "年度目标";
        presets.afterSave = [&](qint64 id) { handedOver = id; };
        bool checked = false;
        QTimer::singleShot(0, [&] {
            // Runs in the editor's modal loop, so it is queued before RunTaskEditor, which returns
            // only once the editor has closed.
            auto* e = qobject_cast<TaskEditor*>(QApplication::activeModalWidget());
            QVERIFY(e);
            QVERIFY(e->modalMode());
            // A modal run hands back one result when it closes, so the commands that save and stay
            // open are disabled.
            QVERIFY(!e->actSave->isEnabled());
            QVERIFY(!e->actSaveNew->isEnabled());
            QCOMPARE(e->subjectEdit->text(), QString("从收集箱来"));
            e->dueCheck->setChecked(true);
            e->enddate->setDate(QDate(2024, 6, 1));
            e->progressArrows->setValue(3);
            // Set after the checks because a failed QVERIFY leaves only this lambda; the test
            // itself looks at the flag later.
            checked = true;
            e->findChild<QAction*>(command)->trigger();
        });
        Tasks::TaskEditorResult result;
        // The result is true only when the task was saved. The callback and result.id must then
        // name the same row, and arrow position 3 comes back as 75 percent.
        QCOMPARE(Tasks::RunTaskEditor(nullptr, 0, presets, &result), ok);
        QVERIFY(checked);
        if (ok) {
            QVERIFY(result.id > 0);
            QCOMPARE(handedOver, result.id);
            QCOMPARE(result.subject, QString("从收集箱来"));
            QCOMPARE(result.labels, QString("工作 "));
            QCOMPARE(result.progress, 75);
            QVERIFY(result.hasDue);
            QCOMPARE(result.due, QDate(2024, 6, 1));
            QCOMPARE(field(int(result.id), "tagid").toInt(), 9);
            QCOMPARE(text(int(result.id), "tagpath"), QString("年度目标"));
            QCOMPARE(boxes.count(), 0);
        } else {
            QCOMPARE(boxes.texts(), QStringList{"信息已经修改是否保存？"});
            // The presets and edits alone store nothing; after No there is no row, and the
            // callback was not run.
            QCOMPARE(count("select count(*) from mytask"), 0);
            QCOMPARE(handedOver, 0);
        }
    }

    // ---------------------------------------------------------------- the shared editor

    void sharedEditorAndLinks()
    {
        MsgBoxAnswerer boxes;
        const int a = add("甲任务", 0, 0);
        const int b = add("乙任务", 0, 1);
        // The services have to exist before InstallModules, after which they hold the opener for
        // links of the kind "task".
        SharedServices services;
        InstallModules();
        QVERIFY(Tasks::HasTaskEditor());
        QVERIFY(services.hasLinkOpener("task"));

        // The link is written in capitals here and in mixed case in the notes below; both must
        // open the task, so case makes no difference.
        services.openInternalLink("\\\\QUILLMARCH:task_" + QString::number(a));
        QPointer<TaskEditor> e = TaskEditor::sharedEditor(false);
        QVERIFY(e);
        QVERIFY(e->isVisible());
        QCOMPARE(e->curid(), QString::number(a));
        QVERIFY(EditorRegistry::editors().contains(e.data()));

        // Unsaved changes are asked about before another task comes.
        type(e->subjectEdit, "甲任务改");
        boxes.queue(QMessageBox::Cancel);
        Tasks::OpenTaskEditor(qint64(b));
        // Cancel refuses the change of task: the editor keeps the first one together with its
        // edits. Yes then saves them before the second task is loaded into the same window.
        QCOMPARE(e->curid(), QString::number(a));
        boxes.queue(QMessageBox::Yes);
        Tasks::OpenTaskEditor(qint64(b));
        QCOMPARE(e->curid(), QString::number(b));
        QCOMPARE(text(a, "rctitle"), QString("甲任务改"));
        QCOMPARE(boxes.count(), 2);

        // The task view's opener: a new subtask.
        QVERIFY(Tasks::OpenTaskEditor(0, b));
        QCOMPARE(TaskEditor::sharedEditor(false), e.data());
        QVERIFY(e->curid().isEmpty());
        QCOMPARE(e->parentTask(), b);

        // A link clicked in the notes goes to the link opener.
        e->taskremark->setPlainText("见 \\\\Quillmarch:Task_" + QString::number(a));
        QVERIFY(e->taskremark->onUrlClick);
        // Calls the handler with the first link the notes recognise, as a click would. If none
        // were recognised, value(0) gives an empty entry, and the check of the id below fails
        // instead of the program crashing.
        e->taskremark->onUrlClick(e->taskremark->links().value(0).text);
        QCOMPARE(e->curid(), QString::number(a));

        e->close();
        flushDeletes();
        QVERIFY(!e);
        QVERIFY(!Tasks::TaskEditorExists());
        Tasks::SetTaskEditorOpener({});
    }

    void findInTree()
    {
        MsgBoxAnswerer boxes;
        const int p = add("上级", 0, 0);
        const int c = add("下级", p, 0);
        openView();
        // With everything collapsed, the check that the parent is expanded shows that the command
        // opened the way to the task.
        view_->tree()->collapseAll();
        QPointer<TaskEditor> e = openEditor(QString::number(c));
        type(e->subjectEdit, "下级任务");
        // The command saves the edit, closes the editor and then selects the task. The view's
        // model must hold the new subject as well, since a row changed only in the database would
        // leave the old text on show.
        e->actFindInTree->trigger();
        flushDeletes();
        QVERIFY(!e);
        QCOMPARE(text(c, "rctitle"), QString("下级任务"));
        QCOMPARE(TaskTreeModel::idOf(view_->tree()->currentIndex()), c);
        QVERIFY(view_->tree()->isExpanded(view_->model()->indexOf(p)));
        QCOMPARE(view_->model()->forest().task(c)->subject, QString("下级任务"));
    }

    void programCloseSavesThroughRegistry()
    {
        MsgBoxAnswerer boxes;
        TaskEditor* e = openEditor("");
        QVERIFY(!e->isModified());
        type(e->subjectEdit, "关机前");
        // The registry also lists editors made on their own, not just the shared one, so their
        // changes can be saved when the program closes.
        QVERIFY(EditorRegistry::editors().contains(e));
        QVERIFY(e->isModified());
        QVERIFY(e->saveRecord());
        QCOMPARE(count("select count(*) from mytask where rctitle='关机前'"), 1);
        // A blank subject: Yes goes back to it, No gives up the edits.
        type(e->subjectEdit, " ");
        boxes.queue(QMessageBox::Yes);
        // The return value tells the caller whether closing may go on. Yes, to fill in the
        // subject, gives false. No gives true without writing, so the row keeps its earlier
        // subject.
        QVERIFY(!e->saveRecord());
        boxes.queue(QMessageBox::No);
        QVERIFY(e->saveRecord());
        QCOMPARE(count("select count(*) from mytask where rctitle='关机前'"), 1);
    }

    // The environments, times and energies other tasks hold fill the
    // lists as the grouped query gave them (each once, in the order of
    // their bytes, the empty left out). A small account fills them as the
    // editor opens; a large one reads them over turns of the event loop:
    // the editor is there and takes typing at once, the lists come a moment
    // later and keep what was typed, and closing the editor ends the read.
    void valueListsFromOtherTasks_data()
    {
        QTest::addColumn<bool>("large");
        QTest::newRow("read at once") << false;
        QTest::newRow("read over turns") << true;
    }
    void valueListsFromOtherTasks()
    {
        QFETCH(bool, large);
        // Chosen to show differences in grouping and order: a value given twice, an empty one, the
        // same letter in both cases, a blank inside and Chinese text.
        const QStringList values{"办公室", "b", "", "家里", "B", "a b", "b", "Zoo", "出差路上", "a"};
        for (int i = 0; i < 300; ++i) {
            const QVariant none;
            // Every thirteenth row has NULL in gzhj, and xqjl mixes texts with the numbers 0 to 4.
            // The factors 3 and 7 make the columns differ: row 1 holds b, 家里1 and Zoo.
            add(QStringLiteral("任务%1").arg(i), 0, i, 0,
                {{"gzhj", i % 13 == 0 ? none : QVariant(values[i % values.size()])},
                 {"sytime", values[(i * 3) % values.size()] + QString::number(i % 4)},
                 {"xqjl", i % 2 ? QVariant(values[(i * 7) % values.size()]) : QVariant(i % 5)}});
        }
        const int threshold = ValueListRead::rowsReadInSlices;
        // Lowered to 50 so that the 300 rows count as a large account. The setting is shared by
        // the whole program, so it must not stay changed.
        if (large) ValueListRead::rowsReadInSlices = 50;
        struct Restore {
            int v;
            // A failed check returns from the test at once; the destructor puts the old value back
            // on that way out as well.
            ~Restore() { ValueListRead::rowsReadInSlices = v; }
        } restore{threshold};

        // Does not use openEditor, which waits for the window and so runs the event loop; the
        // slices would be read before the check that the lists are still empty.
        auto* e = new TaskEditor;
        e->setAttribute(Qt::WA_DeleteOnClose, true);
        e->openTask("");
        const QList<QComboBox*> boxes{e->environmentBox, e->timeNeededBox, e->energyBox};
        const QStringList columns{"gzhj", "sytime", "xqjl"};
        if (large) {
            // Nothing read yet: the editor is usable meanwhile.
            for (QComboBox* box : boxes) QCOMPARE(box->count(), 0);
            e->show();
            type(e->environmentBox, "新环境");
        }
        for (int i = 0; i < boxes.size(); ++i) {
            const QStringList expected = groupedValues(columns[i]);
            // Guards the comparison below: a failed query gives a single entry, and a nearly empty
            // list would prove little about order and grouping.
            QVERIFY(expected.size() > 3);
            // Waits with the event loop running, which is what lets the sliced read go on. With a
            // small account the lists are already filled at the first look.
            QTRY_COMPARE(itemsOf(boxes[i]), expected);
        }
        if (large) {
            // Filling the list afterwards must not replace the text typed meanwhile.
            QCOMPARE(e->environmentBox->currentText(), QString("新环境"));
            // Another opening starts a read; the editor closes before it ends.
            e->openTask("");
            // The read is a child of the editor and has only just started, as no event loop has
            // run since. After the close both pointers must be null; a read that outlived its
            // editor would go on filling boxes that no longer exist.
            QPointer<ValueListRead> read = e->findChild<ValueListRead*>();
            QVERIFY(read);
            QPointer<TaskEditor> going = e;
            QVERIFY(e->close());
            flushDeletes();
            QVERIFY(!going);
            QVERIFY(!read);
        }
        else
            delete e;
    }

    // The progress box loses its focus while the window is destroyed: the
    // editor's progress slot must not run on the editor that is going.
    void destroyedEditorRunsNoProgressSlot()
    {
        MsgBoxAnswerer boxes;
        QPointer<TaskEditor> e = openEditor("");
        e->activateWindow();
        // Only the active window gives its widgets real focus, and without focus there would be
        // nothing to lose during the destruction.
        QVERIFY(QTest::qWaitForWindowActive(e));
        e->progressEdit->setFocus();
        QTRY_VERIFY(e->progressEdit->hasFocus());
        QTest::keyClicks(e->progressEdit, "300"); // out of range: a left box would complain
        // Deleted directly, since a close would ask about changes first. The number was not
        // confirmed with Return, so the range message could only come from the focus lost while
        // the editor goes, and then the count would not be 0.
        delete e.data();
        flushDeletes();
        QCOMPARE(boxes.count(), 0);
    }
};

// As the test class with Q_OBJECT is defined in this source file, its moc output has to be
// included here to be compiled with it.
QM_TEST_MAIN(TestTaskEditor)
#include "tst_taskeditor.moc"
