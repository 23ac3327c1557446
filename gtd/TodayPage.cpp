/*
 * Shows schedule, task and in-basket rows of a day or week in three stacked lists, beside a goal
 * board. Tab changes, refreshes and the reload timer lead to loadTab, which fills the models from
 * TodayStore, restores the current rows and ends in layoutLists. A change notice starts the timer
 * on a visible page and sets stale_ on a hidden one. Row commands take the current visible row;
 * deleting and marking done raise ownWrites_, so their own notices cause no reload, and then bring
 * the list up to date themselves. Tabs 4 and 5 hold panels borrowed from the task view.
 */
#include "gtd/TodayPage.h"

#include "records/Records.h"

#include "contacts/Contacts.h"
#include "core/CellTextDelegate.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/TextRoutines.h"
#include "gtd/DreamBoardPanel.h"
#include "gtd/Gtd.h"
#include "gtd/GtdGlyphIcon.h"
#include "gtd/TodayPrint.h"
#include "gtd/CollectorWindow.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "schedule/Schedule.h"
#include "core/ProgramSettings.h"
#include "core/SettingsEvents.h"
#include "core/MainWindowCommands.h"
#include "tasks/Tasks.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The reference empties itself when the page is destroyed, so instance() gives nullptr afterwards
// instead of a dangling pointer.
QPointer<TodayPage>& todayPageRef()
{
    static QPointer<TodayPage> page;
    return page;
}

// layoutLists counts three captions of this height (3 * 22 = 66) above and between the lists, so a
// caption must not grow with its text or font.
constexpr int kTodayCaptionHeight = 22;
// The 20 pixels that layoutLists adds to each filled list cover this header and leave one spare.
constexpr int kTodayHeaderHeight = 19;

// Rows of the lists: the row height of the settings; rows at an odd display
// position on the list colour.
class TodayRowDelegate : public CellTextDelegate {
public:
    explicit TodayRowDelegate(QObject* parent) : CellTextDelegate(parent) {}
    // A starting value only; buildList overwrites it from the settings before the view uses the
    // delegate.
    int rowHeight = 20;

protected:
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The stripe follows the place on screen, not the model row, so hidden rows do not break
        // the alternation. With a height of 20, a row at top 20 gives 1 and is tinted, one at 40
        // gives 2 and is not. The floor of 1 prevents a division by zero.
        if ((option.rect.top() / std::max(1, rowHeight)) % 2 == 1)
            painter->fillRect(option.rect, Settings().listBgColor);
        CellTextDelegate::paint(painter, option, index);
    }
    // The height comes from the setting whatever the text or font needs; layoutLists relies on
    // this when it works out a list's height from its number of rows.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(rowHeight);
        return s;
    }
};

QLabel* todayCaptionBar(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFixedHeight(kTodayCaptionHeight);
    l->setStyleSheet(QStringLiteral("QLabel { background:#dde6f2; color:#1f3a87; font-weight:bold; padding-left:2px; }"));
    return l;
}

} // namespace

// ---------------------------------------------------------------- creation

