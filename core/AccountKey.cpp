#include "core/AccountKey.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/FileRoutines.h"
#include "core/InstallSettings.h"
#include "core/PasswordDigest.h"
#include "core/DataModule.h"
#include "platform/Clock.h"
#include "platform/Database.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

QString g_lastKeyChangeCopy;
QStringList g_lastUnprotectedCopies;

// Pages of an encrypted database are whole multiples of this.
constexpr qint64 kSmallestPage = 512;

void reachStage(AccountKey::Stage stage)
{
    if (AccountKey::onStage) AccountKey::onStage(stage);
}

// Whether path opens with key and holds stored as its account password.
bool fileHoldsKeyAndPassword(const QString& path, const QByteArray& key, const QString& stored)
{
    Database check;
    if (!check.open(path, key, Database::Mode::ReadOnly)) return false;
    return check.scalar(QStringLiteral("select password from usermsg order by id limit 1")).toString() == stored;
}

// After a failed change: the data module's connection is opened again with
// the old key. When the file does not open with it any more, the kept copy
// is put back first.
void reopenWithOldKey(const QString& live, const QByteArray& oldKey, const QString& kept)
{
    DataModule* data = DataModule::instance();
    data->dbConnection.close();
    if (!data->dbConnection.open(live, oldKey) && !kept.isEmpty()) {
        qWarning() << "password change: the account does not open with its old key; the kept copy goes back";
        const QString part = live + QStringLiteral(".part");
        QFile::remove(part);
        if (QFile::copy(kept, part) &&
            std::rename(QFile::encodeName(part).constData(), QFile::encodeName(live).constData()) == 0) {
            QFile::remove(live + QStringLiteral("-journal"));
            data->dbConnection.open(live, oldKey);
        } else {
            QFile::remove(part);
        }
    }
    if (!data->dbConnection.isOpen()) qWarning() << "password change: the account does not open again";
    Q_EMIT data->connectionChanged();
}

} // namespace

std::function<void(AccountKey::Stage)> AccountKey::onStage;

QByteArray AccountKey::ForPassword(const QString& password)
{
    return password.isEmpty() ? DbPassword() : password.toUtf8();
}

bool AccountKey::MayBeKeyed(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const qint64 size = f.size();
    if (size < kSmallestPage || size % kSmallestPage != 0) return false;
    // Every table of an account has a page of its own besides the first:
    // a file with fewer pages was cut short, whatever its key.
    const qint64 tables = qMax<qint64>(1, Backup::RequiredAccountTables().size());
    if (size < kSmallestPage * (1 + tables)) return false;
    return !f.read(16).startsWith("SQLite format 3");
}

QString AccountKey::LastKeptCopy() { return g_lastKeyChangeCopy; }

QStringList AccountKey::LastUnprotectedCopies() { return g_lastUnprotectedCopies; }

