#pragma once
// One connection to a keyed SQLCipher database file.
//
// Every value goes in as a bound "?" parameter. QVariant kinds bind as:
// null -> NULL, bool -> 0/1, integers, doubles, QByteArray -> blob,
// QDateTime -> "yyyy-MM-dd HH:mm:ss" (NULL when invalid), QDate ->
// "yyyy-MM-dd", QTime -> "HH:mm:ss", anything else -> text.
//
// The collation GBK (code page 936 byte order) is registered on every
// connection, and every connection overwrites what it frees (secure_delete),
// databases attached to it included. Nested transactions become savepoints. Each connection keeps
// up to 64 MiB of deciphered pages, so the scans of a large account read
// and decipher the file once rather than on every pass.
//
// A connection belongs to the thread that opened it: it takes no lock of
// its own, so it must never be used from another thread.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

class Database {
public:
    enum class Mode { OpenExisting, CreateIfMissing, ReadOnly };

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens and keys the file, then reads its schema to prove the key.
    // False (and closed) when the file is missing, is no database, or the key
    // is wrong; lastError() tells which.
    bool open(const QString& path, const QByteArray& key, Mode mode = Mode::OpenExisting);
    // The key the open file was opened or last re-keyed with.
    QByteArray key() const { return key_; }
    // Re-encrypts the whole file under newKey in place. A transaction in
    // progress commits together with the new key, in one atomic step: after
    // a crash the file holds either the old key with the old rows or the
    // new key with the new ones. The engine reports few failures here, so a
    // caller proves the new key with a connection of its own; after a false
    // result the connection must be opened again with its old key.
    bool rekey(const QByteArray& newKey);
    // The key a new file (an attached copy) is to be made with, for the
    // passphrase: its salt drawn here and the key made from both, handed to
    // the engine ready (its own derivation is several times slower).
    static QByteArray keyForNewFile(const QByteArray& passphrase);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // Exchanges the connections of two objects (keying a file is slow: an
    // open connection is handed over rather than opened twice).
    void swap(Database& other);
    QString path() const { return path_; }
    QString lastError() const { return lastError_; }
    sqlite3* handle() const { return db_; }

    // Runs one statement, discarding any rows. False on failure.
    bool exec(const QString& sql, const QVariantList& params = {});
    // First column of the first row; an invalid QVariant when there is no
    // row, the value is NULL or the statement fails.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // The rowids of a table (one of the account's own, never outside input)
    // from its lowest to its highest: never fewer than the rows it holds,
    // found from the table's key alone where a count walks a whole index
    // (15-20 ms at 100 000 rows); 0 for an empty table. For a choice or
    // room made ahead that needs no exact count.
    qint64 rowidSpan(QLatin1StringView table);

    // How long a statement waits for a lock another connection holds before
    // it fails as "database is locked" (kDefaultBusyTimeoutMs from the open on).
    static constexpr int kDefaultBusyTimeoutMs = 5000;
    void setBusyTimeout(int ms);
    int busyTimeout() const { return busyTimeoutMs_; }

    qint64 lastInsertId() const;
    int changes() const;
    // A mark of the file's rows as this connection sees them: it moves with
    // every row this connection writes (rolled back or not) and every
    // commit of another connection, and differs between connections. Two
    // equal marks mean no row changed in between; reading it is one step.
    struct ChangeMark {
        const sqlite3* connection = nullptr;
        qint64 ownWrites = -1;
        qint64 otherCommits = -1;
        bool operator==(const ChangeMark&) const = default;
    };
    ChangeMark changeMark();

    QStringList tables() const;
    QStringList columns(const QString& table) const;
    bool hasTable(const QString& table) const;
    bool hasColumn(const QString& table, const QString& column) const;

    // Opens a transaction, or a savepoint inside one. A write transaction
    // takes the file's write lock at once; a read transaction (deferred)
    // only shares the file until its first write, so a pass that usually
    // only reads never waits for or blocks another writer. An exclusive
    // transaction also keeps every other connection from reading the file
    // until it ends (a file about to be replaced).
    enum class Lock { Write, Read, Exclusive };
    bool begin(Lock lock = Lock::Write);
    bool commit();
    bool rollback();
    int transactionDepth() const { return depth_; }
    // Runs fn once the transaction in force is committed (at once when none
    // is open); a rollback of the transaction or savepoint it was queued in
    // drops it. Used to announce changes only after they stick.
    void runAfterCommit(std::function<void()> fn);

    // Prepares (or takes from the cache) a statement with its values bound.
    // The caller steps it and hands it back with release().
    sqlite3_stmt* prepare(const QString& sql, const QVariantList& params);
    void release(sqlite3_stmt* stmt);

    // Converts the current row's column of a stepped statement.
    static QVariant columnValue(sqlite3_stmt* stmt, int column);

    void setError(const QString& error) { lastError_ = error; }

    // Keeps thing alive for as long as this connection stays open on its
    // file (the lock that says which program has the file open): let go
    // by close(), carried along by swap().
    void holdWhileOpen(std::shared_ptr<void> thing) { heldWhileOpen_ = std::move(thing); }
    bool holdsSomething() const { return heldWhileOpen_ != nullptr; }

private:
    bool rawExec(const QByteArray& sql);
    void clearCache();

    sqlite3* db_ = nullptr;
    QString path_;
    QByteArray key_;
    QString lastError_;
    int depth_ = 0;
    int busyTimeoutMs_ = 0;
    // Work queued by runAfterCommit with the depth it was queued at.
    QVector<QPair<int, std::function<void()>>> afterCommit_;
    QHash<QString, sqlite3_stmt*> cache_;
    QVector<QString> cacheOrder_;
    std::shared_ptr<void> heldWhileOpen_;
};

// Sets how long the connection waits for a lock while it lives (0: not at
// all), then gives it back the wait it had.
class LockWait {
public:
    LockWait(Database& db, int ms) : db_(db), before_(db.busyTimeout()) { db_.setBusyTimeout(ms); }
    ~LockWait() { db_.setBusyTimeout(before_); }
    LockWait(const LockWait&) = delete;
    LockWait& operator=(const LockWait&) = delete;

private:
    Database& db_;
    int before_;
};

// Keeps a transaction open for its lifetime: commit() makes it stick, leaving
// the scope without commit() rolls it back.
class Transaction {
public:
    explicit Transaction(Database& db, Database::Lock lock = Database::Lock::Write);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool isActive() const { return active_; }
    bool commit();
    void rollback();

private:
    Database& db_;
    bool active_ = false;
};
