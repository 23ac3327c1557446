#include "exchange/SyncPassDriver.h"

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"

namespace {

const QString kSyncModified = QStringLiteral("LastModificationTime");

QString syncTimeText(const QDateTime& t)
{
    return t.isValid() ? DbTime::toText(t) : QString();
}

// A text as compared: whatever its line breaks (an editor keeps LF where a
// file had CR LF).
QString syncPlainLines(QString t)
{
    return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

bool SyncField::isNone(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return true;
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString().trimmed().isEmpty();
    case QMetaType::QDateTime: return IsStoreNoDate(v.toDateTime());
    case QMetaType::QDate: return !v.toDate().isValid();
    case QMetaType::QVariantList: return v.toList().isEmpty();
    case QMetaType::QVariantMap: return v.toMap().isEmpty();
    default: return false;
    }
}

bool SyncField::agrees(const QVariant& a, const QVariant& b) const
{
    const bool noneA = isNone(a), noneB = isNone(b);
    if (noneA || noneB) return noneA == noneB;
    if (same) return same(a, b);
    if (a.typeId() == QMetaType::QVariantList && b.typeId() == QMetaType::QVariantList) {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size()) return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            const bool nx = isNone(x.at(i)), ny = isNone(y.at(i));
            if (nx != ny) return false;
            if (!nx && !SyncField{}.agrees(x.at(i), y.at(i))) return false;
        }
        return true;
    }
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return syncPlainLines(a.toString()) == syncPlainLines(b.toString());
    return a == b;
}

QVariant SyncItemView::property(const QString& name) const
{
    const auto it = set_.constFind(name);
    if (it != set_.constEnd()) return *it;
    return base_ ? base_->property(name) : QVariant();
}

bool SyncItemView::setProperty(const QString& name, const QVariant& value)
{
    set_.insert(name, value);
    return true;
}

SyncPassDriver::SyncPassDriver(Database& db, StoreFolder& folder, SyncKindMap& map, const SyncProgress& progress,
                               SyncResult& result)
    : db_(db), folder_(folder), map_(map), progress_(progress), r_(result), state_(db, map.stateKind())
{
    map_.keepGoing = [this] { return going(); };
}

QDateTime SyncPassDriver::itemTime(const StoreItem& item)
{
    const QDateTime t = item.moment(kSyncModified);
    if (!IsStoreNoDate(t)) return t;
    return item.storedTime();
}

bool SyncPassDriver::itemWins(const QDateTime& itemAt, const QDateTime& rowAt)
{
    if (!itemAt.isValid()) return false;
    if (!rowAt.isValid()) return true;
    // Rows keep whole seconds: an item edited in the row's second is as old.
    return itemAt.toSecsSinceEpoch() > rowAt.toSecsSinceEpoch();
}

QDateTime SyncPassDriver::editTime(const StoreItem& item, const SyncStateEntry* e) const
{
    const QDateTime own = itemTime(item);
    if (!e || !itemChanged(item, *e)) return own;
    const QDateTime stored = item.storedTime();
    if (!stored.isValid() || IsStoreNoDate(stored)) return own;
    return own.isValid() && own >= stored ? own : stored;
}

bool SyncPassDriver::loadState()
{
    const int n = folder_.count();
    slots_.resize(qMax(n, 0));
    return state_.load([this] { return going(); }) && going();
}

void SyncPassDriver::begin(int steps, const QString& caption, const QString& label)
{
    if (!caption.isEmpty() && progress_.caption) progress_.caption(caption);
    if (!label.isEmpty() && progress_.label) progress_.label(label);
    if (progress_.start) progress_.start(steps);
}

void SyncPassDriver::step()
{
    ++r_.done;
    if (progress_.step) progress_.step();
}

// Whether the user asked to stop the pass.
bool SyncPassDriver::stopNow()
{
    if (!r_.cancelled && progress_.stopped && progress_.stopped()) r_.cancelled = true;
    return r_.cancelled;
}

