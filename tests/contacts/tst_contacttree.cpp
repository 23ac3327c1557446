// Changing the contact tree in the running main window: new groups, renames
// in place, deleting with everything that belongs to the rows, moving by
// drag and drop, 移动到分组 and the four move commands, and the tree and the
// stored order agreeing after every command (F5 shows the same).
#include "shell/Install.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "ContactRows.h"
#include "ContactsPageProgram.h"

#include "contacts/ContactListModel.h"
#include "contacts/ContactTreeModel.h"
#include "contacts/Contacts.h"
#include "contacts/ContactsPage.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/TextCipher.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/RunSql.h"
#include "core/ModuleRegistry.h"
#include "shell/MainWindow.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

using namespace ContactRows;

namespace {

int count(const QString& sql, const QVariantList& params = {}) { return Db().scalar(sql, params).toInt(); }

QAction* menuAction(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        if (a->menu())
            if (QAction* inner = menuAction(a->menu(), text)) return inner;
        if (a->text() == text) return a;
    }
    return nullptr;
}

// The tree as text: every node below the root, indented by its depth.
void describe(const ContactTreeNode* node, int depth, QStringList& out)
{
    for (const auto& c : node->children) {
        out << QString(depth * 2, QLatin1Char(' ')) + c->text;
        describe(c.get(), depth + 1, out);
    }
}

// The stored tree as text, read in the stored order (groups first, as a
// load shows it).
void describeStored(qint64 parent, int level, QStringList& out)
{
    SqlQuery q(&Db());
    QVector<QPair<qint64, QString>> rows;
    for (int type : {1, 2}) {
        if (!RunSql(q, "select keyid,uname,nodelevel from userinfo where nodeparentkey=? and nodetype=? order by nodeindex",
                    {parent, type}))
            return;
        for (; !q.eof(); q.next()) {
            if (q.toInt("nodelevel") != level) out << QStringLiteral("<level %1 at %2>").arg(q.toInt("nodelevel")).arg(q.str("uname"));
            rows.append(qMakePair(q.toInt64("keyid"), q.str("uname")));
        }
    }
    for (const auto& [key, name] : rows) {
        out << QString((level - 1) * 2, QLatin1Char(' ')) + name;
        describeStored(key, level + 1, out);
    }
}

} // namespace

class TestContactTree : public QObject, protected ContactsPageProgram {
    Q_OBJECT

    ContactTreeModel* tree() const { return page()->treeModel(); }
    ContactListModel* list() const { return page()->listModel(); }

