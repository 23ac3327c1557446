/*
 * Keeps page templates and their thumbnails as plain files in two parallel folder trees, and holds
 * no state beyond the two root paths fixed at construction. Listings and lookups read the disk
 * afresh, so changes made outside show up at the next call. Most operations turn a group path into
 * a folder with templateFolder, which answers empty for a bad name, map it to the thumbnail tree
 * with thumbnailFolder, and then find the actual file with fileWithExtension. The move and wizard
 * methods take a single group name instead and build their folders from the roots themselves,
 * after checking the names.
 */
#include "documents/TemplateStore.h"

#include "core/FileRoutines.h"
#include "platform/AppDir.h"
#include "platform/Gbk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

// Folders ending so hold a template's pictures: listings leave them out as groups, and
// moveTemplate carries them along with the page.
const QLatin1StringView kFilesSuffix("_files");

bool isTemplateFileName(const QString& fileName)
{
    // The dot test comes first because a file called just ".htm" has the suffix "htm" and would
    // otherwise pass with an empty caption.
    if (fileName.startsWith(QLatin1Char('.'))) return false;
    const QString ext = QFileInfo(fileName).suffix().toLower();
    return ext == QLatin1String("htm") || ext == QLatin1String("html");
}

bool isGroupFolderName(const QString& name)
{
    // The suffix test is case-sensitive: "a_files" is left out, "a_FILES" counts as a group.
    return !name.startsWith(QLatin1Char('.')) && !name.endsWith(kFilesSuffix);
}

// The entries of a folder (no links, nothing hidden), in code page 936
// byte order.
QFileInfoList sortedEntries(const QString& folder)
{
    // The Hidden and System filters let in entries that merely carry such an attribute; what
    // counts as hidden here is the leading dot tested below.
    QFileInfoList all = QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    QFileInfoList out;
    for (const QFileInfo& fi : std::as_const(all))
        if (!fi.isSymLink() && !fi.fileName().startsWith(QLatin1Char('.'))) out << fi;
    std::stable_sort(out.begin(), out.end(),
                     [](const QFileInfo& a, const QFileInfo& b) { return Gbk::compare(a.fileName(), b.fileName()) < 0; });
    return out;
}

// The file base + "." + ext in folder, the extension in any letter case;
// empty when there is none.
QString fileWithExtension(const QString& folder, const QString& base, const char* ext)
{
    // The folder must already end in "/", since the parts are simply joined. An exact match is
    // tried first and saves reading the folder.
    const QString exact = folder + base + QLatin1Char('.') + QLatin1String(ext);
    if (QFileInfo(exact).isFile()) return exact;
    const QString prefix = base + QLatin1Char('.');
    const QLatin1StringView suffix(ext);
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // The length test makes the extension follow the base directly: for "a" and "htm", "a.HTM" has
    // 2 + 3 characters and matches, while "a.b.htm" has 7 and does not. The base is compared with
    // its letter case here.
    for (const QString& n : names)
        if (n.size() == prefix.size() + suffix.size() && n.startsWith(prefix)
            && QStringView(n).mid(prefix.size()).compare(suffix, Qt::CaseInsensitive) == 0)
            return folder + n;
    return {};
}

bool renameIfPresent(const QString& from, const QString& to)
{
    // QFile::rename does not overwrite, so an existing target leaves both files as they are and
    // gives false.
    return QFileInfo::exists(from) && QFile::rename(from, to);
}

} // namespace

TemplateStore::TemplateStore()
    : root_(AppDir() + QStringLiteral("res/template/模板/")),
      thumbRoot_(AppDir() + QStringLiteral("res/template/模板缩略图/"))
{
    // Only a missing root is seeded; a root the user has emptied stays empty.
    if (!QFileInfo::exists(root_)) seed();
}

void TemplateStore::seed()
{
    const QString source = QStringLiteral(":/templatestore/");
    const QString target = AppDir() + QStringLiteral("res/template/");
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Cutting off the resource prefix keeps the subfolders: ":/templatestore/x/y.htm" lands in
        // "res/template/x/y.htm".
        const QString dest = target + file.mid(source.size());
        ForceFolderOf(dest);
        SaveResourceToFile(file, dest);
    }
    // Creates the root even when no resource was copied into it, so the next construction does not
    // seed again.
    QDir().mkpath(root_);
}

