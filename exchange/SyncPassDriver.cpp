#include "exchange/SyncPassDriver.h"

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QTimeZone>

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

// What marks a moment in the held values: of the row (its wall-clock
// time) and of the item (its instant in UTC).
const QString kHeldRowMoment = QStringLiteral("\x1eL");
const QString kHeldItemMoment = QStringLiteral("\x1eU");
const QString kHeldMomentForm = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
// Where the held values keep what tells the row from an earlier one of its
// number (SyncKindMap::rowBorn).
const QString kHeldBorn = QStringLiteral("\x1f") + QStringLiteral("born");

// A value with its moments as texts of one side's terms (rowSide: the
// wall-clock time the account stores, else the instant).
QVariant syncHeldTerms(const QVariant& v, bool rowSide)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        if (!t.isValid()) return QVariant();
        return rowSide ? kHeldRowMoment + t.toLocalTime().toString(kHeldMomentForm)
                       : kHeldItemMoment + t.toUTC().toString(kHeldMomentForm);
    }
    case QMetaType::QVariantList: {
        QVariantList out;
        for (const QVariant& x : v.toList()) out << syncHeldTerms(x, rowSide);
        return out;
    }
    case QMetaType::QVariantMap: {
        QVariantMap out;
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it) out.insert(it.key(), syncHeldTerms(it.value(), rowSide));
        return out;
    }
    default: return v;
    }
}

// The value back, its moments in local time.
QVariant syncHeldValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString t = v.toString();
        const bool row = t.startsWith(kHeldRowMoment), item = t.startsWith(kHeldItemMoment);
        if (!row && !item) return v;
        const QDateTime read = QDateTime::fromString(t.mid(2), kHeldMomentForm);
        if (row) return read;
        return QDateTime(read.date(), read.time(), QTimeZone::utc()).toLocalTime();
    }
    case QMetaType::QVariantList: {
        QVariantList out;
        for (const QVariant& x : v.toList()) out << syncHeldValue(x);
        return out;
    }
    case QMetaType::QVariantMap: {
        QVariantMap out;
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it) out.insert(it.key(), syncHeldValue(it.value()));
        return out;
    }
    default: return v;
    }
}

} // namespace

QString SyncPassDriver::heldText(const QVariantMap& row, const QVariantMap& item)
{
    QVariantMap r, i;
    for (auto it = row.begin(); it != row.end(); ++it) r.insert(it.key(), syncHeldTerms(it.value(), true));
    for (auto it = item.begin(); it != item.end(); ++it) i.insert(it.key(), syncHeldTerms(it.value(), false));
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << quint8(1) << r << i;
    return QString::fromLatin1(bytes.toBase64());
}

bool SyncPassDriver::readHeld(const QString& text, QVariantMap& row, QVariantMap& item)
{
    if (text.isEmpty()) return false;
    QDataStream in(QByteArray::fromBase64(text.toLatin1()));
    in.setVersion(QDataStream::Qt_6_4);
    quint8 version = 0;
    QVariantMap r, i;
    in >> version >> r >> i;
    if (in.status() != QDataStream::Ok || version != 1) return false;
    row.clear();
    item.clear();
    for (auto it = r.begin(); it != r.end(); ++it) row.insert(it.key(), syncHeldValue(it.value()));
    for (auto it = i.begin(); it != i.end(); ++it) item.insert(it.key(), syncHeldValue(it.value()));
    return true;
}

