/*
 * Loads userinfo rows into VcardContact values and counts the rows a condition selects. Both
 * functions join the where text into the SQL and bind only params, so a count matches a read only
 * when both get the same condition and values. read looks up its column positions once, then fills
 * one contact per row.
 */
#include "exchange/VcardRows.h"

#include "contacts/Contacts.h"
#include "core/TextCipher.h"
#include "platform/Database.h"
#include "platform/SqlCursor.h"

// Contacts are appended: out is not cleared first, and after a false result it keeps those already
// read.
bool VcardRows::read(Database& db, const QString& where, const QVariantList& params, QVector<VcardContact>& out,
                     const QString& orderBy, const std::function<bool()>& tick)
{
    // where and orderBy are fixed texts of the callers, never data.
    SqlCursor c(db, QStringLiteral("select * from userinfo where ") + where + QStringLiteral(" order by ") + orderBy,
                params);
    const int cKz = c.column(QLatin1StringView("kzfield2"));
    const int cBirthday = c.column(QLatin1StringView("glrq"));
    const int cKind = c.column(QLatin1StringView("udtfmt")), cLunar = c.column(QLatin1StringView("uhsr"));
    struct Field {
        const char* column;
        QString VcardContact::*member;
        int position;
    };
    // Each position stays -1 until the loop below sets it, which must happen before the first row
    // is read. The column name also goes to CryptContactField with the stored text.
    Field fields[] = {
        {"uname", &VcardContact::uname, -1},       {"uxb", &VcardContact::uxb, -1},
        {"unc", &VcardContact::unc, -1},           {"uwkaddress", &VcardContact::uwkaddress, -1},
        {"ubm2", &VcardContact::ubm2, -1},
        {"uzw", &VcardContact::uzw, -1},           {"uwtlp", &VcardContact::uwtlp, -1},
        {"uhtlp", &VcardContact::uhtlp, -1},       {"umtel", &VcardContact::umtel, -1},
        {"uwcz", &VcardContact::uwcz, -1},         {"uhtml", &VcardContact::uhtml, -1},
        {"uemail", &VcardContact::uemail, -1},     {"ufz", &VcardContact::ufz, -1},
    };
    for (Field& f : fields) f.position = c.column(QLatin1StringView(f.column));
    while (c.next()) {
        VcardContact v;
        // Taken anew for each row, since one result can mix older and newer rows.
        const QString kz = c.textOr(cKz).trimmed();
        for (const Field& f : fields) {
            const QString stored = c.textOr(f.position);
            v.*(f.member) = CryptContactField(stored, QString::fromLatin1(f.column), kz, true);
        }
        // The birthday columns are used as stored, without CryptContactField.
        v.glrq = ContactDates::readDate(c.textOr(cBirthday).trimmed());
        // A lunar birthday (阴历, no Gregorian day): its lunar date, as the sync
        // writes it.
        if (!v.glrq.isValid() && c.textOr(cKind).trimmed() == QStringLiteral("阴历")) v.lunarBirthday = c.textOr(cLunar).trimmed();
        out << v;
        // The contact is already in out here: a stop at the third row leaves three appended.
        if (tick && !tick()) return false;
    }
    // No matching row is a success that appends nothing.
    return !c.failed();
}

int VcardRows::count(Database& db, const QString& where, const QVariantList& params)
{
    // where is a fixed text of the callers, never data.
    SqlCursor c(db, QStringLiteral("select count(*) as n from userinfo where ") + where, params);
    const int cN = c.column(QLatin1StringView("n"));
    // count(*) gives a row even when nothing matches, so an empty selection returns 0, not -1.
    if (!c.next() || c.failed()) return -1;
    return int(c.integer(cN));
}
