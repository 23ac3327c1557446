// The contacts page's editing commands: new groups, renames, deletes,
// moves and drops in the tree and the list, and the print and exports.
#include "contacts/ContactsPage.h"
#include "core/LongWork.h"
#include "core/SelectionWork.h"

#include "contacts/ContactCategoryPane.h"
#include "contacts/ContactDetailPane.h"
#include "contacts/ContactExport.h"
#include "contacts/ContactFileDialogs.h"
#include "contacts/ContactPrint.h"
#include "contacts/ContactIcons.h"
#include "contacts/ContactListModel.h"
#include "contacts/ContactListReader.h"
#include "contacts/ContactSearch.h"
#include "contacts/ContactTreeModel.h"
#include "contacts/ContactTreeReader.h"
#include "contacts/ContactTreeStore.h"
#include "contacts/Contacts.h"
#include "core/CsvWriter.h"
#include "core/FileRoutines.h"
#include "core/Help.h"
#include "core/InternalLink.h"
#include "core/DataModule.h"
#include "core/TextCipher.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/RunSql.h"
#include "platform/TitledQuestion.h"
#include "platform/Shell.h"
#include "core/ProgramSettings.h"
#include "core/MainWindowCommands.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QFontInfo>
#include <QListView>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSet>
#include <QTimer>
#include <QTreeView>

// ---------------------------------------------------------------- editing the tree

int ContactsPage::levelOf(const ContactTreeNode* node)
{
    // The depth counts the parents above the node: the root and a null node give 0, a child of the
    // root 1, a member of that child 2. Callers add 1 to a target's level to get the level stored
    // for what goes into it.
    int level = 0;
    for (const ContactTreeNode* up = node; up && up->parent; up = up->parent) ++level;
    return level;
}

// Walks up from the candidate, so a node counts as inside itself. The moves rely on this: one test
// refuses both dropping a node on itself and dropping it below itself, which would cut the branch
// off from the root.
bool ContactsPage::isInsideNode(const ContactTreeNode* candidate, const ContactTreeNode* node)
{
    for (const ContactTreeNode* p = candidate; p; p = p->parent)
        if (p == node) return true;
    return false;
}

// Where a node of that kind goes among the target's children: groups stay
// before contacts, as every load shows them.
size_t ContactsPage::placeAmong(const ContactTreeNode* target, const ContactTreeNode* node, bool first)
{
    // The node being moved is left out of both counts, so the place is an index into the children
    // without it. With G1, G2 and C1 in the target, another group goes to 0 when first is set and
    // to 2 otherwise, a contact to 2 or 3.
    size_t groups = 0, all = 0;
    for (const auto& c : target->children) {
        if (c.get() == node) continue;
        ++all;
        if (c->isGroup) ++groups;
    }
    if (node->isGroup) return first ? 0 : groups;
    return first ? groups : all;
}

// The keys come in display order, which is the order the store is asked to write. A null node
// gives an empty list, and the node passed as without is skipped, so a caller can describe a group
// as it looks after that node has left it.
QVector<qint64> ContactsPage::childKeys(const ContactTreeNode* node, const ContactTreeNode* without)
{
    QVector<qint64> keys;
    if (!node) return keys;
    for (const auto& c : node->children)
        if (c.get() != without) keys << c->keyid;
    return keys;
}

// Brings nodeIndex back in line with the position in children, from 0 up. It is called after each
// insertion or move in the model, for every parent whose children changed; a null parent is
// ignored.
void ContactsPage::numberChildren(ContactTreeNode* node)
{
    if (!node) return;
    for (size_t i = 0; i < node->children.size(); ++i) node->children[i]->nodeIndex = int(i);
}

// The common end of a failed write: the message first, then a reload, so that the page shows what
// the database holds. Callers return at once afterwards and use none of the node pointers they
// had, as the reload may replace the nodes.
void ContactsPage::commandFailed(const QString& message)
{
    MsgBox::warn(this, message);
    reloadNow();
}

