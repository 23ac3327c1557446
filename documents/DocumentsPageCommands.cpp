// The documents view's editing commands: new groups, deletes, moves and
// drops in the trees, links, and the HTML and Word import and export.
#include "documents/DocumentsPage.h"

#include "core/SelectionWork.h"
#include "core/AccountState.h"
#include "core/ChangeNotices.h"
#include "core/Help.h"
#include "core/InternalLink.h"
#include "core/MainWindowCommands.h"
#include "core/MonthMenu.h"
#include "core/SettingsEvents.h"
#include "core/DataModule.h"
#include "documents/DocFileTransfer.h"
#include "documents/DocIcons.h"
#include "documents/DocListModel.h"
#include "documents/DocPreviewPane.h"
#include "documents/DocTreeModel.h"
#include "documents/DocViewReader.h"
#include "documents/DocumentStore.h"
#include "documents/DocumentTreeStore.h"
#include "documents/Documents.h"
#include "documents/ArticleEditor.h"
#include "platform/Clock.h"
#include "platform/DocConverter.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/TitledQuestion.h"
#include "schedule/Schedule.h"
#include "tasks/Tasks.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QTimer>

namespace {

// One link piece opens with its own line break, then the tag in braces, the caption, a blank and
// the token: tag 资料 and caption A give "{资料}A " plus the token on a new line. The closing blank
// and line break are left to the callers, so pieces can be joined directly.
QString docLinkPiece(const QString& tag, const QString& caption, const QString& kind, qint64 id)
{
    return QStringLiteral("\r\n{") + tag + QLatin1Char('}') + caption + QLatin1Char(' ') + InternalLink::token(kind, id);
}

// Gathers the ids of n and all its descendants, each parent before its children. A node without a
// record, or with id "0", adds nothing itself but is still descended into, so a diary month yields
// the ids of its entries.
void collectIds(const DocNode* n, QList<qint64>& out)
{
    if (n->hasRecord && n->rec.id != QLatin1String("0")) out << n->id();
    for (const auto& c : n->children) collectIds(c.get(), out);
}

} // namespace

// ---- Tree editing -------------------------------------------------------------------------

void DocumentsPage::failed()
{
    MsgBox::warn(this, QStringLiteral("保存失败！"));
    // The reload waits for the next turn of the event loop, because callers up the stack still
    // hold DocNode pointers into the trees when they call this. The timer is tied to the page and
    // dies with it.
    QTimer::singleShot(0, this, [this] { reload(); });
}

// The new group goes into the selected group, or into the group that holds the selected document.
// With no choice, or a node without a record, it goes under the top node.
void DocumentsPage::newGroup()
{
    DocNode* target = selectedReference();
    if (target && target->isDocument()) target = target->parent;
    if (!target || !target->hasRecord) target = refModel_->top();
    if (!target) return;
    treeTabs->setCurrentIndex(0);
    // quiet_ is a count raised just around the store call. It must come down again before the
    // result is tested, since the failure path returns early.
    ++quiet_;
    const qint64 id = DocumentStore(Db()).newGroup(target->rec.id.toLongLong(), QStringLiteral("我的资料"));
    --quiet_;
    if (id < 0) {
        failed();
        return;
    }
    // The tree is not read again: this node repeats by hand what was stored, so its caption and
    // node type have to agree with the row that newGroup of the store wrote.
    auto n = std::make_unique<DocNode>();
    n->setCaption(QStringLiteral("我的资料"));
    n->image = 1;
    n->hasRecord = true;
    n->rec.id = QString::number(id);
    n->rec.nodeType = QStringLiteral("1");
    n->created = n->updated = LocalMoment(Clock::now());
    DocNode* added = refModel_->insertChild(target, 0, std::move(n));
    // The order matters: the parent is opened first so the new row is visible, then the row is
    // selected and the tree focused, and only then does the caption editor open on it.
    referenceTree->expand(refModel_->indexOf(target));
    selectReference(added);
    referenceTree->setFocus();
    referenceTree->edit(refModel_->indexOf(added));
}

// True only when every id was handled. A cancel returns false without a message, a failure also
// warns and queues a reload; in both cases the callers leave the trees and the list as they are.
bool DocumentsPage::deleteIds(const QList<qint64>& ids)
{
    // One transaction and one batch of notices, under a progress with 取消
    // for many.
    ++quiet_;
    DocumentStore store(Db());
    // An id that no longer exists counts as done, not as a failure. With group 5 and its document
    // 8 both chosen, 8 may already have gone with 5 when its turn comes.
    const SelectionWorkResult done = RunOverSelection(this, DeletingText(), int(ids.size()), [&store, &ids](int i) {
        return !store.exists(ids[i]) || store.deleteRecord(ids[i]);
    });
    --quiet_;
    if (done == SelectionWorkResult::Failed) failed();
    return done == SelectionWorkResult::Done;
}

