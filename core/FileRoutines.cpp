#include "core/FileRoutines.h"

#include "platform/AppDir.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "platform/SafeWrite.h"
#include "platform/SqlProgress.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardItem>

namespace {

bool isSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

// Index of the last "/" or "\" in the path, -1 when there is none.
qsizetype lastSeparator(const QString& path)
{
    return qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

bool startsWithDot(const QString& name) { return name.startsWith(QLatin1Char('.')); }

// Every entry of a folder except "." and "..", links and special files
// included, in name order.
QFileInfoList entriesOf(const QString& folder)
{
    QDir dir(folder);
    return dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                             QDir::Name | QDir::IgnoreCase);
}

// The access a file written at path gets.
SafeWrite::Access accessFor(const QString& path)
{
    return IsInDataFolder(path) ? SafeWrite::Access::Private : SafeWrite::Access::Shared;
}

// Makes a folder: private levels inside the data folder.
bool makeFolderFor(const QString& folder)
{
    return IsInDataFolder(folder) ? SafeWrite::makeFolder(folder) : QDir().mkpath(folder);
}

bool copyFile(const QString& source, const QString& dest)
{
    QFileInfo target(dest);
    if (target.exists() || target.isSymLink()) {
        if (target.isDir() && !target.isSymLink()) return false;
        if (IsInDataFolder(dest) && !target.isSymLink()) return CopyPrivateFile(source, dest);
        if (!QFile::remove(dest)) return false;
    }
    if (IsInDataFolder(dest)) return CopyPrivateFile(source, dest);
    if (!QFile::copy(source, dest)) return false;
    // A copy of a read-only file would stay read-only; copies are the user's.
    QFile::setPermissions(dest, QFile::permissions(dest) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    return true;
}

bool copyTree(const QString& source, const QString& dest)
{
    if (!makeFolderFor(dest)) return false;
    bool ok = true;
    for (const QFileInfo& e : entriesOf(source)) {
        QString to = dest + QLatin1Char('/') + e.fileName();
        if (e.isDir()) {
            if (e.isSymLink()) continue; // never follow a link out of the tree
            ok = copyTree(e.filePath(), to) && ok;
        } else if (e.isFile()) {
            ok = copyFile(e.filePath(), to) && ok;
        }
    }
    return ok;
}

void fillTree(QStandardItem* parent, const QString& folder, bool withFiles)
{
    QList<QStandardItem*> children;
    QList<QString> descend;
    for (const QFileInfo& e : entriesOf(folder)) {
        if (startsWithDot(e.fileName())) continue;
        if (!e.isDir() && !withFiles) continue;
        auto* item = new QStandardItem(e.fileName());
        item->setData(e.absoluteFilePath(), Qt::UserRole);
        item->setEditable(false);
        children << item;
        descend << (e.isDir() && !e.isSymLink() ? e.absoluteFilePath() : QString());
    }
    // Children are built first and added in one go, so a model shown in a
    // view hears of them once.
    for (int i = 0; i < children.size(); ++i)
        if (!descend.at(i).isEmpty()) fillTree(children.at(i), descend.at(i), withFiles);
    if (!children.isEmpty()) parent->appendRows(children);
}

// "scheme://user:pass@host:port/path" -> "host:port".
QString bareProxyEntry(QString entry)
{
    entry = entry.trimmed();
    qsizetype scheme = entry.indexOf(QLatin1String("://"));
    if (scheme >= 0) entry = entry.mid(scheme + 3);
    qsizetype slash = entry.indexOf(QLatin1Char('/'));
    if (slash >= 0) entry.truncate(slash);
    qsizetype at = entry.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) entry = entry.mid(at + 1);
    return entry.trimmed();
}

QString proxyVariable(const char* lower, const char* upper)
{
    QString v = qEnvironmentVariable(lower).trimmed();
    if (v.isEmpty()) v = qEnvironmentVariable(upper).trimmed();
    return v;
}

} // namespace

FileError::FileError(const QString& message) : std::runtime_error(message.toStdString()) {}

// ---- Paths and folders ----------------------------------------------------

QString FolderOf(const QString& path)
{
    if (path == QLatin1String("program")) {
        QString dir = QCoreApplication::applicationDirPath();
        return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    }
    return path.left(lastSeparator(path) + 1);
}

QString FileNameOf(const QString& path)
{
    if (path.trimmed().isEmpty()) return QString();
    return path.mid(lastSeparator(path) + 1);
}

