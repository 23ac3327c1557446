/*
 * Shows the goal tree with its toolbar and menu, and beside it the picture, texts and related
 * items of one goal. The tree is filled at once by loadGoals() or over turns by
 * readGoalsInTurns(), and both end in showGoalsPut(). A change of the current row runs
 * showSidePanels(), which saves edited texts under currentGoalId before it loads the focused goal;
 * the two differ while a save fails. Change notices update single rows, and those that arrive
 * during a read wait for its end. Moves write rows back as stored positions, so they need the
 * manual order, where sortColumn_ is -1.
 */
#include "gtd/GoalsPage.h"

#include "contacts/Contacts.h"
#include "core/SelectionWork.h"
#include "core/CellTextDelegate.h"
#include "core/ChangeNotices.h"
#include "core/ReadInTurns.h"
#include "gtd/GoalLinkRead.h"
#include "core/InternalLink.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "core/TextRoutines.h"
#include "gtd/GoalPrint.h"
#include "gtd/GoalScaledPicture.h"
#include "gtd/GoalStore.h"
#include "gtd/GoalTreeModel.h"
#include "gtd/Gtd.h"
#include "gtd/GtdGlyphIcon.h"
#include "platform/MsgBox.h"
#include "schedule/Schedule.h"
#include "core/ProgramSettings.h"
#include "core/MainWindowCommands.h"
#include "core/SaveFailureCause.h"
#include "platform/StatementWatch.h"
#include "tasks/Tasks.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <utility>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// How much of a goal's 量化分析 and 总结 the page lays out.
constexpr qsizetype kGoalPanelChars = 20000;

// The QPointer turns null when its page is destroyed, so instance() gives null then instead of a
// dangling pointer.
QPointer<GoalsPage>& goalPageRef()
{
    static QPointer<GoalsPage> p;
    return p;
}

// The page's tool icons: a glyph on a rounded tile, drawn here.
QIcon goalGlyphIcon(const QString& glyph, const QColor& tile) { return GtdGlyphIcon(glyph, tile, 20); }

// The picture shown while a goal has none: a target drawn here.
QPixmap goalDefaultPicture(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(QColor(0xF4, 0xF7, 0xFB));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    const double r = std::min(size.width(), size.height()) * 0.38;
    const QColor ring[] = {QColor(0xD9, 0x4F, 0x4F), QColor(0xFF, 0xFF, 0xFF), QColor(0xD9, 0x4F, 0x4F), QColor(0xFF, 0xFF, 0xFF)};
    // Drawn from the largest ring inwards, each covering the middle of the one before, with radii
    // of r, 3/4, 1/2 and 1/4 of r. In the 255 by 210 label r is 210 * 0.38 = 79.8.
    for (int i = 0; i < 4; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(ring[i]);
        p.drawEllipse(c, r * (4 - i) / 4, r * (4 - i) / 4);
    }
    p.setPen(QPen(QColor(0x3C, 0x6E, 0x9E), 3));
    p.drawLine(c + QPointF(r, -r), c);
    p.end();
    return pm;
}

// The related items' kind icons: 0 任务, 1 日程, 2 资料, 3 日记, 4 备忘录, 5 关联人.
QIcon goalRelatedIcon(const QString& kind)
{
    static const QStringList kinds{QStringLiteral("任务"), QStringLiteral("日程"), QStringLiteral("资料"), QStringLiteral("日记"),
                                   QStringLiteral("备忘录"), QStringLiteral("关联人")};
    static const QStringList glyphs{QStringLiteral("任"), QStringLiteral("日"), QStringLiteral("资"), QStringLiteral("记"),
                                    QStringLiteral("备"), QStringLiteral("人")};
    // Drawn once per kind, however many rows show it.
    static QIcon made[6];
    // A kind not in the list gives -1, which is raised to 0 and so gets the 任务 icon instead of
    // reading before the array.
    const int i = std::max(0, int(kinds.indexOf(kind)));
    if (made[i].isNull()) made[i] = goalGlyphIcon(glyphs[i], QColor(0x4A, 0x7A, 0xB0));
    return made[i];
}

} // namespace

GoalsPage::GoalsPage(QWidget* parent) : ModuleView(parent)
{
    setObjectName(QStringLiteral("frmtagmain"));
    setWindowTitle(QStringLiteral("目标"));
    goalPageRef() = this;
    model = new GoalTreeModel(this);
    model->setDoneColor(Settings().doneFontColor);
    connect(model, &GoalTreeModel::checkRequested, this, &GoalsPage::onCheckRequested);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolbar();
    layout->addWidget(toolbar);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    // buildSidePanel() finds the splitter by this name, so the name has to be set before that
    // call.
    splitter->setObjectName(QStringLiteral("splitter"));
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    // The strip above the tree.
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(4, 2, 4, 2);
    showCompleted = new QCheckBox(QStringLiteral("显示已完成的目标"), left);
    showCompleted->setObjectName(QStringLiteral("showCompleted"));
    // Ticked before the signal is connected, so that no filter runs while the tree does not exist
    // yet.
    showCompleted->setChecked(true);
    connect(showCompleted, &QCheckBox::toggled, this, &GoalsPage::setShowCompleted);
    manualSortButton = new QPushButton(QStringLiteral("手动排序"), left);
    manualSortButton->setObjectName(QStringLiteral("manualSort"));
    connect(manualSortButton, &QPushButton::clicked, this, &GoalsPage::manualSort);
    strip->addWidget(showCompleted);
    strip->addWidget(manualSortButton);
    auto moveButton = [left, strip](const char* name, const QString& hint, const QString& glyph) {
        auto* b = new QToolButton(left);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setText(hint);
        b->setIcon(goalGlyphIcon(glyph, QColor(0x5A, 0x8A, 0x5A)));
        b->setAutoRaise(true);
        strip->addWidget(b);
        return b;
    };
    moveOutButton = moveButton("moveOut", QStringLiteral("移出"), QStringLiteral("←"));
    moveInButton = moveButton("moveIn", QStringLiteral("移入"), QStringLiteral("→"));
    moveUpButton = moveButton("moveUp", QStringLiteral("上移"), QStringLiteral("↑"));
    moveDownButton = moveButton("moveDown", QStringLiteral("下移"), QStringLiteral("↓"));
    connect(moveOutButton, &QToolButton::clicked, this, &GoalsPage::moveOut);
    connect(moveInButton, &QToolButton::clicked, this, &GoalsPage::moveIn);
    connect(moveUpButton, &QToolButton::clicked, this, &GoalsPage::moveUp);
    connect(moveDownButton, &QToolButton::clicked, this, &GoalsPage::moveDown);
    strip->addStretch(1);
    leftLayout->addLayout(strip);
    buildTree();
    leftLayout->addWidget(tree, 1);
    goalRead_ = new ReadInTurns(this);
    goalRead_->signOver(tree, QStringLiteral("正在读取目标..."));
    splitter->addWidget(left);
    buildSidePanel();
    // Item 0 is the tree side and item 1 the panel that buildSidePanel() has just added, so this
    // has to follow that call. Extra width goes to the tree.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    layout->addWidget(splitter, 1);
    buildPopup();

    connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, this,
            [this](RecordKind kind, qint64 id, ChangeKind change) { onRecordChanged(int(kind), id, int(change)); });
    // The rows of a batch (an import, a sync pass, a delete of many) are put
    // in place together at its end.
    connect(ChangeNotices::instance(), &ChangeNotices::batchEnded, this, [this] {
        // While the list is still being read, the end of that read applies the waiting notices
        // instead.
        if (!relatedRead_->running()) applyRelatedNotices();
    });
}

