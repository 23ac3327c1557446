#pragma once
// Reads the current row of a select of table userinfo by column name, and
// deciphers the values of older rows (kzfield2 other than "2"), whose
// listed columns hold enciphered text.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

class SqlQuery;

class ContactRowReader {
public:
    // The query must have run; its current row is read. The column names
    // are looked up once, so one reader serves every row of the query.
    explicit ContactRowReader(const SqlQuery& query);

    // The result's column names, lower-cased, in their order.
    const QStringList& columns() const { return columns_; }
    bool has(const QString& column) const { return index_.contains(column.toLower()); }
    QVariant value(const QString& column) const;
    QVariant valueAt(int position) const;
    // The value as text; empty for NULL and for a column the row lacks.
    QString text(const QString& column) const;
    QString textAt(int position) const;
    // True for an older enciphered row.
    bool isLegacy() const;
    // The text, deciphered on an older row when the column is one of the
    // enciphered ones; a value that cannot be deciphered stays as stored.
    QString plain(const QString& column) const;
    QString plainAt(int position) const;
    qint64 keyid() const;
    bool isGroup() const;

    static QString textOf(const QVariant& value);

private:
    const SqlQuery& q_;
    QStringList columns_;
    QHash<QString, int> index_;
    int kzfield2_ = -1;
    // The legacy flag of the row last asked about.
    mutable int legacyRow_ = -1;
    mutable bool legacy_ = false;
};
