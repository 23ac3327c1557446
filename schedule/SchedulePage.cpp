// The schedule view's building: its widgets, menus and settings, the
// commands it offers the main window, the switching between the planners,
// the mini calendar's navigation and the planners' mouse and keys. Loading
// and printing are in SchedulePageData.cpp, the item commands in
// SchedulePageCommands.cpp.
#include "schedule/SchedulePage.h"
#include "schedule/SchedulePageParts.h"
#include "core/Help.h"
#include "core/ViewBusySign.h"

#include "contacts/Contacts.h"
#include "core/AccountState.h"
#include "core/ChangeNotices.h"
#include "core/InternalLink.h"
#include "core/LongWork.h"
#include "core/ReportPreview.h"
#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/Shell.h"
#include "platform/VclColor.h"
#include "schedule/DayTreeDelegate.h"
#include "schedule/PlannerError.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleCommandStore.h"
#include "schedule/ScheduleImages.h"
#include "schedule/ScheduleLoader.h"
#include "schedule/SchedulePrint.h"
#include "schedule/ScheduleReviewPanel.h"
#include "platform/Report.h"
#include "schedule/MiniMonthCalendar.h"
#include "schedule/DayPlanner.h"
#include "schedule/PlannerImageList.h"
#include "schedule/MonthPlanner.h"
#include "schedule/ScheduleItemSource.h"
#include "core/ProgramSettings.h"
#include "core/SettingsEvents.h"
#include "core/MainWindowCommands.h"
#include "tasks/Tasks.h"

#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Holds the latest view without owning it. QPointer turns null by itself once the view is
// destroyed, so instance() never hands out a dangling pointer.
QPointer<SchedulePage> g_scheduleView;

// UTF-8 text, read through QString::fromUtf8. The array counts from 0 and months from 1, so month
// m is at m - 1.
const char* const kMonthNames[12] = {"一月", "二月", "三月", "四月", "五月", "六月",
                                     "七月", "八月", "九月", "十月", "十一月", "十二月"};
} // namespace

// Null when no view exists; callers outside the class have to test for it.
SchedulePage* SchedulePage::instance() { return g_scheduleView; }

// Calling this creates the panel, so it is no test for whether the panel exists. Code that must
// not create it, such as closeView, setViewButtons and tableShown, looks at gridPanel directly.
ScheduleReviewPanel* SchedulePage::reviewPanel() const
{
    if (!gridPanel) {
        // The review table is made when it is first needed (shown, asked
        // for its rows or its column layout): the planners open without it.
        auto* self = const_cast<SchedulePage*>(this);
        self->gridPanel = new ScheduleReviewPanel(images_, client_);
        client_->addWidget(gridPanel);
        // The column layout that readSettings took from the ini file waits in gridValue_ until
        // there is a panel to receive it.
        gridPanel->applyGridValue(gridValue_);
        // The position goes straight to QMenu::popup, which expects screen coordinates, so the
        // panel has to send it already mapped. The planners' own menu requests are mapped in
        // connectPlanner instead.
        connect(gridPanel, &ScheduleReviewPanel::tableMenuRequested, self, [self](const QPoint& pos) {
            self->tablePopupMenuPopup();
            self->taskPopupMenu->popup(pos);
        });
    }
    return gridPanel;
}

// The order of the three build steps matters: readSettings writes into the splitter, planners and
// calendar made by buildUi. No items are read here; firstLoad chooses the first view and starts
// that.
SchedulePage::SchedulePage(QWidget* parent) : ModuleView(parent), m_(new MenuEntries)
{
    g_scheduleView = this;
    setObjectName(QStringLiteral("frmtasktable"));
    setWindowTitle(QStringLiteral("日程"));
    buildUi();
    buildMenus();
    readSettings();

    // Any change of the items after a load (an edit, a deletion, a type
    // icon, hidden items) leaves them no longer a copy of the stored rows.
    connect(plannerSource_, &PlannerItemSource::onChange, this, [this] { loadedMark_.reset(); });
    // Only the view that instance() currently returns answers the request. Nothing thrown while
    // reloading leaves the lambda, because Qt does not support exceptions passing through its
    // signal delivery.
    connect(ScheduleRefresh::instance(), &ScheduleRefresh::refreshRequested, this, [this] {
        if (SchedulePage::instance() != this) return;
        try {
            reloadPending_ = false;
            refreshSchedule(true);
            refreshDayTree();
        } catch (...) {
        }
    });
    // The 日程安排 list of the chosen day follows every schedule change, the
    // view's own writes too (an item typed into a planner cell), once per
    // burst of notices.
    auto* dayTreeRefresh = new QTimer(this);
    dayTreeRefresh->setSingleShot(true);
    // An interval of 0 fires when control is back in the event loop. Starting a waiting timer
    // again merely restarts it, so ten notices sent during one save end in one refreshDayTree
    // call.
    dayTreeRefresh->setInterval(0);
    connect(dayTreeRefresh, &QTimer::timeout, this, [this] { refreshDayTree(); });
    connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, this,
            [this, dayTreeRefresh](RecordKind kind, qint64, ChangeKind) {
                // While ownWrites_ is above zero the change comes from this view, whose planners
                // already show it. Only the day list is brought up to date then; a full reload
                // would replace the items in the middle of the command that is writing them.
                if (ownWrites_ > 0) {
                    if (kind == RecordKind::ScheduleItem || kind == RecordKind::ScheduleOccurrence)
                        dayTreeRefresh->start();
                    return;
                }
                // The type icons are filled in before the reload is asked for, so the reloaded
                // items find the new pictures.
                if (kind == RecordKind::CalendarType) loadImages();
                if (kind == RecordKind::ScheduleItem || kind == RecordKind::ScheduleOccurrence ||
                    kind == RecordKind::CalendarType || kind == RecordKind::Contact ||
                    kind == RecordKind::ContactReminder)
                    scheduleReload();
            });
    // A reload under way reads nothing more from an account that closes.
    connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, this, &SchedulePage::cancelReload);
    SettingsEvents* events = SettingsEvents::instance();
    connect(events, &SettingsEvents::applied, this,
            [this](const SysSettings& now, const SysSettings&) { applySettings(now); });
    connect(events, &SettingsEvents::chinaDateShown, this, [this](bool on) { monthPlanner_->setShowChinaDate(on); });
    // Both times share one try block: a PlannerError raised for the start also skips the end, and
    // is not passed on to the sender of the settings event.
    connect(events, &SettingsEvents::activeDayChanged, this, [this](const QTime& start, const QTime& end) {
        try {
            dayPlanner_->setActiveDayStart(start);
            dayPlanner_->setActiveDayEnd(end);
        } catch (const PlannerError&) {
        }
    });
    connect(events, &SettingsEvents::scheduleReloadNeeded, this, [this] {
        refreshSchedule(true);
        refreshDayTree();
    });
}

