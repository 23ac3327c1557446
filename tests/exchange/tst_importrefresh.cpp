// A large CSV import (文件 › 导入 › 任务, 人脉 or 日程 › CSV in the running main
// window) with a page showing: the page takes the whole batch of notices in
// one pass (new tasks put in place, anything else one reload), keeping the
// user's place (the chosen rows, the opened
// branches, the first row shown); no imported row is loaded, selected or
// scrolled to alone. The task and contacts pages read their rows over turns
// of the event loop, the old rows shown whole until the new are complete. The other pages that follow those kinds read once too.
#include "CsvProgram.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "support/Widgets.h"

#include "contacts/ContactListModel.h"
#include "contacts/ContactTreeModel.h"
#include "contacts/Contacts.h"
#include "contacts/ContactsPage.h"
#include "core/ModuleRegistry.h"
#include "core/DataModule.h"
#include "exchange/CsvImportWizard.h"
#include "gtd/TodayListModel.h"
#include "gtd/TodayStore.h"
#include "gtd/GoalsPage.h"
#include "gtd/TodayPage.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "schedule/ScheduleItemSource.h"
#include "schedule/SchedulePage.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/TaskTreeView.h"
#include "tasks/TasksPage.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

class TestImportRefresh : public QObject, protected CsvProgram {
    Q_OBJECT

    // The figure: an import of this many rows once froze the task
    // page, each row selected and scrolled to alone.
    static constexpr int kRows = 20000;

