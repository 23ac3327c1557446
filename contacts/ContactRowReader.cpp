/*
 * Turns the current row of a query or cursor into texts, integers and keys. Column names are
 * resolved to positions once, at construction; a column the select lacks gets position -1 and
 * reads as empty, 0 or null. plainAt chooses between stored and deciphered text from a flag per
 * column and a flag per row, which decideLegacy keeps by row number. The reader holds only a
 * pointer to its source, so the source must outlive it, and the caller moves it from row to row.
 */
#include "contacts/ContactRowReader.h"

#include "core/TextCipher.h"
#include "platform/SqlCursor.h"
#include "platform/SqlQuery.h"

namespace {

// The enciphered columns, as CryptContactField tells them.
bool isEncipheredColumn(const QString& lowerName)
{
    // Split once for the whole program run; later readers search the same list.
    static const QStringList names = CryptFieldList().split(QLatin1Char(','), Qt::SkipEmptyParts);
    return !lowerName.isEmpty() && names.contains(lowerName, Qt::CaseInsensitive);
}

} // namespace

ContactRowReader::ContactRowReader(const SqlQuery& query) : q_(&query) { indexColumns(query.fieldNames()); }

ContactRowReader::ContactRowReader(const SqlCursor& cursor) : c_(&cursor) { indexColumns(cursor.columnNames()); }

void ContactRowReader::indexColumns(const QStringList& names)
{
    columns_.reserve(names.size());
    enciphered_.reserve(size_t(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        const QString lower = names[i].toLower();
        columns_ << lower;
        enciphered_.push_back(isEncipheredColumn(lower));
        // When a join returns the same column name twice, the first position wins, while columns_
        // and enciphered_ still get an entry for each so that positions stay aligned.
        if (!index_.contains(lower)) index_.insert(lower, i);
    }
    kzfield2_ = index_.value(QStringLiteral("kzfield2"), -1);
    keyid_ = index_.value(QStringLiteral("keyid"), -1);
    nodetype_ = index_.value(QStringLiteral("nodetype"), -1);
}

QString ContactRowReader::textOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return {};
    if (value.typeId() == QMetaType::QByteArray) return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

int ContactRowReader::positionOf(const QString& column) const { return index_.value(column.toLower(), -1); }

QVariant ContactRowReader::value(const QString& column) const { return valueAt(positionOf(column)); }

QVariant ContactRowReader::valueAt(int position) const
{
    if (position < 0 || position >= columns_.size()) return {};
    return c_ ? c_->value(position) : q_->value(position);
}

QString ContactRowReader::text(const QString& column) const { return textAt(positionOf(column)); }

QString ContactRowReader::textAt(int position) const
{
    if (position < 0 || position >= columns_.size()) return {};
    if (!c_) return textOf(q_->value(position));
    // The common shapes straight from the statement.
    if (c_->isText(position)) return c_->text(position);
    if (c_->isNull(position)) return {};
    // A number where a text is kept (the importance): its digits, as the
    // value's own text gives them.
    if (c_->isInteger(position)) return QString::number(c_->integer(position));
    return textOf(c_->value(position));
}

qint64 ContactRowReader::otherIntegerAt(int position) const
{
    if (position < 0 || position >= columns_.size()) return 0;
    if (c_) {
        if (c_->isInteger(position)) return c_->integer(position);
        if (c_->isNull(position)) return 0;
    }
    return valueAt(position).toLongLong();
}

bool ContactRowReader::isNullAt(int position) const
{
    if (position < 0 || position >= columns_.size()) return true;
    return c_ ? c_->isNull(position) : q_->value(position).isNull();
}

qint64 ContactRowReader::currentRow() const { return c_ ? c_->rowNumber() : q_->recNo(); }

// The row number is remembered with the answer, so moving to another row makes isLegacy ask again.
// The byte comparison settles the usual "2" without building a string; the trimmed text then also
// accepts a number 2 or " 2 ". A NULL kzfield2 reads as empty and so counts as legacy.
bool ContactRowReader::decideLegacy() const
{
    legacyRow_ = currentRow();
    // A select without kzfield2 cannot tell: its values are taken as stored.
    if (kzfield2_ < 0) legacy_ = false;
    // Rows as stored now hold exactly "2".
    else if (c_) legacy_ = !(c_->isText(kzfield2_) && c_->utf8(kzfield2_) == QByteArrayView("2")) &&
                           textAt(kzfield2_).trimmed() != QLatin1String("2");
    else legacy_ = textOf(q_->value(kzfield2_)).trimmed() != QLatin1String("2");
    return legacy_;
}

QString ContactRowReader::plain(const QString& column) const { return plainAt(positionOf(column)); }

QString ContactRowReader::plainAt(int position) const
{
    // The common shape first: a text as stored.
    if (c_ && position >= 0 && position < columns_.size() && c_->isText(position) &&
        !(enciphered_[size_t(position)] && isLegacy()))
        return c_->text(position);
    if (position < 0 || position >= columns_.size() || !enciphered_[size_t(position)] || !isLegacy())
        return textAt(position);
    // The column is one of the enciphered ones (told once, above); a text
    // of the cursor is deciphered from its bytes.
    if (c_ && c_->isText(position)) return DecryptContactValueUtf8(c_->utf8(position));
    return DecryptContactValue(textAt(position));
}

// The two stores must stay apart: the same bytes give one string on a current row and another on a
// legacy row.
QString ContactRowReader::plainAt(int position, SqlRepeatedText& stored, SqlRepeatedText& deciphered) const
{
    if (!c_ || position < 0 || position >= columns_.size() || !c_->isText(position)) return plainAt(position);
    const QByteArrayView bytes = c_->utf8(position);
    if (enciphered_[size_t(position)] && isLegacy())
        return deciphered.made(bytes, [](QByteArrayView b) { return DecryptContactValueUtf8(b); });
    return stored.made(bytes, [](QByteArrayView b) { return QString::fromUtf8(b); });
}

QString ContactRowReader::keyText(qint64 key)
{
    // The digits from the last, into a buffer long enough for any qint64.
    char16_t digits[24];
    char16_t* end = digits + 24;
    char16_t* at = end;
    // Negated as unsigned, because the lowest qint64 has no positive counterpart. For -120 the
    // loop writes 0, 2, 1 from the right, and the sign goes in front last.
    quint64 rest = key < 0 ? quint64(0) - quint64(key) : quint64(key);
    do {
        *--at = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest);
    if (key < 0) *--at = u'-';
    return QString(reinterpret_cast<const QChar*>(at), end - at);
}

qint64 ContactRowReader::keyid() const { return integerAt(keyid_); }

// Only nodetype 2 is a contact; any other value, NULL or a missing column makes the row a group.
bool ContactRowReader::isGroup() const
{
    if (c_ && nodetype_ >= 0 && c_->isInteger(nodetype_)) return c_->integer(nodetype_) != 2;
    return textAt(nodetype_).trimmed() != QLatin1String("2");
}
