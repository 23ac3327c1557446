#pragma once
// The rows of table useraction that hang on a contact: its contact records
// (flag 2) and its links to tasks (flag 1) and schedule items (flag 5). A
// task's flag-1 rows are also its delegates: every change of them counts
// the task's delegates (mytask.wprnum) again. Every value is bound.
#include "contacts/ContactRecordRow.h"

#include <QStringList>
#include <QVector>

class Database;

class ContactActionStore {
public:
    explicit ContactActionStore(Database& db) : db_(db) {}

    // The contact's records, in stored order.
    QVector<ContactRecordRow> records(qint64 contactKey) const;
    // The contact's task links, then its schedule links; links whose item
    // is gone are left out.
    QVector<ContactRecordRow> links(qint64 contactKey) const;

    // Inserts a record or a link (createdate: the record's time; for a link
    // now) and gives it its new id. A task link counts the task's delegates
    // again.
    bool insert(qint64 contactKey, ContactRecordRow& rcd);
    // Writes a stored record's description, label and time.
    bool updateRecord(const ContactRecordRow& rcd);
    // Deletes one row (nothing for an unstored one); a task link counts the
    // task's delegates again.
    bool remove(const ContactRecordRow& rcd);
    // mytask.wprnum := the number of the task's flag-1 rows.
    bool recountDelegates(qint64 taskId);

    // The contact's last-contact time (activenewtime) moves to moment when it
    // is earlier (or none). True when it moved.
    bool raiseLastContact(qint64 contactKey, const QDateTime& moment, bool* failed = nullptr);

    // The labels the record dialog offers: every distinct typestr that is not
    // blank, in the order the grouping gives them.
    QStringList labelChoices() const;
    // Retires a label: every row whose typestr is exactly it gets " ".
    bool retireLabel(const QString& label);

    // The time text of the record lists.
    static QString timeText(const QDateTime& moment);

private:
    Database& db_;
};
