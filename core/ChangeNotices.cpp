#include "core/ChangeNotices.h"

#include "core/DataModule.h"

#include <QCoreApplication>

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
    auto emitIt = [kind, id, change] { Q_EMIT instance()->recordChanged(kind, id, change); };
    DataModule* data = DataModule::instance();
    if (data && data->isConnected()) data->dbConnection.runAfterCommit(emitIt);
    else emitIt();
}

int ChangeNotices::batchDepth_ = 0;

void ChangeNotices::announceBatch(RecordKind kind, const QList<QPair<qint64, ChangeKind>>& changes)
{
    if (changes.isEmpty()) return;
    auto emitAll = [kind, changes] {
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
