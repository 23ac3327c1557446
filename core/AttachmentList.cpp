/*
 * Shows a record's attachments in a tree view and turns menu clicks, keys, drops and pastes into
 * changes of an AttachmentModel, which AttachmentStore writes to the database. The ways of adding
 * files meet in addFiles, which asks how to keep them and appends one Attachment per accepted
 * file. Deleting a stored item drops its row from the model and queues its id in removedIds_;
 * applyChanges deletes the queued records and stores what the model still holds. In auto mode
 * deletions reach the database at once and additions at the end of addFiles. Leftover work is
 * applied to the owner set at that moment, so load for a new record belongs before the
 * setAutoApply that names it.
 */
#include "core/AttachmentList.h"

#include "platform/SafeWrite.h"

#include "core/AttachmentModel.h"
#include "core/FileRoutines.h"
#include "core/AttachmentFolderDialog.h"
#include "core/AttachmentKeepDialog.h"
#include "core/SaveFailureCause.h"
#include "platform/MsgBox.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Each lambda fills one entry of Dialogs, so a test can replace a single dialog and keep the
// others.
AttachmentList::Dialogs defaultDialogs()
{
    AttachmentList::Dialogs d;
    d.chooseStorage = [](QWidget* parent, int& kind, bool& sub) { return AttachmentKeepDialog::choose(parent, kind, sub); };
    d.chooseSubFolder = [](QWidget* parent, QString& sub) { return AttachmentFolderDialog::choose(parent, sub); };
    d.openFiles = [](QWidget* parent) { return QFileDialog::getOpenFileNames(parent); };
    d.saveFile = [](QWidget* parent, const QString& proposed) {
        return QFileDialog::getSaveFileName(parent, QString(), proposed);
    };
    return d;
}

// The local files a drop or the clipboard carries.
QStringList localFiles(const QMimeData* mime)
{
    QStringList out;
    // Null data or data without URLs gives an empty list, which addFiles treats as nothing to do
    // and eventFilter as a drag to refuse.
    if (!mime || !mime->hasUrls()) return out;
    // Of a drop that mixes a web link with a file on disk, just the file is kept.
    for (const QUrl& u : mime->urls())
        if (u.isLocalFile() && !u.toLocalFile().isEmpty()) out << u.toLocalFile();
    return out;
}

QString cleanPath(QString p)
{
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    return p;
}

QString lastPathPart(const QString& path)
{
    const QString p = cleanPath(path);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// One set for all lists, built on first use and returned by reference, so a replaced entry works
// everywhere until resetDialogs. An entry may be empty: the commands test each function before
// they call it.
AttachmentList::Dialogs& AttachmentList::dialogs()
{
    static Dialogs d = defaultDialogs();
    return d;
}

void AttachmentList::resetDialogs() { dialogs() = defaultDialogs(); }

AttachmentList::AttachmentList(QWidget* parent) : QWidget(parent)
{
    model_ = new AttachmentModel(this);
    view_ = new QTreeView(this);
    view_->setObjectName(QStringLiteral("AttachmentView"));
    view_->setModel(model_);
    view_->setRootIsDecorated(false);
    view_->setUniformRowHeights(true);
    view_->setItemsExpandable(false);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->header()->setStretchLastSection(false);
    view_->setColumnWidth(0, 150);
    view_->setColumnWidth(1, 80);
    view_->setColumnWidth(2, 150);
    view_->setAcceptDrops(true);
    view_->viewport()->setAcceptDrops(true);
    view_->setDragDropMode(QAbstractItemView::DropOnly);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The view is watched for keys and its viewport for drags, because a scroll area receives its
    // drag events on the viewport.
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    menu_ = new QMenu(this);
    actAdd_ = menu_->addAction(QStringLiteral("添加"), this, &AttachmentList::addFromMenu);
    actDelete_ = menu_->addAction(QStringLiteral("删除"), this, &AttachmentList::deleteSelectedAttachment);
    menu_->addSeparator();
    actCopy_ = menu_->addAction(QStringLiteral("复制"), this, &AttachmentList::copyAttachmentToClipboard);
    actCopy_->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    actPaste_ = menu_->addAction(QStringLiteral("粘贴"), this, &AttachmentList::pasteAttachments);
    actPaste_->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    menu_->addSeparator();
    actOpen_ = menu_->addAction(QStringLiteral("打开..."), this, &AttachmentList::openAttachment);
    actSaveAs_ = menu_->addAction(QStringLiteral("另存为..."), this, &AttachmentList::saveSelectedAs);
    menu_->addSeparator();
    actTarget_ = menu_->addAction(QStringLiteral("查看目标"), this, &AttachmentList::showSelectedTarget);
    // The keys are the list's own (see eventFilter); the menu only shows them.
    for (QAction* a : menu_->actions()) a->setShortcutContext(Qt::WidgetShortcut);
    connect(menu_, &QMenu::aboutToShow, this, &AttachmentList::updateMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        updateMenu();
        menu_->popup(view_->viewport()->mapToGlobal(pos));
    });
    connect(view_, &QAbstractItemView::doubleClicked, this, [this] { openAttachment(); });
    // The selection model comes into being with setModel, so this connection has to follow that
    // call.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &AttachmentList::updateMenu);
    connect(model_, &QAbstractItemModel::modelReset, this, &AttachmentList::updateMenu);
    updateMenu();
}