QString FileExtOf(const QString& path)
{
    QString name = FileNameOf(path);
    qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return QString();
    return name.mid(dot + 1).toLower();
}

QString WithBackslash(const QString& path)
{
    if (path.isEmpty() || isSeparator(path.back())) return path;
    return path + QLatin1Char('/');
}

bool ForceFolderOf(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString folder = p.endsWith(QLatin1Char('/')) ? p : FolderOf(p);
    if (folder.trimmed().isEmpty()) return false;
    return makeFolderFor(folder);
}

bool DeleteFolderTree(const QString& folder)
{
    if (folder.trimmed().isEmpty()) return false;
    QString dir = WithBackslash(folder);
    QFileInfo self(dir.chopped(1).isEmpty() ? dir : dir.chopped(1));
    if (self.isSymLink()) return false;
    if (!self.isDir()) return !self.exists();
    if (QDir(self.absoluteFilePath()).isRoot()) return false;

    for (const QFileInfo& e : entriesOf(dir)) {
        if (startsWithDot(e.fileName())) continue;
        if (e.isDir() && !e.isSymLink())
            DeleteFolderTree(e.filePath());
        else
            QFile::remove(e.filePath()); // a link goes, what it points to stays
    }
    QDir().rmdir(self.absoluteFilePath());
    return !QFileInfo::exists(self.absoluteFilePath());
}

bool CopyFolder(const QString& source, const QString& dest)
{
    QFileInfo from(source);
    if (source.trimmed().isEmpty() || dest.trimmed().isEmpty() || !from.exists()) return false;

    QFileInfo to(dest);
    QString target = to.isDir() ? WithBackslash(to.absoluteFilePath()) + from.fileName()
                                : to.absoluteFilePath();
    if (from.isFile()) {
        if (QFileInfo(target).canonicalFilePath() == from.canonicalFilePath()) return false;
        if (!makeFolderFor(QFileInfo(target).absolutePath())) return false;
        return copyFile(from.absoluteFilePath(), target);
    }
    // A copy inside its own source would grow without end.
    QString src = WithBackslash(from.canonicalFilePath());
    QString dst = QDir::cleanPath(target);
    QString dstCanonical = QFileInfo(QFileInfo(dst).absolutePath()).canonicalFilePath();
    if (!dstCanonical.isEmpty()) dst = WithBackslash(dstCanonical) + QFileInfo(dst).fileName();
    if (WithBackslash(dst).startsWith(src)) return false;
    return copyTree(from.absoluteFilePath(), target);
}

void FillFolderTree(QStandardItem* parent, const QString& folder, bool withFiles)
{
    if (!parent || folder.trimmed().isEmpty() || !QFileInfo(folder).isDir()) return;
    fillTree(parent, folder, withFiles);
}

// ---- Files ----------------------------------------------------------------

bool IsInDataFolder(const QString& path)
{
    if (path.trimmed().isEmpty()) return false;
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString abs = QDir::cleanPath(QFileInfo(p).absoluteFilePath());
    const QString home = QDir::cleanPath(AppDir());
    return abs == home || abs.startsWith(home + QLatin1Char('/'));
}

bool WriteBinaryFile(const QString& path, const QByteArray& bytes)
{
    QString why;
    if (SafeWrite::wholeFile(path, bytes, &why, accessFor(path))) return true;
    qWarning().noquote() << why;
    return false;
}

bool WriteWorkingFile(const QString& path, const QByteArray& bytes)
{
    QString why;
    if (SafeWrite::wholeFileUnflushed(path, bytes, &why)) return true;
    qWarning().noquote() << why;
    return false;
}

BinaryFileInSteps::BinaryFileInSteps(const QString& path) : SafeWrite::Steps(path, accessFor(path)) {}

bool CopyPrivateFile(const QString& source, const QString& dest, QString* error)
{
    if (!SafeWrite::makeFolderOf(dest)) {
        if (error) *error = QStringLiteral("the folder of ") + dest + QStringLiteral(" cannot be made");
        return false;
    }
    QString why;
    if (SafeWrite::copyFile(source, dest, &why)) return true;
    qWarning().noquote() << why;
    if (error) *error = why;
    return false;
}

// ---- Text files -----------------------------------------------------------

void WriteTextFile(const QString& path, const QString& text)
{
    QByteArray bytes = Gbk::encode(text);
    bytes.append('\n');
    QString why;
    if (!SafeWrite::wholeFile(path, bytes, &why, accessFor(path))) throw FileError(why);
}

