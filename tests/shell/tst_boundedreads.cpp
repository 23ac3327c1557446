// Reads that grow with the account, reached as the user reaches them in the
// running main window, never read on the GUI thread in one piece: a letter
// of the contacts' letter bar and 全部 read through the index of initials
// over turns of the event loop, the contacts' search over all fields and
// both 回顾&搜索 searches under progress with 取消, and the today page's
// to-do tab from bounded steps along indexes and a walk over turns. Each
// shows the rows the statements of before showed, in their order; 取消
// leaves the rows that were shown. The statements that run on every use are
// served by their indexes (their plans).
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/ProgressWatch.h"
#include "support/StatementTrace.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "support/Widgets.h"

#include "contacts/ContactCategoryPane.h"
#include "contacts/ContactInitials.h"
#include "contacts/ContactListModel.h"
#include "contacts/ContactsPage.h"
#include "core/AccountState.h"
#include "core/AccountUpgrade.h"
#include "core/CheckedDateEdit.h"
#include "core/DataModule.h"
#include "core/ReadInTurns.h"
#include "core/SharedServices.h"
#include "core/TextCipher.h"
#include "core/TextRoutines.h"
#include "core/ViewBusySign.h"
#include "gtd/GoalEditor.h"
#include "gtd/GoalPickerDialog.h"
#include "gtd/GoalStore.h"
#include "gtd/GoalsPage.h"
#include "gtd/Gtd.h"
#include "tasks/TaskEditor.h"
#include "tasks/Tasks.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "schedule/ScheduleReviewPanel.h"
#include "schedule/ScheduleReviewStore.h"
#include "schedule/SchedulePage.h"
#include "shell/MainWindow.h"
#include "tasks/ReviewListModel.h"
#include "tasks/ReviewPage.h"
#include "tasks/TasksPage.h"
#include "tasks/TodoListModel.h"
#include "tasks/TodoListPage.h"
#include "tasks/TodoListRules.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <memory>

namespace {

qint64 insertRow(const QString& sql, const QVariantList& params)
{
    SqlQuery q(&Db());
    if (!RunSql(q, sql, params)) return -1;
    return Db().lastInsertId();
}

qint64 addContact(const QString& name, const QString& kzfield2 = QStringLiteral("2"), int nodetype = 2)
{
    return insertRow(QStringLiteral("insert into userinfo (nodetype,nodelevel,nodeparentkey,nodeindex,uname,kzfield2) "
                                    "values (?,1,0,0,?,?)"),
                     {nodetype, kzfield2 == QLatin1String("2") ? name : EncryptHex(name), kzfield2});
}

// The keys of a statement's rows, in its order.
QVector<qint64> keysOf(const QString& sql, const QVariantList& params = {})
{
    QVector<qint64> keys;
    SqlQuery q(&Db());
    if (!RunSql(q, sql, params)) return keys;
    for (; !q.eof(); q.next()) keys << q.value(0).toLongLong();
    return keys;
}

QString planText(const QString& sql, const QVariantList& params = {}) { return QueryPlanOf(sql, params).join(" | "); }

// A goal with records of every kind linked to it (a few tasks and
// schedule items done), and the goal's id.
qint64 goalWithManyLinks()
{
    const qint64 goal = insertRow("insert into target (pid,nodelevel,nodeindex,tagname,tagjd) values (0,1,0,'大目标',10)", {});
    for (int i = 0; i < 30; ++i)
        insertRow("insert into mytask (rctitle,parentid,nodelevel,tagid,progress,startdtime,enddtime) values (?,0,0,?,?,?,?)",
                  {QStringLiteral("任务%1").arg(i), goal, i % 4 ? 10 : 100, QStringLiteral("2026-01-%1 08:30:00").arg(10 + i % 9),
                   i % 5 ? QVariant(QStringLiteral("2026-02-01 18:00:00")) : QVariant()});
    for (int i = 0; i < 10; ++i)
        insertRow("insert into rcmytask (rctitle,tagid,progress,startdtime,enddtime) values (?,?,?,?,?)",
                  {QStringLiteral("日程%1").arg(i), goal, i % 3 ? 0 : 100, QStringLiteral("2026-03-0%1 09:15:00").arg(1 + i % 8),
                   QStringLiteral("1899-12-30 00:00:00")});
    for (int i = 0; i < 5; ++i)
        insertRow("insert into taruser (uid,uname,tagid) values (?,?,?)", {100 + i, QStringLiteral("联系人%1").arg(i), goal});
    for (int i = 0; i < 8; ++i)
        insertRow("insert into dydoc (title,createdate,updatedate,docmode,tagid,nodetype) values (?,?,?,?,?,'2')",
                  {EncryptHex(QStringLiteral("资料%1").arg(i)), QStringLiteral("2026-01-02 10:00:00"),
                   QStringLiteral("2026-01-03 11:11:00"), i % 2, goal});
    for (int i = 0; i < 6; ++i)
        insertRow("insert into newnote (nodetitle,createdate,updatedate,nodetype,tagid) values (?,?,?,2,?)",
                  {QStringLiteral("备忘%1").arg(i), QStringLiteral("2026-01-04 12:00:00"), QStringLiteral("2026-01-05 13:00:00"),
                   goal});
    for (int i = 0; i < 12; ++i)
        insertRow("insert into moneylist (tagid,xmname,szrq,remark,srje,zcje) values (?,?,?,?,?,?)",
                  {goal, QStringLiteral("项目%1").arg(i), QStringLiteral("2026-01-%1 00:00:00").arg(10 + i), QStringLiteral("说明"),
                   i % 2 ? 100.5 : 0.0, i % 2 ? 0.0 : 20.25});
    return goal;
}

// The rows of a list model: each row's cells' texts joined.
QStringList rowsOf(const QStandardItemModel* m)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            if (const QStandardItem* i = m->item(r, c)) cells << i->text();
        out << cells.join('|');
    }
    return out;
}

} // namespace

