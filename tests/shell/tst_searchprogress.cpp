// The global search of a large account, reached from the running main
// window (操作 › 综合搜索): its progress with 取消 shows before the search
// reads its first row, 取消 stops it, and a small account searches without
// any dialog.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include "core/AccountState.h"
#include "core/LongWork.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/Database.h"
#include "shell/SearchResultModel.h"
#include "shell/GlobalSearchWindow.h"
#include "shell/MainWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <memory>

// Runs the global search on accounts of different sizes and checks whether a progress dialog
// appears, what cancelling it leaves, and how many rows end up listed. Each data row gets a fresh
// account and main window from init, fills the tables directly by SQL, then opens the search
// window through the main window's menu. A timer running beside the search catches the dialog,
// since the click on the search button returns only when the search is over. Cleanup restores the
// global delay that init raises.
class TestSearchProgress : public QObject {
    Q_OBJECT

    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;
    int delayMs_ = 0;

    // Matches the caption exactly and gives null when no item has it, so callers check the result
    // before triggering it.
    QAction* operationItem(const QString& caption) const
    {
        for (QAction* a : main_->operationMenu()->actions())
            if (a->text() == caption) return a;
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        InstallModules();
        clock_ = std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        services_ = std::make_unique<SharedServices>();
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>("search", false);
        main_->resize(1100, 760);
        QVERIFY(main_->openAccount(account_->path(), true));
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
        // Only a dialog shown from the start of the search can show here:
        // the one that waits for slow work would wait longer than any run.
        delayMs_ = LongWork::delayMs;
        // One day is 86,400,000 ms, which still fits an int.
        LongWork::delayMs = 24 * 3600 * 1000;
    }
    void cleanup()
    {
        LongWork::delayMs = delayMs_;
        // The search window is not held by any member here, so it has to be deleted by hand or the
        // next row would meet it again.
        delete GlobalSearchWindow::shared();
        main_.reset();
        // No event loop runs between these resets, so pending deleteLater calls are carried out
        // here, while the account and services still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        account_.reset();
        services_.reset();
        boxes_.reset();
        clock_.reset();
    }

    void progressFromTheStart_data()
    {
        QTest::addColumn<int>("tasks");
        QTest::addColumn<int>("contacts");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("hits");
        QTest::addColumn<QString>("status");
        // Cancel is true here but never clicked, because no dialog comes up: all 40 + 20 = 60 rows
        // must be listed.
        QTest::newRow("small account, no dialog") << 40 << 20 << true << false << 60 << QString();
        QTest::newRow("large account runs to its end") << 3000 << 1000 << false << true << 4000 << QString();
        // Nothing is listed: the search stopped before it read any row of
        // a kind that holds the keyword.
        QTest::newRow("large account cancelled") << 3000 << 1000 << true << true << 0
                                                 << QStringLiteral("搜索已取消，没有列出任何结果。");
    }
    void progressFromTheStart()
    {
        QFETCH(int, tasks);
        QFETCH(int, contacts);
        QFETCH(bool, cancel);
        QFETCH(bool, shown);
        QFETCH(int, hits);
        QFETCH(QString, status);
        {
            Transaction t(Db());
            // The recursive part counts from 1 up to the bound number: with 40, the last step
            // turns 39 into 40, giving 40 rows. Every title holds the keyword, so each task is one
            // hit.
            QVERIFY(Db().exec(QStringLiteral("insert into mytask (rctitle, progress) "
                                             "with recursive n(i) as (select 1 union all select i+1 from n where i<?) "
                                             "select '海豚任务 '||i, 0 from n"),
                              {tasks}));
            // The keyword stands only in umtel, not in uname, so the expected total is reached
            // only if the search looks at that column too.
            QVERIFY(Db().exec(QStringLiteral("insert into userinfo (nodetype, uname, kzfield2, umtel) "
                                             "with recursive n(i) as (select 1 union all select i+1 from n where i<?) "
                                             "select 2, '客户'||i, '2', '海豚'||i from n"),
                              {contacts}));
            QVERIFY(t.commit());
        }

        QAction* search = operationItem(QStringLiteral("综合搜索"));
        QVERIFY(search);
        search->trigger();
        GlobalSearchWindow* w = GlobalSearchWindow::shared();
        QVERIFY(w && w->isVisible());
        w->searchEdit->setText(QStringLiteral("海豚"));

        bool seen = false;
        // -1 means no dialog was seen, which keeps that case apart from a dialog seen over an
        // empty list.
        int listedWhenSeen = -1;
        QString cancelText;
        QTimer poll;
        // A zero interval fires whenever events are processed, so the poll gets its turn as soon
        // as the running search lets events through.
        poll.setInterval(0);
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QProgressDialog* d : w->findChildren<QProgressDialog*>()) {
                // After the first sighting the rest is skipped, so the row count stays that of the
                // first moment and cancel is clicked once.
                if (!d->isVisible() || seen) continue;
                seen = true;
                listedWhenSeen = w->results()->rowCount();
                for (QPushButton* b : d->findChildren<QPushButton*>()) cancelText = b->text();
                if (cancel)
                    for (QPushButton* b : d->findChildren<QPushButton*>()) b->click();
            }
        });
        poll.start();
        QVERIFY(TestWidgets::clickButton(w, QStringLiteral("搜索")));
        poll.stop();

        QCOMPARE(seen, shown);
        if (shown) {
            QCOMPARE(cancelText, QStringLiteral("取消"));
            QCOMPARE(listedWhenSeen, 0);
        }
        // A finished dialog may still exist as a hidden child, so visibility is checked rather
        // than absence.
        for (QProgressDialog* d : w->findChildren<QProgressDialog*>()) QVERIFY(!d->isVisible());
        QCOMPARE(w->results()->rowCount(), hits);
        auto* label = w->findChild<QLabel*>(QStringLiteral("searchStatus"));
        QVERIFY(label);
        QCOMPARE(label->isVisibleTo(w), !status.isEmpty());
        if (!status.isEmpty()) QCOMPARE(label->text(), status);
    }
};

QM_TEST_MAIN(TestSearchProgress)
#include "tst_searchprogress.moc"
