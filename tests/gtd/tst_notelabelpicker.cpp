// The in-basket label picker "管理/选择标签": opened from the in-basket page's
// 标签 and the collector's label button, its order setting in [GTDFrame],
// new, rename and merge, delete and moving labels, and the page's label
// menu and item texts after each change.
#include "shell/Install.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "GtdRows.h"

#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "gtd/Gtd.h"
#include "gtd/InBasketListModel.h"
#include "gtd/InBasketStore.h"
#include "gtd/InBasketLabelDialog.h"
#include "gtd/InBasketPage.h"
#include "gtd/CollectorWindow.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "core/ModuleRegistry.h"
#include "shell/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace GtdRows;

namespace {

// Labels 工作 (order 1), 家庭 (3), 学习 (2). Items: 1 工作 家庭, 2 工作,
// 3 家庭, 4 家庭.
void seedNoteLabels()
{
    // Use counts and hand order differ on purpose: 家庭 has 3 items, 工作 2 and 学习 none, while
    // indexnum runs 工作 1, 学习 2, 家庭 3. A test can therefore tell which of the two orders a list
    // follows.
    exec("insert into noteplaces (placesname,subplaces,indexnum) values ('工作','',1),('家庭','',3),('学习','',2)");
    const QList<QPair<int, QStringList>> items{{1, {"工作", "家庭"}}, {2, {"工作"}}, {3, {"家庭"}}, {4, {"家庭"}}};
    for (const auto& [key, names] : items) {
        addItem(key, "条目" + QString::number(key), "2", QDateTime(QDate(2024, 1, key), QTime(8, 0)));
        // An item's labels are held twice: as text in usernote, each name followed by a space ("工作
        // 家庭 " for item 1), and as one notelinkplace row per label. Both have to be seeded alike,
        // because the tests check both after a change.
        exec("update usernote set placenames=? where keyid=?", {names.join(' ') + ' ', key});
        for (const QString& n : names) exec("insert into notelinkplace (noteid,placename) values (?,?)", {key, n});
    }
}

QStringList captions(const LabelPickerDialog& dlg)
{
    QStringList out;
    for (int i = 0; i < dlg.itemCount(); ++i) out << dlg.itemCaption(i);
    return out;
}

// The captions are read afresh on each call, so the row is right even after a move or a merge. The
// match is exact, and a caption that is not listed gives -1.
int rowOf(const LabelPickerDialog& dlg, const QString& caption) { return captions(dlg).indexOf(caption); }

// Several passes are made because handling one queued event can post another.
void settle()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Types a caption into the list's in-place editor and ends the edit.
void typeCaption(LabelPickerDialog& dlg, const QString& caption)
{
    QLineEdit* editor = nullptr;
    // An editor that was closed earlier can still be a child of the viewport until its deferred
    // deletion, so only a visible one counts.
    for (QLineEdit* e : dlg.labelList->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    // A failed check here leaves only this helper; the calling test is marked as failed but goes
    // on with its next line.
    QVERIFY2(editor, "no caption editor open");
    editor->selectAll();
    // With the whole text selected, the insert replaces the old caption instead of adding to it.
    editor->insert(caption);
    // Qt's stock delegates commit on Return through a queued call, so the events have to run
    // before the caller looks at the list or the database.
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
}

void rename(LabelPickerDialog& dlg, const QString& from, const QString& to)
{
    // The row is made current first because 重命名 works on the current row, not on the ticked ones.
    dlg.setCurrentRow(rowOf(dlg, from));
    QVERIFY(TestWidgets::clickButton(&dlg, "重命名"));
    typeCaption(dlg, to);
}

void tick(LabelPickerDialog& dlg, const QString& caption)
{
    // The tick is written through the model and leaves the current row alone. It only ever sets
    // Checked, so a second call does not untick.
    const QModelIndex index = dlg.labelList->model()->index(rowOf(dlg, caption), 0);
    dlg.labelList->model()->setData(index, Qt::Checked, Qt::CheckStateRole);
}

// Runs act on the picker as soon as it shows modally.
void whenPickerShows(const std::function<void(InBasketLabelDialog*)>& act)
{
    // Call this before the click that opens the picker: the click does not return until the picker
    // closes, and the timer fires inside the picker's own event loop. Whatever act refers to must
    // live until then.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // Another modal window, such as a message box, gives null here, and the timer simply tries
        // again 10 ms later.
        auto* dlg = qobject_cast<InBasketLabelDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) return;
        // The timer stops before act runs, since act may process events and a further tick would
        // run it twice. Deletion is deferred because this code is still being called from the
        // timer's own signal.
        timer->stop();
        timer->deleteLater();
        act(dlg);
    });
    timer->start();
}

} // namespace

