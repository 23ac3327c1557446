/*
 * Shows one contact across a set of tabs and writes photo and circle changes straight to the
 * database. showContactDetail empties the tabs, reads the row and fills them again.
 * currentContactId_ is the state the commands share, and its empty text means that no contact is
 * shown. Photos are only counted until their tab comes to the front or a photo is added, since
 * drawing thumbnails costs more than a count. Change notices from the rest of the program lead to
 * a queued reload, and writeCaptions brings the tab counts up to date after each step.
 */
#include "contacts/ContactDetailPane.h"

#include "contacts/ContactCircle.h"
#include "contacts/ContactCircleStore.h"
#include "contacts/ContactDetailReader.h"
#include "contacts/ContactFileDialogs.h"
#include "contacts/ContactIcons.h"
#include "contacts/ContactLinksPage.h"
#include "contacts/ContactPhotoCommands.h"
#include "contacts/ContactPhotoStore.h"
#include "contacts/ContactPrint.h"
#include "contacts/ContactPictures.h"
#include "contacts/ContactRecordsPage.h"
#include "contacts/Contacts.h"
#include "core/AttachmentList.h"
#include "core/AttachmentModel.h"
#include "core/Attachments.h"
#include "core/FileRoutines.h"
#include "core/AccountState.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/MsgBox.h"
#include "platform/Shell.h"
#include "platform/SafeWrite.h"
#include "platform/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QFontInfo>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTreeView>
#include <QUrl>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Circle keys and photo paths share the number Qt::UserRole + 1 without a clash, because they are
// set on items of two different models. Within one item the numbers must differ: a circle item
// also carries CircleImageRole, which is Qt::UserRole + 2.
constexpr int kCircleKeyRole = Qt::UserRole + 1;
constexpr int kPhotoPathRole = Qt::UserRole + 1;
constexpr int kPhotoIdRole = Qt::UserRole + 2;
constexpr int kPhotoKindRole = Qt::UserRole + 3;
constexpr int kPhotoBytesRole = Qt::UserRole + 4;
constexpr int kThumbnailSize = 100;

// The order must match the Page enum and the order of the addTab calls, because writeCaptions
// picks the name by tab index.
const char* const kTabNames[] = {"常用信息", "联系记录", "日程任务", "人脉圈", "照片", "附件"};

// The grid's cells: captions on light grey, a selected value on the
// highlight colour, every text 2 pixels from the left, centred vertically.
class DetailGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Even columns (0 and 2) hold captions, odd ones (1 and 3) values. The caption test comes
        // before the selection test, so a caption inside a selected block keeps its grey and only
        // values show the highlight.
        const bool caption = index.column() % 2 == 0;
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        QColor back = pal.color(QPalette::Base);
        QColor fore = pal.color(QPalette::Text);
        if (caption) {
            back = QColor(0xF0, 0xF0, 0xF0);
            fore = pal.color(QPalette::WindowText);
        } else if (selected) {
            back = pal.color(QPalette::Highlight);
            fore = pal.color(QPalette::Window);
        }
        // The view uses the same painter for the next cells, so the pen and font set here have to
        // be undone by the restore at the end.
        p->save();
        p->fillRect(option.rect, back);
        p->setPen(fore);
        p->setFont(option.font);
        // The text rectangle loses 2 pixels on the left and 1 on the right: a cell 100 pixels wide
        // leaves 97 for the text, and longer text is cut with an ellipsis at that width.
        const QRect r = option.rect.adjusted(2, 0, -1, 0);
        const QString text = index.data().toString();
        p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                    option.fontMetrics.elidedText(text, Qt::ElideRight, r.width()));
        p->restore();
    }
};

QIcon circleIcon(int image)
{
    // 0 male, 1 female, 2 not known: the contact pictures of the page.
    static const int kPictures[] = {ContactIconMale, ContactIconFemale, ContactIconOther};
    // The clamp keeps the array index in range for whatever number is stored: 7 becomes 2 and
    // gives the "not known" picture, -1 becomes 0.
    return ContactIcons::icon(kPictures[std::clamp(image, 0, 2)]);
}

} // namespace

