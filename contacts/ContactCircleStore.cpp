/*
 * Reads and writes a contact's linkuser column directly, one row by its keyid, and announces each
 * successful write through ChangeNotices.
 */
#include "contacts/ContactCircleStore.h"

#include "core/ChangeNotices.h"
#include "platform/Database.h"
#include "platform/RunSql.h"

std::optional<QString> ContactCircleStore::read(qint64 contactKey) const
{
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select linkuser from userinfo where keyid=?"), {contactKey}) || q.eof())
        return std::nullopt;
    return q.str(QStringLiteral("linkuser"));
}

bool ContactCircleStore::write(qint64 contactKey, const QString& circleText)
{
    if (!db_.exec(QStringLiteral("update userinfo set linkuser=? where keyid=?"), {circleText, contactKey})) return false;
    // An update that matches no row is no error in SQL, so the count of changed rows reveals a
    // missing contact; nothing is announced then.
    if (db_.changes() < 1) return false;
    ChangeNotices::announce(RecordKind::Contact, contactKey, ChangeKind::Updated);
    return true;
}