QString TemplateStore::blankPage()
{
    return QStringLiteral("<HTML>\r\n<HEAD>\r\n"
                          "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=GB2312\">\r\n"
                          "<META content=\"Quillmarch\" name=GENERATOR>\r\n"
                          "<TITLE>墨舟</TITLE>\r\n</HEAD>\r\n<BODY>\r\n"
                          "<P class=MsoNormal style=\"MARGIN: 0cm 0cm 0pt\" align=left></P>\r\n"
                          "</BODY>\r\n</HTML>\r\n");
}

QString TemplateStore::initialPage()
{
    return QStringLiteral("<HTML><HEAD>\r\n<META content=\"MSHTML 6.00.2900.3268\" name=GENERATOR></HEAD>\r\n<BODY>\r\n"
                          "<P>&nbsp;</P>\r\n<P>&nbsp;</P>\r\n<P>&nbsp;</P>\r\n<P>&nbsp;</P></BODY></HTML>");
}

bool TemplateStore::validName(const QString& name)
{
    // Refusing a leading dot also refuses "." and "..", and the loop below refuses both
    // separators. A valid name is therefore one path component that cannot climb out of its
    // folder, which the path-building methods rely on.
    if (name.trimmed().isEmpty() || name.startsWith(QLatin1Char('.'))) return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c)) return false;
    }
    return true;
}

bool TemplateStore::lessThan(bool groupA, const QString& a, bool groupB, const QString& b)
{
    // When the kinds differ, the answer is true exactly when the first is the group. Equal entries
    // give false both ways, as std::stable_sort requires.
    if (groupA != groupB) return groupA;
    return Gbk::compare(a, b) < 0;
}

QList<TemplateEntry> TemplateStore::listFolder(const QString& folder) const
{
    QList<TemplateEntry> out;
    for (const QFileInfo& fi : sortedEntries(folder)) {
        const QString name = fi.fileName();
        if (fi.isDir()) {
            if (!isGroupFolderName(name)) continue;
            TemplateEntry e;
            e.caption = name;
            e.group = true;
            // Recurses to any depth, although newGroup, renameTemplate and moveTemplate work only
            // with groups directly under the root.
            e.children = listFolder(folder + name + QLatin1Char('/'));
            out << e;
        } else if (isTemplateFileName(name)) {
            TemplateEntry e;
            e.caption = name.left(name.indexOf(QLatin1Char('.')));
            out << e;
        }
    }
    // The order by file name is not yet the order by caption: "a-b.htm" comes before "a.htm"
    // because "-" is below ".", but the caption "a" comes before "a-b". This sort also puts groups
    // first, and being stable it keeps equal captions in file name order.
    std::stable_sort(out.begin(), out.end(), [](const TemplateEntry& a, const TemplateEntry& b) {
        return lessThan(a.group, a.caption, b.group, b.caption);
    });
    return out;
}

QList<TemplateEntry> TemplateStore::list(const QStringList& groupPath) const
{
    const QString folder = templateFolder(groupPath);
    // An invalid path must stop here, because QDir reads an empty folder name as the current
    // directory.
    return folder.isEmpty() ? QList<TemplateEntry>() : listFolder(folder);
}

QString TemplateStore::templateFolder(const QStringList& groupPath) const
{
    QString folder = root_;
    for (const QString& g : groupPath) {
        // One bad name voids the whole path instead of falling back to a parent folder. Callers
        // have to test for empty before appending a name, or the result would be a relative path
        // outside the store.
        if (!validName(g)) return {};
        folder += g + QLatin1Char('/');
    }
    return folder;
}

QString TemplateStore::thumbnailFolder(const QStringList& groupPath) const
{
    const QString folder = templateFolder(groupPath);
    // Swaps only the root and keeps the group part with its closing "/", which is what makes the
    // two trees mirror each other.
    return folder.isEmpty() ? QString() : thumbRoot_ + folder.mid(root_.size());
}