TodayPage::TodayPage(QWidget* parent) : ModuleView(parent)
{
    setObjectName(QStringLiteral("fworklistfrm"));
    setWindowTitle(QStringLiteral("墨舟今日"));
    // The page made last is the one instance() returns; an earlier page that still exists no
    // longer answers schedule refresh requests.
    todayPageRef() = this;
    scheduleModel_ = new TodayListModel(TodayListTag::Schedule, this);
    taskModel_ = new TodayListModel(TodayListTag::Task, this);
    inBasketModel_ = new TodayListModel(TodayListTag::InBasket, this);
    reloadTimer_ = new QTimer(this);
    reloadTimer_->setSingleShot(true);
    // An interval of 0 fires once control is back in the event loop. Starting the timer again
    // before that only restarts it, so twenty notices in a row end in one reload.
    reloadTimer_->setInterval(0);
    connect(reloadTimer_, &QTimer::timeout, this, &TodayPage::refreshCurrentTab);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Creates toolbar, so it has to run before the layout takes that pointer.
    buildToolbar();
    layout->addWidget(toolbar);

    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    auto* left = new QWidget(splitter);
    auto* l = new QVBoxLayout(left);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    dateLine = new QLabel(left);
    dateLine->setObjectName(QStringLiteral("dateLine"));
    dateLine->setStyleSheet(QStringLiteral("QLabel { font-size:14px; font-weight:bold; padding:4px 6px; }"));
    l->addWidget(dateLine);
    tabs = new QTabBar(left);
    tabs->setObjectName(QStringLiteral("tabs"));
    // The order is fixed by the code that tests indexes: 0 to 3 are periods loaded by loadTab, 4
    // is the to-do panel and 5 the delegated one. The tab numbers in the settings count the same
    // way.
    for (const char* t : {"昨天", "今天", "明天", "本周", "待办事项", "委派事项"}) tabs->addTab(QString::fromUtf8(t));
    tabs->setExpanding(false);
    l->addWidget(tabs);

    pages = new QStackedWidget(left);
    pages->setObjectName(QStringLiteral("pages"));
    overview = new QScrollArea(pages);
    overview->setObjectName(QStringLiteral("overview"));
    overview->setWidgetResizable(true);
    overview->setFrameShape(QFrame::NoFrame);
    overview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent; overview->setWidget below takes ownership.
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("overviewColumn"));
    auto* c = new QVBoxLayout(column);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(0);
    scheduleCaption = todayCaptionBar(QStringLiteral(" 日程"), column);
    scheduleList = buildList(scheduleModel_, QStringLiteral("scheduleList"));
    taskCaption = todayCaptionBar(QStringLiteral(" 任务"), column);
    taskList = buildList(taskModel_, QStringLiteral("taskList"));
    inBasketCaption = todayCaptionBar(QStringLiteral(" 工作篮信息"), column);
    inBasketList = buildList(inBasketModel_, QStringLiteral("inboxList"));
    for (QWidget* w : {static_cast<QWidget*>(scheduleCaption), static_cast<QWidget*>(scheduleList),
                       static_cast<QWidget*>(taskCaption), static_cast<QWidget*>(taskList),
                       static_cast<QWidget*>(inBasketCaption), static_cast<QWidget*>(inBasketList)}) {
        // buildList parents its view to the page; here it moves into the scrolled column.
        w->setParent(column);
        c->addWidget(w);
    }
    c->addStretch(1);
    overview->setWidget(column);
    // Installed only once all three lists exist, because a resize of the viewport runs
    // layoutLists, which measures each of them.
    overview->viewport()->installEventFilter(this);
    pages->addWidget(overview);
    // This host and the next start empty; applyTab puts the borrowed panel into their layouts when
    // the tab is shown.
    todoHost = new QWidget(pages);
    todoHost->setObjectName(QStringLiteral("todoHost"));
    (new QVBoxLayout(todoHost))->setContentsMargins(0, 0, 0, 0);
    pages->addWidget(todoHost);
    delegatedHost = new QWidget(pages);
    delegatedHost->setObjectName(QStringLiteral("delegatedHost"));
    (new QVBoxLayout(delegatedHost))->setContentsMargins(0, 0, 0, 0);
    pages->addWidget(delegatedHost);
    l->addWidget(pages, 1);
    splitter->addWidget(left);
    dreamBoard = new DreamBoardPanel(splitter);
    splitter->addWidget(dreamBoard);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({760, 260});
    // The goal list shares the page's popup (list tag 3).
    if (QAbstractItemView* goals = dreamBoard->goalList()) {
        goals->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(goals, &QWidget::customContextMenuRequested, this, [this, goals](const QPoint& pos) {
            const QModelIndex at = goals->indexAt(pos);
            // The commands act on the current row, so the row under the pointer is made current
            // first. A click on empty space leaves the current row as it was.
            if (at.isValid()) goals->setCurrentIndex(at);
            preparePopup(goals);
            popupMenu->popup(goals->viewport()->mapToGlobal(pos));
        });
    }
    layout->addWidget(splitter, 1);
    buildPopupMenu();

    {
        IniFile ini(ConfigIniPath());
        // A negative week start counts as 0; a missing entry gives 1.
        weekStart_ = std::max(0, ini.readInteger(QStringLiteral("TASK"), QStringLiteral("WeekStart"), 1));
        int first = ini.readInteger(QStringLiteral("SYS"), QStringLiteral("TABPAGEINDEX"), 1);
        // A stored index outside the tabs falls back to 1: with six tabs, 6 or -1 opens 今天.
        if (first < 0 || first >= tabs->count()) first = 1;
        // Only the tab and its page are chosen here, without applyTab: no rows are read and no
        // task panel is borrowed while the page is being built.
        QScopedValueRollback<bool> guard(applyingTab_, true);
        tabs->setCurrentIndex(first);
        pages->setCurrentWidget(first <= 3 ? static_cast<QWidget*>(overview)
                                           : first == 4 ? todoHost : delegatedHost);
    }
    connect(tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!applyingTab_) applyTab(index);
    });
    // The record's id and the sort of change are dropped: onRecordChanged decides by kind alone,
    // and the whole tab is read again.
    connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, this,
            [this](RecordKind kind, qint64, ChangeKind) { onRecordChanged(kind); });
    connect(SettingsEvents::instance(), &SettingsEvents::applied, this,
            [this](const SysSettings& now, const SysSettings& before) {
                const int ws = std::max(0, now.weekStart);
                const bool weekChanged = ws != weekStart_;
                // Stored before either branch below, since both can reach periodOf, which reads
                // it. If the start tab and the week start change together, the one load made by
                // setCurrentTab already uses the new week. Without a tab change, only the week tab
                // (3) is read again.
                weekStart_ = ws;
                if (now.todayPage != before.todayPage && now.todayPage >= 0 && now.todayPage < tabs->count())
                    setCurrentTab(now.todayPage);
                else if (weekChanged && currentTab() == 3)
                    refreshCurrentTab();
            });
    // The schedule item editor and the contact editor refresh the page
    // after their saves.
    connect(ScheduleRefresh::instance(), &ScheduleRefresh::refreshRequested, this, [this] {
        // A page that is no longer the instance stays quiet, and so does one in the middle of its
        // own delete or progress write.
        if (TodayPage::instance() != this || ownWrites_ != 0) return;
        // An exception from the read ends here, since it must not travel back through the signal
        // into the editor that asked for the refresh.
        try {
            refreshCurrentTab();
        } catch (...) {
        }
    });
    // Gives the still empty lists their heights, so the column is laid out before the first load.
    layoutLists();
}