// Builds the tabs in the order of the Page enum: the grid first, then records, links, circle,
// photos and attachments. A new tab has to be put at the same place in the enum, in kTabNames and
// in the counts of writeCaptions.
ContactDetailPane::ContactDetailPane(QWidget* parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("PageControl2"));
    buildGrid();

    records_ = new ContactRecordsPage(this);
    records_->setStoresAtOnce(true);
    // The key is read from currentContactId_ whenever the page asks for it, so the page follows
    // the contact without being told. With no contact shown the empty text converts to 0.
    records_->contactKey = [this] { return currentContactId_.toLongLong(); };
    connect(records_, &ContactRecordsPage::countChanged, this, &ContactDetailPane::writeCaptions);
    records_->popupMenu()->addSeparator();
    records_->popupMenu()->addAction(QStringLiteral("打印预览"), this, &ContactDetailPane::previewRecords);
    addTab(records_, QString());

    links_ = new ContactLinksPage(this);
    links_->setStoresAtOnce(true);
    links_->contactKey = [this] { return currentContactId_.toLongLong(); };
    connect(links_, &ContactLinksPage::countChanged, this, &ContactDetailPane::writeCaptions);
    // The links tab prints the contact records too.
    links_->popupMenu()->addSeparator();
    links_->popupMenu()->addAction(QStringLiteral("打印预览"), this, &ContactDetailPane::previewRecords);
    addTab(links_, QString());

    buildCircle();
    buildPhotos();

    fileListView = new AttachmentList(this);
    fileListView->setObjectName(QStringLiteral("fileListView"));
    fileListView->model()->setHeaderCaptions({QStringLiteral("内容"), QStringLiteral("类型"), QStringLiteral("创建时间")});
    fileListView->view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fileListView->view()->viewport()->installEventFilter(this);
    fitAttachmentColumns();
    // The count is read on the next turn of the event loop, when the code that sent the signal has
    // returned.
    connect(fileListView, &AttachmentList::modified, this, [this] { QTimer::singleShot(0, this, &ContactDetailPane::writeCaptions); });
    addTab(fileListView, QString());

    writeCaptions();
    // Connected only after the tabs exist: the first addTab already emits currentChanged, and
    // currentPageChanged should not run on a half-built pane.
    connect(this, &QTabWidget::currentChanged, this, &ContactDetailPane::currentPageChanged);
    connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, this, &ContactDetailPane::onRecordChanged);
    // An empty key clears the tabs and returns before the database is read, so nothing of the
    // closing account stays on screen.
    connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, this, [this] { showContactDetail(QString()); });
}

ContactDetailPane::~ContactDetailPane() = default;

void ContactDetailPane::buildGrid()
{
    // Four columns make two pairs of caption and value per row. One row remains even with no
    // contact, and its cells have no items, so code that reads the grid must expect null items.
    detailGrid_ = new QTableWidget(1, 4, this);
    detailGrid_->setObjectName(QStringLiteral("StringGrid1"));
    detailGrid_->horizontalHeader()->hide();
    detailGrid_->verticalHeader()->hide();
    detailGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    detailGrid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    detailGrid_->setItemDelegate(new DetailGridDelegate(detailGrid_));
    detailGrid_->setContextMenuPolicy(Qt::CustomContextMenu);
    detailGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The filter sits on the table itself because key presses go to the widget with the focus. On
    // the photo list it sits on the viewport, which is where a scroll area receives drags and
    // drops.
    detailGrid_->installEventFilter(this);
    const int rowHeight = QFontMetrics(detailGrid_->font()).height() + 8;
    detailGrid_->verticalHeader()->setDefaultSectionSize(rowHeight);
    connect(detailGrid_, &QTableWidget::cellDoubleClicked, this, [this] { editContact(); });

    detailMenu_ = new QMenu(this);
    detailMenu_->setObjectName(QStringLiteral("PopupMenu5"));
    detailMenu_->addAction(QStringLiteral("复制此项内容"), this, &ContactDetailPane::copyGridSelection);
    editAction_ = detailMenu_->addAction(QStringLiteral("编辑此人脉"), this, &ContactDetailPane::editContact);
    QAction* exportContact = detailMenu_->addAction(QStringLiteral("导出此人脉"), this, [this] {
        if (!currentContactId_.isEmpty()) Q_EMIT exportContactRequested(currentContactId_);
    });
    detailMenu_->addSeparator();
    detailMenu_->addAction(QStringLiteral("打印预览"), this, &ContactDetailPane::previewDetails);
    // The states of the entries are worked out each time just before the menu opens, since the
    // contact shown can change between two right clicks.
    connect(detailGrid_, &QWidget::customContextMenuRequested, this, [this, exportContact](const QPoint& pos) {
        editAction_->setVisible(Contacts::HasContactEditor());
        exportContact->setEnabled(!currentContactId_.isEmpty());
        detailMenu_->popup(detailGrid_->viewport()->mapToGlobal(pos));
    });
    addTab(detailGrid_, QString());
}