GoalsPage::~GoalsPage()
{
    // A page made later may have registered itself in the meantime; its entry must stay.
    if (goalPageRef() == this) goalPageRef() = nullptr;
}

GoalsPage* GoalsPage::instance() { return goalPageRef(); }

void GoalsPage::buildToolbar()
{
    toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setIconSize(QSize(20, 20));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const QColor blue(0x3C, 0x6E, 0x9E), red(0xB8, 0x48, 0x3C), grey(0x6A, 0x6A, 0x6A);
    auto add = [this](const char* name, const QString& text, const QString& hint, const QIcon& icon) {
        QAction* a = toolbar->addAction(icon, text);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        return a;
    };
    connect(add("newGoal", QStringLiteral("新目标"), QStringLiteral("新任务"), goalGlyphIcon(QStringLiteral("新"), blue)),
            &QAction::triggered, this, &GoalsPage::newGoal);
    connect(add("newSubGoal", QStringLiteral("子目标"), QStringLiteral("新子任务"), goalGlyphIcon(QStringLiteral("子"), blue)),
            &QAction::triggered, this, &GoalsPage::newSubGoal);
    connect(add("deleteGoal", QStringLiteral("删除"), QStringLiteral("删除"), goalGlyphIcon(QStringLiteral("删"), red)),
            &QAction::triggered, this, &GoalsPage::deleteSelected);
    QAction* print = add("printGoals", QString(), QStringLiteral("打印预览"), goalGlyphIcon(QStringLiteral("印"), grey));
    print->setText(QStringLiteral("打印预览"));
    connect(print, &QAction::triggered, this, [this] { printPreview(); });
    connect(add("superSearch", QStringLiteral("超级搜索"), QStringLiteral("超级搜索"), goalGlyphIcon(QStringLiteral("搜"), grey)),
            &QAction::triggered, this, [] { MainWindowCommands::showSearchWindow(); });
}

void GoalsPage::buildTree()
{
    tree = new QTreeView(this);
    tree->setObjectName(QStringLiteral("goalTree"));
    tree->setModel(model);
    // Dates, states and levels repeat down the tree: their laid-out lines
    // are kept rather than shaped anew on every paint.
    tree->setItemDelegate(new CellTextDelegate(tree));
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setRootIsDecorated(true);
    tree->setAlternatingRowColors(true);
    QPalette pal = tree->palette();
    pal.setColor(QPalette::AlternateBase, Settings().listBgColor);
    tree->setPalette(pal);
    // Cells are not edited in place; a double click opens the goal editor instead.
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row is one line of the same font.
    tree->setUniformRowHeights(true);
    tree->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Has to come after setModel(), since the header has no columns before it.
    tree->setColumnHidden(GoalTreeModel::ColPosition, true);
    QHeaderView* h = tree->header();
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(false);
    h->setStretchLastSection(false);
    // 主题 takes the width the other columns leave, never less than 150
    // pixels: a narrower tree scrolls instead.
    h->setSectionResizeMode(GoalTreeModel::ColSubject, QHeaderView::Interactive);
    h->resizeSection(GoalTreeModel::ColSubject, kSubjectMinimum);
    h->resizeSection(GoalTreeModel::ColStart, 100);
    h->resizeSection(GoalTreeModel::ColDue, 100);
    h->resizeSection(GoalTreeModel::ColKind, 80);
    h->setMinimumSectionSize(40);
    connect(h, &QHeaderView::sectionClicked, this, &GoalsPage::sortByColumn);
    // fitSubjectColumn() resizes the subject column and so raises this signal itself; leaving that
    // column out keeps it from calling itself again.
    connect(h, &QHeaderView::sectionResized, this, [this](int column) {
        if (column != GoalTreeModel::ColSubject) fitSubjectColumn();
    });
    connect(tree, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) Gtd::OpenGoalEditor(model->idOf(i));
    });
    connect(tree->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // During a load the current row changes without the user, and showGoalsPut() fills the
        // panels once at the end.
        if (!loading_) showSidePanels();
    });
    // Drag and drop moves the focused goal (the drop itself is ours: the
    // model's own move would make new rows).
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->setDropIndicatorShown(true);
    tree->setDragDropMode(QAbstractItemView::DragDrop);
    tree->setDefaultDropAction(Qt::MoveAction);
    // Both are watched because key presses reach the tree itself, while resizes, drops and context
    // menus reach its viewport.
    tree->installEventFilter(this);
    tree->viewport()->installEventFilter(this);
}

void GoalsPage::buildSidePanel()
{
    auto* side = new QWidget(this);
    side->setObjectName(QStringLiteral("sidePanel"));
    // The picture is 255 wide and the margins take 2 on either side, 259 together, so this minimum
    // keeps it uncut.
    side->setMinimumWidth(264);
    side->setMaximumWidth(420);
    auto* v = new QVBoxLayout(side);
    v->setContentsMargins(2, 0, 2, 2);
    v->setSpacing(2);
    auto caption = [side, v](const QString& text) {
        auto* l = new QLabel(text, side);
        l->setStyleSheet(QStringLiteral("background:#dfe8f2; color:#1f3a87; font-weight:bold; padding:3px;"));
        v->addWidget(l);
    };
    caption(QStringLiteral("梦想板图片"));
    picture = new QLabel(side);
    picture->setObjectName(QStringLiteral("picture"));
    // The fixed size is also the size that stored pictures are scaled to.
    picture->setFixedSize(255, 210);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(goalDefaultPicture(picture->size()));
    v->addWidget(picture, 0, Qt::AlignHCenter);
    caption(QStringLiteral("量化分析"));
    analysis = new LinkTextEdit(side);
    analysis->setObjectName(QStringLiteral("analysis"));
    analysis->setURLDetect(true);
    analysis->onUrlClick = [](const QString& url) {
        if (SharedServices* f = SharedServices::instance()) f->openInternalLink(url);
    };
    analysis->installEventFilter(this);
    // Marks an edit by the user. Code that fills the boxes blocks their signals, so a load does
    // not count as one. A new edit also lets a failing save be reported again.
    connect(analysis, &QTextEdit::textChanged, this, [this] {
        sideChanged_ = true;
        sideFailureSaid_ = false;
    });
    v->addWidget(analysis, 1);
    caption(QStringLiteral("关联项"));
    relatedModel = new QStandardItemModel(0, 2, this);
    related = new QTreeView(side);
    related->setObjectName(QStringLiteral("related"));
    related->setModel(relatedModel);
    related->setHeaderHidden(true);
    related->setRootIsDecorated(false);
    related->setEditTriggers(QAbstractItemView::NoEditTriggers);
    related->setColumnWidth(0, 26);
    connect(related, &QTreeView::doubleClicked, this, &GoalsPage::openRelated);
    relatedRead_ = new ReadInTurns(this);
    relatedRead_->signOver(related, QStringLiteral("正在读取关联项..."));
    v->addWidget(related, 1);
    caption(QStringLiteral("总结"));
    summary = new LinkTextEdit(side);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setURLDetect(true);
    summary->onUrlClick = analysis->onUrlClick;
    summary->installEventFilter(this);
    connect(summary, &QTextEdit::textChanged, this, [this] {
        sideChanged_ = true;
        sideFailureSaid_ = false;
    });
    v->addWidget(summary, 1);
    // Makes the panel the splitter's second item, which the constructor's stretch factors rely on.
    if (auto* splitter = findChild<QSplitter*>(QStringLiteral("splitter"))) splitter->addWidget(side);
}

