#pragma once
// What key opens an account file. An account without a password is keyed
// with the installation's DbPassword(); an account with a password is keyed
// with the password itself, from which the database engine derives the real
// key with its own salted key derivation. The digest of the password in
// usermsg.password stays for the lock and every check of a typed password.
// Accounts made before passwords keyed their files stay keyed with
// DbPassword() until their password is set or changed.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class AccountUi;

class AccountKey {
public:
    // The key of an account with this password (DbPassword() for none).
    static QByteArray ForPassword(const QString& password);

    // Whether the file can be a database keyed with something else than
    // DbPassword(): whole pages that are not a plain database, at least as
    // many as an account has tables. A file that cannot be one is no
    // account (or a damaged one), whatever password is given.
    static bool MayBeKeyed(const QString& path);

    // Sets (a password) or removes (an empty one) the open account's
    // password. When the key changes, a copy of the account with its current
    // key is first written into the backup folder and proved to open; then
    // the new usermsg.password (digest, or " ") and the new key commit in one
    // step, and a connection of its own proves the new key. Once it is
    // proven the kept copy goes, and when the account had no password
    // before, its earlier copies that still open with DbPassword() are
    // re-keyed with the new password (Backup::ProtectCopies); a change from
    // one password to another leaves earlier copies keyed as they are.
    // False, with the reason, when anything failed: the account is then as
    // it was, still open with its old key. tick, when given, is called now
    // and then while copies are written.
    static bool Change(const QString& newPassword, QString* error = nullptr, const std::function<void()>& tick = {});
    // The copy kept by the last Change that re-keyed the file (gone once
    // that change succeeded).
    static QString LastKeptCopy();
    // The earlier copies the last Change could not re-key: they still open
    // without the password.
    static QStringList LastUnprotectedCopies();

    enum class Stage {
        CopyKept,        // the copy is kept, the new password row written, the old key still in force
        NewKeyWritten,   // the file is re-keyed, the transaction not yet ended
        KeyProven,       // the new key is proven, earlier copies not yet protected, the kept copy there
        CopiesProtected, // earlier copies protected, the kept copy not yet removed
    };
    // What a change cut off by the end of the program left, done at the next
    // open of the account (which proved the file whole): copies kept under
    // the installation's key are removed, and when the account now has a
    // password its earlier copies that open with the installation's key are
    // protected first. The number of kept copies removed.
    static int FinishInterruptedChange(const QString& accountPath);

    // Called at each stage of Change; tests end the program there.
    static std::function<void(Stage)> onStage;

    enum class BackupAccess { Readable, Refused, Cancelled };
    // Whether the account copy at path opens (Backup::OpensAsAccount; the
    // engine's check of the whole file is the restore's): with DbPassword(), else with
    // the password the user gives for it, asked once through ui with the
    // group caption "选择账户:" + its file name. password receives what opened
    // it (empty for DbPassword()).
    static BackupAccess UnlockBackup(const QString& path, AccountUi& ui, QString& password);
};