void ContactDetailPane::buildCircle()
{
    circleModel_ = new QStandardItemModel(this);
    circleList_ = new QListView(this);
    circleList_->setObjectName(QStringLiteral("ListView5"));
    circleList_->setModel(circleModel_);
    circleList_->setViewMode(QListView::IconMode);
    circleList_->setIconSize(QSize(32, 32));
    circleList_->setGridSize(QSize(88, 64));
    circleList_->setMovement(QListView::Static);
    circleList_->setResizeMode(QListView::Adjust);
    circleList_->setWordWrap(true);
    circleList_->setSelectionMode(QAbstractItemView::SingleSelection);
    circleList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    circleList_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(circleList_, &QListView::doubleClicked, this, &ContactDetailPane::openCircleMember);

    circleMenu_ = new QMenu(this);
    circleMenu_->setObjectName(QStringLiteral("PopupMenu3"));
    QAction* choose = circleMenu_->addAction(QStringLiteral("选择人脉"), this, &ContactDetailPane::chooseCircle);
    QAction* open = circleMenu_->addAction(QStringLiteral("打开"), this, [this] { Q_EMIT openListContactRequested(); });
    QAction* remove = circleMenu_->addAction(QStringLiteral("移除"), this, &ContactDetailPane::removeCircleMember);
    connect(circleList_, &QWidget::customContextMenuRequested, this, [this, choose, open, remove](const QPoint& pos) {
        const QModelIndex i = circleList_->currentIndex();
        // A current index can outlive the selection, for example after a click on empty space, so
        // both are tested before an entry that acts on a member is enabled.
        const bool any = i.isValid() && circleList_->selectionModel()->isSelected(i);
        choose->setEnabled(!currentContactId_.isEmpty());
        open->setVisible(Contacts::HasContactEditor());
        remove->setEnabled(any && !currentContactId_.isEmpty());
        circleMenu_->popup(circleList_->viewport()->mapToGlobal(pos));
    });
    addTab(circleList_, QString());
}

void ContactDetailPane::buildPhotos()
{
    userpiclistview = new QListWidget(this);
    userpiclistview->setObjectName(QStringLiteral("userpiclistview"));
    userpiclistview->setViewMode(QListView::IconMode);
    userpiclistview->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
    userpiclistview->setMovement(QListView::Static);
    userpiclistview->setResizeMode(QListView::Adjust);
    userpiclistview->setContextMenuPolicy(Qt::CustomContextMenu);
    userpiclistview->setAcceptDrops(true);
    userpiclistview->viewport()->setAcceptDrops(true);
    // Drag and drop events arrive at the viewport, and eventFilter turns dropped files into photos
    // there.
    userpiclistview->viewport()->installEventFilter(this);
    photoMenu_ = new QMenu(this);
    photoMenu_->setObjectName(QStringLiteral("PopupMenu2"));
    QAction* add = photoMenu_->addAction(QStringLiteral("添加"), this, &ContactDetailPane::addPhoto);
    QAction* del = photoMenu_->addAction(QStringLiteral("删除"), this, &ContactDetailPane::deletePhoto);
    QAction* open = photoMenu_->addAction(QStringLiteral("打开"), this, &ContactDetailPane::openPhoto);
    QAction* saveAs = photoMenu_->addAction(QStringLiteral("另存为..."), this, &ContactDetailPane::savePhotoAs);
    connect(userpiclistview, &QWidget::customContextMenuRequested, this, [this, add, del, open, saveAs](const QPoint& pos) {
        const bool any = userpiclistview->currentItem() && userpiclistview->currentItem()->isSelected();
        add->setEnabled(!currentContactId_.isEmpty());
        del->setEnabled(any);
        open->setEnabled(any);
        saveAs->setEnabled(any);
        photoMenu_->popup(userpiclistview->viewport()->mapToGlobal(pos));
    });
    connect(userpiclistview, &QListWidget::itemDoubleClicked, this, [this] { openPhoto(); });
    addTab(userpiclistview, QString());
}

