#pragma once
// The card files of one vCard export, written complete into a private
// staging folder inside the target folder and moved into place only once
// every card is there: a run that stops early (cancelled, a failed write)
// leaves nothing behind, and a card replaces an older file of its name in
// one step. One flush to the disk serves every card.
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>
#include <functional>

class QByteArray;

class CardFolderBatch {
public:
    explicit CardFolderBatch(const QString& folder);
    CardFolderBatch(const CardFolderBatch&) = delete;
    CardFolderBatch& operator=(const CardFolderBatch&) = delete;

    // False when the staging folder could not be made (the folder is
    // missing or not writable).
    bool isValid() const { return staging_.isValid(); }
    // Writes bytes as the card that becomes target (a path in the folder).
    bool add(const QString& target, const QByteArray& bytes, QString* error);
    int size() const { return int(files_.size()); }
    // Flushes the cards to the disk and moves each into place; tick is
    // called while the disk works and after each card moved (with the
    // number moved). False at the first card that could not be moved.
    bool commit(QString* error, const std::function<void(int moved)>& tick);

private:
    QString folder_;
    QTemporaryDir staging_;
    QList<QPair<QString, QString>> files_;  // staged file, target
};
