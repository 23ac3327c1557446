// The today page 墨舟今日 in the running main window: the start view, its
// tabs and lists, the list sizes, the shared popup (open, delete, done, not
// done, refresh, link, hide finished, print), the Delete key, the borrowed
// to-do and delegated lists, the settings it follows, the refresh entry
// point and the notices, and the road from the start view to a finished task.
#include "core/ProgramSettings.h"
#include "shell/Install.h"
#include "support/StyleLook.h"
#include "support/PdfPages.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "GoalRows.h"
#include "GtdPageProgram.h"
#include "TodayRows.h"

#include "contacts/Contacts.h"
#include "contacts/ContactEditor.h"
#include "core/ChangeNotices.h"
#include "core/SharedServices.h"
#include "gtd/DreamBoardPanel.h"
#include "gtd/Gtd.h"
#include "gtd/GoalEditor.h"
#include "gtd/TodayPrint.h"
#include "gtd/CollectorWindow.h"
#include "gtd/TodayPage.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleItemEditor.h"
#include "core/ModuleRegistry.h"
#include "core/SettingsEvents.h"
#include "shell/MainWindow.h"
#include "tasks/TaskEditor.h"
#include "tasks/TaskItemRoles.h"
#include "tasks/TaskListPages.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/Tasks.h"
#include "tasks/TasksPage.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QRegularExpression>
#include <QTreeView>

using namespace TodayRows;

namespace {
// A Wednesday.
const QDateTime kNow(QDate(2024, 12, 11), QTime(10, 0));
// The year is fixed to that of kNow. on(12, 11, 9) is 09:00 on the day the clock shows, and
// leaving out the time gives midnight.
QDateTime on(int month, int day, int hour = 0, int minute = 0) { return QDateTime(QDate(2024, month, day), QTime(hour, minute)); }

} // namespace

// Tests write rows straight into the database, show the window with start and read the lists back
// as texts. Actions go through popup, which sends a real context menu event, or through tabs, keys
// and double clicks. page() and taskView() ask the main window each time, so they follow a view
// that is released and made again. Rows written after the page is shown appear only after a
// refresh, a notice or a switch back to the page.
class TestTodayPage : public QObject, public GtdPageProgram {
    Q_OBJECT

    TodayPage* page() const { return qobject_cast<TodayPage*>(main_->view(ViewKind::Today)); }
    // Null until the task view has been made; several tests use that to check that nothing made it
    // too early.
    TasksPage* taskView() const { return qobject_cast<TasksPage*>(main_->view(ViewKind::Task)); }

    // The program's window shown with the account open: its start view.
    TodayPage* start()
    {
        main_->show();
        // List heights and visibility depend on a window that is really on the screen. If it does
        // not get there, the null result fails the caller's check.
        if (!QTest::qWaitForWindowExposed(main_.get())) return nullptr;
        // Key events and focus need an active window; the events it causes are run before the page
        // is handed out.
        QApplication::setActiveWindow(main_.get());
        QApplication::processEvents();
        return page();
    }

    QStringList shown(TodayListTag list) const { return page()->shownTexts(list); }

    int rowOf(TodayListTag list, const QString& text) const
    {
        // The whole display text has to match, date included. A text that is not found gives -1,
        // which popupOn takes as the empty area of the list.
        TodayListModel* m = page()->model(list);
        for (int i = 0; i < m->rowCount(); ++i)
            if (m->index(i, 0).data().toString() == text) return i;
        return -1;
    }

    // A right click on a list's row opens the page's popup; the entry is
    // chosen from it. False when the entry is not offered or disabled.
    bool popup(TodayListTag list, int row, const QString& entry)
    {
        // The goal list belongs to the dream board, not to the page's own lists, and is cast to a
        // tree view here; popupOn returns false if the cast gives null.
        return popupOn(list == TodayListTag::Goal ? qobject_cast<QTreeView*>(page()->dreamBoard->goalList())
                                                  : page()->list(list),
                       row, entry);
    }
    bool popupOn(QTreeView* v, int row, const QString& entry)
    {
        if (!v) return false;
        // Without a row the click goes near the lower left corner: in a viewport 50 high that is
        // (5, 47), below the rows of a list that has room left.
        QPoint at(5, v->viewport()->height() - 3);
        if (row >= 0) {
            // The row is scrolled into view first, since the rectangle of a row outside the
            // viewport would give a point outside it too.
            v->scrollTo(v->model()->index(row, 0));
            at = v->visualRect(v->model()->index(row, 0)).center();
        }
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, v->viewport()->mapToGlobal(at));
        // sendEvent returns only after the event has been handled, so the popup is already up, or
        // was refused, when the next lines look.
        QApplication::sendEvent(v->viewport(), &e);
        QMenu* m = page()->popupMenu;
        if (!m->isVisible()) return false;
        QAction* a = menuAction(m, entry);
        // The menu is hidden before the action runs, so an action that opens a window or a message
        // box does not do so under an open popup.
        m->hide();
        // A missing, a hidden and a disabled entry all count as not offered, so a test that
        // expects false does not tell them apart.
        if (!a || !a->isVisible() || !a->isEnabled()) return false;
        a->trigger();
        return true;
    }

    // The task view opened through its button, then the today page again.
    void visitTaskView()
    {
        // The first visit makes the task view; later visits only hide the today page and show it
        // again, which the tests on switching back use.
        main_->findNavButton("toolbar05")->click();
        QVERIFY(taskView() && taskView()->isVisible());
        main_->findNavButton("toolbar01")->click();
        QCOMPARE(main_->visibleView(), static_cast<ModuleView*>(page()));
    }

    void clickTab(int index)
    {
        // The tabs count from 0: yesterday, today, tomorrow, this week, then the borrowed to-do
        // list at 4 and the delegated list at 5.
        QTabBar* tabs = page()->tabs;
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }

    void doubleClick(TodayListTag list, int row)
    {
        QTreeView* v = page()->list(list);
        const QPoint at = v->visualRect(v->model()->index(row, 0)).center();
        // A plain click comes first, as it does from the window system, so the row is already
        // current when the double click arrives.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at);
    }

