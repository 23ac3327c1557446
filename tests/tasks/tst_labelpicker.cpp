// The label picker and its store: ticking and reading labels, new, rename,
// merge, delete and order through the dialog's own widgets, both families,
// and the links a record's labels text gives.
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/RunSql.h"
#include "core/LabelStore.h"
#include "tasks/TaskLabelDialog.h"
#include "tasks/Tasks.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

namespace {

// Runs a statement on the current account's database, so a TestAccount must exist first. A failure
// is reported with the SQL text.
void exec(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    QVERIFY2(RunSql(q, sql, params), qPrintable(sql));
}

QString text(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    return RunSql(q, sql, params) && !q.isEmpty() ? q.value(0).toString() : QStringLiteral("<none>");
}

// -1 means no row or a failed query, so it cannot be taken for a stored or counted 0, which
// several tests expect.
int number(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    return RunSql(q, sql, params) && !q.isEmpty() ? q.value(0).toInt() : -1;
}

// Labels 工作 (order 1), 家庭 (3), 学习 (2). Tasks: 1 工作 家庭, 2 工作, 3 家庭,
// 4 家庭. The same for schedule items 11..14, each with two occurrences.
void seed(bool schedule)
{
    // Both families have the same layout under different table names, so one routine fills either.
    const QString labels = schedule ? "rctaskplaces" : "taskplaces";
    const QString links = schedule ? "rctasklinkplace" : "tasklinkplace";
    const QString records = schedule ? "rcmytask" : "mytask";
    // Schedule records are moved up by 10, which keeps the two families' ids apart when a test
    // seeds both.
    const int base = schedule ? 10 : 0;
    exec("insert into " + labels + " (placesname,subplaces,indexnum) values ('工作','',1),('家庭','',3),('学习','',2)");
    const QList<QPair<int, QStringList>> recs{
        {1, {"工作", "家庭"}}, {2, {"工作"}}, {3, {"家庭"}}, {4, {"家庭"}}};
    for (const auto& [id, names] : recs) {
        // The record's text has a blank after each label, also the last: "工作 家庭 ". The tests
        // expect rebuilt texts in this same form.
        exec("insert into " + records + " (id,rctitle,placenames) values (?,?,?)",
             {base + id, "r" + QString::number(id), names.join(' ') + ' '});
        // The links repeat the text as one row per label. They give the usage numbers: 家庭 3, 工作 2,
        // 学习 0.
        for (const QString& n : names) exec("insert into " + links + " (taskid,placename) values (?,?)", {base + id, n});
        if (schedule)
            for (int k = 0; k < 2; ++k)
                exec("insert into rctable (groupid,rctitle,qvtext1,updatetime) values (?,?,?,?)",
                     {base + id, "o", names.join(' ') + ' ', "2000-01-01 00:00:00"});
    }
}

// The captions in the order shown, so one comparison checks both the set of labels and their
// sorting.
QStringList captions(const TaskLabelDialog& dlg)
{
    QStringList out;
    for (int i = 0; i < dlg.itemCount(); ++i) out << dlg.itemCaption(i);
    return out;
}

// Rows shift with sorting, merging and deleting, so tests look a label up by caption just before
// using it. An absent one gives -1.
int rowOf(const TaskLabelDialog& dlg, const QString& caption) { return captions(dlg).indexOf(caption); }

// Several rounds, since handling one event can post another, as the end of an in-place edit may
// do.
void settle()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Types a caption into the list's in-place editor, as the user does after
// 新建 or 重命名, and lets the dialog handle the end of the edit.
void typeCaption(TaskLabelDialog& dlg, const QString& caption)
{
    QLineEdit* editor = nullptr;
    // Item views delete a closed editor later, so an old one may still be a child of the viewport.
    // Only the visible one belongs to the current edit.
    for (QLineEdit* e : dlg.labelList->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    QVERIFY2(editor, "no caption editor open");
    editor->selectAll();
    editor->insert(caption);  // typed (key clicks carry no Chinese)
    // Return commits the edit; settle() then gives the dialog time to store, refuse or merge
    // before the caller checks.
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
}

// Goes the user's way: select, press the button, type. When the new name is taken, the question
// comes up inside this call, so its answer must be queued beforehand.
void rename(TaskLabelDialog& dlg, const QString& from, const QString& to)
{
    dlg.setCurrentRow(rowOf(dlg, from));
    QVERIFY(TestWidgets::clickButton(&dlg, "重命名"));
    typeCaption(dlg, to);
}

// Sets the check state through the model, as a click on the box would, without making the row
// current. Ticks and current row can thus be tested apart.
void tick(TaskLabelDialog& dlg, const QString& caption)
{
    const QModelIndex index = dlg.labelList->model()->index(rowOf(dlg, caption), 0);
    dlg.labelList->model()->setData(index, Qt::Checked, Qt::CheckStateRole);
}

// Owns a dialog that is loaded and on screen. It has to be declared after the TestAccount, so that
// it is destroyed first, while the database is still there.
struct Picker {
    explicit Picker(bool schedule)
    {
        dlg.loadLabels(schedule);
        dlg.show();
        // typeCaption() accepts only a visible editor, so the window must really be up before a
        // test starts.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    }
    TaskLabelDialog dlg;
};

} // namespace

// Each test makes its own TestAccount and seeds it, then works on a Picker or calls the label
// functions directly. Results are read from the dialog and from the tables, because label edits
// are stored at once and not on 确定.
class TestLabelPicker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TestHome::reset(); }