SchedulePage::~SchedulePage()
{
    // The items' removal below can report changes, so the mark is dropped before it.
    loadedMark_.reset();
    // The source goes first, with its items, while the planners still exist.
    delete plannerSource_;
    // A deleted QObject takes itself off its parent's child list, so the early delete does not
    // lead to a second one when the page's children go. The null keeps later teardown code from
    // using the old address.
    plannerSource_ = nullptr;
    // MenuEntries has no parent to free it. It only points at the actions; those belong to the
    // menus and go with them.
    delete m_;
}

// ---------------------------------------------------------------- building

void SchedulePage::buildUi()
{
    // Widgets are owned through their Qt parents, so nothing here is deleted by hand. The source
    // and the image list have to exist before the planner loop, which hands the source to each
    // planner.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("ToolBar3"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setMinimumHeight(39);
    newTask_ = toolbar_->addAction(QIcon(QStringLiteral(":/icons/nav04.svg")), QStringLiteral("新日程"), this,
                                   [this] { newTaskClick(); });
    newTask_->setObjectName(QStringLiteral("newTaskButton"));
    toolbar_->addSeparator();
    delTool_ = toolbar_->addAction(QStringLiteral("删除"), this, [this] { itemDeleteExecute(); });
    delTool_->setObjectName(QStringLiteral("delToolButton"));
    // Without a search window the button is not created at all, and search_ is not assigned here.
    if (MainWindowCommands::hasSearchWindow()) {
        search_ = toolbar_->addAction(QStringLiteral("超级搜索"), this, [] { MainWindowCommands::showSearchWindow(); });
        search_->setObjectName(QStringLiteral("ToolButton11"));
    }
    today_ = toolbar_->addAction(QStringLiteral("今天"), this, [this] { goToday(); });
    today_->setObjectName(QStringLiteral("ToolButton14"));
    toolbar_->addSeparator();
    viewGroup_ = new QActionGroup(this);
    viewGroup_->setExclusive(true);
    // Makes one checkable view button and ties it to its click method. The member pointer is
    // captured by value because the local parameters are gone by the time the button is pressed.
    auto addView = [this](const char* name, const char* text, const char* hint, void (SchedulePage::*slot)()) {
        QAction* a = toolbar_->addAction(QString::fromUtf8(text), this, [this, slot] { (this->*slot)(); });
        a->setObjectName(QLatin1String(name));
        a->setToolTip(QString::fromUtf8(hint));
        a->setCheckable(true);
        viewGroup_->addAction(a);
        return a;
    };
    dayview = addView("dayview", "天", "日时间视图", &SchedulePage::dayviewClick);
    weekview = addView("weekview", "周", "周时间视图", &SchedulePage::weekviewClick);
    monthview = addView("monthview", "月", "月日历视图", &SchedulePage::monthviewClick);
    timetablebut = addView("timetablebut", "月时间", "月时间视图", &SchedulePage::timetablebutClick);
    // The review table is no planner view: choosing it releases the four.
    viewGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    toolbar_->addSeparator();
    // A doubled ampersand shows as a single one; one alone would be taken as the mark of a
    // shortcut letter.
    reviewAction_ = toolbar_->addAction(QStringLiteral("回顾&&搜索"), this, [this] { showReview(); });
    reviewAction_->setObjectName(QStringLiteral("ToolButton10"));
    reviewAction_->setToolTip(QStringLiteral("列表搜索"));
    printButton = toolbar_->addAction(QStringLiteral("打印预览"), this, [this] { printButtonClick(); });
    printButton->setObjectName(QStringLiteral("printButton"));
    outer->addWidget(toolbar_);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("Splitter1"));
    // Dragging the handle cannot fold a side away completely. The left panel's minimum width of 1
    // still allows it to become very narrow.
    splitter_->setChildrenCollapsible(false);
    outer->addWidget(splitter_, 1);

    // Left panel: navigation strip, mini calendar, day tree.
    rcrwpanel = new QWidget(splitter_);
    rcrwpanel->setObjectName(QStringLiteral("rcrwpanel"));
    rcrwpanel->setMinimumWidth(1);
    auto* left = new QVBoxLayout(rcrwpanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    auto* nav = new QWidget(rcrwpanel);
    auto* navLayout = new QHBoxLayout(nav);
    navLayout->setContentsMargins(0, 2, 0, 2);
    navLayout->setSpacing(0);
    // Builds one button of the strip and adds it at the current end of the layout, so the order of
    // the calls is the order on screen. The strip is the connection's context object, which ends
    // the connection when the strip is destroyed.
    auto navButton = [nav, navLayout](const char* name, const char* text, std::function<void()> fn) {
        auto* b = new QToolButton(nav);
        b->setObjectName(QLatin1String(name));
        b->setText(QString::fromUtf8(text));
        b->setAutoRaise(true);
        b->setStyleSheet(QStringLiteral("QToolButton { padding: 0px; }"));
        // A little room around the text where the panel has it; in a narrow
        // panel the buttons give it up first, so the date between them
        // keeps its full width (the default 170 px included).
        const int textWidth = QFontMetrics(b->font()).horizontalAdvance(b->text());
        // A text 24 pixels wide gives a button between 24 and 28 pixels.
        b->setMinimumWidth(textWidth);
        b->setMaximumWidth(textWidth + 4);
        QObject::connect(b, &QToolButton::clicked, nav, std::move(fn));
        navLayout->addWidget(b);
        return b;
    };
    navButton("SpeedButton5", "上年", [this] { shiftYears(-1); });
    navButton("SpeedButton6", "上月", [this] { shiftMonths(-1); });
    dateLabel = new QLabel(nav);
    dateLabel->setObjectName(QStringLiteral("dateLabel"));
    dateLabel->setAlignment(Qt::AlignCenter);
    dateLabel->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so eventFilter watches for the mouse press and opens the month
    // menu.
    dateLabel->installEventFilter(this);
    navLayout->addWidget(dateLabel, 1);
    navButton("SpeedButton7", "下月", [this] { shiftMonths(1); });
    navButton("SpeedButton8", "下年", [this] { shiftYears(1); });
    left->addWidget(nav);
    monthCalendar_ = new MiniMonthCalendar(rcrwpanel);
    monthCalendar_->setObjectName(QStringLiteral("MymonthCalendar"));
    monthCalendar_->setMinimumHeight(160);
    left->addWidget(monthCalendar_);
    auto* caption = new QLabel(QStringLiteral("日程安排"), rcrwpanel);
    caption->setObjectName(QStringLiteral("dayTreeCaption"));
    caption->setContentsMargins(4, 3, 4, 3);
    left->addWidget(caption);
    dayTree_ = new QTreeView(rcrwpanel);
    dayTree_->setObjectName(QStringLiteral("TreeView1"));
    dayTree_->setHeaderHidden(true);
    dayTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dayTree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // A view does not take ownership of its delegate; the tree is passed as parent so that the
    // delegate is freed with it.
    dayTree_->setItemDelegate(new DayTreeDelegate(dayTree_));
    // The tree measures one row and uses that height for the rest, which speeds up layout but
    // requires the delegate to give all rows the same height.
    dayTree_->setUniformRowHeights(true);
    // Key presses reach the tree itself, not its viewport, so the filter for the Delete key sits
    // on the tree.
    dayTree_->installEventFilter(this);
    // The view does not own its model either; the page does, as its parent.
    dayModel_ = new QStandardItemModel(this);
    dayTree_->setModel(dayModel_);
    left->addWidget(dayTree_, 1);

    // Planners on one source.
    client_ = new QStackedWidget(splitter_);
    readSign_ = new ViewBusySign(client_, QStringLiteral("正在读取日程..."));
    plannerSource_ = new ScheduleItemSource(this);
    plannerSource_->setObjectName(QStringLiteral("PlannerSource"));
    images_ = new PlannerImageList(QSize(16, 16), this);
    loadImages();
    plannerSource_->setImages(images_);
    dayPlanner_ = new DayPlanner(client_);
    dayPlanner_->setObjectName(QStringLiteral("QMDayPlanner1"));
    monthPlanner_ = new MonthPlanner(client_);
    monthPlanner_->setObjectName(QStringLiteral("QMMonthPlanner1"));
    // Both planners share the source, so an item changed in one is the same item in the other. The
    // casts give the list one common element type, without which the braces would not compile.
    for (BasePlanner* p : {static_cast<BasePlanner*>(dayPlanner_), static_cast<BasePlanner*>(monthPlanner_)}) {
        p->setFont(QFont(QStringLiteral("宋体"), 9));
        p->setSource(plannerSource_);
        p->setCopyOnDrop(true);
        // In-place editing starts from the whole stored title for recorded items of this kind, and
        // from the caption for the others. hasRecord is tested first, so infoOf is reached only
        // for items that have a record.
        p->setEditTextProvider([](const PlannerItem* item) {
            return hasRecord(item) && item->kind() == QStringLiteral("日程") ? wholeScheduleTitle(infoOf(item)) : item->caption();
        });
        p->setContextMenuPolicy(Qt::CustomContextMenu);
        client_->addWidget(p);
        connectPlanner(p);
    }
    // Adding in this order fixes the indexes: 0 is the left panel, whose width saveLayout stores,
    // and 1 is the planner area. The stretch factor for 1 gives extra window width to the
    // planners.
    splitter_->addWidget(rcrwpanel);
    splitter_->addWidget(client_);
    splitter_->setStretchFactor(1, 1);
    // Gives the pointer a value before the first view is chosen. Later it is null while the review
    // table is shown and names the visible planner otherwise.
    currentPlanner_ = monthPlanner_;

    connect(plannerSource_, &PlannerItemSource::onItemSave, this, [this](PlannerItem* item) { plannerSourceItemSave(item); });
    // The date in the signal is ignored; the handler asks the calendar for its selected date. Only
    // the change type is passed on, since it decides whether the view switches.
    connect(monthCalendar_, &MiniMonthCalendar::onDateChange, this,
            [this](const QDate&, int changeType) { mymonthCalendarDateChange(changeType); });
    connect(monthCalendar_, &MiniMonthCalendar::onClick, this, [this] { mymonthCalendarClick(); });
    connect(monthCalendar_, &MiniMonthCalendar::onDblClick, this, [this] { newTaskClick(); });
    connect(dayTree_, &QTreeView::doubleClicked, this, [this](const QModelIndex&) { treeOpen(); });
    connect(dayTree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex node = dayTree_->indexAt(pos);
        // Nodes without a ScheduleEntry, and the empty space below the rows, get no menu. The
        // clicked node becomes current before the menu is prepared, so the menu and the tree's
        // selection refer to the same row.
        if (!node.isValid() || !node.data(DayTreeDelegate::InfoRole).canConvert<ScheduleEntry>()) return;
        dayTree_->setCurrentIndex(node);
        prepareDayTreeMenu(node);
        dayTreeMenu_->popup(dayTree_->viewport()->mapToGlobal(pos));
    });
}

