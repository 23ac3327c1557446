#pragma once
// Writes the open account anew into a file of its own and puts that file in
// the account's place: 压缩数据 (the account's own key) and a new account
// password (a new key).
//
// The new file is written beside the account ("<account>.part") on a worker
// through connections of its own: the engine's export of every table into a
// new file keyed as asked, then checked (it opens with its key, passes the
// engine's quick check, holds every table the account holds and what the
// caller proves of it) and flushed to the disk. A caller that keeps the
// account as it was gets it under a name of its choosing (a second name of
// the file where the file system allows, else a copy). Only then is the new
// file renamed over the account, under the data module's exclusive lock of
// a moment, and the data module's connection opened on it.
//
// Until that rename the account is as it was: 取消 (the progress answering
// false, at any step up to the rename) or a failure leaves it with its key
// and its rows, and no file of the rebuild stays beside it. A rebuild cut
// off by the end of the program leaves at most "<account>.part", which the
// next open of the account removes (Backup::removeLeftoverParts).
//
// Meanwhile the account stays readable. A worker's read lock holds its rows
// still, so the data module's writes cannot end: a save waits kWriteWaitMs
// and fails as a locked account ("database is locked", said as a busy
// account, never as a full disk). The automatic backup makes no copy while
// a rebuild runs, and a copy under way when one starts is dropped.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class Database;
class LongWork;

class AccountRebuild {
public:
    enum class Step {
        Write,      // the new file is written
        Check,      // the new file is checked
        Keep,       // the account as it was is kept under the caller's name
        PutInPlace, // the new file goes in place (取消 heeded up to here)
        Follow,     // the caller's work after the rename (not stopped by 取消)
    };
    // Told how the rebuild goes: the step and how far it is (pages; total 0
    // while unknown). Asked at the start of each step and every few
    // milliseconds while one runs, on the calling thread; false stops the
    // rebuild (up to PutInPlace).
    using Progress = std::function<bool(Step step, qint64 done, qint64 total)>;

    enum class Result {
        Done,      // the new file is the account, the connection open on it
        Cancelled, // stopped by the progress; the account as it was
        Busy,      // the account was held by another connection or the user's transaction; as it was
        Failed,    // any other failure; as it was (unless said otherwise in why)
    };

    struct Request {
        QByteArray newKey; // the key (passphrase) of the new file
        // Made in the new file, inside a transaction, before its check.
        std::function<bool(Database& fresh)> change;
        // What the check proves of the new file besides its tables.
        std::function<bool(Database& fresh)> proves;
        // Tables change may make in the new file that the account lacks.
        QStringList adds;
        // When set: the account as it was is kept under this name before the
        // new file takes its place, and stays there (the caller removes it).
        QString keepAs;
        // Called on the calling thread once the account is kept (keepAs),
        // and once the new file is in place, before the connection is opened
        // on it: the caller's stages.
        std::function<void()> kept;
        std::function<void()> placed;
    };

    // Rebuilds the open account as asked. why receives the reason of any
    // result but Done (the engine's text where it gave one).
    static Result run(const Request& request, const Progress& progress = {}, QString* why = nullptr);
    // Whether a rebuild runs now.
    static bool running();

    // What the user reads in a progress dialog for a step.
    static QString stepText(Step step);
    // A progress that drives work's dialog: its label is title and the
    // step's text on a second line, its bar the pages, its 取消 answered
    // until the new file goes in place.
    static Progress shownIn(LongWork& work, const QString& title);

    // How long a write of the data module waits while a rebuild holds the
    // account, before it fails as a locked account.
    static constexpr int kWriteWaitMs = 200;
    // How long the rebuild waits for a lock of its own.
    static constexpr int kLockWaitMs = 300;
};
