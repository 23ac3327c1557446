// The processing wizard opened from the in-basket page of the running main
// window: its pages, its confirmations, the outcomes (delete, task, schedule
// item, done at once) and the flow chart's places to click; the editors it
// opens stay usable and their save closes it.
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "GtdPageProgram.h"
#include "GtdRows.h"

#include "core/AttachmentList.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "gtd/Gtd.h"
#include "gtd/InBasketListModel.h"
#include "gtd/InBasketPage.h"
#include "gtd/ProcessingWizard.h"
#include "platform/AppDir.h"
#include "platform/DbTime.h"
#include "schedule/ScheduleItemEditor.h"
#include "core/ModuleRegistry.h"
#include "core/ProgramSettings.h"
#include "shell/MainWindow.h"
#include "tasks/TaskEditor.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>

using namespace GtdRows;

namespace {
// Every time in these tests hangs on this moment: startProgram gets it, the item is dated 08:00 of
// the same day, and the done-at-once test expects it as both start and end.
const QDateTime kNow(QDate(2024, 5, 22), QTime(10, 30));
} // namespace

// Each test runs in a program of its own, built by init and taken down by cleanup. Most start with
// openWizard, then walk the pages by button text or click the chart by position. boxes_ answers
// the message boxes from a queue and keeps their texts. Where a test expects the wizard to go away
// it holds a QPointer, which turns null once flushDeletes has carried out the deferred deletion.
class TestProcessingWizard : public QObject, public GtdPageProgram {
    Q_OBJECT

    InBasketPage* page() const { return qobject_cast<InBasketPage*>(main_->view(ViewKind::InBasket)); }

    // Item 1 ("整理书架", labels 甲 乙, one attachment) and the wizard opened on
    // it from the page's processing bar.
    ProcessingWizard* openWizard()
    {
        // The item, its labels and its attachment are written before the in-basket page is opened,
        // so the page lists them without a refresh.
        addItem(1, "整理书架", "2", QDateTime(kNow.date(), QTime(8, 0)));
        exec("insert into notelinkplace (noteid,placename) values (1,'甲'),(1,'乙')");
        addDoc(3, 1, "a.txt", 2);
        main_->show();
        main_->findNavButton("toolbar02")->click();
        // page() is null when the view is not an InBasketPage. The null result then fails the
        // caller's check instead of crashing here.
        InBasketPage* p = page();
        if (!p) return nullptr;
        QTreeView* v = p->vtNote;
        const QModelIndex item = p->findItemNode(1);
        // Item views take mouse events on their viewport, and visualRect gives viewport
        // coordinates, so both belong together. The click makes the row the focused one, which the
        // processing bar works on.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(item).center());
        // The click on the row has to bring the action up; a missing one comes back as null and
        // fails the calling test.
        if (!p->wizardAction->isVisible()) return nullptr;
        p->wizardAction->trigger();
        return ProcessingWizard::shared();
    }

    // Clicks the visible button with exactly this text on the current page and returns false when
    // there is none, so a hidden button counts as absent.
    bool clickPageButton(ProcessingWizard* w, const QString& text)
    {
        // The search stays inside the current page because texts repeat: 否 stands on page 1 and
        // again on page 2.
        for (QPushButton* b : w->pages->currentWidget()->findChildren<QPushButton*>())
            if (b->text() == text && b->isVisible()) {
                // The click may switch the page or close the wizard, so the loop ends with it and
                // touches no further button.
                b->click();
                return true;
            }
        return false;
    }

    void clickChart(ProcessingWizard* w, const QRect& area)
    {
        // The point lies 3 pixels inside the area's top left corner: QRect(390, 80, 88, 33) is
        // clicked at (393, 83).
        QTest::mouseClick(w->chart, Qt::LeftButton, {}, area.topLeft() + QPoint(3, 3));
    }

private Q_SLOTS:
    void init()
    {
        startProgram(kNow, "wizard", QSize(1000, 700));
        // The longest text a test expects as a subject, 整理书架（向导里改过）, has 11 characters and stays
        // under this value.
        Settings().subjectLength = 20;
    }
    // Runs after a failed test too, when windows may still be open. Editors go first, then the
    // wizard, and the program stops last, so none of these windows outlives it.
    void cleanup()
    {
        dropTaskEditor();
        // With false the call only looks for an open editor, so cleaning up does not create one.
        if (ScheduleItemEditor* e = ScheduleItemEditor::sharedEditor(false)) {
            e->discardWork();
            delete e;
        }
        if (ProcessingWizard* w = ProcessingWizard::shared()) delete w;
        stopProgram();
    }

