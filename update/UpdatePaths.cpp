/*
 * Decides where an update's files may be written and which addresses they may be fetched from. The
 * constructor resolves the program folder and the protected places through links once; check()
 * then tests each target against them and serves both targetFor() and refusal(). On the fetching
 * side, rootFromSetting() and fileUrl() both rely on isAcceptedRoot(). relativeSegments() is the
 * shared first filter for names on both sides, and refusals come back as empty strings, lists or
 * URLs.
 */
#include "update/UpdatePaths.h"

#include "core/InstanceGuard.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>

namespace updater {

namespace {

// The backup folder the program uses: [SYS] BakPath (relative to the data
// folder) when it names one, else data/backup/ of the data folder.
QString backupFolder()
{
    IniFile ini(ConfigIniPath());
    QString raw = QDir::fromNativeSeparators(ini.readString(QStringLiteral("SYS"), QStringLiteral("BakPath")).trimmed());
    // A value under three characters counts as unset: "ab" gives the default folder, while "bak"
    // is taken as a folder under AppDir().
    if (raw.size() < 3) return AppDir() + QStringLiteral("data/backup");
    if (QDir::isRelativePath(raw)) raw = AppDir() + raw;
    return QDir::cleanPath(raw);
}

} // namespace

UpdatePaths::UpdatePaths(const QString& programFolder) : programFolder_(QDir::fromNativeSeparators(programFolder))
{
    if (!programFolder_.endsWith(QLatin1Char('/'))) programFolder_ += QLatin1Char('/');
    // cleanPath() drops the trailing "/", which check() and isWithin() add themselves when they
    // compare.
    resolvedFolder_ = resolved(QDir::cleanPath(programFolder_));
    // The user's data, wherever the data folder is (beside the program in a
    // portable copy), and the updater's own staging folder.
    const QString data = AppDir();
    // Both folders are covered because they may differ; when they are the same the entries merely
    // repeat.
    for (const QString& folder : {data, programFolder_}) {
        for (const char* name : {"data", "config.ini", "portable"})
            protected_ << resolved(QDir::cleanPath(folder + QLatin1String(name)));
    }
    protected_ << resolved(QDir::cleanPath(InstanceGuard::lockFilePath()))
               << resolved(QDir::cleanPath(programFolder_ + QStringLiteral("quillmarch.lock")))
               << resolved(backupFolder()) << resolved(QDir::cleanPath(stagingFolder()));
}

QStringList UpdatePaths::relativeSegments(const QString& path)
{
    // "bin\a.dll" gives "bin" and "a.dll"; "a//b" and "a/" give nothing, since each holds an empty
    // segment.
    const QString p = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.isEmpty() || p.startsWith(QLatin1Char('/'))) return {};
    const QStringList segments = p.split(QLatin1Char('/'));
    // "C:..." names a drive.
    const QString& first = segments.first();
    if (first.size() >= 2 && first.at(1) == QLatin1Char(':')) return {};
    for (const QString& s : segments) {
        if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..")) return {};
        for (const QChar c : s)
            if (c.unicode() < 0x20) return {};
    }
    return segments;
}

QString UpdatePaths::resolved(const QString& absolutePath)
{
    // The longest existing part through its links, the rest as written.
    QString existing = absolutePath;
    QString rest;
    // Cuts one segment at a time from the end until something exists. If only "/app" exists,
    // "/app/new/a.txt" leaves "/app" in existing and "/new/a.txt" in rest, so a file not yet
    // installed can still be compared by its real place.
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0) return absolutePath;
        rest = existing.mid(slash) + rest;
        existing.truncate(slash);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return (canonical.isEmpty() ? existing : canonical) + rest;
}

bool UpdatePaths::isWithin(const QString& path, const QString& folder)
{
    // The added "/" keeps "/app/database" from counting as inside "/app/data". Case is ignored, so
    // another spelling of a protected name is matched too.
    return path.compare(folder, Qt::CaseInsensitive) == 0 ||
           path.startsWith(folder + QLatin1Char('/'), Qt::CaseInsensitive);
}

