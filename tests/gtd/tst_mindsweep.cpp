// The mind-sweep trigger list opened from the in-basket page's 大脑清理器:
// the seed list, entries saved by the timer and filed under their trigger,
// moves, the list file's export and import, and the copy into the in-basket.
#include "shell/Install.h"
#include "support/FileSizeLimit.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "GtdRows.h"

#include "core/MindSweepLine.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "gtd/Gtd.h"
#include "gtd/InBasketPage.h"
#include "gtd/MindSweepWindow.h"
#include "platform/Gbk.h"
#include "core/ModuleRegistry.h"
#include "shell/MainWindow.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QLineEdit>
#include <QListView>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using namespace GtdRows;

// Drives the real main window and the trigger window through clicks, menus and direct calls, then
// checks the outcome in the widgets and, by SQL, in the account's database. Each test runs between
// init() and cleanup(), which build and tear down a fresh home, account and main window, and
// usually starts with openList(). Time moves through clock_ and message boxes are answered and
// recorded by boxes_, so a test waits for neither a timer nor a user. The static helpers select,
// type and use the pop-up menu; the tests then compare counts, captions and stored rows.
class TestMindSweep : public QObject {
    Q_OBJECT

    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;
    // Unlike the pointers above, this folder is not renewed by init(), so files written by one
    // test are still there in the next. Tests need file names of their own.
    QTemporaryDir files_;

    InBasketPage* inbox() const { return qobject_cast<InBasketPage*>(main_->view(ViewKind::InBasket)); }

    // 工作篮 from the navigation bar, then its 大脑清理器.
    MindSweepWindow* openList()
    {
        main_->show();
        QToolButton* nav = main_->findNavButton(QStringLiteral("toolbar02"));
        if (!nav) return nullptr;
        nav->click();
        if (!inbox() || !TestWidgets::triggerAction(inbox()->toolbar, "大脑清理器")) return nullptr;
        MindSweepWindow* w = MindSweepWindow::instance();
        if (!w || !QTest::qWaitForWindowExposed(w)) return nullptr;
        return w;
    }

    // Selects a trigger of the professional tab by its id.
    static void selectTrigger(MindSweepWindow* w, qint64 id)
    {
        QStandardItem* item = w->triggerItem(id);
        QVERIFY(item);
        // The item's model decides the tab, so ids of both lists work. The tab has to change
        // first, as activeTree() on the next line depends on which one is shown.
        w->tabs->setCurrentIndex(item->model() == w->personalModel ? 1 : 0);
        w->activeTree()->setCurrentIndex(item->index());
    }