// The tests drive the real window and dialogs, then compare what is shown with what the database
// holds. Each one begins with the same three labels and four items, so the expected counts can be
// worked out from seedNoteLabels().
class TestNoteLabelPicker : public QObject {
    Q_OBJECT

    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;

    // Gives null if the view is not an InBasketPage, so callers verify the result before using it.
    InBasketPage* openPage()
    {
        main_->show();
        main_->findNavButton("toolbar02")->click();
        return qobject_cast<InBasketPage*>(main_->view(ViewKind::InBasket));
    }
    QStringList labelMenu(InBasketPage* p) const
    {
        QStringList out;
        for (QAction* a : p->labelMenu->actions()) out << a->text();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        // Tests count on default settings: ordersByUsageOrByHand() leaves ISAllPX off, and others
        // expect the most used label first.
        TestHome::reset();
        InstallModules();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        services_ = std::make_unique<SharedServices>();
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>("notelabels");
        main_->resize(1000, 700);
        // Seeding comes after the account is made, because its statements run on that account's
        // database.
        seedNoteLabels();
    }
    void cleanup()
    {
        // The windows go first, while the account and services they work with still exist. The
        // message box answerer goes last, so it is in place during the whole teardown.
        Gtd::CloseCollectors();
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
    }

    void pageLabelButtonTicksAndReturnsLabels()
    {
        InBasketPage* p = openPage();
        QVERIFY(p);
        // A row under a collapsed parent has an empty visual rectangle, and the click below would
        // miss the item.
        p->vtNote->expandAll();
        const QModelIndex item = p->findItemNode(1);
        QTest::mouseClick(p->vtNote->viewport(), Qt::LeftButton, {}, p->vtNote->visualRect(item).center());
        QCOMPARE(p->placesnames->currentText(), QString("工作 家庭 "));
        // The checks inside the callback count only if it ran; this flag proves that the picker
        // did open.
        bool seen = false;
        whenPickerShows([&](InBasketLabelDialog* dlg) {
            seen = true;
            QCOMPARE(dlg->windowTitle(), QString("管理/选择标签"));
            QVERIFY(dlg->isItemChecked(rowOf(*dlg, "工作")));
            QVERIFY(dlg->isItemChecked(rowOf(*dlg, "家庭")));
            QVERIFY(!dlg->isItemChecked(rowOf(*dlg, "学习")));
            tick(*dlg, "学习");
            dlg->okButton->click();
        });
        QVERIFY(TestWidgets::clickButton(p, "标签"));
        QVERIFY(seen);
        // Ticked labels in list order (most used first).
        QCOMPARE(p->placesnames->currentText(), QString("家庭 工作 学习 "));
        // 确定 changes only the label box and marks the detail as modified. The links are written by
        // saveDetail(), which takes item 1 from two rows to three.
        QVERIFY(p->detailModified());
        p->saveDetail();
        QCOMPARE(count("select count(*) from notelinkplace where noteid=1"), 3);

        // 取消 keeps the label box as it was.
        whenPickerShows([](InBasketLabelDialog* dlg) { dlg->cancelButton->click(); });
        QVERIFY(TestWidgets::clickButton(p, "标签"));
        QCOMPARE(p->placesnames->currentText(), QString("家庭 工作 学习 "));
    }

    void collectorLabelButtonFillsTheLabelBox()
    {
        CollectorWindow* c = static_cast<CollectorWindow*>(Gtd::FirstCollector(true));
        c->show();
        // Typed text has no trailing space, unlike stored text, and still has to tick its label.
        c->newplaces->setEditText("学习");
        whenPickerShows([](InBasketLabelDialog* dlg) {
            QVERIFY(dlg->isItemChecked(rowOf(*dlg, "学习")));
            tick(*dlg, "工作");
            dlg->okButton->click();
        });
        c->labelButton->click();
        // The result follows the list, not the order of ticking: 工作 (2 items) comes before 学习
        // (none), although 学习 was ticked first.
        QCOMPARE(c->newplaces->currentText(), QString("工作 学习 "));
        QVERIFY(c->isChanged());
        delete c;
    }

