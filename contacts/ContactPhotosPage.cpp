/*
 * Shows a contact's photos as a strip of thumbnails with one large picture above it, and keeps new
 * photos in memory until the contact is saved. The item model is the page's list of photos: an
 * item carries its whole ContactPhoto under one role and its thumbnail under another. Picked and
 * dropped files both pass through ContactPhotoCommands to addFile() and appendPhoto(). For a save,
 * the caller takes newPhotos(), stores them and returns the ids in the same order to applySaved().
 * While loading_ is set, changes of the current item do not redraw the large picture.
 */
#include "contacts/ContactPhotosPage.h"

#include "contacts/ContactFileDialogs.h"
#include "contacts/ContactPhotoCommands.h"
#include "contacts/ContactPictures.h"
#include "core/AccountState.h"
#include "core/FileRoutines.h"
#include "core/DataModule.h"
#include "core/Attachments.h"
#include "platform/MsgBox.h"
#include "platform/Shell.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int PhotoRole = Qt::UserRole + 1;
constexpr int ThumbRole = Qt::UserRole + 2;
const QSize kCell(100, 100);

// Thumbnails drawn by the program: centred in their cell and framed, blue
// when selected and silver otherwise; no captions.
class ThumbnailDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The eight extra pixels each way leave a gap between the frames of neighbouring cells.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return kCell + QSize(8, 8); }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QImage thumb = index.data(ThumbRole).value<QImage>();
        const QRect cell(option.rect.center() - QPoint(kCell.width() / 2, kCell.height() / 2), kCell);
        p->save();
        p->fillRect(cell, Qt::white);
        // Centres the thumbnail: one of 100 by 60 starts 20 pixels below the top of the cell.
        p->drawImage(cell.topLeft() + QPoint((kCell.width() - thumb.width()) / 2, (kCell.height() - thumb.height()) / 2),
                     thumb);
        const bool selected = option.state & QStyle::State_Selected;
        p->setPen(QPen(selected ? QColor(Qt::blue) : QColor(0xC0, 0xC0, 0xC0), selected ? 2 : 1));
        p->setBrush(Qt::NoBrush);
        // drawRect paints one pixel past the rectangle's width and height, so it is shrunk to keep
        // the frame inside the cell.
        p->drawRect(cell.adjusted(0, 0, -1, -1));
        p->restore();
    }
};

} // namespace

ContactPhotosPage::ContactPhotosPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("photosPage"));
    area_ = new QScrollArea(this);
    area_->setObjectName(QStringLiteral("pictureArea"));
    area_->setAlignment(Qt::AlignCenter);
    area_->setBackgroundRole(QPalette::Base);
    picture_ = new QLabel;
    picture_->setObjectName(QStringLiteral("picture"));
    picture_->setAlignment(Qt::AlignCenter);
    area_->setWidget(picture_);
    // The label keeps the size it is given, which lets the area scroll a large picture. That is
    // why the code resizes the label after each change of its pixmap.
    area_->setWidgetResizable(false);
    picture_->installEventFilter(this);

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("photoToolbar"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolbar_->addAction(QStringLiteral("添加"), this, &ContactPhotosPage::addPhoto);
    toolbar_->addAction(QStringLiteral("删除"), this, &ContactPhotosPage::deletePhoto);
    toolbar_->addSeparator();
    toolbar_->addAction(QStringLiteral("上一个"), this, &ContactPhotosPage::previous);
    toolbar_->addAction(QStringLiteral("下一个"), this, &ContactPhotosPage::next);
    toolbar_->addSeparator();
    toolbar_->addAction(QStringLiteral("合适大小"), this, &ContactPhotosPage::fitSize);
    toolbar_->addAction(QStringLiteral("实际大小"), this, &ContactPhotosPage::actualSize);

    model_ = new QStandardItemModel(this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("userpiclistview"));
    list_->setModel(model_);
    list_->setViewMode(QListView::IconMode);
    list_->setFlow(QListView::LeftToRight);
    list_->setWrapping(false);
    list_->setMovement(QListView::Static);
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setItemDelegate(new ThumbnailDelegate(list_));
    list_->setFixedHeight(kCell.height() + 30);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setAcceptDrops(true);
    list_->viewport()->setAcceptDrops(true);
    list_->setDropIndicatorShown(false);
    // Drag and drop events of an item view arrive at its viewport, so the filter sits there and
    // not on the list.
    list_->viewport()->installEventFilter(this);
    connect(list_, &QListView::doubleClicked, this, [this] { openPhoto(); });
    // setModel() gives the view a new selection model, so this connection has to come after it.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!loading_) showSelected();
    });

    menu_ = new QMenu(this);
    menu_->addAction(QStringLiteral("添加"), this, &ContactPhotosPage::addPhoto);
    deleteAction_ = menu_->addAction(QStringLiteral("删除"), this, &ContactPhotosPage::deletePhoto);
    openAction_ = menu_->addAction(QStringLiteral("打开"), this, &ContactPhotosPage::openPhoto);
    saveAsAction_ = menu_->addAction(QStringLiteral("另存为..."), this, &ContactPhotosPage::savePhotoAs);
    connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
        const bool any = selectedRow() >= 0;
        deleteAction_->setEnabled(any);
        openAction_->setEnabled(any);
        saveAsAction_->setEnabled(any);
        menu_->popup(list_->viewport()->mapToGlobal(pos));
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(area_, 1);
    layout->addWidget(toolbar_);
    layout->addWidget(list_);
}

