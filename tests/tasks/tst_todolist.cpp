// The to-do and delegated pages of the task module driven through their
// widgets: next actions and the four filters, the six-point ranks,
// completion from the lists, deletion, the delegated list's filter and box,
// and lending the panels to another window.
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "ListWidgets.h"
#include "TaskRows.h"

#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "tasks/DelegatedListPage.h"
#include "tasks/TaskDetailsPanel.h"
#include "tasks/TaskListPages.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/TaskTreeView.h"
#include "tasks/Tasks.h"
#include "tasks/TasksPage.h"
#include "tasks/TodoListModel.h"
#include "tasks/TodoListPage.h"
#include "tasks/TodoListView.h"

#include <QCheckBox>
#include <QClipboard>
#include <QMenu>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace TaskRows;

namespace {

// The time the fixed clock is given in init(). Expected values depend on it: a rank set from the
// menu must stamp updatetime with 2024-05-20 10:30:15, and a task achieved on 2024-05-10 lies ten
// days back, so the seven-day mode hides it.
const QDateTime kNow(QDate(2024, 5, 20), QTime(10, 30, 15));

// Writes straight to the database, so the filter test calls it before openView() to have the
// labels there when the menus are first filled.
void label(int task, const QString& name)
{
    exec("insert into tasklinkplace (taskid, placename) values (?, ?)", {task, name});
}

// Makes one person and one delegation of the task to that person. An open view is not told: a test
// that delegates later has to call refreshTask() or loadTasks() before the lists can follow.
void delegate(int task, const QString& name)
{
    exec("insert into userinfo (uname, kzfield2) values (?, '2')", {name});
    // The key has to be read before the next insert, because lastInsertId() speaks of the latest
    // one.
    const qint64 key = Db().lastInsertId();
    exec("insert into useraction (useruid, linkid, typestr, flag) values (?, ?, '任务', 1)", {key, task});
    // wprnum is counted anew from the flag=1 rows instead of being raised by one, so it agrees
    // with useraction however often a task is delegated.
    exec("update mytask set wprnum=(select count(*) from useraction where flag=1 and linkid=?) where id=?", {task, task});
}

// Keeps the order it is given, so comparing two results also compares row order: {3, 1} gives
// "3,1", not "1,3". One id gives the same text as QString::number(), which the tests use for
// one-row lists, and an empty list gives an empty string.
QString ids(const QVector<int>& list)
{
    QStringList out;
    for (int id : list) out << QString::number(id);
    return out.join(',');
}

} // namespace

// Each test puts rows into a fresh account, opens the task view over them, works its widgets as a
// user would and then compares the database, the tree and the lists. What a test writes with
// exec() or add() after opening reaches the widgets only through a refresh or a reload, so those
// calls are part of the steps and their order matters.
class TestTodoList : public QObject {
    Q_OBJECT

    TasksPage* view_ = nullptr;
    // Held by pointer so that init() can build it anew for each test and cleanup() can end it at a
    // chosen moment, after the view.
    std::unique_ptr<TestAccount> account_;
    std::unique_ptr<FixedClock> clock_;
    // Answers message boxes from a queue. A test queues the answer before the action that asks,
    // and the count and texts add up over the whole test, so a second question is checked as count
    // 2.
    std::unique_ptr<MsgBoxAnswerer> boxes_;

    // The three accessors go through view_ at every call, so after restart() they reach the pages
    // of the new view. They need an open view.
    TaskListPages* pages() const { return view_->listPages(); }
    TodoListPage* todo() const { return pages()->todoPage(); }
    DelegatedListPage* delegated() const { return pages()->delegatedPage(); }

    // Rows and INI values that a test wants to see at opening have to be written before this call.
    void openView()
    {
        view_ = ListWidgets::openTaskView(1200, 600);
        QVERIFY(view_);
    }
    // Ends the view and opens another on the same account and INI file, so only what was stored
    // comes back. Pointers to widgets of the old view must not be used afterwards; tests fetch
    // them again through the accessors.
    void restart()
    {
        view_->closeView();
        delete view_;
        view_ = nullptr;
        openView();
    }
    // The to-do rows in list order.
    QString todoRows() const
    {
        QVector<int> out;
        for (int r = 0; r < todo()->model()->rowCount(); ++r) out << todo()->model()->idAt(r);
        return ids(out);
    }
    // Reads the model in row order, so the result holds the tasks that pass the completed-task
    // mode, not every delegated one the page knows.
    QString delegatedRows() const
    {
        QVector<int> out;
        for (int r = 0; r < delegated()->model()->rowCount(); ++r) out << delegated()->model()->idAt(r);
        return ids(out);
    }
    // Matches the whole text and gives nullptr when the menu has no such item. Refreshes refill
    // the menus, so tests look an item up again after one instead of keeping the pointer.
    QAction* filterItem(TodoListRules::FilterKind kind, const QString& value) const
    {
        for (QAction* a : todo()->filterMenu(kind)->actions())
            if (a->text() == value) return a;
        return nullptr;
    }
    // Leaves the list as a click on the row would, focused and with the task selected. The list
    // menu's commands are then run on that selection.
    void focusTodo(int id)
    {
        todo()->list()->setFocus();
        todo()->list()->selectTask(id);
    }
    // Opens the list menu on a list and triggers the item with that text
    // (searched in its sub-menus too).
    bool triggerListItem(QAbstractItemView* list, const QString& text)
    {
        // The menu is one object shared by the lists, and it is fitted to the list given here, so
        // it must be popped up for the right list before its items are searched.
        pages()->popupListMenu(list, list->mapToGlobal(QPoint(5, 5)));
        QMenu* menu = pages()->listMenu();
        // A std::function is used because the lambda calls itself for sub-menus. An entry that
        // opens a sub-menu is not matched by its own text, only its items are.
        std::function<QAction*(QMenu*)> find = [&](QMenu* m) -> QAction* {
            for (QAction* a : m->actions()) {
                if (a->menu()) {
                    // An item inside a hidden sub-menu counts as not offered, even though the item
                    // itself may still say it is visible.
                    if (QAction* inner = find(a->menu())) return a->isVisible() ? inner : nullptr;
                } else if (a->text() == text) {
                    return a;
                }
            }
            return nullptr;
        };
        QAction* a = find(menu);
        // The menu is closed before the command runs, since the command may open a message box or
        // change the list underneath.
        menu->hide();
        // False means the user could not have chosen the item: it is absent, hidden or disabled.
        // Tests use this result to check that a command is not offered.
        if (!a || !a->isVisible() || !a->isEnabled()) return false;
        a->trigger();
        return true;
    }

private Q_SLOTS:
    // Everything the view relies on is set up here, but the view itself is not opened, so each
    // test can first write its own rows and settings.
    void init()
    {
        TestHome::reset();
        account_ = std::make_unique<TestAccount>("todo");
        clock_ = std::make_unique<FixedClock>(kNow);
        boxes_ = std::make_unique<MsgBoxAnswerer>();
    }
    // The view goes first, while the account, the clock and the box answerer it may still use are
    // alive. Deleting is harmless when a test ended before opening a view, because view_ is null
    // then.
    void cleanup()
    {
        delete view_;
        view_ = nullptr;
        // The editor test installs an opener that refers to a local variable of that test.
        // Emptying it here keeps a test that stopped halfway from leaving a dangling reference to
        // the next one.
        Tasks::SetTaskEditorOpener({});
        boxes_.reset();
        clock_.reset();
        account_.reset();
    }