void ContactsPage::refreshListedGroup()
{
    // A negative listedGroup_ means that the rows come from a search or a letter, or that there
    // are none; such a list is left alone.
    if (listedGroup_ < 0) return;
    // fillContactList resets listedGroup_ to -1 when it succeeds, so the key is kept here and put
    // back after. When the read fails the old rows and the old listedGroup_ both stay.
    const qint64 group = listedGroup_;
    if (fillContactList(ContactListReader::groupMembersSql(false), {group})) listedGroup_ = group;
}

// The single way a node changes its parent, used by the menu moves and both kinds of drop. The
// database is written first and the model follows only on success. The list is not touched:
// callers refresh it or take the rows out themselves.
bool ContactsPage::moveNodeTo(ContactTreeNode* node, ContactTreeNode* target, bool first)
{
    if (!node || node->isRoot() || !target || !target->isGroup || isInsideNode(target, node)) return false;
    // The old parent is remembered now, because node->parent is a different node once the model
    // has moved it.
    ContactTreeNode* from = node->parent;
    const size_t place = placeAmong(target, node, first);
    // The target's new order is its children without the node, with the node's key put in at its
    // place. For children 4, 5, 9 and node 9 going to place 0 this gives 9, 4, 5.
    QVector<qint64> order = childKeys(target, node);
    order.insert(int(std::min<size_t>(place, size_t(order.size()))), node->keyid);
    // The members left behind are passed on so that their order can be written too. Within one
    // parent the list stays empty, since order already holds all its children.
    const QVector<qint64> left = from == target ? QVector<qint64>() : childKeys(from, node);
    {
        // While ownChange_ is set, onRecordChanged does not queue the notices of this write.
        // Otherwise the same change would be applied to the tree a second time on the next turn of
        // the event loop.
        QScopedValueRollback own(ownChange_, true);
        if (!ContactTreeStore(Db()).move(node->keyid, target->keyid, levelOf(target) + 1, order, left)) {
            commandFailed(QStringLiteral("移动失败！"));
            return false;
        }
    }
    treeModel_->moveNode(node, target, place);
    numberChildren(target);
    numberChildren(from);
    return true;
}

void ContactsPage::newGroup()
{
    // The new group goes into the selected group, beside a selected contact, or under the root
    // when nothing is selected.
    ContactTreeNode* parent = selectedNode();
    if (!parent) parent = treeModel_->root();
    else if (!parent->isGroup) parent = parent->parent;
    if (!parent) return;
    std::optional<qint64> key;
    {
        QScopedValueRollback own(ownChange_, true);
        // The keys of the present children go along so the store can order them after the new
        // group, which the model below puts at index 0.
        key = ContactTreeStore(Db()).newGroup(parent->keyid, levelOf(parent) + 1, childKeys(parent));
    }
    if (!key) {
        commandFailed(QStringLiteral("保存失败！"));
        return;
    }
    // The node is built by hand to match the row just stored, which saves reading the tree again.
    // storedParent must name the real parent, as applyPendingChanges compares that field with the
    // listed group.
    ContactTreeNode node;
    node.keyid = *key;
    node.isGroup = true;
    node.storedParent = parent->keyid;
    node.text = ContactTreeStore::newGroupName();
    node.icon = ContactIconGroup;
    node.record.kind = ItemRecordContactList;
    node.record.id = QString::number(*key);
    node.record.nodeType = QStringLiteral("1");
    node.record.name = node.text;
    ContactTreeNode* added = treeModel_->insertNode(parent, 0, std::move(node));
    numberChildren(parent);
    // The list needs a new row only when it shows the very group that received the new one.
    if (listedGroup_ == parent->keyid) refreshListedGroup();
    const QModelIndex i = treeModel_->indexOf(added);
    // The parent is expanded before the new node is made current and scrolled to, as the in-place
    // editor opened last needs a visible row. The user then types over the default name.
    groupTree_->expand(treeModel_->indexOf(parent));
    groupTree_->setCurrentIndex(i);
    groupTree_->scrollTo(i);
    groupTree_->setFocus(Qt::OtherFocusReason);
    groupTree_->edit(i);
}