QString UpdatePaths::targetFor(const QString& deskFile) const { return check(deskFile, nullptr); }

QString UpdatePaths::refusal(const QString& deskFile) const
{
    QString why;
    return check(deskFile, &why).isEmpty() ? why : QString();
}

QString UpdatePaths::check(const QString& deskFile, QString* why) const
{
    const auto refuse = [why](const QString& text) {
        if (why) *why = text;
        return QString();
    };
    const QStringList segments = relativeSegments(deskFile);
    if (segments.isEmpty())
        return refuse(QStringLiteral("“%1”不是程序文件夹中的相对路径（绝对路径、盘符、“..”或空的路径），不能放入。").arg(deskFile));
    // The staging folder, and one an unfinished run left aside.
    if (segments.first().startsWith(QLatin1String(".update"), Qt::CaseInsensitive))
        return refuse(QStringLiteral("“%1”在升级程序自己的暂存文件夹中，不能放入。").arg(deskFile));
    // Two forms of the path are kept: the tests use the resolved one, but the caller gets the one
    // as written. StagedInstall::install() compares targets with the program folder as written, so
    // a resolved path could fail there when that folder is reached through a link.
    const QString target = programFolder_ + segments.join(QLatin1Char('/'));
    const QString real = resolved(target);
    // Inside the program folder (links included), and not the folder itself.
    if (!real.startsWith(resolvedFolder_ + QLatin1Char('/')))
        return refuse(QStringLiteral("“%1”会落在程序文件夹之外（%2），不能放入。").arg(deskFile, QDir::toNativeSeparators(real)));
    for (const QString& p : protected_)
        if (isWithin(real, p))
            return refuse(QStringLiteral("“%1”是用户的数据或设置（%2），升级不改动它。").arg(deskFile, QDir::toNativeSeparators(p)));
    return target;
}

bool UpdatePaths::isAcceptedRoot(const QUrl& root)
{
    if (!root.isValid() || root.host().isEmpty() || !root.userInfo().isEmpty()) return false;
    if (root.hasQuery() || root.hasFragment()) return false;
    const QString scheme = root.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return false;
    if (root.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    // Only a literal address is parsed here and no name is looked up, so a host name other than
    // "localhost" gives a null address and is refused over http.
    const QHostAddress address(root.host());
    return !address.isNull() && address.isLoopback();
}

QUrl UpdatePaths::rootFromSetting(const QString& setting)
{
    QString text = setting.trimmed();
    if (text.isEmpty()) return {};
    // Added before parsing, so that the last folder of the root stays a folder when file names are
    // appended.
    if (!text.endsWith(QLatin1Char('/'))) text += QLatin1Char('/');
    const QUrl root(text, QUrl::StrictMode);
    return isAcceptedRoot(root) ? root : QUrl();
}

QUrl UpdatePaths::fileUrl(const QUrl& root, const QString& fileName)
{
    if (!isAcceptedRoot(root)) return {};
    const QStringList segments = relativeSegments(fileName);
    if (segments.isEmpty()) return {};
    QByteArray path = root.path(QUrl::FullyEncoded).toLatin1();
    if (!path.endsWith('/')) path += '/';
    const QByteArray rootPath = path;
    QList<QByteArray> encoded;
    // Encoding each segment by itself keeps "#", "?" and "%" part of the name: "a b#1.dll" becomes
    // "a%20b%231.dll". The joining "/" is added afterwards and so stays a separator.
    for (const QString& s : segments) encoded << QUrl::toPercentEncoding(s);
    path += encoded.join('/');
    QUrl url = root;
    // StrictMode takes the path as already encoded, so the "%" signs made above are not encoded a
    // second time.
    url.setPath(QString::fromLatin1(path), QUrl::StrictMode);
    // The same server, under the root.
    if (!url.isValid() || url.scheme() != root.scheme() || url.host() != root.host() || url.port() != root.port() ||
        !url.path(QUrl::FullyEncoded).startsWith(QString::fromLatin1(rootPath)))
        return {};
    return url;
}

} // namespace updater
