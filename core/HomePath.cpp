/*
 * Converts paths between the form kept in config.ini and the absolute form, and tells whether a
 * path really lies in the data folder. toStored() and fromStored() are the two directions;
 * storedHere() first redirects a path from another data folder to this one. upgradeSettings() has
 * to run before the first write(): write() sets the same mark, after which the upgrade returns
 * without touching the other settings.
 */
#include "core/HomePath.h"

#include "platform/AppDir.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kSys = QStringLiteral("SYS");
const QString kMark = QStringLiteral("HomePaths");

// The settings that hold paths.
struct HomePathKey {
    const char* section;
    const char* key;
};
constexpr HomePathKey kHomePathKeys[] = {{"SYS", "dbfile"}, {"SYS", "BakPath"}, {"USERSET", "vidfilename"}};

// path relative to folder when it lies inside it; empty otherwise.
QString relativeInside(const QString& path, const QString& folder)
{
    // cleanPath drops the closing "/", and the one added below keeps a sibling out: with "D:/mz/"
    // the path "D:/mz/data/a" gives "data/a", while "D:/mz2/a" gives nothing. The folder itself
    // gives nothing either.
    const QString home = QDir::cleanPath(folder);
    if (home.isEmpty() || !path.startsWith(home + QLatin1Char('/'))) return {};
    return path.mid(home.size() + 1);
}

// The same file or folder in this data folder, for an absolute path into
// another's "data/" or "res/"; empty when this folder holds none of its name.
QString sameInThisFolder(const QString& path)
{
    for (const QString& sub : {QStringLiteral("/data/"), QStringLiteral("/res/")}) {
        // Tries the last match first: "/x/data/y/data/a" is looked for as "data/a", then as
        // "data/y/data/a". The test for at > 0 ends the loop, since lastIndexOf takes a start of
        // -1 as the end of the text.
        for (qsizetype at = path.lastIndexOf(sub); at >= 0; at = at > 0 ? path.lastIndexOf(sub, at - 1) : -1) {
            const QString here = AppDir() + path.mid(at + 1);
            if (QFileInfo::exists(here)) return here;
        }
    }
    return {};
}

} // namespace

QString HomePath::toStored(const QString& path)
{
    const QString p = QDir::fromNativeSeparators(path.trimmed());
    if (p.isEmpty() || QDir::isRelativePath(p)) return p;
    const QString clean = QDir::cleanPath(p);
    QString inside = relativeInside(clean, AppDir());
    if (inside.isEmpty()) {
        // The data folder, or the path, reached through a link.
        const QString home = QFileInfo(AppDir()).canonicalFilePath();
        const QFileInfo fi(clean);
        const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
        // canonicalFilePath is empty for a missing file, so then its folder is resolved and the
        // name put back.
        const QString real = fi.exists() ? fi.canonicalFilePath()
                             : folder.isEmpty() ? QString()
                                                : folder + QLatin1Char('/') + fi.fileName();
        if (!home.isEmpty() && !real.isEmpty()) inside = relativeInside(real, home);
    }
    // An outside path is kept as given, not with its links resolved.
    return inside.isEmpty() ? clean : inside;
}

QString HomePath::storedHere(const QString& path)
{
    const QString p = QDir::fromNativeSeparators(path.trimmed());
    if (p.isEmpty() || QDir::isRelativePath(p)) return p;
    QString clean = QDir::cleanPath(p);
    // A path already inside this folder is not redirected, even if its file is missing.
    if (relativeInside(clean, AppDir()).isEmpty()) {
        const QString here = sameInThisFolder(clean);
        if (!here.isEmpty()) clean = here;
    }
    return toStored(clean);
}

QString HomePath::fromStored(const QString& stored)
{
    const QString s = QDir::fromNativeSeparators(stored.trimmed());
    if (s.isEmpty() || !QDir::isRelativePath(s)) return s;
    // Only joins the texts; nothing is looked up on disk.
    return AppDir() + s;
}

void HomePath::write(IniFile& ini, const QString& section, const QString& key, const QString& path)
{
    ini.writeString(section, key, toStored(path));
    ini.writeBool(kSys, kMark, true);
}

void HomePath::upgradeSettings()
{
    if (!QFileInfo::exists(ConfigIniPath())) return;
    IniFile ini(ConfigIniPath());
    if (ini.readBool(kSys, kMark, false)) return;
    for (const HomePathKey& k : kHomePathKeys) {
        const QString section = QLatin1String(k.section), key = QLatin1String(k.key);
        const QString raw = QDir::fromNativeSeparators(ini.readString(section, key).trimmed());
        if (raw.isEmpty() || QDir::isRelativePath(raw)) continue;
        const QString stored = storedHere(raw);
        // Compared with the tidied value, so a difference in separators or blanks alone is not
        // written back.
        if (stored != raw) ini.writeString(section, key, stored);
    }
    // Set last: a run cut short is repeated at the next start, where paths already made relative
    // are skipped.
    ini.writeBool(kSys, kMark, true);
}

QString HomePath::realPath(const QString& path)
{
    const QString p = QDir::fromNativeSeparators(path.trimmed());
    if (p.isEmpty()) return {};
    const QFileInfo fi(QDir::isRelativePath(p) ? AppDir() + p : p);
    if (fi.exists()) return fi.canonicalFilePath();
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    // With the folder missing too, nothing can be resolved, and ".." is removed from the text
    // alone.
    return folder.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : folder + QLatin1Char('/') + fi.fileName();
}

bool HomePath::isInside(const QString& path)
{
    // Resolved like the path below, as a link on one side only would make the comparison fail.
    QString home = QFileInfo(AppDir()).canonicalFilePath();
    if (home.isEmpty()) home = QDir::cleanPath(AppDir());
    const QString real = realPath(path);
    return !real.isEmpty() && (real == home || real.startsWith(home + QLatin1Char('/')));
}