void SchedulePage::connectPlanner(BasePlanner* p)
{
    // The planners share one set of handlers, and p tells these which planner the event came from.
    connect(p, &BasePlanner::onMouseDown, this,
            [this, p](Qt::MouseButton b, Qt::KeyboardModifiers, const QPoint& pos) { plannerMouseDown(p, b, pos); });
    connect(p, &BasePlanner::onMouseUp, this,
            [this, p](Qt::MouseButton b, Qt::KeyboardModifiers, const QPoint& pos) { plannerMouseUp(p, b, pos); });
    connect(p, &BasePlanner::onKeyDown, this, [this, p](int key, Qt::KeyboardModifiers) { plannerKeyDown(p, key); });
    connect(p, &BasePlanner::onDblClick, this, [this, p] { plannerDblClick(p); });
    connect(p, &BasePlanner::onClick, this, [this, p] {
        if (p == monthPlanner_ && p->isVisible()) p->setFocus();
    });
    connect(p, &QWidget::customContextMenuRequested, this, [this, p](const QPoint& pos) {
        // While the review table is shown currentPlanner_ is null, so no planner passes this test
        // and only the table's own signal opens the menu.
        if (p != currentPlanner_) return;
        taskPopupMenuPopup();
        taskPopupMenu->popup(p->mapToGlobal(pos));
    });
}

