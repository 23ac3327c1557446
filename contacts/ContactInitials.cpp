/*
 * Works out the letters of a contact name and keeps the stored letters in step with changed names.
 * catchUp reads a batch of marks, replaces the letters of each marked contact through lettersOf
 * and removes the marks, all writes in one transaction. The two SQL builders then select contacts
 * by stored letter or by mark.
 */
#include "contacts/ContactInitials.h"

#include "contacts/ContactListReader.h"
#include "contacts/ContactRowReader.h"
#include "core/TextRoutines.h"
#include "platform/Database.h"
#include "platform/SqlCursor.h"

#include <QVector>

namespace {

bool isLetter(QChar c) { return c.unicode() >= 'A' && c.unicode() <= 'Z'; }

} // namespace

QStringList ContactInitials::lettersOf(const QString& name)
{
    QStringList letters;
    if (!name.isEmpty()) {
        QChar first = name.front();
        // The upper-case form lies 32 below in ASCII: 'b' is 98, which gives 66, 'B'.
        if (first.unicode() >= 'a' && first.unicode() <= 'z') first = QChar(first.unicode() - 32);
        if (isLetter(first)) letters << QString(first);
    }
    const QString initials = PinyinInitials(name.trimmed());
    // A name has at most two letters, and one when both ways give the same.
    if (!initials.isEmpty() && isLetter(initials.front()) && !letters.contains(initials.left(1)))
        letters << initials.left(1);
    return letters;
}

ContactInitials::CatchUp ContactInitials::catchUp(Database& db, int rows)
{
    struct Marked {
        qint64 keyid;
        bool listed; // a contact that still exists
        QString name;
    };
    QVector<Marked> marked;
    {
        // The left join keeps marks whose contact is gone; their contact column is null, so they
        // end up with no letters but still lose the mark.
        SqlCursor c(db,
                    QStringLiteral("select p.keyid as keyid, u.keyid as contact, u.nodetype, u.uname, u.kzfield2 "
                                   "from userinitialpending p left join userinfo u on u.keyid=p.keyid limit ?"),
                    {rows});
        if (c.failed()) return CatchUp::Failed;
        const ContactRowReader row(c);
        const int key = c.column(QLatin1StringView("keyid")), contact = c.column(QLatin1StringView("contact"));
        while (c.next())
            marked.append({c.integer(key), !c.isNull(contact) && !row.isGroup(), row.plain(QStringLiteral("uname"))});
        if (c.failed()) return CatchUp::Failed;
    }
    if (marked.isEmpty()) return CatchUp::Done;
    Transaction t(db);
    if (!t.isActive()) return CatchUp::Failed;
    for (const Marked& m : std::as_const(marked)) {
        // Old letters go first, or the contact would stay listed under its former name.
        if (!db.exec(QStringLiteral("delete from userinitial where keyid=?"), {m.keyid})) return CatchUp::Failed;
        if (m.listed)
            for (const QString& letter : lettersOf(m.name))
                if (!db.exec(QStringLiteral("insert or ignore into userinitial (initial,keyid) values (?,?)"), {letter, m.keyid}))
                    return CatchUp::Failed;
        if (!db.exec(QStringLiteral("delete from userinitialpending where keyid=?"), {m.keyid})) return CatchUp::Failed;
    }
    if (!t.commit()) return CatchUp::Failed;
    // A full batch may have been the last one. With rows 50 and exactly 50 marks this answers
    // More, and the next call finds nothing and answers Done.
    return marked.size() < rows ? CatchUp::Done : CatchUp::More;
}

QString ContactInitials::letterSql()
{
    return ContactListReader::selectColumns() +
           QStringLiteral(" where keyid in (select keyid from userinitial where initial=?) and nodetype=2");
}

QString ContactInitials::markedSql()
{
    return ContactListReader::selectColumns() +
           QStringLiteral(" where keyid in (select keyid from userinitialpending) and nodetype=2");
}
