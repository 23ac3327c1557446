#include "core/AccountKey.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/FileRoutines.h"
#include "core/InstallSettings.h"
#include "core/PasswordDigest.h"
#include "core/PendingFollow.h"
#include "core/DataModule.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/FileLinks.h"
#include "platform/WorkBeside.h"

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

// The stored password of the file open in db.
QString storedPasswordIn(Database& db)
{
    return db.scalar(QStringLiteral("select password from usermsg order by id limit 1")).toString();
}

} // namespace

std::function<void(AccountKey::Stage)> AccountKey::onStage;

QByteArray AccountKey::forPassword(const QString& password)
{
    return password.isEmpty() ? DbPassword() : password.toUtf8();
}

bool AccountKey::mayBeKeyed(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const qint64 size = f.size();
    if (size < kSmallestPage || size % kSmallestPage != 0) return false;
    // Every table of an account has a page of its own besides the first:
    // a file with fewer pages was cut short, whatever its key.
    const qint64 tables = qMax<qint64>(1, Backup::requiredAccountTables().size());
    if (size < kSmallestPage * (1 + tables)) return false;
    return !f.read(16).startsWith("SQLite format 3");
}

QString AccountKey::lastKeptCopy() { return g_lastKeyChangeCopy; }

QStringList AccountKey::lastUnprotectedCopies() { return g_lastUnprotectedCopies; }

bool AccountKey::change(const QString& newPassword, QString* error, const AccountRebuild::Progress& progress)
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
    const QByteArray newKey = forPassword(newPassword);
    const QString stored = newPassword.isEmpty() ? QStringLiteral(" ") : MakePasswordDigest(newPassword);
    if (stored.isEmpty()) return fail(QStringLiteral("no digest could be made"));
    g_lastUnprotectedCopies.clear();

    if (oldKey == newKey) {
        // The key stays (an account of an earlier version keyed with the
        // installation's key): only the stored password changes.
        Transaction t(db);
        bool written = t.isActive() && AccountService::storeAccountPasswordValue(stored);
        if (written) reachStage(Stage::CopyKept);
        written = written && t.commit();
        if (!written) return fail(QStringLiteral("the password could not be stored"));
        Account().accountPasswordDigest = newPassword.isEmpty() ? QString() : stored;
        return true;
    }

    // Two changes within one second must not put the second copy over the
    // first: each key the account had stays in its own copy. It is kept in
    // this data folder, where the next open finds it when the change is cut
    // off (a backup folder elsewhere is not looked into).
    const QString stamp = Backup::defaultBackupDir() + Clock::now().toString(QStringLiteral("MMddHHmmss"));
    const QString tail = QStringLiteral("_password_") + FileNameOf(live);
    QString kept = stamp + tail;
    for (int n = 2; QFile::exists(kept) || QFile::exists(kept + QStringLiteral(".part")); ++n)
        kept = stamp + QLatin1Char('-') + QString::number(n) + tail;
    g_lastKeyChangeCopy = kept;

    // Earlier copies that open with the installation's key follow a first
    // password: that they must is written with the password itself, so a
    // follow the end of the program or a full disk cuts off is finished at
    // a later open. Without a password no copy is weaker than the account.
    const bool copiesFollow = newKey != DbPassword() && oldKey == DbPassword();
    const bool noPassword = newKey == DbPassword();
    AccountRebuild::Request request;
    request.newKey = newKey;
    request.change = [stored, copiesFollow, noPassword](Database& fresh) {
        if (!AccountService::storeAccountPasswordValueIn(fresh, stored)) return false;
        if (copiesFollow) return PendingFollow::mark(fresh, PendingFollow::kAccount);
        if (noPassword) return PendingFollow::unmark(fresh, PendingFollow::kAccount);
        return true;
    };
    request.proves = [stored, copiesFollow](Database& fresh) {
        return storedPasswordIn(fresh) == stored &&
               (!copiesFollow || PendingFollow::marked(fresh).contains(PendingFollow::kAccount));
    };
    request.adds = {QStringLiteral("followpending")};
    request.keepAs = kept;
    request.kept = [] { reachStage(Stage::CopyKept); };
    request.placed = [] { reachStage(Stage::NewKeyWritten); };
    QString why;
    const AccountRebuild::Result result = AccountRebuild::run(request, progress, &why);
    if (result != AccountRebuild::Result::Done) {
        if (result == AccountRebuild::Result::Cancelled) return fail(QStringLiteral("stopped by the user"));
        return fail(QStringLiteral("the file could not be re-keyed: ") + why);
    }
    Account().accountPasswordDigest = newPassword.isEmpty() ? QString() : stored;
    reachStage(Stage::KeyProven);
    // The new key is proven. The earlier copies are protected first and
    // the kept copy goes last: while it is there, the next open knows
    // that this change did not end (finishInterruptedChange).
    const std::function<void()> tick = progress
        ? std::function<void()>([&progress] { progress(AccountRebuild::Step::Follow, 0, 0); })
        : std::function<void()>();
    if (tick) tick();
    // Those a change before could not reach follow as well.
    if (PendingFollow::marked(db).contains(PendingFollow::kAccount)) {
        g_lastUnprotectedCopies = Backup::protectCopies(live, newKey, tick, {kept});
        if (g_lastUnprotectedCopies.isEmpty()) PendingFollow::clear(PendingFollow::kAccount);
    }
    reachStage(Stage::CopiesProtected);
    // The copy under the old key has done its work, and one under the
    // installation's key would open for anyone. Freeing a large file takes
    // the disk a while: beside the windows.
    bool removed = false;
    RunBeside([&kept, &removed] { removed = QFile::remove(kept); }, tick);
    if (!removed) qWarning() << "password change: the copy kept first cannot be removed";
    return true;
}

