/*
 * Shows the picture, name and countdown of one goal at a time above a list of goals that can be
 * stepped through. The list selection drives the display: the arrow buttons, the random start and
 * a reload just move the selection, and its change signal runs showGoal, which reads the goal from
 * the database, writes its picture to a temporary file and draws it. A goal change announced
 * through ChangeNotices queues one reload that returns to the same goal by id; a closing account
 * empties the panel at once. reloadPending_ ties these paths together, since loading or dropping
 * the rows clears it and a queued reload then does nothing.
 */
#include "gtd/DreamBoardPanel.h"
#include "core/Help.h"

#include "core/ChangeNotices.h"
#include "core/InternalLink.h"
#include "core/DataModule.h"
#include "gtd/DreamGoalModel.h"
#include "gtd/Gtd.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Shell.h"
#include "platform/TempDir.h"
#include "core/WebAddresses.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// One pick function serves every panel. As a function-local static it is built on first use, so
// setRandomPick works before a panel exists; while it is empty, loadDreamBoard uses Qt's random
// generator.
DreamBoardPanel::RandomPick& dreamRandomPick()
{
    static DreamBoardPanel::RandomPick pick;
    return pick;
}

// The caption bar's arrow buttons: a white triangle on a rounded blue tile.
QIcon dreamArrowIcon(bool pointsLeft)
{
    QPixmap pm(16, 16);
    // A new QPixmap starts with undefined pixels, so it is cleared first; the corners outside the
    // rounded tile stay transparent.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3C, 0x6E, 0x9E));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QPainterPath arrow;
    // The two triangles mirror each other about x = 8, the middle of the tile: 10.5 becomes 5.5
    // and the tip at 5 becomes 11.
    if (pointsLeft) {
        arrow.moveTo(10.5, 4);
        arrow.lineTo(5, 8);
        arrow.lineTo(10.5, 12);
    } else {
        arrow.moveTo(5.5, 4);
        arrow.lineTo(11, 8);
        arrow.lineTo(5.5, 12);
    }
    arrow.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    return QIcon(pm);
}

const char* const kDreamCaptionStyle = "background:#dfe8f2; color:#1f3a87; font-weight:bold; padding:2px;";
constexpr int kDreamCaptionHeight = 22;
constexpr int kDreamNameHeight = 24;

} // namespace

DreamBoardPanel::DreamBoardPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dreamBoard"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);

    buildPictureSection();
    v->addWidget(pictureSection_);

    countdownLine_ = new QLabel(this);
    countdownLine_->setObjectName(QStringLiteral("dreamCountdown"));
    countdownLine_->setAlignment(Qt::AlignCenter);
    countdownLine_->setFixedHeight(kDreamNameHeight);
    v->addWidget(countdownLine_);

    model_ = new DreamGoalModel(this);
    list_ = new QTreeView(this);
    list_->setObjectName(QStringLiteral("dreamGoalList"));
    // The model has to be set before selectionModel() is used below, because setModel gives the
    // view the selection model that the connection needs.
    list_->setModel(model_);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->header()->setStretchLastSection(true);
    list_->header()->setSectionsMovable(false);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(list_, 1);

    // The signal carries only newly selected indexes, so a mere deselection shows nothing new. A
    // model reset clears the selection without raising it, which is why the loading methods call
    // clearShown themselves.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                if (!selected.indexes().isEmpty()) showGoal(selected.indexes().first().row());
            });
    connect(list_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) openCurrentGoal();
    });

    buildPictureMenu();

    // Goals changed elsewhere (editor, goal page): the board follows and
    // stays on the goal it shows. Rows of a closing account are dropped.
    connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, this,
            [this](RecordKind kind, qint64, ChangeKind) {
                // Several goal changes in one turn of the event loop end in one reload: the first
                // sets the flag and the others return here. The zero timer lets the announcing
                // code finish before the rows are replaced.
                if (kind != RecordKind::Goal || reloadPending_) return;
                reloadPending_ = true;
                QTimer::singleShot(0, this, &DreamBoardPanel::reloadKeepingGoal);
            });
    connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, this, &DreamBoardPanel::dropRows);
}

// Defined here and not in the header because QTemporaryDir is only forward-declared there, and
// unique_ptr needs the full type to delete it.
DreamBoardPanel::~DreamBoardPanel() = default;