    // A file of the lines (CR LF) in code page 936.
    QString csvFile(const QString& name, const QStringList& lines)
    {
        const QString path = outFolder() + name;
        writeFile(path, Gbk::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        return path;
    }

    enum class DuplicateChoice { Allow, Replace };

    // 文件 › 导入 › kind › CSV with the file, its columns as read, 允许创建重复项目
    // (or 用导入的项目替换重复项目); the result line.
    QString importFile(const QString& kind, const QString& path, DuplicateChoice duplicates = DuplicateChoice::Allow)
    {
        QString result;
        CsvImportWizard::chooseFile = [path](QWidget*) { return path; };
        WhenShown<CsvImportWizard> wizard([&](CsvImportWizard* d) {
            TestWidgets::clickButton(d, QStringLiteral("浏览"));
            if (d->step() != 2) {
                d->reject();
                return;
            }
            QTest::mouseClick(d->nextButton, Qt::LeftButton);
            (duplicates == DuplicateChoice::Allow ? d->allowDuplicates : d->replaceDuplicates)->setChecked(true);
            QTest::mouseClick(d->nextButton, Qt::LeftButton);
            result = d->resultLabel->text();
            if (d->step() == 4) QTest::mouseClick(d->nextButton, Qt::LeftButton);
            else d->reject();
        });
        QAction* command = csvCommand(QStringLiteral("导入"), kind);
        if (!command) return QStringLiteral("<no command>");
        command->trigger();
        return wizard.fired() ? result : QStringLiteral("<no wizard>");
    }

    QString taskFile(int rows)
    {
        QStringList lines{QStringLiteral("主题,结束日期")};
        const QString due = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
        for (int i = 1; i <= rows; ++i) lines << QStringLiteral("导入%1,%2").arg(i).arg(due);
        return csvFile(QStringLiteral("tasks.csv"), lines);
    }

    static bool exec(const QString& sql, const QVariantList& params = {}) { return Db().exec(sql, params); }

    // The id of the row at the top of a view's list.
    static QModelIndex topRow(QAbstractItemView* v) { return v->indexAt(QPoint(1, 1)); }

private Q_SLOTS:
    void cleanup() { stopProgram(); }

    // The task tree takes the batch in one pass, the user's place kept (the
    // focused and chosen rows, the opened branch, the row at the top). New
    // tasks alone, up to 20 000, are read by their ids and put where a
    // reload puts them, one run of rows, the old tree never read again; more
    // of them, or a batch that also replaces tasks, reads the tree again
    // over turns of the event loop, the old tree shown whole until the new
    // one takes its place in one reset.
    void taskTreeTakesTheBatchKeepingPlace_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("putInPlace");
        QTest::newRow("new tasks") << kRows << false << true;
        // Beyond what is put in place at once, the reload over turns keeps
        // the window's stops short.
        QTest::newRow("more new tasks than are put in place at once") << kRows + 1 << false << false;
        QTest::newRow("tasks replaced and new") << kRows << true << false;
    }
    void taskTreeTakesTheBatchKeepingPlace()
    {
        QFETCH(int, rows);
        QFETCH(bool, replace);
        QFETCH(bool, putInPlace);
        startProgram(QStringLiteral("tasks"));
        QVERIFY(exec(QStringLiteral("insert into mytask (id,rctitle,parentid,nodelevel,nodeindex,progress) values (1,'计划',0,0,0,0)")));
        QVERIFY(exec(QStringLiteral("insert into mytask (id,rctitle,parentid,nodelevel,nodeindex,progress) values (2,'子任务',1,1,0,0)")));
        for (int i = 3; i <= 200; ++i)
            QVERIFY(exec(QStringLiteral("insert into mytask (id,rctitle,parentid,nodelevel,nodeindex,progress) values (?,?,0,0,?,0)"),
                         {i, QStringLiteral("已有%1").arg(i), i}));
        QVERIFY(main_->showView(ViewKind::Task));
        auto* view = qobject_cast<TasksPage*>(main_->view(ViewKind::Task));
        QVERIFY(view);
        TaskTreeModel* model = view->model();
        QTreeView* tree = view->tree();
        QCOMPARE(model->rowCount(), 199);
        tree->expand(model->indexOf(1));
        tree->scrollTo(model->indexOf(40), QAbstractItemView::PositionAtTop);
        QCOMPARE(TaskTreeModel::idOf(topRow(tree)), 40);
        tree->selectionModel()->setCurrentIndex(model->indexOf(50), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        tree->selectionModel()->select(model->indexOf(52), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(TaskTreeModel::idOf(topRow(tree)), 40);

        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reloaded(view, &TasksPage::tasksReloaded);
        QSignalSpy refreshed(view, &TasksPage::tasksRefreshed);
        QSignalSpy current(tree->selectionModel(), &QItemSelectionModel::currentChanged);
        // At every turn of the event loop while the page reads: the old
        // tree stays shown whole.
        int turnsReading = 0;
        QList<int> halfShown;
        QTimer watch;
        connect(&watch, &QTimer::timeout, view, [&] {
            if (!view->reloading()) return;
            ++turnsReading;
            if (model->rowCount() != 199) halfShown << model->rowCount();
        });
        watch.start(0);
        // Replacing: the tasks 已有60 to 已有200 again (their subjects the
        // key), then new ones, rows in all.
        QStringList lines{QStringLiteral("主题")};
        const int replaced = replace ? 141 : 0;
        for (int i = 60; i < 60 + replaced; ++i) lines << QStringLiteral("已有%1").arg(i);
        for (int i = 1; i <= rows - replaced; ++i) lines << QStringLiteral("导入%1").arg(i);
        QCOMPARE(importFile(QStringLiteral("任务"), csvFile(QStringLiteral("tasks.csv"), lines),
                            replace ? DuplicateChoice::Replace : DuplicateChoice::Allow),
                 QStringLiteral("共导入 %1 条任务记录").arg(rows));
        QVERIFY(refreshed.count() == 1 || refreshed.wait(30000));
        watch.stop();
        QCOMPARE(halfShown, QList<int>());
        QVERIFY(!view->reloading());
        QCOMPARE(model->rowCount(), 199 + rows - replaced);
        QTest::qWait(20);
        QCOMPARE(refreshed.count(), 1);
        if (!putInPlace) {
            QVERIFY(turnsReading > 1);
            QCOMPARE(reset.count(), 1);
            QCOMPARE(reloaded.count(), 1);
            QCOMPARE(inserted.count(), 0);
        } else {
            QCOMPARE(turnsReading, 0);
            QCOMPARE(reset.count(), 0);
            QCOMPARE(reloaded.count(), 0);
            QCOMPARE(inserted.count(), 1);
        }
        QVERIFY(current.count() <= 1);
        // Where a reload of every task puts them: the new tasks (no stored
        // position) after 计划 and before the tasks of positions 3 on.
        const QModelIndex first = model->index(1, 0);
        QCOMPARE(first.data().toString(), QStringLiteral("导入1"));
        QCOMPARE(model->index(rows - replaced, 0).data().toString(), QStringLiteral("导入%1").arg(rows - replaced));
        QCOMPARE(TaskTreeModel::idOf(model->index(rows - replaced + 1, 0)), 3);
        // The user's place.
        QCOMPARE(TaskTreeModel::idOf(tree->currentIndex()), 50);
        QList<int> chosen;
        for (const QModelIndex& i : tree->selectionModel()->selectedRows(0)) chosen << TaskTreeModel::idOf(i);
        std::sort(chosen.begin(), chosen.end());
        QCOMPARE(chosen, QList<int>({50, 52}));
        QVERIFY(tree->isExpanded(model->indexOf(1)));
        QCOMPARE(TaskTreeModel::idOf(topRow(tree)), 40);
    }

    // The contacts page, a group chosen: the tree is read once and the list
    // of the group once; the opened group, the chosen contact and the first
    // row of the list stay.
    void contactsPageReloadsOnceKeepingPlace()
    {
        startProgram(QStringLiteral("contacts"));
        QVERIFY(exec(QStringLiteral("insert into userinfo (keyid,uname,nodetype,nodeparentkey,nodelevel,nodeindex,kzfield2) "
                                    "values (1,'同事',1,0,1,0,'2')")));
        QVERIFY(exec(QStringLiteral("insert into userinfo (keyid,uname,nodetype,nodeparentkey,nodelevel,nodeindex,kzfield2) "
                                    "values (2,'朋友',1,0,1,1,'2')")));
        for (int i = 0; i < 100; ++i)
            QVERIFY(exec(QStringLiteral("insert into userinfo (uname,nodetype,nodeparentkey,nodelevel,nodeindex,kzfield2) "
                                        "values (?,2,?,2,?,'2')"),
                         {QStringLiteral("联系人%1").arg(i, 3, 10, QLatin1Char('0')), i < 50 ? 1 : 2, i}));
        main_->findNavButton(QStringLiteral("toolbar06"))->click();
        auto* page = qobject_cast<ContactsPage*>(main_->view(ViewKind::Contact));
        QVERIFY(page);
        QTreeView* tree = page->tree();
        ContactTreeModel* treeModel = page->treeModel();
        QTRY_VERIFY(treeModel->findNode(2));
        tree->expand(treeModel->indexOfKey(2));
        tree->scrollTo(treeModel->indexOfKey(1));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(treeModel->indexOfKey(1)).center());
        QCOMPARE(Contacts::SelectedGroupKey(), std::optional<qint64>(1));
        QTreeView* list = page->list();
        auto* listModel = qobject_cast<ContactListModel*>(list->model());
        QVERIFY(listModel);
        QTRY_COMPARE(listModel->contactCount(), 50);
        const qint64 chosenKey = listModel->rowAt(20).keyid, topKey = listModel->rowAt(10).keyid;
        list->selectionModel()->setCurrentIndex(listModel->index(20, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list->scrollTo(listModel->index(10, 0), QAbstractItemView::PositionAtTop);
        QCOMPARE(listModel->rowAt(topRow(list).row()).keyid, topKey);

        QSignalSpy treeReset(treeModel, &QAbstractItemModel::modelReset);
        QSignalSpy treeInserted(treeModel, &QAbstractItemModel::rowsInserted);
        QSignalSpy listReset(listModel, &QAbstractItemModel::modelReset);
        QSignalSpy listInserted(listModel, &QAbstractItemModel::rowsInserted);
        QSignalSpy reloaded(page, &ContactsPage::contactsReloaded);
        // At every turn of the event loop while the page reads: the old
        // rows stay shown, the tree and the list whole.
        int turnsReading = 0;
        QStringList halfShown;
        QTimer watch;
        connect(&watch, &QTimer::timeout, page, [&] {
            if (!page->reloading()) return;
            ++turnsReading;
            const size_t members = treeModel->findNode(1)->children.size();
            if (listModel->contactCount() != 50 || members != 50)
                halfShown << QStringLiteral("list %1, tree %2").arg(listModel->contactCount()).arg(members);
        });
        watch.start(0);
        QStringList lines{QStringLiteral("姓名,移动电话")};
        for (int i = 1; i <= kRows; ++i) lines << QStringLiteral("导入%1,13%2").arg(i).arg(i, 9, 10, QLatin1Char('0'));
        QCOMPARE(importFile(QStringLiteral("人脉"), csvFile(QStringLiteral("contacts.csv"), lines)),
                 QStringLiteral("共导入 %1 条人脉记录").arg(kRows));
        // The page reads the batch over turns of the event loop, then shows
        // it whole.
        QVERIFY(reloaded.count() == 1 || reloaded.wait(30000));
        watch.stop();
        QCOMPARE(halfShown, QStringList());
        QVERIFY(turnsReading > 1);
        QVERIFY(!page->reloading());
        QCOMPARE(listModel->contactCount(), 50 + kRows);
        QTest::qWait(20);
        QCOMPARE(reloaded.count(), 1);
        QCOMPARE(treeReset.count(), 1);
        QCOMPARE(treeInserted.count(), 0);
        QCOMPARE(listReset.count(), 1);
        QCOMPARE(listInserted.count(), 0);
        QCOMPARE(treeModel->findNode(1)->children.size(), size_t(50 + kRows));
        // The user's place.
        QCOMPARE(Contacts::SelectedGroupKey(), std::optional<qint64>(1));
        QVERIFY(tree->isExpanded(treeModel->indexOfKey(2)));
        QVERIFY(list->currentIndex().isValid());
        QCOMPARE(listModel->rowAt(list->currentIndex().row()).keyid, chosenKey);
        QCOMPARE(listModel->rowAt(topRow(list).row()).keyid, topKey);
    }

    // The schedule page reads its planners once for the batch, over turns
    // of the event loop, the items shown until then staying whole; a row
    // written while it reads has the window read again before it shows.
    void scheduleViewReloadsOnce()
    {
        startProgram(QStringLiteral("schedule"));
        const QDate first(Clock::today().year(), Clock::today().month(), 1);
        for (int i = 0; i < 30; ++i)
            QVERIFY(exec(QStringLiteral("insert into rctable (rctitle,startdate,enddate) values (?,?,?)"),
                         {QStringLiteral("已有%1").arg(i), first.addDays(i % 28).toString(QStringLiteral("yyyy-MM-dd 08:00:00")),
                          first.addDays(i % 28).toString(QStringLiteral("yyyy-MM-dd 09:00:00"))}));
        QVERIFY(main_->showView(ViewKind::Schedule));
        auto* view = qobject_cast<SchedulePage*>(main_->view(ViewKind::Schedule));
        QVERIFY(view);
        ScheduleItemSource* items = view->plannerSource();
        const int before = items->count();
        QVERIFY(before >= 30);
        QSignalSpy loaded(view, &SchedulePage::scheduleLoaded);
        int turnsReading = 0;
        QList<int> halfShown;
        bool written = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, view, [&] {
            if (!view->reloading()) return;
            ++turnsReading;
            if (items->count() != before) halfShown << items->count();
            // Written behind the read's back once it has begun, as another
            // window would.
            if (!written && turnsReading >= 2)
                written = exec(QStringLiteral("insert into rctable (rctitle,startdate,enddate) values ('读时写入',?,?)"),
                               {first.toString(QStringLiteral("yyyy-MM-dd 20:00:00")),
                                first.toString(QStringLiteral("yyyy-MM-dd 21:00:00"))});
        });
        watch.start(0);
        QStringList lines{QStringLiteral("主题,开始日期,开始时间,结束日期,结束时间")};
        // Spread over the days of the month shown.
        for (int i = 1; i <= kRows; ++i) {
            const QString day = first.addDays(i % 28).toString(QStringLiteral("yyyy-MM-dd"));
            const QString minute = QStringLiteral(":%1").arg(i % 60, 2, 10, QLatin1Char('0'));
            lines << QStringLiteral("日程%1,%2,%3,%2,%4").arg(i).arg(day, QString::number(8 + i % 10) + minute,
                                                                   QString::number(9 + i % 10) + minute);
        }
        QCOMPARE(importFile(QStringLiteral("日程"), csvFile(QStringLiteral("schedule.csv"), lines)),
                 QStringLiteral("共导入 %1 条日程记录").arg(kRows));
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 1, 30000);
        watch.stop();
        QTest::qWait(20);
        QCOMPARE(loaded.count(), 1);
        QVERIFY(!view->reloading());
        QVERIFY(turnsReading > 1);
        QVERIFY(written);
        QCOMPARE(halfShown, QList<int>());
        QCOMPARE(view->loadedMonth(), first);
        // Every row of the window, the one written during the read too.
        QCOMPARE(items->count(), before + kRows + 1);
        bool writtenShown = false;
        for (int i = 0; i < items->count(); ++i) writtenShown = writtenShown || items->getItem(i)->caption() == QStringLiteral("读时写入");
        QVERIFY(writtenShown);
    }

    // The pages that follow tasks as well as their own rows: the today page
    // and a goal's related items read once for an import of tasks.
    void otherPagesReadOnce_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("today") << int(ViewKind::Today);
        QTest::newRow("goal") << int(ViewKind::Goal);
    }
    void otherPagesReadOnce()
    {
        QFETCH(int, page);
        startProgram(QStringLiteral("other"));
        QVERIFY(exec(QStringLiteral("insert into target (id,pid,nodelevel,nodeindex,tagname,tagjd) values (1,0,0,0,'年度计划',0)")));
        QVERIFY(exec(QStringLiteral("insert into mytask (id,rctitle,parentid,nodelevel,nodeindex,progress,tagid,enddtime) "
                                    "values (1,'关联任务',0,0,0,0,1,?)"),
                     {QDateTime(Clock::today(), QTime(0, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}));
        QVERIFY(main_->showView(ViewKind(page)));
        QAbstractItemModel* probe = nullptr;
        if (ViewKind(page) == ViewKind::Today) {
            auto* today = qobject_cast<TodayPage*>(main_->view(ViewKind::Today));
            QVERIFY(today);
            probe = today->model(TodayListTag::Task);
        } else {
            auto* goals = qobject_cast<GoalsPage*>(main_->view(ViewKind::Goal));
            QVERIFY(goals);
            const QModelIndex goal = goals->findGoalNode(1);
            QVERIFY(goal.isValid());
            QTest::mouseClick(goals->tree->viewport(), Qt::LeftButton, {}, goals->tree->visualRect(goal).center());
            QTRY_COMPARE(goals->relatedModel->rowCount(), 1);
            probe = goals->relatedModel;
        }
        // Each read of the list fills it anew: counted by its first row coming in.
        QSignalSpy reset(probe, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(probe, &QAbstractItemModel::rowsInserted);
        const int rows = 1000;
        QCOMPARE(importFile(QStringLiteral("任务"), taskFile(rows)), QStringLiteral("共导入 %1 条任务记录").arg(rows));
        QTRY_VERIFY(reset.count() + inserted.count() >= 1);
        QTest::qWait(20);
        QCOMPARE(reset.count() + inserted.count(), 1);
    }
};

QM_TEST_MAIN(TestImportRefresh)
#include "tst_importrefresh.moc"