int ContactPhotosPage::count() const { return model_->rowCount(); }

// Returns a copy; a change to it reaches the list only through setData(), as in applySaved(). A
// row out of range gives an empty photo with id -1.
ContactPhoto ContactPhotosPage::photoAt(int row) const
{
    const QStandardItem* item = model_->item(row);
    return item ? item->data(PhotoRole).value<ContactPhoto>() : ContactPhoto();
}

// An item can be current without being selected; that counts as no selection. The commands below
// do nothing on -1.
int ContactPhotosPage::selectedRow() const
{
    const QModelIndex i = list_->currentIndex();
    return i.isValid() && list_->selectionModel()->isSelected(i) ? i.row() : -1;
}

void ContactPhotosPage::clear()
{
    // Photos not yet saved are dropped along with the rest. The flag keeps the currentChanged
    // handler quiet until the picture is empty too.
    loading_ = true;
    model_->clear();
    picture_->clear();
    picture_->resize(0, 0);
    loading_ = false;
}

QImage ContactPhotosPage::imageOf(const ContactPhoto& p) const
{
    QImage img;
    // Bytes in memory come first, since the path of such a photo may be a bare name. The result is
    // null when neither source can be decoded, and callers then draw a placeholder or stop.
    if (!p.bytes.isEmpty()) img = QImage::fromData(p.bytes);
    if (img.isNull()) img = QImage(p.path);
    return img;
}

void ContactPhotosPage::appendPhoto(const ContactPhoto& p)
{
    const QImage img = imageOf(p);
    // EMF and WMF cannot be decoded here: a placeholder names the kind.
    const QImage thumb = img.isNull() ? ContactPictures::placeholder(kCell - QSize(4, 4), FileExtOf(p.path))
                                      : ContactPictures::thumbnail(img, kCell);
    auto* item = new QStandardItem;
    item->setEditable(false);
    item->setData(QVariant::fromValue(p), PhotoRole);
    item->setData(thumb, ThumbRole);
    item->setToolTip(FileNameOf(p.path));
    model_->appendRow(item);
}

// Does nothing once the list holds a photo, so unsaved additions survive repeated calls. To show
// another contact, clear() must be called first, or the previous contact's photos stay. A key of 0
// or less leaves the page empty.
void ContactPhotosPage::loadIfEmpty(qint64 contactKey)
{
    if (model_->rowCount() > 0) return;
    clear();
    if (contactKey <= 0) return;
    loading_ = true;
    for (const ContactPhoto& p : ContactPhotoStore(Db()).load(contactKey, workFolder_)) appendPhoto(p);
    loading_ = false;
}

QVector<ContactPhoto> ContactPhotosPage::newPhotos() const
{
    QVector<ContactPhoto> out;
    for (int r = 0; r < model_->rowCount(); ++r) {
        const ContactPhoto p = photoAt(r);
        if (!p.isStored()) out << p;
    }
    return out;
}

// ids must be in the order of newPhotos(), with no rows added or removed in between. Stored rows
// are passed over without using up an id: with rows stored, new, stored, new and ids 11 and 12,
// the second row gets 11 and the fourth 12.
void ContactPhotosPage::applySaved(const QVector<qint64>& ids, const QVector<ContactPhotoCopy>& copies)
{
    int next = 0;
    for (int r = 0; r < model_->rowCount() && next < ids.size(); ++r) {
        ContactPhoto p = photoAt(r);
        if (p.isStored()) continue;
        p.id = ids[next++];
        // The copies have to be made before this call. A photo moves over to its copy only if that
        // file exists; otherwise it goes on showing the source file.
        for (const ContactPhotoCopy& c : copies)
            if (c.from == p.sourcePath && QFileInfo::exists(c.to)) p.path = c.to;
        model_->item(r)->setData(QVariant::fromValue(p), PhotoRole);
    }
}

// Adds the photo to the list alone: no row is written and no file copied until the save. Saying No
// to the replacement returns false, which also ends a drop of several files.
bool ContactPhotosPage::addFile(const QString& path, int kind)
{
    ContactPhoto p;
    p.kind = kind;
    p.path = path;
    p.sourcePath = path;
    const QString name = FileNameOf(path);
    if (kind == PhotoCopy && ContactPhotoStore::photoFolderHas(name) &&
        !ContactPhotoCommands::mayReplaceInPhotoFolder(this, name))
        return false;
    appendPhoto(p);
    selectRow(model_->rowCount() - 1);
    Q_EMIT modified();
    return true;
}

