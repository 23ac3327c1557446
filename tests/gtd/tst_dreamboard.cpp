// The dream board: where a picture is drawn, the countdown line, the goals
// it loads, 已完成 / 未完成 on a goal (and a failing write that changes
// nothing), and the board itself: the goal it starts on, 上张图 / 下张图,
// the picture file it writes, 另存为..., 打开 and 复制链接地址.
#include "support/FixedClock.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "GoalRows.h"

#include "core/ChangeNotices.h"
#include "core/HelpWindow.h"
#include "core/DataModule.h"
#include "gtd/DreamBoard.h"
#include "gtd/DreamBoardPanel.h"
#include "gtd/GoalStore.h"
#include "gtd/GoalEditor.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/Shell.h"
#include "platform/TempDir.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace GtdRows;
using namespace GoalRows;

namespace {
// The moment at which the test clock stands still. The literals below are worked out from it: day
// counts run from 22 May 2024, setDone(1, true) is expected to stamp 2024-05-22 10:00:00, and
// after an advance of 3600 seconds the stamp is 11:00:00. Moving it means reworking those rows.
const QDateTime kDreamNow(QDate(2024, 5, 22), QTime(10, 0));

// Draws a picture of one flat colour and encodes it in memory. The same arguments give the same
// bytes, so a test can store one result and compare a file or a loaded goal with a second call.
// The colour is looked up again in pictureIsDrawnFromAPrivateFile, and there on the PNG goal,
// since JPEG may shift it slightly.
QByteArray dreamPicture(int w, int h, const char* format = "PNG")
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(0x40, 0x90, 0xC0));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

// The rectangle as (left, top, right, bottom) with right and bottom outside.
QList<int> dreamEdges(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// Counts the recorded signals whose first argument is the Goal kind and whose second is this id,
// so notices about other records or goals don't disturb a comparison. The spy isn't cleared
// between steps: a second write to the same goal raises the count from 1 to 2.
int goalNoticesFor(const QSignalSpy& spy, qint64 id)
{
    int n = 0;
    for (const QList<QVariant>& s : spy)
        if (s.at(0).value<RecordKind>() == RecordKind::Goal && s.at(1).toLongLong() == id) ++n;
    return n;
}
} // namespace

// The tests work on two levels: DreamBoard's own functions and database calls need no window,
// while the rest drive a DreamBoardPanel through its buttons, list and picture box. Clock, account
// and panel are made anew for each test, so goal ids such as 1 can be used again from one test to
// the next.
class TestDreamBoard : public QObject {
    Q_OBJECT

    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<TestAccount> account_;
    std::unique_ptr<DreamBoardPanel> panel_;

    // Makes the panel on the first call and hands out the same one for the rest of the test. It is
    // shown because the tests click in it, and its width of 300 gives a picture section of 300 * 3
    // / 4 + 46 = 271. It loads no goals: a test first adds its rows and sets the random pick, then
    // calls loadDreamBoard().
    DreamBoardPanel* board()
    {
        if (!panel_) {
            panel_ = std::make_unique<DreamBoardPanel>();
            panel_->resize(300, 600);
            panel_->show();
        }
        return panel_.get();
    }
    QString shownName() { return board()->nameLine()->text(); }

private Q_SLOTS:
    // The order matters: the home folder is emptied before an account is made in it, and the clock
    // is fixed before the account exists, so the whole life of the account falls under the fixed
    // time.
    void init()
    {
        TestHome::reset();
        clock_ = std::make_unique<FixedClock>(kDreamNow);
        account_ = std::make_unique<TestAccount>("dreamboard");
    }
    void cleanup()
    {
        // Both hooks are static and outlive a test, while the lambdas the tests install may hold
        // references to local variables. They are taken out first, so that nothing done during the
        // clean-up or in the next test calls into a finished function.
        DreamBoardPanel::setRandomPick(nullptr);
        Shell::setHandler(nullptr);
        for (GoalEditor* e : GoalEditor::openEditors()) {
            e->modified = false;
            delete e;
        }
        // The reverse of the order of creation: the panel goes while its account is still open,
        // and the clock goes last.
        panel_.reset();
        account_.reset();
        clock_.reset();
    }

