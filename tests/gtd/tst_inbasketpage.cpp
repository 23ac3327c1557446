// The in-basket page in the running main window: its date groups, the label
// filter menu, the search, the detail panel and its pending edits, deleting
// and trashing, processing, the CSV export, printing, and an item captured
// in a collector that becomes a task.
#include "support/FileSizeLimit.h"
#include "support/PdfPages.h"
#include "support/ProgressWatch.h"
#include "support/StatementTrace.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "GtdPageProgram.h"
#include "GtdRows.h"

#include "core/AccountState.h"
#include "core/AttachmentList.h"
#include "core/ChangeNotices.h"
#include "core/LongWork.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "gtd/Gtd.h"
#include "gtd/InBasketCsvExport.h"
#include "gtd/InBasketDateGroups.h"
#include "gtd/InBasketListModel.h"
#include "gtd/InBasketPrint.h"
#include "gtd/InBasketPage.h"
#include "gtd/CollectorWindow.h"
#include "platform/Gbk.h"
#include "platform/Report.h"
#include "core/ModuleRegistry.h"
#include "shell/GlobalSearchWindow.h"
#include "shell/MainWindow.h"
#include "tasks/TaskEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeView>

using namespace GtdRows;

namespace {
// Typing, one key press per character (any script).
void typeInto(QWidget* w, const QString& s)
{
    // The key code says nothing here: the edit takes the character from the event's text, which is
    // how Chinese characters without a key of their own can be typed.
    for (QChar c : s) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A Wednesday.
const QDateTime kNow(QDate(2024, 5, 22), QTime(10, 0));

// The year is fixed to that of kNow, and the default hour of 9 lies before the clock's 10:00, so
// at(5, 22) is an hour ago and at(5, 21) is yesterday.
QDateTime at(int month, int day, int hour = 9) { return QDateTime(QDate(2024, month, day), QTime(hour, 0)); }

// A link names its label by text, not by an id, and nothing here checks that the item or the label
// exists; the label menu test relies on that to link an item that is gone.
void link(qint64 key, const QString& label) { exec("insert into notelinkplace (noteid,placename) values (?,?)", {key, label}); }

// Written straight into the table, with no notice to an open page, so the tests call it before
// openPage().
void addLabel(const QString& name, int indexnum = 0)
{
    exec("insert into noteplaces (placesname,subplaces,indexnum) values (?,'',?)", {name, indexnum});
}

} // namespace

// Each test writes its rows straight into the tables, opens the page through the navigation bar,
// drives it with clicks, keys and actions, and then compares three things: what the list model
// shows, what the database holds and which message boxes came up. Rows go in before the page
// opens; changes made later reach it by the notices of the code that saves them. A bare exec()
// behind an open page leaves the list as it was, which one test uses on purpose.
class TestInBasketPage : public QObject, public GtdPageProgram {
    Q_OBJECT

    InBasketPage* page() const { return qobject_cast<InBasketPage*>(main_->view(ViewKind::InBasket)); }
    // page() is used unchecked, so this and the helpers built on it need the in-basket view to
    // exist; tests verify the result of openPage() first.
    InBasketListModel* model() const { return page()->model(); }

    // The 工作篮 button of the navigation bar.
    InBasketPage* openPage() { return clickNavButton(QStringLiteral("toolbar02")) ? page() : nullptr; }

    // The list as the user reads it: "caption" for a header, "  text" for an item.
    QStringList shownRows() const
    {
        // Read from the model and not from the view, so items under a collapsed header are listed
        // too. The tree has two levels: headers at the top, items as their children.
        QStringList out;
        for (int g = 0; g < model()->rowCount(); ++g) {
            const QModelIndex h = model()->index(g, 0);
            out << h.data().toString();
            for (int r = 0; r < model()->rowCount(h); ++r) out << "  " + model()->index(r, 0, h).data().toString();
        }
        return out;
    }

    // Gives an invalid index when no header has this caption, so it also serves to check whether a
    // header is there. Look the index up again after a change of the list: a plain QModelIndex
    // does not follow the model.
    QModelIndex headerRow(const QString& caption) const
    {
        for (int g = 0; g < model()->rowCount(); ++g)
            if (model()->index(g, 0).data().toString() == caption) return model()->index(g, 0);
        return {};
    }

    // A real mouse click, so selection, focus and the saving of a pending edit run as they do for
    // the user. The modifiers make it extend or toggle the selection.
    void clickRow(const QModelIndex& index, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTreeView* v = page()->vtNote;
        // visualRect() answers in viewport coordinates; without scrolling first, the centre of a
        // row further down would lie outside the viewport and the click would miss it.
        v->scrollTo(index);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, mods, v->visualRect(index).center());
    }

    // The row is found by its key at each call, so a click is still right after a reload or a
    // deletion has moved the rows.
    void clickKey(qint64 key, Qt::KeyboardModifiers mods = Qt::NoModifier) { clickRow(page()->findItemNode(key), mods); }