bool ContactsPage::renameNode(ContactTreeNode* node, const QString& text)
{
    // Blanks around the name are dropped before the test, so a name of spaces alone is refused
    // like an empty one and nothing is written.
    const QString name = text.trimmed();
    if (!node || node->isRoot() || name.isEmpty()) return false;
    {
        QScopedValueRollback own(ownChange_, true);
        if (!ContactTreeStore(Db()).rename(node->keyid, name)) {
            // The message and the reload wait for the next turn of the event loop, so that the
            // caller, which may still be finishing an in-place edit on this node, has returned
            // before the tree is read again.
            QTimer::singleShot(0, this, [this] { commandFailed(QStringLiteral("保存失败！")); });
            return false;
        }
    }
    treeModel_->setNodeText(node, name);
    const int row = listModel_->rowOf(node->keyid);
    // The same contact or group may also stand in the list. Its caption follows only while uname
    // is the first column, for only then does that cell show the name.
    if (row >= 0 && listColumns_.value(0).compare(QLatin1String("uname"), Qt::CaseInsensitive) == 0)
        listModel_->setCaption(row, name);
    return true;
}

bool ContactsPage::renameListRow(int row, const QString& text)
{
    const QString name = text.trimmed();
    if (row < 0 || row >= listModel_->rowCount() || name.isEmpty()) return false;
    // The key is taken before the write; from here on it identifies the row to the store and to
    // the tree, whatever its row number.
    const qint64 key = listModel_->rowAt(row).keyid;
    {
        QScopedValueRollback own(ownChange_, true);
        if (!ContactTreeStore(Db()).rename(key, name)) {
            QTimer::singleShot(0, this, [this] { commandFailed(QStringLiteral("保存失败！")); });
            return false;
        }
    }
    listModel_->setCaption(row, name);
    // The tree may not hold the key, for example while its rows are still being read; then only
    // the list is updated.
    if (ContactTreeNode* n = findNode(key)) treeModel_->setNodeText(n, name);
    return true;
}

void ContactsPage::renameSelected()
{
    // The list is edited only when one of its two views has the focus; in all other cases, such as
    // a command from a toolbar, the tree's current node is meant.
    QAbstractItemView* view = QApplication::focusWidget() == contactList_ || QApplication::focusWidget() == iconList_
                                  ? activeListView()
                                  : static_cast<QAbstractItemView*>(groupTree_);
    const QModelIndex i = view->currentIndex();
    if (!i.isValid()) return;
    // The name is edited in the first column, so an index in another column of the row is brought
    // back to column 0.
    view->edit(i.sibling(i.row(), 0));
}

// Deletes the rows of the keys and all below them; the tree and the list
// follow. False (said, tree read again) when nothing could be deleted.
bool ContactsPage::deleteNodeRows(const QVector<qint64>& keys)
{
    std::optional<QVector<qint64>> deleted;
    SelectionWorkResult done = SelectionWorkResult::Failed;
    {
        // One transaction and one batch of notices, under a progress with
        // 取消 once the rows found below the chosen ones are many.
        QScopedValueRollback own(ownChange_, true);
        done = RunSelectionWork(this, DeletingText(), int(keys.size()), [&](const SelectionStep& step) {
            deleted = ContactTreeStore(Db()).deleteRows(keys, step);
            return deleted.has_value();
        });
    }
    // Cancelling is the user's choice and not an error: there is no message and no reload, and
    // both models stay as they are.
    if (done == SelectionWorkResult::Cancelled) return false;
    if (done != SelectionWorkResult::Done || !deleted) {
        commandFailed(QStringLiteral("删除失败！"));
        return false;
    }
    // The chosen nodes leave the tree first, then every key the store reports as deleted. The list
    // needs each of those keys as well, since a search can show rows from any depth below a chosen
    // group.
    for (qint64 k : keys) treeModel_->removeNode(k);
    for (qint64 k : std::as_const(*deleted)) {
        treeModel_->removeNode(k);
        listModel_->removeKey(k);
    }
    writeCount(listModel_->contactCount());
    return true;
}