// Every row that may get a new item has its UID given out and kept before
// any file is written: an item a stopped pass wrote without recording it
// is found as that row's by the next. False when the user stopped it (the
// part under way is not kept).
bool SyncPassDriver::reserveUids(const QVector<int>& rows)
{
    // In parts of a few thousand, each committed on its own (no long
    // commit at 100 000 rows).
    int pending = 0;
    auto store = [this, &pending] {
        pending = 0;
        if (!state_.storeReserved([this] { return going(); }) && !r_.cancelled) r_.failed = true;
        return going();
    };
    for (const int row : rows) {
        const qint64 id = map_.rowId(row);
        if (state_.byRow(id)) continue;
        (void)state_.uidFor(id);
        if (++pending == 4096 && !store()) return false;
    }
    return pending == 0 ? going() : store();
}

// Commits what the pass did so far (its files on the disk first) every
// half second of work, and at its end (last); a new transaction goes on.
// False when a commit failed.
bool SyncPassDriver::commitChunk(std::unique_ptr<Transaction>& t, bool flushFiles, bool last)
{
    if (!last && sinceCommit_.isValid() && sinceCommit_.elapsed() < 500) return true;
    // The files this part wrote reach the disk before the state that names
    // them is committed; once 取消 was asked that flush is not waited for.
    if (flushFiles && !folder_.flush([this] { tick(); }, [this] { return stopNow(); })) r_.failed = true;
    const bool ok = t && t->isActive() && t->commit();
    if (ok) committed_ += notices_;
    else r_.failed = true;
    notices_.clear();
    t.reset();
    sinceCommit_.start();
    if (!ok || last) return ok;
    tick();
    t = std::make_unique<Transaction>(db_);
    if (t->isActive()) return true;
    r_.failed = true;
    return false;
}

void SyncPassDriver::tick()
{
    if (progress_.tick) progress_.tick();
}

// Work goes on (the windows get their turn); false once the user stopped
// the routine.
bool SyncPassDriver::going()
{
    tick();
    return !stopNow();
}

void SyncPassDriver::skip(const QString& name, const QString& why)
{
    if (skippedNames_.contains(name)) return;
    skippedNames_.insert(name);
    r_.skippedFiles.append({name, why});
    r_.skipped = int(r_.skippedFiles.size());
}

// Reads what the routine needs of item i once: its UID (from the sync state
// when its stamp says it is unchanged, else from the item itself).
void SyncPassDriver::indexItem(int i)
{
    if (i < 1) return;
    if (i > slots_.size()) slots_.resize(i);
    Slot& s = slots_[i - 1];
    if (s.indexed) return;
    s.indexed = true;
    s.item = folder_.item(i);
    if (!s.item) {
        s.missing = true;
        return;
    }
    s.name = s.item->name();
    const QString stamp = s.item->stamp();
    if (!stamp.isEmpty()) {
        const SyncStateEntry* e = state_.byFile(s.name);
        if (e && e->stamp == stamp && !byUid_.contains(e->uid)) {
            s.known = true;
            s.uid = e->uid;
            byUid_.insert(s.uid, i);
            return;
        }
    }
    const QString why = s.item->problem();
    if (!why.isEmpty()) {
        s.problem = true;
        skip(s.name, why);
        return;
    }
    if (!s.item->isKind(map_.itemKind())) {
        s.foreign = true;
        return;
    }
    s.uid = s.item->uid();
    if (const auto other = byUid_.constFind(s.uid); other != byUid_.constEnd()) {
        s.problem = true;
        skip(s.name, QStringLiteral("与 ") + slots_[*other - 1].name + QStringLiteral(" 的 UID 相同"));
        return;
    }
    byUid_.insert(s.uid, i);
    const SyncStateEntry* e = state_.byUid(s.uid);
    if (!e) {
        if (const SyncStateEntry* r = state_.reservedFor(s.uid)) {
            s.reservedRow = r->row;
            return;
        }
    }
    if ((!e || !e->synced()) && map_.takesNew(*s.item)) {
        s.fresh = true;
        freshByKey_[map_.itemKey(*s.item)].append(i);
    }
}