void SchedulePage::buildMenus()
{
    // The month menu of the date label.
    seldatePopupMenu = new QMenu(this);
    seldatePopupMenu->setObjectName(QStringLiteral("seldatePopupMenu"));
    for (int m = 1; m <= 12; ++m) {
        // The month number is captured for the click and also stored as the action's data, because
        // the text is rewritten each time the menu opens.
        QAction* a = seldatePopupMenu->addAction(QString::fromUtf8(kMonthNames[m - 1]), this, [this, m] { showMonthOfYear(m); });
        a->setData(m);
    }
    // The year depends on the selected date, so it is put into the texts just before showing. With
    // 2024 selected, the action holding 3 reads "2024 三月".
    connect(seldatePopupMenu, &QMenu::aboutToShow, this, [this] {
        const int year = monthCalendar_->getSelectedDate().year();
        for (QAction* a : seldatePopupMenu->actions())
            a->setText(QString::number(year) + QLatin1Char(' ') + QString::fromUtf8(kMonthNames[a->data().toInt() - 1]));
    });

    // The planners' menu.
    taskPopupMenu = new QMenu(this);
    taskPopupMenu->setObjectName(QStringLiteral("taskPopupMenu"));
    m_->edit = taskPopupMenu->addAction(QStringLiteral("编辑"), this, [this] { itemUpdateExecute(); });
    m_->newItem = taskPopupMenu->addAction(QStringLiteral("新建日程"), this, [this] { newTaskClick(); });
    taskPopupMenu->addSeparator();
    m_->copy = taskPopupMenu->addAction(QStringLiteral("复制"), this, [this] { copyItem(); });
    m_->paste = taskPopupMenu->addAction(QStringLiteral("粘贴"), this, [this] { pasteItem(); });
    m_->del = taskPopupMenu->addAction(QStringLiteral("删除"), this, [this] { itemDeleteExecute(); });
    m_->saveAsTask = taskPopupMenu->addAction(QStringLiteral("另存为任务"), this, [this] { saveAsTask(false); });
    m_->convert = taskPopupMenu->addAction(QStringLiteral("转换为任务"), this, [this] { saveAsTask(true); });
    m_->mail = taskPopupMenu->addAction(QStringLiteral("通过邮件发送"), this, [this] { mailItem(); });
    m_->link = taskPopupMenu->addAction(QStringLiteral("复制内部链接地址"), this, [this] { copyInternalLinks(); });
    taskPopupMenu->addSeparator();
    // These two are shortcuts into the same setProgress as the percentage submenu: finished stores
    // 100 and unfinished 50, not 0.
    m_->done = taskPopupMenu->addAction(QStringLiteral("已完成"), this, [this] { setProgress(100); });
    m_->notDone = taskPopupMenu->addAction(QStringLiteral("未完成"), this, [this] { setProgress(50); });
    hideDoneAction_ = taskPopupMenu->addAction(QStringLiteral("隐藏已完成"), this, [this] { toggleHideDone(); });
    hideDoneAction_->setCheckable(true);
    m_->importanceSep = taskPopupMenu->addSeparator();
    QMenu* importance = taskPopupMenu->addMenu(QStringLiteral("轻重缓急"));
    m_->importance = importance->menuAction();
    // The tag, not the position in the menu, is what setImportance receives: the first entry sends
    // 2 and the second 1. Reordering the entries is harmless as long as each keeps its tag.
    const struct { const char* text; int tag; } levels[] = {
        {"重要不紧急", 2}, {"重要且紧急", 1}, {"紧急不重要", 3}, {"不紧急不重要", 4}};
    for (const auto& l : levels)
        importance->addAction(QString::fromUtf8(l.text), this, [this, tag = l.tag] { setImportance(tag); });
    QMenu* progress = taskPopupMenu->addMenu(QStringLiteral("完成"));
    m_->progress = progress->menuAction();
    for (int p : {0, 25, 50, 75, 100})
        progress->addAction(QString::number(p) + QLatin1Char('%'), this, [this, p] { setProgress(p); });
    taskPopupMenu->addSeparator();
    QMenu* scale = taskPopupMenu->addMenu(QStringLiteral("时间刻度"));
    m_->timeScale = scale->menuAction();
    // Each value needs a case in setTimeScaleMinutes; one without a case would add an entry that
    // does nothing.
    for (int minutes : {60, 30, 20, 15, 10, 5})
        scale->addAction(QString::number(minutes) + QStringLiteral("分钟"), this,
                         [this, minutes] { setTimeScaleMinutes(minutes); });
    m_->toToday = taskPopupMenu->addAction(QStringLiteral("到今天"), this, [this] { goToday(); });
    m_->goTo = taskPopupMenu->addAction(QStringLiteral("日期转到"), this, [this] { goToDate(); });
    m_->afterGoToSep = taskPopupMenu->addSeparator();
    QMenu* views = taskPopupMenu->addMenu(QStringLiteral("视图"));
    views->addAction(QStringLiteral("天时间视图"), this, [this] { dayviewClick(); });
    views->addAction(QStringLiteral("周时间视图"), this, [this] { weekviewClick(); });
    views->addAction(QStringLiteral("月日历视图"), this, [this] { monthviewClick(); });
    views->addAction(QStringLiteral("月时间视图"), this, [this] { timetablebutClick(); });
    views->addAction(QStringLiteral("日程表格视图"), this, [this] { showReview(); })
        ->setObjectName(QStringLiteral("N13"));
    m_->viewsMenu = views->menuAction();
    m_->exportSep = taskPopupMenu->addSeparator();
    // The panel is fetched when the entry is chosen rather than captured here, since capturing it
    // would create it along with the menus.
    m_->exportAll = taskPopupMenu->addAction(QStringLiteral("导出当前窗口数据"), this, [this] { reviewPanel()->exportAll(); });
    m_->exportAll->setObjectName(QStringLiteral("N31"));
    m_->exportSelected =
        taskPopupMenu->addAction(QStringLiteral("导出当前选择日程"), this, [this] { reviewPanel()->exportSelected(); });
    m_->exportSelected->setObjectName(QStringLiteral("N37"));
    // Pages on time management, and the view's own help.
    Help::AddTopicMenu(taskPopupMenu, {QStringLiteral("传统的时间管理方法已显得力不从心"),
                                       QStringLiteral("日程表上一般只标注三种情况"),
                                       QStringLiteral("传统日程清单成效为何令人失望"),
                                       QStringLiteral("卓有成效之路---认识你的时间"), QStringLiteral("时间管理的5大基本法则"),
                                       QStringLiteral("如何划分事务的轻重缓急"), QStringLiteral("日程表使用帮助")});

    // The day tree's menu.
    dayTreeMenu_ = new QMenu(this);
    dayTreeMenu_->setObjectName(QStringLiteral("PopupMenu1"));
    m_->tDelete = dayTreeMenu_->addAction(QStringLiteral("删除"), this, [this] { treeDelete(); });
    m_->tSaveAsTask = dayTreeMenu_->addAction(QStringLiteral("另存为任务"), this, [this] { treeSaveAsTask(false); });
    m_->tConvert = dayTreeMenu_->addAction(QStringLiteral("转换为任务"), this, [this] { treeSaveAsTask(true); });
    m_->tMail = dayTreeMenu_->addAction(QStringLiteral("通过邮件发送"), this, [this] { treeMail(); });
    m_->tLink = dayTreeMenu_->addAction(QStringLiteral("复制内部链接地址"), this, [this] { treeCopyLink(); });
    m_->tSep = dayTreeMenu_->addSeparator();
    m_->tDone = dayTreeMenu_->addAction(QStringLiteral("已完成"), this, [this] { treeSetProgress(100); });
    m_->tNotDone = dayTreeMenu_->addAction(QStringLiteral("未完成"), this, [this] { treeSetProgress(50); });
}

