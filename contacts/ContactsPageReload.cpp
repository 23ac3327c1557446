// The contacts page's reload after a batch of changes made elsewhere: the
// tree and the listed group read in slices between turns of the event
// loop, then put in place in one reset each, keeping what the user sees.
#include "contacts/ContactsPage.h"

#include "contacts/ContactListModel.h"
#include "contacts/ContactListReader.h"
#include "contacts/ContactTreeModel.h"
#include "contacts/ContactTreeReader.h"
#include "core/DataModule.h"
#include "platform/Database.h"
#include "platform/StatementWatch.h"

#include <QElapsedTimer>
#include <algorithm>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <limits>

namespace {

// A turn of the event loop reads rows for this long.
constexpr qint64 kReloadMsPerTurn = 100;
// Rows read between two looks at the clock.
constexpr int kReloadRowsPerStep = 250;

} // namespace

struct ContactsPage::PageReload {
    explicit PageReload(Database& db) : tree(db) {}
    ContactTreeLoad tree;
    // The members of the listed group, with the key each sorts by; once
    // all are read, put in the list's order slice by slice.
    std::unique_ptr<ContactListFill> list;
    QVector<QByteArray> keys;
    bool listRead = false;
    QVector<ContactListRow> read;
    QVector<int> order;
    QVector<ContactListRow> sorted;
    qint64 group = -1;
    int sortColumn = 0;
    bool sortDescending = false;
    QStringList columns;
    // A change came while the rows were read.
    bool stale = false;

    // Reads (then orders) up to rows more rows; true once all are done.
    bool step(int rows)
    {
        if (!tree.step(rows)) return false;
        if (!list || list->failed()) return true;
        if (!listRead) {
            listRead = list->step(rows);
            const QVector<ContactListRow>& got = list->rows();
            for (qsizetype i = keys.size(); i < got.size(); ++i) keys << ContactListModel::sortKey(got[i], sortColumn);
            if (!listRead || list->failed()) return list->failed();
            read = list->takeRows();
            order = ContactListModel::sortOrder(read, keys, sortDescending);
            sorted.reserve(read.size());
            return false;
        }
        const qsizetype end = std::min(sorted.size() + qsizetype(rows), order.size());
        while (sorted.size() < end) sorted.append(std::move(read[order[sorted.size()]]));
        return sorted.size() == order.size();
    }
};

void ContactsPage::PageReloadEnd::operator()(PageReload* reload) const { delete reload; }

void ContactsPage::reloadKeepingPlace()
{
    if (reload_) {
        reload_->stale = true;
        return;
    }
    if (!Db().isOpen()) return;
    reload_.reset(new PageReload(Db()));
    reload_->group = listedGroup_;
    reload_->sortColumn = sortColumn_;
    reload_->sortDescending = sortDescending_;
    reload_->columns = listColumns_;
    if (listedGroup_ >= 0)
        reload_->list = std::make_unique<ContactListFill>(Db(), ContactListReader::groupMembersUnorderedSql(),
                                                          QVariantList{listedGroup_}, listColumns_);
    setCursor(Qt::BusyCursor);
    QTimer::singleShot(0, this, &ContactsPage::continueReload);
}

void ContactsPage::reloadNow()
{
    cancelReload();
    reloadKeepingPlace();
    if (!reload_) return;
    while (!reload_->step(std::numeric_limits<int>::max())) {
    }
    finishReload();
}

void ContactsPage::cancelReload()
{
    if (!reload_) return;
    reload_.reset();
    unsetCursor();
}

void ContactsPage::continueReload()
{
    if (!reload_) return;
    QElapsedTimer clock;
    clock.start();
    const ReadBound bound("a turn of the contacts page's read over turns");
    while (clock.elapsed() < kReloadMsPerTurn) {
        if (reload_->step(kReloadRowsPerStep)) {
            finishReload();
            return;
        }
    }
    QTimer::singleShot(0, this, &ContactsPage::continueReload);
}

