/*
 * Runs the schedule window: a left panel with a small calendar and the tree of one day, beside a
 * stack of day planner, month planner and review table. Both planners draw the items of
 * PlannerSource, which RefreshSchedule fills with a window of 42 days, while RefreshDayTree lists
 * the selected day. Commands write through ScheduleCommandStore with ownWrites_ raised, so the
 * view's own change notices start no full reload, and then either patch the items under a
 * SaveDetach or reload them. While the review table is shown, the item commands go to their table
 * counterparts instead.
 */
#include "schedule/Tfrmtasktable.h"
#include "core/Help.h"

#include "contacts/Contacts.h"
#include "core/AccountState.h"
#include "core/ChangeNotices.h"
#include "core/InternalLink.h"
#include "core/LongWork.h"
#include "core/ReportPreview.h"
#include "core/TCustomerData.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/RunSql.h"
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
#include "schedule/TMyCalendar.h"
#include "schedule/TQMDayPlanner.h"
#include "schedule/TQMImageList.h"
#include "schedule/TQMMonthPlanner.h"
#include "schedule/TQMPlannerSource.h"
#include "core/ProgramSettings.h"
#include "core/SettingsEvents.h"
#include "core/MainWindow.h"
#include "tasks/Tasks.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Set by the constructor. A QPointer turns null by itself when the view is destroyed, so
// instance() then returns null without any reset.
QPointer<Tfrmtasktable> g_scheduleView;

const char* const kMonthNames[12] = {"一月", "二月", "三月", "四月", "五月", "六月",
                                     "七月", "八月", "九月", "十月", "十一月", "十二月"};

// A record's node of the day tree. Its caption, record and icon are
// answered from the entry it was made from rather than stored as item data
// when the tree is filled; data set on it later (the record after an edit)
// is stored and answered instead. It is not editable.
class DayTreeRecordNode : public QStandardItem {
public:
    // A node without an icon when hasIcon is false.
    DayTreeRecordNode(DayTreeEntry entry, bool hasIcon, QPixmap icon)
        : entry_(std::move(entry)), icon_(std::move(icon)), set_(hasIcon ? 0 : NoIcon)
    {
    }

    QVariant data(int role) const override
    {
        // Each role first looks at its bit in set_. While the bit is clear the answer comes from
        // entry_, icon_ or the fixed flags; once it is raised the case breaks out to the value the
        // base class stores.
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            if (!(set_ & CaptionSet)) return entry_.caption;
            break;
        case Qt::DecorationRole:
            // With NoIcon raised and no icon stored, this falls through to the base class, which
            // has nothing for the role, so views get an empty variant and not an empty pixmap.
            if (!(set_ & (IconSet | NoIcon))) return QVariant(icon_);
            break;
        case DayTreeDelegate::InfoRole:
            if (!(set_ & InfoSet)) return QVariant::fromValue(entry_.info);
            break;
        case FlagsRole:
            // The default flags of a QStandardItem include editing. Answering the role here leaves
            // editing out without storing a value for each node.
            if (!(set_ & FlagsSet))
                return int(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
            break;
        default:
            break;
        }
        return QStandardItem::data(role);
    }
    void multiData(QModelRoleDataSpan roleDataSpan) const override
    {
        // Views may ask for several roles in one call. Each is passed through data(), so the
        // answers taken from the entry are found here too and not just the values stored in the
        // base class.
        for (QModelRoleData& roleData : roleDataSpan) roleData.setData(data(roleData.role()));
    }
    void setData(const QVariant& value, int role) override
    {
        // The bit is raised before the base class stores the value, because storing it sends a
        // change signal and a view that reads the node back at that moment must already get the
        // new value.
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: set_ |= CaptionSet; break;
        case Qt::DecorationRole: set_ |= IconSet; break;
        case DayTreeDelegate::InfoRole: set_ |= InfoSet; break;
        case FlagsRole: set_ |= FlagsSet; break;
        default: break;
        }
        QStandardItem::setData(value, role);
    }

private:
    // Where an item keeps its flags.
    static constexpr int FlagsRole = Qt::UserRole - 1;
    // One bit for each role answered from the entry, plus NoIcon from the constructor. A node with
    // an icon starts at 0; storing a caption makes it 1, and storing a record after that makes it
    // 5 (1 + 4).
    enum : quint8 { CaptionSet = 1, IconSet = 2, InfoSet = 4, FlagsSet = 8, NoIcon = 16 };

    DayTreeEntry entry_;
    QPixmap icon_;
    quint8 set_;
};

// Keeps the source's OnItemSave from writing while the view changes items.
class SaveDetach {
public:
    // A count and not a flag, so guards may overlap: with two alive the counter goes 1, 2, 1, 0,
    // and saving resumes only when the last one ends.
    explicit SaveDetach(int& counter) : c_(counter) { ++c_; }
    ~SaveDetach() { --c_; }
    // A copy would lower the counter a second time, and saves would then come through while
    // another guard is still alive.
    SaveDetach(const SaveDetach&) = delete;
    SaveDetach& operator=(const SaveDetach&) = delete;

private:
    int& c_;
};

TRC_Info infoOf(const TQMPlanItem* item)
{
    // Null items and items without a record both give a default record, so the fields can be read
    // without a test. Where the difference matters, callers ask hasInfo first. The result is a
    // copy: changes to it reach the item only through SetInfo.
    const TRC_Info* info = item ? item->Info() : nullptr;
    return info ? *info : TRC_Info();
}

// Both planners lay their lists out once, when the view has finished
// switching (mode, day count and date are set in turn).
class PlannerLayoutHold {
public:
    PlannerLayoutHold(TQMBasePlanner* a, TQMBasePlanner* b) : a_(a), b_(b)
    {
        // Both planners are held even when just one is about to be shown, since they draw from the
        // same source and a reload during the switch concerns both. The destructor releases them
        // on early returns and exceptions too.
        a_->HoldDisplay();
        b_->HoldDisplay();
    }
    ~PlannerLayoutHold()
    {
        a_->ReleaseDisplay();
        b_->ReleaseDisplay();
    }
    PlannerLayoutHold(const PlannerLayoutHold&) = delete;
    PlannerLayoutHold& operator=(const PlannerLayoutHold&) = delete;

private:
    TQMBasePlanner* a_;
    TQMBasePlanner* b_;
};

bool hasInfo(const TQMPlanItem* item) { return item && item->Info(); }

// The whole title of a shown schedule entry: views read only the first
// characters of a long title, so it is read again where it is edited or
// copied.
QString wholeScheduleTitle(const TRC_Info& info)
{
    // Only a schedule record marked as cut costs a database read. A null answer falls back to the
    // cut title, while an empty but non-null one is returned as it is.
    if (!info.TitleCut || info.Kind == QStringLiteral("人脉")) return info.Title;
    const QString whole = ScheduleCommandStore(Db()).wholeTitle(info.Id);
    return whole.isNull() ? info.Title : whole;
}

// Image 11 among the icons is what tells a reminder from the other contact dates; the record has
// no part in it. Deleting relies on this, so whoever adds a contact item must give a reminder that
// icon.
bool isContactReminder(TQMPlanItem* item)
{
    const TQMPlanIcons& icons = item->Icons();
    for (int i = 0; i < icons.Count(); ++i)
        if (icons.Get(i) == 11) return true;
    return false;
}

// Maps a menu tag to its image. The stored importance is the tag less one: tag 2 is stored as 1
// and shows image 3, which agrees with entry 1 of importanceImages in scheduleReport. Keep the two
// tables and the list of images in SetImportance in step. Any other tag gives -1, for no icon.
int importanceImageOfTag(int tag)
{
    switch (tag) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 7;
    default: return -1;
    }
}

QString recurringQuestion(const char* first)
{
    return QString::fromUtf8(first) + QStringLiteral("\r\r 是 - 循环序列日程\r\r 否 - 只是选择的日程");
}

} // namespace

// The menu actions whose visibility, state or text is changed just before a menu opens. The menus
// own the actions; this struct only points at them, and the view's destructor frees the struct.
struct Tfrmtasktable::MenuEntries {
    QAction* edit = nullptr;
    QAction* newItem = nullptr;
    QAction* copy = nullptr;
    QAction* paste = nullptr;
    QAction* del = nullptr;
    QAction* saveAsTask = nullptr;
    QAction* convert = nullptr;
    QAction* mail = nullptr;
    QAction* link = nullptr;
    QAction* done = nullptr;
    QAction* notDone = nullptr;
    QAction* importanceSep = nullptr;
    QAction* importance = nullptr;
    QAction* progress = nullptr;
    QAction* timeScale = nullptr;
    QAction* toToday = nullptr;
    QAction* goTo = nullptr;
    QAction* afterGoToSep = nullptr;
    QAction* viewsMenu = nullptr;
    QAction* exportSep = nullptr;
    QAction* exportAll = nullptr;      // N31 导出当前窗口数据
    QAction* exportSelected = nullptr; // N37 导出当前选择日程
    // The day tree's menu.
    QAction* tDelete = nullptr;
    QAction* tSaveAsTask = nullptr;
    QAction* tConvert = nullptr;
    QAction* tMail = nullptr;
    QAction* tLink = nullptr;
    QAction* tSep = nullptr;
    QAction* tDone = nullptr;
    QAction* tNotDone = nullptr;
};

Tfrmtasktable* Tfrmtasktable::instance() { return g_scheduleView; }

ScheduleReviewPanel* Tfrmtasktable::reviewPanel() const
{
    // Every call makes the table if there is none yet. Code that only wants to act on an existing
    // table tests gridPanel itself, as closeView, setViewButtons and tableShown do.
    if (!gridPanel) {
        // The review table is made when it is first needed (shown, asked
        // for its rows or its column layout): the planners open without it.
        auto* self = const_cast<Tfrmtasktable*>(this);
        // The panel shares the image list and the stack with the planners. Its column layout was
        // read by readSettings before the panel existed, so it waits in gridValue_ until it can be
        // applied here.
        self->gridPanel = new ScheduleReviewPanel(images_, client_);
        client_->addWidget(gridPanel);
        gridPanel->applyGridValue(gridValue_);
        connect(gridPanel, &ScheduleReviewPanel::tableMenuRequested, self, [self](const QPoint& pos) {
            self->tablePopupMenuPopup();
            self->taskPopupMenu->popup(pos);
        });
    }
    return gridPanel;
}

// The inputs of one load of the planners: the connection's change mark,
// the window, the settings that add or hide items and the calendar types
// (their order gives the images, their colours the fills).
struct Tfrmtasktable::LoadedWindowMark {
    Database::ChangeMark rows;
    QDate first;
    bool holidays = false;
    bool contactDates = false;
    bool hideDone = false;
    int imageCount = 0;
    // Type id and colour, with 0 standing for an invalid colour. Vectors compare position by
    // position, so the same types in another order also count as a change.
    QVector<QPair<int, QRgb>> types;
    bool operator==(const LoadedWindowMark&) const = default;
};

// The occurrences of the selected day's tree as the window's load picked
// them, good while the rows (the connection's change mark) and the
// calendar types (their order gives the images) stay as they were.
struct Tfrmtasktable::LoadedDay {
    DayTreePick pick;
    Database::ChangeMark rows;
    QVector<int> types;
};

namespace {
// Ids in list order and not sorted, so that RefreshDayTree notices a mere reordering of the types.
QVector<int> calendarTypeIds(const QVector<TStyle>& styles)
{
    QVector<int> ids;
    ids.reserve(styles.size());
    for (const TStyle& t : styles) ids.append(t.id);
    return ids;
}
} // namespace

Tfrmtasktable::Tfrmtasktable(QWidget* parent) : ModuleView(parent), m_(new MenuEntries)
{
    g_scheduleView = this;
    setObjectName(QStringLiteral("frmtasktable"));
    setWindowTitle(QStringLiteral("日程"));
    // The order matters: readSettings writes to the splitter, the calendar and the planners that
    // buildUi makes, and N40 from buildMenus has to exist before the first load, because addEntry
    // reads it.
    buildUi();
    buildMenus();
    readSettings();

    // Any change of the items after a load (an edit, a deletion, a type
    // icon, hidden items) leaves them no longer a copy of the stored rows.
    connect(PlannerSource, &TQMCustomSource::OnChange, this, [this] { loadedMark_.reset(); });
    connect(ScheduleRefresh::instance(), &ScheduleRefresh::refreshRequested, this, [this] {
        if (Tfrmtasktable::instance() != this) return;
        try {
            // Lowered first, so a reload that scheduleReload has already queued finds nothing left
            // to do and the rows are not read twice.
            reloadPending_ = false;
            RefreshSchedule(true);
            RefreshDayTree();
        } catch (...) {
        }
    });
    // The 日程安排 list of the chosen day follows every schedule change, the
    // view's own writes too (an item typed into a planner cell), once per
    // burst of notices.
    auto* dayTreeRefresh = new QTimer(this);
    dayTreeRefresh->setSingleShot(true);
    dayTreeRefresh->setInterval(0);
    connect(dayTreeRefresh, &QTimer::timeout, this, [this] { RefreshDayTree(); });
    connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, this,
            [this, dayTreeRefresh](RecordKind kind, qint64, ChangeKind) {
                // A notice that arrives while ownWrites_ is raised is taken for a write of this
                // view. The command that made it brings the planner items up to date itself, so
                // only the day tree is queued; a full reload would discard the items it is working
                // on.
                if (ownWrites_ > 0) {
                    if (kind == RecordKind::ScheduleItem || kind == RecordKind::ScheduleOccurrence)
                        dayTreeRefresh->start();
                    return;
                }
                // The images come before the reload, which passes their number to the loader and
                // turns image indices into icons.
                if (kind == RecordKind::CalendarType) loadImages();
                if (kind == RecordKind::ScheduleItem || kind == RecordKind::ScheduleOccurrence ||
                    kind == RecordKind::CalendarType || kind == RecordKind::Contact ||
                    kind == RecordKind::ContactReminder)
                    scheduleReload();
            });
    SettingsEvents* events = SettingsEvents::instance();
    connect(events, &SettingsEvents::applied, this,
            [this](const SysSettings& now, const SysSettings&) { applySettings(now); });
    connect(events, &SettingsEvents::chinaDateShown, this, [this](bool on) { QMMonthPlanner1->SetShowChinaDate(on); });
    connect(events, &SettingsEvents::activeDayChanged, this, [this](const QTime& start, const QTime& end) {
        try {
            QMDayPlanner1->SetActiveDayStart(start);
            QMDayPlanner1->SetActiveDayEnd(end);
        } catch (const PlannerError&) {
        }
    });
    connect(events, &SettingsEvents::scheduleReloadNeeded, this, [this] {
        RefreshSchedule(true);
        RefreshDayTree();
    });
}