class TestBoundedReads : public QObject {
    Q_OBJECT

    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;
    int rowsInTurns_ = 0;

    ContactsPage* contacts() const
    {
        main_->showView(ViewKind::Contact);
        return qobject_cast<ContactsPage*>(main_->view(ViewKind::Contact));
    }
    QVector<qint64> listedKeys(ContactsPage* p) const
    {
        QVector<qint64> keys;
        for (int r = 0; r < p->listModel()->rowCount(); ++r) keys << p->listModel()->rowAt(r).keyid;
        return keys;
    }
    static bool signShown(QAbstractItemView* view)
    {
        for (ViewBusySign* s : view->findChildren<ViewBusySign*>())
            if (s->isVisible()) return true;
        return false;
    }

private Q_SLOTS:
    void initTestCase() { InstallModules(); }
    void init()
    {
        TestHome::reset();
        clock_ = std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        services_ = std::make_unique<SharedServices>();
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>("reads", false);
        main_->resize(1100, 760);
        QVERIFY(main_->openAccount(account_->path(), true));
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
        rowsInTurns_ = ReadInTurns::rowsReadInTurns;
    }
    void cleanup()
    {
        ReadInTurns::rowsReadInTurns = rowsInTurns_;
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        account_.reset();
        services_.reset();
        boxes_.reset();
        clock_.reset();
    }