void SchedulePage::loadImages()
{
    // Refills the existing list instead of making a new one. The source and the review panel were
    // given a pointer to it, which therefore stays valid when the calendar types change.
    FillScheduleImages(*images_, Account().calendarStyles);
}

void SchedulePage::readSettings()
{
    IniFile ini(ConfigIniPath());
    const QString TASK = QStringLiteral("TASK"), SYS = QStringLiteral("SYS");
    leftWidth_ = ini.readInteger(TASK, QStringLiteral("LEFTWidth"), 170);
    // A stored width of 4 or less would leave next to nothing to grab, so 0 or 3, for instance,
    // becomes 10.
    if (leftWidth_ <= 4) leftWidth_ = 10;
    // The right side gets the rest, but at least 100: a page 640 wide with 170 on the left gives
    // 470. The splitter scales the numbers to the space it really has, so an early, unsettled
    // width() does no harm.
    splitter_->setSizes({leftWidth_, qMax(100, width() - leftWidth_)});
    // Kept for firstLoad: 0 is the day view, 1 the week view, 3 the review table, and anything
    // else, the default 2 included, the month view.
    firstView_ = ini.readInteger(SYS, QStringLiteral("ViewType"), 2);
    gridValue_ = ini.readString(TASK, QStringLiteral("ListGridValue"), QString());
    setTimeScaleMinutes(ini.readInteger(TASK, QStringLiteral("TimeScale"), 30));
    // Text that does not match the format gives an invalid QTime, which is skipped below, so the
    // planner keeps the time it already has.
    const QTime start = QTime::fromString(ini.readString(TASK, QStringLiteral("TimeDayStart"), QStringLiteral("08:00:00")),
                                          QStringLiteral("HH:mm:ss"));
    const QTime end = QTime::fromString(ini.readString(TASK, QStringLiteral("TimeDayEnd"), QStringLiteral("18:00:00")),
                                        QStringLiteral("HH:mm:ss"));
    try {
        if (start.isValid()) dayPlanner_->setActiveDayStart(start);
        if (end.isValid()) dayPlanner_->setActiveDayEnd(end);
    } catch (const PlannerError&) {
    }
    monthPlanner_->setShowChinaDate(ini.readBool(SYS, QStringLiteral("ShowCh"), true));
    QColor bg;
    // If the stored text is no colour, the month planner keeps its own background and the day
    // planner copies it, so the two still match.
    if (VclColor::tryDecode(ini.readString(TASK, QStringLiteral("bgColor"), QStringLiteral("$0055D3FD")), bg)) {
        monthPlanner_->setBackgroundColor(bg);
        dayPlanner_->setBackgroundColor(bg);
    } else {
        dayPlanner_->setBackgroundColor(monthPlanner_->backgroundColor());
    }
    int weekStart = ini.readInteger(TASK, QStringLiteral("WeekStart"), 1);
    // A week start may be stored as 7 or 0 for the same day; folding 7 to 0 matches the day
    // numbers 0 to 6 used for the working days below.
    if (weekStart == 7) weekStart = 0;
    dayPlanner_->setFirstDayOfWeek(weekStart);
    monthPlanner_->setFirstDayOfWeek(weekStart);
    monthCalendar_->setStartWeek(((weekStart % 7) + 7) % 7);
    for (int d = 0; d < 7; ++d) {
        // With no entry in the file, days 1 to 5 count as working days and 0 and 6 do not. Both
        // branches are needed because the planner may already hold a set of its own.
        const bool work = ini.readBool(TASK, QStringLiteral("WorkWeek%1").arg(d), d >= 1 && d <= 5);
        if (work) monthPlanner_->addWorkDay(d);
        else monthPlanner_->removeWorkDay(d);
    }
}

void SchedulePage::applySettings(const SysSettings& now)
{
    monthPlanner_->setShowChinaDate(now.showChinaDate);
    QColor bg;
    // A colour that cannot be decoded leaves both planners as they are.
    if (VclColor::tryDecode(now.scheduleBgColor, bg)) {
        monthPlanner_->setBackgroundColor(bg);
        dayPlanner_->setBackgroundColor(bg);
    }
    for (int d = 0; d < 7; ++d) {
        if (now.workWeek[d]) monthPlanner_->addWorkDay(d);
        else monthPlanner_->removeWorkDay(d);
    }
    try {
        dayPlanner_->setActiveDayStart(now.dayStart);
        dayPlanner_->setActiveDayEnd(now.dayEnd);
    } catch (const PlannerError&) {
    }
    // Brings any integer into 0 to 6. In C++ the remainder keeps the sign of the dividend, hence
    // the added 7: 7 becomes 0, and -1 becomes 6.
    const int ws = ((now.weekStart % 7) + 7) % 7;
    // Has to be compared before setStartWeek below, after which the two would be equal and the
    // reload would never happen.
    const bool weekChanged = monthCalendar_->startWeek() != ws;
    dayPlanner_->setFirstDayOfWeek(ws);
    monthPlanner_->setFirstDayOfWeek(ws);
    monthCalendar_->setStartWeek(ws);
    // Another first weekday changes which days a week on screen covers, so the items are loaded
    // anew. The other settings only alter how the planners are drawn.
    if (weekChanged) {
        refreshSchedule(true);
        refreshDayTree();
    }
}

