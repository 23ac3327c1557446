#include "contacts/ContactDetailPane.h"

#include "contacts/ContactCircle.h"
#include "contacts/ContactDetailReader.h"
#include "contacts/ContactFileDialogs.h"
#include "contacts/ContactIcons.h"
#include "contacts/ContactLinksPage.h"
#include "contacts/ContactPhotoStore.h"
#include "contacts/ContactPictures.h"
#include "contacts/ContactRecordsPage.h"
#include "contacts/Contacts.h"
#include "core/AttachmentList.h"
#include "core/Attachments.h"
#include "core/FileRoutines.h"
#include "core/TCustomerData.h"
#include "platform/MsgBox.h"
#include "platform/Shell.h"
#include "platform/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kCircleKeyRole = Qt::UserRole + 1;
constexpr int kPhotoPathRole = Qt::UserRole + 1;
constexpr int kPhotoIdRole = Qt::UserRole + 2;
constexpr int kPhotoKindRole = Qt::UserRole + 3;
constexpr int kThumbnailSize = 100;

const char* const kTabNames[] = {"常用信息", "联系记录", "日程任务", "人脉圈", "照片", "附件"};

// The grid's cells: captions on light grey, a selected value on the
// highlight colour, every text 2 pixels from the left, centred vertically.
class DetailGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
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
        p->save();
        p->fillRect(option.rect, back);
        p->setPen(fore);
        p->setFont(option.font);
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
    return ContactIcons::icon(kPictures[std::clamp(image, 0, 2)]);
}

} // namespace

ContactDetailPane::ContactDetailPane(QWidget* parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("PageControl2"));
    buildGrid();

    records_ = new ContactRecordsPage(this);
    records_->setStoresAtOnce(true);
    records_->contactKey = [this] { return CurrentContactId.toLongLong(); };
    connect(records_, &ContactRecordsPage::countChanged, this, &ContactDetailPane::writeCaptions);
    addTab(records_, QString());

    links_ = new ContactLinksPage(this);
    links_->setStoresAtOnce(true);
    links_->contactKey = [this] { return CurrentContactId.toLongLong(); };
    connect(links_, &ContactLinksPage::countChanged, this, &ContactDetailPane::writeCaptions);
    addTab(links_, QString());

    buildCircle();
    buildPhotos();

    fileListView = new AttachmentList(this);
    fileListView->setObjectName(QStringLiteral("fileListView"));
    connect(fileListView, &AttachmentList::modified, this, [this] { QTimer::singleShot(0, this, &ContactDetailPane::writeCaptions); });
    addTab(fileListView, QString());

    writeCaptions();
    connect(this, &QTabWidget::currentChanged, this, &ContactDetailPane::onPageChanged);
    connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, this, &ContactDetailPane::onRecordChanged);
    connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, this, [this] { ShowContactDetail(QString()); });
}

ContactDetailPane::~ContactDetailPane() = default;

void ContactDetailPane::buildGrid()
{
    StringGrid1 = new QTableWidget(1, 4, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid1->setItemDelegate(new DetailGridDelegate(StringGrid1));
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->installEventFilter(this);
    const int rowHeight = QFontMetrics(StringGrid1->font()).height() + 8;
    StringGrid1->verticalHeader()->setDefaultSectionSize(rowHeight);
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { editContact(); });

    PopupMenu5 = new QMenu(this);
    PopupMenu5->setObjectName(QStringLiteral("PopupMenu5"));
    PopupMenu5->addAction(QStringLiteral("复制此项内容"), this, &ContactDetailPane::CopyGridSelection);
    editAction_ = PopupMenu5->addAction(QStringLiteral("编辑此人脉"), this, &ContactDetailPane::editContact);
    connect(StringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        editAction_->setVisible(Contacts::HasContactEditor());
        PopupMenu5->popup(StringGrid1->viewport()->mapToGlobal(pos));
    });
    addTab(StringGrid1, QString());
}

