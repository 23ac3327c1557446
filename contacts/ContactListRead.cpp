/*
 * Runs a contact read as a chain of stages: each call of step does one piece of the current stage
 * and returns true once all rows are placed or a statement failed. A letter's read goes through
 * CatchUp, Read, Order and Place, with Marked before Read when the catch-up fails; a read of all
 * contacts begins at Read. Rows gather in read_ with their sort keys at the same positions in
 * keys_, order_ takes the positions in sorted order, and sorted_ receives the rows. Callers should
 * ask failed() before they use takeRows().
 */
#include "contacts/ContactListRead.h"

#include "contacts/ContactInitials.h"
#include "contacts/ContactListModel.h"
#include "contacts/ContactListReader.h"
#include "platform/Gbk.h"

#include <QSet>
#include <algorithm>
#include <limits>
#include <numeric>

ContactListRead::ContactListRead(Database& db, const QStringList& columns) : db_(db), columns_(columns) {}

// Defined here because the header only declares ContactListFill, and the unique_ptr needs the
// whole type to delete it.
ContactListRead::~ContactListRead() = default;

std::unique_ptr<ContactListRead> ContactListRead::letter(Database& db, const QString& letter, const QStringList& columns)
{
    std::unique_ptr<ContactListRead> read(new ContactListRead(db, columns));
    read->byLetter_ = true;
    read->letter_ = letter.toUpper();
    read->stage_ = Stage::CatchUp;
    return read;
}

// The statement is opened at once, so failed() can already be true on return; the first step then
// ends the read.
std::unique_ptr<ContactListRead> ContactListRead::all(Database& db, const QStringList& columns, int sortColumn,
                                                      bool descending)
{
    std::unique_ptr<ContactListRead> read(new ContactListRead(db, columns));
    read->sortColumn_ = sortColumn;
    read->descending_ = descending;
    read->startFill();
    return read;
}

bool ContactListRead::startFill()
{
    if (byLetter_) {
        fill_ = std::make_unique<ContactListFill>(db_, ContactInitials::letterSql(), QVariantList{letter_}, columns_,
                                                  ContactCellRuleSet::Simple);
        // Has to come before the first step, because the fill keeps keys only for rows it reads
        // after this call.
        fill_->keepStoredKeys(QStringLiteral("uname"));
    } else {
        fill_ = std::make_unique<ContactListFill>(db_, ContactListReader::allContactsUnorderedSql(), QVariantList{},
                                                  columns_, ContactCellRuleSet::Fill);
    }
    stage_ = Stage::Read;
    failed_ = fill_->failed();
    return !failed_;
}

bool ContactListRead::ordersNext() const { return stage_ == Stage::Order; }

// The loop is needed even with the largest count, since step returns false between stages.
bool ContactListRead::readAll()
{
    while (!step(std::numeric_limits<int>::max())) {
    }
    return !failed_;
}

bool ContactListRead::step(int rows)
{
    if (failed_) return true;
    switch (stage_) {
    // The catch-up gets twice the count, so 200 becomes 400. From half the int maximum on, the
    // count is passed as it is, because doubling it could overflow.
    case Stage::CatchUp:
        // A transaction for many marked contacts at a time: each is a few
        // statements by key, and a commit costs more than many of them.
        switch (ContactInitials::catchUp(db_, rows >= std::numeric_limits<int>::max() / 2 ? rows : rows * 2)) {
        case ContactInitials::CatchUp::More: return false;
        case ContactInitials::CatchUp::Done: startFill(); return failed_;
        case ContactInitials::CatchUp::Failed:
            // The letters of the marked contacts are worked out here, and
            // what the index holds of them is passed over.
            fill_ = std::make_unique<ContactListFill>(db_, ContactInitials::markedSql(), QVariantList{}, columns_,
                                                      ContactCellRuleSet::Simple);
            fill_->keepStoredKeys(QStringLiteral("uname"));
            stage_ = Stage::Marked;
            failed_ = fill_->failed();
            return failed_;
        }
        return false;
    case Stage::Marked: {
        if (!fill_->step(rows)) return false;
        if ((failed_ = fill_->failed())) return true;
        const QVector<QByteArray> keys = fill_->storedKeys();
        QVector<ContactListRow> rowsRead = fill_->takeRows();
        for (qsizetype i = 0; i < rowsRead.size(); ++i) {
            // Noted before the letter is compared, so a marked contact that does not match is
            // remembered as well. If a contact moved from A to B and the index still lists it
            // under A, the Read stage drops that row by this key.
            markedKeys_.insert(rowsRead[i].keyid);
            if (!ContactInitials::lettersOf(rowsRead[i].record.name).contains(letter_)) continue;
            marked_.append(std::move(rowsRead[i]));
            markedSortKeys_.append(keys.value(i));
        }
        startFill();
        return failed_;
    }
    case Stage::Read: {
        const bool all = fill_->step(rows);
        if ((failed_ = fill_->failed())) return true;
        if (!byLetter_) {
            const QVector<ContactListRow>& got = fill_->rows();
            // The size of keys_ marks how far the keys have come: with 200 keys and 400 rows read,
            // this call makes keys 200 to 399. The cost is spread over the slices this way.
            for (qsizetype i = keys_.size(); i < got.size(); ++i) keys_ << ContactListModel::sortKey(got[i], sortColumn_);
        }
        if (!all) return false;
        if (byLetter_) {
            const QVector<QByteArray> keys = fill_->storedKeys();
            QVector<ContactListRow> got = fill_->takeRows();
            for (qsizetype i = 0; i < got.size(); ++i) {
                if (markedKeys_.contains(got[i].keyid)) continue;
                read_.append(std::move(got[i]));
                keys_.append(keys.value(i));
            }
            // The marked rows can go to the end, since the Order stage sorts them in with the
            // others.
            for (qsizetype i = 0; i < marked_.size(); ++i) {
                read_.append(std::move(marked_[i]));
                keys_.append(markedSortKeys_.value(i));
            }
        } else {
            read_ = fill_->takeRows();
        }
        fill_.reset();
        stage_ = Stage::Order;
        // Returning here leaves the sort to a call of its own, and ordersNext() is true in
        // between.
        return false;
    }
    case Stage::Order:
        if (byLetter_) {
            // By the stored name as the collation orders it; equal names in
            // the order of their keys.
            order_.resize(read_.size());
            std::iota(order_.begin(), order_.end(), 0);
            std::sort(order_.begin(), order_.end(), [this](int a, int b) {
                const int c = Gbk::compareBytes(keys_[a], keys_[b]);
                return c != 0 ? c < 0 : read_[a].keyid < read_[b].keyid;
            });
        } else {
            order_ = ContactListModel::sortOrder(read_, keys_, descending_);
        }
        keys_.clear();
        sorted_.reserve(read_.size());
        stage_ = Stage::Place;
        return false;
    case Stage::Place: {
        // The number of rows placed is also the next place to fill: with order_ 2, 0, 1 the first
        // row moved is read_[2]. The sum is made in qsizetype so a 64-bit build cannot overflow
        // when rows is the int maximum. An empty list finishes at once.
        const qsizetype end = std::min(sorted_.size() + qsizetype(rows), order_.size());
        while (sorted_.size() < end) sorted_.append(std::move(read_[order_[sorted_.size()]]));
        if (sorted_.size() < order_.size()) return false;
        read_.clear();
        stage_ = Stage::Done;
        return true;
    }
    case Stage::Done: return true;
    }
    return true;
}
