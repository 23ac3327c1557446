#pragma once
// What key opens an account file. An account without a password is keyed
// with the installation's DbPassword(); an account with a password is keyed
// with the password itself, from which the database engine derives the real
// key with its own salted key derivation. The digest of the password in
// usermsg.password stays for the lock and every check of a typed password.
// Accounts made before passwords keyed their files stay keyed with
// DbPassword() until their password is set or changed.
#include "core/AccountRebuild.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class AccountUi;

class AccountKey {
public:
    // The key of an account with this password (DbPassword() for none).
    static QByteArray forPassword(const QString& password);

    // Whether the file can be a database keyed with something else than
    // DbPassword(): whole pages that are not a plain database, at least as
    // many as an account has tables. A file that cannot be one is no
    // account (or a damaged one), whatever password is given.
    static bool mayBeKeyed(const QString& path);

    // Sets (a password) or removes (an empty one) the open account's
    // password. When the key changes, the account is written anew under the
    // new key beside itself, with the new usermsg.password (digest, or " "),
    // on a worker while the windows run (core/AccountRebuild.h); the new
    // file is proved, the account as it was is kept in the data folder's own
    // backup folder, data/backup (proved to open with its key), and only then does the new file take
    // the account's place and the connection open on it. Then, when the
    // account had no password before, its earlier copies that still open
    // with DbPassword() are re-keyed with the new password
    // (Backup::protectCopies: this data folder's copies and those beside the
    // account), and the kept copy goes; a change from one
    // password to another leaves earlier copies keyed as they are. That the
    // earlier copies are to follow is marked in the new file with its
    // password row (PendingFollow::kAccount) and cleared once every copy
    // followed; the copies a full disk left (lastUnprotectedCopies) are
    // keyed at a later open (core/AccountFollowResume.h).
    // False, with the reason, when anything failed or progress stopped it
    // before the new file was in place: the account is then as it was,
    // still open with its old key. progress, when given, is told each step
    // (AccountRebuild::Step::Follow while earlier copies are re-keyed).
    static bool change(const QString& newPassword, QString* error = nullptr,
                       const AccountRebuild::Progress& progress = {});
    // The copy kept by the last Change that re-keyed the file (gone once
    // that change succeeded).
    static QString lastKeptCopy();
    // The earlier copies the last Change could not re-key: they still open
    // without the password.
    static QStringList lastUnprotectedCopies();

    enum class Stage {
        // The new file (new key, new password row) is proved beside the
        // account and the account kept under its copy's name; the old key
        // still in force.
        CopyKept,
        // The new file is in the account's place, the connection not yet
        // opened on it.
        NewKeyWritten,
        // The connection is open with the new key; earlier copies not yet
        // protected, the kept copy there.
        KeyProven,
        // Earlier copies protected, the kept copy not yet removed.
        CopiesProtected,
    };
    // What a change cut off by the end of the program left, done at the next
    // open of the account (which proved the file whole): copies kept under
    // the installation's key are removed, and when the account now has a
    // password its earlier copies that open with the installation's key are
    // protected first. A kept name that is still the account's own file (the
    // change ended before the new file took its place) is no copy and goes
    // too. The number of kept copies removed.
    static int finishInterruptedChange(const QString& accountPath);

    // Called at each stage of Change; tests end the program there.
    static std::function<void(Stage)> onStage;

    enum class BackupAccess { Readable, Refused, Cancelled };
    // Whether the account copy at path opens (Backup::opensAsAccount; the
    // engine's check of the whole file is the restore's): with DbPassword(), else with
    // the password the user gives for it, asked once through ui with the
    // group caption "选择账户:" + its file name. password receives what opened
    // it (empty for DbPassword()).
    static BackupAccess unlockBackup(const QString& path, AccountUi& ui, QString& password);
};
