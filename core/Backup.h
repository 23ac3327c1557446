#pragma once
// Backups of the open account: the automatic copies the data module's
// 60-second timer makes, manual copies, restoring a copy over the open
// account, and compacting the account file.
//
// Every copy of the open account is the engine's online backup stepped on
// the account's own connection (core/SteppedCopy.h), so the user's saves
// go on meanwhile and into the copy; a copy of another file (a copy
// re-keyed or changed) is taken through a connection of its own
// (sqlcipher_export inside one read transaction). Either is written under a
// temporary name beside the target with the key it is to have, flushed,
// proved to open with that key and only then renamed into place. A file
// that is open for writing is never copied byte by byte. The running
// program's automatic backup writes its copy in the background
// (core/BackgroundBackup.h) and lists it through the steps of a tick below.
#include "core/AccountRebuild.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class AccountUi;
class Database;
class DataModule;

// The backup values of config.ini [SYS], with the limits applied.
struct BackupSettings {
    bool autoOn = true;    // AUTOBak
    QString dir;           // BakPath resolved to an existing folder (with "/")
    int minutes = 30;      // BakTime, at least 10
    int keepCount = 3;     // BakCount, 5 when below 3
    QString unusable;      // BakPath's folder when it cannot be made (dir is then the default)

    static BackupSettings read();
};

class Backup {
public:
    // AppDir() + "data/backup/".
    static QString defaultBackupDir();
    // The folder a [SYS] BakPath text names, with "/" separators and a
    // trailing "/": a relative path is taken inside AppDir(), never the
    // working folder; an empty one is defaultBackupDir(). Makes nothing.
    static QString backupFolderFor(const QString& bakPath);
    // The folder of the automatic backups: [SYS] BakPath when it names a
    // folder that exists or can be made, else defaultBackupDir(). Created
    // when missing; ends with "/". unusable, when given, receives BakPath's
    // folder when it names one that cannot be made (empty otherwise): the
    // automatic backup then fails and says so instead of using the default.
    static QString resolveBackupDir(QString* unusable = nullptr);
    static int effectiveMinutes(int configured) { return configured < 10 ? 10 : configured; }
    static int effectiveKeepCount(int configured) { return configured < 3 ? 5 : configured; }

    // dir + "MMddHHmmss_" + the account's file name.
    static QString autoBackupName(const QString& dir, const QDateTime& moment, const QString& accountFile);
    // Whether fileName is an automatic backup of the account file named
    // accountFileName: ten digits, "_", then that name exactly.
    static bool isAutoBackupName(const QString& fileName, const QString& accountFileName);

    // Writes a consistent copy of the open account to target (replacing it
    // only once the copy has been flushed and has proved to open). False
    // and a reason on failure; target is then untouched. Refuses the open
    // account's own file. The copy is stepped on the account's own
    // connection (core/SteppedCopy.h): keepGoing, when given, is asked
    // after every step of a few milliseconds (a save made there is stored
    // at once and goes into the copy) and while the copy is flushed and
    // proved beside; the copy stops, leaving nothing behind, when it
    // answers false.
    static bool copyOpenAccount(const QString& target, QString* error = nullptr,
                                const std::function<bool()>& keepGoing = {});
    // Writes a copy of the database at source (opened with sourceKey) to
    // target, keyed with targetKey, through the same steps: written beside
    // the target, proved to open with targetKey, renamed into place. source
    // and target may be one file, which is then re-keyed in one step.
    static bool copyDatabase(const QString& source, const QByteArray& sourceKey, const QString& target,
                             const QByteArray& targetKey, QString* error = nullptr,
                             const std::function<bool()>& keepGoing = {});

    // Whether fileName is a copy of the account file named accountFileName
    // by this program's own naming: an automatic backup, the copy a restore,
    // a password change or a replaced account kept
    // ("MMddHHmmss[-n]_restore_", "_password_", "_replaced_" + the name), or
    // a manual backup under the proposed name ("yyyyMMdd" + the name).
    static bool isCopyOf(const QString& fileName, const QString& accountFileName);
    // The account file name a copy of this program's naming is of (empty
    // when fileName has none of those forms).
    static QString accountOfCopy(const QString& fileName);
    // The identity mark (AccountMarkOf) the database at path carries, read
    // on a read-only connection opened with key (DbPassword() when empty).
    // Empty when it does not open or carries none.
    static QString markOfCopy(const QString& path, const QByteArray& key = QByteArray());
    // The open account's mark (empty when none is open or it has none).
    static QString openAccountMark();
    // The copies of the account at accountPath that exist: those of the
    // naming above in the backup folders in the data folder, in the data
    // folder and beside the account, and the automatic backups in the data
    // folder that the open account's backup list names.
    static QStringList copiesOf(const QString& accountPath);
    // Re-keys with newKey every copy of the account that still opens with
    // DbPassword(), each through a verified copy that replaces it and keeps
    // its modification time. Copies are known by their content, not their
    // names: every database file under the data folder (its backup folders
    // included), beside the account or named in its backup list inside the
    // data folder that carries the account's identity (AccountMarkOf); one
    // older than identities by this program's naming. A copy outside the data
    // folder (but beside the account) is never touched: a copied data folder
    // still names the original's copies, which are not this one's to change. The copies that could not be re-keyed are
    // returned (they stay as they were). tick, when given, is called now and
    // then. The copies named in except are left alone.
    static QStringList protectCopies(const QString& accountPath, const QByteArray& newKey,
                                     const std::function<void()>& tick = {}, const QStringList& except = {});