    // Fixes the page numbers the other tests pass to setCurrentIndex() and showPage(): 1 is the
    // to-do page and 2 the delegated page, while the tree is page 0.
    void pagesJoinTheTaskView()
    {
        openView();
        QTabWidget* tabs = view_->pages();
        QCOMPARE(tabs->tabText(1), QStringLiteral("待办事项"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("委派事项"));
        QVERIFY(tabs->widget(1)->isAncestorOf(todo()));
        QVERIFY(tabs->widget(2)->isAncestorOf(delegated()));
        QVERIFY(view_->isAncestorOf(pages()->details()));
        for (auto kind : {TodoListRules::LabelFilter, TodoListRules::EnvironmentFilter, TodoListRules::TimeFilter,
                          TodoListRules::EnergyFilter})
            QCOMPARE(todo()->filterButton(kind)->text(), TodoListRules::initialCaption(kind));
        QCOMPARE(todo()->filterButton(TodoListRules::LabelFilter)->text(), QStringLiteral("标签:全部>>"));
        // Grabbing renders the whole window into a pixmap, so the painting code of the view runs
        // once too.
        QVERIFY(!view_->grab().isNull());
    }

    // Builds one parent with an open and a finished subtask, one finished parent with an open
    // subtask, and one task alone, then checks which of them count as next actions while an
    // environment filter is on.
    void nextActionsFollowTheSubtasks()
    {
        const int parent = add("父", 0, 0, 0, {{"gzhj", "家里"}});
        const int a = add("子A", parent, 0, 0, {{"gzhj", "办公室"}});
        const int b = add("子B", parent, 1, 100);
        const int doneParent = add("已完成的父", 0, 1, 100);
        const int hidden = add("被完成的父隐藏", doneParent, 0, 0);
        const int single = add("单独", 0, 2, 0, {{"gzhj", "办公室"}});
        openView();
        // The menu item is handed to rebuild() directly instead of being triggered; the caption
        // must follow in this case too.
        todo()->rebuild(filterItem(TodoListRules::EnvironmentFilter, "办公室"));
        QCOMPARE(todo()->filterButton(TodoListRules::EnvironmentFilter)->text(), QStringLiteral("环境:办公室>>"));

        // A task with an unfinished subtask never shows; a completed parent
        // hides its unfinished subtasks.
        QVERIFY(todo()->model()->isShown(a));
        QVERIFY(todo()->model()->isShown(single));
        for (int id : {parent, b, doneParent, hidden}) QVERIFY2(!todo()->model()->isShown(id), qPrintable(QString::number(id)));

        // Once its last subtask is done the parent shows, although its
        // environment does not pass the filter in force.
        exec("update mytask set progress=100 where id=?", {a});
        // Only the subtask is refreshed, yet the parent must appear: refreshing a task has to
        // judge its parent again as well. The parent's environment is 家里, so it shows in spite of
        // the 办公室 filter, which stays in force.
        view_->refreshTask(a);
        QVERIFY(todo()->model()->isShown(parent));
        QVERIFY(!todo()->model()->isShown(a));
        QCOMPARE(todo()->filter().environment, QStringLiteral("办公室"));
    }

    // The expected column holds subjects, not ids, because the tasks are only created when a row
    // runs.
    void filtersNarrowTheList_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("caption");
        // A label filter looks for its value inside the label: 工作 finds the task labelled 工作日志 as
        // well as the one labelled 工作, but not the one labelled 家庭. The next row shows that the
        // reverse does not hold.
        QTest::newRow("label substring") << int(TodoListRules::LabelFilter) << "工作" << QStringList{"日志", "工作"}
                                         << "标签:工作>>";
        QTest::newRow("label whole") << int(TodoListRules::LabelFilter) << "工作日志" << QStringList{"日志"}
                                     << "标签:工作日志>>";
        QTest::newRow("environment") << int(TodoListRules::EnvironmentFilter) << "办公室" << QStringList{"工作"}
                                     << "环境:办公室>>";
        QTest::newRow("time") << int(TodoListRules::TimeFilter) << "1小时" << QStringList{"家务"} << "耗时:1小时>>";
        QTest::newRow("energy") << int(TodoListRules::EnergyFilter) << "高" << QStringList{"日志", "家务"}
                                << "精力:高>>";
        QTest::newRow("all") << int(TodoListRules::LabelFilter) << "全部" << QStringList{"日志", "工作", "家务"}
                             << "标签:全部>>";
    }
    // Runs one value of one filter against the same three tasks, then goes back to 全部 to see the
    // filter lifted. The tasks differ in each field, so every value in the data rows picks a known
    // subset.
    void filtersNarrowTheList()
    {
        QFETCH(int, kind);
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        QFETCH(QString, caption);
        const int log = add("日志", 0, 0, 0, {{"xqjl", "高"}, {"gzhj", "家里"}});
        const int work = add("工作", 0, 1, 0, {{"gzhj", "办公室"}, {"xqjl", "低"}});
        const int home = add("家务", 0, 2, 0, {{"sytime", "1小时"}, {"xqjl", "高"}});
        label(log, "工作日志");
        label(work, "工作");
        label(home, "家庭");
        openView();
        const auto k = TodoListRules::FilterKind(kind);
        // The menu: "全部" first and checked, then the values.
        const QList<QAction*> items = todo()->filterMenu(k)->actions();
        QCOMPARE(items.first()->text(), QStringLiteral("全部"));
        QVERIFY(items.first()->isChecked());
        // Three different labels and 全部 make four items.
        if (k == TodoListRules::LabelFilter) QCOMPARE(items.size(), 4);

        QAction* item = filterItem(k, value);
        QVERIFY(item);
        item->trigger();
        QToolButton* button = todo()->filterButton(k);
        QCOMPARE(button->text(), caption);
        QVERIFY(item->isChecked());
        const QColor colour = button->palette().color(QPalette::ButtonText);
        // One comparison covers both cases: the caption is red for a real value and must not be
        // red for 全部.
        QCOMPARE(colour == QColor(Qt::red), value != "全部");
        QStringList shown;
        for (int r = 0; r < todo()->model()->rowCount(); ++r)
            shown << todo()->model()->task(todo()->model()->idAt(r))->subject;
        // Both lists are sorted because this test is about which tasks pass, not about their
        // order.
        shown.sort();
        expected.sort();
        QCOMPARE(shown, expected);
        // Back to 全部: the default colour again.
        filterItem(k, "全部")->trigger();
        QCOMPARE(todo()->model()->rowCount(), 3);
        QVERIFY(button->palette().color(QPalette::ButtonText) != QColor(Qt::red));
    }