Tfrmtasktable::~Tfrmtasktable()
{
    // As a child of the view the source would otherwise be deleted by the base destructor, at a
    // time when loadedMark_ and the other members used by its OnChange handler are already gone.
    loadedMark_.reset();
    // The source goes first, with its items, while the planners still exist.
    delete PlannerSource;
    PlannerSource = nullptr;
    delete m_;
}

// ---------------------------------------------------------------- building

void Tfrmtasktable::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    ToolBar3 = new QToolBar(this);
    ToolBar3->setObjectName(QStringLiteral("ToolBar3"));
    ToolBar3->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar3->setMinimumHeight(39);
    newTask_ = ToolBar3->addAction(QIcon(QStringLiteral(":/icons/nav04.svg")), QStringLiteral("新日程"), this,
                                   [this] { newTaskClick(); });
    newTask_->setObjectName(QStringLiteral("newTaskButton"));
    ToolBar3->addSeparator();
    delTool_ = ToolBar3->addAction(QStringLiteral("删除"), this, [this] { ItemDeleteExecute(); });
    delTool_->setObjectName(QStringLiteral("delToolButton"));
    if (MainWindow::hasSearchWindow()) {
        search_ = ToolBar3->addAction(QStringLiteral("超级搜索"), this, [] { MainWindow::showSearchWindow(); });
        search_->setObjectName(QStringLiteral("ToolButton11"));
    }
    today_ = ToolBar3->addAction(QStringLiteral("今天"), this, [this] { GoToday(); });
    today_->setObjectName(QStringLiteral("ToolButton14"));
    ToolBar3->addSeparator();
    viewGroup_ = new QActionGroup(this);
    viewGroup_->setExclusive(true);
    auto addView = [this](const char* name, const char* text, const char* hint, void (Tfrmtasktable::*slot)()) {
        QAction* a = ToolBar3->addAction(QString::fromUtf8(text), this, [this, slot] { (this->*slot)(); });
        a->setObjectName(QLatin1String(name));
        a->setToolTip(QString::fromUtf8(hint));
        a->setCheckable(true);
        viewGroup_->addAction(a);
        return a;
    };
    dayview = addView("dayview", "天", "日时间视图", &Tfrmtasktable::dayviewClick);
    weekview = addView("weekview", "周", "周时间视图", &Tfrmtasktable::weekviewClick);
    monthview = addView("monthview", "月", "月日历视图", &Tfrmtasktable::monthviewClick);
    timetablebut = addView("timetablebut", "月时间", "月时间视图", &Tfrmtasktable::timetablebutClick);
    // The review table is no planner view: choosing it releases the four.
    viewGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    ToolBar3->addSeparator();
    // The doubled ampersand shows as a single one; a lone ampersand would mark the next character
    // as a keyboard shortcut.
    ToolButton10 = ToolBar3->addAction(QStringLiteral("回顾&&搜索"), this, [this] { ToolButton10Click(); });
    ToolButton10->setObjectName(QStringLiteral("ToolButton10"));
    ToolButton10->setToolTip(QStringLiteral("列表搜索"));
    printButton = ToolBar3->addAction(QStringLiteral("打印预览"), this, [this] { printButtonClick(); });
    printButton->setObjectName(QStringLiteral("printButton"));
    outer->addWidget(ToolBar3);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("Splitter1"));
    splitter_->setChildrenCollapsible(false);
    outer->addWidget(splitter_, 1);

    // Left panel: navigation strip, mini calendar, day tree.
    rcrwpanel = new QWidget(splitter_);
    rcrwpanel->setObjectName(QStringLiteral("rcrwpanel"));
    // An explicit minimum replaces the wider one the layout would ask for, so a very narrow saved
    // width, such as the 10 from readSettings, can be restored.
    rcrwpanel->setMinimumWidth(1);
    auto* left = new QVBoxLayout(rcrwpanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    auto* nav = new QWidget(rcrwpanel);
    auto* navLayout = new QHBoxLayout(nav);
    navLayout->setContentsMargins(0, 2, 0, 2);
    navLayout->setSpacing(0);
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
        b->setMinimumWidth(textWidth);
        b->setMaximumWidth(textWidth + 4);
        QObject::connect(b, &QToolButton::clicked, nav, std::move(fn));
        navLayout->addWidget(b);
        return b;
    };
    navButton("SpeedButton5", "上年", [this] { ShiftYears(-1); });
    navButton("SpeedButton6", "上月", [this] { ShiftMonths(-1); });
    dateLabel = new QLabel(nav);
    dateLabel->setObjectName(QStringLiteral("dateLabel"));
    dateLabel->setAlignment(Qt::AlignCenter);
    dateLabel->setCursor(Qt::PointingHandCursor);
    // A QLabel has no signal for a click, so eventFilter catches the press and opens the month
    // menu.
    dateLabel->installEventFilter(this);
    navLayout->addWidget(dateLabel, 1);
    navButton("SpeedButton7", "下月", [this] { ShiftMonths(1); });
    navButton("SpeedButton8", "下年", [this] { ShiftYears(1); });
    left->addWidget(nav);
    MymonthCalendar = new TMyCalendar(rcrwpanel);
    MymonthCalendar->setObjectName(QStringLiteral("MymonthCalendar"));
    MymonthCalendar->setMinimumHeight(160);
    left->addWidget(MymonthCalendar);
    auto* caption = new QLabel(QStringLiteral("日程安排"), rcrwpanel);
    caption->setObjectName(QStringLiteral("dayTreeCaption"));
    caption->setContentsMargins(4, 3, 4, 3);
    left->addWidget(caption);
    TreeView1 = new QTreeView(rcrwpanel);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeView1->setItemDelegate(new DayTreeDelegate(TreeView1));
    // Lets the tree measure one row and use that height for all of them, which holds while every
    // node is drawn at the same height.
    TreeView1->setUniformRowHeights(true);
    TreeView1->installEventFilter(this);
    dayModel_ = new QStandardItemModel(this);
    TreeView1->setModel(dayModel_);
    left->addWidget(TreeView1, 1);

    // Planners on one source.
    client_ = new QStackedWidget(splitter_);
    PlannerSource = new TQMPlannerSource(this);
    PlannerSource->setObjectName(QStringLiteral("PlannerSource"));
    images_ = new TQMImageList(QSize(16, 16), this);
    loadImages();
    PlannerSource->SetImages(images_);
    QMDayPlanner1 = new TQMDayPlanner(client_);
    QMDayPlanner1->setObjectName(QStringLiteral("QMDayPlanner1"));
    QMMonthPlanner1 = new TQMMonthPlanner(client_);
    QMMonthPlanner1->setObjectName(QStringLiteral("QMMonthPlanner1"));
    for (TQMBasePlanner* p : {static_cast<TQMBasePlanner*>(QMDayPlanner1), static_cast<TQMBasePlanner*>(QMMonthPlanner1)}) {
        p->setFont(QFont(QStringLiteral("宋体"), 9));
        p->SetSource(PlannerSource);
        p->SetCopyOnDrop(true);
        // An in-place edit of a schedule entry starts from its whole title, read from the database
        // if the caption holds only the beginning. Starting from the cut caption would store the
        // cut text as the new title after any change. Other items are edited by their caption.
        p->SetEditTextProvider([](const TQMPlanItem* item) {
            return hasInfo(item) && item->Kind() == QStringLiteral("日程") ? wholeScheduleTitle(infoOf(item)) : item->Caption();
        });
        p->setContextMenuPolicy(Qt::CustomContextMenu);
        client_->addWidget(p);
        connectPlanner(p);
    }
    // The panel has to stay at index 0 and the stack at index 1: the stretch is given to index 1,
    // and saveLayout and showEvent read the panel's width from the first of the splitter's sizes.
    splitter_->addWidget(rcrwpanel);
    splitter_->addWidget(client_);
    splitter_->setStretchFactor(1, 1);
    currentPlanner_ = QMMonthPlanner1;

    connect(PlannerSource, &TQMCustomSource::OnItemSave, this, [this](TQMPlanItem* item) { PlannerSourceItemSave(item); });
    connect(MymonthCalendar, &TMyCalendar::OnDateChange, this,
            [this](const QDate&, int changeType) { MymonthCalendarDateChange(changeType); });
    connect(MymonthCalendar, &TMyCalendar::OnClick, this, [this] { MymonthCalendarClick(); });
    connect(MymonthCalendar, &TMyCalendar::OnDblClick, this, [this] { newTaskClick(); });
    connect(TreeView1, &QTreeView::doubleClicked, this, [this](const QModelIndex&) { TreeOpen(); });
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex node = TreeView1->indexAt(pos);
        // The root row and empty space carry no record, so no menu opens there.
        if (!node.isValid() || !node.data(DayTreeDelegate::InfoRole).canConvert<TRC_Info>()) return;
        // The handlers of this menu find their record through the tree's current index, so the row
        // under the mouse is made current before the menu appears.
        TreeView1->setCurrentIndex(node);
        preparePopupMenu1(node);
        PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(pos));
    });
}

void Tfrmtasktable::connectPlanner(TQMBasePlanner* p)
{
    connect(p, &TQMBasePlanner::OnMouseDown, this,
            [this, p](Qt::MouseButton b, Qt::KeyboardModifiers, const QPoint& pos) { plannerMouseDown(p, b, pos); });
    connect(p, &TQMBasePlanner::OnMouseUp, this,
            [this, p](Qt::MouseButton b, Qt::KeyboardModifiers, const QPoint& pos) { plannerMouseUp(p, b, pos); });
    connect(p, &TQMBasePlanner::OnKeyDown, this, [this, p](int key, Qt::KeyboardModifiers) { plannerKeyDown(p, key); });
    connect(p, &TQMBasePlanner::OnDblClick, this, [this, p] { plannerDblClick(p); });
    connect(p, &TQMBasePlanner::OnClick, this, [this, p] {
        if (p == QMMonthPlanner1 && p->isVisible()) p->setFocus();
    });
    connect(p, &QWidget::customContextMenuRequested, this, [this, p](const QPoint& pos) {
        // Only the planner on show may open the menu, since the menu's commands work on the
        // selection of currentPlanner_.
        if (p != currentPlanner_) return;
        taskPopupMenuPopup();
        taskPopupMenu->popup(p->mapToGlobal(pos));
    });
}

