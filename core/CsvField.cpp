/*
 * Turns stored values into text and quotes text for a CSV field; text() itself adds no quotes.
 */
#include "core/CsvField.h"

#include <QByteArray>

QString CsvField::quoted(const QString& value)
{
    QString q = value;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString CsvField::text(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return QString();
    if (value.typeId() == QMetaType::QByteArray) return QString::fromUtf8(value.toByteArray());
    // Fifteen significant digits write 0.1 + 0.2 as 0.3, not 0.30000000000000004.
    if (value.typeId() == QMetaType::Double) return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}