    // The expected text follows the order of the list and not that of the input: 家庭 with three
    // uses comes before 工作 with two. Each label is followed by a blank.
    void ticksAndReturnsLabels_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("checked");
        QTest::newRow("comma") << "工作,家庭" << "家庭 工作 ";
        QTest::newRow("blank") << "工作 家庭" << "家庭 工作 ";
        QTest::newRow("blanks and comma") << "  家庭 , 工作  " << "家庭 工作 ";
        QTest::newRow("quoted") << "\"学习\" 工作" << "工作 学习 ";
        QTest::newRow("letter case ignored") << "home" << "Home ";
        QTest::newRow("unknown name") << "出差" << "";
        QTest::newRow("empty") << "" << "";
    }
    void ticksAndReturnsLabels()
    {
        QFETCH(QString, given);
        QFETCH(QString, checked);
        TestAccount acc("check");
        seed(false);
        // An unused label for the letter case row: "home" has to tick it, and the result carries
        // the stored spelling "Home ".
        exec("insert into taskplaces (placesname,subplaces,indexnum) values ('Home','',0)");
        Picker p(false);
        p.dlg.checkLabels(given);
        QCOMPARE(p.dlg.getCheckedLabels(), checked);
    }

    void ordersByUsageOrByHand()
    {
        TestAccount acc("order");
        seed(false);
        {
            Picker p(false);
            QVERIFY(p.dlg.byUsageCheck->isChecked()); // default
            // By usage: 3, 2 and 0 links.
            QCOMPARE(captions(p.dlg), QStringList({"家庭", "工作", "学习"}));
            QCOMPARE(p.dlg.itemUsage(0), 3);
            QCOMPARE(p.dlg.itemUsage(2), 0);
            // Moving labels by hand has no meaning while usage sets the order, so both buttons are
            // off.
            QVERIFY(!p.dlg.upButton->isEnabled());
            QVERIFY(!p.dlg.downButton->isEnabled());

            p.dlg.byUsageCheck->click();
            QVERIFY(p.dlg.upButton->isEnabled());
            // By hand the highest indexnum comes first: 家庭 3, 学习 2, 工作 1.
            QCOMPARE(captions(p.dlg), QStringList({"家庭", "学习", "工作"}));
            // The default passed is true, so false can come only from a value the click has
            // written.
            QCOMPARE(IniFile(ConfigIniPath()).readBool("TASK", "ISAllPX2", true), false);

            // Ticked before the move, so that the check below shows the tick travelling with the
            // label and not staying on the row.
            tick(p.dlg, "工作");
            p.dlg.setCurrentRow(2);
            QVERIFY(TestWidgets::clickButton(&p.dlg, "上移"));
            QCOMPARE(captions(p.dlg), QStringList({"家庭", "工作", "学习"}));
            QCOMPARE(p.dlg.currentRow(), 1);  // the selection moves with the label
            QVERIFY(p.dlg.isItemChecked(1));
            QCOMPARE(p.dlg.itemUsage(1), 2);
            // n - p for the moved labels, and the others keep the order shown.
            QCOMPARE(number("select indexnum from taskplaces where placesname='工作'"), 2);
            QCOMPARE(number("select indexnum from taskplaces where placesname='学习'"), 1);
            QCOMPARE(number("select indexnum from taskplaces where placesname='家庭'"), 3);

            p.dlg.setCurrentRow(0);
            QVERIFY(TestWidgets::clickButton(&p.dlg, "上移"));  // already first
            QCOMPARE(captions(p.dlg), QStringList({"家庭", "工作", "学习"}));
        }
        // The order is read back as it was left; schedule labels keep their own choice.
        Picker again(false);
        QVERIFY(!again.dlg.byUsageCheck->isChecked());
        QCOMPARE(captions(again.dlg), QStringList({"家庭", "工作", "学习"}));
        // No schedule labels are seeded here; what counts is that its check box still has the
        // default.
        Picker schedule(true);
        QVERIFY(schedule.dlg.byUsageCheck->isChecked());
    }

    void newLabels()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("new");
        seed(false);
        int changes = 0;
        // Counts the notices of changed labels. The handler refers to a local variable and is
        // therefore removed at the end of the test.
        SetTaskLabelsChangedHandler([&] { ++changes; });
        Picker p(false);

        // Left as 新标签: the item goes.
        QVERIFY(TestWidgets::clickButton(&p.dlg, "新建"));
        // The new item is in the list while its caption is still being typed, so the count is 4
        // before anything is stored.
        QCOMPARE(p.dlg.itemCount(), 4);
        typeCaption(p.dlg, "新标签");
        QCOMPARE(p.dlg.itemCount(), 3);

        // A name in use: refused, the item stays new, a later edit tries again.
        QVERIFY(TestWidgets::clickButton(&p.dlg, "新建"));
        typeCaption(p.dlg, "家庭");
        QCOMPARE(boxes.last(), QString("标签“家庭”已经存在,请重新修改！"));
        QCOMPARE(boxes.requests().last().icon, QMessageBox::Question);
        QCOMPARE(p.dlg.itemCaption(3), QString("新标签"));
        // An index of -1 marks an item that has no row in the table yet, which is why a later 重命名
        // on it still creates a label.
        QCOMPARE(p.dlg.itemIndex(3), -1);
        QCOMPARE(number("select count(*) from taskplaces where placesname='家庭'"), 1);

        // The name meaning "all labels" is refused.
        p.dlg.setCurrentRow(3);
        QVERIFY(TestWidgets::clickButton(&p.dlg, "重命名"));
        typeCaption(p.dlg, "全部");
        QCOMPARE(boxes.last(), QString("不能添加标签 全部！"));
        QCOMPARE(number("select count(*) from taskplaces where placesname='全部'"), 0);

        p.dlg.setCurrentRow(3);
        QVERIFY(TestWidgets::clickButton(&p.dlg, "重命名"));
        typeCaption(p.dlg, "出差");
        QCOMPARE(p.dlg.itemCaption(3), QString("出差"));
        QCOMPARE(p.dlg.itemIndex(3), 0);
        // A label just created shows -1 as its usage, unlike the loaded but unused 学习, which shows
        // 0.
        QCOMPARE(p.dlg.itemUsage(3), -1);
        QCOMPARE(number("select indexnum from taskplaces where placesname='出差'"), 0);
        QVERIFY(changes >= 1);
        SetTaskLabelsChangedHandler(nullptr);
    }

    void renameMovesLinksAndRebuildsTexts()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("rename");
        seed(false);
        Picker p(false);
        rename(p.dlg, "工作", "办公");
        // The new name is free, so the rename goes through without a question.
        QVERIFY(boxes.texts().isEmpty());
        QCOMPARE(rowOf(p.dlg, "办公"), 1);
        QCOMPARE(number("select count(*) from taskplaces where placesname='工作'"), 0);
        QCOMPARE(number("select count(*) from tasklinkplace where placename='办公'"), 2);
        QCOMPARE(number("select count(*) from tasklinkplace where placename='工作'"), 0);
        // Only the renamed word changes and the other label stays in the text. Task 3, without 工作,
        // keeps its text as it was.
        QCOMPARE(text("select placenames from mytask where id=1"), QString("办公 家庭 "));
        QCOMPARE(text("select placenames from mytask where id=2"), QString("办公 "));
        QCOMPARE(text("select placenames from mytask where id=3"), QString("家庭 "));

        // Renaming to 全部 is refused and changes nothing.
        rename(p.dlg, "办公", "全部");
        QCOMPARE(boxes.last(), QString("不能添加标签 全部！"));
        QCOMPARE(rowOf(p.dlg, "办公"), 1);
        QCOMPARE(number("select count(*) from tasklinkplace where placename='办公'"), 2);
    }

    // Renaming onto an existing label asks first. No must leave everything as it was; Yes moves
    // the links to the other label and deletes the renamed one.
    void renameOntoAnotherLabelMerges()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("merge");
        seed(false);
        Picker p(false);

        boxes.queue(QMessageBox::No);
        rename(p.dlg, "工作", "家庭");
        QCOMPARE(boxes.last(), QString("标签“家庭”已经存在，是否将所有使用“工作”的内容的标签变更为“家庭”，并删除标签“工作”"));
        // After No the caption typed into the list has been taken back as well, so 工作 is shown
        // again.
        QCOMPARE(captions(p.dlg), QStringList({"家庭", "工作", "学习"}));
        QCOMPARE(number("select count(*) from tasklinkplace where placename='工作'"), 2);

        // The tick is set on the label about to vanish; it has to pass to 家庭, or the user's choice
        // would be lost by the merge.
        tick(p.dlg, "工作");
        boxes.queue(QMessageBox::Yes);
        rename(p.dlg, "工作", "家庭");
        QCOMPARE(captions(p.dlg), QStringList({"家庭", "学习"}));
        QVERIFY(p.dlg.isItemChecked(0));
        QCOMPARE(number("select count(*) from taskplaces where placesname='工作'"), 0);
        // Task 1 had both labels. Changing its 工作 link blindly would leave 家庭 twice, so one of the
        // two links has to go.
        QCOMPARE(number("select count(*) from tasklinkplace where taskid=1"), 1);
        QCOMPARE(text("select placename from tasklinkplace where taskid=1"), QString("家庭"));
        QCOMPARE(text("select placenames from mytask where id=1"), QString("家庭 "));
        QCOMPARE(text("select placenames from mytask where id=2"), QString("家庭 "));
    }

    void deleteRemovesTickedLabelsAndTheirTexts()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("delete");
        seed(false);
        Picker p(false);

        QVERIFY(TestWidgets::clickButton(&p.dlg, "删除"));  // nothing ticked: no question
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(p.dlg.itemCount(), 3);

        // 删除 works on the ticked labels, not on the current row, so no row is selected here.
        tick(p.dlg, "工作");
        boxes.queue(QMessageBox::No);
        QVERIFY(TestWidgets::clickButton(&p.dlg, "删除"));
        QCOMPARE(boxes.last(), QString("确定删除选中的标签吗？"));
        QCOMPARE(p.dlg.itemCount(), 3);

        boxes.queue(QMessageBox::Yes);
        QVERIFY(TestWidgets::clickButton(&p.dlg, "删除"));
        QCOMPARE(captions(p.dlg), QStringList({"家庭", "学习"}));
        QCOMPARE(number("select count(*) from taskplaces where placesname='工作'"), 0);
        QCOMPARE(number("select count(*) from tasklinkplace where placename='工作'"), 0);
        // The records' texts no longer name it, so a later save cannot bring it back.
        QCOMPARE(text("select placenames from mytask where id=1"), QString("家庭 "));
        // Task 2 had no other label, so its text becomes empty.
        QCOMPARE(text("select placenames from mytask where id=2"), QString(""));
    }

    void scheduleLabelsUpdateTheOccurrences()
    {
        // A fixed time makes the new stamps predictable and distinct from the 2000-01-01 that
        // seed() gives the occurrences.
        FixedClock clock(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        MsgBoxAnswerer boxes;
        TestAccount acc("schedule");
        seed(true);
        // The task family gets the same label names, so a change that reached the wrong tables
        // would show.
        seed(false);
        Picker p(true);
        QVERIFY(p.dlg.isSchedule());
        rename(p.dlg, "工作", "办公");
        QCOMPARE(text("select placenames from rcmytask where id=11"), QString("办公 家庭 "));
        QCOMPARE(number("select count(*) from rctable where groupid=11 and qvtext1='办公 家庭 '"), 2);
        // Group 12 carries the renamed label and is stamped with now. Group 13 has only 家庭 and
        // keeps its old stamp, so untouched occurrences are not written.
        QCOMPARE(text("select updatetime from rctable where groupid=12"), QString("2024-03-15 10:00:00"));
        QCOMPARE(text("select updatetime from rctable where groupid=13"), QString("2000-01-01 00:00:00"));
        // The task family is untouched.
        QCOMPARE(number("select count(*) from tasklinkplace where placename='工作'"), 2);
        QCOMPARE(text("select placenames from mytask where id=1"), QString("工作 家庭 "));

        tick(p.dlg, "家庭");
        boxes.queue(QMessageBox::Yes);
        QVERIFY(TestWidgets::clickButton(&p.dlg, "删除"));
        // The rename made this "办公 家庭 "; deleting 家庭 leaves "办公 " in the occurrences too.
        QCOMPARE(text("select qvtext1 from rctable where groupid=11"), QString("办公 "));
        QCOMPARE(text("select placenames from rcmytask where id=13"), QString(""));
    }

    void pickLabelsRunsTheDialog()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("pick");
        seed(false);
        QString labels = "工作";

        // PickLabels() does not return while its modal dialog is open. The timer is set up
        // beforehand and fires inside the dialog's own event loop, where it can operate the
        // widgets.
        QTimer::singleShot(0, [] {
            auto* dlg = qobject_cast<TaskLabelDialog*>(QApplication::activeModalWidget());
            QVERIFY(dlg && dlg->isVisible());
            QCOMPARE(dlg->windowTitle(), QString("管理/选择标签"));
            QVERIFY(dlg->isItemChecked(rowOf(*dlg, "工作")));
            tick(*dlg, "学习");
            QVERIFY(TestWidgets::clickButton(dlg, "确定"));
        });
        QVERIFY(PickLabels(nullptr, false, labels));
        // The text passed in ticks the labels and receives the result, again in list order: 工作
        // with two uses before the unused 学习.
        QCOMPARE(labels, QString("工作 学习 "));
        QVERIFY(!TestWidgets::topLevel<TaskLabelDialog>() || !TestWidgets::topLevel<TaskLabelDialog>()->isVisible());

        // Cancelled: the text stays, label edits made meanwhile stay too.
        QTimer::singleShot(0, [] {
            auto* dlg = qobject_cast<TaskLabelDialog*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            tick(*dlg, "家庭");
            // The rename is stored at once, so 取消 gives up the ticks but does not undo it.
            rename(*dlg, "学习", "读书");
            QVERIFY(TestWidgets::clickButton(dlg, "取消"));
        });
        QVERIFY(!PickLabels(nullptr, false, labels));
        // The caller's text still says 学习, although that label is now called 读书: a cancelled
        // dialog leaves it untouched.
        QCOMPARE(labels, QString("工作 学习 "));
        QCOMPARE(number("select count(*) from taskplaces where placesname='读书'"), 1);
    }

    void recordLinksFromText()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("links");
        seed(false);
        // One text with all the awkward cases: a leading blank, a comma, 家庭 twice, the refused 全部
        // and a quoted name containing a blank. The refused name brings a warning but does not
        // stop the others from being saved.
        QVERIFY(SaveTaskLabels(nullptr, " 家庭,出差 家庭 全部 \"两 字\"", 5));
        QCOMPARE(boxes.texts(), QStringList({"不能添加标签 全部！"}));
        QCOMPARE(boxes.requests().first().icon, QMessageBox::Warning);
        LabelStore store(Db(), LabelStore::Family::Tasks);
        // The name with a blank is given back in quotes, since it would otherwise read as two
        // labels.
        QCOMPARE(store.linkedText(5), QString("家庭 出差 \"两 字\" "));
        QVERIFY(store.exists("出差"));
        QVERIFY(store.exists("两 字"));
        QVERIFY(!store.exists("全部"));
        QCOMPARE(number("select count(*) from tasklinkplace where taskid=5 and placename='家庭'"), 1);

        // A text of blanks alone removes all links of record 5, and the last check shows that
        // those of record 1 are left alone.
        QVERIFY(SaveTaskLabels(nullptr, "  ", 5));
        QCOMPARE(number("select count(*) from tasklinkplace where taskid=5"), 0);
        QCOMPARE(number("select count(*) from tasklinkplace where taskid=1"), 2);
    }
};

QM_TEST_MAIN(TestLabelPicker)
#include "tst_labelpicker.moc"