bool SyncPassDriver::indexAll()
{
    for (int i = 1, n = int(slots_.size()); i <= n; ++i) {
        indexItem(i);
        if (i % 64 == 0 && !going()) return false;
    }
    return true;
}

// The kind's rows, read once per routine (what the routine writes from the
// store is known without reading them again), and indexed; false when the
// user stopped it meanwhile.
bool SyncPassDriver::readRows()
{
    if (rowsRead_) return true;
    if (!map_.loadRows(db_)) {
        r_.failed = true;
        rowsFailed_ = true;
    }
    if (stopNow() || !indexRows()) return false;
    rowsRead_ = true;
    return true;
}

// The rows by id, and the rows never synced by their keys; false when the
// user stopped it.
bool SyncPassDriver::indexRows()
{
    rowById_.clear();
    rowsByKey_.clear();
    for (int row = 0, n = map_.rowCount(); row < n; ++row) {
        if ((row & 255) == 255 && !going()) return false;
        const qint64 id = map_.rowId(row);
        rowById_.insert(id, row);
        const SyncStateEntry* e = state_.byRow(id);
        if (e && e->synced()) continue;
        for (const QString& key : map_.rowKeys(row)) rowsByKey_[key].append(row);
    }
    return true;
}

// The first row never synced nor matched of that key; -1 when none.
int SyncPassDriver::takeRow(const QString& key)
{
    auto it = rowsByKey_.find(key);
    while (it != rowsByKey_.end() && !it->isEmpty()) {
        const int row = it->takeFirst();
        const SyncStateEntry* e = state_.byRow(map_.rowId(row));
        if (!e || !e->synced()) return row;
    }
    return -1;
}

// The first item never seen nor matched of the first of keys that has one
// (a row matches items by each of its keys, as an item matches rows); 0
// when none.
int SyncPassDriver::takeFresh(const QStringList& keys)
{
    for (const QString& key : keys) {
        auto it = freshByKey_.find(key);
        while (it != freshByKey_.end() && !it->isEmpty()) {
            const int i = it->takeFirst();
            if (!slots_[i - 1].linked) return i;
        }
    }
    return 0;
}

// Whether the item changed since the last pass: its file stamp moved (a
// store without stamps: its time).
bool SyncPassDriver::itemChanged(const StoreItem& item, const SyncStateEntry& e) const
{
    const QString stamp = item.stamp();
    if (!stamp.isEmpty()) return stamp != e.stamp;
    return syncTimeText(itemTime(item)) != e.itemTime;
}

// Keeps what this pass saw of the row and its item. An item whose values
// still have to come in is recorded without its stamp and time.
bool SyncPassDriver::record(qint64 row, const StoreItem& item, const QString& rowTime, bool itemPending,
                            const QString& held)
{
    SyncStateEntry e;
    e.rowHeld = held;
    e.row = row;
    e.uid = item.uid();
    e.file = item.name();
    if (!itemPending) {
        e.itemTime = syncTimeText(itemTime(item));
        e.stamp = item.stamp();
    }
    e.rowTime = rowTime;
    if (state_.put(e)) return true;
    r_.failed = true;
    return false;
}

// The item of slot into row (-1: a new row).
void SyncPassDriver::takeIn(int slot, int row, bool update)
{
    const StoreItem& item = *slots_[slot - 1].item;
    QDateTime time = editTime(item, state_.byUid(slots_[slot - 1].uid));
    if (!time.isValid()) time = Clock::now();
    time = time.addMSecs(-time.time().msec());
    const qint64 id = map_.takeIn(db_, item, update ? row : -1, time);
    if (id <= 0) {
        r_.failed = true;
        r_.name(item.name(), QStringLiteral("未能写入墨舟"));
        return;
    }
    // What the item's reading left out is named once it came in.
    for (const QString& note : item.notes()) r_.name(item.name(), note);
    slots_[slot - 1].linked = true;
    if (!update) newRows_.insert(id);
    else updatedRows_.insert(id);
    ++r_.written;
    notices_.append({id, update ? ChangeKind::Updated : ChangeKind::Inserted});
    record(id, item, syncTimeText(time), false, map_.heldTaken());
}

