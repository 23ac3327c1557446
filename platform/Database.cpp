#include "platform/Database.h"

#include "platform/DbTime.h"
#include "platform/DebugLog.h"
#include "platform/Gbk.h"
#include "platform/StatementWatch.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <nettle/pbkdf2.h>
#include <sqlite3.h>
#include <utility>

namespace {

constexpr int kCacheSize = 64;
// The page cache of a connection, in KiB (a negative cache_size): the
// engine's default of 2 000 KiB holds less than a large account, and every
// page read again from the file is deciphered again.
constexpr const char* kPageCachePragma = "pragma cache_size=-65536";

int gbkCollate(void*, int lenA, const void* a, int lenB, const void* b)
{
    QString sa = QString::fromUtf8(static_cast<const char*>(a), lenA);
    QString sb = QString::fromUtf8(static_cast<const char*>(b), lenB);
    return Gbk::compare(sa, sb);
}

// The engine's key, made here and handed over ready ("x'<key><salt>'"):
// the engine derives it from the passphrase with PBKDF2-HMAC-SHA1 over the
// file's salt (16 bytes, the first of the file), 64 000 rounds, 32 bytes,
// and so does this, several times faster, on every open, copy and re-key.
constexpr int kKeySaltBytes = 16;

QByteArray readyKeyWithSalt(const QByteArray& passphrase, const QByteArray& salt)
{
    constexpr unsigned kRounds = 64000;
    constexpr int kKeyBytes = 32;
    uint8_t key[kKeyBytes];
    pbkdf2_hmac_sha1(size_t(passphrase.size()), reinterpret_cast<const uint8_t*>(passphrase.constData()), kRounds,
                     size_t(salt.size()), reinterpret_cast<const uint8_t*>(salt.constData()), size_t(kKeyBytes), key);
    const QByteArray ready =
        "x'" + QByteArray(reinterpret_cast<const char*>(key), kKeyBytes).toHex() + salt.toHex() + "'";
    std::fill(std::begin(key), std::end(key), uint8_t(0));
    return ready;
}

// The key of an existing keyed file; empty where the engine is left to
// derive it itself (a new or empty file, a key handed over ready already,
// a plain database).
QByteArray readyKeyOf(const QString& path, const QByteArray& passphrase)
{
    if (passphrase.isEmpty() || passphrase.startsWith("x'")) return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray salt = f.read(kKeySaltBytes);
    if (salt.size() != kKeySaltBytes || salt == QByteArray("SQLite format 3\0", kKeySaltBytes)) return {};
    return readyKeyWithSalt(passphrase, salt);
}

bool bindValue(sqlite3_stmt* stmt, int index, const QVariant& v)
{
    if (v.isNull() || !v.isValid()) return sqlite3_bind_null(stmt, index) == SQLITE_OK;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, v.toBool() ? 1 : 0) == SQLITE_OK;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(stmt, index, v.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, v.toDouble()) == SQLITE_OK;
    case QMetaType::QByteArray: {
        QByteArray b = v.toByteArray();
        return sqlite3_bind_blob64(stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }
    case QMetaType::QDateTime: {
        QVariant t = DbTime::toDb(v.toDateTime());
        if (t.isNull()) return sqlite3_bind_null(stmt, index) == SQLITE_OK;
        QByteArray u = t.toString().toUtf8();
        return sqlite3_bind_text(stmt, index, u.constData(), u.size(), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case QMetaType::QDate: {
        QVariant t = DbTime::toDb(v.toDate());
        if (t.isNull()) return sqlite3_bind_null(stmt, index) == SQLITE_OK;
        QByteArray u = t.toString().toUtf8();
        return sqlite3_bind_text(stmt, index, u.constData(), u.size(), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case QMetaType::QTime: {
        QTime tm = v.toTime();
        if (!tm.isValid()) return sqlite3_bind_null(stmt, index) == SQLITE_OK;
        QByteArray u = tm.toString(QStringLiteral("HH:mm:ss")).toUtf8();
        return sqlite3_bind_text(stmt, index, u.constData(), u.size(), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    default: {
        QByteArray u = v.toString().toUtf8();
        return sqlite3_bind_text(stmt, index, u.constData(), u.size(), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    }
}

} // namespace

Database::Database() = default;

Database::~Database() { close(); }

bool Database::open(const QString& path, const QByteArray& key, Mode mode)
{
    close();
    lastError_.clear();
    if (mode != Mode::CreateIfMissing && !QFileInfo::exists(path)) {
        lastError_ = QStringLiteral("file does not exist");
        return false;
    }
    int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY
                                       : (SQLITE_OPEN_READWRITE | (mode == Mode::CreateIfMissing ? SQLITE_OPEN_CREATE : 0));
    // Every connection is opened, used and closed on the user-interface
    // thread (the program starts no other thread that reads or writes an
    // account), so the engine's per-connection mutex, taken on every call
    // including each column read, only costs time.
    flags |= SQLITE_OPEN_NOMUTEX;
    sqlite3* db = nullptr;
    QByteArray p = path.toUtf8();
    if (sqlite3_open_v2(p.constData(), &db, flags, nullptr) != SQLITE_OK) {
        lastError_ = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open");
        if (db) sqlite3_close(db);
        return false;
    }
    QByteArray ready = readyKeyOf(path, key);
    const QByteArray& given = ready.isEmpty() ? key : ready;
    const int keyed = given.isEmpty() ? SQLITE_OK : sqlite3_key(db, given.constData(), int(given.size()));
    ready.fill('0');
    if (keyed != SQLITE_OK) {
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, kDefaultBusyTimeoutMs);
    StatementWatch::watch(db);
    sqlite3_create_collation_v2(db, "GBK", SQLITE_UTF8, nullptr, gbkCollate, nullptr);
    // Proves the key: an encrypted file read with a wrong key fails here.
    char* err = nullptr;
    if (sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, &err) != SQLITE_OK) {
        lastError_ = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
        sqlite3_free(err);
        sqlite3_close(db);
        return false;
    }
    db_ = db;
    path_ = path;
    key_ = key;
    depth_ = 0;
    busyTimeoutMs_ = kDefaultBusyTimeoutMs;
    if (mode != Mode::ReadOnly) rawExec("pragma foreign_keys=off");
    // A freed cell or page is overwritten with zeros, whatever the engine's
    // build chose: a value replaced or deleted (an old secret's text) never
    // stays in the free space of the file or of a copy attached to it.
    rawExec("pragma secure_delete=on");
    rawExec(kPageCachePragma);
    return true;
}

void Database::swap(Database& other)
{
    std::swap(db_, other.db_);
    std::swap(path_, other.path_);
    std::swap(key_, other.key_);
    std::swap(lastError_, other.lastError_);
    std::swap(depth_, other.depth_);
    std::swap(busyTimeoutMs_, other.busyTimeoutMs_);
    afterCommit_.swap(other.afterCommit_);
    cache_.swap(other.cache_);
    cacheOrder_.swap(other.cacheOrder_);
    heldWhileOpen_.swap(other.heldWhileOpen_);
}

void Database::close()
{
    clearCache();
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    key_.clear();
    depth_ = 0;
    afterCommit_.clear();
    heldWhileOpen_.reset();
}

void Database::clearCache()
{
    for (sqlite3_stmt* s : std::as_const(cache_)) sqlite3_finalize(s);
    cache_.clear();
    cacheOrder_.clear();
}

bool Database::rekey(const QByteArray& newKey)
{
    if (!db_ || newKey.isEmpty()) {
        lastError_ = QStringLiteral("no connection or no key");
        return false;
    }
    // Inside a transaction the engine rewrites every page into it and
    // commits the lot; "commit" afterwards finds nothing left to do.
    // The file keeps its salt: the new key is made over it here.
    QByteArray ready = readyKeyOf(path_, newKey);
    const QByteArray& given = ready.isEmpty() ? newKey : ready;
    const int rekeyed = sqlite3_rekey(db_, given.constData(), int(given.size()));
    ready.fill('0');
    if (rekeyed != SQLITE_OK) {
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
        return false;
    }
    key_ = newKey;
    return true;
}

QByteArray Database::keyForNewFile(const QByteArray& passphrase)
{
    if (passphrase.isEmpty() || passphrase.startsWith("x'")) return passphrase;
    QByteArray salt(kKeySaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kKeySaltBytes / 4);
    return readyKeyWithSalt(passphrase, salt);
}

bool Database::rawExec(const QByteArray& sql)
{
    if (!db_) return false;
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        lastError_ = QString::fromUtf8(err ? err : sqlite3_errmsg(db_));
        sqlite3_free(err);
        return false;
    }
    return true;
}

sqlite3_stmt* Database::prepare(const QString& sql, const QVariantList& params)
{
    if (!db_) {
        lastError_ = QStringLiteral("no connection");
        return nullptr;
    }
    sqlite3_stmt* stmt = cache_.take(sql);
    if (stmt) {
        cacheOrder_.removeOne(sql);
    } else {
        QByteArray u = sql.toUtf8();
        if (sqlite3_prepare_v2(db_, u.constData(), u.size(), &stmt, nullptr) != SQLITE_OK || !stmt) {
            lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
            if (stmt) sqlite3_finalize(stmt);
            if (lastError_.isEmpty() || !stmt) lastError_ = lastError_.isEmpty() ? QStringLiteral("empty statement") : lastError_;
            return nullptr;
        }
    }
    if (sqlite3_bind_parameter_count(stmt) != params.size()) {
        lastError_ = QStringLiteral("statement expects %1 values, %2 given")
                         .arg(sqlite3_bind_parameter_count(stmt))
                         .arg(params.size());
        sqlite3_finalize(stmt);
        return nullptr;
    }
    for (int i = 0; i < params.size(); ++i) {
        if (!bindValue(stmt, i + 1, params[i])) {
            lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_finalize(stmt);
            return nullptr;
        }
    }
    return stmt;
}

void Database::release(sqlite3_stmt* stmt)
{
    if (!stmt) return;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    const char* text = sqlite3_sql(stmt);
    QString key = QString::fromUtf8(text ? text : "");
    // A statement of a connection closed meanwhile (a reader that let the
    // windows run while it stepped) goes with that connection.
    if (key.isEmpty() || cache_.contains(key) || !db_ || sqlite3_db_handle(stmt) != db_) {
        sqlite3_finalize(stmt);
        return;
    }
    // Schema statements are not worth keeping.
    if (!sqlite3_stmt_readonly(stmt) && !key.trimmed().startsWith(QLatin1String("insert"), Qt::CaseInsensitive) &&
        !key.trimmed().startsWith(QLatin1String("update"), Qt::CaseInsensitive) &&
        !key.trimmed().startsWith(QLatin1String("delete"), Qt::CaseInsensitive)) {
        sqlite3_finalize(stmt);
        return;
    }
    cache_.insert(key, stmt);
    cacheOrder_.append(key);
    while (cacheOrder_.size() > kCacheSize) {
        QString old = cacheOrder_.takeFirst();
        if (sqlite3_stmt* s = cache_.take(old)) sqlite3_finalize(s);
    }
}

QVariant Database::columnValue(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                          sqlite3_column_bytes(stmt, column)));
    case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(stmt, column);
        int n = sqlite3_column_bytes(stmt, column);
        return QVariant(QByteArray(static_cast<const char*>(data), n));
    }
    default:
        return QVariant();
    }
}

bool Database::exec(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* stmt = prepare(sql, params);
    if (!stmt) return false;
    // SQLCipher's export copies with the trace function cleared but its
    // events still asked for, and calls the cleared function: a watched
    // connection is not watched while it exports.
    const bool exports = sql.contains(QLatin1String("sqlcipher_export"), Qt::CaseInsensitive);
    if (exports) StatementWatch::unwatch(db_);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {}
    if (exports) StatementWatch::watch(db_);
    bool ok = rc == SQLITE_DONE;
    if (!ok) lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
    release(stmt);
    return ok;
}

qint64 Database::rowidSpan(QLatin1StringView table)
{
    // Each of max and min alone is a search of the table's key.
    const QString t = QString(table);
    const QVariant high = scalar(QStringLiteral("select max(rowid) from ") + t);
    if (!high.isValid()) return 0;
    return high.toLongLong() - scalar(QStringLiteral("select min(rowid) from ") + t).toLongLong() + 1;
}

QVariant Database::scalar(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* stmt = prepare(sql, params);
    if (!stmt) return {};
    QVariant out;
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW && sqlite3_column_count(stmt) > 0) {
        out = columnValue(stmt, 0);
    } else if (rc != SQLITE_DONE) {
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
    }
    release(stmt);
    return out;
}

