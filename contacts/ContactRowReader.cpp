#include "contacts/ContactRowReader.h"

#include "core/TextCipher.h"
#include "platform/SqlQuery.h"

ContactRowReader::ContactRowReader(const SqlQuery& query) : q_(query)
{
    const QStringList names = query.fieldNames();
    columns_.reserve(names.size());
    for (int i = 0; i < names.size(); ++i) {
        const QString lower = names[i].toLower();
        columns_ << lower;
        if (!index_.contains(lower)) index_.insert(lower, i);
    }
    kzfield2_ = index_.value(QStringLiteral("kzfield2"), -1);
}

QString ContactRowReader::textOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return {};
    if (value.typeId() == QMetaType::QByteArray) return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

QVariant ContactRowReader::value(const QString& column) const
{
    const int i = index_.value(column.toLower(), -1);
    return i < 0 ? QVariant() : q_.value(i);
}

QVariant ContactRowReader::valueAt(int position) const { return q_.value(position); }

QString ContactRowReader::text(const QString& column) const { return textOf(value(column)); }

QString ContactRowReader::textAt(int position) const { return textOf(q_.value(position)); }

bool ContactRowReader::isLegacy() const
{
    // A select without kzfield2 cannot tell: its values are taken as stored.
    if (kzfield2_ < 0) return false;
    if (legacyRow_ != q_.recNo()) {
        legacyRow_ = q_.recNo();
        legacy_ = textOf(q_.value(kzfield2_)).trimmed() != QLatin1String("2");
    }
    return legacy_;
}

QString ContactRowReader::plain(const QString& column) const
{
    const QString v = text(column);
    return isLegacy() ? CryptContactField(v, column.toLower(), QString(), true) : v;
}

QString ContactRowReader::plainAt(int position) const
{
    const QString v = textAt(position);
    return isLegacy() ? CryptContactField(v, columns_.value(position), QString(), true) : v;
}

qint64 ContactRowReader::keyid() const { return value(QStringLiteral("keyid")).toLongLong(); }

bool ContactRowReader::isGroup() const { return text(QStringLiteral("nodetype")).trimmed() != QLatin1String("2"); }
