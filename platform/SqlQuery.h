#pragma once
// A statement on a connection and the rows it opened: the first row is
// current after a successful select; move with next()/prior()/first()/last()
// and read fields by name (case-insensitive) or position.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Database;

class SqlQuery {
public:
    explicit SqlQuery(Database* db = nullptr);
    void setDatabase(Database* db) { db_ = db; }
    Database* database() const { return db_; }

    // Runs the statement: opened as rows when its first word is select,
    // executed otherwise. See RunSql for the rules.
    bool run(const QString& sql, const QVariantList& params = {});
    // Closes the rows (the statement text is kept).
    void close();

    bool isActive() const { return active_; }
    QString sql() const { return sql_; }
    QVariantList params() const { return params_; }
    QString lastError() const { return error_; }

    int recordCount() const { return active_ ? int(rows_.size()) : 0; }
    bool isEmpty() const { return recordCount() == 0; }
    bool eof() const { return !active_ || row_ >= int(rows_.size()); }
    bool bof() const { return !active_ || row_ < 0 || rows_.isEmpty(); }
    int recNo() const { return row_; }
    void first() { row_ = 0; }
    void last() { row_ = int(rows_.size()) - 1; }
    void next() { if (row_ < int(rows_.size())) ++row_; }
    void prior() { if (row_ >= 0) --row_; }
    bool seek(int row);

    int fieldCount() const { return int(names_.size()); }
    QStringList fieldNames() const { return names_; }
    int fieldIndex(const QString& name) const;

    QVariant value(int column) const;
    QVariant value(const QString& name) const;
    bool isNull(const QString& name) const;
    QString str(const QString& name) const;
    int toInt(const QString& name, int def = 0) const;
    qint64 toInt64(const QString& name, qint64 def = 0) const;
    double toDouble(const QString& name, double def = 0) const;
    // Any non-zero number (or "true") is true.
    bool toBool(const QString& name) const;
    QDateTime dateTime(const QString& name) const;
    QByteArray blob(const QString& name) const;

private:
    friend bool RunSql(SqlQuery&, const QString&, const QVariantList&);
    bool open(bool wantRows);

    Database* db_ = nullptr;
    QString sql_;
    QVariantList params_;
    QString error_;
    QStringList names_;
    QVector<QVector<QVariant>> rows_;
    int row_ = 0;
    bool active_ = false;
};