QString SyncPassDriver::valueText(const QVariant& v)
{
    if (SyncField::isNone(v)) return QStringLiteral("空");
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        return t.time() == QTime(0, 0) ? t.toString(QStringLiteral("yyyy-MM-dd"))
                                       : t.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("全天") : QString();
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant& x : v.toList())
            if (!SyncField::isNone(x) && x.typeId() != QMetaType::QVariantMap) parts << valueText(x);
        return parts.join(QLatin1Char(' ')).trimmed();
    }
    case QMetaType::QVariantMap: {
        const QVariantMap m = v.toMap();
        if (m.contains(QStringLiteral("lead")))
            return QStringLiteral("提前 %1 分钟").arg(m.value(QStringLiteral("lead")).toInt());
        return valueText(m.value(QStringLiteral("at")));
    }
    default: break;
    }
    QString t = v.toString().simplified();
    if (t.size() > 40) t = t.left(40) + QStringLiteral("…");
    return t;
}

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
    : db_(db), folder_(folder), map_(map), progress_(progress), r_(result),
      state_(db, map.stateKind(), folder.identity())
{
    map_.keepGoing = [this] { return going(); };
    fields_ << map_.keyField() << map_.fields();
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
    // The item's own REV or LAST-MODIFIED: a file written again unchanged
    // (a download renamed into place) is no later edit. Its file's time
    // stands only where it has none.
    (void)e;
    return itemTime(item);
}

bool SyncPassDriver::loadState()
{
    const int n = folder_.count();
    slots_.resize(qMax(n, 0));
    return state_.load([this] { return going(); }) && going() && settleFolder();
}

// The folder's memory before the passes: the pairs an earlier version kept
// (before folders were told apart) are this folder's when it holds one of
// their files or is empty; a folder whose pairs all lost their files (now
// empty) was emptied: its records go out again as new, nothing is read as
// deleted. False when the state cannot be written or read again.
bool SyncPassDriver::settleFolder()
{
    const int n = int(slots_.size());
    auto reload = [this] { return state_.load([this] { return going(); }) && going(); };
    if (!state_.holdsPairs() && !state_.unclaimedFiles().isEmpty()) {
        bool claim = n == 0;
        int seen = 0;
        for (const QString& file : state_.unclaimedFiles()) {
            if ((++seen & 1023) == 0 && !going()) return false;
            if ((claim = folder_.holds(file))) break;
        }
        if (claim && (!state_.claimUnclaimed() || !reload())) return false;
    }
    if (n > 0 || !state_.holdsPairs()) return true;
    // The records the account still holds of those pairs are what the
    // result says were kept.
    if (!readRows()) return false;
    int pairs = 0;
    for (const SyncStateEntry& e : state_.entries())
        if (e.synced() && rowById_.contains(e.row)) ++pairs;
    if (!state_.releasePairs()) {
        r_.failed = true;
        return false;
    }
    r_.emptied = pairs;
    return reload() && indexRows();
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
        // A UID another folder pairs with a row is that row's here too,
        // met for the first time (the item may have changed since);
        // else one the account only gave out is the row's as written.
        s.elsewhereRow = state_.rowElsewhere(s.uid);
        if (const SyncStateEntry* r = s.elsewhereRow ? nullptr : state_.reservedFor(s.uid)) {
            s.reservedRow = r->row;
            return;
        }
    }
    if ((!e || !e->synced()) && map_.takesNew(*s.item)) {
        s.fresh = true;
        QStringList keys = map_.itemKeys(*s.item);
        keys.removeDuplicates();
        for (const QString& key : std::as_const(keys)) freshByKey_[key].append(i);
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
        QStringList keys = map_.rowKeys(row);
        keys.removeDuplicates();
        for (const QString& key : std::as_const(keys)) rowsByKey_[key].append(row);
    }
    return true;
}

// The number of fields beside the key whose values both sides hold alike,
// and in *conflicts of those both hold otherwise.
int SyncPassDriver::agreeing(int slot, int row, int* conflicts) const
{
    const StoreItem& item = *slots_[slot - 1].item;
    int same = 0, other = 0;
    for (int f = 1; f < int(fields_.size()); ++f) {
        const QVariant r = fields_[f].fromRow(row), i = fields_[f].fromItem(item);
        if (SyncField::isNone(r) || SyncField::isNone(i)) continue;
        if (fields_[f].agrees(r, i)) ++same;
        else ++other;
    }
    if (conflicts) *conflicts = other;
    return same;
}

void SyncPassDriver::pairFirst(int slot, int row)
{
    firstRowOf_.insert(slot, row);
    firstSlotOf_.insert(row, slot);
}