// ---------------------------------------------------------------- loading

void ContactDetailPane::showContactDetail(const QString& keyid)
{
    // The id is cleared before anything else, so signals sent while the tabs are being emptied
    // find no contact to act on. The photo and count flags are reset as well; a photosLoaded_ left
    // true would keep the next contact's photos from being read.
    currentContactId_.clear();
    detailGrid_->clearContents();
    detailGrid_->setRowCount(1);
    links_->clear();
    records_->clear();
    // Auto apply ends before the list is emptied and is set again only after load has filled it,
    // so neither step runs with auto apply on for a contact.
    fileListView->clearAutoApply();
    fileListView->clear();
    circleModel_->clear();
    userpiclistview->clear();
    photoCount_ = 0;
    photosLoaded_ = false;
    countsShown_ = false;
    writeCaptions();

    bool number = false;
    // The conversion fails for an empty text or for letters, so "" and "abc" stop here with bare
    // tab names, while "-1" is a number and goes on to captions that show a count of 0.
    keyid.trimmed().toLongLong(&number);
    if (!number) return;
    // A number without row ("-1" after a group was clicked, a contact that
    // is gone) shows no contact and zero counts.
    countsShown_ = true;
    const std::optional<ContactDetail> d = ContactDetailReader(Db()).read(keyid);
    if (!d) {
        writeCaptions();
        return;
    }
    // The id is taken from the row read, not from the argument, so it has one plain form without
    // blanks. onRecordChanged later compares it as text.
    currentContactId_ = QString::number(d->keyid);
    const QVector<QStringList> rows = ContactDetailReader::gridRows(d->fields);
    detailGrid_->setRowCount(std::max<int>(1, int(rows.size())));
    // Each row from gridRows must hold four strings, since the cells are read by index. The table
    // takes ownership of the items.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 4; ++c) detailGrid_->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    fitGridColumns();
    fileListView->load(int(d->keyid), OwnerContact);
    fileListView->setAutoApply(int(d->keyid), OwnerContact);

    records_->load(d->keyid);
    links_->load(d->keyid);

    // Called by hand because the tab in front does not change when the contact does, so no signal
    // would come. It loads or counts the new contact's photos.
    currentPageChanged(currentIndex());

    for (const ContactCircleMember& m : ContactDetailReader(Db()).circleMembers(d->circleText)) addCircleMember(m);
    writeCaptions();
}

// Appends without looking for duplicates and without touching the captions; callers run
// writeCaptions once after the last member. The key and picture number are kept in roles so that
// circleMembers can read the same values back.
void ContactDetailPane::addCircleMember(const ContactCircleMember& m)
{
    auto* item = new QStandardItem(circleIcon(m.icon), m.name);
    item->setData(m.keyid, kCircleKeyRole);
    item->setData(m.icon, CircleImageRole);
    item->setEditable(false);
    circleModel_->appendRow(item);
}

QVector<ContactCircleMember> ContactDetailPane::circleMembers() const
{
    QVector<ContactCircleMember> out;
    for (int r = 0; r < circleModel_->rowCount(); ++r) {
        const QStandardItem* item = circleModel_->item(r);
        out << ContactCircleMember{item->data(kCircleKeyRole).toString(), item->text(), item->data(CircleImageRole).toInt()};
    }
    return out;
}

// Puts the names and counts on the tabs, for example "联系记录（3）". It can be reached through a page's
// countChanged while the constructor is still running, hence the null checks. The photo list needs
// none, because photosLoaded_ is false until the list exists. The limit of 6 keeps the index
// inside both arrays.
void ContactDetailPane::writeCaptions()
{
    const bool shown = countsShown_;
    const int counts[] = {0, records_ ? records_->count() : 0, links_ ? links_->count() : 0,
                          circleModel_ ? circleModel_->rowCount() : 0,
                          photosLoaded_ ? userpiclistview->count() : photoCount_,
                          fileListView ? fileListView->count() : 0};
    for (int i = 0; i < count() && i < 6; ++i) {
        QString caption = QString::fromUtf8(kTabNames[i]);
        if (shown && i > General) caption += QStringLiteral("（") + QString::number(counts[i]) + QStringLiteral("）");
        setTabText(i, caption);
    }
}