    // The environment, time and energy menus are built from the loaded
    // tasks: they offer exactly what the account holds, in the same order
    // (blank values left out, a tab or a leading blank kept, characters
    // beyond the basic plane after the others), and follow a refreshed
    // task.
    void filterMenusOfTheTasksMatchTheAccount()
    {
        const QStringList odd{"家里", " 家里", "  ", "\t", "B", "a", QString::fromUtf8("\xF0\x9F\x98\x80"),
                              QString::fromUtf8("\xEF\xBC\xA1"), "家里", "", "1小时"};
        // The offsets 3 and 7 turn the same eleven values round, so each field receives all of
        // them but in another task order. Task 0 gets value 0 as environment, value 3 as time and
        // value 7 as energy. A menu built in loading order would therefore differ from field to
        // field.
        for (int i = 0; i < odd.size(); ++i)
            add(QStringLiteral("任务%1").arg(i), 0, i, 0,
                {{"gzhj", odd[i]}, {"sytime", odd[(i + 3) % odd.size()]}, {"xqjl", odd[(i + 7) % odd.size()]}});
        add("空", 0, 20, 0);
        openView();
        auto menuValues = [this](TodoListRules::FilterKind k) {
            QStringList values;
            for (QAction* a : todo()->filterMenu(k)->actions()) values << a->text();
            return values;
        };
        for (auto k : {TodoListRules::EnvironmentFilter, TodoListRules::TimeFilter, TodoListRules::EnergyFilter}) {
            const QStringList expected = QStringList{"全部"} + TodoListRules::filterValues(Db(), k);
            // Of the eleven values one is a repeat, one is empty and one is only blanks, which
            // leaves eight; 全部 makes nine. The fixed number guards against both sides of the next
            // comparison being wrong in the same way.
            QCOMPARE(expected.size(), 9);
            QCOMPARE(menuValues(k), expected);
        }
        // Added behind the open view, so the new energy value can reach the menu only through the
        // refresh that follows.
        const int changed = add("新值", 0, 30, 0, {{"xqjl", "很高"}});
        Tasks::RefreshTask(changed);
        QVERIFY(menuValues(TodoListRules::EnergyFilter).contains("很高"));
        QCOMPARE(menuValues(TodoListRules::EnergyFilter),
                 QStringList{"全部"} + TodoListRules::filterValues(Db(), TodoListRules::EnergyFilter));
    }

