// The record editor "收支记录" as the account book window and the goal
// editor's 记账 tab open it: its checks, saves, and the item lists it fills.
#include "MoneyProgram.h"
#include "support/TestMain.h"

#include "core/LinkTextEdit.h"
#include "gtd/Gtd.h"
#include "gtd/GoalEditor.h"
#include "records/BookRecordDialog.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>
#include <cmath>
#include <limits>

// Drives the record editor through its real widgets and checks the result in three places: the
// message boxes, the moneylist table and the lists that show the records. Tests that start from
// the book window hand a callback to runEditor, which opens the editor and runs the callback on
// it; the goal test opens the editor from the goal's own tab instead. Values that matter after the
// editor closes are copied out to locals inside the callback. Program state comes from the base
// class and is set up and torn down around every test, so row counts start from an empty table.
class TestMoneyEditor : public QObject, public MoneyProgram {
    Q_OBJECT

    // Runs the book's 新增记录 (or 编辑 of row) with act on the editor.
    void runEditor(AccountBookMainWindow* w, const std::function<void(BookRecordDialog*)>& act, int row = -1)
    {
        // The watcher has to exist before the click below, since the editor appears during that
        // click and fired() is checked straight after it. A failed QVERIFY or QCOMPARE inside act
        // returns from act alone, so the closing step still runs.
        WhenShown<BookRecordDialog> editor([act](BookRecordDialog* e) {
            act(e);
            // A refused save leaves the editor open, so it is cancelled here; after a successful
            // 保存并关闭 it is already hidden and is left alone.
            if (e->isVisible()) e->reject();
        });
        if (row < 0) QVERIFY(TestWidgets::clickButton(w, QStringLiteral("新增记录")));
        else {
            // The edit button works on the current row, so the row is made current first. A
            // negative row means a new record.
            w->recordsView->setCurrentIndex(w->recordsView->model()->index(row, 0));
            QVERIFY(TestWidgets::clickButton(w, QStringLiteral("recordEdit")));
        }
        QVERIFY(editor.fired());
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and also before each data row, so one amount's
    // saved record can't be counted in the next.
    void init() { startProgram(); }
    void cleanup()
    {
        // Goal editors are destroyed while the program is still running, so none is left when
        // stopProgram takes it down.
        for (GoalEditor* e : GoalEditor::openEditors()) {
            e->modified = false;
            delete e;
        }
        stopProgram();
    }

    // Three saves fail in turn: no item, then no amount, then an amount that is not a number. Each
    // is mended just enough to reach the next check, which proves the item is checked before the
    // amount.
    void checksComeInOrderAndBadAmountsKeepTheInput()
    {
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        QString amountAfter;
        runEditor(w, [&](BookRecordDialog* e) {
            QCOMPARE(e->datePicker->displayFormat(), QStringLiteral("yyyy-MM-dd dddd"));
            // The expected text is a fixed day, so a new record must take its date from the test
            // program's set day and not from the real clock.
            QCOMPARE(e->datePicker->text(), QStringLiteral("2024-03-10 星期日"));
            QVERIFY(e->expenseRadio->isChecked());
            TestWidgets::clickButton(e, QStringLiteral("保存并关闭"));
            QCOMPARE(boxes_->last(), QStringLiteral("收支项目不能为空，请重新填写？"));
            e->expenseItems->setCurrentIndex(0);
            TestWidgets::clickButton(e, QStringLiteral("保存并关闭"));
            QCOMPARE(boxes_->last(), QStringLiteral("金额不能为空，请重新填写？"));
            QTest::keyClicks(e->amountEdit, QStringLiteral("abc"));
            TestWidgets::clickButton(e, QStringLiteral("保存并关闭"));
            QVERIFY(boxes_->last().contains(QStringLiteral("abc")));
            QVERIFY(e->isVisible());
            amountAfter = e->amountEdit->text();
        });
        // Exactly one box per refused save; a further box would mean that one save reported two
        // problems.
        QCOMPARE(boxes_->count(), 3);
        QCOMPARE(amountAfter, QStringLiteral("abc"));
        QCOMPARE(cell("select count(*) from moneylist").toInt(), 0);
    }

    // An amount is a finite number kept to two decimals: inf, nan and a
    // number too large for a double are refused as any other text is,
    // with the input kept; the others are stored as the list shows them.
    void amountsAreFiniteNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored"); // NaN: refused
        // NaN marks refusal because no accepted amount can equal it. It is unequal even to itself,
        // so the test has to ask std::isnan and can't compare.
        const double refused = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("inf") << "inf" << refused;
        QTest::newRow("-inf") << "-inf" << refused;
        QTest::newRow("Infinity") << "Infinity" << refused;
        QTest::newRow("nan") << "nan" << refused;
        QTest::newRow("NaN") << "NaN" << refused;
        // The largest double is about 1.8e308, so 1e400 has no finite value.
        QTest::newRow("too large") << "1e400" << refused;
        QTest::newRow("two decimals, half up") << "12.345" << 12.35;
        // -0.125 is exact in binary and so a true tie: rounding away from zero gives -0.13, where
        // rounding to even or towards positive infinity would give -0.12.
        QTest::newRow("half up below zero") << "-0.125" << -0.13;
        QTest::newRow("exponent") << "1.5e3" << 1500.0;
        QTest::newRow("negative") << "-3.5" << -3.5;
    }
    void amountsAreFiniteNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        QString kept;
        bool open = false;
        runEditor(w, [&](BookRecordDialog* e) {
            // The two leading spaces belong to the shown text of a sub-item. findText matches
            // exactly by default, so without them it returns -1, no item is chosen and the save
            // stops at the item check before it reaches the amount.
            e->expenseItems->setCurrentIndex(e->expenseItems->findText(QStringLiteral("  汽油费")));
            QTest::keyClicks(e->amountEdit, typed);
            TestWidgets::clickButton(e, QStringLiteral("保存并关闭"));
            // Read before the callback ends, because runEditor then closes an editor that is still
            // open.
            open = e->isVisible();
            kept = e->amountEdit->text();
        });
        // A refused amount must be quoted in the message, stay in the field and leave the table
        // empty.
        if (std::isnan(stored)) {
            QCOMPARE(boxes_->last(), QStringLiteral("“%1”不是有效的金额，请重新填写！").arg(typed));
            QVERIFY(open);
            QCOMPARE(kept, typed);
            QCOMPARE(cell("select count(*) from moneylist").toInt(), 0);
            return;
        }
        QVERIFY(!open);
        // QCOMPARE compares doubles with a small relative tolerance, so 12.35 need not match to
        // the last bit.
        QCOMPARE(cell("select zcje from moneylist").toDouble(), stored);
    }

    void saveAndNewTwiceMakesTwoRows()
    {
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        runEditor(w, [](BookRecordDialog* e) {
            // The amount field is never cleared here: the second pass types into what the first
            // save left. If 保存并新增 kept the old text, both digits would end up in one amount.
            for (const QString& amount : {QStringLiteral("1"), QStringLiteral("2")}) {
                e->incomeRadio->setChecked(true);
                e->incomeItems->setCurrentIndex(e->incomeItems->findText(QStringLiteral("奖金")));
                QTest::keyClicks(e->amountEdit, amount);
                TestWidgets::clickButton(e, QStringLiteral("保存并新增"));
                QVERIFY(e->amountEdit->text().isEmpty());
                // The type falls back to expense after each save, which is why the loop picks
                // income again on every pass.
                QVERIFY(e->expenseRadio->isChecked());
                // Id 0 means a record not stored yet. Had the first id been kept, the second save
                // could overwrite that row and not add one.
                QCOMPARE(e->recordId(), qint64(0));
            }
        });
        // Income rows have xmlx 0 and hold their amount in srje, with zcje at zero.
        QCOMPARE(cell("select count(*) from moneylist where xmlx=0 and xmname='奖金' and zcje=0").toInt(), 2);
        // 1 + 2 = 3, so both amounts were stored separately and neither replaced the other.
        QCOMPARE(cell("select total(srje) from moneylist").toDouble(), 3.0);
        QCOMPARE(w->recordsView->model()->rowCount(), 2);
    }

    void editingTurnsAnExpenseIntoIncomeAndKeepsSubItemsPlain()
    {
        const qint64 id = addRecord(1, QStringLiteral("汽油费"), QStringLiteral("2024-03-09 08:30:00"), 88, QStringLiteral("加满"),
                                    QString());
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        // The first pass saves with nothing changed. The list shows the item indented, and the
        // query afterwards proves that the indent is not written back to xmname.
        runEditor(w, [](BookRecordDialog* e) {
            QCOMPARE(e->expenseItems->currentText(), QStringLiteral("  汽油费"));
            QCOMPARE(e->amountEdit->text(), QStringLiteral("88"));
            QCOMPARE(e->remarkEdit->toPlainText(), QStringLiteral("加满"));
            TestWidgets::clickButton(e, QStringLiteral("保存并关闭"));
        }, 0);
        QCOMPARE(cell("select xmname from moneylist where id=?", {id}).toString(), QStringLiteral("汽油费"));
        // The second pass switches the type but leaves the amount alone: 88 has to move from zcje
        // to srje, zcje has to drop to zero, and the row must keep its id.
        runEditor(w, [](BookRecordDialog* e) {
            e->incomeRadio->setChecked(true);
            e->incomeItems->setCurrentIndex(e->incomeItems->findText(QStringLiteral("工资")));
            TestWidgets::clickButton(e, QStringLiteral("保存并关闭"));
        }, 0);
        QCOMPARE(cell("select count(*) from moneylist").toInt(), 1);
        QCOMPARE(cell("select srje from moneylist where id=?", {id}).toDouble(), 88.0);
        QCOMPARE(cell("select zcje from moneylist where id=?", {id}).toDouble(), 0.0);
        QCOMPARE(cell("select xmlx from moneylist where id=?", {id}).toInt(), 0);
        // Read from the open book window's model, so the list must have refreshed itself after the
        // save.
        QCOMPARE(w->recordsView->model()->index(0, 3).data().toString(), QStringLiteral("88.00￥"));
    }

    void goalEditorFilesNewRecordsUnderItsGoalWithTheBookClosed()
    {
        // The goal must be in the table before its editor is opened by id.
        exec("insert into target (id,pid,nodelevel,nodeindex,tagname) values (7,0,1,0,'买房')");
        QVERIFY(!AccountBookMainWindow::instance());
        Gtd::OpenGoalEditor(7);
        GoalEditor* goal = GoalEditor::findEditor(7);
        QVERIFY(goal);
        QVERIFY(QTest::qWaitForWindowExposed(goal));
        // The tab is found by its label in whichever tab widget holds it, so the test doesn't
        // depend on tab order or nesting.
        for (QTabWidget* tabs : goal->findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == QStringLiteral("记账")) tabs->setCurrentIndex(i);
        // Retries while events are processed, as the page may not be visible at once after the tab
        // switch.
        QTRY_VERIFY(goal->moneyList->isVisible());
        QString goalShown;
        QString itemShown;
        // runEditor can't serve here because it clicks a button of the book window, which is
        // closed in this test.
        WhenShown<BookRecordDialog> editor([&](BookRecordDialog* e) {
            goalShown = e->goalEdit->text();
            e->expenseItems->setCurrentIndex(e->expenseItems->findText(QStringLiteral("  房租")));
            itemShown = e->expenseItems->currentText();
            QTest::keyClicks(e->amountEdit, QStringLiteral("3000"));
            TestWidgets::clickButton(e, QStringLiteral("保存并关闭"));
        });
        QVERIFY(TestWidgets::clickButton(goal, QStringLiteral("newMoneyRecord")));
        QVERIFY(editor.fired());
        QCOMPARE(goalShown, QStringLiteral("买房"));
        QCOMPARE(itemShown, QStringLiteral("  房租"));
        // The test never sets a goal in the record editor, so 7 can only come from the goal editor
        // that opened it.
        QCOMPARE(cell("select tagid from moneylist").toInt(), 7);
        QCOMPARE(cell("select xmname from moneylist").toString(), QStringLiteral("房租"));
        QCOMPARE(goal->moneyList->model()->rowCount(), 1);
        QCOMPARE(goal->expenseLabel->text(), QStringLiteral("支出：3000.00￥"));
        // 打开 (a double-click) opens that record.
        QString amountShown;
        WhenShown<BookRecordDialog> again([&](BookRecordDialog* e) {
            amountShown = e->amountEdit->text();
            e->reject();
        });
        const QModelIndex first = goal->moneyList->model()->index(0, 0);
        goal->moneyList->setCurrentIndex(first);
        // A plain click comes first because an item view reports a double-click only on the index
        // that was last pressed. Events go to the viewport, whose coordinates visualRect uses.
        QTest::mouseClick(goal->moneyList->viewport(), Qt::LeftButton, {}, goal->moneyList->visualRect(first).center());
        QTest::mouseDClick(goal->moneyList->viewport(), Qt::LeftButton, {}, goal->moneyList->visualRect(first).center());
        QVERIFY(again.fired());
        // The editor shows the plain number, while the label above shows the same amount as
        // 3000.00￥.
        QCOMPARE(amountShown, QStringLiteral("3000"));
    }
};

QM_TEST_MAIN(TestMoneyEditor)
#include "tst_moneyeditor.moc"