QString TemplateStore::templateFile(const QStringList& groupPath, const QString& name) const
{
    const QString folder = templateFolder(groupPath);
    if (folder.isEmpty() || !validName(name)) return {};
    const QString html = fileWithExtension(folder, name, "html");
    if (!html.isEmpty()) return html;
    const QString htm = fileWithExtension(folder, name, "htm");
    // The fallback gives a new template a path to be written to, so a non-empty result does not
    // mean that the file exists.
    return htm.isEmpty() ? folder + name + QStringLiteral(".htm") : htm;
}

QString TemplateStore::thumbnail(const QStringList& groupPath, const QString& name) const
{
    const QString folder = thumbnailFolder(groupPath);
    if (folder.isEmpty() || !validName(name)) return {};
    for (const char* ext : {"jpg", "jpeg", "bmp"}) {
        // The extension order decides when several pictures exist: with both "a.bmp" and "a.jpg"
        // present, the ".jpg" is shown.
        const QString p = fileWithExtension(folder, name, ext);
        if (!p.isEmpty()) return p;
    }
    return {};
}

bool TemplateStore::nameTaken(const QStringList& groupPath, const QString& name) const
{
    const QString folder = templateFolder(groupPath);
    // An invalid group path also answers false, so false alone does not mean that the name can be
    // used; renameTemplate checks validity before asking.
    if (folder.isEmpty()) return false;
    return !fileWithExtension(folder, name, "htm").isEmpty() || !fileWithExtension(folder, name, "html").isEmpty();
}

bool TemplateStore::inside(const QString& path) const
{
    // Cleaning resolves ".." textually before the comparison, so a path that climbs out of a root
    // no longer begins with it.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (const QString& r : {root_, thumbRoot_}) {
        // The closing "/" is essential because one root's name begins with the other's: without it
        // "模板缩略图" would count as lying inside "模板". It also shuts out the root itself, whose
        // cleaned path has no closing slash.
        const QString base = QDir::cleanPath(QFileInfo(r).absoluteFilePath()) + QLatin1Char('/');
        if (clean.startsWith(base) && clean.size() > base.size()) return true;
    }
    return false;
}

QString TemplateStore::newGroup()
{
    const QString base = QStringLiteral("新建文件夹");
    QString name = base;
    // Numbers are tried from 1 up to 10000, and a plain file of that name blocks it just as a
    // folder does. With the bare name and "1" taken, the result ends in "2".
    for (int n = 1; QFileInfo::exists(root_ + name); ++n) {
        if (n > 10000) return {};
        name = base + QString::number(n);
    }
    return QDir().mkpath(root_ + name) ? name : QString();
}

QStringList TemplateStore::filesNamed(const QStringList& groupPath, const QString& name) const
{
    const QString folder = templateFolder(groupPath);
    QStringList out;
    if (folder.isEmpty() || !validName(name)) return out;
    for (const QString& n : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QFileInfo fi(n);
        const QString ext = fi.suffix().toLower();
        // Comparing the length with the name, the dot and the last suffix rejects longer names:
        // for "a", "a.b.htm" has 7 characters where 5 are expected.
        if (n.size() == name.size() + 1 + fi.suffix().size() && n.startsWith(name + QLatin1Char('.'))
            && (ext == QLatin1String("htm") || ext == QLatin1String("html")))
            out << folder + n;
    }
    return out;
}

TemplateStore::Result TemplateStore::renameTemplate(const QStringList& groupPath, const QString& oldName,
                                                    const QString& newName)
{
    if (groupPath.size() > 1 || !validName(oldName) || !validName(newName)) return Result::Invalid;
    // Has to come before nameTaken, where the template's own file would make its unchanged name
    // look taken.
    if (oldName == newName) return Result::Unchanged;
    const QString folder = templateFolder(groupPath);
    if (folder.isEmpty()) return Result::Invalid;
    if (nameTaken(groupPath, newName)) return Result::Exists;
    for (const char* ext : {"htm", "html"}) {
        const QString from = fileWithExtension(folder, oldName, ext);
        if (!from.isEmpty()) {
            // The suffix is read from the file found, so "a.HTM" becomes "b.HTM" and keeps its
            // letter case.
            QFile::rename(from, folder + newName + QLatin1Char('.') + QFileInfo(from).suffix());
            break;
        }
    }
    const QString thumbs = thumbnailFolder(groupPath);
    for (const char* ext : {"jpg", "bmp"}) {
        const QString from = fileWithExtension(thumbs, oldName, ext);
        if (!from.isEmpty()) renameIfPresent(from, thumbs + newName + QLatin1Char('.') + QFileInfo(from).suffix());
    }
    return Result::Done;
}

