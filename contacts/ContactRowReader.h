#pragma once
// Reads the current row of a select of table userinfo by column name, and
// deciphers the values of older rows (kzfield2 other than "2"), whose
// listed columns hold enciphered text.
//
// The rows come from a SqlQuery or, for the loads of many rows, straight
// from the shared fast row reader (SqlCursor): its texts are read from the
// statement without a QVariant per cell. Both give the same values.
#include "platform/SqlCursor.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class SqlRepeatedText;
class SqlQuery;

class ContactRowReader {
public:
    // The query must have run; its current row is read. The column names
    // are looked up once, so one reader serves every row of the query.
    explicit ContactRowReader(const SqlQuery& query);
    // The cursor's current row (after its next()); the same for every row.
    explicit ContactRowReader(const SqlCursor& cursor);

    // The result's column names, lower-cased, in their order.
    const QStringList& columns() const { return columns_; }
    bool has(const QString& column) const { return positionOf(column) >= 0; }
    // The position of a column (any case), or -1.
    int positionOf(const QString& column) const;
    QVariant value(const QString& column) const;
    QVariant valueAt(int position) const;
    // The value as text; empty for NULL and for a column the row lacks.
    QString text(const QString& column) const;
    QString textAt(int position) const;
    // True for an older enciphered row. Told once per row: the readers of
    // a row ask for every enciphered column.
    bool isLegacy() const
    {
        if (legacyRow_ == currentRow()) return legacy_;
        return decideLegacy();
    }
    // The text, deciphered on an older row when the column is one of the
    // enciphered ones; a value that cannot be deciphered stays as stored.
    QString plain(const QString& column) const;
    QString plainAt(int position) const;
    // The same for a column whose texts repeat over the rows of a load (the
    // sex, the importance, the work unit): a stored text met before shares
    // the string made for it, the deciphered one of an older row included
    // (stored keeps the texts as stored, deciphered those of older rows).
    QString plainAt(int position, SqlRepeatedText& stored, SqlRepeatedText& deciphered) const;
    qint64 keyid() const;
    bool isGroup() const;
    // The value as a whole number as QVariant::toLongLong reads it (0 for
    // NULL, for a missing column and for text that is no number).
    qint64 integerAt(int position) const
    {
        // An integer of the cursor straight from the statement: asked for
        // the keys and places of every row of a load.
        if (c_ && position >= 0 && position < columns_.size() && c_->isInteger(position)) return c_->integer(position);
        return otherIntegerAt(position);
    }
    // The text of a key, as QString::number gives it (made for every row of
    // a load, so without the locale's number formatting).
    static QString keyText(qint64 key);
    bool isNullAt(int position) const;

    static QString textOf(const QVariant& value);

private:
    const SqlQuery* q_ = nullptr;
    const SqlCursor* c_ = nullptr;
    QStringList columns_;
    QHash<QString, int> index_;
    int kzfield2_ = -1;
    int keyid_ = -1;
    int nodetype_ = -1;
    // Whether the column at a position is one of the enciphered ones.
    std::vector<bool> enciphered_;
    // The legacy flag of the row last asked about (its number in the query
    // or cursor).
    mutable qint64 legacyRow_ = -1;
    mutable bool legacy_ = false;

    void indexColumns(const QStringList& names);
    qint64 currentRow() const;
    qint64 otherIntegerAt(int position) const;
    bool decideLegacy() const;
};
