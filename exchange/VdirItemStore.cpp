#include "exchange/VdirItemStore.h"

#include "exchange/VdirItem.h"
#include "platform/AppDir.h"
#include "platform/FileFlush.h"
#include "platform/FileStamp.h"
#include "platform/IniFile.h"
#include "platform/SafeWrite.h"
#include "platform/WorkBeside.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <atomic>

namespace {

// A collection of the store: its item files, listed with their stamps
// (nothing read); an item is read when first asked for more.
class VdirCollection : public StoreFolder {
public:
    VdirCollection(QString dir, StoreFolderKind kind) : dir_(std::move(dir)), kind_(kind) {}

    // Lists the collection on a worker, however slow the disk: the caller
    // ticks meanwhile (its windows repaint) and is asked whether to stop.
    // False when stopped.
    bool load(const std::function<void()>& tick, const std::function<bool()>& stopped)
    {
        std::atomic<bool> stop{false};
        bool cut = false;
        QVector<std::shared_ptr<VdirItem>> items;
        QSet<QString> names;
        RunBeside(
            [&] {
                QVector<FileStamp> files = ListFileStamps(dir_, ext(), [&stop] { return !stop.load(); }, &cut);
                // In name order, so a pass meets the items as a listing shows them.
                if (cut || stop.load()) return;
                std::sort(files.begin(), files.end(),
                          [](const FileStamp& a, const FileStamp& b) { return a.name < b.name; });
                items.reserve(files.size());
                names.reserve(files.size());
                for (FileStamp& f : files) {
                    if ((items.size() & 255) == 255 && stop.load()) break;
                    names.insert(f.name);
                    items.append(std::make_shared<VdirItem>(kind_, dir_, std::move(f)));
                }
            },
            [&] {
                if (tick) tick();
                if (stopped && stopped()) stop = true;
            });
        // What was made goes with the folder.
        items_ = std::move(items);
        if (stop.load() || cut || (stopped && stopped())) return false;
        names_ = std::move(names);
        return true;
    }

    int count() override { return int(items_.size()); }
    StoreItemPtr item(int index) override
    {
        if (index < 1 || index > items_.size()) return {};
        return items_.at(index - 1);
    }
    StoreItemPtr add(const QString& uid) override
    {
        const QString id = uid.isEmpty() ? newId() : uid;
        // The file is named after the UID where that makes a plain name
        // not in use; else after a UUID of its own.
        QString file = plainName(id) ? id + ext() : QString();
        if (file.isEmpty() || names_.contains(file) || pending_.contains(file)) file = newId() + ext();
        pending_.insert(file);
        auto item = VdirItem::made(kind_, dir_, file, id);
        item->onFirstSave = [this](const std::shared_ptr<VdirItem>& saved) {
            pending_.remove(saved->name());
            names_.insert(saved->name());
            items_.append(saved);
            unflushed_.append(dir_ + saved->name());
        };
        return item;
    }
    bool holds(const QString& name) override { return names_.contains(name); }
    // The collection's mark: a hidden file of its own (the clients and
    // vdirsyncer read only .vcf and .ics files), made on the first pass, so
    // the memory follows the collection wherever it is copied or reached
    // from; a collection that cannot keep one is named by its path.
    QString identity() override
    {
        if (!identity_.isEmpty()) return identity_;
        const QString mark = dir_ + QStringLiteral(".quillmarch-sync");
        QFile f(mark);
        if (f.open(QIODevice::ReadOnly)) {
            const QString id = QString::fromLatin1(f.read(200)).trimmed();
            if (!id.isEmpty()) return identity_ = id;
        }
        const QString made = newId();
        if (SafeWrite::wholeFile(mark, made.toLatin1() + "\n")) return identity_ = made;
        return identity_ = QStringLiteral("path:") + QFileInfo(dir_).canonicalFilePath();
    }
    bool flush(const std::function<void()>& tick, const std::function<bool()>& stopped) override
    {
        if (unflushed_.isEmpty()) return true;
        return FlushFilesToDisk(std::exchange(unflushed_, {}), dir_, tick, stopped);
    }

private:
    QString ext() const
    {
        return kind_ == StoreFolderKind::Contacts ? QStringLiteral(".vcf") : QStringLiteral(".ics");
    }
    static QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
    static bool plainName(const QString& id)
    {
        if (id.isEmpty() || id.size() > 200 || id.startsWith(QLatin1Char('.'))) return false;
        for (const QChar c : id)
            if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('-') && c != QLatin1Char('_') &&
                c != QLatin1Char('.') && c != QLatin1Char('@'))
                return false;
        return true;
    }

    QString dir_;
    StoreFolderKind kind_;
    QVector<std::shared_ptr<VdirItem>> items_;
    QSet<QString> names_;
    QSet<QString> pending_;
    QString identity_;
    // The new files written since the last flush.
    QStringList unflushed_;
};

} // namespace

// ---- the store -------------------------------------------------------------------

VdirItemStore::VdirItemStore(const QString& folder) : folder_(folder)
{
    if (!folder_.endsWith(QLatin1Char('/'))) folder_ += QLatin1Char('/');
}

QString VdirItemStore::configuredFolder()
{
    IniFile ini(ConfigIniPath());
    QString folder = ini.readString(QStringLiteral("SYNC"), QStringLiteral("StoreFolder")).trimmed();
    if (folder.isEmpty()) folder = AppDir() + QStringLiteral("pim/");
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

bool VdirItemStore::isDefaultFolder(const QString& folder)
{
    return QDir::cleanPath(folder) == QDir::cleanPath(AppDir() + QStringLiteral("pim"));
}

QString VdirItemStore::collectionName(StoreFolderKind kind)
{
    switch (kind) {
    case StoreFolderKind::Contacts: return QStringLiteral("contacts");
    case StoreFolderKind::Tasks: return QStringLiteral("tasks");
    case StoreFolderKind::Calendar: return QStringLiteral("calendar");
    case StoreFolderKind::Notes: return QStringLiteral("notes");
    }
    return {};
}

QString VdirItemStore::place() const { return QDir::toNativeSeparators(folder_); }

std::unique_ptr<StoreFolder> VdirItemStore::openDefaultFolder(StoreFolderKind kind)
{
    // The program's own folder is made on first use; one the user named
    // must be there.
    if (isDefaultFolder(folder_)) SafeWrite::makeFolder(folder_);
    if (!QFileInfo(folder_).isDir()) {
        qWarning().noquote() << QStringLiteral("sync: the store folder %1 does not exist").arg(folder_);
        return {};
    }
    const QString dir = folder_ + collectionName(kind) + QLatin1Char('/');
    if (!QFileInfo(dir).isDir() && !SafeWrite::makeFolder(dir)) {
        qWarning().noquote() << QStringLiteral("sync: cannot make %1").arg(dir);
        return {};
    }
    auto folder = std::make_unique<VdirCollection>(dir, kind);
    if (!folder->load(tick, stopped)) {
        // What was listed is freed beside the windows.
        DropBeside([held = std::shared_ptr<VdirCollection>(std::move(folder))]() mutable { held.reset(); });
        return {};
    }
    return folder;
}