void GoalsPage::buildPopup()
{
    popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("goalPopup"));
    auto expandFocused = [this](bool expand) {
        const QModelIndex i = tree->currentIndex().siblingAtColumn(0);
        if (!i.isValid() || !model->hasChildren(i)) return;
        if (expand) tree->expandRecursively(i);
        else {
            // Closes the levels below as well. Collapsing the goal alone would leave its sub-goals
            // noted as open, and they would show open again the next time.
            QVector<QModelIndex> stack{i};
            while (!stack.isEmpty()) {
                const QModelIndex x = stack.takeLast();
                tree->collapse(x);
                for (int r = 0; r < model->rowCount(x); ++r) stack.append(model->index(r, 0, x));
            }
        }
    };
    popup->addAction(QStringLiteral("展开子目标"), this, [expandFocused] { expandFocused(true); });
    popup->addAction(QStringLiteral("隐藏子目标"), this, [expandFocused] { expandFocused(false); });
    popup->addAction(QStringLiteral("展开全部子目标"), this, [this] { tree->expandAll(); });
    popup->addAction(QStringLiteral("隐藏全部子目标"), this, [this] { tree->collapseAll(); });
    popup->addSeparator();
    popup->addAction(QStringLiteral("编辑"), this, &GoalsPage::editFocused);
    popup->addAction(QStringLiteral("新目标"), this, &GoalsPage::newGoal);
    popup->addAction(QStringLiteral("新子目标"), this, &GoalsPage::newSubGoal);
    popup->addAction(QStringLiteral("删除"), this, &GoalsPage::deleteSelected);
    popup->addSeparator();
    popup->addAction(QStringLiteral("已完成"), this, &GoalsPage::completeFocused);
    popup->addAction(QStringLiteral("复制内部链接地址"), this, &GoalsPage::copyLinks);
    popup->addSeparator();
    popup->addAction(QStringLiteral("移入   Ctrl+Alt+→"), this, &GoalsPage::moveIn);
    popup->addAction(QStringLiteral("移出   Ctrl+Alt+←"), this, &GoalsPage::moveOut);
    popup->addAction(QStringLiteral("上移   Ctrl+Alt+↑"), this, &GoalsPage::moveUp);
    popup->addAction(QStringLiteral("下移   Ctrl+Alt+↓"), this, &GoalsPage::moveDown);
}

// ---------------------------------------------------------------- view

void GoalsPage::firstLoad()
{
    // A large goal tree is read over turns of the event loop, the page
    // shown meanwhile.
    const qint64 goals = Db().isOpen() ? GoalStore::TreeRead::count(Db()) : 0;
    if (ReadInTurns::takesTurns(goals)) {
        readGoalsInTurns(goals);
    } else {
        const ReadBound bound(ReadInTurns::kCountedFirst);
        loadGoals();
    }
}

bool GoalsPage::loading() const { return goalRead_->running(); }

void GoalsPage::readGoalsInTurns(qint64 count)
{
    // The goals read, each made into its node of a tree apart from the one
    // shown as it is read; the shown tree takes it in one reset.
    struct Read {
        explicit Read(Database& db) : goals(db) {}
        GoalStore::TreeRead goals;
        bool goalsRead = false;
        GoalTreeModel tree;
    };
    // Shared because the step and the end handler both need it, and it has to outlive this call
    // while the turns go on.
    auto read = std::make_shared<Read>(Db());
    read->goals.reserve(count);
    read->tree.startFill(count);
    goalRead_->start(
        [read](int rows) {
            GoalTreeModel& tree = read->tree;
            // The first stage turns rows into nodes, and it returns false even after the last of
            // them. Placing the nodes then starts with the next call, so that one turn does not do
            // both.
            if (!read->goalsRead) {
                read->goalsRead = read->goals.step(rows, [&tree](GoalNode&& t) { tree.keepGoal(std::move(t)); });
                return false;
            }
            if (!read->goals.finishStep([&tree](GoalNode&& t) { tree.keepGoal(std::move(t)); },
                                        [&tree](qsizetype number) { tree.placeGoal(number); }, rows))
                return false;
            tree.endFill();
            return true;
        },
        [this, read] {
            // Stays set until showGoalsPut() clears it, so that row changes caused by the reset do
            // not fill the side panels.
            loading_ = true;
            model->takeTree(read->tree);
            showGoalsPut();
            // Goals saved meanwhile: the tree is read again.
            if (goalRead_->changedMeanwhile()) readGoalsInTurns(GoalStore::TreeRead::count(Db()));
        });
}

void GoalsPage::closeView()
{
    // An exception from the save ends here, so that closing the view goes on.
    try {
        saveSidePanels();
    } catch (...) {
    }
}

// Lists the commands that runCommand() carries out; a command added to one has to be added to the
// other.
bool GoalsPage::supports(ViewCommand command) const
{
    switch (command) {
    case ViewCommand::NewItem:
    case ViewCommand::Delete:
    case ViewCommand::SelectAll:
    case ViewCommand::MoveIn:
    case ViewCommand::MoveOut:
    case ViewCommand::MoveUp:
    case ViewCommand::MoveDown:
    case ViewCommand::PrintPreview: return true;
    default: return false;
    }
}

void GoalsPage::runCommand(ViewCommand command)
{
    switch (command) {
    case ViewCommand::NewItem: newGoal(); break;
    case ViewCommand::Delete: deleteSelected(); break;
    case ViewCommand::SelectAll: selectAllVisible(); break;
    case ViewCommand::MoveIn: moveIn(); break;
    case ViewCommand::MoveOut: moveOut(); break;
    case ViewCommand::MoveUp: moveUp(); break;
    case ViewCommand::MoveDown: moveDown(); break;
    case ViewCommand::PrintPreview: printPreview(); break;
    default: break;
    }
}

void GoalsPage::fitSubjectColumn()
{
    QHeaderView* h = tree->header();
    // With a viewport of 900 and other columns of 560 together, the subject gets 340. With a
    // viewport of 600 it would get 40, so the minimum is taken and the tree scrolls.
    int others = 0;
    for (int c = 0; c < h->count(); ++c)
        if (c != GoalTreeModel::ColSubject && !h->isSectionHidden(c)) others += h->sectionSize(c);
    const int width = std::max(kSubjectMinimum, tree->viewport()->width() - others);
    // Resizing when the width is already right would send header signals for nothing.
    if (h->sectionSize(GoalTreeModel::ColSubject) != width) h->resizeSection(GoalTreeModel::ColSubject, width);
}