// Mirrors a finished delete in both trees, the list, the preview and the label counts. Call it
// only after deleteIds() returned true, and with selectionGuard_ raised, as the callers do. ids
// has to name the whole subtree, not just its root, or list rows and label counts of the
// descendants would stay.
void DocumentsPage::removeDeletedNodes(const QList<qint64>& ids)
{
    // Nodes are looked up anew by id on each pass, never kept as pointers: a group comes before
    // its children in ids and takes them along when removed, so a later lookup may well find
    // nothing.
    for (qint64 id : ids) {
        const QString key = QString::number(id);
        if (DocNode* n = refModel_->findById(key)) refModel_->removeNode(n);
        if (DocNode* n = diaryModel_->findById(key)) diaryModel_->removeNode(n);
        // The row is searched again after each removal, because the numbers shift and the same id
        // may stand in more than one row.
        for (int row = listModel_->rowOfId(key); row >= 0; row = listModel_->rowOfId(key)) listModel_->removeItem(row);
        if (preview->currentId() == key) preview->forget();
        // Linking the document to an empty set of labels takes it out of the counts from which
        // showTagList() rebuilds the label tree below.
        labelCounts_.documentLinked(id, {});
    }
    markDocumentDays();
    showTagList();
}

void DocumentsPage::deleteTreeNode()
{
    if (labelEditing()) return;
    DocNode* n = selectedReference();
    if (!n || !n->parent || !n->hasRecord) return;
    const QString text = n->children.empty()
                             ? QStringLiteral("确定删除选择\"%1\"吗？").arg(n->caption())
                             : QStringLiteral("确定删除选择\"%1\"下所有数据吗？").arg(n->caption());
    if (!MsgBox::ask(this, text)) return;
    QList<qint64> ids;
    // The ids are collected while the subtree still exists. The store gets only the root's id,
    // whereas the views need all of them to drop every row and count.
    collectIds(n, ids);
    if (!deleteIds({n->id()})) return;
    // Removing the current row makes a view choose another one, so the guard is held while rows
    // leave the models and released before the preview is blanked.
    ++selectionGuard_;
    removeDeletedNodes(ids);
    --selectionGuard_;
    preview->showBlank();
}

void DocumentsPage::deleteDiaryNode()
{
    DocNode* n = selectedDiaryNode();
    if (!n || !n->parent) return;
    if (!MsgBox::ask(this, QStringLiteral("确定删除 “%1” 所有数据吗？").arg(n->caption()))) return;
    QList<qint64> ids;
    // Year and month nodes have no record the store could delete, so here every entry's id is
    // passed to it: a month with three entries gives three ids.
    collectIds(n, ids);
    if (!deleteIds(ids)) return;
    ++selectionGuard_;
    removeDeletedNodes(ids);
    if (!n->hasRecord) diaryModel_->removeNode(n);
    --selectionGuard_;
    preview->showBlank();
}

// Rows selected in the list come first. Only when there are none does the command fall back to the
// tree of the open tab, the references or the diary; on any other tab it does nothing.
void DocumentsPage::deleteCommand()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        const int page = treeTabs->currentIndex();
        if (page == 0) {
            DocNode* n = selectedReference();
            if (!n || !n->parent || !n->hasRecord) return;
            if (!MsgBox::ask(this, QStringLiteral("确定删除 “%1” 所有数据吗？").arg(n->caption()))) return;
            QList<qint64> ids;
            collectIds(n, ids);
            if (!deleteIds({n->id()})) return;
            ++selectionGuard_;
            removeDeletedNodes(ids);
            --selectionGuard_;
            preview->showBlank();
        } else if (page == 1) {
            deleteDiaryNode();
        }
        return;
    }
    if (!MsgBox::ask(this, QStringLiteral("确定删除选择的 %1项 数据以及与之有关的所有数据吗？").arg(rows.size()))) return;
    // roots is what the store deletes, all is what the views must drop. For a selected group
    // holding two documents, roots gains one id and all gains three.
    QList<qint64> roots;
    QList<qint64> all;
    QList<int> recordless;
    for (int row : rows) {
        const DocListItem& item = listModel_->item(row);
        if (!item.hasRecord) {
            recordless << row;
            continue;
        }
        roots << item.rec.id.toLongLong();
        if (item.isGroup()) {
            // A group that is not found in the references tree still contributes its own id, so
            // its list row goes.
            if (DocNode* g = refModel_->findById(item.rec.id)) collectIds(g, all);
            else all << item.rec.id.toLongLong();
        } else {
            all << item.rec.id.toLongLong();
        }
    }
    if (!roots.isEmpty() && !deleteIds(roots)) return;
    ++selectionGuard_;
    removeDeletedNodes(all);
    std::sort(recordless.begin(), recordless.end(), std::greater<int>());
    for (int row : std::as_const(recordless)) listModel_->removeItem(row);
    --selectionGuard_;
    preview->showBlank();
}

