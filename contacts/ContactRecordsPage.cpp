/*
 * Lists a contact's records in a three-column model and lets the user add, edit, delete and sort
 * them. The first item of a row carries the whole ContactRecordRow, which the other methods read
 * back through recordAt; the visible texts and sort keys are derived from it in showRecord. With
 * atOnce_ set, a new record goes straight to the database. Otherwise it stays in the list
 * unstored, until the caller takes records() and returns the new ids through applyIds. Edits and
 * deletions of stored rows reach the database in both modes.
 */
#include "contacts/ContactRecordsPage.h"

#include "contacts/ContactActionList.h"
#include "contacts/ContactActionStore.h"
#include "contacts/ContactLinksPage.h"
#include "contacts/ContactRecordDialog.h"
#include "core/ChangeNotices.h"
#include "core/SaveFailureCause.h"
#include "core/DataModule.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/MsgBox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Holds the full record in column 0, so it travels with its row when the list is sorted. Columns 1
// and 2 have no copy.
constexpr int RecordRole = Qt::UserRole + 1;
constexpr int RecordSortRole = Qt::UserRole + 2;
} // namespace

ContactRecordsPage::ContactRecordsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("recordsPage"));
    model_ = new QStandardItemModel(0, 3, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("主题"), QStringLiteral("联系标签"), QStringLiteral("联系时间")});
    model_->setSortRole(RecordSortRole);
    menu_ = new QMenu(this);
    list_ = NewContactActionList(this, model_, QStringLiteral("VirtualStringTree1"), QAbstractItemView::ExtendedSelection, menu_);
    list_->header()->setStretchLastSection(false);
    connect(list_->header(), &QHeaderView::sectionClicked, this, &ContactRecordsPage::sortByColumn);
    connect(list_, &QTreeView::doubleClicked, this, [this] { openRecord(); });

    menu_->addAction(QStringLiteral("联系记录"), this, &ContactRecordsPage::addRecord);
    menu_->addAction(QStringLiteral("打开"), this, &ContactRecordsPage::openRecord);
    menu_->addAction(QStringLiteral("删除"), this, &ContactRecordsPage::deleteRecord);

    addButton_ = new QPushButton(QStringLiteral("联系记录"), this);
    addButton_->setObjectName(QStringLiteral("addRecordButton"));
    deleteButton_ = new QPushButton(QStringLiteral("删除"), this);
    deleteButton_->setObjectName(QStringLiteral("deleteRecordButton"));
    connect(addButton_, &QPushButton::clicked, this, &ContactRecordsPage::addRecord);
    connect(deleteButton_, &QPushButton::clicked, this, &ContactRecordsPage::deleteRecord);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton_);
    buttons->addWidget(deleteButton_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(list_, 1);
}

void ContactRecordsPage::clear() { model_->removeRows(0, model_->rowCount()); }

int ContactRecordsPage::count() const { return model_->rowCount(); }

// Set this before load, which filters by it. Hiding the buttons takes nothing away, as the context
// menu offers the same commands.
void ContactRecordsPage::setStoresAtOnce(bool on)
{
    atOnce_ = on;
    addButton_->setVisible(!on);
    deleteButton_->setVisible(!on);
}

void ContactRecordsPage::load(qint64 key)
{
    clear();
    // Forgets the last sort, so rows appear in the store's order and the next header click sorts
    // ascending whatever the column.
    sortColumn_ = -1;
    descending_ = false;
    list_->header()->setSortIndicator(-1, Qt::AscendingOrder);
    if (key <= 0) return;
    for (const ContactRecordRow& r : ContactActionStore(Db()).records(key)) {
        // Records without a title are left out in this mode only; in the other mode they stay, so
        // records() returns them too.
        if (atOnce_ && r.title.isEmpty()) continue;
        appendRecord(r);
    }
}

// The row's three items must already exist, which is why appendRecord adds the row first.
// Everything derived from the record is rewritten here, so an edit cannot leave an old text or
// sort key behind.
void ContactRecordsPage::showRecord(int row, const ContactRecordRow& r)
{
    const QString time = ContactActionStore::timeText(r.dateTime);
    const QStringList texts = {r.title, r.label, time};
    for (int c = 0; c < 3; ++c) {
        QStandardItem* item = model_->item(row, c);
        item->setText(texts[c]);
        item->setToolTip(texts[c]);
        // The time column sorts by the text it shows, the other two by the key ContactLinksPage
        // makes from theirs.
        item->setData(c == 2 ? time : ContactLinksPage::sortKey(texts[c]), RecordSortRole);
    }
    model_->item(row, 0)->setData(QVariant::fromValue(r), RecordRole);
}

void ContactRecordsPage::appendRecord(const ContactRecordRow& r)
{
    AppendContactActionRow(model_);
    showRecord(model_->rowCount() - 1, r);
}

ContactRecordRow ContactRecordsPage::recordAt(int row) const
{
    const QStandardItem* item = model_->item(row, 0);
    // A row that does not exist gives a default record with id -1, which counts as not stored.
    return item ? item->data(RecordRole).value<ContactRecordRow>() : ContactRecordRow();
}

QVector<ContactRecordRow> ContactRecordsPage::records() const
{
    QVector<ContactRecordRow> out;
    for (int r = 0; r < model_->rowCount(); ++r) out << recordAt(r);
    return out;
}

