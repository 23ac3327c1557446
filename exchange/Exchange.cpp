/*
 * Hands calls from other folders on to FieldMaps, VcardRows and VcardCodec, and keeps nothing
 * between calls.
 */
#include "exchange/Exchange.h"

#include "exchange/FieldMaps.h"
#include "exchange/VcardCodec.h"
#include "exchange/VcardRows.h"

namespace Exchange {

QVector<QPair<QString, QString>> TaskCsvColumns() { return FieldMaps::pairs(FieldMaps::taskFields()); }

QString TaskProgressText(int progress) { return FieldMaps::progressText(progress); }

std::optional<ContactCard> ContactVCard(Database& db, qint64 keyid)
{
    QVector<VcardContact> rows;
    // A failed read and a key that matches no row both end here, so first() below has a row.
    if (!VcardRows::read(db, QStringLiteral("keyid=?"), {keyid}, rows) || rows.isEmpty()) return std::nullopt;
    return ContactCard{VcardCodec::safeFileName(rows.first().uname), VcardCodec::write21(rows.first())};
}

} // namespace Exchange
