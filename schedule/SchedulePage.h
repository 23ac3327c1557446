#pragma once
// The schedule view "日程": a toolbar, a left panel with the month
// navigation, the mini calendar and the tree of the selected day, and the
// planners (one day, week, month calendar and month timetable) on one item
// source. The mini calendar drives every view; the planners show the
// occurrences, holidays and contact dates of the 42-day window of its month.
#include "schedule/ScheduleEntry.h"
#include "core/ModuleView.h"

#include <QDate>
#include <QPointer>
#include <QSet>
#include <QTime>
#include <memory>
#include <optional>

class LongWork;
class Report;
class ScheduleReviewPanel;
class ViewBusySign;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QModelIndex;
class QSplitter;
class QStackedWidget;
class QStandardItemModel;
class QToolBar;
class QToolButton;
class QTreeView;
class MiniMonthCalendar;
class BasePlanner;
class DayPlanner;
class PlannerImageList;
class MonthPlanner;
class PlannerItem;
class ScheduleItemSource;
struct PlannerEntry;
struct SysSettings;

class SchedulePage : public ModuleView {
    Q_OBJECT
public:
    enum class View { Day, Week, Month, Timetable, Table };

    explicit SchedulePage(QWidget* parent = nullptr);
    ~SchedulePage() override;
    // The view while it exists.
    static SchedulePage* instance();

    // ModuleView
    void firstLoad() override;
    // Whether the planners' window is being read over turns.
    bool loading() const override { return bool(reload_); }
    void perSwitch() override;
    void saveLayout() override;
    void closeView() override;
    bool supports(ViewCommand command) const override;
    void runCommand(ViewCommand command) override;

    // Reloads the planners for the window of the calendar's shown month;
    // without force only when that month changed.
    void refreshSchedule(bool force);
    // Reloads the planners as refreshSchedule(true) does, unless they hold
    // the window of the shown month as loaded and no row of the account
    // changed since (nor the settings and types the load used): then the
    // items are kept. A planner chosen anew shows rows written behind the
    // view's back this way, without rebuilding every item when none was.
    void refreshScheduleIfChanged();
    void refreshDayTree();
    void addHolidays();
    void addContactDates();

    // Views and navigation.
    void dayviewClick();
    void weekviewClick();
    void monthviewClick();
    void timetablebutClick();
    // 回顾&&搜索 (and 日程表格视图, 全局 › 搜索视图): the review table of
    // the current month in place of the planners.
    void showReview();
    bool tableShown() const;
    // 打印预览: the report of the view shown; printSchedule (文件 › 打印)
    // prints it after the printer was chosen.
    void printButtonClick();
    void printSchedule();
    // The report of the view shown: the review list, the month calendar, or
    // the day list of the days the time grid shows. Made in steps under work
    // when given (shown at once for many rows); nothing when the user
    // cancelled it.
    std::optional<Report> scheduleReport(LongWork* work = nullptr) const;
    void goToday();                 // 今天, 到今天
    void goToDate();                // 日期转到
    void shiftMonths(int months);   // 上月 / 下月
    void shiftYears(int years);     // 上年 / 下年
    void showMonthOfYear(int month); // the month menu's entries
    void setTimeScaleMinutes(int minutes);

    // Commands on the current planner's first selected item.
    void newTaskClick();            // 新日程: the selected day
    void newtaskActExecute();       // the selected cells
    void itemUpdateExecute();       // 编辑
    void itemDeleteExecute();       // 删除
    // Deletes the selected planner item without asking: a recurring item's
    // occurrence, any other schedule item's whole series (an item without a
    // record only leaves the planner); the day tree is rebuilt. No selection:
    // the warning of 删除.
    void deleteSelectedScheduleItem();
    void setImportance(int tag);    // 轻重缓急: 1 .. 4
    void setProgress(int progress); // 已完成, 完成 ›, 未完成
    void mailItem();                // 通过邮件发送
    void copyItem();                // 复制
    void pasteItem();               // 粘贴
    void copyInternalLinks();       // 复制内部链接地址
    void saveAsTask(bool convert);  // 另存为任务, 转换为任务
    void toggleHideDone();          // 隐藏已完成