// Pairs the never-seen items with the never-synced rows, once per routine:
// an item under a UID another folder pairs with a row is that row's; else
// an item and a row that share a key are candidates. One candidate on
// each side is a pair; among several, the pair is the one whose values
// agree most (a phone, an e-mail, a due date), each the other's best
// without a tie; a last one of each left holding no value against the
// other pairs too. Candidates left stay records of their own and are
// named. False when the user stopped it.
bool SyncPassDriver::matchFirst()
{
    if (matched_) return true;
    auto unsynced = [this](int row) {
        const SyncStateEntry* e = state_.byRow(map_.rowId(row));
        return !e || !e->synced();
    };
    QVector<int> fresh;
    for (int i = 1; i <= int(slots_.size()); ++i) {
        const Slot& s = slots_[i - 1];
        if (!s.fresh || s.linked) continue;
        fresh << i;
        const int row = s.elsewhereRow > 0 ? rowById_.value(s.elsewhereRow, -1) : -1;
        if (row >= 0 && unsynced(row) && !firstSlotOf_.contains(row)) pairFirst(i, row);
    }
    QHash<int, QVector<int>> rowsOf, slotsOf;
    int seen = 0;
    for (const int i : std::as_const(fresh)) {
        if ((++seen & 255) == 0 && !going()) return false;
        if (firstRowOf_.contains(i)) continue;
        for (const QString& key : map_.itemKeys(*slots_[i - 1].item)) {
            const auto it = rowsByKey_.constFind(key);
            if (it == rowsByKey_.constEnd()) continue;
            for (const int row : *it) {
                if (firstSlotOf_.contains(row) || !unsynced(row)) continue;
                QVector<int>& rows = rowsOf[i];
                if (rows.contains(row)) continue;
                rows << row;
                slotsOf[row] << i;
            }
        }
    }
    auto freeRows = [&](int i) {
        QVector<int> out;
        for (const int r : rowsOf.value(i))
            if (!firstSlotOf_.contains(r)) out << r;
        return out;
    };
    auto freeSlots = [&](int row) {
        QVector<int> out;
        for (const int i : slotsOf.value(row))
            if (!firstRowOf_.contains(i)) out << i;
        return out;
    };
    // The one agreeing most, without a tie; -1 when none agrees.
    auto best = [this](int of, const QVector<int>& among, bool ofSlot) {
        int at = -1, most = 0;
        bool tie = false;
        for (const int x : among) {
            const int score = ofSlot ? agreeing(of, x) : agreeing(x, of);
            if (score > most) {
                most = score;
                at = x;
                tie = false;
            } else if (score == most && score > 0) {
                tie = true;
            }
        }
        return tie ? -1 : at;
    };
    for (const int i : std::as_const(fresh)) {
        const QVector<int> rows = rowsOf.value(i);
        if (rows.size() == 1 && slotsOf.value(rows.first()).size() == 1) pairFirst(i, rows.first());
    }
    for (bool found = true; found;) {
        found = false;
        for (const int i : std::as_const(fresh)) {
            if (firstRowOf_.contains(i)) continue;
            const QVector<int> rows = freeRows(i);
            if (rows.isEmpty()) continue;
            const int row = best(i, rows, true);
            if (row < 0 || best(row, freeSlots(row), false) != i) continue;
            pairFirst(i, row);
            found = true;
        }
        if (!going()) return false;
    }
    for (const int i : std::as_const(fresh)) {
        if (firstRowOf_.contains(i)) continue;
        const QVector<int> rows = freeRows(i);
        if (rows.size() != 1 || freeSlots(rows.first()).size() != 1) continue;
        int conflicts = 0;
        (void)agreeing(i, rows.first(), &conflicts);
        if (conflicts == 0) pairFirst(i, rows.first());
    }
    nameUnpaired(fresh, rowsOf);
    matched_ = true;
    return true;
}