// A row and an item never synced that match by the kind's key are one
// record, merged field by field: a value one side lacks is taken from the
// other, never erased; where both hold different values the newer side's
// is kept (the row's where both times are equal; an item without a time
// counts as older) and the record and field are named. The row is written
// when intoRow, the item when intoItem; a side left behind is recorded so,
// and the next pass the other way brings it the merged values. The pair is
// recorded in step only when both sides hold the same values. False when a
// side could not be written.
bool SyncPassDriver::merge(int slot, int row, bool intoRow, bool intoItem)
{
    StoreItem& item = *slots_[slot - 1].item;
    slots_[slot - 1].linked = true;
    const QDateTime rowAt = DbTime::fromDb(map_.rowTime(row));
    const QDateTime itemAt = itemTime(item);
    const bool itemNewer = itemWins(itemAt, rowAt);
    const QVector<SyncField>& fields = map_.fields();
    QVector<QVariant> rowValues(fields.size());
    QVector<int> rowTakes, itemTakes;
    for (int f = 0; f < int(fields.size()); ++f) {
        const SyncField& field = fields[f];
        rowValues[f] = field.fromRow(row);
        const QVariant itemValue = field.fromItem(item);
        if (field.agrees(rowValues[f], itemValue)) continue;
        if (SyncField::isNone(rowValues[f])) {
            rowTakes << f;
        } else if (SyncField::isNone(itemValue)) {
            itemTakes << f;
        } else {
            (itemNewer ? rowTakes : itemTakes) << f;
            r_.differences << map_.rowTitle(row) + QStringLiteral("：") + field.caption +
                                  QStringLiteral("两边不同，已取较新的一方");
        }
    }
    const bool itemBehind = !itemTakes.isEmpty() && !intoItem;
    const bool rowBehind = !rowTakes.isEmpty() && !intoRow;
    if (!itemTakes.isEmpty() && intoItem) {
        const QString stampBefore = item.stamp();
        bool ok = true;
        for (const int f : std::as_const(itemTakes)) ok = ok && fields[f].toItem(item, rowValues[f]);
        if (!ok || !item.save()) {
            r_.failed = true;
            return false;
        }
        if (stampBefore.isEmpty() || item.stamp() != stampBefore) ++r_.sent;
    }
    qint64 id = map_.rowId(row);
    QString rowTime = map_.rowTime(row);
    if (!rowTakes.isEmpty() && intoRow) {
        // The row takes the item's values with its own kept over them.
        SyncItemView merged(&item);
        for (const int f : std::as_const(itemTakes)) (void)fields[f].toItem(merged, rowValues[f]);
        QDateTime time = itemAt.isValid() && (!rowAt.isValid() || itemAt > rowAt) ? itemAt : rowAt;
        if (!time.isValid()) time = Clock::now();
        time = time.addMSecs(-time.time().msec());
        id = map_.takeIn(db_, merged, row, time);
        if (id <= 0) {
            r_.failed = true;
            return false;
        }
        updatedRows_.insert(id);
        ++r_.written;
        notices_.append({id, ChangeKind::Updated});
        rowTime = syncTimeText(time);
    }
    // A row behind takes the item whole in the next pass from the store (the
    // item holds every value); an item behind takes the row whole in the
    // next pass to the store.
    // The times the row holds are recorded only when both sides agree on
    // every value: a side behind takes the times whole in its next pass.
    const bool rowWritten = !rowTakes.isEmpty() && intoRow;
    const QString held = itemBehind || rowBehind ? QString() : rowWritten ? map_.heldTaken() : map_.rowHeld(row);
    return record(id, item, itemBehind ? QString() : rowTime, rowBehind, held);
}