TodayPage::~TodayPage()
{
    // The borrowed lists go back to the task view before the hosts go.
    Tasks::ReturnListPanels();
    // A newer page may already have taken the reference; clearing it then would hide that page
    // from instance().
    if (todayPageRef() == this) {
        todayPageRef() = nullptr;
    }
}

TodayPage* TodayPage::instance() { return todayPageRef(); }

void TodayPage::buildToolbar()
{
    toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setIconSize(QSize(20, 20));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const QColor blue(0x3C, 0x6E, 0x9E), green(0x3C, 0x8E, 0x5A), amber(0xC8, 0x8A, 0x22);
    auto add = [this](const QString& name, const QString& text, const QString& glyph, const QColor& tile) {
        QAction* a = toolbar->addAction(GtdGlyphIcon(glyph, tile, 20), text);
        a->setObjectName(name);
        a->setToolTip(text);
        return a;
    };
    newInfoAction = add(QStringLiteral("newInfoAction"), QStringLiteral("新信息"), QStringLiteral("新"), amber);
    connect(newInfoAction, &QAction::triggered, this, [] { Gtd::ShowAllCollectors(); });
    newScheduleAction = add(QStringLiteral("newScheduleAction"), QStringLiteral("新建日程"), QStringLiteral("日"), blue);
    connect(newScheduleAction, &QAction::triggered, this, [] { NewScheduleItem(); });
    newTaskAction = add(QStringLiteral("newTaskAction"), QStringLiteral("新建任务"), QStringLiteral("任"), blue);
    connect(newTaskAction, &QAction::triggered, this, [] { Tasks::NewTask(); });
    newContactAction = add(QStringLiteral("newContactAction"), QStringLiteral("新建人脉"), QStringLiteral("人"), green);
    connect(newContactAction, &QAction::triggered, this, [] { Contacts::OpenContactEditor(0); });
    // 新建资料 and 新日记 where the article editor exists.
    if (const Gtd::DocumentOpeners& docs = Gtd::CurrentDocumentOpeners(); docs.newReference && docs.newDiary) {
        newReferenceAction = add(QStringLiteral("newReferenceAction"), QStringLiteral("新建资料"), QStringLiteral("资"), amber);
        connect(newReferenceAction, &QAction::triggered, this, [] {
            // The opener is fetched again at each click, so the one set at that moment runs, and
            // nothing happens if it has been removed since.
            if (const auto& open = Gtd::CurrentDocumentOpeners().newReference) open();
        });
        newDiaryAction = add(QStringLiteral("newDiaryAction"), QStringLiteral("新日记"), QStringLiteral("记"), amber);
        connect(newDiaryAction, &QAction::triggered, this, [] {
            if (const auto& open = Gtd::CurrentDocumentOpeners().newDiary) open();
        });
    }
    newMemoAction = add(QStringLiteral("newMemoAction"), QStringLiteral("新建备忘录"), QStringLiteral("备"), green);
    connect(newMemoAction, &QAction::triggered, this, [] { Records::NewMemo(); });
    newGoalAction = add(QStringLiteral("newGoalAction"), QStringLiteral("新建目标"), QStringLiteral("目"), green);
    connect(newGoalAction, &QAction::triggered, this, [] { Gtd::NewGoalEditor(); });
    toolbar->addSeparator();
    searchAllAction = add(QStringLiteral("searchAllAction"), QStringLiteral("超级搜索"), QStringLiteral("搜"), blue);
    connect(searchAllAction, &QAction::triggered, this, [] {
        // The search window is asked for only while the data module exists and is connected;
        // otherwise the click does nothing.
        if (DataModule::instance() && DataModule::instance()->isConnected()) MainWindowCommands::showSearchWindow();
    });
    updateToolbar();
}

// Also called from perSwitch, so the button appears once a contact editor is installed, even if
// there was none when the toolbar was built.
void TodayPage::updateToolbar() { newContactAction->setVisible(Contacts::HasContactEditor()); }