// Moves the node into the nearest group above it among its siblings. With siblings G, A, B and B
// selected, the search passes A and B goes into G; with no group above, nothing happens.
void DocumentsPage::moveIn()
{
    DocNode* n = selectedReference();
    if (!n || !n->parent || !n->hasRecord) return;
    DocNode* group = nullptr;
    for (int r = n->row() - 1; r >= 0; --r)
        if (n->parent->children[size_t(r)]->isGroup()) {
            group = n->parent->children[size_t(r)].get();
            break;
        }
    if (!group) return;
    ++quiet_;
    // The level is one below the group, and the last argument is its child count plus one: 4 for a
    // group of three. Both are read before the model moves the node, as the move changes the
    // count.
    const bool ok = DocumentTreeStore(Db()).moveTo(n->id(), group->id(), group->depth() + 1,
                                                   int(group->children.size()) + 1);
    --quiet_;
    if (!ok) return failed();
    ++selectionGuard_;
    refModel_->moveNode(n, group, -1);
    referenceTree->expand(refModel_->indexOf(group));
    selectReference(n);
    --selectionGuard_;
}

// Moves the node from its parent to its grandparent. A node directly under the top has no
// grandparent and stays where it is.
void DocumentsPage::moveOut()
{
    DocNode* n = selectedReference();
    if (!n || !n->hasRecord || !n->parent || !n->parent->hasRecord || !n->parent->parent) return;
    DocNode* grand = n->parent->parent;
    ++quiet_;
    const bool ok = DocumentTreeStore(Db()).moveTo(n->id(), grand->rec.id.toLongLong(), grand->depth() + 1,
                                                   int(grand->children.size()) + 1);
    --quiet_;
    if (!ok) return failed();
    ++selectionGuard_;
    refModel_->moveNode(n, grand, -1);
    selectReference(n);
    --selectionGuard_;
}

// Swaps the node with the sibling above it. At the first row, or beside a sibling without a
// record, nothing happens.
void DocumentsPage::moveUp()
{
    DocNode* n = selectedReference();
    if (!n || !n->parent || !n->hasRecord) return;
    const int i = n->row();
    if (i == 0 || !n->parent->children[size_t(i - 1)]->hasRecord) return;
    DocNode* prev = n->parent->children[size_t(i - 1)].get();
    ++quiet_;
    // Row numbers serve as order values, and the two siblings trade them: from row 2 the node gets
    // 1 and the one above gets 2.
    const bool ok = DocumentTreeStore(Db()).swapOrder(n->id(), i - 1, prev->id(), i);
    --quiet_;
    if (!ok) return failed();
    ++selectionGuard_;
    refModel_->moveNode(n, n->parent, i - 1);
    selectReference(n);
    --selectionGuard_;
}

void DocumentsPage::moveDown()
{
    DocNode* n = selectedReference();
    if (!n || !n->parent || !n->hasRecord) return;
    const int i = n->row();
    if (i + 1 >= int(n->parent->children.size()) || !n->parent->children[size_t(i + 1)]->hasRecord) return;
    DocNode* next = n->parent->children[size_t(i + 1)].get();
    ++quiet_;
    const bool ok = DocumentTreeStore(Db()).swapOrder(n->id(), i + 1, next->id(), i);
    --quiet_;
    if (!ok) return failed();
    ++selectionGuard_;
    // The follower is moved up instead of the node down, with the same outcome: in A, N, B with N
    // at row 1, B goes to row 1 and N ends at row 2.
    refModel_->moveNode(next, n->parent, i);
    selectReference(n);
    --selectionGuard_;
}