    void startProgram() { makeProgram("tree", QSize(1000, 700)); }
    ContactsPage* openPage()
    {
        if (!showPage()) return nullptr;
        QApplication::setActiveWindow(main_.get());
        page()->tree()->expandAll();
        return page();
    }
    // F5: every page is made again from the account.
    void refresh()
    {
        QTest::keyClick(main_.get(), Qt::Key_F5);
        QApplication::processEvents();
        QVERIFY(openPage());
    }
    QStringList shownTree() const
    {
        QStringList out;
        describe(tree()->root(), 0, out);
        return out;
    }
    static QStringList storedTree()
    {
        QStringList out;
        describeStored(0, 1, out);
        return out;
    }
    void select(qint64 key)
    {
        const QModelIndex i = tree()->indexOfKey(key);
        page()->tree()->scrollTo(i);
        page()->tree()->setCurrentIndex(i);
    }
    void clickTree(qint64 key)
    {
        const QModelIndex i = tree()->indexOfKey(key);
        page()->tree()->scrollTo(i);
        QTest::mouseClick(page()->tree()->viewport(), Qt::LeftButton, {}, page()->tree()->visualRect(i).center());
    }
    // The global centre of a row of a view.
    static QPoint rowCentre(QAbstractItemView* view, const QModelIndex& at)
    {
        view->scrollTo(at);
        return view->viewport()->mapToGlobal(view->visualRect(at).center());
    }
    // Where a pointer coming from the right crosses into a view level with a row.
    static QPoint edgeBeside(QAbstractItemView* view, const QModelIndex& at)
    {
        return view->viewport()->mapToGlobal(QPoint(view->viewport()->width() - 2, view->visualRect(at).center().y()));
    }
    // The empty space below a view's last row.
    static QPoint emptyBelow(QAbstractItemView* view)
    {
        return view->viewport()->mapToGlobal(QPoint(view->viewport()->width() / 2, view->viewport()->height() - 4));
    }
    // Replays a drag as the window system hands it to the main window: picked
    // up at the first point, moved in small steps through the others (each
    // view entered and left where the path crosses its edge, across the rows
    // on the way), released at the last. True when the drop was taken; the
    // move itself follows once the drag has ended.
    bool dragAlong(const QString& source, const QVector<qint64>& keys, const QVector<QPoint>& waypoints)
    {
        QMimeData data;
        data.setData(ContactTreeModel::mimeFormat(), ContactTreeModel::encodeKeys(source, keys));
        QVector<QPoint> path{waypoints.first()};
        for (int i = 1; i < waypoints.size(); ++i) {
            const QPoint from = waypoints[i - 1], to = waypoints[i];
            const int steps = std::max(1, (to - from).manhattanLength() / 5);
            for (int s = 1; s <= steps; ++s) path << from + (to - from) * s / steps;
        }
        QWindow* window = main_->windowHandle();
        auto local = [window](const QPoint& global) { return window->mapFromGlobal(global); };
        QDragEnterEvent enter(local(path.first()), Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &enter);
        bool accepted = enter.isAccepted();
        for (int i = 1; i < path.size(); ++i) {
            QDragMoveEvent move(local(path[i]), Qt::MoveAction, &data, Qt::LeftButton, {});
            move.setDropAction(Qt::MoveAction);
            move.setAccepted(accepted);
            QCoreApplication::sendEvent(window, &move);
            accepted = move.isAccepted();
        }
        if (!accepted) {
            // Released where nothing takes it: the drag is cancelled.
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(window, &leave);
            return false;
        }
        QDropEvent dropped(QPointF(local(path.last())), Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &dropped);
        QCoreApplication::processEvents();
        return dropped.isAccepted();
    }
    // A drag of keys from where they are shown (their tree node, or their
    // list row) onto a row of a view.
    bool drop(QAbstractItemView* view, const QModelIndex& at, const QString& source, const QVector<qint64>& keys)
    {
        const QPoint start = source == QLatin1String("tree") ? rowCentre(page()->tree(), treeIndex(keys.first()))
                                                             : rowCentre(page()->list(), list()->index(list()->rowOf(keys.first()), 0));
        return dragAlong(source, keys, {start, rowCentre(view, at)});
    }
    QModelIndex treeIndex(qint64 key) const { return tree()->indexOfKey(key); }
    void selectListKeys(const QVector<qint64>& keys)
    {
        QItemSelectionModel* sel = page()->list()->selectionModel();
        sel->clearSelection();
        for (qint64 k : keys)
            sel->select(list()->index(list()->rowOf(k), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void checkTreeMatchesStore()
    {
        QCOMPARE(shownTree(), storedTree());
        // Every parent's children are numbered 0..n-1.
        QCOMPARE(count("select count(*) from (select nodeparentkey,nodetype,count(*) as n,max(nodeindex) as m "
                       "from userinfo group by nodeparentkey having m<>n-1)"),
                 0);
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        InstallModules();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
    }
    void cleanup()
    {
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void endToEndNewGroupRenameDragAndRefresh()
    {
        startProgram();
        const qint64 friends = addGroup("朋友", 0, 1, 0);
        const qint64 zhang = addContact("张三", friends, {{"nodeindex", 0}});
        addContact("李四", friends, {{"nodeindex", 1}});
        QVERIFY(openPage());
        // The main window offers the page's commands.
        QVERIFY(menuAction(main_->operationMenu(), "删除")->isVisible());
        select(zhang);
        QTest::keyClick(main_.get(), Qt::Key_G, Qt::ControlModifier);
        // In the contact's group, first, ready to be named.
        const ContactTreeNode* added = page()->selectedNode();
        QVERIFY(added && added->isGroup);
        QCOMPARE(added->text, QStringLiteral("我的人脉"));
        QCOMPARE(added->parent->keyid, friends);
        QCOMPARE(added->row, 0);
        const qint64 newKey = added->keyid;
        auto* editor = page()->tree()->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(editor->text(), QStringLiteral("我的人脉"));
        editor->setText("  同学 ");
        // Accepted as Enter does: the delegate hands the text on.
        Q_EMIT page()->tree()->itemDelegate()->commitData(editor);
        Q_EMIT page()->tree()->itemDelegate()->closeEditor(editor);
        QCOMPARE(tree()->findNode(newKey)->text, QStringLiteral("同学"));
        QCOMPARE(Db().scalar("select uname from userinfo where keyid=?", {newKey}).toString(), QStringLiteral("同学"));
        QCOMPARE(count("select nodelevel from userinfo where keyid=?", {newKey}), 2);
        // 张三 dragged onto the new group: no question, its last child.
        clickTree(friends);
        QVERIFY(list()->rowOf(zhang) >= 0);
        selectListKeys({zhang});
        QVERIFY(drop(page()->tree(), treeIndex(newKey), "list", {zhang}));
        QCOMPARE(boxes_->count(), 0);
        QCOMPARE(tree()->findNode(zhang)->parent->keyid, newKey);
        QCOMPARE(list()->rowOf(zhang), -1);
        const QStringList before = shownTree();
        QCOMPARE(before, QStringList({"朋友", "  同学", "    张三", "  李四"}));
        checkTreeMatchesStore();
        refresh();
        QCOMPARE(shownTree(), before);
    }

    void deleteGroupTakesEverythingBelow()
    {
        startProgram();
        const qint64 g = addGroup("客户", 0, 1, 0);
        const qint64 sub = addGroup("大客户", g, 2, 0);
        const qint64 a = addContact("甲", g, {{"nodeindex", 1}});
        const qint64 b = addContact("乙", sub, {{"nodelevel", 3}});
        const qint64 keep = addContact("丙", 0);
        Db().exec("insert into mytask (rctitle,wprnum) values ('任务',3)");
        const qint64 task = Db().lastInsertId();
        for (qint64 k : {a, b, keep}) {
            Db().exec("insert into userlinkplace (keyid,placename) values (?,'标签')", {k});
            Db().exec("insert into useraction (useruid,flag,titlemsg) values (?,2,'记录')", {k});
            Db().exec("insert into useraction (useruid,flag,linkid) values (?,1,?)", {k, task});
            Db().exec("insert into userpic (useruid,titlemsg,filename,filetype) values (?,'p','/nowhere/p.jpg',-1)", {k});
            Db().exec("insert into usertable (groupid,title) values (?,'提醒')", {k});
            Db().exec("insert into doc (dbid,dbtype,filename) values (?,6,'/nowhere/a.txt')", {k});
            Db().exec("insert into taruser (uid) values (?)", {k});
        }
        QVERIFY(openPage());
        select(g);
        // No: nothing.
        boxes_->queue(QMessageBox::No);
        menuAction(page()->treePopup(), "删除")->trigger();
        QCOMPARE(boxes_->last(), QStringLiteral("确定删除选择\"客户\"的数据以及与之有关的所有数据吗？"));
        QCOMPARE(count("select count(*) from userinfo"), 5);
        // Yes: the rows below the group with everything that hangs on them.
        boxes_->queue(QMessageBox::Yes);
        page()->tree()->setFocus();
        QTest::keyClick(page()->tree(), Qt::Key_Delete);
        QCOMPARE(count("select count(*) from userinfo"), 1);
        for (const char* table : {"userlinkplace where keyid", "useraction where useruid", "userpic where useruid",
                                  "usertable where groupid", "doc where dbtype=6 and dbid", "taruser where uid"}) {
            QCOMPARE(count(QStringLiteral("select count(*) from ") + QLatin1String(table) + QStringLiteral(" in (?,?,?,?)"),
                           {g, sub, a, b}),
                     0);
            QVERIFY(count(QStringLiteral("select count(*) from ") + QLatin1String(table) + QStringLiteral("=?"), {keep}) > 0);
        }
        QCOMPARE(count("select wprnum from mytask where id=?", {task}), 1);
        QCOMPARE(shownTree(), QStringList({"丙"}));
    }

    void deleteInTheList()
    {
        startProgram();
        const qint64 g = addGroup("同事", 0, 1, 0);
        const qint64 a = addContact("甲", g, {{"kzfield1", "J"}});
        const qint64 b = addContact("乙", g, {{"kzfield1", "Y"}});
        QVERIFY(openPage());
        clickTree(g);
        // A contact the tree does not hold (stored after the tree was read)
        // is listed by a search, and deleted by its key all the same.
        const qint64 late = addContact("后来", g, {{"kzfield1", "HL"}});
        page()->letterButton("全部")->click();
        QCOMPARE(list()->rowCount(), 3);
        QVERIFY(!tree()->findNode(late));
        // No: nothing deleted, the list shows the group's members again.
        selectListKeys({a, late});
        boxes_->queue(QMessageBox::No);
        menuAction(page()->listPopup(), "删除")->trigger();
        QCOMPARE(boxes_->last(), QStringLiteral("确定删除选择的数据以及与之有关的所有数据吗？"));
        QCOMPARE(count("select count(*) from userinfo"), 4);
        QCOMPARE(list()->rowCount(), 3); // the group's members again
        page()->letterButton("全部")->click();
        selectListKeys({a, late});
        boxes_->queue(QMessageBox::Yes);
        page()->list()->setFocus();
        QTest::keyClick(page()->list(), Qt::Key_Delete);
        QCOMPARE(count("select count(*) from userinfo where keyid in (?,?)", {a, late}), 0);
        QCOMPARE(count("select count(*) from userinfo where keyid=?", {b}), 1);
        QVERIFY(!tree()->findNode(a));
        QCOMPARE(list()->rowCount(), 1);
    }

    void dropsOnTheTree()
    {
        startProgram();
        const qint64 top = addGroup("顶", 0, 1, 0);
        const qint64 a = addGroup("甲组", top, 2, 0);
        const qint64 aa = addGroup("甲一", a, 3, 0);
        addContact("甲甲", aa, {{"nodelevel", 4}});
        const qint64 b = addGroup("乙组", top, 2, 1);
        addContact("乙乙", b, {{"nodelevel", 3}});
        const qint64 c = addContact("丙", top, {{"nodelevel", 2}, {"nodeindex", 2}});
        QVERIFY(openPage());
        const QStringList start = shownTree();

        // Onto its own subgroup, or onto a contact: nothing, not even asked.
        select(a);
        drop(page()->tree(), treeIndex(aa), "tree", {a});
        QVERIFY(!drop(page()->tree(), treeIndex(c), "tree", {a}));
        QCOMPARE(boxes_->count(), 0);
        QCOMPARE(shownTree(), start);

        // Onto its own parent: asked under its own title; No moves nothing.
        select(b);
        boxes_->queue(QMessageBox::No);
        QVERIFY(drop(page()->tree(), treeIndex(top), "tree", {b}));
        QCOMPARE(boxes_->last(), QStringLiteral("是否确认要移动该节点?"));
        QCOMPARE(shownTree(), start);
        // Yes: its parent's first child.
        boxes_->queue(QMessageBox::Yes);
        QVERIFY(drop(page()->tree(), treeIndex(top), "tree", {b}));
        QCOMPARE(shownTree(), QStringList({"顶", "  乙组", "    乙乙", "  甲组", "    甲一", "      甲甲", "  丙"}));
        checkTreeMatchesStore();
        // Onto another group: its last group child, with its levels below.
        select(a);
        boxes_->queue(QMessageBox::Yes);
        QVERIFY(drop(page()->tree(), treeIndex(b), "tree", {a}));
        QCOMPARE(shownTree(), QStringList({"顶", "  乙组", "    甲组", "      甲一", "        甲甲", "    乙乙", "  丙"}));
        checkTreeMatchesStore();
        const QStringList moved = shownTree();
        refresh();
        QCOMPARE(shownTree(), moved);
    }

    // Drags as a mouse makes them: the pointer enters the target view
    // wherever its path crosses the edge (over a contact row, over empty
    // space), moves across rows and is released on a group.
    void realDragsDrop_data()
    {
        QTest::addColumn<QString>("source");  // tree or list (the list shows 顶's members)
        QTest::addColumn<QString>("mover");
        QTest::addColumn<QString>("entry");   // how the pointer enters the tree: row, contact, below
        QTest::addColumn<QString>("view");    // the view dropped on
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<QStringList>("after");
        const QStringList start{"顶", "  甲组", "    甲一", "  乙组", "  丙", "丁", "戊"};
        QTest::newRow("tree contact onto a group")
            << "tree" << "丙" << "row" << "tree" << "甲组" << true << true
            << QStringList{"顶", "  甲组", "    甲一", "    丙", "  乙组", "丁", "戊"};
        QTest::newRow("list row into the tree, entering over a contact")
            << "list" << "丙" << "contact" << "tree" << "乙组" << false << true
            << QStringList{"顶", "  甲组", "    甲一", "  乙组", "    丙", "丁", "戊"};
        QTest::newRow("list row into the tree, entering below the rows")
            << "list" << "丙" << "below" << "tree" << "乙组" << false << true
            << QStringList{"顶", "  甲组", "    甲一", "  乙组", "    丙", "丁", "戊"};
        QTest::newRow("list row onto a list group row")
            << "list" << "丙" << "row" << "list" << "甲组" << false << true
            << QStringList{"顶", "  甲组", "    甲一", "    丙", "  乙组", "丁", "戊"};
        QTest::newRow("group onto another group")
            << "tree" << "乙组" << "row" << "tree" << "甲组" << true << true
            << QStringList{"顶", "  甲组", "    乙组", "    甲一", "  丙", "丁", "戊"};
        QTest::newRow("contact onto its own parent")
            << "tree" << "戊" << "row" << "tree" << "分组" << true << true
            << QStringList{"顶", "  甲组", "    甲一", "  乙组", "  丙", "戊", "丁"};
        QTest::newRow("group onto its own parent: its first child")
            << "tree" << "乙组" << "row" << "tree" << "顶" << true << true
            << QStringList{"顶", "  乙组", "  甲组", "    甲一", "  丙", "丁", "戊"};
        QTest::newRow("released over a contact")
            << "list" << "丙" << "contact" << "tree" << "丁" << false << false << start;
    }
    void realDragsDrop()
    {
        QFETCH(QString, source);
        QFETCH(QString, mover);
        QFETCH(QString, entry);
        QFETCH(QString, view);
        QFETCH(QString, target);
        QFETCH(bool, asked);
        QFETCH(bool, dropped);
        QFETCH(QStringList, after);
        startProgram();
        QHash<QString, qint64> key;
        key["顶"] = addGroup("顶", 0, 1, 0);
        key["甲组"] = addGroup("甲组", key["顶"], 2, 0);
        key["甲一"] = addContact("甲一", key["甲组"], {{"nodelevel", 3}});
        key["乙组"] = addGroup("乙组", key["顶"], 2, 1);
        key["丙"] = addContact("丙", key["顶"], {{"nodelevel", 2}, {"nodeindex", 2}});
        key["丁"] = addContact("丁", 0, {{"nodeindex", 1}});
        key["戊"] = addContact("戊", 0, {{"nodeindex", 2}});
        key["分组"] = 0; // the root
        QVERIFY(openPage());
        QVector<QPoint> path;
        if (source == "list") {
            clickTree(key["顶"]);
            QVERIFY(list()->rowOf(key[mover]) >= 0);
            selectListKeys({key[mover]});
            path << rowCentre(page()->list(), list()->index(list()->rowOf(key[mover]), 0));
        } else {
            path << rowCentre(page()->tree(), treeIndex(key[mover]));
        }
        if (entry == "contact") path << edgeBeside(page()->tree(), treeIndex(key["丁"]));
        if (entry == "below") path << emptyBelow(page()->tree());
        path << (view == "tree" ? rowCentre(page()->tree(), treeIndex(key[target]))
                                : rowCentre(page()->list(), list()->index(list()->rowOf(key[target]), 0)));
        if (asked) boxes_->queue(QMessageBox::Yes);
        QCOMPARE(dragAlong(source, {key[mover]}, path), dropped);
        QCOMPARE(boxes_->count(), asked ? 1 : 0);
        if (asked) QCOMPARE(boxes_->last(), QStringLiteral("是否确认要移动该节点?"));
        QCOMPARE(shownTree(), after);
        checkTreeMatchesStore();
        // A row moved out of the listed group leaves the list.
        if (source == "list" && dropped) QCOMPARE(list()->rowOf(key[mover]), -1);
    }

    void moveCommands()
    {
        startProgram();
        const qint64 g1 = addGroup("一组", 0, 1, 0);
        const qint64 g2 = addGroup("二组", 0, 1, 1);
        const qint64 g3 = addGroup("三组", 0, 1, 2);
        const qint64 sub = addGroup("子组", g2, 2, 0);
        addContact("子人", sub, {{"nodelevel", 3}});
        QVERIFY(openPage());
        const QStringList start = shownTree();
        // 移入 on a first child, 移出 under the root: nothing.
        select(g1);
        QTest::keyClick(main_.get(), Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(shownTree(), start);
        QTest::keyClick(main_.get(), Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(shownTree(), start);
        // 移入: into the group above, as its last group child.
        select(g3);
        QTest::keyClick(main_.get(), Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(shownTree(), QStringList({"一组", "二组", "  子组", "    子人", "  三组"}));
        checkTreeMatchesStore();
        // 上移 and 下移 among its siblings; at the ends nothing.
        QTest::keyClick(main_.get(), Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(shownTree(), QStringList({"一组", "二组", "  三组", "  子组", "    子人"}));
        QTest::keyClick(main_.get(), Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(shownTree(), QStringList({"一组", "二组", "  三组", "  子组", "    子人"}));
        // 移出 of a group with subgroups.
        select(sub);
        menuAction(page()->treePopup(), "移出")->trigger();
        QCOMPARE(shownTree(), QStringList({"一组", "二组", "  三组", "子组", "  子人"}));
        select(g1);
        menuAction(page()->treePopup(), "下移")->trigger();
        menuAction(page()->treePopup(), "下移")->trigger();
        QCOMPARE(shownTree(), QStringList({"二组", "  三组", "子组", "  子人", "一组"}));
        checkTreeMatchesStore();
        const QStringList moved = shownTree();
        refresh();
        QCOMPARE(shownTree(), moved);
    }

    void moveToGroupFromTheList()
    {
        startProgram();
        const qint64 g = addGroup("甲组", 0, 1, 0);
        const qint64 h = addGroup("乙组", 0, 1, 1);
        const qint64 sub = addGroup("甲子", g, 2, 0);
        const qint64 p = addContact("人", g, {{"nodeindex", 1}});
        QVERIFY(openPage());
        clickTree(g);
        // The submenu names every group.
        page()->popupListMenu(QPoint(0, 0));
        page()->listPopup()->hide();
        QStringList groups;
        for (QAction* a : page()->moveToGroupMenu()->actions()) groups << a->text();
        groups.sort();
        QCOMPARE(groups, (QStringList{"乙组", "甲子", "甲组"}));
        // A group into its own subgroup, or into itself: nothing.
        selectListKeys({sub});
        page()->moveToGroupClick(sub);
        page()->moveToGroupClick(g);
        QCOMPARE(tree()->findNode(sub)->parent->keyid, g);
        QCOMPARE(tree()->findNode(sub)->parent, tree()->findNode(g));
        // Two rows to another group.
        selectListKeys({sub, p});
        page()->moveToGroupClick(h);
        QCOMPARE(shownTree(), QStringList({"甲组", "乙组", "  甲子", "  人"}));
        checkTreeMatchesStore();
        QCOMPARE(list()->rowCount(), 0);
    }

    void renames()
    {
        startProgram();
        const qint64 g = addGroup("旧名", 0, 1, 0);
        const qint64 legacy = addLegacyContact("老王", g, {{"umtel", "13800001111"}, {"uxb", "男"}});
        QVERIFY(openPage());
        // Delete while a name is edited edits the name; after Esc it deletes.
        select(g);
        page()->tree()->setFocus();
        QTest::keyClick(page()->tree(), Qt::Key_F2);
        auto* editor = page()->tree()->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor && editor->isVisible());
        editor->setCursorPosition(0);
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(editor->text(), QStringLiteral("名"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QCOMPARE(tree()->findNode(g)->text, QStringLiteral("旧名"));
        QCOMPARE(boxes_->count(), 0);
        boxes_->queue(QMessageBox::No);
        QTest::keyClick(page()->tree(), Qt::Key_Delete);
        QCOMPARE(boxes_->count(), 1);

        // F2, a typed name with blanks around it and Enter: the trimmed name
        // is stored and shown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        select(g);
        page()->tree()->setFocus();
        QTest::keyClick(page()->tree(), Qt::Key_F2);
        editor = page()->tree()->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor && editor->isVisible());
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("  Team 7 "));
        QCOMPARE(editor->text(), QStringLiteral("  Team 7 "));
        const QPointer<QLineEdit> typedIn = editor;
        QTest::keyClick(editor, Qt::Key_Return);
        // The view commits and closes its editor from the event loop.
        QTRY_VERIFY(!typedIn || !typedIn->isVisible());
        QCOMPARE(tree()->findNode(g)->text, QStringLiteral("Team 7"));
        QCOMPARE(Db().scalar("select uname from userinfo where keyid=?", {g}).toString(), QStringLiteral("Team 7"));
        QCOMPARE(boxes_->count(), 1);

        // A legacy row renamed in the list: the name and its other
        // enciphered columns are stored plain.
        clickTree(g);
        const int row = list()->rowOf(legacy);
        QVERIFY(row >= 0);
        QVERIFY(list()->flags(list()->index(row, 0)) & Qt::ItemIsEditable);
        QVERIFY(list()->setData(list()->index(row, 0), QStringLiteral("王老五")));
        QCOMPARE(Db().scalar("select uname from userinfo where keyid=?", {legacy}).toString(), QStringLiteral("王老五"));
        QCOMPARE(Db().scalar("select umtel from userinfo where keyid=?", {legacy}).toString(), QStringLiteral("13800001111"));
        QCOMPARE(Db().scalar("select uxb from userinfo where keyid=?", {legacy}).toString(), QStringLiteral("男"));
        QCOMPARE(Db().scalar("select kzfield2 from userinfo where keyid=?", {legacy}).toString(), QStringLiteral("2"));
        QCOMPARE(tree()->findNode(legacy)->text, QStringLiteral("王老五"));
        // A blank name is not taken.
        QVERIFY(!list()->setData(list()->index(row, 0), QStringLiteral("   ")));
        QCOMPARE(Db().scalar("select uname from userinfo where keyid=?", {legacy}).toString(), QStringLiteral("王老五"));
    }

    void listRenameOnlyByName()
    {
        startProgram();
        {
            IniFile ini(ConfigIniPath());
            ini.writeString("UForm", "VIEWFIELDS", EncryptHex("umtel,uname"));
        }
        const qint64 g = addGroup("组", 0, 1, 0);
        const qint64 k = addContact("甲", g, {{"umtel", "139"}});
        QVERIFY(openPage());
        clickTree(g);
        const int row = list()->rowOf(k);
        QVERIFY(!(list()->flags(list()->index(row, 0)) & Qt::ItemIsEditable));
        QVERIFY(!list()->setData(list()->index(row, 0), QStringLiteral("138")));
        QCOMPARE(Db().scalar("select uname from userinfo where keyid=?", {k}).toString(), QStringLiteral("甲"));
    }

    void failedMoveChangesNothing()
    {
        startProgram();
        const qint64 g = addGroup("甲组", 0, 1, 0);
        const qint64 h = addGroup("乙组", 0, 1, 1);
        QVERIFY(openPage());
        const QStringList start = shownTree();
        Db().exec("create trigger no_moves before update of nodeparentkey on userinfo begin select raise(abort,'refused'); end");
        select(h);
        boxes_->queue(QMessageBox::Yes);
        QVERIFY(drop(page()->tree(), treeIndex(g), "tree", {h}));
        QCOMPARE(boxes_->last(), QStringLiteral("移动失败！"));
        QCOMPARE(shownTree(), start);
        QCOMPARE(count("select nodeparentkey from userinfo where keyid=?", {h}), 0);
        checkTreeMatchesStore();
    }

    void expandCommands()
    {
        startProgram();
        const qint64 g = addGroup("组", 0, 1, 0);
        const qint64 sub = addGroup("子", g, 2, 0);
        QVERIFY(openPage());
        menuAction(page()->treePopup(), "全部折叠")->trigger();
        QVERIFY(!page()->tree()->isExpanded(treeIndex(g)));
        menuAction(page()->treePopup(), "全部展开")->trigger();
        QVERIFY(page()->tree()->isExpanded(treeIndex(g)));
        menuAction(page()->treePopup(), "全部折叠")->trigger();
        QAction* autoExpand = menuAction(page()->treePopup(), "自动展开");
        autoExpand->trigger();
        QVERIFY(page()->autoExpand());
        QCOMPARE(IniFile(ConfigIniPath()).readString("TREEVIEW", "AUTOEXPAND"), QStringLiteral("1"));
        select(g);
        QVERIFY(page()->tree()->isExpanded(treeIndex(g)));
        Q_UNUSED(sub);
    }
};

QM_TEST_MAIN(TestContactTree)
#include "tst_contacttree.moc"
