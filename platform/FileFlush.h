#pragma once
// Flushing a file that was written in steps to the disk.
#include <QString>
#include <QStringList>
#include <functional>
#include <atomic>
#include <memory>

// Flushes what was written to the file at path to the disk: its bytes alone
// (dataOnly), or with its size and times. False when it failed.
bool FlushFileToDisk(const QString& path, bool dataOnly = false);

// Flushes the bytes of each of files, then the names folder holds, to the
// disk (each file on its own, never the whole file system), on a thread of
// its own while the caller's tick runs every few milliseconds. Once stopped
// (asked as often) answers true the caller goes on at once, and what is
// left is flushed beside, not waited for (the program's end waits for it).
// False when a flush failed; true when all were flushed or left beside.
bool FlushFilesToDisk(const QStringList& files, const QString& folder, const std::function<void()>& tick,
                      const std::function<bool()>& stopped);

// Starts flushing the bytes of the file at path to the disk on a thread of
// its own (at the disk's low priority) and returns at once; running is set
// while the flush runs and cleared once it has ended. A flush already
// running (running set) is left to end: none is started then.
void FlushFileBeside(const QString& path, const std::shared_ptr<std::atomic<bool>>& running);