TemplateStore::Result TemplateStore::renameGroup(const QString& oldName, const QString& newName)
{
    // The new name may not end in "_files" either, since listings would then leave the group out.
    if (!validName(oldName) || !validName(newName) || !isGroupFolderName(newName)) return Result::Invalid;
    if (oldName == newName) return Result::Unchanged;
    if (QFileInfo::exists(root_ + newName)) return Result::Exists;
    QDir().rename(root_ + oldName, root_ + newName);
    renameIfPresent(thumbRoot_ + oldName, thumbRoot_ + newName);
    return Result::Done;
}

bool TemplateStore::deleteTemplate(const QStringList& groupPath, const QString& name)
{
    const QString folder = templateFolder(groupPath);
    const QString thumbs = thumbnailFolder(groupPath);
    if (folder.isEmpty() || !validName(name)) return false;
    const std::pair<QString, const char*> files[] = {{folder, "htm"}, {folder, "html"}, {thumbs, "bmp"}, {thumbs, "jpg"}};
    for (const auto& [where, ext] : files) {
        // Every letter case of the extension.
        for (QString f = fileWithExtension(where, name, ext); !f.isEmpty(); f = fileWithExtension(where, name, ext))
            if (!QFile::remove(f)) break;
    }
    return true;
}

bool TemplateStore::deleteGroup(const QString& name)
{
    // An empty name would make the path the template root itself, and the whole store would be
    // deleted; validName refuses it.
    if (!validName(name) || !inside(root_ + name)) return false;
    return DeleteFolderTree(root_ + name + QLatin1Char('/'));
}

TemplateStore::Result TemplateStore::moveTemplate(const QString& fromGroup, const QString& name, const QString& targetGroup)
{
    if (!validName(name) || (!fromGroup.isEmpty() && !validName(fromGroup))
        || (!targetGroup.isEmpty() && !validName(targetGroup)))
        return Result::Invalid;
    if (fromGroup == targetGroup) return Result::Unchanged;
    const QString fromPart = fromGroup.isEmpty() ? QString() : fromGroup + QLatin1Char('/');
    const QString toPart = targetGroup.isEmpty() ? QString() : targetGroup + QLatin1Char('/');
    QString source = fileWithExtension(root_ + fromPart, name, "htm");
    if (source.isEmpty()) source = fileWithExtension(root_ + fromPart, name, "html");
    if (source.isEmpty()) source = root_ + fromPart + name;
    const QString dest = root_ + toPart + QFileInfo(source).fileName();
    // Tested before anything is moved, so a refusal leaves the page, its pictures and its
    // thumbnail where they were.
    if (QFileInfo::exists(dest)) return Result::Exists;
    if (QFileInfo(source).isFile()) QFile::rename(source, dest);
    renameIfPresent(root_ + fromPart + name + kFilesSuffix, root_ + toPart + name + kFilesSuffix);
    // Renaming does not create folders, and newGroup makes no thumbnail folder, so a group may not
    // have one yet.
    QDir().mkpath(thumbRoot_ + toPart);
    QString thumb = fileWithExtension(thumbRoot_ + fromPart, name, "jpg");
    if (thumb.isEmpty()) thumb = fileWithExtension(thumbRoot_ + fromPart, name, "bmp");
    if (!thumb.isEmpty()) renameIfPresent(thumb, thumbRoot_ + toPart + QFileInfo(thumb).fileName());
    return Result::Done;
}

