// The memo editor through the program's own openers: 操作 › 新建备忘录, its
// save commands and questions, one window per memo, the reminder dialog and
// the conversions.
#include "MemoProgram.h"
#include "support/FileSizeLimit.h"
#include "support/FixedClock.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"

#include "core/AttachmentList.h"
#include "core/ChangeNotices.h"
#include "core/ProgramSettings.h"
#include "core/LinkTextEdit.h"
#include "records/Records.h"
#include "records/MemoReminderDialog.h"
#include "schedule/ScheduleItemEditor.h"
#include "tasks/TaskEditor.h"
#include "gtd/Gtd.h"
#include "gtd/GoalEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QStandardItemModel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>

namespace {
// findChildren searches the whole tree below the widget, so labels nested in inner panels are
// found too. An order of the texts isn't relied on: the caller just asks whether one is present.
QStringList memoLabelTexts(QWidget* w)
{
    QStringList out;
    for (QLabel* l : w->findChildren<QLabel*>()) out << l->text();
    return out;
}

// Stands in for a user filling the editor. QLineEdit emits textEdited for keyboard input but not
// for setText, so the signal is sent by hand; without it, code that listens for typing in the
// subject box would not run. setPlainText needs no such help, because it emits textChanged by
// itself.
void type(MemoEditor* e, const QString& subject, const QString& text)
{
    e->subjectEdit->setFocus();
    e->subjectEdit->setText(subject);
    Q_EMIT e->subjectEdit->textEdited(subject);
    e->notetext->setPlainText(text);
}
} // namespace

