// The collector window driven as a user drives it: typing and saving,
// blank texts, reminder presets, 删除, 列表, the autosave, closing, the
// geometry it keeps, the auto-hide at the top edge, the quote lines, the
// views menu of a locked main window and closing with the account.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "support/Typing.h"
#include "support/WhenShown.h"
#include "GtdRows.h"

#include "core/AccountState.h"
#include "core/AttachmentList.h"
#include "core/AttachmentModel.h"
#include "core/ChangeNotices.h"
#include "core/PasswordDigest.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "core/TextCipher.h"
#include "gtd/CollectorDocker.h"
#include "gtd/CollectorItemPicker.h"
#include "gtd/Gtd.h"
#include "gtd/InBasketStore.h"
#include "gtd/CollectorWindow.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "core/ModuleRegistry.h"
#include "core/ProgramSettings.h"
#include "core/PasswordPromptDialog.h"
#include "shell/SettingsDialog.h"
#include "shell/MainWindow.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <optional>

using namespace GtdRows;

namespace {
using TestWidgets::menuEntry;
using TestWidgets::typeText;
// The fixed clock starts here, so expected times can be written out: a 30 minute reminder set at
// once is 2024-05-20 09:30:00.
const QDateTime kNow(QDate(2024, 5, 20), QTime(9, 0));
// Handed to the docker as the screen, so that edge positions do not depend on the display the test
// runs on.
const QRect kScreen(0, 0, 1280, 800);

// Objects released with deleteLater() go only when their DeferredDelete event is delivered, and
// processEvents() alone does not do that here. Call this before checking that a closed window's
// QPointer is null.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Empty both for an item without a reminder and for a missing row, so a test expecting "" must
// check separately that the row exists.
QString txtime(qint64 key) { return value("select txtime from usernote where keyid=?", {key}).toString(); }

// The entries of the 列表 submenu as it shows when opened.
QList<QAction*> openItemList(CollectorWindow* w)
{
    // popup() makes the menu emit aboutToShow and returns without waiting for a choice, so the
    // freshly filled entries can be read and the menu hidden again at once.
    QMenu* menu = w->itemListMenu;
    menu->popup(w->mapToGlobal(QPoint(10, 10)));
    const QList<QAction*> entries = menu->actions();
    menu->hide();
    return entries;
}
} // namespace

// Each test runs between init() and cleanup() with its own home, clock and account. The cursor,
// the screen and the random choice of quotes come from replaceable static sources, and the dock
// timer is stopped, so a test sets the cursor or clock and then calls followDocking() or
// autosaveIfDue() itself. Expected positions, keys and times are therefore exact.
class TestCollector : public QObject {
    Q_OBJECT

    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<TestAccount> account_;
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    // The cursor source reads this at every call, so assigning it moves the mouse for the next
    // followDocking().
    QPoint cursor_;

    // The caller does not own the window. Closing it deletes it, and cleanup() deletes those still
    // listed in CollectorWindow::all().
    CollectorWindow* open()
    {
        auto* w = new CollectorWindow;
        w->dockTimer->stop(); // the ticks run by hand here
        w->show();
        // Key clicks sent to the window reach its shortcuts only while it is the active window.
        QApplication::setActiveWindow(w);
        return w;
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        // The clock stands before the services, the account and any window exist; cleanup() takes
        // all of them down in the reverse order.
        clock_ = std::make_unique<FixedClock>(kNow);
        services_ = std::make_unique<SharedServices>();
        account_ = std::make_unique<TestAccount>("collect");
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        // Captions in the item list are cut to 20 bytes with this value, which is ten Chinese
        // characters; the list tests rely on it.
        Settings().subjectLength = 10;
        cursor_ = QPoint(600, 600);
        // The lambda holds this test object, so cleanup() must take the source away again.
        CollectorDocker::setCursorSource([this] { return std::optional<QPoint>(cursor_); });
        CollectorDocker::setScreenSource([](const QRect&) { return std::optional<QRect>(kScreen); });
        // The random source gives 0 until a test replaces it, which makes the first quotes
        // predictable.
        CollectorWindow::quoteRandom() = [](int) { return 0; };
    }
    void cleanup()
    {
        // Windows are saved and deleted while the account is still open, since saving writes to
        // its database and may raise a message that boxes_ has to answer.
        for (CollectorWindow* w : CollectorWindow::all()) {
            w->saveIfChanged();
            delete w;
        }
        flushDeletes();
        boxes_.reset();
        account_.reset();
        services_.reset();
        clock_.reset();
        // These sources are static and outlive the test, so they go back to their defaults for
        // whatever runs next.
        CollectorDocker::setCursorSource(nullptr);
        CollectorDocker::setScreenSource(nullptr);
        CollectorWindow::quoteRandom() = nullptr;
    }

    // ---- saving --------------------------------------------------------------