// Builds a list that never scrolls by itself: both scroll bars are off, layoutLists makes the view
// as tall as its shown rows, and the overview around it scrolls. The view belongs to the page
// until the constructor moves it into the column.
QTreeView* TodayPage::buildList(TodayListModel* model, const QString& name)
{
    auto* v = new QTreeView(this);
    v->setObjectName(name);
    v->setModel(model);
    v->setRootIsDecorated(false);
    v->setUniformRowHeights(true);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setFrameShape(QFrame::NoFrame);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    v->header()->setFixedHeight(kTodayHeaderHeight);
    v->header()->setStretchLastSection(true);
    v->header()->setSectionsMovable(false);
    auto* d = new TodayRowDelegate(v);
    // Uses the floor of 16 that rowHeight() applies for layoutLists: a setting of 12 gives rows of
    // 16.
    d->rowHeight = std::max(16, Settings().rowHeight);
    v->setItemDelegate(d);
    QFont f = v->font();
    // A size of 0 or less in the settings keeps the view's own font size.
    if (Settings().rowFontSize > 0) f.setPointSize(Settings().rowFontSize);
    v->setFont(f);
    // From here on events of this view reach eventFilter, which looks at overview first; overview
    // must therefore be created before any list.
    v->installEventFilter(this);
    // The true marks a double click: openRow then opens a schedule row as a single occurrence,
    // where the menu opens its series.
    connect(v, &QTreeView::doubleClicked, this, [this, v] { openRow(v, true); });
    connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& pos) {
        const QModelIndex at = v->indexAt(pos);
        if (at.isValid()) v->setCurrentIndex(at);
        preparePopup(v);
        popupMenu->popup(v->viewport()->mapToGlobal(pos));
    });
    return v;
}

// One menu serves the three lists and the goal list. Its commands ask popupList() when they run,
// so preparePopup has to name the list before every popup() call.
void TodayPage::buildPopupMenu()
{
    popupMenu = new QMenu(this);
    popupMenu->setObjectName(QStringLiteral("popupMenu"));
    popupOpen = popupMenu->addAction(QStringLiteral("打开"), this, [this] { openRow(popupList()); });
    popupDelete = popupMenu->addAction(QStringLiteral("删除"), this, [this] { deleteRow(popupList(), true); });
    popupMenu->addSeparator();
    popupDone = popupMenu->addAction(QStringLiteral("已完成"), this, [this] { setRowDone(popupList(), true); });
    popupUndone = popupMenu->addAction(QStringLiteral("未完成"), this, [this] { setRowDone(popupList(), false); });
    popupMenu->addSeparator();
    popupRefresh = popupMenu->addAction(QStringLiteral("刷新"), this, [this] {
        // Goals are not part of loadTab; the board reads them itself.
        if (tagOf(popupList()) == TodayListTag::Goal) dreamBoard->loadDreamBoard();
        else refreshCurrentTab();
    });
    popupCopyLink = popupMenu->addAction(QStringLiteral("复制链接地址"), this, [this] { copyRowLink(popupList()); });
    popupHideFinished = popupMenu->addAction(QStringLiteral("隐藏已完成的"));
    popupHideFinished->setCheckable(true);
    // Listens to triggered, not toggled: setHideFinished and preparePopup call setChecked, which
    // emits toggled but not triggered, so they do not set off this handler.
    connect(popupHideFinished, &QAction::triggered, this, [this](bool on) { setHideFinished(on); });
    popupMenu->addSeparator();
    // Prints all three lists, whichever list the menu was opened on.
    popupPrint = popupMenu->addAction(QStringLiteral("打印"), this, &TodayPage::print);
}

// ---------------------------------------------------------------- the view

void TodayPage::perSwitch()
{
    setDateLine();
    updateToolbar();
    dreamBoard->loadDreamBoard();
    const int tab = currentTab();
    // Back on a day tab whose rows did not change: the lists stay as they
    // are (rows, current rows, hidden rows).
    if (tab >= 0 && tab <= 3 && !stale_ && Db().isOpen() && loaded_.tab == tab) {
        const TodayPeriod period = periodOf(tab);
        // The period is compared as well as the change mark because the date moves on: a page left
        // on 今天 before midnight has the same tab and perhaps the same mark the next morning, but
        // another period, and must be read again.
        if (loaded_.period.first == period.first && loaded_.period.last == period.last &&
            loaded_.rows == Db().changeMark()) {
            pages->setCurrentWidget(overview);
            return;
        }
    }
    applyTab(tab);
}

// A pending reload can be dropped, because perSwitch compares the change mark when the page comes
// back. The borrowed panels are returned so that the task view has them again while this page is
// closed.
void TodayPage::closeView()
{
    reloadTimer_->stop();
    Tasks::ReturnListPanels();
}

// Starts the timer instead of reading here, so the rows are loaded after the show event is over.
// If perSwitch loads a day tab first, loadTab stops the timer and the rows are not read twice.
void TodayPage::showEvent(QShowEvent* event)
{
    ModuleView::showEvent(event);
    // Changes made while the page was hidden (the main window in the tray).
    if (stale_) reloadTimer_->start();
}

void TodayPage::setDateLine()
{
    const QDate today = Clock::today();
    dateLine->setText(today.toString(QStringLiteral("yyyy年MM月dd日")) + QLatin1Char(' ') + WeekdayName(today));
}

int TodayPage::currentTab() const { return tabs->currentIndex(); }