// Writes the move of nodes under target to the account; on failure says so
// and returns false, the tree left as it was.
bool DocumentsPage::storeMove(const QList<DocNode*>& nodes, DocNode* target)
{
    // The whole selection goes to the store in one call. The tree is not touched here; callers
    // mirror the move only after true comes back.
    QList<qint64> ids;
    for (DocNode* n : nodes) ids << n->id();
    ++quiet_;
    const bool ok = DocumentTreeStore(Db()).moveAllTo(ids, target->rec.id.toLongLong(), target->depth() + 1);
    --quiet_;
    if (!ok) failed();
    return ok;
}

bool DocumentsPage::askMove()
{
    return AskTitledQuestion(this, QStringLiteral("是否确认要移动该节点吗?"), QStringLiteral("确认信息"));
}

// Serves both the hovering (drop false) and the drop itself. While hovering, the result only tells
// whether the target would take the data. On a drop, true means it was dealt with, also when the
// user declined or storing failed.
bool DocumentsPage::dropFromView(const QMimeData* data, const QModelIndex& targetIndex, bool drop, bool onList)
{
    // The payload is used only for its prefix, which names the source view. What moves is taken
    // from the current selection of the tree or the list.
    const QString payload = QString::fromUtf8(data->data(QString::fromLatin1(DocTreeView::DragType)));
    const bool fromTree = payload.startsWith(QLatin1String("tree:"));
    const bool fromList = payload.startsWith(QLatin1String("list:"));
    if (!fromTree && !fromList) return false;
    DocNode* target = nullptr;
    DocNode* group = selectedReference();
    if (onList) {
        // Drops on the list come from the list, onto a group item, never on calendar results.
        if (!fromList || calendarResults_ || listSource_ != 0 || !targetIndex.isValid()) return false;
        const DocListItem& item = listModel_->item(targetIndex.row());
        if (!item.hasRecord || item.isDocument()) return false;
        // A group that is itself among the dragged rows cannot be their target.
        if (listIcons->selectionModel()->isRowSelected(targetIndex.row(), {})) return false;
        target = refModel_->findById(item.rec.id);
    } else {
        target = refModel_->node(targetIndex);
    }
    if (!target || !target->hasRecord || target->isDocument()) return false;

    if (fromTree) {
        DocNode* n = selectedReference();
        // A node may not land on itself or inside its own subtree, which would cut the branch off
        // from the tree.
        if (!n || !n->parent || !n->hasRecord || n == target || n->contains(target)) return false;
        if (!drop) return true;
        if (!askMove()) return true;
        ++quiet_;
        bool ok = false;
        // Dropping a node on the group it is already in reorders it: it becomes the first child,
        // in the store and at row 0 of the model.
        if (target == n->parent) ok = DocumentTreeStore(Db()).moveFirst(n->id(), target->rec.id.toLongLong());
        else
            ok = DocumentTreeStore(Db()).moveInFront(n->id(), target->rec.id.toLongLong(), target->depth() + 1,
                                                     int(target->children.size()) + 1);
        --quiet_;
        if (!ok) {
            failed();
            return true;
        }
        ++selectionGuard_;
        refModel_->moveNode(n, target, target == n->parent ? 0 : -1);
        selectReference(n);
        --selectionGuard_;
        return true;
    }

    // Items of the list.
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) return false;
    if (calendarResults_ || listSource_ == 2) {
        if (!drop) return true;
        if (!askMove()) return true;
        QList<DocNode*> nodes;
        QList<int> movedRows;
        for (int row : rows) {
            const DocListItem& item = listModel_->item(row);
            if (!item.hasRecord) continue;
            DocNode* n = findNodeById(refModel_, item.rec.id);
            if (!n) break; // a diary entry: the move stops here
            // Like a diary entry, a node that is or contains the target ends the collecting, and
            // those gathered before it still move. Of the rows A, B, diary entry, C only A and B
            // go.
            if (n == target || n->contains(target)) break;
            nodes << n;
            movedRows << row;
        }
        if (nodes.isEmpty()) return true;
        if (!storeMove(nodes, target)) return true;
        ++selectionGuard_;
        for (DocNode* n : std::as_const(nodes)) refModel_->moveNode(n, target, -1);
        // Rows are removed from the bottom up, since each removal shifts the ones below it: of 2
        // and 5, 5 goes first and 2 keeps its number.
        std::sort(movedRows.begin(), movedRows.end(), std::greater<int>());
        for (int row : std::as_const(movedRows)) listModel_->removeItem(row);
        --selectionGuard_;
        return true;
    }
    // From here on the list shows a group's children; a diary node's or a label's list is refused,
    // as is a drop onto the group already shown.
    if (listSource_ != 0 || !group || target == group) return false;
    QList<DocNode*> nodes;
    for (int row : rows) {
        const DocListItem& item = listModel_->item(row);
        if (!item.hasRecord) continue;
        DocNode* n = refModel_->findById(item.rec.id, group);
        if (!n) continue;
        // One unfit node refuses the whole drop, unlike with calendar results. The check comes
        // before the test of drop, so the refusal already shows while hovering.
        if (n == target || n->contains(target)) return false;
        nodes << n;
    }
    if (nodes.isEmpty()) return false;
    if (!drop) return true;
    if (!askMove()) return true;
    if (!storeMove(nodes, target)) return true;
    ++selectionGuard_;
    for (DocNode* n : std::as_const(nodes)) refModel_->moveNode(n, target, -1);
    --selectionGuard_;
    setListFromGroup(group);
    return true;
}

