// The collector's 加工处理 commands: handing the item to the task editor
// (subject, text, labels, attachments; the item goes only with the saved
// task, once) and 搞定！记录到日程; receivers not built are not offered.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "GtdRows.h"

#include "core/AccountState.h"
#include "core/AttachmentList.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "gtd/Gtd.h"
#include "gtd/CollectorWindow.h"
#include "core/ProgramSettings.h"
#include "schedule/ScheduleItemEditor.h"
#include "tasks/TaskEditor.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>

using namespace GtdRows;

namespace {
const QDateTime kNow(QDate(2024, 5, 20), QTime(9, 0));

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// QFile does not create missing folders, so the parent path is made first; "sub/copy.txt" depends
// on it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}
} // namespace

// Every test starts from one shown, empty collector in a fresh account. Rows in doc carry their
// owner in dbtype: 3 is a collector item in usernote, 1 a task in mytask, 2 a schedule item in
// rcmytask. A hand-over is therefore checked by counting rows that change from 3 to 1 or 2.
class TestCollectorHandOff : public QObject {
    Q_OBJECT

    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<TestAccount> account_;
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    // A QPointer, so that cleanup can delete the window safely even if a test has already
    // destroyed it.
    QPointer<CollectorWindow> w_;

    // A stored item with two label links and an attachment of each kind.
    qint64 prepareItem(const QString& text)
    {
        w_->notetext->setPlainText(text);
        w_->newplaces->setEditText("甲 乙");
        // The item needs a key before attachments can refer to it, so the save comes first. A
        // failed save returns 0.
        if (!w_->save()) return 0;
        const qint64 key = w_->itemKey().toLongLong();
        writeFile(Account().attachDir + "old.txt", "OLD");
        writeFile(Account().attachDir + "sub/copy.txt", "COPY");
        // The row names a path in another folder, while the file written above lies in the
        // account's attachment folder under the same base name.
        addDoc(3, key, "D:\\older\\old.txt", 0);
        // Two rows share one name but hold different bytes. A hand-over that matched attachments
        // by name would lose or repeat one of them.
        addDoc(3, key, "report.txt", 1, "FIRST");
        addDoc(3, key, "report.txt", 1, "SECOND");
        addDoc(3, key, "sub/copy.txt", 3);
        return key;
    }

private Q_SLOTS:
    void initTestCase() { InstallModules(); }
    void init()
    {
        TestHome::reset();
        clock_ = std::make_unique<FixedClock>(kNow);
        services_ = std::make_unique<SharedServices>();
        account_ = std::make_unique<TestAccount>("handoff");
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        // Fixes the length at which a long text is cut for the subject; the 20-character
        // expectation below depends on it.
        Settings().subjectLength = 20;
        w_ = new CollectorWindow;
        w_->show();
    }
    void cleanup()
    {
        // The editors are shared between tests. Unsaved work is discarded first so that it is not
        // carried into the deletion, and deleting the editor means the next test begins without
        // one.
        if (TaskEditor* e = TaskEditor::sharedEditor(false)) {
            e->discardWork();
            delete e;
        }
        if (ScheduleItemEditor* e = ScheduleItemEditor::sharedEditor(false)) {
            e->discardWork();
            delete e;
        }
        // The collector goes before the account and the services it works with, which are then
        // released in the reverse of their creation order, the clock last.
        delete w_.data();
        flushDeletes();
        boxes_.reset();
        account_.reset();
        services_.reset();
        clock_.reset();
    }

    void onlyBuiltReceiversAreOffered()
    {
        // The entries are compared after the menu has been opened, since popup emits aboutToShow,
        // where a menu can adjust its actions. Unlike exec, popup returns at once, so the test can
        // hide it and go on.
        w_->processingMenu->popup(QPoint(0, 0));
        w_->processingMenu->hide();
        QVERIFY(w_->doneNowAction->isVisible());
        QVERIFY(w_->toTaskAction->isVisible());
        // Compared with CanHandOff instead of a fixed value, so the test holds whichever receivers
        // are built in.
        QCOMPARE(w_->toScheduleAction->isVisible(), Gtd::CanHandOff(Gtd::Outcome::Schedule));
        QCOMPARE(w_->toMemoAction->isVisible(), Gtd::CanHandOff(Gtd::Outcome::Memo));
        QCOMPARE(w_->toReferenceAction->isVisible(), Gtd::CanHandOff(Gtd::Outcome::Reference));
    }