    // The day tree's commands on its selected node.
    void treeOpen();
    void treeDelete();
    void treeMail();
    void treeCopyLink();
    void treeSetProgress(int progress);
    void treeSaveAsTask(bool convert);

    // What tests and the main window read.
    View currentView() const { return view_; }
    BasePlanner* currentPlanner() const { return currentPlanner_; }
    DayPlanner* dayPlanner() const { return dayPlanner_; }
    MonthPlanner* monthPlanner() const { return monthPlanner_; }
    ScheduleItemSource* plannerSource() const { return plannerSource_; }
    MiniMonthCalendar* calendar() const { return monthCalendar_; }
    QTreeView* dayTree() const { return dayTree_; }
    QStandardItemModel* dayTreeModel() const { return dayModel_; }
    // Whether the last fill of the day tree took its occurrences from the
    // window's load instead of reading them again.
    bool dayTreeFromLoad() const { return dayTreeFromLoad_; }
    QWidget* leftPanel() const { return rcrwpanel; }
    QLabel* dateLabelWidget() const { return dateLabel; }
    QToolBar* toolbar() const { return toolbar_; }
    QMenu* monthMenu() const { return seldatePopupMenu; }
    QMenu* plannerMenu() const { return taskPopupMenu; }
    QMenu* treeMenu() const { return dayTreeMenu_; }
    QDate loadedMonth() const { return loadedMonth_; }
    // Whether a reload after changes made elsewhere is reading the window.
    bool reloading() const { return bool(reload_); }
    PlannerImageList* images() const { return images_; }
    // The review table, made when first asked for.
    ScheduleReviewPanel* reviewPanel() const;
    // The report the last 打印预览 showed.
    // The report last previewed or printed.
    const Report* lastPreviewedReport() const { return lastReport_.get(); }
    // Sets the entry states of the planner menu as its opening does.
    void taskPopupMenuPopup();
    // The same menu opened on the review table.
    void tablePopupMenuPopup();
    // The day tree's menu as a right click on a node sets it up.
    void prepareDayTreeMenu(const QModelIndex& node);

Q_SIGNALS:
    // The planners' items were read again from the account (a month shown,
    // a change, or a batch of changes taken in one go).
    void scheduleLoaded();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void buildMenus();
    void readSettings();
    void applySettings(const SysSettings& now);
    void connectPlanner(BasePlanner* planner);
    void mymonthCalendarDateChange(int changeType);
    void mymonthCalendarClick();
    void plannerMouseDown(BasePlanner* planner, Qt::MouseButton button, const QPoint& pos);
    void plannerMouseUp(BasePlanner* planner, Qt::MouseButton button, const QPoint& pos);
    void plannerKeyDown(BasePlanner* planner, int key);
    void plannerDblClick(BasePlanner* planner);
    void plannerSourceItemSave(PlannerItem* item);
    void endInplaceEdits();
    void setViewButtons(View v);
    void showPlanner(BasePlanner* planner);
    void focusCurrent();
    PlannerItem* addEntry(const PlannerEntry& e);
    PlannerItem* selectedItem() const;
    // The first selected item when it is a schedule item with a record.
    PlannerItem* selectedScheduleItem(ScheduleEntry* info = nullptr) const;
    void removeItemsOfSeries(qint64 groupId, const QString& kind, int onlyIcon = -1);
    // Deletes a schedule item's records as deleteSelectedScheduleItem does
    // and removes it; false (and said) when the rows stayed.
    bool deleteScheduleItem(PlannerItem* item);
    void reportFailure(const QString& what, const QString& why);
    // Small helpers around the planners' items, shared by the view's files.
    class SaveDetach;
    class PlannerLayoutHold;
    static ScheduleEntry infoOf(const PlannerItem* item);
    static bool hasRecord(const PlannerItem* item);
    static QString wholeScheduleTitle(const ScheduleEntry& info);
    void scheduleReload();
    // A reload after changes made elsewhere (an import's batch, a sync):
    // the window's rows are read in slices over turns of the event loop
    // (the view busy meanwhile), the items shown staying whole until they
    // give way in one turn at its end. A change written meanwhile has the
    // window read again before anything is shown; a load of the view's own
    // (another month, a command) ends it.
    struct WindowReload;
    struct WindowReloadEnd {
        void operator()(WindowReload* reload) const;
    };
    std::unique_ptr<WindowReload, WindowReloadEnd> reload_;
    // A load's start: the planners emptied for the window of month, their
    // items then added in bulk (the caller ends it; their saves detached).
    void beginWindow(const QDate& month);
    void startReload();
    void continueReload();
    void finishReload();
    void cancelReload();
    // What the planners' items were loaded from; null when they hold no load.
    struct LoadedWindowMark;
    LoadedWindowMark currentWindowMark() const;
    // The day tree's occurrences of the selected day, picked while the
    // window loaded; null when there is none.
    struct LoadedDay;
    void loadImages();
    QDateTime selectedDayMoment() const;
    bool treeRecord(ScheduleEntry& info) const;
    void openRecord(const ScheduleEntry& info);
    void openMail(const ScheduleEntry& info);
    // The table branches of the item commands.
    void tableDelete();
    void tableSetProgress(int progress);
    void tableSetImportance(int tag);
    void tableSaveAsTask(bool convert);
    void tableCopyLinks();

