/*
 * Holds what the program's windows share: the tray icon, the openers of internal links by kind,
 * and the named editor and collector windows. It also deletes in-basket items and contact pictures
 * together with what hangs on them, and ends the program in a fixed order. The first object
 * constructed is the one instance() returns until it is destroyed.
 */
#include "core/SharedServices.h"

#include "core/AccountState.h"
#include "core/ChangeNotices.h"
#include "core/Attachments.h"
#include "core/InternalLink.h"
#include "core/DataModule.h"
#include "core/WorkSettler.h"
#include "platform/RunSql.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QSystemTrayIcon>

namespace {
SharedServices* g_sharedServices = nullptr;
bool g_quitRequested = false;
} // namespace

bool SharedServices::quitRequested() { return g_quitRequested; }

SharedServices::SharedServices(QObject* parent) : QObject(parent)
{
    // A second object does not replace the first, and the destructor clears the pointer only for
    // the object it names.
    if (!g_sharedServices) g_sharedServices = this;
    g_quitRequested = false;
    // Without a system tray no icon is made; hasTray and shutdown therefore test tray_ before
    // using it.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(QIcon(QStringLiteral(":/icons/app.svg")), this);
        tray_->setToolTip(QStringLiteral("墨舟"));
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (QApplication::activeModalWidget()) return; // a modal dialog is open
            if (r == QSystemTrayIcon::Trigger) Q_EMIT trayLeftClicked();
            else if (r == QSystemTrayIcon::Context) Q_EMIT trayRightClicked();
        });
        tray_->show();
    }
}

SharedServices::~SharedServices()
{
    if (g_sharedServices == this) g_sharedServices = nullptr;
}

SharedServices* SharedServices::instance() { return g_sharedServices; }

bool SharedServices::hasTray() const { return tray_ && tray_->isVisible(); }

// Kinds are stored in lower case, so "Memo" and "memo" share one entry and a later opener replaces
// the earlier one.
void SharedServices::setLinkOpener(const QString& kind, LinkOpener opener) { openers_.insert(kind.toLower(), std::move(opener)); }

// An entry holding an empty function counts as no opener, as it does in linkKinds and
// openInternalLink.
bool SharedServices::hasLinkOpener(const QString& kind) const { return bool(openers_.value(kind.toLower())); }

QStringList SharedServices::linkKinds() const
{
    QStringList kinds;
    for (auto it = openers_.cbegin(); it != openers_.cend(); ++it)
        if (it.value()) kinds << it.key();
    kinds.sort();
    return kinds;
}

void SharedServices::openInternalLink(const QString& link)
{
    QString kind;
    qint64 id = 0;
    if (!InternalLink::parse(link, kind, id)) return;
    // Called through a copy, so an opener may replace its own entry while it runs.
    const LinkOpener opener = openers_.value(kind);
    if (!opener) return;
    // An exception from the opener ends here; the caller gets no sign of it.
    try {
        opener(id);
    } catch (...) {
    }
}

void SharedServices::registerEditor(const QString& name, QWidget* window)
{
    // A known name keeps its place in the list and only its window changes.
    for (auto& e : editors_)
        if (e.first == name) {
            e.second = window;
            return;
        }
    editors_.append({name, window});
}

void SharedServices::unregisterEditor(const QString& name)
{
    editors_.removeIf([&](const auto& e) { return e.first == name; });
}

QStringList SharedServices::openEditorList() const
{
    QStringList out;
    for (const auto& e : editors_) out << e.first;
    return out;
}

QWidget* SharedServices::editorNamed(const QString& name) const
{
    for (const auto& e : editors_)
        if (e.first == name) return e.second;
    return nullptr;
}

void SharedServices::registerCollector(const QString& name, QWidget* window)
{
    // Unlike an editor, a collector registered again moves to the end of the list.
    collectors_.removeIf([&](const auto& e) { return e.first == name; });
    collectors_.append({name, window});
}

void SharedServices::unregisterCollector(const QString& name)
{
    collectors_.removeIf([&](const auto& e) { return e.first == name; });
}

QList<QWidget*> SharedServices::collectors()
{
    // Windows destroyed without being unregistered are dropped here, so the list returned holds no
    // null pointers.
    collectors_.removeIf([](const auto& e) { return e.second.isNull(); });
    QList<QWidget*> out;
    for (const auto& e : collectors_) out << e.second;
    return out;
}