    // Puts one filter in force and then goes through each way the page can be refilled: a task
    // refresh, the page's own 刷新, a full reload and a reload of the environment menu. The one
    // office task must stay the only row after each.
    void filterStaysInForceAfterRefresh()
    {
        const int office = add("办公", 0, 0, 0, {{"gzhj", "办公室"}});
        const int home = add("在家", 0, 1, 0, {{"gzhj", "家里"}});
        openView();
        filterItem(TodoListRules::EnvironmentFilter, "办公室")->trigger();
        QCOMPARE(todoRows(), QString::number(office));

        // A refresh refills the menus: "全部" is checked again but the
        // caption, and the filter, stay.
        exec("update mytask set rctitle='在家里' where id=?", {home});
        view_->refreshTask(home);
        QVERIFY(filterItem(TodoListRules::EnvironmentFilter, "全部")->isChecked());
        QCOMPARE(todo()->filterButton(TodoListRules::EnvironmentFilter)->text(), QStringLiteral("环境:办公室>>"));
        QCOMPARE(todoRows(), QString::number(office));
        // 刷新 and a new value in the account keep it as well.
        add("新办公", 0, 2, 0, {{"gzhj", "车上"}});
        todo()->refreshAction()->trigger();
        QCOMPARE(todoRows(), QString::number(office));
        view_->loadTasks();
        QVERIFY(filterItem(TodoListRules::EnvironmentFilter, "车上"));
        QCOMPARE(todoRows(), QString::number(office));
        Tasks::LoadEnvironmentFilter();
        QCOMPARE(todoRows(), QString::number(office));
    }

    // Giving a task a rank that is taken pushes the holder down by one, and so on until a free
    // rank absorbs the push.
    void sixPointRanksShift_data()
    {
        QTest::addColumn<QVector<int>>("ranks");      // of the existing tasks
        QTest::addColumn<QVector<int>>("progress");   // of the existing tasks
        QTest::addColumn<QString>("item");
        QTest::addColumn<QVector<int>>("expected");   // the existing tasks afterwards
        QTest::newRow("up to the gap") << QVector<int>{1, 2, 3} << QVector<int>{0, 0, 0} << "第一优先"
                                       << QVector<int>{2, 3, 4};
        // With no free rank the push runs off the end: the holder of rank 6 loses its rank and
        // gets -1.
        QTest::newRow("all taken") << QVector<int>{1, 2, 3, 4, 5, 6} << QVector<int>{0, 0, 0, 0, 0, 0} << "第一优先"
                                   << QVector<int>{2, 3, 4, 5, 6, -1};
        // Taking rank 2 from {1, 2, 4} moves 2 to 3, which was free, so the push ends there and
        // the task at 4 stays.
        QTest::newRow("gap in the middle") << QVector<int>{1, 2, 4} << QVector<int>{0, 0, 0} << "第二优先"
                                           << QVector<int>{1, 3, 4};
        // A finished task still holds its rank although the to-do list does not show it. Rank 1 is
        // therefore taken, and both tasks move, to 2 and 3.
        QTest::newRow("completed task blocks") << QVector<int>{1, 2} << QVector<int>{100, 0} << "第一优先"
                                               << QVector<int>{2, 3};
        QTest::newRow("free rank") << QVector<int>{1} << QVector<int>{0} << "第三优先" << QVector<int>{1};
    }
    // The existing tasks are set up with the ranks of the data row, a new unranked task receives
    // the chosen rank from the list menu, and the result is compared in the database, the tree and
    // the list.
    void sixPointRanksShift()
    {
        QFETCH(QVector<int>, ranks);
        QFETCH(QVector<int>, progress);
        QFETCH(QString, item);
        QFETCH(QVector<int>, expected);
        QVector<int> old;
        for (int i = 0; i < ranks.size(); ++i)
            old << add(QStringLiteral("旧%1").arg(i), 0, i, progress[i],
                       {{"gzyxj", ranks[i]}, {"updatetime", "2024-01-01 00:00:00"}});
        const int target = add("新", 0, 10, 0, {{"updatetime", "2024-01-01 00:00:00"}});
        openView();
        focusTodo(target);
        QVERIFY(triggerListItem(todo()->list(), item));

        // The rank is the item's place in the list plus one: 第二优先 is at index 1 and gives rank 2.
        // Each item text in the data rows must be spelt as it is here, or the rank would come out
        // as 0.
        const int rank = QStringList{"第一优先", "第二优先", "第三优先", "第四优先", "第五优先", "第六优先"}.indexOf(item) + 1;
        QCOMPARE(field(target, "gzyxj").toInt(), rank);
        QCOMPARE(field(target, "updatetime").toString(), QStringLiteral("2024-05-20 10:30:15"));
        for (int i = 0; i < old.size(); ++i) {
            QCOMPARE(field(old[i], "gzyxj").toInt(), expected[i]);
            // The rows and tree records follow the database.
            QCOMPARE(view_->model()->forest().task(old[i])->sixPointRank, expected[i]);
            // A finished task is not in the to-do list, so only the shown ones can be compared
            // there.
            if (todo()->model()->isShown(old[i])) QCOMPARE(todo()->model()->task(old[i])->sixPointRank, expected[i]);
        }
        QCOMPARE(todo()->model()->task(target)->sixPointRank, rank);
        // Gives a row only for a rank held by two or more tasks, so 0 means that ranks 1 to 6 are
        // unique. Tasks without a rank are left out, since many may share -1.
        QCOMPARE(count("select count(*) from mytask where gzyxj between 1 and 6 group by gzyxj having count(*)>1"), 0);
        // The icon of the rank shows in the list's 六点优先 column.
        QCOMPARE(todo()->model()->indexOf(target, TodoListRules::SixPoint).data(TodoListModel::IconIndexRole).toInt(),
                 8 + rank);
    }

    // The rank sub-menu belongs to the to-do list only. The delegated list is asked first and the
    // to-do list second, which shows that the shared menu brings the sub-menu back and does not
    // just hide it once.
    void sixPointOnlyOnTheTodoList()
    {
        const int id = add("委派", 0, 0, 0);
        delegate(id, "张三");
        openView();
        pages()->popupListMenu(delegated()->list(), QPoint(0, 0));
        pages()->listMenu()->hide();
        QVERIFY(!pages()->listMenu()->findChild<QMenu*>("sixPointMenu")->menuAction()->isVisible());
        pages()->popupListMenu(todo()->list(), QPoint(0, 0));
        pages()->listMenu()->hide();
        QVERIFY(pages()->listMenu()->findChild<QMenu*>("sixPointMenu")->menuAction()->isVisible());
    }

