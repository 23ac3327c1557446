// The schedule item editor driven through its window: what each opening
// shows, every field written back, the subject and close questions, the
// recurrence page, deletes, one occurrence saved as an item of its own, a
// failed save, the shortcuts, the modal run and the hand-over presets.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "ScheduleTestKit.h"

#include "core/SaveFailure.h"
#include "core/ValueListRead.h"
#include "core/AttachmentList.h"
#include "core/AttachmentModel.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "gtd/Gtd.h"
#include "gtd/GoalPickerDialog.h"
#include "platform/DbTime.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleItemStore.h"
#include "schedule/ScheduleRecurrence.h"
#include "schedule/ReminderActionDialog.h"
#include "schedule/ScheduleItemEditor.h"
#include "core/RepeatRulePage.h"
#include "tasks/Tasks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolBar>
#include <QTreeView>
#include <QWindow>

using namespace ScheduleTestKit;

namespace {

// The moment most tests pin through FixedClock, a Monday. Expected values come from it: updatetime
// and createdate read 2024-05-20 10:30:00, a new item opens on 20 May, and the weekly Monday rules
// below count the start day as one of their own dates. Moving it means working those values out
// again.
const QDateTime kNow(QDate(2024, 5, 20), QTime(10, 30));

// Finishes the deletion of windows closed with WA_DeleteOnClose. Close only posts a DeferredDelete
// event, and processEvents() run outside an event loop does not deliver those, so they are sent by
// name first. Until this has run, a QPointer to a closed editor may still be set.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Types text into a line edit (replacing it) or an editable combo box.
void type(QWidget* w, const QString& s)
{
    // The focus goes to the widget first, as it would for a user. An empty s is allowed: the box
    // is then just cleared, which recurrencePageInput uses to leave the day step blank.
    w->setFocus();
    // A widget that is neither a line edit nor a combo box, such as the notes field, is not
    // cleared, so there the text is added at the cursor.
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
    if (auto* c = qobject_cast<QComboBox*>(w)) c->clearEditText();
    // One key event per character takes the path of real typing. A line edit emits textEdited for
    // it, which setText() does not do, so code listening for user edits runs as well, once for
    // each character.
    for (QChar c : s) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A schedule item saved through the store: daily `count` times when count > 0.
ScheduleSaveResult addItem(const QString& subject, const QDateTime& start, int count = 0,
                           const std::function<void(ScheduleItemRecord&)>& more = {})
{
    // The defaults make an hour-long item whose reminder time equals its start. With the start on
    // 21 May 09:00 and count 3, the daily rule gives rows on 21, 22 and 23 May, and the result's
    // rowIds list them in that order; tests index into it to pick an occurrence.
    ScheduleItemRecord r;
    r.subject = subject;
    r.start = start;
    r.end = start.addSecs(3600);
    r.alarmAt = start;
    r.repeat = ScheduleRecurrence::newItemRule(kNow);
    r.repeat.rangeStart = start.date();
    if (count > 0) {
        r.repeat.on = true;
        r.repeat.kind = RepeatRule::Daily;
        r.repeat.count = count;
    }
    // The caller's changes come before the range is brought in line, so a start altered in `more`
    // is the one the recurrence range is worked out from.
    if (more) more(r);
    ScheduleRecurrence::syncRecurrenceRange(r.repeat, r.start.date());
    ScheduleSaveInput in;
    // seriesId keeps its default, so the store inserts a new series. followsChangesMadeElsewhere
    // sets it to save over an existing one.
    in.record = r;
    return ScheduleItemStore(Db()).save(in);
}

// Reads one column of a series row as text. The column name is joined into the statement because
// SQL cannot bind names, so it has to be a literal from the test. A null comes back as an empty
// string; where null itself matters, the tests ask scalar() and isNull().
QString text(qint64 id, const QString& column)
{
    return scalar("select " + column + " from rcmytask where id=?", {id}).toString();
}

// Puts a small file into the test's home folder and returns its path. The content is the word
// "plan" whatever the extension, so a .wav made here exists but cannot be played. The name is
// appended without a separator. The file is closed when f goes out of scope, before the caller
// uses the path.
QString tempFile(const QString& name)
{
    const QString path = TestHome::path() + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write("plan");
    return path;
}

} // namespace

// Each test drives a real editor window over a fresh account and then reads the tables back. A
// series is one rcmytask row and its occurrences are rctable rows whose groupid is the series id.
// Answers to message boxes are queued before the action that asks, and handlers for modal dialogs
// are set with whenShown before the call that opens them, since that call does not return until
// the dialog is done.
class TestScheduleEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAccount> account_;
    // Made before account_ and released after it in cleanup(). The explicit resets matter: left to
    // the members' own destruction, services_ would go first, being declared last.
    std::unique_ptr<SharedServices> services_;