    // The main window's 操作 › 删除.
    void mainDelete() { QVERIFY(menuAction(main_->operationMenu(), "删除")->isVisible()); menuAction(main_->operationMenu(), "删除")->trigger(); }

private Q_SLOTS:
    // Runs before each test function and each data row. The tests reuse item keys from 1 and count
    // whole tables, so they depend on starting with none of the rows of the test before.
    void init() { startProgram(kNow, "inbox", QSize(1000, 700)); }
    void cleanup()
    {
        // The task editor and the collectors are windows beside the main one; they go first, while
        // the program they work with is still running.
        dropTaskEditor();
        Gtd::CloseCollectors();
        // The tests set lambdas that capture their own locals by reference. Left in place, the
        // hook would refer to a directory and a file name that ended with the test.
        InBasketCsvExport::pickFile() = nullptr;
        stopProgram();
    }

    // ---- date groups

    void dateHeaders_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("created");
        QTest::addColumn<QString>("caption");
        // Three different days as today, because the captions depend on the weekday. Weeks run
        // from Sunday to Saturday: for Wednesday 22 May this week starts on the 19th and last week
        // is the 12th to the 18th.
        const QDate wed(2024, 5, 22), sun(2024, 5, 26), mon(2024, 5, 27);
        // A date after today has no group of its own and falls under 今天.
        QTest::newRow("wed: tomorrow") << wed << wed.addDays(1) << "今天";
        QTest::newRow("wed: today") << wed << wed << "今天";
        QTest::newRow("wed: tuesday") << wed << wed.addDays(-1) << "昨天";
        QTest::newRow("wed: monday") << wed << wed.addDays(-2) << "前天";
        // Three days back is still this week but past 前天, so the weekday itself is the caption.
        QTest::newRow("wed: sunday") << wed << wed.addDays(-3) << "星期日";
        QTest::newRow("wed: last saturday") << wed << wed.addDays(-4) << "上周";
        QTest::newRow("wed: last sunday") << wed << wed.addDays(-10) << "上周";
        // Eleven days before the 22nd is Saturday the 11th, one day before last week begins; ten
        // days before, Sunday the 12th, still counts as 上周.
        QTest::newRow("wed: before last week") << wed << wed.addDays(-11) << "更早";
        // On a Sunday the week has just begun, so the day before is 上周 and not 昨天: the week's
        // border goes before the names of the near days. The Monday rows show the same for 前天.
        QTest::newRow("sun: saturday") << sun << sun.addDays(-1) << "上周";
        QTest::newRow("sun: seven days before") << sun << sun.addDays(-7) << "上周";
        QTest::newRow("sun: eight days before") << sun << sun.addDays(-8) << "更早";
        QTest::newRow("mon: sunday") << mon << mon.addDays(-1) << "昨天";
        QTest::newRow("mon: saturday") << mon << mon.addDays(-2) << "上周";
    }
    void dateHeaders()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, created);
        QFETCH(QString, caption);
        QCOMPARE(InBasketDateGroups::headerCaption(today, InBasketDateGroups::getDateHeader(today, created)), caption);
    }

    // The keys follow neither the dates nor the expected order, so the list can't pass by showing
    // rows as they were stored. Both levels are checked: groups from new to old, and within 昨天 the
    // 20:00 item before the 8:00 one. 11 May is eleven days back and so shares 更早 with 1 April.
    void listGroupsNewestFirstFromNavigationAndMenu()
    {
        addItem(1, "周日的事", "2", at(5, 19));
        addItem(2, "周一的事", "2", at(5, 20));
        addItem(3, "周二早上", "2", at(5, 21, 8));
        addItem(4, "周二晚上", "2", at(5, 21, 20));
        addItem(5, "上周六", "2", at(5, 18));
        addItem(6, "很久以前", "2", at(4, 1));
        addItem(7, "明天的事", "2", at(5, 23));
        addItem(8, "上上周六", "2", at(5, 11));
        QVERIFY(ModuleRegistry::has(ViewKind::InBasket));
        InBasketPage* p = openPage();
        QVERIFY(p && p->isVisible());
        QCOMPARE(main_->visibleView(), static_cast<ModuleView*>(p));
        QCOMPARE(shownRows(), QStringList({"今天", "  明天的事", "昨天", "  周二晚上", "  周二早上", "前天", "  周一的事",
                                           "星期日", "  周日的事", "上周", "  上周六", "更早", "  上上周六", "  很久以前"}));
        // A load opens the groups, unlike a header that is added later by a notice, which starts
        // collapsed.
        for (int g = 0; g < model()->rowCount(); ++g) QVERIFY(p->vtNote->isExpanded(model()->index(g, 0)));
        // Column 1 holds the creation date with its weekday. The first 13 characters are compared:
        // ten for the date, then the blank, the bracket and 星.
        QCOMPARE(model()->index(0, 1, model()->index(0, 0)).data().toString().left(13), QString("2024-05-23 (星"));
        QVERIFY(p->detailPanel->isHidden());
        QCOMPARE(p->labelHeader->text(), QString("标签：全部 >>"));

        // 视图 › 工作篮 (Ctrl+2) shows the same page without loading it again.
        main_->showView(ViewKind::Task);
        QAction* viewItem = menuAction(main_->viewMenu(), "工作篮");
        QVERIFY(viewItem && viewItem->isVisible());
        QCOMPARE(viewItem->shortcut(), QKeySequence("Ctrl+2"));
        viewItem->trigger();
        QCOMPARE(main_->visibleView(), static_cast<ModuleView*>(p));
    }

    void itemsSavedElsewhereComeAndGo()
    {
        // Three weeks old, so it stands under 更早 and the list has no 今天 header until the collector
        // saves its item.
        addItem(1, "旧的", "2", at(5, 1));
        InBasketPage* p = openPage();
        QVERIFY(p);
        // A collector saves a new item: it appears under a new (collapsed) header.
        CollectorWindow* c = static_cast<CollectorWindow*>(Gtd::FirstCollector(true));
        c->notetext->setPlainText("新收集的");
        QVERIFY(c->save());
        // The key is read after save(), once the new item has one; the same collector then saves
        // again under this key, which makes the second save a change and not another item.
        const qint64 key = c->itemKey().toLongLong();
        QVERIFY(p->findItemNode(key).isValid());
        QCOMPARE(p->findItemNode(key).parent().data().toString(), QString("今天"));
        QVERIFY(!p->vtNote->isExpanded(p->findItemNode(key).parent()));
        // Changed elsewhere: the row follows.
        c->notetext->setPlainText("新收集的（改）");
        QVERIFY(c->save());
        QCOMPARE(p->findItemNode(key).data().toString(), QString("新收集的（改）"));
        // Deleted elsewhere: the row goes, the header stays.
        QVERIFY(SharedServices::deleteInBasketItem(key));
        QVERIFY(!p->findItemNode(key).isValid());
        QVERIFY(headerRow("今天").isValid());
        // Reached when all checks passed; a failed one returns earlier and leaves the collector to
        // cleanup().
        delete c;
    }

    // ---- label filter and search

    void labelMenuFiltersTheList()
    {
        addLabel("家庭", 1);
        addLabel("工作", 2);
        addLabel("空闲", 3);
        addItem(1, "写周报", "2", at(5, 22, 8));
        addItem(2, "交房租", "2", at(5, 21));
        addItem(3, "开会", "2", at(5, 20));
        link(1, "工作");
        link(3, "工作");
        link(2, "家庭");
        link(99, "空闲"); // the item is gone: no entry
        InBasketPage* p = openPage();
        QVERIFY(p);
        QStringList captions;
        for (QAction* a : p->labelMenu->actions()) captions << a->text();
        QCOMPARE(captions, QStringList({"全部", "家庭(1)", "工作(2)"}));
        menuAction(p->labelMenu, "工作(2)")->trigger();
        // A caption set by a choice in the menu has no blank before >>, while the one the page
        // opens with does.
        QCOMPARE(p->labelHeader->text(), QString("标签：工作>>"));
        QCOMPARE(shownRows(), QStringList({"今天", "  写周报", "前天", "  开会"}));
        menuAction(p->labelMenu, "全部")->trigger();
        QCOMPARE(p->labelHeader->text(), QString("标签：全部>>"));
        QCOMPARE(model()->itemsInTreeOrder().size(), 3);
        // The counts follow items saved and deleted anywhere.
        QVERIFY(SharedServices::deleteInBasketItem(3));
        // Items 1 and 3 carried 工作; with item 3 deleted one is left, and the entry's caption
        // changes without the page being opened again.
        QVERIFY(menuAction(p->labelMenu, "工作(1)"));
        CollectorWindow* c = static_cast<CollectorWindow*>(Gtd::FirstCollector(true));
        c->loadItem("2");
        // Several labels are typed in one line with blanks between them. Item 2 already had 家庭, so
        // that count stays at 1, while 工作 goes from 1 to 2.
        c->newplaces->setEditText("家庭 工作");
        QVERIFY(c->save());
        captions.clear();
        for (QAction* a : p->labelMenu->actions()) captions << a->text();
        QCOMPARE(captions, QStringList({"全部", "家庭(1)", "工作(2)"}));
        delete c;
    }

    void searchFindsTheTextLiterally_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        // In the order of the list, newest first: the items are created at 9, 8, 7 and 6 o'clock.
        const QStringList all{"  打折50%的东西", "  打折500元", "  a_b", "  axb"};
        QTest::newRow("blank box") << "" << all;
        // The hint's own words count as an empty box and list everything, rather than being
        // searched for.
        QTest::newRow("the hint itself") << "输入关键字" << all;
        // % and _ are wildcards of SQL's LIKE. Passed on as they are, 50% would also find 打折500元
        // and a_b would also find axb.
        QTest::newRow("percent") << "50%" << QStringList{"  打折50%的东西"};
        QTest::newRow("underscore") << "a_b" << QStringList{"  a_b"};
        QTest::newRow("blanks round") << "  打折 " << QStringList{"  打折50%的东西", "  打折500元"};
        QTest::newRow("nothing") << "找不到" << QStringList{};
    }
    void searchFindsTheTextLiterally()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        addItem(1, "打折50%的东西", "2", at(5, 22, 9));
        addItem(2, "打折500元", "2", at(5, 22, 8));
        addItem(3, "a_b", "2", at(5, 22, 7));
        addItem(4, "axb", "2", at(5, 22, 6));
        InBasketPage* p = openPage();
        QVERIFY(p);
        QCOMPARE(p->keywordEdit->placeholderText(), QString("输入关键字"));
        p->keywordEdit->setText(typed);
        QTest::keyClick(p->keywordEdit, Qt::Key_Return);
        QStringList items = shownRows();
        // Taken out before comparing, so the result is the same whether or not a search without
        // hits leaves the header standing.
        items.removeAll("今天");
        QCOMPARE(items, found);
    }

    // ---- detail panel

    void detailPanelShowsSavesAndDropsEdits()
    {
        addLabel("甲");
        addLabel("乙");
        addItem(1, "第一条", "2", at(5, 22, 9));
        addItem(2, "第二条", "2", at(5, 22, 8));
        addItem(3, "第三条", "2", at(5, 21, 8));
        link(1, "甲");
        link(1, "乙");
        // The first 3 is the kind of owner (doc.dbtype), not item 3; the attachment belongs to
        // item 1, whose file list shows it below.
        addDoc(3, 1, "a.txt", 2);
        InBasketPage* p = openPage();
        QVERIFY(p);
        // A header hides the panel; an item shows its text and labels.
        clickRow(headerRow("今天"));
        QVERIFY(p->detailPanel->isHidden());
        clickKey(1);
        QVERIFY(p->detailPanel->isVisible());
        QCOMPARE(p->notetext->toPlainText(), QString("第一条"));
        // The box ends each label with a blank, the last one too.
        QCOMPARE(p->placesnames->currentText(), QString("甲 乙 "));
        QCOMPARE(p->fileListView->count(), 1);
        // Filling the fields from a record must not count as typing, or a mere click through the
        // list would save each item it passes.
        QVERIFY(!p->detailModified());

        // Changing the selection saves the pending edit.
        p->notetext->setPlainText("第一条（改）");
        QVERIFY(p->detailModified());
        clickKey(2);
        QCOMPARE(value("select nodetitle from usernote where keyid=1").toString(), QString("第一条（改）"));
        QCOMPARE(p->findItemNode(1).data().toString(), QString("第一条（改）"));
        // The save of the text leaves both label links in place, neither lost nor doubled.
        QCOMPARE(count("select count(*) from notelinkplace where noteid=1"), 2);

        // After a reload by the search a pending edit still goes to its own item.
        p->notetext->setPlainText("第二条（改）");
        // 第 occurs in all three items, so the reload keeps their rows but builds the list anew.
        // The panel holds the key of its item by itself; were the save to go by the clicked row,
        // this text would end up in item 3.
        p->keywordEdit->setText("第");
        p->search();
        QCOMPARE(p->detailKey(), qint64(2));
        clickKey(3);
        QCOMPARE(value("select nodetitle from usernote where keyid=2").toString(), QString("第二条（改）"));
        QCOMPARE(value("select nodetitle from usernote where keyid=3").toString(), QString("第三条"));

        // An item deleted behind the page's back is not written back.
        p->notetext->setPlainText("第三条（改）");
        // Deleted without a notice, so the page still shows the row and holds an edit for it. The
        // next change of row tries to save; it must find the item gone and not insert it again.
        exec("delete from usernote where keyid=3");
        clickKey(1);
        QCOMPARE(count("select count(*) from usernote where keyid=3"), 0);
        QCOMPARE(count("select count(*) from usernote"), 2);
    }

    // A full disk: the panel says so, keeps the typing on its own item and
    // saves it once there is room.
    void detailEditTheDiskRefusedStaysAndSavesLater()
    {
        addItem(1, "第一条", "2", at(5, 22, 9));
        addItem(2, "第二条", "2", at(5, 22, 8));
        InBasketPage* p = openPage();
        QVERIFY(p);
        clickKey(1);
        p->notetext->setFocus();
        p->notetext->moveCursor(QTextCursor::End);
        typeInto(p->notetext, "，再加一句");
        QVERIFY(p->detailModified());
        {
            // Saving is refused for as long as this object lives; the end of the block gives the
            // room back.
            FileSizeLimit full;
            // To another row: refused, the list goes back to the item.
            clickKey(2);
            // Lets work the page has queued run before the box, the panel and the current row are
            // looked at.
            QApplication::processEvents();
            QVERIFY(boxes_->last().startsWith("保存失败！"));
            QCOMPARE(p->detailKey(), qint64(1));
            QCOMPARE(p->notetext->toPlainText(), QString("第一条，再加一句"));
            QVERIFY(p->detailModified());
            // The current index may stand in another column than findItemNode() returns, so both
            // are compared in column 0.
            QCOMPARE(p->vtNote->currentIndex().siblingAtColumn(0), p->findItemNode(1));
            // 保存 of the panel: refused as well.
            boxes_->clear();
            p->saveAction->trigger();
            // One refused save gives one box; the list was cleared above so that the box of the
            // row change isn't counted.
            QCOMPARE(boxes_->texts().size(), 1);
            QVERIFY(boxes_->last().startsWith("保存失败！"));
            QVERIFY(p->detailModified());
        }
        // The refused saves left the stored text as it was; the longer text exists in the panel
        // alone.
        QCOMPARE(value("select nodetitle from usernote where keyid=1").toString(), QString("第一条"));
        // Room again: the next change of row saves the kept text.
        boxes_->clear();
        clickKey(2);
        QApplication::processEvents();
        QVERIFY(boxes_->texts().isEmpty());
        QCOMPARE(value("select nodetitle from usernote where keyid=1").toString(), QString("第一条，再加一句"));
        QCOMPARE(p->detailKey(), qint64(2));
        QCOMPARE(p->notetext->toPlainText(), QString("第二条"));
    }

    void deleteAsksAndKeepsTheHeader_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    // Run once with 否 and once with 是 as the answer, with the same checks on the tables: after 否
    // nothing may have changed, after 是 the selected items are gone together with their label
    // links and attachments.
    void deleteAsksAndKeepsTheHeader()
    {
        QFETCH(bool, yes);
        addLabel("甲");
        addItem(1, "一", "2", at(5, 22, 9));
        addItem(2, "二", "2", at(5, 22, 8));
        addItem(3, "三", "2", at(5, 22, 7));
        link(1, "甲");
        link(2, "甲");
        addDoc(3, 1, "a.txt", 2);
        addDoc(3, 2, "b.txt", 2);
        addDoc(2, 1, "keep.txt", 2); // another owner's attachment with the same id
        InBasketPage* p = openPage();
        QVERIFY(p);
        // The header is part of the selection on purpose. It doesn't stand for the items below it:
        // item 3 is in the same group, wasn't clicked and survives.
        clickRow(headerRow("今天"));
        clickKey(1, Qt::ControlModifier);
        clickKey(2, Qt::ControlModifier);
        // Queued before the command, since the question is modal and mainDelete() doesn't return
        // until it is answered.
        boxes_->queue(yes ? QMessageBox::Yes : QMessageBox::No);
        mainDelete();
        QCOMPARE(boxes_->texts(), QStringList{"确定删除选择的信息吗？"});
        QCOMPARE(boxes_->requests().first().buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(count("select count(*) from usernote"), yes ? 1 : 3);
        QCOMPARE(count("select count(*) from notelinkplace"), yes ? 0 : 2);
        QCOMPARE(count("select count(*) from doc where dbtype=3"), yes ? 0 : 2);
        QCOMPARE(count("select count(*) from doc where dbtype=2"), 1);
        QCOMPARE(shownRows(), yes ? QStringList({"今天", "  三"}) : QStringList({"今天", "  一", "  二", "  三"}));
        if (yes) {
            // The row after the last deleted one takes the focus and the panel.
            QCOMPARE(p->focusedRecord()->keyId, qint64(3));
            QCOMPARE(p->notetext->toPlainText(), QString("三"));
        }
    }

    // Ctrl+A, all but one item kept, Delete, 是 over more items than long
    // work shows its progress for at once: the items go in one transaction
    // with one batch of notices (the list refreshed once, the label counts
    // moved by what went, nothing counted again over every item or link),
    // under a progress with 取消; 取消 leaves every item and the list as
    // they were.
    void deletingManyIsOneWorkUnderItsProgress_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("是") << false;
        QTest::newRow("取消") << true;
    }
    void deletingManyIsOneWorkUnderItsProgress()
    {
        QFETCH(bool, cancel);
        // Just above the number of rows from which long work shows its progress at once.
        const int n = LongWork::kLongRows + 7;
        addLabel("甲", 1);
        addLabel("乙", 2);
        {
            // One transaction around the whole set-up, as a commit for each of so many rows would
            // make it slow.
            Transaction t(Db());
            for (int i = 1; i <= n; ++i) {
                // The dates run over 1 to 20 May (1 + i % 20), so the item kept below, dated the
                // 22nd, is alone under 今天.
                addItem(i, QStringLiteral("条目%1").arg(i), "2", at(5, 1 + i % 20, 9));
                link(i, i % 3 ? "甲" : "乙");
            }
            addItem(n + 1, "留下", "2", at(5, 22, 10));
            link(n + 1, "乙");
            QVERIFY(t.commit());
        }
        InBasketPage* p = openPage();
        QVERIFY(p);
        // A list this long may still be loading when openPage() returns; rows and captions are
        // compared later, so they must be complete first.
        QTRY_VERIFY(!p->loading());
        const QStringList rowsBefore = shownRows();
        const auto labelCaptions = [p] {
            QStringList captions;
            for (QAction* a : p->labelMenu->actions()) captions << a->text();
            return captions;
        };
        // Every third item is linked to 乙, the others to 甲. With n = 10 these would be items 3, 6
        // and 9: three for 乙, seven for 甲, and the kept item makes it 乙(4).
        const int yi = n / 3;
        const QStringList labelsBefore{"全部", QStringLiteral("甲(%1)").arg(n - yi),
                                       QStringLiteral("乙(%1)").arg(yi + 1)};
        QCOMPARE(labelCaptions(), labelsBefore);

        p->vtNote->setFocus();
        QTest::keyClick(p->vtNote, Qt::Key_A, Qt::ControlModifier);
        // Ctrl+click on a selected row takes it out of the selection and leaves the others
        // selected.
        clickKey(n + 1, Qt::ControlModifier); // kept
        int alone = 0, batches = 0;
        // The context object of both connections. It is declared after the counters and so
        // destroyed before them, which ends the connections while the integers they write to still
        // exist; the notices object outlives the test.
        QObject counter;
        connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, &counter, [&](RecordKind kind) {
            // Counts notices sent one by one, outside a batch. Each of them would make its
            // listeners refresh once per deleted item.
            if (kind == RecordKind::InBasket && !ChangeNotices::inBatch()) ++alone;
        });
        connect(ChangeNotices::instance(), &ChangeNotices::batchEnded, &counter, [&](RecordKind kind) {
            if (kind == RecordKind::InBasket) ++batches;
        });
        ProgressWatch watch(60000); // only a dialog shown from the start
        watch.restart(cancel);
        boxes_->queue(QMessageBox::Yes);
        // Holds the SQL statements run between the key press and its return, the answer to the
        // question and the whole deletion included.
        const QStringList run = StatementsRunBy([p] { QTest::keyClick(p->vtNote, Qt::Key_Delete); });

        QCOMPARE(boxes_->texts(), QStringList{"确定删除选择的信息吗？"});
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QCOMPARE(watch.labels, QStringList{"正在删除..."});
        QCOMPARE(run.filter(QRegularExpression("^begin ")).size(), 1);
        // The filter keeps just the statements that end a transaction, so this proves both how it
        // ended and that it happened once.
        QCOMPARE(run.filter(QRegularExpression("^(commit|rollback)$")), QStringList{cancel ? "rollback" : "commit"});
        QCOMPARE(alone, 0);
        // A cancelled deletion changed nothing, so it announces nothing and the list isn't
        // refreshed.
        QCOMPARE(batches, cancel ? 0 : 1);
        // Nothing read every item or link again.
        for (const QString& s : run) {
            // A statement on the links has to name its item. A recount of the labels over the
            // whole table has no noteid= and fails here; the same goes for usernote and keyid=
            // below.
            if (s.contains("notelinkplace")) QVERIFY2(s.contains("noteid="), qPrintable(s));
            if (s.contains("from usernote")) QVERIFY2(s.contains("keyid="), qPrintable(s));
        }
        if (cancel) {
            // Each item has exactly one link, so both tables hold n + 1 rows when the rollback has
            // put everything back.
            QCOMPARE(count("select count(*) from usernote"), n + 1);
            QCOMPARE(count("select count(*) from notelinkplace"), n + 1);
            QCOMPARE(shownRows(), rowsBefore);
            QCOMPARE(labelCaptions(), labelsBefore);
        } else {
            QCOMPARE(count("select count(*) from usernote"), 1);
            QCOMPARE(count("select count(*) from notelinkplace"), 1);
            QCOMPARE(model()->itemsInTreeOrder().size(), 1);
            QCOMPARE(model()->itemsInTreeOrder().first().keyId, qint64(n + 1));
            // 甲 has no item left and loses its menu entry; 乙 keeps the one item taken out of the
            // selection.
            QCOMPARE(labelCaptions(), QStringList({"全部", "乙(1)"}));
        }
    }

    // The label counts move by the notices of in-basket items and of the
    // in-basket's own labels alone: a change of another kind's labels (a
    // contact deleted) reads nothing here.
    void anotherKindsNoticesReadNothing()
    {
        addLabel("甲");
        addItem(1, "一", "2", at(5, 22, 9));
        link(1, "甲");
        InBasketPage* p = openPage();
        QVERIFY(p);
        QVERIFY(menuAction(p->labelMenu, "甲(1)"));
        for (const RecordKind kind :
             {RecordKind::Contact, RecordKind::Task, RecordKind::Memo, RecordKind::AccountBook}) {
            // Record 1 of the other kind has the same key as the in-basket item, so a page that
            // looked at the key without the kind would read its item again and be caught.
            QStringList run = StatementsRunBy([kind] {
                ChangeNotices::announceLabels(kind);
                ChangeNotices::announce(kind, 1, ChangeKind::Updated);
            });
            // Other listeners may read tables of their own for these notices; what counts is that
            // none of the three in-basket tables is touched.
            run = run.filter(QRegularExpression("usernote|noteplaces|notelinkplace"));
            QVERIFY2(run.isEmpty(), qPrintable(run.join('\n')));
        }
        QVERIFY(menuAction(p->labelMenu, "甲(1)"));
    }

    void trashDeletesTheFocusedItem_data() { deleteAsksAndKeepsTheHeader_data(); }
    // Both items are selected, but the trash takes the focused one alone, where 删除 takes the whole
    // selection.
    void trashDeletesTheFocusedItem()
    {
        QFETCH(bool, yes);
        addItem(1, "一", "2", at(5, 22, 9));
        addItem(2, "二", "2", at(5, 22, 8));
        InBasketPage* p = openPage();
        QVERIFY(p);
        clickKey(1);
        clickKey(2, Qt::ControlModifier); // focused: 2
        boxes_->queue(yes ? QMessageBox::Yes : QMessageBox::No);
        p->trashAction->trigger();
        QCOMPARE(boxes_->texts(), QStringList{"确定删除选择的信息吗？"});
        QCOMPARE(count("select count(*) from usernote where keyid=1"), 1);
        QCOMPARE(count("select count(*) from usernote where keyid=2"), yes ? 0 : 1);
        // With its item gone the panel closes; it does not move on to item 1.
        QCOMPARE(p->detailPanel->isHidden(), yes);
    }

    // The check has to come before any work: neither command may remove an item or leave a
    // schedule entry when a header is focused.
    void processingAHeaderIsRefused()
    {
        addItem(1, "一", "2", at(5, 22, 9));
        InBasketPage* p = openPage();
        QVERIFY(p);
        clickRow(headerRow("今天"));
        for (QAction* a : {p->taskAction, p->doItNowAction}) {
            boxes_->clear();
            a->trigger();
            QCOMPARE(boxes_->texts(), QStringList{"请选择您要加工处理的信息！"});
        }
        QCOMPARE(count("select count(*) from usernote"), 1);
        QCOMPARE(count("select count(*) from rcmytask"), 0);
    }

    void doItNowRecordsAFinishedScheduleItem()
    {
        // The blanks round the text are there to be trimmed: the queries below look for the title
        // without them.
        addItem(1, "  顺手回了邮件 ", "2", at(5, 22, 9));
        addDoc(3, 1, "a.txt", 2);
        InBasketPage* p = openPage();
        QVERIFY(p);
        clickKey(1);
        p->doItNowAction->trigger();
        QCOMPARE(count("select count(*) from rcmytask where rctitle='顺手回了邮件' and progress=100"), 1);
        QCOMPARE(count("select count(*) from rctable where rctitle='顺手回了邮件' and rwjindw=100"), 1);
        // The attachment was stored with dbtype 3 for the item and is found with dbtype 2
        // afterwards, so it goes along to the schedule side and isn't lost with the item.
        QCOMPARE(count("select count(*) from doc where dbtype=2"), 1);
        QCOMPARE(count("select count(*) from usernote"), 0);
        QVERIFY(!p->findItemNode(1).isValid());
        QVERIFY(p->detailPanel->isHidden());
    }

    // ---- CSV export

    void csvExportWritesTheListedItems()
    {
        addItem(1, "普通", "2", at(5, 22, 9));
        addItem(2, "有,逗号", "2", at(5, 21, 9));
        addItem(3, "两行\r\n第二行", "2", at(5, 1, 9));
        addItem(4, "说\"好\"", "2", at(4, 1, 9));
        InBasketPage* p = openPage();
        QVERIFY(p);
        p->vtNote->collapse(headerRow("更早")); // collapsed groups are written too
        QTemporaryDir dir;
        // Chosen without an extension; the export adds .csv, as the name opened below shows.
        const QString chosen = dir.filePath("收集");
        InBasketCsvExport::pickFile() = [&](QWidget*) { return chosen; };
        menuAction(p->popupMenu, "导出当前窗口内容")->trigger();
        QFile f(chosen + ".csv");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        f.close();
        // Fields with a comma, a line break or a quote are put in quotes, and a quote inside is
        // doubled: 说"好" becomes "说""好""". The line break inside the quoted field belongs to the
        // text and doesn't end the record.
        QCOMPARE(Gbk::decode(bytes), QString("内容,创建日期\r\n普通,2024-05-22\r\n\"有,逗号\",2024-05-21\r\n"
                                             "\"两行\r\n第二行\",2024-05-01\r\n\"说\"\"好\"\"\",2024-04-01\r\n"));
        // The file starts with the heading's own GBK bytes, with no byte order mark ahead of them.
        QVERIFY(bytes.startsWith(Gbk::encode("内容")));
        QVERIFY(boxes_->texts().isEmpty());

        // An existing file: asked; No leaves it.
        boxes_->queue(QMessageBox::No);
        // The extension is recognised in capitals as well. If .csv were added once more, the name
        // would be a new one and the question would not come.
        InBasketCsvExport::pickFile() = [&](QWidget*) { return chosen + ".CSV"; };
        QFile::rename(chosen + ".csv", chosen + ".CSV");
        QFile existing(chosen + ".CSV");
        QVERIFY(existing.open(QIODevice::WriteOnly));
        // A short marker in place of the earlier export; if it is still the whole content after 否,
        // the file was neither emptied nor rewritten.
        existing.write("old");
        existing.close();
        menuAction(p->popupMenu, "导出当前窗口内容")->trigger();
        QCOMPARE(boxes_->texts(), QStringList{"文件已经存在，确认覆盖吗？"});
        QFile again(chosen + ".CSV");
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), QByteArray("old"));

        // A target that cannot be written.
        boxes_->clear();
        // The folder isn't there and the export doesn't create it, so opening the file fails.
        InBasketCsvExport::pickFile() = [&](QWidget*) { return dir.filePath("没有的文件夹/x.csv"); };
        menuAction(p->popupMenu, "导出当前窗口内容")->trigger();
        QCOMPARE(boxes_->texts(), QStringList{"导出失败!"});
    }

    // ---- printing

    void printingIndentsAndBoldsHeaders_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("title");
        QTest::newRow("header") << 0 << " 今天";
        QTest::newRow("item") << 1 << "   买菜";
    }
    // A header gets one blank before its text and an item three, so the printed list shows the
    // levels without a tree.
    void printingIndentsAndBoldsHeaders()
    {
        QFETCH(int, level);
        QFETCH(QString, title);
        InBasketRow row;
        row.level = level;
        row.keyId = level;
        row.title = level ? "买菜" : "今天";
        QCOMPARE(InBasketPrint::titleText(row), title);
    }

    // Printing takes the selected rows as they are: a selected header doesn't bring its items
    // along, so 买菜 must be missing from the report.
    void printSelectionOfOneHeaderPrintsOneBoldLine()
    {
        addItem(1, "买菜", "2", at(5, 22, 9));
        InBasketPage* p = openPage();
        QVERIFY(p);
        clickRow(headerRow("今天"));
        menuAction(p->popupMenu, "打印当前选择多条信息")->trigger();
        QCOMPARE(p->printRows().size(), 1);
        QCOMPARE(p->printRows().first().level, 0);
        QCOMPARE(p->printRows().first().title, QString("今天"));
        auto* preview = qobject_cast<QPrintPreviewDialog*>(TestWidgets::waitForTopLevel("QPrintPreviewDialog"));
        QVERIFY(preview);
        preview->close();
        // Built again from the same rows the preview was given, because a text document can be
        // searched for words and their format.
        const std::unique_ptr<QTextDocument> doc = InBasketPrint::report(p->printRows()).document();
        const QTextCursor found = doc->find("今天");
        QVERIFY(!found.isNull());
        QVERIFY(found.charFormat().font().bold());
        QVERIFY(doc->find("买菜").isNull());
    }

    void printedPdfHoldsTheTexts()
    {
        // The text is read back by an outside program; without it the test is skipped rather than
        // failed.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext is not installed");
        addItem(1, "买菜", "2", at(5, 22, 9));
        addItem(2, "修自行车", "2", at(4, 2, 9));
        InBasketPage* p = openPage();
        QVERIFY(p);
        p->printAction->trigger();
        if (QWidget* w = TestWidgets::waitForTopLevel("QPrintPreviewDialog")) w->close();
        // Two headers and two items: 22 May stands under 今天 and 2 April under 更早.
        QCOMPARE(p->printRows().size(), 4);
        QTemporaryDir dir;
        QVERIFY(InBasketPrint::report(p->printRows()).savePdf(dir.filePath("inbox.pdf")));
        const QString text = PdfPages::text(dir.filePath("inbox.pdf"));
        for (const char* s : {"主题", "创建日期", "今天", "买菜", "2024-05-22", "更早", "修自行车", "2024-04-02"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    }

    void popupAndToolbarReachTheCollectorsAndTheSearch()
    {
        addItem(1, "在收集器里改", "2", at(5, 22, 9));
        InBasketPage* p = openPage();
        QVERIFY(p);
        // The click makes the item the current one, which is what the pop-up command opens in the
        // collector.
        clickKey(1);
        // 在收集器窗口打开: the first collector shows the item.
        menuAction(p->popupMenu, "在收集器窗口打开")->trigger();
        CollectorWindow* c = CollectorWindow::first();
        QVERIFY(c && c->isVisible());
        QCOMPARE(c->itemKey(), QString("1"));
        QCOMPARE(c->notetext->toPlainText(), QString("在收集器里改"));
        // 新信息 shows every open collector at the top edge.
        c->hide();
        p->newInfoAction->trigger();
        QVERIFY(c->isVisible());
        // The hidden collector was shown again; no second one was made.
        QCOMPARE(CollectorWindow::all().size(), 1);
        // 超级搜索: the global search window.
        p->searchAllAction->trigger();
        QVERIFY(GlobalSearchWindow::shared() && GlobalSearchWindow::shared()->isVisible());
        GlobalSearchWindow::shared()->hide();
    }

    // ---- end to end

    void collectedItemBecomesATask()
    {
        InBasketPage* p = openPage();
        QVERIFY(p);
        // Ctrl+N on the page: the collector shows.
        QTest::keyClick(main_.get(), Qt::Key_N, Qt::ControlModifier);
        CollectorWindow* c = CollectorWindow::first();
        QVERIFY(c && c->isVisible());
        c->notetext->setPlainText("给客户回电话");
        c->newplaces->setEditText("工作");
        QVERIFY(c->save());
        const qint64 key = c->itemKey().toLongLong();
        main_->showView(ViewKind::Task);
        // Leaving the page and coming back by its button shows the same page object, so p stays
        // good to use.
        main_->findNavButton("toolbar02")->click();
        QCOMPARE(p->findItemNode(key).parent().data().toString(), QString("今天"));
        // The item came by a notice while the page was open, so its header may be collapsed; the
        // row has to be laid out before it can be clicked.
        p->vtNote->expandAll();
        clickKey(key);
        QVERIFY(p->taskAction->isVisible());
        p->taskAction->trigger();
        // A guarded pointer, which turns null should the editor be destroyed while the test still
        // holds it.
        QPointer<TaskEditor> e = TaskEditor::sharedEditor(false);
        QVERIFY(e && e->isVisible());
        // The item's text fills both the subject and the remark, and its label comes along.
        QCOMPARE(e->subjectEdit->text(), QString("给客户回电话"));
        QCOMPARE(e->taskremark->toPlainText(), QString("给客户回电话"));
        QCOMPARE(e->placesnames->currentText().trimmed(), QString("工作"));
        e->actSave->trigger();
        QCOMPARE(count("select count(*) from mytask where rctitle='给客户回电话'"), 1);
        // Saving the task is what ends the item: it leaves the table, the list and the panel
        // together, so the text lives on in the task alone.
        QCOMPARE(count("select count(*) from usernote where keyid=?", {key}), 0);
        QVERIFY(!p->findItemNode(key).isValid());
        QVERIFY(p->detailPanel->isHidden());
    }
};

QM_TEST_MAIN(TestInBasketPage)
#include "tst_inbasketpage.moc"
