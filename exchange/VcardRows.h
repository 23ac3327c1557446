#pragma once
// The contacts a vCard export writes, read from userinfo: older rows
// (kzfield2 other than "2") deciphered, the birthday as the date glrq
// holds.
#include "exchange/VcardCodec.h"

#include <QVariantList>
#include <QVector>

class Database;

class VcardRows {
public:
    // The contacts of "select * from userinfo where " + where (values bound
    // to its "?"), in the order of orderBy (a fixed clause of the caller).
    // False when the statement fails.
    static bool read(Database& db, const QString& where, const QVariantList& params, QVector<VcardContact>& out,
                     const QString& orderBy = QStringLiteral("keyid"));
};