bool GoalsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tree->viewport() && event->type() == QEvent::Resize) fitSubjectColumn();
    // Leaving a box saves both texts. The event itself goes on, and after a failed save the texts
    // stay marked as changed.
    if ((watched == analysis || watched == summary) && event->type() == QEvent::FocusOut) saveSidePanels();
    if (watched == tree && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Seen when the tree has the key press, so the same key in the text boxes still deletes
        // characters there.
        if (k->key() == Qt::Key_Delete && k->modifiers() == Qt::NoModifier) {
            deleteSelected();
            return true;
        }
    }
    if (watched == tree->viewport() && event->type() == QEvent::Drop) {
        auto* d = static_cast<QDropEvent*>(event);
        // A drag that does not carry the model's own row format is not handled here and goes on to
        // the view.
        if (!d->mimeData() || !d->mimeData()->hasFormat(model->mimeTypes().value(0))) return false;
        const QPoint pos = d->position().toPoint();
        // Copy, so the dragging view removes nothing; the move is done here.
        d->setDropAction(Qt::CopyAction);
        d->accept();
        const QModelIndex target = tree->indexAt(pos).siblingAtColumn(0);
        const QRect r = tree->visualRect(target);
        // The outer quarters of a row mean above and below, the middle means onto it. For a row 24
        // high from 100 to 123 a quarter is 6: up to 105 is above, from 118 on is below, 106 to
        // 117 is on. Empty space has no valid target and means the end.
        const int quarter = std::max(1, r.height() / 4);
        const DropPlace place = !target.isValid() ? DropPlace::End
                                : pos.y() < r.top() + quarter ? DropPlace::Above
                                : pos.y() > r.bottom() - quarter ? DropPlace::Below
                                                                 : DropPlace::On;
        const qint64 targetId = model->idOf(target);
        // Put off until the drag is over. The target travels as an id because an index could be
        // out of date by then.
        QTimer::singleShot(0, this, [this, targetId, place] { dropFocusedOn(targetId, place); });
        return true;
    }
    if (watched == tree->viewport() && event->type() == QEvent::ContextMenu) {
        auto* c = static_cast<QContextMenuEvent*>(event);
        popup->popup(c->globalPos());
        return true;
    }
    return ModuleView::eventFilter(watched, event);
}

// ---------------------------------------------------------------- loading

void GoalsPage::loadGoals()
{
    putGoals([](const GoalTreeModel::GoalKeep& keep, const GoalTreeModel::GoalPlace& place) {
        GoalStore(Db()).readTree(keep, place);
    });
}

void GoalsPage::putGoals(
    const std::function<void(const std::function<void(GoalNode&&)>&, const std::function<void(qsizetype)>&)>& read)
{
    // What the tree shows now is what was asked last.
    goalRead_->cancel();
    loading_ = true;
    // read runs to its end inside this call, with loading_ set so that the reset does not touch
    // the side panels.
    model->setGoals(read);
    showGoalsPut();
}

void GoalsPage::showGoalsPut()
{
    // A column sort chosen earlier is applied to the new tree as well; at -1 the goals stay in the
    // order they were placed.
    if (sortColumn_ >= 0) model->sortGoals(sortColumn_, sortOrder_);
    expandEveryParent();
    applyCompletedFilter();
    // The first goal becomes current while loading: the side panels are
    // filled once, below, not a second time by the change of current row.
    if (model->rowCount() > 0 && !tree->currentIndex().isValid())
        tree->selectionModel()->setCurrentIndex(model->index(0, 0), QItemSelectionModel::NoUpdate);
    // From here a change of the current row fills the side panels again.
    loading_ = false;
    showSidePanels();
}

QModelIndex GoalsPage::findGoalNode(qint64 id) const { return model->indexOf(id); }

QString GoalsPage::getGoalName(qint64 id) const
{
    if (id <= 0) return QString();
    const GoalNode* t = model->tagOf(id);
    // A goal not in the tree gives an empty name, as an id of 0 does.
    return t ? t->tagname : QString();
}

int GoalsPage::depthOf(const QModelIndex& index) const
{
    // A top-level goal has depth 0, its sub-goals 1.
    int d = 0;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) ++d;
    return d;
}

void GoalsPage::refreshGoalNode(qint64 id, bool isNew)
{
    // What the store holds now decides, not the notice: a goal that is gone loses its row, a
    // listed one gets its new record, an unlisted one is appended.
    const std::optional<GoalNode> tag = GoalStore(Db()).loadTag(id);
    if (!tag) {
        model->removeGoal(id);
        // The panels still show the removed goal, so they move on to the one focused now.
        if (currentGoalId == id) showSidePanels();
        return;
    }
    const bool listed = model->contains(id);
    if (listed) {
        GoalNode t = *tag;
        // The record is replaced but the row stays where it is, even if the stored parent or
        // position differs.
        model->setTag(t);
        applyCompletedFilter();
        // The chosen goal saved: its texts, picture and contacts again;
        // its linked records come with their own notices.
        if (currentGoalId == id) {
            // When the focus is still on this goal, it is refreshed in place and the related rows
            // stay. Otherwise the focus has moved on, and the panels follow it.
            if (focusedGoalId() == id) refreshCurrentGoal();
            else showSidePanels();
        }
        return;
    } else {
        const QModelIndex i = model->appendGoal(*tag);
        // The new node's place is stored: last of its parent's children.
        const int row = i.row(), depth = depthOf(i);
        // A goal stored with position 0 but appended behind three siblings gets position 3. A new
        // goal is written even when its position fits, because its depth has to be stored too.
        if (tag->nodeindex != row || isNew) {
            GoalStore(Db()).setPlace(id, row, depth);
            GoalNode t = *tag;
            t.nodeindex = row;
            model->setTag(t);
        }
        // The parent is opened so that the added sub-goal can be seen.
        if (i.parent().isValid()) tree->expand(i.parent());
    }
    applyCompletedFilter();
    // A new goal shows beside the tree when it took the focus.
    if (focusedGoalId() != currentGoalId) showSidePanels();
}

void GoalsPage::onRecordChanged(int kind, qint64 id, int change)
{
    // The tree is being read: it is read again once in place.
    if (goalRead_->running()) {
        // Notices of other kinds can be dropped here, because showGoalsPut() loads the related
        // items anew after the read.
        if (RecordKind(kind) == RecordKind::Goal) goalRead_->noteChange();
        return;
    }
    switch (RecordKind(kind)) {
    case RecordKind::Goal:
        if (ChangeKind(change) == ChangeKind::Deleted) {
            model->removeGoal(id);
            if (currentGoalId == id) showSidePanels();
        } else {
            refreshGoalNode(id, ChangeKind(change) == ChangeKind::Inserted);
        }
        break;
    case RecordKind::Task:
    case RecordKind::ScheduleItem:
    case RecordKind::Contact:
    case RecordKind::Memo:
    case RecordKind::Document: onRelatedNotice(RecordKind(kind), id, ChangeKind(change)); break;
    default: break;
    }
}

// ---------------------------------------------------------------- side panels

bool GoalsPage::saveSidePanels()
{
    // True tells the caller that the boxes may be refilled: nothing was edited, no goal belongs to
    // them, the goal is gone, or the save worked. False means they hold texts that would be lost.
    if (!sideChanged_ || currentGoalId <= 0) return true;
    // The warning below opens while the guard is set, and the box that loses the focus to it comes
    // back here. It must not start a second save or a second warning.
    if (savingSide_) return false;
    GoalStore store(Db());
    // Cleared first: the notice of this save shows the goal again.
    sideChanged_ = false;
    // The goal was deleted elsewhere: nothing to write back.
    if (!store.exists(currentGoalId)) return true;
    QScopedValueRollback<bool> guard(savingSide_, true);
    // A cut box holds just the beginning of its text. Passing no value leaves the stored text
    // whole, where writing the box would shorten it to what is shown.
    const std::optional<QString> analysisText =
        analysisCut_ ? std::nullopt : std::optional<QString>(analysis->toPlainText());
    const std::optional<QString> summaryText = summaryCut_ ? std::nullopt : std::optional<QString>(summary->toPlainText());
    if (!store.saveAnalysis(currentGoalId, analysisText, summaryText)) {
        // The texts stay beside the goal until a save succeeds; said once
        // for the same texts, however often the focus or the row moves.
        sideChanged_ = true;
        if (!sideFailureSaid_)
            MsgBox::warn(this, SaveFailedText(SaveSite::GoalReview));
        sideFailureSaid_ = true;
        return false;
    }
    // A save that worked makes a later failure worth reporting again.
    sideFailureSaid_ = false;
    return true;
}