    void typedItemIsSavedOnceAndEditedAfterwards()
    {
        CollectorWindow* w = open();
        QCOMPARE(w->objectName(), QString("frmkj"));
        QCOMPARE(w->windowTitle(), QString("GTD 信息收集器"));
        QVERIFY(w->windowFlags() & Qt::Tool);
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        typeText(w->notetext, "给房东打电话");
        // Labels are separated by blanks: this text makes two rows in notelinkplace.
        w->newplaces->setEditText("家庭 电话");
        QTest::keyClick(w, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(w->itemKey(), QString("1"));
        QCOMPARE(value("select nodetitle from usernote where keyid=1").toString(), QString("给房东打电话"));
        QCOMPARE(count("select count(*) from notelinkplace where noteid=1"), 2);
        QVERIFY(!w->isChanged());
        // More typing after a save belongs to the same item: the second save updates row 1, so the
        // count stays at one.
        typeText(w->notetext, "，问暖气");
        w->saveAction->trigger();
        QCOMPARE(count("select count(*) from usernote"), 1);
        QCOMPARE(value("select nodetitle from usernote where keyid=1").toString(), QString("给房东打电话，问暖气"));
        // Saving new: the window starts over with a new item.
        w->saveAndNewAction->trigger();
        QCOMPARE(w->itemKey(), QString("-1"));
        QVERIFY(w->notetext->toPlainText().isEmpty());
        QVERIFY(w->newplaces->currentText().isEmpty());
        typeText(w->notetext, "第二条");
        w->saveAction->trigger();
        // The window had forgotten key 1, so this save inserts a row under the next key and does
        // not overwrite the first item.
        QCOMPARE(w->itemKey(), QString("2"));
    }

    void blankTextIsRefused()
    {
        CollectorWindow* w = open();
        // Blanks and line breaks alone count as no content, though the editor is not empty.
        typeText(w->notetext, "  \n \n  ");
        QVERIFY(!w->save());
        QCOMPARE(boxes_->last(), QString("请输入内容！"));
        QCOMPARE(count("select count(*) from usernote"), 0);
        // 保存并关闭 still closes.
        QPointer<CollectorWindow> guard(w);
        // Cleared so that the comparison below proves exactly one message: closing must not
        // complain a second time about the same blank text.
        boxes_->clear();
        w->saveAndCloseAction->trigger();
        QCOMPARE(boxes_->texts(), QStringList{"请输入内容！"});
        flushDeletes();
        QVERIFY(guard.isNull());
        QCOMPARE(count("select count(*) from usernote"), 0);
    }

    // Each row gives the clock, the preset's caption and the txtime expected in the database.
    // Seconds are dropped, so 09:00:30 plus 5 minutes gives 09:05:00, and 23:50 plus 30 minutes
    // runs into the next day. An empty text means that no reminder is stored.
    void reminderPresets_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("stored");
        QTest::newRow("30 minutes at 23:50") << QDateTime(QDate(2024, 5, 20), QTime(23, 50)) << "30分钟后"
                                             << "2024-05-21 00:20:00";
        QTest::newRow("5 minutes") << QDateTime(QDate(2024, 5, 20), QTime(9, 0, 30)) << "5分钟后" << "2024-05-20 09:05:00";
        QTest::newRow("4 hours") << QDateTime(QDate(2024, 5, 20), QTime(9, 0)) << "4小时后" << "2024-05-20 13:00:00";
        QTest::newRow("none") << QDateTime(QDate(2024, 5, 20), QTime(9, 0)) << "无" << "";
    }
    void reminderPresets()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, preset);
        QFETCH(QString, stored);
        // Set before the window opens, so the window never sees the time from init().
        clock_->set(now);
        CollectorWindow* w = open();
        w->isalarm->setChecked(true); // "无" clears it
        typeText(w->notetext, "提醒我");
        menuEntry(w->reminderMenu, preset)->trigger();
        QCOMPARE(w->itemKey(), QString("1")); // the preset saved the item
        QCOMPARE(txtime(1), stored);
        QCOMPARE(w->isalarm->isChecked(), !stored.isEmpty());
        // A preset leaves the date and time panel closed; only 指定提醒时间 opens it.
        QVERIFY(w->txSpTBXPanel->isHidden());
        menuEntry(w->reminderMenu, "指定提醒时间")->trigger();
        QVERIFY(!w->txSpTBXPanel->isHidden());
    }

    // A preset saves the item as a side effect. With no text it must skip that save quietly, where
    // save() itself would show 请输入内容！.
    void presetOnAnEmptyWindowStoresNothing()
    {
        CollectorWindow* w = open();
        menuEntry(w->reminderMenu, "5分钟后")->trigger();
        QCOMPARE(count("select count(*) from usernote"), 0);
        QVERIFY(boxes_->texts().isEmpty());
    }

    void deleteEmptiesTheWindowAndTheNextSaveTakesANewKey()
    {
        CollectorWindow* w = open();
        // A never-saved item: nothing stored, nothing deleted.
        addItem(5, "别的条目");
        // This draft has no row of its own. Deleting it empties the editor and must leave item 5
        // alone.
        typeText(w->notetext, "草稿");
        w->deleteAction->trigger();
        QVERIFY(w->notetext->toPlainText().isEmpty());
        QCOMPARE(count("select count(*) from usernote"), 1);

        typeText(w->notetext, "要删的");
        QVERIFY(w->save());
        // Item 5 holds the highest key, so the new item gets 5 + 1.
        QCOMPARE(w->itemKey(), QString("6"));
        // Both attachments carry owner id 6 but differ in owner kind. Deleting the item may take
        // only those of kind 3; the row of kind 2 belongs to something else that has the same
        // number.
        addDoc(3, 6, "a.txt", 1, "A");
        addDoc(2, 6, "b.txt", 1, "B");
        w->deleteAction->trigger();
        QCOMPARE(count("select count(*) from usernote where keyid=6"), 0);
        QCOMPARE(count("select count(*) from doc where dbtype=3"), 0);
        QCOMPARE(count("select count(*) from doc where dbtype=2"), 1);
        // The window goes on showing the old key although the row is gone, so the key alone does
        // not tell whether an item is stored.
        QCOMPARE(w->itemKey(), QString("6"));
        typeText(w->notetext, "新的");
        QVERIFY(w->save());
        QCOMPARE(w->itemKey(), QString("6")); // the highest key is free again: max + 1
        QCOMPARE(value("select nodetitle from usernote where keyid=6").toString(), QString("新的"));
    }

    void autosaveStoresOnlyAChangedItem()
    {
        CollectorWindow* w = open();
        typeText(w->notetext, "自动保存");
        // The clock has not moved since the typing, so the tick finds a changed item that is not
        // yet due.
        w->autosaveIfDue(); // not yet 30 seconds
        QCOMPARE(count("select count(*) from usernote"), 0);
        clock_->advance(30);
        w->autosaveIfDue();
        QCOMPARE(count("select count(*) from usernote"), 1);
        // The clock moves on before the next tick, so a needless rewrite would show as a later
        // updatedate.
        const QString saved = value("select updatedate from usernote").toString();
        // Unchanged: the next ticks write nothing, and a processed item stays gone.
        clock_->advance(30);
        w->autosaveIfDue();
        QCOMPARE(value("select updatedate from usernote").toString(), saved);
        // The window still has key 1 and its text in hand when the row goes; the following tick
        // must not insert it again.
        QVERIFY(SharedServices::deleteInBasketItem(1));
        clock_->advance(30);
        w->autosaveIfDue();
        QCOMPARE(count("select count(*) from usernote"), 0);
    }

    // An item processed or deleted in another window is never written back:
    // a window without edits empties; typing of its own stays and its save
    // makes a new item the user is told about, without the old reminder.
    void itemGoneElsewhereIsNeverRevived()
    {
        CollectorWindow* w = open();
        typeText(w->notetext, "买牛奶");
        // The preset saves the text too, so the window has no unsaved edits when its item is
        // deleted below.
        menuEntry(w->reminderMenu, "30分钟后")->trigger();
        QCOMPARE(w->itemKey(), QString("1"));
        QCOMPARE(txtime(1), QString("2024-05-20 09:30:00"));
        QVERIFY(SharedServices::deleteInBasketItem(1));
        // The window reacts within the delete call: no events are processed between the two lines.
        QVERIFY(w->notetext->toPlainText().isEmpty());
        QVERIFY(!w->isalarm->isChecked());
        QVERIFY(!w->isChanged());
        clock_->advance(30);
        w->autosaveIfDue();
        // Neither the timed save nor the direct one may bring the row back, even after the 30
        // seconds have passed.
        w->saveIfChanged();
        QCOMPARE(count("select count(*) from usernote"), 0);

        addItem(2, "别的条目");
        // Gives the item a reminder, so the test can show that the replacement item does not
        // inherit it.
        exec("update usernote set txtime='2024-05-20 10:00:00' where keyid=2");
        w->loadItem("2");
        QVERIFY(w->isalarm->isChecked());
        // Typing goes in at the cursor, so it is moved to the end to make the new text follow the
        // loaded text.
        w->notetext->moveCursor(QTextCursor::End);
        typeText(w->notetext, "，今天");
        QVERIFY(SharedServices::deleteInBasketItem(2));
        // Now the window has edits of its own: the whole text stays, only the reminder is switched
        // off, and nothing is said until a save really stores the text as a new item.
        QCOMPARE(w->notetext->toPlainText(), QString("别的条目，今天"));
        QVERIFY(!w->isalarm->isChecked());
        QVERIFY(boxes_->texts().isEmpty());
        clock_->advance(30);
        w->autosaveIfDue();
        QCOMPARE(boxes_->texts(), QStringList{"原信息已在别处处理或删除，收集器中未保存的内容已另存为一条新信息。"});
        QCOMPARE(count("select count(*) from usernote"), 1);
        // The key is taken from the window, because the replacement item gets a key of its own.
        const qint64 key = w->itemKey().toLongLong();
        QCOMPARE(value("select nodetitle from usernote where keyid=?", {key}).toString(), QString("别的条目，今天"));
        QVERIFY(txtime(key).isEmpty());
        // Said once: the next save is an ordinary one.
        typeText(w->notetext, "！");
        QVERIFY(w->save());
        // Still the one message from before: once the new item has its row, later saves update it
        // like any other.
        QCOMPARE(boxes_->count(), 1);
        QCOMPARE(count("select count(*) from usernote"), 1);
    }

    void closingSavesAChangedItem()
    {
        CollectorWindow* w = open();
        typeText(w->notetext, "关窗前写的");
        QPointer<CollectorWindow> guard(w);
        w->close();
        // Closing only schedules the deletion of the window; it is carried out here.
        flushDeletes();
        QVERIFY(guard.isNull());
        QCOMPARE(value("select nodetitle from usernote").toString(), QString("关窗前写的"));
        QVERIFY(boxes_->texts().isEmpty());
        QVERIFY(!services_->collectors().contains(guard.data()));
    }

    void itemChangedElsewhereIsShownUnlessEditedHere()
    {
        CollectorWindow* w = open();
        typeText(w->notetext, "原文");
        QVERIFY(w->save());
        InBasketItemSave s;
        s.key = 1;
        s.text = "在工作篮改过";
        s.textChanged = true;
        // Only the text is marked as changed, so this save leaves the labels and the reminder as
        // they are.
        s.labelsChanged = s.reminderChanged = false;
        // Saving through the store, as another window does, reaches the open collector at once;
        // the next line reads the new text without any reload.
        QVERIFY(InBasketStore(Db()).save(s).ok);
        QCOMPARE(w->notetext->toPlainText(), QString("在工作篮改过"));
        // With edits of its own the window keeps them.
        w->notetext->moveCursor(QTextCursor::End);
        typeText(w->notetext, "！");
        s.text = "又改了";
        QVERIFY(InBasketStore(Db()).save(s).ok);
        // The second outside change is not shown, because taking it over would lose the unsaved
        // "！" typed here.
        QCOMPARE(w->notetext->toPlainText(), QString("在工作篮改过！"));
    }

    // ---- loading and the list -------------------------------------------------

    void loadItemShowsTextLabelsReminderAndAttachments()
    {
        // isjm "1" marks a title stored enciphered as hex, where addItem() otherwise writes plain
        // text with "2". The window must show the deciphered text.
        addItem(3, EncryptHex("旧的条目"), "1");
        // The cached label differs on purpose from the row in notelinkplace, so the check on
        // newplaces shows which of the two is read. The empty soundfile must come out as the
        // default sound.
        exec("update usernote set placenames='缓存', txtime='2024-05-21 08:30:00', soundfile='' where keyid=3");
        exec("insert into notelinkplace (noteid,placename) values (3,'工作')");
        addDoc(3, 3, "a.txt", 1, "A");
        CollectorWindow* w = open();
        w->loadItem("3");
        QCOMPARE(w->itemKey(), QString("3"));
        QCOMPARE(w->notetext->toPlainText(), QString("旧的条目"));
        // The label text is built with a blank after each name, the last one included.
        QCOMPARE(w->newplaces->currentText(), QString("工作 "));
        QVERIFY(w->isalarm->isChecked());
        QCOMPARE(w->reminderDateEdit->date(), QDate(2024, 5, 21));
        QCOMPARE(w->reminderTimeEdit->time(), QTime(8, 30));
        QCOMPARE(w->itemSoundFile(), InBasketStore::defaultSoundFile());
        QCOMPARE(w->fileListView->count(), 1);
        QVERIFY(!w->isChanged());
        // A key without a row: an empty window whose save stores a new item.
        w->loadItem("77");
        QCOMPARE(w->itemKey(), QString("77"));
        QVERIFY(w->notetext->toPlainText().isEmpty());
        QVERIFY(!w->isalarm->isChecked());
    }

    void itemListCutsLongTextsAndLoadsTheChosenItem()
    {
        addItem(1, "短的");
        // Twelve characters against a limit of ten, so the caption is the first ten and "...". The
        // later creation date puts this item above the older one.
        addItem(2, "一二三四五六七八九十甲乙", "2", QDateTime(QDate(2024, 2, 1), QTime(8, 0)));
        CollectorWindow* w = open();
        const QList<QAction*> entries = openItemList(w);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0]->text(), QString("刷新"));
        QCOMPARE(entries[1]->text(), QString("一二三四五六七八九十..."));
        QCOMPARE(entries[2]->text(), QString("短的"));
        entries[2]->trigger();
        QCOMPARE(w->itemKey(), QString("1"));
        QCOMPARE(w->notetext->toPlainText(), QString("短的"));
        // Written by plain SQL, which tells no window about it; the entry appears because the
        // submenu reads the table again when it opens.
        addItem(3, "后来的", "2", QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
        QCOMPARE(openItemList(w).at(1)->text(), QString("后来的"));
        // 刷新 fills the menu again without its being opened.
        w->itemListMenu->actions().first()->trigger(); // 刷新
        QCOMPARE(w->itemListMenu->actions().at(1)->text(), QString("后来的"));
    }

    // The submenu is filled when it opens, not when the window is made, and
    // holds the newest items; 更多… lists every item, starting at the first
    // one the submenu left out.
    void itemListHoldsTheNewestAndMoreListsEveryItem()
    {
        // Five items more than the submenu holds, so items 5 down to 1 are left out of it.
        const int n = CollectorWindow::kItemListEntries + 5;
        {
            // One transaction around the inserts spares a commit for every row. Each item is
            // created a minute after the one before, so the highest number is the newest.
            Transaction t(Db());
            for (int i = 1; i <= n; ++i)
                addItem(i, QStringLiteral("第%1条").arg(i), "2", QDateTime(QDate(2024, 1, 1), QTime(8, 0)).addSecs(60 * i));
            QVERIFY(t.commit());
        }
        CollectorWindow* w = open();
        QCOMPARE(w->itemListMenu->actions().size(), 1); // 刷新 alone until it opens
        const QList<QAction*> entries = openItemList(w);
        // 刷新, the newest items, a separator and 更多….
        QCOMPARE(entries.size(), 1 + CollectorWindow::kItemListEntries + 2);
        QCOMPARE(entries[1]->text(), QStringLiteral("第%1条").arg(n));
        // Position k shows item n - k + 1. For the last place that is n - kItemListEntries + 1 =
        // 6, the oldest item that still fits.
        QCOMPARE(entries[CollectorWindow::kItemListEntries]->text(), QStringLiteral("第%1条").arg(n - CollectorWindow::kItemListEntries + 1));
        QVERIFY(entries[CollectorWindow::kItemListEntries + 1]->isSeparator());
        QAction* more = entries.last();
        QCOMPARE(more->text(), QStringLiteral("更多…"));
        // 更多…: every item; the first one left out is selected; Enter opens it.
        bool listed = false;
        // Set up before 更多… is triggered, so that it can act on the picker as soon as it shows. A
        // failed QCOMPARE leaves only the lambda, so listed proves that it ran to its end.
        WhenShown<CollectorItemPicker> picker([&](CollectorItemPicker* p) {
            QCOMPARE(p->list->model()->rowCount(), n);
            QCOMPARE(p->list->model()->index(0, 0).data().toString(), QStringLiteral("第%1条").arg(n));
            // Row 0 is item n, so row kItemListEntries is item 5, the first one left out. Down
            // moves to item 4, which Return then opens.
            QCOMPARE(p->list->currentIndex().row(), CollectorWindow::kItemListEntries);
            QTest::keyClick(p->list, Qt::Key_Down);
            QTest::keyClick(p->list, Qt::Key_Return);
            listed = true;
        });
        more->trigger();
        QVERIFY(listed);
        QCOMPARE(w->itemKey(), QString("4"));
        QCOMPARE(w->notetext->toPlainText(), QString("第4条"));
        // 取消 loads nothing.
        WhenShown<CollectorItemPicker> cancelled([](CollectorItemPicker* p) { p->cancelButton->click(); });
        menuEntry(w->itemListMenu, "更多…")->trigger();
        QVERIFY(cancelled.fired());
        QCOMPARE(w->itemKey(), QString("4"));
        // As many items as the submenu holds: no 更多….
        exec("delete from usernote where keyid<=5");
        const QList<QAction*> all = openItemList(w);
        QCOMPARE(all.size(), 1 + CollectorWindow::kItemListEntries);
        QVERIFY(!menuEntry(w->itemListMenu, "更多…"));
    }

    // A paste of 10 MB: the window holds and saves the text whole, keeps
    // its links, takes typing after it, and its item list shows a cut
    // caption of the item.
    void tenMegabytePasteIsKeptWholeAndListedCut()
    {
        QString big;
        // The loop stops after the line that passes the limit, so a little room is kept for that
        // last line.
        big.reserve(10 * 1024 * 1024 + 100);
        int lines = 0;
        while (big.size() < 10 * 1024 * 1024) {
            // One address to a line, so the number of lines is also the number of links expected.
            big += QStringLiteral("line %1 http://example.org/%1 some words to fill the line up\n").arg(lines);
            ++lines;
        }
        CollectorWindow* w = open();
        QApplication::clipboard()->setText(big);
        w->notetext->setFocus();
        QTest::keyClick(w->notetext, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w->notetext->toPlainText().size(), big.size());
        QCOMPARE(w->notetext->links().size(), lines);
        QVERIFY(w->isChanged());
        // Typing at the start: the text follows, the links move.
        w->notetext->moveCursor(QTextCursor::Start);
        typeText(w->notetext, "要点：");
        QCOMPARE(w->notetext->links().size(), lines);
        // Three characters were typed in front, so every link start moves by 3. The last one is
        // checked because it shows whether the move reached the end of the text.
        QCOMPARE(w->notetext->links().last().start, int(big.lastIndexOf(QStringLiteral("http://"))) + 3);
        QTest::keyClick(w, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(w->itemKey(), QString("1"));
        // SQLite's length() counts characters, not bytes, so the three Chinese characters add 3.
        QCOMPARE(value("select length(nodetitle) from usernote where keyid=1").toLongLong(), qint64(big.size() + 3));
        QVERIFY(value("select nodetitle from usernote where keyid=1").toString() == QStringLiteral("要点：") + big);
        // The item list: a caption of at most 2 x SubjectLength bytes.
        const QList<QAction*> entries = openItemList(w);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[1]->text(), QStringLiteral("要点：line 0 http://..."));
    }

    // ---- windows and geometry ---------------------------------------------------

    void newWindowOpensBelowRightAndOnlyTheFirstKeepsItsGeometry()
    {
        CollectorWindow* first = open();
        QCOMPARE(first->geometry(), QRect(300, 30, 300, 300));
        CollectorWindow* second = first->newWindow();
        // newWindow() does not go through open(), so the timer has to be stopped here as well.
        second->dockTimer->stop();
        // 30 pixels right of and below the first window: 300 + 30 and 30 + 30.
        QCOMPARE(second->pos(), QPoint(330, 60));
        QCOMPARE(second->size(), first->size());
        QVERIFY(second->objectName() != "frmkj");
        QCOMPARE(services_->collectors().size(), 2);
        QCOMPARE(CollectorWindow::first(), first);
        // Ctrl+N is 新信息 too.
        QTest::keyClick(second, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(CollectorWindow::all().size(), 3);

        // Moved and resized so that there is a geometry to store. Closing a window that is not the
        // first must still leave the ini file without a GTDFrame section.
        second->resize(250, 260);
        second->move(500, 400);
        second->close();
        flushDeletes();
        IniFile ini(ConfigIniPath());
        QVERIFY(!ini.sectionExists("GTDFrame"));
        first->move(100, 120);
        first->resize(320, 310);
        first->close();
        flushDeletes();
        // A new IniFile object, made after the close, to see what the first window has just
        // written.
        IniFile after(ConfigIniPath());
        QCOMPARE(after.readInteger("GTDFrame", "FormLeft", 0), 100);
        QCOMPARE(after.readInteger("GTDFrame", "FormTop", 0), 120);
        QCOMPARE(after.readInteger("GTDFrame", "FormWidth", 0), 320);
        QCOMPARE(after.readInteger("GTDFrame", "FormHeight", 0), 310);
        // The third window is still open but does not move up to be the first. The place stays
        // empty until the next window is made, which then gets the name frmkj.
        QVERIFY(CollectorWindow::first() == nullptr);
        CollectorWindow* again = open();
        QCOMPARE(again->objectName(), QString("frmkj"));
    }

    // ---- auto-hide ------------------------------------------------------------------

    void dockedWindowHidesAndDropsDown()
    {
        CollectorWindow* w = open();
        // At y = 1 the window counts as docked to the top edge; at 2 it would be floating.
        w->setGeometry(300, 1, 300, 300);
        cursor_ = QPoint(800, 500); // outside, far from every edge line
        w->followDocking();
        // Hidden means moved up until 3 pixels show: 3 - 300 = -297, which leaves screen rows 0 to
        // 2 as the strip. The second tick checks that a hidden window stays where it is.
        QCOMPARE(w->y(), 3 - 300);
        w->followDocking();
        QCOMPARE(w->y(), 3 - 300);
        // Touching the strip brings it down to 1.
        cursor_ = QPoint(400, 1);
        w->followDocking();
        QCOMPARE(w->y(), 1);
        // The cursor is inside the window now, so a further tick neither hides nor moves it.
        w->followDocking();
        QCOMPARE(w->y(), 1);
        // Esc hides it at once; showing it again puts it at 2.
        QTest::keyClick(w->notetext, Qt::Key_Escape);
        QCOMPARE(w->y(), 3 - 300);
        w->hide();
        w->show();
        // At 2 the window no longer counts as docked, so the next tick cannot hide it again
        // straight after it is shown.
        QCOMPARE(w->y(), 2);
        // The strip's minimise button hides it too.
        QVERIFY(TestWidgets::clickButton(w, "minimizeButton"));
        QCOMPARE(w->y(), 3 - 300);
    }

    // Each row gives the window's top, the cursor and the top expected after one tick. A cursor
    // less than 10 pixels from an edge keeps a docked window down: with the left edge at 300, x =
    // 291 is 9 away and holds it, x = 290 is 10 away and lets it hide.
    void autoHideRule_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<int>("after");
        // Window at left 300, width 300, height 300.
        QTest::newRow("docked, cursor away") << 0 << QPoint(800, 500) << -297;
        QTest::newRow("floating never hides") << 2 << QPoint(800, 500) << 2;
        // Edges count as lines without end, so a cursor at y = 700, far below the window, is still
        // near the left one.
        QTest::newRow("near the left edge line, far below") << 1 << QPoint(291, 700) << 1;
        QTest::newRow("10 px left of the edge line") << 1 << QPoint(290, 700) << -297;
        QTest::newRow("near the right edge line") << 1 << QPoint(608, 700) << 1;
        QTest::newRow("near the bottom edge line") << 1 << QPoint(900, 309) << 1;
        QTest::newRow("cursor inside") << 1 << QPoint(400, 100) << 1;
        // A window at -297 reaches down to screen row 2, so y = 1 touches the strip; the next row
        // has the same x but lies below it.
        QTest::newRow("hidden, strip touched") << -297 << QPoint(400, 1) << 1;
        QTest::newRow("hidden, cursor away") << -297 << QPoint(400, 200) << -297;
    }
    void autoHideRule()
    {
        QFETCH(int, top);
        QFETCH(QPoint, cursor);
        QFETCH(int, after);
        CollectorWindow* w = open();
        w->setGeometry(300, top, 300, 300);
        cursor_ = cursor;
        w->followDocking();
        QCOMPARE(w->y(), after);
    }

    void anOpenMenuKeepsTheWindowDown()
    {
        CollectorWindow* w = open();
        w->setGeometry(300, 0, 300, 300);
        // Far from every edge, so the open menu is the one thing that keeps the window down; once
        // it closes, the same cursor lets the window hide.
        cursor_ = QPoint(800, 500);
        w->reminderMenu->popup(QPoint(310, 60));
        QTRY_VERIFY(w->reminderMenu->isVisible());
        w->followDocking();
        QCOMPARE(w->y(), 0);
        w->reminderMenu->hide();
        QTRY_VERIFY(!w->menuOpen());
        w->followDocking();
        QCOMPARE(w->y(), -297);
    }

    void withoutCursorPositionDockingIsOff()
    {
        // An empty optional stands for an unknown cursor position. The window sits at the top
        // edge, where a known position far away would make it hide.
        CollectorDocker::setCursorSource([] { return std::optional<QPoint>(); });
        CollectorWindow* w = open();
        w->setGeometry(300, 0, 300, 300);
        w->followDocking();
        QCOMPARE(w->y(), 0);
    }

    // ---- quote lines ---------------------------------------------------------------

    void quoteLinesShowDecipheredRows()
    {
        // The account's own sayings are removed, so the ids 1 to 3 and their order are known. The
        // tips stay as they are.
        exec("delete from mz_mrmy");
        for (int k = 1; k <= 3; ++k)
            exec("insert into mz_mrmy (keyid,nodetitle,nodetype) values (?,?,'2')", {k, EncryptHex(QString("名言%1").arg(k))});
        CollectorWindow* w = open();
        QVERIFY(!w->quotePanel->isHidden());
        // The random source gives 0 here, which picks the first saying.
        QCOMPARE(w->lastSayingId, qint64(1));
        QCOMPARE(w->sayingLabel->text(), QString("名言1"));
        QVERIFY(w->lastTipId > 0); // the template's tips
        QVERIFY(!w->tipLabel->text().isEmpty());
        // With the highest number the source may return, the ids run 2, 3, 2: a saying never
        // follows itself.
        CollectorWindow::quoteRandom() = [](int n) { return n - 1; };
        w->showNextQuotes();
        QCOMPARE(w->lastSayingId, qint64(2));
        w->showNextQuotes();
        QCOMPARE(w->lastSayingId, qint64(3));
        w->showNextQuotes();
        QCOMPARE(w->lastSayingId, qint64(2));
    }

    void hiddenInformationBarReadsNoQuote()
    {
        IniFile ini(ConfigIniPath());
        ini.writeBool("SYS", "ShowInfoGrid", false);
        // The setting must be in the file before the window is made, because the window reads it
        // while opening.
        ini.save();
        CollectorWindow* w = open();
        QVERIFY(w->quotePanel->isHidden());
        w->showNextQuotes();
        // The ids stay 0 even after an explicit request, so a hidden bar does not touch the quote
        // tables.
        QCOMPARE(w->lastSayingId, qint64(0));
        QCOMPARE(w->lastTipId, qint64(0));
        QVERIFY(w->sayingLabel->text().isEmpty());
    }

    void settingsDialogHidesTheInformationBarAndSetsTheFont()
    {
        CollectorWindow* w = open();
        CollectorWindow* second = w->newWindow();
        QVERIFY(!w->quotePanel->isHidden());
        // Stands in for the font dialog, which would wait for a user; returning true means that
        // the font was accepted.
        SysSetPickers::font = [](QWidget*, QFont& f) {
            f.setFamily("DejaVu Sans");
            f.setPointSize(14);
            return true;
        };
        SettingsDialog dlg;
        dlg.cbShowInfoGrid->setChecked(false);
        dlg.btInBasketFont->click();
        dlg.btOk->click();
        // The picker is static, so it is put back before the checks, any of which may leave the
        // test early.
        SysSetPickers::reset();
        // 确定 reaches the collectors already open, not just the one the settings were changed
        // beside.
        for (CollectorWindow* c : {w, second}) {
            QVERIFY(c->quotePanel->isHidden());
            QCOMPARE(c->notetext->font().pointSize(), 14);
        }
        // A collector made afterwards reads the stored values.
        CollectorWindow* third = open();
        QVERIFY(third->quotePanel->isHidden());
        QCOMPARE(third->notetext->font().pointSize(), 14);
    }

    // ---- views menu -------------------------------------------------------------------

    void viewsMenuOffersBuiltViewsAndSwitchesTheMainWindow()
    {
        InstallModules();
        // Declared on the stack, so the main window is gone before cleanup() deletes the collector
        // and closes the account.
        MainWindow main;
        QVERIFY(Account().accountOpen);
        CollectorWindow* w = open();
        // Every item of the menu names a view of the registry by its
        // caption, is offered while that view's module is built and shows
        // that view in the main window.
        QVERIFY(!w->viewMenu->actions().isEmpty());
        // A menu item carries only its caption, so the view is found by comparing it with each
        // caption of the registry. An item matching none leaves kind empty and fails.
        for (QAction* a : w->viewMenu->actions()) {
            std::optional<ViewKind> kind;
            for (int k = 0; k < int(ViewKind::Count); ++k)
                if (ModuleRegistry::caption(ViewKind(k)) == a->text()) kind = ViewKind(k);
            QVERIFY2(kind, qPrintable(a->text()));
            QCOMPARE(a->isVisible(), ModuleRegistry::has(*kind));
            // An item for a module that is not built stays hidden and has no view to switch to.
            if (!a->isVisible()) continue;
            a->trigger();
            QVERIFY(main.isVisible());
            // The first half of the condition matters: without it two null views would compare as
            // equal.
            QVERIFY2(main.visibleView() && main.visibleView() == main.view(*kind), qPrintable(a->text()));
        }
    }

    void lockedMainWindowAsksAndNeverSwitches()
    {
        InstallModules();
        MainWindow main;
        main.show(); // the start view opens at the first showing
        // Drops the views made at the first showing, so that a Task view existing later could only
        // come from the menu.
        main.releaseModuleViews();
        main.hide();
        Account().accountPasswordDigest = MakePasswordDigest("secret");
        Account().windowLocked = true;
        CollectorWindow* w = open();
        // Wrong password: the message, the main window stays hidden.
        QTimer::singleShot(0, [] {
            PasswordPromptDialog* d = PasswordPromptDialog::shared();
            QVERIFY(d && d->isVisible());
            d->passwordEdit->setText("wrong");
            d->accept();
        });
        menuEntry(w->viewMenu, "任务")->trigger();
        QCOMPARE(boxes_->last(), QString("密码错误,不能取消保护!"));
        QVERIFY(!main.isVisible());
        QVERIFY(!main.view(ViewKind::Task));
        // Right password: the main window shows, the view does not switch.
        QTimer::singleShot(0, [] {
            PasswordPromptDialog* d = PasswordPromptDialog::shared();
            d->passwordEdit->setText("secret");
            d->accept();
        });
        menuEntry(w->viewMenu, "任务")->trigger();
        QVERIFY(main.isVisible());
        // Unlocking uses up the click: the window comes up, but the view that was asked for is not
        // even created.
        QVERIFY(!main.view(ViewKind::Task));
        // The digest and the lock are state of the shared Account(), so they are cleared before
        // the windows are taken down.
        Account().accountPasswordDigest.clear();
        Account().windowLocked = false;
    }

    // ---- the account -------------------------------------------------------------------

    void collectorsSaveIntoTheirAccountAndCloseBeforeAnotherOpens()
    {
        CollectorWindow* w = open();
        QPointer<CollectorWindow> guard(w);
        typeText(w->notetext, "旧账户里的");
        // Kept now, because the file has to be opened by hand once another account has taken its
        // place.
        const QString oldFile = account_->path();
        // Opening a second account makes the collector save and close first. Were the order the
        // other way round, the text would land in the new account, which the count of 0 below
        // rules out.
        TestAccount other("other");
        flushDeletes();
        QVERIFY(guard.isNull());
        QCOMPARE(count("select count(*) from usernote"), 0); // the new account has none
        // Db() belongs to the new account by now, so the old file is read through a connection of
        // its own.
        Database old;
        QVERIFY(old.open(oldFile, DbPassword()));
        QCOMPARE(old.scalar("select nodetitle from usernote").toString(), QString("旧账户里的"));
    }
};

QM_TEST_MAIN(TestCollector)
#include "tst_collector.moc"