void ContactDetailPane::fitGridColumns()
{
    const int w = detailGrid_->viewport()->width();
    detailGrid_->setColumnWidth(0, 100);
    detailGrid_->setColumnWidth(2, 100);
    // What the two caption columns leave is shared by the two value columns, less 5 pixels each: a
    // viewport of 600 gives (600 - 200) / 2 - 5 = 195, so the columns take 590 in all. A viewport
    // of 200 would give -5, and the lower limit makes that 40.
    const int value = std::max(40, (w - 200) / 2 - 5);
    detailGrid_->setColumnWidth(1, value);
    detailGrid_->setColumnWidth(3, value);
}

// A tab shown, or a contact come up: the photo tab lists the contact's
// photos the first time it shows them; another tab only counts them.
void ContactDetailPane::currentPageChanged(int index)
{
    // Once the photos are loaded, changing tabs costs no further query. Until then each change of
    // tab to one other than the photos counts them again.
    if (!currentContactId_.isEmpty() && !photosLoaded_) {
        if (index == Photos) loadPhotos();
        else photoCount_ = ContactDetailReader(Db()).photoCount(currentContactId_.toLongLong());
    }
    writeCaptions();
}

void ContactDetailPane::loadPhotos()
{
    userpiclistview->clear();
    // Set before the thumbnails are added, so that from here on the caption counts the list's
    // items and no longer uses photoCount_. A photo whose file is gone has no item and is not
    // counted.
    photosLoaded_ = true;
    if (currentContactId_.isEmpty()) return;
    // Stored pictures are drawn from memory; opening one writes a copy.
    for (const ContactPhoto& p : ContactPhotoStore(Db()).load(currentContactId_.toLongLong(), QString()))
        addPhotoThumbnail(p.path, p.id, p.kind, p.bytes);
    writeCaptions();
}

// Stored bytes take precedence over the path. With bytes present the path may name a file that no
// longer exists, and it then serves only for the tooltip, the extension on the placeholder and the
// name of a copy.
bool ContactDetailPane::addPhotoThumbnail(const QString& path, qint64 photoId, int kind, const QByteArray& bytes)
{
    if (bytes.isEmpty() && (path.isEmpty() || !QFileInfo::exists(path))) return false;
    QImage picture;
    if (!bytes.isEmpty()) {
        picture = QImage::fromData(bytes);
    } else {
        QImageReader reader(path);
        // Turns the picture by the orientation noted in the file, which cameras often write
        // instead of turning the pixels.
        reader.setAutoTransform(true);
        picture = reader.read();
    }
    // Every thumbnail is a full square with a transparent ground, so pictures of different shapes
    // still give icons of one size and line up in the list.
    QImage thumb(kThumbnailSize, kThumbnailSize, QImage::Format_ARGB32_Premultiplied);
    thumb.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is turned into a pixmap; an image
        // should not be converted while a painter is still active on it.
        QPainter p(&thumb);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect r = ContactDetailReader::fitThumbnailRect(picture.width(), picture.height(), kThumbnailSize,
                                                              kThumbnailSize);
        // EMF and WMF (and anything else not read here) get a placeholder.
        if (!picture.isNull() && !r.isEmpty()) p.drawImage(r, picture);
        else p.drawImage(0, 0, ContactPictures::placeholder(thumb.size(), FileExtOf(path).toUpper()));
    }
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(thumb)), QString(), userpiclistview);
    item->setData(kPhotoPathRole, path);
    item->setData(kPhotoIdRole, photoId);
    item->setData(kPhotoKindRole, kind);
    // photoFile tells a stored photo from a linked file by whether this role holds bytes, so it is
    // left unset for a linked file.
    if (!bytes.isEmpty()) item->setData(kPhotoBytesRole, bytes);
    item->setToolTip(FileNameOf(path));
    return true;
}

// ---------------------------------------------------------------- commands

QString ContactDetailPane::gridSelectionText() const
{
    const QList<QTableWidgetSelectionRange> ranges = detailGrid_->selectedRanges();
    if (ranges.isEmpty()) return {};
    // Looking at the first range is enough, because the grid's ContiguousSelection mode allows
    // just one rectangle.
    const QTableWidgetSelectionRange& r = ranges.first();
    QVector<QStringList> cells;
    for (int row = r.topRow(); row <= r.bottomRow(); ++row) {
        QStringList line;
        for (int col = r.leftColumn(); col <= r.rightColumn(); ++col) {
            const QTableWidgetItem* item = detailGrid_->item(row, col);
            line << (item ? item->text() : QString());
        }
        cells << line;
    }
    return ContactDetailReader::gridSelectionText(cells);
}