void GoalsPage::showSidePanels()
{
    if (!saveSidePanels()) {
        // The tree goes back to the goal whose texts are unsaved once the
        // click that moved it is done.
        QTimer::singleShot(0, this, [this, id = currentGoalId] {
            // By the time this runs, the panels may belong to another goal or the focus may be
            // back already; then there is nothing to undo.
            if (currentGoalId != id || focusedGoalId() == id) return;
            const QModelIndex i = model->indexOf(id);
            if (!i.isValid()) return;
            // With loading_ set, going back to the row does not call showSidePanels() again.
            QScopedValueRollback<bool> guard(loading_, true);
            tree->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        });
        return;
    }
    // Filling a box sends textChanged, which would mark the texts as edited by the user; the
    // signals stay blocked until the function ends.
    const QSignalBlocker b1(analysis), b2(summary);
    showSideText(analysis, QString(), false, analysisCut_);
    showSideText(summary, QString(), false, summaryCut_);
    clearRelated();
    picture->setPixmap(goalDefaultPicture(picture->size()));
    picture->setToolTip(QString());
    // From here the empty boxes belong to no goal. The early returns below leave it so, and
    // saveSidePanels() then writes nothing.
    currentGoalId = 0;
    sideChanged_ = false;
    const qint64 id = focusedGoalId();
    if (id <= 0) return;
    // The boxes lay out a bounded first part of a text, as the other views
    // do: a long paste in the goal editor never slows the page down.
    const std::optional<GoalStore::SidePanel> r = GoalStore(Db()).sidePanel(id, kGoalPanelChars + 1);
    // The goal can be gone from the store while its row is still in the tree; the panels stay
    // empty then.
    if (!r) return;
    currentGoalId = id;
    showSideText(analysis, r->taglh, r->taglhCut, analysisCut_);
    showSideText(summary, r->tagzj, r->tagzjCut, summaryCut_);
    if (!r->imgtype.isEmpty()) {
        // Data that cannot be read as a picture gives a null image, and the default picture set
        // above stays.
        const QImage img = QImage::fromData(r->tagimg);
        if (!img.isNull()) picture->setPixmap(QPixmap::fromImage(GoalScaledPicture(img, picture->size())));
    }
    loadRelated();
}

void GoalsPage::showSideText(LinkTextEdit* box, const QString& text, bool goesOn, bool& cut)
{
    // Callers ask the store for one character more than the limit, 20001, so a longer text shows
    // by its length alone. One of exactly 20000 characters is shown whole and stays editable.
    cut = goesOn || text.size() > kGoalPanelChars;
    box->setPlainText(cut ? DisplayPrefix(text, DisplayBreaks::Keep, kGoalPanelChars) : text);
    // A partial text must not be edited, since saveSidePanels() would leave the edit out.
    box->setReadOnly(cut);
    box->setToolTip(cut ? QStringLiteral("内容较长，这里只显示开头部分；全文请在目标编辑器中查看和修改。") : QString());
}

void GoalsPage::clearRelated()
{
    // Waiting notices belong to the goal being left. The read is cancelled before its object goes,
    // because its steps use relatedReading_.
    relatedNoticed_.clear();
    relatedRead_->cancel();
    relatedReading_.reset();
    relatedModel->removeRows(0, relatedModel->rowCount());
}

void GoalsPage::loadRelated()
{
    clearRelated();
    if (currentGoalId <= 0) return;
    using Part = GoalLinkRead::Part;
    // The order of the parts has to match the numbers of relatedPartOf(), 0 for tasks up to 4 for
    // memos: relatedPartRows() searches the list by halving and needs them ascending.
    auto read = std::make_unique<GoalLinkRead>(
        Db(), currentGoalId, QVector<Part>{Part::Tasks, Part::Schedules, Part::Contacts, Part::Documents, Part::Memos});
    read->onLink = [this](const GoalLinkRow& r) {
        QString kind;
        switch (r.link.kind) {
        case GoalLinkTask: kind = QStringLiteral("任务"); break;
        case GoalLinkSchedule: kind = QStringLiteral("日程"); break;
        case GoalLinkReference: kind = QStringLiteral("资料"); break;
        case GoalLinkDiary: kind = QStringLiteral("日记"); break;
        default: kind = QStringLiteral("备忘录"); break;
        }
        // Struck out as done applies to tasks and schedule items; the other kinds are shown plain
        // whatever their progress.
        const bool done = r.link.progress == 100 && (r.link.kind == GoalLinkTask || r.link.kind == GoalLinkSchedule);
        appendRelated(r.link.recordId, kind, r.caption, done);
    };
    read->onContact = [this](const GoalLink& c) { appendRelated(c.recordId, QStringLiteral("关联人"), c.text, false); };
    // A short list is there at once; a long one goes on over turns of the
    // event loop, its rows shown as they come.
    if (read->step(ReadInTurns::rowsReadInTurns / 5)) return;
    // Kept in the page, since the steps run after this function has returned and reach the read
    // through the member.
    relatedReading_ = std::move(read);
    relatedRead_->start([this](int rows) { return relatedReading_->step(rows); },
                        [this] {
                            // Let go before the notices are applied, because many notices make
                            // loadRelated() start a new read in this same member, which a later
                            // reset would destroy.
                            relatedReading_.reset();
                            applyRelatedNotices();
                        });
}

void GoalsPage::appendRelated(qint64 id, const QString& kind, const QString& caption, bool done)
{
    relatedModel->appendRow(relatedRow(id, kind, caption, done));
}

namespace {

// The parts of the related list in the order they are read; each part's
// rows by their record's key (the contacts as linked).
int relatedPartOf(const QString& kind)
{
    if (kind == QStringLiteral("任务")) return 0;
    if (kind == QStringLiteral("日程")) return 1;
    if (kind == QStringLiteral("关联人")) return 2;
    // Both kinds come from the documents part, so they stand mixed there, ordered by key.
    if (kind == QStringLiteral("资料") || kind == QStringLiteral("日记")) return 3;
    return 4;
}

// The same numbers as for the kind names above, and in step with linkPartOf(); a mismatch would
// put a record's row into another part.
int relatedPartOf(RecordKind kind)
{
    switch (kind) {
    case RecordKind::Task: return 0;
    case RecordKind::ScheduleItem: return 1;
    case RecordKind::Contact: return 2;
    case RecordKind::Document: return 3;
    default: return 4;
    }
}

GoalLinkRead::Part linkPartOf(RecordKind kind)
{
    switch (kind) {
    case RecordKind::Task: return GoalLinkRead::Part::Tasks;
    case RecordKind::ScheduleItem: return GoalLinkRead::Part::Schedules;
    case RecordKind::Contact: return GoalLinkRead::Part::Contacts;
    case RecordKind::Document: return GoalLinkRead::Part::Documents;
    default: return GoalLinkRead::Part::Memos;
    }
}

// More records noticed together than this read the list anew (over turns
// where it is long) rather than each by its key.
constexpr int kRelatedNoticesEach = 200;

} // namespace