    // Cancelling writes -1 and leaves updatetime alone, unlike setting a rank, which stamps the
    // time. A task that had no rank before also ends with -1 in the field and not with null.
    void cancelledRankKeepsModificationTime()
    {
        const int ranked = add("有", 0, 0, 0, {{"gzyxj", 3}, {"updatetime", "2024-01-01 00:00:00"}});
        const int unranked = add("无", 0, 1, 0, {{"updatetime", "2024-01-01 00:00:00"}});
        openView();
        focusTodo(ranked);
        QVERIFY(triggerListItem(todo()->list(), "取消"));
        QCOMPARE(field(ranked, "gzyxj").toInt(), -1);
        QCOMPARE(field(ranked, "updatetime").toString(), QStringLiteral("2024-01-01 00:00:00"));
        QCOMPARE(todo()->model()->task(ranked)->sixPointRank, -1);
        focusTodo(unranked);
        QVERIFY(triggerListItem(todo()->list(), "取消"));
        QCOMPARE(field(unranked, "gzyxj").toInt(), -1);
        QVERIFY(!field(unranked, "gzyxj").isNull());
        QCOMPARE(field(unranked, "updatetime").toString(), QStringLiteral("2024-01-01 00:00:00"));
    }

    void orderByIndexSortsTheList()
    {
        const int none = add("无", 0, 0, 0);
        const int third = add("三", 0, 1, 0, {{"gzyxj", 3}});
        const int first = add("一", 0, 2, 0, {{"gzyxj", 1}});
        const int second = add("二", 0, 3, 0, {{"gzyxj", 2}});
        {
            // The INI object lives in its own block so that it is finished with before the view
            // opens and reads the setting. The value 4 must select the six-point column.
            IniFile ini(ConfigIniPath());
            ini.writeInteger("TASK", "OrderByIndex", 4);
        }
        openView();
        view_->showPage(1);
        QCOMPARE(todo()->model()->sortColumn(), int(TodoListRules::SixPoint));
        QCOMPARE(todoRows(), ids({first, second, third, none}));
        // The same header again turns the direction; unranked stay last.
        ListWidgets::clickHeader(todo()->list(), TodoListRules::SixPoint);
        QCOMPARE(todoRows(), ids({third, second, first, none}));
        // Another header keeps the direction.
        ListWidgets::clickHeader(todo()->list(), TodoListRules::Subject);
        QCOMPARE(todo()->model()->sortColumn(), int(TodoListRules::Subject));
        QCOMPARE(todo()->model()->sortOrder(), Qt::AscendingOrder);
    }

