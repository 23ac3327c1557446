#pragma once
// A lock that one process at a time holds on a file (an account), whatever
// path or link it is reached by: a lock file beside the file's real place
// ("<file>.lock", the user's alone), locked with flock() for as long as the
// lock lives and holding the holder's process id, host and a note of its
// own (the holder's data folder). The system lets the lock go when the
// process ends in any way, a kill included; a lock file left behind is
// taken over by the next taker. Within one process every taker of a file
// shares one lock, which goes when the last of them lets it go.
#include <QString>
#include <memory>

class FileLock {
public:
    // Who holds a lock this process could not take.
    struct Holder {
        qint64 pid = 0;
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
    // taken (result and holder tell why).
    static std::shared_ptr<FileLock> take(const QString& path, const QString& note, Result* result,
                                          Holder* holder = nullptr);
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
    FileLock(QString file, QString lockFile, int fd);

    QString file_;
    QString lockFile_;
    int fd_ = -1;
};