    void opensOnTheFocusedItemBesideThePage()
    {
        ProcessingWizard* w = openWizard();
        QVERIFY(w && w->isVisible());
        QVERIFY(w->isWindow());
        // Without a parent and without modality the wizard stands beside the main window and
        // leaves it usable.
        QVERIFY(!w->parentWidget());
        QCOMPARE(w->windowTitle(), QString("GTD加工处理导航"));
        QCOMPARE(w->size(), QSize(814, 612));
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(w->itemKey, QString("1"));
        QCOMPARE(w->memoText->toPlainText(), QString("整理书架"));
        // Each label is followed by one space, which is why the text of two labels ends in a
        // space.
        QCOMPARE(w->labelEdit->text(), QString("甲 乙 "));
        QCOMPARE(w->currentPage(), 1);
        QCOMPARE(w->pages->currentWidget()->objectName(), QString("page1"));
        QVERIFY(QFileInfo::exists(AppDir() + "res/image/gtd.ico"));
        QVERIFY(!w->windowIcon().isNull());
        // One wizard: opening again reuses it on page1.
        clickPageButton(w, "否");
        // The 否 before this moved the wizard to page 3, so finding page 1 afterwards shows that
        // opening again also goes back to the first question.
        page()->wizardAction->trigger();
        QCOMPARE(ProcessingWizard::shared(), w);
        QCOMPARE(w->currentPage(), 1);
        // A double click on the row opens it too; on a header it is refused.
        w->close();
        // Closing only schedules the deletion; shared() is checked after the pending deletions
        // have run.
        flushDeletes();
        QVERIFY(!ProcessingWizard::shared());
        QTreeView* v = page()->vtNote;
        // A double click as the window system delivers it: a click, then the second press.
        auto doubleClick = [v](const QModelIndex& i) {
            // The position is worked out at each call, since rows may have moved since the last
            // one.
            const QPoint at = v->visualRect(i).center();
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at);
        };
        doubleClick(page()->findItemNode(1));
        QPointer<ProcessingWizard> again = ProcessingWizard::shared();
        QVERIFY(again && again->isVisible());
        QCOMPARE(again->itemKey, QString("1"));
        QCOMPARE(again->memoText->toPlainText(), QString("整理书架"));
        again->close();
        flushDeletes();
        QVERIFY(!ProcessingWizard::shared());
        // The parent of an item's node is the header it is grouped under, a row that holds no item
        // of its own.
        const QModelIndex header = page()->findItemNode(1).parent();
        doubleClick(header);
        // The list holds one text for the whole test, so opening the wizard in the earlier steps
        // raised no box.
        QCOMPARE(boxes_->texts(), QStringList{"请选择您要加工处理的信息！"});
        QVERIFY(!ProcessingWizard::shared());
    }

    // Page 3 shows only buttons that act: 存为备忘 and 存为资料 show since
    // the memo editor and the article editor receive items.
    void everyShownButtonOfPage3Acts()
    {
        // Lists the visible buttons of the current page in child order; the comparisons below
        // depend on that order as well as on the texts.
        auto shownButtons = [](ProcessingWizard* w) {
            QStringList out;
            for (QPushButton* b : w->pages->currentWidget()->findChildren<QPushButton*>())
                if (b->isVisible()) out << b->text();
            return out;
        };
        QPointer<ProcessingWizard> w = openWizard();
        QVERIFY(w);
        QVERIFY(clickPageButton(w, "否"));
        QCOMPARE(shownButtons(w), QStringList({"上一步", "删除", "存为备忘", "存为资料"}));
        // Without a receiver a button is not offered.
        Gtd::SetReceiver(Gtd::Outcome::Memo, {});
        // Page 3 is left and entered again after each change of receivers, so the check sees what
        // the page offers on entry.
        QVERIFY(clickPageButton(w, "上一步"));
        QVERIFY(clickPageButton(w, "否"));
        QCOMPARE(shownButtons(w), QStringList({"上一步", "删除", "存为资料"}));
        QVERIFY(clickPageButton(w, "上一步"));
        QCOMPARE(w->currentPage(), 1);

        // The editors' receivers come: the two buttons show and hand over.
        QList<QPair<int, QString>> received;
        // The loop variable is captured by value, so each receiver reports its own outcome, while
        // the list is shared by reference.
        for (Gtd::Outcome o : {Gtd::Outcome::Memo, Gtd::Outcome::Reference})
            Gtd::SetReceiver(o, [&received, o](const Gtd::HandOffItem& item) {
                received.append({int(o), item.text});
            });
        // The receivers are set through static calls and refer to the local list. The guard takes
        // them away even when a check below returns early, so none is left pointing at a list that
        // is gone.
        auto dropReceivers = qScopeGuard([] {
            Gtd::SetReceiver(Gtd::Outcome::Memo, {});
            Gtd::SetReceiver(Gtd::Outcome::Reference, {});
        });
        QVERIFY(clickPageButton(w, "否"));
        QCOMPARE(shownButtons(w), QStringList({"上一步", "删除", "存为备忘", "存为资料"}));
        QVERIFY(clickPageButton(w, "存为备忘"));
        QVERIFY(clickPageButton(w, "存为资料"));
        // Both buttons work one after the other on the same page, so handing an item over leaves
        // the wizard open.
        QCOMPARE(received, (QList<QPair<int, QString>>{{int(Gtd::Outcome::Memo), "整理书架"},
                                                        {int(Gtd::Outcome::Reference), "整理书架"}}));
        // Gone again: hidden again.
        Gtd::SetReceiver(Gtd::Outcome::Memo, {});
        Gtd::SetReceiver(Gtd::Outcome::Reference, {});
        QVERIFY(clickPageButton(w, "上一步"));
        QVERIFY(clickPageButton(w, "否"));
        QCOMPARE(shownButtons(w), QStringList({"上一步", "删除"}));
        QVERIFY(boxes_->texts().isEmpty());
    }

    void pageButtonsWalkTheQuestions_data()
    {
        // The clicks are made in order from page 1. For "one step", 是 leads to page 2 and 否 from
        // there to page 4.
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<int>("page");
        QTest::newRow("no action") << QStringList{"否"} << 3;
        QTest::newRow("action") << QStringList{"是"} << 2;
        QTest::newRow("one step") << QStringList{"是", "否"} << 4;
        QTest::newRow("back from 3") << QStringList{"否", "上一步"} << 1;
        QTest::newRow("back from 4") << QStringList{"是", "否", "上一步"} << 2;
        QTest::newRow("back from 2") << QStringList{"是", "上一步"} << 1;
    }
    void pageButtonsWalkTheQuestions()
    {
        QFETCH(QStringList, clicks);
        QFETCH(int, page);
        ProcessingWizard* w = openWizard();
        QVERIFY(w);
        // The button's text is the failure message, so a broken step in a longer walk can be told
        // from the others.
        for (const QString& c : clicks) QVERIFY2(clickPageButton(w, c), qPrintable(c));
        QCOMPARE(w->currentPage(), page);
        QVERIFY(boxes_->texts().isEmpty());
    }

    void deleteAsksAndEscKeeps()
    {
        QPointer<ProcessingWizard> w = openWizard();
        QVERIFY(w);
        QVERIFY(clickPageButton(w, "否"));
        // The answer is queued before the click because the box opens and is answered while the
        // click is still being handled.
        boxes_->queue(QMessageBox::No);
        QVERIFY(clickPageButton(w, "删除"));
        QCOMPARE(boxes_->texts(), QStringList{"确定删除选择的信息吗？"});
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->currentPage(), 3);
        QCOMPARE(count("select count(*) from usernote"), 1);

        // Esc closes and keeps the item.
        QTest::keyClick(w, Qt::Key_Escape);
        flushDeletes();
        QVERIFY(!w);
        QCOMPARE(count("select count(*) from usernote"), 1);
        QVERIFY(page()->findItemNode(1).isValid());

        // Yes deletes the item, its labels and attachments, and closes.
        w = openWizard();
        QVERIFY(w);
        boxes_->clear();
        // Nothing is queued here, yet the checks below expect the deletion: with an empty queue
        // this question is answered with Yes. The chart's delete area asks just as the button
        // does.
        clickChart(w, QRect(390, 80, 88, 33));
        QCOMPARE(boxes_->texts(), QStringList{"确定删除选择的信息吗？"});
        flushDeletes();
        QVERIFY(!w);
        QCOMPARE(count("select count(*) from usernote"), 0);
        QCOMPARE(count("select count(*) from notelinkplace"), 0);
        QCOMPARE(count("select count(*) from doc where dbtype=3"), 0);
        QVERIFY(!page()->findItemNode(1).isValid());
    }

    void deleteWithoutAnItemIsRefused()
    {
        // A key of 0 leaves itemKey empty, which is how the wizard knows that it has no item to
        // delete.
        ProcessingWizard* w = ProcessingWizard::openOn(0, "无主的", "");
        QVERIFY(w->itemKey.isEmpty());
        w->deleteItem();
        QCOMPARE(boxes_->texts(), QStringList{"选择信息无效，无法删除！"});
        QCOMPARE(boxes_->requests().first().icon, QMessageBox::Question);
        // The refusal leaves the wizard open, while a carried out deletion closes it.
        QVERIFY(w->isVisible());
    }

    void confirmationsLeadToTheirEditor_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("schedule");
        QTest::newRow("several steps") << QStringList{"是", "是"} << "新建任务，请及时添加各步骤子任务！" << false;
        QTest::newRow("delegate") << QStringList{"是", "否", "否(委派)"} << "新建委派任务，请添加委派人！" << false;
        QTest::newRow("to do") << QStringList{"是", "否", "否(待办)"} << "新建待办事项，请尽快处理！" << false;
        QTest::newRow("schedule") << QStringList{"是", "否", "是(日程)"} << "新建日程，请明确开始、结束时间！" << true;
    }
    void confirmationsLeadToTheirEditor()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, question);
        QFETCH(bool, schedule);
        QPointer<ProcessingWizard> w = openWizard();
        QVERIFY(w);
        // No: nothing opens.
        boxes_->queue(QMessageBox::No);
        // Only the last click of each row raises a box, so the single queued No is used there.
        for (const QString& c : clicks) QVERIFY(clickPageButton(w, c));
        QCOMPARE(boxes_->texts(), QStringList{question});
        QVERIFY(!TaskEditor::sharedEditor(false) && !ScheduleItemEditor::sharedEditor(false));
        // Yes: the editor opens filled from the wizard's boxes.
        w->memoText->setPlainText("整理书架（向导里改过）");
        boxes_->clear();
        boxes_->queue(QMessageBox::Yes);
        // After No the wizard is still on the same page, so repeating the last click is enough to
        // get the question again.
        QVERIFY(clickPageButton(w, clicks.last()));
        QCOMPARE(boxes_->texts(), QStringList{question});
        // Opening the editor does not finish the item. The wizard and the in-basket row stay until
        // the editor saves, which the checks at the end rely on.
        QVERIFY(w && w->isVisible());
        if (schedule) {
            QPointer<ScheduleItemEditor> e = ScheduleItemEditor::sharedEditor(false);
            QVERIFY(e && e->isVisible());
            // The text comes from the wizard's box as edited, not from the stored item.
            QCOMPARE(e->taskremark->toPlainText(), QString("整理书架（向导里改过）"));
            QCOMPARE(e->fileListView->count(), 1);
            e->actSave->trigger();
            QCOMPARE(count("select count(*) from rcmytask where rctitle=?", {QString("整理书架（向导里改过）")}), 1);
        } else {
            QPointer<TaskEditor> e = TaskEditor::sharedEditor(false);
            QVERIFY(e && e->isVisible());
            QCOMPARE(e->subjectEdit->text(), QString("整理书架（向导里改过）"));
            QCOMPARE(e->placesnames->currentText(), QString("甲 乙 "));
            QCOMPARE(e->pages->currentIndex(), 0);
            e->actSave->trigger();
            QCOMPARE(count("select count(*) from mytask where rctitle=?", {QString("整理书架（向导里改过）")}), 1);
        }
        flushDeletes();
        QVERIFY(!w);
        QCOMPARE(count("select count(*) from usernote"), 0);
        QVERIFY(!page()->findItemNode(1).isValid());
    }

    void editorStaysUsableWhileTheWizardIsOpen()
    {
        QPointer<ProcessingWizard> w = openWizard();
        QVERIFY(w);
        // A chart click starts the outcome without a question.
        clickChart(w, QRect(47, 242, 89, 34));
        // The same kind of outcome asks first when it is reached through the page buttons; the
        // chart goes straight to the editor.
        QVERIFY(boxes_->texts().isEmpty());
        QPointer<TaskEditor> e = TaskEditor::sharedEditor(false);
        QVERIFY(e && e->isVisible());
        QVERIFY(w && w->isVisible());
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(e->isEnabled() && e->subjectEdit->isEnabled());
        e->activateWindow();
        e->subjectEdit->setFocus();
        // The typed letter lands behind the subject, so the result also shows that the editor
        // really takes input while the wizard is open.
        QTest::keyClicks(e->subjectEdit, "x");
        QCOMPARE(e->subjectEdit->text(), QString("整理书架x"));
        // Closing the editor unsaved leaves item and wizard.
        boxes_->queue(QMessageBox::No);
        e->close();
        QCOMPARE(boxes_->texts(), QStringList{"信息已经修改是否保存？"});
        flushDeletes();
        QVERIFY(w && w->isVisible());
        QCOMPARE(count("select count(*) from usernote"), 1);
    }

    void doItNowRecordsAFinishedScheduleItem()
    {
        QPointer<ProcessingWizard> w = openWizard();
        QVERIFY(w);
        QVERIFY(clickPageButton(w, "是"));
        QVERIFY(clickPageButton(w, "否"));
        QVERIFY(clickPageButton(w, "记录到日程"));
        QVERIFY(boxes_->texts().isEmpty());
        // The clock stands still, so start and end are the same value, compared in the form in
        // which the database stores it.
        const QString now = DbTime::toDb(kNow).toString();
        QCOMPARE(count("select count(*) from rcmytask"), 1);
        QCOMPARE(count("select count(*) from rcmytask where rctitle='整理书架' and progress=100 and startdtime=? and enddtime=?",
                       {now, now}),
                 1);
        QCOMPARE(count("select count(*) from rctable"), 1);
        // The item is written as a series row and one occurrence, both finished. The inner select
        // may stand without a condition because exactly one series row was counted above.
        QCOMPARE(count("select count(*) from rctable where rwjindw=100 and startdate=? and enddate=? and "
                       "groupid=(select id from rcmytask)",
                       {now, now}),
                 1);
        // The attachment is now found under the schedule item, with dbtype 2 instead of the
        // in-basket's 3.
        QCOMPARE(count("select count(*) from doc where dbtype=2 and dbid=(select id from rcmytask)"), 1);
        QCOMPARE(count("select count(*) from usernote"), 0);
        flushDeletes();
        QVERIFY(!w);
        QVERIFY(!page()->findItemNode(1).isValid());
    }

    void closesWithTheAccount()
    {
        QPointer<ProcessingWizard> w = openWizard();
        QVERIFY(w);
        // Releasing the views takes the wizard along although it has no parent widget, and the
        // item is kept as it is with Esc.
        main_->releaseModuleViews();
        flushDeletes();
        QVERIFY(!w);
        QCOMPARE(count("select count(*) from usernote"), 1);
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output has to be included after
// it.
QM_TEST_MAIN(TestProcessingWizard)
#include "tst_processingwizard.moc"