    // A change that a new secret of the open account (the safe's answer,
    // the documents password) makes in every copy of the account, so that
    // no copy keeps in a weaker form what the account now seals.
    struct CopyChange {
        // Whether the copy open in db still lacks the change.
        std::function<bool(Database& db)> needed;
        // Makes the change in db (a new file of the copy), inside a
        // transaction of the caller's; false when it cannot.
        std::function<bool(Database& db)> apply;
    };
    // The copies of the open account that still need change, found as
    // protectCopies finds them (by content, whatever their names: every
    // file under the data folder and its backup folders whose size is a
    // whole number of pages, beside the account, named in its backup list
    // inside the data folder; the account's own by its identity), opened
    // with the account's key or DbPassword().
    // keepGoing is asked before each file; false ends the search.
    static QStringList copiesNeeding(const CopyChange& change, const std::function<bool()>& keepGoing = {});
    // Makes change in the copy at path through a new file written beside it
    // with the copy's key, changed, proved (it opens, passes its check and no
    // longer needs the change) and renamed over it; the copy keeps its key
    // and modification time. False, with the reason, when anything failed:
    // the copy is then as it was.
    static bool changeCopy(const QString& path, const CopyChange& change, QString* error = nullptr,
                           const std::function<bool()>& keepGoing = {});

    // One tick of the automatic backup. True when a copy was made and
    // listed in databaklist; a copy that cannot be listed would never be
    // pruned, so it is removed and the tick fails (autoBackupFailed).
    // keepGoing, when given, is asked now and then while the copy is written
    // and checked; when it answers false the copy stops, leaving nothing
    // behind and reporting no failure, and the next copy is due after the
    // interval.
    // A tick that finds the account locked by another connection ("database
    // is locked") reports nothing and leaves the backup due, so the next
    // tick tries again; only when kBusyTicks ticks in a row found it so is
    // the failure reported, as busy (autoBackupFailed's busy).
    static bool autoBackupTick(const std::function<bool()>& keepGoing = {});
    static constexpr int kBusyTicks = 3;

    // The steps of one tick, for a copy written elsewhere (in the
    // background). beginAutoBackup decides whether a copy is due and takes
    // the tick (the next copy is due after the interval); the copy is then
    // written to target; endAutoBackup lists it, prunes the old ones and
    // says how it went, as autoBackupTick does.
    struct AutoBackupPlan {
        QString account;      // CurrentDbFile
        QString live;         // the file of the data module's connection
        QString target;
        QDateTime moment;
        BackupSettings settings;
        QDateTime lastBefore; // the tick before, given back by giveBackAutoBackup
        QString lastFileBefore;
    };
    static std::optional<AutoBackupPlan> beginAutoBackup();
    // copied: the copy is at plan.target; else why is the failure's reason.
    // listed: listAutoBackup listed it already.
    static bool endAutoBackup(const AutoBackupPlan& plan, bool copied, QString why, bool listed = false);
    // endAutoBackup's listing on its own, before the copy is put in place:
    // the row of plan.target in databaklist. Busy when another connection
    // holds the account past the connection's wait for a lock (nothing was
    // written: the listing may be tried again); why says a failure.
    enum class Listing { Listed, Busy, Failed };
    static Listing listAutoBackup(const AutoBackupPlan& plan, QString* why);
    // Takes back listAutoBackup's row when its copy could not be put in
    // place, so the list never names a file that is not there.
    static bool unlistAutoBackup(const AutoBackupPlan& plan);
    // Undoes beginAutoBackup: the copy is due again at the next tick.
    static void giveBackAutoBackup(const AutoBackupPlan& plan);
    // Proves that a copy opens with the key it was written with, passes
    // SQLite's quick check and holds exactly expectedTables. keepGoing,
    // when given, is asked now and then; the check fails when it answers
    // false.
    static bool verifyCopy(const QString& path, const QByteArray& key, const QStringList& expectedTables, QString* why,
                           const std::function<bool()>& keepGoing = {});
    // The moment of the last automatic backup of this run (invalid: none).
    static QDateTime lastAutoBackupTime();
    // Forgets it, so the next tick backs up at once.
    static void resetAutoBackupTime();