void ContactDetailPane::buildCircle()
{
    circleModel_ = new QStandardItemModel(this);
    ListView5 = new QListView(this);
    ListView5->setObjectName(QStringLiteral("ListView5"));
    ListView5->setModel(circleModel_);
    ListView5->setViewMode(QListView::IconMode);
    ListView5->setIconSize(QSize(32, 32));
    ListView5->setGridSize(QSize(88, 64));
    ListView5->setMovement(QListView::Static);
    ListView5->setResizeMode(QListView::Adjust);
    ListView5->setWordWrap(true);
    ListView5->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(ListView5, &QListView::doubleClicked, this, &ContactDetailPane::openCircleMember);
    addTab(ListView5, QString());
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
    photoMenu_ = new QMenu(this);
    photoMenu_->setObjectName(QStringLiteral("PopupMenu2"));
    QAction* open = photoMenu_->addAction(QStringLiteral("打开"), this, &ContactDetailPane::openPhoto);
    QAction* saveAs = photoMenu_->addAction(QStringLiteral("另存为..."), this, &ContactDetailPane::savePhotoAs);
    connect(userpiclistview, &QWidget::customContextMenuRequested, this, [this, open, saveAs](const QPoint& pos) {
        const bool any = userpiclistview->currentItem() && userpiclistview->currentItem()->isSelected();
        open->setEnabled(any);
        saveAs->setEnabled(any);
        photoMenu_->popup(userpiclistview->viewport()->mapToGlobal(pos));
    });
    connect(userpiclistview, &QListWidget::itemDoubleClicked, this, [this] { openPhoto(); });
    addTab(userpiclistview, QString());
}

// ---------------------------------------------------------------- loading

void ContactDetailPane::ShowContactDetail(const QString& keyid)
{
    CurrentContactId.clear();
    StringGrid1->clearContents();
    StringGrid1->setRowCount(1);
    links_->clear();
    records_->clear();
    fileListView->clearAutoApply();
    fileListView->clear();
    circleModel_->clear();
    userpiclistview->clear();
    photoCount_ = 0;
    photosLoaded_ = false;
    countsShown_ = false;
    writeCaptions();

    bool number = false;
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
    CurrentContactId = QString::number(d->keyid);
    const QVector<QStringList> rows = ContactDetailReader::gridRows(d->fields);
    StringGrid1->setRowCount(std::max<int>(1, int(rows.size())));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 4; ++c) StringGrid1->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    fitGridColumns();
    fileListView->load(int(d->keyid), OwnerContact);
    fileListView->setAutoApply(int(d->keyid), OwnerContact);

    records_->load(d->keyid);
    links_->load(d->keyid);

    if (currentIndex() == Photos) loadPhotos();
    else photoCount_ = ContactDetailReader(Db()).photoCount(d->keyid);

    for (const ContactCircleMember& m : ContactDetailReader(Db()).circleMembers(d->circleText)) {
        auto* item = new QStandardItem(circleIcon(m.icon), m.name);
        item->setData(m.keyid, kCircleKeyRole);
        item->setData(m.icon, CircleImageRole);
        item->setEditable(false);
        circleModel_->appendRow(item);
    }
    writeCaptions();
}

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
    const int w = StringGrid1->viewport()->width();
    StringGrid1->setColumnWidth(0, 100);
    StringGrid1->setColumnWidth(2, 100);
    const int value = std::max(40, (w - 200) / 2 - 5);
    StringGrid1->setColumnWidth(1, value);
    StringGrid1->setColumnWidth(3, value);
}

void ContactDetailPane::onPageChanged(int index)
{
    if (index == Photos && !CurrentContactId.isEmpty() && !photosLoaded_) loadPhotos();
    writeCaptions();
}

void ContactDetailPane::loadPhotos()
{
    userpiclistview->clear();
    photosLoaded_ = true;
    if (CurrentContactId.isEmpty()) return;
    // Stored pictures are written to a private folder of the pane.
    photoFolder_ = std::make_unique<QTemporaryDir>(TempDir() + QStringLiteral("/contactphotos-XXXXXX"));
    const QString folder = photoFolder_->isValid() ? photoFolder_->path() : TempDir();
    for (const ContactPhoto& p : ContactPhotoStore(Db()).load(CurrentContactId.toLongLong(), folder))
        AddPhotoThumbnail(p.path, p.id, p.kind);
    writeCaptions();
}

