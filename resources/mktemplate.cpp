// Builds the template database of new accounts: runs the given SQL files into
// a fresh database keyed with the database password, with encrypthex()
// enciphering texts under the text cipher's key. Run by the build.
//
//   mktemplate <out> <database password> <cipher key> <file.sql>...
#include "core/TextCipher.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <sqlite3.h>

namespace {
// Set by main() before the scripts run; the SQL function reads it here because it is registered
// without user data.
QString g_cipherKey;

// SQL function of one argument: NULL stays NULL, and other values are read as UTF-8 text and
// returned as enciphered hex.
void encryptHexFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString plain = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                            sqlite3_value_bytes(argv[0]));
    try {
        const QByteArray hex = EncryptHex(plain, g_cipherKey).toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, as hex is gone once this block ends.
        sqlite3_result_text(ctx, hex.constData(), hex.size(), SQLITE_TRANSIENT);
    } catch (const std::exception& e) {
        // An exception must not pass through SQLite's C frames. As an SQL error it makes
        // sqlite3_exec() fail, and main() returns 1.
        sqlite3_result_error(ctx, e.what(), -1);
    }
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: mktemplate <out> <database password> <cipher key> <file.sql>...\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QByteArray dbKey = argv[2];
    g_cipherKey = QString::fromUtf8(argv[3]);
    // Removed at the start, so a failed run leaves no older template behind; QFile::rename() would
    // also refuse an existing target.
    QFile::remove(out);
    const QString partial = out + QStringLiteral(".part");
    QFile::remove(partial);

    sqlite3* db = nullptr;
    if (sqlite3_open(partial.toLocal8Bit().constData(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "mktemplate: cannot create %s\n", argv[1]);
        return 1;
    }
    // The key has to be set before the first statement touches the new database.
    sqlite3_key(db, dbKey.constData(), dbKey.size());
    sqlite3_create_function(db, "encrypthex", 1, SQLITE_UTF8, nullptr, encryptHexFunction, nullptr, nullptr);
    char* err = nullptr;
    // One transaction spans all the scripts, so they must not contain a begin or commit of their
    // own.
    if (sqlite3_exec(db, "begin", nullptr, nullptr, &err) != SQLITE_OK) return 1;
    // Scripts start at argv[4] and run in the order given, so a later one can build on tables of
    // an earlier one.
    for (int i = 4; i < argc; ++i) {
        QFile f(QString::fromLocal8Bit(argv[i]));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "mktemplate: cannot read %s\n", argv[i]);
            return 1;
        }
        const QByteArray sql = f.readAll();
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "mktemplate: %s: %s\n", argv[i], err ? err : "error");
            sqlite3_free(err);
            sqlite3_close(db);
            return 1;
        }
    }
    // SQLite refuses vacuum inside a transaction, so the commit comes first.
    if (sqlite3_exec(db, "commit", nullptr, nullptr, &err) != SQLITE_OK ||
        sqlite3_exec(db, "vacuum", nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "mktemplate: %s\n", err ? err : "error");
        return 1;
    }
    // Closed before the rename, so that the file is complete and no longer held open when it takes
    // its final name.
    sqlite3_close(db);
    if (!QFile::rename(partial, out)) return 1;
    return 0;
}
