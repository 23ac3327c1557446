// The dream board in the today page of the running main window: the
// pictures, names and countdowns of the flagged goals with 上张图 / 下张图,
// the picture box's menu and double-click, and 已完成 / 未完成 from the
// page's popup reaching the goal page (and a failing write that changes
// nothing anywhere).
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "GoalRows.h"
#include "GtdPageProgram.h"

#include "core/SharedServices.h"
#include "gtd/DreamBoard.h"
#include "gtd/DreamBoardPanel.h"
#include "gtd/GoalTreeModel.h"
#include "gtd/Gtd.h"
#include "gtd/GoalEditor.h"
#include "gtd/GoalsPage.h"
#include "gtd/TodayPage.h"
#include "platform/Shell.h"
#include "platform/TempDir.h"
#include "core/ModuleRegistry.h"
#include "shell/MainWindow.h"

#include <QBuffer>
#include <QFont>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>

using namespace GtdRows;
using namespace GoalRows;

namespace {
// A Wednesday.
const QDateTime kBoardNow(QDate(2024, 12, 11), QTime(10, 0));

// Builds a one-colour PNG in memory. PNG is lossless, so a pixel read back from the middle of the
// shown picture can be compared with the exact colour, however the picture was scaled.
QByteArray boardPicture(int w, int h, const QColor& colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    // The buffer writes straight into bytes, so bytes must be declared first and outlive it.
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

} // namespace

// Drives the board through the real main window. The base class supplies main_, clock_ and boxes_,
// and init() starts the program. Each test then inserts its goals before it calls start(), because
// the board has to find the rows when its page is shown. After that the tests act through clicks,
// keys and popups, and compare the board, the target table and sometimes the goal page's model.
class TestDreamBoardPage : public QObject, public GtdPageProgram {
    Q_OBJECT

    TodayPage* page() const { return qobject_cast<TodayPage*>(main_->view(ViewKind::Today)); }
    GoalsPage* goalPage() const { return qobject_cast<GoalsPage*>(main_->view(ViewKind::Goal)); }
    // Null when there is no today page or it holds no board, so tests check the result of start()
    // before using it.
    DreamBoardPanel* board() const { return page() ? page()->findChild<DreamBoardPanel*>() : nullptr; }

    // The program's window with the account open, on its start view.
    DreamBoardPanel* start()
    {
        // Returns null if the window never gets exposed. Activation matters for the tests that
        // send shortcuts and focus-dependent input.
        main_->show();
        if (!QTest::qWaitForWindowExposed(main_.get())) return nullptr;
        QApplication::setActiveWindow(main_.get());
        QApplication::processEvents();
        return board();
    }

    // A right click on the board's goal list, then the entry of the page's
    // popup. False when the entry is not offered or disabled.
    bool goalPopup(const QString& entry)
    {
        auto* v = qobject_cast<QTreeView*>(board()->goalList());
        const QModelIndex current = v->currentIndex();
        // The popup acts on the current goal, so a board without a current row counts as "not
        // offered".
        if (!current.isValid()) return false;
        const QPoint at = v->visualRect(current).center();
        // visualRect() is in viewport coordinates, so the event goes to the viewport and not to
        // the tree itself. The global position is derived from the same point.
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, v->viewport()->mapToGlobal(at));
        QApplication::sendEvent(v->viewport(), &e);
        QMenu* m = page()->popupMenu;
        // sendEvent() has returned by now, so the popup must be open without blocking. The menu is
        // hidden before the action is triggered, so it cannot stay open over whatever the action
        // does.
        if (!m->isVisible()) return false;
        QAction* a = menuAction(m, entry);
        m->hide();
        if (!a || !a->isVisible() || !a->isEnabled()) return false;
        a->trigger();
        return true;
    }