    void ordersByUsageOrByHand()
    {
        {
            // The inner block destroys this dialog before the next one is made, so the second can
            // only know the order from what was stored.
            InBasketLabelDialog dlg;
            QVERIFY(dlg.byUsageCheck->isChecked()); // default
            QCOMPARE(captions(dlg), QStringList({"家庭", "工作", "学习"}));
            // 家庭 is on items 1, 3 and 4.
            QCOMPARE(dlg.itemUsage(0), 3);
            // In usage order the position follows from the counts, so there is nothing to move by
            // hand.
            QVERIFY(!dlg.upButton->isEnabled());
            QVERIFY(!dlg.downButton->isEnabled());
            dlg.byUsageCheck->click();
            QCOMPARE(IniFile(ConfigIniPath()).readBool("GTDFrame", "ISAllPX", true), false);
            QVERIFY(dlg.upButton->isEnabled());
            // Hand order runs from the highest indexnum down: 家庭 3, 学习 2, 工作 1.
            QCOMPARE(captions(dlg), QStringList({"家庭", "学习", "工作"}));

            // A ticked label moved up stays ticked; the one it passed does not get the tick.
            tick(dlg, "工作");
            // Row 2 is 工作, the last one. Moving it up swaps its indexnum with that of 学习, so 1 and
            // 2 change places and 家庭 keeps 3.
            dlg.setCurrentRow(2);
            QVERIFY(TestWidgets::clickButton(&dlg, "上移"));
            QCOMPARE(captions(dlg), QStringList({"家庭", "工作", "学习"}));
            QVERIFY(dlg.isItemChecked(1));
            QVERIFY(!dlg.isItemChecked(2));
            QCOMPARE(count("select indexnum from noteplaces where placesname='工作'"), 2);
            QCOMPARE(count("select indexnum from noteplaces where placesname='学习'"), 1);
        }
        // A new dialog takes both the switched-off usage order and the moved label from storage.
        InBasketLabelDialog again;
        QVERIFY(!again.byUsageCheck->isChecked());
        QCOMPARE(captions(again), QStringList({"家庭", "工作", "学习"}));
    }

