/*
 * Turns record changes into signals on one shared hub, handing them to runAfterCommit while the
 * database is connected and emitting them at once otherwise. While a Gathering is current,
 * announce() only appends to it; its send() drops repeats and passes the rest to the enclosing
 * Gathering or on as one batch per kind.
 */
#include "core/ChangeNotices.h"

#include "core/DataModule.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

ChangeNotices::ChangeNotices(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<RecordKind>("RecordKind");
    qRegisterMetaType<ChangeKind>("ChangeKind");
}

ChangeNotices* ChangeNotices::instance()
{
    // Parented to nothing: it outlives every window and the application
    // object's children (tests create several applications' worth of views).
    static ChangeNotices* hub = new ChangeNotices;
    return hub;
}

void ChangeNotices::announce(RecordKind kind, qint64 id, ChangeKind change)
{
    if (gathering_) {
        gathering_->gathered_.append({kind, {id, change}});
        return;
    }
    auto emitIt = [kind, id, change] { Q_EMIT instance()->recordChanged(kind, id, change); };
    DataModule* data = DataModule::instance();
    if (data && data->isConnected()) data->dbConnection.runAfterCommit(emitIt);
    else emitIt();
}

int ChangeNotices::batchDepth_ = 0;
ChangeNotices::Gathering* ChangeNotices::gathering_ = nullptr;

void ChangeNotices::announceLabels(RecordKind owner, ChangeKind change)
{
    // The id of a Label notice carries the owner's RecordKind, not a record's id.
    announce(RecordKind::Label, qint64(owner), change);
}

ChangeNotices::Gathering::Gathering() : outer_(gathering_) { gathering_ = this; }

ChangeNotices::Gathering::~Gathering()
{
    // After send() this one is no longer current, so the test leaves gathering_ alone.
    if (gathering_ == this) gathering_ = outer_;
}

void ChangeNotices::Gathering::send()
{
    if (sent_) return;
    sent_ = true;
    // Steps aside before emitting, so that changes announced by slots meanwhile don't land in this
    // finished gathering.
    if (gathering_ == this) gathering_ = outer_;
    // One batch per kind, the kinds in the order they first came.
    QList<RecordKind> kinds;
    QHash<int, QList<QPair<qint64, ChangeKind>>> byKind;
    QSet<QPair<int, QPair<qint64, int>>> seen;
    for (const auto& [kind, change] : std::as_const(gathered_)) {
        // The change is part of the key: id 5 gathered twice with the same change goes out once,
        // with two different changes twice.
        const QPair<int, QPair<qint64, int>> key{int(kind), {change.first, int(change.second)}};
        if (seen.contains(key)) continue;
        seen.insert(key);
        if (!byKind.contains(int(kind))) kinds.append(kind);
        byKind[int(kind)].append(change);
    }
    gathered_.clear();
    // An outer gathering takes them in its own.
    for (RecordKind kind : std::as_const(kinds)) {
        if (outer_)
            for (const auto& c : std::as_const(byKind[int(kind)])) outer_->gathered_.append({kind, c});
        else
            announceBatch(kind, byKind[int(kind)]);
    }
}

void ChangeNotices::announceBatch(RecordKind kind, const QList<QPair<qint64, ChangeKind>>& changes)
{
    if (changes.isEmpty()) return;
    auto emitAll = [kind, changes] {
        // A counter rather than a flag, since a slot may set off another batch; it drops again
        // before batchEnded.
        ++batchDepth_;
        for (const auto& [id, change] : changes) Q_EMIT instance()->recordChanged(kind, id, change);
        --batchDepth_;
        Q_EMIT instance()->batchEnded(kind);
    };
    DataModule* data = DataModule::instance();
    if (data && data->isConnected()) data->dbConnection.runAfterCommit(emitAll);
    else emitAll();
}

void ChangeNotices::announceAccountClosing()
{
    Q_EMIT instance()->accountClosing();
}

void ChangeNotices::announceAccountOpened()
{
    Q_EMIT instance()->accountOpened();
}