void Database::setBusyTimeout(int ms)
{
    busyTimeoutMs_ = ms;
    if (db_) sqlite3_busy_timeout(db_, ms);
}

qint64 Database::lastInsertId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

int Database::changes() const { return db_ ? sqlite3_changes(db_) : 0; }

Database::ChangeMark Database::changeMark()
{
    ChangeMark m;
    if (!db_) return m;
    m.connection = db_;
    m.ownWrites = sqlite3_total_changes(db_);
    if (sqlite3_stmt* st = prepare(QStringLiteral("pragma data_version"), {})) {
        if (sqlite3_step(st) == SQLITE_ROW) m.otherCommits = sqlite3_column_int64(st, 0);
        release(st);
    }
    return m;
}

QStringList Database::tables() const
{
    QStringList out;
    if (!db_) return out;
    sqlite3_stmt* stmt = nullptr;
    const char* sql = "select name from sqlite_master where type='table' and name not like 'sqlite_%' order by name";
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) return out;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return out;
}

QStringList Database::columns(const QString& table) const
{
    QStringList out;
    if (!db_) return out;
    // Table names cannot be bound; accept only a plain identifier.
    for (QChar c : table)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_'))) return out;
    QByteArray sql = "pragma table_info([" + table.toUtf8() + "])";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) return out;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    sqlite3_finalize(stmt);
    return out;
}