void SyncPassDriver::fromStore(bool bothWays)
{
    const int n = folder_.count();
    begin(n, map_.captionFromStore(), {});
    auto t = std::make_unique<Transaction>(db_);
    if (!t->isActive()) {
        r_.failed = true;
        return;
    }
    sinceCommit_.start();
    // Stopped before anything was written: nothing to commit.
    if (!readRows()) return;
    for (int i = 1; i <= n; ++i) {
        if (stopNow() || !commitChunk(t, false, false)) break;
        indexItem(i);
        const Slot& s = slots_[i - 1];
        // A missing item, or one of another kind, ends the pass.
        if (s.missing || s.foreign) break;
        if (s.problem || s.known) {
            step();
            continue;
        }
        const StoreItem& item = *s.item;
        const SyncStateEntry* e = state_.byUid(s.uid);
        if (e) {
            const int row = rowById_.value(e->row, -1);
            // A row deleted in the account is not brought back (finish()
            // counts it).
            if (row >= 0) {
                if (!itemChanged(item, *e)) {
                    // Written again unchanged (or renamed): only its stamp moved.
                    if (item.stamp() != e->stamp || item.name() != e->file)
                        record(e->row, item, e->rowTime, false, e->rowHeld);
                } else {
                    const bool rowChanged = map_.rowTime(row) != e->rowTime;
                    const QDateTime rowAt = DbTime::fromDb(map_.rowTime(row));
                    const QDateTime itemAt = editTime(item, e);
                    // Changed on both sides: the newer wins (the row's goes
                    // out in the pass to the store, so does a row of the
                    // item's second).
                    if (!rowChanged || !rowAt.isValid() || itemWins(itemAt, rowAt)) takeIn(i, row, true);
                }
            }
            step();
            continue;
        }
        // An item under the UID the account gave a row (a pass stopped
        // before it recorded the file, or the iCalendar export) is that
        // row's: the row's values go out (a file that holds them already is
        // left as it is).
        if (s.reservedRow > 0) {
            if (rowById_.contains(s.reservedRow)) {
                slots_[i - 1].linked = true;
                record(s.reservedRow, item, QString());
            }
            step();
            continue;
        }
        if (!s.fresh) {
            step();
            continue;
        }
        const int row = takeRow(map_.itemKey(item));
        if (row < 0) takeIn(i, -1, false);
        else merge(i, row, true, bothWays);
        step();
    }
    commitChunk(t, false, true);
    announceAfter();
}

// Sets the item from the row and writes it; records both.
bool SyncPassDriver::send(int row, int slot, bool isNew)
{
    StoreItem& item = *slots_[slot - 1].item;
    const QString stampBefore = item.stamp();
    // What the row held at the last pass, while its item is as it was then
    // (an item changed since, or one of the row's key sent to for the first
    // time, takes every value of the row).
    const SyncStateEntry* e = isNew ? nullptr : state_.byRow(map_.rowId(row));
    const bool itemAsBefore
        = e && e->synced() && e->uid == slots_[slot - 1].uid && (slots_[slot - 1].known || !itemChanged(item, *e));
    map_.heldBefore = itemAsBefore ? e->rowHeld : QString();
    if (!map_.sendOut(row, item, isNew) || !item.save()) {
        r_.failed = true;
        const QString why = item.saveError();
        r_.name(item.name(), why.isEmpty() ? QStringLiteral("未能写入") : QStringLiteral("未能写入：") + why);
        return false;
    }
    slots_[slot - 1].linked = true;
    // A store without stamps writes on every save.
    if (isNew || stampBefore.isEmpty() || item.stamp() != stampBefore) ++r_.sent;
    return record(map_.rowId(row), item, map_.rowTime(row), false, map_.rowHeld(row));
}