void Tfrmtasktable::buildMenus()
{
    // The month menu of the date label.
    seldatePopupMenu = new QMenu(this);
    seldatePopupMenu->setObjectName(QStringLiteral("seldatePopupMenu"));
    for (int m = 1; m <= 12; ++m) {
        QAction* a = seldatePopupMenu->addAction(QString::fromUtf8(kMonthNames[m - 1]), this, [this, m] { ShowMonthOfYear(m); });
        // The month number travels as the action's data because its text is rewritten at each
        // opening. With 2024 selected, the action for month 3 reads "2024 三月", and its name comes
        // from index 2 of kMonthNames.
        a->setData(m);
    }
    connect(seldatePopupMenu, &QMenu::aboutToShow, this, [this] {
        const int year = MymonthCalendar->GetSelectedDate().year();
        for (QAction* a : seldatePopupMenu->actions())
            a->setText(QString::number(year) + QLatin1Char(' ') + QString::fromUtf8(kMonthNames[a->data().toInt() - 1]));
    });

    // The planners' menu.
    taskPopupMenu = new QMenu(this);
    taskPopupMenu->setObjectName(QStringLiteral("taskPopupMenu"));
    m_->edit = taskPopupMenu->addAction(QStringLiteral("编辑"), this, [this] { ItemUpdateExecute(); });
    m_->newItem = taskPopupMenu->addAction(QStringLiteral("新建日程"), this, [this] { newTaskClick(); });
    taskPopupMenu->addSeparator();
    m_->copy = taskPopupMenu->addAction(QStringLiteral("复制"), this, [this] { CopyItem(); });
    m_->paste = taskPopupMenu->addAction(QStringLiteral("粘贴"), this, [this] { PasteItem(); });
    m_->del = taskPopupMenu->addAction(QStringLiteral("删除"), this, [this] { ItemDeleteExecute(); });
    m_->saveAsTask = taskPopupMenu->addAction(QStringLiteral("另存为任务"), this, [this] { SaveAsTask(false); });
    m_->convert = taskPopupMenu->addAction(QStringLiteral("转换为任务"), this, [this] { SaveAsTask(true); });
    m_->mail = taskPopupMenu->addAction(QStringLiteral("通过邮件发送"), this, [this] { MailItem(); });
    m_->link = taskPopupMenu->addAction(QStringLiteral("复制内部链接地址"), this, [this] { CopyInternalLinks(); });
    taskPopupMenu->addSeparator();
    m_->done = taskPopupMenu->addAction(QStringLiteral("已完成"), this, [this] { SetProgress(100); });
    // Sets 50 and not 0. Anything other than 100 takes the entry out of the done state that
    // addEntry and ToggleHideDone test for.
    m_->notDone = taskPopupMenu->addAction(QStringLiteral("未完成"), this, [this] { SetProgress(50); });
    // A checkable action flips its state before it calls its handler, so ToggleHideDone reads the
    // new state from N40.
    N40 = taskPopupMenu->addAction(QStringLiteral("隐藏已完成"), this, [this] { ToggleHideDone(); });
    N40->setCheckable(true);
    m_->importanceSep = taskPopupMenu->addSeparator();
    QMenu* importance = taskPopupMenu->addMenu(QStringLiteral("轻重缓急"));
    m_->importance = importance->menuAction();
    // The menu order differs from the tag order. The tag is what counts: SetImportance stores it
    // less one and importanceImageOfTag picks the image by it.
    const struct { const char* text; int tag; } levels[] = {
        {"重要不紧急", 2}, {"重要且紧急", 1}, {"紧急不重要", 3}, {"不紧急不重要", 4}};
    for (const auto& l : levels)
        importance->addAction(QString::fromUtf8(l.text), this, [this, tag = l.tag] { SetImportance(tag); });
    QMenu* progress = taskPopupMenu->addMenu(QStringLiteral("完成"));
    m_->progress = progress->menuAction();
    for (int p : {0, 25, 50, 75, 100})
        progress->addAction(QString::number(p) + QLatin1Char('%'), this, [this, p] { SetProgress(p); });
    taskPopupMenu->addSeparator();
    QMenu* scale = taskPopupMenu->addMenu(QStringLiteral("时间刻度"));
    m_->timeScale = scale->menuAction();
    for (int minutes : {60, 30, 20, 15, 10, 5})
        scale->addAction(QString::number(minutes) + QStringLiteral("分钟"), this,
                         [this, minutes] { SetTimeScaleMinutes(minutes); });
    m_->toToday = taskPopupMenu->addAction(QStringLiteral("到今天"), this, [this] { GoToday(); });
    m_->goTo = taskPopupMenu->addAction(QStringLiteral("日期转到"), this, [this] { GoToDate(); });
    m_->afterGoToSep = taskPopupMenu->addSeparator();
    QMenu* views = taskPopupMenu->addMenu(QStringLiteral("视图"));
    views->addAction(QStringLiteral("天时间视图"), this, [this] { dayviewClick(); });
    views->addAction(QStringLiteral("周时间视图"), this, [this] { weekviewClick(); });
    views->addAction(QStringLiteral("月日历视图"), this, [this] { monthviewClick(); });
    views->addAction(QStringLiteral("月时间视图"), this, [this] { timetablebutClick(); });
    views->addAction(QStringLiteral("日程表格视图"), this, [this] { ToolButton10Click(); })
        ->setObjectName(QStringLiteral("N13"));
    m_->viewsMenu = views->menuAction();
    m_->exportSep = taskPopupMenu->addSeparator();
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
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    m_->tDelete = PopupMenu1->addAction(QStringLiteral("删除"), this, [this] { TreeDelete(); });
    m_->tSaveAsTask = PopupMenu1->addAction(QStringLiteral("另存为任务"), this, [this] { TreeSaveAsTask(false); });
    m_->tConvert = PopupMenu1->addAction(QStringLiteral("转换为任务"), this, [this] { TreeSaveAsTask(true); });
    m_->tMail = PopupMenu1->addAction(QStringLiteral("通过邮件发送"), this, [this] { TreeMail(); });
    m_->tLink = PopupMenu1->addAction(QStringLiteral("复制内部链接地址"), this, [this] { TreeCopyLink(); });
    m_->tSep = PopupMenu1->addSeparator();
    m_->tDone = PopupMenu1->addAction(QStringLiteral("已完成"), this, [this] { TreeSetProgress(100); });
    m_->tNotDone = PopupMenu1->addAction(QStringLiteral("未完成"), this, [this] { TreeSetProgress(50); });
}

// Refills the shared list from the account's calendar types. images_ must exist by then. Records
// refer to images by index, so a change of the types calls for this before the items are loaded
// again.
void Tfrmtasktable::loadImages()
{
    FillScheduleImages(*images_, Account().CalendarStyles);
}

void Tfrmtasktable::readSettings()
{
    IniFile ini(ConfigIniPath());
    const QString TASK = QStringLiteral("TASK"), SYS = QStringLiteral("SYS");
    // A stored width of 4 or less becomes 10, so the panel can still be seen and dragged. In a
    // view 1000 wide the default of 170 leaves 830 for the planners, and the planners are given at
    // least 100 in any case.
    leftWidth_ = ini.readInteger(TASK, QStringLiteral("LEFTWidth"), 170);
    if (leftWidth_ <= 4) leftWidth_ = 10;
    splitter_->setSizes({leftWidth_, qMax(100, width() - leftWidth_)});
    // Kept for firstLoad, which opens the day view for 0, the week view for 1, the review table
    // for 3 and the month for any other value, the default 2 included.
    firstView_ = ini.readInteger(SYS, QStringLiteral("ViewType"), 2);
    gridValue_ = ini.readString(TASK, QStringLiteral("ListGridValue"), QString());
    SetTimeScaleMinutes(ini.readInteger(TASK, QStringLiteral("TimeScale"), 30));
    const QTime start = QTime::fromString(ini.readString(TASK, QStringLiteral("TimeDayStart"), QStringLiteral("08:00:00")),
                                          QStringLiteral("HH:mm:ss"));
    const QTime end = QTime::fromString(ini.readString(TASK, QStringLiteral("TimeDayEnd"), QStringLiteral("18:00:00")),
                                        QStringLiteral("HH:mm:ss"));
    try {
        if (start.isValid()) QMDayPlanner1->SetActiveDayStart(start);
        if (end.isValid()) QMDayPlanner1->SetActiveDayEnd(end);
    } catch (const PlannerError&) {
    }
    QMMonthPlanner1->SetShowChinaDate(ini.readBool(SYS, QStringLiteral("ShowCh"), true));
    QColor bg;
    // A text that cannot be decoded leaves the month planner with its own background, and the day
    // planner then copies it so that both look alike.
    if (VclColor::tryDecode(ini.readString(TASK, QStringLiteral("bgColor"), QStringLiteral("$0055D3FD")), bg)) {
        QMMonthPlanner1->SetBackgroundColor(bg);
        QMDayPlanner1->SetBackgroundColor(bg);
    } else {
        QMDayPlanner1->SetBackgroundColor(QMMonthPlanner1->BackgroundColor());
    }
    int weekStart = ini.readInteger(TASK, QStringLiteral("WeekStart"), 1);
    // A stored 7 becomes 0, the number the same day has in the range from 0 to 6.
    if (weekStart == 7) weekStart = 0;
    QMDayPlanner1->SetFirstDayOfWeek(weekStart);
    QMMonthPlanner1->SetFirstDayOfWeek(weekStart);
    MymonthCalendar->SetStartWeek(((weekStart % 7) + 7) % 7);
    for (int d = 0; d < 7; ++d) {
        // Days 1 to 5 count as working days unless the settings say otherwise. Both outcomes are
        // written, so the planner's own defaults do not show through.
        const bool work = ini.readBool(TASK, QStringLiteral("WorkWeek%1").arg(d), d >= 1 && d <= 5);
        if (work) QMMonthPlanner1->AddWorkDay(d);
        else QMMonthPlanner1->RemoveWorkDay(d);
    }
}

void Tfrmtasktable::applySettings(const SysSettings& now)
{
    QMMonthPlanner1->SetShowChinaDate(now.showChinaDate);
    QColor bg;
    if (VclColor::tryDecode(now.scheduleBgColor, bg)) {
        QMMonthPlanner1->SetBackgroundColor(bg);
        QMDayPlanner1->SetBackgroundColor(bg);
    }
    for (int d = 0; d < 7; ++d) {
        if (now.workWeek[d]) QMMonthPlanner1->AddWorkDay(d);
        else QMMonthPlanner1->RemoveWorkDay(d);
    }
    try {
        QMDayPlanner1->SetActiveDayStart(now.dayStart);
        QMDayPlanner1->SetActiveDayEnd(now.dayEnd);
    } catch (const PlannerError&) {
    }
    // Brings any number into 0 to 6. The remainder keeps its sign in C++, so 7 is added in
    // between: 7 gives 0, and -1 gives (-1 + 7) % 7 = 6.
    const int ws = ((now.weekStart % 7) + 7) % 7;
    // Compared before SetStartWeek overwrites the old value. The first day of the loaded window
    // depends on the start of the week, so a change here needs other rows, while colours, hours
    // and working days only alter the drawing.
    const bool weekChanged = MymonthCalendar->StartWeek() != ws;
    QMDayPlanner1->SetFirstDayOfWeek(ws);
    QMMonthPlanner1->SetFirstDayOfWeek(ws);
    MymonthCalendar->SetStartWeek(ws);
    if (weekChanged) {
        RefreshSchedule(true);
        RefreshDayTree();
    }
}

// ---------------------------------------------------------------- ModuleView

void Tfrmtasktable::firstLoad()
{
    const QDate today = Clock::today();
    QMMonthPlanner1->ShowMonthOf(today);
    QMDayPlanner1->SetDate(today);
    {
        // The calendar is set silently, because its handler would refresh the items and the tree
        // before a view has been chosen. The handler is called once by hand further down.
        const QSignalBlocker block(MymonthCalendar);
        MymonthCalendar->SetDate(today);
        MymonthCalendar->SetSelectedDate(today);
    }
    // Today opens at the present time, not at midnight. The call with change type 0 below leaves
    // this value alone, so the day tree is built for this moment.
    dayTime_ = Clock::time();
    switch (firstView_) {
    case 0: dayviewClick(); break;
    case 1: weekviewClick(); break;
    case 3: ToolButton10Click(); break;
    default: monthviewClick(); break;
    }
    MymonthCalendarDateChange(0);
    dateLabel->setText(today.toString(QStringLiteral("yyyy-MM-dd")));
    // Until this is set, showEvent leaves the splitter alone.
    loadedOnce_ = true;
}

void Tfrmtasktable::perSwitch()
{
    // Not forced, so coming back to the view reads rows only if the calendar's month is no longer
    // the loaded one. Changes of rows meanwhile arrive through the change notices.
    RefreshSchedule(false);
    splitter_->setSizes({rcrwpanel->width() > 0 ? rcrwpanel->width() : leftWidth_, qMax(100, width() - leftWidth_)});
}

void Tfrmtasktable::showEvent(QShowEvent* e)
{
    ModuleView::showEvent(e);
    if (!loadedOnce_) return;
    const QList<int> sizes = splitter_->sizes();
    // Steps in only when the panel came out with no width at all; a width the user has dragged is
    // left as it is.
    if (sizes.size() == 2 && sizes[0] != leftWidth_ && leftWidth_ > 0 && rcrwpanel->width() == 0)
        splitter_->setSizes({leftWidth_, qMax(100, width() - leftWidth_)});
}

void Tfrmtasktable::saveLayout()
{
    IniFile ini(ConfigIniPath());
    const int w = splitter_->sizes().value(0, leftWidth_);
    // A width of 0 is not saved, since it would bring the panel back as a sliver. The width read
    // at the start is written again instead.
    ini.writeInteger(QStringLiteral("TASK"), QStringLiteral("LEFTWidth"), w > 0 ? w : leftWidth_);
    ini.writeInteger(QStringLiteral("TASK"), QStringLiteral("TimeScale"), QMDayPlanner1->SlotMinutes());
    ini.writeString(QStringLiteral("TASK"), QStringLiteral("ListGridValue"), reviewPanel()->gridValue());
}

void Tfrmtasktable::closeView()
{
    // Typed remark and summary are kept.
    if (gridPanel) gridPanel->saveNotes();
}

// Names exactly the six commands that runCommand carries out, so a command added to one of them
// has to be added to the other.
bool Tfrmtasktable::supports(ViewCommand command) const
{
    return command == ViewCommand::NewItem || command == ViewCommand::Delete || command == ViewCommand::GoToday ||
           command == ViewCommand::SelectAll || command == ViewCommand::PrintPreview || command == ViewCommand::Print;
}

void Tfrmtasktable::runCommand(ViewCommand command)
{
    switch (command) {
    case ViewCommand::NewItem: newTaskClick(); break;
    case ViewCommand::Delete:
        // With the focus in the day tree the tree's record is deleted, otherwise the item selected
        // in the planner or the rows selected in the review table.
        if (TreeView1->hasFocus()) TreeDelete();
        else ItemDeleteExecute();
        break;
    case ViewCommand::GoToday: GoToday(); break;
    case ViewCommand::SelectAll:
        if (tableShown()) reviewPanel()->selectAll();
        break;
    case ViewCommand::PrintPreview: printButtonClick(); break;
    case ViewCommand::Print: PrintSchedule(); break;
    default: break;
    }
}

// ---------------------------------------------------------------- loading

void Tfrmtasktable::endInplaceEdits()
{
    // Called before items are reloaded, views are switched or a report is made, so that no editor
    // stays open on an item that is about to go.
    QMDayPlanner1->EndInplaceEdit(true);
    QMMonthPlanner1->EndInplaceEdit(true);
}

void Tfrmtasktable::scheduleReload()
{
    // Joins a burst of notices into one reload. The first call queues it and later ones return
    // here until it has run. A burst of ten changed rows therefore reads the window once.
    if (reloadPending_) return;
    reloadPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // The flag may have been lowered since the timer was started, by a refresh request that
        // has already loaded everything.
        if (!reloadPending_) return;
        reloadPending_ = false;
        RefreshSchedule(true);
        RefreshDayTree();
    });
}