bool Database::hasTable(const QString& table) const
{
    for (const QString& t : tables())
        if (t.compare(table, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool Database::hasColumn(const QString& table, const QString& column) const
{
    for (const QString& c : columns(table))
        if (c.compare(column, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool Database::begin(Lock lock)
{
    if (!db_) return false;
    const char* start = lock == Lock::Write ? "begin immediate" : lock == Lock::Read ? "begin deferred" : "begin exclusive";
    bool ok = depth_ == 0 ? rawExec(start)
                          : rawExec(QStringLiteral("savepoint qm%1").arg(depth_).toUtf8());
    if (ok) ++depth_;
    else qCWarning(lcSql) << "begin failed:" << lastError_;
    return ok;
}

bool Database::commit()
{
    if (!db_ || depth_ == 0) return false;
    bool ok = depth_ == 1 ? rawExec("commit")
                          : rawExec(QStringLiteral("release qm%1").arg(depth_ - 1).toUtf8());
    if (ok) --depth_;
    else qCWarning(lcSql) << "commit failed:" << lastError_;
    if (ok && depth_ == 0 && !afterCommit_.isEmpty()) {
        const auto work = std::exchange(afterCommit_, {});
        for (const auto& item : work) item.second();
    }
    return ok;
}

void Database::runAfterCommit(std::function<void()> fn)
{
    if (!fn) return;
    if (depth_ == 0) {
        fn();
        return;
    }
    afterCommit_.append({depth_, std::move(fn)});
}

bool Database::rollback()
{
    if (!db_ || depth_ == 0) return false;
    bool ok;
    if (depth_ == 1) {
        ok = rawExec("rollback");
        // A failed rollback still ends the transaction in SQLite's eyes
        // when autocommit is back on.
        if (!ok && sqlite3_get_autocommit(db_)) ok = true;
    } else {
        QByteArray name = QStringLiteral("qm%1").arg(depth_ - 1).toUtf8();
        ok = rawExec("rollback to " + name) && rawExec("release " + name);
    }
    // What was queued inside the rolled-back level never happened.
    const int level = depth_;
    afterCommit_.erase(std::remove_if(afterCommit_.begin(), afterCommit_.end(),
                                      [level](const auto& item) { return item.first >= level; }),
                       afterCommit_.end());
    --depth_;
    return ok;
}

Transaction::Transaction(Database& db, Database::Lock lock) : db_(db) { active_ = db_.begin(lock); }

Transaction::~Transaction()
{
    if (active_) db_.rollback();
}

bool Transaction::commit()
{
    if (!active_) return false;
    active_ = false;
    if (db_.commit()) return true;
    db_.rollback();
    return false;
}

void Transaction::rollback()
{
    if (!active_) return;
    active_ = false;
    db_.rollback();
}
