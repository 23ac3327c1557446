/*
 * Keeps the account book's password in one usermsg row, the one with the lowest id, which reading
 * and writing both find through ReadBookPasswordRow(). Checking a password can also write: a plain
 * text value that matches is stored again as a digest.
 */
#include "records/MoneyPassword.h"

#include "core/PasswordDigest.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "platform/SqlQuery.h"

#include <optional>

namespace {

// The stored value and the row holding it; nothing when the table cannot be read.
struct BookPasswordRow {
    // Tells an empty table from a row with an empty password, which decides between insert and
    // update when storing.
    bool exists = false;
    qint64 id = 0;
    QString value;
};

std::optional<BookPasswordRow> ReadBookPasswordRow(Database& db)
{
    SqlQuery q(&db);
    if (!RunSql(q, QStringLiteral("select id,moneypassword from usermsg order by id limit 1"))) return std::nullopt;
    BookPasswordRow r;
    if (!q.isEmpty()) {
        r.exists = true;
        r.id = q.toInt64(QStringLiteral("id"));
        r.value = q.str(QStringLiteral("moneypassword"));
    }
    return r;
}

} // namespace

bool BookPasswordIsSet(Database& db)
{
    const std::optional<BookPasswordRow> r = ReadBookPasswordRow(db);
    return r && !r->value.trimmed().isEmpty();
}

bool VerifyBookPassword(Database& db, const QString& input)
{
    const std::optional<BookPasswordRow> r = ReadBookPasswordRow(db);
    if (!r) return false;
    const QString typed = input.trimmed();
    // The digest test has to come first: the comparison below would accept the stored text itself
    // as the password.
    if (IsPasswordDigest(r->value)) return VerifyPassword(typed, r->value);
    // A password kept as plain text by an older file: compared once, then replaced.
    if (r->value.trimmed().isEmpty() || typed != r->value.trimmed()) return false;
    StoreBookPassword(db, typed);
    return true;
}

bool StoreBookPassword(Database& db, const QString& password)
{
    const std::optional<BookPasswordRow> r = ReadBookPasswordRow(db);
    if (!r) return false;
    const QString p = password.trimmed();
    // A blank password is stored as empty text and not as a digest, because BookPasswordIsSet()
    // takes any non-blank value for a password.
    const QString stored = p.isEmpty() ? QString() : MakePasswordDigest(p);
    SqlQuery q(&db);
    if (r->exists) return RunSql(q, QStringLiteral("update usermsg set moneypassword=? where id=?"), {stored, r->id});
    return RunSql(q, QStringLiteral("insert into usermsg (moneypassword) values (?)"), {stored});
}