// Selects a tab and makes sure it is applied, even if it is already current. Indexes outside the
// tabs are ignored.
void TodayPage::setCurrentTab(int index)
{
    if (index < 0 || index >= tabs->count()) return;
    // QTabBar emits currentChanged only when the index really changes, so the current tab has to
    // be applied by hand.
    if (tabs->currentIndex() == index) applyTab(index);
    else tabs->setCurrentIndex(index); // applies it
}

void TodayPage::applyTab(int index)
{
    if (index >= 0 && index <= 3) {
        pages->setCurrentWidget(overview);
        loadTab(index);
        return;
    }
    // The two tabs show the task view's own lists: the task view is made
    // when one of them is first shown, not with this page.
    MainWindowCommands::prepareView(ViewKind::Task);
    if (index == 4) {
        pages->setCurrentWidget(todoHost);
        // Without a panel the host stays as it is. The call relies on prepareView above, which has
        // the task view made first.
        if (QWidget* panel = Tasks::TakeTodoPanel()) {
            panel->setParent(todoHost);
            todoHost->layout()->addWidget(panel);
            // setParent hides a widget, so the panel has to be shown again after each move.
            panel->show();
        }
    } else if (index == 5) {
        pages->setCurrentWidget(delegatedHost);
        if (QWidget* panel = Tasks::TakeDelegatedPanel()) {
            panel->setParent(delegatedHost);
            delegatedHost->layout()->addWidget(panel);
            panel->show();
        }
    }
}

// Reads the clock at every call, so the same tab gives a new period after midnight.
TodayPeriod TodayPage::periodOf(int tab) const { return TodayPeriod::ofTab(tab, Clock::today(), weekStart_); }

// Tabs 4 and 5 have nothing to read here, as their lists belong to the task view; the call then
// only clears the pending reload and the stale mark.
void TodayPage::refreshCurrentTab()
{
    reloadTimer_->stop();
    stale_ = false;
    const int tab = currentTab();
    if (tab >= 0 && tab <= 3) loadTab(tab);
}

// Reads one period into the three models. The order matters: current rows are noted before the
// reset loses them, hiding follows the reset, and the heights come last because they count the
// rows left visible.
void TodayPage::loadTab(int tabIndex)
{
    if (tabIndex < 0 || tabIndex > 3) return;
    reloadTimer_->stop();
    stale_ = false;
    // The row the user had on each list stays current when it is still listed.
    struct Kept {
        QTreeView* view;
        TodayListModel* model;
        qint32 id = 0, kind = 0;
        bool had = false;
    };
    // Ids and kinds are copied rather than row pointers, since the reset replaces the vectors
    // those pointers lead into.
    Kept kept[3] = {{scheduleList, scheduleModel_}, {taskList, taskModel_}, {inBasketList, inBasketModel_}};
    for (Kept& k : kept)
        if (const TodayRow* r = k.model->record(k.view->currentIndex())) {
            k.id = r->id;
            k.kind = r->kind;
            k.had = true;
        }
    const TodayPeriod period = periodOf(tabIndex);
    // Cleared first, so that with a closed database no earlier load is taken for the present
    // contents by perSwitch.
    loaded_ = {};
    if (Db().isOpen()) {
        // The mark is taken before the rows are read: a change arriving during the reads then
        // leaves a different mark, and perSwitch reads again.
        loaded_ = {tabIndex, period, Db().changeMark()};
        const TodayStore store(Db());
        scheduleModel_->reset(store.scheduleRows(period));
        taskModel_->reset(store.taskRows(period));
        inBasketModel_->reset(store.inBasketRows(period));
    } else {
        for (Kept& k : kept) k.model->reset({});
    }
    // A reset shows every row again: only hiding needs the rows walked.
    if (hideFinished_) {
        applyHidden(TodayListTag::Schedule);
        applyHidden(TodayListTag::Task);
    }
    for (Kept& k : kept) {
        if (!k.had) continue;
        const int row = k.model->rowOf(k.id, k.kind);
        // The kept row may have become a hidden one; currentRecord then treats it as no row, so no
        // command acts on it.
        if (row >= 0) k.view->setCurrentIndex(k.model->index(row, 0));
    }
    layoutLists();
}

void TodayPage::onRecordChanged(RecordKind kind)
{
    // The command that is writing updates its list itself afterwards; a reload for its own notice
    // would be a second read of the same change.
    if (ownWrites_ > 0) return;
    switch (kind) {
    case RecordKind::Task:
    case RecordKind::ScheduleItem:
    case RecordKind::ScheduleOccurrence:
    // Contact changes count too, since the schedule list also holds rows that open in the contact
    // editor.
    case RecordKind::Contact:
    case RecordKind::ContactReminder:
    case RecordKind::InBasket: break;
    default: return;
    }
    // One reload for a burst of notices; a hidden page reloads when it shows.
    if (isVisible()) reloadTimer_->start();
    else stale_ = true;
}

// ---------------------------------------------------------------- lists

TodayListModel* TodayPage::model(TodayListTag tag) const
{
    switch (tag) {
    case TodayListTag::Schedule: return scheduleModel_;
    case TodayListTag::Task: return taskModel_;
    case TodayListTag::InBasket: return inBasketModel_;
    // Goals have no model here; callers that can meet the goal tag test for nullptr.
    default: return nullptr;
    }
}