TQMPlanItem* Tfrmtasktable::addEntry(const ScheduleEntry& e)
{
    // Finished entries are added hidden and not left out, so ToggleHideDone can bring them back
    // without reading the rows again.
    const bool hide = e.progress == 100 && N40->isChecked();
    // The last argument fills in what AddItem has no parameter for. It holds the entry by
    // reference, so it has to run before AddItem returns. Callers add items under a SaveDetach, as
    // RefreshSchedule and PasteItem do, because a loaded item must not be written back.
    return PlannerSource->AddItem(QString(), e.caption, e.planStart, e.planEnd,
                                  e.allDay, e.marked, e.color, e.status, [&e, hide](TQMPlanItem* item) {
                                      item->SetKind(e.kindText());
                                      if (e.hasInfo) item->SetInfo(e.record());
                                      for (int icon : e.icons) item->Icons().Add(icon);
                                      item->SetProgress(e.progress);
                                      item->SetReadOnly(e.readOnly);
                                      if (hide) item->SetVisible(false);
                                  });
}

// Collects the inputs of a load as they are now. RefreshSchedule stores the result after loading,
// and RefreshScheduleIfChanged compares a fresh one with it. A new setting that adds, hides or
// colours items belongs in here, or a switch of views would keep stale items.
Tfrmtasktable::LoadedWindowMark Tfrmtasktable::currentWindowMark() const
{
    LoadedWindowMark m;
    m.rows = Db().changeMark();
    m.first = ScheduleLoader::windowStart(MymonthCalendar->FirstDayOfMonth(), MymonthCalendar->StartWeek());
    m.holidays = Settings().ShowHolidays;
    m.contactDates = Settings().ShowContactDates;
    m.hideDone = N40->isChecked();
    m.imageCount = images_->Count();
    for (const TStyle& t : Account().CalendarStyles)
        m.types.append({t.id, t.color.isValid() ? t.color.rgba() : QRgb(0)});
    return m;
}

void Tfrmtasktable::RefreshScheduleIfChanged()
{
    // The items are kept only if all the conditions hold. A null loadedMark_ means that an item
    // has changed or that no load was completed, and without a connection there is nothing to
    // compare with, so both lead to the full load.
    TCustomerData* data = TCustomerData::instance();
    // Items whose write failed hold edits the account does not: those go
    // back to the stored rows, as a full load does.
    if (loadedMark_ && unsavedItems_.isEmpty() && data && data->isConnected() &&
        loadedMonth_ == MymonthCalendar->FirstDayOfMonth() && *loadedMark_ == currentWindowMark()) {
        // The full load would have closed open editors as its first step, so the short way does
        // the same.
        endInplaceEdits();
        return;
    }
    RefreshSchedule(true);
}

void Tfrmtasktable::RefreshSchedule(bool force)
{
    endInplaceEdits();
    const QDate M = MymonthCalendar->FirstDayOfMonth();
    // Within the loaded month an unforced call reads nothing: going from the 3rd to the 20th keeps
    // the items, while going to the next month loads its window. Callers that know of changed rows
    // must pass true.
    if (!force && loadedMonth_.isValid() && loadedMonth_.toString(QStringLiteral("yyyyMM")) == M.toString(QStringLiteral("yyyyMM")))
        return;
    loadedMonth_ = M;
    // Both marks are dropped at the start and set only when the load has come through, so a load
    // broken off by an exception never passes for a complete one.
    loadedMark_.reset();
    loadedDay_.reset();
    MymonthCalendar->MarkDay(true, QDate());
    // Clearing and refilling the source must not write items back. The guard lasts to the end of
    // the method, so it covers the holidays and contact dates as well.
    SaveDetach detach(saveDetached_);
    PlannerSource->Clear();
    // The set holds pointers to items of the old content, so it has to be emptied together with
    // the source.
    unsavedItems_.clear();
    PlannerSource->BeginBulkAdd();
    TCustomerData* data = TCustomerData::instance();
    if (data && data->isConnected()) {
        // The window is 42 days, or six weeks, counting both ends: with 29 April as the first day
        // the last is 9 June. AddContactDates uses the same range, and the two have to agree.
        const QDate first = ScheduleLoader::windowStart(M, MymonthCalendar->StartWeek());
        ScheduleLoader loader(Db());
        // The selected day's tree is picked on the way: the rows as they
        // were before the read (a write since leaves the pick unused).
        const QDateTime day = selectedDayMoment();
        auto loadedDay = day.date().isValid()
                             ? std::make_unique<LoadedDay>(LoadedDay{DayTreePick(day), Db().changeMark(),
                                                                     calendarTypeIds(Account().CalendarStyles)})
                             : nullptr;
        // Each row becomes its item as it is read: no list of entries.
        loader.eachOccurrence(
            first, first.addDays(41), Account().CalendarStyles, images_->Count(),
            [this](ScheduleEntry& e) {
                addEntry(e);
                MymonthCalendar->MarkDay(false, e.planStart.date());
            },
            loadedDay ? &loadedDay->pick : nullptr);
        // A pick is kept only if the read has completed it. Otherwise loadedDay_ stays null and
        // RefreshDayTree reads the day's occurrences itself.
        if (loadedDay && loadedDay->pick.complete()) loadedDay_ = std::move(loadedDay);
        if (Settings().ShowHolidays) AddHolidays();
        if (Settings().ShowContactDates) AddContactDates();
    }
    PlannerSource->EndBulkAdd();
    // Taken after the bulk add has ended. Adding items can raise OnChange, whose handler drops
    // loadedMark_, so a mark set any earlier could be lost at once.
    if (data && data->isConnected()) loadedMark_ = std::make_unique<LoadedWindowMark>(currentWindowMark());
}

void Tfrmtasktable::AddHolidays()
{
    const QDate M = MymonthCalendar->FirstDayOfMonth();
    const QDate first = ScheduleLoader::windowStart(M, MymonthCalendar->StartWeek());
    for (const ScheduleEntry& e : ScheduleLoader::holidays(M, first)) addEntry(e);
}

void Tfrmtasktable::AddContactDates()
{
    TCustomerData* data = TCustomerData::instance();
    if (!data || !data->isConnected()) return;
    const QDate M = MymonthCalendar->FirstDayOfMonth();
    const QDate first = ScheduleLoader::windowStart(M, MymonthCalendar->StartWeek());
    ScheduleLoader loader(Db());
    for (const ScheduleEntry& e : loader.contactDates(first, first.addDays(41))) addEntry(e);
}

QDateTime Tfrmtasktable::selectedDayMoment() const
{
    // Seconds are cut off: 14:35:20 gives 14:35. An invalid dayTime_, as left by picking a day in
    // the calendar or a planner, stands for midnight. The load and the tree both take their moment
    // from here, which lets RefreshDayTree recognise a matching pick.
    return QDateTime(MymonthCalendar->GetSelectedDate(), dayTime_.isValid() ? QTime(dayTime_.hour(), dayTime_.minute()) : QTime(0, 0));
}

void Tfrmtasktable::RefreshDayTree()
{
    // Emptied before the tests below, so the tree stays empty without a connection or a valid date
    // and does not go on showing the previous day.
    dayModel_->clear();
    dayTreeFromLoad_ = false;
    TCustomerData* data = TCustomerData::instance();
    if (!data || !data->isConnected()) return;
    const QDateTime D = selectedDayMoment();
    if (!D.date().isValid()) return;
    // Painting stops until the rows are in. There is no return between here and the line that
    // turns it on again, and one added later would leave the tree frozen.
    TreeView1->setUpdatesEnabled(false);
    auto* root = new QStandardItem(ScheduleLoader::dayTreeRootCaption(D.date()));
    root->setData(ScheduleImage(0), Qt::DecorationRole);
    root->setEditable(false);
    dayModel_->appendRow(root);
    ScheduleLoader loader(Db());
    const QVector<TStyle>& styles = Account().CalendarStyles;
    // The nodes join the tree in one insertion.
    QVector<DayTreeEntry> entries = loader.dayTreeContacts(D.date());
    // The day of the window just loaded, its rows unchanged since: its
    // occurrences as the load picked them.
    dayTreeFromLoad_ = loadedDay_ && loadedDay_->pick.day().date() == D.date() &&
                       loadedDay_->pick.day().time() == D.time() && loadedDay_->rows == Db().changeMark() &&
                       loadedDay_->types == calendarTypeIds(styles);
    // Contacts stand first and the occurrences follow, whether they come from the window's load or
    // from a read of their own.
    if (dayTreeFromLoad_) entries += loadedDay_->pick.nodes();
    else entries += loader.dayTreeOccurrences(D, styles);
    QList<QStandardItem*> nodes;
    nodes.reserve(entries.size());
    const int images = images_->Count();
    for (DayTreeEntry& e : entries) {
        // An image index outside the list gives a node without an icon. This is worked out before
        // the entry is moved into the node, after which it can no longer be relied on.
        const bool hasIcon = e.image >= 0 && e.image < images;
        QPixmap icon = hasIcon ? images_->Pixmap(e.image) : QPixmap();
        nodes.append(new DayTreeRecordNode(std::move(e), hasIcon, std::move(icon)));
    }
    // The root takes over the nodes, and the model frees them at the next clear().
    if (!nodes.isEmpty()) root->appendRows(nodes);
    TreeView1->setUpdatesEnabled(true);
    // Clearing the model has also dropped which nodes were open, so the tree is opened again after
    // each fill.
    TreeView1->expandAll();
    TreeView1->scrollToTop();
    TreeView1->horizontalScrollBar()->setValue(0);
}

// ---------------------------------------------------------------- views

void Tfrmtasktable::setViewButtons(View v)
{
    // Leaving the review table stores its typed notes. The old view is needed for this test, so it
    // comes before view_ is overwritten.
    if (view_ == View::Table && v != View::Table && gridPanel) gridPanel->saveNotes();
    view_ = v;
    if (v == View::Table) {
        // The table has no button in the group. The last checked one can be released only because
        // the group's policy allows having none checked.
        if (QAction* checked = viewGroup_->checkedAction()) checked->setChecked(false);
        return;
    }
    QAction* a = v == View::Day ? dayview : v == View::Week ? weekview : v == View::Month ? monthview : timetablebut;
    // Checking an action from code does not trigger it, so this does not run the view's click
    // handler a second time.
    a->setChecked(true);
}

bool Tfrmtasktable::tableShown() const
{
    // All three tests are needed: view_ is switched before the panel is brought to the front, and
    // the panel may not have been made yet. The item commands use the answer to choose between
    // planner and table.
    return view_ == View::Table && gridPanel && client_->currentWidget() == gridPanel;
}

void Tfrmtasktable::ToolButton10Click()
{
    endInplaceEdits();
    QMMonthPlanner1->EndInplaceEdit(true);
    setViewButtons(View::Table);
    reviewPanel()->openView(Clock::today());
    client_->setCurrentWidget(reviewPanel());
    // No planner is current behind the table, so selectedItem() returns null, focusCurrent() does
    // nothing and PasteItem gives up.
    currentPlanner_ = nullptr;
}

void Tfrmtasktable::showPlanner(TQMBasePlanner* planner)
{
    // The stack and currentPlanner_ change together. Selection, paste and printing go by
    // currentPlanner_, so a planner brought to the front in another way would not receive them.
    client_->setCurrentWidget(planner);
    currentPlanner_ = planner;
}

void Tfrmtasktable::focusCurrent()
{
    // A hidden view must not take the focus from the module the user is working in.
    if (isVisible() && currentPlanner_) currentPlanner_->setFocus();
}

void Tfrmtasktable::dayviewClick()
{
    PlannerLayoutHold hold(QMDayPlanner1, QMMonthPlanner1);
    endInplaceEdits();
    // Edits are written before the refresh, which may clear the source and take unsaved items with
    // it. Unchanged items cost no write, because PlannerSourceItemSave returns early for them.
    PlannerSource->SaveAll();
    RefreshScheduleIfChanged();
    setViewButtons(View::Day);
    QMDayPlanner1->SetViewMode(vmDays);
    QMDayPlanner1->SetDayCount(1);
    showPlanner(QMDayPlanner1);
    QMDayPlanner1->SetDate(MymonthCalendar->GetSelectedDate());
    focusCurrent();
}

void Tfrmtasktable::weekviewClick()
{
    PlannerLayoutHold hold(QMDayPlanner1, QMMonthPlanner1);
    endInplaceEdits();
    RefreshScheduleIfChanged();
    // The selected day is read once and given to the planner again after the mode and the first
    // weekday are in place, so the days finally shown are those around this date.
    const QDate sel = MymonthCalendar->GetSelectedDate();
    QMDayPlanner1->SetDate(sel);
    setViewButtons(View::Week);
    showPlanner(QMDayPlanner1);
    QMDayPlanner1->SetViewMode(vmWeek);
    QMDayPlanner1->SetFirstDayOfWeek(MymonthCalendar->StartWeek());
    QMDayPlanner1->SetDate(sel);
    PlannerSource->SetReadOnly(false);
    focusCurrent();
}

void Tfrmtasktable::monthviewClick()
{
    PlannerLayoutHold hold(QMDayPlanner1, QMMonthPlanner1);
    endInplaceEdits();
    RefreshScheduleIfChanged();
    // The month follows the selected day and not the page the calendar happens to show.
    QMMonthPlanner1->ShowMonthOf(MymonthCalendar->GetSelectedDate());
    setViewButtons(View::Month);
    showPlanner(QMMonthPlanner1);
}

void Tfrmtasktable::timetablebutClick()
{
    PlannerLayoutHold hold(QMDayPlanner1, QMMonthPlanner1);
    endInplaceEdits();
    PlannerSource->SaveAll();
    const QDate sel = MymonthCalendar->GetSelectedDate();
    QMDayPlanner1->SetDate(sel);
    setViewButtons(View::Timetable);
    showPlanner(QMDayPlanner1);
    // The month timetable is the day planner in its month mode, with one column for each day;
    // printing and MymonthCalendarDateChange have to treat it apart from the month calendar.
    QMDayPlanner1->SetViewMode(vmMonth);
    QMDayPlanner1->SetDate(sel);
}