    // A letter lists the contacts whose name begins with it or whose first
    // Chinese character's initial it is, by name as the collation orders
    // names (equal names by key), whoever wrote the name and however it
    // changed since: read at once, or over turns under the list's sign.
    void letterListsItsContactsByTheIndex_data()
    {
        QTest::addColumn<bool>("turns");
        QTest::newRow("at once") << false;
        QTest::newRow("over turns") << true;
    }
    void letterListsItsContactsByTheIndex()
    {
        QFETCH(bool, turns);
        QVector<qint64> w;
        w << addContact("Wang") << addContact("wu") << addContact("王小明") << addContact(" 王二") << addContact("W先生")
          << addContact("吴用", "1") << addContact("王小明");
        addContact("李四");
        addContact("Zhao");
        addContact("王家", "2", 1); // a group
        const qint64 renamed = addContact("赵六");
        ContactsPage* p = contacts();
        QVERIFY(p);
        if (turns) ReadInTurns::rowsReadInTurns = 1;
        auto click = [&](const QString& letter) {
            QTest::mouseClick(p->letterButton(letter), Qt::LeftButton);
            if (!turns) return;
            QCOMPARE(p->listModel()->rowCount(), 0);
            QVERIFY(signShown(p->list()));
            QTRY_VERIFY(!signShown(p->list()));
        };
        auto expected = [](const QVector<qint64>& keys) {
            QVector<qint64> out;
            for (qint64 k : keysOf("select keyid from userinfo where nodetype=2 order by uname collate GBK"))
                if (keys.contains(k)) out << k;
            return out;
        };
        click("W");
        QCOMPARE(listedKeys(p), expected(w));
        QCOMPARE(p->countLabel()->text(), QStringLiteral("当前窗口共%1人").arg(w.size()));
        // A name changed by another writer, a contact an import added.
        QVERIFY(Db().exec("update userinfo set uname=? where keyid=?", {QStringLiteral("魏六"), renamed}));
        w << renamed << insertRow("insert into userinfo (nodetype,uname,kzfield2) values (2,'Wei','2')", {});
        click("Z");
        QCOMPARE(listedKeys(p), expected({keysOf("select keyid from userinfo where uname='Zhao'")}));
        click("W");
        QCOMPARE(listedKeys(p), expected(w));
        QCOMPARE(Db().scalar("select count(*) from userinitialpending").toInt(), 0);
    }

    // 全部 shows every contact in the list's order, the same rows over
    // turns as at once; the button carries their number.
    void allContactsOverTurnsAsAtOnce()
    {
        for (int i = 0; i < 40; ++i)
            insertRow("insert into userinfo (nodetype,nodelevel,nodeparentkey,uname,umtel,kzfield2) values (2,1,0,?,?,'2')",
                      {QStringLiteral("联系人%1").arg(i % 7), QStringLiteral("139%1").arg(i % 5)});
        ContactsPage* p = contacts();
        QVERIFY(p);
        p->sortByColumn(0); // by the first column, descending
        QTest::mouseClick(p->letterButton("全部"), Qt::LeftButton);
        const QVector<qint64> atOnce = listedKeys(p);
        QCOMPARE(atOnce.size(), 40);
        QTest::mouseClick(p->letterButton("A"), Qt::LeftButton);
        QCOMPARE(p->listModel()->rowCount(), 0);
        ReadInTurns::rowsReadInTurns = 1;
        QTest::mouseClick(p->letterButton("全部"), Qt::LeftButton);
        QVERIFY(signShown(p->list()));
        QTRY_VERIFY(!signShown(p->list()));
        QCOMPARE(listedKeys(p), atOnce);
        QCOMPARE(p->letterButton("全部")->text(), QStringLiteral("全部(40)"));
        QCOMPARE(p->countLabel()->text(), QStringLiteral("当前窗口共40人"));
    }

    // An account from before the index has every contact marked by the
    // upgrade, and its letters are right on the first click.
    void upgradeMarksTheContactsOfAnOlderAccount()
    {
        const qint64 wang = addContact("王五");
        addContact("李四");
        for (const char* sql : {"drop trigger tr_userinfo_initial_new", "drop trigger tr_userinfo_initial_renamed",
                                "drop table userinitial", "drop table userinitialpending"})
            QVERIFY(Db().exec(QString::fromLatin1(sql)));
        UpgradeAccount(Db(), Account().storedDataVersion);
        QCOMPARE(Db().scalar("select count(*) from userinitialpending").toInt(), 2);
        const qint64 wei = addContact("魏七"); // the triggers are back
        ContactsPage* p = contacts();
        QVERIFY(p);
        QTest::mouseClick(p->letterButton("W"), Qt::LeftButton);
        QCOMPARE(listedKeys(p), QVector<qint64>({wang, wei})); // 王 before 魏
    }