    void taskEditorClosedUntouchedKeepsTheItem()
    {
        const QString text = QString(100, QChar(0x6C49));
        const qint64 key = prepareItem(text);
        w_->toTaskAction->trigger();
        QPointer<TaskEditor> e = TaskEditor::sharedEditor(false);
        QVERIFY(e && e->isVisible());
        // The 100 characters are cut to the 20 of subjectLength for the subject, while the remark
        // keeps the whole text.
        QCOMPARE(e->subjectEdit->text(), QString(20, QChar(0x6C49)));
        QCOMPARE(e->taskremark->toPlainText(), text);
        QCOMPARE(e->placesnames->currentText(), QString("甲 乙"));
        QCOMPARE(e->fileListView->count(), 4);
        e->actClose->trigger();
        flushDeletes();
        // Content filled in by the hand-over does not count as a change by the user, so closing
        // asks nothing and the item stays in the collector with its four attachments.
        QVERIFY(boxes_->texts().isEmpty());
        QCOMPARE(count("select count(*) from usernote where keyid=?", {key}), 1);
        QCOMPARE(count("select count(*) from doc where dbtype=3 and dbid=?", {key}), 4);
        QCOMPARE(w_->notetext->toPlainText(), text);
    }

    void savedTaskTakesTheItemOnce()
    {
        const qint64 key = prepareItem("给房东打电话\n问暖气");
        w_->toTaskAction->trigger();
        QPointer<TaskEditor> e = TaskEditor::sharedEditor(false);
        QVERIFY(e);
        e->actSave->trigger();
        // The text has 10 characters including the line break, below the limit of 20, so the whole
        // of it becomes the title, break included.
        const qint64 task = value("select id from mytask where rctitle='给房东打电话\n问暖气'").toLongLong();
        QVERIFY(task > 0);
        QCOMPARE(count("select count(*) from usernote where keyid=?", {key}), 0);
        QCOMPARE(count("select count(*) from notelinkplace where noteid=?", {key}), 0);
        QCOMPARE(count("select count(*) from doc where dbtype=3"), 0);
        QCOMPARE(count("select count(*) from doc where dbtype=1 and dbid=?", {task}), 4);
        // The two stored files are told apart by their bytes: in id order the first must be
        // "FIRST", and the next check finds "SECOND" exactly once.
        QCOMPARE(value("select fileblob from doc where dbtype=1 and dbid=? and filesize='1' order by id", {task})
                     .toByteArray(),
                 QByteArray("FIRST"));
        QCOMPARE(count("select count(*) from doc where dbtype=1 and fileblob=?", {QByteArray("SECOND")}), 1);
        // The collector is empty for the next capture.
        QVERIFY(w_->notetext->toPlainText().isEmpty());
        QVERIFY(w_->newplaces->currentText().isEmpty());
        QCOMPARE(w_->fileListView->count(), 0);

        // A new capture takes the freed key; the editor's second save leaves it alone.
        w_->notetext->setPlainText("下一条");
        QVERIFY(w_->save());
        // Deleting the item freed its key and the next capture receives the same number. An editor
        // that still remembered the old key would delete this new item on its second save.
        QCOMPARE(w_->itemKey().toLongLong(), key);
        e->subjectEdit->setText("给房东打电话（改）");
        e->actSave->trigger();
        QCOMPARE(count("select count(*) from usernote where keyid=?", {key}), 1);
        QCOMPARE(w_->notetext->toPlainText(), QString("下一条"));
    }

    void scheduleEditorClosedUntouchedKeepsTheItem()
    {
        const qint64 key = prepareItem("开会讨论预算\n带上报表");
        QVERIFY(Gtd::CanHandOff(Gtd::Outcome::Schedule));
        w_->toScheduleAction->trigger();
        QPointer<ScheduleItemEditor> e = ScheduleItemEditor::sharedEditor(false);
        QVERIFY(e && e->isVisible());
        QCOMPARE(e->subjectEdit->text(), QString("开会讨论预算\n带上报表"));
        QCOMPARE(e->taskremark->toPlainText(), QString("开会讨论预算\n带上报表"));
        QCOMPARE(e->placesnames->currentText(), QString("甲 乙"));
        QCOMPARE(e->fileListView->count(), 4);
        e->actClose->trigger();
        flushDeletes();
        QVERIFY(boxes_->texts().isEmpty());
        QCOMPARE(count("select count(*) from usernote where keyid=?", {key}), 1);
        // Closing without saving must leave no schedule row behind either.
        QCOMPARE(count("select count(*) from rcmytask"), 0);
    }