void Tfrmtasktable::MymonthCalendarDateChange(int changeType)
{
    // Every change type but 0 drops the time of day, so the tree is built for midnight of the
    // picked day. firstLoad passes 0 to keep the present time.
    if (changeType != 0) dayTime_ = QTime();
    const QDate sel = MymonthCalendar->GetSelectedDate();
    // Type 2 leads to the week view and type 1 to the day view, each only if that view is not on
    // show already. Other types keep the view and just move its date. The steps repeat those of
    // the click handlers without their reload, which follows at the end.
    if (changeType == 2 && view_ != View::Week) {
        endInplaceEdits();
        QMDayPlanner1->SetDate(sel);
        setViewButtons(View::Week);
        showPlanner(QMDayPlanner1);
        QMDayPlanner1->SetViewMode(vmWeek);
        QMDayPlanner1->SetFirstDayOfWeek(MymonthCalendar->StartWeek());
        QMDayPlanner1->SetDate(sel);
        PlannerSource->SetReadOnly(false);
        focusCurrent();
    } else if (changeType == 1 && view_ != View::Day) {
        endInplaceEdits();
        setViewButtons(View::Day);
        QMDayPlanner1->SetViewMode(vmDays);
        QMDayPlanner1->SetDayCount(1);
        showPlanner(QMDayPlanner1);
        QMDayPlanner1->SetDate(sel);
        focusCurrent();
    }
    if (view_ == View::Month) {
        // Asks for another month only when the calendar has really left the one shown, so a click
        // within the month moves just the selected cell.
        if (QMMonthPlanner1->Year() != MymonthCalendar->Year() || QMMonthPlanner1->Month() != MymonthCalendar->Month())
            QMMonthPlanner1->ShowMonthOf(MymonthCalendar->FirstDayOfMonth());
        int col = -1, row = -1;
        if (QMMonthPlanner1->GetCellOfDate(col, row, sel)) currentPlanner_->SelectCell(col, row);
    }
    if (view_ == View::Timetable) {
        const QDate first = MymonthCalendar->FirstDayOfMonth();
        // A selected day outside the calendar's month has no column in the timetable, so the
        // label, the items and the tree are left as they are.
        if (sel.year() != first.year() || sel.month() != first.month()) return;
        // Columns count from 0: the 15th is column 14. The row of -1 names no time of day.
        currentPlanner_->SelectCell(sel.day() - 1, -1);
    }
    QMDayPlanner1->SetDate(sel);
    dateLabel->setText(sel.toString(QStringLiteral("yyyy-MM-dd")));
    // Not forced, so rows are read only when the month has changed, whereas the day tree is
    // rebuilt for every change of date.
    RefreshSchedule(false);
    RefreshDayTree();
}

void Tfrmtasktable::MymonthCalendarClick()
{
    const QDate sel = MymonthCalendar->GetSelectedDate();
    const QDate shown = MymonthCalendar->FirstDayOfMonth();
    // A page also shows days of the neighbouring months. Clicking 31 May on the page for June
    // turns the calendar to May; a day of the shown month needs nothing more.
    if (sel.isValid() && (sel.year() != shown.year() || sel.month() != shown.month())) MymonthCalendar->SetDate(sel);
}

void Tfrmtasktable::GoToday()
{
    const QDate today = Clock::today();
    // Set before SetDate so that a handler run by it already finds the time, and again afterwards
    // because the handler drops the time for any change type other than 0.
    dayTime_ = Clock::time();
    MymonthCalendar->SetDate(today);
    dayTime_ = Clock::time();
    dateLabel->setText(today.toString(QStringLiteral("yyyy-MM-dd")));
}

void Tfrmtasktable::GoToDate()
{
    QDate d;
    // Leaves everything as it is when the dialog is cancelled or gives no valid date.
    if (!PickDate(this, d) || !d.isValid()) return;
    dayTime_ = QTime();
    MymonthCalendar->SetDate(d);
}

void Tfrmtasktable::ShiftMonths(int months)
{
    // QDate keeps the day within the target month: one month back from 31 March is 28 February, or
    // 29 February in a leap year. Going forward again from there does not return to the 31st.
    MymonthCalendar->SetDate(MymonthCalendar->GetSelectedDate().addMonths(months));
}

void Tfrmtasktable::ShiftYears(int years)
{
    // 29 February moves to 28 February when the target year is not a leap year.
    MymonthCalendar->SetDate(MymonthCalendar->GetSelectedDate().addYears(years));
}

void Tfrmtasktable::ShowMonthOfYear(int month)
{
    dayTime_ = QTime();
    // Picks the first of the month in the year that is selected, which is the year the month menu
    // shows in its captions.
    MymonthCalendar->SetDate(QDate(MymonthCalendar->GetSelectedDate().year(), month, 1));
}

void Tfrmtasktable::SetTimeScaleMinutes(int minutes)
{
    // Serves both the menu and the stored setting, so a number outside the six cases, such as 25
    // from an edited settings file, can arrive here.
    switch (minutes) {
    case 5: QMDayPlanner1->SetTimeScale(ts5Minutes); break;
    case 10: QMDayPlanner1->SetTimeScale(ts10Minutes); break;
    case 15: QMDayPlanner1->SetTimeScale(ts15Minutes); break;
    case 20: QMDayPlanner1->SetTimeScale(ts20Minutes); break;
    case 30: QMDayPlanner1->SetTimeScale(ts30Minutes); break;
    case 60: QMDayPlanner1->SetTimeScale(ts1Hour); break;
    default: break; // the planner keeps its scale
    }
}

// ---------------------------------------------------------------- mouse and keys

bool Tfrmtasktable::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dateLabel && event->type() == QEvent::MouseButtonPress) {
        seldatePopupMenu->popup(QCursor::pos());
        // True ends the event here, so the label does not see the press.
        return true;
    }
    if (watched == TreeView1 && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Only the Delete key is taken; every other key goes on to the tree, which needs it for
        // moving around.
        if (k->key() == Qt::Key_Delete) {
            TreeDelete();
            return true;
        }
    }
    return ModuleView::eventFilter(watched, event);
}

void Tfrmtasktable::plannerMouseDown(TQMBasePlanner* planner, Qt::MouseButton button, const QPoint& pos)
{
    mousePressed_ = true;
    const TQMCell cell = planner->GetCellAt(pos.x(), pos.y());
    // The pressed cell is remembered for plannerMouseUp, which compares it with the cell under the
    // release to recognise a drag.
    pressedCol_ = cell.Col;
    pressedRow_ = cell.Row;
    if (planner != QMMonthPlanner1 || button != Qt::LeftButton) return;
    const int c = cell.Col, r = cell.Row;
    if (c < 0 || r < 0 || !QMMonthPlanner1->CellHasMore(c, r)) return;
    if (!QMMonthPlanner1->MoreMarkRect(c, r).contains(pos)) return;
    // The "more" mark: that day alone in the day planner.
    PlannerLayoutHold hold(QMDayPlanner1, QMMonthPlanner1);
    // The release of this same press is still to come. Without a pressed column plannerMouseUp
    // does not take it for a drag across cells and opens no editor for a new item.
    pressedCol_ = -1;
    dayTime_ = QTime();
    const QDate day = QMMonthPlanner1->CellDate(c, r);
    setViewButtons(View::Day);
    QMDayPlanner1->SetViewMode(vmOneDay);
    showPlanner(QMDayPlanner1);
    MymonthCalendar->SetSelectedDate(day);
    QMDayPlanner1->SetDate(day);
    focusCurrent();
}

void Tfrmtasktable::plannerMouseUp(TQMBasePlanner* planner, Qt::MouseButton, const QPoint& pos)
{
    if (!mousePressed_) return;
    mousePressed_ = false;
    // A selected item means that the mouse was used on that item and not to mark a range of time.
    if (planner->SelectedCount() > 0) return;
    const TQMCell cell = planner->GetCellAt(pos.x(), pos.y());
    // Pressing in column 2 and releasing in column 4 has marked a range, so the editor opens with
    // it. Press and release in one cell only select that cell.
    if (pressedCol_ >= 0 && (cell.Col != pressedCol_ || cell.Row != pressedRow_)) newtaskActExecute();
    PlanTime s, e;
    // The calendar follows the planner's selection, but only to another day: setting the same date
    // again would drop the time of day for nothing.
    if (planner->GetSelectedTimes(s, e) && s.date().isValid() && s.date() != MymonthCalendar->GetSelectedDate()) {
        dayTime_ = QTime(); // a day picked in a planner carries no time
        MymonthCalendar->SetDate(s.date());
    }
}

void Tfrmtasktable::plannerKeyDown(TQMBasePlanner* planner, int key)
{
    if (key == Qt::Key_Delete) {
        ItemDeleteExecute();
        return;
    }
    switch (key) {
    // Only the keys that move the selection carry the calendar along; typing and other keys leave
    // the date alone.
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End: {
        PlanTime s, e;
        if (planner->GetSelectedTimes(s, e) && s.date().isValid() && s.date() != MymonthCalendar->GetSelectedDate()) {
            dayTime_ = QTime();
            MymonthCalendar->SetSelectedDate(s.date());
        }
        break;
    }
    default: break;
    }
}

void Tfrmtasktable::plannerDblClick(TQMBasePlanner* planner)
{
    if (planner->SelectedCount() > 0) ItemUpdateExecute();
    else newtaskActExecute();
}

// ---------------------------------------------------------------- item commands

TQMPlanItem* Tfrmtasktable::selectedItem() const
{
    // Of several selected items only the first counts. The review table has no items of this kind,
    // and with it on show the result is null.
    return currentPlanner_ && currentPlanner_->SelectedCount() > 0 ? currentPlanner_->GetSelected(0) : nullptr;
}

// Gives the item only if it is a schedule entry with a record, so holidays, contact dates and
// typed items not yet stored give null. The caller's record is filled on success only and is a
// copy; changes go back through SetInfo.
TQMPlanItem* Tfrmtasktable::selectedScheduleItem(TRC_Info* info) const
{
    TQMPlanItem* item = selectedItem();
    if (!item || item->Kind() != QStringLiteral("日程") || !hasInfo(item)) return nullptr;
    if (info) *info = infoOf(item);
    return item;
}

// Tells the user and then queues a full reload. It is not run here because callers may still be
// working on an item that the reload would remove; PlannerSourceItemSave, for one, is called from
// within the item's own Save. An empty reason leaves out the colon.
void Tfrmtasktable::reportFailure(const QString& what, const QString& why)
{
    MsgBox::warn(this, what + (why.isEmpty() ? QString() : QStringLiteral("：") + why));
    // What the planners show may no longer be what is stored.
    QTimer::singleShot(0, this, [this] {
        RefreshSchedule(true);
        RefreshDayTree();
    });
}

void Tfrmtasktable::removeItemsOfSeries(qint64 groupId, const QString& kind, int onlyIcon)
{
    SaveDetach detach(saveDetached_);
    // Runs from the end, because deleting an item takes it out of the source and moves the later
    // ones down; counting up would skip the neighbour of each deleted item.
    for (int i = PlannerSource->Count() - 1; i >= 0; --i) {
        TQMPlanItem* it = PlannerSource->GetItem(i);
        if (it->Kind() != kind || !hasInfo(it) || infoOf(it).GroupId != groupId) continue;
        // Only the value 11 narrows the choice. It keeps a contact's birthdays and anniversaries
        // when the reminders with the same contact id are removed.
        if (onlyIcon == 11 && !isContactReminder(it)) continue;
        it->Delete();
    }
}

void Tfrmtasktable::newTaskClick()
{
    // Without times the item starts on the selected day at the time now.
    NewScheduleItemWith({});
}

void Tfrmtasktable::newtaskActExecute()
{
    QString resource;
    PlanTime s, e;
    const bool ranged = currentPlanner_ && currentPlanner_->GetSelectedRange(resource, s, e);
    const QDateTime now = Clock::now();
    // Without a marked range start and end are both the present moment.
    QDateTime start = ranged ? s.toDateTime() : now;
    QDateTime end = ranged ? e.toDateTime() : now;
    if (view_ == View::Month) {
        QDate endDay = end.date();
        // A range of whole days ends at midnight of the following day, so that day is not part of
        // it. A range from 3 June to 6 June 0:00 becomes 3 June 9:00 to 5 June 18:00. If both ends
        // lie on one day, nothing is taken off.
        if (start.date() != endDay) endDay = endDay.addDays(-1);
        start = QDateTime(start.date(), QTime(9, 0));
        end = QDateTime(endDay, QTime(18, 0));
    }
    ScheduleEditorPresets presets;
    presets.start = start;
    presets.end = end;
    NewScheduleItemWith(presets);
}

void Tfrmtasktable::openRecord(const TRC_Info& info)
{
    if (info.Kind == QStringLiteral("人脉")) {
        // In a contact record GroupId holds the contact's id. Where no contact editor is available
        // the command does nothing.
        if (Contacts::HasContactEditor()) Contacts::OpenContactEditor(info.GroupId);
        return;
    }
    // Yes opens the series, No just this occurrence, and Cancel opens nothing. A record that does
    // not recur goes straight to the editor.
    if (info.Recurring) {
        const auto answer = MsgBox::askYesNoCancel(
            this, QStringLiteral("打开定期循环日程吗？\r\r 是 - 循环序列日程\r\r 否 - 只是选择的日程"));
        if (answer == QMessageBox::Yes) OpenScheduleItem(info.GroupId, info.Id);
        else if (answer == QMessageBox::No) OpenScheduleOccurrenceAlone(info.Id);
        return;
    }
    OpenScheduleItem(info.GroupId, info.Id);
}

