#pragma once
// Writing files so that a failure never leaves half a file and never goes
// unnoticed. Every file and folder made here is private to the user (files
// 0600, folders 0700): accounts, copies, settings and attachments hold the
// user's own data.
//
// A whole-file write goes to a temporary file beside the target, checks that
// every byte was written, flushes it to the disk and only then replaces the
// target. On a full disk, a file-size limit or an unwritable folder the call
// reports false and the old file keeps every byte.
#include <functional>
#include <memory>
#include <QByteArray>
#include <QFileDevice>
#include <QString>

class QSaveFile;

class SafeWrite {
public:
    // Private: 0600, for the user's data. Shared: what the umask gives a new
    // file (exports the user hands on), an existing file's mode kept.
    enum class Access { Private, Shared };

    // Replaces path with bytes (its folder must exist). False and a reason in
    // error when any step failed; the old file is then unchanged.
    static bool wholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                          Access access = Access::Private);

    // Replaces path with bytes as wholeFile does (a temporary file beside
    // it renamed into place, 0600, the old file's mode kept), but leaves
    // the flush to the disk to the caller: work that writes many files
    // flushes them together with FlushFilesToDisk (platform/FileFlush.h).
    static bool wholeFileUnflushed(const QString& path, const QByteArray& bytes, QString* error = nullptr);

    // A file written in steps (long work that hands its bytes on as it makes
    // them): the bytes go to a temporary file beside path, which takes the
    // place of path only at commit. A write that failed, a cancel, or the
    // object's end before commit leave path as it was and no temporary file.
    class Steps {
    public:
        explicit Steps(const QString& path, Access access = Access::Private);
        ~Steps();
        Steps(const Steps&) = delete;
        Steps& operator=(const Steps&) = delete;

        // Starts the temporary file (path's folder must exist). False and a
        // reason in error when it cannot be made.
        bool open(QString* error = nullptr);
        // Appends bytes; false once a write failed (every later one fails too).
        bool write(const QByteArray& bytes);
        // Flushes the file to the disk beside the caller, calling tick every
        // few milliseconds while the disk works, then puts it in place of
        // path. A tick that returns false cancels: the flush is waited for,
        // the file dropped. False and a reason in error when a step failed
        // or the write was cancelled.
        bool commit(QString* error = nullptr, const std::function<bool()>& tick = {});
        // Drops what was written; path stays as it was.
        void cancel();

    private:
        QString path_;
        Access access_;
        std::unique_ptr<QSaveFile> file_;
        bool failed_ = false;
    };

    // Makes folder and every missing parent, each new level 0700. True when
    // the folder exists afterwards.
    static bool makeFolder(const QString& folder);
    // Makes the folder a file will be written into.
    static bool makeFolderOf(const QString& filePath);

    // Copies source to target through a temporary name beside it (0600), then
    // renames it into place (the folder must exist). False (target
    // unchanged) when any step failed.
    // tick, when given, is called after each mebibyte copied.
    static bool copyFile(const QString& source, const QString& target, QString* error = nullptr,
                         const std::function<void()>& tick = {});

    // Renames the finished file source over target (one file system): an
    // existing target is replaced in one step and its mode kept.
    static bool replaceWith(const QString& target, const QString& source, QString* error = nullptr);

    // Restricts an existing file to its owner (0600).
    static bool makePrivate(const QString& path);
};