// ---------------------------------------------------------------- ModuleView

void SchedulePage::firstLoad()
{
    const QDate today = Clock::today();
    monthPlanner_->showMonthOf(today);
    dayPlanner_->setDate(today);
    {
        // Each of the two calls could otherwise set off mymonthCalendarDateChange before a view is
        // chosen. The handler is called once by hand below instead.
        const QSignalBlocker block(monthCalendar_);
        monthCalendar_->setDate(today);
        monthCalendar_->setSelectedDate(today);
    }
    dayTime_ = Clock::time();
    {
        // Marks the view switch as part of the first load. The old value comes back when the block
        // ends, also if a view method throws.
        const QScopedValueRollback<bool> first(firstLoading_, true);
        switch (firstView_) {
        case 0: dayviewClick(); break;
        case 1: weekviewClick(); break;
        case 3: showReview(); break;
        default: monthviewClick(); break;
        }
    }
    // Type 0 leaves the chosen view and dayTime_ alone. The call only selects the day, sets the
    // dates and fills the planners and the day list.
    mymonthCalendarDateChange(0);
    dateLabel->setText(today.toString(QStringLiteral("yyyy-MM-dd")));
    loadedOnce_ = true;
}

void SchedulePage::perSwitch()
{
    refreshSchedule(false);
    // Keeps the width the user has dragged to, and falls back to the stored width while the panel
    // has none.
    splitter_->setSizes({rcrwpanel->width() > 0 ? rcrwpanel->width() : leftWidth_, qMax(100, width() - leftWidth_)});
}

void SchedulePage::showEvent(QShowEvent* e)
{
    ModuleView::showEvent(e);
    // Before firstLoad has run there is no layout to repair.
    if (!loadedOnce_) return;
    const QList<int> sizes = splitter_->sizes();
    // Steps in only when the left panel has come up with no width at all; a width set by dragging
    // is not touched.
    if (sizes.size() == 2 && sizes[0] != leftWidth_ && leftWidth_ > 0 && rcrwpanel->width() == 0)
        splitter_->setSizes({leftWidth_, qMax(100, width() - leftWidth_)});
}

void SchedulePage::saveLayout()
{
    IniFile ini(ConfigIniPath());
    // The splitter's list can be empty or its first entry 0 while the panel has no width. Both
    // cases store the width read at start, so a hidden panel does not overwrite it.
    const int w = splitter_->sizes().value(0, leftWidth_);
    ini.writeInteger(QStringLiteral("TASK"), QStringLiteral("LEFTWidth"), w > 0 ? w : leftWidth_);
    ini.writeInteger(QStringLiteral("TASK"), QStringLiteral("TimeScale"), dayPlanner_->slotMinutes());
    // Creates the panel if it was never shown. It then first receives the stored layout, so what
    // is written comes from that layout rather than from an empty panel.
    ini.writeString(QStringLiteral("TASK"), QStringLiteral("ListGridValue"), reviewPanel()->gridValue());
}

void SchedulePage::closeView()
{
    // Typed remark and summary are kept.
    if (gridPanel) gridPanel->saveNotes();
}

bool SchedulePage::supports(ViewCommand command) const
{
    // Has to agree with the cases in runCommand: a command listed here without a case there would
    // be offered and do nothing.
    return command == ViewCommand::NewItem || command == ViewCommand::Delete || command == ViewCommand::GoToday ||
           command == ViewCommand::SelectAll || command == ViewCommand::PrintPreview || command == ViewCommand::Print;
}

void SchedulePage::runCommand(ViewCommand command)
{
    switch (command) {
    case ViewCommand::NewItem: newTaskClick(); break;
    // The key focus decides what is deleted: the entry chosen in the day list, or else the
    // selection in the planner or table.
    case ViewCommand::Delete:
        if (dayTree_->hasFocus()) treeDelete();
        else itemDeleteExecute();
        break;
    case ViewCommand::GoToday: goToday(); break;
    case ViewCommand::SelectAll:
        // Selecting all works on table rows only. The test also keeps the command from creating
        // the panel while a planner is shown.
        if (tableShown()) reviewPanel()->selectAll();
        break;
    case ViewCommand::PrintPreview: printButtonClick(); break;
    case ViewCommand::Print: printSchedule(); break;
    default: break;
    }
}

// ---------------------------------------------------------------- views

void SchedulePage::setViewButtons(View v)
{
    // Leaving the table saves its typed notes. This must come before view_ is overwritten, since
    // the old value is what shows that the table is being left.
    if (view_ == View::Table && v != View::Table && gridPanel) gridPanel->saveNotes();
    view_ = v;
    if (v == View::Table) {
        if (QAction* checked = viewGroup_->checkedAction()) checked->setChecked(false);
        return;
    }
    QAction* a = v == View::Day ? dayview : v == View::Week ? weekview : v == View::Month ? monthview : timetablebut;
    // setChecked does not emit triggered, so the click method that called this is not started a
    // second time.
    a->setChecked(true);
}

bool SchedulePage::tableShown() const
{
    // Asks for the widget really on top as well as the view chosen. Within showReview, view_ is
    // already Table while a planner is still in front, and this answers false.
    return view_ == View::Table && gridPanel && client_->currentWidget() == gridPanel;
}

void SchedulePage::showReview()
{
    // Edits in the planners are closed first, while currentPlanner_ still names the planner and
    // its items are in place.
    endInplaceEdits();
    monthPlanner_->endInplaceEdit(true);
    setViewButtons(View::Table);
    reviewPanel()->openView(Clock::today());
    client_->setCurrentWidget(reviewPanel());
    // No planner is current from here on: focusCurrent does nothing and the planners' menu
    // requests are ignored until showPlanner sets the pointer again.
    currentPlanner_ = nullptr;
}

void SchedulePage::showPlanner(BasePlanner* planner)
{
    client_->setCurrentWidget(planner);
    currentPlanner_ = planner;
}

void SchedulePage::focusCurrent()
{
    // Focus is not moved while the page is hidden, as when another module is in front.
    if (isVisible() && currentPlanner_) currentPlanner_->setFocus();
}

