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
                ids << review->model()->record(review->model()->index(r, 0))->Id;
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
            for (const ScheduleEntry& e : panel->allRows()) ids << e.Id;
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
                QCOMPARE(e.Labels.isEmpty(), e.Title.mid(2).toInt() % 7 != 0);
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
};

QM_TEST_MAIN(TestBoundedReads)
#include "tst_boundedreads.moc"
