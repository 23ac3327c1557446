#pragma once
// The records behind the contact editor: one contact row of userinfo read
// (deciphered when it is an older row) and written back in one transaction
// with everything the editor holds for it (records, links, photos, labels,
// person-reminder occurrences), and a contact deleted with all that belongs
// to it. No widgets here; the editor window hands its values over.
#include "contacts/ContactCircle.h"
#include "contacts/ContactPhotoStore.h"
#include "contacts/ContactRecordRow.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

class Database;

// One contact row as read.
struct ContactRow {
    qint64 keyid = -1;
    bool legacy = false;             // kzfield2 was not "2": the listed columns came deciphered
    QStringList columns;             // the table's columns in order, lower case, without mypic
    QHash<QString, QString> values;  // the text of every column (plain)
    QByteArray picture;              // mypic
    QString pictureType;             // pictype

    QString value(const QString& column) const { return values.value(column); }
};

// Where a new contact goes in the group tree.
struct ContactPlacement {
    qint64 parent = 0; // nodeparentkey
    int level = 1;     // nodelevel
    int index = 0;     // nodeindex
};

enum class PortraitChange { Keep, Clear, Replace };

struct ContactSaveInput {
    qint64 keyid = -1;                  // -1: not stored yet
    // The row as the editor loaded it: a stored plain row gets only the
    // columns whose values differ from it, so a save never puts older values
    // over newer ones written elsewhere. None (or an older row) writes all.
    std::optional<ContactRow> loaded;
    QHash<QString, QVariant> values;    // column -> value the editor holds
    PortraitChange portrait = PortraitChange::Keep;
    QByteArray portraitJpeg;            // for Replace
    ContactPlacement placement;         // for a new row
    QString labelsText;
    QVector<ContactRecordRow> records;  // the record list in order
    QVector<ContactRecordRow> newLinks; // links not stored yet
    QVector<ContactPhoto> newPhotos;    // photos not stored yet
    // Writes the person reminder's occurrences again inside the transaction
    // (empty: they stay as they are). False fails the save.
    std::function<bool(qint64 keyid)> writeReminders;
};

struct ContactSaveResult {
    bool ok = false;
    qint64 keyid = -1;
    bool inserted = false;
    QVector<qint64> recordIds;          // per entry of records
    QVector<qint64> linkIds;            // per entry of newLinks
    QVector<qint64> photoIds;           // per entry of newPhotos
    QVector<ContactPhotoCopy> copies;   // files the caller copies now
    QList<qint64> linkedTasks;          // tasks whose delegates changed
    bool labelAdded = false;
    QString insertTime;                 // as stored
    QString updateTime;
};

class ContactEditorStore {
public:
    explicit ContactEditorStore(Database& db) : db_(db) {}

    // The row of keyid; none when there is none. countReading adds one to
    // readcount first (every opening of the editor counts as one reading).
    std::optional<ContactRow> load(qint64 keyid, bool countReading);

    // The circle members with their current names and pictures: a member
    // whose row exists takes its name and sex from it; one whose row is gone
    // keeps its stored name and the unknown picture.
    QVector<ContactCircleMember> resolveCircle(const QVector<ContactCircleMember>& members) const;

    // Writes everything in one transaction; on any failure nothing is
    // written and the result is not ok.
    ContactSaveResult save(const ContactSaveInput& in);

    // Deletes the contact with its label links, records and links, photos
    // (copied files after the commit), person-reminder occurrences, goal
    // links and attachments; tasks it was linked to count their delegates
    // again. One transaction.
    bool deleteContact(qint64 keyid);

    // Surname and given name of a name longer than two bytes (code page
    // 936): a double-byte name's family name (its first character, or a
    // two-character family name, core/PersonName.h) and the rest, another
    // name's first byte and the rest. Shorter names give two empty texts.
    static std::pair<QString, QString> splitName(const QString& name);
    // The text a value is stored as, for comparing.
    static QString storedText(const QVariant& value);

    // The columns the account's contact table has.
    QStringList tableColumns() const;

private:
    bool writeRow(const ContactSaveInput& in, ContactSaveResult& out);
    Database& db_;
};