QTreeView* TodayPage::list(TodayListTag tag) const
{
    switch (tag) {
    case TodayListTag::Schedule: return scheduleList;
    case TodayListTag::Task: return taskList;
    case TodayListTag::InBasket: return inBasketList;
    default: return nullptr;
    }
}

// Whatever is not one of the three lists counts as the goal list, and so does nullptr. Callers
// that act on goals therefore check the view first.
TodayListTag TodayPage::tagOf(const QAbstractItemView* view) const
{
    if (view == scheduleList) return TodayListTag::Schedule;
    if (view == taskList) return TodayListTag::Task;
    if (view == inBasketList) return TodayListTag::InBasket;
    return TodayListTag::Goal;
}

// The record the commands work on, or nullptr. The pointer leads into the model's rows and lasts
// only until the next reset or removal, so callers copy the row before anything that may reload
// the page.
const TodayRow* TodayPage::currentRecord(QAbstractItemView* view) const
{
    if (!view) return nullptr;
    TodayListModel* m = model(tagOf(view));
    if (!m) return nullptr;
    const QModelIndex i = view->currentIndex();
    // A finished row can be hidden while it is still current; it counts as no row, so that Delete
    // or a menu command cannot hit a record the user does not see. The cast holds because the
    // views that have a model here are all made by buildList.
    if (!i.isValid() || static_cast<QTreeView*>(view)->isRowHidden(i.row(), QModelIndex())) return nullptr;
    return m->record(i);
}

int TodayPage::rowHeight() const { return std::max(16, Settings().rowHeight); }

// Sets every row either way, so it also brings rows back when hiding is switched off. The tag must
// be one with a list and a model, not the goal tag.
void TodayPage::applyHidden(TodayListTag tag)
{
    QTreeView* v = list(tag);
    TodayListModel* m = model(tag);
    for (int i = 0; i < m->rowCount(); ++i)
        v->setRowHidden(i, QModelIndex(), hideFinished_ && TodayStore::isFinished(tag, m->rows()[i]));
}

// Sizes each list to its visible rows and places the column at once. It has to run after anything
// that adds, removes, hides or shows rows, because the lists cannot scroll and would cut rows off.
void TodayPage::layoutLists()
{
    const auto heightFor = [this](QTreeView* v) {
        int shown = 0;
        for (int i = 0; i < v->model()->rowCount(); ++i)
            if (!v->isRowHidden(i, QModelIndex())) ++shown;
        // With a row height of 20, three shown rows give 3 * 21 + 20 = 83. An empty list keeps 50,
        // room for its header and some blank space.
        return shown == 0 ? 50 : shown * (rowHeight() + 1) + 20;
    };
    const int h0 = heightFor(scheduleList), h1 = heightFor(taskList);
    int h2 = heightFor(inBasketList);
    scheduleList->setFixedHeight(h0);
    taskList->setFixedHeight(h1);
    // The last list reaches down to the bottom of the overview.
    const int top = 3 * kTodayCaptionHeight + h0 + h1;
    const int room = overview->viewport()->height();
    // Example: room 400, h0 83 and h1 50 make top 66 + 133 = 199. An h2 of 50 ends at 249, so it
    // grows to 400 - 199 - 2 = 199. The 2 pixels left over keep the column within the viewport.
    if (top + h2 < room) h2 = room - top - 2;
    inBasketList->setFixedHeight(h2);
    // The lists take their places now, not when the layout request comes
    // round: painted before that, each list would still stand where the
    // last layout put it and all three would paint their rows over one
    // another in the visible part of the overview.
    QWidget* column = overview->widget();
    if (!column || !column->layout()) return;
    // The fixed heights make the layout's minimum the full height of captions and lists. If that
    // exceeds the viewport the column becomes taller than it and the overview scrolls; otherwise
    // the column just fills it.
    column->resize(overview->viewport()->width(),
                   std::max(overview->viewport()->height(), column->layout()->totalMinimumSize().height()));
    column->layout()->activate();
}

// Collects the texts of the rows not hidden. before is the number of rows in the lists already
// done, so step receives a running count over all lists; hidden rows count too, to match the total
// print() announces. When step returns false the texts gathered so far are returned.
QStringList TodayPage::shownTexts(TodayListTag tag, const std::function<bool(int done)>& step, int before) const
{
    QStringList out;
    QTreeView* v = list(tag);
    TodayListModel* m = model(tag);
    if (!v || !m) return out;
    const int count = m->rowCount();
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (step && !step(before + i)) break;
        if (!v->isRowHidden(i, QModelIndex())) out << TodayStore::rowText(tag, m->rows()[i]);
    }
    return out;
}

bool TodayPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == overview->viewport() && event->type() == QEvent::Resize) layoutLists();
    if (event->type() == QEvent::KeyPress &&
        (watched == scheduleList || watched == taskList || watched == inBasketList)) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Only the plain key deletes; with any modifier the event goes on to the list. Returning
        // true keeps the view from handling the key as well.
        if (k->key() == Qt::Key_Delete && k->modifiers() == Qt::NoModifier) {
            deleteRow(static_cast<QAbstractItemView*>(watched), false);
            return true;
        }
    }
    return ModuleView::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the popup

