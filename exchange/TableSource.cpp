/*
 * Reads the tables of a SQLite or Jet/ACE file as lists of texts. TableSource::open() looks at the
 * first bytes, builds the reader that fits and hands it over only once that reader's own open()
 * has succeeded. That step also collects the table names. columns() and rows() check the caller's
 * name against this list first, so a name the file does not hold never gets into a query or a
 * catalog search. Each reader keeps its file open for as long as it lives.
 */
#include "exchange/TableSource.h"

#include "platform/Database.h"
#include "platform/SqlCursor.h"

#include <QFile>

#include <mdbtools.h>

#include <algorithm>
#include <vector>

namespace {

// A table name as a quoted identifier.
QString quotedTableName(const QString& name)
{
    // Doubling the quotes keeps a name such as a"b in one identifier, "a""b". Otherwise the name
    // would end at its own quote and the rest would be read as SQL.
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

class SqliteTableSource : public TableSource {
public:
    bool open(const QString& path)
    {
        // Unkeyed: an account file (keyed) does not open here.
        if (!db_.open(path, QByteArray(), Database::Mode::ReadOnly)) return false;
        // A bare underscore in LIKE matches one character of whatever kind, so it is escaped:
        // sqlite_sequence is left out, while a user's table named sqlite2 stays in the list.
        SqlCursor c(db_, QStringLiteral("select name from sqlite_master where type='table' and name not like 'sqlite\\_%' "
                                        "escape '\\' order by rowid"));
        while (c.next()) tables_ << c.text(0);
        // The loop ends the same way after the last row and on an error. failed() tells the two
        // apart, so a list cut short is not taken for the whole one.
        return !c.failed();
    }
    QStringList tables() const override { return tables_; }
    bool columns(const QString& table, QStringList& out) override
    {
        if (!tables_.contains(table)) return false;
        // The statement alone yields the column names, so no row is fetched and an empty table
        // still reports its columns.
        SqlCursor c(db_, QStringLiteral("select * from ") + quotedTableName(table) + QStringLiteral(" limit 0"));
        out = c.columnNames();
        return !c.failed();
    }
    bool rows(const QString& table, QVector<QStringList>& out) override
    {
        if (!tables_.contains(table)) return false;
        SqlCursor c(db_, QStringLiteral("select * from ") + quotedTableName(table));
        int n = -1;
        while (c.next()) {
            // The count is taken once, at the first row. A table without rows leaves n at -1 and
            // out as it was, and that still counts as success.
            if (n < 0) n = int(c.columnNames().size());
            QStringList row;
            row.reserve(n);
            for (int i = 0; i < n; ++i) row << c.textOr(i);
            out << row;
        }
        return !c.failed();
    }

private:
    Database db_;
    QStringList tables_;
};

class MdbTableSource : public TableSource {
public:
    ~MdbTableSource() override
    {
        // The handle is null when mdb_open() failed. When open() fails later, at the catalog, this
        // is what closes the file.
        if (mdb_) mdb_close(mdb_);
    }
    bool open(const QString& path)
    {
        mdb_ = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
        if (!mdb_) return false;
        // Memos longer than the default bind size would be cut; dates in a
        // fixed form, not the locale's.
        mdb_set_bind_size(mdb_, kBindSize);
        mdb_set_date_fmt(mdb_, "%Y-%m-%d %H:%M:%S");
        if (!mdb_read_catalog(mdb_, MDB_TABLE)) return false;
        for (unsigned i = 0; i < mdb_->num_catalog; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
            if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry)) continue;
            tables_ << QString::fromUtf8(entry->object_name);
        }
        return true;
    }
    QStringList tables() const override { return tables_; }
    bool columns(const QString& table, QStringList& out) override
    {
        MdbTableDef* t = readTable(table);
        if (!t) return false;
        for (unsigned i = 0; i < t->num_cols; ++i)
            out << QString::fromUtf8(static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i))->name);
        mdb_free_tabledef(t);
        return true;
    }
    bool rows(const QString& table, QVector<QStringList>& out) override
    {
        MdbTableDef* t = readTable(table);
        if (!t) return false;
        const unsigned n = t->num_cols;
        // Each column gets its own buffer of 1048577 bytes, one more than the longest text taken
        // from it. libmdb keeps the bound pointers and fills them at each fetch, so buffers and
        // lengths must neither move nor be resized until the last row is read.
        std::vector<std::vector<char>> buffers(n, std::vector<char>(kBindSize + 1));
        std::vector<int> lengths(n, 0);
        std::vector<bool> binary(n, false);
        for (unsigned i = 0; i < n; ++i) {
            const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
            binary[i] = col->col_type == MDB_OLE || col->col_type == MDB_BINARY;
            // libmdb counts columns from 1, the vectors from 0.
            mdb_bind_column(t, int(i) + 1, buffers[i].data(), &lengths[i]);
        }
        mdb_rewind_table(t);
        while (mdb_fetch_row(t)) {
            QStringList row;
            row.reserve(int(n));
            for (unsigned i = 0; i < n; ++i) {
                // The length is the one the last fetch stored, held within the buffer; 0 gives an
                // empty text. A binary column also gives an empty text instead of being dropped,
                // so that the positions still match columns().
                const int len = std::clamp(lengths[i], 0, kBindSize);
                row << (binary[i] ? QString() : QString::fromUtf8(buffers[i].data(), len));
            }
            out << row;
        }
        mdb_free_tabledef(t);
        return true;
    }

private:
    static constexpr int kBindSize = 1 << 20;
    // Gives the definition with its columns loaded, or null when the name is not in tables_ or the
    // table cannot be read. The caller owns it and must release it with mdb_free_tabledef(), as
    // columns() and rows() do.
    MdbTableDef* readTable(const QString& table)
    {
        if (!tables_.contains(table)) return nullptr;
        for (unsigned i = 0; i < mdb_->num_catalog; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
            if (entry->object_type != MDB_TABLE || QString::fromUtf8(entry->object_name) != table) continue;
            MdbTableDef* t = mdb_read_table(entry);
            if (!t) return nullptr;
            if (!mdb_read_columns(t)) {
                mdb_free_tabledef(t);
                return nullptr;
            }
            return t;
        }
        return nullptr;
    }
    MdbHandle* mdb_ = nullptr;
    QStringList tables_;
};

} // namespace

std::unique_ptr<TableSource> TableSource::open(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray head = f.read(32);
    f.close();
    // The sixteen bytes are fifteen characters and the zero byte after them. The length is given
    // because a view made from the literal alone would stop before that zero.
    if (head.startsWith(QByteArrayView("SQLite format 3\0", 16))) {
        auto s = std::make_unique<SqliteTableSource>();
        if (s->open(path)) return s;
        return nullptr;
    }
    // Jet 3/4 and ACE files name themselves after their first four bytes.
    const QByteArray kind = head.mid(4, 15);
    // Both names are fifteen characters long, hence the length given to mid(). A shorter file
    // yields fewer bytes and matches neither.
    if (kind == "Standard Jet DB" || kind == "Standard ACE DB") {
        auto s = std::make_unique<MdbTableSource>();
        if (s->open(path)) return s;
    }
    return nullptr;
}