bool ContactDetailPane::AddPhotoThumbnail(const QString& path, qint64 photoId, int kind)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    QImage thumb(kThumbnailSize, kThumbnailSize, QImage::Format_ARGB32_Premultiplied);
    thumb.fill(Qt::transparent);
    {
        QPainter p(&thumb);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect r = ContactDetailReader::FitThumbnailRect(picture.width(), picture.height(), kThumbnailSize,
                                                              kThumbnailSize);
        if (!picture.isNull() && !r.isEmpty()) p.drawImage(r, picture);
        else p.drawImage(0, 0, ContactPictures::placeholder(thumb.size(), FileExtOf(path).toUpper()));
    }
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(thumb)), QString(), userpiclistview);
    item->setData(kPhotoPathRole, path);
    item->setData(kPhotoIdRole, photoId);
    item->setData(kPhotoKindRole, kind);
    item->setToolTip(FileNameOf(path));
    return true;
}

// ---------------------------------------------------------------- commands

QString ContactDetailPane::gridSelectionText() const
{
    const QList<QTableWidgetSelectionRange> ranges = StringGrid1->selectedRanges();
    if (ranges.isEmpty()) return {};
    const QTableWidgetSelectionRange& r = ranges.first();
    QVector<QStringList> cells;
    for (int row = r.topRow(); row <= r.bottomRow(); ++row) {
        QStringList line;
        for (int col = r.leftColumn(); col <= r.rightColumn(); ++col) {
            const QTableWidgetItem* item = StringGrid1->item(row, col);
            line << (item ? item->text() : QString());
        }
        cells << line;
    }
    return ContactDetailReader::GridSelectionText(cells);
}

void ContactDetailPane::CopyGridSelection()
{
    const QString text = gridSelectionText();
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void ContactDetailPane::editContact() { Contacts::OpenContactEditor(CurrentContactId.toLongLong()); }

void ContactDetailPane::openCircleMember()
{
    const QModelIndex i = ListView5->currentIndex();
    if (!i.isValid()) return;
    bool ok = false;
    const qint64 key = i.data(kCircleKeyRole).toString().trimmed().toLongLong(&ok);
    if (!ok || key <= 0) return;
    Contacts::RunContactEditor(window(), key);
}

void ContactDetailPane::openPhoto()
{
    const QListWidgetItem* item = userpiclistview->currentItem();
    if (!item) return;
    const QString path = item->data(kPhotoPathRole).toString();
    if (QFileInfo::exists(path)) ShellOpen(path);
}

void ContactDetailPane::savePhotoAs()
{
    const QListWidgetItem* item = userpiclistview->currentItem();
    if (!item) return;
    const QString path = item->data(kPhotoPathRole).toString();
    if (!QFileInfo::exists(path)) return;
    QString target = ContactFileDialogs::saveFile ? ContactFileDialogs::saveFile(window(), FileNameOf(path)) : QString();
    if (target.isEmpty()) return;
    const QString ext = FileExtOf(path);
    if (!ext.isEmpty() && FileExtOf(target) != ext) target += QLatin1Char('.') + ext;
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(path).absoluteFilePath()) return;
    // The final name (with the extension added) is asked about before it is
    // replaced.
    if (QFileInfo::exists(target)) {
        if (!MsgBox::ask(this, QStringLiteral("文件已经存在，确认覆盖吗？"))) return;
        QFile::remove(target);
    }
    if (!QFile::copy(path, target)) MsgBox::warn(this, QStringLiteral("文件保存失败！"));
}

bool ContactDetailPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == StringGrid1) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            CopyGridSelection();
            return true;
        }
        if (event->type() == QEvent::Resize) fitGridColumns();
    }
    return QTabWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- changes made elsewhere

void ContactDetailPane::onRecordChanged(RecordKind kind, qint64 id, ChangeKind change)
{
    if (CurrentContactId.isEmpty()) return;
    if (kind == RecordKind::Contact && id == CurrentContactId.toLongLong()) {
        // Read again once the change is complete (the editor's save, a
        // delete); the tab in front stays.
        const QString key = change == ChangeKind::Deleted ? QString() : CurrentContactId;
        QTimer::singleShot(0, this, [this, key] {
            if (key.isEmpty() || key == CurrentContactId) ShowContactDetail(key);
        });
        return;
    }
    if (kind == RecordKind::Task || kind == RecordKind::ScheduleItem) {
        // Titles, labels and dates of the linked items may have changed.
        if (linksReloadQueued_) return;
        linksReloadQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            linksReloadQueued_ = false;
            if (!CurrentContactId.isEmpty()) links_->load(CurrentContactId.toLongLong());
            writeCaptions();
        });
    }
}