// Ids are matched by position, so the list must not be sorted or changed between records() and
// this call. With three rows and the ids 7 and 8, the first two rows take them and the third keeps
// its own.
void ContactRecordsPage::applyIds(const QVector<qint64>& ids)
{
    for (int r = 0; r < model_->rowCount() && r < ids.size(); ++r) {
        ContactRecordRow rcd = recordAt(r);
        rcd.id = ids[r];
        model_->item(r, 0)->setData(QVariant::fromValue(rcd), RecordRole);
    }
}

// Several rows can be selected, but opening and deleting act on the current one alone; -1 means
// there is none.
int ContactRecordsPage::focusedRow() const
{
    const QModelIndex i = list_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

namespace {
QString recordNotSavedText()
{
    return SaveFailedText(SaveSite::ContactRecord);
}
} // namespace

void ContactRecordsPage::addRecord()
{
    ContactRecordDialog dlg(window());
    dlg.setWindowModality(Qt::WindowModal);
    // Stored while the dialog is open: a failure keeps the text in it, and
    // every way out of the program settles it like any other window.
    dlg.onSave = [this, &dlg] {
        ContactRecordRow r;
        r.id = -1;
        r.linkid = 0;
        r.flag = UserActionRecord;
        r.progress = 100;
        r.title = dlg.description();
        r.label = dlg.label();
        r.dateTime = dlg.moment();
        r.dateText = ContactActionStore::timeText(r.dateTime);
        if (atOnce_) {
            const qint64 key = contactKey ? contactKey() : -1;
            if (key <= 0) return true;
            ContactActionStore store(Db());
            // Raising the contact's last-contact time and inserting the record share one
            // transaction, so they are stored together.
            Transaction t(Db());
            bool failed = false;
            const bool raised = store.raiseLastContact(key, r.dateTime, &failed);
            // The order matters: a failed raise skips the insert, and a failed insert skips the
            // commit. A false result from raiseLastContact is no error in itself; failed tells the
            // two apart.
            if (failed || !store.insert(key, r) || !t.commit()) {
                // Not stored: said, and not listed as if it were.
                MsgBox::warn(&dlg, recordNotSavedText());
                return false;
            }
            // Announced after the commit, so a listener that reads the contact again finds the
            // stored time.
            if (raised) ChangeNotices::announce(RecordKind::Contact, key, ChangeKind::Updated);
        }
        appendRecord(r);
        list_->setCurrentIndex(model_->index(model_->rowCount() - 1, 0));
        if (!atOnce_ && lastContactChanged) lastContactChanged(Clock::now(), false);
        Q_EMIT countChanged();
        return true;
    };
    dlg.exec();
}

void ContactRecordsPage::openRecord()
{
    const int row = focusedRow();
    if (row < 0) return;
    ContactRecordRow r = recordAt(row);
    ContactRecordDialog dlg(window());
    dlg.setWindowModality(Qt::WindowModal);
    dlg.seed(r.dateTime, r.label, r.title);
    // The lambda edits its own copy of the record, hence mutable. If saving fails, the list still
    // holds the old values. The row number was taken on opening, so rows must not move while the
    // dialog is up.
    dlg.onSave = [this, &dlg, row, r]() mutable {
        r.dateTime = dlg.moment();
        r.dateText = ContactActionStore::timeText(r.dateTime);
        r.title = dlg.description();
        r.label = dlg.label();
        ContactActionStore store(Db());
        const qint64 key = contactKey ? contactKey() : -1;
        {
            Transaction t(Db());
            bool raised = false;
            bool failed = false;
            if (key > 0) raised = store.raiseLastContact(key, r.dateTime, &failed);
            // A row with id -1 has nothing to update in the database and is changed in the list
            // only, yet the contact's last-contact time is still raised when there is a key.
            if (failed || (r.isStored() && !store.updateRecord(r)) || !t.commit()) {
                MsgBox::warn(&dlg, recordNotSavedText());
                return false;
            }
            if (raised) ChangeNotices::announce(RecordKind::Contact, key, ChangeKind::Updated);
        }
        if (lastContactChanged) lastContactChanged(r.dateTime, true);
        showRecord(row, r);
        return true;
    };
    dlg.exec();
}

void ContactRecordsPage::deleteRecord()
{
    const int row = focusedRow();
    if (row < 0) return;
    const ContactRecordRow r = recordAt(row);
    // An unstored row skips the database and just leaves the list. When removing a stored one
    // fails, the row stays, so the list keeps matching the table.
    if (r.isStored() && !ContactActionStore(Db()).remove(r)) {
        if (atOnce_) MsgBox::warn(window(), QStringLiteral("删除失败！"));
        return;
    }
    model_->removeRow(row);
    Q_EMIT countChanged();
}

void ContactRecordsPage::sortByColumn(int column)
{
    // Clicking column 1 twice and then column 2 gives ascending, descending, ascending.
    if (column == sortColumn_) descending_ = !descending_;
    else {
        sortColumn_ = column;
        descending_ = false;
    }
    list_->header()->setSortIndicator(column, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    model_->sort(column, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void ContactRecordsPage::fitColumns()
{
    QHeaderView* h = list_->header();
    h->resizeSection(1, 70);
    h->resizeSection(2, 140);
    // The title takes what the fixed columns and 5 spare pixels leave: 185 of a 400-pixel
    // viewport. Below 255 pixels it stays at 40, and the columns become wider than the view.
    h->resizeSection(0, std::max(40, list_->viewport()->width() - 70 - 140 - 5));
}

void ContactRecordsPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitColumns();
}