    // Opens an editor in a window of its own. Both ids are passed as text, "-1" standing for none:
    // a series id with "-1" opens the series, "-1" with a row id opens that occurrence alone, and
    // both ids open the series with that occurrence picked. The pointer returned dangles once the
    // window is closed and flushDeletes() has run, so tests that close it watch a QPointer.
    ScheduleItemEditor* openEditor(const QString& series, const QString& occurrence)
    {
        auto* e = new ScheduleItemEditor;
        e->setAttribute(Qt::WA_DeleteOnClose, true);
        e->openScheduleItem(series, occurrence);
        e->show();
        // Just a warning, because QVERIFY returns without a value and cannot be used in a function
        // that returns a pointer. A window that never appears shows up in the checks that follow.
        if (!QTest::qWaitForWindowExposed(e)) qWarning("editor not exposed");
        return e;
    }
    // A new item: neither a series nor an occurrence to load.
    ScheduleItemEditor* openNew() { return openEditor("-1", "-1"); }

private Q_SLOTS:
    // Qt Test runs this before each test function and again for each data row, so rows, files and
    // ids do not carry over from one row to the next. The home folder is emptied before the
    // account is created in it.
    void init()
    {
        TestHome::reset();
        services_ = std::make_unique<SharedServices>();
        account_ = std::make_unique<TestAccount>("editor");
    }
    // Runs after a failed test too, when the test body returned early and left its window open.
    // Windows go first, while the account and services they work with still exist.
    void cleanup()
    {
        // The windows are gathered before any is deleted, since deleting changes the application's
        // window list. The QPointers cover a window that goes together with another one: its
        // pointer turns null, and deleting null does nothing.
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ScheduleItemEditor*>(w)) windows << w;
        for (const QPointer<QWidget>& w : windows) delete w.data();
        flushDeletes();
        // The pickers are global and outlive the test. labelsAndContacts installs a lambda that
        // refers to its own local variables, which no longer exist here, so a picker left in place
        // would read dead memory when the next test used it.
        Tasks::SetContactPicker({});
        Tasks::SetGoalPicker({});
        SetScheduleGoalPicker({});
        account_.reset();
        services_.reset();
    }

    // ---------------------------------------------------------------- openings

    void openings()
    {
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        // The spaces around the subject are there on purpose: a series shows its subject trimmed,
        // while an occurrence opened alone shows the row's text untouched, as checked further
        // down.
        const ScheduleSaveResult repeating = addItem("  重复的  ", QDateTime(QDate(2024, 5, 21), QTime(9, 0)), 3);
        const ScheduleSaveResult single = addItem("一次", QDateTime(QDate(2024, 5, 22), QTime(9, 0)));
        QVERIFY(repeating.ok && single.ok);

        // Built by hand because openNew() would already open an item. Delete and complete are off
        // until something has been opened; after that they are on even for a new item without an
        // id.
        auto* fresh = new ScheduleItemEditor;
        fresh->setAttribute(Qt::WA_DeleteOnClose, true);
        QVERIFY(!fresh->actDelete->isEnabled());
        QVERIFY(!fresh->actComplete->isEnabled());
        delete fresh;

        ScheduleItemEditor* e = openNew();
        // The second opening of the same new item in the same window must give the same empty form
        // as the first.
        e->openScheduleItem("-1", "-1");
        QVERIFY(e->subjectEdit->text().isEmpty());
        QVERIFY(e->curid().isEmpty());
        QVERIFY(e->actDelete->isEnabled());
        QVERIFY(e->actComplete->isEnabled());
        QCOMPARE(e->startdate->date(), kNow.date());
        // A new item takes the clock's day but not its time: it starts at midnight, not at 10:30.
        QCOMPARE(e->starttime->time(), QTime(0, 0));

        e->openScheduleItem(QString::number(repeating.id), "-1");
        QCOMPARE(e->curid(), QString::number(repeating.id));
        QCOMPARE(e->subjectEdit->text(), QString("重复的"));
        QVERIFY(e->isxhalarm->isChecked());
        // isVisibleTo asks whether the body would show if the page did. Plain isVisible would be
        // false while the recurrence tab is not the current one.
        QVERIFY(e->repeatPage->body->isVisibleTo(e->repeatPage));

        // A series without recurrence after a repeating one.
        e->openScheduleItem(QString::number(single.id), "-1");
        QVERIFY(!e->isxhalarm->isChecked());
        QVERIFY(!e->repeatPage->body->isVisibleTo(e->repeatPage));
        QCOMPARE(e->startdate->date(), QDate(2024, 5, 22));

        // An empty second argument only resets.
        e->openScheduleItem(QString::number(repeating.id), "");
        QVERIFY(e->subjectEdit->text().isEmpty());
        QVERIFY(e->curid().isEmpty());

        // One occurrence alone: no series, no recurrence, the row as it is.
        QVERIFY(run("update rctable set rctitle=' 第二次 ' where id=?", {repeating.rowIds[1]}));
        // rowIds[1] is the second of the three daily rows, 22 May. curid() stays empty because it
        // names a series, and singleOccurrence() tells this state apart from a new item, whose
        // curid() is empty too.
        e->openScheduleItem("-1", QString::number(repeating.rowIds[1]));
        QVERIFY(e->curid().isEmpty());
        QVERIFY(e->singleOccurrence());
        QCOMPARE(e->subjectEdit->text(), QString(" 第二次 "));
        QVERIFY(!e->isxhalarm->isChecked());
        QCOMPARE(e->startdate->date(), QDate(2024, 5, 22));
        // Filling the fields while loading must not count as an edit, or closing an untouched item
        // would ask whether to save it.
        QVERIFY(!e->isModified());
        QCOMPARE(boxes.count(), 0);
    }

    // Every field shown as stored and written back unchanged.
    void loadAndSaveKeepsEveryField()
    {
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        const QString sound = tempFile("ring.wav");
        // The rows are written with plain SQL and not through the store, so the values the editor
        // reads do not depend on the code that also writes them. The lead time is myfield2 times
        // myfield3 seconds: 2 and 3600 show as 2 小时. The label is held twice, in placenames and as
        // a link row.
        const qint64 id = insert(
            "insert into rcmytask (rctitle,tagid,tagpath,styletype,startdtime,enddtime,isqtsj,progress,tasklevel,"
            "remarck,isalarm,myfield1,myfield2,myfield3,myfield4,alarmdate,soundfile,text5,txsyfs,txxxfs,placenames,"
            "activelevel) values ('周报',7,'工作/汇报',3,'2024-05-21 09:15:00','2024-05-22 17:45:00',1,40,2,"
            "'先列提纲',1,1,2,3600,'办公室','2024-05-21 08:00:00',?,'总结一下',0,1,'工作',0)",
            {sound});
        QVERIFY(id > 0);
        QVERIFY(run("insert into rctasklinkplace (taskid,placename) values (?,'工作')", {id}));
        QVERIFY(run("insert into rctable (groupid,rctitle,startdate) values (?,'周报','2024-05-21 09:15:00')", {id}));

        ScheduleItemEditor* e = openEditor(QString::number(id), "-1");
        QCOMPARE(e->subjectEdit->text(), QString("周报"));
        QCOMPARE(e->goalPathEdit->text(), QString("工作/汇报"));
        QCOMPARE(e->goalId(), 7);
        // The list position of a type is not its id. The id sits in the item's data under
        // Qt::UserRole + 1, and that is the number stored in styletype.
        QCOMPARE(e->styletype->currentData(Qt::UserRole + 1).toInt(), 3);
        QCOMPARE(e->startdate->date(), QDate(2024, 5, 21));
        QCOMPARE(e->starttime->time(), QTime(9, 15));
        QCOMPARE(e->enddate->date(), QDate(2024, 5, 22));
        QCOMPARE(e->endtime->time(), QTime(17, 45));
        QVERIFY(e->allDayCheck->isChecked());
        QCOMPARE(e->progressEdit->value(), 40);
        // The list has a blank entry at the top, so a stored level shows one place further down:
        // level 2 is entry 3. importanceAndType covers entries 0, 1, 2 and 4, and this row covers
        // the one between.
        QCOMPARE(e->importanceBox->currentText(), QString("紧急不重要"));
        QCOMPARE(e->taskremark->toPlainText(), QString("先列提纲"));
        QVERIFY(e->isalarm->isChecked());
        QVERIFY(e->remindBeforeRadio->isChecked());
        QCOMPARE(e->leadAmountEdit->value(), 2);
        QCOMPARE(e->leadUnitBox->currentText(), QString("小时"));
        QCOMPARE(e->environmentBox->currentText(), QString("办公室"));
        // The box shows a label followed by a space, ready for the next one to be typed. The
        // stored text has no such space, and the comparison of placenames below checks that the
        // save does not add it.
        QCOMPARE(e->placesnames->currentText(), QString("工作 "));
        QCOMPARE(e->reminderActionPath(), sound);
        QCOMPARE(e->summaryEdit->toPlainText(), QString("总结一下"));
        QVERIFY(!e->isModified());

        // updatetime is left out because a save changes it. alarmdate is not compared either: the
        // row holds 08:00, while two hours before the 09:15 start would be 07:15.
        const QStringList columns{"rctitle", "tagid", "tagpath", "styletype", "startdtime", "enddtime", "isqtsj",
                                  "progress", "tasklevel", "remarck", "isalarm", "myfield1", "myfield2", "myfield3",
                                  "myfield4", "soundfile", "text5", "txsyfs", "txxxfs", "placenames", "activelevel"};
        QStringList before;
        for (const QString& c : columns) before << text(id, c);
        // Nothing was edited, yet 保存 still writes: updatetime below has taken the clock's moment.
        e->actSave->trigger();
        QStringList after;
        for (const QString& c : columns) after << text(id, c);
        QCOMPARE(after, before);
        QCOMPARE(text(id, "updatetime"), QString("2024-05-20 10:30:00"));
        // The occurrence row copies the series.
        QCOMPARE(count("select count(*) from rctable where groupid=?", {id}), 1);
        // The occurrence row holds the importance as its words, where the series holds the number
        // 2, so a list can show the row without looking the level up.
        QCOMPARE(scalar("select qvtext2 from rctable where groupid=?", {id}).toString(), QString("紧急不重要"));
        QCOMPARE(scalar("select qvtext4 from rctable where groupid=?", {id}).toString(), QString("先列提纲"));
        QCOMPARE(scalar("select myfield4 from rctable where groupid=?", {id}).toString(), QString("办公室"));
        QCOMPARE(scalar("select tagid from rctable where groupid=?", {id}).toInt(), 7);
        QCOMPARE(boxes.count(), 0);
    }

    // ---------------------------------------------------------------- fields

    void reminderFields()
    {
        FixedClock clock(kNow);
        // Three hours before the start, given as an amount of 3 and a unit of 3600 seconds.
        const ScheduleSaveResult item = addItem("提醒", QDateTime(QDate(2024, 5, 21), QTime(9, 0)), 0,
                                                [](ScheduleItemRecord& r) {
                                                    r.alarmOn = true;
                                                    r.remindBefore = true;
                                                    r.leadAmount = 3;
                                                    r.leadUnit = 3600;
                                                });
        QVERIFY(item.ok);
        ScheduleItemEditor* e = openEditor(QString::number(item.id), "-1");
        QVERIFY(e->isalarm->isChecked());
        // Unticked: no reminder date; the amount and unit stay as stored.
        e->isalarm->click();
        QVERIFY(!e->leadAmountEdit->isEnabled());
        e->actSave->trigger();
        // Asked as a null and not through text(), which would give the same empty string for null
        // and for empty text.
        QVERIFY(scalar("select alarmdate from rcmytask where id=?", {item.id}).isNull());
        QCOMPARE(text(item.id, "myfield2"), QString("3"));
        QCOMPARE(text(item.id, "myfield3"), QString("3600"));
        // 开始前 without a unit.
        e->isalarm->click();
        e->remindBeforeRadio->click();
        // Index -1 leaves the box with no current entry and so no unit to read. The save has to
        // cope with that: it stores unit 0 and still keeps the amount of 25.
        e->leadUnitBox->setCurrentIndex(-1);
        e->leadAmountEdit->setValue(25);
        e->actSave->trigger();
        QCOMPARE(text(item.id, "myfield2"), QString("25"));
        QCOMPARE(text(item.id, "myfield3"), QString("0"));
        // 时间点: the pickers' moment.
        e->remindAtRadio->click();
        e->remindDateEdit->setDate(QDate(2024, 5, 21));
        e->remindTimeEdit->setTime(QTime(7, 45));
        e->actSave->trigger();
        // myfield1 tells the two kinds of reminder apart: 1 counts back from the start, 0 uses the
        // moment in the pickers. The time must reach the occurrence row as well as the series.
        QCOMPARE(text(item.id, "myfield1"), QString("0"));
        QCOMPARE(text(item.id, "alarmdate"), QString("2024-05-21 07:45:00"));
        QCOMPARE(scalar("select alarmdate from rctable where groupid=?", {item.id}).toString(),
                 QString("2024-05-21 07:45:00"));
    }

    // The stored level is the list index less one, so the blank entry 0 is stored as -1 and leaves
    // the occurrence row's text empty. Entry 3, stored as 2, is covered by
    // loadAndSaveKeepsEveryField.
    void importanceAndType_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << 0 << -1 << "";
        QTest::newRow("重要且紧急") << 1 << 0 << "重要且紧急";
        QTest::newRow("重要不紧急") << 2 << 1 << "重要不紧急";
        QTest::newRow("不紧急不重要") << 4 << 3 << "不紧急不重要";
    }
    // Saves a new item with the given importance and the second type in the list, then checks that
    // the series row got the numbers and the occurrence row the words.
    void importanceAndType()
    {
        QFETCH(int, index);
        QFETCH(int, level);
        QFETCH(QString, shown);
        FixedClock clock(kNow);
        ScheduleItemEditor* e = openNew();
        type(e->subjectEdit, "看牙");
        e->importanceBox->setCurrentIndex(index);
        QVERIFY(e->styletype->count() > 1);
        e->styletype->setCurrentIndex(1);
        // The expected id and name are read from the box itself, so the test does not depend on
        // which types a new account starts with.
        const int typeId = e->styletype->currentData(Qt::UserRole + 1).toInt();
        const QString typeName = e->styletype->currentText();
        e->actSave->trigger();
        // The first save fills curid() with the new series id; before it, the text is empty and
        // would convert to 0.
        const qint64 id = e->curid().toLongLong();
        QCOMPARE(text(id, "tasklevel"), QString::number(level));
        QCOMPARE(scalar("select qvtext2 from rctable where groupid=?", {id}).toString(), shown);
        QCOMPARE(text(id, "styletype"), QString::number(typeId));
        QCOMPARE(scalar("select qvtext3 from rctable where groupid=?", {id}).toString(), typeName);
    }

    // 设置: a chosen path that names no file keeps the old one.
    void reminderActionPath()
    {
        FixedClock clock(kNow);
        ScheduleItemEditor* e = openNew();
        const QString before = e->reminderActionPath();
        const QString sound = tempFile("chime.wav");
        // The order counts: the path that names no file comes first and must leave the default in
        // place, and the real file comes second, so it is the one stored at the end.
        for (const QString& chosen : {QString("/no/such/file.wav"), sound}) {
            // Set before pickReminderAction(), which does not return until the dialog is closed.
            // The path is captured by value, so each round's handler keeps its own.
            whenShown("ReminderActionDialog", [chosen](QWidget* w) {
                auto* d = static_cast<ReminderActionDialog*>(w);
                d->soundRadio->setChecked(true);
                d->soundEdit->setText(chosen);
                d->accept();
            });
            e->isalarm->setChecked(true);
            e->pickReminderAction();
            QCOMPARE(e->reminderActionPath(), chosen == sound ? sound : before);
        }
        type(e->subjectEdit, "响铃");
        e->actSave->trigger();
        QCOMPARE(text(e->curid().toLongLong(), "soundfile"), sound);
    }

    // Follows contacts and labels from the window into their tables and back: two contacts and
    // three labels are saved, then one contact is removed and the item is opened again.
    void labelsAndContacts()
    {
        FixedClock clock(kNow);
        const qint64 zhang = insert("insert into userinfo (uname,uxb,kzfield2) values ('张三','男','2')");
        const qint64 li = insert("insert into userinfo (uname,uxb,kzfield2) values ('李四','女','2')");
        ScheduleItemEditor* e = openNew();
        QVERIFY(!e->addContactButton->isVisible());  // no contact picker yet
        Tasks::SetContactPicker([&](QWidget*, QVector<Tasks::PickedContact>& chosen) {
            chosen.append({zhang, "张三", 0});
            chosen.append({li, "李四", 1});
            return true;
        });
        // Opened again now that a picker exists, as the button was hidden when the window was
        // first opened.
        e->openScheduleItem("-1", "-1");
        QVERIFY(e->addContactButton->isVisible());
        e->addContactButton->click();
        QCOMPARE(e->contactModel->rowCount(), 2);
        type(e->subjectEdit, "聚餐");
        // Spaces and commas both separate labels, and quotes hold together a label that contains a
        // space. 全部 is dropped and does not become a label, so the text gives exactly three: a, b
        // and c d.
        type(e->placesnames, "a b,\"c d\" 全部");
        e->actSave->trigger();
        const qint64 id = e->curid().toLongLong();
        QVERIFY(id > 0);
        QCOMPARE(count("select count(*) from rctaskplaces"), 3);
        QCOMPARE(count("select count(*) from rctaskplaces where placesname in ('a','b','c d')"), 3);
        QCOMPARE(count("select count(*) from rctasklinkplace where taskid=?", {id}), 3);
        // The contacts of a schedule item are useraction rows with flag 5 whose linkid is the
        // series id.
        QCOMPARE(count("select count(*) from useraction where flag=5 and linkid=?", {id}), 2);
        QCOMPARE(scalar("select createdate from useraction where useruid=?", {li}).toString(), QString("2024-05-20 10:30:00"));

        // Removing one contact and reopening.
        e->contactView->selectionModel()->select(e->contactModel->index(0, 0), QItemSelectionModel::Select);
        // Row 0 is 张三, the first one the picker added, so 李四 is the one left. The database keeps
        // both until the save on the next line.
        e->deleteContactButton->click();
        e->actSave->trigger();
        QCOMPARE(count("select count(*) from useraction where flag=5 and linkid=?", {id}), 1);
        e->openScheduleItem(QString::number(id), "-1");
        QCOMPARE(e->contactModel->rowCount(), 1);
        QCOMPARE(e->contactModel->item(0)->text(), QString("李四"));
    }

    // ---------------------------------------------------------------- questions

    void blankSubjectQuestions()
    {
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        ScheduleItemEditor* e = openNew();
        e->leadAmountEdit->setValue(5); // something changed
        // 保存: yes or no.
        boxes.queue(QMessageBox::Yes);
        e->actSave->trigger();
        QCOMPARE(boxes.last(), QString("主题不能为空，是否重新填写？"));
        QCOMPARE(boxes.requests().last().buttons, QMessageBox::Yes | QMessageBox::No);
        // 保存并新增: three ways; 否 only empties the item id.
        boxes.queue(QMessageBox::Cancel);
        e->actSaveNew->trigger();
        QCOMPARE(boxes.requests().last().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QVERIFY(e->isVisible());
        // 保存并关闭: 取消 keeps the window, 否 closes it unsaved.
        boxes.queue(QMessageBox::Cancel);
        e->actSaveClose->trigger();
        QVERIFY(e->isVisible());
        QPointer<ScheduleItemEditor> guard(e);
        boxes.queue(QMessageBox::No);
        e->actSaveClose->trigger();
        flushDeletes();
        // Either outcome counts as closed: the window already deleted, or hidden and waiting for
        // its deletion.
        QVERIFY(!guard || !guard->isVisible());
        QCOMPARE(count("select count(*) from rcmytask"), 0);
        // One question for each action: 保存 once, 保存并新增 once, 保存并关闭 twice. Closing with 否 must not
        // be followed by a second question about unsaved changes.
        QCOMPARE(boxes.count(), 4);
    }

    // Goes through the answers to the question asked on closing, with one window kept open until
    // the last step. The window must survive 取消 as well as a 是 whose save cannot go ahead.
    void closingWithChanges()
    {
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        ScheduleItemEditor* e = openNew();
        type(e->subjectEdit, "买票");
        QVERIFY(e->isModified());
        boxes.queue(QMessageBox::Cancel);
        e->actClose->trigger();
        QVERIFY(e->isVisible());
        QCOMPARE(boxes.last(), QString("信息已经修改是否保存？"));
        QCOMPARE(boxes.requests().last().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // 是 with a blank subject asks about it and keeps the window.
        e->subjectEdit->clear();
        // Two answers, used in order: the first agrees to save, the second agrees to fill in the
        // subject that the save then finds blank.
        boxes.queue(QMessageBox::Yes);
        boxes.queue(QMessageBox::Yes);
        e->actClose->trigger();
        QVERIFY(e->isVisible());
        QCOMPARE(boxes.last(), QString("主题不能为空，是否重新填写？"));
        QCOMPARE(count("select count(*) from rcmytask"), 0);
        // 是 with a subject saves and closes.
        type(e->subjectEdit, "买票");
        QPointer<ScheduleItemEditor> guard(e);
        boxes.queue(QMessageBox::Yes);
        e->actClose->trigger();
        flushDeletes();
        QVERIFY(!guard);
        QCOMPARE(count("select count(*) from rcmytask where rctitle='买票'"), 1);
    }

    // 保存并新增: the next item starts empty and is inserted; the goal stays.
    void saveAndNewKeepsGoal()
    {
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        ScheduleItemEditor* e = openNew();
        e->setGoal(12, "人生/健康", true);
        type(e->subjectEdit, "跑步");
        type(e->placesnames, "运动");
        e->taskremark->setPlainText("五公里");
        e->actSaveNew->trigger();
        // One row so far. The emptied curid() is what makes the next save insert a second item
        // instead of changing the first; the counts of 1 and then 2 show it.
        QCOMPARE(count("select count(*) from rcmytask"), 1);
        QVERIFY(e->curid().isEmpty());
        QVERIFY(e->subjectEdit->text().isEmpty());
        QVERIFY(e->placesnames->currentText().isEmpty());
        QVERIFY(e->taskremark->toPlainText().isEmpty());
        QCOMPARE(e->goalId(), 12);
        QCOMPARE(e->goalPathEdit->text(), QString("人生/健康"));
        type(e->subjectEdit, "游泳");
        e->actSave->trigger();
        QCOMPARE(count("select count(*) from rcmytask"), 2);
        QCOMPARE(count("select count(*) from rcmytask where tagid=12 and tagpath='人生/健康'"), 2);
        QCOMPARE(boxes.count(), 0);
    }

    // 保存并新增 runs on: the next item keeps the day and starts where the
    // saved one ends, as long as it was, or as long as the slot the editor
    // was opened with when it had no length; an all-day item is followed by
    // one on the same day. Each item is stored where its window showed it.
    void saveAndNewFollowsOn_data()
    {
        // An invalid date-time means the step is skipped, which lets one test body serve rows with
        // a slot, with typed times, with both or with neither.
        QTest::addColumn<QDateTime>("slotStart"); // invalid: opened without a slot
        QTest::addColumn<QDateTime>("slotEnd");
        QTest::addColumn<QDateTime>("typedStart"); // invalid: the user keeps what shows
        QTest::addColumn<QDateTime>("typedEnd");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QStringList>("expected"); // start-end of three items
        const QDate d(2024, 5, 20), next(2024, 5, 23);
        // The slot is 30 minutes long, so the items run 09:00 to 09:30, 09:30 to 10:00 and 10:00
        // to 10:30 with no time typed.
        QTest::newRow("a slot of the planner, subjects only")
            << QDateTime(d, QTime(9, 0)) << QDateTime(d, QTime(9, 30)) << QDateTime() << QDateTime() << false
            << QStringList{"2024-05-20 09:00-2024-05-20 09:30", "2024-05-20 09:30-2024-05-20 10:00",
                           "2024-05-20 10:00-2024-05-20 10:30"};
        // The typed 90 minutes carry on: 14:00 to 15:30, then 15:30 to 17:00, then 17:00 to 18:30.
        QTest::newRow("a length of its own")
            << QDateTime() << QDateTime() << QDateTime(next, QTime(14, 0)) << QDateTime(next, QTime(15, 30)) << false
            << QStringList{"2024-05-23 14:00-2024-05-23 15:30", "2024-05-23 15:30-2024-05-23 17:00",
                           "2024-05-23 17:00-2024-05-23 18:30"};
        // The typed item has no length, so the slot's hour is used from its end: 08:00 to 08:00,
        // then 08:00 to 09:00. From then on the hour is the item's own length, which gives 09:00
        // to 10:00.
        QTest::newRow("a slot, then an item of no length")
            << QDateTime(d, QTime(9, 0)) << QDateTime(d, QTime(10, 0)) << QDateTime(next, QTime(8, 0))
            << QDateTime(next, QTime(8, 0)) << false
            << QStringList{"2024-05-23 08:00-2024-05-23 08:00", "2024-05-23 08:00-2024-05-23 09:00",
                           "2024-05-23 09:00-2024-05-23 10:00"};
        // With neither a length nor a slot there is nothing to add, so all three items stay at
        // midnight, on the typed day and not on the clock's.
        QTest::newRow("another day at midnight, no slot")
            << QDateTime() << QDateTime() << QDateTime(next, QTime(0, 0)) << QDateTime(next, QTime(0, 0)) << false
            << QStringList{"2024-05-23 00:00-2024-05-23 00:00", "2024-05-23 00:00-2024-05-23 00:00",
                           "2024-05-23 00:00-2024-05-23 00:00"};
        // An all-day item does not push the next one to the following day, and the tick itself is
        // carried along.
        QTest::newRow("all day")
            << QDateTime(next, QTime(0, 0)) << QDateTime(next, QTime(0, 0)) << QDateTime() << QDateTime() << true
            << QStringList{"2024-05-23 00:00-2024-05-23 00:00", "2024-05-23 00:00-2024-05-23 00:00",
                           "2024-05-23 00:00-2024-05-23 00:00"};
    }
    // Saves three items in one window, two with 保存并新增 and the last with 保存, and compares the times
    // shown before each save with the expected ones and with the stored rows.
    void saveAndNewFollowsOn()
    {
        QFETCH(QDateTime, slotStart);
        QFETCH(QDateTime, slotEnd);
        QFETCH(QDateTime, typedStart);
        QFETCH(QDateTime, typedEnd);
        QFETCH(bool, allDay);
        QFETCH(QStringList, expected);
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        ScheduleItemEditor* e = openNew();
        if (slotStart.isValid()) e->setTimes(slotStart, slotEnd);
        // Typed times replace those of the slot, though the slot's length stays the fallback for
        // an item of no length. The end is set after the start, so the typed end is what stands.
        if (typedStart.isValid()) {
            e->startdate->setDate(typedStart.date());
            e->starttime->setTime(typedStart.time());
            e->enddate->setDate(typedEnd.date());
            e->endtime->setTime(typedEnd.time());
        }
        if (allDay) e->allDayCheck->setChecked(true);
        const QString fmt = QStringLiteral("yyyy-MM-dd HH:mm");
        QStringList shown;
        const QStringList subjects{"甲", "乙", "丙"};
        for (int i = 0; i < subjects.size(); ++i) {
            // Noted before anything is typed for this item, so from the second round on it records
            // what the save before it left in the window.
            shown << QDateTime(e->startdate->date(), e->starttime->time()).toString(fmt) + "-" +
                         QDateTime(e->enddate->date(), e->endtime->time()).toString(fmt);
            QCOMPARE(e->allDayCheck->isChecked(), allDay);
            type(e->subjectEdit, subjects[i]);
            // The last item uses plain 保存, as 保存并新增 would move the window on to a fourth.
            if (i + 1 < subjects.size()) e->actSaveNew->trigger();
            else e->actSave->trigger();
        }
        QCOMPARE(shown, expected);
        QCOMPARE(boxes.count(), 0);
        // Stored where the window showed them.
        for (int i = 0; i < subjects.size(); ++i) {
            // Both sides are cut to 16 characters, the length of "2024-05-20 09:00". That drops
            // the seconds of the stored start and the end part of the expected text.
            QCOMPARE(count("select count(*) from rctable where rctitle=? and substr(startdate,1,16)=?",
                           {subjects[i], expected[i].left(16)}),
                     1);
        }
    }

    // 归属目标 → the goal picker: a goal chosen with 确定 or a double-click
    // replaces the item's goal, 确定 with nothing selected clears it; the
    // series row and every occurrence row keep what was chosen.
    void goalPickedOrCleared_data()
    {
        // The two ways of choosing hand over different texts for the same goal: 确定 gives its own
        // name, B, and a double-click gives the whole path with a backslash after each level,
        // A\B\. The id is 2 in both cases; a cleared goal is id 0 with an empty path.
        QTest::addColumn<QString>("choice");
        QTest::addColumn<qint64>("goalId");
        QTest::addColumn<QString>("goalPath");
        QTest::newRow("确定 with nothing selected") << "none" << qint64(0) << "";
        QTest::newRow("确定 on B") << "ok" << qint64(2) << "B";
        QTest::newRow("double-click on B") << "double" << qint64(2) << "A\\B\\";
    }
    // Starts from an item that already has goal C, so a goal left as it was cannot pass for a new
    // choice or a cleared one. The choice is then followed through the window, the series row, the
    // occurrence rows and a second opening.
    void goalPickedOrCleared()
    {
        QFETCH(QString, choice);
        QFETCH(qint64, goalId);
        QFETCH(QString, goalPath);
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        InstallModules();
        // The tree has A and C at the top and B under A. B needs a parent so that its name and its
        // path differ.
        const QString goal = "insert into target (id,pid,tagname,nodeindex,nodelevel,tagjd,tagstate) values (?,?,?,?,?,0,'未开始')";
        QVERIFY(run(goal, {1, 0, "A", 0, 0}));
        QVERIFY(run(goal, {2, 1, "B", 0, 1}));
        QVERIFY(run(goal, {3, 0, "C", 1, 0}));
        const ScheduleSaveResult item =
            addItem("晨练", QDateTime(QDate(2024, 5, 21), QTime(7, 0)), 3, [](ScheduleItemRecord& r) {
                r.goalId = 3;
                r.goalPath = "C";
            });
        QVERIFY(item.ok);
        const int rows = count("select count(*) from rctable where groupid=?", {item.id});
        // With a single row, an update that reached just the first occurrence would go unnoticed.
        QVERIFY(rows > 1);
        QCOMPARE(count("select count(*) from rctable where groupid=? and tagid=3 and tagpath='C'", {item.id}), rows);

        ScheduleItemEditor* e = openEditor(QString::number(item.id), "-1");
        QCOMPARE(e->goalId(), 3);
        // A check that fails inside the handler returns from the handler alone. picked is set as
        // its last step, so the check after the link still fails in that case.
        bool picked = false;
        whenShown("GoalPickerDialog", [&](QWidget* w) {
            auto* d = static_cast<GoalPickerDialog*>(w);
            // B is the first child of the first top row, A.
            const QModelIndex b = d->model->index(0, 0, d->model->index(0, 0));
            QCOMPARE(b.data().toString(), QString("B"));
            if (choice == "double") {
                // Press, release, press, release as the window system delivers them.
                d->tree->scrollTo(b);
                // visualRect is in the coordinates of the tree's viewport, but the click is sent
                // to the dialog's window, so the point has to be mapped from one to the other.
                const QPoint at = d->tree->viewport()->mapTo(d, d->tree->visualRect(b).center());
                QTest::mouseDClick(d->windowHandle(), Qt::LeftButton, {}, at);
            } else {
                if (choice == "ok") QTest::mouseClick(d->tree->viewport(), Qt::LeftButton, {}, d->tree->visualRect(b).center());
                QVERIFY(TestWidgets::clickButton(d, "确定"));
            }
            // The double-click has to close the dialog by itself; no button is pressed in that
            // case.
            picked = !d->isVisible();
        });
        QVERIFY(e->goalLink->text().contains("<a "));
        Q_EMIT e->goalLink->linkActivated("#");
        QVERIFY(picked);
        QCOMPARE(e->goalId(), goalId);
        QCOMPARE(e->goalPathEdit->text(), goalPath);
        QVERIFY(e->isModified());
        e->actSave->trigger();
        QVERIFY(!e->isModified());
        QCOMPARE(count("select count(*) from rcmytask where id=? and tagid=? and tagpath=?", {item.id, goalId, goalPath}), 1);
        // Compared with the number of rows before the change, so every occurrence must carry the
        // new goal and none may have been lost or added.
        QCOMPARE(count("select count(*) from rctable where groupid=? and tagid=? and tagpath=?", {item.id, goalId, goalPath}),
                 rows);
        QCOMPARE(boxes.count(), 0);

        // Opened again, the editor shows what was stored.
        e->close();
        // The first window is destroyed before the next is opened, so what shows below was read
        // from the database.
        flushDeletes();
        ScheduleItemEditor* again = openEditor(QString::number(item.id), "-1");
        QCOMPARE(again->goalId(), goalId);
        QCOMPARE(again->goalPathEdit->text(), goalPath);
    }

    // ---------------------------------------------------------------- recurrence page

    // Rule texts come back as they were stored.
    void ruleTextRoundTrip_data()
    {
        // The texts start with different things. Weekly is the step and then seven day flags from
        // Monday, so 1,1,0,0,1,0,0,0 ticks boxes 0 and 3. Monthly and yearly rules starting with 2
        // hold an ordinal and a weekday counted from 0: 4,4 is the last Friday, and 1,6 the second
        // Sunday. The yearly month counts from 0 too, so 4 is May.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("rule");
        QTest::newRow("weekly monday and thursday") << 2 << "1,1,0,0,1,0,0,0";
        QTest::newRow("monthly last friday") << 3 << "2,4,4,1";
        QTest::newRow("yearly second sunday of may") << 4 << "2,1,6,4";
    }
    // Opens a stored rule, checks that the page shows it, saves without an edit and expects the
    // same text back. The item is inserted without occurrence rows, so the rows counted at the end
    // were made by the save.
    void ruleTextRoundTrip()
    {
        QFETCH(int, kind);
        QFETCH(QString, rule);
        FixedClock clock(kNow);
        const qint64 id = insert("insert into rcmytask (rctitle,startdtime,enddtime,activelevel,daystr,activestdate,"
                                 "activedate,cfnum,cffs) values ('规则','2024-05-20 08:00:00','2024-05-20 09:00:00',"
                                 "?,?,'2024-05-20 08:00:00','2024-12-31 00:00:00',5,0)",
                                 {kind, rule});
        ScheduleItemEditor* e = openEditor(QString::number(id), "-1");
        QVERIFY(e->isxhalarm->isChecked());
        if (kind == 2) {
            QVERIFY(e->repeatPage->weekBoxes[0]->isChecked());
            QVERIFY(e->repeatPage->weekBoxes[3]->isChecked());
        }
        if (kind == 3) {
            QCOMPARE(e->repeatPage->monthOrdinal->currentText(), QString("最后一个"));
            QCOMPARE(e->repeatPage->monthWeekday->currentText(), QString("星期五"));
        }
        if (kind == 4) QCOMPARE(e->repeatPage->yearMonth2->currentText(), QString("五月"));
        e->actSave->trigger();
        QCOMPARE(text(id, "daystr"), rule);
        QCOMPARE(text(id, "activelevel"), QString::number(kind));
        QCOMPARE(text(id, "cfnum"), QString("5"));
        // Five dates of the rule, the start's row besides when it is none of them.
        QVERIFY(count("select count(*) from rctable where groupid=?", {id}) >= 5);
    }

    // The page keeps count and end in step; the step boxes come back into
    // their ranges; the yearly 在 month follows the range start.
    void recurrencePageInput()
    {
        FixedClock clock(kNow);
        ScheduleItemEditor* e = openNew();
        RepeatRulePage* p = e->repeatPage;
        // The page's tab has to be the current one, because the next check uses isVisible().
        e->pageTabs->setCurrentIndex(1);
        e->isxhalarm->click();
        QVERIFY(p->body->isVisible());
        p->dailyRadio->click();
        type(p->dayEdit, "45");
        // type() sends neither Enter nor a change of focus, so editingFinished is raised by hand.
        // That signal is what brings 45 back to the limit of 30 and turns an empty step into 1.
        QMetaObject::invokeMethod(p->dayEdit, "editingFinished");
        QCOMPARE(p->dayEdit->text(), QString("30"));
        type(p->dayEdit, "");
        QMetaObject::invokeMethod(p->dayEdit, "editingFinished");
        QCOMPARE(p->dayEdit->text(), QString("1"));
        type(p->dayEdit, "3");
        p->countEdit->setValue(4);
        // Four occurrences three days apart span three gaps, so the end lies (4 - 1) * 3 = 9 days
        // after the start.
        QCOMPARE(p->activedate->date(), p->activestdate->date().addDays(9));
        p->endDateRadio->click();
        p->activedate->setDate(p->activestdate->date().addDays(400));
        // No editingFinished this time: the count and the end must follow the typing itself. At a
        // step of 2, a range of 400 days would hold 201 occurrences, but the count stops at 100
        // and the end is pulled back to (100 - 1) * 2 = 198 days.
        type(p->dayEdit, "2");
        QCOMPARE(p->countEdit->value(), 100);
        QCOMPARE(p->activedate->date(), p->activestdate->date().addDays(198));
        p->weeklyRadio->click();
        type(p->weekEdit, "9");
        QMetaObject::invokeMethod(p->weekEdit, "editingFinished");
        QCOMPARE(p->weekEdit->text(), QString("7"));
        p->activestdate->setDate(QDate(2024, 9, 3));
        QCOMPARE(p->yearMonth2->currentText(), QString("九月"));
        QVERIFY(e->isModified());
    }

    // A new repeating item saved twice in its window keeps its rows: the
    // second save reuses them and adds none.
    void newRepeatingItemSavedTwice()
    {
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        ScheduleItemEditor* e = openNew();
        type(e->subjectEdit, "晨跑");
        RepeatRulePage* p = e->repeatPage;
        e->pageTabs->setCurrentIndex(1);
        e->isxhalarm->click();
        p->dailyRadio->click();
        p->countEdit->setValue(4);
        e->actSave->trigger();
        const qint64 id = e->curid().toLongLong();
        QVERIFY(id > 0);
        QList<qint64> first;
        {
            // The block ends the life of the query before the next save writes to the table it
            // reads.
            SqlQuery q(&Db());
            QVERIFY(RunSql(q, "select id from rctable where groupid=? order by id", {id}));
            for (; !q.eof(); q.next()) first << q.toInt64("id");
        }
        QCOMPARE(first.size(), 4);
        type(e->subjectEdit, "晨跑五公里");
        e->actSave->trigger();
        QCOMPARE(count("select count(*) from rcmytask"), 1);
        QCOMPARE(count("select count(*) from rctable"), 4);
        QCOMPARE(count("select count(*) from rctable where groupid=? and rctitle='晨跑五公里' and isgroup<>0", {id}), 4);
        // No id beyond the first four may appear. Together with the count of 4 and the new subject
        // in all of them, this shows that the rows were updated in place.
        QCOMPARE(scalar("select max(id) from rctable").toLongLong(), first.last());
        QCOMPARE(boxes.count(), 0);
    }

    // Unreadable step, day and count values of a stored rule fall back
    // (step 1, day 1, count 1) and never stop the save.
    void unreadableRuleValues_data()
    {
        // An unreadable step counts as 1, so x gives three days in a row, or three Mondays. Day x
        // becomes the 1st: 1 May is before the start, so the monthly dates begin on 1 June. As 20
        // May is no date of that rule, its own row comes on top, making 3 + 1 = 4. Yearly gives 2
        // + 1 = 3 in the same way, and count 0 becomes 1.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<int>("cfnum");
        QTest::addColumn<QStringList>("days");  // the rows' start days by id
        QTest::newRow("daily step x") << 1 << "x" << 3
                                      << QStringList{"2024-05-20", "2024-05-21", "2024-05-22"};
        QTest::newRow("weekly step x") << 2 << "x,1,0,0,0,0,0,0" << 3
                                       << QStringList{"2024-05-20", "2024-05-27", "2024-06-03"};
        QTest::newRow("monthly day x") << 3 << "1,x,1" << 3
                                       << QStringList{"2024-05-20", "2024-06-01", "2024-07-01", "2024-08-01"};
        QTest::newRow("yearly day x") << 4 << "1,4,x" << 2 << QStringList{"2024-05-20", "2025-05-01", "2026-05-01"};
        QTest::newRow("count 0") << 1 << "1" << 0 << QStringList{"2024-05-20"};
    }
    // Opens an item with a damaged rule and saves it unedited. The save must raise no message box,
    // must write the rows the fallback values lead to, and must store a count of at least 1.
    void unreadableRuleValues()
    {
        QFETCH(int, kind);
        QFETCH(QString, rule);
        QFETCH(int, cfnum);
        QFETCH(QStringList, days);
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        const qint64 id = insert("insert into rcmytask (rctitle,startdtime,enddtime,activelevel,daystr,activestdate,"
                                 "activedate,cfnum,cffs) values ('坏规则','2024-05-20 08:00:00','2024-05-20 09:00:00',"
                                 "?,?,'2024-05-20 08:00:00','2024-12-31 00:00:00',?,0)",
                                 {kind, rule, cfnum});
        ScheduleItemEditor* e = openEditor(QString::number(id), "-1");
        QVERIFY(e->isxhalarm->isChecked());
        e->actSave->trigger();
        QCOMPARE(boxes.count(), 0);
        QStringList written;
        SqlQuery q(&Db());
        QVERIFY(RunSql(q, "select substr(startdate,1,10) from rctable where groupid=? order by id", {id}));
        for (; !q.eof(); q.next()) written << q.value(0).toString();
        QCOMPARE(written, days);
        QVERIFY(text(id, "cfnum").toInt() >= 1);
    }

    // ---------------------------------------------------------------- delete

    void deleteOccurrenceThenSeries()
    {
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        const ScheduleSaveResult item = addItem("两次", QDateTime(QDate(2024, 5, 21), QTime(9, 0)), 2,
                                                [](ScheduleItemRecord& r) {
                                                    // The label and the contact are there so that the
                                                    // end of the test can check that their link rows go
                                                    // with the series.
                                                    r.labels = "工作";
                                                    r.contacts = {{5, "王五", 2}};
                                                });
        QVERIFY(item.ok);
        const QString file = tempFile("agenda.txt");
        QVERIFY(run("insert into doc (dbid,dbtype,filename,filesize) values (?,2,?,'-1')", {item.id, file}));

        // The schedule view's 是: the series with the occurrence picked.
        ScheduleItemEditor* e = openEditor(QString::number(item.id), QString::number(item.rowIds[0]));
        // 否 must leave both rows and the window as they were.
        boxes.queue(QMessageBox::No);
        e->actDelete->trigger();
        QCOMPARE(boxes.last(), QString("确定删除该日程以及与之有关的所有数据吗？"));
        QVERIFY(e->isVisible());
        QCOMPARE(count("select count(*) from rctable"), 2);
        QPointer<ScheduleItemEditor> guard(e);
        // No answer is queued here. The answerer then replies by itself, and the reply lets the
        // delete go ahead; the other delete tests rely on this as well.
        e->actDelete->trigger();
        flushDeletes();
        QVERIFY(!guard);
        QCOMPARE(count("select count(*) from rctable"), 1);
        // One of two occurrences was deleted, so the series stays.
        QCOMPARE(count("select count(*) from rcmytask"), 1);

        // The last occurrence, opened alone, takes the series with it.
        e = openEditor("-1", QString::number(item.rowIds[1]));
        e->actDelete->trigger();
        flushDeletes();
        QCOMPARE(count("select count(*) from rctable"), 0);
        QCOMPARE(count("select count(*) from rcmytask"), 0);
        QCOMPARE(count("select count(*) from rctasklinkplace"), 0);
        QCOMPARE(count("select count(*) from useraction"), 0);
        QCOMPARE(count("select count(*) from doc"), 0);
        QVERIFY(QFile::exists(file));  // a linked file stays where it is
    }

    // The occurrence opened stays the one 删除 removes while a save keeps
    // its row; once a save dropped it, the start-date row takes its place.
    void deleteAfterSaves()
    {
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        const ScheduleSaveResult item = addItem("五次", QDateTime(QDate(2024, 5, 21), QTime(9, 0)), 5);
        QVERIFY(item.ok);
        // rowIds[3] is the fourth daily row, 24 May. The first save keeps all five rows; cutting
        // the count to 2 then leaves 21 and 22 May, so the picked row is gone.
        ScheduleItemEditor* e = openEditor(QString::number(item.id), QString::number(item.rowIds[3]));
        type(e->subjectEdit, "五次（改）");
        e->actSave->trigger();
        QCOMPARE(e->occurrenceId(), item.rowIds[3]);
        e->repeatPage->countEdit->setValue(2);
        e->actSave->trigger();
        QCOMPARE(count("select count(*) from rctable where groupid=?", {item.id}), 2);
        // The editor must not hold on to the id of a removed row. It moves to the row of the start
        // date, 21 May, and 删除 then takes that one and leaves 22 May and the series.
        QCOMPARE(e->occurrenceId(), item.rowIds[0]);
        e->actDelete->trigger();
        flushDeletes();
        QCOMPARE(count("select count(*) from rctable where id=?", {item.rowIds[0]}), 0);
        QCOMPARE(count("select count(*) from rctable where id=?", {item.rowIds[1]}), 1);
        QCOMPARE(count("select count(*) from rcmytask where id=?", {item.id}), 1);
        QCOMPARE(boxes.count(), 1);
    }

    // A series opened without an occurrence (an attachment hit) goes whole.
    void deleteSeriesWithoutOccurrence()
    {
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        const ScheduleSaveResult item = addItem("三次", QDateTime(QDate(2024, 5, 21), QTime(9, 0)), 3);
        ScheduleItemEditor* e = openEditor(QString::number(item.id), "-1");
        e->actDelete->trigger();
        flushDeletes();
        QCOMPARE(count("select count(*) from rctable"), 0);
        QCOMPARE(count("select count(*) from rcmytask"), 0);
        // A new item never saved: nothing to delete.
        e = openNew();
        e->actDelete->trigger();
        flushDeletes();
        // A new repeating item saved, then deleted in its window, goes whole.
        e = openNew();
        type(e->subjectEdit, "新的");
        e->isxhalarm->click();
        e->repeatPage->dailyRadio->click();
        e->repeatPage->countEdit->setValue(3);
        e->actSave->trigger();
        QCOMPARE(count("select count(*) from rctable"), 3);
        // After the save the window has a series id but no occurrence was ever picked, so 删除 takes
        // all three rows and not just one.
        e->actDelete->trigger();
        flushDeletes();
        QCOMPARE(count("select count(*) from rctable"), 0);
        QCOMPARE(count("select count(*) from rcmytask"), 0);
        // 删除 was triggered three times in this test, and three questions were asked.
        QCOMPARE(boxes.count(), 3);
    }

    // ---------------------------------------------------------------- one occurrence alone

    void occurrenceAloneBecomesItsOwnItem()
    {
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        const ScheduleSaveResult item = addItem("例会", QDateTime(QDate(2024, 5, 21), QTime(9, 0)), 3,
                                                [](ScheduleItemRecord& r) { r.contacts = {{5, "王五", 2}}; });
        QVERIFY(item.ok);
        const QString a = tempFile("a.txt"), b = tempFile("b.txt");
        const qint64 docA = insert("insert into doc (dbid,dbtype,filename,filesize) values (?,2,?,'-1')", {item.id, a});
        insert("insert into doc (dbid,dbtype,filename,filesize) values (?,2,?,'-1')", {item.id, b});
        QVERIFY(run("insert into userinfo (keyid,uname,kzfield2) values (5,'王五','2')"));

        // Opened without its series, the occurrence still shows the series' two files and its
        // contact.
        ScheduleItemEditor* e = openEditor("-1", QString::number(item.rowIds[1]));
        QCOMPARE(e->fileListView->count(), 2);
        QCOMPARE(e->contactModel->rowCount(), 1);
        // One of the series' files taken off here.
        e->fileListView->selectRow(0);
        // Makes sure that the file about to be removed is a.txt, since the check on what is left
        // expects b.txt.
        QCOMPARE(e->fileListView->model()->doc(0).docId, int(docA));
        e->deleteFileButton->click();
        type(e->subjectEdit, "例会（改期）");
        e->actSave->trigger();
        const qint64 id = e->curid().toLongLong();
        QVERIFY(id > 0 && id != item.id);
        // The row itself is moved: it keeps its id and gets the new item's groupid. That is why
        // the old series is left with two of its three rows.
        QCOMPARE(scalar("select groupid from rctable where id=?", {item.rowIds[1]}).toLongLong(), id);
        QCOMPARE(count("select count(*) from rctable where groupid=?", {item.id}), 2);
        // The file was taken off the new item alone. The series still has both, and the new item
        // has a document row of its own for b.txt.
        QCOMPARE(count("select count(*) from doc where dbtype=2 and dbid=?", {item.id}), 2);
        QCOMPARE(count("select count(*) from doc where dbtype=2 and dbid=?", {id}), 1);
        QCOMPARE(scalar("select filename from doc where dbtype=2 and dbid=?", {id}).toString(), b);
        QCOMPARE(count("select count(*) from useraction where flag=5 and linkid=?", {id}), 1);
        QCOMPARE(e->fileListView->count(), 1);
        // The save turns the window into an ordinary series editor. Without that, the next save
        // would split off yet another item; the count of two series below rules it out.
        QVERIFY(!e->singleOccurrence());
        // Saving again changes the new item, not the old series.
        e->actSave->trigger();
        QCOMPARE(count("select count(*) from rcmytask"), 2);
        QCOMPARE(count("select count(*) from doc where dbtype=2 and dbid=?", {item.id}), 2);
        QCOMPARE(boxes.count(), 0);
    }

    // A change saved elsewhere is shown while nothing here is unsaved; what
    // the user typed is never replaced.
    void followsChangesMadeElsewhere()
    {
        FixedClock clock(kNow);
        const ScheduleSaveResult item = addItem("原来的", QDateTime(QDate(2024, 5, 21), QTime(9, 0)));
        ScheduleItemEditor* e = openEditor(QString::number(item.id), "-1");
        // Saves straight through the store, as another window would: it loads the current record,
        // changes the subject and writes it back under the same series id.
        auto saveElsewhere = [&](const QString& subject) {
            std::optional<ScheduleItemRecord> r = ScheduleItemStore(Db()).loadSeries(item.id);
            QVERIFY(r);
            r->subject = subject;
            ScheduleSaveInput in;
            in.record = *r;
            in.seriesId = item.id;
            QVERIFY(ScheduleItemStore(Db()).save(in).ok);
        };
        saveElsewhere("别处改的");
        // Checked with no turn of the event loop in between, so the editor hears of the change
        // during the save itself.
        QCOMPARE(e->subjectEdit->text(), QString("别处改的"));
        QVERIFY(!e->isModified());
        type(e->taskremark, "我的备注");
        saveElsewhere("又改了");
        // The notes were edited, so the second change is not loaded at all. The subject stays at
        // the first change although that field was not touched here: the record is taken over
        // whole or not at all.
        QCOMPARE(e->subjectEdit->text(), QString("别处改的"));
        QCOMPARE(e->taskremark->toPlainText(), QString("我的备注"));
        QVERIFY(e->isModified());
    }

    // ---------------------------------------------------------------- failure

    void failedSaveKeepsEverything()
    {
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        // The trigger rejects inserts into rctable only. The series row itself could be written,
        // so the later count of 0 in rcmytask shows that a save either goes through in full or
        // leaves nothing behind.
        QVERIFY(run("create trigger no_rows before insert on rctable begin select raise(abort,'disk full'); end"));
        ScheduleItemEditor* e = openNew();
        type(e->subjectEdit, "不会丢");
        e->taskremark->setPlainText("备注还在");
        e->actSaveClose->trigger();
        // 保存并关闭 must not close the window when the save failed, as the text exists nowhere else.
        QVERIFY(e->isVisible());
        QVERIFY(boxes.last().startsWith("保存失败"));
        // The user reads what failed and what to do; the engine's English
        // text goes to the log only.
        QCOMPARE(boxes.last(), SaveFailureMessage("disk full"));
        QVERIFY(!boxes.last().contains("disk full"));
        QVERIFY(e->isModified());
        // The id must stay empty as well. An id kept from the failed save would make the next one
        // update a row that does not exist.
        QVERIFY(e->curid().isEmpty());
        QCOMPARE(e->subjectEdit->text(), QString("不会丢"));
        QCOMPARE(e->taskremark->toPlainText(), QString("备注还在"));
        QCOMPARE(count("select count(*) from rcmytask"), 0);
        QVERIFY(run("drop trigger no_rows"));
        // The same window saves once the cause is gone, with the text typed before the failure.
        e->actSave->trigger();
        QCOMPARE(count("select count(*) from rcmytask where remarck='备注还在'"), 1);
    }

    // ---------------------------------------------------------------- keys, modal run, hand-over

    void shortcuts()
    {
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        ScheduleItemEditor* e = openNew();
        e->activateWindow();
        // Qt shortcuts fire only in the active window, so the keys have to wait for it.
        QVERIFY(QTest::qWaitForWindowActive(e));
        type(e->subjectEdit, "快捷键");
        QTest::keyClick(e, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(count("select count(*) from rcmytask"), 1);
        // Alt+N saves before it empties the form. The item already has an id from Alt+S, so it is
        // updated and not inserted again; that is why the total ends at two after Alt+Q saves the
        // second one.
        QTest::keyClick(e, Qt::Key_N, Qt::AltModifier);
        QVERIFY(e->curid().isEmpty());
        type(e->subjectEdit, "第二个");
        QPointer<ScheduleItemEditor> guard(e);
        QTest::keyClick(e, Qt::Key_Q, Qt::AltModifier);
        flushDeletes();
        QVERIFY(!guard);
        QCOMPARE(count("select count(*) from rcmytask"), 2);
        e = openNew();
        e->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(e));
        guard = e;
        // Nothing was typed, so Escape closes the window without a question.
        QTest::keyClick(e, Qt::Key_Escape);
        flushDeletes();
        QVERIFY(!guard);
        QCOMPARE(boxes.count(), 0);
    }

    // Runs the editor as a modal dialog twice: once saved and closed, when the result is filled
    // from the saved item, and once closed without saving, when the call returns false.
    void modalRun()
    {
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        const ScheduleSaveResult item = addItem("会客", QDateTime(QDate(2024, 5, 21), QTime(9, 0)));
        bool savesOff = false;
        // The handler has to be in place before RunScheduleEditor(), which blocks until the window
        // closes. It notes the button states in savesOff for a check outside, then edits and
        // closes the window, which lets the call return.
        whenShown("ScheduleItemEditor", [&savesOff](QWidget* w) {
            auto* e = static_cast<ScheduleItemEditor*>(w);
            // Modal: 保存 and 保存并新增 are off.
            savesOff = !e->actSave->isEnabled() && !e->actSaveNew->isEnabled();
            e->subjectEdit->setText("会客（改）");
            e->progressEdit->setValue(50);
            e->actSaveClose->trigger();
        });
        ScheduleEditorResult result;
        QVERIFY(RunScheduleEditor(nullptr, item.id, {}, &result));
        QVERIFY(savesOff);
        QCOMPARE(result.id, item.id);
        QCOMPARE(result.subject, QString("会客（改）"));
        QCOMPARE(result.progress, 50);
        // The end was not edited: it is the start at 09:00 plus the hour that addItem gives each
        // item.
        QCOMPARE(result.end, QDateTime(QDate(2024, 5, 21), QTime(10, 0)));
        QCOMPARE(text(item.id, "rctitle"), QString("会客（改）"));
        // 关闭 ends the run without a result.
        whenShown("ScheduleItemEditor", [](QWidget* w) { static_cast<ScheduleItemEditor*>(w)->actClose->trigger(); });
        QVERIFY(!RunScheduleEditor(nullptr, item.id, {}, &result));
    }

    // A hand-over into the shared editor asks about its unsaved item first,
    // then starts a new one with the presets; the save stores the files,
    // deletes the in-basket item and reports the new id.
    void handOver()
    {
        FixedClock clock(kNow);
        MsgBoxAnswerer boxes;
        const qint64 inbox = insert("insert into usernote (nodetitle) values ('想法')");
        NewScheduleItem();
        QPointer<ScheduleItemEditor> shared = ScheduleItemEditor::sharedEditor(false);
        QVERIFY(shared);
        QVERIFY(shared->isVisible());
        type(shared->subjectEdit, "未保存的");
        QVERIFY(shared->isModified());

        ScheduleEditorPresets p;
        p.subject = "去银行";
        p.notes = "带上身份证";
        p.labels = "办事 ";
        p.start = QDateTime(QDate(2024, 5, 23), QTime(14, 0));
        p.end = QDateTime(QDate(2024, 5, 23), QTime(15, 0));
        p.inBasketItemKey = inbox;
        p.attachments = {NewAttachment(tempFile("form.pdf"), AttachLink)};
        qint64 reported = 0;
        p.afterSave = [&](qint64 id) { reported = id; };
        // The hand-over asks about the unsaved item before it touches the form. 取消 leaves the
        // typed subject in place; with 否, queued for the second try, the subject is dropped and
        // the presets go in.
        boxes.queue(QMessageBox::Cancel);
        NewScheduleItemWith(p);
        QCOMPARE(boxes.last(), QString("信息已经修改是否保存？"));
        QCOMPARE(shared->subjectEdit->text(), QString("未保存的")); // cancelled: nothing overwritten
        boxes.queue(QMessageBox::No);
        NewScheduleItemWith(p);
        QCOMPARE(ScheduleItemEditor::sharedEditor(false), shared.data());
        QCOMPARE(shared->subjectEdit->text(), QString("去银行"));
        QCOMPARE(shared->taskremark->toPlainText(), QString("带上身份证"));
        QCOMPARE(shared->placesnames->currentText(), QString("办事 "));
        QCOMPARE(shared->startdate->date(), QDate(2024, 5, 23));
        QCOMPARE(shared->starttime->time(), QTime(14, 0));
        // The recurrence page must follow the preset start as well, here the 23rd, or a monthly
        // rule switched on later would begin with the day of the former item.
        QCOMPARE(shared->repeatPage->monthDayEdit->text(), QString("23"));
        QCOMPARE(shared->fileListView->count(), 1);
        shared->actSave->trigger();
        const qint64 id = shared->curid().toLongLong();
        QVERIFY(id > 0);
        QCOMPARE(reported, id);
        QCOMPARE(count("select count(*) from doc where dbtype=2 and dbid=?", {id}), 1);
        // The in-basket entry goes only with the save. Until then the hand-over has stored
        // nothing.
        QCOMPARE(count("select count(*) from usernote where keyid=?", {inbox}), 0);
        QCOMPARE(text(id, "existfile"), QString("1"));
        // 新建日程 while it is open shows it as it is.
        NewScheduleItem();
        QCOMPARE(shared->curid(), QString::number(id));
    }

    // The contexts other items hold fill their list as the grouped query
    // gave them (each once, in pinyin order, the empty left out), whether
    // the account is small and read as the editor opens or large and read
    // over turns of the event loop, when what was typed meanwhile stays.
    void contextsFromOtherItems_data()
    {
        QTest::addColumn<bool>("large");
        QTest::newRow("read at once") << false;
        QTest::newRow("read over turns") << true;
    }
    // Fills the table with 120 rows, reads the expected list with the grouped query itself, and
    // compares it with what the editor's box ends up holding.
    void contextsFromOtherItems()
    {
        QFETCH(bool, large);
        // Ten entries with 办公室 twice and one empty leave eight different contexts. Mixed scripts
        // and letter cases make the order depend on the GBK collation. Every eleventh row below
        // gets null instead, which must be left out like the empty text.
        const QStringList contexts{"办公室", "家里", "", "Office", "出差路上", "阿里", "办公室", "b", "中心", "Ab"};
        for (int i = 0; i < 120; ++i)
            QVERIFY(run("insert into rctable (groupid,rctitle,startdate,myfield4) values (0,'会',"
                        "'2024-05-21 09:15:00',?)",
                        {i % 11 == 0 ? QVariant() : QVariant(contexts[i % contexts.size()])}));
        QStringList expected;
        {
            SqlQuery q(&Db());
            QVERIFY(RunSql(q, "select myfield4 from rctable where myfield4<>'' group by myfield4 order by myfield4 collate GBK"));
            for (; !q.eof(); q.next()) expected << q.value(0).toString();
        }
        QCOMPARE(expected.size(), 8);
        const int threshold = ValueListRead::rowsReadInSlices;
        // 120 rows are over a limit of 50, so the editor reads them in slices. The other data row
        // leaves the limit as it is.
        if (large) ValueListRead::rowsReadInSlices = 50;
        // A failed check returns from the test at once, so the limit is put back by a destructor.
        // It is a global value, and the tests after this one would otherwise run with 50.
        struct Restore {
            int v;
            ~Restore() { ValueListRead::rowsReadInSlices = v; }
        } restore{threshold};

        // Not made through openEditor(), which waits for the window and so lets the event loop
        // turn. Slices could be read in that time, and the check for a still empty list would no
        // longer mean anything.
        auto* e = new ScheduleItemEditor;
        e->setAttribute(Qt::WA_DeleteOnClose, true);
        e->openScheduleItem("-1", "-1");
        if (large) {
            QCOMPARE(e->environmentBox->count(), 0);
            e->show();
            // Typed while the list is still being read, so that filling the box afterwards could
            // overwrite it; the last check makes sure it does not.
            type(e->environmentBox, "路上");
        }
        auto items = [e] {
            QStringList out;
            for (int i = 0; i < e->environmentBox->count(); ++i) out << e->environmentBox->itemText(i);
            return out;
        };
        // Retries while the event loop turns, which is what lets the slices arrive.
        QTRY_COMPARE(items(), expected);
        if (large) QCOMPARE(e->environmentBox->currentText(), QString("路上"));
        delete e;
    }
};

// The Q_OBJECT class is defined in this .cpp file, so the code moc generates for it has to be
// included below, after the class.
QM_TEST_MAIN(TestScheduleEditor)
#include "tst_scheduleeditor.moc"