void ContactsPage::deleteInTree()
{
    ContactTreeNode* n = selectedNode();
    if (!n || n->isRoot()) return;
    if (!MsgBox::ask(this, QStringLiteral("确定删除选择\"") + n->text + QStringLiteral("\"的数据以及与之有关的所有数据吗？"),
                     QMessageBox::No))
        return;
    // Everything needed later is copied out of the node now, because deleteNodeRows removes it
    // from the tree and the pointer is dead afterwards.
    const qint64 key = n->keyid;
    const qint64 parentKey = n->parent ? n->parent->keyid : 0;
    const bool listedHere = listedGroup_ == key;
    if (!deleteNodeRows({key})) return;
    if (listedHere) {
        // The list showed the deleted group: its parent is chosen instead.
        const QModelIndex p = treeModel_->indexOfKey(parentKey);
        // If the parent cannot be found any more, as after a reload, the selection falls back to
        // the root.
        groupTree_->setCurrentIndex(p.isValid() ? p : treeModel_->indexOf(treeModel_->root()));
    }
}

void ContactsPage::deleteInList()
{
    const QVector<int> rows = selectedListRows();
    if (rows.isEmpty()) return;
    if (MsgBox::ask(this, QStringLiteral("确定删除选择的数据以及与之有关的所有数据吗？"), QMessageBox::No)) {
        QVector<qint64> keys;
        // Rows are turned into keys before anything is deleted, since row numbers shift as soon as
        // the first row leaves the list.
        for (int r : rows) keys << listModel_->rowAt(r).keyid;
        deleteNodeRows(keys);
    }
    // Yes or No: the list shows the tree's selection again.
    if (groupTree_->currentIndex().isValid()) {
        // Without a click the group is read again even if it is the one listed. Clearing
        // listedGroup_ first means that a failed read does not leave the group marked as listed.
        listedGroup_ = -1;
        treeNodeChosen(groupTree_->currentIndex(), false);
    }
}

void ContactsPage::deleteClick()
{
    // The detail display is emptied before the question appears. Selected rows in the list then
    // take precedence over the node selected in the tree.
    Q_EMIT contactDetailRequested(QString());
    if (!selectedListRows().isEmpty()) {
        deleteInList();
        return;
    }
    deleteInTree();
}

// ---------------------------------------------------------------- moves

void ContactsPage::moveIn()
{
    ContactTreeNode* s = selectedNode();
    if (!s || s->isRoot()) return;
    ContactTreeNode* g = nullptr;
    // Looks upwards for the nearest group before the node among its siblings. With G1, G2, C1, C2
    // and C2 selected, row 2 is a contact and row 1 is G2, so C2 goes into G2, at the end. Without
    // a group above, nothing happens.
    for (int r = s->row - 1; r >= 0; --r) {
        ContactTreeNode* q = s->parent->children[size_t(r)].get();
        if (q->isGroup) {
            g = q;
            break;
        }
    }
    if (!g) return;
    if (moveNodeTo(s, g, false)) afterTreeMove(s);
}

void ContactsPage::moveOut()
{
    ContactTreeNode* s = selectedNode();
    // A node directly under the root has no level to move out to. Any other goes to its
    // grandparent, behind the last node of its own kind there.
    if (!s || s->isRoot() || !s->parent || s->parent->isRoot()) return;
    ContactTreeNode* g = s->parent->parent;
    if (!g) return;
    if (moveNodeTo(s, g, false)) afterTreeMove(s);
}

void ContactsPage::moveAmongSiblings(int step)
{
    ContactTreeNode* s = selectedNode();
    if (!s || s->isRoot()) return;
    ContactTreeNode* p = s->parent;
    // The step is -1 or 1, and a move past either end of the siblings is ignored.
    const int to = s->row + step;
    if (to < 0 || to >= int(p->children.size())) return;
    // Groups stay before contacts: a node trades places with one of its kind.
    if (p->children[size_t(to)]->isGroup != s->isGroup) return;
    QVector<qint64> order = childKeys(p);
    order.swapItemsAt(s->row, to);
    {
        QScopedValueRollback own(ownChange_, true);
        if (!ContactTreeStore(Db()).reorder(order)) {
            commandFailed(QStringLiteral("移动失败！"));
            return;
        }
    }
    // The index is the place among the siblings without the node itself. Moving A down in A, B, C
    // gives 1: B and C remain, and A put in at 1 makes B, A, C, the same order that the swap has
    // just stored.
    treeModel_->moveNode(s, p, size_t(to));
    numberChildren(p);
    afterTreeMove(s);
}

