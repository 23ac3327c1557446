#pragma once
// The today page "墨舟今日": for yesterday, today, tomorrow or the week it
// lists the schedule occurrences, contact reminders and birthdays, the tasks
// and the in-basket items of the period; the user opens, deletes, finishes,
// reopens, links and prints them. Two more tabs show the task module's
// to-do and delegated lists, borrowed from the task view while they show.
// The right column holds the dream board, reloaded on every showing.
//
// The main window creates the page once per open account (after the task
// view) and calls perSwitch() on every switch to it. The lists follow the
// notice hub: a burst of changes elsewhere reloads the shown tab once.
#include "core/ChangeNotices.h"
#include "gtd/TodayListModel.h"
#include "gtd/TodayPeriod.h"
#include "core/ModuleView.h"
#include "platform/Database.h"

#include <QAbstractItemView>
#include <QPointer>
#include <QStringList>

class DreamBoardPanel;
class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolBar;
class QTreeView;

class TodayPage : public ModuleView {
    Q_OBJECT
public:
    explicit TodayPage(QWidget* parent = nullptr);
    ~TodayPage() override;

    // The page of the open account, or nullptr.
    static TodayPage* instance();

    void perSwitch() override;
    void closeView() override;

    // Reloads the lists of the selected tab (nothing on tabs 4 and 5).
    void refreshCurrentTab();
    // Loads the overview for tab 0-3.
    void loadTab(int tabIndex);
    int currentTab() const;
    void setCurrentTab(int index);
    int weekStart() const { return weekStart_; }
    // The days a tab covers by the program's clock and the week start.
    TodayPeriod periodOf(int tab) const;

    // ---- commands on a list's current row (the popup's and the keys')
    void openRow(QAbstractItemView* list, bool doubleClick = false);
    void deleteRow(QAbstractItemView* list, bool fromPopup = true);
    void setRowDone(QAbstractItemView* list, bool done);
    void copyRowLink(QAbstractItemView* list);
    void setHideFinished(bool hide);
    bool hideFinished() const { return hideFinished_; }
    void print();

    // The texts of the rows a list shows, in order (what printing takes);
    // step, when given, is told before + the rows looked at so far and ends
    // the gathering when it answers false.
    QStringList shownTexts(TodayListTag list, const std::function<bool(int done)>& step = {}, int before = 0) const;
    TodayListModel* model(TodayListTag list) const;
    QTreeView* list(TodayListTag list) const;
    // The height of one row of the lists.
    int rowHeight() const;
    // Sizes the three lists to their rows and stretches the last one.
    void layoutLists();
    // The popup as it would open on a list's current row.
    void preparePopup(QAbstractItemView* list);

    // ---- controls, by their names
    QToolBar* toolbar;
    QAction* newInfoAction;     // 新信息
    QAction* newScheduleAction; // 新建日程
    QAction* newTaskAction;     // 新建任务
    QAction* newContactAction;  // 新建人脉
    QAction* newReferenceAction = nullptr; // 新建资料
    QAction* newDiaryAction = nullptr;     // 新日记
    QAction* newMemoAction;     // 新建备忘录
    QAction* newGoalAction;     // 新建目标
    QAction* searchAllAction;   // 超级搜索
    QLabel* dateLine;
    QTabBar* tabs;
    QStackedWidget* pages;
    QScrollArea* overview;
    QLabel* scheduleCaption;
    QLabel* taskCaption;
    QLabel* inBasketCaption;
    QTreeView* scheduleList;
    QTreeView* taskList;
    QTreeView* inBasketList;
    QWidget* todoHost;
    QWidget* delegatedHost;
    QSplitter* splitter;
    DreamBoardPanel* dreamBoard; // the right column
    QMenu* popupMenu;
    QAction* popupOpen;
    QAction* popupDelete;
    QAction* popupDone;
    QAction* popupUndone;
    QAction* popupRefresh;
    QAction* popupCopyLink;
    QAction* popupHideFinished;
    QAction* popupPrint;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildToolbar();
    QTreeView* buildList(TodayListModel* model, const QString& name);
    void buildPopupMenu();
    void applyTab(int index);
    void setDateLine();
    void applyHidden(TodayListTag list);
    void onRecordChanged(RecordKind kind);
    void updateToolbar();
    QAbstractItemView* popupList() const { return popupList_; }
    TodayListTag tagOf(const QAbstractItemView* list) const;
    const TodayRow* currentRecord(QAbstractItemView* list) const;

    TodayListModel* scheduleModel_;
    TodayListModel* taskModel_;
    TodayListModel* inBasketModel_;
    QPointer<QAbstractItemView> popupList_;
    QTimer* reloadTimer_;
    int weekStart_ = 1;
    int ownWrites_ = 0;
    bool hideFinished_ = false;
    bool stale_ = false;
    bool applyingTab_ = false;
    // What the overview lists were last read for: a switch back to the page
    // with the same tab, days and rows of the account shows them as they
    // are (anything written since, here or elsewhere, moves the mark).
    struct LoadedLists {
        int tab = -1;
        TodayPeriod period;
        Database::ChangeMark rows;
    } loaded_;
};