void ContactPhotosPage::addPhoto()
{
    ContactPhotoCommands::addPicked(this, [this](const QString& path, int kind) { return addFile(path, kind); });
}

void ContactPhotosPage::addFiles(const QStringList& files)
{
    ContactPhotoCommands::addDropped(this, files, [this](const QString& path, int kind) { return addFile(path, kind); });
}

void ContactPhotosPage::deletePhoto()
{
    const int row = selectedRow();
    if (row < 0) return;
    const ContactPhoto p = photoAt(row);
    // A new photo has no row and simply leaves the list. If deleting a stored one fails, its
    // thumbnail stays.
    if (p.isStored() && !ContactPhotoStore(Db()).remove(p.id)) return;
    // The view picks another current item while the row is still being removed. The flag holds
    // back that redraw, and showSelected() then runs once on the finished list.
    loading_ = true;
    model_->removeRow(row);
    loading_ = false;
    showSelected();
}

void ContactPhotosPage::openPhoto()
{
    const int row = selectedRow();
    if (row < 0) return;
    const ContactPhoto p = photoAt(row);
    // The path can be a bare name when the bytes are held only in memory, and a linked file may
    // have been moved, so it is checked first.
    if (QFileInfo::exists(p.path)) ShellOpen(p.path);
}

void ContactPhotosPage::savePhotoAs()
{
    const int row = selectedRow();
    if (row < 0) return;
    const ContactPhoto p = photoAt(row);
    if (QFileInfo::exists(p.path)) ContactPhotoCommands::saveAs(this, p.path);
}

void ContactPhotosPage::selectRow(int row)
{
    if (row < 0 || row >= model_->rowCount()) return;
    list_->setCurrentIndex(model_->index(row, 0));
    list_->scrollTo(model_->index(row, 0));
}

void ContactPhotosPage::previous()
{
    const int row = selectedRow();
    if (row > 0) selectRow(row - 1);
}

void ContactPhotosPage::next()
{
    const int row = selectedRow();
    if (row >= 0 && row + 1 < model_->rowCount()) selectRow(row + 1);
}

// Reads the image afresh and shows it unscaled, which is why actualSize() needs nothing more to
// undo a fit. A picture that cannot be decoded gets a placeholder with its extension.
void ContactPhotosPage::showSelected()
{
    fitted_ = false;
    const int row = selectedRow();
    if (row < 0) {
        picture_->clear();
        picture_->resize(0, 0);
        return;
    }
    const QImage img = imageOf(photoAt(row));
    if (img.isNull()) {
        picture_->setPixmap(QPixmap::fromImage(ContactPictures::placeholder(kCell, FileExtOf(photoAt(row).path))));
    } else {
        picture_->setPixmap(QPixmap::fromImage(img));
    }
    picture_->resize(picture_->pixmap().size());
}

void ContactPhotosPage::fitSize()
{
    const int row = selectedRow();
    if (row < 0) return;
    const QImage img = imageOf(photoAt(row));
    if (img.isNull()) return;
    const QSize room = area_->viewport()->size();
    // Width is tried first, then height if the result is too tall. In a viewport of 402 by 300, an
    // image of 600 by 900 first gets 400 by 600, then 200 by 300. Small images are enlarged the
    // same way. The lower bounds of 1 prevent a division by zero and an empty size.
    int w = std::max(1, room.width() - 2);
    int h = std::max(1, img.height() * w / std::max(1, img.width()));
    if (h > room.height()) {
        h = std::max(1, room.height());
        w = std::max(1, img.width() * h / std::max(1, img.height()));
    }
    // Scaling starts from the original image, so repeated fitting does not blur it. w and h
    // already keep the proportions.
    picture_->setPixmap(QPixmap::fromImage(img.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    picture_->resize(w, h);
    fitted_ = true;
}

void ContactPhotosPage::actualSize() { showSelected(); }

bool ContactPhotosPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picture_ && event->type() == QEvent::MouseButtonDblClick) {
        openPhoto();
        return true;
    }
    if (watched == list_->viewport()) {
        // Enter and move events both derive from QDropEvent, so one cast serves them. Moves are
        // answered here too, so that the view's own handler cannot refuse the files; drags without
        // URLs go on to the view.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* e = static_cast<QDropEvent*>(event);
            if (e->mimeData()->hasUrls()) {
                e->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            QStringList files;
            // Web addresses are passed over. If no local file remains, addFiles() gets an empty
            // list and returns without asking for a kind.
            for (const QUrl& u : e->mimeData()->urls())
                if (u.isLocalFile()) files << u.toLocalFile();
            e->acceptProposedAction();
            addFiles(files);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