    void checkLabelsTicksOnlyExistingLabels_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("ticked");
        // No label 出差 exists, so it is dropped without being created, and the search goes on to
        // 学习.
        QTest::newRow("first missing") << "出差 学习" << "学习 ";
        // Quotes are stripped and a comma separates like a space. The answer comes in list order,
        // hence 家庭 first.
        QTest::newRow("comma and quotes") << "\"工作\",家庭" << "家庭 工作 ";
        QTest::newRow("none") << "" << "";
    }
    void checkLabelsTicksOnlyExistingLabels()
    {
        QFETCH(QString, given);
        QFETCH(QString, ticked);
        InBasketLabelDialog dlg;
        dlg.checkLabels(given);
        QCOMPARE(dlg.getCheckedLabels(), ticked);
    }

    void newLabelsAndCancel()
    {
        // The page is opened before the dialog so that its label menu can be checked after the
        // changes.
        InBasketPage* p = openPage();
        QVERIFY(p);
        {
            InBasketLabelDialog dlg;
            // The dialog has to be on screen, because typeCaption() accepts only a visible editor.
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            // Left as 新标签: gone, not stored.
            QVERIFY(TestWidgets::clickButton(&dlg, "新建"));
            // The new item is listed while its name is still being typed: three seeded labels plus
            // one.
            QCOMPARE(dlg.itemCount(), 4);
            typeCaption(dlg, "新标签");
            QCOMPARE(dlg.itemCount(), 3);
            QCOMPARE(count("select count(*) from noteplaces where placesname='新标签'"), 0);
            // A name in use: an OK box; the item stays new.
            QVERIFY(TestWidgets::clickButton(&dlg, "新建"));
            typeCaption(dlg, "家庭");
            QCOMPARE(boxes_->last(), QString("标签“家庭”已经存在,请重新修改！"));
            QCOMPARE(boxes_->requests().last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            // The refused name is replaced by the placeholder, and the item stays in the last row
            // for another try.
            QCOMPARE(dlg.itemCaption(3), QString("新标签"));
            QCOMPARE(count("select count(*) from noteplaces where placesname='家庭'"), 1);
            dlg.setCurrentRow(3);
            QVERIFY(TestWidgets::clickButton(&dlg, "重命名"));
            typeCaption(dlg, "出差");
            // This rename stores the label for the first time. Its indexnum of 0 is below the
            // seeded 1 to 3, which puts it last in hand order.
            QCOMPARE(count("select count(*) from noteplaces where placesname='出差' and indexnum=0"), 1);
            dlg.cancelButton->click();
        }
        // 取消 keeps what was created; the new label has no items, so no menu entry.
        QCOMPARE(count("select count(*) from noteplaces where placesname='出差'"), 1);
        QCOMPARE(labelMenu(p), QStringList({"全部", "工作(2)", "家庭(3)"}));
    }

    void renameAndMergeRebuildTheItems()
    {
        InBasketPage* p = openPage();
        QVERIFY(p);
        InBasketLabelDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Items 1 and 2 carry 工作, so two links and two label texts must change, and the page's
        // menu must follow while the dialog is still open.
        rename(dlg, "工作", "办公");
        QCOMPARE(count("select count(*) from notelinkplace where placename='办公'"), 2);
        QCOMPARE(count("select count(*) from notelinkplace where placename='工作'"), 0);
        QCOMPARE(value("select placenames from usernote where keyid=2").toString(), QString("办公 "));
        QVERIFY(labelMenu(p).contains("办公(2)"));

        // Onto an existing label: asked; No changes nothing.
        boxes_->queue(QMessageBox::No);
        // The answer is queued beforehand because the question comes up while the edit is being
        // committed, inside this call.
        rename(dlg, "办公", "家庭");
        QCOMPARE(boxes_->last(),
                 QString("标签“家庭”已经存在，是否将所有使用“办公”的内容的标签变更为“家庭”，并删除标签“办公”"));
        QCOMPARE(count("select count(*) from notelinkplace where placename='办公'"), 2);
        boxes_->queue(QMessageBox::Yes);
        // This finds the row by the caption 办公, so it also relies on the refused merge having put
        // the old name back.
        rename(dlg, "办公", "家庭");
        QCOMPARE(captions(dlg).count("家庭"), 1);
        QVERIFY(!captions(dlg).contains("办公"));
        QCOMPARE(count("select count(*) from notelinkplace where placename='办公'"), 0);
        // Item 1 had both labels. The merge must leave it a single link to 家庭, not two equal ones.
        QCOMPARE(count("select count(*) from notelinkplace where noteid=1"), 1);
        QCOMPARE(value("select placename from notelinkplace where noteid=1").toString(), QString("家庭"));
        QCOMPARE(value("select placenames from usernote where keyid=1").toString(), QString("家庭 "));
        // 家庭 gains item 2 and already had 1, 3 and 4, which makes four.
        QCOMPARE(labelMenu(p), QStringList({"全部", "家庭(4)"}));
    }

    void deleteAsksOnlyForTickedLabels()
    {
        InBasketPage* p = openPage();
        QVERIFY(p);
        InBasketLabelDialog dlg;
        // Making a row current is not enough: 删除 goes by the ticks alone.
        dlg.setCurrentRow(0);
        QVERIFY(TestWidgets::clickButton(&dlg, "删除")); // nothing ticked: nothing asked
        QCOMPARE(boxes_->count(), 0);
        QCOMPARE(dlg.itemCount(), 3);
        tick(dlg, "工作");
        boxes_->queue(QMessageBox::No);
        QVERIFY(TestWidgets::clickButton(&dlg, "删除"));
        // The list holds one text, which also shows that the first click, with nothing ticked,
        // asked nothing.
        QCOMPARE(boxes_->texts(), QStringList{"确定删除选中的标签吗？"});
        QCOMPARE(dlg.itemCount(), 3);
        boxes_->queue(QMessageBox::Yes);
        QVERIFY(TestWidgets::clickButton(&dlg, "删除"));
        // The ticked 工作 is gone, while 家庭, still the current row, stays.
        QCOMPARE(captions(dlg), QStringList({"家庭", "学习"}));
        QCOMPARE(count("select count(*) from notelinkplace where placename='工作'"), 0);
        // The items' label texts no longer name it, so the label rule cannot bring it back.
        QCOMPARE(value("select placenames from usernote where keyid=2").toString(), QString(""));
        QCOMPARE(InBasketStore(Db()).load(2)->labels, QString(""));
        QCOMPARE(labelMenu(p), QStringList({"全部", "家庭(3)"}));
    }
};

QM_TEST_MAIN(TestNoteLabelPicker)
#include "tst_notelabelpicker.moc"