    // At the opening of an account: the rows of its backup list (databaklist)
    // that an earlier version wrote absolute are stored as this version
    // stores them, relative to the data folder when the copy lies in it (or,
    // for a row into another data folder, when this one holds the copy under
    // the same name: the folder was copied or moved). A row naming a copy
    // elsewhere stays absolute. The number of rows changed.
    static int storeBackupListRelative();

    // Removes the unfinished copies (".part" and its "-journal") of this
    // program's naming for the account file named accountFileName that a
    // killed backup, re-key or restore left in dir, when older than
    // olderThanSeconds. The number of files removed.
    static int removeStaleParts(const QString& dir, const QString& accountFileName, int olderThanSeconds = 600);
    // At the opening of the account at accountPath: every unfinished copy
    // of its naming in the backup folders of this data folder and beside
    // the account goes, and every ".part" (with its "-journal", the parts of
    // a part too) that a killed or failed write of a copy of any name left
    // where copies are looked for (copiesNeeding): one whose copy, or
    // itself, opens as an account (one copy of the program runs per data
    // folder and per account, so none is being written). Nothing outside
    // this data folder is touched but what lies beside the account. The
    // number of files removed.
    static int removeLeftoverParts(const QString& accountPath);

    // Whether path is an account database of this program: it opens with
    // key (DbPassword() when empty), passes SQLite's quick check and holds
    // every table an account has (requiredAccountTables()). False for a blank
    // or missing path.
    // keepGoing, when given, is asked now and then during the check, which
    // fails when it answers false.
    // With keepGoing the check runs beside the calling thread (its windows
    // keep painting through the engine's long check), which asks keepGoing
    // every few milliseconds; a stop is answered at once.
    static bool testOpenBackup(const QString& path, const QByteArray& key = QByteArray(),
                               const std::function<bool()>& keepGoing = {});
    // Whether path opens with key (DbPassword() when empty) and holds every
    // table an account has, without the engine's check of the whole file
    // (a few pages read): the key that opens a copy.
    static bool opensAsAccount(const QString& path, const QByteArray& key = QByteArray());
    // The tables of the built-in template that every account holds (lower
    // case; those the upgrade adds to older files left out).
    static QStringList requiredAccountTables();
    // SQLite's quick check of an open file: false for a damaged one.
    static bool passesQuickCheck(Database& db);
    // The same check of the file at path on a read-only connection of its
    // own (opened with key) in a worker thread, so the window keeps
    // painting while a large file is read through. done(passed) is called
    // in context's thread once the answer is there, and not at all when
    // context is gone by then. A file that does not open fails.
    static void quickCheckInBackground(const QString& path, const QByteArray& key, QObject* context,
                                       std::function<void(bool passed)> done);
    // Waits for the checks still running (the program's end).
    static void waitForBackgroundChecks();
    // The same check of the file at path beside the calling thread, whose
    // windows keep painting: keepGoing is asked first and every few
    // milliseconds meanwhile, and a stop is answered at once (false, with
    // *stopped set). A file that does not open fails.
    static bool passesQuickCheckBeside(const QString& path, const QByteArray& key,
                                       const std::function<bool()>& keepGoing, bool* stopped);

    enum class RestoreResult {
        Restored,          // the copy is the open account now
        SameFile,          // path is the open account itself
        NotAnAccount,      // testOpenBackup failed
        NoAccount,         // no account is open
        KeepCopyFailed,    // the current account could not be kept first; nothing changed
        CopyFailed,        // the copy could not replace the account; the original is open again
        OpenFailed,        // the restored file did not open; the original is back and open again
        Cancelled,         // stopped by progress before anything changed
    };
    // Told how a restore goes: with canStop while the chosen copy is checked
    // and the current account kept (answering false stops the restore there,
    // nothing changed), then without it while the account is replaced and
    // opened (the answer is no longer heeded).
    using RestoreProgress = std::function<bool(bool canStop)>;
    // Restores the account file from path: keeps a copy of the current
    // account in the backup folder, closes the connection, puts the copy in
    // place and opens it through AccountService::openAccount(path, false, ui).
    // A copy keyed with its password is read with password (the one the
    // user gave for it), which then opens the restored account.
    static RestoreResult restoreFrom(const QString& path, AccountUi& ui, const QString& password = QString(),
                                     const RestoreProgress& progress = {});
    // The copy of the current account that the last restore kept.
    static QString lastRestoreKeptCopy();

    // Compacts the open account file: written anew beside itself with its
    // key on a worker, checked, and put in its place (core/AccountRebuild.h);
    // the data module's connection is then open on it. False when there is
    // no open account, progress stopped it or the rebuild failed (the file
    // is then as it was); result, when given, says which.
    static bool compact(const AccountRebuild::Progress& progress = {}, AccountRebuild::Result* result = nullptr);
};

// Lets the data module's backup timer run the automatic backup.
void InstallAutoBackup(DataModule& data);