// ---- Links, import, export ------------------------------------------------------------------

void DocumentsPage::copyTreeLink()
{
    DocNode* n = selectedReference();
    if (!n || !n->isDocument()) return;
    QApplication::clipboard()->setText(docLinkPiece(QStringLiteral("资料"), n->caption(), QStringLiteral("References"), n->id())
                                       + QStringLiteral(" \r\n "));
}

void DocumentsPage::copyDiaryLink()
{
    DocNode* n = selectedDiaryNode();
    if (!n || !n->isDocument()) return;
    QApplication::clipboard()->setText(docLinkPiece(QStringLiteral("日记"), n->caption(), QStringLiteral("Diary"), n->id())
                                       + QStringLiteral(" \r\n "));
}

void DocumentsPage::copyListLink()
{
    QStringList pieces;
    DocViewReader reader(Db());
    for (int row : selectedRows()) {
        const DocListItem& item = listModel_->item(row);
        if (!item.isDocument()) continue;
        const qint64 id = item.rec.id.toLongLong();
        // The store is asked for each document's mode, which picks the kind of link: 0 makes a
        // reference link, above 0 a diary link, and a negative answer leaves the row out.
        const int mode = reader.docModeOf(id);
        if (mode < 0) continue;
        pieces << (mode <= 0 ? docLinkPiece(QStringLiteral("资料"), item.caption, QStringLiteral("References"), id)
                             : docLinkPiece(QStringLiteral("日记"), item.caption, QStringLiteral("Diary"), id));
    }
    // With nothing to link the clipboard keeps its content.
    if (pieces.isEmpty()) return;
    // Each piece begins with its own line break, so several are joined without a separator and
    // need just one closing break.
    const QString text = pieces.size() == 1 ? pieces.first() + QStringLiteral(" \r\n ")
                                            : pieces.join(QString()) + QStringLiteral("\r\n ");
    QApplication::clipboard()->setText(text);
}

void DocumentsPage::exportHtml()
{
    DocNode* n = selectedReference();
    if (!n || !n->isDocument()) {
        MsgBox::show(this, QStringLiteral("请选择一篇资料！"), QMessageBox::Question, QMessageBox::Ok);
        return;
    }
    // A protected document is exported only after its password, as it opens.
    if (!Documents::MayOpen(this, n->id())) return;
    const QString file = dialogs().saveFile(this, QStringLiteral("导出HTML"), QStringLiteral("HTML(*.html *.htm)"));
    if (file.isEmpty()) return;
    DocFileTransfer::exportDocument(this, n->id(), file);
}

void DocumentsPage::importHtml()
{
    const QString file = dialogs().openFile(this, QStringLiteral("导入..."), QStringLiteral("HTML (*.html *.htm)"));
    // An empty name means the dialog was cancelled; a name without an existing file is dropped
    // silently too.
    if (file.isEmpty() || !QFileInfo::exists(file)) return;
    DocFileTransfer::importHtml(file);
}

void DocumentsPage::importWord()
{
    // Without a converter the command ends before any dialog opens, so no file is chosen in vain.
    if (!DocConverter::available()) return;
    const QString file =
        dialogs().openFile(this, QStringLiteral("导入..."), QStringLiteral("Word (*.doc *.docx *.rtf *.odt)"));
    if (file.isEmpty() || !QFileInfo::exists(file)) return;
    DocFileTransfer::importWord(this, file);
}