void Tfrmtasktable::ItemUpdateExecute()
{
    if (tableShown()) return reviewPanel()->openFocused();
    // Comes before the item is looked up, because closing an editor can save the item, and that
    // may change its record.
    endInplaceEdits();
    TQMPlanItem* item = selectedItem();
    if (!item || !hasInfo(item)) return;
    TRC_Info info = infoOf(item);
    // The kind is taken from the item because its record may lack it: the record made for an item
    // typed into a cell sets no Kind. openRecord decides by this field.
    info.Kind = item->Kind();
    if (info.Kind != QStringLiteral("人脉") && info.Kind != QStringLiteral("日程")) return;
    openRecord(info);
    if (isVisible()) RefreshDayTree();
}

void Tfrmtasktable::PlannerSourceItemSave(TQMPlanItem* item)
{
    // A raised counter means that the view is changing items itself, and such changes are already
    // stored or come from stored rows.
    if (saveDetached_ > 0 || !item) return;
    // No kind and no record mark an item just typed into a cell. Once it is stored it receives
    // both, and its next save takes the branch for existing entries.
    if (item->Kind().isEmpty() && !hasInfo(item)) {
        const QDateTime start = item->StartTime().toDateTime(), end = item->EndTime().toDateTime();
        // Typed into an empty cell: a stand-alone occurrence.
        ScheduleCommandStore store(Db());
        ++ownWrites_;
        const qint64 id = store.addTypedItem(item->Caption(), start, end, item->AllDay());
        --ownWrites_;
        if (id <= 0) {
            reportFailure(QStringLiteral("保存日程失败"), store.error());
            return;
        }
        // The record repeats what has just been written, so the comparison at the next save finds
        // no difference. The series id keeps its default, as no series belongs to the item.
        TRC_Info info;
        info.Id = qint32(id);
        info.Title = item->Caption();
        info.Start = start;
        info.End = end;
        SaveDetach detach(saveDetached_);
        item->SetKind(QStringLiteral("日程"));
        item->SetInfo(info);
        MymonthCalendar->MarkDay(false, start.date());
        RefreshDayTree();
        return;
    }
    if (item->Kind() != QStringLiteral("日程") || !hasInfo(item)) return;
    // Unchanged since it was loaded or last written (the save of every item
    // that a switch of views makes): nothing to write.
    if (!item->ChangedSinceSnapshot() && !unsavedItems_.contains(item)) return;
    TRC_Info info = infoOf(item);
    const QDateTime start = item->StartTime().toDateTime();
    // An item drawn longer than it is stored (one that ends at its start)
    // and moved without a resize keeps its stored length.
    QDateTime end = item->EndTime().toDateTime();
    // Say an entry is stored as 9:00 to 9:00 and drawn until 9:30. Moved to 14:00 it arrives as
    // 14:00 to 14:30. The drawn length is still 30 minutes, so it was not resized, and the end
    // goes back to 14:00. Resized to 14:45 the lengths differ, and the new end is stored.
    const QDateTime drawnEnd = ScheduleLoader::shownEnd(info.Start, info.End, item->AllDay());
    if (drawnEnd != info.End && info.Start.isValid() && info.Start.msecsTo(drawnEnd) == start.msecsTo(end))
        end = start.addMSecs(info.Start.msecsTo(info.End));
    const bool sameTitle = info.Title == item->Caption();
    // A snapshot can differ in fields that are not stored here, so title and times are compared
    // with the record once more before anything is written.
    if (sameTitle && info.Start == start && info.End == end) return;
    SaveDetach detach(saveDetached_);
    ScheduleCommandStore store(Db());
    ++ownWrites_;
    // A caption cut from a long title and not renamed leaves the stored
    // title as it is.
    const std::optional<QString> title =
        sameTitle && info.TitleCut ? std::nullopt : std::optional<QString>(item->Caption());
    const bool ok = store.saveMovedItem(info.Id, info.GroupId, info.Recurring, title, start, end);
    --ownWrites_;
    if (!ok) {
        // TQMPlanItem::Save takes its snapshot even after a failed write, and the item then counts
        // as unchanged. This set is what makes the next save try again, and what makes
        // RefreshScheduleIfChanged load the stored rows.
        unsavedItems_.insert(item); // written with the next save of the item
        reportFailure(QStringLiteral("保存日程失败"), store.error());
        return;
    }
    unsavedItems_.remove(item);
    // A given title was stored in full, so the record is no longer a cut one. With no title
    // written the cut mark stays, and wholeScheduleTitle goes on reading the rest.
    if (title) {
        info.Title = *title;
        info.TitleCut = false;
    }
    info.Start = start;
    info.End = end;
    // An entry changed on its own is no longer treated as one that follows its series;
    // SetImportance and a progress set for a single occurrence do the same.
    info.InSeries = false;
    item->SetInfo(info);
    RefreshDayTree();
}