void TodayPage::preparePopup(QAbstractItemView* view)
{
    // Remembered for the commands, which run later, when the menu is no longer tied to a view.
    popupList_ = view;
    const TodayListTag tag = tagOf(view);
    if (tag == TodayListTag::Goal) {
        const TodayRow* goal = dreamBoard->currentGoal();
        popupOpen->setEnabled(goal != nullptr);
        popupDelete->setEnabled(false);
        // 已完成 and 未完成 exclude each other: a progress of 50 offers only the first, 100 only the
        // second. setRowDone tests the same limits again.
        popupDone->setEnabled(goal && goal->progress < 100);
        popupUndone->setEnabled(goal && goal->progress == 100);
        // The menu is shared, so the command may still be hidden from an earlier popup on the
        // in-basket list.
        popupCopyLink->setVisible(true);
        popupCopyLink->setEnabled(goal != nullptr);
        popupHideFinished->setChecked(hideFinished_);
        return;
    }
    const TodayRow* r = currentRecord(view);
    // Only occurrences on the schedule list can be deleted or marked; its other rows stand for
    // contacts and can at most be opened or linked.
    const bool occurrence = r && tag == TodayListTag::Schedule && r->kind == TodayOccurrence;
    const bool task = r && tag == TodayListTag::Task;
    // Contact rows open in the contact editor, once it is installed.
    popupOpen->setEnabled(r && (tag != TodayListTag::Schedule || occurrence || Contacts::HasContactEditor()));
    popupDelete->setEnabled(occurrence || task || (r && tag == TodayListTag::InBasket));
    // Reading r is sound here: occurrence and task are both false when there is no record.
    popupDone->setEnabled((occurrence || task) && r->progress < 100);
    popupUndone->setEnabled((occurrence || task) && r->progress == 100);
    // Links know no in-basket kind: the command is not offered there.
    popupCopyLink->setVisible(tag != TodayListTag::InBasket);
    popupCopyLink->setEnabled(r != nullptr);
    popupHideFinished->setChecked(hideFinished_);
}

void TodayPage::openRow(QAbstractItemView* view, bool doubleClick)
{
    if (view && tagOf(view) == TodayListTag::Goal) {
        dreamBoard->openCurrentGoal();
        return;
    }
    const TodayRow* r = currentRecord(view);
    if (!r) return;
    // A copy, because opening an editor or window may reload the list and leave r dangling.
    const TodayRow row = *r;
    switch (tagOf(view)) {
    case TodayListTag::Schedule:
        // On rows of other kinds the id is that of the contact to open.
        if (row.kind != TodayOccurrence) {
            Contacts::OpenContactEditor(row.id);
        } else if (doubleClick || row.groupId <= 0) {
            // This occurrence alone (a typed item has no series to open).
            OpenScheduleItem(-1, row.id);
        } else {
            // Reached from the menu for a row with a series. For id 31 in group 7 the menu opens
            // (7, -1), while a double click opens (-1, 31).
            OpenScheduleItem(row.groupId, -1);
        }
        break;
    case TodayListTag::Task: Tasks::OpenTaskEditor(qint64(row.id)); break;
    case TodayListTag::InBasket: {
        auto* w = static_cast<CollectorWindow*>(Gtd::FirstCollector(true));
        w->loadItem(QString::number(row.id));
        // On a double click a window standing above y = 10 is moved down to it and keeps its x; y
        // = 3 becomes 10.
        if (doubleClick && w->y() < 10) w->move(w->x(), 10);
        w->show();
        w->raise();
        w->activateWindow();
        break;
    }
    case TodayListTag::Goal: break;
    }
}

// Deletes the current row after a question. Goals and contact rows are refused before the
// question, as the Delete key gets here without the menu's disabled state.
void TodayPage::deleteRow(QAbstractItemView* view, bool fromPopup)
{
    Q_UNUSED(fromPopup) // the Delete key refreshes the schedule view as the popup does
    const TodayListTag tag = tagOf(view);
    const TodayRow* r = currentRecord(view);
    if (!r || tag == TodayListTag::Goal) return;
    if (tag == TodayListTag::Schedule && r->kind != TodayOccurrence) return;
    // Copied before the question: the message box runs an event loop in which a reload can replace
    // the rows behind r.
    const TodayRow row = *r;
    if (!MsgBox::ask(this, QStringLiteral("确定删除选择的数据以及与之有关的所有数据吗？"))) return;
    if (!Db().isOpen()) return;
    bool ok = false;
    {
        // A counter rather than a flag, put back at the end of the block even if a call throws.
        // The other views are refreshed inside the block, so requests they send back to this page
        // are ignored as well.
        QScopedValueRollback<int> own(ownWrites_, ownWrites_ + 1);
        TodayStore store(Db());
        if (tag == TodayListTag::Schedule) ok = store.deleteOccurrence(row.id, row.groupId);
        else if (tag == TodayListTag::Task) ok = store.deleteTask(row.id);
        else ok = SharedServices::deleteInBasketItem(row.id);
        if (ok && tag == TodayListTag::Schedule) RefreshScheduleViews();
        if (ok && tag == TodayListTag::Task) Tasks::RemoveTaskFromLists(row.id);
    }
    if (!ok) {
        MsgBox::warn(this, QStringLiteral("删除失败！"));
        return;
    }
    // Its subtasks went with the task: the list is read again.
    if (tag == TodayListTag::Task) {
        refreshCurrentTab();
        return;
    }
    TodayListModel* m = model(tag);
    // The row is looked up again because the list may have changed while the question was open. If
    // it has gone, rowOf gives -1 and removeAt does nothing.
    m->removeAt(m->rowOf(row.id, row.kind));
    layoutLists();
}