    QString shownName() const { return board()->nameLine()->text(); }
    QString shownCountdown() const { return board()->countdownLine()->text(); }

private Q_SLOTS:
    void init()
    {
        // Every countdown and written timestamp in this class is measured from this fixed time.
        startProgram(kBoardNow, "dreampage", QSize(1100, 760));
    }
    void cleanup()
    {
        // The pick function and the shell handler are static and may hold lambdas that refer to
        // locals of the finished test. They are cleared before anything else is torn down.
        DreamBoardPanel::setRandomPick(nullptr);
        Shell::setHandler(nullptr);
        for (GoalEditor* e : GoalEditor::openEditors()) {
            // Edits left by a test are dropped, and the editors go while the program they belong
            // to still exists.
            e->modified = false;
            delete e;
        }
        stopProgram();
    }

    void picturesNamesAndCountdowns()
    {
        // Due at 08:00 today while the clock says 10:00. The countdown still reads 0 days and not
        // overdue, because the time of day is ignored.
        addDreamGoal(1, "环游世界", boardPicture(400, 300, QColor(0x30, 0x80, 0xD0)), "png",
                     QDateTime(QDate(2024, 12, 11), QTime(8, 0)));
        // From 8 December 18:00 to 11 December 10:00 is only 64 hours, or two full days, yet the
        // board must say 3 days overdue: it counts calendar dates. The upright format also tests
        // the other direction of fitting.
        addDreamGoal(2, "跑马拉松", boardPicture(300, 400, QColor(0xD0, 0x50, 0x30)), "png",
                     QDateTime(QDate(2024, 12, 8), QTime(18, 0)));
        addDreamGoal(3, "学会游泳", {}, "png");
        // Not a dream goal, so it must stay off the board: the list has 3 rows although the table
        // has 4.
        addGoal(4, 0, "不上板", 4, 0);
        // Always picks index 0, which makes the first goal the known starting point for the steps
        // below.
        DreamBoardPanel::setRandomPick([](int) { return 0; });
        DreamBoardPanel* b = start();
        QVERIFY(b && b->isVisible());
        QCOMPARE(main_->visibleView(), static_cast<ModuleView*>(page()));
        // The right column of the page, behind its splitter.
        auto* splitter = page()->findChild<QSplitter*>();
        QVERIFY(splitter && splitter->indexOf(b) == 1);
        QCOMPARE(b->findChild<QLabel*>("dreamTitle")->text(), QString("梦 想 板"));
        QCOMPARE(b->previousButton()->toolTip(), QString("上张图"));
        QCOMPARE(b->nextButton()->toolTip(), QString("下张图"));
        QCOMPARE(b->goalList()->model()->rowCount(), 3);

        // The first goal: its picture fitted into the box, name, countdown.
        QLabel* box = b->pictureBox();
        QCOMPARE(shownName(), QString("环游世界"));
        QCOMPARE(shownCountdown(), QString("2024年12月11日到期，距今还有0天"));
        QVERIFY(!box->pixmap().isNull());
        // The expected rectangle depends on the box's actual size, so it is computed with the same
        // function and not written as numbers.
        QCOMPARE(b->pictureRect(), DreamBoard::fitRect(QSize(400, 300), box->size()));
        QCOMPARE(box->pixmap().toImage().pixelColor(b->pictureRect().center()), QColor(0x30, 0x80, 0xD0));
        QVERIFY(b->picturePath().startsWith(TempDir()));

        b->nextButton()->click();
        QCOMPARE(shownName(), QString("跑马拉松"));
        QCOMPARE(shownCountdown(), QString("2024年12月08日到期，已过期3天"));
        QCOMPARE(b->pictureRect(), DreamBoard::fitRect(QSize(300, 400), box->size()));
        QCOMPARE(box->pixmap().toImage().pixelColor(b->pictureRect().center()), QColor(0xD0, 0x50, 0x30));

        b->nextButton()->click();
        QCOMPARE(shownName(), QString("学会游泳"));
        QCOMPARE(shownCountdown(), QString("未设置截止日期"));
        // A goal without a picture must clear the box, or the previous goal's picture would stay
        // under the new name.
        QVERIFY(box->pixmap().isNull());

        // Both buttons wrap round: next on the third goal leads to the first, and previous on the
        // first leads back to the third.
        b->nextButton()->click();
        QCOMPARE(shownName(), QString("环游世界"));
        b->previousButton()->click();
        QCOMPARE(shownName(), QString("学会游泳"));

        // The picture section follows the column's width.
        QCOMPARE(b->pictureSection()->height(), DreamBoard::pictureSectionHeight(b->width()));
        const int before = b->width();
        splitter->setSizes({600, 420});
        QApplication::processEvents();
        // Proves that the splitter really moved. Without it the height check below would only
        // repeat the one above.
        QVERIFY(b->width() != before);
        QCOMPARE(b->pictureSection()->height(), DreamBoard::pictureSectionHeight(b->width()));
    }