    void savedScheduleItemTakesTheItemAndKeepsTheEditorsOwn()
    {
        // The shared editor holds an unsaved item of its own.
        ScheduleItemEditor* e = ScheduleItemEditor::sharedEditor(true);
        // Opens the editor on a new item, and the typing below makes it modified, so the hand-over
        // meets work that would be lost if it were overwritten.
        e->openScheduleItem("-1", "-1");
        e->show();
        QTest::keyClicks(e->subjectEdit, "own meeting");
        QVERIFY(e->isModified());
        const qint64 key = prepareItem("开会讨论预算");
        // The answer is queued first because the question appears during the trigger. Yes saves
        // the editor's own item before the collector's takes its place.
        boxes_->queue(QMessageBox::Yes);
        w_->toScheduleAction->trigger();
        QCOMPARE(boxes_->count(), 1);
        QCOMPARE(count("select count(*) from rcmytask where rctitle='own meeting'"), 1);
        QCOMPARE(e->subjectEdit->text(), QString("开会讨论预算"));
        e->actSave->trigger();
        const qint64 series = value("select id from rcmytask where rctitle='开会讨论预算'").toLongLong();
        QVERIFY(series > 0);
        QCOMPARE(count("select count(*) from usernote where keyid=?", {key}), 0);
        QCOMPARE(count("select count(*) from doc where dbtype=3"), 0);
        QCOMPARE(count("select count(*) from doc where dbtype=2 and dbid=?", {series}), 4);
        QVERIFY(w_->notetext->toPlainText().isEmpty());

        // A new capture takes the freed key; the editor's second save leaves it alone.
        w_->notetext->setPlainText("下一条");
        QVERIFY(w_->save());
        QCOMPARE(w_->itemKey().toLongLong(), key);
        e->subjectEdit->setText("开会讨论预算（改）");
        e->actSave->trigger();
        QCOMPARE(count("select count(*) from usernote where keyid=?", {key}), 1);
        QCOMPARE(w_->notetext->toPlainText(), QString("下一条"));
        // The second save updates the same row: the id found after the first save now carries the
        // changed title.
        QCOMPARE(count("select count(*) from rcmytask where id=? and rctitle='开会讨论预算（改）'", {series}), 1);
    }

    void blankTextHandsNothingOver()
    {
        // Text made of spaces and a line break counts as empty.
        w_->notetext->setPlainText(" \n ");
        w_->toTaskAction->trigger();
        QCOMPARE(boxes_->last(), QString("请输入内容！"));
        // No editor may have been created at all. This holds only because cleanup deletes the
        // shared editor after each test.
        QVERIFY(!TaskEditor::sharedEditor(false));
        w_->doneNowAction->trigger();
        QCOMPARE(count("select count(*) from rcmytask"), 0);
    }

    void doneAtOnceRecordsTheScheduleItemAndEmptiesTheWindow()
    {
        w_->notetext->setPlainText("交房租");
        w_->newplaces->setEditText("家庭");
        QVERIFY(w_->save());
        const qint64 key = w_->itemKey().toLongLong();
        addDoc(3, key, "a.txt", 1, "A");
        addDoc(3, key, "b.txt", 1, "B");
        w_->doneNowAction->trigger();
        QCOMPARE(count("select count(*) from rcmytask"), 1);
        QCOMPARE(count("select count(*) from rctable where rwjindw=100"), 1);
        // Both attachments now belong to the schedule item, and the count of 0 for dbtype 3 shows
        // they were moved and not duplicated.
        QCOMPARE(count("select count(*) from doc where dbtype=2"), 2);
        QCOMPARE(count("select count(*) from doc where dbtype=3"), 0);
        QCOMPARE(count("select count(*) from usernote"), 0);
        QCOMPARE(count("select count(*) from rctasklinkplace"), 1);
        QVERIFY(w_->notetext->toPlainText().isEmpty());
        // Success is silent; the emptied window is the sign that the item was recorded.
        QVERIFY(boxes_->texts().isEmpty());
    }

    void doneAtOnceThatFailsKeepsTheItemAndSaysSo()
    {
        w_->notetext->setPlainText("交房租");
        QVERIFY(w_->save());
        // Removes one of the two tables a schedule item is written to, so recording fails while
        // rcmytask is still usable.
        QVERIFY(exec("drop table rctable"));
        w_->doneNowAction->trigger();
        QCOMPARE(boxes_->last(), QString("记录到日程失败，信息仍保留在收集器中。"));
        QCOMPARE(count("select count(*) from usernote"), 1);
        // Nothing half-written may remain: rcmytask has to be empty although that table could
        // still take a row.
        QCOMPARE(count("select count(*) from rcmytask"), 0);
        QCOMPARE(w_->notetext->toPlainText(), QString("交房租"));
    }
};

QM_TEST_MAIN(TestCollectorHandOff)
#include "tst_collectorhandoff.moc"