private Q_SLOTS:
    void init()
    {
        // The modules are installed through the callback because the tests reach beyond this page,
        // into the task view and the task, schedule and contact editors.
        startProgram(kNow, "today", QSize(1100, 760), [] {
            InstallModules();
        });
    }
    void cleanup()
    {
        dropTaskEditor();
        // The windows are collected first and held by QPointer: if deleting one takes another with
        // it, that pointer turns null and its delete does nothing.
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ScheduleItemEditor*>(w) || qobject_cast<QPrintPreviewDialog*>(w)) windows << w;
        for (const QPointer<QWidget>& w : windows) delete w.data();
        Gtd::CloseCollectors();
        // The pick function is set on the class, not on one panel, so it is reset here to keep one
        // test from affecting the next.
        DreamBoardPanel::setRandomPick(nullptr);
        for (GoalEditor* e : GoalEditor::openEditors()) {
            // The flag is cleared so that the editor is destroyed without pending changes.
            e->modified = false;
            delete e;
        }
        stopProgram();
    }

    // ---- the start view

    void startViewNavigationAndViewMenu()
    {
        QVERIFY(ModuleRegistry::has(ViewKind::Today));
        TodayPage* p = start();
        QVERIFY(p && p->isVisible());
        QCOMPARE(main_->visibleView(), static_cast<ModuleView*>(p));
        QVERIFY(main_->findNavButton("toolbar01")->isChecked());
        // The task view is not made with the page: only its 待办事项 and
        // 委派事项 tabs borrow the task view's lists.
        QVERIFY(!taskView());
        QCOMPARE(p->dateLine->text(), QString("2024年12月11日 星期三"));
        // Without a setting the page opens on tab 1, 今天.
        QCOMPARE(p->currentTab(), 1);
        QStringList tabs;
        for (int i = 0; i < p->tabs->count(); ++i) tabs << p->tabs->tabText(i);
        QCOMPARE(tabs, QStringList({"昨天", "今天", "明天", "本周", "待办事项", "委派事项"}));
        QCOMPARE(p->scheduleCaption->text(), QString(" 日程"));
        QCOMPARE(p->inBasketCaption->text(), QString(" 工作篮信息"));
        QCOMPARE(p->taskList->model()->headerData(0, Qt::Horizontal).toString(), QString("主题"));
        // 视图 › 墨舟今日 (Ctrl+1) comes back to it.
        QVERIFY(main_->showView(ViewKind::Task));
        QAction* item = menuAction(main_->viewMenu(), "墨舟今日");
        QVERIFY(item && item->isVisible());
        QCOMPARE(item->shortcut(), QKeySequence("Ctrl+1"));
        // The task view is showing at this point, so the action has a real switch to make.
        item->trigger();
        QCOMPARE(main_->visibleView(), static_cast<ModuleView*>(p));
        // Only commands with a target are on the toolbar.
        QStringList tools;
        // Hidden actions and separators are left out, so the tooltips collected are those of the
        // commands a user can click.
        for (QAction* a : p->toolbar->actions())
            if (!a->isSeparator() && a->isVisible()) tools << a->toolTip();
        QVERIFY(tools.contains("新信息") && tools.contains("新建日程") && tools.contains("新建任务") &&
                tools.contains("新建目标") && tools.contains("超级搜索"));
        // The article and memo editors exist: 新建资料, 新日记 and 新建备忘录 have their target.
        QVERIFY(tools.contains("新建资料") && tools.contains("新日记") && tools.contains("新建备忘录"));
        p->newTaskAction->trigger();
        QVERIFY(TaskEditor::sharedEditor(false) && TaskEditor::sharedEditor(false)->isVisible());
    }

    void tabsListTheirPeriods()
    {
        // The data is spread so that each tab gives a different answer. The task runs from the
        // 10th to the 11th and therefore belongs to two days.
        addSchedule("开会", {{on(12, 11, 9), on(12, 11, 10)}});
        addSchedule("昨天的会", {{on(12, 10, 14), on(12, 10, 15)}});
        addTask("写周报", on(12, 10, 9), on(12, 11, 18));
        addInBasketItem(1, "买牛奶", on(12, 11, 8));
        addInBasketItem(2, "周一的想法", on(12, 9, 8));
        QVERIFY(start());
        // A schedule row shows day, start, end and title; the occurrence of the 10th must not
        // appear here.
        QCOMPARE(shown(TodayListTag::Schedule), QStringList({"12月11日 09:00 - 10:00 开会"}));
        QCOMPARE(shown(TodayListTag::Task), QStringList({"(12月11日 截止) 写周报"}));
        QCOMPARE(shown(TodayListTag::InBasket), QStringList({"12月11日 买牛奶"}));
        clickTab(0);
        QCOMPARE(shown(TodayListTag::Schedule), QStringList({"12月10日 14:00 - 15:00 昨天的会"}));
        // The same task reads differently by day: on the 10th it is marked as starting, on the
        // 11th, its last day, as due.
        QCOMPARE(shown(TodayListTag::Task), QStringList({"(12月10日 开始) 写周报"}));
        QVERIFY(shown(TodayListTag::InBasket).isEmpty());
        clickTab(2);
        QVERIFY(shown(TodayListTag::Schedule).isEmpty());
        clickTab(3);
        // The week holds the 9th to the 11th of December, so both schedule items and both
        // in-basket items are in it, Monday's included.
        QCOMPARE(shown(TodayListTag::Schedule).size(), 2);
        QCOMPARE(shown(TodayListTag::InBasket).size(), 2);
        // The hint of a row is its text.
        const QModelIndex first = page()->inBasketList->model()->index(0, 0);
        QCOMPARE(first.data(Qt::ToolTipRole), first.data());
    }

    void settingsChooseTheFirstTabAndTheWeek()
    {
        {
            // The inner block ends the IniFile before start() makes the page that reads these
            // settings.
            IniFile ini(ConfigIniPath());
            ini.writeInteger("SYS", "TABPAGEINDEX", 3);
            // With the week starting on day 3, Wednesday the 11th opens a new week, and Tuesday
            // the 10th falls into the one before.
            ini.writeInteger("TASK", "WeekStart", 3);
        }
        addInBasketItem(1, "上周二", on(12, 10, 8));
        addInBasketItem(2, "本周三", on(12, 11, 8));
        TodayPage* p = start();
        QVERIFY(p);
        QCOMPARE(p->currentTab(), 3);
        QCOMPARE(p->weekStart(), 3);
        QCOMPARE(shown(TodayListTag::InBasket), QStringList({"12月11日 本周三"}));
        // The settings dialog moves the week to Monday.
        SysSettings before;
        before.weekStart = 3;
        before.todayPage = 3;
        SysSettings now = before;
        now.weekStart = 1;
        // The signal carries the new and the old settings, so a receiver can tell what changed.
        // Only weekStart differs here, and the page stays on its tab.
        emit SettingsEvents::instance()->applied(now, before);
        QCOMPARE(p->weekStart(), 1);
        // A week from Monday the 9th holds both the 10th and the 11th, so the second item comes
        // back without a switch of tabs.
        QCOMPARE(shown(TodayListTag::InBasket).size(), 2);
        // A new first tab shows at once.
        before = now;
        now.todayPage = 0;
        emit SettingsEvents::instance()->applied(now, before);
        // Only the first tab differs this time, and the open page moves to it at once instead of
        // waiting for the next start.
        QCOMPARE(p->currentTab(), 0);
        QCOMPARE(shown(TodayListTag::InBasket), QStringList({"12月10日 上周二"}));
    }

    // ---- list sizes

    void emptyListsAndSizes()
    {
        TodayPage* p = start();
        QVERIFY(p);
        QScrollArea* overview = p->overview;
        // An empty list keeps a height of 50 instead of collapsing.
        QCOMPARE(p->scheduleList->height(), 50);
        QCOMPARE(p->taskList->height(), 50);
        // QRect::bottom() is y + height - 1, hence the + 1. The last list takes up the rest of the
        // overview and ends 2 pixels above its lower edge; the check waits because the layout may
        // need events to settle.
        QTRY_COMPARE(p->inBasketList->geometry().bottom() + 1, overview->viewport()->height() - 2);
        QVERIFY(p->inBasketList->height() > 50);
        // Three tasks: 3 x (row height + 1) + 20.
        for (const char* t : {"甲", "乙", "丙"}) addTask(t, on(12, 11, 9), on(12, 11, 18));
        Gtd::RefreshCurrentTab();
        // With a row height of 20, for example, three rows give 3 * 21 + 20 = 83.
        QCOMPARE(p->taskList->height(), 3 * (p->rowHeight() + 1) + 20);
        QTRY_COMPARE(p->inBasketList->geometry().bottom() + 1, overview->viewport()->height() - 2);
        // Every resize of the page stretches the last list again.
        main_->resize(1100, 900);
        QTRY_COMPARE(p->inBasketList->geometry().bottom() + 1, overview->viewport()->height() - 2);
        // Every row shows whole.
        QTreeView* v = p->taskList;
        // The third row is the last one; its lower edge inside the viewport means that no row is
        // cut off.
        QVERIFY(v->visualRect(v->model()->index(2, 0)).bottom() < v->viewport()->height());
    }

    // Lists longer than the page: on the switch back to the page, before any
    // event is processed (the first paint comes next), every list already
    // stands below the one before it, so the visible part of the overview
    // holds rows of the first list only.
    void longListsStandInPlaceBeforeTheFirstPaint()
    {
        QVERIFY(start());
        // The page has been shown and hidden once before the rows are written, so the switch below
        // is a return to an existing page, not its first opening.
        visitTaskView();
        for (int i = 0; i < 60; ++i) {
            addSchedule(QStringLiteral("日程%1").arg(i), {{on(12, 11, 9), on(12, 11, 10)}});
            addTask(QStringLiteral("任务%1").arg(i), on(12, 11, 9), on(12, 11, 18));
            // Keys from 1000 keep the sixty items distinct.
            addInBasketItem(1000 + i, QStringLiteral("想法%1").arg(i), on(12, 11, 8));
        }
        // The first click leaves the page and the second brings it back. No events are run between
        // the second click and the checks, so the heights and positions must be settled within the
        // switch itself.
        main_->findNavButton("toolbar05")->click();
        main_->findNavButton("toolbar01")->click();
        TodayPage* p = page();
        QCOMPARE(p->model(TodayListTag::Schedule)->rowCount(), 60);
        // With a row height of 20 this is 60 * 21 + 20 = 1280.
        QCOMPARE(p->scheduleList->height(), 60 * (p->rowHeight() + 1) + 20);
        const QWidget* column = p->overview->widget();
        QVERIFY(column->height() >= p->scheduleList->height() + p->taskList->height() + p->inBasketList->height());
        // The pixel after the caption's last one is the list's first. The same holds for each
        // following pair, so captions and lists neither overlap nor leave a gap.
        QCOMPARE(p->scheduleCaption->geometry().bottom() + 1, p->scheduleList->y());
        QCOMPARE(p->scheduleList->geometry().bottom() + 1, p->taskCaption->y());
        QCOMPARE(p->taskCaption->geometry().bottom() + 1, p->taskList->y());
        QCOMPARE(p->taskList->geometry().bottom() + 1, p->inBasketCaption->y());
        QCOMPARE(p->inBasketCaption->geometry().bottom() + 1, p->inBasketList->y());
        // The second list starts below the visible part, so nothing of it can show in the first
        // paint.
        QVERIFY(p->taskList->y() > p->overview->viewport()->height());
        // The rows show as they are, and stay in place once events run.
        QCoreApplication::processEvents();
        // Running the events must not move anything; a late layout pass would show up as a jump on
        // the screen.
        QCOMPARE(p->scheduleList->geometry().bottom() + 1, p->taskCaption->y());
        QCOMPARE(p->taskList->geometry().bottom() + 1, p->inBasketCaption->y());
    }

    void listsLookAsTheStyleDrawsThem()
    {
        for (int i = 0; i < 4; ++i) {
            addSchedule(QStringLiteral("日程%1：一段较长的说明文字 with Latin text").arg(i), {{on(12, 11, 9), on(12, 11, 10)}});
            addInBasketItem(1000 + i, QStringLiteral("想法%1").arg(i), on(12, 11, 8));
        }
        const qint64 done = addTask("写周报", on(12, 10, 9), on(12, 11, 18));
        // One finished task brings a struck out row into the comparison, next to the unfinished
        // one.
        exec("update mytask set progress=100 where id=?", {done});
        addTask("买书", on(12, 10, 9), on(12, 11, 18));
        QVERIFY(start());
        TodayPage* p = page();
        // What the style draws, over the list colour on every other row, in
        // rows of the page's height.
        struct StyleRows : QStyledItemDelegate {
            int height = 20;
            void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
            {
                // The row number is derived from the position: at a height of 20 the tops 0, 20
                // and 40 are rows 0, 1 and 2, and row 1 gets the colour. It is filled before the
                // base class paints, so text and selection lie on top.
                if ((option.rect.top() / height) % 2 == 1) painter->fillRect(option.rect, Settings().listBgColor);
                QStyledItemDelegate::paint(painter, option, index);
            }
            QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
            {
                return {QStyledItemDelegate::sizeHint(option, index).width(), height};
            }
        } style;
        // The row height from the settings applies, but never less than 16.
        style.height = std::max(16, Settings().rowHeight);
        // A current row in one of the lists makes the look of a selected row part of the
        // comparison.
        p->inBasketList->setCurrentIndex(p->inBasketList->model()->index(1, 0));
        for (QTreeView* list : {p->scheduleList, p->taskList, p->inBasketList}) {
            // At least two rows are needed, since the first row alone would never show the
            // alternate colour.
            QVERIFY(list->model()->rowCount() > 1);
            QVERIFY2(paintsAsTheStyle(list, &style), qPrintable(list->objectName()));
        }
    }

    // ---- the popup

    void doneAndNotDoneOnATask()
    {
        const qint64 id = addTask("写周报", on(12, 10, 9), on(12, 11, 18));
        // A reminder row tied to the task, to show below that finishing the task finishes its
        // reminder as well.
        exec("insert into rwtable (rctitle,groupid,rwjindw) values ('提醒',?,0)", {id});
        QVERIFY(start());
        // 未完成 is refused while the task is unfinished, as 已完成 is further down once it is finished,
        // so only the entry that changes something can be chosen.
        QVERIFY(!popup(TodayListTag::Task, 0, "未完成"));
        QVERIFY(popup(TodayListTag::Task, 0, "已完成"));
        QCOMPARE(value("select progress from mytask where id=?", {id}).toInt(), 100);
        QCOMPARE(value("select txxxmsg from mytask where id=?", {id}).toString(), QString("已完成"));
        // The time of completion is the fixed clock's time, in the database's text form.
        QCOMPARE(value("select Achievetime from mytask where id=?", {id}).toString(), QString("2024-12-11 10:00:00"));
        QCOMPARE(value("select rwjindw from rwtable where groupid=?", {id}).toInt(), 100);
        const QModelIndex row = page()->taskList->model()->index(0, 0);
        QVERIFY(row.data(Qt::FontRole).value<QFont>().strikeOut());
        QVERIFY(!popup(TodayListTag::Task, 0, "已完成"));
        // Ten minutes pass, so the time would read 10:10 if it were written again. The check below
        // expects 10:00: taking the task back leaves the time of completion alone.
        clock_->advance(600);
        QVERIFY(popup(TodayListTag::Task, 0, "未完成"));
        // Going back sets the progress to 50, not to the value it had before 已完成.
        QCOMPARE(value("select progress from mytask where id=?", {id}).toInt(), 50);
        QCOMPARE(value("select txxxmsg from mytask where id=?", {id}).toString(), QString("进行中"));
        QCOMPARE(value("select Achievetime from mytask where id=?", {id}).toString(), QString("2024-12-11 10:00:00"));
        QVERIFY(!page()->taskList->model()->index(0, 0).data(Qt::FontRole).value<QFont>().strikeOut());
    }

    void doneOnAnOccurrenceAndHidingFinishedRows()
    {
        qint64 series = 0;
        // series receives the id of the item in rcmytask; its occurrences in rctable refer to it
        // through groupid.
        addSchedule("单次", {{on(12, 11, 9), on(12, 11, 10)}}, false, 0, &series);
        addSchedule("已做完", {{on(12, 11, 11), on(12, 11, 12)}}, false, 100);
        addTask("完成的任务", on(12, 11, 9), on(12, 11, 18), on(12, 11, 9), 100);
        addTask("没完成的任务", on(12, 11, 9), on(12, 11, 18));
        QVERIFY(start());
        QVERIFY(popup(TodayListTag::Schedule, rowOf(TodayListTag::Schedule, "12月11日 09:00 - 10:00 单次"), "已完成"));
        QCOMPARE(value("select rwjindw from rctable where groupid=?", {series}).toInt(), 100);
        // The item has a single occurrence, and finishing that one brings the whole item to 100.
        QCOMPARE(value("select progress from rcmytask where id=?", {series}).toInt(), 100);
        // The row stays until the next load or toggle.
        QCOMPARE(shown(TodayListTag::Schedule).size(), 2);
        QVERIFY(popup(TodayListTag::Schedule, 0, "隐藏已完成的"));
        QVERIFY(page()->hideFinished());
        // Both schedule items are finished by now, one through the popup and one from the start,
        // so nothing is left to show.
        QVERIFY(shown(TodayListTag::Schedule).isEmpty());
        QCOMPARE(shown(TodayListTag::Task), QStringList({"(12月11日 截止) 没完成的任务"}));
        // One row is left. With a row height of 20 this gives 41, less than an empty list's 50, so
        // 50 is the height of an empty list and not a lower limit for the others.
        QCOMPARE(page()->taskList->height(), page()->rowHeight() + 1 + 20);
        // The in-basket list is empty, so the popup is opened on its blank area. The entry is one
        // switch for all lists: it was set on the schedule list and is cleared from here.
        QVERIFY(popup(TodayListTag::InBasket, -1, "隐藏已完成的"));
        QVERIFY(!page()->hideFinished());
        QCOMPARE(shown(TodayListTag::Schedule).size(), 2);
    }

    void deleteAsksAndTakesTheRow()
    {
        qint64 series = 0;
        const QList<qint64> ids = addSchedule("周会", {{on(12, 11, 9), on(12, 11, 10)}, {on(12, 18, 9), on(12, 18, 10)}},
                                              false, 0, &series);
        const qint64 task = addTask("写周报", on(12, 10, 9), on(12, 11, 18));
        addInBasketItem(7, "买牛奶", on(12, 11, 8));
        QVERIFY(start());
        // The task tree has to exist before the deletions, so that the checks can follow the task
        // out of it.
        visitTaskView();
        // The level is 0 or more while the task is in the tree and -1 once it is gone.
        QVERIFY(Tasks::TaskTreeLevel(int(task)) >= 0);
        boxes_->queue(QMessageBox::No);
        QVERIFY(popup(TodayListTag::Schedule, 0, "删除"));
        QCOMPARE(boxes_->last(), QString("确定删除选择的数据以及与之有关的所有数据吗？"));
        QCOMPARE(count("select count(*) from rctable where groupid=?", {series}), 2);
        QCOMPARE(shown(TodayListTag::Schedule).size(), 1);
        // Yes: this occurrence only; the series keeps its other one.
        boxes_->queue(QMessageBox::Yes);
        QVERIFY(popup(TodayListTag::Schedule, 0, "删除"));
        // Only the chosen occurrence is deleted. The one of the 18th and the series row stay,
        // which the next two checks confirm.
        QCOMPARE(count("select count(*) from rctable where id=?", {ids[0]}), 0);
        QCOMPARE(count("select count(*) from rctable where id=?", {ids[1]}), 1);
        QCOMPARE(count("select count(*) from rcmytask where id=?", {series}), 1);
        QVERIFY(shown(TodayListTag::Schedule).isEmpty());
        QCOMPARE(page()->scheduleList->height(), 50);
        // The Delete key on the task list: the task leaves the task view too.
        page()->taskList->setFocus();
        page()->taskList->setCurrentIndex(page()->taskList->model()->index(0, 0));
        boxes_->queue(QMessageBox::Yes);
        QTest::keyClick(page()->taskList, Qt::Key_Delete);
        QCOMPARE(count("select count(*) from mytask where id=?", {task}), 0);
        QVERIFY(shown(TodayListTag::Task).isEmpty());
        QCOMPARE(Tasks::TaskTreeLevel(int(task)), -1);
        // An in-basket item.
        boxes_->queue(QMessageBox::Yes);
        QVERIFY(popup(TodayListTag::InBasket, 0, "删除"));
        QCOMPARE(count("select count(*) from usernote where keyid=7"), 0);
        QVERIFY(shown(TodayListTag::InBasket).isEmpty());
    }

    // A parent task deleted from the today page goes as the task tree
    // deletes it: with its subtasks, their rows and links.
    void deletingAParentTaskTakesItsSubtree()
    {
        const qint64 parent = addTask("搬家", on(12, 10, 9), on(12, 11, 18));
        const qint64 child = addTask("打包", on(12, 10, 9), on(12, 11, 12));
        const qint64 grandchild = addTask("买纸箱", on(12, 10, 9), on(12, 11, 10));
        const qint64 other = addTask("别的", on(12, 10, 9), on(12, 11, 18));
        // The tasks are written as separate rows first and then linked: 搬家 at level 0, 打包 below it
        // at level 1, 买纸箱 at level 2.
        exec("update mytask set parentid=?, nodelevel=1 where id=?", {parent, child});
        exec("update mytask set parentid=?, nodelevel=2 where id=?", {child, grandchild});
        // Places and reminders hang on the two subtasks only, so the checks below show that the
        // clean-up reaches down to the deepest level.
        for (qint64 t : {child, grandchild}) {
            exec("insert into tasklinkplace (taskid,placename) values (?,'家')", {t});
            exec("insert into rwtable (rctitle,groupid) values ('提醒',?)", {t});
        }
        QVERIFY(start());
        visitTaskView();
        QVERIFY(Tasks::TaskTreeLevel(int(child)) >= 0);
        // indexOf with a regular expression matches the whole string, so the leading .* is needed
        // to cover the date in front of the title.
        const int row = shown(TodayListTag::Task).indexOf(QRegularExpression(".*搬家$"));
        QVERIFY(row >= 0);
        boxes_->queue(QMessageBox::Yes);
        QVERIFY(popup(TodayListTag::Task, row, "删除"));
        QCOMPARE(boxes_->last(), QString("确定删除选择的数据以及与之有关的所有数据吗？"));
        // Gives refreshes that were put off until the event loop a chance to run before tables and
        // tree are compared.
        QApplication::processEvents();
        for (qint64 t : {parent, child, grandchild}) {
            QCOMPARE(count("select count(*) from mytask where id=?", {t}), 0);
            QCOMPARE(count("select count(*) from tasklinkplace where taskid=?", {t}), 0);
            QCOMPARE(count("select count(*) from rwtable where groupid=?", {t}), 0);
            QCOMPARE(Tasks::TaskTreeLevel(int(t)), -1);
        }
        // The unrelated task shows that the deletion stops at the subtree.
        QCOMPARE(count("select count(*) from mytask where id=?", {other}), 1);
        // No subtask is left over at the top level of the today list.
        const QStringList left = shown(TodayListTag::Task);
        QCOMPARE(left.size(), 1);
        QVERIFY2(left[0].endsWith("别的"), qPrintable(left.join('|')));
    }

    void contactRowsOfferNeitherDeleteNorDone()
    {
        // The birth date lies in 1990 and is listed in 2024, so the row is found by month and day.
        const qint64 key = addContact("李四", {{"udtfmt", "阳历"}, {"glrq", "1990-12-11 00:00:00"}});
        QVERIFY(start());
        QCOMPARE(shown(TodayListTag::Schedule), QStringList({"12月11日 阳历生日 李四"}));
        QVERIFY(!popup(TodayListTag::Schedule, 0, "删除"));
        QVERIFY(!popup(TodayListTag::Schedule, 0, "已完成"));
        QVERIFY(popup(TodayListTag::Schedule, 0, "复制链接地址"));
        // Unlike the links of tasks and schedule items, this one carries the row's whole text,
        // date included, and the contact's key.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString(" {人脉}12月11日 阳历生日 李四 \\\\Quillmarch:Contact_%1 ").arg(key));
        page()->scheduleList->setCurrentIndex(page()->scheduleList->model()->index(0, 0));
        QTest::keyClick(page()->scheduleList, Qt::Key_Delete);
        // The count covers the whole test: the refused entries and the Delete key raised no
        // question.
        QCOMPARE(boxes_->count(), 0);
        // 打开 is offered once the contact editor is there, and opens it on the contact.
        if (!Contacts::HasContactEditor()) {
            QVERIFY(!popup(TodayListTag::Schedule, 0, "打开"));
            InstallModules();
        }
        QVERIFY(popup(TodayListTag::Schedule, 0, "打开"));
        ContactEditor* editor = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<ContactEditor*>(w); e && e->isVisible()) editor = e;
        QVERIFY(editor);
        QCOMPARE(editor->keyid(), key);
        // The editor is deleted here because cleanup collects only schedule editors and print
        // previews among the top-level windows.
        delete editor;
    }

    void copyLinks()
    {
        // The row is written by hand to fix its id at 12, which the expected link contains.
        exec("insert into mytask (id,rctitle,enddtime,progress,parentid,nodeindex,nodelevel) values "
             "(12,'写周报','2024-12-11 18:00:00',0,0,0,0)");
        const qint64 occurrence = addSchedule("开会", {{on(12, 11, 9), on(12, 11, 10)}})[0];
        addInBasketItem(3, "买牛奶", on(12, 11, 8));
        QVERIFY(start());
        QVERIFY(popup(TodayListTag::Task, 0, "复制链接地址"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString(" {任务}写周报 \\\\Quillmarch:Task_12 "));
        QVERIFY(popup(TodayListTag::Schedule, 0, "复制链接地址"));
        // The link names the occurrence, not the series, so it leads back to this one date.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString(" {日程}开会 \\\\Quillmarch:Schedule_%1 ").arg(occurrence));
        // Not offered on the in-basket list.
        QVERIFY(!popup(TodayListTag::InBasket, 0, "复制链接地址"));
    }

    void openingRows()
    {
        qint64 series = 0;
        // Two occurrences are needed to tell the series, opened from the popup, from the single
        // date, opened by a double click.
        const qint64 occurrence = addSchedule("开会", {{on(12, 11, 9), on(12, 11, 10)}, {on(12, 12, 9), on(12, 12, 10)}},
                                              false, 0, &series)[0];
        const qint64 task = addTask("写周报", on(12, 10, 9), on(12, 11, 18));
        addInBasketItem(5, "买牛奶", on(12, 11, 8));
        QVERIFY(start());
        // 打开 on an occurrence: the whole series.
        QVERIFY(popup(TodayListTag::Schedule, 0, "打开"));
        ScheduleItemEditor* e = ScheduleItemEditor::sharedEditor(false);
        QVERIFY(e && e->isVisible());
        QCOMPARE(e->seriesId(), series);
        // The editor is shared, so it is deleted before the double click; otherwise the second
        // check could be looking at the window of the first.
        delete e;
        flushDeletes();
        // A double-click: that occurrence only.
        doubleClick(TodayListTag::Schedule, 0);
        e = ScheduleItemEditor::sharedEditor(false);
        QVERIFY(e && e->isVisible());
        QCOMPARE(e->occurrenceId(), occurrence);
        // Tasks in the task editor.
        doubleClick(TodayListTag::Task, 0);
        QVERIFY(TaskEditor::sharedEditor(false) && TaskEditor::sharedEditor(false)->isVisible());
        QCOMPARE(TaskEditor::sharedEditor(false)->curid(), QString::number(task));
        // In-basket items in the collector, moved down to 10 on a double-click.
        auto* kj = static_cast<CollectorWindow*>(Gtd::FirstCollector(true));
        // The window is put at the top edge first, so that a position of 10 or more afterwards can
        // only come from the double click.
        kj->move(kj->x(), 0);
        doubleClick(TodayListTag::InBasket, 0);
        QVERIFY(kj->isVisible());
        QCOMPARE(kj->itemKey(), QString("5"));
        QVERIFY(kj->y() >= 10);
    }

    void failedWritesKeepTheRows()
    {
        const qint64 task = addTask("写周报", on(12, 10, 9), on(12, 11, 18));
        QVERIFY(start());
        // With query_only set, SQLite refuses every write on this connection while reading still
        // works. That produces a failed save without damaging the data.
        QVERIFY(exec("pragma query_only=1"));
        boxes_->queue(QMessageBox::Yes);
        // The deletion is confirmed first, so the last box is the failure message, not the
        // question.
        QVERIFY(popup(TodayListTag::Task, 0, "删除"));
        QCOMPARE(boxes_->last(), QString("删除失败！"));
        QVERIFY(popup(TodayListTag::Task, 0, "已完成"));
        QCOMPARE(boxes_->last(), QString("保存失败！"));
        // Writing is allowed again before the checks, so the rest of the test and the cleanup run
        // on a normal connection.
        QVERIFY(exec("pragma query_only=0"));
        QCOMPARE(shown(TodayListTag::Task), QStringList({"(12月11日 截止) 写周报"}));
        // The row in memory must stay unchanged as well; otherwise the list would show a finished
        // task that the database does not have.
        QCOMPARE(page()->model(TodayListTag::Task)->rows()[0].progress, 0);
        QCOMPARE(count("select count(*) from mytask where id=? and progress=0", {task}), 1);
    }

    // ---- printing

    void printing()
    {
        addTask("写周报", on(12, 10, 9), on(12, 11, 18));
        addInBasketItem(1, "买牛奶", on(12, 11, 8));
        QVERIFY(start());
        QVERIFY(popup(TodayListTag::Task, 0, "打印"));
        QPrintPreviewDialog* preview = nullptr;
        // popup returns while the preview is still open, so the dialog is looked up among the
        // visible top-level windows.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QPrintPreviewDialog*>(w); d && d->isVisible()) preview = d;
        QVERIFY(preview);
        preview->close();

        // The report is built straight from the texts the lists show, so print and page agree
        // without a second query.
        const Report r = TodayPrint::report("今日", shown(TodayListTag::Schedule), shown(TodayListTag::Task),
                                            shown(TodayListTag::InBasket));
        const QString html = r.html();
        QVERIFY(html.contains("日程") && html.contains("任务") && html.contains("&nbsp;工作篮"));
        // The empty schedule list prints one empty line.
        QVERIFY(html.contains("日程</td></tr><tr><td style=\"padding:4px 2px 4px 2px;\">&nbsp;</td></tr>"));
        // The checks on the HTML have already run at this point; only the part that reads the PDF
        // back needs the tool.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext is not installed");
        QTemporaryDir dir;
        QVERIFY(r.savePdf(dir.filePath("today.pdf")));
        const QString text = PdfPages::text(dir.filePath("today.pdf"));
        QVERIFY2(text.contains("(12月11日 截止) 写周报") && text.contains("12月11日 买牛奶") && text.contains("今日"),
                 qPrintable(text));
    }

    void printTitleChangesOnAClick()
    {
        addTask("写周报", on(12, 10, 9), on(12, 11, 18));
        QVERIFY(start());
        QStringList asked;
        const auto oldAsk = TodayPrint::askTitle;
        // Stands in for the title prompt: it notes the title it was offered and answers with a new
        // one, so no dialog waits for input.
        TodayPrint::askTitle = [&asked](QWidget*, const QString& current) -> std::optional<QString> {
            asked << current;
            return QString("本日安排");
        };
        QVERIFY(popup(TodayListTag::Task, 0, "打印"));
        QPrintPreviewDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QPrintPreviewDialog*>(w); d && d->isVisible()) dialog = d;
        QVERIFY(dialog);
        auto* widget = dialog->findChild<QPrintPreviewWidget*>();
        // The preview lays out its pages after it is shown, so the test waits for the first one.
        QTRY_VERIFY(widget->pageCount() >= 1);
        auto* pageView = widget->findChild<QGraphicsView*>();
        const auto firstPage = [pageView] {
            QGraphicsItem* first = nullptr;
            // Pages are top-level items of the scene, and the first page is the one that lies
            // highest.
            for (QGraphicsItem* i : pageView->scene()->items())
                if (!i->parentItem() && (!first || i->sceneBoundingRect().top() < first->sceneBoundingRect().top()))
                    first = i;
            return first;
        };
        QPrinter* printer = dialog->printer();
        const QSizeF paper = printer->pageLayout().fullRectPixels(printer->resolution()).size();
        auto clickAt = [&](double xMm, double yMm) {
            // The page item is looked up again for each click, because a changed title may make
            // the preview rebuild its pages.
            QGraphicsItem* first = firstPage();
            QVERIFY(first);
            // Millimetres on an A4 sheet, 210 by 297, become page pixels: 105 mm across is half of
            // the paper width.
            const QPointF scene = first->mapToScene(QPointF(xMm / 210 * paper.width(), yMm / 297 * paper.height()));
            // The point is centred before it is turned into viewport coordinates, since a click
            // outside the visible part would miss the page.
            pageView->centerOn(scene);
            QTest::mouseClick(pageView->viewport(), Qt::LeftButton, {}, pageView->mapFromScene(scene));
        };
        clickAt(105, 100);
        // A click in the middle of the sheet is not on the title and must not ask.
        QVERIFY(asked.isEmpty());
        clickAt(105, 17);
        clickAt(60, 15);
        // The second prompt offers the title given at the first one, so the change was taken over
        // into the report.
        QCOMPARE(asked, (QStringList{"报表标题单击可以修改", "本日安排"}));
        dialog->close();
        // askTitle is shared by the whole program, so the original function goes back in place at
        // the end.
        TodayPrint::askTitle = oldAsk;
    }

    // ---- the borrowed lists

    void borrowedListsGoBackToTheTaskView()
    {
        QVERIFY(start());
        clickTab(4);
        // Clicking the to-do tab has made the task view, although its button was never used.
        QVERIFY(taskView());
        TaskListPages* pages = taskView()->listPages();
        QCOMPARE(page()->pages->currentWidget(), page()->todoHost);
        // The list is not copied: the task view's own widget moves under the today page, so at any
        // moment it can stand in only one of the two places.
        QVERIFY(page()->todoHost->isAncestorOf(pages->todoPage()));
        QVERIFY(pages->todoPage()->isVisible());
        clickTab(5);
        QVERIFY(page()->delegatedHost->isAncestorOf(pages->delegatedPage()));
        // The 任务 button gets its lists back.
        main_->findNavButton("toolbar05")->click();
        // Showing the task view brings both lists home, the delegated one from the selected tab
        // and the to-do list borrowed earlier.
        QVERIFY(pages->todoTab()->isAncestorOf(pages->todoPage()));
        QVERIFY(pages->delegatedTab()->isAncestorOf(pages->delegatedPage()));
        // Back on the page, the selected tab borrows its list again.
        main_->findNavButton("toolbar01")->click();
        QVERIFY(page()->delegatedHost->isAncestorOf(pages->delegatedPage()));
        // Refreshing on a borrowed tab changes nothing shown.
        Gtd::RefreshCurrentTab();
        // A refresh reaches the borrowed tab too and must not switch to another page of the stack.
        QCOMPARE(page()->pages->currentWidget(), page()->delegatedHost);
    }

    // The page opens without the task view; the first of the two borrowing
    // tabs makes it (loaded, not shown), by a click or as the page's first
    // tab, and each tab then shows its list.
    void borrowingTabsMakeTheTaskView()
    {
        const qint64 id = addTask("交房租", on(12, 11, 9), on(12, 11, 18));
        QVERIFY(start());
        QVERIFY(!taskView());
        // Tab 1 is open at the start, so it comes last and every click in the loop is a real
        // change of tab.
        for (int tab : {0, 2, 3, 1}) {
            clickTab(tab);
            QVERIFY(!taskView());
        }
        clickTab(5);
        QVERIFY(taskView());
        // The task view is made in the background: the today page stays in front and its button
        // stays checked.
        QVERIFY(!taskView()->isVisible());
        QCOMPARE(main_->visibleView(), static_cast<ModuleView*>(page()));
        QVERIFY(main_->findNavButton("toolbar01")->isChecked());
        QVERIFY(page()->delegatedHost->isAncestorOf(taskView()->listPages()->delegatedPage()));
        QVERIFY(taskView()->listPages()->delegatedPage()->isVisible());
        // The task is found in the model, so the view made by the tab was also loaded.
        QVERIFY(taskView()->model()->forest().task(int(id)));
        clickTab(4);
        QVERIFY(page()->todoHost->isAncestorOf(taskView()->listPages()->todoPage()));
        QVERIFY(taskView()->listPages()->todoPage()->isVisible());

        // A page that opens on a borrowing tab makes the task view as it opens.
        main_->releaseModuleViews();
        QVERIFY(!taskView());
        QVERIFY(main_->showView(ViewKind::Today));
        // Here the tab is set by call instead of by a click; it has to make the task view just the
        // same.
        page()->setCurrentTab(4);
        QVERIFY(taskView());
        QVERIFY(page()->todoHost->isAncestorOf(taskView()->listPages()->todoPage()));
    }

    // Changes made while the lists are out of sight (the task view hidden,
    // the page on another tab) show once a tab borrows them.
    void borrowedListsShowChangesMadeOutOfSight()
    {
        QVERIFY(start());
        visitTaskView();
        TaskListPages* pages = taskView()->listPages();
        // The lists are fetched while they stand in the task view. Borrowing moves the same
        // widgets, so the pointers remain valid on the today page.
        auto* todoList = pages->todoTab()->findChild<QTreeView*>("VirtualStringTree1");
        auto* delegatedList = pages->delegatedTab()->findChild<QTreeView*>("VirtualStringTree3");
        QVERIFY(todoList && delegatedList);
        const auto painted = [](QTreeView* list) {
            QList<qint64> out;
            for (int r = 0; r < list->model()->rowCount(); ++r)
                out << list->model()->index(r, 0).data(TaskItemRoles::TaskIdRole).toLongLong();
            // The ids are sorted because the test is about which tasks are listed, not about their
            // order.
            std::sort(out.begin(), out.end());
            return out;
        };
        QCOMPARE(painted(todoList), QList<qint64>());

        const qint64 a = addTask("甲", on(12, 11, 9), on(12, 11, 18));
        const qint64 b = addTask("乙", on(12, 12, 9), on(12, 12, 18));
        exec("insert into userinfo (uname, kzfield2) values ('张三', '2')");
        // lastInsertId is read before this insert runs, so it is still the id of the person added
        // just above.
        exec("insert into useraction (useruid, linkid, typestr, flag) values (?, ?, '任务', 1)", {Db().lastInsertId(), b});
        exec("update mytask set wprnum=1 where id=?", {b});
        // The notices go out after all rows are written, so a refresh they set off finds the
        // delegated task complete.
        ChangeNotices::announce(RecordKind::Task, a, ChangeKind::Inserted);
        ChangeNotices::announce(RecordKind::Task, b, ChangeKind::Inserted);
        // Time for a delayed refresh to run while both lists are hidden; what it does then must
        // not keep the changes from showing later.
        QTest::qWait(20);
        QVERIFY(!todoList->isVisible() && !delegatedList->isVisible());

        clickTab(4);
        QVERIFY(todoList->isVisible());
        // The to-do list shows both tasks, the delegated one as well, while the delegated list
        // below holds only b.
        QCOMPARE(painted(todoList), (QList<qint64>{a, b}));
        clickTab(5);
        QVERIFY(delegatedList->isVisible());
        QCOMPARE(painted(delegatedList), QList<qint64>{b});
    }

    // ---- refreshes

    void refreshEntryPointHooksAndNotices()
    {
        QVERIFY(start());
        TodayListModel* tasks = page()->model(TodayListTag::Task);
        // Rows written behind the page's back show after the entry point.
        const qint64 a = addTask("甲", on(12, 11, 9), on(12, 11, 18));
        Gtd::RefreshCurrentTab();
        QCOMPARE(tasks->rowCount(), 1);
        // The schedule editor's and contact editor's refresh, and the pop-up's done.
        addTask("乙", on(12, 11, 9), on(12, 11, 18));
        // The call comes from the schedule side, yet the task list is read again too.
        RefreshScheduleViews();
        QCOMPARE(tasks->rowCount(), 2);
        exec("update mytask set progress=100 where id=?", {a});
        // The function returns the installed hook, which is then called with the task's id, as the
        // reminder window would do.
        OnReminderTaskDone()(a);
        // The sum does not depend on the order of the rows: one task at 100 and one at 0 give 100.
        QCOMPARE(tasks->rows()[0].progress + tasks->rows()[1].progress, 100);
        const qint64 occurrence = addSchedule("开会", {{on(12, 11, 9), on(12, 11, 10)}})[0];
        OnReminderOccurrenceDone()(occurrence);
        QCOMPARE(page()->model(TodayListTag::Schedule)->rowCount(), 1);

        // A burst of notices reloads once and keeps the user's row.
        addTask("丙", on(12, 11, 9), on(12, 11, 18));
        page()->taskList->setCurrentIndex(tasks->index(1, 0));
        // The id is remembered, not the row number, because the third task may shift the rows when
        // the list is read again.
        const qint32 kept = tasks->rows()[1].id;
        QSignalSpy resets(tasks, &QAbstractItemModel::modelReset);
        for (int i = 0; i < 5; ++i) ChangeNotices::announce(RecordKind::Task, a, ChangeKind::Updated);
        // The notices do not reload at once; they are gathered until the event loop runs.
        QCOMPARE(resets.size(), 0);
        QTRY_COMPARE(resets.size(), 1);
        // The extra wait would catch a second reload coming after the first.
        QTest::qWait(20);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(tasks->rowCount(), 3);
        QCOMPARE(tasks->record(page()->taskList->currentIndex())->id, kept);
        // Notices of other kinds leave the lists alone.
        ChangeNotices::announce(RecordKind::Memo, 1, ChangeKind::Updated);
        QTest::qWait(20);
        QCOMPARE(resets.size(), 1);
    }

    // A switch back to the page reads the lists again only when their rows
    // or days may have changed: a write here or elsewhere (with or without a
    // notice) or another day.
    void switchingBackReadsOnlyWhatChanged()
    {
        QVERIFY(start());
        visitTaskView();
        TodayListModel* tasks = page()->model(TodayListTag::Task);
        addTask("甲", on(12, 11, 9), on(12, 11, 18));
        addTask("明天的", on(12, 12, 9), on(12, 12, 18));
        Gtd::RefreshCurrentTab();
        page()->taskList->setCurrentIndex(tasks->index(0, 0));
        // The spy is set up after the refresh, so it counts only the reloads caused by the
        // switches below.
        QSignalSpy resets(tasks, &QAbstractItemModel::modelReset);

        // Nothing written: the lists stay, the user's row with them.
        visitTaskView();
        // No reset means that the rows were not read again, which is also why the current row
        // survives.
        QCOMPARE(resets.size(), 0);
        QCOMPARE(shown(TodayListTag::Task).size(), 1);
        QCOMPARE(page()->taskList->currentIndex().row(), 0);

        // A row written behind the page's back, without a notice.
        addTask("乙", on(12, 11, 10), on(12, 11, 18));
        visitTaskView();
        // No notice was sent for this row, so the page found out about the write on its own when
        // it was shown again.
        QCOMPARE(resets.size(), 1);
        QCOMPARE(tasks->rowCount(), 2);

        // The next day lists that day's rows.
        clock_->set(kNow.addDays(1));
        visitTaskView();
        QCOMPARE(resets.size(), 2);
        // On the 12th the two tasks that ended on the 11th drop out and the third one takes their
        // place.
        QCOMPARE(tasks->rowCount(), 1);
        QVERIFY(shown(TodayListTag::Task).constFirst().contains(QStringLiteral("明天的")));
        visitTaskView();
        // The new day counts as a change once only; a further switch on the same day reads
        // nothing.
        QCOMPARE(resets.size(), 2);
    }

    // ---- the dream board column

    void dreamBoardSharesThePopup()
    {
        GoalRows::addDreamGoal(12, "写一本书", {}, "png", {}, 30);
        // This goal is not on the board, so the single row expected below shows that the board
        // leaves such goals out.
        GoalRows::addGoal(13, 0, "不上板的", 13, 0);
        TodayPage* p = start();
        QVERIFY(p);
        DreamBoardPanel* board = p->dreamBoard;
        QVERIFY(board && board->isVisible());
        QCOMPARE(p->splitter->indexOf(board), 1);
        QCOMPARE(board->goalList()->objectName(), QString("dreamGoalList"));
        QCOMPARE(board->goalList()->model()->rowCount(), 1);
        QVERIFY(board->currentGoal());
        // 删除 does nothing on a goal; 未完成 waits for a finished one.
        QVERIFY(!popup(TodayListTag::Goal, 0, "删除"));
        QVERIFY(!popup(TodayListTag::Goal, 0, "未完成"));
        QVERIFY(popup(TodayListTag::Goal, 0, "已完成"));
        QCOMPARE(GoalRows::goalValue(12, "tagjd").toInt(), 100);
        QCOMPARE(GoalRows::goalValue(12, "tagstate").toString(), QString("已完成"));
        // The board's own record changes along with the database row, without a reload asked for
        // by the test.
        QCOMPARE(board->currentGoal()->progress, 100);
        QVERIFY(popup(TodayListTag::Goal, 0, "复制链接地址"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString(" {目标}写一本书 \\\\Quillmarch:Goal_12 "));
        QVERIFY(popup(TodayListTag::Goal, 0, "打开"));
        QCOMPARE(GoalEditor::openEditors().size(), 1);
        QCOMPARE(GoalEditor::openEditors().first()->currentGoalId, qint64(12));
        // 刷新 on the board reloads the board, not the lists.
        GoalRows::addDreamGoal(14, "跑马拉松");
        // The spy watches the task list, to show that refreshing from the board stays on the
        // board.
        QSignalSpy resets(p->model(TodayListTag::Task), &QAbstractItemModel::modelReset);
        QVERIFY(popup(TodayListTag::Goal, 0, "刷新"));
        QCOMPARE(board->goalList()->model()->rowCount(), 2);
        QCOMPARE(resets.size(), 0);
        // Each showing of the page loads the board again.
        GtdRows::exec("update target set imgchk=0 where id=14");
        main_->findNavButton("toolbar05")->click();
        main_->findNavButton("toolbar01")->click();
        // The board is read again on every showing, unlike the lists, which are read only when
        // something may have changed.
        QCOMPARE(board->goalList()->model()->rowCount(), 1);
    }

    // ---- end to end

    void startViewToAFinishedTask()
    {
        const qint64 id = addTask("给房东打电话", on(12, 9, 9), on(12, 11, 18));
        TodayPage* p = start();
        QVERIFY(p && p->isVisible());
        QCOMPARE(shown(TodayListTag::Task), QStringList({"(12月11日 截止) 给房东打电话"}));
        QVERIFY(popup(TodayListTag::Task, 0, "已完成"));
        // The task view is made only now, after the task was finished, so the progress of 100
        // below is what it loaded from the database.
        clickTab(4);
        const TaskRow* t = taskView()->model()->forest().task(int(id));
        QVERIFY(t);
        QCOMPARE(t->progress, 100);
        QVERIFY(p->todoHost->isAncestorOf(taskView()->listPages()->todoPage()));
        main_->findNavButton("toolbar05")->click();
        QCOMPARE(main_->visibleView(), static_cast<ModuleView*>(taskView()));
        // The list borrowed by the tab is back in the task view when the user gets there through
        // the button.
        QVERIFY(taskView()->listPages()->todoTab()->isAncestorOf(taskView()->listPages()->todoPage()));
    }
};

// As the class with Q_OBJECT stands in this source file, its moc output is included below, after
// the full definition.
QM_TEST_MAIN(TestTodayPage)
#include "tst_todaypage.moc"