void SchedulePage::dayviewClick()
{
    // The hold lives until the method returns and so spans the steps below, which change mode, day
    // count and date one after another.
    PlannerLayoutHold hold(dayPlanner_, monthPlanner_);
    endInplaceEdits();
    // Text being typed is first put into its item and then saved, before the refresh gets a chance
    // to replace the items.
    plannerSource_->saveAll();
    refreshScheduleIfChanged();
    setViewButtons(View::Day);
    dayPlanner_->setViewMode(vmDays);
    dayPlanner_->setDayCount(1);
    showPlanner(dayPlanner_);
    dayPlanner_->setDate(monthCalendar_->getSelectedDate());
    focusCurrent();
}

void SchedulePage::weekviewClick()
{
    PlannerLayoutHold hold(dayPlanner_, monthPlanner_);
    endInplaceEdits();
    refreshScheduleIfChanged();
    const QDate sel = monthCalendar_->getSelectedDate();
    // The date is set before the planner comes to the front and again at the end, once mode and
    // first weekday are known. These decide the week around it: Wednesday the 15th lies in the
    // 13th to 19th if weeks begin on Monday, in the 12th to 18th if on Sunday.
    dayPlanner_->setDate(sel);
    setViewButtons(View::Week);
    showPlanner(dayPlanner_);
    dayPlanner_->setViewMode(vmWeek);
    dayPlanner_->setFirstDayOfWeek(monthCalendar_->startWeek());
    dayPlanner_->setDate(sel);
    plannerSource_->setReadOnly(false);
    focusCurrent();
}

void SchedulePage::monthviewClick()
{
    PlannerLayoutHold hold(dayPlanner_, monthPlanner_);
    endInplaceEdits();
    refreshScheduleIfChanged();
    // The month planner follows the calendar's selected date, so a day chosen in another view
    // stays in sight here.
    monthPlanner_->showMonthOf(monthCalendar_->getSelectedDate());
    setViewButtons(View::Month);
    showPlanner(monthPlanner_);
}

void SchedulePage::timetablebutClick()
{
    PlannerLayoutHold hold(dayPlanner_, monthPlanner_);
    endInplaceEdits();
    plannerSource_->saveAll();
    const QDate sel = monthCalendar_->getSelectedDate();
    dayPlanner_->setDate(sel);
    setViewButtons(View::Timetable);
    showPlanner(dayPlanner_);
    dayPlanner_->setViewMode(vmMonth);
    dayPlanner_->setDate(sel);
}

void SchedulePage::mymonthCalendarDateChange(int changeType)
{
    // A day picked in the calendar has no time of day, so the remembered one is cleared. Type 0
    // keeps it, which firstLoad relies on.
    if (changeType != 0) dayTime_ = QTime();
    const QDate sel = monthCalendar_->getSelectedDate();
    // Type 2 asks for the week view and type 1 for the day view. If that view is already shown the
    // switch is skipped and only the date changes further down. The steps are those of the click
    // methods without their refresh, which follows at the end for all cases.
    if (changeType == 2 && view_ != View::Week) {
        endInplaceEdits();
        dayPlanner_->setDate(sel);
        setViewButtons(View::Week);
        showPlanner(dayPlanner_);
        dayPlanner_->setViewMode(vmWeek);
        dayPlanner_->setFirstDayOfWeek(monthCalendar_->startWeek());
        dayPlanner_->setDate(sel);
        plannerSource_->setReadOnly(false);
        focusCurrent();
    } else if (changeType == 1 && view_ != View::Day) {
        endInplaceEdits();
        setViewButtons(View::Day);
        dayPlanner_->setViewMode(vmDays);
        dayPlanner_->setDayCount(1);
        showPlanner(dayPlanner_);
        dayPlanner_->setDate(sel);
        focusCurrent();
    }
    if (view_ == View::Month) {
        // The month is rebuilt only when the calendar has moved to another one. A date without a
        // cell on the page leaves the cell selection as it is.
        if (monthPlanner_->year() != monthCalendar_->year() || monthPlanner_->month() != monthCalendar_->month())
            monthPlanner_->showMonthOf(monthCalendar_->firstDayOfMonth());
        int col = -1, row = -1;
        if (monthPlanner_->getCellOfDate(col, row, sel)) currentPlanner_->selectCell(col, row);
    }
    if (view_ == View::Timetable) {
        const QDate first = monthCalendar_->firstDayOfMonth();
        // Columns stand for the days of the calendar's month, counted from 0, so the 15th is
        // column 14. A selected date outside that month has no column, and the handler ends here.
        if (sel.year() != first.year() || sel.month() != first.month()) return;
        currentPlanner_->selectCell(sel.day() - 1, -1);
    }
    dayPlanner_->setDate(sel);
    dateLabel->setText(sel.toString(QStringLiteral("yyyy-MM-dd")));
    refreshSchedule(false);
    refreshDayTree();
}

void SchedulePage::mymonthCalendarClick()
{
    const QDate sel = monthCalendar_->getSelectedDate();
    const QDate shown = monthCalendar_->firstDayOfMonth();
    // Days of the neighbouring months also appear in the grid. Clicking 2 June on the May page
    // turns the calendar to June; a day of the shown month needs nothing more.
    if (sel.isValid() && (sel.year() != shown.year() || sel.month() != shown.month())) monthCalendar_->setDate(sel);
}

void SchedulePage::goToday()
{
    const QDate today = Clock::today();
    dayTime_ = Clock::time();
    monthCalendar_->setDate(today);
    // Set a second time because moving the calendar can run mymonthCalendarDateChange with a
    // nonzero type, which clears it. The first assignment serves code running during that change,
    // this one what comes after.
    dayTime_ = Clock::time();
    dateLabel->setText(today.toString(QStringLiteral("yyyy-MM-dd")));
}

void SchedulePage::goToDate()
{
    QDate d;
    // Cancelling the dialog or getting an invalid date leaves calendar and view untouched.
    if (!PickDate(this, d) || !d.isValid()) return;
    dayTime_ = QTime();
    monthCalendar_->setDate(d);
}

void SchedulePage::shiftMonths(int months)
{
    // QDate shortens the day where the target month lacks it: 31 January plus one month is the
    // last day of February, and going back then gives 28 or 29 January, not the 31st.
    monthCalendar_->setDate(monthCalendar_->getSelectedDate().addMonths(months));
}

