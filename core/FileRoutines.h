#pragma once
// Free-standing routines for paths, folders, text files, resources of the
// program, database files and the proxy setting. They hold no state (a file
// written in steps aside) and show no messages: failures are false results or
// a FileError, as noted below.
//
// Paths use "/". Paths and file names that come from older data may use "\"
// instead; the path-splitting routines accept either as a separator.
#include "platform/SafeWrite.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <functional>

class QStandardItem;

// An input or output error of the text-file and database-file routines.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// ---- Paths and folders ----------------------------------------------------

// The folder part of the path with its trailing separator; empty for a bare
// file name. The word "program" gives the folder of the executable.
QString FolderOf(const QString& path);
// The file-name part (extension included); empty when the path is blank.
QString FileNameOf(const QString& path);
// The extension without its dot, lower-cased; empty when there is none.
QString FileExtOf(const QString& path);
// The path with "/" appended unless it already ends in "/" or "\". An empty
// path stays empty (it never turns into the root folder).
QString WithBackslash(const QString& path);
// Makes sure a folder exists, creating missing parents: the path itself when
// it ends with a separator, else its folder part. Creates no file. "\" counts
// as a separator here. True when the folder exists afterwards.
bool ForceFolderOf(const QString& path);

// Deletes everything below the folder and the folder itself, best effort and
// silently. Entries whose names begin with "." are never touched, so a folder
// that holds one stays. Symbolic links are removed as links, never followed;
// a folder that is itself a link, a blank path and the root are refused.
// True when the folder is gone afterwards.
bool DeleteFolderTree(const QString& folder);

// Copies a file or a whole folder tree, replacing existing files and creating
// missing folders without asking. When dest is an existing folder the source
// is copied into it under its own name; otherwise dest is the name of the
// copy. Links to folders are not followed. False when the source is missing,
// dest lies inside the source, or any file could not be copied.
bool CopyFolder(const QString& source, const QString& dest);

// Adds the sub-folders of folder (recursively) below parent, one child per
// folder captioned with its name, and the files too when withFiles is set.
// Entries whose names begin with "." are left out; entries come in name order.
// Every node carries its full path in Qt::UserRole; links to folders are shown
// but not descended into. Nothing happens for an empty folder path.
void FillFolderTree(QStandardItem* parent, const QString& folder, bool withFiles);

// ---- Files ----------------------------------------------------------------

// Whether path lies inside the data folder (AppDir()). Every file the
// program writes there is private to the user (0600, its folders 0700);
// files written elsewhere (exports the user hands on) get what the umask
// gives.
bool IsInDataFolder(const QString& path);

// Creates or replaces the file with the bytes in one piece (the old file
// stays whole until the new one is complete). False when it cannot be
// written.
bool WriteBinaryFile(const QString& path, const QByteArray& bytes);

// A working file of this run (a page a window loads from its working folder
// and shows, made again whenever it is needed): replaced whole as
// WriteBinaryFile does, but without waiting for the disk to hold it, which
// on a busy disk would hold the window up for nothing. Never for a file the
// user keeps. False when it cannot be written.
bool WriteWorkingFile(const QString& path, const QByteArray& bytes);

// A file whose bytes are made and written piece by piece (long exports):
// each piece goes to a file beside path at once, which replaces path only at
// commit; a write that failed or was cancelled leaves the old file whole.
// The file gets the access WriteBinaryFile gives it.
class BinaryFileInSteps : public SafeWrite::Steps {
public:
    explicit BinaryFileInSteps(const QString& path);
};

// Copies source to dest as a private file (0600): written beside dest and
// renamed over it in one step, missing folders made private (0700). False
// (dest unchanged) when the copy failed, with the reason in error.
bool CopyPrivateFile(const QString& source, const QString& dest, QString* error = nullptr);

// ---- Text files (code page 936) -------------------------------------------

// Creates or replaces the file with text followed by one line break.
// Throws FileError when the file cannot be written.
void WriteTextFile(const QString& path, const QString& text);
// The file's lines, each followed by one blank (CR, LF and CR LF end lines).
// Throws FileError when the file cannot be read.
QString ReadTextFile(const QString& path);

// ---- Resources of the program (":/...") -----------------------------------

// Writes the resource's bytes to fileName (created or replaced, writable).
// False on any error (missing resource, file that cannot be written).
bool SaveResourceToFile(const QString& resourcePath, const QString& fileName);
// Appends the resource's bytes to out; false (out unchanged) on any error.
bool LoadResourceStream(const QString& resourcePath, QByteArray& out);

// ---- Database files -------------------------------------------------------

// Creates an empty database file keyed with password (an empty password
// gives an unkeyed file). Throws FileError when the file exists already or
// cannot be created.
void CreateDatabaseFile(const QString& path, const QByteArray& password);
// Rebuilds the file in place (VACUUM on a keyed connection), keeping its key
// and rows. False when the file is missing, the key is wrong or the rebuild
// fails. The caller closes every other connection to the file first.
bool CompactDatabaseFile(const QString& path, const QByteArray& password, const std::function<void()>& tick = {});

// ---- Proxy ----------------------------------------------------------------

struct HttpProxy {
    QString host;
    int port = 0;
};

// The proxy setting of the environment as a per-scheme list
// "http=host:port;https=host:port;ftp=host:port", built from http_proxy,
// https_proxy, ftp_proxy (either case), with all_proxy standing in for a
// scheme that has none (a SOCKS all_proxy is not an HTTP proxy and is left
// out). Empty when no proxy is set.
QString GetProxyList();
// The host and port a proxy list gives for a scheme. The list is either one
// plain entry ("host:port") or per-scheme entries ("http=host:port;ftp=...");
// a per-scheme list without an entry for the scheme (and without a plain
// entry) gives no proxy. An entry may be written as a URL
// ("http://user@host:port/"); scheme, credentials and path are dropped.
// An entry without ":" gives an empty host and port 0; a port that is no
// number (or out of range) gives port 0.
HttpProxy ParseHttpProxy(const QString& list, const QString& scheme);
// ParseHttpProxy(GetProxyList(), scheme).
HttpProxy GetHttpProxy(const QString& scheme = QStringLiteral("http"));