void ContactsPage::finishReload()
{
    const std::unique_ptr<PageReload, PageReloadEnd> job = std::move(reload_);
    unsetCursor();
    // What the user sees, by key: the chosen and the opened groups, the
    // first row shown of the tree and of the list, the chosen contacts.
    const ContactTreeNode* selected = selectedNode();
    const qint64 selectedKey = selected ? selected->keyid : -1;
    QVector<qint64> opened;
    if (treeModel_->root()) {
        std::vector<const ContactTreeNode*> walk{treeModel_->root()};
        while (!walk.empty()) {
            const ContactTreeNode* n = walk.back();
            walk.pop_back();
            if (!n->isGroup || n->children.empty()) continue;
            if (!n->isRoot() && groupTree_->isExpanded(treeModel_->indexOf(n))) opened << n->keyid;
            for (const auto& c : n->children) walk.push_back(c.get());
        }
    }
    auto keyAtTop = [](QAbstractItemView* v, const std::function<qint64(const QModelIndex&)>& keyOf) {
        const QModelIndex i = v->indexAt(QPoint(1, 1));
        return i.isValid() ? keyOf(i) : qint64(-1);
    };
    const auto treeKey = [this](const QModelIndex& i) {
        const ContactTreeNode* n = treeModel_->nodeOf(i);
        return n ? n->keyid : qint64(-1);
    };
    const auto listKey = [this](const QModelIndex& i) { return listModel_->rowAt(i.row()).keyid; };
    QAbstractItemView* listView = activeListView();
    const qint64 treeTop = keyAtTop(groupTree_, treeKey), listTop = keyAtTop(listView, listKey);
    QItemSelectionModel* listPicked = contactList_->selectionModel();
    const QModelIndex listCurrent = listPicked->currentIndex();
    const qint64 currentKey = listCurrent.isValid() ? listKey(listCurrent) : -1;
    QVector<qint64> chosen;
    for (const QModelIndex& i : listPicked->selectedRows(0)) chosen << listKey(i);
    {
        QSignalBlocker block(groupTree_->selectionModel());
        treeModel_->resetTree(job->tree.finish());
        groupTree_->expand(treeModel_->indexOf(treeModel_->root()));
        for (qint64 key : std::as_const(opened)) groupTree_->expand(treeModel_->indexOfKey(key));
        if (selectedKey >= 0) {
            const QModelIndex i = treeModel_->indexOfKey(selectedKey);
            if (i.isValid()) groupTree_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
        }
        if (const QModelIndex i = treeModel_->indexOfKey(treeTop); treeTop >= 0 && i.isValid())
            groupTree_->scrollTo(i, QAbstractItemView::PositionAtTop);
    }
    // The group's members as read, unless the user listed something else
    // or chose other columns meanwhile (that list was read just then).
    const bool listSame = job->group >= 0 && job->group == listedGroup_ && job->columns == listColumns_;
    const bool listRead = listSame && job->list && !job->list->failed();
    if (listRead) {
        setRows(std::move(job->sorted));
        // Another order chosen meanwhile.
        if (job->sortColumn != sortColumn_ || job->sortDescending != sortDescending_)
            listModel_->sortRows(sortColumn_, sortDescending_);
        writeCount(listModel_->contactCount());
        // The chosen contacts and the first row shown come back.
        QItemSelection selection;
        for (qint64 key : std::as_const(chosen)) {
            const int row = listModel_->rowOf(key);
            if (row >= 0) selection.select(listModel_->index(row, 0), listModel_->index(row, listModel_->columnCount() - 1));
        }
        QSignalBlocker block(listPicked);
        listPicked->select(selection, QItemSelectionModel::ClearAndSelect);
        if (const int row = listModel_->rowOf(currentKey); currentKey >= 0 && row >= 0)
            listPicked->setCurrentIndex(listModel_->index(row, 0), QItemSelectionModel::NoUpdate);
        if (const int row = listModel_->rowOf(listTop); listTop >= 0 && row >= 0)
            listView->scrollTo(listModel_->index(row, 0), QAbstractItemView::PositionAtTop);
    } else if (job->group < 0 ? listedGroup_ < 0 : listSame) {
        // A filter or a search: its rows are read again one by one, and the
        // rows that are gone leave it.
        QVector<qint64> gone;
        const ContactListReader reader(Db());
        for (int r = 0; r < listModel_->rowCount(); ++r) {
            const qint64 keyid = listModel_->rowAt(r).keyid;
            std::optional<ContactListRow> row = reader.readRow(keyid, listColumns_);
            if (row) listModel_->replaceRow(r, std::move(*row));
            else gone << keyid;
        }
        for (qint64 keyid : std::as_const(gone)) listModel_->removeKey(keyid);
    }
    Q_EMIT contactsReloaded();
    if (job->stale) reloadKeepingPlace();
}
