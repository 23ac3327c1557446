// The memo view through the main window's 备忘录 button: the group tree,
// groups, deletion, moves and drops, search, the calendar, links, printing,
// the embedded editor, and a memo's way from the view to its reminder.
#include "core/ChangeNotices.h"
#include "support/StatementTrace.h"
#include "MemoProgram.h"
#include "support/FixedClock.h"
#include "support/PdfPages.h"
#include "support/ProgressWatch.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"

#include "core/LongWork.h"
#include "core/ProgramSettings.h"
#include "platform/SqlCursor.h"
#include "platform/DbTime.h"
#include "platform/Database.h"
#include "core/LinkTextEdit.h"
#include "platform/Report.h"
#include "records/MemoListModel.h"
#include "records/MemoTreeModel.h"
#include "records/MemoReminderDialog.h"
#include "schedule/Schedule.h"
#include "schedule/MiniMonthCalendar.h"
#include "schedule/ReminderListModel.h"
#include "schedule/ReminderPopup.h"
#include "shell/SearchResultModel.h"
#include "shell/GlobalSearchWindow.h"

#include <QRegularExpression>
#include <QCheckBox>
#include <QHeaderView>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPrintPreviewDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimeEdit>
#include <QToolBar>
#include <QTreeView>
#include <QStyle>
#include <QIcon>
#include <QImage>

namespace {

// Writes a row straight into the table, past the view's own saving, so a test can store what the
// program might not produce: a lost parent, a level that does not fit, an impossible date. The
// created text is bound twice, for createdate and updatedate, so both moments of such a row are
// equal until something changes one.
void addRow(qint64 key, const QString& title, int type, qint64 parent, int level, int index,
            const QString& created = QStringLiteral("2025-05-06 09:00:00"), const QString& remark = {},
            const QString& labels = {})
{
    MemoProgram::exec("insert into newnote (keyid,nodetitle,nodetype,nodeparentkey,nodelevel,nodeindex,createdate,"
                      "updatedate,remark,placenames) values (?,?,?,?,?,?,?,?,?,?)",
                      {key, title, type, parent, level, index, created, created, remark, labels});
}

// Takes a node number of the tree model, not a key: 0 is the root, and other nodes are found
// through findByKey. That gives -1 for an absent key, so the node must be known to exist before
// its titles are asked for.
QStringList childTitles(MemosPage* v, int node)
{
    QStringList out;
    for (int c : v->treeModel()->node(node).children) out << v->treeModel()->node(c).title;
    return out;
}

// The titles in the order of the model's rows, so comparing them checks the sorting as well as the
// choice of rows.
QStringList listTitles(MemosPage* v)
{
    QStringList out;
    for (const MemoListModel::Row& r : v->listModel()->rows()) out << r.title;
    return out;
}

// Selects a node the way a user does, so whatever hangs on the tree's selection runs too. Key 0
// stands for the root, as in the stored parent keys.
void clickNode(MemosPage* v, qint64 key)
{
    const QModelIndex i = v->treeModel()->indexOf(v->treeModel()->findByKey(key));
    // Expanding and scrolling come before visualRect: an item in a collapsed branch has an empty
    // rectangle, and the click would miss it.
    v->groupTree->expandAll();
    v->groupTree->scrollTo(i);
    QTest::mouseClick(v->groupTree->viewport(), Qt::LeftButton, {}, v->groupTree->visualRect(i).center());
}

// Triggers a toolbar action by its object name. The action's work runs inside this call, so an
// answer to a question it asks has to be queued beforehand.
void action(MemosPage* v, const char* name) { v->toolbar->findChild<QAction*>(QLatin1String(name))->trigger(); }

// A drag arriving at the tree: it enters at the top, crosses to the target and drops there.
void dragToTree(MemosPage* v, QMimeData* data, qint64 targetKey)
{
    // A Qt item view receives its drag events through the viewport, and the positions below are
    // viewport coordinates as well.
    QWidget* vp = v->groupTree->viewport();
    const QModelIndex target = v->treeModel()->indexOf(v->treeModel()->findByKey(targetKey));
    // Nothing is expanded or scrolled here, so the target must already be showing. The callers run
    // clickNode first, which expands the whole tree.
    const QPoint to = v->groupTree->visualRect(target).center();
    QDragEnterEvent enter(QPoint(5, 2), Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &enter);
    QDragMoveEvent move(to, Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &move);
    // The drop is sent even if the move before it was ignored, which a real drag would not do. The
    // view's drop handling is therefore tested by itself and cannot lean on the move having been
    // refused.
    QDropEvent drop(to, Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &drop);
}

// A drag of list rows arriving at the list: it enters at the top, crosses
// to the row and drops on its middle.
bool dragToListRow(MemosPage* v, QMimeData* data, int row)
{
    // Through the base class, since the list may be shown by different view code while visualRect
    // and viewport are common to item views.
    QAbstractItemView* view = v->memoList;
    QWidget* vp = view->viewport();
    const QPoint to = view->visualRect(v->listModel()->index(row, 0)).center();
    QDragEnterEvent enter(QPoint(5, 2), Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &enter);
    QDragMoveEvent move(to, Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &move);
    QDropEvent drop(to, Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &drop);
    // Tells whether the row was accepted as a target while the drag hovered over it. It says
    // nothing of the drop's outcome, which the tests read from the tree and the database.
    return move.isAccepted();
}

// Packs list rows the way the list's own drag would, one index in column 0 per key and in the
// order of the keys. The caller owns the returned data and must keep it alive through the drop.
QMimeData* listRowsData(MemosPage* v, const QList<qint64>& keys)
{
    QModelIndexList rows;
    for (qint64 k : keys) rows << v->listModel()->index(v->listModel()->rowOfKey(k), 0);
    return v->listModel()->mimeData(rows);
}

} // namespace