void DreamBoardPanel::buildPictureSection()
{
    pictureSection_ = new QWidget(this);
    pictureSection_->setObjectName(QStringLiteral("dreamPictureSection"));
    auto* v = new QVBoxLayout(pictureSection_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* bar = new QWidget(pictureSection_);
    bar->setObjectName(QStringLiteral("dreamCaptionBar"));
    bar->setFixedHeight(kDreamCaptionHeight);
    bar->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the colour to the bar itself, so the label and buttons inside it do
    // not inherit it.
    bar->setStyleSheet(QStringLiteral("#dreamCaptionBar{background:#dfe8f2;}"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(2, 0, 2, 0);
    h->setSpacing(2);
    title_ = new QLabel(QStringLiteral("梦 想 板"), bar);
    title_->setObjectName(QStringLiteral("dreamTitle"));
    title_->setStyleSheet(QLatin1String(kDreamCaptionStyle));
    h->addWidget(title_, 1);
    auto arrowButton = [bar, h](const char* name, const QString& hint, bool left) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        b->setIcon(dreamArrowIcon(left));
        b->setAutoRaise(true);
        b->setFixedSize(20, 20);
        h->addWidget(b);
        return b;
    };
    previousButton_ = arrowButton("dreamPrevious", QStringLiteral("上张图"), true);
    nextButton_ = arrowButton("dreamNext", QStringLiteral("下张图"), false);
    connect(previousButton_, &QToolButton::clicked, this, &DreamBoardPanel::showPreviousGoal);
    connect(nextButton_, &QToolButton::clicked, this, &DreamBoardPanel::showNextGoal);
    v->addWidget(bar);

    pictureBox_ = new QLabel(pictureSection_);
    pictureBox_->setObjectName(QStringLiteral("dreamPicture"));
    pictureBox_->setAlignment(Qt::AlignCenter);
    // A QLabel asks for the size of its pixmap. With that ignored and a minimum of 1 by 1, the
    // drawn picture cannot hold the box at its old size when the panel shrinks.
    pictureBox_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    pictureBox_->setMinimumSize(1, 1);
    pictureBox_->setContextMenuPolicy(Qt::DefaultContextMenu);
    pictureBox_->installEventFilter(this);
    v->addWidget(pictureBox_, 1);

    nameLine_ = new QLabel(pictureSection_);
    nameLine_->setObjectName(QStringLiteral("dreamName"));
    nameLine_->setAlignment(Qt::AlignCenter);
    nameLine_->setFixedHeight(kDreamNameHeight);
    QFont f = nameLine_->font();
    f.setBold(true);
    nameLine_->setFont(f);
    v->addWidget(nameLine_);

    // The panel has no final width yet, so this is a starting height that resizeEvent replaces.
    pictureSection_->setFixedHeight(DreamBoard::pictureSectionHeight(width()));
}

void DreamBoardPanel::buildPictureMenu()
{
    pictureMenu_ = new QMenu(this);
    pictureMenu_->setObjectName(QStringLiteral("dreamPictureMenu"));
    saveAsAction_ = pictureMenu_->addAction(QStringLiteral("另存为..."), this, &DreamBoardPanel::savePictureAs);
    // 帮助: the page's web address when one is set, else our own page.
    helpAction_ = pictureMenu_->addAction(QStringLiteral("帮助"), this, [this] {
        Help::ShowAddressOrTopic(WebAddresses::todayHelp(), QStringLiteral("墨舟今日使用帮助"), this);
    });
    // 另存为... is offered with a goal chosen.
    connect(pictureMenu_, &QMenu::aboutToShow, this, [this] { saveAsAction_->setEnabled(currentGoal() != nullptr); });
}

void DreamBoardPanel::setRandomPick(RandomPick pick) { dreamRandomPick() = std::move(pick); }

QAbstractItemView* DreamBoardPanel::goalList() const { return list_; }

// Gives -1 with nothing selected. The list allows one selected row, so taking the smallest only
// makes the result independent of the order Qt returns.
int DreamBoardPanel::selectedRow() const
{
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return -1;
    int first = rows.first().row();
    for (const QModelIndex& i : rows) first = std::min(first, i.row());
    return first;
}

// A selectedRow() of -1 becomes nullptr in rowAt. The pointer leads into the model's own rows, so
// it must not be kept across setRows.
const TodayRow* DreamBoardPanel::currentGoal() const { return model_->rowAt(selectedRow()); }

// A row outside the list changes nothing. Otherwise the selection signal runs showGoal before this
// returns, except when the row was already selected, as Qt then raises no change.
void DreamBoardPanel::selectRow(int row)
{
    const QModelIndex i = model_->index(row, 0);
    if (!i.isValid()) return;
    list_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list_->scrollTo(i);
}

void DreamBoardPanel::loadDreamBoard()
{
    // A reload still queued would only repeat this work, and might land on another goal; with the
    // flag cleared it returns at once.
    reloadPending_ = false;
    QVector<TodayRow> rows;
    if (Db().isOpen()) rows = DreamBoard(Db()).loadGoals();
    model_->setRows(rows);
    clearShown();
    if (rows.isEmpty()) return;
    int row = 0;
    if (rows.size() > 1) {
        const RandomPick& pick = dreamRandomPick();
        row = pick ? pick(int(rows.size())) : int(QRandomGenerator::global()->bounded(int(rows.size())));
        // A pick function may return any number, so it is forced into the list: with 3 goals, 7
        // becomes row 2 and -1 becomes row 0. A single goal is shown without asking for a pick.
        row = std::clamp(row, 0, int(rows.size()) - 1);
    }
    selectRow(row);
}

void DreamBoardPanel::reloadKeepingGoal()
{
    if (!reloadPending_) return;
    reloadPending_ = false;
    const TodayRow* shown = currentGoal();
    if (!shown) {
        loadDreamBoard();
        return;
    }
    // The id is copied first, because setRows replaces the rows that shown points into.
    const qint64 id = shown->id;
    QVector<TodayRow> rows;
    if (Db().isOpen()) rows = DreamBoard(Db()).loadGoals();
    model_->setRows(rows);
    clearShown();
    const int row = model_->rowOf(id);
    // When the goal has left the board, loadDreamBoard starts afresh on a random one. With no
    // goals left the panel stays cleared.
    if (row >= 0) selectRow(row);
    else if (!rows.isEmpty()) loadDreamBoard();
}

void DreamBoardPanel::dropRows()
{
    // A reload already queued must not fill the list again while the account is closing.
    reloadPending_ = false;
    model_->setRows({});
    clearShown();
}

void DreamBoardPanel::showPreviousGoal()
{
    const int n = model_->rowCount();
    if (n == 0) return;
    const int row = selectedRow();
    // Row 0 and no selection (-1) both lead to the last row: with 4 goals they give 3, while row 3
    // gives 2.
    selectRow(row <= 0 ? n - 1 : row - 1);
}

void DreamBoardPanel::showNextGoal()
{
    const int n = model_->rowCount();
    if (n == 0) return;
    const int row = selectedRow();
    // The last row and no selection both lead to row 0: with 4 goals, 3 and -1 give 0, while 1
    // gives 2.
    selectRow(row < 0 || row >= n - 1 ? 0 : row + 1);
}

void DreamBoardPanel::clearShown()
{
    picture_ = QImage();
    picturePath_.clear();
    pictureRect_ = QRect();
    pictureBox_->clear();
    pictureBox_->setToolTip(QString());
    nameLine_->clear();
    countdownLine_->clear();
}

// The folder is made when first needed and tried again if that failed earlier. The result ends in
// a slash, or is empty when no folder could be made. QTemporaryDir deletes the folder with its
// files when the panel goes.
QString DreamBoardPanel::pictureFolder()
{
    if (!pictureDir_ || !pictureDir_->isValid())
        pictureDir_ = std::make_unique<QTemporaryDir>(TempDir() + QStringLiteral("dreamboard-XXXXXX"));
    if (!pictureDir_->isValid()) return QString();
    return pictureDir_->path() + QLatin1Char('/');
}

void DreamBoardPanel::showGoal(int row)
{
    const TodayRow* r = model_->rowAt(row);
    if (!r || !Db().isOpen()) return;
    // The goal is read before anything is cleared, so one that can no longer be read leaves the
    // display as it was.
    const std::optional<DreamGoal> goal = DreamBoard(Db()).loadGoal(r->id);
    if (!goal) return;

    // The picture goes to a file of this board's own folder, named after
    // the goal; a stored type that is no plain extension is left out of
    // the name.
    clearShown();
    const QString folder = pictureFolder();
    if (!folder.isEmpty()) {
        QString path = folder + QStringLiteral("goal") + QString::number(goal->id);
        if (DreamBoard::isPlainExtension(goal->imgtype)) path += QLatin1Char('.') + goal->imgtype.toLower();
        QFile file(path);
        // The path is kept only if the write took all bytes. A goal without a picture passes too
        // (0 bytes of 0), so a set picturePath_ does not prove there is a picture; the double
        // click checks picture_ as well.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(goal->tagimg) == goal->tagimg.size()) {
            picturePath_ = path;
            pictureBox_->setToolTip(path);
        }
    }
    if (!goal->tagimg.isEmpty()) {
        // The stored type is tried first as the format hint. If that fails, the second attempt
        // lets Qt detect the format from the data, so a picture stored under a wrong type can
        // still be shown.
        const QByteArray format = DreamBoard::isPlainExtension(goal->imgtype) ? goal->imgtype.toLatin1() : QByteArray();
        picture_ = QImage::fromData(goal->tagimg, format.isEmpty() ? nullptr : format.constData());
        if (picture_.isNull()) picture_ = QImage::fromData(goal->tagimg);
    }
    showGoalPicture();
    nameLine_->setText(goal->tagname);
    countdownLine_->setText(DreamBoard::countdownText(goal->enddate, Clock::today()));
}

// Redraws from the full-size picture_ each time, so repeated resizing costs no sharpness. The
// white canvas fills the whole box, which gives the margins around the fitted picture.
void DreamBoardPanel::showGoalPicture()
{
    const QSize box = pictureBox_->size();
    if (picture_.isNull() || box.isEmpty()) {
        pictureRect_ = QRect();
        pictureBox_->clear();
        return;
    }
    pictureRect_ = DreamBoard::fitRect(picture_.size(), box);
    QPixmap canvas(box);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(pictureRect_, picture_);
    p.end();
    pictureBox_->setPixmap(canvas);
}

void DreamBoardPanel::openCurrentGoal()
{
    if (const TodayRow* r = currentGoal()) Gtd::OpenGoalEditor(r->id);
}

bool DreamBoardPanel::setCurrentGoalDone(bool done)
{
    const int row = selectedRow();
    const TodayRow* r = model_->rowAt(row);
    if (!r || !Db().isOpen()) return true;
    if (done ? r->progress >= 100 : r->progress != 100) return true;
    if (!DreamBoard(Db()).setDone(r->id, done)) return false;
    // The row follows only after the database call succeeded. currentGoal() then tells the new
    // state without a reload: a second 未完成 meets 50, not 100, and does nothing.
    model_->setProgress(row, done ? 100 : 50);
    return true;
}

void DreamBoardPanel::copyCurrentGoalLink()
{
    const TodayRow* r = currentGoal();
    if (!r) return;
    QApplication::clipboard()->setText(QStringLiteral(" {目标}") + r->title + QLatin1Char(' ') +
                                       InternalLink::token(QStringLiteral("Goal"), r->id) + QLatin1Char(' '));
}

void DreamBoardPanel::savePictureAs()
{
    const TodayRow* r = currentGoal();
    if (!r || !Db().isOpen()) return;
    // The dialog runs its own event loop, in which a reload can replace the row r points to, so
    // only the id is carried across it.
    const qint64 id = r->id;
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    QString name = dialog.selectedFiles().first();
    if (name.isEmpty()) return;
    const std::optional<DreamGoal> goal = DreamBoard(Db()).loadGoal(id);
    if (!goal) return;
    // The stored type is added when the chosen name has another extension.
    if (DreamBoard::isPlainExtension(goal->imgtype) &&
        QFileInfo(name).suffix().toLower() != goal->imgtype.toLower())
        name += QLatin1Char('.') + goal->imgtype;
    // A failed write is not reported.
    QFile file(name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(goal->tagimg);
}

void DreamBoardPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The section's height depends on the panel's width. The picture box is resized in turn, and
    // eventFilter then redraws the picture.
    pictureSection_->setFixedHeight(DreamBoard::pictureSectionHeight(width()));
}

bool DreamBoardPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pictureBox_) {
        switch (event->type()) {
        case QEvent::Resize:
            showGoalPicture();
            break;
        case QEvent::MouseButtonDblClick:
            // The event ends here even when there is no picture to open.
            if (!picturePath_.isEmpty() && !picture_.isNull()) ShellOpen(picturePath_);
            return true;
        case QEvent::ContextMenu:
            pictureMenu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