// Marks the current row finished or unfinished, first in the store and, only if that succeeds, in
// the list. The single row is changed in place, so the list is not read again.
void TodayPage::setRowDone(QAbstractItemView* view, bool done)
{
    const TodayListTag tag = tagOf(view);
    if (view && tag == TodayListTag::Goal) {
        const TodayRow* goal = dreamBoard->currentGoal();
        // Nothing is written when the goal is already in the wanted state: done needs a progress
        // below 100, undone exactly 100.
        if (!goal || (done ? goal->progress >= 100 : goal->progress != 100)) return;
        if (!dreamBoard->setCurrentGoalDone(done)) MsgBox::warn(this, QStringLiteral("保存失败！"));
        return;
    }
    TodayListModel* m = model(tag);
    const TodayRow* r = currentRecord(view);
    if (!r || !m) return;
    const bool occurrence = tag == TodayListTag::Schedule && r->kind == TodayOccurrence;
    if (!occurrence && tag != TodayListTag::Task) return;
    if (done ? r->progress >= 100 : r->progress != 100) return;
    const TodayRow row = *r;
    if (!Db().isOpen()) return;
    bool ok = false;
    {
        // Holds back this page's reload during the write and the refresh of the other views, as in
        // deleteRow.
        QScopedValueRollback<int> own(ownWrites_, ownWrites_ + 1);
        TodayStore store(Db());
        ok = occurrence ? store.setOccurrenceDone(row.id, row.groupId, done) : store.setTaskDone(row.id, done);
        if (ok && occurrence) RefreshScheduleViews();
        if (ok && !occurrence) Tasks::RefreshTask(row.id);
    }
    if (!ok) {
        MsgBox::warn(this, QStringLiteral("保存失败！"));
        return;
    }
    const int at = m->rowOf(row.id, row.kind);
    // Undoing shows 50, not the progress from before it was finished. If the refresh above removed
    // the row, at is -1, record gives nullptr and rowChanged ignores it.
    if (TodayRow* rec = m->record(m->index(at, 0))) rec->progress = done ? 100 : 50;
    m->rowChanged(at);
}

void TodayPage::copyRowLink(QAbstractItemView* view)
{
    if (view && tagOf(view) == TodayListTag::Goal) {
        dreamBoard->copyCurrentGoalLink();
        return;
    }
    const TodayRow* r = currentRecord(view);
    if (!r) return;
    // The list holds the first part of a long title; the link carries it whole.
    TodayRow row = *r;
    // Changes only the local copy; the list keeps its short title.
    row.title = TodayStore(Db()).wholeTitle(tagOf(view), row);
    const QString text = TodayStore::linkText(tagOf(view), row);
    // An empty link leaves the clipboard's contents alone.
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void TodayPage::setHideFinished(bool hide)
{
    hideFinished_ = hide;
    // Keeps the menu's tick right when the call does not come from the menu.
    popupHideFinished->setChecked(hide);
    // The in-basket list is left out here and in loadTab: its rows are not hidden as finished.
    applyHidden(TodayListTag::Schedule);
    applyHidden(TodayListTag::Task);
    layoutLists();
}

void TodayPage::print()
{
    constexpr TodayListTag printed[] = {TodayListTag::Schedule, TodayListTag::Task, TodayListTag::InBasket};
    // Counts hidden rows as well, because shownTexts reports them as steps; the progress then ends
    // exactly at this total.
    int rows = 0;
    for (TodayListTag tag : printed)
        if (TodayListModel* m = model(tag)) rows += m->rowCount();
    // The texts are gathered under the preview's progress: a long page shows
    // it before the first row is read.
    TodayPrint::preview(this, rows, [this, &printed](TodayPrint::Lists& lists, const std::function<bool(int)>& step) {
        QStringList* into[] = {&lists.schedule, &lists.tasks, &lists.inBasket};
        int before = 0;
        for (int k = 0; k < 3; ++k) {
            *into[k] = shownTexts(printed[k], step, before);
            if (TodayListModel* m = model(printed[k])) before += m->rowCount();
            // shownTexts only returns a shorter list when stopped; this test is what ends the
            // gathering and tells preview so.
            if (!step(before)) return false;
        }
        return true;
    });
}