// Each test builds its own MemoProgram after init() has reset the test home, so row counts start
// from nothing and can be compared as absolute numbers. The checks read both the open window and
// the stored rows, since a save has to change the two together.
class TestMemoEditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TestHome::reset(); }

    void newMemoSavesAndStaysOnePerMemo()
    {
        MemoProgram p;
        MemoEditor* e = p.newMemoFromMenu();
        QVERIFY(e);
        QCOMPARE(e->windowTitle(), QString("新备忘录"));
        QVERIFY(!e->actDelete->isEnabled());

        // Nothing typed: nothing to save.
        e->actSave->trigger();
        QCOMPARE(p.boxes->last(), QString("请输入主题！"));
        QCOMPARE(p.number("select count(*) from newnote"), 0);

        type(e, "喝水", "每天八杯");
        // Labels are separated by blanks and quotes hold a name with a blank together, so this
        // text is two labels, 健康 and 生 活, and two link rows are expected below.
        e->placesnames->setEditText("健康 \"生 活\"");
        e->actSave->trigger();
        const int key = p.number("select keyid from newnote");
        QVERIFY(key > 0);
        QCOMPARE(e->windowTitle(), QString("备忘录 (喝水)"));
        QVERIFY(e->actDelete->isEnabled());
        QCOMPARE(p.number("select count(*) from newnoteplaces where id=?", {key}), 2);
        // Registered at its first save: every opener raises this window.
        QCOMPARE(p.services->editorNamed(MemoEditor::windowNameOf(key)), e);
        Records::OpenMemo(key);
        // Records::OpenMemo and the internal link are two separate ways in. Both have to find the
        // window registered under the memo's key, so the editor count stays at 1.
        SharedServices::instance()->openInternalLink(QStringLiteral("\\\\Quillmarch:Note_%1").arg(key));
        QCOMPARE(MemoProgram::editors().size(), 1);

        // Closing with changes asks; No keeps the stored row as it was.
        e->notetext->setPlainText("改了");
        // The answer is queued before the action that asks, because the question comes up and is
        // answered inside trigger().
        p.boxes->queue(QMessageBox::No);
        e->actClose->trigger();
        QCOMPARE(p.boxes->last(), QString("信息已经修改是否保存？"));
        QCOMPARE(p.text("select remark from newnote where keyid=?", {key}), QString("每天八杯"));
        // Deletion through deleteLater waits for the event loop, which doesn't run between these
        // lines. Sending the DeferredDelete events now lets the closed window go, so that the
        // check for its name sees the final state.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!p.services->editorNamed(MemoEditor::windowNameOf(key)));

        // Opened again from its link: a new window loads it.
        SharedServices::instance()->openInternalLink(QStringLiteral("\\\\Quillmarch:Note_%1").arg(key));
        QCOMPARE(MemoProgram::editors().size(), 1);
        MemoEditor* again = MemoProgram::editors().first();
        QCOMPARE(again->subjectEdit->text(), QString("喝水"));
        // The box is filled from the stored links, not from the typed text: each name is followed
        // by a blank, hence the one at the end, and the quotes are put back around the name that
        // contains one.
        QCOMPARE(again->placesnames->currentText(), QString("健康 \"生 活\" "));

        p.boxes->queue(QMessageBox::Yes);
        again->actDelete->trigger();
        QCOMPARE(p.boxes->last(), QString("确定删除该备忘录以及与之有关的所有数据吗？"));
        QCOMPARE(p.number("select count(*) from newnote"), 0);
        // Deleting a memo keeps its label rows and sets their id to 0. The names 健康 and 生 活 thus
        // outlive the memo, and both rows are still counted here.
        QCOMPARE(p.number("select count(*) from newnoteplaces where id=0"), 2);
        QCOMPARE(MemoProgram::editors().size(), 0);
    }

    // Each save command takes a memo without a subject under the first ten
    // characters of its text, as the subject box's hint says.
    void savesWithoutSubject_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("保存") << 0;
        QTest::newRow("保存并关闭") << 1;
        QTest::newRow("保存并新增") << 2;
    }
    // Runs once per data row; the number picks the save command. The text starts with an empty
    // line, which the subject must skip while the stored remark keeps it. From 周五之前把报销单交给财务部门 the
    // first ten characters, 周五之前把报销单交给, become the subject.
    void savesWithoutSubject()
    {
        QFETCH(int, command);
        MemoProgram p;
        MemoEditor* e = p.newMemoFromMenu();
        QVERIFY(e);
        QVERIFY(e->subjectEdit->placeholderText().contains(QString("主题可不填写")));
        e->notetext->setFocus();
        e->notetext->setPlainText("\n周五之前把报销单交给财务部门");
        // The order must match the numbers in savesWithoutSubject_data: 0 is 保存, 1 is 保存并关闭, 2 is
        // 保存并新增.
        QAction* const commands[] = {e->actSave, e->actSaveClose, e->actSaveNew};
        commands[command]->trigger();
        QVERIFY(!p.boxes->texts().contains(QString("请输入主题！")));
        QCOMPARE(p.number("select count(*) from newnote"), 1);
        QCOMPARE(p.text("select nodetitle from newnote"), QString("周五之前把报销单交给"));
        QCOMPARE(p.text("select remark from newnote"), QString("\n周五之前把报销单交给财务部门"));
    }

    // Follows one reminder from the dialog into the editor's fields, then through 保存并新增 into the
    // row, and finally back into the emptied editor.
    void reminderDialogAndSaveAndNew()
    {
        MemoProgram p;
        MemoEditor* e = p.newMemoFromMenu();
        QVERIFY(e);
        QCOMPARE(e->intervalText, QString("0"));
        QCOMPARE(e->reminderButton->text(), QString("提醒"));
        QVERIFY(e->reminderButton->icon().isNull());
        // The handler has to be in place before the button is clicked, as it works the dialog
        // while click() is still running. fired() afterwards proves that the dialog came up;
        // without that check a dialog that never opened would skip these comparisons unnoticed.
        WhenShown<MemoReminderDialog> set([&p](MemoReminderDialog* d) {
            QCOMPARE(d->windowTitle(), QString("设置提醒时间"));
            QVERIFY(memoLabelTexts(d).contains(QString("重复截止日期")));
            // Ticked first so that the click on the interval box has something to untick; the date
            // box must follow its switch both ways.
            d->onceCheck->setChecked(true);
            QVERIFY(d->onceDateEdit->isEnabled());
            d->intervalCheck->click();
            QVERIFY(!d->onceCheck->isChecked());  // 日间重复提醒 unticks 单次提醒时间
            QVERIFY(!d->onceDateEdit->isEnabled());
            QCOMPARE(d->windowStartEdit->time(), QTime(8, 0));
            QCOMPARE(d->windowEndEdit->time(), QTime(18, 0));
            // The editor holds "0" as its interval, yet the dialog offers 60. Showing the 0 would
            // make the user's first 确定 fail the check for more than 0 minutes.
            QCOMPARE(d->intervalEdit->value(), 60); // the memo has no interval of its own
            d->intervalEdit->setValue(-5);
            QCOMPARE(d->intervalEdit->value(), 0); // never below 0
            // Every 0 minutes would never fire: refused, and the dialog stays.
            QVERIFY(TestWidgets::clickButton(d, "确定"));
            QCOMPARE(p.boxes->last(), QString("重复间隔时长必须大于0分钟！"));
            QVERIFY(d->isVisible());
            // The same dialog is still open after the refusal, so correcting the value and
            // pressing 确定 again is enough. 30 is the number expected in jgfz and in intervalText
            // further down.
            d->intervalEdit->setValue(30);
            QVERIFY(TestWidgets::clickButton(d, "确定"));
        });
        e->reminderButton->click();
        QVERIFY(set.fired());
        QVERIFY(e->modified);
        // The button keeps its text; a bell beside it shows the reminder is set.
        QCOMPARE(e->reminderButton->text(), QString("提醒"));
        QVERIFY(!e->reminderButton->icon().isNull());
        QCOMPARE(e->reminderButton->toolTip(), QString("提醒（已设置）"));
        type(e, "喝水", "");
        e->actSaveNew->trigger();
        // The interval switch is stored in istimetx and the single reminder in istx. Just one of
        // them may be 1 here, since ticking the interval box cleared the other.
        QCOMPARE(p.number("select istimetx from newnote"), 1);
        QCOMPARE(p.number("select istx from newnote"), 0);
        QCOMPARE(p.text("select stime from newnote"), QString("08:00:00"));
        QCOMPARE(p.text("select etime from newnote"), QString("18:00:00"));
        QCOMPARE(p.number("select jgfz from newnote"), 30);
        // The window takes a new memo and keeps the reminder settings.
        QCOMPARE(e->keyId, QString("-1"));
        QCOMPARE(e->windowTitle(), QString("新备忘录"));
        QVERIFY(e->subjectEdit->text().isEmpty());
        QVERIFY(e->reminderInterval);
        QCOMPARE(e->intervalText, QString("30"));
        QCOMPARE(MemoProgram::editors().size(), 1);

        // Cancel leaves the state alone.
        WhenShown<MemoReminderDialog> cancel([](MemoReminderDialog* d) {
            d->onceCheck->click();
            QVERIFY(TestWidgets::clickButton(d, "取消"));
        });
        e->reminderButton->click();
        QVERIFY(cancel.fired());
        QVERIFY(e->reminderInterval);
        QVERIFY(!e->reminderOnce);
    }

    // 是 to the close question saves a memo without a subject under the
    // first line of its text, as the subject box's hint promises; a save
    // that cannot write keeps the window open with the text.
    void closingSavesWithoutASubjectAndKeepsWhatCannotBeWritten()
    {
        // Fixes the subject limit at the 10 characters expected below, so the result doesn't hang
        // on the default setting.
        Settings().subjectLength = 10;
        MemoProgram p;
        MemoEditor* e = p.newMemoFromMenu();
        QVERIFY(e);
        // The first line is empty and is passed over; the next is trimmed to 买菜：牛奶、鸡蛋, 8
        // characters. 面包 would still fit within 10, but the subject ends at the line break. The
        // remark must keep the blanks and breaks as typed.
        const QString text = QStringLiteral("\n  买菜：牛奶、鸡蛋  \n面包");
        e->notetext->setPlainText(text);
        // A QPointer turns null when its object is destroyed, so the test can tell a deleted
        // window from one that is merely hidden.
        QPointer<MemoEditor> watch(e);
        p.boxes->queue(QMessageBox::Yes);
        e->actClose->trigger();
        // Compares the whole list of messages: the close question is the single box, so neither a
        // demand for a subject nor a save error came up.
        QCOMPARE(p.boxes->texts(), QStringList{"信息已经修改是否保存？"});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!watch);
        QCOMPARE(p.text("select nodetitle from newnote"), QString("买菜：牛奶、鸡蛋"));
        QCOMPARE(p.text("select remark from newnote"), text);

        // A first line longer than the hint's 10 characters is cut there.
        MemoEditor* longer = p.newMemoFromMenu();
        // The first line has 14 characters; the cut after ten leaves 一二三四五六七八九十.
        longer->notetext->setPlainText(QStringLiteral("一二三四五六七八九十十一十二\n下一行"));
        p.boxes->queue(QMessageBox::Yes);
        longer->actClose->trigger();
        QCOMPARE(p.number("select count(*) from newnote where nodetitle='一二三四五六七八九十'"), 1);

        // A full disk: the window and its text stay; once there is room, the
        // same close saves.
        MemoEditor* full = p.newMemoFromMenu();
        type(full, "存不下", "磁盘满了");
        // Empties the record of earlier messages, so that the list compared below holds just those
        // of this close.
        p.boxes->clear();
        p.boxes->queue(QMessageBox::Yes);
        {
            // The block bounds the time during which writes fail. The limit has to be gone before
            // the second close, which is expected to save.
            FileSizeLimit limit;
            full->actClose->trigger();
        }
        // The order matters: the user answers the question first, and the failed write is reported
        // after it. The window must then stay, as it holds the sole copy of the text.
        QCOMPARE(p.boxes->texts(), QStringList({"信息已经修改是否保存？", "保存失败！备忘录未能写入账户（磁盘已满或文件不可写），修改仍保留在窗口中。"}));
        QVERIFY(full->isVisible());
        QCOMPARE(full->notetext->toPlainText(), QString("磁盘满了"));
        QCOMPARE(p.number("select count(*) from newnote where nodetitle='存不下'"), 0);
        // The failed save left the memo marked as changed, so the second close asks again and
        // needs its own answer.
        p.boxes->queue(QMessageBox::Yes);
        full->actClose->trigger();
        QVERIFY(!full->isVisible());
        QCOMPARE(p.text("select remark from newnote where nodetitle='存不下'"), QString("磁盘满了"));
    }

    // Before the account is closed, the accountClosing notice makes an open editor save and go
    // away. No answer is queued, because nothing is asked. The text has 7 characters, below the
    // limit of 10, so it becomes the subject whole.
    void anotherAccountSavesAndClosesTheWindows()
    {
        Settings().subjectLength = 10;
        MemoProgram p;
        MemoEditor* e = p.newMemoFromMenu();
        e->notetext->setPlainText("换帐户之前的话");
        QPointer<MemoEditor> watch(e);
        Q_EMIT ChangeNotices::instance()->accountClosing();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!watch);
        QCOMPARE(p.text("select nodetitle from newnote"), QString("换帐户之前的话"));
    }

    void goalEditorAndTodayPageMakeMemos()
    {
        MemoProgram p;
        // The goal is written straight into the table with the fixed id 7, the value that must
        // turn up in the new memo's tagid.
        p.exec("insert into target (id,pid,nodelevel,nodeindex,tagname) values (7,0,1,0,'减肥')");
        Gtd::OpenGoalEditor(7);
        GoalEditor* goal = TestWidgets::topLevel<GoalEditor>();
        QVERIFY(goal);
        auto* button = goal->findChild<QPushButton*>("newMemo");
        QVERIFY(button);
        button->click();
        MemoEditor* e = MemoProgram::editors().last();
        QCOMPARE(e->goalEdit->text(), QString("减肥"));
        type(e, "跑步", "五公里");
        e->actSave->trigger();
        QCOMPARE(p.number("select tagid from newnote where nodetitle='跑步'"), 7);
        QCOMPARE(goal->memoModel->rowCount(), 1);
        QCOMPARE(goal->memoModel->item(0, 0)->text(), QString("跑步"));
        // Saving a second time must refresh the goal's existing list row, not append another for
        // the same memo.
        e->actSave->trigger();
        QCOMPARE(goal->memoModel->rowCount(), 1);
        e->close();
        // The goal itself isn't under test, so its changed mark is cleared before the window is
        // closed.
        goal->modified = false;
        goal->close();

        // The today page's 新建备忘录.
        p.main->findNavButton(QStringLiteral("toolbar01"))->click();
        QAction* today = nullptr;
        for (QAction* a : p.main->findChildren<QAction*>("newMemoAction")) today = a;
        QVERIFY(today);
        today->trigger();
        QCOMPARE(MemoProgram::editors().size(), 1);
        QCOMPARE(MemoProgram::editors().first()->windowTitle(), QString("新备忘录"));
    }

    void doneRecordsInTheSchedule()
    {
        // Holds the time still while the done records are written, so the result doesn't depend on
        // when the test runs.
        FixedClock clock(QDateTime(QDate(2025, 5, 6), QTime(9, 0)));
        MemoProgram p;
        MemoEditor* e = p.newMemoFromMenu();
        type(e, "", "   ");
        e->actDone->trigger();  // blank text: nothing
        QCOMPARE(p.number("select count(*) from rcmytask"), 0);
        QCOMPARE(MemoProgram::editors().size(), 1);

        type(e, "报销", "交发票");
        e->actSave->trigger();
        const int key = p.number("select keyid from newnote");
        // Owner type 4 is a memo's attachment. The row is added by hand, without a file on disk,
        // because only its change of owner is checked: after 完成 it must be found under type 2.
        p.exec("insert into doc (dbtype,dbid,filename,filesize) values (4,?,'/x.txt','-1')", {key});
        e->actDone->trigger();
        // One finished memo gives one row in rcmytask and one in rctable, both at 100. The memo's
        // own row and window go in the same step, so the text isn't kept in two places.
        QCOMPARE(p.number("select count(*) from rcmytask where rctitle='报销' and progress=100"), 1);
        QCOMPARE(p.number("select count(*) from rctable where rwjindw=100"), 1);
        QCOMPARE(p.number("select count(*) from doc where dbtype=2"), 1);
        QCOMPARE(p.number("select count(*) from newnote"), 0);
        QCOMPARE(MemoProgram::editors().size(), 0);
    }

    void toDoTaskTakesTheMemoOver()
    {
        MemoProgram p;
        MemoEditor* e = p.newMemoFromMenu();
        QVERIFY(e->actTask->isVisible());
        type(e, "买票", "周五前");
        e->actSave->trigger();
        const int key = p.number("select keyid from newnote");
        const QString file = TestHome::path() + "ticket.txt";
        {
            // The inner block closes the file and so flushes its byte before the attachment is
            // copied from it.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        Attachment doc = NewAttachment(file, AttachCopy);
        QVERIFY(AttachmentStore::store(doc, key, OwnerMemo));
        // Opening the task editor only hands over the contents. The memo has to outlive this step,
        // or a task that is never saved would take the text with it.
        e->actTask->trigger();
        TaskEditor* task = TestWidgets::topLevel<TaskEditor>();
        QVERIFY(task && task->isVisible());
        QCOMPARE(task->subject(), QString("买票"));
        QCOMPARE(p.number("select count(*) from newnote"), 1);  // until the task is saved
        task->actSaveClose->trigger();
        const int taskId = p.number("select id from mytask where rctitle='买票'");
        QVERIFY(taskId > 0);
        QCOMPARE(p.number("select count(*) from newnote"), 0);
        QCOMPARE(MemoProgram::editors().size(), 0);
        // The attachment changes owner rather than being added anew: type 1 with the task's id.
        // The file in the attachment folder must survive the removal of the memo, which the next
        // check looks at on disk.
        QCOMPARE(p.number("select count(*) from doc where dbtype=1 and dbid=?", {taskId}), 1);
        QVERIFY(QFile::exists(AttachmentStore::attachmentFolder() + p.text("select filename from doc where dbtype=1")));
    }

    // 日程安排: the schedule editor opens with the memo's subject, text,
    // labels and attachments; the memo stays until the item is saved, then
    // goes with its window, its attachment kept under the schedule item.
    void scheduleItemTakesTheMemoOver()
    {
        MemoProgram p;
        MemoEditor* e = p.newMemoFromMenu();
        QVERIFY(e);
        QVERIFY(e->actSchedule->isVisible());
        type(e, "开会", "带上报表\n十点");
        e->placesnames->setEditText("工作");
        e->actSave->trigger();
        const int key = p.number("select keyid from newnote");
        QVERIFY(key > 0);
        const QString file = TestHome::path() + "agenda.txt";
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        Attachment doc = NewAttachment(file, AttachCopy);
        QVERIFY(AttachmentStore::store(doc, key, OwnerMemo));
        e->actSchedule->trigger();
        // Held in a QPointer because saving may close and delete the editor; the null test before
        // close() at the end relies on it.
        QPointer<ScheduleItemEditor> item = ScheduleItemEditor::sharedEditor(false);
        QVERIFY(item && item->isVisible());
        QCOMPARE(item->subjectEdit->text(), QString("开会"));
        QCOMPARE(item->taskremark->toPlainText(), QString("带上报表\n十点"));
        QCOMPARE(item->placesnames->currentText(), QString("工作"));
        QCOMPARE(item->fileListView->count(), 1);
        QCOMPARE(p.number("select count(*) from newnote"), 1);  // until the item is saved
        QCOMPARE(MemoProgram::editors(), QList<MemoEditor*>{e});
        QVERIFY(item->saveScheduleItem());
        const int series = p.number("select id from rcmytask where rctitle='开会'");
        QVERIFY(series > 0);
        QCOMPARE(p.number("select count(*) from newnote where keyid=?", {key}), 0);
        QCOMPARE(p.number("select count(*) from doc where dbtype=4"), 0);
        // Exactly one attachment row is left, under some owner other than a memo. With the check
        // before it, this rules out both a lost row and a doubled one.
        QCOMPARE(p.number("select count(*) from doc where dbtype<>4"), 1);
        QVERIFY(QFile::exists(AttachmentStore::attachmentFolder() + p.text("select filename from doc where dbtype<>4")));
        // The memo's window may go a little later than the save, so this check runs the event loop
        // and tries again until it holds or times out.
        QTRY_VERIFY(!MemoProgram::editors().contains(e));
        if (item) item->close();
    }
};

// The generated moc file is included after this because the class with Q_OBJECT is declared in a
// .cpp file; its meta-object code has to be compiled together with it.
QM_TEST_MAIN(TestMemoEditor)
#include "tst_memoeditor.moc"