void SchedulePage::shiftYears(int years)
{
    // The same shortening applies here: 29 February moved to a common year becomes the 28th.
    monthCalendar_->setDate(monthCalendar_->getSelectedDate().addYears(years));
}

void SchedulePage::showMonthOfYear(int month)
{
    dayTime_ = QTime();
    // Day 1 exists in every month. Keeping the selected day could form an invalid date, such as 31
    // April.
    monthCalendar_->setDate(QDate(monthCalendar_->getSelectedDate().year(), month, 1));
}

void SchedulePage::setTimeScaleMinutes(int minutes)
{
    // The number can come from the ini file as well as from the menu, so any integer may arrive
    // here.
    switch (minutes) {
    case 5: dayPlanner_->setTimeScale(ts5Minutes); break;
    case 10: dayPlanner_->setTimeScale(ts10Minutes); break;
    case 15: dayPlanner_->setTimeScale(ts15Minutes); break;
    case 20: dayPlanner_->setTimeScale(ts20Minutes); break;
    case 30: dayPlanner_->setTimeScale(ts30Minutes); break;
    case 60: dayPlanner_->setTimeScale(ts1Hour); break;
    default: break; // the planner keeps its scale
    }
}

// ---------------------------------------------------------------- mouse and keys

bool SchedulePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dateLabel && event->type() == QEvent::MouseButtonPress) {
        // Returning true afterwards ends the handling of the press, so the label does not process
        // it too.
        seldatePopupMenu->popup(QCursor::pos());
        return true;
    }
    if (watched == dayTree_ && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Delete) {
            // Delete is used up here for the tree's own entry. Other keys fall through to the base
            // class and keep their usual effect in the tree.
            treeDelete();
            return true;
        }
    }
    return ModuleView::eventFilter(watched, event);
}

void SchedulePage::plannerMouseDown(BasePlanner* planner, Qt::MouseButton button, const QPoint& pos)
{
    // The press and its cell are noted for every button and planner before the early returns,
    // since plannerMouseUp compares against them.
    mousePressed_ = true;
    const PlannerCell cell = planner->getCellAt(pos.x(), pos.y());
    pressedCol_ = cell.col;
    pressedRow_ = cell.row;
    if (planner != monthPlanner_ || button != Qt::LeftButton) return;
    const int c = cell.col, r = cell.row;
    // The negative cell is ruled out first, so neither cellHasMore nor moreMarkRect is asked about
    // a place outside the grid.
    if (c < 0 || r < 0 || !monthPlanner_->cellHasMore(c, r)) return;
    if (!monthPlanner_->moreMarkRect(c, r).contains(pos)) return;
    // The "more" mark: that day alone in the day planner.
    PlannerLayoutHold hold(dayPlanner_, monthPlanner_);
    // Tells plannerMouseUp that this press starts no range. Otherwise the release, now over
    // another planner or cell, would look like a drag and open a new item.
    pressedCol_ = -1;
    dayTime_ = QTime();
    const QDate day = monthPlanner_->cellDate(c, r);
    // view_ becomes Day before the calendar is moved. A date change of type 1 then finds the day
    // view already chosen and does not replace the one-day mode set below.
    setViewButtons(View::Day);
    dayPlanner_->setViewMode(vmOneDay);
    showPlanner(dayPlanner_);
    monthCalendar_->setSelectedDate(day);
    dayPlanner_->setDate(day);
    focusCurrent();
}

void SchedulePage::plannerMouseUp(BasePlanner* planner, Qt::MouseButton, const QPoint& pos)
{
    // A release without a press noted by plannerMouseDown is ignored.
    if (!mousePressed_) return;
    mousePressed_ = false;
    // With items selected the mouse was working on those, so it neither creates an item nor moves
    // the calendar.
    if (planner->selectedCount() > 0) return;
    const PlannerCell cell = planner->getCellAt(pos.x(), pos.y());
    // Releasing in another cell than the pressed one means a range was dragged: pressed at column
    // 2, row 10 and released at row 14, it starts a new item. A plain click ends in the same cell
    // and only moves the date.
    if (pressedCol_ >= 0 && (cell.col != pressedCol_ || cell.row != pressedRow_)) newtaskActExecute();
    PlanTime s, e;
    // The calendar is moved only to a valid day that differs from its own, which avoids a needless
    // reload on each click within the same day.
    if (planner->getSelectedTimes(s, e) && s.date().isValid() && s.date() != monthCalendar_->getSelectedDate()) {
        dayTime_ = QTime(); // a day picked in a planner carries no time
        monthCalendar_->setDate(s.date());
    }
}

void SchedulePage::plannerKeyDown(BasePlanner* planner, int key)
{
    if (key == Qt::Key_Delete) {
        itemDeleteExecute();
        return;
    }
    switch (key) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End: {
        PlanTime s, e;
        // Moving the selection by keyboard takes the calendar along once it reaches another day.
        // Moving between the hours of one day changes nothing here.
        if (planner->getSelectedTimes(s, e) && s.date().isValid() && s.date() != monthCalendar_->getSelectedDate()) {
            dayTime_ = QTime();
            monthCalendar_->setSelectedDate(s.date());
        }
        break;
    }
    default: break;
    }
}

void SchedulePage::plannerDblClick(BasePlanner* planner)
{
    // A double click on an item opens it; on an empty cell it begins a new one.
    if (planner->selectedCount() > 0) itemUpdateExecute();
    else newtaskActExecute();
}

// ---------------------------------------------------------------- entry points

ModuleView* CreateScheduleView(QWidget* parent) { return new SchedulePage(parent); }

bool ScheduleViewExists() { return SchedulePage::instance() != nullptr; }

void RunScheduleViewCommand(ScheduleViewCommand command)
{
    SchedulePage* v = SchedulePage::instance();
    // Commands sent before the view exists, or after it is gone, are dropped; this function does
    // not create it. ScheduleViewExists lets a caller find out beforehand.
    if (!v) return;
    switch (command) {
    case ScheduleViewCommand::DayView: v->dayviewClick(); break;
    case ScheduleViewCommand::WeekView: v->weekviewClick(); break;
    case ScheduleViewCommand::MonthView: v->monthviewClick(); break;
    case ScheduleViewCommand::GoToday: v->goToday(); break;
    case ScheduleViewCommand::GoToDate: v->goToDate(); break;
    case ScheduleViewCommand::SearchView: v->showReview(); break;
    }
}
