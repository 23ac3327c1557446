// The goal editor "目标编辑" as the user drives it: the percent and state
// rules, the save commands and their questions, the close question, tasks
// made from the editor, the account-book totals.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "GoalRows.h"

#include "core/SharedServices.h"
#include "gtd/Gtd.h"
#include "gtd/GoalEditor.h"
#include "core/ModuleRegistry.h"
#include "shell/MainWindow.h"
#include "tasks/TaskEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

using namespace GtdRows;
using namespace GoalRows;

// Each test gets a new account and window, inserts the rows it needs and opens an editor with
// openEditor() or newEditor(). It then works the fields and toolbar as a user would, and compares
// the widgets with the stored rows. Questions are answered by boxes_, so an answer must be queued
// before the command that asks.
class TestGoalEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<FixedClock> clock_;
    // Answers message boxes in place of a user and keeps their texts, which the tests compare.
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;

    GoalEditor* openEditor(qint64 id)
    {
        // Goes through the module's own entry point and then looks the window up by goal id, which
        // also shows that the editor is registered under that id.
        Gtd::OpenGoalEditor(id);
        GoalEditor* e = GoalEditor::findEditor(id);
        if (!e || !QTest::qWaitForWindowExposed(e)) return nullptr;
        QApplication::setActiveWindow(e);
        return e;
    }
    GoalEditor* newEditor()
    {
        // An unsaved goal has no id to look up, so the returned pointer is used instead.
        auto* e = qobject_cast<GoalEditor*>(Gtd::NewGoalEditor(0));
        if (!e || !QTest::qWaitForWindowExposed(e)) return nullptr;
        QApplication::setActiveWindow(e);
        return e;
    }
    static void typePercent(GoalEditor* e, const QString& text)
    {
        // The box must own the focus first: only then does moving to the subject make it lose
        // focus, which is what applies the typed text. Setting the text alone would not imitate
        // leaving the box.
        e->percentBox->setFocus();
        e->percentBox->setText(text);
        e->subject->setFocus(); // leaving the box
        QApplication::processEvents();
    }
    // False when the command could not be triggered, so callers wrap it in QVERIFY.
    static bool press(GoalEditor* e, const QString& command) { return TestWidgets::triggerAction(e->toolbar, command); }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        InstallModules();
        // Set before the services and the window are built, so everything created after it sees
        // the same time. Completion and due dates below are compared with it.
        clock_ = std::make_unique<FixedClock>(QDateTime(QDate(2024, 5, 22), QTime(10, 0)));
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        services_ = std::make_unique<SharedServices>();
        InstallModules();
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>("goaleditor");
    }
    void cleanup()
    {
        for (GoalEditor* e : GoalEditor::openEditors()) {
            // Unsaved edits are dropped on purpose, since no test is left to answer a question
            // about them.
            e->modified = false;
            delete e;
        }
        if (TaskEditor* t = TaskEditor::sharedEditor(false)) {
            t->discardWork();
            delete t;
        }
        // The window goes first, while the account and services it uses still exist.
        main_.reset();
        // Objects released with deleteLater() would otherwise wait for an event loop and could
        // outlive the account. They are destroyed here, before account_ and services_.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        account_.reset();
        services_.reset();
        boxes_.reset();
        clock_.reset();
    }

    void percentAndState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shownState");
        QTest::addColumn<QString>("shownPercent");
        QTest::addColumn<QString>("message");
        // 100 percent makes the goal 已完成, with or without the typed sign. The shown text always
        // gets the sign once the value is accepted.
        QTest::newRow("进行中 100%") << "进行中" << "100%" << "已完成" << "100%" << "";
        QTest::newRow("进行中 100") << "进行中" << "100" << "已完成" << "100%" << "";
        // Zero turns 进行中 into 未开始, but the last row shows that 已推迟 keeps its state at 0.
        QTest::newRow("进行中 0") << "进行中" << "0" << "未开始" << "0%" << "";
        QTest::newRow("进行中 60") << "进行中" << "60" << "进行中" << "60%" << "";
        // A refused value stays exactly as typed, without a percent sign, and the state is
        // untouched, so the user can correct it.
        QTest::newRow("进行中 101") << "进行中" << "101" << "进行中" << "101" << "完成百分比必须介于0和100直接。";
        QTest::newRow("进行中 -1") << "进行中" << "-1" << "进行中" << "-1" << "完成百分比必须介于0和100直接。";
        // Waiting goals keep their state below 100 and give it up only at 100, as the next row
        // shows.
        QTest::newRow("正等待 40%") << "正等待" << "40%" << "正等待" << "40%" << "";
        QTest::newRow("正等待 100%") << "正等待" << "100%" << "已完成" << "100%" << "";
        QTest::newRow("已推迟 0") << "已推迟" << "0" << "已推迟" << "0%" << "";
    }
    void percentAndState()
    {
        QFETCH(QString, state);
        QFETCH(QString, typed);
        QFETCH(QString, shownState);
        QFETCH(QString, shownPercent);
        QFETCH(QString, message);
        // Starts at 50 percent, a value none of the rows type, so an unchanged box cannot pass for
        // an applied one.
        addGoal(1, 0, "目标", 0, 0, 50, state);
        GoalEditor* e = openEditor(1);
        QVERIFY(e);
        typePercent(e, typed);
        QCOMPARE(e->stateBox->currentText(), shownState);
        QCOMPARE(e->percentBox->text(), shownPercent);
        if (message.isEmpty()) {
            // An accepted value must raise no box at all, not merely a different one.
            QVERIFY(boxes_->texts().isEmpty());
        } else {
            QCOMPARE(boxes_->last(), message);
            // After the refusal the focus is back in the box although typePercent() had moved it
            // to the subject.
            QVERIFY(e->percentBox->hasFocus());
        }
    }

    // "101" typed, then 关闭: the save the close question asks for checks
    // the percentage once and keeps the window; leaving the box afterwards
    // says nothing more.
    void outOfRangePercentIsSaidOnce()
    {
        addGoal(1, 0, "目标", 0, 0, 50, "进行中");
        GoalEditor* e = openEditor(1);
        QVERIFY(e);
        e->percentBox->setFocus();
        e->percentBox->selectAll();
        // Real key presses leave the box focused with an unapplied value, which is the state a
        // user is in when pressing 关闭.
        QTest::keyClicks(e->percentBox, "101");
        const QString refused = "完成百分比必须介于0和100直接。";
        // Yes answers the save question; the save then fails on the percentage, so a second box
        // follows.
        boxes_->queue(QMessageBox::Yes);
        QVERIFY(press(e, "关闭"));
        QApplication::processEvents();
        // The full list is compared, so order and number both count: one question, then one
        // refusal.
        QCOMPARE(boxes_->texts(), QStringList({"信息已经修改是否保存？", refused}));
        QVERIFY(e->isVisible());
        QCOMPARE(e->percentBox->text(), QString("101"));
        // The failed save must not have written anything, so the row still holds 50.
        QCOMPARE(goalValue(1, "tagjd").toInt(), 50);
        // Leaving the box for another field and back.
        QTest::keyClick(e->percentBox, Qt::Key_Tab);
        e->percentBox->setFocus();
        e->subject->setFocus();
        QApplication::processEvents();
        // The focus has left the box twice with 101 still in it, and the refusal has still been
        // given only once.
        QCOMPARE(boxes_->texts().count(refused), 1);
        // Edited to a good value, the save goes through.
        e->percentBox->setFocus();
        e->percentBox->selectAll();
        QTest::keyClicks(e->percentBox, "80");
        QVERIFY(press(e, "保存"));
        QCOMPARE(boxes_->texts().count(refused), 1);
        QCOMPARE(goalValue(1, "tagjd").toInt(), 80);
    }

    void choosingAStateSetsThePercent()
    {
        addGoal(1, 0, "目标", 0, 0, 25, "进行中");
        GoalEditor* e = openEditor(1);
        QVERIFY(e);
        // Keys are used because they make the combo box emit the signals of a user's choice, which
        // setting the index from code does not fully do.
        QTest::keyClick(e->stateBox, Qt::Key_End); // 已完成
        QCOMPARE(e->stateBox->currentText(), QString("已完成"));
        QCOMPARE(e->percentBox->text(), QString("100%"));
        QVERIFY(press(e, "保存"));
        QCOMPARE(goalValue(1, "tagjd").toInt(), 100);
        QCOMPARE(goalValue(1, "tagstate").toString(), QString("已完成"));
        // The completion time comes from the fixed clock.
        QCOMPARE(goalValue(1, "overdate").toString(), QString("2024-05-22 10:00:00"));
        QTest::keyClick(e->stateBox, Qt::Key_Home); // 未开始
        // Only the display is checked here; the row keeps 100 because nothing is saved after this
        // choice.
        QCOMPARE(e->percentBox->text(), QString("0%"));
    }

    void saveAndNewLeavesAnEmptyEditor()
    {
        addGoal(1, 0, "父目标", 0, 0);
        // A child goal is used so that the reset of parentGoalId to 0 below really shows
        // something.
        addGoal(2, 1, "子目标", 0, 1);
        GoalEditor* e = openEditor(2);
        QVERIFY(e);
        e->subject->setText("子目标（改）");
        QVERIFY(press(e, "保存并新增"));
        QCOMPARE(goalValue(2, "tagname").toString(), QString("子目标（改）"));
        // With the id at 0 the next save must insert a row instead of overwriting goal 2.
        QCOMPARE(e->currentGoalId, qint64(0));
        QCOMPARE(e->parentGoalId, qint64(0));
        QVERIFY(e->subject->text().isEmpty());
        QCOMPARE(e->stateBox->currentText(), QString("未开始"));
        QCOMPARE(e->percentBox->text(), QString("0%"));
        QCOMPARE(e->levelBox->currentText(), QString("普通"));
        // No kind is chosen, which is different from having the first one chosen.
        QCOMPARE(e->kindBox->currentIndex(), -1);
        QVERIFY(!e->startCheck->isChecked() && !e->startPicker->isEnabled());
        QVERIFY(e->isVisible());
        e->subject->setText("新的目标");
        QVERIFY(press(e, "保存"));
        // Two goals plus the new one. An editor that still remembered goal 2 would leave the count
        // at 2.
        QCOMPARE(count("select count(*) from target"), 3);
        // The new goal is top-level: the parent of the goal edited before it is not carried over.
        QCOMPARE(value("select pid from target where tagname='新的目标'").toInt(), 0);
        // The first save gives the window a name built from the new id.
        QCOMPARE(e->objectName(), "Target" + QString::number(e->currentGoalId));
    }

    void blankSubjectAndStartDate()
    {
        GoalEditor* e = newEditor();
        QVERIFY(e);
        // No declines to fill the subject in again, and the save is then given up without a row.
        boxes_->queue(QMessageBox::No);
        QVERIFY(press(e, "保存"));
        QCOMPARE(boxes_->last(), QString("目标主题不能为空，是否重新填写？"));
        QCOMPARE(count("select count(*) from target"), 0);
        // 开始日期 ticked and cleared again saves no start date.
        e->subject->setText("跑完半程马拉松");
        e->startCheck->click();
        QVERIFY(e->startPicker->isEnabled());
        e->startCheck->click();
        e->dueCheck->click();
        QVERIFY(press(e, "保存"));
        const qint64 id = e->currentGoalId;
        QVERIFY(goalValue(id, "startdate").isNull());
        // The due date was ticked but never picked, so the current time of the clock is stored.
        QCOMPARE(goalValue(id, "enddate").toString(), QString("2024-05-22 10:00:00"));
        // Reloading from the row shows that the ticks follow the stored dates and are not left
        // over from the clicks.
        e->loadGoal(id);
        QVERIFY(!e->startCheck->isChecked());
        QVERIFY(e->dueCheck->isChecked());
    }

    void closingAChangedEditorAsks()
    {
        addGoal(1, 0, "原来的", 0, 0);
        GoalEditor* e = openEditor(1);
        QVERIFY(e);
        e->subject->setText("改过的");
        // Index 2 is 高, as the check after the cancelled close confirms.
        e->levelBox->setCurrentIndex(2);
        // Cancel must keep the window open and the edits in it, without saving.
        boxes_->queue(QMessageBox::Cancel);
        QVERIFY(press(e, "关闭"));
        QCOMPARE(boxes_->last(), QString("信息已经修改是否保存？"));
        QVERIFY(e->isVisible());
        QCOMPARE(e->subject->text(), QString("改过的"));
        QCOMPARE(e->levelBox->currentText(), QString("高"));
        // 删除 answered No keeps the window and its edits.
        boxes_->queue(QMessageBox::No);
        QVERIFY(press(e, "删除"));
        QCOMPARE(boxes_->last(), QString("确定删除该目标、子目标以及与之有关的所有数据吗？"));
        QVERIFY(e->isVisible());
        QCOMPARE(e->subject->text(), QString("改过的"));
        QCOMPARE(count("select count(*) from target"), 1);
        // No closes without saving.
        QPointer<GoalEditor> guard(e);
        boxes_->queue(QMessageBox::No);
        QVERIFY(press(e, "关闭"));
        // The closed window is deleted later, not at once, so the pending deletion is run before
        // the guard is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        QCOMPARE(goalValue(1, "tagname").toString(), QString("原来的"));
        // A closed editor must also leave the lookup, or opening the goal again would find a dead
        // window.
        QVERIFY(!GoalEditor::findEditor(1));
    }

    void taskMadeInAnUnsavedGoalIsLinkedByItsFirstSave()
    {
        GoalEditor* e = newEditor();
        QVERIFY(e);
        // The goal has no id yet, so the task can only be remembered by the editor until the goal
        // is saved.
        QVERIFY(TestWidgets::clickButton(e, "新任务"));
        TaskEditor* t = TaskEditor::sharedEditor(false);
        QVERIFY(t);
        t->subjectEdit->setText("第一次的主题");
        QVERIFY(t->saveTask());
        const qint64 task = t->curid().toLongLong();
        // Saved again: still one row, with the second caption.
        t->subjectEdit->setText("第二次的主题");
        QVERIFY(t->saveTask());
        // The second save has to update the task's row in the list; adding one per save would give
        // 2.
        QCOMPARE(e->taskModel->rowCount(), 1);
        QCOMPARE(e->taskModel->item(0, 0)->text(), QString("第二次的主题"));
        // A linked task counts as a change to the goal, though no field was edited.
        QVERIFY(e->modified);
        // The goal is fixed in the task editor: its box picks nothing.
        bool pickerShown = false;
        // If a picker did open, the click below would block in its modal loop. The timer fires
        // inside that loop, notes the dialog and closes it, so the test fails instead of hanging.
        QTimer::singleShot(300, [&pickerShown] {
            if (QWidget* d = QApplication::activeModalWidget()) {
                pickerShown = true;
                d->close();
            }
        });
        QTest::mouseClick(t->goalPathEdit, Qt::LeftButton);
        // Waits longer than the 300 ms timer, so it has fired before pickerShown is read and
        // before that local goes out of scope.
        QTest::qWait(400);
        QVERIFY(!pickerShown);
        // The goal's first save links the task.
        e->subject->setText("考取驾照");
        QVERIFY(press(e, "保存"));
        // The task was stored before the goal had an id, so the goal's save must update the task's
        // row as well.
        QCOMPARE(value("select tagid from mytask where id=?", {task}).toLongLong(), e->currentGoalId);
        QCOMPARE(value("select tagpath from mytask where id=?", {task}).toString(), QString("考取驾照"));
        QCOMPARE(e->taskModel->item(0, 0)->data(GoalEditor::GoalIdRole).toLongLong(), e->currentGoalId);
        // The open task editor shows the goal now, and its own next save keeps it.
        QCOMPARE(t->goalPathEdit->text(), QString("考取驾照"));
        t->subjectEdit->setText("第三次的主题");
        // If the task editor still held its old, empty goal, this save would wipe the link just
        // made.
        QVERIFY(t->saveTask());
        QCOMPARE(value("select tagid from mytask where id=?", {task}).toLongLong(), e->currentGoalId);
        QCOMPARE(value("select tagpath from mytask where id=?", {task}).toString(), QString("考取驾照"));
        // addLinkedItem of kind 6 changes nothing.
        e->addLinkedItem("别的", 99, QDateTime(), QDateTime(), 6);
        // The three lists together still hold only the one task.
        QCOMPARE(e->taskModel->rowCount() + e->documentModel->rowCount() + e->memoModel->rowCount(), 1);
    }

    // A task made in the editor of a saved goal shows the goal in 归属目标,
    // with or without the goal page.
    void taskMadeInASavedGoalShowsItsGoal()
    {
        addGoal(1, 0, "学会游泳", 0, 0);
        GoalEditor* e = openEditor(1);
        QVERIFY(e);
        QVERIFY(TestWidgets::clickButton(e, "新任务"));
        TaskEditor* t = TaskEditor::sharedEditor(false);
        QVERIFY(t);
        QCOMPARE(t->goalPathEdit->text(), QString("学会游泳"));
        t->subjectEdit->setText("每周两次");
        QVERIFY(t->saveTask());
        const qint64 task = t->curid().toLongLong();
        // With a goal already saved, the task's own first save stores the link; the goal is not
        // saved again.
        QCOMPARE(value("select tagid from mytask where id=?", {task}).toLongLong(), qint64(1));
        QCOMPARE(value("select tagpath from mytask where id=?", {task}).toString(), QString("学会游泳"));
    }

    void pictureIsStoredOnlyWhenKept()
    {
        QTemporaryDir dir;
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(Qt::red);
        // The suffix is in capitals on purpose: imgtype must come out as "png".
        const QString file = dir.filePath("dream.PNG");
        QVERIFY(img.save(file, "PNG"));
        GoalEditor* e = newEditor();
        QVERIFY(e);
        e->subject->setText("去看极光");
        QVERIFY(!e->dreamBoard->isVisible());
        e->addPicture(file);
        QVERIFY(e->dreamBoard->isVisible());
        // Removed before the first save, so neither the picture nor its type may reach the row.
        QVERIFY(TestWidgets::clickButton(e, "removePicture"));
        QVERIFY(!e->dreamBoard->isVisible());
        QVERIFY(press(e, "保存"));
        const qint64 id = e->currentGoalId;
        QVERIFY(goalValue(id, "tagimg").isNull());
        QVERIFY(goalValue(id, "imgtype").toString().isEmpty());
        e->addPicture(file);
        // Ticks the box, which the save stores as imgchk = 1.
        e->dreamBoard->click();
        QVERIFY(press(e, "保存"));
        QCOMPARE(goalValue(id, "imgtype").toString(), QString("png"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The stored bytes equal the file's, so the picture is kept as it is and not encoded
        // again.
        QCOMPARE(goalValue(id, "tagimg").toByteArray(), f.readAll());
        QCOMPARE(goalValue(id, "imgchk").toInt(), 1);
        // Loaded again, the picture and its box show.
        e->loadGoal(id);
        QVERIFY(e->dreamBoard->isVisibleTo(e) && e->dreamBoard->isChecked());
    }

    void accountBookTotals()
    {
        addGoal(1, 0, "存钱", 0, 0);
        // Income for goal 1 is 10.5 + 2 = 12.50 and expense 3.25, which leaves 12.50 - 3.25 =
        // 9.25.
        exec("insert into moneylist (tagid,xmname,szrq,srje,zcje) values (1,'工资','2024-05-01',10.5,0)");
        exec("insert into moneylist (tagid,xmname,szrq,srje,zcje) values (1,'奖金','2024-05-02',2,0)");
        exec("insert into moneylist (tagid,xmname,szrq,srje,zcje) values (1,'午饭','2024-05-03',0,3.25)");
        // Belongs to another goal. Counted by mistake, it would raise the expense to 102.25 and
        // the list to 4 rows.
        exec("insert into moneylist (tagid,xmname,szrq,srje,zcje) values (2,'别的目标','2024-05-03',0,99)");
        GoalEditor* e = openEditor(1);
        QVERIFY(e);
        QCOMPARE(e->incomeLabel->text(), QString("收入：12.50￥"));
        QCOMPARE(e->expenseLabel->text(), QString("支出：3.25￥"));
        QCOMPARE(e->balanceLabel->text(), QString("结余：9.25￥"));
        QCOMPARE(e->moneyModel->rowCount(), 3);
        // Column 3 shows income and column 4 expense; an amount of 0 is left blank instead of
        // reading 0.00￥.
        QCOMPARE(e->moneyModel->item(0, 3)->text(), QString("10.50￥"));
        QVERIFY(e->moneyModel->item(0, 4)->text().isEmpty());
    }
};

QM_TEST_MAIN(TestGoalEditor)
#include "tst_goaleditor.moc"