void Tfrmtasktable::ItemDeleteExecute()
{
    if (tableShown()) return tableDelete();
    // Closes the editor first, so the selection read next reflects the finished edit and no editor
    // is left on a deleted item.
    if (currentPlanner_) currentPlanner_->EndInplaceEdit(true);
    TQMPlanItem* item = selectedItem();
    if (!item) {
        MsgBox::show(this, QStringLiteral("请在日历表中选择要删除的日程！"), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    const QString kind = item->Kind();
    ScheduleCommandStore store(Db());
    if (kind == QStringLiteral("人脉")) {
        // Only contact reminders have rows of their own; birthdays and
        // anniversaries belong to the contact.
        if (!hasInfo(item) || !isContactReminder(item)) return;
        const TRC_Info info = infoOf(item);
        const auto answer = MsgBox::askYesNoCancel(
            this, QStringLiteral("从日历表中删除人脉提醒重复序列吗？\r\r是 - 删除此重复序列\r\r否 - 只是选择的人脉提醒"));
        if (answer == QMessageBox::Cancel) return;
        ++ownWrites_;
        // Yes deletes the reminders by the contact's id, No just the one by its own id. The items
        // are removed from the planners only after the store has succeeded.
        const bool ok = answer == QMessageBox::Yes ? store.deleteContactReminders(info.GroupId)
                                                   : store.deleteContactReminder(info.Id);
        --ownWrites_;
        if (!ok) return reportFailure(QStringLiteral("删除失败"), store.error());
        // The filter on image 11 spares the other dates of the same contact, which share its id
        // and kind.
        if (answer == QMessageBox::Yes) removeItemsOfSeries(info.GroupId, kind, 11);
        else {
            // The stored row is already gone, so removing the item must not cause another save or
            // delete.
            SaveDetach detach(saveDetached_);
            item->Delete();
        }
        RefreshDayTree();
        return;
    }
    if (kind != QStringLiteral("日程")) return;
    // An item without a record has no id by which a stored row could be found, so it only leaves
    // the planners.
    if (!hasInfo(item)) {
        SaveDetach detach(saveDetached_);
        item->Delete();
        RefreshDayTree();
        return;
    }
    const TRC_Info info = infoOf(item);
    if (info.Recurring) {
        const auto answer = MsgBox::askYesNoCancel(
            this, QStringLiteral("从日历表中删除重复日程序列？\r\r是 - 删除此重复序列\r\r否 - 只是选择的日程"));
        if (answer == QMessageBox::Cancel) return;
        ++ownWrites_;
        // The whole series needs a valid id. If the answer is Yes but the id is not above 0, just
        // the occurrence is deleted, in the store as on the screen.
        const bool whole = answer == QMessageBox::Yes && info.GroupId > 0;
        const bool ok = whole ? store.deleteSeries(info.GroupId) : store.deleteOccurrence(info.Id, info.GroupId);
        --ownWrites_;
        if (!ok) return reportFailure(QStringLiteral("删除失败"), store.error());
        if (whole) removeItemsOfSeries(info.GroupId, kind);
        else {
            SaveDetach detach(saveDetached_);
            item->Delete();
        }
    } else {
        if (!MsgBox::ask(this, QStringLiteral("从日历表中删除选择日程吗？"))) return;
        ++ownWrites_;
        // The series id goes along although only one occurrence is deleted; it is 0 or less for an
        // entry without a series.
        const bool ok = store.deleteOccurrence(info.Id, info.GroupId);
        --ownWrites_;
        if (!ok) return reportFailure(QStringLiteral("删除失败"), store.error());
        SaveDetach detach(saveDetached_);
        item->Delete();
    }
    RefreshDayTree();
}

void Tfrmtasktable::SetImportance(int tag)
{
    if (tableShown()) return tableSetImportance(tag);
    TRC_Info info;
    TQMPlanItem* item = selectedScheduleItem(&info);
    if (!item) return;
    SaveDetach detach(saveDetached_);
    ScheduleCommandStore store(Db());
    ++ownWrites_;
    // Tags run from 1 to 4 and stored values from 0 to 3, so tag 1 is stored as 0.
    const bool ok = store.setImportance(info.Id, tag - 1);
    --ownWrites_;
    if (!ok) return reportFailure(QStringLiteral("保存日程失败"), store.error());
    info.InSeries = false;
    item->SetInfo(info);
    TQMPlanIcons& icons = item->Icons();
    // An item shows one importance image. The loop stops after the first removal, since the
    // indices behind it have moved and a second one is not expected. Other icons, such as that of
    // the type, stay.
    for (int i = 0; i < icons.Count(); ++i) {
        const int v = icons.Get(i);
        if (v == 2 || v == 3 || v == 4 || v == 7) {
            icons.Delete(i);
            break;
        }
    }
    const int image = importanceImageOfTag(tag);
    if (image >= 0) icons.Add(image);
}

void Tfrmtasktable::SetProgress(int progress)
{
    if (tableShown()) return tableSetProgress(progress);
    TRC_Info info;
    TQMPlanItem* item = selectedScheduleItem(&info);
    if (!item) return;
    SaveDetach detach(saveDetached_);
    ScheduleCommandStore store(Db());
    // An entry that does not recur is changed without a question. For a recurring one the answer
    // decides between the series and this occurrence, and Cancel leaves before anything is
    // written.
    ScheduleCommandStore::ProgressScope scope = ScheduleCommandStore::ProgressScope::Single;
    if (info.Recurring) {
        const auto answer = MsgBox::askYesNoCancel(this, recurringQuestion("修改整个循环日程序列吗？"));
        if (answer == QMessageBox::Cancel) return;
        scope = answer == QMessageBox::Yes ? ScheduleCommandStore::ProgressScope::Series
                                           : ScheduleCommandStore::ProgressScope::Occurrence;
    }
    ++ownWrites_;
    const bool ok = store.setProgress(info.Id, info.GroupId, progress, scope);
    --ownWrites_;
    if (!ok) return reportFailure(QStringLiteral("保存日程失败"), store.error());
    if (scope == ScheduleCommandStore::ProgressScope::Series) {
        for (int i = 0; i < PlannerSource->Count(); ++i) {
            TQMPlanItem* it = PlannerSource->GetItem(i);
            // All loaded items of the series are brought up to date in place, so no reload is
            // needed. Other occurrences lie outside the window and are read with their own month.
            if (it->Kind() == QStringLiteral("日程") && hasInfo(it) && infoOf(it).GroupId == info.GroupId) {
                it->SetProgress(progress);
                // Hidden at once if finished entries are not shown. Going below 100 does not need
                // the opposite, because a hidden item cannot be selected, and the series' other
                // items are left as they are.
                if (progress == 100 && N40->isChecked()) it->SetVisible(false);
            }
        }
    } else {
        if (scope == ScheduleCommandStore::ProgressScope::Occurrence) {
            info.InSeries = false;
            item->SetInfo(info);
        }
        item->SetProgress(progress);
        if (progress == 100 && N40->isChecked()) item->SetVisible(false);
    }
    RefreshDayTree();
}

void Tfrmtasktable::openMail(const TRC_Info& info)
{
    QString text;
    if (info.Kind == QStringLiteral("人脉")) {
        // For a contact the record's text is used as the address.
        text = QStringLiteral("mailto:") + info.Text;
    } else {
        // An item typed into a planner has no series row: it is sent by its
        // own title, without notes.
        QString title = info.Title, notes;
        SqlQuery q(&Db());
        // The notes are in the series row, and so is the title in full. If no row is found or the
        // query fails, the record's own title and empty notes remain.
        if (RunSql(q, QStringLiteral("select rctitle,remarck from rcmytask where id=?"), {info.GroupId}) && !q.eof()) {
            title = q.str(QStringLiteral("rctitle"));
            notes = q.str(QStringLiteral("remarck"));
        }
        const QString body = QStringLiteral("日程:") + title + QStringLiteral(";行动备注:") + notes;
        // Subject and body are encoded because characters such as & and ? would otherwise end the
        // field: "A&B" becomes "A%26B". The result is plain ASCII, so reading it as Latin-1 loses
        // nothing.
        text = QStringLiteral("mailto:?subject=") + QString::fromLatin1(QUrl::toPercentEncoding(title)) +
               QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(body));
    }
    if (!text.isEmpty()) SendMailTo(this, text);
}

void Tfrmtasktable::MailItem()
{
    if (tableShown()) {
        TRC_Info r = reviewPanel()->focusedRow();
        if (r.Id > 0) openMail(r);
        return;
    }
    TQMPlanItem* item = selectedItem();
    if (!item || !hasInfo(item)) return;
    TRC_Info info = infoOf(item);
    // The record of an item typed into a planner has no Kind, so the item's kind is put in before
    // it is tested and passed on.
    info.Kind = item->Kind();
    if (info.Kind == QStringLiteral("人脉") || info.Kind == QStringLiteral("日程")) openMail(info);
}

void Tfrmtasktable::CopyItem()
{
    if (tableShown()) {
        const TRC_Info r = reviewPanel()->focusedRow();
        // Only the id goes to the clipboard, in the form that PasteItem reads. An id of 0 or less
        // means that no entry has the focus, and the clipboard is then left alone.
        if (r.Id > 0) QApplication::clipboard()->setText(QStringLiteral("Calendar=") + QString::number(r.Id));
        return;
    }
    TRC_Info info;
    if (!selectedScheduleItem(&info)) return;
    QApplication::clipboard()->setText(QStringLiteral("Calendar=") + QString::number(info.Id));
}

void Tfrmtasktable::PasteItem()
{
    const QString text = QApplication::clipboard()->text();
    if (!text.startsWith(QLatin1String("Calendar="))) return;
    bool ok = false;
    // "Calendar=" has nine characters, so the id starts at index 9: "Calendar=123" gives 123. Text
    // that is no number, or a number below 1, ends the command, as does the review table, which
    // has no cell to paste into.
    const qint64 from = text.mid(9).toLongLong(&ok);
    if (!ok || from <= 0 || !currentPlanner_) return;
    QString resource;
    PlanTime s, e;
    if (!currentPlanner_->GetSelectedRange(resource, s, e)) return;
    ScheduleCommandStore store(Db());
    ++ownWrites_;
    const qint64 id = store.paste(from, s.toDateTime(), e.toDateTime());
    --ownWrites_;
    if (id <= 0) {
        // A paste that gives no id and no error text ends quietly, without a message or a reload.
        if (!store.error().isEmpty()) reportFailure(QStringLiteral("粘贴失败"), store.error());
        return;
    }
    ScheduleLoader loader(Db());
    // The new entry is read back, so it gets its colours, icons and texts the same way as a loaded
    // one.
    ScheduleEntry entry = loader.occurrence(id, Account().CalendarStyles, images_->Count());
    if (!entry.hasInfo) return;
    entry.recordStart = s.toDateTime();
    entry.recordEnd = e.toDateTime();
    // The copy stands alone. Without a series id and the recurring mark, later commands do not ask
    // about a series, and no command on the original's series reaches this item.
    entry.groupId = -1;
    entry.recurring = false;
    entry.inSeries = false;
    SaveDetach detach(saveDetached_);
    addEntry(entry);
    MymonthCalendar->MarkDay(false, entry.recordStart.date());
    RefreshDayTree();
}

void Tfrmtasktable::CopyInternalLinks()
{
    if (tableShown()) return tableCopyLinks();
    if (!currentPlanner_) return;
    QString text;
    for (int i = 0; i < currentPlanner_->SelectedCount(); ++i) {
        TQMPlanItem* it = currentPlanner_->GetSelected(i);
        // A selection may mix kinds; only schedule entries with a record have an id to link to.
        if (!hasInfo(it) || it->Kind() != QStringLiteral("日程")) continue;
        // Every entry starts with its own line break, so several join without a separator. The
        // title is read in full, as the caption may be cut.
        text += QStringLiteral("\r\n{日程}") + wholeScheduleTitle(infoOf(it)) + QLatin1Char(' ') +
                InternalLink::token(QStringLiteral("Schedule"), infoOf(it).Id);
    }
    // With nothing to link, the clipboard keeps what it had.
    if (text.isEmpty()) return;
    QApplication::clipboard()->setText(text + QStringLiteral("\r\n "));
}

void Tfrmtasktable::SaveAsTask(bool convert)
{
    if (tableShown()) return tableSaveAsTask(convert);
    TRC_Info info;
    TQMPlanItem* item = selectedScheduleItem(&info);
    if (!item) return;
    if (convert && !MsgBox::ask(this, QStringLiteral("将该日程转换为任务，并从日程表中删除？"))) return;
    ScheduleCommandStore store(Db());
    ++ownWrites_;
    // The task is stored before the entry is deleted, so a failure in between leaves both and
    // loses nothing.
    const qint64 taskId = store.saveAsTask(info.GroupId, info.Id);
    --ownWrites_;
    if (taskId <= 0) return reportFailure(convert ? QStringLiteral("转换失败") : QStringLiteral("另存为任务失败"), store.error());
    Tasks::RefreshTask(int(taskId));
    // A failed delete has already been reported by deleteScheduleItem, so the closing message is
    // left out.
    if (convert && !deleteScheduleItem(item)) return;
    MsgBox::info(this, QStringLiteral("完成！"));
}

// Deletes without a question, unlike ItemDeleteExecute, and takes schedule entries only; for other
// kinds it does nothing.
void Tfrmtasktable::DeleteSelectedScheduleItem()
{
    if (currentPlanner_) currentPlanner_->EndInplaceEdit(true);
    TQMPlanItem* item = selectedItem();
    if (!item) {
        MsgBox::show(this, QStringLiteral("请在日历表中选择要删除的日程！"), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    if (item->Kind() == QStringLiteral("日程")) deleteScheduleItem(item);
}

bool Tfrmtasktable::deleteScheduleItem(TQMPlanItem* selected)
{
    TQMItemRef item(selected); // removing the series may free it
    if (hasInfo(item)) {
        const TRC_Info info = infoOf(item);
        // An entry that does not recur but has a series id is deleted together with that series,
        // since nothing else of it is left. A recurring one loses only this occurrence: id 7 with
        // Recurring set keeps series 7.
        const bool whole = !info.Recurring && info.GroupId > 0;
        ScheduleCommandStore store(Db());
        ++ownWrites_;
        const bool ok = whole ? store.deleteSeries(info.GroupId) : store.deleteOccurrence(info.Id, info.GroupId);
        --ownWrites_;
        if (!ok) {
            reportFailure(QStringLiteral("删除失败"), store.error());
            return false;
        }
        // This may already remove the selected item, as it carries the same series id. The
        // reference then turns null, and the step below is skipped.
        if (whole) removeItemsOfSeries(info.GroupId, QStringLiteral("日程"));
    }
    if (item) {
        SaveDetach detach(saveDetached_);
        item->Delete();
    }
    RefreshDayTree();
    return true;
}

void Tfrmtasktable::ToggleHideDone()
{
    const bool hide = N40->isChecked();
    for (int i = 0; i < PlannerSource->Count(); ++i) {
        TQMPlanItem* it = PlannerSource->GetItem(i);
        // Only entries at exactly 100 are touched. Hiding changes the items and not the stored
        // rows, and addEntry applies the same rule to items loaded later.
        if (it->Progress() == 100) it->SetVisible(!hide);
    }
    QMDayPlanner1->viewport()->update();
    QMMonthPlanner1->viewport()->update();
}

// Sets the menu up anew at each opening. The review table uses the same menu with other entries on
// show, so whatever tablePopupMenuPopup has hidden or renamed must be put back here.
void Tfrmtasktable::taskPopupMenuPopup()
{
    // Opened on a planner.
    for (QAction* a : {m_->exportSep, m_->exportAll, m_->exportSelected}) a->setVisible(false);
    m_->newItem->setVisible(true);
    m_->viewsMenu->setVisible(true);
    m_->paste->setVisible(true);
    for (QAction* a : {static_cast<QAction*>(N40), m_->importance, m_->progress, m_->timeScale, m_->toToday, m_->goTo,
                       m_->afterGoToSep})
        a->setVisible(true);
    m_->paste->setEnabled(QApplication::clipboard()->text().startsWith(QLatin1String("Calendar")));
    TQMPlanItem* item = selectedItem();
    if (!item) {
        // Without an item only the commands that need one are greyed out. A new entry, pasting and
        // moving through the dates still work.
        for (QAction* a : {m_->link, m_->edit, m_->del, m_->mail, m_->done, m_->notDone, m_->copy, m_->saveAsTask, m_->convert})
            a->setEnabled(false);
        m_->newItem->setEnabled(true);
        m_->importanceSep->setVisible(true);
        m_->importance->setVisible(true);
        return;
    }
    if (item->Kind() == QStringLiteral("人脉")) {
        // Birthdays and anniversaries cannot be deleted from here, so 删除 is offered for reminders
        // only, matching the test in ItemDeleteExecute.
        const bool reminder = isContactReminder(item);
        m_->edit->setEnabled(true);
        m_->del->setEnabled(reminder);
        m_->newItem->setEnabled(false);
        m_->importanceSep->setVisible(false);
        m_->importance->setVisible(false);
        // The mail entry is worded for a person here and gets its usual text back in the branch
        // for schedule entries and in the table's menu.
        m_->mail->setText(QStringLiteral("给此人发邮件"));
        m_->mail->setEnabled(true);
        for (QAction* a : {m_->done, m_->notDone, m_->link, m_->copy, m_->saveAsTask, m_->convert}) a->setEnabled(false);
        return;
    }
    if (item->Kind() == QStringLiteral("日程")) {
        for (QAction* a : {m_->link, m_->edit, m_->newItem, m_->del, m_->done, m_->notDone, m_->copy, m_->saveAsTask,
                           m_->convert})
            a->setEnabled(true);
        m_->importanceSep->setVisible(true);
        m_->importance->setVisible(true);
        m_->mail->setText(QStringLiteral("通过邮件发送"));
        m_->mail->setEnabled(true);
        return;
    }
    // A holiday: nothing to act on.
    for (QAction* a : {m_->link, m_->edit, m_->del, m_->mail, m_->done, m_->notDone, m_->copy, m_->saveAsTask, m_->convert})
        a->setEnabled(false);
}

// ---------------------------------------------------------------- day tree

bool Tfrmtasktable::treeRecord(TRC_Info& info) const
{
    const QModelIndex node = TreeView1->currentIndex();
    const QVariant v = node.data(DayTreeDelegate::InfoRole);
    // With no current row, or on the root, the variant is empty and the conversion fails. The
    // caller's record is then left unchanged.
    if (!v.canConvert<TRC_Info>()) return false;
    info = v.value<TRC_Info>();
    return true;
}

void Tfrmtasktable::preparePopupMenu1(const QModelIndex& node)
{
    const TRC_Info info = node.data(DayTreeDelegate::InfoRole).value<TRC_Info>();
    const bool schedule = info.Kind == QStringLiteral("日程");
    // A contact node offers only the mail entry, which is shown again on the next line; a schedule
    // node offers them all.
    for (QAction* a : PopupMenu1->actions()) a->setVisible(schedule);
    m_->tMail->setVisible(true);
}

void Tfrmtasktable::TreeOpen()
{
    TRC_Info info;
    if (!treeRecord(info)) return;
    if (info.Kind == QStringLiteral("人脉") || info.Kind == QStringLiteral("日程")) openRecord(info);
}

void Tfrmtasktable::TreeDelete()
{
    TRC_Info info;
    if (!treeRecord(info) || info.Kind != QStringLiteral("日程")) return;
    // The tree always deletes the one occurrence, even of a recurring entry, so it asks a plain
    // question and not one about the series.
    if (!MsgBox::ask(this, QStringLiteral("从日历表中删除选择日程吗？"))) return;
    ScheduleCommandStore store(Db());
    ++ownWrites_;
    const bool ok = store.deleteOccurrence(info.Id, info.GroupId);
    --ownWrites_;
    if (!ok) return reportFailure(QStringLiteral("删除失败"), store.error());
    // The tree knows the record but not the planner item that belongs to it, so the planners are
    // loaded again instead of patched.
    RefreshSchedule(true);
    RefreshDayTree();
}

void Tfrmtasktable::TreeMail()
{
    TRC_Info info;
    if (treeRecord(info)) openMail(info);
}

void Tfrmtasktable::TreeCopyLink()
{
    TRC_Info info;
    if (!treeRecord(info) || info.Kind != QStringLiteral("日程")) return;
    QApplication::clipboard()->setText(QStringLiteral("\r\n{日程}") + wholeScheduleTitle(info) + QLatin1Char(' ') +
                                       InternalLink::token(QStringLiteral("Schedule"), info.Id) + QStringLiteral(" \r\n "));
}

void Tfrmtasktable::TreeSetProgress(int progress)
{
    TRC_Info info;
    if (!treeRecord(info) || info.Kind != QStringLiteral("日程")) return;
    ScheduleCommandStore store(Db());
    ++ownWrites_;
    const bool ok = store.setProgress(info.Id, info.GroupId, progress, ScheduleCommandStore::ProgressScope::DayTree);
    --ownWrites_;
    if (!ok) return reportFailure(QStringLiteral("保存日程失败"), store.error());
    info.Progress = progress;
    // Storing the record on the node raises its InfoSet bit, so from now on the node answers with
    // this copy and no longer with the entry it was made from.
    dayModel_->setData(TreeView1->currentIndex(), QVariant::fromValue(info), DayTreeDelegate::InfoRole);
    TreeView1->viewport()->update();
    RefreshSchedule(true);
}

void Tfrmtasktable::TreeSaveAsTask(bool convert)
{
    TRC_Info info;
    if (!treeRecord(info) || info.Kind != QStringLiteral("日程")) return;
    if (convert && !MsgBox::ask(this, QStringLiteral("将该日程转换为任务，并从日程表中删除？"))) return;
    ScheduleCommandStore store(Db());
    ++ownWrites_;
    // Conversion is a single call to the store here, whereas SaveAsTask stores the task and then
    // deletes the entry and its planner item in steps of its own.
    const qint64 taskId = convert ? store.convertToTask(info.GroupId, info.Id, false) : store.saveAsTask(info.GroupId, info.Id);
    --ownWrites_;
    if (taskId <= 0) return reportFailure(convert ? QStringLiteral("转换失败") : QStringLiteral("另存为任务失败"), store.error());
    Tasks::RefreshTask(int(taskId));
    // Only a conversion changes the schedule; a plain copy as a task leaves planners and tree as
    // they are.
    if (convert) {
        RefreshSchedule(true);
        RefreshDayTree();
    }
    MsgBox::info(this, QStringLiteral("完成！"));
}

// ---------------------------------------------------------------- entry points

ModuleView* CreateScheduleView(QWidget* parent) { return new Tfrmtasktable(parent); }

bool ScheduleViewExists() { return Tfrmtasktable::instance() != nullptr; }


// ---------------------------------------------------------------- review table commands

void Tfrmtasktable::tablePopupMenuPopup()
{
    const TRC_Info r = reviewPanel()->focusedRow();
    const bool row = r.Id > 0;
    // These entries work on a planner's cells, scale or dates and have no meaning for the table.
    // taskPopupMenuPopup shows them again.
    for (QAction* a : {m_->paste, m_->newItem, static_cast<QAction*>(N40), m_->timeScale, m_->toToday, m_->goTo,
                       m_->afterGoToSep, m_->viewsMenu})
        a->setVisible(false);
    // These commands act on the focused row, so without one they are all greyed out. Two of them
    // are set once more further down, by the selection.
    for (QAction* a : {m_->edit, m_->del, m_->mail, m_->done, m_->notDone, m_->copy, m_->saveAsTask, m_->convert,
                       m_->link, m_->importance, m_->progress})
        a->setEnabled(row);
    m_->importanceSep->setVisible(true);
    m_->importance->setVisible(true);
    m_->progress->setVisible(true);
    m_->mail->setText(QStringLiteral("通过邮件发送"));
    for (QAction* a : {m_->exportSep, m_->exportAll, m_->exportSelected}) a->setVisible(true);
    // 删除 and the links act on the selected rows.
    const bool selected = !reviewPanel()->selectedRows().isEmpty();
    m_->del->setEnabled(selected);
    m_->link->setEnabled(selected);
    m_->exportAll->setEnabled(reviewPanel()->foundCount() > 0);
    // The export goes by the table's own selection, not by the records that selectedRows() returns
    // for deleting and linking.
    m_->exportSelected->setEnabled(!reviewPanel()->table()->selectionModel()->selectedRows().isEmpty());
}

void Tfrmtasktable::tableDelete()
{
    const QVector<TRC_Info> rows = reviewPanel()->selectedRows();
    if (rows.isEmpty()) {
        MsgBox::show(this, QStringLiteral("请在日历表中选择要删除的日程！"), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    if (!MsgBox::ask(this, QStringLiteral("从日历表中删除选择日程吗？"))) return;
    ScheduleCommandStore store(Db());
    QSet<qint64> gone;
    ++ownWrites_;
    for (const TRC_Info& r : rows) {
        // An entry already deleted must not be deleted again, as the second attempt could fail and
        // be reported as an error.
        if (gone.contains(r.Id)) continue; // a row listed under two headings
        if (!store.deleteOccurrence(r.Id, r.GroupId)) {
            // The counter has to be lowered on this way out too; left raised, the view would take
            // every later notice for its own and stop reloading.
            --ownWrites_;
            // The rows deleted so far leave the table even though the rest failed: if the third of
            // five fails, the first two go and three stay.
            reviewPanel()->removeRows(gone);
            return reportFailure(QStringLiteral("删除失败"), store.error());
        }
        gone.insert(r.Id);
    }
    --ownWrites_;
    reviewPanel()->removeRows(gone);
    // The planners are behind the table, so their reload is only queued and joins with others that
    // may come.
    scheduleReload();
}

void Tfrmtasktable::tableSetProgress(int progress)
{
    const TRC_Info r = reviewPanel()->focusedRow();
    if (r.Id <= 0) return;
    ScheduleCommandStore::ProgressScope scope = ScheduleCommandStore::ProgressScope::Single;
    // The table asks about the series only for rows still marked as following it, where the
    // planners go by Recurring.
    if (r.InSeries) {
        const auto answer = MsgBox::askYesNoCancel(this, recurringQuestion("修改整个循环日程序列吗？"));
        if (answer == QMessageBox::Cancel) return;
        scope = answer == QMessageBox::Yes ? ScheduleCommandStore::ProgressScope::Series
                                           : ScheduleCommandStore::ProgressScope::Occurrence;
    }
    ScheduleCommandStore store(Db());
    ++ownWrites_;
    const bool ok = store.setProgress(r.Id, r.GroupId, progress, scope);
    --ownWrites_;
    if (!ok) return reportFailure(QStringLiteral("保存日程失败"), store.error());
    const bool series = scope == ScheduleCommandStore::ProgressScope::Series;
    reviewPanel()->changeRows([&](TRC_Info& row) {
        // For the series every row with the same series id is changed, otherwise only rows with
        // the same id. A false return marks a row as untouched.
        if (row.Id != r.Id && !(series && row.GroupId == r.GroupId)) return false;
        row.Progress = progress;
        // An occurrence changed on its own no longer follows its series, so the next change to
        // this row asks no question.
        if (scope == ScheduleCommandStore::ProgressScope::Occurrence && row.Id == r.Id) row.InSeries = false;
        return true;
    });
    scheduleReload();
}

void Tfrmtasktable::tableSetImportance(int tag)
{
    const TRC_Info r = reviewPanel()->focusedRow();
    if (r.Id <= 0) return;
    ScheduleCommandStore store(Db());
    ++ownWrites_;
    const bool ok = store.setImportance(r.Id, tag - 1);
    --ownWrites_;
    if (!ok) return reportFailure(QStringLiteral("保存日程失败"), store.error());
    reviewPanel()->changeRows([&](TRC_Info& row) {
        if (row.Id != r.Id) return false;
        // The row takes the same number that was stored, the tag less one.
        row.Importance = tag - 1;
        row.InSeries = false;
        return true;
    });
    scheduleReload();
}

void Tfrmtasktable::tableSaveAsTask(bool convert)
{
    const TRC_Info r = reviewPanel()->focusedRow();
    if (r.Id <= 0) return;
    if (convert && !MsgBox::ask(this, QStringLiteral("将该日程转换为任务，并从日程表中删除？"))) return;
    ScheduleCommandStore store(Db());
    ++ownWrites_;
    // Converting a row removes only that occurrence (and its series when it
    // was the series' last).
    const qint64 taskId = convert ? store.convertToTask(r.GroupId, r.Id, false) : store.saveAsTask(r.GroupId, r.Id);
    --ownWrites_;
    if (taskId <= 0)
        return reportFailure(convert ? QStringLiteral("转换失败") : QStringLiteral("另存为任务失败"), store.error());
    Tasks::RefreshTask(int(taskId));
    if (convert) {
        // Only this occurrence leaves the table; other rows of its series stay.
        reviewPanel()->removeRows({r.Id});
        scheduleReload();
    }
    MsgBox::info(this, QStringLiteral("完成！"));
}

void Tfrmtasktable::tableCopyLinks()
{
    QString text;
    for (const TRC_Info& r : reviewPanel()->selectedRows())
        text += QStringLiteral("\r\n{日程}") + r.Title + QLatin1Char(' ') + InternalLink::token(QStringLiteral("Schedule"), r.Id);
    if (text.isEmpty()) return;
    QApplication::clipboard()->setText(text + QStringLiteral("\r\n "));
}

// ---------------------------------------------------------------- printing

std::optional<Report> Tfrmtasktable::scheduleReport(LongWork* work) const
{
    auto schedulePicture = [this](int image) {
        // An index outside the list gives an empty image, so the report leaves the picture out.
        return image >= 0 && image < images_->Count() ? images_->Pixmap(image).toImage() : QImage();
    };
    // Gathering the items takes the first half of the progress, making the
    // report the second.
    int total = 0;
    auto sized = [&](int rows) {
        total = rows;
        if (!work) return;
        work->setTotal(rows);
        work->showNowIfLong(rows);
    };
    // With 200 items, gathering goes from 0 to 99 and making the report from 100 to 200: (200 + 0)
    // / 2 = 100 and (200 + 200) / 2 = 200. Without a LongWork both answer true and the report is
    // simply made.
    auto gathered = [&](int done) { return !work || work->step(done / 2); };
    const SchedulePrint::Step made = [&](int done) { return !work || work->step(qMin(total, (total + done) / 2)); };
    auto unlessCancelled = [work](Report report) -> std::optional<Report> {
        // A cancelled run may still hand back a report that was broken off, so it is thrown away
        // here.
        if (work && work->cancelled()) return std::nullopt;
        return report;
    };
    if (tableShown()) {
        // Indexed by the stored importance from 0 to 3; the images are those importanceImageOfTag
        // gives for tags 1 to 4.
        static const int importanceImages[4] = {2, 3, 4, 7};
        const QVector<TRC_Info> rows = reviewPanel()->printRows();
        sized(int(rows.size()));
        return unlessCancelled(SchedulePrint::listReport(
            rows,
            [schedulePicture](int importance) {
                return importance >= 0 && importance <= 3 ? schedulePicture(importanceImages[importance]) : QImage();
            },
            schedulePicture, made));
    }
    sized(PlannerSource->Count());
    QVector<SchedulePrintItem> items;
    for (int i = 0; i < PlannerSource->Count(); ++i) {
        // A false answer means that the user has cancelled, and no report is made.
        if (!gathered(i)) return std::nullopt;
        const TQMPlanItem* it = PlannerSource->GetItem(i);
        // Hidden items are left out, so the paper shows what the planner shows, without finished
        // entries if those are hidden.
        if (!it->Visible()) continue;
        SchedulePrintItem p;
        p.caption = it->Caption();
        p.kind = it->Kind();
        p.start = it->StartTime().toDateTime();
        p.end = it->EndTime().toDateTime();
        p.allDay = it->AllDay();
        p.color = it->Color();
        for (int k = 0; k < it->Icons().Count(); ++k) p.icons << it->Icons().Get(k);
        items << p;
    }
    // Every planner prints the days it shows: the month calendar and the
    // month timetable a month, the time grid its days (one, the work week,
    // the week).
    if (currentPlanner_ == QMDayPlanner1 && QMDayPlanner1->ViewMode() != vmMonth)
        return unlessCancelled(
            SchedulePrint::dayReport(QMDayPlanner1->Date(), QMDayPlanner1->DayCount(), items, schedulePicture, made));
    if (currentPlanner_) return unlessCancelled(SchedulePrint::monthReport(QMMonthPlanner1->StartDate(), items, made));
    return std::nullopt;
}

void Tfrmtasktable::printButtonClick()
{
    endInplaceEdits();
    // Made and laid out under the previews' progress, then drawn under its
    // second stage.
    const std::shared_ptr<LongWork> work = StartPreviewWork(this, 0);
    const std::optional<Report> report = scheduleReport(work.get());
    // No report means cancelled or nothing to print, and neither needs a message.
    if (!report) return;
    // The copy is kept as the last report made; the preview gets its own.
    lastReport_ = std::make_shared<Report>(*report);
    PreviewReportUnder(work, this, *report);
}

void Tfrmtasktable::PrintSchedule()
{
    endInplaceEdits();
    std::optional<Report> report;
    bool tookLong = false;
    {
        // The block ends this progress before the printer dialog opens. Only the fact that it was
        // shown is carried over to the second one.
        LongWork work(this, QStringLiteral("正在准备打印..."), 0, true);
        report = scheduleReport(&work);
        tookLong = work.dialogShown();
    }
    if (!report) return;
    lastReport_ = std::make_shared<Report>(*report);
    QPrinter printer(QPrinter::HighResolution);
    if (!SchedulePrint::choosePrinter(this, printer)) return;
    // Laid out, then printed page by page, under a progress of its own. A
    // file being written can be stopped and is then removed; a job going to
    // a printer cannot be taken back once its pages are drawn, so 取消 goes
    // when they begin.
    LongWork work(this, QStringLiteral("正在打印..."), 0, true);
    // What took long to make takes long to print: its progress shows at once.
    if (tookLong) work.showNow();
    // Only a PDF with a file name counts as a file. Any other output is treated as a printer,
    // whose job can no longer be cancelled once its pages begin.
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    bool pagesBegun = false;
    // The first callback reports the layout and the second the pages. Both pass the total each
    // time, since it is not known beforehand, and a false return stops the work.
    const bool printed = report->print(
        &printer,
        [&work](int done, int total) {
            work.setTotal(total);
            return work.step(done);
        },
        [&](int done, int total) {
            if (!pagesBegun) {
                pagesBegun = true;
                if (!toFile) work.setCancellable(false);
            }
            work.setTotal(total);
            return work.step(done);
        });
    work.finish();
    // A job stopped by the user is no failure, so it brings no warning.
    if (!printed && !work.cancelled()) MsgBox::warn(this, QStringLiteral("打印失败！"));
}

void RunScheduleViewCommand(ScheduleViewCommand command)
{
    Tfrmtasktable* v = Tfrmtasktable::instance();
    // Commands are ignored while no schedule view exists; none is created for them.
    if (!v) return;
    switch (command) {
    case ScheduleViewCommand::DayView: v->dayviewClick(); break;
    case ScheduleViewCommand::WeekView: v->weekviewClick(); break;
    case ScheduleViewCommand::MonthView: v->monthviewClick(); break;
    case ScheduleViewCommand::GoToday: v->GoToday(); break;
    case ScheduleViewCommand::GoToDate: v->GoToDate(); break;
    case ScheduleViewCommand::SearchView: v->ToolButton10Click(); break;
    }
}

qint64 ScheduleItemFromTask(qint64 taskId, const QDateTime& start, const QDateTime& end, bool allDay, QString* error)
{
    ScheduleCommandStore store(Db());
    const qint64 id = store.itemFromTask(taskId, start, end, allDay);
    // The error text is handed over after success as well, so callers judge by the returned id.
    // Pass null if the text is not wanted.
    if (error) *error = store.error();
    return id;
}