// ---- The owner's side --------------------------------------------------------

void AttachmentList::load(int ownerId, int ownerKind)
{
    // Runs first because in auto mode it stores what is still pending before setDocs replaces the
    // rows.
    clear();
    model_->setDocs(AttachmentStore::load(ownerId, ownerKind));
}

// Deletes the queued records, then offers each row to AttachmentStore::store, which returns early
// for rows with nothing to write. One failure does not stop the loop, so the other items are still
// stored and one message names the failed ones.
bool AttachmentList::applyChanges(int ownerId, int ownerKind)
{
    // Removals precede the inserts: remove can delete a file in the attachments folder, and after
    // the loop it could hit a copy just stored under the same name.
    for (int id : std::as_const(removedIds_)) AttachmentStore::remove(id);
    removedIds_.clear();
    QStringList failed;
    for (int row = 0; row < model_->rowCount(); ++row) {
        Attachment& doc = model_->docForEdit(row);
        // Read before store, which clears these signs of work on success. With the database closed
        // store fails for unchanged rows too, and this test keeps them out of the message because
        // they lose nothing.
        const bool pending = !doc.isStored() || doc.blobChanged;
        if (!AttachmentStore::store(doc, ownerId, ownerKind) && pending) failed << lastPathPart(doc.filePath);
        // store works on the model's own Attachment and may change its kind and path, so the icon
        // and texts have to be refreshed.
        model_->docChanged(row);
    }
    if (failed.isEmpty()) return true;
    // The items stay in the list, unstored, so nothing the user added is lost.
    warnNotStored(failed);
    return false;
}

// All names go into one message, joined as a.pdf、b.pdf.
void AttachmentList::warnNotStored(const QStringList& fileNames)
{
    if (fileNames.isEmpty()) return;
    MsgBox::warn(dialogParent(), QStringLiteral("附件保存失败：%1\n请检查磁盘空间和文件是否可读。").arg(fileNames.join(QStringLiteral("、"))));
}

// Just records the owner. Rows already pending wait for the next addFiles or clear to be applied.
void AttachmentList::setAutoApply(int ownerId, int ownerKind)
{
    autoApply_ = true;
    autoOwnerId_ = ownerId;
    autoOwnerKind_ = ownerKind;
}

void AttachmentList::clearAutoApply() { autoApply_ = false; }

// The result of applyChanges is not needed here, as it has already shown its message and kept the
// failed items in the list.
void AttachmentList::applyIfAuto()
{
    if (autoApply_) applyChanges(autoOwnerId_, autoOwnerKind_);
}

