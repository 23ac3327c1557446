#pragma once
// Second names of a file on one file system, and the folders that hold
// names: a file kept under another name at no cost before a rename puts a
// new one in its place, and the rename made to last.
#include <QString>

// Gives the file at existing the second name newName (a hard link: one
// file, two names; writing through either changes both). False, with the
// reason, when the file system cannot (another file system, one without
// links) or newName exists.
bool LinkFile(const QString& existing, const QString& newName, QString* error = nullptr);

// Whether the two names are one file (the same file of the same file
// system). False when either is missing.
bool IsSameFile(const QString& a, const QString& b);

// Flushes the folder's entries to the disk, so a rename or a new name in it
// outlasts a crash. False when it failed.
bool FlushFolderToDisk(const QString& folder);