std::pair<int, int> GoalsPage::relatedPartRows(int part) const
{
    // The parts follow each other: the first row of a part and of the next
    // found by halving.
    const auto firstOf = [this](int p) {
        // With rows of parts 0, 0, 2, 3, part 2 gives rows 2 to 3, the end not included. The
        // missing part 1 gives 2 to 2, an empty range that still tells where its first row
        // belongs.
        int lo = 0, hi = relatedModel->rowCount();
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (relatedPartOf(relatedModel->item(mid, 0)->data(Qt::UserRole + 2).toString()) < p) lo = mid + 1;
            else hi = mid;
        }
        return lo;
    };
    return {firstOf(part), firstOf(part + 1)};
}

QList<QStandardItem*> GoalsPage::relatedRow(qint64 id, const QString& kind, const QString& caption, bool done) const
{
    auto* kindItem = new QStandardItem(goalRelatedIcon(kind), QString());
    // The first column carries the record's id and its kind name. The searches in the list and
    // openRelated() read them back from there, so a row without them cannot be found. The items
    // belong to the caller until they are put into the model.
    kindItem->setData(id, Qt::UserRole + 1);
    kindItem->setData(kind, Qt::UserRole + 2);
    kindItem->setToolTip(kind);
    auto* title = new QStandardItem(caption);
    title->setToolTip(caption);
    if (done) {
        static const QFont struck = [] {
            QFont f;
            f.setStrikeOut(true);
            return f;
        }();
        title->setFont(struck);
        title->setForeground(Settings().doneFontColor);
    }
    return {kindItem, title};
}

void GoalsPage::onRelatedNotice(RecordKind kind, qint64 id, ChangeKind change)
{
    if (currentGoalId <= 0) return;
    // A batch is taken at its end; while the list is read over turns, once
    // it is read (the read may have seen the change or not).
    if (ChangeNotices::inBatch() || relatedRead_->running()) {
        relatedNoticed_.append({kind, id, change});
        return;
    }
    putRelatedRecord(kind, id, change);
}

void GoalsPage::applyRelatedNotices()
{
    // The list is emptied before the work starts, so a notice that arrives meanwhile is kept for
    // later and does not change the list being walked.
    const QVector<RelatedNotice> noticed = std::exchange(relatedNoticed_, {});
    if (noticed.isEmpty() || currentGoalId <= 0) return;
    if (noticed.size() > kRelatedNoticesEach) {
        loadRelated();
        return;
    }
    for (const RelatedNotice& n : noticed) {
        // A waiting goal notice comes from refreshCurrentGoal() and stands for the contacts of the
        // goal shown.
        if (n.kind == RecordKind::Goal) relistRelatedContacts();
        else putRelatedRecord(n.kind, n.id, n.change);
    }
}

void GoalsPage::putRelatedRecord(RecordKind kind, qint64 id, ChangeKind change)
{
    const int part = relatedPartOf(kind);
    // An empty range is still of use: first is then the place for a new row of this part.
    const auto [first, end] = relatedPartRows(part);
    // The record's rows now: none when it went or left the goal.
    QVector<QList<QStandardItem*>> rows;
    if (change != ChangeKind::Deleted && Db().isOpen()) {
        // Reads this one record as linked to the current goal. If it no longer belongs to the
        // goal, nothing comes back and its rows are removed below.
        GoalLinkRead read(Db(), currentGoalId, {linkPartOf(kind)}, id);
        read.onLink = [&](const GoalLinkRow& r) {
            const QString text = r.link.kind == GoalLinkTask       ? QStringLiteral("任务")
                                 : r.link.kind == GoalLinkSchedule ? QStringLiteral("日程")
                                 : r.link.kind == GoalLinkReference ? QStringLiteral("资料")
                                 : r.link.kind == GoalLinkDiary     ? QStringLiteral("日记")
                                                                    : QStringLiteral("备忘录");
            const bool done =
                r.link.progress == 100 && (r.link.kind == GoalLinkTask || r.link.kind == GoalLinkSchedule);
            rows.append(relatedRow(r.link.recordId, text, r.caption, done));
        };
        read.onContact = [&](const GoalLink& c) {
            rows.append(relatedRow(c.recordId, QStringLiteral("关联人"), c.text, false));
        };
        read.readAll();
    }
    // The rows of the record shown: by its key within its part (the
    // contacts as linked, few).
    int at = first, count = 0;
    if (part == 2) {
        while (at < end && relatedModel->item(at, 0)->data(Qt::UserRole + 1).toLongLong() != id) ++at;
        while (at + count < end && relatedModel->item(at + count, 0)->data(Qt::UserRole + 1).toLongLong() == id) ++count;
    } else {
        // Gives the first row with this id or, when it is not listed, the place where it belongs.
        // Among the ids 3, 7, 9, looking for 8 ends at the row of 9 with a count of 0, so the new
        // row goes in before 9.
        int lo = first, hi = end;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (relatedModel->item(mid, 0)->data(Qt::UserRole + 1).toLongLong() < id) lo = mid + 1;
            else hi = mid;
        }
        at = lo;
        while (at + count < end && relatedModel->item(at + count, 0)->data(Qt::UserRole + 1).toLongLong() == id) ++count;
    }
    // Rows kept are brought up to date in place; the others come or go.
    int i = 0;
    // Two rows shown and three read: two are replaced and one is inserted behind them. Two shown
    // and none read: both are removed.
    for (; i < count && i < rows.size(); ++i) {
        const QList<QStandardItem*>& fresh = rows[i];
        for (int column = 0; column < fresh.size(); ++column) relatedModel->setItem(at + i, column, fresh[column]);
    }
    if (i < count) relatedModel->removeRows(at + i, count - i);
    for (; i < rows.size(); ++i) relatedModel->insertRow(at + i, rows[i]);
}

void GoalsPage::relistRelatedContacts()
{
    const auto [first, end] = relatedPartRows(2);
    if (end > first) relatedModel->removeRows(first, end - first);
    GoalLinkRead read(Db(), currentGoalId, {GoalLinkRead::Part::Contacts});
    // The old contact rows are gone, so the new ones start at first; counting on keeps them in the
    // order read and inside their part.
    int at = first;
    read.onContact = [&](const GoalLink& c) {
        relatedModel->insertRow(at++, relatedRow(c.recordId, QStringLiteral("关联人"), c.text, false));
    };
    read.readAll();
}

void GoalsPage::refreshCurrentGoal()
{
    // The boxes are about to be overwritten, so unsaved edits are stored first. If that fails, the
    // refresh is given up and the edits stay.
    if (!saveSidePanels()) return;
    const std::optional<GoalStore::SidePanel> r = GoalStore(Db()).sidePanel(currentGoalId, kGoalPanelChars + 1);
    // The goal went away in the meantime; showSidePanels() clears the panels and shows what is
    // focused.
    if (!r) {
        showSidePanels();
        return;
    }
    const QSignalBlocker b1(analysis), b2(summary);
    showSideText(analysis, r->taglh, r->taglhCut, analysisCut_);
    showSideText(summary, r->tagzj, r->tagzjCut, summaryCut_);
    sideChanged_ = false;
    // Starts from the default, so that a picture removed from the goal also disappears here.
    QPixmap shown = goalDefaultPicture(picture->size());
    if (!r->imgtype.isEmpty())
        if (const QImage img = QImage::fromData(r->tagimg); !img.isNull())
            shown = QPixmap::fromImage(GoalScaledPicture(img, picture->size()));
    picture->setPixmap(shown);
    // Contact rows cannot be replaced in a list that is still growing, so a goal notice waits for
    // the end of the read.
    if (relatedRead_->running()) relatedNoticed_.append({RecordKind::Goal, currentGoalId, ChangeKind::Updated});
    else relistRelatedContacts();
}