QString ReadTextFile(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));

    QString text = Gbk::decode(bytes);
    QString result;
    result.reserve(text.size() + 1);
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        qsizetype end = i;
        while (end < n && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n')) ++end;
        result += QStringView(text).mid(i, end - i);
        result += QLatin1Char(' ');
        if (end < n && text.at(end) == QLatin1Char('\r') && end + 1 < n && text.at(end + 1) == QLatin1Char('\n'))
            ++end;
        i = end + 1;
    }
    return result;
}

// ---- Resources --------------------------------------------------------------

bool SaveResourceToFile(const QString& resourcePath, const QString& fileName)
{
    QByteArray bytes;
    if (!LoadResourceStream(resourcePath, bytes)) return false;
    return WriteBinaryFile(fileName, bytes);
}

bool LoadResourceStream(const QString& resourcePath, QByteArray& out)
{
    if (!resourcePath.startsWith(QLatin1Char(':'))) return false;
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    out.append(bytes);
    return true;
}

// ---- Database files -------------------------------------------------------

void CreateDatabaseFile(const QString& path, const QByteArray& password)
{
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw FileError(QStringLiteral("database exists already: %1").arg(path));
    Database db;
    bool ok = db.open(path, password, Database::Mode::CreateIfMissing);
    // SQLite writes nothing until the first change; a table made and dropped
    // again writes the first page, which carries the key.
    ok = ok && db.exec(QStringLiteral("create table qm_init (id integer)")) &&
         db.exec(QStringLiteral("drop table qm_init"));
    QString error = db.lastError();
    db.close();
    if (!ok) {
        QFile::remove(path);
        throw FileError(QStringLiteral("cannot create database %1: %2").arg(path, error));
    }
}

bool CompactDatabaseFile(const QString& path, const QByteArray& password, const std::function<void()>& tick)
{
    if (!QFileInfo(path).isFile()) return false;
    Database db;
    if (!db.open(path, password, Database::Mode::OpenExisting)) return false;
    SqlProgress progress(db.handle(), tick ? std::function<bool()>([&tick] {
        tick();
        return true;
    })
                                           : std::function<bool()>());
    return db.exec(QStringLiteral("vacuum"));
}

// ---- Proxy ----------------------------------------------------------------

QString GetProxyList()
{
    QString all = proxyVariable("all_proxy", "ALL_PROXY");
    if (all.startsWith(QLatin1String("socks"), Qt::CaseInsensitive)) all.clear();
    const struct { const char* scheme; const char* lower; const char* upper; } kinds[] = {
        {"http", "http_proxy", "HTTP_PROXY"},
        {"https", "https_proxy", "HTTPS_PROXY"},
        {"ftp", "ftp_proxy", "FTP_PROXY"},
    };
    QStringList entries;
    for (const auto& k : kinds) {
        QString v = proxyVariable(k.lower, k.upper);
        if (v.isEmpty()) v = all;
        if (v.contains(QLatin1Char(';'))) continue; // not a single address
        if (!v.isEmpty()) entries << QLatin1String(k.scheme) + QLatin1Char('=') + v;
    }
    return entries.join(QLatin1Char(';'));
}

HttpProxy ParseHttpProxy(const QString& list, const QString& scheme)
{
    HttpProxy proxy;
    if (list.trimmed().isEmpty()) return proxy;

    // A per-scheme list names its entries "scheme=address"; an entry without
    // a name serves every scheme.
    QString entry;
    bool found = false;
    QString plain;
    bool hasPlain = false;
    const QStringList parts = list.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QString p = part.trimmed();
        qsizetype eq = p.indexOf(QLatin1Char('='));
        if (eq < 0) {
            if (!hasPlain && !p.isEmpty()) {
                plain = p;
                hasPlain = true;
            }
        } else if (!found && p.left(eq).trimmed().compare(scheme, Qt::CaseInsensitive) == 0) {
            entry = p.mid(eq + 1);
            found = true;
        }
    }
    if (!found) {
        if (!hasPlain) return proxy;
        entry = plain;
    }

    entry = bareProxyEntry(entry);
    qsizetype colon = entry.indexOf(QLatin1Char(':'));
    if (colon <= 0) return proxy;
    proxy.host = entry.left(colon).trimmed();
    bool ok = false;
    int port = entry.mid(colon + 1).trimmed().toInt(&ok);
    proxy.port = ok && port > 0 && port <= 65535 ? port : 0;
    return proxy;
}

HttpProxy GetHttpProxy(const QString& scheme) { return ParseHttpProxy(GetProxyList(), scheme); }