bool AccountKey::Change(const QString& newPassword, QString* error, const std::function<void()>& tick)
{
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        qWarning().noquote() << "password change failed:" << why;
        return false;
    };
    DataModule* data = DataModule::instance();
    if (!data || !data->isConnected()) return fail(QStringLiteral("no account is open"));
    Database& db = data->dbConnection;
    if (db.transactionDepth() != 0) return fail(QStringLiteral("a transaction is in progress"));
    const QString live = db.path();
    const QByteArray oldKey = db.key();
    const QByteArray newKey = ForPassword(newPassword);
    const QString stored = newPassword.isEmpty() ? QStringLiteral(" ") : MakePasswordDigest(newPassword);
    if (stored.isEmpty()) return fail(QStringLiteral("no digest could be made"));
    const bool rekey = oldKey != newKey;
    g_lastUnprotectedCopies.clear();
    const std::function<bool()> keepGoing = tick ? std::function<bool()>([&tick] {
        tick();
        return true;
    })
                                                 : std::function<bool()>();

    QString kept;
    if (rekey) {
        // Two changes within one second must not put the second copy over
        // the first: each key the account had stays in its own copy.
        const QString stamp = Backup::ResolveBackupDir() + Clock::now().toString(QStringLiteral("MMddHHmmss"));
        const QString tail = QStringLiteral("_password_") + FileNameOf(live);
        kept = stamp + tail;
        for (int n = 2; QFile::exists(kept); ++n) kept = stamp + QLatin1Char('-') + QString::number(n) + tail;
        QString why;
        if (!Backup::CopyOpenAccount(kept, &why, keepGoing)) return fail(QStringLiteral("the account could not be kept first: ") + why);
        g_lastKeyChangeCopy = kept;
    }

    bool written = false;
    {
        Transaction t(db);
        if (t.isActive() && AccountService::StoreAccountPasswordValue(stored)) {
            reachStage(Stage::CopyKept);
            if (!rekey) {
                written = t.commit();
            } else if (db.rekey(newKey)) {
                reachStage(Stage::NewKeyWritten);
                written = t.commit();
            }
        }
    }
    if (!rekey && !written) return fail(QStringLiteral("the password could not be stored"));
    // The engine says little about a failed re-key: the file itself tells.
    if (rekey && (!written || !fileHoldsKeyAndPassword(live, newKey, stored))) {
        reopenWithOldKey(live, oldKey, kept);
        // The account is whole under its old key again: the copy is not needed.
        if (data->dbConnection.isOpen()) QFile::remove(kept);
        return fail(QStringLiteral("the file could not be re-keyed"));
    }
    Account().AccountPasswordDigest = newPassword.isEmpty() ? QString() : stored;
    if (rekey) {
        reachStage(Stage::KeyProven);
        // The new key is proven. The earlier copies are protected first and
        // the kept copy goes last: while it is there, the next open knows
        // that this change did not end (FinishInterruptedChange).
        if (oldKey == DbPassword()) g_lastUnprotectedCopies = Backup::ProtectCopies(live, newKey, tick, {kept});
        reachStage(Stage::CopiesProtected);
        // The copy under the old key has done its work, and one under the
        // installation's key would open for anyone.
        if (!QFile::remove(kept)) qWarning() << "password change: the copy kept first cannot be removed";
    }
    return true;
}

int AccountKey::FinishInterruptedChange(const QString& accountPath)
{
    // The copies a change kept first are named "<stamp>_password_<file>";
    // one that opens with the installation's key was kept by a protection
    // that was cut off (a password change keeps its copy under the old
    // password, which stays as a backup).
    const QString tail = QStringLiteral("_password_") + FileNameOf(accountPath);
    QStringList open;
    for (const QString& copy : Backup::CopiesOf(accountPath)) {
        if (!FileNameOf(copy).endsWith(tail)) continue;
        Database probe;
        if (probe.open(copy, DbPassword(), Database::Mode::ReadOnly)) open << copy;
    }
    if (open.isEmpty()) return 0;
    // The account opened and is whole: with a password, what the change
    // left undone is done now.
    DataModule* data = DataModule::instance();
    const QByteArray key = data && data->isConnected() ? data->dbConnection.key() : QByteArray();
    if (!key.isEmpty() && key != DbPassword()) {
        const QStringList failed = Backup::ProtectCopies(accountPath, key, {}, open);
        if (!failed.isEmpty()) qWarning() << "account open: earlier copies could not be protected:" << failed.size();
    }
    int removed = 0;
    for (const QString& copy : std::as_const(open)) {
        if (QFile::remove(copy)) ++removed;
        else qWarning() << "account open: a copy kept by an unfinished protection cannot be removed";
    }
    return removed;
}

AccountKey::BackupAccess AccountKey::UnlockBackup(const QString& path, AccountUi& ui, QString& password)
{
    password.clear();
    // Only whether the key opens it: the engine's check of the whole file
    // comes with the restore, beside the windows.
    if (Backup::OpensAsAccount(path)) return BackupAccess::Readable;
    if (!MayBeKeyed(path)) return BackupAccess::Refused;
    QString entry;
    if (!ui.askPassword(QStringLiteral("选择账户:") + FileNameOf(path), entry)) return BackupAccess::Cancelled;
    if (entry.isEmpty() || !Backup::OpensAsAccount(path, ForPassword(entry))) return BackupAccess::Refused;
    password = entry;
    return BackupAccess::Readable;
}
