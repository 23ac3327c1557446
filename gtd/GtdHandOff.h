#pragma once
// The records side of handing an in-basket item over to the editor of what
// it becomes (task, schedule item, memo, reference document), and of doing
// it at once (立即做): recording it as a finished schedule item.
#include "core/Attachments.h"

#include <QList>
#include <QString>

class Database;

class GtdHandOff {
public:
    // The subject a receiver gets: the text's first 2 x subjectLength bytes
    // (code page 936) without a split character.
    static QString subject(const QString& text, int subjectLength);

    // The attachments of the item (owner kind 3; a memo: 4) as new items of
    // the receiver's list: each stored in the database (kind 1) written to a
    // private path of its own, copies (kinds 0 and 3) pointing at their
    // files, links and folders as stored. The receiver stores them again
    // under its own record.
    static QList<Attachment> attachments(qint64 ownerKey, int ownerKind = OwnerInBasket);

    // The reference page handed to the article editor: the text (with & < >
    // " escaped) in a small HTML page, one "<br>" per line break; the
    // collector and the processing wizard add the language declaration.
    static QString referencePage(const QString& text, bool withLanguage);
    // Writes it to TempDir() + "tep.htm" (code page 936); the path, or empty
    // when the file could not be written.
    static QString writeReferencePage(const QString& text, bool withLanguage);

    // Do it now from the in-basket page and the processing wizard: a
    // finished schedule item titled with the trimmed text, the item's
    // attachments moved to it, the item deleted; all or nothing. The new
    // series id, or 0 when nothing was stored (the item stays).
    static qint64 doItNow(Database& db, qint64 key, const QString& text);

    // Do it now from a collector whose item is stored as key: a finished
    // schedule item with the item's text, reminder and sound, labelled with
    // labels; the attachments move, the item goes; all or nothing. The new
    // series id, or 0 when nothing was stored (the item stays).
    static qint64 doItNowFromCollector(Database& db, qint64 key, const QString& labels, bool reminderOn);
};