void ContactDetailPane::copyGridSelection()
{
    const QString text = gridSelectionText();
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

// With no contact shown the empty id converts to key 0.
void ContactDetailPane::editContact() { Contacts::OpenContactEditor(currentContactId_.toLongLong()); }

void ContactDetailPane::openCircleMember()
{
    const QModelIndex i = circleList_->currentIndex();
    if (!i.isValid()) return;
    bool ok = false;
    const qint64 key = i.data(kCircleKeyRole).toString().trimmed().toLongLong(&ok);
    // A member whose key is not a number, or is zero or negative, names no contact that could be
    // opened, so the double click does nothing.
    if (!ok || key <= 0) return;
    Contacts::RunContactEditor(window(), key);
}

// Returns a path that can be opened, or an empty text when there is no item, the linked file is
// gone or the copy cannot be written. Callers test for the empty text and then do nothing.
QString ContactDetailPane::photoFile(const QListWidgetItem* item)
{
    if (!item) return {};
    const QString path = item->data(kPhotoPathRole).toString();
    const QByteArray bytes = item->data(kPhotoBytesRole).toByteArray();
    if (bytes.isEmpty()) return QFileInfo::exists(path) ? path : QString();
    // A private copy of its own per photo, under the name it was added with
    // (only its file-name part: the name comes from the data).
    if (!photoFolder_ || !photoFolder_->isValid())
        photoFolder_ = std::make_unique<QTemporaryDir>(TempDir() + QStringLiteral("/contactphotos-XXXXXX"));
    if (!photoFolder_->isValid()) return {};
    QString name = FileNameOf(path);
    // "." and ".." would name a folder instead of a file, and an empty name would leave just the
    // folder path.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) name = QStringLiteral("photo");
    // The photo id gives each photo a folder of its own: two photos both named a.jpg with ids 7
    // and 9 become 7/a.jpg and 9/a.jpg and do not overwrite each other.
    const QString dir = photoFolder_->path() + QLatin1Char('/') + item->data(kPhotoIdRole).toString() + QLatin1Char('/');
    const QString target = dir + name;
    // A copy written earlier is used again as it is, so opening the same photo twice does not
    // overwrite a file that another program may still have open.
    if (QFileInfo(target).isFile()) return target;
    if (!SafeWrite::makeFolder(dir) || !WriteBinaryFile(target, bytes)) return {};
    return target;
}

void ContactDetailPane::openPhoto()
{
    const QString path = photoFile(userpiclistview->currentItem());
    if (!path.isEmpty()) ShellOpen(path);
}

void ContactDetailPane::savePhotoAs()
{
    const QListWidgetItem* item = userpiclistview->currentItem();
    const QString path = photoFile(item);
    if (!path.isEmpty()) ContactPhotoCommands::saveAs(this, path);
}

// Returns false only when a file in the photo folder may not be replaced. A save that fails shows
// its own warning and still returns true.
bool ContactDetailPane::addPhotoFile(const QString& path, int kind)
{
    const QString name = FileNameOf(path);
    // The question is asked only for a copy into the photo folder when a different file of that
    // name is already there. Comparing absolute paths leaves out the case where the picked file is
    // the one in the folder, which would replace itself.
    if (kind == PhotoCopy && ContactPhotoStore::photoFolderHas(name) &&
        QFileInfo(ContactPhotoStore::photoFolderPath(name)).absoluteFilePath() != QFileInfo(path).absoluteFilePath() &&
        !ContactPhotoCommands::mayReplaceInPhotoFolder(this, name))
        return false;
    // The photos of this contact as the user sees them (another tab may be
    // in front: they are read before the new one joins them).
    if (!photosLoaded_) loadPhotos();
    ContactPhoto added;
    if (!ContactPhotoStore(Db()).addNow(currentContactId_.toLongLong(), path, kind, &added)) {
        MsgBox::warn(this, QStringLiteral("保存失败！"));
        return true;
    }
    if (addPhotoThumbnail(added.path, added.id, added.kind, added.bytes))
        userpiclistview->setCurrentRow(userpiclistview->count() - 1);
    writeCaptions();
    return true;
}

void ContactDetailPane::addPhoto()
{
    if (currentContactId_.isEmpty()) return;
    ContactPhotoCommands::addPicked(this, [this](const QString& path, int kind) { return addPhotoFile(path, kind); });
}

void ContactDetailPane::addPhotoFiles(const QStringList& files)
{
    if (currentContactId_.isEmpty()) return;
    ContactPhotoCommands::addDropped(this, files, [this](const QString& path, int kind) { return addPhotoFile(path, kind); });
}

void ContactDetailPane::deletePhoto()
{
    QListWidgetItem* item = userpiclistview->currentItem();
    if (!item || !item->isSelected()) return;
    const qint64 id = item->data(kPhotoIdRole).toLongLong();
    // A negative id has no database row to delete, so only the thumbnail goes.
    if (id >= 0) {
        if (SharedServices* services = SharedServices::instance()) services->deletePicture(id);
        else ContactPhotoStore(Db()).remove(id);
        // Whether the delete worked is decided by asking the table again, which covers both ways
        // of deleting. If the row is still there, the thumbnail stays too.
        if (Db().scalar(QStringLiteral("select count(*) from userpic where id=?"), {id}).toInt() > 0) {
            MsgBox::warn(this, QStringLiteral("删除失败！"));
            return;
        }
    }
    // Deleting a QListWidgetItem also takes it out of its list, so the count in the caption is
    // right afterwards.
    delete item;
    writeCaptions();
}

// ---------------------------------------------------------------- circle

void ContactDetailPane::chooseCircle()
{
    if (currentContactId_.isEmpty()) return;
    QVector<PickerContact> contacts;
    for (const ContactCircleMember& m : circleMembers()) {
        bool ok = false;
        const qint64 key = m.keyid.trimmed().toLongLong(&ok);
        if (ok) contacts.append({key, m.name, m.icon});
    }
    // The list goes in as the present circle and comes back as the chosen one. When the picker
    // returns false, the model and the database are left as they were.
    if (!Contacts::ChooseContacts(window(), contacts)) return;
    circleModel_->clear();
    const qint64 own = currentContactId_.trimmed().toLongLong();
    // The contact itself never joins its own circle.
    for (const PickerContact& c : std::as_const(contacts))
        if (c.keyid != own) addCircleMember({QString::number(c.keyid), c.name, c.image});
    storeCircle();
}

void ContactDetailPane::removeCircleMember()
{
    if (currentContactId_.isEmpty()) return;
    const QModelIndex i = circleList_->currentIndex();
    if (!i.isValid() || !circleList_->selectionModel()->isSelected(i)) return;
    circleModel_->removeRow(i.row());
    storeCircle();
}

// Writes the members the model holds, so callers change the model first. On a failure the model is
// therefore ahead of the database and is filled again from what is stored; if that cannot be read
// either, the circle stays empty.
void ContactDetailPane::storeCircle()
{
    const qint64 key = currentContactId_.toLongLong();
    bool stored = false;
    {
        // While the flag is set, onRecordChanged ignores the notice for this contact, which would
        // otherwise reload the whole pane. The block ends before the message box, so that changes
        // reported while the box is open are not ignored as well.
        QScopedValueRollback<bool> own(ownCircleChange_, true);
        stored = ContactCircleStore(Db()).write(key, ContactCircle::format(circleMembers()));
    }
    if (!stored) {
        MsgBox::warn(this, QStringLiteral("保存失败！"));
        // The circle as it is stored.
        circleModel_->clear();
        if (const std::optional<QString> text = ContactCircleStore(Db()).read(key))
            for (const ContactCircleMember& m : ContactDetailReader(Db()).circleMembers(*text)) addCircleMember(m);
    }
    writeCaptions();
}

void ContactDetailPane::fitAttachmentColumns()
{
    QTreeView* v = fileListView->view();
    // The 240 pixels are the other two columns (100 + 130) and 10 to spare: a viewport of 600
    // gives the first column 360. It does not go below 100.
    v->setColumnWidth(0, std::max(100, v->viewport()->width() - 240));
    v->setColumnWidth(1, 100);
    v->setColumnWidth(2, 130);
}

bool ContactDetailPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == detailGrid_) {
        // The event is used up here, because the table's own handling of the copy key would put
        // only the current cell on the clipboard.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            copyGridSelection();
            return true;
        }
        if (event->type() == QEvent::Resize) fitGridColumns();
    }
    // The pointers are tested because the grid's filter is installed first, so events can arrive
    // before the attachment and photo lists exist.
    if (fileListView && watched == fileListView->view()->viewport() && event->type() == QEvent::Resize) fitAttachmentColumns();
    if (userpiclistview && watched == userpiclistview->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // Drag enter and drag move events both derive from QDropEvent, so one cast serves the
            // two types. Without a contact or without URLs the event goes on to the list's own
            // handling.
            auto* e = static_cast<QDropEvent*>(event);
            if (e->mimeData()->hasUrls() && !currentContactId_.isEmpty()) {
                e->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            QStringList files;
            // Only local files are taken; a web address dragged from a browser is passed over. The
            // paths are copied now because the mime data must not be used once the event is over.
            for (const QUrl& u : e->mimeData()->urls())
                if (u.isLocalFile()) files << u.toLocalFile();
            e->acceptProposedAction();
            // The drop ends before the dialogs it leads to open.
            QTimer::singleShot(0, this, [this, files] { addPhotoFiles(files); });
            return true;
        }
    }
    return QTabWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- changes made elsewhere