// One line for each key whose candidates stayed apart: how many records
// each side holds of it.
void SyncPassDriver::nameUnpaired(const QVector<int>& fresh, const QHash<int, QVector<int>>& rowsOf)
{
    QHash<QString, QPair<QSet<int>, int>> left; // title → its rows, its items
    QStringList order;
    for (const int i : fresh) {
        if (firstRowOf_.contains(i)) continue;
        QString title;
        for (const int r : rowsOf.value(i)) {
            if (firstSlotOf_.contains(r)) continue;
            if (title.isEmpty()) title = map_.rowTitle(r);
            auto& entry = left[title];
            entry.first.insert(r);
        }
        if (title.isEmpty()) continue;
        if (left.value(title).second == 0) order << title;
        ++left[title].second;
    }
    for (const QString& title : std::as_const(order))
        r_.unpaired << title + QStringLiteral("：墨舟中 %1 条与同步文件夹中 %2 条无法确定哪两条是同一记录，已各自保留")
                                   .arg(left.value(title).first.size())
                                   .arg(left.value(title).second);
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
                            const QString& held, const QString& agreed)
{
    SyncStateEntry e;
    e.rowHeld = held;
    e.agreed = agreed;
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

// What both sides hold now, as the pair's agreed values: the row's (the
// item's where row is -1: a row just written from it) and the item's.
QString SyncPassDriver::agreedOf(const StoreItem& item, int row) const
{
    QVariantMap rowValues, itemValues;
    for (const SyncField& f : fields_) {
        const QVariant i = f.fromItem(item);
        itemValues.insert(f.caption, i);
        rowValues.insert(f.caption, row >= 0 ? f.fromRow(row) : i);
    }
    if (const QString born = row >= 0 ? map_.rowBorn(row) : map_.bornTaken(); !born.isEmpty())
        rowValues.insert(kHeldBorn, born);
    return heldText(rowValues, itemValues);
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
    // A new row under the number of a row deleted since it was paired (a
    // note's key is the largest but one): that pair is kept under a number
    // no row has, as deleted in the account.
    if (const SyncStateEntry* old = update ? nullptr : state_.byRow(id); old && old->synced() && old->uid != item.uid())
        keepApart(id);
    slots_[slot - 1].linked = true;
    if (!update) newRows_.insert(id);
    else updatedRows_.insert(id);
    ++r_.written;
    notices_.append({id, update ? ChangeKind::Updated : ChangeKind::Inserted});
    record(id, item, syncTimeText(time), false, map_.heldTaken(), agreedOf(item, -1));
}

// A row and its item merged three ways, field by field (the key too),
// against what both held when they last agreed (e: their entry): a field
// changed on one side goes to the other; one changed on both to different
// values takes the later edit (the item's own time against the row's; the
// row's where both are of one second) and is named with both values; one
// changed on neither is left as each side holds it (a time reads otherwise
// on a machine now in another zone). A pair never synced (e null, or an
// entry kept without values and both sides changed since) has nothing
// held: a value one side lacks is taken from the other, never erased, and
// where both hold different values the newer side's is kept and named.
// The row is written when intoRow, the item when intoItem; a side left
// behind is recorded so (its fields as still to take), and the next pass
// the other way brings them. False when a side could not be written.
bool SyncPassDriver::merge(int slot, int row, const SyncStateEntry* e, bool intoRow, bool intoItem)
{
    Slot& s = slots_[slot - 1];
    StoreItem& item = *s.item;
    s.linked = true;
    const int n = int(fields_.size());
    QVariantMap heldRow, heldItem;
    if (e && e->synced() && !readHeld(e->agreed, heldRow, heldItem)) {
        // Kept without its values (by an earlier version, or for a file
        // under a UID the account gave out): the side unchanged since the
        // last pass holds what both agreed on, and the other side's values
        // go to it, a value that side lacks aside (no deletion).
        const bool itemSame = s.known || !itemChanged(item, *e);
        const bool rowSame = map_.rowTime(row) == e->rowTime;
        for (int f = 0; (itemSame || rowSame) && f < n; ++f) {
            const QVariant r = fields_[f].fromRow(row), i = fields_[f].fromItem(item);
            heldRow.insert(fields_[f].caption, itemSame && !SyncField::isNone(r) ? i : r);
            heldItem.insert(fields_[f].caption, !itemSame && !SyncField::isNone(i) ? r : i);
        }
    }
    const QDateTime rowAt = DbTime::fromDb(map_.rowTime(row));
    const QDateTime itemAt = itemTime(item);
    const bool itemLater = itemWins(itemAt, rowAt);
    enum Take { Keep, ToItem, ToRow };
    QVector<QVariant> rv(n), iv(n);
    QVector<Take> take(n, Keep);
    QVector<int> toItem, toRow;
    const QString title = map_.rowTitle(row);
    for (int f = 0; f < n; ++f) {
        const SyncField& field = fields_[f];
        rv[f] = field.fromRow(row);
        iv[f] = field.fromItem(item);
        if (field.agrees(rv[f], iv[f])) continue;
        const auto hr = heldRow.constFind(field.caption), hi = heldItem.constFind(field.caption);
        if (hr != heldRow.constEnd() && hi != heldItem.constEnd()) {
            const bool rowMoved = !field.agrees(rv[f], *hr), itemMoved = !field.agrees(iv[f], *hi);
            if (!rowMoved && !itemMoved) continue;
            if (rowMoved && itemMoved) {
                take[f] = itemLater ? ToRow : ToItem;
                r_.overwritten.append({item.name(), title + QStringLiteral("：") + field.caption +
                                                        QStringLiteral("两边都改了（墨舟：") + valueText(rv[f]) +
                                                        QStringLiteral("；同步文件夹：") + valueText(iv[f]) +
                                                        QStringLiteral("），已取较晚的修改（") +
                                                        (itemLater ? QStringLiteral("同步文件夹") : QStringLiteral("墨舟")) +
                                                        QStringLiteral("）")});
            } else {
                take[f] = rowMoved ? ToItem : ToRow;
            }
        } else if (SyncField::isNone(rv[f])) {
            take[f] = ToRow;
        } else if (SyncField::isNone(iv[f])) {
            take[f] = ToItem;
        } else {
            take[f] = itemLater ? ToRow : ToItem;
            r_.differences << title + QStringLiteral("：") + field.caption + QStringLiteral("两边不同，已取较新的一方");
        }
        (take[f] == ToItem ? toItem : toRow) << f;
    }
    const bool itemBehind = !toItem.isEmpty() && !intoItem;
    const bool rowBehind = !toRow.isEmpty() && !intoRow;
    if (!toItem.isEmpty() && intoItem) {
        const QString stampBefore = item.stamp();
        bool ok = true;
        for (const int f : std::as_const(toItem)) ok = ok && (f == 0 ? map_.sendKey(row, item) : fields_[f].toItem(item, rv[f]));
        if (!ok || !item.save()) {
            r_.failed = true;
            const QString why = item.saveError();
            r_.name(item.name(), why.isEmpty() ? QStringLiteral("未能写入") : QStringLiteral("未能写入：") + why);
            return false;
        }
        if (stampBefore.isEmpty() || item.stamp() != stampBefore) ++r_.sent;
    }
    qint64 id = map_.rowId(row);
    QString rowTime = map_.rowTime(row);
    const bool rowWritten = !toRow.isEmpty() && intoRow;
    if (rowWritten) {
        // The row takes the item's values of its fields with its own kept
        // over every other, in its own form where both agree (a name in
        // the other order), then the item's again, over what a key set.
        SyncItemView merged(&item);
        for (int f = 0; f < n; ++f)
            if (take[f] != ToRow) (void)fields_[f].toItem(merged, rv[f]);
        for (const int f : std::as_const(toRow)) (void)fields_[f].toItem(merged, iv[f]);
        QDateTime time = itemAt.isValid() && (!rowAt.isValid() || itemAt > rowAt) ? itemAt : rowAt;
        if (!time.isValid()) time = Clock::now();
        time = time.addMSecs(-time.time().msec());
        id = map_.takeIn(db_, merged, row, time);
        if (id <= 0) {
            r_.failed = true;
            r_.name(item.name(), QStringLiteral("未能写入墨舟"));
            return false;
        }
        updatedRows_.insert(id);
        ++r_.written;
        notices_.append({id, ChangeKind::Updated});
        rowTime = syncTimeText(time);
    }
    // What both sides hold now (the item as written); a field a side still
    // has to take is kept as that side's old value on both, so the next
    // pass sees the other side's change.
    const bool itemWritten = !toItem.isEmpty() && intoItem;
    QVariantMap nowRow, nowItem;
    for (int f = 0; f < n; ++f) {
        QVariant r = rv[f], i = itemWritten ? fields_[f].fromItem(item) : iv[f];
        if (take[f] == ToItem) {
            if (!intoItem) r = iv[f];
        } else if (take[f] == ToRow) {
            if (intoRow) r = iv[f];
            else i = rv[f];
        }
        nowRow.insert(fields_[f].caption, r);
        nowItem.insert(fields_[f].caption, i);
    }
    if (const QString born = rowWritten ? map_.bornTaken() : map_.rowBorn(row); !born.isEmpty())
        nowRow.insert(kHeldBorn, born);
    // The times the row holds are recorded only when both sides agree on
    // every value: a side behind takes the times whole in its next pass.
    const QString held = itemBehind || rowBehind ? QString() : rowWritten ? map_.heldTaken() : map_.rowHeld(row);
    return record(id, item, itemBehind ? QString() : rowTime, rowBehind, held, heldText(nowRow, nowItem));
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
    if (!readRows() || !indexAll() || !matchFirst()) return;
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
            int row = rowById_.value(e->row, -1);
            // A row under a deleted row's number is no longer its item's.
            if (row >= 0 && reborn(row, *e)) {
                keepApart(e->row);
                row = -1;
            }
            // A row deleted in the account is not brought back (finish()
            // names it).
            if (row >= 0) {
                if (!itemChanged(item, *e)) {
                    // Written again unchanged (or renamed): only its stamp moved.
                    if (item.stamp() != e->stamp || item.name() != e->file)
                        record(e->row, item, e->rowTime, false, e->rowHeld, e->agreed);
                } else {
                    const SyncStateEntry before = *e;
                    mergedRows_.insert(before.row);
                    merge(i, row, &before, true, bothWays);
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
        const int row = firstRowOf_.value(i, -1);
        if (row < 0) {
            takeIn(i, -1, false);
        } else {
            mergedRows_.insert(map_.rowId(row));
            merge(i, row, nullptr, true, bothWays);
        }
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
    return record(map_.rowId(row), item, map_.rowTime(row), false, map_.rowHeld(row), agreedOf(item, row));
}

void SyncPassDriver::toStore(bool bothWays)
{
    if (!readRows()) return;
    // The rows that take part: those synced before, and the new ones the
    // kind sends. A row the pass from the store just wrote or merged
    // agrees with its item already.
    QVector<int> rows;
    for (int row = 0, n = map_.rowCount(); row < n; ++row) {
        if ((row & 4095) == 4095 && !going()) return;
        const qint64 id = map_.rowId(row);
        if (updatedRows_.contains(id) || mergedRows_.contains(id)) continue;
        const SyncStateEntry* e = state_.byRow(id);
        if ((e && e->synced()) || map_.sendsNew(row)) rows.append(row);
    }
    begin(int(rows.size()), {}, map_.labelToStore());
    if (!reserveUids(rows)) return;
    auto t = std::make_unique<Transaction>(db_);
    sinceCommit_.start();
    // Stopped before anything was written: nothing to commit.
    if (!indexAll() || !matchFirst()) return;
    for (const int row : std::as_const(rows)) {
        if (stopNow() || !commitChunk(t, true, false)) break;
        if (!map_.rowSendable(row)) {
            step();
            continue;
        }
        const qint64 id = map_.rowId(row);
        const SyncStateEntry* e = state_.byRow(id);
        // A row under a deleted row's number is a new one.
        if (e && e->synced() && reborn(row, *e)) {
            keepApart(id);
            e = state_.byRow(id);
        }
        bool ok = true;
        if (e && e->synced()) {
            const int slot = byUid_.value(e->uid, 0);
            // An item deleted in the store is not brought back (finish()
            // names it); one that cannot be read is left alone.
            if (slot > 0 && map_.rowTime(row) != e->rowTime) {
                const Slot& s = slots_[slot - 1];
                const SyncStateEntry before = *e;
                if (!s.problem && !s.foreign && !s.missing) ok = merge(slot, row, &before, bothWays, true);
            }
        } else {
            // The item under the row's own UID, else the one never seen it
            // pairs with.
            int slot = e ? byUid_.value(e->uid, 0) : 0;
            if (slot > 0 && (slots_[slot - 1].linked || slots_[slot - 1].problem || slots_[slot - 1].foreign ||
                             slots_[slot - 1].reservedRow != id))
                slot = 0;
            if (slot > 0) {
                ok = send(row, slot, false);
            } else if ((slot = firstSlotOf_.value(row, 0)) > 0 && !slots_[slot - 1].linked) {
                ok = merge(slot, row, nullptr, bothWays, true);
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

// Keeps the pair of a row number a new row took (the old row was deleted)
// under a number no row has: its item stays, as deleted in the account.
void SyncPassDriver::keepApart(qint64 row)
{
    const SyncStateEntry* old = state_.byRow(row);
    if (!old || !old->synced()) return;
    SyncStateEntry kept = *old;
    kept.row = -row;
    while (state_.byRow(kept.row)) kept.row -= qint64(1) << 42;
    if (!state_.put(kept) || !state_.forget(row)) r_.failed = true;
}

// Whether the row under a pair's number is another than the one paired
// (made after that one was deleted, under its number).
bool SyncPassDriver::reborn(int row, const SyncStateEntry& e)
{
    const QString born = map_.rowBorn(row);
    if (born.isEmpty()) return false;
    QVariantMap heldRow, heldItem;
    if (!readHeld(e.agreed, heldRow, heldItem) || !heldRow.contains(kHeldBorn)) return false;
    return heldRow.value(kHeldBorn).toString() != born;
}

// A record one side deleted since the last pass and the other kept, named
// under its file with what became of it.
void SyncPassDriver::nameDeleted(const SyncStateEntry& e, bool rowThere)
{
    QString title;
    if (rowThere) {
        const int row = rowById_.value(e.row, -1);
        if (row >= 0) title = map_.rowTitle(row);
    } else if (const int slot = byUid_.value(e.uid, 0); slot > 0) {
        const Slot& s = slots_[slot - 1];
        if (s.item && !s.problem && !s.foreign)
            title = map_.keyField().fromItem(*s.item).toString().section(QLatin1Char('\n'), 0, 0);
    }
    const QString what = rowThere ? QStringLiteral("已在同步文件夹中删除，墨舟中的记录保留，不再同步")
                                  : QStringLiteral("已在墨舟中删除，同步文件夹中的文件保留，不再同步");
    r_.deleted.append({e.file, title.isEmpty() ? what : title + QStringLiteral("：") + what});
}

void SyncPassDriver::finish()
{
    // Rows that could not be read tell nothing of what was deleted.
    if (!readRows() || rowsFailed_) return;
    QVector<qint64> gone, goneReserved;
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
        bool rowThere = rowById_.contains(e.row) || newRows_.contains(e.row);
        // A row made under the number of the pair's deleted row is not its.
        if (const int row = rowById_.value(e.row, -1); e.synced() && row >= 0 && reborn(row, e)) rowThere = false;
        if (!e.synced()) {
            if (!rowThere) goneReserved << e.row;
            continue;
        }
        const bool itemThere = folder_.holds(e.file) || byUid_.contains(e.uid);
        if (rowThere && itemThere) continue;
        if (!rowThere && !itemThere) {
            gone << e.row;
        } else {
            ++r_.leftDeleted;
            nameDeleted(e, rowThere);
        }
    }
    if (gone.isEmpty() && goneReserved.isEmpty()) return;
    Transaction t(db_);
    for (const qint64 row : std::as_const(gone)) state_.forget(row);
    for (const qint64 row : std::as_const(goneReserved)) state_.forget(row, true);
    t.commit();
}
