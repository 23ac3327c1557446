// The account book window "墨舟记帐本" as the user reaches and drives it from
// the main window: opening (and its password), the records with their
// filter, totals and order, the item trees, and closing with the account.
#include "MoneyProgram.h"
#include "support/ProgressWatch.h"
#include "support/StyleLook.h"
#include "support/TestMain.h"

#include "core/ChangeNotices.h"
#include "records/MoneyPassword.h"
#include "records/BookRecordDialog.h"

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>

// Stores rows straight in the money tables, drives the book window by mouse, keys and buttons, and
// compares what its views and labels show with what the tables hold. The window reads records when
// it opens, when a show button is pressed and when an analysis sheet is first shown, so the order
// of storing and showing decides what a test may expect. Expected dates take 2024-03-10 10:00 as
// the present. init and cleanup start and stop the program around each test;
// statusLineButtonOnlyWithAnAccount stops it early and builds its own main window.
class TestMoneyWindow : public QObject, public MoneyProgram {
    Q_OBJECT

    static QString label(AccountBookMainWindow* w, const QString& name) { return w->findChild<QLabel*>(name)->text(); }
    // Reads top-level rows only. In a composition this gives one text per item and leaves out the
    // records beneath it.
    static QStringList column(QTreeView* view, int c)
    {
        QStringList out;
        for (int r = 0; r < view->model()->rowCount(); ++r) out << view->model()->index(r, c).data().toString();
        return out;
    }
    // Callers pass either a caption such as 新增记录 or a plain name such as recordsShow. The result
    // is returned so that a test can fail when no button was clicked.
    static bool click(QWidget* w, const QString& button)
    {
        return TestWidgets::clickButton(w, button);
    }
    // Clicks the tab of 分析报表, then the tab of the sheet, as the user does.
    static void showSheet(AccountBookMainWindow* w, int sheet)
    {
        QTabBar* pages = w->pages->tabBar();
        QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(2).center());
        auto* sheets = w->findChild<QTabWidget*>(QStringLiteral("analysisSheets"));
        QTabBar* bar = sheets->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(sheet).center());
        // A failed compare leaves only this helper; the calling test runs on, marked as failed,
        // unless it asks QTest::currentTestFailed().
        QCOMPARE(sheets->currentIndex(), sheet);
    }

