#pragma once
// Putting new files over a program folder so that no moment of it (a kill, a
// power cut) can leave a mixed installation or a missing file. The new files
// wait, verified and flushed, in the staging folder ".update/" of the program
// folder. Before the first change a journal (".update/journal", written whole
// or not at all) lists every target, its backup and its new file with the
// new file's size and SHA-256. Then every installed file gets a second name
// in ".update/old/" (a hard link; a copy where a link is impossible), the
// folder is flushed, and each new file is renamed over its target in one
// step: the target always names a whole file, old or new. What stands in the
// staging folder tells each entry's state (new file waiting, backup made,
// new file in place). Every folder touched is flushed before the journal
// goes; the backups go only after it. Whoever starts next (the update
// program, or the main program before anything else) finishes a journal
// left behind: forward when every new file is there and verified, else back
// to the old files; then the staging folder goes.
//
// Recovery never leaves the program folder: a journal whose paths lead
// through a link, whose new file is a link or whose backup is a link the
// target never was, or that holds an entry the writer never makes, is not
// carried out; a file's digest is taken of the file itself, never of what a
// link points to.
//
// The staging folder is held by one process at a time: a lock on
// ".update/lock" that ends with the process, however it ends.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class InstallJournal {
public:
    struct Item {
        QString target;    // "/"-separated, relative to the program folder
        QString staged;    // the verified new file: "new/<n>" in the staging folder
        qint64 size = 0;
        QByteArray sha256; // lower-case hexadecimal
    };

    // The staging folder of programFolder, with a trailing "/".
    static QString stagingFolder(const QString& programFolder);

    // Holds the staging folder for this process while it lives.
    class Hold {
    public:
        Hold() = default;
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        // Makes the staging folder when missing and locks it. False when
        // another running process holds it, or it cannot be made.
        bool take(const QString& programFolder);
        bool held() const { return fd_ >= 0; }
        // Removes the staging folder with everything in it and lets go.
        void removeAndRelease();
        void release();

    private:
        int fd_ = -1;
        QString folder_;
    };

    enum class Outcome {
        Nothing,     // no staging folder, or one without a journal (removed)
        Busy,        // a running process holds the staging folder
        Completed,   // an interrupted install was finished forward
        RolledBack,  // an interrupted install was taken back
        Unreadable,  // a journal that cannot be read: the files were left as
                     // they are, the staging folder moved aside (message says where)
        Failed,      // a step failed; the journal stays for the next start
    };
    // Finishes what an interrupted install left in programFolder. message
    // receives a sentence for the user when the outcome is Completed,
    // RolledBack, Unreadable or Failed.
    static Outcome finishInterrupted(const QString& programFolder, QString* message = nullptr);

    // Installs items through the journal; the caller holds the staging
    // folder. A new file takes the permissions of the file it replaces.
    // False when a step failed: every file is then back as it was (or, when
    // even that failed, the journal stays for the next start); error says,
    // in words for the user, what could not be written and where.
    static bool install(const QString& programFolder, const QList<Item>& items, QString* error = nullptr);

    // Whether a relative target is one the journal accepts: "/"-separated,
    // no empty, "." or ".." segment, not absolute.
    static bool isPlainRelative(const QString& path);
    // The first folder on the way from programFolder to the relative path
    // (the path's own last segment not counted) that is a link; empty when
    // none is.
    static QString linkOnTheWay(const QString& programFolder, const QString& relative);

    // Moves what stands at the staging folder's place aside, to a new
    // ".update-<time>" beside it; aside receives its path. False when it
    // could not be moved.
    static bool moveStagingAside(const QString& programFolder, QString* aside = nullptr);

    // Called after every link, rename and removal of the install, its
    // recovery and the staging folder's removal, numbered from 1 in a process
    // (tests end the process there, as a kill would).
    static std::function<void(int step)> onStep;
};