bool GoalsPage::readingRelated() const { return relatedRead_->running(); }

void GoalsPage::openRelated(const QModelIndex& index)
{
    if (!index.isValid()) return;
    // Id and kind are stored in the first column, whichever column was clicked.
    const QModelIndex k = index.siblingAtColumn(0);
    const qint64 id = k.data(Qt::UserRole + 1).toLongLong();
    const QString kind = k.data(Qt::UserRole + 2).toString();
    if (kind == QStringLiteral("任务")) Tasks::OpenTaskEditor(id);
    else if (kind == QStringLiteral("日程")) OpenScheduleItem(id, -1);
    else if (kind == QStringLiteral("关联人")) Contacts::OpenContactEditor(id);
}

// ---------------------------------------------------------------- commands

qint64 GoalsPage::focusedGoalId() const { return model->idOf(tree->currentIndex()); }

void GoalsPage::newGoal() { Gtd::NewGoalEditor(0); }

// Without a focused goal the id is 0, which makes this the same as a new top-level goal.
void GoalsPage::newSubGoal() { Gtd::NewGoalEditor(focusedGoalId()); }

void GoalsPage::editFocused()
{
    if (const qint64 id = focusedGoalId()) Gtd::OpenGoalEditor(id);
}

void GoalsPage::deleteGoal(qint64 id)
{
    if (!model->contains(id)) return;
    GoalStore(Db()).deleteGoal(id);
    model->removeGoal(id);
}

void GoalsPage::deleteSelected()
{
    QVector<qint64> ids;
    // The ids are gathered before the work, since rows move and vanish as goals are deleted.
    for (const QModelIndex& i : tree->selectionModel()->selectedRows(0)) ids.append(model->idOf(i));
    if (ids.isEmpty()) return;
    if (!MsgBox::ask(this, QStringLiteral("确定删除选择的目标以及子目标数据吗？"))) return;
    // One transaction and one batch of notices, under a progress with 取消
    // for many; a sub-goal already gone with its goal is passed over.
    GoalStore store(Db());
    // With goal 5 and its sub-goal 8 both selected, deleting 5 takes 8 along. The later call for 8
    // deletes nothing, but 8 no longer exists, so it counts as done.
    const SelectionWorkResult done = RunOverSelection(this, DeletingText(), int(ids.size()), [&store, &ids](int i) {
        return !store.deleteGoal(ids[i]).isEmpty() || !store.exists(ids[i]);
    });
    if (done == SelectionWorkResult::Failed) MsgBox::warn(this, QStringLiteral("删除失败！"));
    // After a failure or a cancel the rows stay in the tree.
    if (done != SelectionWorkResult::Done) return;
    // Notices may have taken a row out already, and removing a parent takes its selected sub-goals
    // with it, so every id is looked up first.
    for (qint64 id : std::as_const(ids))
        if (model->contains(id)) model->removeGoal(id);
    showSidePanels();
}

void GoalsPage::completeFocused()
{
    const qint64 id = focusedGoalId();
    const GoalNode* t = model->tagOf(id);
    // Takes the same way as a click on the box, including the question to the user; a goal already
    // completed is left alone.
    if (t && !t->isDone()) onCheckRequested(id, true);
}

void GoalsPage::onCheckRequested(qint64 id, bool checked)
{
    GoalStore store(Db());
    if (checked) {
        // After a no, the box still shows the goal as open, because the model had changed nothing.
        if (!MsgBox::ask(this, QStringLiteral("是否确认该目标已完成？"))) return;
        store.complete(id);
    } else {
        store.reopen(id);
    }
    // Read back from the store, so the row shows what is stored and not what was asked for.
    refreshGoalNode(id, false);
}

void GoalsPage::copyLinks()
{
    QString text;
    for (const QModelIndex& i : tree->selectionModel()->selectedRows(0)) {
        const qint64 id = model->idOf(i);
        // Every selected goal adds a line break, the mark, its name, a blank and its link token,
        // so the text begins with a line break.
        text += QStringLiteral("\r\n{目标}") + getGoalName(id) + QLatin1Char(' ') + InternalLink::token(QStringLiteral("Goal"), id);
    }
    if (text.isEmpty()) return;
    QGuiApplication::clipboard()->setText(text + QStringLiteral("\r\n "));
}

void GoalsPage::setShowCompleted(bool show)
{
    // When called with a state the box does not have, setting the box sends toggled and comes back
    // here once. The box agrees by then, so it ends there.
    if (showCompleted->isChecked() != show) showCompleted->setChecked(show);
    applyCompletedFilter();
}

void GoalsPage::expandEveryParent()
{
    // Every goal with sub-goals opens. The tree is laid out anew when it is
    // next shown, so each opening is only noted (a goal without sub-goals
    // has nothing to open: a sub-goal added later opens its parent).
    tree->setRootIndex(QModelIndex());
    model->forEachParent([this](const QModelIndex& i) { tree->expand(i); });
}

void GoalsPage::applyCompletedFilter()
{
    const bool hideDone = !showCompleted->isChecked();
    // Every goal shown and none hidden before: nothing to walk.
    if (!hideDone && !rowsHidden_) return;
    // Remembered so that switching back walks the tree once more to show the rows, after which the
    // shortcut above applies.
    rowsHidden_ = hideDone;
    QVector<QModelIndex> stack{QModelIndex()};
    while (!stack.isEmpty()) {
        const QModelIndex parent = stack.takeLast();
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex i = model->index(r, 0, parent);
            const GoalNode* t = model->tagOf(model->idOf(i));
            tree->setRowHidden(r, parent, hideDone && t && t->isDone());
            // Goes below hidden rows too, so that their sub-goals are already right when the
            // parent shows again.
            stack.append(i);
        }
    }
}

void GoalsPage::selectAllVisible()
{
    QItemSelection all;
    for (qint64 id : visibleGoalIds()) {
        const QModelIndex i = model->indexOf(id);
        // One range per goal, since a selection range cannot span rows of different parents. It
        // reaches to the last column, hidden or not, so that whole rows count as selected.
        all.select(i, i.siblingAtColumn(GoalTreeModel::ColumnCount - 1));
    }
    tree->selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
}

QVector<qint64> GoalsPage::visibleGoalIds() const
{
    QVector<qint64> out;
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            // Leaving out a hidden goal leaves out everything below it. Sub-goals of a closed goal
            // are not hidden in this sense, so they are selected and printed too.
            if (tree->isRowHidden(r, parent)) continue;
            const QModelIndex i = model->index(r, 0, parent);
            out.append(model->idOf(i));
            walk(i);
        }
    };
    walk(QModelIndex());
    return out;
}

QVector<GoalNode> GoalsPage::printRows() const
{
    QVector<GoalNode> out;
    for (qint64 id : visibleGoalIds()) {
        GoalNode t = *model->tagOf(id);
        // The level is set from the depth in the tree shown; the copy keeps the model's record
        // untouched.
        t.level = depthOf(model->indexOf(id));
        out.append(t);
    }
    return out;
}

QPrintPreviewDialog* GoalsPage::printPreview() { return GoalPrint::preview(this, printRows()); }

// ---------------------------------------------------------------- sorting