void ContactDetailPane::onRecordChanged(RecordKind kind, qint64 id, ChangeKind change)
{
    if (currentContactId_.isEmpty()) return;
    if (kind == RecordKind::Contact && id == currentContactId_.toLongLong()) {
        // The circle tab's own change: it shows what it stored.
        if (ownCircleChange_) return;
        // Read again once the change is complete (the editor's save, a
        // delete); the tab in front stays.
        const QString key = change == ChangeKind::Deleted ? QString() : currentContactId_;
        QTimer::singleShot(0, this, [this, key] {
            if (key.isEmpty() || key == currentContactId_) showContactDetail(key);
        });
        return;
    }
    if (kind == RecordKind::Task || kind == RecordKind::ScheduleItem) {
        // Titles, labels and dates of the linked items may have changed.
        if (linksReloadQueued_) return;
        // Several notices in a row lead to one reload: ten changed tasks set the flag once and
        // queue one call. The flag is cleared before loading, so a change reported during the load
        // queues another.
        linksReloadQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            linksReloadQueued_ = false;
            if (!currentContactId_.isEmpty()) links_->load(currentContactId_.toLongLong());
            writeCaptions();
        });
    }
}

// ---------------------------------------------------------------- printing

Report ContactDetailPane::recordsReport() const
{
    // The columns of the attachment list give the captions and widths.
    QVector<ContactPrintColumn> columns;
    // The order of these columns (content, type, creation time) has to match the order of title,
    // label and date in the rows below. The widths are those on screen, so a column the user has
    // resized prints resized.
    for (int c = 0; c < 3; ++c)
        columns.append({fileListView->model()->headerData(c, Qt::Horizontal).toString(),
                        fileListView->view()->header()->sectionSize(c)});
    QVector<QStringList> rows;
    for (const ContactRecordRow& r : records_->records())
        rows << QStringList{r.title, r.label, r.dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    // QFontInfo gives the size in pixels of the font really used, while QFont::pixelSize returns
    // -1 for a font set in points.
    return ContactPrint::recordsReport(columns, rows, QFontInfo(fileListView->view()->font()).pixelSize());
}

Report ContactDetailPane::detailsReport() const
{
    QVector<QStringList> rows;
    for (int r = 0; r < detailGrid_->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < detailGrid_->columnCount(); ++c) {
            const QTableWidgetItem* item = detailGrid_->item(r, c);
            // Cells without an item become empty strings, so that each row keeps one text per grid
            // column.
            row << (item ? item->text() : QString());
        }
        // The grid's empty row of no contact prints nothing.
        if (currentContactId_.isEmpty()) continue;
        rows << row;
    }
    return ContactPrint::detailsReport(rows, QFontInfo(detailGrid_->font()).pixelSize());
}

void ContactDetailPane::previewRecords() { ContactPrint::preview(window(), recordsReport()); }

void ContactDetailPane::previewDetails() { ContactPrint::preview(window(), detailsReport()); }
