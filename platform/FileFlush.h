#pragma once
// Flushing a file that was written in steps to the disk.
#include <QString>

// Flushes what was written to the file at path to the disk: its bytes alone
// (dataOnly), or with its size and times. False when it failed.
bool FlushFileToDisk(const QString& path, bool dataOnly = false);