bool TemplateStore::copyThumbnail(const QStringList& groupPath, const QString& name, const QString& picture)
{
    const QString folder = thumbnailFolder(groupPath);
    if (folder.isEmpty() || !validName(name) || !QFileInfo(picture).isFile()) return false;
    const QString ext = QFileInfo(picture).suffix();
    if (!ForceFolderOf(folder)) return false;
    const QString dest = folder + name + QLatin1Char('.') + ext;
    // Choosing the picture that is already the thumbnail must end here, because the removal below
    // would delete the source before it is copied.
    if (QFileInfo(dest).absoluteFilePath() == QFileInfo(picture).absoluteFilePath()) return true;
    // QFile::copy refuses an existing target, so the old thumbnail has to go first.
    QFile::remove(dest);
    return QFile::copy(picture, dest);
}

QStringList TemplateStore::groupNames() const
{
    QStringList out;
    // Looks at one level only; groups nested deeper appear in list() but not here.
    for (const QFileInfo& fi : sortedEntries(root_))
        if (fi.isDir() && isGroupFolderName(fi.fileName())) out << fi.fileName();
    return out;
}

QStringList TemplateStore::templateFileNames(const QString& group) const
{
    if (!group.isEmpty() && !validName(group)) return {};
    QStringList out;
    // The names keep their extensions, unlike the captions of listFolder, so "a.htm" and "a.html"
    // stay distinguishable.
    for (const QFileInfo& fi : sortedEntries(root_ + (group.isEmpty() ? QString() : group + QLatin1Char('/'))))
        if (fi.isFile() && isTemplateFileName(fi.fileName())) out << fi.fileName();
    return out;
}

QString TemplateStore::wizardThumbnail(const QString& group, const QString& caption) const
{
    if (!validName(caption) || (!group.isEmpty() && !validName(group))) return {};
    const QString folder = thumbRoot_ + (group.isEmpty() ? QString() : group + QLatin1Char('/'));
    for (const char* ext : {"jpg", "bmp"})
        if (const QString p = fileWithExtension(folder, caption, ext); !p.isEmpty()) return p;
    return {};
}

QString TemplateStore::wizardFile(const QString& group, const QString& caption) const
{
    if (!validName(caption) || (!group.isEmpty() && !validName(group))) return {};
    const QString folder = root_ + (group.isEmpty() ? QString() : group + QLatin1Char('/'));
    // Prefers ".htm", the reverse of templateFile, so for a template stored under both extensions
    // the two methods return different files.
    for (const char* ext : {"htm", "html"})
        if (const QString p = fileWithExtension(folder, caption, ext); !p.isEmpty()) return p;
    return {};
}

QString TemplateStore::settingName(const QStringList& groupPath, const QString& name)
{
    QStringList parts = groupPath;
    parts << name + QStringLiteral(".htm");
    // Joined with a backslash whatever the platform: group "A" and name "b" give "A\b.htm".
    return parts.join(QLatin1Char('\\'));
}

QString TemplateStore::settingFile(const QString& setting) const
{
    // Both separators are accepted and empty parts dropped, so "A\b.htm", "A/b.htm" and "\A\b.htm"
    // name the same file below the root. A drive prefix or ".." fails validName in the loop that
    // follows. Whether the file exists is not checked.
    QStringList parts = setting.trimmed().split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return {};
    for (const QString& p : std::as_const(parts))
        if (!validName(p)) return {};
    const QString path = root_ + parts.join(QLatin1Char('/'));
    return inside(path) ? path : QString();
}

QRect TemplateStore::fitPictureRect(int w, int h, int W, int H)
{
    if (w <= 0 || h <= 0) return {};
    if (w <= W && h <= H) {
        const int left = (W - w) / 2;
        const int top = (H - h) / 2;
        return QRect(left, top, w, h);
    }
    // g is the width the picture would have at the full height H. For 400 x 300 in 100 x 100 it is
    // 133, too wide, so the width becomes 100, the height 75 and the top 12. For 300 x 400 it is
    // 75, which fits, so the height stays 100 and the left edge is 12.
    const int g = w * H / h;
    if (W < g) {
        const int k = h * W / w;
        return QRect(0, (H - k) / 2, W, k);
    }
    return QRect((W - g) / 2, 0, g, H);
}