void SyncPassDriver::toStore(bool bothWays)
{
    if (!readRows()) return;
    // The rows that take part: those synced before, and the new ones the
    // kind sends. A row the pass from the store just wrote agrees with its
    // item already.
    QVector<int> rows;
    for (int row = 0, n = map_.rowCount(); row < n; ++row) {
        if ((row & 4095) == 4095 && !going()) return;
        const qint64 id = map_.rowId(row);
        if (updatedRows_.contains(id)) continue;
        const SyncStateEntry* e = state_.byRow(id);
        if ((e && e->synced()) || map_.sendsNew(row)) rows.append(row);
    }
    begin(int(rows.size()), {}, map_.labelToStore());
    if (!reserveUids(rows)) return;
    auto t = std::make_unique<Transaction>(db_);
    sinceCommit_.start();
    // Stopped before anything was written: nothing to commit.
    if (!indexAll()) return;
    for (const int row : std::as_const(rows)) {
        if (stopNow() || !commitChunk(t, true, false)) break;
        if (!map_.rowSendable(row)) {
            step();
            continue;
        }
        const qint64 id = map_.rowId(row);
        const SyncStateEntry* e = state_.byRow(id);
        bool ok = true;
        if (e && e->synced()) {
            const int slot = byUid_.value(e->uid, 0);
            // An item deleted in the store is not brought back (finish()
            // counts it); one that cannot be read is left alone.
            if (slot > 0 && map_.rowTime(row) != e->rowTime) {
                const Slot& s = slots_[slot - 1];
                const QDateTime rowAt = DbTime::fromDb(map_.rowTime(row));
                const QDateTime itemAt = s.known ? QDateTime() : editTime(*s.item, e);
                // The same rule as the pass from the store: a row of the
                // item's second goes out.
                const bool itemNewer = !s.known && itemChanged(*s.item, *e) && itemWins(itemAt, rowAt);
                if (!itemNewer && !s.problem && !s.foreign) ok = send(row, slot, false);
            }
        } else {
            // The item under the row's own UID, else one never seen of its key.
            int slot = e ? byUid_.value(e->uid, 0) : 0;
            if (slot > 0 && (slots_[slot - 1].linked || slots_[slot - 1].problem || slots_[slot - 1].foreign ||
                             slots_[slot - 1].reservedRow != id))
                slot = 0;
            if (slot > 0) {
                ok = send(row, slot, false);
            } else if ((slot = takeFresh(map_.rowKeys(row))) > 0) {
                ok = merge(slot, row, bothWays, true);
            } else {
                StoreItemPtr item = folder_.add(e ? e->uid : QString());
                if (!item) {
                    r_.failed = true;
                    ok = false;
                } else {
                    Slot s;
                    s.indexed = true;
                    s.item = item;
                    s.uid = item->uid();
                    slots_.append(s);
                    ok = send(row, int(slots_.size()), true);
                    if (ok) {
                        slots_.last().name = item->name();
                        byUid_.insert(s.uid, int(slots_.size()));
                    }
                }
            }
        }
        step();
        // A calendar item that cannot be written ends the pass.
        if (!ok && map_.failureEndsSend()) break;
    }
    commitChunk(t, true, true);
    announceAfter();
}

// The rows the pass wrote and committed, announced as one batch at its end
// (the windows get their turn first).
void SyncPassDriver::announceAfter()
{
    if (committed_.isEmpty()) return;
    tick();
    ChangeNotices::announceBatch(map_.noticeKind(), committed_);
    committed_.clear();
}

void SyncPassDriver::finish()
{
    // Rows that could not be read tell nothing of what was deleted.
    if (!readRows() || rowsFailed_) return;
    QVector<qint64> gone;
    int seen = 0;
    for (const SyncStateEntry& e : state_.entries()) {
        if ((++seen & 4095) == 0 && !going()) return;
        if (e.uid.isEmpty()) continue;
        // An entry whose item another row took over (an appointment that
        // became a series, or the reverse) has had its day.
        if (const SyncStateEntry* now = state_.byUid(e.uid); e.synced() && now && now->row != e.row) {
            gone << e.row;
            continue;
        }
        const bool rowThere = rowById_.contains(e.row) || newRows_.contains(e.row);
        if (!e.synced()) {
            if (!rowThere) gone << e.row;
            continue;
        }
        const bool itemThere = folder_.holds(e.file) || byUid_.contains(e.uid);
        if (rowThere && itemThere) continue;
        if (!rowThere && !itemThere) gone << e.row;
        else ++r_.leftDeleted;
    }
    if (gone.isEmpty()) return;
    Transaction t(db_);
    for (const qint64 row : std::as_const(gone)) state_.forget(row);
    t.commit();
}