    QToolBar* toolbar_ = nullptr;
    QAction* newTask_ = nullptr;
    QAction* delTool_ = nullptr;
    QAction* search_ = nullptr;
    QAction* today_ = nullptr;
    QAction* dayview = nullptr;
    QAction* weekview = nullptr;
    QAction* monthview = nullptr;
    QAction* timetablebut = nullptr;
    QAction* reviewAction_ = nullptr; // 回顾&&搜索
    QAction* printButton = nullptr;   // 打印预览
    ScheduleReviewPanel* gridPanel = nullptr; // made by reviewPanel()
    QString gridValue_;                       // [TASK] ListGridValue as read
    QActionGroup* viewGroup_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QWidget* rcrwpanel = nullptr;
    QLabel* dateLabel = nullptr;
    MiniMonthCalendar* monthCalendar_ = nullptr;
    QTreeView* dayTree_ = nullptr;
    QStandardItemModel* dayModel_ = nullptr;
    QStackedWidget* client_ = nullptr;
    DayPlanner* dayPlanner_ = nullptr;
    MonthPlanner* monthPlanner_ = nullptr;
    ScheduleItemSource* plannerSource_ = nullptr;
    PlannerImageList* images_ = nullptr;
    BasePlanner* currentPlanner_ = nullptr;
    QMenu* seldatePopupMenu = nullptr;
    QMenu* taskPopupMenu = nullptr;
    QMenu* dayTreeMenu_ = nullptr;
    QAction* hideDoneAction_ = nullptr; // 隐藏已完成
    struct MenuEntries;
    MenuEntries* m_ = nullptr;

    View view_ = View::Month;
    QDate loadedMonth_;
    QTime dayTime_;            // set when the selected day came from the clock
    int leftWidth_ = 170;
    int firstView_ = 2;
    bool loadedOnce_ = false;
    // The first load runs: a large window is read over turns under the
    // sign, the planners empty meanwhile.
    bool firstLoading_ = false;
    ViewBusySign* readSign_ = nullptr;
    bool mousePressed_ = false;
    int pressedCol_ = -1;
    int pressedRow_ = -1;
    int saveDetached_ = 0;     // onItemSave is ignored while above 0
    int ownWrites_ = 0;        // notices of the view's own writes are not applied again
    bool reloadPending_ = false;
    std::unique_ptr<LoadedWindowMark> loadedMark_;
    std::unique_ptr<LoadedDay> loadedDay_;
    bool dayTreeFromLoad_ = false;
    std::shared_ptr<Report> lastReport_;
    // Items whose last write failed: their next save writes even unchanged.
    QSet<const PlannerItem*> unsavedItems_;
};
