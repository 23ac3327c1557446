#pragma once
// A lock that one process at a time holds on a file (an account), whatever
// name it is reached by: its path, a symbolic link, a hard link in another
// folder or a bind mount of the file alone.
//
// Two locks make it. The file's own: an open-file-description lock on a
// byte of the file far beyond anything the database engine locks, which
// every name of the file shares; and a lock file beside the file's real
// place ("<file>.lock", the user's alone), locked with flock(). Whoever
// holds the file writes who it is (process id, host, and a note of its own:
// the holder's data folder) into the lock file and into a note named by
// the file's device and inode in the user's runtime folder, where a taker
// that reaches the file by another name finds it. The system lets both
// locks go when the process ends in any way, a kill included; files left
// behind are taken over by the next taker. Within one process every taker
// of a file (by any of its names) shares one lock, which goes when the last
// of them lets it go.
//
// A file put in the locked file's place by a rename (a compaction, a new
// key) is covered before the rename (extendTo), so no moment leaves the
// account unlocked; the file it replaced is let go at the next take.
#include <QString>
#include <QVector>
#include <memory>

class FileLock {
public:
    // Who holds a lock this process could not take.
    struct Holder {
        qint64 pid = 0; // 0 when no taker left word of itself
        QString host;
        QString note;
    };
    enum class Result {
        Taken,  // this process holds the lock now
        Held,   // another process holds it (holder tells which)
        Failed, // the lock file cannot be made (a read-only folder)
    };

    // Takes the lock of the file at path for this process. note is written
    // for whoever finds the lock held. The lock, or null when it was not
    // taken (result and holder tell why). A lock this process holds already
    // now covers the file at path as it is (one renamed into its place).
    static std::shared_ptr<FileLock> take(const QString& path, const QString& note, Result* result,
                                          Holder* holder = nullptr);
    // The lock this process holds on the file at lockedPath now covers the
    // file at other as well (about to be renamed into its place). False when
    // the other file cannot be locked (true when no lock is held there).
    static bool extendTo(const QString& lockedPath, const QString& other);
    // The lock file of the file at path.
    static QString lockFileOf(const QString& path);
    // This computer's name, as a lock names its holder's.
    static QString hostName();

    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // The real path of the locked file.
    const QString& file() const { return file_; }

private:
    // One file the lock covers: its identity and the descriptor that locks it.
    struct Cover {
        QString id;
        int fd = -1;
    };

    FileLock(QString file, QString lockFile, int fd, QString note);
    // Locks the file at path as well; false when another process holds it
    // (holder, when given, tells which) or it cannot be locked.
    bool cover(const QString& path, Holder* holder, bool* held);
    // Lets go every file covered but the one at file_ now.
    void dropReplaced();
    bool covers(const QString& id) const;

    QString file_;
    QString lockFile_;
    int fd_ = -1;
    QString note_;
    QVector<Cover> covers_;
};
