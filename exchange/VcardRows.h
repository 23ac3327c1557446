#pragma once
// The contacts a vCard export writes, read from userinfo: older rows
// (kzfield2 other than "2") deciphered, the birthday as the date glrq
// holds, or for a lunar one (udtfmt 阴历) the lunar date uhsr holds.
#include "exchange/VcardCodec.h"

#include <QVariantList>
#include <QVector>
#include <functional>

class Database;

class VcardRows {
public:
    // The contacts of "select * from userinfo where " + where (values bound
    // to its "?"), in the order of orderBy (a fixed clause of the caller).
    // False when the statement fails. tick, when given, is called once per
    // row read and may answer false to stop (the result is then false).
    static bool read(Database& db, const QString& where, const QVariantList& params, QVector<VcardContact>& out,
                     const QString& orderBy = QStringLiteral("keyid"), const std::function<bool()>& tick = {});
    // The number of rows read would give (a cheap count for a progress
    // bar); -1 when the statement fails.
    static int count(Database& db, const QString& where, const QVariantList& params);
};