    // Follows one task through a refused and an accepted completion by its check box, and another
    // through the list menu.
    void completingFromTheTodoListAsks()
    {
        const int id = add("待办", 0, 0, 20);
        // A row of a second table tied to the task by groupid; completing the task has to raise
        // its rwjindw from 0 to 100 as well.
        exec("insert into rwtable (groupid, rwjindw) values (?, 0)", {id});
        const int other = add("另一个", 0, 1, 0);
        openView();
        view_->showPage(1);
        const QModelIndex i = todo()->model()->indexOf(id);
        QCOMPARE(i.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        boxes_->queue(QMessageBox::No);
        ListWidgets::clickCheckBox(todo()->list(), i);
        QCOMPARE(boxes_->texts(), QStringList{"是否确认该任务已完成？"});
        // A refusal must change nothing: the progress stays at 20, the row stays and its box goes
        // back to unchecked.
        QCOMPARE(field(id, "progress").toInt(), 20);
        QVERIFY(todo()->model()->isShown(id));
        QCOMPARE(todo()->model()->indexOf(id).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        boxes_->queue(QMessageBox::Yes);
        // The index is looked up again, because one taken before the first click may no longer be
        // valid after the list has changed.
        ListWidgets::clickCheckBox(todo()->list(), todo()->model()->indexOf(id));
        QCOMPARE(boxes_->count(), 2);
        QCOMPARE(field(id, "progress").toInt(), 100);
        QCOMPARE(field(id, "txxxmsg").toString(), QStringLiteral("已完成"));
        QCOMPARE(count("select count(*) from rwtable where groupid=? and rwjindw=100", {id}), 1);
        QVERIFY(!todo()->model()->isShown(id));
        QVERIFY(todo()->model()->isShown(other));
        // The tree follows.
        QCOMPARE(view_->model()->indexOf(id).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        // 已完成 in the list menu asks the same.
        focusTodo(other);
        boxes_->queue(QMessageBox::Yes);
        QVERIFY(triggerListItem(todo()->list(), "已完成"));
        QCOMPARE(boxes_->count(), 3);
        QCOMPARE(field(other, "progress").toInt(), 100);
        QCOMPARE(todo()->model()->rowCount(), 0);
    }

    // Deletes from the to-do menu and with the Delete key in the delegated list. Of the chain 父,
    // 子, 孙 only the last is a next action at first, so the test has to finish the lower two before
    // the parent can be chosen in the list.
    void deletingFromTheListsAsks()
    {
        const int parent = add("父", 0, 0, 0);
        const int child = add("子", parent, 0, 0);
        const int grandChild = add("孙", child, 0, 0);
        const int keep = add("留", 0, 1, 0);
        const int delegatedTask = add("委派", 0, 2, 0);
        delegate(delegatedTask, "李四");
        openView();
        // 删除 of the list menu on a subtask's row: asks first.
        focusTodo(grandChild);
        boxes_->queue(QMessageBox::No);
        QVERIFY(triggerListItem(todo()->list(), "删除"));
        QCOMPARE(boxes_->last(), QStringLiteral("确定删除选择的任务数据以及与之有关的所有数据吗？"));
        QVERIFY(TaskStore(Db()).taskExists(grandChild));

        // On the parent, with the tree: the task and its subtasks go.
        view_->pages()->setCurrentIndex(0);
        view_->tree()->expandAll();
        // The chain is finished from the bottom up with a refresh after each step: without 孙 open
        // 子 takes its place, and without 子 open the parent does.
        exec("update mytask set progress=100 where id=?", {grandChild});
        view_->refreshTask(grandChild);
        exec("update mytask set progress=100 where id=?", {child});
        view_->refreshTask(child);
        QVERIFY(todo()->model()->isShown(parent));
        focusTodo(parent);
        boxes_->queue(QMessageBox::Yes);
        QVERIFY(triggerListItem(todo()->list(), "删除"));
        // A deleted task has to be gone from the database, the tree and the to-do records alike,
        // subtasks included.
        for (int id : {parent, child, grandChild}) {
            QVERIFY(!TaskStore(Db()).taskExists(id));
            QVERIFY(!view_->findTaskNode(id));
            QVERIFY(!todo()->model()->contains(id));
        }
        QVERIFY(todo()->model()->isShown(keep));

        // The Delete key in the delegated list runs the window's delete.
        view_->pages()->setCurrentIndex(2);
        delegated()->list()->setFocus();
        delegated()->list()->selectTask(delegatedTask);
        boxes_->queue(QMessageBox::Yes);
        QTest::keyClick(delegated()->list(), Qt::Key_Delete);
        QVERIFY(!TaskStore(Db()).taskExists(delegatedTask));
        QCOMPARE(delegated()->model()->recordCount(), 0);
        // The delegations of the task go with it.
        QCOMPARE(count("select count(*) from useraction where linkid=?", {delegatedTask}), 0);
        QTRY_VERIFY(todo()->model()->isShown(keep));
    }

    // Both the tree and the to-do list have a selected task. The page in front decides which one
    // the window's delete takes, so 甲, selected in the tree behind, must survive.
    void windowDeleteActsOnTheShownList()
    {
        const int a = add("甲", 0, 0, 0);
        const int b = add("乙", 0, 1, 0);
        openView();
        view_->tree()->setCurrentIndex(view_->model()->indexOf(a));
        view_->pages()->setCurrentIndex(1);
        focusTodo(b);
        boxes_->queue(QMessageBox::Yes);
        QVERIFY(TestWidgets::triggerAction(view_, "删除"));
        QVERIFY(TaskStore(Db()).taskExists(a));
        QVERIFY(!TaskStore(Db()).taskExists(b));
    }

    // Adds a stand-alone page with a list of its own to see how the window's delete reads a
    // foreign list: the ids come from the model's data role, and rows with id -1 are no tasks.
    void windowDeleteOnAReviewPage()
    {
        const int a = add("甲", 0, 0, 0);
        openView();
        // A page with a review list: a group row (id -1) and a task row.
        auto* page = new QWidget;
        auto* list = new QTreeView(page);
        // The list is given this object name and its ids the role below so that deleteSelected()
        // can read it; changing either here would make the test check something else.
        list->setObjectName("VirtualStringTree2");
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        auto* rows = new QStandardItemModel(page);
        for (int id : {-1, a}) {
            auto* item = new QStandardItem(QString::number(id));
            item->setData(id, Qt::UserRole + 1);
            rows->appendRow(item);
        }
        list->setModel(rows);
        // addTab() takes the page over, and list and rows are children of the page, so all three
        // are deleted with the view. The doubled ampersand is how Qt shows a single one in a tab
        // text.
        view_->pages()->addTab(page, "回顾&&搜索");
        view_->pages()->setCurrentWidget(page);
        // Only the group row is selected, so there is nothing to delete and no question may
        // appear.
        list->setCurrentIndex(rows->index(0, 0));
        view_->deleteSelected();
        QCOMPARE(boxes_->count(), 0);
        QVERIFY(TaskStore(Db()).taskExists(a));
        // With the group row and the task row both selected, one question is asked for the whole
        // selection and the task is deleted.
        list->selectAll();
        boxes_->queue(QMessageBox::Yes);
        view_->deleteSelected();
        QCOMPARE(boxes_->count(), 1);
        QVERIFY(!TaskStore(Db()).taskExists(a));
    }

    // Checks each link by containment, so the order of the rows and what stands between them are
    // left open. The link ends in the task's id.
    void copyLinksOfTheSelectedRows()
    {
        const int a = add("甲", 0, 0, 0);
        const int b = add("乙", 0, 1, 0);
        openView();
        todo()->list()->selectAll();
        QVERIFY(triggerListItem(todo()->list(), "复制链接地址"));
        const QString text = QGuiApplication::clipboard()->text();
        QVERIFY(text.contains(QStringLiteral("{任务}甲 \\\\Quillmarch:Task_%1").arg(a)));
        QVERIFY(text.contains(QStringLiteral("{任务}乙 \\\\Quillmarch:Task_%1").arg(b)));
    }

    // The opener records the pair it is called with, task first and parent second, where 0 stands
    // for none: editing gives {id, 0}, a new subtask {0, id} and a new task {0, 0}.
    void editorCommandsOfTheListMenu()
    {
        const int id = add("任务", 0, 0, 0);
        QVector<QPair<int, int>> opened;
        Tasks::SetTaskEditorOpener([&](int task, int parent) { opened.append({task, parent}); });
        openView();
        focusTodo(id);
        QVERIFY(triggerListItem(todo()->list(), "编辑"));
        QVERIFY(triggerListItem(todo()->list(), "新子任务"));
        QVERIFY(triggerListItem(todo()->list(), "新任务"));
        QCOMPARE(opened, (QVector<QPair<int, int>>{{id, 0}, {0, id}, {0, 0}}));
        // 查看所在任务树 shows the tree page with the task selected.
        view_->pages()->setCurrentIndex(1);
        QVERIFY(triggerListItem(todo()->list(), "查看所在任务树"));
        QCOMPARE(view_->pages()->currentIndex(), 0);
        QCOMPARE(TaskTreeModel::idOf(view_->tree()->currentIndex()), id);
        // Without an editor the editing items are not offered.
        Tasks::SetTaskEditorOpener({});
        QVERIFY(!triggerListItem(todo()->list(), "编辑"));
    }

    // Covers the check box, the mode menu, what is kept over a restart, and tasks joining and
    // leaving the list as their delegations change.
    void delegatedListFilterAndBox()
    {
        const int open = add("进行", 0, 0, 30);
        const int done = add("完成", 0, 1, 100, {{"Achievetime", "2024-05-10 09:00:00"}});
        const int none = add("无委派", 0, 2, 0);
        delegate(open, "张三");
        delegate(done, "李四");
        {
            IniFile ini(ConfigIniPath());
            ini.writeBool("TASK", "CheckBox2", false);
        }
        openView();
        QCheckBox* box = delegated()->completedBox();
        QVERIFY(!box->isChecked());
        QCOMPARE(box->text(), QStringLiteral("显示已完成的任务"));
        // Box unchecked with mode 0: completed tasks hidden.
        QCOMPARE(delegatedRows(), QString::number(open));
        QVERIFY(!delegated()->model()->contains(none));

        box->click();
        QVERIFY(box->isChecked());
        QCOMPARE(delegatedRows(), ids({open, done}));
        // A new INI object reads the file again, so this sees what the click really stored.
        QCOMPARE(IniFile(ConfigIniPath()).readString("TASK", "CheckBox2"), QStringLiteral("1"));

        // A mode of the menu; it is not stored.
        QVERIFY(TestWidgets::triggerAction(delegated()->modeMenu(), "隐藏7天前完成的任务"));
        QCOMPARE(delegated()->completedMode(), 7);
        QCOMPARE(box->text(), QStringLiteral("隐藏7天前完成的任务"));
        QCOMPARE(delegatedRows(), QString::number(open));
        // The stored box comes back checked, but the mode falls back to 0, so both tasks are
        // listed again. The box pointer belongs to the old view, which is why the next lines ask
        // delegated() for it.
        restart();
        QCOMPARE(delegated()->completedMode(), 0);
        QVERIFY(delegated()->completedBox()->isChecked());
        QCOMPARE(delegatedRows(), ids({open, done}));

        // A task that gets a delegate joins the list at its refresh; one
        // losing its last delegate leaves it.
        delegate(none, "王五");
        view_->refreshTask(none);
        QVERIFY(delegated()->model()->isShown(none));
        exec("delete from useraction where linkid=?", {open});
        // Both traces of the delegation are removed, the useraction rows and the count in wprnum,
        // as delegate() had written both.
        exec("update mytask set wprnum=0 where id=?", {open});
        view_->refreshTask(open);
        QVERIFY(!delegated()->model()->contains(open));
    }

    // Unlike the to-do list, this list keeps the finished task as a checked row, so the same box
    // can be used to reopen it.
    void completingFromTheDelegatedList()
    {
        const int id = add("委派", 0, 0, 30);
        delegate(id, "张三");
        openView();
        view_->showPage(2);
        TodoListView* list = delegated()->list();
        boxes_->queue(QMessageBox::No);
        ListWidgets::clickCheckBox(list, delegated()->model()->indexOf(id));
        QCOMPARE(boxes_->texts(), QStringList{"是否确认该任务已完成？"});
        QCOMPARE(field(id, "progress").toInt(), 30);

        boxes_->queue(QMessageBox::Yes);
        ListWidgets::clickCheckBox(list, delegated()->model()->indexOf(id));
        QCOMPARE(field(id, "progress").toInt(), 100);
        QCOMPARE(delegated()->model()->indexOf(id).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(view_->model()->forest().task(id)->progress, 100);
        QVERIFY(!todo()->model()->isShown(id));

        // Unchecking reopens without a question.
        ListWidgets::clickCheckBox(list, delegated()->model()->indexOf(id));
        QCOMPARE(boxes_->count(), 2);
        // Reopening sets the progress to 50; the 30 from before the completion is not brought
        // back.
        QCOMPARE(field(id, "progress").toInt(), 50);
        QCOMPARE(field(id, "txxxmsg").toString(), QStringLiteral("进行中"));
        QVERIFY(todo()->model()->isShown(id));
    }

    // Moves the two panels into another window, uses them there and takes them back. The Take
    // calls must hand out the very widgets the pages own, not copies.
    void panelsCanBeLentAndReturned()
    {
        const int a = add("甲", 0, 0, 0);
        const int b = add("乙", 0, 1, 0);
        openView();
        QWidget today;
        auto* layout = new QVBoxLayout(&today);
        QWidget* todoPanel = Tasks::TakeTodoPanel();
        QWidget* delegatedPanel = Tasks::TakeDelegatedPanel();
        QCOMPARE(todoPanel, static_cast<QWidget*>(todo()));
        QCOMPARE(delegatedPanel, static_cast<QWidget*>(delegated()));
        layout->addWidget(todoPanel);
        layout->addWidget(delegatedPanel);
        today.show();
        QVERIFY(today.isAncestorOf(todo()));

        // Still following the tree while lent.
        exec("update mytask set progress=100 where id=?", {a});
        view_->refreshTask(a);
        QCOMPARE(todoRows(), QString::number(b));

        // With the task window hidden its delete acts on the to-do list.
        view_->hide();
        focusTodo(b);
        boxes_->queue(QMessageBox::Yes);
        view_->deleteSelected();
        QVERIFY(!TaskStore(Db()).taskExists(b));

        // The panels have to go back before the borrowing window ends at the close of this test,
        // because a Qt widget deletes its children with itself.
        Tasks::ReturnListPanels();
        QVERIFY(pages()->todoTab()->isAncestorOf(todo()));
        QVERIFY(pages()->delegatedTab()->isAncestorOf(delegated()));
        QVERIFY(!today.isAncestorOf(todo()));
    }

    // A list off screen shows the tree as it is when it comes back: after
    // changes and a reload behind the tree page, a click on its tab.
    void hiddenListsShowTheTreeWhenShownAgain()
    {
        const int a = add("甲", 0, 0, 0, {{"gzhj", "家里"}});
        const int b = add("乙", 0, 1, 0);
        const int c = add("丙", 0, 2, 0);
        delegate(c, "张三");
        openView();
        // The lists as painted (their models read without asking the pages).
        auto* todoList = view_->findChild<QTreeView*>("VirtualStringTree1");
        auto* delegatedList = view_->findChild<QTreeView*>("VirtualStringTree3");
        QVERIFY(todoList && delegatedList);
        const auto painted = [](QTreeView* list) {
            QVector<int> out;
            for (int r = 0; r < list->model()->rowCount(); ++r)
                out << list->model()->index(r, 0).data(TaskItemRoles::TaskIdRole).toInt();
            // Sorted by id, because only the set of painted rows is compared.
            std::sort(out.begin(), out.end());
            return ids(out);
        };
        // Uses a real mouse click on the tab, so the switch takes the same path as a user's, and
        // returns whether the page came to the front.
        const auto clickPage = [this](int index) {
            QTabBar* bar = view_->pages()->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
            return view_->pages()->currentIndex() == index;
        };
        QVERIFY(clickPage(1));
        QCOMPARE(painted(todoList), ids({a, b, c}));
        QVERIFY(clickPage(0));
        QVERIFY(!todoList->isVisible() && !delegatedList->isVisible());

        // Behind the tree page: a task is completed, one added with a new
        // environment, one delegated, the tree loaded again, one deleted.
        exec("update mytask set progress=100 where id=?", {a});
        view_->refreshTask(a);
        const int d = add("丁", 0, 3, 0, {{"gzhj", "车上"}});
        view_->refreshTask(d);
        const int e = add("戊", 0, 4, 0);
        delegate(b, "李四");
        view_->loadTasks();
        // This task was loaded with the tree and is then removed from the database, so refreshing
        // it has to take it out again.
        exec("delete from mytask where id=?", {e});
        view_->refreshTask(e);
        // Lets pending events run while the lists are still hidden, so that the click below is
        // what shows them again.
        QCoreApplication::processEvents();

        QVERIFY(clickPage(1));
        // 甲 is finished and 戊 deleted, 丁 is new, and 乙 and 丙 remain, so b, c and d are due. The
        // delegated list must hold 乙 and 丙, the first delegated only while the page was hidden.
        QCOMPARE(painted(todoList), ids({b, c, d}));
        QStringList environments;
        // Read through the button's own menu and not through filterMenu(), for the same reason as
        // the lists.
        for (QAction* item : todo()->filterButton(TodoListRules::EnvironmentFilter)->menu()->actions())
            environments << item->text();
        QVERIFY2(environments.contains("车上"), qPrintable(environments.join(',')));
        QVERIFY(clickPage(2));
        QCOMPARE(painted(delegatedList), ids({b, c}));

        // While the to-do page is off screen, what it prints is current too.
        QVERIFY(clickPage(0));
        exec("update mytask set progress=100 where id=?", {d});
        view_->refreshTask(d);
        QVector<int> printed;
        // The printed rows are taken while the list is off screen and 丁 has just been finished, so
        // it must be missing although the list last painted it.
        for (const TaskRow& t : TaskListPages::printRowsOf(todo()->list())) printed << t.id;
        std::sort(printed.begin(), printed.end());
        QCOMPARE(ids(printed), ids({b, c}));
    }

    // Changes a different column in each list, so the checks also show that the layouts are kept
    // apart: Notes is hidden in the delegated list and must stay visible in the to-do list.
    void columnLayoutsSurviveRestart()
    {
        add("甲", 0, 0, 0);
        openView();
        todo()->list()->setColumnHidden(TodoListRules::Modified, true);
        todo()->list()->header()->resizeSection(TodoListRules::Due, 123);
        delegated()->list()->setColumnHidden(TodoListRules::Notes, true);
        restart();
        QVERIFY(todo()->list()->isColumnHidden(TodoListRules::Modified));
        QCOMPARE(todo()->list()->header()->sectionSize(TodoListRules::Due), 123);
        QVERIFY(delegated()->list()->isColumnHidden(TodoListRules::Notes));
        QVERIFY(!todo()->list()->isColumnHidden(TodoListRules::Notes));
        IniFile ini(ConfigIniPath());
        // The stored column list is expected to end with a comma, so whatever writes it has to
        // close the last entry as well.
        QVERIFY(ini.readString("TASK", "taskcolvisible1").endsWith(','));
        QVERIFY(!ini.readString("TASK", "taskcolvisible2").isEmpty());
    }
};

// Supplies the program's main function for this class. The .moc include after it is needed because
// the class uses Q_OBJECT inside a source file and not in a header.
QM_TEST_MAIN(TestTodoList)
#include "tst_todolist.moc"