    // The left pane's 搜索 over 所有 fields of a large account shows its
    // progress with 取消 from its start; 取消 leaves the list as it was, and
    // run to its end it lists every contact holding the text, by name.
    void allFieldsSearchUnderProgress_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("取消") << true;
        QTest::newRow("to its end") << false;
    }
    void allFieldsSearchUnderProgress()
    {
        QFETCH(bool, cancel);
        {
            Transaction t(Db());
            for (int i = 0; i < 3200; ++i)
                insertRow("insert into userinfo (nodetype,nodelevel,nodeparentkey,uname,ufz,kzfield2) values (2,1,0,?,?,'2')",
                          {QStringLiteral("联系人%1").arg(i % 97), i % 3 ? QStringLiteral("平常") : QStringLiteral("墨舟会员")});
            QVERIFY(t.commit());
        }
        ContactsPage* p = contacts();
        QVERIFY(p);
        QTest::mouseClick(p->letterButton("Z"), Qt::LeftButton);
        const QVector<qint64> before = listedKeys(p);
        ContactCategoryPane* pane = p->categoryPane();
        pane->pages()->setCurrentIndex(pane->pages()->count() - 1); // 搜索
        auto* all = pane->findChild<QRadioButton*>("searchChoice7");
        QVERIFY(all);
        all->click();
        pane->findChild<QLineEdit*>("Edit1")->setText(QStringLiteral("会员"));
        ProgressWatch watch(24 * 3600 * 1000); // only a dialog shown from the start
        watch.restart(cancel);
        QTest::mouseClick(pane->findChild<QPushButton*>("searchButton"), Qt::LeftButton);
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        if (cancel) {
            QCOMPARE(listedKeys(p), before);
        } else {
            const QVector<qint64> expected =
                keysOf("select keyid from userinfo where nodetype=2 and ufz like '%会员%' order by uname collate GBK");
            QCOMPARE(expected.size(), 1067);
            QCOMPARE(listedKeys(p), expected);
        }
        // The page answers as before.
        QTest::mouseClick(p->letterButton("L"), Qt::LeftButton);
        QVERIFY(p->listModel()->rowCount() >= 3200);
    }

    // 任务 › 回顾&搜索 with a keyword that most tasks hold: progress with
    // 取消 from its start; 取消 leaves the rows of the search before, and
    // run to its end it shows the rows the statement's order gave
    // (equal due dates by id).
    void taskReviewUnderProgress_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("取消") << true;
        QTest::newRow("to its end") << false;
    }
    void taskReviewUnderProgress()
    {
        QFETCH(bool, cancel);
        {
            Transaction t(Db());
            for (int i = 0; i < 5000; ++i)
                insertRow("insert into mytask (rctitle,parentid,nodelevel,enddtime,progress) values (?,0,0,?,?)",
                          {QStringLiteral("任务%1").arg(i),
                           QDateTime(QDate(2026, 1, 1).addDays(i % 40), QTime(9, 0)).toString("yyyy-MM-dd HH:mm:ss"),
                           i % 100});
            QVERIFY(t.commit());
        }
        QVERIFY(main_->showView(ViewKind::Task));
        auto* tasks = qobject_cast<TasksPage*>(main_->view(ViewKind::Task));
        QVERIFY(tasks);
        QTRY_VERIFY(!tasks->loading());
        tasks->pages()->setCurrentWidget(tasks->reviewPage());
        ReviewPage* review = tasks->reviewPage();
        auto shown = [review] {
            QVector<qint64> ids;
            for (int r = 0; r < review->model()->rowCount(); ++r)
                ids << review->model()->record(review->model()->index(r, 0))->id;
            return ids;
        };
        auto search = [&](const QString& keyword) {
            review->keywordEdit()->setText(keyword);
            review->fieldBox()->setCurrentIndex(review->fieldBox()->findText(QStringLiteral("主题")));
            QTest::mouseClick(review->searchButton(), Qt::LeftButton);
        };
        search("4999");
        const QVector<qint64> before = shown();
        QCOMPARE(before.size(), 1);
        ProgressWatch watch(24 * 3600 * 1000);
        watch.restart(cancel);
        search("9");
        QVERIFY(watch.sawDialog);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        if (cancel) {
            QCOMPARE(shown(), before);
        } else {
            const QVector<qint64> expected = keysOf("select id from mytask where rctitle like '%9%' order by enddtime desc");
            QVERIFY(expected.size() >= 1355);
            QCOMPARE(shown(), expected);
        }
    }

    // 日程表 › 回顾&搜索 with a keyword that most items hold: the same.
    void scheduleReviewUnderProgress_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("取消") << true;
        QTest::newRow("to its end") << false;
    }
    void scheduleReviewUnderProgress()
    {
        QFETCH(bool, cancel);
        {
            Transaction t(Db());
            for (int i = 0; i < 4000; ++i) {
                const QString start =
                    QDateTime(QDate(2026, 1, 1).addDays(i % 30), QTime(9, 0)).toString("yyyy-MM-dd HH:mm:ss");
                const qint64 series = insertRow("insert into rcmytask (rctitle,startdtime,enddtime) values (?,?,?)",
                                                {QStringLiteral("日程%1").arg(i), start, start});
                insertRow("insert into rctable (rctitle,startdate,enddate,groupid,isgroup) values (?,?,?,?,0)",
                          {QStringLiteral("日程%1").arg(i), start, start, series});
                if (i % 7 == 0)
                    insertRow("insert into rctasklinkplace (taskid,placename) values (?,?)", {series, QStringLiteral("工作")});
            }
            QVERIFY(t.commit());
        }
        QVERIFY(main_->showView(ViewKind::Schedule));
        auto* schedule = qobject_cast<SchedulePage*>(main_->view(ViewKind::Schedule));
        QVERIFY(schedule);
        auto* reviewAction = schedule->findChild<QAction*>("ToolButton10"); // 回顾&&搜索
        QVERIFY(reviewAction);
        reviewAction->trigger();
        ScheduleReviewPanel* panel = schedule->reviewPanel();
        QVERIFY(panel);
        auto shown = [panel] {
            QVector<qint64> ids;
            for (const ScheduleEntry& e : panel->allRows()) ids << e.id;
            return ids;
        };
        auto search = [&](const QString& keyword) {
            panel->keywordEdit()->setText(keyword);
            panel->fieldBox()->setCurrentIndex(panel->fieldBox()->findText(QStringLiteral("主题")));
            panel->fromPicker()->setChecked(false);
            panel->toPicker()->setChecked(false);
            QTest::mouseClick(panel->searchButton(), Qt::LeftButton);
        };
        search("3999");
        const QVector<qint64> before = shown();
        QCOMPARE(before.size(), 1);
        ProgressWatch watch(24 * 3600 * 1000);
        watch.restart(cancel);
        search("9");
        QVERIFY(watch.sawDialog);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        if (cancel) {
            QCOMPARE(shown(), before);
        } else {
            const QVector<qint64> expected =
                keysOf("select id from rctable where rctitle like '%9%' order by startdate desc, id desc");
            QVERIFY(expected.size() >= 1084);
            QCOMPARE(shown(), expected);
            // A series' labels come with its rows.
            for (const ScheduleEntry& e : panel->allRows())
                QCOMPARE(e.labels.isEmpty(), e.title.mid(2).toInt() % 7 != 0);
        }
    }

    // Every search of the schedule's review reads the occurrences in the
    // order of a date column's index: no sort of the whole rows first.
    void scheduleReviewReadsInItsIndexOrder_data()
    {
        QTest::addColumn<int>("timeField");
        QTest::addColumn<bool>("dated");
        QTest::newRow("开始时间") << 1 << false;
        QTest::newRow("开始时间, days") << 1 << true;
        QTest::newRow("截止时间, days") << 2 << true;
        QTest::newRow("提醒时间, days") << 3 << true;
    }
    void scheduleReviewReadsInItsIndexOrder()
    {
        QFETCH(int, timeField);
        QFETCH(bool, dated);
        ScheduleReviewCriteria c;
        c.timeField = timeField;
        if (dated) {
            c.from = QDate(2026, 1, 1);
            c.to = QDate(2026, 12, 31);
        }
        QVariantList params;
        const QString plan = planText(ScheduleReviewStore::occurrencesSql(c, params), params);
        QVERIFY2(plan.contains("USING INDEX"), qPrintable(plan));
        QVERIFY2(!plan.contains("TEMP B-TREE FOR ORDER BY"), qPrintable(plan));
    }

    // The letter bar's statement is served by the index of initials.
    void letterIsServedByItsIndex()
    {
        const QString letter = planText(ContactInitials::letterSql(), {QStringLiteral("W")});
        QVERIFY2(letter.contains("userinitial USING PRIMARY KEY (initial=?)"), qPrintable(letter));
        QVERIFY2(letter.contains("userinfo USING INTEGER PRIMARY KEY"), qPrintable(letter));
        QVERIFY2(!letter.contains("SCAN TABLE"), qPrintable(letter));
    }

    // Each step of the to-do list's filter menus is one entry of an index.
    void filterMenusAreServedByIndexes()
    {
        for (int k = TodoListRules::LabelFilter; k <= TodoListRules::EnergyFilter; ++k) {
            const auto kind = TodoListRules::FilterKind(k);
            for (bool first : {true, false}) {
                const QString plan = planText(TodoListRules::filterValueStepSql(kind, first),
                                              first ? QVariantList() : QVariantList{QStringLiteral("x")});
                QVERIFY2(plan.contains("COVERING INDEX") && !plan.contains("TEMP B-TREE"), qPrintable(plan));
            }
        }
    }

    // 墨舟今日 › 待办事项, first click: the filter menus offer the values of
    // the grouped statements of before, and a large tree's list is walked
    // over turns into the rows the walk at once gives.
    void todayTodoTabFromIndexesAndTurns()
    {
        const char* envs[] = {"办公室", "家", "  ", "", "路上"};
        {
            Transaction t(Db());
            for (int i = 0; i < 300; ++i) {
                const qint64 id = insertRow(
                    "insert into mytask (rctitle,parentid,nodelevel,nodeindex,progress,gzhj,sytime,xqjl) values (?,0,0,?,?,?,?,?)",
                    {QStringLiteral("任务%1").arg(i), i, i % 4 == 0 ? 100 : 0, QString::fromUtf8(envs[i % 5]),
                     QStringLiteral("%1小时").arg(i % 3), i % 2 ? QVariant(QStringLiteral("高")) : QVariant()});
                if (i % 3 == 0)
                    insertRow("insert into tasklinkplace (taskid,placename) values (?,?)",
                              {id, i % 2 ? QStringLiteral("工作") : QStringLiteral("阅读")});
                if (i % 10 == 0)
                    insertRow("insert into mytask (rctitle,parentid,nodelevel,nodeindex,progress) values (?,?,1,0,?)",
                              {QStringLiteral("子任务%1").arg(i), id, i % 20 ? 0 : 100});
            }
            QVERIFY(t.commit());
        }
        ReadInTurns::rowsReadInTurns = 1;
        QVERIFY(main_->showView(ViewKind::Today));
        auto* tabs = main_->view(ViewKind::Today)->findChild<QTabBar*>("tabs");
        QVERIFY(tabs);
        int todo = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QStringLiteral("待办事项")) todo = i;
        QVERIFY(todo >= 0);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(todo).center());
        auto* panel = main_->findChild<TodoListPage*>("tasklistPanel");
        QVERIFY(panel);
        QTRY_VERIFY(panel->isVisible());
        QTRY_VERIFY(!panel->rebuilding());
        auto* tasks = qobject_cast<TasksPage*>(main_->view(ViewKind::Task));
        QVERIFY(tasks);
        QTRY_VERIFY(!tasks->loading());
        QTRY_VERIFY(!panel->rebuilding());
        // The menus: what the statements of before gave.
        auto values = [](const QString& sql) {
            QStringList out{TodoFilter::all()};
            SqlQuery q(&Db());
            if (RunSql(q, sql))
                for (; !q.eof(); q.next()) out << q.value(0).toString();
            return out;
        };
        auto offered = [panel](TodoListRules::FilterKind kind) {
            QStringList out;
            for (QAction* a : panel->filterMenu(kind)->actions()) out << a->text();
            return out;
        };
        QCOMPARE(offered(TodoListRules::LabelFilter),
                 values("select placename from tasklinkplace where placename is not null and placename<>'' "
                        "group by placename order by placename collate GBK"));
        QCOMPARE(offered(TodoListRules::EnvironmentFilter),
                 values("select gzhj from mytask where gzhj is not null and trim(gzhj)<>'' group by gzhj"));
        QCOMPARE(offered(TodoListRules::TimeFilter),
                 values("select sytime from mytask where sytime is not null and trim(sytime)<>'' group by sytime"));
        QCOMPARE(offered(TodoListRules::EnergyFilter),
                 values("select xqjl from mytask where xqjl is not null and trim(xqjl)<>'' group by xqjl"));
        // The list: the rows of the walk at once, filtered or not.
        const TaskForest* forest = panel->forestSource();
        QVERIFY(forest);
        for (const QString& env : {TodoFilter::all(), QStringLiteral("家")}) {
            QAction* item = nullptr;
            for (QAction* a : panel->filterMenu(TodoListRules::EnvironmentFilter)->actions())
                if (a->text() == env) item = a;
            QVERIFY(item);
            item->trigger();
            QVERIFY(panel->rebuilding());
            QTRY_VERIFY(!panel->rebuilding());
            TodoFilter f;
            f.environment = env;
            QVector<int> expected;
            for (const TaskRow& t : TodoListRules::collect(*forest, f)) expected << t.id;
            QVector<int> listed;
            for (int r = 0; r < panel->model()->rowCount(); ++r) listed << panel->model()->idAt(r);
            std::sort(expected.begin(), expected.end());
            std::sort(listed.begin(), listed.end());
            QVERIFY(!expected.isEmpty());
            QCOMPARE(listed, expected);
        }
    }

    // A goal with many linked records: the goal page's related list and the
    // goal editor's lists are read over turns, their rows those the store's
    // lists give, in their order; a save while the lists are still read
    // keeps every link.
    void goalListsOverTurns()
    {
        const qint64 goal = goalWithManyLinks();
        ReadInTurns::rowsReadInTurns = 25; // five rows at once, then turns
        QVERIFY(main_->showView(ViewKind::Goal));
        auto* page = qobject_cast<GoalsPage*>(main_->view(ViewKind::Goal));
        QVERIFY(page);
        QTRY_VERIFY(!page->loading());
        auto* tree = page->findChild<QTreeView*>("goalTree");
        QVERIFY(tree);
        tree->setCurrentIndex(QModelIndex());
        tree->setCurrentIndex(tree->model()->index(0, 0));
        auto* related = page->findChild<QTreeView*>("related");
        QVERIFY(related);
        QVERIFY(page->readingRelated());
        QTRY_VERIFY(!page->readingRelated());
        QStringList shown, expected;
        for (int r = 0; r < related->model()->rowCount(); ++r) {
            const QModelIndex k = related->model()->index(r, 0);
            const bool struck = related->model()->index(r, 1).data(Qt::FontRole).value<QFont>().strikeOut();
            shown << k.data(Qt::UserRole + 2).toString() + k.data(Qt::UserRole + 1).toString() +
                         related->model()->index(r, 1).data().toString() + (struck ? "~" : "");
        }
        for (const GoalNode& t : GoalStore(Db()).relatedItems(goal))
            expected << t.taglx + QString::number(t.id) + t.tagname +
                            (t.tagjd == 100 && (t.taglx == "任务" || t.taglx == "日程") ? "~" : "");
        QCOMPARE(expected.size(), 59);
        QCOMPARE(shown, expected);

        // The editor: every list as the store's lists give it.
        Gtd::OpenGoalEditor(goal);
        GoalEditor* editor = GoalEditor::findEditor(goal);
        QVERIFY(editor);
        QVERIFY(editor->readingLinks());
        QTRY_VERIFY(!editor->readingLinks());
        GoalStore store(Db());
        auto linkRows = [](const QVector<GoalLinkRow>& rows) {
            QStringList out;
            for (const GoalLinkRow& r : rows) out << r.caption + '|' + r.date1 + '|' + r.date2;
            return out;
        };
        QCOMPARE(rowsOf(editor->taskModel), linkRows(store.linkedTasksAndSchedules(goal)));
        QCOMPARE(rowsOf(editor->documentModel), linkRows(store.linkedDocuments(goal)));
        QCOMPARE(rowsOf(editor->memoModel), linkRows(store.linkedMemos(goal)));
        QCOMPARE(editor->contactModel->rowCount(), 5);
        QStringList money;
        for (const GoalMoneyRow& m : store.moneyRows(goal))
            money << m.itemName + '|' + m.date.toString("yyyy-MM-dd") + '|' + m.remark + '|' +
                         (m.income > 0 ? QString::asprintf("%.2f￥", m.income) : QString()) + '|' +
                         (m.expense > 0 ? QString::asprintf("%.2f￥", m.expense) : QString());
        QCOMPARE(rowsOf(editor->moneyModel), money);
        QCOMPARE(editor->incomeLabel->text(), QStringLiteral("收入：603.00￥"));
        QCOMPARE(editor->expenseLabel->text(), QStringLiteral("支出：121.50￥"));
        editor->close();
        QTRY_VERIFY(!GoalEditor::findEditor(goal));

        // Saved while its lists are still read: no link is lost.
        Gtd::OpenGoalEditor(goal);
        editor = GoalEditor::findEditor(goal);
        QVERIFY(editor && editor->readingLinks());
        QVERIFY(editor->saveGoal());
        QVERIFY(!editor->readingLinks());
        QCOMPARE(Db().scalar("select count(*) from mytask where tagid=?", {goal}).toInt(), 30);
        QCOMPARE(Db().scalar("select count(*) from taruser where tagid=?", {goal}).toInt(), 5);
        QCOMPARE(Db().scalar("select count(*) from newnote where tagid=?", {goal}).toInt(), 6);
        QCOMPARE(editor->taskModel->rowCount(), 40);
        editor->close();
    }

    // The task editor's 归属目标 shows its picker at once and reads the open
    // goals over turns into the tree the statement's order made.
    void goalPickerOverTurns()
    {
        qint64 top = 0;
        for (int i = 0; i < 40; ++i) {
            const qint64 pid = i < 4 ? 0 : top + (i % 3);
            const qint64 id = insertRow("insert into target (pid,nodelevel,nodeindex,tagname,tagjd) values (?,?,?,?,?)",
                                        {pid, pid ? 2 : 1, i % 5, QStringLiteral("目标%1").arg(i), i % 7 ? 10 : 100});
            if (i == 0) top = id;
        }
        auto paths = [](const QStandardItemModel* m) {
            QStringList out;
            std::function<void(const QStandardItem*, const QString&)> walk = [&](const QStandardItem* parent, const QString& at) {
                for (int r = 0; r < parent->rowCount(); ++r) {
                    const QStandardItem* i = parent->child(r);
                    out << at + i->text();
                    walk(i, at + i->text() + '\\');
                }
            };
            walk(m->invisibleRootItem(), QString());
            return out;
        };
        QStandardItemModel reference;
        {
            QHash<qint64, QStandardItem*> nodes;
            for (const GoalNode& g : GoalStore(Db()).openGoals()) {
                auto* item = new QStandardItem(g.tagname);
                QStandardItem* parent = nodes.value(g.pid, nullptr);
                (parent ? parent : reference.invisibleRootItem())->appendRow(item);
                nodes.insert(g.id, item);
            }
        }
        QVERIFY(reference.rowCount() > 1);
        ReadInTurns::rowsReadInTurns = 1;
        Tasks::NewTask();
        TaskEditor* editor = nullptr;
        QTRY_VERIFY((editor = TestWidgets::topLevel<TaskEditor>()) != nullptr);
        auto* goalBox = editor->findChild<QLineEdit*>("Edit3");
        QVERIFY(goalBox);
        // Whether the picker was still reading its goals when it showed.
        struct ShownFilling : QObject {
            bool filling = false;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::Show)
                    if (auto* d = qobject_cast<GoalPickerDialog*>(o)) filling = d->filling();
                return false;
            }
        } shownFilling;
        qApp->installEventFilter(&shownFilling);
        QStringList picked;
        WhenShown<GoalPickerDialog> pick([&](GoalPickerDialog* d) {
            QTRY_VERIFY(!d->filling());
            picked = paths(d->model);
            QVERIFY(d->tree->isExpanded(d->model->index(0, 0)));
            d->tree->setCurrentIndex(d->model->index(0, 0));
            TestWidgets::clickButton(d, "确定");
        });
        QTest::mouseClick(goalBox, Qt::LeftButton);
        QTRY_VERIFY(pick.fired());
        qApp->removeEventFilter(&shownFilling);
        QVERIFY(shownFilling.filling);
        QCOMPARE(picked, paths(&reference));
        QCOMPARE(goalBox->text(), reference.item(0)->text());
    }
};

QM_TEST_MAIN(TestBoundedReads)
#include "tst_boundedreads.moc"