    // A right click in the list of triggers shown and a click on the pop-up
    // menu's item captioned caption.
    static void popupCommand(MindSweepWindow* w, const QString& caption)
    {
        QTreeView* t = w->activeTree();
        const QPoint at(10, 10);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, t->viewport()->mapToGlobal(at));
        // The event is sent straight to the viewport and the menu is expected to be open when the
        // call returns. A menu that ran its own event loop here would block the test.
        QApplication::sendEvent(t->viewport(), &e);
        QVERIFY(w->triggerMenu->isVisible());
        QAction* item = nullptr;
        for (QAction* a : w->triggerMenu->actions())
            if (a->text() == caption) item = a;
        QVERIFY2(item, qPrintable(caption));
        // The click goes to the middle of the item's own rectangle, so the command runs as it
        // would for a user. Hooks and queued answers it needs must be set before this call.
        QTest::mouseClick(w->triggerMenu, Qt::LeftButton, {}, w->triggerMenu->actionGeometry(item).center());
        QVERIFY(!w->triggerMenu->isVisible());
    }

    static void typeEntry(MindSweepWindow* w, const QString& text, const QString& labels = QString())
    {
        // Without labels the box keeps what it held; the full-disk test relies on this when it
        // retypes the text and still expects 工作 to be stored.
        if (!labels.isEmpty()) w->labelsEdit->setText(labels);
        w->contentEdit->setPlainText(text);
    }

    // Flattens a tree depth first into one string per trigger: a dash for each level, the caption,
    // then # and the id. A child with id 3 under a top trigger gives "-子项#3". Comparing two such
    // lists therefore checks order, nesting, captions and ids at once.
    static QStringList captions(QStandardItemModel* m)
    {
        QStringList out;
        std::function<void(QStandardItem*, int)> walk = [&](QStandardItem* p, int level) {
            for (int r = 0; r < p->rowCount(); ++r) {
                out << QString(level, QLatin1Char('-')) + p->child(r)->text() + "#" + p->child(r)->data(MindSweepWindow::NoteIdRole).toString();
                walk(p->child(r), level + 1);
            }
        };
        walk(m->invisibleRootItem(), 0);
        return out;
    }

    void writeFile(const QString& path, const QStringList& lines)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each line, the last included, ends in CRLF, and the text is written as GBK like an
        // exported list. An empty string at the end of lines adds a blank line to the file.
        f.write(Gbk::encode(lines.join("\r\n") + "\r\n"));
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        InstallModules();
        // Time stands at 10:00 until a test calls advance(), which makes the 15-second limit
        // exact.
        clock_ = std::make_unique<FixedClock>(QDateTime(QDate(2024, 5, 22), QTime(10, 0)));
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        services_ = std::make_unique<SharedServices>();
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>("mindsweep");
        main_->resize(1000, 700);
    }
    void cleanup()
    {
        // The list window has no parent, so destroying main_ would not take it along. It is closed
        // here while the database and the services still exist.
        Gtd::CloseMindSweep();
        // The hooks are static and hold lambdas that refer to local variables of the test just
        // finished. Left set, they would point at dead variables in the next test.
        MindSweepWindow::pickExportFile = nullptr;
        MindSweepWindow::pickImportFile = nullptr;
        main_.reset();
        // Objects waiting in deleteLater() are destroyed now, before the account and services they
        // may still use are reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        account_.reset();
        services_.reset();
        boxes_.reset();
        clock_.reset();
    }

    void seedListOfANewAccount()
    {
        MindSweepWindow* w = openList();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("GTD 大脑清理“启动器”"));
        QVERIFY(w->isWindow() && !w->parentWidget());
        QCOMPARE(w->careerModel->rowCount(), 14);
        QCOMPARE(w->personalModel->rowCount(), 15);
        QCOMPARE(w->careerModel->item(0)->text(), QString("正在进行的工作"));
        QCOMPARE(w->personalModel->item(14)->text(), QString("等待"));
        QCOMPARE(w->personalModel->item(14)->child(1)->text(), QString("归还、信息、回复"));
        // Counts the triggers of both tabs at all levels; the 14 and 15 above are top-level rows
        // alone.
        QCOMPARE(count("select count(*) from gtdnotemain"), 83);
        QCOMPARE(w->saveAllAction->text(), QString("保存所有记录到工作篮(0)"));
        // The first trigger is selected and the path box names it.
        QCOMPARE(w->pathEdit->text(), QString("正在进行的工作..."));
    }

    void entryLeftFifteenSecondsIsStored()
    {
        MindSweepWindow* w = openList();
        QVERIFY(w);
        selectTrigger(w, 9); // 需要进行的沟通/反馈 › 接打电话、收发电邮
        QCOMPARE(w->pathEdit->text(), QString("需要进行的沟通/反馈...接打电话、收发电邮..."));
        typeEntry(w, "给王经理回电话", "工作 电话");
        clock_->advance(14);
        // At 14 seconds nothing is due; one more second makes 15 and the row appears. The method
        // is called directly, so no real timer has to fire.
        w->autosaveIfDue();
        QCOMPARE(count("select count(*) from gtdnote"), 0);
        clock_->advance(1);
        w->autosaveIfDue();
        QCOMPARE(count("select count(*) from gtdnote where pid=9 and field1='给王经理回电话' and field2='工作 电话'"), 1);
        QCOMPARE(w->saveAllAction->text(), QString("保存所有记录到工作篮(1)"));
        QCOMPARE(w->entryModel->rowCount(), 1);
        // Edited again: the same row.
        typeEntry(w, "给王经理回电话（已约）");
        QVERIFY(TestWidgets::clickButton(w, "btn1"));
        QCOMPARE(count("select count(*) from gtdnote"), 1);
        QCOMPARE(value("select field1 from gtdnote").toString(), QString("给王经理回电话（已约）"));
        // A blank entry is never stored.
        QVERIFY(TestWidgets::clickButton(w, "btn2"));
        typeEntry(w, "   ");
        // The spaces count as no text: savePending() reports that nothing was stored, and the row
        // count stays at 1.
        QVERIFY(!w->savePending());
        QCOMPARE(count("select count(*) from gtdnote"), 1);
    }

    void newEntryStaysWithTheTriggerItWasTypedUnder()
    {
        MindSweepWindow* w = openList();
        QVERIFY(w);
        selectTrigger(w, 2);
        typeEntry(w, "准备季度汇报");
        selectTrigger(w, 3); // saving on the way
        QCOMPARE(value("select pid from gtdnote where field1='准备季度汇报'").toInt(), 2);
        // The list shows the entries of the selected trigger, so trigger 3 has none although one
        // was just saved under trigger 2.
        QCOMPARE(w->entryModel->rowCount(), 0);
        selectTrigger(w, 2);
        QCOMPARE(w->entryModel->rowCount(), 1);
        // Selecting the entry fills the boxes; 删除 takes it.
        w->entryList->setCurrentIndex(w->entryModel->index(0, 0));
        QCOMPARE(w->contentEdit->toPlainText(), QString("准备季度汇报"));
        QVERIFY(TestWidgets::clickButton(w, "btn3"));
        QCOMPARE(count("select count(*) from gtdnote"), 0);
        QVERIFY(w->contentEdit->toPlainText().isEmpty());
        // The in-basket page going closes the list, saving what it holds.
        typeEntry(w, "关门前写下的");
        // The window is deleted by the next call, so w must not be used after it. The guard turns
        // null on deletion, and the saved text is then looked for in the database.
        QPointer<MindSweepWindow> guard(w);
        main_->releaseModuleViews();
        QVERIFY(!guard);
        QCOMPARE(value("select pid from gtdnote where field1='关门前写下的'").toInt(), 2);
    }

    // A full disk: 添加 says that the entry could not be saved and keeps it
    // in the boxes, as do another trigger and closing the window; the timer
    // says it only once. Once there is room, the entry goes to the trigger it
    // was typed under.
    void entryThatCannotBeSavedStaysAndIsSaid()
    {
        MindSweepWindow* w = openList();
        QVERIFY(w);
        selectTrigger(w, 2);
        typeEntry(w, "写下来的事", "工作");
        {
            // Writes fail as long as this object lives; the end of the block makes room again.
            FileSizeLimit full;
            QVERIFY(TestWidgets::clickButton(w, "btn2"));  // 添加
            QCOMPARE(boxes_->count(), 1);
            QVERIFY2(boxes_->last().startsWith("保存失败"), qPrintable(boxes_->last()));
            QCOMPARE(w->contentEdit->toPlainText(), QString("写下来的事"));
            QCOMPARE(w->labelsEdit->text(), QString("工作"));
            // The timer, 15 seconds after more typing: no second box.
            typeEntry(w, "写下来的事，还有一件");
            clock_->advance(15);
            w->autosaveIfDue();
            // The failure was already told by 添加, so the timer's attempt adds no box. The entry
            // still counts as changed and will be tried again.
            QCOMPARE(boxes_->count(), 1);
            QVERIFY(w->changed());
            // Another trigger: said, and the text stays.
            selectTrigger(w, 3);
            // Commands of the user report each failure: 添加 made it 1, the other trigger 2, closing
            // 3.
            QCOMPARE(boxes_->count(), 2);
            QCOMPARE(w->contentEdit->toPlainText(), QString("写下来的事，还有一件"));
            // Closing: said, and the window stays.
            w->close();
            QCOMPARE(boxes_->count(), 3);
            QVERIFY(w->isVisible());
        }
        QCOMPARE(count("select count(*) from gtdnote"), 0);
        // Trigger 3 is selected by now, yet the row must get pid 2, the trigger under which the
        // text was typed.
        QVERIFY(TestWidgets::clickButton(w, "btn1"));  // 保存
        QCOMPARE(count("select count(*) from gtdnote where pid=2 and field1='写下来的事，还有一件' and field2='工作'"), 1);
        QVERIFY(w->contentEdit->toPlainText().isEmpty());
        QCOMPARE(boxes_->count(), 3);
        // The next failure is said again.
        typeEntry(w, "第二件");
        {
            FileSizeLimit full;
            clock_->advance(15);
            w->autosaveIfDue();
        }
        // The successful save in between has ended the timer's silence, so a new failure is told
        // once more: 3 becomes 4.
        QCOMPARE(boxes_->count(), 4);
        QVERIFY(TestWidgets::clickButton(w, "btn2"));
        // This text was typed after the first entry had been stored, with trigger 3 selected,
        // hence pid 3.
        QCOMPARE(count("select count(*) from gtdnote where pid=3 and field1='第二件'"), 1);
        QVERIFY(w->contentEdit->toPlainText().isEmpty());
    }

    void movesStoreTheirPositions()
    {
        MindSweepWindow* w = openList();
        QVERIFY(w);
        // 对别人的承诺 (4) has 5, 6, 7.
        selectTrigger(w, 5);
        w->moveDown();
        // The children were 5, 6, 7 at positions 0, 1, 2. Moving 5 down gives 6, 5, 7, so both
        // swapped rows need a new nodeindex.
        QCOMPARE(value("select nodeindex from gtdnotemain where id=5").toInt(), 1);
        QCOMPARE(value("select nodeindex from gtdnotemain where id=6").toInt(), 0);
        QCOMPARE(w->triggerItem(4)->child(0)->text(), QString("供应商、同行、客户"));
        // 移出 puts it last on its parent's level, 移入 back under the sibling before it.
        w->moveOut();
        QCOMPARE(value("select pid from gtdnotemain where id=5").toInt(), 0);
        // The professional tab had 14 top-level triggers at positions 0 to 13, so the newcomer
        // gets 14.
        QCOMPARE(value("select nodeindex from gtdnotemain where id=5").toInt(), 14);
        w->moveIn();
        // 移入 does not undo 移出: the sibling now before it is trigger 38, the last of the top level,
        // and not its old parent 4.
        QCOMPARE(value("select pid from gtdnotemain where id=5").toInt(), 38);
        // Reloaded, the tree is as it was left.
        const QStringList before = captions(w->careerModel);
        // Rebuilds the tree from the database, so a position changed on screen but not stored
        // would show up as a difference.
        w->loadTriggers();
        QCOMPARE(captions(w->careerModel), before);
        // 上一个 at the first trigger removes the selection.
        selectTrigger(w, 1);
        w->selectPrevious();
        QVERIFY(!w->selectedTrigger());
        // With nothing selected, the step forward starts at the first trigger.
        w->selectNext();
        QCOMPARE(w->selectedTrigger()->text(), QString("正在进行的工作"));
        w->selectNext();
        QCOMPARE(w->selectedTrigger()->text(), QString("需要准备开始的工作"));
    }

    void exportAndImportKeepTheTree()
    {
        MindSweepWindow* w = openList();
        QVERIFY(w);
        selectTrigger(w, 2);
        typeEntry(w, "导出前的条目");
        // Stored before the import, so that the empty table checked at the end shows that
        // importing removes entries.
        QVERIFY(w->savePending());
        // A caption with quotes and a comma, the two characters that matter to the file's format.
        // It is written past the window, so the triggers are loaded again before the trees are
        // noted.
        exec("update gtdnotemain set field1=? where id=3", {QString("说\"好\"的,事")});
        w->loadTriggers();
        const QStringList tree1 = captions(w->careerModel), tree2 = captions(w->personalModel);
        // Has no extension; the export is expected to add ".dat".
        const QString base = files_.filePath("triggers");
        MindSweepWindow::pickExportFile = [&](QWidget*) { return base; };
        popupCommand(w, "导出清单");
        QCOMPARE(boxes_->last(), QString("导出完成！"));
        QVERIFY(QFile::exists(base + ".dat"));
        QFile f(base + ".dat");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith(Gbk::encode("\"1\",\"0\",\"正在进行的工作\",\"\",\"0\",\"0\"\r\n")));
        // One line for each of the 83 triggers, the last one ended by CRLF too.
        QCOMPARE(bytes.count("\r\n"), 83);
        // "name." gets "dat"; an existing file asks first.
        MindSweepWindow::pickExportFile = [&](QWidget*) { return base + "."; };
        // The answer must be queued before the command, which asks while the click is being
        // handled. With No the first export stays and can be imported below.
        boxes_->queue(QMessageBox::No);
        popupCommand(w, "导出清单");
        QCOMPARE(boxes_->last(), QString("文件存在是否覆盖？"));
        // Imported back: the same tree with the same ids, no entries.
        MindSweepWindow::pickImportFile = [&](QWidget*) { return base + ".dat"; };
        popupCommand(w, "导入清单");
        QCOMPARE(captions(w->careerModel), tree1);
        QCOMPARE(captions(w->personalModel), tree2);
        QCOMPARE(value("select field1 from gtdnotemain where id=3").toString(), QString("说\"好\"的,事"));
        QCOMPARE(count("select count(*) from gtdnote"), 0);
        QCOMPARE(w->saveAllAction->text(), QString("保存所有记录到工作篮(0)"));
    }

    void importReadsOnlyWholeLines()
    {
        MindSweepWindow* w = openList();
        QVERIFY(w);
        const QString path = files_.filePath("mine.dat");
        // Of these five lines two survive. The first has five values and the fourth an id that is
        // no number; the fifth repeats id 3, where the earlier line wins. The second is kept
        // despite its seventh value, which is ignored.
        writeFile(path, {"\"1\",\"0\",\"五个值\",\"\",\"0\"", "\"2\",\"0\",\"七个值\",\"\",\"1\",\"3\",\"多余\"",
                         "\"3\",\"2\",\"子项\",\"标签\",\"1\",\"0\"", "\"x\",\"0\",\"不是数字\",\"\",\"0\",\"0\"",
                         "\"3\",\"0\",\"重复的号\",\"\",\"0\",\"0\""});
        MindSweepWindow::pickImportFile = [&](QWidget*) { return path; };
        popupCommand(w, "导入清单");
        QCOMPARE(count("select count(*) from gtdnotemain"), 2);
        // Importing replaces the whole list, and both accepted lines have 1 as fifth value, which
        // puts them in the personal tab.
        QCOMPARE(w->careerModel->rowCount(), 0);
        QCOMPARE(captions(w->personalModel), QStringList({"七个值#2", "-子项#3"}));
        // The position is stored as the file gives it, 3, and not renumbered to 0 although this is
        // the sole top-level trigger.
        QCOMPARE(value("select nodeindex from gtdnotemain where id=2").toInt(), 3);
        // A file without one whole line says so and changes nothing.
        writeFile(path, {"\"1\",\"0\",\"只有五个\",\"\",\"0\"", ""});
        popupCommand(w, "导入清单");
        QCOMPARE(boxes_->last(), QString("文件中没有可导入的清单，启动器没有改变。"));
        QCOMPARE(count("select count(*) from gtdnotemain"), 2);
    }

    // A line needs at least six quoted values. Inside quotes a doubled quote stands for one and a
    // comma is plain text. The id must not be 0, while 0 as the parent marks a top-level trigger.
    // Refused lines carry an empty caption that is not compared.
    void lineRules_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("caption");
        QTest::newRow("seed line") << "\"1\",\"0\",\"正在进行的工作\",\"\",\"0\",\"0\"" << true << "正在进行的工作";
        QTest::newRow("doubled quotes") << "\"4\",\"0\",\"说\"\"好\"\"的\",\"\",\"0\",\"0\"" << true << "说\"好\"的";
        QTest::newRow("comma inside") << "\"4\",\"0\",\"甲,乙\",\"\",\"0\",\"0\"" << true << "甲,乙";
        QTest::newRow("five values") << "\"1\",\"0\",\"a\",\"\",\"0\"" << false << "";
        QTest::newRow("id zero") << "\"0\",\"0\",\"a\",\"\",\"0\",\"0\"" << false << "";
        QTest::newRow("nodeindex text") << "\"1\",\"0\",\"a\",\"\",\"0\",\"x\"" << false << "";
    }
    void lineRules()
    {
        QFETCH(QString, line);
        QFETCH(bool, valid);
        QFETCH(QString, caption);
        const std::optional<MindSweepTriggerRow> r = ReadMindSweepLine(line);
        QCOMPARE(bool(r), valid);
        if (!r) return;
        QCOMPARE(r->caption, caption);
        // Writing the row and reading it back must give the same caption, so the writer has to
        // double quotes again.
        QCOMPARE(ReadMindSweepLine(WriteMindSweepLine(*r))->caption, caption);
    }

    void entriesGoToTheInBasketEachTime()
    {
        MindSweepWindow* w = openList();
        QVERIFY(w);
        selectTrigger(w, 2);
        typeEntry(w, "第一条", "工作");
        QVERIFY(w->savePending());
        QVERIFY(TestWidgets::clickButton(w, "btn2"));
        typeEntry(w, "第二条", "家庭 采购");
        QVERIFY(w->savePending());
        // The action is found by its caption, so this also checks that the counter stands at 2.
        QVERIFY(TestWidgets::triggerAction(w->toolbar, "保存所有记录到工作篮(2)"));
        QCOMPARE(boxes_->last(), QString("转存完成！已将 2 条记录转存到工作篮。"));
        QVERIFY(TestWidgets::triggerAction(w->toolbar, "保存所有记录到工作篮(2)"));
        // Copying does not mark entries as done: two entries copied twice make four notes, and
        // each text is there twice.
        QCOMPARE(count("select count(*) from usernote"), 4);
        QCOMPARE(count("select count(*) from usernote where nodetitle='第二条' and placenames='家庭 采购' and isjm='2'"), 2);
        QCOMPARE(count("select count(*) from notelinkplace"), 0);
        QCOMPARE(count("select count(*) from gtdnote"), 2);
        // The new notes have keys 1 to 4 and must already be in the open page's tree, without it
        // being reopened.
        for (qint64 key = 1; key <= 4; ++key) QVERIFY(inbox()->findItemNode(key).isValid());
        // 初始化启动器 keeps the triggers and takes the entries.
        QVERIFY(TestWidgets::triggerAction(w->toolbar, "初始化启动器"));
        QCOMPARE(count("select count(*) from gtdnote"), 0);
        QCOMPARE(count("select count(*) from gtdnotemain"), 83);
        QCOMPARE(w->entryModel->rowCount(), 0);
        // Nothing to copy: said so, the in-basket as it was.
        QVERIFY(TestWidgets::triggerAction(w->toolbar, "保存所有记录到工作篮(0)"));
        QCOMPARE(boxes_->last(), QString("没有可转存的记录，工作篮没有改变。"));
        QCOMPARE(count("select count(*) from usernote"), 4);
        // A full disk: the copy fails whole and says so.
        selectTrigger(w, 2);
        typeEntry(w, "第三条");
        // Saved while there is still room, so that the copy is the step that fails.
        QVERIFY(w->savePending());
        {
            FileSizeLimit full;
            QVERIFY(TestWidgets::triggerAction(w->toolbar, "保存所有记录到工作篮(1)"));
        }
        QVERIFY(boxes_->last().startsWith("转存失败"));
        QCOMPARE(count("select count(*) from usernote"), 4);
    }
};

QM_TEST_MAIN(TestMindSweep)
#include "tst_mindsweep.moc"