void ContactsPage::moveUp() { moveAmongSiblings(-1); }
void ContactsPage::moveDown() { moveAmongSiblings(1); }

void ContactsPage::afterTreeMove(ContactTreeNode* node)
{
    const QModelIndex i = treeModel_->indexOf(node);
    {
        // The node is still the selected one, only elsewhere, so the selection model is kept
        // silent while the index is set. Otherwise the move would count as a new choice and change
        // what the list shows.
        QSignalBlocker block(groupTree_->selectionModel());
        groupTree_->setCurrentIndex(i);
    }
    groupTree_->scrollTo(i);
    refreshListedGroup();
}

void ContactsPage::moveToGroupClick(qint64 group)
{
    ContactTreeNode* g = findNode(group);
    if (!g || !g->isGroup) return;
    // The row numbers stay valid through the loop because moveNodeTo leaves the list alone; it is
    // refreshed once at the end. Nodes that are the group itself or contain it are passed over,
    // and the first failed move ends the command.
    for (int r : selectedListRows()) {
        ContactTreeNode* n = findNode(listModel_->rowAt(r).keyid);
        if (!n || n == g || isInsideNode(g, n)) continue;
        if (!moveNodeTo(n, g, false)) return;
    }
    refreshListedGroup();
}

void ContactsPage::rebuildMoveToGroupMenu()
{
    // Built anew each time the list's menu opens, so it follows groups added or renamed meanwhile.
    // If the query fails the submenu stays empty.
    moveToGroupMenu_->clear();
    SqlQuery q(&Db());
    if (!RunSql(q, QStringLiteral("select keyid,uname,kzfield2 from userinfo where nodetype=1"))) return;
    for (; !q.eof(); q.next()) {
        const qint64 key = q.toInt64(QStringLiteral("keyid"));
        // The name goes through CryptContactField together with the row's own kzfield2, so the
        // query has to select both columns.
        const QString name = CryptContactField(q.str(QStringLiteral("uname")), QStringLiteral("uname"),
                                               q.str(QStringLiteral("kzfield2")).trimmed(), true);
        // The action keeps the key and not a node pointer, as the tree may be read again before it
        // is chosen; moveToGroupClick looks the node up then.
        QAction* a = moveToGroupMenu_->addAction(name, this, [this, key] { moveToGroupClick(key); });
        a->setData(key);
    }
}

// ---------------------------------------------------------------- dropping

bool ContactsPage::dropOnTree(const QVector<qint64>& keys, const QString& source, ContactTreeNode* target)
{
    if (!target || !target->isGroup || keys.isEmpty()) return false;
    if (source == QLatin1String("tree")) {
        // A drag from the tree moves one node, so only the first key counts.
        ContactTreeNode* s = findNode(keys.first());
        if (!s || s->isRoot() || s == target || isInsideNode(target, s)) return false;
        if (!AskTitledQuestion(this, QStringLiteral("是否确认要移动该节点?"), QStringLiteral("确认信息"))) return false;
        // A node dropped on the parent it already has goes to the front of its kind, while one
        // from another group goes to the end. Dropping C3 on its own group of G1, C1, C2, C3
        // therefore gives G1, C3, C1, C2.
        const bool toParent = s->parent == target;
        if (moveNodeTo(s, target, toParent)) afterTreeMove(s);
        return true;
    }
    // Rows of the list: those that move leave the list.
    QVector<qint64> moved;
    for (qint64 k : keys) {
        ContactTreeNode* n = findNode(k);
        if (!n || n->parent == target || n == target || isInsideNode(target, n)) continue;
        // After a failed move the tree is being read again and target may be gone, so the loop
        // stops. Rows moved before that stay moved and still leave the list below.
        if (!moveNodeTo(n, target, false)) break;
        moved << k;
    }
    for (qint64 k : std::as_const(moved)) listModel_->removeKey(k);
    writeCount(listModel_->contactCount());
    return !moved.isEmpty();
}