void GoalsPage::sortByColumn(int column)
{
    // The position column is refused, because its order belongs to manualSort().
    if (column < 0 || column >= GoalTreeModel::ColPosition) return;
    if (column == sortColumn_) sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else {
        sortColumn_ = column;
        sortOrder_ = Qt::AscendingOrder;
    }
    // While a column is sorted, rows do not stand for stored positions. movesAllowed() refuses
    // moves in the same state, which also covers the menu, the commands and drops.
    for (QToolButton* b : {moveOutButton, moveInButton, moveUpButton, moveDownButton}) b->setEnabled(false);
    const qint64 focused = focusedGoalId();
    model->sortGoals(sortColumn_, sortOrder_);
    tree->header()->setSortIndicatorShown(true);
    tree->header()->setSortIndicator(sortColumn_, sortOrder_);
    tree->expandAll();
    applyCompletedFilter();
    focusGoal(focused);
}

void GoalsPage::manualSort()
{
    // A column of -1 stands for the manual order and lets moves work again.
    sortColumn_ = -1;
    sortOrder_ = Qt::AscendingOrder;
    for (QToolButton* b : {moveOutButton, moveInButton, moveUpButton, moveDownButton}) b->setEnabled(true);
    const qint64 focused = focusedGoalId();
    // This column has no order of its own, so the comparison falls through to the stored position
    // and then the id.
    model->sortGoals(GoalTreeModel::ColPosition, Qt::AscendingOrder);
    tree->header()->setSortIndicatorShown(false);
    tree->expandAll();
    applyCompletedFilter();
    focusGoal(focused);
}

// ---------------------------------------------------------------- moves

bool GoalsPage::movesAllowed() const { return sortColumn_ < 0; }

void GoalsPage::focusGoal(qint64 id)
{
    const QModelIndex i = model->indexOf(id);
    if (!i.isValid()) return;
    tree->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tree->scrollTo(i);
}

QModelIndex GoalsPage::visibleSibling(const QModelIndex& index, int step) const
{
    const QModelIndex parent = index.parent();
    // Steps over rows hidden by the filter: from row 2 with row 1 hidden, a step of -1 gives row
    // 0. Without a visible row on that side the result is invalid, and the callers do nothing.
    for (int r = index.row() + step; r >= 0 && r < model->rowCount(parent); r += step)
        if (!tree->isRowHidden(r, parent)) return model->index(r, 0, parent);
    return {};
}


void GoalsPage::moveTo(qint64 id, qint64 newParent, int row)
{
    const QModelIndex before = model->indexOf(id);
    // For a top-level goal the parent index is invalid and the id comes out as 0. It has to be
    // read before the move changes it.
    const qint64 oldParent = model->idOf(before.parent());
    model->moveGoal(id, newParent, row);
    const QModelIndex now = model->indexOf(id);
    // The stored order of both levels follows the rows.
    QVector<GoalStore::Position> renumbered;
    // Brings the stored positions of a level in line with its rows. Moving C to the front of A, B,
    // C makes A 0 to 1 and B 1 to 2; C itself is skipped and written below with its new parent.
    // This holds in the manual order alone, hence the movesAllowed() checks in the callers.
    auto collect = [&](qint64 parentId) {
        const QModelIndex p = parentId > 0 ? model->indexOf(parentId) : QModelIndex();
        for (int r = 0; r < model->rowCount(p); ++r) {
            const qint64 gid = model->idOf(model->index(r, 0, p));
            const GoalNode* t = model->tagOf(gid);
            if (gid == id || !t || t->nodeindex == r) continue;
            renumbered.append({gid, r});
            GoalNode copy = *t;
            copy.nodeindex = r;
            model->setTag(copy);
        }
    };
    collect(oldParent);
    if (newParent != oldParent) collect(newParent);
    if (const GoalNode* t = model->tagOf(id)) {
        GoalNode copy = *t;
        // The model's move left the record alone, so parent and position are brought up to date
        // here.
        copy.pid = newParent;
        copy.nodeindex = now.row();
        model->setTag(copy);
    }
    // One call stores the moved goal's place and the renumbered siblings, after the rows have
    // settled.
    GoalStore(Db()).move(id, newParent, now.row(), depthOf(now), renumbered);
    if (newParent > 0) tree->expand(model->indexOf(newParent));
    tree->expandRecursively(model->indexOf(id));
    applyCompletedFilter();
    focusGoal(id);
}

void GoalsPage::dropFocusedOn(qint64 targetId, DropPlace place)
{
    if (!movesAllowed()) return;
    const qint64 id = focusedGoalId();
    const QModelIndex moved = model->indexOf(id);
    if (!moved.isValid()) return;
    if (place == DropPlace::End) {
        // The row counts places without the moved goal. With four top-level goals, one of them
        // goes to row 3, while a sub-goal coming up goes to row 4.
        moveTo(id, 0, model->rowCount() - (moved.parent().isValid() ? 0 : 1));
        return;
    }
    const QModelIndex target = model->indexOf(targetId);
    if (!target.isValid()) return;
    // Not onto itself or one of its own sub-goals.
    for (QModelIndex i = target; i.isValid(); i = i.parent())
        if (model->idOf(i) == id) return;
    if (place == DropPlace::On) {
        // A goal dropped onto another becomes its first sub-goal, whereas moveIn() adds it as the
        // last.
        moveTo(id, targetId, 0);
        tree->expandRecursively(model->indexOf(targetId));
        return;
    }
    const qint64 parentId = model->idOf(target.parent());
    // In A, B, C, D, dropping A below C gives 3 here. A stands before that place and leaves it, so
    // the row becomes 2 and the result is B, C, A, D.
    int row = target.row() + (place == DropPlace::Below ? 1 : 0);
    // The moved row leaves its place first.
    if (moved.parent() == target.parent() && moved.row() < row) --row;
    moveTo(id, parentId, row);
    if (parentId > 0) tree->expandRecursively(model->indexOf(parentId));
}

void GoalsPage::moveOut()
{
    if (!movesAllowed()) return;
    const QModelIndex i = model->indexOf(focusedGoalId());
    if (!i.isValid() || !i.parent().isValid()) return;
    const QModelIndex parent = i.parent();
    // The goal lands directly behind its former parent. If that parent is at the top level, the id
    // above it is 0, which means the top level.
    moveTo(model->idOf(i), model->idOf(parent.parent()), parent.row() + 1);
}

void GoalsPage::moveIn()
{
    if (!movesAllowed()) return;
    const QModelIndex i = model->indexOf(focusedGoalId());
    if (!i.isValid()) return;
    // The nearest visible goal above becomes the parent, so a goal does not vanish into a hidden
    // completed one.
    const QModelIndex prev = visibleSibling(i, -1);
    if (!prev.isValid()) return;
    moveTo(model->idOf(i), model->idOf(prev), model->rowCount(prev));
}

void GoalsPage::moveUp()
{
    if (!movesAllowed()) return;
    const QModelIndex i = model->indexOf(focusedGoalId());
    if (!i.isValid()) return;
    const QModelIndex prev = visibleSibling(i, -1);
    if (!prev.isValid()) return;
    // Goes in front of the visible goal above. With H hidden in A, H, C, moving C up gives C, A,
    // H.
    moveTo(model->idOf(i), model->idOf(i.parent()), prev.row());
}

void GoalsPage::moveDown()
{
    if (!movesAllowed()) return;
    const QModelIndex i = model->indexOf(focusedGoalId());
    if (!i.isValid()) return;
    const QModelIndex next = visibleSibling(i, 1);
    if (!next.isValid()) return;
    // The row needs no correction by one: when the moved goal leaves, the next one slides up, so
    // its old row is the place behind it. In A, B, C, moving A down uses row 1 and gives B, A, C.
    moveTo(model->idOf(i), model->idOf(i.parent()), next.row());
}
