// The sayings and articles view, reached from the main window's
// 工具 › 墨舟资讯, with its records.
#include "MemoProgram.h"
#include "support/FixedClock.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"

#include "core/GlobalSearch.h"
#include "core/RtfCodec.h"
#include "core/LinkTextEdit.h"
#include "core/TextCipher.h"
#include "core/TextRoutines.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "records/SayingsListModel.h"
#include "records/SayingsStore.h"
#include "records/SayingsTreeModel.h"
#include "records/SayingsPage.h"
#include "shell/GlobalSearchWindow.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeView>

// Drives the sayings page through the main window and checks results in its tree and list models,
// its editors and the tables mz_mrmy (sayings) and quillmarchinfo (articles). Each test runs on a
// MemoProgram of its own, made in init and destroyed in cleanup. A test opens the page, acts on it
// by mouse, keys, toolbar or drag, and queues a message box answer before the step that asks. Rows
// written behind the page's back go in before it opens or are followed by reopenView. After a
// reopen, page and node pointers are fetched again; only keys carry over.
class TestSayingsView : public QObject {
    Q_OBJECT

    std::unique_ptr<MemoProgram> p;

    // 工具 › 墨舟资讯 (Ctrl+9) of the main window.
    SayingsPage* openView()
    {
        // A missing or hidden action, or a changed shortcut, gives null, so a test's QVERIFY(v)
        // also covers the menu entry.
        QAction* a = p->main->findChild<QAction*>(QStringLiteral("infoAction"));
        if (!a || !a->isVisible() || a->shortcut() != QKeySequence(QStringLiteral("Ctrl+9"))) return nullptr;
        a->trigger();
        // The cast gives null for a view of another class as well as for none.
        auto* v = qobject_cast<SayingsPage*>(p->main->view(ViewKind::Sayings));
        return v && v->isVisible() ? v : nullptr;
    }
    // The view of a fresh start on the same account.
    SayingsPage* reopenView()
    {
        // Only the views are released; the program and its data stay, so what the next page shows
        // must have been stored.
        p->main->releaseModuleViews();
        return openView();
    }
    static void select(SayingsPage* v, SayingsNode* n)
    {
        const QModelIndex i = v->treeModel_->indexOf(n);
        // Scrolling comes first because it also expands collapsed parents; a row in a closed
        // branch has no rectangle to click.
        v->sayingsTree->scrollTo(i);
        // A real click runs the page's own leave handling, so an unsaved edit asks here, before
        // the click returns.
        QTest::mouseClick(v->sayingsTree->viewport(), Qt::LeftButton, {}, v->sayingsTree->visualRect(i).center());
    }
    static QStringList captions(const SayingsNode* n)
    {
        QStringList out;
        for (const auto& c : n->children) out << c->caption();
        return out;
    }
    static QStringList listColumn(SayingsPage* v, int column)
    {
        QStringList out;
        // Rows are read in the model's current order, so after a header click this is the sorted
        // order.
        for (int r = 0; r < v->listModel_->rowCount(); ++r) out << v->listModel_->index(r, column).data().toString();
        return out;
    }
    static qint64 insertRow(int kind, qint64 parent, int level, bool group, const QString& title)
    {
        // The store is separate from the page's, and an open tree is not told of the row. The
        // returned key can serve as the parent of a deeper row.
        SayingsStore store(Db());
        return store.insert(kind, parent, level, group, title, 1, QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
    }
    static void toolbar(SayingsPage* v, const QString& text) { QVERIFY(TestWidgets::triggerAction(v->toolbar_, text)); }
    // A drag as it arrives: entering where it first crosses the view, moving over rows, dropping on the target.
    static void drag(QAbstractItemView* view, QMimeData* mime, const QModelIndex& target)
    {
        QWidget* vp = view->viewport();
        const QPoint enter(2, 2);
        // The target must be expanded and laid out already, otherwise its rectangle is empty and
        // the drop lands elsewhere.
        const QPoint at = view->visualRect(target).center();
        QDragEnterEvent e(enter, Qt::MoveAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &e);
        // With a target centre at y = 30 the moves fall at 2, 10, 18 and 26; the move after the
        // loop lands exactly on 30.
        for (int y = enter.y(); y < at.y(); y += 8) {
            QDragMoveEvent m(QPoint(at.x(), y), Qt::MoveAction, mime, Qt::LeftButton, {});
            QApplication::sendEvent(vp, &m);
        }
        QDragMoveEvent m(at, Qt::MoveAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &m);
        // sendEvent returns only once the drop is handled, including any question it raises, so
        // the answer has to be queued before drag is called.
        QDropEvent d(QPointF(at), Qt::MoveAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &d);
        // No QDrag exists here to own the data, so the helper takes it over; callers pass a new
        // object for each drag.
        delete mime;
    }

private Q_SLOTS:
    void init()
    {
        // The counter outlives the test object's calls, giving info1, info2 and so on, so no two
        // tests share a name.
        static int n = 0;
        p = std::make_unique<MemoProgram>(QStringLiteral("info%1").arg(++n));
    }
    // Destroying here matters for order: the assignment in init would build the new program before
    // letting go of an old one.
    void cleanup() { p.reset(); }

    void treesFromTheTemplateGroupsFirst()
    {
        // A group added after items still lists before them.
        const qint64 g = MemoProgram::number("select keyid from mz_mrmy where nodetype='1' order by keyid limit 1");
        insertRow(SayingsStore::Sayings, g, 2, true, QStringLiteral("后加的组"));
        SayingsPage* v = openView();
        QVERIFY(v);
        SayingsNode* sayings = v->treeModel_->root(SayingsStore::Sayings);
        SayingsNode* articles = v->treeModel_->root(SayingsStore::Articles);
        QCOMPARE(sayings->caption(), QStringLiteral("名人名言"));
        QCOMPARE(articles->caption(), QStringLiteral("推荐资料"));
        // The page starts on the sayings root, which is why the list below shows that root's nine
        // children without a click.
        QCOMPARE(v->selectedNode(), sayings);
        // The added group sits inside g, so it does not count among the root's direct children.
        QCOMPARE(int(sayings->children.size()), 9);
        QCOMPARE(int(articles->children.size()), 12);
        QCOMPARE(v->listModel_->rowCount(), 9);
        QCOMPARE(v->listModel_->headerData(0, Qt::Horizontal).toString(), QStringLiteral("名言"));
        SayingsNode* group = v->treeModel_->find(g, SayingsStore::Sayings);
        QVERIFY(group && group->group);
        QCOMPARE(group->children.front()->caption(), QStringLiteral("后加的组"));
        QVERIFY(!group->children.back()->group);
        // Roots are fixed: no caption edit, no delete.
        QVERIFY(!(v->treeModel_->flags(v->treeModel_->indexOf(sayings)) & Qt::ItemIsEditable));
        toolbar(v, QStringLiteral("删除"));
        // No box at all: the refusal comes before the question, not from an answer to it.
        QCOMPARE(p->boxes->count(), 0);
        QCOMPARE(v->treeModel_->rowCount(), 2);
    }

    void orphansUnderTheirRootAndFindNodeByKind()
    {
        // Parent 9999 stands for a group that does not exist; the row must still be listed,
        // directly under its root, whatever level it stores.
        insertRow(SayingsStore::Sayings, 9999, 3, false, QStringLiteral("孤儿名言"));
        // A key in both tables.
        const qint64 key = MemoProgram::number("select max(keyid) from mz_mrmy") + 100;
        // Plain SQL is used to force the key, so the title has to be encrypted by hand. Type '2'
        // marks an item, '1' a group.
        MemoProgram::exec("insert into quillmarchinfo (keyid,nodetitle,nodelevel,nodeparentkey,nodetype,nodeindex) values (?,?,1,0,'2',1)",
                          {key, EncryptHex(QStringLiteral("同号资料"))});
        MemoProgram::exec("insert into mz_mrmy (keyid,nodetitle,nodelevel,nodeparentkey,nodetype,nodeindex) values (?,?,1,0,'2',1)",
                          {key, EncryptHex(QStringLiteral("同号名言"))});
        SayingsPage* v = openView();
        QVERIFY(v);
        QVERIFY(captions(v->treeModel_->root(SayingsStore::Sayings)).contains(QStringLiteral("孤儿名言")));
        QCOMPARE(v->findNode(QString::number(key), SayingsStore::Sayings)->caption(), QStringLiteral("同号名言"));
        QCOMPARE(v->findNode(QString::number(key), SayingsStore::Articles)->caption(), QStringLiteral("同号资料"));
        // With the article selected, the saying is looked up: the kind argument must decide, not
        // the current selection.
        select(v, v->findNode(QString::number(key), SayingsStore::Articles));
        QCOMPARE(v->findNode(QString::number(key), SayingsStore::Sayings)->caption(), QStringLiteral("同号名言"));
        // Key 0 is the parent key of top-level rows, so it stands for the root of the given kind.
        QCOMPARE(v->findNode(QStringLiteral("0"), SayingsStore::Articles), v->treeModel_->root(SayingsStore::Articles));
        QVERIFY(!v->findNode(QStringLiteral("777777"), SayingsStore::Articles));
    }

    void newArticleAndGroupsStayAfterReopening()
    {
        // The fixed time makes both the default title's suffix (260307 for 7 March 2026) and
        // createdate predictable.
        FixedClock clock(QDateTime(QDate(2026, 3, 7), QTime(9, 30)));
        const qint64 max = MemoProgram::number("select max(keyid) from quillmarchinfo");
        SayingsPage* v = openView();
        QVERIFY(v);
        SayingsNode* group = v->treeModel_->root(SayingsStore::Articles)->children.front().get();
        const qint64 groupKey = group->key;
        // An article selected: the new one goes into its group.
        select(v, group->children.back().get());
        toolbar(v, QStringLiteral("新建"));
        QCOMPARE(v->selectedNode()->caption(), QStringLiteral("推荐资料260307"));
        // New keys follow the table's highest, which is why max is read before anything is
        // created.
        QCOMPARE(v->selectedNode()->key, max + 1);
        // The group lies directly under the root at level 1, so its new child is at level 2.
        QCOMPARE(MemoProgram::number("select nodelevel from quillmarchinfo where keyid=?", {max + 1}), 2);
        QCOMPARE(MemoProgram::number("select nodeparentkey from quillmarchinfo where keyid=?", {max + 1}), int(groupKey));
        QCOMPARE(MemoProgram::text("select createdate from quillmarchinfo where keyid=?", {max + 1}),
                 QStringLiteral("2026-03-07 09:30:00"));
        // The key goes to the focus widget because the view creates the editor itself. Escape
        // closes it with the given caption kept, before the next action.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // the caption edit started
        // The new article is still selected, so this group lands beside it in the same parent; the
        // check after reopening relies on that.
        toolbar(v, QStringLiteral("新建组"));
        QCOMPARE(v->selectedNode()->caption(), QStringLiteral("我的资料"));
        QVERIFY(v->selectedNode()->group);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        select(v, v->treeModel_->root(SayingsStore::Sayings));
        toolbar(v, QStringLiteral("新建组"));
        QCOMPARE(v->selectedNode()->caption(), QStringLiteral("我的名言"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

        v = reopenView();
        SayingsNode* again = v->treeModel_->find(groupKey, SayingsStore::Articles);
        QVERIFY(again);
        QStringList names = captions(again);
        QVERIFY(names.contains(QStringLiteral("推荐资料260307")));
        QVERIFY(names.contains(QStringLiteral("我的资料")));
        QVERIFY(captions(v->treeModel_->root(SayingsStore::Sayings)).contains(QStringLiteral("我的名言")));

        // An empty table starts at 1.
        MemoProgram::exec("delete from mz_mrmy");
        // The reopened page selects the sayings root again, so the new item becomes a saying
        // without a click.
        v = reopenView();
        toolbar(v, QStringLiteral("新建"));
        QCOMPARE(MemoProgram::number("select keyid from mz_mrmy"), 1);
        // Titles are stored encrypted as hex, so they are decrypted before comparing.
        QCOMPARE(DecryptHex(MemoProgram::text("select nodetitle from mz_mrmy")), QStringLiteral("名言"));
        QCOMPARE(v->sayingEdit_->toPlainText(), QStringLiteral("名言"));
    }

    void leavingAnEditedArticleAsks()
    {
        FixedClock clock(QDateTime(QDate(2026, 4, 1), QTime(10, 0)));
        SayingsPage* v = openView();
        QVERIFY(v);
        SayingsNode* group = v->treeModel_->root(SayingsStore::Articles)->children.front().get();
        SayingsNode* a = group->children.front().get();
        SayingsNode* b = group->children.back().get();
        const QString title = a->caption();
        const QString before = MemoProgram::text("select updatedate from quillmarchinfo where keyid=?", {a->key});
        select(v, a);
        QCOMPARE(v->titleEdit_->text(), title);
        QVERIFY(!v->bodyEdit_->toPlainText().isEmpty());
        // Filling the editors must not count as an edit, or leaving an untouched article would
        // ask.
        QVERIFY(!v->modified);
        // No: the edit is dropped.
        v->titleEdit_->setText(QStringLiteral("改过的标题"));
        // The question appears while the click in select is being handled, so the answer is queued
        // first.
        p->boxes->queue(QMessageBox::No);
        select(v, b);
        QCOMPARE(p->boxes->last(), QStringLiteral("是否保存已修改的数据？"));
        QCOMPARE(DecryptHex(MemoProgram::text("select nodetitle from quillmarchinfo where keyid=?", {a->key})), title);
        QCOMPARE(a->caption(), title);
        // Yes: title, body and updatedate are stored.
        select(v, a);
        // The surrounding spaces show that the title is trimmed: both the row and the caption must
        // end up without them.
        v->titleEdit_->setText(QStringLiteral("  新标题 "));
        v->bodyEdit_->selectAll();
        // Inserting over the full selection replaces the whole body, so the stored text can be
        // compared exactly.
        v->bodyEdit_->insertPlainText(QStringLiteral("新的正文"));
        QVERIFY(v->modified);
        p->boxes->queue(QMessageBox::Yes);
        select(v, b);
        QCOMPARE(DecryptHex(MemoProgram::text("select nodetitle from quillmarchinfo where keyid=?", {a->key})),
                 QStringLiteral("新标题"));
        QCOMPARE(a->caption(), QStringLiteral("新标题"));
        const QString after = MemoProgram::text("select updatedate from quillmarchinfo where keyid=?", {a->key});
        QVERIFY(after != before);
        QCOMPARE(after, QStringLiteral("2026-04-01 10:00:00"));
        QTextDocument doc;
        SayingsStore store(Db());
        // The stored body is RTF; loading it and comparing plain text keeps the check independent
        // of the markup.
        QVERIFY(RtfCodec::load(store.articleBody(a->key), doc));
        QCOMPARE(doc.toPlainText(), QStringLiteral("新的正文"));
    }

    void fontDialogAppliesToTheSelection()
    {
        SayingsPage* v = openView();
        QVERIFY(v);
        SayingsNode* a = v->treeModel_->root(SayingsStore::Articles)->children.front()->children.front().get();
        select(v, a);
        v->bodyEdit_->selectAll();
        // The handler must be in place before the action is triggered, because the dialog is
        // answered while that call is still running.
        WhenShown<QFontDialog> font([](QFontDialog* d) {
            QFont f = d->currentFont();
            f.setPointSize(21);
            d->setCurrentFont(f);
            d->accept();
        });
        QToolBar* bar = v->articlePage_->findChild<QToolBar*>();
        QVERIFY(TestWidgets::triggerAction(bar, QStringLiteral("字体")));
        QVERIFY(font.fired());
        QVERIFY(v->modified);
        // Saving first means the size is checked in the stored RTF, not just in the open editor.
        toolbar(v, QStringLiteral("保存"));
        QTextDocument doc;
        SayingsStore store(Db());
        RtfCodec::load(store.articleBody(a->key), doc);
        QTextCursor c(&doc);
        // charFormat describes the character before the cursor, so position 1 reads the first
        // character.
        c.setPosition(1);
        QCOMPARE(c.charFormat().fontPointSize(), 21.0);
        QVERIFY(!c.charFormat().fontFamilies().toStringList().isEmpty());
    }

    void deleteAsksAndRemovesTheSubtree()
    {
        SayingsPage* v = openView();
        QVERIFY(v);
        SayingsNode* group = v->treeModel_->root(SayingsStore::Sayings)->children.front().get();
        const qint64 gk = group->key;
        // A group inside the group, with a saying below it, makes the subtree two levels deep;
        // deleting only direct children would leave the saying behind.
        const qint64 sub = insertRow(SayingsStore::Sayings, gk, 2, true, QStringLiteral("子组"));
        insertRow(SayingsStore::Sayings, sub, 3, false, QStringLiteral("深处"));
        v = reopenView();
        group = v->treeModel_->find(gk, SayingsStore::Sayings);
        const int rows = MemoProgram::number("select count(*) from mz_mrmy where nodeparentkey=?", {gk});
        // Guards the test itself: the group must hold more than the added subgroup for the counts
        // to mean something.
        QVERIFY(rows > 1);
        select(v, group);
        p->boxes->queue(QMessageBox::No);
        QTest::keyClick(v->sayingsTree, Qt::Key_Delete);
        QCOMPARE(p->boxes->last(), QStringLiteral("确定删除 “%1” 所有数据吗？").arg(group->caption()));
        QVERIFY(v->treeModel_->find(gk, SayingsStore::Sayings));
        // Nothing is queued this time and the delete goes through: a box without a queued answer
        // counts as agreed. Later steps rely on this too.
        QTest::keyClick(v->sayingsTree, Qt::Key_Delete);
        QVERIFY(!v->treeModel_->find(gk, SayingsStore::Sayings));
        QCOMPARE(MemoProgram::number("select count(*) from mz_mrmy where keyid=? or nodeparentkey=? or keyid=?", {gk, gk, sub}), 0);
        // The saying two levels down has only sub as its parent, so it needs a check of its own.
        QCOMPARE(MemoProgram::number("select count(*) from mz_mrmy where nodeparentkey=?", {sub}), 0);

        // An edited saying asks differently; No keeps it and drops the edit.
        SayingsNode* saying = v->treeModel_->root(SayingsStore::Sayings)->children.front()->children.back().get();
        const qint64 sk = saying->key;
        select(v, saying);
        // Typed keys go through the editor like a user's, which is what sets modified.
        QTest::keyClicks(v->sayingEdit_, QStringLiteral("x"));
        QVERIFY(v->modified);
        p->boxes->queue(QMessageBox::No);
        toolbar(v, QStringLiteral("删除"));
        QCOMPARE(p->boxes->last(), QStringLiteral("“%1”正在修改是否删除？").arg(saying->caption()));
        // No leaves the row in place yet clears the edit, so moving on from here would not ask
        // again.
        QVERIFY(!v->modified);
        QCOMPARE(MemoProgram::number("select count(*) from mz_mrmy where keyid=?", {sk}), 1);
    }

    void listRowsDeleteFromTheToolbar()
    {
        SayingsPage* v = openView();
        QVERIFY(v);
        SayingsNode* group = v->treeModel_->root(SayingsStore::Sayings)->children.front().get();
        select(v, group);
        const int before = v->listModel_->rowCount();
        v->itemList->selectionModel()->select(v->listModel_->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Select adds to the row chosen above; ClearAndSelect would replace it and the message
        // would name one row, not two.
        v->itemList->selectionModel()->select(v->listModel_->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The group is still current in the tree, but selected list rows take precedence, so only
        // they are deleted.
        toolbar(v, QStringLiteral("删除"));
        QCOMPARE(p->boxes->last(), QStringLiteral("确定删除选择的 2项 数据以及与之有关的所有数据吗？"));
        QCOMPARE(v->listModel_->rowCount(), before - 2);
        // The list shows direct children only, so its row count and the table's count by parent
        // fall together.
        QCOMPARE(MemoProgram::number("select count(*) from mz_mrmy where nodeparentkey=?", {group->key}), before - 2);
    }

    void dropsAskAndRefuseLoops()
    {
        SayingsPage* v = openView();
        QVERIFY(v);
        SayingsNode* root = v->treeModel_->root(SayingsStore::Sayings);
        SayingsNode* g1 = root->children[0].get();
        SayingsNode* g2 = root->children[1].get();
        // Gives the first group a descendant, needed for the loop check and to see levels change
        // below a moved group.
        const qint64 inner = insertRow(SayingsStore::Sayings, g1->key, 2, true, QStringLiteral("内组"));
        v = reopenView();
        root = v->treeModel_->root(SayingsStore::Sayings);
        g1 = root->children[0].get();
        g2 = root->children[1].get();
        SayingsNode* in = v->treeModel_->find(inner, SayingsStore::Sayings);
        // Each drag aims at a row's rectangle, which rows in closed branches do not have.
        v->sayingsTree->expandAll();
        auto mimeOf = [&](SayingsNode* n) { return v->treeModel_->mimeData({v->treeModel_->indexOf(n)}); };
        // Onto its own descendant, or onto the other tree: nothing moves, nothing is asked.
        drag(v->sayingsTree, mimeOf(g1), v->treeModel_->indexOf(in));
        drag(v->sayingsTree, mimeOf(g1), v->treeModel_->indexOf(v->treeModel_->root(SayingsStore::Articles)));
        QCOMPARE(p->boxes->count(), 0);
        // Parent key 0 means the group still hangs directly under the root.
        QCOMPARE(MemoProgram::number("select nodeparentkey from mz_mrmy where keyid=?", {g1->key}), 0);
        // No keeps it.
        p->boxes->queue(QMessageBox::No);
        drag(v->sayingsTree, mimeOf(g1), v->treeModel_->indexOf(g2));
        QCOMPARE(p->boxes->last(), QStringLiteral("是否确认要移动该节点吗?"));
        QCOMPARE(p->boxes->requests().last().caption, QStringLiteral("确认信息"));
        QCOMPARE(g1->parent, root);
        // Yes moves the group with its subtree re-levelled.
        drag(v->sayingsTree, mimeOf(g1), v->treeModel_->indexOf(g2));
        QCOMPARE(g1->parent, g2);
        // The node itself is moved, not rebuilt, so g1 stays usable; it is appended after the
        // target's existing children.
        QCOMPARE(g2->children.back().get(), g1);
        QCOMPARE(MemoProgram::number("select nodeparentkey from mz_mrmy where keyid=?", {g1->key}), int(g2->key));
        QCOMPARE(MemoProgram::number("select nodelevel from mz_mrmy where keyid=?", {g1->key}), 2);
        // g1 goes from level 1 to 2 and the inner group from 2 to 3, so the whole subtree shifts
        // by the same step.
        QCOMPARE(MemoProgram::number("select nodelevel from mz_mrmy where keyid=?", {inner}), 3);
        v = reopenView();
        QCOMPARE(v->treeModel_->find(inner, SayingsStore::Sayings)->depth(), 3);

        // List rows onto a group in the tree.
        SayingsNode* g3 = v->treeModel_->root(SayingsStore::Sayings)->children[2].get();
        // The first group has left the root by now, so these indexes count from the group it was
        // moved into.
        SayingsNode* target = v->treeModel_->root(SayingsStore::Sayings)->children[3].get();
        select(v, g3);
        // The key is read before the drop, since the row then leaves this list.
        const qint64 first = v->listModel_->index(0, 0).data(SayingsListModel::KeyRole).toLongLong();
        v->itemList->selectionModel()->select(v->listModel_->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QMimeData* rows = v->listModel_->mimeData({v->listModel_->index(0, 0)});
        drag(v->sayingsTree, rows, v->treeModel_->indexOf(target));
        QCOMPARE(MemoProgram::number("select nodeparentkey from mz_mrmy where keyid=?", {first}), int(target->key));
        QCOMPARE(target->children.back()->key, first);
        // Onto the shown group itself: refused.
        const int count = p->boxes->count();
        // The row's parent is already this group, so there is nothing to move and nothing to ask.
        drag(v->sayingsTree, v->listModel_->mimeData({v->listModel_->index(0, 0)}), v->treeModel_->indexOf(g3));
        QCOMPARE(p->boxes->count(), count);
    }

    void firstHeaderClickSortsDescending()
    {
        SayingsPage* v = openView();
        QVERIFY(v);
        // The headings depend on the kind selected: an article root shows a subject and a creation
        // time.
        select(v, v->treeModel_->root(SayingsStore::Articles));
        QCOMPARE(v->listModel_->headerData(0, Qt::Horizontal).toString(), QStringLiteral("主题"));
        QCOMPARE(v->listModel_->headerData(1, Qt::Horizontal).toString(), QStringLiteral("创建时间"));
        QHeaderView* h = v->itemList->header();
        auto click = [&](int section) {
            // Ten pixels in keeps the click clear of the section's edge, where a press would start
            // a resize.
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              QPoint(h->sectionViewportPosition(section) + 10, h->height() / 2));
        };
        click(0);
        QStringList keys;
        // Titles sort by their pinyin initials, not by character code. Comparing the initials also
        // leaves rows with equal keys free to stand in either order.
        for (const QString& t : listColumn(v, 0)) keys << PinyinInitials(t);
        QStringList sorted = keys;
        std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) > 0; });
        QCOMPARE(keys, sorted);
        // If all keys were equal, any order would pass the check above.
        QVERIFY(keys.first() != keys.last());
        click(0);
        // The second click turns the order to ascending, so the smallest key, last in the
        // descending list, comes first.
        QCOMPARE(PinyinInitials(listColumn(v, 0).first()), sorted.last());
    }

    void autoExpandIsKept()
    {
        SayingsPage* v = openView();
        QVERIFY(v);
        v->setAutoExpand(true);
        // A new IniFile reads the setting back, so it must have been written at once, not when the
        // page closes.
        QCOMPARE(IniFile(ConfigIniPath()).readString("TREEVIEW", "AUTOEXPAND"), QStringLiteral("1"));
        SayingsNode* g = v->treeModel_->root(SayingsStore::Sayings)->children.front().get();
        select(v, g);
        // The scrolling in select opens only a row's parents, so the group itself being open is
        // the setting's doing.
        QVERIFY(v->sayingsTree->isExpanded(v->treeModel_->indexOf(g)));
    }

    void searchWindowSelectsTheSaying()
    {
        // The title is unique so that exactly one hit is expected, and the row is in place before
        // the page is first built.
        const qint64 key = insertRow(SayingsStore::Sayings, 0, 1, false, QStringLiteral("独一无二的名言XYZ"));
        GlobalSearchWindow* search = GlobalSearchWindow::showShared();
        QVERIFY(search);
        search->searchEdit->setText(QStringLiteral("独一无二的名言XYZ"));
        QCheckBox* box = search->kindBox(SearchKind::Sayings);
        QVERIFY(box);
        box->setChecked(true);
        QTest::mouseClick(search->searchButton, Qt::LeftButton);
        // The hits may arrive after the click returns, so the count is retried for a while before
        // failing.
        QTRY_COMPARE(search->hitList->model()->rowCount(), 1);
        const QModelIndex hit = search->hitList->model()->index(0, 0);
        const QPoint at = search->hitList->visualRect(hit).center();
        QTest::mouseClick(search->hitList->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(search->hitList->viewport(), Qt::LeftButton, {}, at);
        // openView is left out on purpose: the double-click alone has to bring up the page and
        // select the node.
        auto* v = qobject_cast<SayingsPage*>(p->main->view(ViewKind::Sayings));
        QVERIFY(v && v->isVisible());
        QVERIFY(v->selectedNode());
        QCOMPARE(v->selectedNode()->key, key);
        QCOMPARE(v->selectedNode()->kind, int(SayingsStore::Sayings));
        QCOMPARE(v->sayingEdit_->toPlainText(), QStringLiteral("独一无二的名言XYZ"));
        // The window is a shared one that the test does not own, so it is closed here by hand.
        search->close();
    }

    void statusLineButtonShowsTheView()
    {
        // A second way in, beside the menu action: the button must show the same view.
        auto* b = p->main->findChild<QToolButton*>(QStringLiteral("infoButton"));
        QVERIFY(b && b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(p->main->view(ViewKind::Sayings) && p->main->view(ViewKind::Sayings)->isVisible());
    }
};

QM_TEST_MAIN(TestSayingsView)
#include "tst_sayingsview.moc"