bool ContactsPage::dropOnList(const QVector<qint64>& keys, const QString& source, int targetRow)
{
    if (source != QLatin1String("list") || targetRow < 0 || targetRow >= listModel_->rowCount()) return false;
    const ContactListRow& t = listModel_->rowAt(targetRow);
    // The target row must be a group and must also be found in the tree, since the move itself
    // works on tree nodes.
    if (!t.isGroup) return false;
    ContactTreeNode* g = findNode(t.keyid);
    if (!g) return false;
    QVector<qint64> moved;
    for (qint64 k : keys) {
        if (k == g->keyid) continue;
        ContactTreeNode* n = findNode(k);
        if (!n || isInsideNode(g, n)) continue;
        if (!moveNodeTo(n, g, false)) break;
        moved << k;
    }
    // The rows leave the list only after the loop; until then the list still matches the keys that
    // were dragged.
    for (qint64 k : std::as_const(moved)) listModel_->removeKey(k);
    writeCount(listModel_->contactCount());
    return !moved.isEmpty();
}

// Applies the conditions of dropOnTree and dropOnList beforehand, so that the pointer shows a drop
// as possible only where it would move something. When those conditions change, these must change
// with them.
bool ContactsPage::dropAllowedAt(QAbstractItemView* view, const QVector<qint64>& keys, const QString& source,
                              const QModelIndex& at) const
{
    if (keys.isEmpty() || !at.isValid()) return false;
    if (view == groupTree_) {
        const ContactTreeNode* target = treeModel_->nodeOf(at);
        if (!target || !target->isGroup) return false;
        if (source == QLatin1String("tree")) {
            // A node never goes below itself.
            const ContactTreeNode* s = findNode(keys.first());
            return s && !s->isRoot() && s != target && !isInsideNode(target, s);
        }
        // Rows of the list: at least one of them moves.
        for (qint64 k : keys) {
            const ContactTreeNode* n = findNode(k);
            if (n && n->parent != target && n != target && !isInsideNode(target, n)) return true;
        }
        return false;
    }
    // The list takes rows of its own on one of its group rows.
    if (source != QLatin1String("list")) return false;
    // While a contact is selected in the tree the list takes no drop; with a group or nothing
    // selected it does.
    const ContactTreeNode* sel = selectedNode();
    if (sel && !sel->isGroup) return false;
    const ContactListRow& t = listModel_->rowAt(at.row());
    if (!t.isGroup) return false;
    const ContactTreeNode* g = findNode(t.keyid);
    if (!g) return false;
    for (qint64 k : keys) {
        const ContactTreeNode* n = findNode(k);
        if (k != g->keyid && n && !isInsideNode(g, n)) return true;
    }
    return false;
}