    // The picture is scaled by the tighter side and centred on the other. For 400 × 300 in 200 ×
    // 200 the width fills the box, the height is 300 * 200 / 400 = 150, and the top is (200 - 150)
    // / 2 = 25, so the bottom edge is 175.
    void fitRect_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QList<int>>("edges");
        QTest::newRow("wide picture") << QSize(400, 300) << QSize(200, 200) << QList<int>{0, 25, 200, 175};
        QTest::newRow("tall picture") << QSize(300, 400) << QSize(200, 200) << QList<int>{25, 0, 175, 200};
        QTest::newRow("same shape") << QSize(800, 600) << QSize(400, 300) << QList<int>{0, 0, 400, 300};
        QTest::newRow("smaller picture grows") << QSize(40, 30) << QSize(400, 300) << QList<int>{0, 0, 400, 300};
        // 2 × 10 / 3 = 6 (not 7), top (10 − 6) / 2 = 2.
        QTest::newRow("truncating") << QSize(3, 2) << QSize(10, 10) << QList<int>{0, 2, 10, 8};
        // A side of zero has no shape to keep and would be a divisor in the scaling. The expected
        // result is an empty rectangle at the origin, not one centred in the box.
        QTest::newRow("zero width") << QSize(0, 300) << QSize(200, 200) << QList<int>{0, 0, 0, 0};
        QTest::newRow("zero height") << QSize(400, 0) << QSize(200, 200) << QList<int>{0, 0, 0, 0};
        QTest::newRow("huge picture") << QSize(60000, 30000) << QSize(1000, 1000) << QList<int>{0, 250, 1000, 750};
    }
    void fitRect()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, box);
        QFETCH(QList<int>, edges);
        // The edges are compared as plain numbers because QRect::right() and bottom() give the
        // last pixel inside, one less than the edge: for a left of 25 and a width of 150, right()
        // is 174, while the row says 175.
        QCOMPARE(dreamEdges(DreamBoard::fitRect(picture, box)), edges);
    }

    // Days are counted between calendar dates, and the hour plays no part: 8:00 and 23:00 on the
    // same day both leave 0 days, even though 8:00 has already passed at 10:00. From 22 May to 1
    // January there are 9 days left in May, 214 from June to December and 1 more, which makes 224.
    void countdown_data()
    {
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("text");
        QTest::newRow("today, earlier hour") << QDateTime(QDate(2024, 5, 22), QTime(8, 0))
                                             << QString("2024年05月22日到期，距今还有0天");
        QTest::newRow("today, later hour") << QDateTime(QDate(2024, 5, 22), QTime(23, 0))
                                           << QString("2024年05月22日到期，距今还有0天");
        QTest::newRow("three days ago") << QDateTime(QDate(2024, 5, 19), QTime(18, 0))
                                        << QString("2024年05月19日到期，已过期3天");
        QTest::newRow("next year") << QDateTime(QDate(2025, 1, 1), QTime(0, 0)) << QString("2025年01月01日到期，距今还有224天");
        QTest::newRow("none") << QDateTime() << QString("未设置截止日期");
    }
    void countdown()
    {
        QFETCH(QDateTime, end);
        QFETCH(QString, text);
        QCOMPARE(DreamBoard::countdownText(end, kDreamNow.date()), text);
    }

    // The height is three quarters of the width, cut to a whole number, plus 46. So 1024 gives 768
    // + 46 = 814, and 301 gives 225.75, cut to 225, hence the same 271 as 300. A width of 0 still
    // leaves the 46.
    void pictureSectionHeight_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1024") << 1024 << 814;
        QTest::newRow("300") << 300 << 271;
        QTest::newRow("301 truncates") << 301 << 271;
        QTest::newRow("0") << 0 << 46;
    }
    void pictureSectionHeight()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QCOMPARE(DreamBoard::pictureSectionHeight(width), height);
    }

    // The stored type ends up as the extension of a file name, so a separator or a dot in it could
    // change the path or the extension. The accepted rows are short runs of ASCII letters and
    // digits in either case; the empty type and the nine letters are refused.
    void plainExtension_data()
    {
        QTest::addColumn<QString>("imgtype");
        QTest::addColumn<bool>("plain");
        QTest::newRow("jpg") << "jpg" << true;
        QTest::newRow("JPEG") << "JPEG" << true;
        QTest::newRow("mp4") << "mp4" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("parent folder") << "/../../x" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("dot") << "tar.gz" << false;
        QTest::newRow("blank") << "j g" << false;
        QTest::newRow("too long") << "abcdefghi" << false;
        QTest::newRow("not ascii") << "图片" << false;
    }
    void plainExtension()
    {
        QFETCH(QString, imgtype);
        QFETCH(bool, plain);
        QCOMPARE(DreamBoard::isPlainExtension(imgtype), plain);
    }

    // Goal 3 is added before goal 2 but is expected after it, so the order isn't that of
    // insertion. Goal 4 is not on the board and must not be loaded.
    void loadsFlaggedGoalsWithProgress()
    {
        addDreamGoal(3, "跑马拉松", {}, "png", {}, 100);
        addGoal(4, 0, "不上板", 4, 0, 30);
        addDreamGoal(2, "学日语", dreamPicture(40, 30), "png", QDateTime(QDate(2024, 6, 1), QTime(0, 0)), 40);
        // An older row may hold any non-zero flag.
        exec("update target set imgchk=-1 where id=3");
        const QVector<TodayRow> rows = DreamBoard(Db()).loadGoals();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].id, 2);
        QCOMPARE(rows[0].title, QString("学日语"));
        QCOMPARE(rows[0].progress, 40);
        QCOMPARE(rows[1].id, 3);
        QCOMPARE(rows[1].progress, 100);
        // The list rows carry id, title and progress but leave dates and kind unset, even for goal
        // 2, which has an end date. That date comes with the full record from loadGoal().
        QVERIFY(!rows[0].start.isValid() && !rows[0].end.isValid() && rows[0].kind == 0);

        const std::optional<DreamGoal> g = DreamBoard(Db()).loadGoal(2);
        QVERIFY(g);
        QCOMPARE(g->tagname, QString("学日语"));
        QCOMPARE(g->tagimg, dreamPicture(40, 30));
        QCOMPARE(g->imgtype, QString("png"));
        QCOMPARE(g->enddate, QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
        // The zero date of older data is no end date.
        exec("update target set enddate='1899-12-30 00:00:00' where id=3");
        QVERIFY(!DreamBoard(Db()).loadGoal(3)->enddate.isValid());
        // An id without a row gives an empty optional, which a caller has to check before using
        // it.
        QVERIFY(!DreamBoard(Db()).loadGoal(99));
    }

    void doneAndUndoneWriteTheGoal()
    {
        addDreamGoal(1, "读完十本书", {}, "png", {}, 20);
        // Old dates are put in first, so that a finish or update date left untouched by the write
        // would show up in the comparisons below.
        exec("update target set overdate='2024-01-01 08:00:00',updatedate='2024-01-01 08:00:00' where id=1");
        QSignalSpy notices(ChangeNotices::instance(), &ChangeNotices::recordChanged);
        DreamBoard store(Db());
        QVERIFY(store.setDone(1, true));
        QCOMPARE(goalValue(1, "tagjd").toInt(), 100);
        QCOMPARE(goalValue(1, "tagstate").toString(), QString("已完成"));
        QCOMPARE(goalValue(1, "overdate").toString(), QString("2024-05-22 10:00:00"));
        QCOMPARE(goalValue(1, "updatedate").toString(), QString("2024-05-22 10:00:00"));
        QCOMPARE(goalNoticesFor(notices, 1), 1);

        // An hour later, so that the second write's stamp can be told from the first.
        clock_->advance(3600);
        QVERIFY(store.setDone(1, false));
        // Undoing doesn't bring back the earlier progress: the goal began at 20, went to 100 and
        // now stands at 50, in progress again, with its finish date set to null.
        QCOMPARE(goalValue(1, "tagjd").toInt(), 50);
        QCOMPARE(goalValue(1, "tagstate").toString(), QString("进行中"));
        QVERIFY(goalValue(1, "overdate").isNull());
        QCOMPARE(goalValue(1, "updatedate").toString(), QString("2024-05-22 11:00:00"));
        QCOMPARE(goalNoticesFor(notices, 1), 2);
    }

    void failingWriteChangesNothing_data()
    {
        QTest::addColumn<bool>("done");
        QTest::newRow("已完成") << true;
        QTest::newRow("未完成") << false;
    }
    void failingWriteChangesNothing()
    {
        QFETCH(bool, done);
        // The goal starts in the opposite state, 20 for 已完成 and 100 for 未完成. Otherwise the second
        // row would prove nothing, because 未完成 on an unfinished goal returns true without trying
        // to write.
        addDreamGoal(1, "目标", {}, "png", {}, done ? 20 : 100);
        exec("update target set overdate='2024-01-01 08:00:00',updatedate='2024-01-01 08:00:00' where id=1");
        DreamBoardPanel* b = board();
        b->loadDreamBoard();
        QVERIFY(b->currentGoal());
        QSignalSpy notices(ChangeNotices::instance(), &ChangeNotices::recordChanged);
        // SQLite refuses writes on this connection while query_only is on, but still reads. It is
        // switched on after the board has loaded and off again straight after the attempt, so the
        // refused write is the single step it affects.
        QVERIFY(Db().exec("pragma query_only=1"));
        QVERIFY(!b->setCurrentGoalDone(done));
        QVERIFY(Db().exec("pragma query_only=0"));
        QCOMPARE(goalValue(1, "tagjd").toInt(), done ? 20 : 100);
        QCOMPARE(goalValue(1, "tagstate").toString(), QString(done ? "进行中" : "已完成"));
        QCOMPARE(goalValue(1, "overdate").toString(), QString("2024-01-01 08:00:00"));
        QCOMPARE(goalValue(1, "updatedate").toString(), QString("2024-01-01 08:00:00"));
        // The board's own copy must not run ahead of the database: after a failed write it still
        // shows the old progress, and no notice has told other windows of a change.
        QCOMPARE(b->currentGoal()->progress, done ? 20 : 100);
        QCOMPARE(goalNoticesFor(notices, 1), 0);
    }

    // The account does hold a goal, but one that isn't on the board, so the empty board comes from
    // the selection of goals and not from an empty table. Both buttons must cope with a list of no
    // rows.
    void emptyBoardShowsNothing()
    {
        addGoal(1, 0, "没有上板", 0, 0);
        DreamBoardPanel* b = board();
        b->loadDreamBoard();
        QCOMPARE(b->goalList()->model()->rowCount(), 0);
        QVERIFY(!b->currentGoal());
        QVERIFY(b->pictureBox()->pixmap().isNull());
        QVERIFY(b->nameLine()->text().isEmpty());
        QVERIFY(b->countdownLine()->text().isEmpty());
        b->nextButton()->click();
        b->previousButton()->click();
        QVERIFY(!b->currentGoal());
        // Nothing to act on: nothing fails, nothing is written.
        QVERIFY(b->setCurrentGoalDone(true));
        QCOMPARE(goalValue(1, "tagjd").toInt(), 0);
    }

    void oneGoalStaysOnNext()
    {
        addDreamGoal(7, "环游世界", dreamPicture(400, 300), "png", QDateTime(QDate(2024, 5, 19), QTime(9, 0)));
        int picks = 0;
        DreamBoardPanel::setRandomPick([&picks](int) {
            ++picks;
            return 0;
        });
        DreamBoardPanel* b = board();
        b->loadDreamBoard();
        // With a single goal there is nothing to choose, so the random pick isn't asked. Both
        // buttons then wrap round to the same goal.
        QCOMPARE(picks, 0);
        QVERIFY(b->currentGoal());
        QCOMPARE(b->currentGoal()->id, 7);
        QCOMPARE(shownName(), QString("环游世界"));
        QCOMPARE(b->countdownLine()->text(), QString("2024年05月19日到期，已过期3天"));
        b->nextButton()->click();
        QCOMPARE(b->currentGoal()->id, 7);
        b->previousButton()->click();
        QCOMPARE(b->currentGoal()->id, 7);
        QCOMPARE(shownName(), QString("环游世界"));
    }

    void startsOnRandomGoalAndWraps()
    {
        for (int i = 1; i <= 4; ++i) addDreamGoal(i, QString("目标%1").arg(i), dreamPicture(40, 30));
        int askedFor = 0;
        // The pick is given the number of goals and returns an index counted from 0, so 2 means
        // the third goal, 目标3.
        DreamBoardPanel::setRandomPick([&askedFor](int count) {
            askedFor = count;
            return 2;
        });
        DreamBoardPanel* b = board();
        b->loadDreamBoard();
        QCOMPARE(askedFor, 4);
        QCOMPARE(shownName(), QString("目标3"));
        b->nextButton()->click();
        QCOMPARE(shownName(), QString("目标4"));
        b->nextButton()->click(); // the last wraps to the first
        QCOMPARE(shownName(), QString("目标1"));
        b->previousButton()->click(); // the first wraps to the last
        QCOMPARE(shownName(), QString("目标4"));
        b->previousButton()->click();
        QCOMPARE(shownName(), QString("目标3"));
        QCOMPARE(b->currentGoal()->id, 3);
        // Without a selection 下张图 starts at the first, 上张图 at the last.
        b->goalList()->selectionModel()->clearSelection();
        QVERIFY(!b->currentGoal());
        b->nextButton()->click();
        QCOMPARE(b->currentGoal()->id, 1);
        b->goalList()->selectionModel()->clearSelection();
        b->previousButton()->click();
        QCOMPARE(b->currentGoal()->id, 4);
        // A click in the list shows that goal.
        QTreeView* list = qobject_cast<QTreeView*>(b->goalList());
        QVERIFY(list);
        QCOMPARE(b->goalList()->objectName(), QString("dreamGoalList"));
        QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QString("主题"));
        const QModelIndex second = list->model()->index(1, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(second).center());
        QCOMPARE(shownName(), QString("目标2"));
        // Each choice is possible with the real generator.
        DreamBoardPanel::setRandomPick(nullptr);
        QSet<qint32> seen;
        // The loop ends as soon as all four goals have come up. With an even choice, the chance
        // that one is still missing after 200 loads is about 4 * 0.75^200, far below one in a
        // billion billion, so a failure here points to the choice and not to bad luck.
        for (int i = 0; i < 200 && seen.size() < 4; ++i) {
            b->loadDreamBoard();
            seen.insert(b->currentGoal()->id);
        }
        QCOMPARE(seen.size(), 4);
    }

    void pictureIsDrawnFromAPrivateFile()
    {
        addDreamGoal(1, "宽图", dreamPicture(400, 300), "png");
        addDreamGoal(2, "高图", dreamPicture(300, 400, "JPG"), "jpg");
        DreamBoardPanel::setRandomPick([](int) { return 0; });
        DreamBoardPanel* b = board();
        b->loadDreamBoard();
        QLabel* box = b->pictureBox();
        QVERIFY(!box->pixmap().isNull());
        // The pixmap covers the whole box, blank margins included; pictureRect() tells which part
        // of it holds the picture.
        QCOMPARE(box->pixmap().size(), box->size());
        QCOMPARE(b->pictureRect(), DreamBoard::fitRect(QSize(400, 300), box->size()));
        // The picture is drawn where fitRect says; outside it the box is blank.
        const QImage shown = box->pixmap().toImage();
        const QRect r = b->pictureRect();
        QCOMPARE(shown.pixelColor(r.center()), QColor(0x40, 0x90, 0xC0));
        // There is a strip above the picture only if the box is taller than the scaled picture.
        // The pixel checked lies halfway up that strip.
        if (r.top() > 0) QCOMPARE(shown.pixelColor(r.center().x(), r.top() / 2), QColor(Qt::white));
        // Written to a file of the board's own folder inside the program's
        // private working folder, its hint the path.
        const QString first = b->picturePath();
        QVERIFY(first.startsWith(TempDir()));
        QVERIFY(first.endsWith("/goal1.png"));
        QCOMPARE(box->toolTip(), first);
        QFile f(first);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file holds the stored bytes themselves, not a picture encoded again.
        QCOMPARE(f.readAll(), dreamPicture(400, 300));
        QVERIFY(!QFileInfo::exists(TempDir() + "a.png"));

        b->nextButton()->click();
        QVERIFY(b->picturePath().endsWith("/goal2.jpg"));
        // Moving to another goal changes the file name but stays in the folder this board already
        // has.
        QCOMPARE(QFileInfo(b->picturePath()).absolutePath(), QFileInfo(first).absolutePath());
        QCOMPARE(b->pictureRect(), DreamBoard::fitRect(QSize(300, 400), box->size()));

        // The picture section is 3/4 of the width plus 46, on every resize.
        QCOMPARE(b->pictureSection()->height(), DreamBoard::pictureSectionHeight(b->width()));
        // 401 * 3 / 4 is 300.75, cut to 300, plus 46 gives 346. The events are processed first, so
        // that the resize has reached the section and the picture before they are measured.
        b->resize(401, 700);
        QCoreApplication::processEvents();
        QCOMPARE(b->pictureSection()->height(), 346);
        QCOMPARE(b->pictureRect(), DreamBoard::fitRect(QSize(300, 400), box->size()));
        QCOMPARE(box->pixmap().size(), box->size());

        // Two boards never share a file.
        DreamBoardPanel other;
        other.resize(300, 600);
        // Both boards are alive and the pick again returns 0, so this one shows goal 1 as the
        // first board did at the start. The file names would clash if the folders were shared.
        other.loadDreamBoard();
        QVERIFY(!other.picturePath().isEmpty());
        QVERIFY(QFileInfo(other.picturePath()).absolutePath() != QFileInfo(first).absolutePath());
    }

    void oddPictureTypeNeverEntersAPath()
    {
        addDreamGoal(1, "奇怪的类型", dreamPicture(40, 30), "/../../../evil");
        DreamBoardPanel* b = board();
        b->loadDreamBoard();
        const QString path = b->picturePath();
        QVERIFY(path.startsWith(TempDir()));
        // A type that isn't a plain extension is dropped altogether, with its dot, instead of
        // being trimmed to something usable.
        QVERIFY(path.endsWith("/goal1"));
        QVERIFY(!path.contains(".."));
        // The picture still shows: its format is read from its bytes.
        QVERIFY(!b->pictureBox()->pixmap().isNull());
        QVERIFY(!QFileInfo::exists(QDir::cleanPath(TempDir() + "../../evil")));
    }

    void goalWithoutPictureShowsItsLines()
    {
        addDreamGoal(1, "还没有图", {}, "png", QDateTime(QDate(2024, 5, 22), QTime(8, 0)));
        DreamBoardPanel* b = board();
        b->loadDreamBoard();
        QVERIFY(b->pictureBox()->pixmap().isNull());
        QCOMPARE(shownName(), QString("还没有图"));
        QCOMPARE(b->countdownLine()->text(), QString("2024年05月22日到期，距今还有0天"));
        QFileInfo file(b->picturePath());
        // A file is written for a goal without a picture too, with no bytes in it. A path that
        // isn't empty therefore doesn't mean there is a picture to open, which the double-click
        // below relies on.
        QVERIFY(file.exists());
        QCOMPARE(file.size(), 0);
        // A double-click opens nothing.
        QList<QUrl> opened;
        Shell::setHandler([&opened](const QUrl& u) {
            opened << u;
            return true;
        });
        QTest::mouseDClick(b->pictureBox(), Qt::LeftButton);
        QVERIFY(opened.isEmpty());
    }

    void doubleClickOpensThePicture()
    {
        addDreamGoal(1, "图", dreamPicture(40, 30), "png");
        DreamBoardPanel* b = board();
        b->loadDreamBoard();
        QList<QUrl> opened;
        // The handler takes the address in place of the desktop and answers true, as if it had
        // been opened, so no viewer starts during the test.
        Shell::setHandler([&opened](const QUrl& u) {
            opened << u;
            return true;
        });
        QTest::mouseDClick(b->pictureBox(), Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first(), QUrl::fromLocalFile(b->picturePath()));
    }

    // The extension is added unless the chosen name already ends in it, whatever the case: .PNG
    // counts as png. A different extension is kept and the real one follows it, so a jpg saved as
    // 梦想.bmp becomes 梦想.bmp.jpg. A refused type adds nothing.
    void saveAs_data()
    {
        QTest::addColumn<QString>("imgtype");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "png" << "我的梦想" << "我的梦想.png";
        QTest::newRow("same extension") << "png" << "我的梦想.PNG" << "我的梦想.PNG";
        QTest::newRow("other extension") << "jpg" << "梦想.bmp" << "梦想.bmp.jpg";
        QTest::newRow("odd stored type") << "../x" << "梦想" << "梦想";
    }
    void saveAs()
    {
        QFETCH(QString, imgtype);
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        const QByteArray bytes = dreamPicture(40, 30);
        addDreamGoal(1, "图", bytes, imgtype);
        DreamBoardPanel* b = board();
        b->loadDreamBoard();
        QTemporaryDir out;
        QVERIFY(out.isValid());
        bool answered = false;
        // Has to be queued before the action is triggered: the file dialog holds up trigger()
        // until it is answered, and the timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                    QCOMPARE(d->acceptMode(), QFileDialog::AcceptSave);
                    d->setDirectory(out.path());
                    d->selectFile(out.filePath(chosen));
                    // Called by name because accept() is protected in QFileDialog.
                    QMetaObject::invokeMethod(d, "accept");
                    answered = true;
                }
        });
        // Through the picture box's own menu.
        QMenu* menu = b->pictureMenu();
        QAction* saveAs = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == "另存为...") saveAs = a;
        QVERIFY(saveAs);
        saveAs->trigger();
        QVERIFY(answered);
        QFile f(out.filePath(written));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(QDir(out.path()).entryList().join(",")));
        QCOMPARE(f.readAll(), bytes);
        // Exactly one file, so nothing was also left under the name as it was typed, without the
        // added extension.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 1);
    }

    void cancelledSaveAsWritesNothing()
    {
        addDreamGoal(1, "图", dreamPicture(40, 30), "png");
        DreamBoardPanel* b = board();
        b->loadDreamBoard();
        QTemporaryDir out;
        bool cancelled = false;
        QTimer::singleShot(0, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                    d->setDirectory(out.path());
                    // A name is filled in before the dialog is rejected, so the cancelling alone
                    // is what keeps the file from being written.
                    d->selectFile(out.filePath("梦想"));
                    d->reject();
                    cancelled = true;
                }
        });
        b->savePictureAs();
        QVERIFY(cancelled);
        QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
    }

    void pictureMenuHelpOpensTheAddressOrOurOwnPage()
    {
        addDreamGoal(1, "图", dreamPicture(40, 30), "png");
        DreamBoardPanel* b = board();
        b->loadDreamBoard();
        QMenu* menu = b->pictureMenu();
        QAction* help = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == "帮助") help = a;
        QVERIFY(help);
        // Without a web address 帮助 opens the program's own page of the topic.
        emit menu->aboutToShow();
        QVERIFY(help->isVisible());
        help->trigger();
        QTRY_VERIFY(HelpWindow::shared() && HelpWindow::shared()->isVisible());
        QCOMPARE(HelpWindow::shared()->pageTitle(), QStringLiteral("墨舟今日使用帮助"));
        delete HelpWindow::shared();
        {
            IniFile ini(ConfigIniPath());
            ini.writeString("WEB", "TodayHelp", "https://help.example/today");
        }
        emit menu->aboutToShow();
        QVERIFY(help->isVisible());
        QList<QUrl> opened;
        Shell::setHandler([&opened](const QUrl& u) {
            opened << u;
            return true;
        });
        help->trigger();
        QCOMPARE(opened, QList<QUrl>{QUrl("https://help.example/today")});
    }

    void doneUndoneOpenAndLinkOnTheSelectedGoal()
    {
        addDreamGoal(12, "写一本书", dreamPicture(40, 30), "png", {}, 30);
        addGoal(13, 0, "其他", 13, 0);
        DreamBoardPanel* b = board();
        b->loadDreamBoard();
        QCOMPARE(b->currentGoal()->progress, 30);
        // 未完成 acts only on a finished goal.
        QVERIFY(b->setCurrentGoalDone(false));
        QCOMPARE(goalValue(12, "tagjd").toInt(), 30);
        QVERIFY(b->setCurrentGoalDone(true));
        QCOMPARE(goalValue(12, "tagjd").toInt(), 100);
        QCOMPARE(b->currentGoal()->progress, 100);
        QVERIFY(b->setCurrentGoalDone(false));
        QCOMPARE(goalValue(12, "tagjd").toInt(), 50);
        QCOMPARE(goalValue(12, "tagstate").toString(), QString("进行中"));
        QCOMPARE(b->currentGoal()->progress, 50);
        QCOMPARE(goalValue(13, "tagjd").toInt(), 0);

        b->copyCurrentGoalLink();
        // The link has a blank at both ends, the goal's name after its {目标} mark, and the id after
        // Goal_. The four backslashes in the literal are two in the text.
        QCOMPARE(QApplication::clipboard()->text(), QString(" {目标}写一本书 \\\\Quillmarch:Goal_12 "));

        // 打开 and a double-click in the list raise the one editor of the goal.
        b->openCurrentGoal();
        QCOMPARE(GoalEditor::openEditors().size(), 1);
        QCOMPARE(GoalEditor::openEditors().first()->currentGoalId, qint64(12));
        QVERIFY(GoalEditor::openEditors().first()->isVisible());
        QTreeView* list = qobject_cast<QTreeView*>(b->goalList());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                           list->visualRect(list->model()->index(0, 0)).center());
        // The double-click lands on the goal whose editor is already open, so the count stays at
        // 1.
        QCOMPARE(GoalEditor::openEditors().size(), 1);
    }

    void followsGoalsChangedElsewhere()
    {
        addDreamGoal(1, "目标一", dreamPicture(40, 30), "png");
        addDreamGoal(2, "目标二", dreamPicture(40, 30), "png");
        addDreamGoal(3, "目标三", dreamPicture(40, 30), "png");
        DreamBoardPanel::setRandomPick([](int) { return 1; });
        DreamBoardPanel* b = board();
        b->loadDreamBoard();
        QCOMPARE(shownName(), QString("目标二"));
        // Another window renames the shown goal and finishes the first: the
        // board stays on its goal with the new name.
        DreamBoardPanel::setRandomPick([](int) { return 2; });
        GoalStore store(Db());
        std::optional<GoalRecord> g = store.load(2);
        QVERIFY(g);
        GoalSave s;
        s.record = *g;
        s.record.tagname = "目标二（改）";
        s.changed = GoalSave::Subject;
        s.contactsChanged = false;
        QVERIFY(store.save(s).ok);
        QVERIFY(store.complete(1));
        // The board may follow the notices a little later, from the event loop, so the new name is
        // waited for and not compared at once.
        QTRY_COMPARE(shownName(), QString("目标二（改）"));
        QCOMPARE(b->currentGoal()->id, 2);
        b->previousButton()->click();
        QCOMPARE(b->currentGoal()->progress, 100);
        // The goal taken off the board goes from it.
        b->nextButton()->click();
        s.record.imgchk = false;
        s.changed = GoalSave::DreamBoard;
        QVERIFY(store.save(s).ok);
        QTRY_COMPARE(b->goalList()->model()->rowCount(), 2);
        QVERIFY(b->currentGoal());
        // Rows 1 and 3 are left, and the board moves to goal 3, the one that followed the removed
        // goal, instead of being left without a selection.
        QCOMPARE(b->currentGoal()->id, 3);
        // A closing account leaves nothing on the board.
        ChangeNotices::announceAccountClosing();
        QCOMPARE(b->goalList()->model()->rowCount(), 0);
        QVERIFY(b->nameLine()->text().isEmpty());
        QVERIFY(b->pictureBox()->pixmap().isNull());
    }
};

QM_TEST_MAIN(TestDreamBoard)
#include "tst_dreamboard.moc"