void AttachmentList::clear()
{
    // A panel that stores at once keeps the edits of files it opened.
    if (autoApply_) applyIfAuto();
    // The queued ids belong to the record shown until now; left here, they would be deleted by the
    // next record's applyChanges.
    removedIds_.clear();
    model_->clear();
    updateMenu();
}

// An item from the database counts as changed as soon as it has been opened, edited or not,
// because extract sets blobChanged when it writes the file out.
bool AttachmentList::hasUnappliedChanges() const
{
    if (!removedIds_.isEmpty()) return true;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const Attachment& d = model_->doc(row);
        if (!d.isStored() || d.blobChanged) return true;
    }
    return false;
}

QList<Attachment> AttachmentList::docs() const { return model_->docs(); }

int AttachmentList::count() const { return model_->rowCount(); }

void AttachmentList::setDropEnabled(bool on)
{
    dropEnabled_ = on;
    // The event filter checks dropEnabled_ as well, so a drag that still reaches the viewport is
    // refused.
    view_->viewport()->setAcceptDrops(on);
}

// ---- Selection and menu --------------------------------------------------------

int AttachmentList::selectedRow() const
{
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void AttachmentList::selectRow(int row)
{
    // A row out of range, -1 included, clears the selection, so a result of selectedRow can be
    // passed straight back.
    if (row < 0 || row >= model_->rowCount()) {
        view_->clearSelection();
        return;
    }
    view_->setCurrentIndex(model_->index(row, 0));
    view_->selectionModel()->select(model_->index(row, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Sets the menu's states from the selected row. The keys handled in eventFilter do not look at
// these states, so the commands check the selection themselves.
void AttachmentList::updateMenu()
{
    const int row = selectedRow();
    const bool selected = row >= 0;
    // Recognised by its displayed text, so this literal and the one in AttachKindText must stay
    // the same.
    const bool inDatabase = selected && AttachKindText(model_->doc(row).attachKind) == QStringLiteral("数据库附件");
    actAdd_->setEnabled(true);
    actPaste_->setEnabled(true);
    actDelete_->setEnabled(selected);
    actOpen_->setEnabled(selected);
    // Needs a dot in the caption: it is on for report.pdf and off for README.
    actSaveAs_->setEnabled(selected && model_->doc(row).caption.contains(QLatin1Char('.')));
    actTarget_->setEnabled(selected && !inDatabase);
    actCopy_->setEnabled(selected && !inDatabase);
}

QWidget* AttachmentList::dialogParent() { return this; }

// ---- Adding ---------------------------------------------------------------------

int AttachmentList::appendDoc(const Attachment& doc)
{
    // The row is in the model before the signals go out, so a receiver can already read it.
    const int row = model_->append(doc);
    Q_EMIT itemInserted(row);
    Q_EMIT modified();
    return row;
}

// Asks once how to keep the files, then handles them one by one. The source decides the rest: a
// drop asks for one sub-folder for all files, the others ask per file, and the add button also
// offers to replace an item with the same caption. Nothing is added when the storage dialog is
// cancelled or not set.
void AttachmentList::addFiles(const QStringList& files, Source source)
{
    if (files.isEmpty()) return;
    int kind = AttachLink;
    bool askSub = false;
    if (!dialogs().chooseStorage || !dialogs().chooseStorage(dialogParent(), kind, askSub)) return;
    const QString attachDir = AttachmentStore::attachmentFolder();
    QString sub;
    // A drop asks its sub-folder once for all its files.
    if (askSub && source == Source::Drop && dialogs().chooseSubFolder) dialogs().chooseSubFolder(dialogParent(), sub);

    for (const QString& raw : files) {
        const QString file = cleanPath(raw);
        const QFileInfo fi(file);
        // Paths that no longer exist are passed over without a message, as a clipboard can name
        // files deleted since they were copied.
        if (file.isEmpty() || !fi.exists()) continue;
        const QString name = lastPathPart(file);

        if (source == Source::AddButton) {
            const int same = model_->rowOfCaption(name);
            if (same >= 0) {
                if (!MsgBox::ask(dialogParent(), QStringLiteral("“%1”该文件已存在,是否更新？").arg(name))) continue;
                removeRow(same);
            }
        }
        if (askSub && source != Source::Drop) {
            // Emptied for each file, so that the choice made for the previous one does not carry
            // over.
            sub.clear();
            if (dialogs().chooseSubFolder) dialogs().chooseSubFolder(dialogParent(), sub);
        }
        Attachment doc = NewAttachment(file, kind, sub);
        if (kind == AttachCopy) {
            // attachDir and targetFolder each end in a slash unless empty, so plain joining works:
            // /att/ + 2024/ + a.pdf gives /att/2024/a.pdf.
            const QString target = attachDir + doc.targetFolder + name;
            if (source == Source::Drop) {
                if (QFileInfo::exists(target) &&
                    !MsgBox::ask(dialogParent(), QStringLiteral("“%1”该文件已存在,是否更新？").arg(target)))
                    continue;
            } else if (QFileInfo(target).isFile() &&
                       !MsgBox::ask(dialogParent(), QStringLiteral("目录：%1%2,已经存在文件“%3”,覆盖该文件吗？")
                                                        .arg(attachDir, doc.targetFolder, name))) {
                // Unlike the refusal of a dropped file, which skips that file alone, a No here
                // ends the run. Items added before it stay and are still applied below.
                break;
            }
            // Files picked in the open dialog for the folder's root are
            // copied at once; every other copy is made when the list is stored.
            const bool atOnce = (source == Source::Menu || source == Source::AddButton) && doc.targetFolder.isEmpty() &&
                                fi.isFile();
            // A file picked from the attachments folder itself is already in place and must not be
            // copied onto itself. If the copy fails, filePath keeps the source and store tries
            // again from there.
            if (atOnce && QFileInfo(target).absoluteFilePath() != fi.absoluteFilePath()) {
                if (SafeWrite::makeFolder(attachDir) && SafeWrite::copyFile(file, target)) doc.filePath = target;
            }
        }
        appendDoc(doc);
    }
    applyIfAuto();
}

void AttachmentList::addFromMenu()
{
    const QStringList files = dialogs().openFiles ? dialogs().openFiles(dialogParent()) : QStringList();
    addFiles(files, Source::Menu);
}

void AttachmentList::addAttachments()
{
    const QStringList files = dialogs().openFiles ? dialogs().openFiles(dialogParent()) : QStringList();
    addFiles(files, Source::AddButton);
}

void AttachmentList::addDroppedFiles(const QStringList& files) { addFiles(files, Source::Drop); }

// Takes the file URLs that copyAttachmentToClipboard or a file manager put there; with none,
// addFiles returns before asking anything.
void AttachmentList::pasteAttachments() { addFiles(localFiles(QApplication::clipboard()->mimeData()), Source::Paste); }

// ---- The selected item ----------------------------------------------------------

void AttachmentList::removeRow(int row)
{
    // Also catches the -1 that deleteSelectedAttachment passes on when nothing is selected.
    if (row < 0 || row >= model_->rowCount()) return;
    const Attachment& d = model_->doc(row);
    if (d.isStored()) {
        // In auto mode the record goes now, and if that fails the row stays so that list and
        // database agree. Otherwise the id waits in removedIds_ for applyChanges.
        if (autoApply_) {
            if (!AttachmentStore::remove(d.docId)) {
                MsgBox::warn(dialogParent(), QStringLiteral("删除失败!"));
                return;
            }
        } else {
            removedIds_ << d.docId;
        }
    }
    // The reference d points into the model's vector and is not valid after this call.
    model_->removeDoc(row);
    updateMenu();
    Q_EMIT modified();
}

void AttachmentList::deleteSelectedAttachment() { removeRow(selectedRow()); }

void AttachmentList::copyAttachmentToClipboard()
{
    const int row = selectedRow();
    if (row < 0) return;
    const Attachment& d = model_->doc(row);
    // An item kept in the database has no lasting file of its own that a URL could name.
    if (d.isStored() && d.attachKind == AttachStored) return;
    const QString path = AttachmentStore::fileOf(d);
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    auto* mime = new QMimeData;
    mime->setUrls({url});
    // File managers read copied files from here too.
    mime->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
    mime->setText(path);
    // The clipboard takes ownership of mime, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
}

void AttachmentList::openAttachment()
{
    const int row = selectedRow();
    if (row < 0) return;
    QString path;
    const auto result = AttachmentStore::open(model_->docForEdit(row), &path);
    // Needed after a failure too: extract may have set a new path before the program failed to
    // start.
    model_->docChanged(row);
    switch (result) {
    case AttachmentStore::OpenResult::Opened:
        break;
    case AttachmentStore::OpenResult::Extracted:
        // The file was written out for editing, so the owner learns that there may be something to
        // save although no row was added.
        Q_EMIT itemInserted(-1);
        Q_EMIT modified();
        break;
    case AttachmentStore::OpenResult::Missing:
        MsgBox::warn(dialogParent(), QStringLiteral("打开失败!文件“%1”不存在。").arg(path));
        break;
    case AttachmentStore::OpenResult::Failed:
        MsgBox::warn(dialogParent(), QStringLiteral("打开失败!"));
        break;
    }
}

void AttachmentList::saveSelectedAs()
{
    const int row = selectedRow();
    if (row < 0) return;
    // A copy rather than a reference, because the save dialog runs its own event loop, in which
    // the model's rows can change.
    const Attachment d = model_->doc(row);
    QString proposed = FileNameOf(d.filePath);
    if (proposed.isEmpty()) proposed = d.caption;
    QString dest = dialogs().saveFile ? dialogs().saveFile(dialogParent(), proposed) : QString();
    if (dest.isEmpty()) return;
    const QString ext = QFileInfo(d.caption).suffix();
    // With the caption report.pdf, a typed /tmp/x becomes /tmp/x.pdf, while /tmp/x.txt keeps its
    // own ending.
    if (QFileInfo(dest).suffix().isEmpty() && !ext.isEmpty()) dest += QLatin1Char('.') + ext;
    if (!AttachmentStore::saveCopy(d, dest))
        MsgBox::warn(dialogParent(), QStringLiteral("存储失败!\n文件未能写入（%1）。").arg(FileWriteFailureCause(dest)));
}

void AttachmentList::showSelectedTarget()
{
    const int row = selectedRow();
    if (row < 0) return;
    const QString folder = AttachmentStore::containingFolder(model_->doc(row));
    // The folder is empty when the file is gone, and then nothing opens.
    if (!folder.isEmpty()) ShellOpen(folder);
}

// ---- Drops and keys ---------------------------------------------------------------

bool AttachmentList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Drag enter and drag move events both derive from QDropEvent, so one cast serves the
            // two.
            auto* e = static_cast<QDropEvent*>(event);
            if (dropEnabled_ && !localFiles(e->mimeData()).isEmpty()) {
                e->setDropAction(Qt::CopyAction);
                e->accept();
            } else {
                e->ignore();
            }
            // Returning true keeps the event from the tree view, whose own drag handling would
            // otherwise judge it by the model.
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            const QStringList files = localFiles(e->mimeData());
            if (!dropEnabled_ || files.isEmpty()) {
                e->ignore();
                return true;
            }
            e->setDropAction(Qt::CopyAction);
            e->accept();
            addDroppedFiles(files);
            return true;
        }
        default:
            break;
        }
    } else if (watched == view_ && event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        // Delete with a modifier such as Shift is left to the view.
        if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
            deleteSelectedAttachment();
            return true;
        }
        if (e->matches(QKeySequence::Copy)) {
            copyAttachmentToClipboard();
            return true;
        }
        if (e->matches(QKeySequence::Paste)) {
            pasteAttachments();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