    void eachShowingStartsOnARandomGoal()
    {
        for (int i = 1; i <= 3; ++i) addDreamGoal(i, QString("目标%1").arg(i), boardPicture(40, 30, Qt::green));
        int next = 1;
        // Captures next by reference, so each later assignment decides the following pick. With
        // three goals, 1 % 3 gives index 1, which is 目标2.
        DreamBoardPanel::setRandomPick([&next](int count) { return next % count; });
        DreamBoardPanel* b = start();
        QVERIFY(b);
        QCOMPARE(shownName(), QString("目标2"));
        // To the task page and back with 视图 › 墨舟今日 (Ctrl+1).
        main_->showView(ViewKind::Task);
        next = 2;
        // Returning to the page counts as a new showing and asks for a new pick: index 2, 目标3.
        QTest::keyClick(main_.get(), Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(main_->visibleView(), static_cast<ModuleView*>(page()));
        QCOMPARE(shownName(), QString("目标3"));
        // 刷新 from the popup on the board loads it again.
        next = 0;
        // The popup is opened on the current goal, 目标3, but the reload picks afresh and lands on
        // index 0.
        QVERIFY(goalPopup("刷新"));
        QCOMPARE(shownName(), QString("目标1"));
    }

    void pictureBoxMenuAndDoubleClick()
    {
        addDreamGoal(1, "环游世界", boardPicture(40, 30, Qt::blue), "png");
        DreamBoardPanel* b = start();
        QVERIFY(b);
        QList<QUrl> opened;
        // Records the address and reports success, so no real viewer is started.
        Shell::setHandler([&opened](const QUrl& u) {
            opened << u;
            return true;
        });
        QTest::mouseDClick(b->pictureBox(), Qt::LeftButton);
        // Comparing the whole list also proves that one double-click opens the file only once.
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(b->picturePath())});
        // A right click on the picture opens its own menu.
        const QPoint at = b->pictureBox()->rect().center();
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, b->pictureBox()->mapToGlobal(at));
        QApplication::sendEvent(b->pictureBox(), &e);
        QMenu* m = b->pictureMenu();
        QTRY_VERIFY(m->isVisible());
        QAction* saveAs = menuAction(m, "另存为...");
        QVERIFY(saveAs && saveAs->isEnabled());
        // No help address is set: 帮助 is still offered, for our own page.
        QAction* help = menuAction(m, "帮助");
        QVERIFY(help && help->isVisible());
        m->hide();
    }

    void doneAndUndoneReachTheGoalPage()
    {
        addGoal(1, 0, "年度计划", 0, 0);
        addDreamGoal(12, "写一本书", boardPicture(40, 30, Qt::blue), "png", {}, 30);
        // Moves the goal under goal 1 as its first child, so the goal page is tested with a nested
        // row and not only a top-level one.
        exec("update target set pid=1,nodelevel=1,nodeindex=0 where id=12");
        DreamBoardPanel* b = start();
        QVERIFY(b);
        // The goal page exists beside the today page.
        main_->findNavButton(QStringLiteral("toolbar03"))->click();
        GoalsPage* goals = goalPage();
        // The goal page has loaded the row before the change, so the later checks show that a page
        // already open is updated.
        QVERIFY(goals && goals->model->indexOf(12).isValid());
        QCOMPARE(goals->model->indexOf(12).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        main_->findNavButton(QStringLiteral("toolbar01"))->click();
        QCOMPARE(b->currentGoal()->id, 12);

        // At 30 percent the goal is not done, so only 已完成 is on offer. After it is done the offer
        // is reversed.
        QVERIFY(!goalPopup("未完成"));
        QVERIFY(goalPopup("已完成"));
        QCOMPARE(goalValue(12, "tagjd").toInt(), 100);
        QCOMPARE(goalValue(12, "tagstate").toString(), QString("已完成"));
        QCOMPARE(goalValue(12, "overdate").toString(), QString("2024-12-11 10:00:00"));
        QCOMPARE(goalValue(12, "updatedate").toString(), QString("2024-12-11 10:00:00"));
        QCOMPARE(goals->model->indexOf(12).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
        QVERIFY(goals->model->indexOf(12).data(Qt::FontRole).value<QFont>().strikeOut());
        QCOMPARE(goals->model->tagOf(12)->tagjd, 100);

        // One minute later, so the second write's updatedate (10:01:00) can be told from the
        // first.
        clock_->advance(60);
        QVERIFY(!goalPopup("已完成"));
        QVERIFY(goalPopup("未完成"));
        // Undoing sets a fixed 50 percent; the 30 the goal had before is not restored.
        QCOMPARE(goalValue(12, "tagjd").toInt(), 50);
        QCOMPARE(goalValue(12, "tagstate").toString(), QString("进行中"));
        QVERIFY(goalValue(12, "overdate").isNull());
        QCOMPARE(goalValue(12, "updatedate").toString(), QString("2024-12-11 10:01:00"));
        QCOMPARE(goals->model->indexOf(12).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        QCOMPARE(goals->model->tagOf(12)->tagjd, 50);
        // The board stays on its goal.
        QCOMPARE(shownName(), QString("写一本书"));
        QCOMPARE(b->currentGoal()->progress, 50);
    }

    void failingDoneChangesNothing()
    {
        addDreamGoal(12, "写一本书", boardPicture(40, 30, Qt::blue), "png", {}, 30);
        // An old timestamp, so that even a write touching nothing but updatedate would show.
        exec("update target set updatedate='2024-01-01 08:00:00' where id=12");
        DreamBoardPanel* b = start();
        QVERIFY(b);
        main_->findNavButton(QStringLiteral("toolbar03"))->click();
        GoalsPage* goals = goalPage();
        QVERIFY(goals && goals->model->indexOf(12).isValid());
        main_->findNavButton(QStringLiteral("toolbar01"))->click();
        // SQLite now refuses writes on this connection but still answers reads, so the popup and
        // the board work up to the update itself.
        QVERIFY(Db().exec("pragma query_only=1"));
        const int asked = boxes_->count();
        // True here means only that the entry was offered and triggered, not that the write
        // succeeded.
        QVERIFY(goalPopup("已完成"));
        QVERIFY(Db().exec("pragma query_only=0"));
        // Said, and nothing changed: the row, the board, the goal page.
        QCOMPARE(boxes_->count(), asked + 1);
        QCOMPARE(goalValue(12, "tagjd").toInt(), 30);
        QCOMPARE(goalValue(12, "tagstate").toString(), QString("进行中"));
        QVERIFY(goalValue(12, "overdate").isNull());
        QCOMPARE(goalValue(12, "updatedate").toString(), QString("2024-01-01 08:00:00"));
        QCOMPARE(b->currentGoal()->progress, 30);
        QCOMPARE(goals->model->indexOf(12).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        // Once the database takes writes again the same command works.
        QVERIFY(goalPopup("已完成"));
        QCOMPARE(goalValue(12, "tagjd").toInt(), 100);
    }
};

// The class with Q_OBJECT lives in this source file, so its moc output has to be included at the
// end.
QM_TEST_MAIN(TestDreamBoardPage)
#include "tst_dreamboardpage.moc"