bool ContactsPage::handleDragEvent(QAbstractItemView* view, QEvent* event)
{
    // Enter, move and drop events all derive from QDropEvent, so one cast serves the three. Every
    // path returns true, which keeps the views' own drag handling from running as well.
    auto* drag = static_cast<QDropEvent*>(event);
    QString source;
    const QVector<qint64> keys = ContactTreeModel::decodeKeys(drag->mimeData(), &source);
    if (keys.isEmpty()) {
        drag->ignore();
        return true;
    }
    if (event->type() == QEvent::DragEnter) {
        // The pointer enters wherever it crosses the view's edge: the drag is
        // taken on entry, and each move and the drop decide by their row.
        drag->setDropAction(Qt::MoveAction);
        drag->accept();
        return true;
    }
    const QModelIndex at = view->indexAt(drag->position().toPoint());
    const bool allowed = dropAllowedAt(view, keys, source, at);
    if (event->type() == QEvent::DragMove) {
        if (allowed) {
            drag->setDropAction(Qt::MoveAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    if (!allowed) {
        drag->ignore();
        return true;
    }
    drag->setDropAction(Qt::MoveAction);
    drag->accept();
    // The move runs once the drag has ended: its question and any message
    // come up after the pointer is released, not inside the drag.
    const bool onTree = view == groupTree_;
    // Only keys go into the delayed call. Between the release and the next turn the tree or the
    // list may change, which would invalidate an index or a pointer; a target that has gone makes
    // the drop do nothing.
    const qint64 targetKey = onTree ? treeModel_->nodeOf(at)->keyid : listModel_->rowAt(at.row()).keyid;
    QTimer::singleShot(0, this, [this, keys, source, onTree, targetKey] {
        if (onTree) {
            dropOnTree(keys, source, findNode(targetKey));
            return;
        }
        const int row = listModel_->rowOf(targetKey);
        if (row >= 0) dropOnList(keys, source, row);
    });
    return true;
}
// ---------------------------------------------------------------- printing

Report ContactsPage::listReport(const std::function<bool(int done)>& step) const
{
    QVector<ContactPrintColumn> columns;
    // The headings and widths come from the table's header, also when the icon view is the one on
    // display.
    for (int c = 0; c < listModel_->columnCount(); ++c)
        columns.append({listModel_->headerData(c, Qt::Horizontal).toString(), contactList_->header()->sectionSize(c)});
    QVector<QStringList> rows;
    rows.reserve(listModel_->rowCount());
    // The rows are read, then made into the report: each takes half of the
    // steps.
    const int count = listModel_->rowCount();
    // Group rows print like contact rows.
    for (int r = 0; r < count; ++r) {
        // Reading takes the first half of the progress: of 100 rows it reports 0 to 49. The second
        // half continues from (100 + 0) / 2 = 50.
        if (step && !step(r / 2)) break;
        QStringList texts;
        for (int c = 0; c < listModel_->columnCount(); ++c)
            texts << listModel_->data(listModel_->index(r, c), Qt::DisplayRole).toString();
        rows << texts;
    }
    // Fewer rows than counted can only mean that a step returned false, and an empty report stands
    // for the cancelled one. Without a step function the loop runs to the end.
    if (rows.size() < count) return Report(); // cancelled
    // The wrapper refers to step instead of copying it, which holds because it is used only during
    // the call below, while the caller's function still exists.
    const std::function<bool(int)> second = step ? std::function<bool(int)>([&step, count](int done) {
        return step((count + done) / 2);
    })
                                                 : std::function<bool(int)>();
    return ContactPrint::listReport(columns, rows, QFontInfo(contactList_->font()).pixelSize(), second);
}

void ContactsPage::printButtonClick()
{
    ContactPrint::preview(window(), listModel_->rowCount(), [this](const ContactPrint::RowStep& step) { return listReport(step); });
}

// Prints directly, with no step function, so this way has no cancelling.
bool ContactsPage::printContactList(QWidget* parent) { return ContactPrint::print(parent ? parent : window(), listReport()); }

// ---------------------------------------------------------------- exports and imports

namespace {

// The save dialog of the CSV exports with the rules of the final name:
// ".csv" added unless the name ends so, and a file of that name replaced
// only after asking. Empty when cancelled.
QString askContactCsvFile(QWidget* parent)
{
    // saveExport is a replaceable function and may be unset; the name is then empty, the same as a
    // cancelled dialog.
    return CsvWriter::confirmFile(parent, ContactFileDialogs::saveExport
                                              ? ContactFileDialogs::saveExport(parent, QStringLiteral("导出..."),
                                                                               QStringLiteral("文件(*.csv)"))
                                              : QString());
}

} // namespace

void ContactsPage::exportListCsv(bool selectedOnly)
{
    const QString name = askContactCsvFile(window());
    if (name.isEmpty() || listModel_->rowCount() == 0) return;
    QStringList captions;
    for (int c = 0; c < listModel_->columnCount(); ++c) captions << listModel_->headerData(c, Qt::Horizontal).toString();
    // A set makes the test for each row quick, however many rows are selected.
    QSet<int> chosen;
    if (selectedOnly)
        for (int r : selectedListRows()) chosen.insert(r);
    QVector<QStringList> rows;
    QByteArray bytes;
    {
        // A long list is gathered under a progress with 取消, which writes nothing.
        LongWork work(window(), QStringLiteral("正在导出..."), listModel_->rowCount(), true);
        work.showNowIfLong(listModel_->rowCount());
        for (int r = 0; r < listModel_->rowCount(); ++r) {
            // The step is counted before group rows and unselected rows are skipped, so the
            // progress runs over the whole list. Cancelling returns before the file is opened.
            if (!work.step(r)) return;
            if (listModel_->rowAt(r).isGroup || (selectedOnly && !chosen.contains(r))) continue;
            QStringList texts;
            // The texts the list shows, line breaks kept inside their quotes.
            for (int c = 0; c < listModel_->columnCount(); ++c) texts << listModel_->cellText(r, c);
            rows << texts;
        }
        bytes = ContactExport::listCsv(captions, rows);
        work.finish();
    }
    if (!ContactExport::writeFile(name, bytes)) {
        MsgBox::show(window(), QStringLiteral("导出失败!"), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    MsgBox::show(window(), CsvWriter::doneText(name, CsvWriter::recordsOf(bytes)), QMessageBox::Information, QMessageBox::Yes);
}

void ContactsPage::exportGroupCsv()
{
    const ContactTreeNode* n = selectedNode();
    if (!n || !n->isGroup || n->isRoot()) return;
    // The key is copied before the dialog runs, as the tree may change while it is open and n must
    // not be used after it.
    const qint64 group = n->keyid;
    const QString name = askContactCsvFile(window());
    if (name.isEmpty()) return;
    std::optional<QByteArray> bytes;
    {
        // Written under a progress with 取消, which writes nothing.
        const QVariant total =
            Db().scalar(QStringLiteral("select count(*) from userinfo where nodeparentkey=? and nodetype=2"), {group});
        LongWork work(window(), QStringLiteral("正在导出..."), total.toInt(), true);
        work.showNowIfLong(total.toInt());
        bytes = ContactExport(Db()).groupCsv(group, [&work](int done) { return work.step(done); });
        work.finish();
    }
    // No bytes means the export was cancelled or could not be made; it ends without writing a
    // file.
    if (!bytes) return;
    if (!ContactExport::writeFile(name, *bytes)) {
        MsgBox::show(window(), QStringLiteral("导出失败!"), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    MsgBox::show(window(), CsvWriter::doneText(name, CsvWriter::recordsOf(*bytes)), QMessageBox::Information, QMessageBox::Ok);
}

bool ContactsPage::exportContactVCard(const QString& path, const QString& keyid)
{
    bool number = false;
    // The key arrives as text. Text that is empty or not a number is refused here and does not
    // become key 0.
    const qint64 key = keyid.trimmed().toLongLong(&number);
    if (!number) return false;
    const std::optional<ContactExport::VCard> card = ContactExport(Db()).vCard(path, key);
    if (!card) return false;
    // Writes without asking about an existing file. A caller acting for the user goes through
    // exportVCardAsked, which puts that question first.
    if (!ContactExport::writeFile(card->fileName, card->bytes)) {
        MsgBox::show(window(), QStringLiteral("导出失败!"), QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    return true;
}

void ContactsPage::exportVCardAsked(qint64 keyid)
{
    if (keyid <= 0) return;
    const QString path = ContactFileDialogs::saveExport ? ContactFileDialogs::saveExport(window(), QStringLiteral("导出..."), QString())
                                                        : QString();
    if (path.isEmpty()) return;
    // The final name is asked about before a file of that name is replaced.
    const std::optional<ContactExport::VCard> card = ContactExport(Db()).vCard(path, keyid);
    if (!card) return;
    if (QFileInfo::exists(card->fileName) &&
        MsgBox::show(window(), QStringLiteral("文件已经存在，确认覆盖吗？"), QMessageBox::Information,
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    exportContactVCard(path, QString::number(keyid));
}

void ContactsPage::exportTreeVCard()
{
    const ContactTreeNode* n = selectedNode();
    if (n && !n->isGroup) exportVCardAsked(n->keyid);
}

qint64 ContactsPage::importTargetGroup() const
{
    // Gives the group that imported contacts go into: the selected group, or the one around a
    // selected contact. 0 stands for no group, which covers no selection, the root, and a contact
    // directly under the root.
    const ContactTreeNode* n = selectedNode();
    if (!n || n->isRoot()) return 0;
    if (n->isGroup) return n->keyid;
    return n->parent && !n->parent->isRoot() ? n->parent->keyid : 0;
}