void SharedServices::reshowCollectors()
{
    // collectors() returns a separate list, so registering or unregistering during show() does not
    // disturb this loop. The last one registered is raised last.
    for (QWidget* w : collectors()) {
        if (!w->isVisible()) w->show();
        w->raise();
    }
}

bool SharedServices::deleteInBasketItem(qint64 keyId)
{
    Database& db = Db();
    if (keyId <= 0 || !db.isOpen()) return false;
    // The item, its links and its attachments go in one transaction; each early return leaves it
    // uncommitted.
    Transaction t(db);
    if (!db.exec(QStringLiteral("delete from usernote where keyid=?"), {keyId})) return false;
    // Read before the next statement, which would overwrite the count. An item already gone is not
    // announced, but its leftover links and attachments are still deleted.
    const bool hadRow = db.changes() > 0;
    if (!db.exec(QStringLiteral("delete from notelinkplace where noteid=?"), {keyId})) return false;
    if (!DeleteRecordAttachments(int(keyId), OwnerInBasket)) return false;
    if (hadRow) ChangeNotices::announce(RecordKind::InBasket, keyId, ChangeKind::Deleted);
    return t.commit();
}

// True means there is nothing left to do: the file was removed, is missing, or is still named by a
// row. False means the file is there and could not be removed.
bool SharedServices::removePhotoFileIfUnused(const QString& storedFileName)
{
    QString name = storedFileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only the last path component is kept, so "C:\pics\a.jpg" becomes "a.jpg" and is looked for
    // in the photo folder.
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    // These names would stand for a folder instead of a file.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return true;
    SqlQuery q(&Db());
    // Finds the bare name or a path ending in it. The "!" is doubled first, since doing it later
    // would also double the escapes added for % and _: "a_1!.jpg" is searched as "%/a!_1!!.jpg".
    if (RunSql(q, QStringLiteral("select id from userpic where filetype=0 and (filename=? or filename like ? escape '!')"),
               {name, QStringLiteral("%/") + QString(name).replace(QLatin1Char('!'), QLatin1String("!!"))
                                                    .replace(QLatin1Char('%'), QLatin1String("!%"))
                                                    .replace(QLatin1Char('_'), QLatin1String("!_"))}) &&
        !q.eof())
        return true;
    const QString path = Account().photoDir + name;
    return !QFileInfo::exists(path) || QFile::remove(path);
}

namespace {
// Deletes one picture row; a copied file goes when no other row names it.
bool deletePictureRow(qint64 id, int fileType, const QString& fileName)
{
    // The row must go first, or the check for other users of the file would find this very row.
    Db().exec(QStringLiteral("delete from userpic where id=?"), {id});
    // Only type 0 has a copied file to remove.
    if (fileType != 0) return true;
    return SharedServices::removePhotoFileIfUnused(fileName);
}
} // namespace

bool SharedServices::deleteContactPictures(qint64 contactId)
{
    SqlQuery q(&Db());
    if (!RunSql(q, QStringLiteral("select id, filetype, filename from userpic where useruid=?"), {contactId})) return true;
    // One file that cannot be removed does not stop the loop; the remaining pictures are still
    // deleted.
    bool allGone = true;
    for (; !q.eof(); q.next())
        if (!deletePictureRow(q.toInt64(QStringLiteral("id")), q.toInt(QStringLiteral("filetype"), -1),
                              q.str(QStringLiteral("filename"))))
            allGone = false;
    return allGone;
}

void SharedServices::deletePicture(qint64 pictureId)
{
    SqlQuery q(&Db());
    if (!RunSql(q, QStringLiteral("select id, filetype, filename from userpic where id=?"), {pictureId}) || q.eof())
        return;
    deletePictureRow(pictureId, q.toInt(QStringLiteral("filetype"), -1), q.str(QStringLiteral("filename")));
}

void SharedServices::shutdown()
{
    // Whoever ends the program without the main window's close: unsaved
    // work is saved, or kept for the next start, never thrown away.
    WorkSettler::settle(nullptr, WorkSettler::Mode::Unattended);
    g_quitRequested = true;
    if (DataModule* d = DataModule::instance(); d && d->isConnected()) {
        // Announced before the close, so that listeners can still use the connection.
        ChangeNotices::announceAccountClosing();
        d->dbConnection.close();
    }
    Account().accountOpen = false;
    if (tray_) tray_->hide();
    // Modal dialogs still open end with the program: their typed text was
    // settled above with every other window's.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    QCoreApplication::exit(0);
}