// The tests share one pattern: rows are stored first, then openView loads them, since rows written
// later appear only after a reload. Checks look at both the models and the database, because a
// change that shows in the tree may still not be stored.
class TestMemoView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test. The tests number their rows from 1 again and count whole tables, so
    // nothing stored by one may reach the next.
    void init() { TestHome::reset(); }

    void treeLoadsGroupsAndOrphans()
    {
        MemoProgram p;
        addRow(1, "工作", 1, 0, 1, 0);
        addRow(2, "周报", 2, 1, 2, 0);
        addRow(3, "孤儿", 2, 99, 2, 0);
        // Stored with level 0 and index 1, yet expected before 工作 with level 1 and index 0: the
        // index alone does not decide the order among the root's members.
        addRow(4, "家", 1, 0, 0, 1);
        MemosPage* v = p.openView();
        QVERIFY(v && v->isVisible());
        QCOMPARE(v->treeModel()->node(0).title, QString("分类"));
        QCOMPARE(childTitles(v, 0), QStringList({"家", "工作", "孤儿"}));  // level 0 and a lost parent: the root
        QCOMPARE(childTitles(v, v->treeModel()->findByKey(1)), QStringList({"周报"}));
        // The root is selected and its members listed.
        QCOMPARE(listTitles(v).size(), 3);
        // The root can be neither deleted nor moved.
        action(v, "deleteAction");
        // The refusal is silent. Had the action asked for confirmation, the count of boxes would
        // be 1.
        QCOMPARE(p.boxes->count(), 0);
        QTest::keyClick(p.main.get(), Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(childTitles(v, 0), QStringList({"家", "工作", "孤儿"}));
    }

    void treeKeepsAnyKeyAndEveryStoredMoment()
    {
        MemoProgram p;
        // Keys far apart, negative and huge among small ones; members under
        // each kind of parent.
        struct Row {
            // The moment stays as raw text, so the loaded node can be compared with what DbTime
            // makes of the same characters.
            qint64 key;
            const char* title;
            int type;
            qint64 parent;
            int level;
            const char* created;
        };
        // The position in this table becomes the stored index, so siblings are expected in this
        // order. 5000000000 does not fit in 32 bits. Among the moments are a leap day, the ends of
        // the year range, a day that the historical change of calendar skipped but Qt's Gregorian
        // calendar has, the impossible 2023-02-29, and one written without leading zeros.
        const Row rows[] = {
            {1, "小", 1, 0, 1, "2024-02-29 23:59:59"},
            {-7, "负", 1, 0, 1, "0001-01-01 00:00:00"},
            {5000000000LL, "大", 1, 0, 1, "9999-12-31 23:59:59"},
            {2, "小的", 2, 1, 2, "1900-03-01 12:00:00"},
            {3, "负的", 2, -7, 2, "2000-02-29 00:00:00"},
            {4000, "大的", 2, 5000000000LL, 2, "1582-10-10 06:30:15"},
            {5000000001LL, "大大", 1, 5000000000LL, 2, "2023-02-29 10:00:00"},
            {6, "深", 2, 5000000001LL, 3, "2024-1-5 8:00"},
            {70000, "远", 2, 1, 2, ""},
        };
        for (int i = 0; i < int(std::size(rows)); ++i) {
            const Row& r = rows[i];
            addRow(r.key, QString::fromUtf8(r.title), r.type, r.parent, r.level, i, QString::fromUtf8(r.created));
        }
        // addRow can only store text here, so the null is written afterwards. This row then stands
        // for a memo without a created moment, and the loop below expects an invalid one.
        MemoProgram::exec("update newnote set createdate=null where keyid=70000");
        MemosPage* v = p.openView();
        QVERIFY(v);
        const MemoTreeModel* m = v->treeModel();
        QCOMPARE(childTitles(v, 0), QStringList({"小", "负", "大"}));
        QCOMPARE(childTitles(v, m->findByKey(1)), QStringList({"小的", "远"}));
        QCOMPARE(childTitles(v, m->findByKey(-7)), QStringList({"负的"}));
        QCOMPARE(childTitles(v, m->findByKey(5000000000LL)), QStringList({"大的", "大大"}));
        QCOMPARE(childTitles(v, m->findByKey(5000000001LL)), QStringList({"深"}));
        // Both keys are absent but lie close to stored ones, 5 between 3 and 6 and 4001 just after
        // 4000. The lookup must answer -1 and not settle for a neighbour.
        QCOMPARE(m->findByKey(5), -1);
        QCOMPARE(m->findByKey(4001), -1);
        for (const Row& r : rows) {
            const int n = m->findByKey(r.key);
            // Greater than 0 excludes two wrong answers at once: -1 for a key not found and 0 for
            // the root.
            QVERIFY2(n > 0, r.title);
            const MemoTreeModel::Node& node = m->node(n);
            QCOMPARE(node.key, r.key);
            QCOMPARE(node.type, r.type);
            // Each moment as the stored text reads anywhere else.
            const QDateTime stored = r.key == 70000 ? QDateTime() : DbTime::fromDb(QString::fromUtf8(r.created));
            // The value, its validity and its day are read separately, as each is its own accessor
            // of the node's moment. For an unreadable text the value and the day must both come
            // out null.
            QCOMPARE(node.created.value(), stored);
            QCOMPARE(node.created.isValid(), stored.isValid());
            QCOMPARE(node.created.day(), stored.date());
        }
        QCOMPARE(m->node(m->findByKey(2)).created.value(), QDateTime(QDate(1900, 3, 1), QTime(12, 0)));
        // addRow gave this row one text for both moments, so the updated moment must read like the
        // created one, to the second.
        QCOMPARE(m->node(m->findByKey(1)).updated.value(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
        QVERIFY(!m->node(m->findByKey(5000000001LL)).created.isValid());
        // Groups and memos draw the style's two pictures.
        const QIcon group = m->data(m->indexOf(m->findByKey(1)), Qt::DecorationRole).value<QIcon>();
        const QIcon memo = m->data(m->indexOf(m->findByKey(2)), Qt::DecorationRole).value<QIcon>();
        QVERIFY(!group.isNull() && !memo.isNull());
        // QIcon has no comparison of its own, so the pictures are drawn at 16 pixels and compared
        // as images.
        QCOMPARE(group.pixmap(16).toImage(), QApplication::style()->standardIcon(QStyle::SP_DirIcon).pixmap(16).toImage());
        QCOMPARE(memo.pixmap(16).toImage(), QApplication::style()->standardIcon(QStyle::SP_FileIcon).pixmap(16).toImage());
        // The root draws the group picture, although it has no stored row that could give it a
        // type.
        QCOMPARE(m->data(m->indexOf(0), Qt::DecorationRole).value<QIcon>().pixmap(16).toImage(), group.pixmap(16).toImage());
    }

    void newGroupDeleteAndMoves()
    {
        MemoProgram p;
        addRow(1, "A", 1, 0, 1, 0);
        addRow(2, "B", 1, 0, 1, 1);
        addRow(3, "m", 2, 1, 2, 0);
        // A label of memo 3, which lies inside group A. The end of the test looks at what becomes
        // of it when the group goes.
        p.exec("insert into newnoteplaces (id,placesname,indexnum) values (3,'工作',0)");
        MemosPage* v = p.openView();
        action(v, "newGroupAction");
        // The root is selected after opening, so the new group becomes its member, and it goes
        // before A and B instead of after them.
        QCOMPARE(childTitles(v, 0).first(), QString("备忘录"));
        QCOMPARE(p.number("select count(*) from newnote where nodetitle='备忘录' and nodetype=1 and nodelevel=1"), 1);
        QVERIFY(v->groupTree->isPersistentEditorOpen(v->groupTree->currentIndex()) ||
                v->groupTree->findChild<QLineEdit*>() != nullptr);    // in rename
        // Escape ends the rename and leaves the default title. While the editor is open it has the
        // focus and would take the keys meant for the main window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

        // Moves through the main window's keys, kept for the next load.
        clickNode(v, 2);
        // Two steps are needed: from 备忘录, A, B the first gives 备忘录, B, A and the second B, 备忘录, A.
        QTest::keyClick(p.main.get(), Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyClick(p.main.get(), Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(childTitles(v, 0), QStringList({"B", "备忘录", "A"}));
        clickNode(v, 3);
        QTest::keyClick(p.main.get(), Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier);  // 移出
        QCOMPARE(childTitles(v, 0).last(), QString("m"));
        // Moving out put m at the end of the root's members, directly below A, so moving in takes
        // it back to A. The stored level has to return to 2 with it.
        QTest::keyClick(p.main.get(), Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier); // 移入 A
        QCOMPARE(childTitles(v, v->treeModel()->findByKey(1)), QStringList({"m"}));
        QCOMPARE(p.number("select nodelevel from newnote where keyid=3"), 2);
        // Reads the tree again from the database, which shows that the order and the parents were
        // written and not just changed in the model.
        v->loadMemoModule();
        QCOMPARE(childTitles(v, 0), QStringList({"B", "备忘录", "A"}));
        QCOMPARE(childTitles(v, v->treeModel()->findByKey(1)), QStringList({"m"}));

        // Deleting a group takes all below it; its labels stay.
        clickNode(v, 1);
        // The answer is queued before the action because the question is asked and answered inside
        // the trigger.
        p.boxes->queue(QMessageBox::Yes);
        action(v, "deleteAction");
        QCOMPARE(p.boxes->last(), QString("确定删除 “A” 所有数据吗？"));
        QCOMPARE(p.number("select count(*) from newnote where keyid in (1,3)"), 0);
        // The label row survives with id 0: it no longer belongs to a memo, but its name remains.
        QCOMPARE(p.number("select count(*) from newnoteplaces where id=0 and placesname='工作'"), 1);
        QCOMPARE(v->treeModel()->findByKey(3), -1);
    }

    // The list's rows chosen (Ctrl+A) and deleted with 是: one transaction,
    // one batch of notices, every memo, its sub-memos, labels and
    // attachments found by a key inside it (no walk of the memos or their
    // labels per memo); the tree and the list follow once.
    void deletingManyListRowsIsOneWork()
    {
        MemoProgram p;
        // The root's list holds 42 rows: this group, 40 memos and the one to be kept. Without the
        // kept row 41 are deleted, and the memo inside the group goes too without being counted in
        // the question.
        addRow(1, "组", 1, 0, 1, 0);
        addRow(2, "子", 2, 1, 2, 0);
        for (int i = 0; i < 40; ++i) {
            addRow(10 + i, QStringLiteral("备忘%1").arg(i), 2, 0, 1, 1 + i);
            p.exec("insert into newnoteplaces (id,placesname,indexnum) values (?,'工作',0)", {10 + i});
        }
        addRow(60, "留下", 2, 0, 1, 99);
        MemosPage* v = p.openView();
        v->setViewStyle(3);
        clickNode(v, 0);
        QCOMPARE(v->listModel()->rowCount(), 42);
        v->memoList->setFocus();
        QTest::keyClick(v->memoList, Qt::Key_A, Qt::ControlModifier);
        // The row to keep is found by its key, since its position depends on the list's sorting.
        const QModelIndex kept = v->listModel()->index(v->listModel()->rowOfKey(60), 0);
        v->memoList->selectionModel()->select(kept, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        int alone = 0, batches = 0;
        // The context object of both connections. It is declared after the two counters and so
        // destroyed before them, which ends the connections while the captured variables still
        // exist.
        QObject counter;
        connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, &counter, [&](RecordKind kind) {
            // A notice sent inside a batch is expected; this counts those sent outside one, which
            // would make listeners refresh for a single memo.
            if (kind == RecordKind::Memo && !ChangeNotices::inBatch()) ++alone;
        });
        connect(ChangeNotices::instance(), &ChangeNotices::batchEnded, &counter, [&](RecordKind kind) {
            if (kind == RecordKind::Memo) ++batches;
        });
        p.boxes->queue(QMessageBox::Yes);
        // Records the statements that run while the action does, which includes reads before the
        // transaction and the reloading after it.
        const QStringList run = StatementsRunBy([v] { action(v, "deleteAction"); });
        QCOMPARE(p.boxes->last(), QString("确定删除选择的 41项 数据以及与之有关的所有数据吗？"));
        QCOMPARE(run.filter(QRegularExpression("^begin ")).size(), 1);
        QCOMPARE(run.filter(QRegularExpression("^commit$")).size(), 1);
        QCOMPARE(alone, 0);
        QCOMPARE(batches, 1);
        // The work itself, from its begin to its commit.
        const qsizetype from = run.indexOf(run.filter(QRegularExpression("^begin ")).value(0));
        const qsizetype to = run.indexOf(QStringLiteral("commit"));
        QVERIFY(from >= 0 && to > from);
        for (const QString& s : run.mid(from, to - from)) {
            if (!s.startsWith("select") && !s.startsWith("delete") && !s.startsWith("update")) continue;
            const QString plan = QueryPlanOf(s).join(" | ");
            // In the plan's wording a SCAN walks a table from end to end, while a SEARCH goes
            // through a key or an index. One scan per deleted memo would make the time grow with
            // the product of deleted and stored memos.
            QVERIFY2(!plan.contains(QRegularExpression("SCAN TABLE (newnote|newnoteplaces|doc)\\b")),
                     qPrintable(s + " : " + plan));
        }
        // Of the 43 stored rows just the kept one is left, so the group's member 2, which was
        // never a row of this list, was deleted with its group.
        QCOMPARE(p.number("select count(*) from newnote"), 1);
        QCOMPARE(p.number("select count(*) from newnoteplaces where id>0"), 0);
        QCOMPARE(listTitles(v), QStringList({"留下"}));
        QCOMPARE(childTitles(v, 0), QStringList({"留下"}));
    }

    void dropsAskAndSurviveAReload()
    {
        MemoProgram p;
        addRow(1, "A", 1, 0, 1, 0);
        addRow(2, "A1", 1, 1, 2, 0);
        addRow(3, "m", 2, 0, 1, 2);
        MemosPage* v = p.openView();

        // A group onto its own descendant: nothing.
        clickNode(v, 1);
        // A1 is a child of A. Taking the drop would make each the ancestor of the other and cut
        // both off from the root.
        dragToTree(v, v->treeModel()->mimeData({v->treeModel()->indexOf(v->treeModel()->findByKey(1))}), 2);
        QCOMPARE(childTitles(v, 0), QStringList({"A", "m"}));

        // A list row onto a group, after the question.
        clickNode(v, 0);
        // The row number serves for both drops: after No the list must be unchanged, so it still
        // means memo 3.
        const int row = v->listModel()->rowOfKey(3);
        p.boxes->queue(QMessageBox::No);
        dragToTree(v, v->listModel()->mimeData({v->listModel()->index(row, 0)}), 2);
        QCOMPARE(p.boxes->requests().last().text, QString("是否确认要移动该节点吗?"));
        QCOMPARE(p.boxes->requests().last().caption, QString("确认信息"));
        QCOMPARE(childTitles(v, 0), QStringList({"A", "m"}));
        p.boxes->queue(QMessageBox::Yes);
        dragToTree(v, v->listModel()->mimeData({v->listModel()->index(row, 0)}), 2);
        QCOMPARE(childTitles(v, v->treeModel()->findByKey(2)), QStringList({"m"}));
        QCOMPARE(p.number("select nodeparentkey from newnote where keyid=3"), 2);
        // The level follows the new parent: A is at 1, A1 at 2, and so the memo inside A1 at 3.
        QCOMPARE(p.number("select nodelevel from newnote where keyid=3"), 3);
        v->loadMemoModule();
        QCOMPARE(childTitles(v, v->treeModel()->findByKey(2)), QStringList({"m"}));
    }

    // List rows dropped on a group's row of the same list: after the
    // question they become that group's last members (levels below them
    // follow), the list shows the group's members again, and a reload
    // shows the same. A memo's row or a row among the dragged is no target.
    void listRowsDroppedOnAGroupRow()
    {
        MemoProgram p;
        addRow(1, "A", 1, 0, 1, 0);
        addRow(2, "B", 1, 0, 1, 1);
        addRow(3, "B1", 2, 2, 2, 0);
        addRow(4, "m1", 2, 0, 1, 2);
        addRow(5, "m2", 2, 0, 1, 3);
        addRow(6, "m3", 2, 0, 1, 4);
        MemosPage* v = p.openView();
        v->setViewStyle(3);
        clickNode(v, 0);
        QCOMPARE(listTitles(v), QStringList({"A", "B", "m1", "m2", "m3"}));

        // Onto a memo's row: nothing, not even the question.
        const int asked = p.boxes->count();
        std::unique_ptr<QMimeData> data(listRowsData(v, {4}));
        dragToListRow(v, data.get(), v->listModel()->rowOfKey(6));
        QCOMPARE(p.boxes->count(), asked);
        QCOMPARE(p.number("select nodeparentkey from newnote where keyid=4"), 0);
        // Onto one of the dragged rows: nothing.
        data.reset(listRowsData(v, {1, 4}));
        dragToListRow(v, data.get(), v->listModel()->rowOfKey(1));
        QCOMPARE(p.boxes->count(), asked);
        QCOMPARE(childTitles(v, 0), QStringList({"A", "B", "m1", "m2", "m3"}));

        // No keeps everything where it was.
        p.boxes->queue(QMessageBox::No);
        data.reset(listRowsData(v, {4, 5, 2}));
        // The move is accepted before the answer is known: the row is a possible target, and No
        // comes only after the drop.
        QVERIFY(dragToListRow(v, data.get(), v->listModel()->rowOfKey(1)));
        QCOMPARE(p.boxes->requests().last().text, QString("是否确认要移动该节点吗?"));
        QCOMPARE(p.boxes->requests().last().caption, QString("确认信息"));
        QCOMPARE(childTitles(v, 0), QStringList({"A", "B", "m1", "m2", "m3"}));
        QCOMPARE(p.number("select nodeparentkey from newnote where keyid=4"), 0);

        // Yes: the rows go into A, the group B with its member one level down.
        p.boxes->queue(QMessageBox::Yes);
        // The same data is dropped again, which works because No has left the rows and their order
        // untouched.
        QVERIFY(dragToListRow(v, data.get(), v->listModel()->rowOfKey(1)));
        // The node number is looked up after the move, and again after the reload below, since the
        // key is what is stored and the number is the model's own.
        const int a = v->treeModel()->findByKey(1);
        QCOMPARE(childTitles(v, 0), QStringList({"A", "m3"}));
        QCOMPARE(listTitles(v), QStringList({"A", "m3"}));
        // Only the count is fixed here, not the order among the three. The comparison after the
        // reload then demands that whatever order is shown is also the stored one.
        QCOMPARE(childTitles(v, a).size(), 3);
        for (qint64 key : {2, 4, 5}) {
            QCOMPARE(p.number("select nodeparentkey from newnote where keyid=?", {key}), 1);
            QCOMPARE(p.number("select nodelevel from newnote where keyid=?", {key}), 2);
        }
        // B went from level 1 to 2, so its member goes from 2 to 3 although it was not dragged
        // itself.
        QCOMPARE(p.number("select nodelevel from newnote where keyid=3"), 3);
        const QStringList inA = childTitles(v, a);
        v->loadMemoModule();
        QCOMPARE(childTitles(v, v->treeModel()->findByKey(1)), inA);
        QCOMPARE(childTitles(v, v->treeModel()->findByKey(2)), QStringList({"B1"}));
    }

    void searchLabelsCalendarLinksAndPrint()
    {
        // The clock is set before the program starts, so that the calendar opens on this day, and
        // it outlives the program because it is declared first.
        FixedClock clock(QDateTime(QDate(2025, 5, 14), QTime(12, 0)));
        MemoProgram p;
        addRow(1, "组", 1, 0, 1, 0, "2025-05-01 08:00:00");
        addRow(12, "T", 2, 1, 2, 0, "2025-05-12 10:00:00");
        addRow(13, "喝水提醒", 2, 0, 1, 1, "2025-05-13 10:00:00");
        addRow(14, "运动", 2, 0, 1, 2, "2025-05-14 10:00:00", "记得喝水");
        // Each hit for 喝水 comes from another place: 喝水提醒 has it in the title, 运动 in the remark,
        // and this memo in its label alone. Its remark holds the single percent sign of the data.
        addRow(15, "周报", 2, 0, 1, 3, "2025-05-20 10:00:00", "100% 完成", "喝水 ");
        p.exec("insert into newnoteplaces (id,placesname) values (15,'喝水')");
        MemosPage* v = p.openView();

        v->findEdit->setText("喝水");
        QTest::keyClick(v->findEdit, Qt::Key_Return);
        QCOMPARE(listTitles(v), QStringList({"周报", "运动", "喝水提醒"}));  // newest first
        v->findEdit->setText("%");
        // The first search went through the Return key, this one through the toolbar. Used as a
        // wildcard, the percent sign would match all five rows.
        action(v, "searchAction");
        QCOMPARE(listTitles(v), QStringList({"周报"}));  // "%" taken literally
        v->findEdit->clear();
        action(v, "searchAction");
        QCOMPARE(listTitles(v).size(), 5);  // an untouched box lists all, groups too

        // A label lists its memos.
        v->tabs->setCurrentIndex(1);
        QCOMPARE(v->labelModel()->rowCount(), 1);
        v->labelList->setCurrentIndex(v->labelModel()->index(0, 0));
        QCOMPARE(listTitles(v), QStringList({"周报"}));

        // A week-number click lists seven days from the day picked.
        MiniMonthCalendar* cal = v->calendar;
        cal->setDate(QDate(2025, 5, 12));
        int col = 0, row = 0;
        cal->getSelectedCell(col, row);
        // The middle of the week-number column at the height of the selected day's row: the
        // header's height, the rows above it, and half a row.
        const QPoint week(MiniMonthCalendar::WeekColumnWidth / 2, cal->topHeight() + row * cal->rowHeight() + cal->rowHeight() / 2);
        QTest::mouseClick(cal, Qt::LeftButton, {}, week);
        // The expected titles are worked out from the day the calendar picked, so the test does
        // not fix on which weekday a week begins.
        const QDate first = cal->getSelectedDate();
        QStringList expected;
        for (const auto& [title, day] : {std::pair{"周报", QDate(2025, 5, 20)}, {"运动", QDate(2025, 5, 14)},
                                         {"喝水提醒", QDate(2025, 5, 13)}, {"T", QDate(2025, 5, 12)}})
            if (day >= first && day <= first.addDays(6)) expected << title;
        QCOMPARE(listTitles(v), expected);
        // Guards against an empty expectation matching an empty list. The week of 12 May holds the
        // memos of the 12th, 13th and 14th however it begins.
        QVERIFY(expected.size() >= 3);

        // Links: memo 12 "T" exactly; groups are skipped.
        clickNode(v, 1);
        QCOMPARE(listTitles(v), QStringList({"T"}));
        v->setViewStyle(3);
        v->memoList->selectAll();
        v->copyLinks(v->memoList);
        QCOMPARE(QApplication::clipboard()->text(), QString("\r\n{备忘录}T \\\\Quillmarch:Note_12 \r\n "));
        clickNode(v, 12);
        // The tree's link has the same text as the list's, so the clipboard is overwritten first.
        // Otherwise a copy that did nothing would pass.
        QApplication::clipboard()->setText("x");
        v->copyLinks(v->groupTree);
        QCOMPARE(QApplication::clipboard()->text(), QString("\r\n{备忘录}T \\\\Quillmarch:Note_12 \r\n "));
        // Several rows: the memos only, the groups skipped.
        clickNode(v, 0);
        v->memoList->selectAll();
        v->copyLinks(v->memoList);
        QVERIFY(!QApplication::clipboard()->text().contains("{备忘录}组"));
        // The root lists the group and three memos. T lies inside the group and is not copied
        // along with it.
        QCOMPARE(QApplication::clipboard()->text().count("{备忘录}"), 3);

        // The printed list.
        clickNode(v, 0);
        const QString pdf = TestHome::path() + "memos.pdf";
        QVERIFY(v->memoReport(false).savePdf(pdf));
        // The text is read back out of the saved PDF, which checks that both the column headings
        // and the rows reached the page.
        const QString text = PdfPages::text(pdf);
        for (const QString s : {"主题", "创建日期", "喝水提醒", "运动", "周报"}) QVERIFY2(text.contains(s), qPrintable(s));
    }

    // A press on the date shows the year's twelve months; an item shows the
    // 1st of that month, marks its memo days and lists that day.
    void dateLabelOffersTheMonths()
    {
        FixedClock clock(QDateTime(QDate(2025, 5, 14), QTime(12, 0)));
        MemoProgram p;
        addRow(1, "八月的", 2, 0, 1, 0, "2025-08-01 09:00:00");
        addRow(2, "也是八月", 2, 0, 1, 1, "2025-08-20 09:00:00");
        MemosPage* v = p.openView();
        QCOMPARE(v->dateLabel->text(), QString("2025-05-14"));
        QTest::mousePress(v->dateLabel, Qt::LeftButton);
        // Waits while events run, since the menu need not be visible at the moment the press
        // returns.
        QTRY_VERIFY(v->monthMenu->isVisible());
        QStringList captions;
        for (QAction* a : v->monthMenu->actions()) captions << a->text();
        QCOMPARE(captions.size(), 12);
        QCOMPARE(captions.first(), QString("2025 一月"));
        QCOMPARE(captions.at(7), QString("2025 八月"));
        QCOMPARE(captions.last(), QString("2025 十二月"));
        v->monthMenu->hide();
        // The list of actions starts at 0, so number 7 is August. Triggering the action directly
        // needs no open menu, which is why it was hidden before.
        v->monthMenu->actions().at(7)->trigger();
        QCOMPARE(v->calendar->getSelectedDate(), QDate(2025, 8, 1));
        QCOMPARE(v->calendar->firstDayOfMonth(), QDate(2025, 8, 1));
        QCOMPARE(v->dateLabel->text(), QString("2025-08-01"));
        // Both memos lie in August, so the month's marks were read anew for the month shown. The
        // list is narrower and holds the memo of the 1st alone.
        QVERIFY(v->calendar->isMarked(QDate(2025, 8, 20)));
        QVERIFY(!v->calendar->isMarked(QDate(2025, 8, 2)));
        QCOMPARE(listTitles(v), QStringList({"八月的"}));
    }

    // On every resize the list gives 主题 what the two date columns (150
    // each) leave, at least 100; the label list's name takes the width
    // beside its count.
    void listColumnsFollowTheWidth()
    {
        MemoProgram p;
        MemosPage* v = p.openView();
        v->setViewStyle(3);
        QHeaderView* h = v->memoList->header();
        for (int width : {700, 900, 380}) {
            v->memoList->resize(width, v->memoList->height());
            // The two date columns and a margin of 15 make 315. A width of 700 leaves 385 and 900
            // leaves 585; 380 would leave 65, so the minimum of 100 applies.
            QCOMPARE(h->sectionSize(0), qMax(100, width - 315));
            QCOMPARE(h->sectionSize(1), 150);
            QCOMPARE(h->sectionSize(2), 150);
        }
        // At the width of 380 the columns need 400, 20 more than there is, and still no horizontal
        // scroll bar may appear.
        QCOMPARE(v->memoList->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        v->tabs->setCurrentIndex(1);
        v->labelList->resize(200, v->labelList->height());
        QCOMPARE(v->labelList->header()->sectionSize(1), 30);
        // Of the 200 the count takes 30, and a margin of 10 stays free.
        QCOMPARE(v->labelList->header()->sectionSize(0), 160);
    }

    // The print button lays a long list out under a window-modal progress
    // dialog with 取消, then previews it; 取消 opens no preview.
    void printPreviewShowsProgressAndCancels()
    {
        MemoProgram p;
        {
            // One transaction for the 400 rows, since a commit per insert would make SQLite sync
            // its file each time. The block ends it before the view opens and reads.
            Transaction t(Db());
            for (int i = 0; i < 400; ++i)
                addRow(100 + i, QStringLiteral("备忘%1").arg(i, 3, 10, QLatin1Char('0')), 2, 0, 1, i);
            QVERIFY(t.commit());
        }
        MemosPage* v = p.openView();
        clickNode(v, 0);
        QCOMPARE(v->listModel()->rowCount(), 400);
        // The watch exists before the action is triggered, because the progress dialog comes and
        // goes while that call runs.
        ProgressWatch watch;
        action(v, "printAction");
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        // Laid out, then drawn into the preview, each under its progress.
        QCOMPARE(watch.labels, QStringList({"正在准备打印预览...", "正在生成预览页面..."}));
        QPrintPreviewDialog* dialog = v->findChild<QPrintPreviewDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        // Removed so that the search at the end cannot find this first preview in place of one
        // that the cancelled run should not have opened.
        delete dialog;

        watch.restart(true);
        action(v, "printAction");
        QVERIFY(watch.sawDialog);
        // Objects released with deleteLater are destroyed only when this event is delivered.
        // Sending it now keeps a dialog that is already given up from being counted as open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!v->findChild<QPrintPreviewDialog*>());
    }

    // The calendar's memo days are read through an index, not a scan of all memos.
    void memoDaysQueryUsesAnIndex()
    {
        MemoProgram p;
        QStringList plan;
        // Explains the very statement the page runs, not a copy of it. The two days bound are the
        // first of the month and the first of the next.
        SqlCursor c(Db(), QStringLiteral("explain query plan ") + MemosPage::memoDaysQuery(),
                    {QStringLiteral("2025-05-01"), QStringLiteral("2025-06-01")});
        const int cDetail = c.column(QLatin1StringView("detail"));
        while (c.next()) plan << c.textOr(cDetail);
        // A cursor also stops when reading fails, so the end of the loop alone does not show that
        // the plan is complete.
        QVERIFY(!c.failed());
        QVERIFY2(plan.join(' ').contains("USING INDEX ix_newnote_memo_created"), qPrintable(plan.join(" | ")));
        QVERIFY2(!plan.join(' ').contains("SCAN TABLE newnote"), qPrintable(plan.join(" | ")));
    }

    void embeddedEditorSavesOnAGroupClick()
    {
        // Set before the program starts. It limits the subject that is made from the memo's text
        // when none was entered.
        Settings().subjectLength = 10;
        MemoProgram p;
        addRow(1, "组", 1, 0, 1, 0);
        addRow(2, "旧", 2, 1, 2, 0);
        MemosPage* v = p.openView();
        clickNode(v, 2);
        QVERIFY(v->viewer() && v->viewer()->isVisible());
        QCOMPARE(v->viewer()->subjectEdit->text(), QString("旧"));
        v->viewer()->subjectEdit->clear();
        // Qt sends textEdited for a user's typing and not for clear(), so the signal is given by
        // hand to make the editor see an edited subject.
        Q_EMIT v->viewer()->subjectEdit->textEdited(QString());
        v->viewer()->notetext->setPlainText("一二三四五六七八九十壹贰叁");
        // There is no save command: leaving the memo for the group hides the editor and stores its
        // content.
        clickNode(v, 1);
        QVERIFY(!v->viewer()->isVisible());
        // The text has 13 characters, and the limit of 10 keeps those up to 十. The remark below
        // keeps all 13.
        QCOMPARE(p.text("select nodetitle from newnote where keyid=2"), QString("一二三四五六七八九十"));
        QCOMPARE(p.text("select remark from newnote where keyid=2"), QString("一二三四五六七八九十壹贰叁"));
        QCOMPARE(listTitles(v), QStringList({"一二三四五六七八九十"}));
    }

    void endToEndReminder()
    {
        FixedClock clock(QDateTime(QDate(2025, 5, 6), QTime(7, 0)));
        MemoProgram p;
        InstallReminderPolls(p.account->data());
        MemosPage* v = p.openView();
        action(v, "newGroupAction");
        // Ends the rename. The new group stays the current node, so the memo created next goes
        // into it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        action(v, "newMemoAction");
        MemoEditor* e = MemoProgram::editors().last();
        e->subjectEdit->setText("喝水");
        // As with typing, the signal has to be sent by hand, since setText does not emit
        // textEdited.
        Q_EMIT e->subjectEdit->textEdited("喝水");
        // Prepared before the button is clicked: the dialog is filled in and confirmed while the
        // click is still running, which the check of fired right after it relies on.
        WhenShown<MemoReminderDialog> set([](MemoReminderDialog* d) {
            d->intervalCheck->click();
            d->windowStartEdit->setTime(QTime(8, 0));
            d->windowEndEdit->setTime(QTime(18, 0));
            d->intervalEdit->setValue(30);
            QVERIFY(TestWidgets::clickButton(d, "确定"));
        });
        e->reminderButton->click();
        QVERIFY(set.fired());
        e->actSaveClose->trigger();
        const int key = p.number("select keyid from newnote where nodetitle='喝水'");
        QVERIFY(key > 0);
        const int group = p.number("select keyid from newnote where nodetype=1");
        QCOMPARE(p.number("select nodeparentkey from newnote where keyid=?", {key}), group);  // the new group's
        // Saving and closing removes the editor from the program's list, so the single editor
        // counted later can only be the one opened from the reminder.
        QCOMPARE(MemoProgram::editors().size(), 0);

        ReminderPopup* w = ReminderPopupWindow();
        int fired = 0;
        // With an interval of 30 minutes from 8:00 on, 8:30 and 9:00 are due and 8:45 is not. The
        // window's rows add up over the polls: 1, still 1, then 2.
        for (const QTime& t : {QTime(8, 30), QTime(8, 45), QTime(9, 0)}) {
            clock.set(QDateTime(QDate(2025, 5, 6), t));
            // The poll is called directly instead of waiting for a timer, right after the clock
            // has been set.
            p.account->data()->onMemoPoll();
            const int now = w->model()->rowCount();
            QCOMPARE(now > fired, t != QTime(8, 45));
            fired = now;
        }
        QCOMPARE(fired, 2);
        w->selectRow(0);
        QVERIFY(TestWidgets::clickButton(w, "打开项目"));
        QCOMPARE(MemoProgram::editors().size(), 1);
        MemoEditor* opened = MemoProgram::editors().first();
        QCOMPARE(opened->subjectEdit->text(), QString("喝水"));

        // 综合搜索 raises that window instead of a second one.
        GlobalSearchWindow* search = GlobalSearchWindow::showShared();
        search->searchEdit->setText("喝水");
        QVERIFY(TestWidgets::clickButton(search, "搜索"));
        QVERIFY(search->results()->rowCount() >= 1);
        search->hitList->selectRow(0);
        search->openCurrentHit();
        // The hit is the memo that is already open. A count of 2 would mean a second editor on the
        // same row, with two unsaved states to overwrite each other.
        QCOMPARE(MemoProgram::editors().size(), 1);
        delete search;
        // The search window and the reminder window are shared ones that do not belong to the
        // local program object, so the test removes them itself before that object goes.
        ReleaseReminderPopupWindow();
    }
};

// The include after this line holds moc's output, which the class needs because it is declared
// with Q_OBJECT in a source file and not in a header.
QM_TEST_MAIN(TestMemoView)
#include "tst_memoview.moc"