private Q_SLOTS:
    void init() { startProgram(); }
    void cleanup() { stopProgram(); }

    void opensFromToolsMenuWithEmptyTotals()
    {
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("墨舟记帐本"));
        QCOMPARE(w->size(), QSize(870, 640));
        QCOMPARE(w->recordsPeriod.preset->currentText(), QStringLiteral("近30天"));
        // Thirty days with both ends counted: 10 to 29 February 2024 is 20 days, and 1 to 10 March
        // is 10 more.
        QCOMPARE(w->recordsPeriod.from->date(), QDate(2024, 2, 10));
        QCOMPARE(w->recordsPeriod.to->date(), QDate(2024, 3, 10));
        // The same four texts stand above and below the list; the digit after the prefix picks the
        // caption, income, expense or balance.
        for (const QString& prefix : {QStringLiteral("topTotal"), QStringLiteral("bottomTotal")}) {
            QCOMPARE(label(w, prefix + "0"), QStringLiteral("2024-02-10 至 2024-03-10 总计"));
            QCOMPARE(label(w, prefix + "1"), QStringLiteral("收入：0.00￥"));
            QCOMPARE(label(w, prefix + "2"), QStringLiteral("支出：0.00￥"));
            QCOMPARE(label(w, prefix + "3"), QStringLiteral("结余：0.00￥"));
        }
        QCOMPARE(w->recordsView->model()->rowCount(), 0);
        // A second open shows the same window.
        QCOMPARE(openBook(), w);
        // Closing frees it.
        w->close();
        // Polled, since the window may go only after the event loop has run on from close().
        QTRY_VERIFY(!AccountBookMainWindow::instance());
    }

    void newRecordIsListedAndCounted()
    {
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        // Set up before 新增记录 is clicked, because the click brings up the editor and fired() is
        // checked right after it.
        WhenShown<BookRecordDialog> editor([](BookRecordDialog* e) {
            // Sub-items are indented by two spaces in the box, and findText needs the exact text.
            // The saved record carries the bare name, as the list shows below.
            e->expenseItems->setCurrentIndex(e->expenseItems->findText(QStringLiteral("  汽油费")));
            QTest::keyClicks(e->amountEdit, QStringLiteral("12.5"));
            TestWidgets::clickButton(e, QStringLiteral("保存并关闭"));
        });
        QVERIFY(click(w, QStringLiteral("新增记录")));
        QVERIFY(editor.fired());
        QCOMPARE(column(w->recordsView, 0), QStringList{QStringLiteral("汽油费")});
        QCOMPARE(column(w->recordsView, 4), QStringList{QStringLiteral("12.50￥")});
        QCOMPARE(label(w, "topTotal2"), QStringLiteral("支出：12.50￥"));
        // Balance is income less expense: 0.00 - 12.50 = -12.50.
        QCOMPARE(label(w, "bottomTotal3"), QStringLiteral("结余：-12.50￥"));
        // The date was not touched in the editor, so the record gets the present date and time.
        QCOMPARE(cell("select szrq from moneylist").toString(), QStringLiteral("2024-03-10 10:00:00"));
    }

    void passwordIsAskedBeforeTheBookOpens()
    {
        // Stored before the first open, so that all three attempts below meet a book with a
        // password.
        QVERIFY(StoreBookPassword(Db(), QStringLiteral("pw")));
        bool prompted = false;
        QVERIFY(!openBook(QStringLiteral("wrong"), false, &prompted));
        QVERIFY(prompted);
        QCOMPARE(boxes_->last(), QStringLiteral("密码错误!"));
        QVERIFY(!openBook(std::nullopt));  // 取消: nothing, no message
        // Still the one box from the wrong password; giving up the prompt adds none, and neither
        // does the right password further down.
        QCOMPARE(boxes_->count(), 1);
        AccountBookMainWindow* w = openBook(QStringLiteral("pw"), true, &prompted);
        QVERIFY(prompted);
        QVERIFY(w);
        QCOMPARE(boxes_->count(), 1);
    }

    void filterFindsWholeDaysTrimmedItemsAndMembers()
    {
        // 23:59 on the last day of the period: the end date has to take in the whole day, not stop
        // at its midnight.
        addRecord(1, QStringLiteral("午餐"), QStringLiteral("2024-03-10 23:59:00"), 20, QStringLiteral("和同事"), QStringLiteral("爸爸"));
        addRecord(1, QStringLiteral("晚餐"), QStringLiteral("2024-03-09 19:00:00"), 30);
        addRecord(0, QStringLiteral("工资"), QStringLiteral("2024-03-01 09:00:00"), 5000);
        // Puts 午餐 under the item with id 10, which is 饮食. As a sub-item it appears indented in the
        // box, while the records hold the name without spaces, so the filter has to trim it.
        exec("insert into moneytype (pid,nodelevel,indexnum,xmtype,xmname) values (10,1,9,1,'午餐')");
        exec("insert into moneyuser (indexnum,xmname) values (1,'爸爸')");
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        QCOMPARE(column(w->recordsView, 0), (QStringList{"午餐", "晚餐", "工资"}));
        // The totals cover the listed records: 5000 income, and 20 + 30 = 50 expense.
        QCOMPARE(label(w, "topTotal1"), QStringLiteral("收入：5000.00￥"));
        QCOMPARE(label(w, "topTotal2"), QStringLiteral("支出：50.00￥"));
        w->itemBox->setCurrentIndex(w->itemBox->findText(QStringLiteral("  午餐")));
        QVERIFY(w->itemBox->currentIndex() > 0);
        QVERIFY(click(w, QStringLiteral("recordsShow")));
        QCOMPARE(column(w->recordsView, 0), QStringList{"午餐"});
        // Index 0 drops the item filter, so the next result depends on the member and the period
        // alone.
        w->itemBox->setCurrentIndex(0);
        w->memberBox->setCurrentText(QStringLiteral("爸爸"));
        // Weeks run from Sunday to Saturday, and 10 March 2024 is a Sunday. 晚餐 on the 9th
        // therefore falls just outside.
        w->recordsPeriod.preset->setCurrentText(QStringLiteral("本周"));
        QCOMPARE(w->recordsPeriod.from->date(), QDate(2024, 3, 10));
        QCOMPARE(w->recordsPeriod.to->date(), QDate(2024, 3, 16));
        QVERIFY(click(w, QStringLiteral("recordsShow")));
        QCOMPARE(column(w->recordsView, 0), QStringList{"午餐"});
        // A picker changed by hand empties its preset.
        w->recordsPeriod.from->setDate(QDate(2024, 3, 1));
        QCOMPARE(w->recordsPeriod.preset->currentText(), QString());
        // "收入" leaves only income items to choose.
        w->typeBox->setCurrentIndex(1);
        QVERIFY(w->itemBox->findText(QStringLiteral("工资")) >= 0);
        QCOMPARE(w->itemBox->findText(QStringLiteral("交通")), -1);
        // Changing the type refills the item box and leaves nothing chosen, not even its first
        // entry.
        QCOMPARE(w->itemBox->currentIndex(), -1);
    }

    void headerClicksSortAndTiesKeepTheirOrder()
    {
        // The values are picked to show the sort rules: two records share a day and the whole part
        // of the amount, and the names mix upper and lower case.
        const qint64 a = addRecord(1, QStringLiteral("B"), QStringLiteral("2024-03-05 08:00:00"), 10.9);
        const qint64 b = addRecord(1, QStringLiteral("a"), QStringLiteral("2024-03-05 20:00:00"), 10.1);
        const qint64 c = addRecord(1, QStringLiteral("c"), QStringLiteral("2024-03-06 08:00:00"), 3);
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        // Column 0 holds the record id under Qt::UserRole, so rows can be told apart whatever the
        // visible texts are.
        auto ids = [w] {
            QList<qint64> out;
            for (int r = 0; r < w->recordsView->model()->rowCount(); ++r)
                out << w->recordsView->model()->index(r, 0).data(Qt::UserRole).toLongLong();
            return out;
        };
        // c has the newest day. a and b share a day and keep the order they were stored in,
        // although b is twelve hours later, so the time of day does not count.
        QCOMPARE(ids(), (QList<qint64>{c, a, b}));
        // The arrow shows the order the rows come in: by date, newest first.
        QHeaderView* header = w->recordsView->header();
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), 1);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        // Another column keeps the direction, descending here.
        const QPoint amount(header->sectionViewportPosition(4) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, amount);
        QCOMPARE(ids(), (QList<qint64>{a, b, c}));  // 10 and 10 (ties stay) before 3
        QCOMPARE(header->sortIndicatorSection(), 4);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, amount);
        // Amounts compare by their whole part. With the decimals counted, 10.1 would come before
        // 10.9 and the order would be c, b, a.
        QCOMPARE(ids(), (QList<qint64>{c, a, b}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        const QPoint item(header->sectionViewportPosition(0) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, item);
        // Sorting by plain character codes would put the capital B first and give a, b, c.
        QCOMPARE(ids(), (QList<qint64>{b, a, c}));  // ascending without Latin case: a, B, c
        // 日期 right after a load turns the newest-first order round.
        QVERIFY(click(w, QStringLiteral("recordsShow")));
        // A reload drops the sort chosen by the user and goes back to date, newest first, with the
        // arrow following.
        QCOMPARE(ids(), (QList<qint64>{c, a, b}));
        QCOMPARE(header->sortIndicatorSection(), 1);
        const QPoint date(header->sectionViewportPosition(1) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, date);
        // The days turn round but the tie does not: a stays before b, so this is a fresh stable
        // sort and not a reversal of the rows.
        QCOMPARE(ids(), (QList<qint64>{a, b, c}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    }

    // Large amounts show whole: their columns widen to the widest text.
    void amountColumnsFitTheirTexts()
    {
        addRecord(0, QStringLiteral("工资"), QStringLiteral("2024-03-05 08:00:00"), 12345678.9);
        addRecord(1, QStringLiteral("汽油费"), QStringLiteral("2024-03-06 08:00:00"), 98765432.1);
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        // The list is newest first, which puts the income of 5 March in the last row.
        QCOMPARE(column(w->recordsView, 3).last(), QStringLiteral("12345678.90￥"));
        QHeaderView* header = w->recordsView->header();
        for (int c : {3, 4}) {
            // QTreeView declares sizeHintForColumn protected, while the base class has it public;
            // the cast makes the call possible.
            const int need = static_cast<QAbstractItemView*>(w->recordsView)->sizeHintForColumn(c);
            QVERIFY2(header->sectionSize(c) >= need, qPrintable(QStringLiteral("%1: %2 < %3").arg(c).arg(header->sectionSize(c)).arg(need)));
        }
        // Small amounts leave the columns as they were.
        exec("delete from moneylist");
        addRecord(1, QStringLiteral("汽油费"), QStringLiteral("2024-03-06 08:00:00"), 12.5);
        w->close();
        QTRY_VERIFY(!AccountBookMainWindow::instance());
        w = openBook();
        QVERIFY(w);
        QCOMPARE(w->recordsView->header()->sectionSize(4), 80);
    }

    void deleteKeyRemovesSelectedRecords()
    {
        const qint64 keep = addRecord(1, QStringLiteral("午餐"), QStringLiteral("2024-03-05 08:00:00"), 1);
        addRecord(1, QStringLiteral("晚餐"), QStringLiteral("2024-03-06 08:00:00"), 2);
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        w->recordsView->setFocus();
        // Row 0 is the newer 晚餐, so the record in keep must be the one left.
        w->recordsView->setCurrentIndex(w->recordsView->model()->index(0, 0));
        // The queued No serves one box only. The second Delete finds nothing queued and gets the
        // usual answer, which lets the deletion go ahead.
        boxes_->queue(QMessageBox::No);
        QTest::keyClick(w->recordsView, Qt::Key_Delete);
        QCOMPARE(boxes_->last(), QStringLiteral("确定删除选择项吗？"));
        QCOMPARE(cell("select count(*) from moneylist").toInt(), 2);
        QTest::keyClick(w->recordsView, Qt::Key_Delete);
        QCOMPARE(cell("select count(*) from moneylist").toInt(), 1);
        QCOMPARE(cell("select id from moneylist").toLongLong(), keep);
        QCOMPARE(w->recordsView->model()->rowCount(), 1);
    }

    void itemDeleteAndMovesFromTheItemsTab()
    {
        // One record on the item itself and one on its sub-item, because deleting the item treats
        // the two differently.
        const qint64 own = addRecord(1, QStringLiteral("交通"), QStringLiteral("2024-03-05 08:00:00"), 1);
        const qint64 child = addRecord(1, QStringLiteral("汽油费"), QStringLiteral("2024-03-05 08:00:00"), 1);
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        w->pages->setCurrentIndex(1);
        QTreeView* tree = w->expenseTree;
        QCOMPARE(tree->model()->index(0, 0).data().toString(), QStringLiteral("交通"));
        // Moving the second top-level item up writes 0 and 1.
        tree->setFocus();
        tree->setCurrentIndex(tree->model()->index(1, 0));
        QVERIFY(click(w, QStringLiteral("上移")));
        QCOMPARE(tree->model()->index(0, 0).data().toString(), QStringLiteral("饮食"));
        // Both items are numbered by their new row, counting up from 0. The member list goes the
        // other way, with its highest number on top.
        QCOMPARE(cell("select indexnum from moneytype where id=10").toInt(), 0);
        QCOMPARE(cell("select indexnum from moneytype where id=9").toInt(), 1);
        // The first one cannot go further up.
        tree->setFocus();
        tree->setCurrentIndex(tree->model()->index(0, 0));
        QVERIFY(click(w, QStringLiteral("上移")));
        QCOMPARE(tree->model()->index(0, 0).data().toString(), QStringLiteral("饮食"));
        // Deleting 交通 takes its sub-items; only its own records lose their item.
        tree->setFocus();
        // After the move 交通 is at row 1.
        tree->setCurrentIndex(tree->model()->index(1, 0));
        QVERIFY(click(w, QStringLiteral("itemDelete")));
        QCOMPARE(boxes_->last(), QStringLiteral("确定删除选择项以及子项吗？"));
        QCOMPARE(cell("select count(*) from moneytype where id=9 or pid=9").toInt(), 0);
        // The deleted item's own record stays but loses its item name. The record on 汽油费 keeps
        // that name even though the sub-item is gone as well.
        QCOMPARE(cell("select xmname from moneylist where id=?", {own}).toString(), QString());
        QCOMPARE(cell("select xmname from moneylist where id=?", {child}).toString(), QStringLiteral("汽油费"));
        QCOMPARE(tree->model()->index(1, 0).data().toString(), QStringLiteral("服饰美容"));
    }

    void analysesShowPeriodSums()
    {
        addRecord(0, QStringLiteral("工资"), QStringLiteral("2024-03-02 08:00:00"), 1000);
        addRecord(1, QStringLiteral("汽油费"), QStringLiteral("2024-03-04 08:00:00"), 300);
        addRecord(1, QStringLiteral("交通"), QStringLiteral("2024-03-05 08:00:00"), 20);
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        showSheet(w, 0);
        QCOMPARE(column(w->incomeSums, 0), QStringList{"工资合计"});
        QCOMPARE(column(w->incomeSums, 1), QStringList{"1"});
        QCOMPARE(column(w->incomeSums, 2), QStringList{"1000.00￥"});
        // 1000 - 300 - 20 = 680.
        QCOMPARE(w->comparisonLabels[3]->text(), QStringLiteral("结余：680.00￥"));
        showSheet(w, 2);
        QCOMPARE(w->compositionLabels[1][0]->text(), QStringLiteral("总支出：320.00￥"));
        // The first index 1 selects expenses. 汽油费 is a sub-item of 交通, so 300 + 20 add up in one
        // row.
        QCOMPARE(column(w->compositionViews[1], 3), QStringList{"320.00￥"});
        // An empty period: zero bars, empty pies and trees.
        w->sheetPeriods[0].preset->setCurrentText(QStringLiteral("上季度"));
        QVERIFY(click(w->findChild<QWidget*>("analysisSheets"), QStringLiteral("sheet0View")));
        QCOMPARE(w->comparisonLabels[1]->text(), QStringLiteral("收入：0.00￥"));
        w->sheetPeriods[2].preset->setCurrentText(QStringLiteral("上季度"));
        QVERIFY(click(w->findChild<QWidget*>("analysisSheets"), QStringLiteral("sheet2View")));
        QCOMPARE(w->compositionViews[1]->model()->rowCount(), 0);
    }

    // A composition lists each item (bold, its total) with its records
    // under it; the shading alternates over items and records alike.
    void compositionListsItemsWithTheirRecords()
    {
        // Two records on one sub-item and one under another item, so that grouping, order and
        // shading can all be told apart; the two-line remark tests the shortened cell.
        addRecord(1, QStringLiteral("汽油费"), QStringLiteral("2024-03-04 08:00:00"), 300, QStringLiteral("加满\n第二行"));
        addRecord(1, QStringLiteral("工作餐"), QStringLiteral("2024-03-05 12:00:00"), 20, QStringLiteral("午餐"));
        addRecord(1, QStringLiteral("汽油费"), QStringLiteral("2024-03-06 08:00:00"), 200);
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        showSheet(w, 2);
        QTreeView* view = w->compositionViews[1];
        QAbstractItemModel* m = view->model();
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("支出项目"));
        QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("支出金额"));
        QCOMPARE(m->rowCount(), 2);
        // Items in the items' order: 交通 before 饮食.
        const QModelIndex carItem = m->index(0, 0);
        QCOMPARE(carItem.data().toString(), QStringLiteral("交通"));
        QCOMPARE(m->index(1, 0).data().toString(), QStringLiteral("饮食"));
        QCOMPARE(m->index(1, 3).data().toString(), QStringLiteral("20.00￥"));
        QVERIFY(carItem.data(Qt::FontRole).value<QFont>().bold());
        // 300 + 200 from the two 汽油费 records, summed under their parent item.
        QCOMPARE(carItem.siblingAtColumn(3).data().toString(), QStringLiteral("500.00￥"));
        QCOMPARE(carItem.siblingAtColumn(3).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        QCOMPARE(m->rowCount(carItem), 2);
        const QModelIndex first = m->index(0, 0, carItem);
        QCOMPARE(first.parent(), carItem);
        QVERIFY(!first.data(Qt::FontRole).value<QFont>().bold());
        QCOMPARE(first.data().toString(), QStringLiteral("汽油费"));
        // Records under an item run oldest first, unlike the main list, and show the day without
        // the time.
        QCOMPARE(first.siblingAtColumn(1).data().toString(), QStringLiteral("2024-03-04"));
        // The cell shows only the first line of the remark; the tooltip keeps all of it.
        QCOMPARE(first.siblingAtColumn(2).data().toString(), QStringLiteral("加满"));
        QCOMPARE(first.siblingAtColumn(2).data(Qt::ToolTipRole).toString(), QStringLiteral("加满\n第二行"));
        QCOMPARE(first.siblingAtColumn(3).data().toString(), QStringLiteral("300.00￥"));
        QVERIFY(view->isExpanded(carItem));
        // Rows in the order shown: item, record, record, item, record.
        QList<QModelIndex> shown;
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex item = m->index(r, 0);
            shown << item;
            for (int c = 0; c < m->rowCount(item); ++c) shown << m->index(c, 0, item);
        }
        QCOMPARE(shown.size(), 5);
        // Unshaded rows return no background at all. Counting item and record rows together,
        // positions 1 and 3 are shaded: the first record of 交通 and the item 饮食.
        for (int i = 0; i < shown.size(); ++i)
            QCOMPARE(shown[i].data(Qt::BackgroundRole).isValid(), i % 2 == 1);
    }

    void analysesReadTheRecordsWhenTheirSheetIsFirstShown()
    {
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        // Saved after the window opened: each sheet shown afterwards counts it.
        addRecord(1, QStringLiteral("汽油费"), QStringLiteral("2024-03-04 08:00:00"), 300);
        showSheet(w, 2);
        QCOMPARE(w->compositionLabels[1][0]->text(), QStringLiteral("总支出：300.00￥"));
        QCOMPARE(column(w->compositionViews[1], 3), QStringList{"300.00￥"});
        showSheet(w, 0);
        // The comparison sheet sums by the record's own item, 汽油费, where the composition groups it
        // under 交通.
        QCOMPARE(column(w->expenseSums, 0), QStringList{"汽油费合计"});
        QCOMPARE(w->comparisonLabels[2]->text(), QStringLiteral("支出：300.00￥"));
        // A sheet shown before keeps its figures until 查看 runs it again.
        addRecord(1, QStringLiteral("交通"), QStringLiteral("2024-03-05 08:00:00"), 20);
        // Coming back to a sheet does not read again, so the new 20 is missing until the button is
        // pressed: 300 before, 320 after.
        showSheet(w, 2);
        QCOMPARE(w->compositionLabels[1][0]->text(), QStringLiteral("总支出：300.00￥"));
        QVERIFY(click(w->findChild<QWidget*>("analysisSheets"), QStringLiteral("sheet2View")));
        QCOMPARE(w->compositionLabels[1][0]->text(), QStringLiteral("总支出：320.00￥"));
    }

    // A composition over many records shows a window-modal progress with
    // 取消 from its start (its records counted first); 取消 leaves the sheet
    // as it was, and a later run shows the whole composition.
    void longCompositionShowsProgressFromTheStartAndCancels()
    {
        // One statement makes the numbers 1 to kLongRows and a record of amount 1 for each. The
        // remainder by 600 keeps the times between 08:00 and 17:59 on 1 March, so all of them fall
        // in the default period.
        QVERIFY(Db().exec(QStringLiteral("insert into moneylist (tagid,xmlx,xmname,szrq,remark,srje,zcje,jtcy) "
                                         "with recursive k(i) as (select 1 union all select i+1 from k where i<?) "
                                         "select 0, 1, '汽油费', datetime('2024-03-01 08:00:00', '+' || (i % 600) || ' minutes'), "
                                         "'说明' || i, 0, 1, '' from k"),
                          {LongWork::kLongRows}));
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        // Only a dialog shown from the start is seen: the usual one waits a minute.
        ProgressWatch watch(60000);
        // This first run is cancelled, so it must leave the view and its label empty, as they were
        // before the sheet was shown.
        watch.restart(true);
        showSheet(w, 2);
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QCOMPARE(watch.labels.value(0), QStringLiteral("正在分析..."));
        QCOMPARE(w->compositionViews[1]->model()->rowCount(), 0);
        QVERIFY(w->compositionLabels[1][0]->text().isEmpty());
        // This time the run goes to its end. The sheet is already showing, so its button has to
        // start it.
        watch.restart(false);
        QVERIFY(click(w->findChild<QWidget*>("analysisSheets"), QStringLiteral("sheet2View")));
        QVERIFY(watch.sawDialog);
        // At amount 1 per record the total equals the number of rows, so a lost or doubled record
        // would show in the text.
        QCOMPARE(w->compositionLabels[1][0]->text(), QStringLiteral("总支出：%1.00￥").arg(LongWork::kLongRows));
        QCOMPARE(w->compositionViews[1]->model()->rowCount(w->compositionViews[1]->model()->index(0, 0)),
                 LongWork::kLongRows);
    }

    // The status line's 墨舟记账本 is offered only while an account is open,
    // as the other account commands are; once one opens it opens the book.
    // The lists draw their plain cells from kept lines: every list must look
    // exactly as the style draws it, pixel for pixel (colours, shaded rows,
    // selection, elided and several-line remarks, empty cells), on its first
    // paint and when painted again.
    void listsLookAsTheStyleDrawsThem()
    {
        const QString longRemark = QStringLiteral("一段很长的说明文字，需要在较窄的列里被省略显示 with some Latin text too");
        // The remainders mix the cases: income in one row of five, then long, two-line and empty
        // remarks in turn, and a member in one row of four. The days run from 1 to 9 March, all
        // inside the default period.
        for (int i = 0; i < 40; ++i) {
            const bool income = i % 5 == 0;
            addRecord(income ? 0 : 1, income ? QStringLiteral("工资") : (i % 2 ? QStringLiteral("工作餐") : QStringLiteral("汽油费")),
                      QStringLiteral("2024-03-%1 08:00:00").arg(1 + i % 9, 2, 10, QLatin1Char('0')), 10.5 + i,
                      i % 3 == 0 ? longRemark : (i % 3 == 1 ? QStringLiteral("第一行\n第二行") : QString()),
                      i % 4 ? QString() : QStringLiteral("妈妈"));
        }
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        QTreeView* records = w->recordsView;
        // A click on row 1 and a Shift click on row 3 select rows 1 to 3, so the comparison covers
        // selected and plain rows at once.
        QTest::mouseClick(records->viewport(), Qt::LeftButton, {}, records->visualRect(records->model()->index(1, 2)).center());
        QTest::mouseClick(records->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          records->visualRect(records->model()->index(3, 2)).center());
        QCOMPARE(records->selectionModel()->selectedRows().size(), 3);
        auto looksAsTheStyle = [](QTreeView* view) {
            // An empty view would match the style without drawing a single cell. A failed check
            // here leaves only the lambda, which is why the test looks at currentTestFailed()
            // after the calls.
            QVERIFY(view->model()->rowCount() > 0);
            QVERIFY2(paintsAsTheStyle(view), qPrintable(view->objectName()));
        };
        looksAsTheStyle(records);
        if (QTest::currentTestFailed()) return;
        showSheet(w, 0);
        looksAsTheStyle(w->expenseSums);
        if (QTest::currentTestFailed()) return;
        showSheet(w, 2);
        looksAsTheStyle(w->compositionViews[1]);
    }

    void statusLineButtonOnlyWithAnAccount()
    {
        // init has already started a program with an account open, and this test needs one
        // without. cleanup calls stopProgram again afterwards, so a second call has to be
        // harmless.
        stopProgram();
        TestHome::reset();
        InstallModules();
        MsgBoxAnswerer boxes;
        SharedServices services;
        MainWindow w;
        // isVisible() is true only if the parents are shown too, so the window must be up before
        // the button's state means anything.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* button = w.findChild<QToolButton*>(QStringLiteral("accountBookButton"));
        QVERIFY(button);
        QVERIFY(!button->isVisible());
        QVERIFY(!w.toolsMenu()->menuAction()->isVisible());
        // The account is made and opened only now, so the same button can be checked both before
        // and after.
        TestAccount acc(QStringLiteral("late"), false);
        QVERIFY(w.openAccount(acc.path(), false));
        QVERIFY(button->isVisible());
        button->click();
        AccountBookMainWindow* book = AccountBookMainWindow::instance();
        QVERIFY(book);
        QVERIFY(QTest::qWaitForWindowExposed(book));
        // Deleted at once instead of closed, so the book is gone before the main window and the
        // services it was opened from are destroyed at the end of the scope.
        delete book;
        QCOMPARE(boxes.count(), 0);
    }

    void bookClosesWhenTheAccountCloses()
    {
        QVERIFY(openBook());
        // Only the notice is sent and no account is closed here, so the window has to react to the
        // notice itself.
        ChangeNotices::announceAccountClosing();
        QTRY_VERIFY(!AccountBookMainWindow::instance());
    }
};

QM_TEST_MAIN(TestMoneyWindow)
#include "tst_moneywindow.moc"
