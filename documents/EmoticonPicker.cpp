/*
 * Shows the pictures of the res/Emotions/ folder page by page in a small frameless window,
 * previews the one under the mouse and inserts it into the target editor on a click. The grid
 * paints from the picker's file list and current page and passes mouse moves to previewAt().
 * Painting and previewing compute the list index by the same formula, so the two must change
 * together. A click on the preview arrives through the event filter, inserts the picture and
 * closes the window, which also destroys the picker.
 */
#include "documents/EmoticonPicker.h"

#include "documents/EditorMarkup.h"
#include "documents/HtmlCommandSet.h"
#include "platform/AppDir.h"
#include "platform/Shell.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// The QPointer turns null by itself when the picker is destroyed, by closing or together with its
// owner, so no stale pointer is left here.
QPointer<EmoticonPicker>& facePicker()
{
    static QPointer<EmoticonPicker> picker;
    return picker;
}

QString emoticonFolder() { return AppDir() + QStringLiteral("res/Emotions/"); }
} // namespace

// The grid of one page: paints the pictures into their cells and reports
// the mouse to the picker.
class EmoticonGrid : public QWidget {
public:
    explicit EmoticonGrid(EmoticonPicker* face) : QWidget(face), face_(face)
    {
        setObjectName(QStringLiteral("StringGrid1"));
        // Without tracking, moves would be reported only while a button is held, and hovering
        // would show no preview.
        setMouseTracking(true);
        // The extra pixel makes room for the closing grid line at the right and bottom.
        setFixedSize(EmoticonPicker::kColumns * EmoticonPicker::kCell + 1, EmoticonPicker::kRows * EmoticonPicker::kCell + 1);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }
    // Pictures are cached by path, so a file replaced under the same name would keep its old look
    // without this.
    void clearCache() { images_.clear(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter g(this);
        g.setPen(QColor(0xC0, 0xC0, 0xC0));
        for (int c = 0; c <= EmoticonPicker::kColumns; ++c) g.drawLine(c * EmoticonPicker::kCell, 0, c * EmoticonPicker::kCell, height());
        for (int r = 0; r <= EmoticonPicker::kRows; ++r) g.drawLine(0, r * EmoticonPicker::kCell, width(), r * EmoticonPicker::kCell);
        for (int r = 0; r < EmoticonPicker::kRows; ++r) {
            for (int c = 0; c < EmoticonPicker::kColumns; ++c) {
                // Pages count from 1. The first cell of page 2 gives kColumns * kRows, the picture
                // right after those of page 1.
                const int index = c + EmoticonPicker::kColumns * (r + EmoticonPicker::kRows * (face_->emoticonPage - 1));
                // The last page may be only partly filled; its remaining cells stay white.
                if (index >= face_->emoticons.size()) continue;
                const QImage& img = image(face_->emoticons[index]);
                if (img.isNull()) continue;
                const QRect target = EmoticonPicker::pictureRect(img.size()).translated(c * EmoticonPicker::kCell, r * EmoticonPicker::kCell);
                g.drawImage(target, img);
            }
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override { face_->previewAt(e->position().toPoint()); }

private:
    // A file that cannot be read is cached as a null image, so it is not tried again at each
    // repaint. The reference is meant for immediate use: a later insert into the hash may move the
    // value.
    const QImage& image(const QString& path)
    {
        auto it = images_.find(path);
        if (it == images_.end()) {
            QImageReader reader(path);
            it = images_.insert(path, reader.read());
        }
        return it.value();
    }
    EmoticonPicker* face_;
    QHash<QString, QImage> images_;
};

EmoticonPicker* EmoticonPicker::open(QWidget* owner)
{
    // The picker stays above the window it was opened from.
    if (facePicker() && facePicker()->parentWidget() != owner) delete facePicker().data();
    if (!facePicker()) facePicker() = new EmoticonPicker(owner);
    return facePicker();
}

EmoticonPicker* EmoticonPicker::existing() { return facePicker(); }

EmoticonPicker::EmoticonPicker(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmface"));
    // Closing destroys the window, so the next open() builds a new one and lists the folder
    // afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(344, 243);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, palette().color(QPalette::Button));
    setPalette(p);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("faceToolbar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->setIconSize(QSize(12, 12));
    pagenumlab = new QLabel(QStringLiteral("1/1"), bar);
    pagenumlab->setObjectName(QStringLiteral("pagenumlab"));
    pagenumlab->setMinimumWidth(40);
    pagenumlab->setAlignment(Qt::AlignCenter);
    bar->addWidget(pagenumlab);
    prevbut = bar->addAction(QStringLiteral("前页"), this, &EmoticonPicker::prevPage);
    prevbut->setObjectName(QStringLiteral("prevbut"));
    nextbut = bar->addAction(QStringLiteral("后页"), this, &EmoticonPicker::nextPage);
    nextbut->setObjectName(QStringLiteral("nextbut"));
    addEmoticonAction = bar->addAction(QStringLiteral("添加表情"), this, [] {
        // The folder may not exist yet; it is created before it is shown. New files appear after a
        // refresh.
        QDir().mkpath(emoticonFolder());
        Shell::open(emoticonFolder());
    });
    addEmoticonAction->setObjectName(QStringLiteral("SpTBXItem3"));
    refreshAction = bar->addAction(QStringLiteral("刷新"), this, &EmoticonPicker::listEmoticons);
    refreshAction->setObjectName(QStringLiteral("Label1"));
    closeAction = bar->addAction(QStringLiteral("关闭"), this, &QWidget::close);
    closeAction->setObjectName(QStringLiteral("SpTBXItem1"));
    auto* esc = new QAction(this);
    esc->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(esc, &QAction::triggered, this, &QWidget::close);
    // The shortcut works only once the action belongs to a widget.
    addAction(esc);
    if (QWidget* refresh = bar->widgetForAction(refreshAction)) {
        QPalette rp = refresh->palette();
        rp.setColor(QPalette::ButtonText, Qt::blue);
        refresh->setPalette(rp);
    }

    auto* gridPanel = new QFrame(this);
    gridPanel->setObjectName(QStringLiteral("gridPanel"));
    gridPanel->setFrameShape(QFrame::Panel);
    gridPanel->setFrameShadow(QFrame::Sunken);
    auto* gl = new QVBoxLayout(gridPanel);
    gl->setContentsMargins(1, 1, 1, 1);
    emoticonGrid = new EmoticonGrid(this);
    gl->addWidget(emoticonGrid);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(3, 0, 3, 3);
    v->setSpacing(0);
    v->addWidget(bar);
    v->addWidget(gridPanel, 0, Qt::AlignHCenter);

    // The preview panel is in no layout, because previewAt() moves it freely over the grid.
    imgpanel = new QFrame(this);
    imgpanel->setObjectName(QStringLiteral("imgpanel"));
    imgpanel->setFrameShape(QFrame::Panel);
    imgpanel->setFrameShadow(QFrame::Sunken);
    imgpanel->setFixedSize(60, 60);
    imgpanel->setAutoFillBackground(true);
    QPalette ip = imgpanel->palette();
    ip.setColor(QPalette::Window, Qt::white);
    imgpanel->setPalette(ip);
    auto* il = new QVBoxLayout(imgpanel);
    il->setContentsMargins(1, 1, 1, 1);
    preview = new QLabel(imgpanel);
    preview->setObjectName(QStringLiteral("Image1"));
    preview->setAlignment(Qt::AlignCenter);
    preview->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal; its mouse releases are caught in eventFilter().
    preview->installEventFilter(this);
    il->addWidget(preview);
    imgpanel->hide();

    // Must come after the widgets are built: it uses the grid, the preview panel, the page label
    // and the paging actions.
    listEmoticons();
    prevbut->setEnabled(false);
}

EmoticonPicker::~EmoticonPicker() = default;

// Returns absolute paths in name order and leaves out names starting with a dot. The file type is
// not checked, so a file that is no picture takes a cell that stays blank.
QStringList EmoticonPicker::listEmoticonFiles(const QString& folder)
{
    QStringList out;
    const QDir dir(folder);
    for (const QFileInfo& f :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        if (f.fileName().startsWith(QLatin1Char('.'))) continue;
        if (f.isDir()) break;
        out << f.absoluteFilePath();
    }
    return out;
}

// No files still count as one page, so the label reads 1/1. Otherwise it rounds up: kPerPage files
// give 1, kPerPage + 1 give 2.
int EmoticonPicker::pageCount(int files) { return files <= 0 ? 1 : (files - 1) / kPerPage + 1; }

// A picture larger than the cell in either direction is shrunk in proportion to kCell - 1, the
// room between two grid lines, and moved by 1 to keep off the line. A smaller one is centred at
// its own size, never enlarged.
QRect EmoticonPicker::pictureRect(const QSize& picture)
{
    if (picture.width() > kCell || picture.height() > kCell) {
        const QSize fitted = picture.scaled(kCell - 1, kCell - 1, Qt::KeepAspectRatio);
        return QRect(QPoint(1 + (kCell - 1 - fitted.width()) / 2, 1 + (kCell - 1 - fitted.height()) / 2), fitted);
    }
    return QRect(QPoint((kCell - picture.width()) / 2, (kCell - picture.height()) / 2), picture);
}

QRect EmoticonPicker::cellRect(int column, int row) const { return QRect(column * kCell, row * kCell, kCell, kCell); }

// The page goes back to 1 because the old page may no longer exist. updatePaging() comes last, as
// it reads the new page and page count.
void EmoticonPicker::listEmoticons()
{
    emoticons = listEmoticonFiles(emoticonFolder());
    emoticonPages = pageCount(int(emoticons.size()));
    emoticonPage = 1;
    emoticonGrid->clearCache();
    imgpanel->hide();
    updatePaging();
}

void EmoticonPicker::updatePaging()
{
    pagenumlab->setText(QStringLiteral("%1/%2").arg(emoticonPage).arg(emoticonPages));
    nextbut->setEnabled(emoticonPage < emoticonPages);
    prevbut->setEnabled(emoticonPage > 1);
    emoticonGrid->update();
}

void EmoticonPicker::nextPage()
{
    if (emoticonPage < emoticonPages) ++emoticonPage;
    // The preview belongs to a cell of the page being left.
    imgpanel->hide();
    updatePaging();
}

void EmoticonPicker::prevPage()
{
    if (emoticonPage > 1) --emoticonPage;
    imgpanel->hide();
    updatePaging();
}

void EmoticonPicker::previewAt(const QPoint& pos)
{
    const int column = pos.x() / kCell;
    const int row = pos.y() / kCell;
    const int index = column + kColumns * (row + kRows * (emoticonPage - 1));
    // The position itself is tested for negative values, since -1 / kCell is 0 and would pass as
    // the first cell. The index is checked before it is used on the list, and a file deleted since
    // the listing shows no preview.
    if (pos.x() < 0 || pos.y() < 0 || column >= kColumns || row >= kRows || index >= emoticons.size() ||
        !QFileInfo::exists(emoticons[index])) {
        imgpanel->hide();
        return;
    }
    const QRect grid(emoticonGrid->mapTo(this, QPoint(0, 0)), emoticonGrid->size());
    // The panel starts 7 pixels above and left of the cell but not outside the grid's top left
    // corner. It is then held inside the window: with 344 x 243 and a panel of 60 x 60, left is at
    // most 284 and top at most 183.
    int top = qMax(grid.top(), grid.top() + row * kCell - 7);
    int left = qMax(grid.left(), grid.left() + column * kCell - 7);
    top = qMin(top, height() - imgpanel->height());
    left = qMin(left, width() - imgpanel->width());
    imgpanel->move(left, top);
    // Moves within the same cell must not reload the file, or an animation would start over at
    // every mouse move.
    if (currentEmoticon != emoticons[index] || imgpanel->isHidden()) {
        currentEmoticon = emoticons[index];
        // The label lets go of the old movie before that is deleted.
        preview->clear();
        if (movie_) {
            movie_->stop();
            delete movie_;
            movie_ = nullptr;
        }
        auto* m = new QMovie(currentEmoticon, QByteArray(), this);
        // Only a file with several frames plays as a movie; a still picture, or one whose frame
        // count is unknown, is drawn as a pixmap.
        if (m->isValid() && m->frameCount() > 1) {
            movie_ = m;
            preview->setMovie(movie_);
            movie_->start();
        } else {
            delete m;
            QPixmap p(currentEmoticon);
            // Only shrinks, in proportion: 112 x 56 becomes 56 x 28.
            if (p.width() > 56 || p.height() > 56) p = p.scaled(56, 56, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            preview->setPixmap(p);
        }
    }
    imgpanel->show();
    imgpanel->raise();
}

// Without a target editor or a picture nothing is inserted, but the window closes all the same.
void EmoticonPicker::previewClicked()
{
    if (targetEditor && !currentEmoticon.isEmpty()) targetEditor->insertPicture(currentEmoticon);
    close();
}

// Releases of other buttons over the preview are swallowed without effect. Returning after
// previewClicked() works because closing deletes the picker later, from the event loop.
bool EmoticonPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == preview && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) previewClicked();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
