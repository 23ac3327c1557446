#pragma once
// What a folder's files are without reading them: each file's name, size
// and time of its last change, and a stamp that moves whenever the file is
// written or replaced (its time to the nanosecond, its size and its inode).
// A pass over thousands of files tells the changed ones by their stamps.
#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>

struct FileStamp {
    QString name;       // the file's name in its folder
    QString stamp;      // changes with every write or replacement
    QDateTime modified; // local time of the last change, to the second
    qint64 size = 0;
};

// The regular files of folder whose names end with suffix (compared
// ignoring case), hidden ones left out, in no particular order. Empty when
// the folder cannot be read. keepGoing, when set, is asked every few dozen
// files (a cold disk takes a while for each): false ends the listing there,
// which then gives nothing and sets *stopped.
QVector<FileStamp> ListFileStamps(const QString& folder, const QString& suffix,
                                  const std::function<bool()>& keepGoing = {}, bool* stopped = nullptr);
// The stamp of one file; false when it cannot be read.
bool ReadFileStamp(const QString& path, FileStamp& out);