int AccountKey::finishInterruptedChange(const QString& accountPath)
{
    // The copies a change kept first are named "<stamp>_password_<file>";
    // one that opens with the installation's key was kept by a protection
    // that was cut off (a password change keeps its copy under the old
    // password, which stays as a backup).
    const QString tail = QStringLiteral("_password_") + FileNameOf(accountPath);
    QStringList open;
    int removed = 0;
    for (const QString& copy : Backup::copiesOf(accountPath)) {
        if (!FileNameOf(copy).endsWith(tail)) continue;
        // A second name of the account itself: the change ended before its
        // new file took the account's place.
        if (IsSameFile(copy, accountPath)) {
            if (QFile::remove(copy))
                ++removed;
            else
                qWarning() << "account open: a second name of the account cannot be removed";
            continue;
        }
        Database probe;
        if (probe.open(copy, DbPassword(), Database::Mode::ReadOnly)) open << copy;
    }
    if (open.isEmpty()) return removed;
    // The account opened and is whole: with a password, what the change
    // left undone is done now.
    DataModule* data = DataModule::instance();
    const QByteArray key = data && data->isConnected() ? data->dbConnection.key() : QByteArray();
    if (!key.isEmpty() && key != DbPassword()) {
        const QStringList failed = Backup::protectCopies(accountPath, key, {}, open);
        // Every earlier copy followed: nothing of the change is pending.
        if (failed.isEmpty()) PendingFollow::clear(PendingFollow::kAccount);
        else qWarning() << "account open: earlier copies could not be protected:" << failed.size();
    }
    for (const QString& copy : std::as_const(open)) {
        if (QFile::remove(copy)) ++removed;
        else qWarning() << "account open: a copy kept by an unfinished protection cannot be removed";
    }
    return removed;
}

AccountKey::BackupAccess AccountKey::unlockBackup(const QString& path, AccountUi& ui, QString& password)
{
    password.clear();
    // Only whether the key opens it: the engine's check of the whole file
    // comes with the restore, beside the windows.
    if (Backup::opensAsAccount(path)) return BackupAccess::Readable;
    if (!mayBeKeyed(path)) return BackupAccess::Refused;
    QString entry;
    if (!ui.askPassword(QStringLiteral("选择账户:") + FileNameOf(path), entry)) return BackupAccess::Cancelled;
    if (entry.isEmpty() || !Backup::opensAsAccount(path, forPassword(entry))) return BackupAccess::Refused;
    password = entry;
    return BackupAccess::Readable;
}
