#pragma once
// Paths that config.ini keeps of files and folders in the data folder
// (AppDir()): the open account ([SYS] dbfile), the backup folder ([SYS]
// BakPath) and the reminder sound ([USERSET] vidfilename). A path inside the
// data folder is stored relative to it, so a data folder that is copied or
// moved (a portable copy on another stick) carries its account, backups and
// sound along; a path outside it stays absolute.
//
// Settings an earlier version wrote hold every path absolute. Read at the
// start, once (then marked with [SYS] HomePaths=1): an absolute path that
// points into another data folder's "data/" or "res/" while this data folder
// holds a file or folder of that name in its own (the folder was copied or
// moved) names this folder's; each such path is written back in the stored
// form.
#include <QString>

class IniFile;

namespace HomePath {

// The form to store: relative to AppDir() when inside it ("/" separators),
// else the absolute path. Empty stays empty.
QString toStored(const QString& path);
// The stored form of a path an earlier version wrote absolute: as
// toStored, but a path into another data folder's "data/" or "res/" names
// this folder's file of that name where this folder holds one (the folder
// was copied or moved).
QString storedHere(const QString& path);
// The path a stored value names: a relative one inside AppDir(), an
// absolute one as it is.
QString fromStored(const QString& stored);
// Writes path in the stored form under section/key (with the mark above).
void write(IniFile& ini, const QString& section, const QString& key, const QString& path);
// The paths of settings an earlier version wrote, as above; nothing when the
// mark is there or there is no config.ini.
void upgradeSettings();

// Where path lies as the file system resolves it: links and ".." followed
// (for a file that does not exist, its folder's real place and its name).
QString realPath(const QString& path);
// Whether path really lies in the data folder (AppDir() or below it): false
// for one that leaves it by "..", through a link, or by an absolute path
// elsewhere. A relative path is taken inside AppDir().
bool isInside(const QString& path);

} // namespace HomePath
