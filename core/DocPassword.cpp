#include "core/DocPassword.h"

#include "core/AccountState.h"
#include "core/InstallSettings.h"
#include "core/PasswordDigest.h"
#include "core/TCustomerData.h"
#include "platform/RunSql.h"

namespace {

// Writes one usermsg column of the account's row; inserts the row when the
// table has none. Runs inside the caller's transaction.
bool writeUsermsgValue(Database& db, const QString& updateSql, const QString& insertSql, const QVariant& value)
{
    SqlQuery q(&db);
    if (!RunSql(q, QStringLiteral("select id from usermsg order by id limit 1"))) return false;
    if (q.eof()) return db.exec(insertSql, {value, QLatin1String(DataVersion)});
    return db.exec(updateSql, {value, q.value(QStringLiteral("id"))});
}

} // namespace

bool VerifyDocPassword(const QString& input)
{
    const QString stored = Account().DocPassword;
    if (IsPasswordDigest(stored)) return VerifyPassword(input, stored);
    // An account of an earlier version (plain text) or one without a
    // password of its own (the installation default).
    if (stored.isEmpty()) return input == DefaultDocPassword();
    return input == stored;
}

QString DocProtectionMarker()
{
    const QString stored = Account().DocPassword;
    if (IsPasswordDigest(stored)) return stored;
    // Never the plain text: a digest of the password in force.
    return MakePasswordDigest(stored.isEmpty() ? DefaultDocPassword() : stored);
}

bool ChangeDocPassword(const QString& password)
{
    Database& db = Db();
    if (!db.isOpen() || password.isEmpty()) return false;
    const QString digest = MakePasswordDigest(password);
    if (digest.isEmpty()) return false;
    Transaction t(db);
    if (!writeUsermsgValue(db, QStringLiteral("update usermsg set docdefpsd=? where id=?"),
                      QStringLiteral("insert into usermsg (docdefpsd, field1) values (?, ?)"), digest))
        return false;
    SqlQuery q(&db);
    if (!RunSql(q, QStringLiteral("update dydoc set bhpsd=? where bhpsd is not null and trim(bhpsd)<>''"), {digest}))
        return false;
    if (!t.commit()) return false;
    Account().DocPassword = digest;
    return true;
}

bool StoreDocNeedsPassword(bool on)
{
    Database& db = Db();
    if (!db.isOpen()) return false;
    Transaction t(db);
    if (!writeUsermsgValue(db, QStringLiteral("update usermsg set opendocform=? where id=?"),
                      QStringLiteral("insert into usermsg (opendocform, field1) values (?, ?)"), on ? 1 : 0))
        return false;
    return t.commit();
}
