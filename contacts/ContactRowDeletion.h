#pragma once
// The rows of one contact or group and everything that belongs to them:
// label links, records and links, photos, person-reminder occurrences, goal
// links and attachments; the tasks it was a delegate of count their
// delegates again. Used by the editor's delete and the tree's delete.
#include <QStringList>

class Database;

class ContactRowDeletion {
public:
    // Inside the caller's transaction. copiedNames receives the photo
    // copies to look at once the caller has committed
    // (ContactPhotoStore::removeUnusedCopies).
    static bool deleteRowsOf(Database& db, qint64 keyid, QStringList* copiedNames);
};
