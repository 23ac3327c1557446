// The schedule view in the running program's main window: its layout and
// settings, the navigation by the mini calendar, the month menu and the
// "more" mark, the loading of the 42-day window (occurrences, holidays,
// contact dates) and the tree of the selected day.
#include "support/TestMain.h"
#include "ScheduleViewKit.h"

#include "core/LunarCalendar.h"
#include "core/TextCipher.h"
#include "core/TextRoutines.h"
#include "support/Widgets.h"
#include "platform/Database.h"
#include "platform/VclColor.h"
#include "schedule/DayTreeDelegate.h"
#include "schedule/PlannerArt.h"
#include "schedule/PlannerPaint.h"
#include "schedule/PlannerLayout.h"
#include "schedule/ScheduleLoader.h"
#include "core/ReadInTurns.h"
#include "schedule/MiniMonthCalendar.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QToolBar>
#include <QTreeView>

using namespace ScheduleTestKit;
using namespace ScheduleViewKit;

namespace {

// Gives the centre of a day cell in the calendar's own coordinates, past the week number column
// and the header. Column and row count from 0. With December 2024 and Monday first the grid starts
// on 2024-11-25, so column 3, row 3 is 3 * 7 + 3 = 24 days later, 2024-12-19.
QPoint calendarDayPoint(MiniMonthCalendar* c, int col, int row)
{
    return QPoint(MiniMonthCalendar::WeekColumnWidth + col * c->columnWidth() + c->columnWidth() / 2,
                  c->topHeight() + row * c->rowHeight() + c->rowHeight() / 2);
}

// The root's text comes first, so the caption of child i is at index i + 1. An empty model gives
// an empty list, and callers that index with value(n) then get an empty string and a failed
// comparison instead of an assertion.
QStringList treeCaptions(SchedulePage* v)
{
    QStringList out;
    QStandardItemModel* m = v->dayTreeModel();
    if (m->rowCount() == 0) return out;
    QStandardItem* root = m->item(0);
    out << root->text();
    for (int i = 0; i < root->rowCount(); ++i) out << root->child(i)->text();
    return out;
}

// Stores a contact and returns the key that insert() gives, which the tests compare with the
// record's id. Only the name is enciphered here, together with the matching kzfield2 of "1" or
// "2"; texts in columns are stored as they come, so a caller that wants an enciphered mail
// enciphers it itself. The map's keys go into the statement as column names, while the values are
// bound.
qint64 addContact(const QString& name, bool enciphered, const QVariantMap& columns)
{
    QStringList cols = {"uname", "kzfield2", "nodetype"};
    QVariantList values = {enciphered ? EncryptHex(name) : name, enciphered ? QString("1") : QString("2"), 2};
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        cols << it.key();
        values << it.value();
    }
    // One placeholder for each column, in step with values: the three fixed columns alone give
    // "?,?,?", and every entry of the map adds ",?".
    QString marks;
    for (int i = 0; i < cols.size(); ++i) marks += i ? ",?" : "?";
    return insert("insert into userinfo (" + cols.join(',') + ") values (" + marks + ")", values);
}

// The nodes below the day tree's root: caption and record, one line each.
QStringList treeNodes(const QList<QPair<QString, ScheduleEntry>>& nodes)
{
    // Both sides of a comparison go through this one format, so two trees are equal only if
    // caption, order and these record fields agree. The first arg() call fills %1 to %5 in one
    // pass and each later call fills the lowest number left, so the calls must stay in the order
    // of the fields. A field not listed here is not compared.
    QStringList out;
    for (const auto& [caption, i] : nodes)
        out << QStringLiteral("%1 | %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12")
                   .arg(caption, i.kind, i.title, i.start.toString(Qt::ISODate), i.end.toString(Qt::ISODate))
                   .arg(i.id)
                   .arg(i.groupId)
                   .arg(i.imageIndex)
                   .arg(i.progress)
                   .arg(i.allDay)
                   .arg(i.recurring)
                   .arg(i.titleCut);
    return out;
}

// Takes the record from each node's InfoRole, so the check covers what the tree hands on to its
// users and not just the visible text. The root, which holds the day's heading, is left out, as it
// is in readTreeNodes().
QStringList shownTreeNodes(SchedulePage* v)
{
    QList<QPair<QString, ScheduleEntry>> nodes;
    QStandardItemModel* m = v->dayTreeModel();
    if (m->rowCount() == 0) return {};
    QStandardItem* root = m->item(0);
    for (int i = 0; i < root->rowCount(); ++i)
        nodes.append({root->child(i)->text(), root->child(i)->data(DayTreeDelegate::InfoRole).value<ScheduleEntry>()});
    return treeNodes(nodes);
}

// The day tree of a moment as the account's statements give it.
QStringList readTreeNodes(const QDateTime& moment)
{
    // A loader made for this call asks the database itself and does not go through the page, so
    // its answer can serve as the reference for a tree that the page built from its loaded window.
    ScheduleLoader loader(Db());
    QList<QPair<QString, ScheduleEntry>> nodes;
    for (const DayTreeEntry& e : loader.dayTree(moment, Account().calendarStyles)) nodes.append({e.caption, e.info});
    return treeNodes(nodes);
}

// An occurrence row with its stored texts as given (a null QVariant stores
// NULL).
qint64 addStoredOccurrence(const QString& title, const QVariant& start, const QVariant& end, bool allDay = false,
                           int progress = 0, int type = -1)
{
    // The start and end are bound as texts and not as QDateTime values, which lets a test store a
    // "T" separator, a date without a time or no end at all. The fixed values describe a plain
    // occurrence: group 0, task level -1 and no repetition group.
    return insert("insert into rctable (rctitle,startdate,enddate,isqtsj,rwjindw,styletype,groupid,activelevel,tasklevel,"
                  "isgroup) values (?,?,?,?,?,?,0,0,-1,0)",
                  {title, start, end, allDay, progress, type});
}

} // namespace

// Qt Test runs each slot by itself and feeds it the rows of the _data slot of the same name. A
// slot that needs the window builds its own Program with a fixed moment, so that "today" is known.
// Rows go into the tables after the Program exists and before the page is shown, because showing
// the page loads the window; a row inserted later is there to test reloading.
class TestScheduleView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // No setting is written here, so every value checked is a default of the page. The date checks
    // follow from the moment given to Program: the 16th is selected and the window loaded is that
    // of its month, named by the month's first day.
    void defaultsWithoutConfig()
    {
        Program p(QDateTime(QDate(2024, 12, 16), QTime(9, 30)));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        QVERIFY(v->isVisible());
        QCOMPARE(p.main->visibleView(), static_cast<ModuleView*>(v));
        QCOMPARE(v->currentView(), SchedulePage::View::Month);
        QCOMPARE(v->currentPlanner(), static_cast<BasePlanner*>(v->monthPlanner()));
        QVERIFY(v->monthPlanner()->isVisible());
        QCOMPARE(v->leftPanel()->width(), 170);
        QCOMPARE(v->monthPlanner()->backgroundColor(), VclColor::decode("$0055D3FD"));
        QCOMPARE(v->dayPlanner()->backgroundColor(), VclColor::decode("$0055D3FD"));
        QCOMPARE(v->dayPlanner()->timeScale(), ts30Minutes);
        QCOMPARE(v->monthPlanner()->showChinaDate(), true);
        QCOMPARE(v->calendar()->startWeek(), 1);
        QCOMPARE(v->calendar()->getSelectedDate(), QDate(2024, 12, 16));
        QCOMPARE(v->dateLabelWidget()->text(), QString("2024-12-16"));
        QCOMPARE(v->loadedMonth(), QDate(2024, 12, 1));
        // Ctrl+3 is the key of the view.
        QCOMPARE(menuItem(*p.main, "视图", "日程表")->shortcut(), QKeySequence("Ctrl+3"));
        // The whole date shows between 上月 and 下月.
        QLabel* date = v->dateLabelWidget();
        // Compares the room inside the label with the width of its text in the label's own font,
        // so the check follows the font of the machine. The actual width is printed on failure.
        QVERIFY2(date->contentsRect().width() >= date->fontMetrics().horizontalAdvance(date->text()),
                 qPrintable(QString::number(date->contentsRect().width())));
    }

    // The first three columns are texts as they stand in the configuration, the last three what
    // the page makes of them. The first two rows show the lower bound of the panel: 5 is taken as
    // it is, while 4 gives 10. An unknown scale such as 25 leaves the default of 30 minutes, and
    // an unknown view type such as 7 opens the month.
    void settingsOfTheView_data()
    {
        QTest::addColumn<QString>("leftWidth");
        QTest::addColumn<QString>("timeScale");
        QTest::addColumn<QString>("viewType");
        QTest::addColumn<int>("panel");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("view");
        QTest::newRow("4 gives 10 px, 25 keeps the scale") << "4" << "25" << "2" << 10 << int(ts30Minutes)
                                                          << int(SchedulePage::View::Month);
        QTest::newRow("5 px, 15 minutes, day view") << "5" << "15" << "0" << 5 << int(ts15Minutes)
                                                     << int(SchedulePage::View::Day);
        QTest::newRow("200 px, an hour, week view") << "200" << "60" << "1" << 200 << int(ts1Hour)
                                                     << int(SchedulePage::View::Week);
        QTest::newRow("other view types open the month") << "170" << "5" << "7" << 170 << int(ts5Minutes)
                                                          << int(SchedulePage::View::Month);
    }
    void settingsOfTheView()
    {
        QFETCH(QString, leftWidth);
        QFETCH(QString, timeScale);
        QFETCH(QString, viewType);
        QFETCH(int, panel);
        QFETCH(int, scale);
        QFETCH(int, view);
        // The keys must be in the file before the page is opened, since the checks below look at
        // the state it opens in.
        writeConfig({{"TASK", "LEFTWidth", leftWidth}, {"TASK", "TimeScale", timeScale}, {"SYS", "ViewType", viewType},
                     {"TASK", "bgColor", "$00FF0000"}, {"TASK", "WeekStart", "0"}});
        Program p(QDateTime(QDate(2024, 12, 16), QTime(9, 30)));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        QCOMPARE(v->leftPanel()->width(), panel);
        QCOMPARE(int(v->dayPlanner()->timeScale()), scale);
        QCOMPARE(int(v->currentView()), view);
        // The colour text holds blue, green and red from the highest byte down, so "$00FF0000" is
        // pure blue and not red.
        QCOMPARE(v->monthPlanner()->backgroundColor(), QColor(0, 0, 255));
        QCOMPARE(v->calendar()->startWeek(), 0);
        // The layout keys are written when the program closes.
        v->setTimeScaleMinutes(20);
        // 20 minutes is none of the scales in the data, so finding it in the file proves that the
        // current state was written and not the value read at the start. The panel width is
        // written as it was applied: the row that began with 4 leaves 10 in the file.
        p.main->savePendingWork();
        IniFile ini(ConfigIniPath());
        QCOMPARE(ini.readInteger("TASK", "TimeScale", 0), 20);
        QCOMPARE(ini.readInteger("TASK", "LEFTWidth", 0), panel);
        // Settings written here must not reach a later test that expects the defaults.
        QFile::remove(ConfigIniPath());
    }

    void monthMenuAndDateLabel()
    {
        Program p(QDateTime(QDate(2024, 12, 16), QTime(9, 30)));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        QMenu* menu = v->monthMenu();
        // Emits the signal by hand, so that whatever prepares the entries when the menu is about
        // to show has run before the captions are read, without a popup on the screen.
        QMetaObject::invokeMethod(menu, "aboutToShow");
        QStringList captions;
        for (QAction* a : menu->actions()) captions << a->text();
        QCOMPARE(captions.size(), 12);
        QCOMPARE(captions.first(), QString("2024 一月"));
        QCOMPARE(captions.at(10), QString("2024 十一月"));
        QCOMPARE(captions.last(), QString("2024 十二月"));
        // Pressing the date label opens the menu; an entry goes to its 1st.
        QTest::mousePress(v->dateLabelWidget(), Qt::LeftButton);
        // The popup may come up only once the event loop has run, hence the waiting check. It is
        // hidden again before an entry is triggered, because an open popup would hold the mouse
        // and keyboard.
        QTRY_VERIFY(menu->isVisible());
        menu->hide();
        // Entries count from 0, so the third is March. The selected day was the 16th, and the
        // entry still goes to the 1st; calendar, label, loaded window and month planner must all
        // follow.
        menu->actions().at(2)->trigger();
        QCOMPARE(v->calendar()->getSelectedDate(), QDate(2024, 3, 1));
        QCOMPARE(v->dateLabelWidget()->text(), QString("2024-03-01"));
        QCOMPARE(v->loadedMonth(), QDate(2024, 3, 1));
        QCOMPARE(v->monthPlanner()->month(), 3);
        // 上年 / 下月 keep the day.
        QVERIFY(TestWidgets::clickButton(v, "SpeedButton5"));
        QCOMPARE(v->calendar()->getSelectedDate(), QDate(2023, 3, 1));
        QVERIFY(TestWidgets::clickButton(v, "SpeedButton7"));
        QCOMPARE(v->calendar()->getSelectedDate(), QDate(2023, 4, 1));
        QCOMPARE(v->loadedMonth(), QDate(2023, 4, 1));
        // 今天 comes back.
        v->toolbar()->findChild<QAction*>("ToolButton14")->trigger();
        QCOMPARE(v->calendar()->getSelectedDate(), QDate(2024, 12, 16));
    }

    void calendarDrivesTheViews()
    {
        Program p(QDateTime(QDate(2024, 12, 16), QTime(9, 30)));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        MiniMonthCalendar* cal = v->calendar();
        // December 2024 with Monday first: row 0 starts 2024-11-25.
        QTest::mouseClick(cal, Qt::LeftButton, {}, QPoint(5, cal->topHeight() + 2 * cal->rowHeight() + 3));
        // The click at x = 5 fell into the week number column, on row 2. That row starts 14 days
        // after 2024-11-25, so the week view opens on Monday 2024-12-09, and the first day of the
        // week becomes the selected day.
        QCOMPARE(v->currentView(), SchedulePage::View::Week);
        QCOMPARE(v->dayPlanner()->viewMode(), vmWeek);
        QCOMPARE(cal->getSelectedDate(), QDate(2024, 12, 9));
        QCOMPARE(v->dayPlanner()->date(), QDate(2024, 12, 9));
        // A click on a day cell, unlike one on a week number, opens the day view with that single
        // day, even when the week view was showing.
        QTest::mouseClick(cal, Qt::LeftButton, {}, calendarDayPoint(cal, 3, 3));
        QCOMPARE(v->currentView(), SchedulePage::View::Day);
        QCOMPARE(cal->getSelectedDate(), QDate(2024, 12, 19));
        QCOMPARE(v->dayPlanner()->date(), QDate(2024, 12, 19));
        QCOMPARE(v->dayPlanner()->dayCount(), 1);
        QCOMPARE(treeCaptions(v).value(0), QString("星期四 2024-12-19"));
        // A trailing day of the grid shows its month.
        v->monthviewClick();
        // Column 6 of row 5 is the last of the 42 cells: 5 * 7 + 6 = 41 days after 2024-11-25 is
        // 2025-01-05. The click therefore changes month and year at once and must load the window
        // of January.
        QTest::mouseClick(cal, Qt::LeftButton, {}, calendarDayPoint(cal, 6, 5));
        QCOMPARE(cal->getSelectedDate(), QDate(2025, 1, 5));
        QCOMPARE(cal->month(), 1);
        QCOMPARE(v->loadedMonth(), QDate(2025, 1, 1));
    }

    void sameMonthRunsNoReload()
    {
        Program p(QDateTime(QDate(2024, 12, 16), QTime(9, 30)));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        // A row written behind the view's back (no notice) shows only after a reload.
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,groupid) values ('后加',?,?,0)",
                          {"2024-12-20 09:00:00", "2024-12-20 10:00:00"}));
        // The cell is 25 days after 2024-11-25, so the selection moves to the new row's own day.
        // That day lies in the month already loaded, so the planners keep their items and still
        // lack the row.
        QTest::mouseClick(v->calendar(), Qt::LeftButton, {}, calendarDayPoint(v->calendar(), 4, 3));
        QCOMPARE(v->calendar()->getSelectedDate(), QDate(2024, 12, 20));
        QVERIFY(itemsNamed(v, "后加").isEmpty());
        QCOMPARE(treeCaptions(v).value(1), QString("09:00-10:00     后加")); // the tree reads the day afresh
        v->weekviewClick();                                                 // a view chosen reloads
        QCOMPARE(itemsNamed(v, "后加").size(), 1);
    }

    // A planner chosen anew keeps the loaded items only while they are a
    // copy of the stored rows: any row written since (on the program's own
    // connection without a notice, or by another connection) and any change
    // made to the items in memory brings a load from the account.
    void switchReloadsOnlyAfterChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("reloaded");
        QTest::addColumn<QStringList>("shown"); // titles the planners hold afterwards
        // The only case that may keep the items. The others show how cautious the rule is: a write
        // that was rolled back leaves the same rows and still brings a load, and an item removed
        // only in memory comes back from its row.
        QTest::newRow("nothing") << "none" << false << QStringList{"例会", "复盘"};
        QTest::newRow("row added behind the view") << "insert" << true << QStringList{"例会", "复盘", "后加"};
        QTest::newRow("row renamed behind the view") << "update" << true << QStringList{"晨会", "复盘"};
        QTest::newRow("row deleted behind the view") << "delete" << true << QStringList{"复盘"};
        QTest::newRow("write rolled back") << "rollback" << true << QStringList{"例会", "复盘"};
        QTest::newRow("row added by another connection") << "other" << true << QStringList{"例会", "复盘", "别处"};
        QTest::newRow("item removed in memory only") << "memory" << true << QStringList{"例会", "复盘"};
    }
    void switchReloadsOnlyAfterChanges()
    {
        QFETCH(QString, change);
        QFETCH(bool, reloaded);
        QFETCH(QStringList, shown);
        Program p(QDateTime(QDate(2024, 12, 16), QTime(9, 30)));
        const qint64 meeting = addOccurrence("例会", QDateTime(QDate(2024, 12, 18), QTime(9, 0)),
                                             QDateTime(QDate(2024, 12, 18), QTime(10, 0)));
        addOccurrence("复盘", QDateTime(QDate(2024, 12, 19), QTime(14, 0)), QDateTime(QDate(2024, 12, 19), QTime(15, 0)));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        QCOMPARE(itemsNamed(v, "复盘").size(), 1);
        // This reference turns null when its item is destroyed. No case touches the row of this
        // occurrence, so its item disappears only if the whole set is thrown away and loaded
        // again, which makes it a witness for the reload where counting titles could not tell.
        const PlannerItemRef before = itemsNamed(v, "复盘").first();

        if (change == "insert") {
            QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,groupid) values ('后加',?,?,0)",
                              {"2024-12-20 09:00:00", "2024-12-20 10:00:00"}));
        } else if (change == "update") {
            QVERIFY(Db().exec("update rctable set rctitle='晨会' where id=?", {meeting}));
        } else if (change == "delete") {
            QVERIFY(Db().exec("delete from rctable where id=?", {meeting}));
        } else if (change == "rollback") {
            // The delete is undone, so the rows end as they began. The page has to load all the
            // same, since the write did take place on the connection.
            QVERIFY(Db().begin());
            QVERIFY(Db().exec("delete from rctable where id=?", {meeting}));
            QVERIFY(Db().rollback());
        } else if (change == "other") {
            // A second connection to the same database, opened with the path and key of the first.
            // It is closed before the view is switched, so its insert is complete and holds
            // nothing open when the page reads.
            Database other;
            QVERIFY(other.open(Db().path(), Db().key()));
            QVERIFY(other.exec("insert into rctable (rctitle,startdate,enddate,groupid) values ('别处',?,?,0)",
                               {"2024-12-20 11:00:00", "2024-12-20 12:00:00"}));
            other.close();
        } else if (change == "memory") {
            // Destroys the planner item while its row stays stored. If the switch kept the items
            // in memory, the occurrence would stay missing from the planners.
            delete itemsNamed(v, "例会").value(0);
            QVERIFY(itemsNamed(v, "例会").isEmpty());
        }

        // The week planner chosen on the toolbar, as the user does.
        QAction* week = v->toolbar()->findChild<QAction*>("weekview");
        QVERIFY(week);
        QTest::mouseClick(v->toolbar()->widgetForAction(week), Qt::LeftButton);
        QCOMPARE(v->currentView(), SchedulePage::View::Week);
        // The reference is null exactly when a load replaced the items; the titles are compared
        // separately below, so an unneeded load fails as surely as a missing one.
        QCOMPARE(before.isNull(), reloaded);
        // Goes through every title used by any case, so a title that should be gone, such as the
        // old name after the update, is checked as well as those that should show. The count of 1
        // also catches items loaded twice.
        for (const QString title : {"例会", "晨会", "复盘", "后加", "别处"})
            QCOMPARE(itemsNamed(v, title).size(), shown.contains(title) ? 1 : 0);
        // The day and month planners chosen next show the same rows.
        QTest::mouseClick(v->toolbar()->widgetForAction(v->toolbar()->findChild<QAction*>("dayview")), Qt::LeftButton);
        QTest::mouseClick(v->toolbar()->widgetForAction(v->toolbar()->findChild<QAction*>("monthview")), Qt::LeftButton);
        QCOMPARE(v->currentView(), SchedulePage::View::Month);
        for (const QString& title : shown) QCOMPARE(itemsNamed(v, title).size(), 1);
    }

    void moreMarkOpensTheDay()
    {
        Program p(QDateTime(QDate(2024, 12, 16), QTime(9, 30)));
        // Nine half-hour meetings on one day, from 08:00 to 16:00, more than the day's cell can
        // show at this window size, which the check of cellHasMore() below confirms.
        for (int i = 0; i < 9; ++i)
            addOccurrence(QString("会议%1").arg(i), QDateTime(QDate(2024, 12, 18), QTime(8 + i, 0)),
                          QDateTime(QDate(2024, 12, 18), QTime(8 + i, 30)));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        v->weekviewClick();
        v->monthviewClick();
        MonthPlanner* m = v->monthPlanner();
        // Paints at once instead of waiting for the event loop, so that nothing the month planner
        // settles while painting is still open when its cells and marks are asked for.
        m->viewport()->repaint();
        int col = -1, row = -1;
        QVERIFY(m->getCellOfDate(col, row, QDate(2024, 12, 18)));
        QVERIFY(m->cellHasMore(col, row));
        const QRect mark = m->moreMarkRect(col, row);
        QVERIFY(!mark.isEmpty());
        // The mark counts what it stands for: every item not drawn in the cell.
        int drawn = 0;
        for (int i = 0; i < 9; ++i)
            for (PlannerItem* item : itemsNamed(v, QString("会议%1").arg(i))) {
                // An item without a display item in this cell leaves the bar as a default
                // rectangle of width 0, and so counts as not drawn.
                bool before = false, after = false;
                QRect bar;
                if (PlannerDisplayItem* d = m->getDisplayItem(item, col, row)) m->getDisplayItemRect(d, col, row, before, after, bar);
                // The row's lower edge in viewport coordinates: top of the body, offset of the
                // row, height of the row. A bar counts as drawn only if it has a width and ends
                // above this edge; a bar cut by the edge belongs to those the mark stands for.
                const int rowBottom = m->bodyRect().top() + m->rowTop(row) + m->rowHeight(row);
                if (bar.width() > 0 && PlannerPaint::bottomOf(bar) < rowBottom) ++drawn;
            }
        QVERIFY(drawn > 0);
        // With four bars drawn, for instance, the mark must say 5. The expected count comes from
        // the bars' own geometry, so the test holds for any font or row height that leaves at
        // least one bar.
        QCOMPARE(m->moreCount(col, row), 9 - drawn);
        // A click on its count opens the day as well (below).
        const QPoint onCount(mark.right() - 2, mark.center().y());
        // Beside the mark: only the cell is selected.
        QRect cellRect;
        m->getCellAt(mark.center().x(), mark.center().y(), cellRect);
        // Aims 4 px below the top edge of the cell, away from the mark. The calendar has to take
        // over the day, which shows that the click arrived, while the month view stays.
        QTest::mouseClick(m->viewport(), Qt::LeftButton, {}, QPoint(cellRect.center().x(), cellRect.top() + 4));
        QCOMPARE(v->calendar()->getSelectedDate(), QDate(2024, 12, 18));
        QCOMPARE(v->currentView(), SchedulePage::View::Month);
        // On the mark's count: that day alone.
        QTest::mouseClick(m->viewport(), Qt::LeftButton, {}, onCount);
        QCOMPARE(v->currentView(), SchedulePage::View::Day);
        QCOMPARE(v->dayPlanner()->viewMode(), vmOneDay);
        QCOMPARE(v->dayPlanner()->date(), QDate(2024, 12, 18));
        QCOMPARE(v->calendar()->getSelectedDate(), QDate(2024, 12, 18));
        QVERIFY(v->dayPlanner()->isVisible());
    }

    // A full day whose later items take the lower lines again (five at 8,
    // four at 10: the last one drawn runs on the lowest line that fits), at
    // many window heights: the "more" mark lies whole on top
    // of the bars, also where a bar runs under it, and a click on it opens
    // that day, never an item under it.
    void moreMarkIsDrawnOnTopOfTheBars()
    {
        Program p(QDateTime(QDate(2024, 12, 16), QTime(9, 30)));
        // The five meetings at 08:00 overlap and need five lines. Those at 10:00 begin after the
        // first ones have ended, so they can use the same lines from the top again.
        for (int i = 0; i < 5; ++i)
            addOccurrence(QString("早会%1").arg(i), QDateTime(QDate(2024, 12, 18), QTime(8, 0)),
                          QDateTime(QDate(2024, 12, 18), QTime(9, 0)));
        for (int i = 0; i < 4; ++i)
            addOccurrence(QString("午会%1").arg(i), QDateTime(QDate(2024, 12, 18), QTime(10, 0)),
                          QDateTime(QDate(2024, 12, 18), QTime(11, 0)));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        v->weekviewClick();
        v->monthviewClick();
        MonthPlanner* m = v->monthPlanner();
        const QImage& art = PlannerArt::moreLtr();
        int covered = 0;
        // Each step changes the row height by a fraction of its size, so the lowest bar that fits
        // comes to lie at different distances from the mark. The loop tries 131 heights, from 640
        // to 900.
        for (int height = 640; height <= 900; height += 2) {
            p.main->resize(1100, height);
            // Lets the resize reach the planner before the picture is taken; otherwise picture and
            // rectangles could belong to different heights.
            QCoreApplication::processEvents();
            const QImage shot = m->viewport()->grab().toImage();
            int col = -1, row = -1;
            QVERIFY(m->getCellOfDate(col, row, QDate(2024, 12, 18)));
            if (!m->cellHasMore(col, row)) continue;
            // The part of the mark that holds the arrow. It must have exactly the size of the
            // picture, because the loop below compares pixel by pixel with no scaling.
            const QRect mark = PlannerPaint::moreArrowRect(m->moreMarkRect(col, row), false);
            QCOMPARE(mark.size(), art.size());
            // Whether a bar drawn in the cell runs under the mark.
            const int rowBottom = m->bodyRect().top() + m->rowTop(row) + m->rowHeight(row);
            for (PlannerItem* item : itemsNamed(v, "早会0") + itemsNamed(v, "早会1") + itemsNamed(v, "早会2") +
                                         itemsNamed(v, "早会3") + itemsNamed(v, "午会0") + itemsNamed(v, "午会1") +
                                         itemsNamed(v, "午会2") + itemsNamed(v, "午会3")) {
                bool before = false, after = false;
                QRect bar;
                if (PlannerDisplayItem* d = m->getDisplayItem(item, col, row)) m->getDisplayItemRect(d, col, row, before, after, bar);
                // Counts heights and not bars: the first bar found under the mark ends the search.
                // Without at least one such height, the pixel comparison would prove nothing about
                // the drawing order.
                if (bar.width() > 0 && PlannerPaint::bottomOf(bar) < rowBottom && bar.intersects(mark)) {
                    ++covered;
                    break;
                }
            }
            for (int y = 0; y < art.height(); ++y)
                for (int x = 0; x < art.width(); ++x) {
                    const QColor want = art.pixelColor(x, y);
                    // A pixel that is partly transparent takes on the colour of what lies under
                    // it, so it has no fixed value to compare. An opaque one must show the exact
                    // colour of the picture, or something was painted over it.
                    if (want.alpha() < 255) continue;
                    QVERIFY2(shot.pixelColor(mark.left() + x, mark.top() + y).rgb() == want.rgb(),
                             qPrintable(QStringLiteral("height %1: %2,%3").arg(height).arg(x).arg(y)));
                }
            // The hit test has to agree with the painting: where the mark lies, no item is found,
            // even if a bar runs beneath it.
            QVERIFY2(!m->getItemAt(mark.center().x(), mark.center().y()), qPrintable(QString::number(height)));
        }
        QVERIFY(covered > 0);  // the heights include some where a bar runs under the mark
        int col = -1, row = -1;
        QVERIFY(m->getCellOfDate(col, row, QDate(2024, 12, 18)));
        // The window still has the last height of the loop, 900, so the mark is looked up again
        // for that size before it is clicked.
        const QRect mark = m->moreMarkRect(col, row);
        QVERIFY(!mark.isEmpty());
        QTest::mouseClick(m->viewport(), Qt::LeftButton, {}, mark.center());
        QCOMPARE(v->currentView(), SchedulePage::View::Day);
        QCOMPARE(v->dayPlanner()->date(), QDate(2024, 12, 18));
        // The click went to the mark alone; an item under it would have been selected by the
        // press.
        QCOMPARE(m->selectedCount(), 0);
    }

    // ---- loading

    void windowOfTheMonth_data()
    {
        // The month is given by any of its days, and the result is the last week start on or
        // before its 1st. 1 March 2008 is a Saturday, so with Monday first the window begins five
        // days earlier, on 25 February. 0 and 7 both mean Sunday, and a 1st that is itself a week
        // start adds no leading days.
        QTest::addColumn<QDate>("month");
        QTest::addColumn<int>("weekStart");
        QTest::addColumn<QDate>("first");
        QTest::newRow("February 2009, Sunday first: the 1st itself") << QDate(2009, 2, 10) << 0 << QDate(2009, 2, 1);
        QTest::newRow("March 2008, Monday first") << QDate(2008, 3, 31) << 1 << QDate(2008, 2, 25);
        QTest::newRow("7 is Sunday") << QDate(2009, 2, 1) << 7 << QDate(2009, 2, 1);
        QTest::newRow("December 2024, Monday first") << QDate(2024, 12, 1) << 1 << QDate(2024, 11, 25);
    }
    void windowOfTheMonth()
    {
        QFETCH(QDate, month);
        QFETCH(int, weekStart);
        QFETCH(QDate, first);
        QCOMPARE(ScheduleLoader::windowStart(month, weekStart), first);
        // The last of the 42 cells: from 25 February, 4 days lead to the 29th of that leap year,
        // 31 more to the end of March, and the remaining 6 to 6 April.
        if (month == QDate(2008, 3, 31)) QCOMPARE(first.addDays(41), QDate(2008, 4, 6));
    }

    void holidaysOfTheWindow_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("day");
        // The window of December 2024 runs until 2025-01-05, so a fixed date in January has to be
        // placed in the following year and not in the year of the month asked for.
        QTest::newRow("new year in December's trailing cells") << QDate(2024, 12, 1) << "新年元旦" << QDate(2025, 1, 1);
        QTest::newRow("Christmas") << QDate(2024, 12, 1) << "圣诞节" << QDate(2024, 12, 25);
        QTest::newRow("spring festival") << QDate(2024, 2, 1) << "春节" << QDate(2024, 2, 10);
        QTest::newRow("lantern festival") << QDate(2024, 2, 1) << "元宵节" << QDate(2024, 2, 24);
        // The last day of the lunar year has the number 29 or 30 depending on the year, so it
        // cannot be given as a fixed day. In 2024 it is 9 February, the day before the spring
        // festival.
        QTest::newRow("new year's eve, day 00") << QDate(2024, 2, 1) << "除夕" << QDate(2024, 2, 9);
        QTest::newRow("mid-autumn") << QDate(2024, 9, 1) << "中秋节" << QDate(2024, 9, 17);
    }
    void holidaysOfTheWindow()
    {
        QFETCH(QDate, month);
        QFETCH(QString, name);
        QFETCH(QDate, day);
        const QDate first = ScheduleLoader::windowStart(month, 1);
        QList<QDate> days;
        // Gathers every match instead of stopping at the first, so that the comparison after the
        // loop fails for a holiday listed twice as well as for one that is missing.
        for (const PlannerEntry& e : ScheduleLoader::holidays(month, first))
            if (e.caption == name) {
                days << e.planStart.date();
                QCOMPARE(e.kindText(), QString("节日"));
                // A holiday has no row in the tables behind it: it is marked as read-only and
                // without a record, so nothing can be opened or saved through it. It fills its day
                // from 00:00 to 23:00 and never reaches into the next one.
                QVERIFY(e.allDay && e.marked && e.readOnly && !e.hasRecord);
                QCOMPARE(e.planStart.time(), QTime(0, 0));
                QCOMPARE(e.planEnd, PlanTime::of(e.planStart.date(), QTime(23, 0)));
                QCOMPARE(e.icons.toVector(), QVector<int>({10}));
            }
        QCOMPARE(days, QList<QDate>({day}));
    }

    void lunarDayThirtyOfAShortMonth()
    {
        // A window that begins in a 29-day lunar month: a holiday on its day
        // 30 is not shown, one on its day 29 is.
        QDate month(2024, 1, 1), first;
        int l = 0, o = 0;
        // Searches the windows from January 2024 onwards, at most 48 months, for one that starts
        // in a lunar month of 29 days, so no date from a lunar table has to be written into the
        // test.
        for (int i = 0; i < 48 && !first.isValid(); ++i, month = month.addMonths(1)) {
            const QDate w = ScheduleLoader::windowStart(month, 1);
            // A negative result means that the day could not be converted; such a window is passed
            // over, because the lunar year, month and day would have no meaning.
            if (SolarToLunar(w) < 0 || LunarDay(w) > 29) continue;
            if (LunarMonthDays(LunarYear(w), LunarMonth(w), 0) != 29) continue;
            first = w;
            l = LunarMonth(w);
            o = LunarDay(w);
            // The loop adds a month once more before it sees that first is valid. Taking one off
            // here leaves month on the month whose window was found.
            month = month.addMonths(-1);
        }
        QVERIFY(first.isValid());
        const QString mm = QString("%1").arg(l, 2, 10, QChar('0'));
        // Each entry is the two-digit lunar month and the two-digit day, then a space and the
        // name, for example "0730 月末" for lunar month 7. Both entries use the month in which the
        // window begins.
        const QStringList table = {mm + "30 月末", mm + "29 廿九"};
        QStringList names;
        for (const PlannerEntry& e : ScheduleLoader::holidays(QDate(month.year(), month.month(), 1), first, {}, table))
            names << e.caption;
        // Exactly one name may come back. Day 30 does not exist in this month and must not slip to
        // the 1st of the next one.
        QCOMPARE(names, QStringList({"廿九"}));
        const auto shown = ScheduleLoader::holidays(QDate(month.year(), month.month(), 1), first, {}, table);
        // The window starts on lunar day o, so day 29 comes 29 - o days later. If o is 27, that is
        // two days after the start, and the third day is already day 1 of the next month, which
        // the following check confirms.
        QCOMPARE(shown.first().planStart.date(), first.addDays(29 - o));
        QCOMPARE(LunarDay(first.addDays(30 - o)), 1);
    }

    void occurrencesInThePlanners()
    {
        Program p(QDateTime(QDate(2024, 12, 16), QTime(9, 30)));
        // An all-day occurrence whose stored start and end are the same midnight. The planner
        // draws it up to the next midnight, as checked below; taken literally it would have no
        // length.
        const qint64 allDay = addOccurrence("全天", QDateTime(QDate(2024, 12, 3), QTime(0, 0)),
                                            QDateTime(QDate(2024, 12, 3), QTime(0, 0)), 0, true);
        addOccurrence("一分钟", QDateTime(QDate(2024, 12, 4), QTime(10, 0)), QDateTime(QDate(2024, 12, 4), QTime(10, 0)));
        // This and the next four rows test the edges of the window, 2024-11-25 to 2025-01-05. The
        // first and the last day are in, the days just outside are not, and an occurrence that
        // began on 20 November is in because it lasts until the 26th.
        addOccurrence("十一月底", QDateTime(QDate(2024, 11, 25), QTime(8, 0)), QDateTime(QDate(2024, 11, 25), QTime(9, 0)));
        addOccurrence("跨入", QDateTime(QDate(2024, 11, 20), QTime(8, 0)), QDateTime(QDate(2024, 11, 26), QTime(9, 0)));
        addOccurrence("窗外", QDateTime(QDate(2024, 11, 24), QTime(8, 0)), QDateTime(QDate(2024, 11, 24), QTime(9, 0)));
        addOccurrence("一月五日", QDateTime(QDate(2025, 1, 5), QTime(8, 0)), QDateTime(QDate(2025, 1, 5), QTime(9, 0)));
        addOccurrence("一月六日", QDateTime(QDate(2025, 1, 6), QTime(8, 0)), QDateTime(QDate(2025, 1, 6), QTime(9, 0)));
        // Sets by statement the columns that give the item its icons and state. The value 100 in
        // rwjindw comes back as progress() and makes the item count as done for the menu entry
        // used below.
        QVERIFY(run("update rctable set tasklevel=3,isalarm=1,fjnum=1,activelevel=2,rwjindw=100 where id=?", {allDay}));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        for (const char* shown : {"全天", "一分钟", "十一月底", "跨入", "一月五日"}) QCOMPARE(itemsNamed(v, shown).size(), 1);
        QVERIFY(itemsNamed(v, "窗外").isEmpty());
        QVERIFY(itemsNamed(v, "一月六日").isEmpty());
        PlannerItem* a = itemsNamed(v, "全天").first();
        QCOMPARE(a->startTime().toDateTime(), QDateTime(QDate(2024, 12, 3), QTime(0, 0)));
        QCOMPARE(a->endTime().toDateTime(), QDateTime(QDate(2024, 12, 4), QTime(0, 0)));
        QVERIFY(a->allDay());
        QCOMPARE(a->kind(), QString("日程"));
        QCOMPARE(a->progress(), 100);
        QCOMPARE(a->busyStatus(), 2);
        QList<int> icons;
        for (int i = 0; i < a->icons().count(); ++i) icons << a->icons().get(i);
        QCOMPARE(icons, QList<int>({1, 7, 5, 6}));
        const ScheduleEntry info = a->data().value<ScheduleEntry>();
        QCOMPARE(qint64(info.id), allDay);
        QVERIFY(info.recurring);
        PlannerItem* b = itemsNamed(v, "一分钟").first();
        // Start and end are stored as the same time, so the planner gives the item one minute,
        // 60000 ms, to have something to draw.
        QCOMPARE(b->endTime() - b->startTime(), qint64(60000));
        QVERIFY(v->calendar()->isMarked(QDate(2024, 12, 4)));
        // 隐藏已完成 hides the done item; a reload keeps it hidden; unticked shows it.
        action(v->plannerMenu(), "隐藏已完成")->trigger();
        QVERIFY(!a->visible());
        v->refreshSchedule(true);
        // The item is looked up again by name, because the forced refresh loads new items and the
        // pointer taken before it may no longer be used.
        QVERIFY(!itemsNamed(v, "全天").first()->visible());
        action(v->plannerMenu(), "隐藏已完成")->trigger();
        QVERIFY(itemsNamed(v, "全天").first()->visible());
    }

    // The record each item carries: an occurrence's row as stored (its
    // stored end even where the planner draws a minute, its title cut where
    // the caption is), a contact date's kind, mail and day; the texts no row
    // gives stay empty.
    void recordsTheItemsCarry()
    {
        Program p(QDateTime(QDate(2024, 12, 16), QTime(9, 30)));
        const QDateTime at(QDate(2024, 12, 4), QTime(10, 0));
        const qint64 series = 7;
        // The stored end, 09:00, lies before the start at 10:00. The planner draws 10:00 to 10:01,
        // while the record must keep 09:00, so that the row's own value is not lost to what was
        // made up for drawing.
        const qint64 backwards = addOccurrence("倒置", at, at.addSecs(-3600), series, false, 2);
        // Ten characters longer than the planners read. Caption and record get the same first
        // part, and titleCut tells whoever uses the record that its title is not the whole stored
        // text.
        const QString longTitle = QString(kDisplayReadChars + 10, QChar(u'长'));
        const qint64 cut = addOccurrence(longTitle, at.addDays(1), at.addDays(1).addSecs(1800));
        const qint64 friendKey = addContact("腊月生", false, {{"glrq", "1990-12-20 00:00:00"}, {"udtfmt", "阳历"},
                                                             {"uisalart", 1}, {"srtxsj", 0}, {"text1", "dec@example.org"}});
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        // The four text fields that neither an occurrence nor a contact date fills in these loads.
        auto unsetTextsEmpty = [](const ScheduleEntry& i) {
            return i.labels.isEmpty() && i.typeName.isEmpty() && i.contacts.isEmpty() && i.extra.isEmpty();
        };

        QCOMPARE(itemsNamed(v, "倒置").size(), 1);
        PlannerItem* b = itemsNamed(v, "倒置").first();
        QCOMPARE(b->startTime().toDateTime(), at);
        QCOMPARE(b->endTime().toDateTime(), at.addSecs(60));
        const ScheduleEntry r = b->data().value<ScheduleEntry>();
        QCOMPARE(qint64(r.id), backwards);
        QCOMPARE(qint64(r.groupId), series);
        QCOMPARE(r.title, QString("倒置"));
        QCOMPARE(r.start, at);
        QCOMPARE(r.end, at.addSecs(-3600));
        QVERIFY(r.recurring && r.inSeries && !r.titleCut && !r.allDay);
        // The record of an occurrence leaves its kind and text empty, although the item itself
        // reports a kind. Contact dates differ in this: their record carries both.
        QVERIFY(r.kind.isEmpty() && r.text.isEmpty() && unsetTextsEmpty(r));

        const QString shown = longTitle.left(kDisplayReadChars);
        QCOMPARE(itemsNamed(v, shown).size(), 1);
        const ScheduleEntry c = itemsNamed(v, shown).first()->data().value<ScheduleEntry>();
        QCOMPARE(qint64(c.id), cut);
        QCOMPARE(c.title, shown);
        QVERIFY(c.titleCut && !c.recurring && !c.inSeries);
        QCOMPARE(c.end, at.addDays(1).addSecs(1800));

        QCOMPARE(itemsNamed(v, "腊月生-阳历生日").size(), 1);
        PlannerItem* f = itemsNamed(v, "腊月生-阳历生日").first();
        QCOMPARE(f->kind(), QString("人脉"));
        const ScheduleEntry k = f->data().value<ScheduleEntry>();
        QCOMPARE(k.kind, QString("人脉"));
        QCOMPARE(k.title, QString("腊月生-阳历生日"));
        QCOMPARE(k.text, QString("dec@example.org"));
        QCOMPARE(qint64(k.id), friendKey);
        // A contact date has no occurrence row, so the contact's key stands in both id and
        // groupId. The times are not stored either: the date fills 08:00 to 20:00 on the day it
        // falls on.
        QCOMPARE(qint64(k.groupId), friendKey);
        QCOMPARE(k.start, QDateTime(QDate(2024, 12, 20), QTime(8, 0)));
        QCOMPARE(k.end, QDateTime(QDate(2024, 12, 20), QTime(20, 0)));
        QVERIFY(k.allDay && !k.recurring && !k.titleCut && unsetTextsEmpty(k));
    }

    void contactDatesInTheWindow()
    {
        Program p(QDateTime(QDate(2024, 12, 16), QTime(9, 30)));
        // Born in January, shown in a window opened for December: the anniversary takes the year
        // of the cell it falls in, 2025. The mail is stored enciphered, as the name is, and both
        // must come out readable.
        const qint64 jan = addContact("元月生", true, {{"glrq", "1990-01-03 00:00:00"}, {"udtfmt", "阳历"}, {"uisalart", 1},
                                                       {"srtxsj", 0}, {"uemail", EncryptHex("jan@example.org")}});
        addContact("腊月生", false, {{"glrq", "1990-12-20 00:00:00"}, {"udtfmt", "阳历阴历"}, {"uisalart", 1}, {"srtxsj", 3},
                                    {"text1", "dec@example.org"}});
        // A value of -1 in srtxsj keeps the birthday out of the window, while 0 and 3 on the
        // contacts around it let it show.
        addContact("无提醒", false, {{"glrq", "1990-12-21 00:00:00"}, {"udtfmt", "阳历"}, {"uisalart", 1}, {"srtxsj", -1}});
        addContact("闰日生", false, {{"glrq", "1992-02-29 00:00:00"}, {"udtfmt", "阳历"}, {"uisalart", 1}, {"srtxsj", 0}});
        addContact("婚", false, {{"ujhjnr", "2001-12-24"}, {"jnrfmt", "阳历"}});
        // Lunar 11-20 of 2024 is 2024-12-20; 02-30 cannot be converted and is skipped.
        addContact("阴历", false, {{"uhsr", "十一月二十"}, {"srmd", "11-20"}, {"udtfmt", "阴历"}, {"srtxsj", 0}});
        // The month and day are not numbers. Such a contact is left out, and the others must still
        // load.
        addContact("坏阴历", false, {{"uhsr", "x"}, {"srmd", "1x-2y"}, {"udtfmt", "阴历"}, {"srtxsj", 0}});
        const qint64 reminderOf = addContact("提醒人", false, {});
        // A reminder is a row of another table, tied to its contact by groupid. Only a start is
        // stored, so the end is supplied on loading: 10:00 gives 16:00, six hours later.
        const qint64 reminder = insert("insert into usertable (title,startdate,groupid) values ('回电话',?,?)",
                                       {"2024-12-18 10:00:00", reminderOf});
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        QCOMPARE(itemsNamed(v, "元月生-阳历生日").size(), 1);
        PlannerItem* j = itemsNamed(v, "元月生-阳历生日").first();
        QCOMPARE(j->startTime().toDateTime(), QDateTime(QDate(2025, 1, 3), QTime(8, 0)));
        QCOMPARE(j->endTime().toDateTime(), QDateTime(QDate(2025, 1, 3), QTime(20, 0)));
        QVERIFY(j->readOnly() && j->allDay());
        QCOMPARE(j->kind(), QString("人脉"));
        QCOMPARE(j->data().value<ScheduleEntry>().text, QString("jan@example.org"));
        QCOMPARE(qint64(j->data().value<ScheduleEntry>().groupId), jan);
        QCOMPARE(itemsNamed(v, "腊月生-阳历生日").first()->startTime().date(), QDate(2024, 12, 20));
        QCOMPARE(itemsNamed(v, "腊月生-阳历生日").first()->data().value<ScheduleEntry>().text, QString("dec@example.org"));
        QVERIFY(itemsNamed(v, "无提醒-阳历生日").isEmpty());
        QCOMPARE(itemsNamed(v, "婚-婚纪念日").first()->startTime().date(), QDate(2024, 12, 24));
        QCOMPARE(itemsNamed(v, "阴历-阴历生日").first()->startTime().date(), QDate(2024, 12, 20));
        QVERIFY(itemsNamed(v, "坏阴历-阴历生日").isEmpty());
        PlannerItem* r = itemsNamed(v, "回电话").first();
        QCOMPARE(qint64(r->data().value<ScheduleEntry>().id), reminder);
        QCOMPARE(r->endTime().toDateTime(), QDateTime(QDate(2024, 12, 18), QTime(16, 0)));
        // 29 February falls on the 28th in a common year.
        v->calendar()->setDate(QDate(2025, 2, 10));
        QCOMPARE(itemsNamed(v, "闰日生-阳历生日").size(), 1);
        QCOMPARE(itemsNamed(v, "闰日生-阳历生日").first()->startTime().date(), QDate(2025, 2, 28));
        // The settings' show2 off: no contact dates.
        Settings().showContactDates = false;
        // The forced refresh makes the changed setting take effect. The setting is shared and not
        // part of the page, so it is put back afterwards.
        v->refreshSchedule(true);
        QVERIFY(itemsNamed(v, "闰日生-阳历生日").isEmpty());
        Settings().showContactDates = true;
    }

    // The first open of a window that holds many rows (by its count, so the
    // test sets the limit): the page shows at once, empty under its sign,
    // reads over turns, and then holds the items an open that reads at once
    // holds; 天 clicked meanwhile waits for the same read. Each
    // first view of the page, every kind of row of the window.
    void largeWindowReadsOverTurnsOnFirstOpen_data()
    {
        QTest::addColumn<int>("firstView");
        // The numbers are those of the ViewType key in the configuration: 0 is the day, 1 the week
        // and 2 the month.
        QTest::newRow("月") << 2;
        QTest::newRow("日") << 0;
        QTest::newRow("周") << 1;
    }
    void largeWindowReadsOverTurnsOnFirstOpen()
    {
        QFETCH(int, firstView);
        const int savedLimit = ReadInTurns::rowsReadInTurns;
        // The limit is a static value that outlives the test. The guard puts it back on every way
        // out, also when a failed check returns early.
        const auto restore = qScopeGuard([savedLimit] { ReadInTurns::rowsReadInTurns = savedLimit; });
        const auto fill = [] {
            // Thirty occurrences over the first 28 days, so that days 1 and 2 get two each. They
            // last an hour and a half, and every third one belongs to series 7. Together with the
            // three contact dates they make at least 33 items, to which the holidays are added.
            for (int i = 0; i < 30; ++i)
                addOccurrence(QStringLiteral("日程%1").arg(i), QDateTime(QDate(2024, 12, 1 + i % 28), QTime(8 + i % 9, 0)),
                              QDateTime(QDate(2024, 12, 1 + i % 28), QTime(9 + i % 9, 30)), i % 3 ? 0 : 7);
            addContact("腊月生", false, {{"glrq", "1990-12-20 00:00:00"}, {"udtfmt", "阳历"}, {"uisalart", 1}, {"srtxsj", 0}});
            addContact("阴历", false, {{"uhsr", "十一月二十"}, {"srmd", "11-20"}, {"udtfmt", "阴历"}, {"srtxsj", 0}});
            addContact("婚", false, {{"ujhjnr", "2001-12-24"}, {"jnrfmt", "阳历"}});
        };
        // Describes every item by caption, start, end and visibility. The list is sorted, so two
        // loads are equal if they hold the same items, in whatever order they were read.
        const auto items = [](SchedulePage* v) {
            QStringList out;
            for (int i = 0; i < v->plannerSource()->count(); ++i) {
                PlannerItem* it = v->plannerSource()->getItem(i);
                out << it->caption() + ' ' + it->startTime().toDateTime().toString(Qt::ISODate) + ' ' +
                           it->endTime().toDateTime().toString(Qt::ISODate) + (it->visible() ? "" : " hidden");
            }
            out.sort();
            return out;
        };
        // Opens the page by its menu entry and returns at once, so that the caller can look at it
        // while the read is still going on. The view type is written first, since the page takes
        // it when it opens. The result is null if the entry is missing.
        const auto open = [firstView](Program& p) -> SchedulePage* {
            writeConfig({{"SYS", "ViewType", QString::number(firstView)}});
            QAction* a = menuItem(*p.main, "视图", "日程表");
            if (!a) return nullptr;
            a->trigger();
            return qobject_cast<SchedulePage*>(p.main->view(ViewKind::Schedule));
        };
        const auto sign = [](SchedulePage* v) {
            // Asks whether the sign itself was hidden, not whether it can be seen, so the answer
            // does not depend on the state of the widgets around it.
            for (QLabel* l : v->findChildren<QLabel*>("viewBusySign"))
                if (!l->isHidden()) return true;
            return false;
        };
        QStringList atOnce;
        {
            // This Program ends with the block, so the two openings never share a page or its
            // items. Both fill the tables in the same way and open the same first view.
            Program p(QDateTime(QDate(2024, 12, 16), QTime(9, 30)));
            fill();
            // 1073741824 rows, far more than fill() writes, so this opening reads everything
            // before it returns and gives the reference list.
            ReadInTurns::rowsReadInTurns = 1 << 30;
            SchedulePage* v = open(p);
            QVERIFY(v);
            QVERIFY(!v->loading());
            QVERIFY(!sign(v));
            atOnce = items(v);
            QVERIFY(atOnce.size() >= 33);
        }
        Program p(QDateTime(QDate(2024, 12, 16), QTime(9, 30)));
        fill();
        // With a limit of 1 the same rows count as many, and the page reads them over turns.
        ReadInTurns::rowsReadInTurns = 1;
        SchedulePage* v = open(p);
        QVERIFY(v);
        QVERIFY(v->isVisible());
        QVERIFY(v->loading());
        QVERIFY(sign(v));
        // No part of the window may show while it is being read: the items appear when the read is
        // complete.
        QCOMPARE(v->plannerSource()->count(), 0);
        QVERIFY(v->cursor().shape() == Qt::BusyCursor);
        // 天 clicked while the window is read: the same read goes on.
        auto* day = v->findChild<QAction*>("dayview");
        QVERIFY(day);
        day->trigger();
        QVERIFY(v->loading());
        // The waiting check keeps the event loop running, which the read needs to take its further
        // turns; a plain loop here would never end.
        QTRY_VERIFY(!v->loading());
        QVERIFY(!sign(v));
        QVERIFY(v->cursor().shape() != Qt::BusyCursor);
        QCOMPARE(items(v), atOnce);
    }

    // ---- day tree

    void dayTreeOfTheSelectedDay()
    {
        // At 11:00 the first meeting is over, the second still to come. The trip runs into the
        // next day and is listed as lasting several days, although it starts later than both.
        Program p(QDateTime(QDate(2024, 12, 16), QTime(11, 0)));
        addOccurrence("上午会", QDateTime(QDate(2024, 12, 16), QTime(9, 0)), QDateTime(QDate(2024, 12, 16), QTime(10, 30)));
        addOccurrence("午后会", QDateTime(QDate(2024, 12, 16), QTime(13, 0)), QDateTime(QDate(2024, 12, 16), QTime(14, 0)));
        addOccurrence("出差", QDateTime(QDate(2024, 12, 16), QTime(15, 0)), QDateTime(QDate(2024, 12, 17), QTime(15, 0)));
        addOccurrence("整天", QDateTime(QDate(2024, 12, 16), QTime(0, 0)), QDateTime(QDate(2024, 12, 16), QTime(23, 59)), 0, true);
        addContact("老王", true, {{"glrq", "1980-12-16 00:00:00"}, {"udtfmt", "阳历"}, {"srtxsj", 0}});
        // Born on the same day as the contact above, but with -1 in srtxsj, so the tree leaves him
        // out just as the planners do.
        addContact("老李", false, {{"glrq", "1980-12-16 00:00:00"}, {"udtfmt", "阳历"}, {"srtxsj", -1}});
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        // Set from the clock (11:00): the morning meeting has ended.
        QCOMPARE(treeCaptions(v), QStringList({"星期一 2024-12-16", "全天事件  老王-阳历生日", "全天事件  整天",
                                               "13:00-14:00     午后会", "多日事件  出差"}));
        // A clicked day lists every occurrence of the day.
        QTest::mouseClick(v->calendar(), Qt::LeftButton, {}, calendarDayPoint(v->calendar(), 1, 3));
        // The click before went to the 17th, one column further right. Coming back makes the 16th
        // a newly selected day, so its tree is built for the whole day and no longer from the
        // clock on; the meeting that ended at 10:30 returns.
        QTest::mouseClick(v->calendar(), Qt::LeftButton, {}, calendarDayPoint(v->calendar(), 0, 3));
        QCOMPARE(treeCaptions(v), QStringList({"星期一 2024-12-16", "全天事件  老王-阳历生日", "全天事件  整天",
                                               "09:00-10:30     上午会", "13:00-14:00     午后会", "多日事件  出差"}));
        QCOMPARE(treeCaptions(v).size(), 6);
        QVERIFY(v->dayTree()->isExpanded(v->dayTreeModel()->index(0, 0)));
        // The nodes of records: selectable, not editable, each with its icon
        // and record, alike when asked one role or several at once.
        QStandardItemModel* m = v->dayTreeModel();
        const QModelIndex root = m->index(0, 0);
        QCOMPARE(m->rowCount(root), 5);
        for (int i = 0; i < m->rowCount(root); ++i) {
            const QModelIndex node = m->index(i, 0, root);
            QCOMPARE(m->flags(node), Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
            QCOMPARE(node.data(Qt::EditRole).toString(), treeCaptions(v).at(i + 1));
            QVERIFY(!node.data(Qt::DecorationRole).value<QPixmap>().isNull());
            QVERIFY(node.data(DayTreeDelegate::InfoRole).canConvert<ScheduleEntry>());
            // Views may ask for several roles in one call through multiData(), which is a separate
            // path through the model and has to give the same answers as data() does for each
            // role. A role that no node sets must come back as an invalid value.
            QModelRoleData roles[] = {QModelRoleData(Qt::DisplayRole), QModelRoleData(Qt::DecorationRole),
                                      QModelRoleData(DayTreeDelegate::InfoRole), QModelRoleData(Qt::ToolTipRole)};
            m->multiData(node, roles);
            QCOMPARE(roles[0].data().toString(), treeCaptions(v).at(i + 1));
            // Equal cache keys mean that both paths hand out the same shared pixmap and do not
            // build a new one for each request.
            QCOMPARE(roles[1].data().value<QPixmap>().cacheKey(), node.data(Qt::DecorationRole).value<QPixmap>().cacheKey());
            QCOMPARE(roles[2].data().value<ScheduleEntry>().title, node.data(DayTreeDelegate::InfoRole).value<ScheduleEntry>().title);
            QVERIFY(!roles[3].data().isValid());
        }
    }

    // The tree of the day the view opens on is built from the window's
    // rows: the same nodes, in the same order, as the day's own statement
    // lists, around the clock's minute and the window's edges.
    void dayTreeFromTheLoadedWindow_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::newRow("late morning") << QDateTime(QDate(2024, 12, 16), QTime(11, 0));
        QTest::newRow("midnight") << QDateTime(QDate(2024, 12, 16), QTime(0, 0));
        QTest::newRow("last minute") << QDateTime(QDate(2024, 12, 16), QTime(23, 59));
        QTest::newRow("first of the month, before the window's first week") << QDateTime(QDate(2024, 12, 1), QTime(9, 30));
        QTest::newRow("last of the month") << QDateTime(QDate(2024, 12, 31), QTime(18, 15));
        // 1 July 2024 is a Monday, so no day of June is in the window. Occurrences that began the
        // day before and last into the 1st have to be in the loaded rows all the same.
        QTest::newRow("month beginning on the window's first day") << QDateTime(QDate(2024, 7, 1), QTime(8, 0));
    }
    void dayTreeFromTheLoadedWindow()
    {
        QFETCH(QDateTime, now);
        Program p(now);
        const QDate d = now.date();
        // Joins the day and the time as plain text, so the separator and even the absence of a
        // time are up to the caller.
        auto at = [](const QDate& day, const QString& time) { return day.toString("yyyy-MM-dd") + time; };
        const QString minute = now.toString(" HH:mm"), before = now.addSecs(-60).toString(" HH:mm");
        const int type = Account().calendarStyles.isEmpty() ? 7 : Account().calendarStyles.first().id;
        addStoredOccurrence("跨多日", at(d.addDays(-2), " 10:00:00"), at(d.addDays(2), " 09:00:00"));
        // Begins 60 days before and ends 60 days after the day, so neither end lies in the 42-day
        // window. It is found only by overlap.
        addStoredOccurrence("跨整个窗口", at(d.addDays(-60), " 10:00:00"), at(d.addDays(60), " 09:00:00"));
        addStoredOccurrence("到次日", at(d, " 22:00:00"), at(d.addDays(1), " 02:00:00"));
        addStoredOccurrence("正好此刻结束", at(d.addDays(-1), " 23:00:00"), at(d, minute + ":00"));
        addStoredOccurrence("此刻前一分钟结束", at(d.addDays(-1), " 23:00:00"), at(d, before + ":00"));
        addStoredOccurrence("此刻带秒结束", at(d.addDays(-1), " 23:00:00"), at(d, minute + ":59"));
        // mid(1) drops the leading space of the minute, which gives for example
        // "2024-12-16T11:00:00". The same moments are stored with a space above, so a comparison
        // of the stored texts alone would treat the two forms differently.
        addStoredOccurrence("T分隔", at(d.addDays(-1), " 23:00:00"), at(d, "T" + minute.mid(1) + ":00"));
        addStoredOccurrence("T分隔前一分钟", at(d.addDays(-1), " 23:00:00"), at(d, "T" + before.mid(1) + ":00"));
        addStoredOccurrence("只有日子的结束", at(d.addDays(-1), " 10:00:00"), at(d, ""));
        addStoredOccurrence("午夜结束", at(d.addDays(-1), " 20:00:00"), at(d, " 00:00:00"));
        addStoredOccurrence("全天", at(d, " 00:00:00"), at(d, " 23:59:00"), true);
        addStoredOccurrence("结束早于开始", at(d, " 12:00:00"), at(d, " 08:00:00"));
        addStoredOccurrence("结束早于开始的前日", at(d.addDays(-1), " 12:00:00"), at(d.addDays(-1), " 08:00:00"));
        addStoredOccurrence("没有结束", at(d, " 10:00:00"), QVariant());
        addStoredOccurrence("空结束", at(d, " 10:00:00"), QString(""));
        addStoredOccurrence("已完成", at(d, " 10:00:00"), at(d, " 23:59:00"), false, 100);
        addStoredOccurrence("有类型", at(d, " 10:00:00"), at(d, " 23:59:00"), false, 0, type);
        // Two rows with the same start and end, so their order rests on the tie rule alone. The
        // tree from the window has to settle it as the day's statement does.
        addStoredOccurrence("同时开始乙", at(d, " 14:00:00"), at(d, " 23:59:59"));
        addStoredOccurrence("同时开始甲", at(d, " 14:00:00"), at(d, " 23:59:59"));
        addStoredOccurrence("前一天", at(d.addDays(-1), " 10:00:00"), at(d.addDays(-1), " 11:00:00"));
        addStoredOccurrence("后一天", at(d.addDays(1), " 00:00:00"), at(d.addDays(1), " 11:00:00"));
        // A title of 3000 characters: titleCut is part of the compared line, so both ways of
        // reading have to treat a long title alike.
        addStoredOccurrence(QString(3000, QChar(u'长')), at(d, " 16:00:00"), at(d, " 23:59:00"));
        addContact("老王", false, {{"glrq", at(d.addYears(-40), " 00:00:00")}, {"udtfmt", "阳历"}, {"srtxsj", 0}});
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        QCOMPARE(v->calendar()->getSelectedDate(), d);
        // Makes sure that the nodes came from the loaded window. Had the page asked the day's
        // statement, the comparison below would set that statement against itself.
        QVERIFY(v->dayTreeFromLoad());
        const QStringList fromLoad = shownTreeNodes(v);
        QCOMPARE(fromLoad, readTreeNodes(now));
        // Two empty or nearly empty trees would also be equal, so the number of nodes is checked
        // too.
        QVERIFY(fromLoad.size() > 10);
        QVERIFY(fromLoad.first().contains("老王-阳历生日"));
        QVERIFY(fromLoad.filter("前一天").isEmpty());
        QVERIFY(fromLoad.filter("后一天").isEmpty());
        QVERIFY(fromLoad.filter("没有结束").isEmpty());

        // A row written since the load: the day's statement lists it.
        addStoredOccurrence("后来写入", at(d, " 23:59:00"), at(d.addDays(3), " 01:00:00"));
        // The insert went straight to the table and the window was not loaded again. The page must
        // notice that its rows are no longer current and fall back on the statement, which
        // dayTreeFromLoad() then reports as false.
        v->refreshDayTree();
        QVERIFY(!v->dayTreeFromLoad());
        QCOMPARE(shownTreeNodes(v), readTreeNodes(now));
        QCOMPARE(shownTreeNodes(v).filter("后来写入").size(), 1);
        // A load of the window picks it up again.
        v->refreshSchedule(true);
        v->refreshDayTree();
        QVERIFY(v->dayTreeFromLoad());
        QCOMPARE(shownTreeNodes(v), readTreeNodes(now));
    }

    void dayTreeRendering()
    {
        // A panel of 320 px instead of the default 170 leaves room to the right of the times for
        // the title and the line through it.
        writeConfig({{"TASK", "LEFTWidth", "320"}});
        Program p(QDateTime(QDate(2024, 12, 16), QTime(8, 0)));
        addOccurrence("未完的事情", QDateTime(QDate(2024, 12, 16), QTime(9, 0)), QDateTime(QDate(2024, 12, 16), QTime(10, 0)));
        const qint64 done = addOccurrence("已完的事情", QDateTime(QDate(2024, 12, 16), QTime(11, 0)),
                                          QDateTime(QDate(2024, 12, 16), QTime(12, 0)));
        QVERIFY(run("update rctable set rwjindw=100 where id=?", {done}));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        QTreeView* tree = v->dayTree();
        // A selected or current row would be drawn with other colours, and the search for text
        // pixels below relies on the plain ones.
        tree->clearSelection();
        tree->setCurrentIndex(QModelIndex());
        const QImage img = tree->viewport()->grab().toImage();
        const QColor blue = DayTreeDelegate::textColor();
        // Counts a pixel as text if its blue is more than 40 above its red and below 230, which
        // takes in the softened edges of the letters and leaves out a light ground. The last term
        // is the same for every pixel: if the text colour itself were not bluish, no text would be
        // found and the test would fail.
        auto isText = [&](int x, int y) {
            const QColor c = img.pixelColor(x, y);
            return c.blue() > c.red() + 40 && c.blue() < 230 && blue.blue() > blue.red();
        };
        QStandardItem* root = v->dayTreeModel()->item(0);
        for (int row = 0; row < 2; ++row) {
            const QRect r = tree->visualRect(root->child(row)->index());
            // The time part starts at the left; the title at least 68 px further right.
            int firstText = -1;
            // Goes column by column from the left, so the first hit is the leftmost text pixel of
            // the row. All later distances are measured from it and not from the edge of the row.
            for (int x = r.left(); x < r.right() && firstText < 0; ++x)
                for (int y = r.top(); y < r.bottom(); ++y)
                    if (isText(x, y)) {
                        firstText = x;
                        break;
                    }
            QVERIFY(firstText >= 0);
            const int offset = DayTreeDelegate::titleOffset(QFont("宋体", 9));
            QVERIFY(offset >= 68);
            bool titleInk = false, gapInk = false;
            for (int y = r.top(); y < r.bottom(); ++y) {
                // Looks for ink in the first 12 px where the title should begin, and in a strip of
                // 3 px just before it. Ink in the first and none in the strip shows that the title
                // starts at its offset and does not simply follow the time.
                for (int x = firstText + offset; x < firstText + offset + 12; ++x) titleInk = titleInk || isText(x, y);
                for (int x = firstText + offset - 4; x < firstText + offset - 1; ++x) gapInk = gapInk || isText(x, y);
            }
            QVERIFY(titleInk);
            if (row == 0) QVERIFY(!gapInk); // the done row is struck through the gap
            // A done entry is struck out: one line of text colour runs through the title.
            int longest = 0;
            for (int y = r.top(); y < r.bottom(); ++y) {
                // Measures the longest unbroken run of text pixels on each pixel line, starting
                // again at 0 after every gap. A line through the title gives a run of at least 40
                // px, while the strokes of the characters in this small font stay below 14.
                int run = 0;
                for (int x = firstText + offset; x < r.right(); ++x) {
                    run = isText(x, y) ? run + 1 : 0;
                    longest = qMax(longest, run);
                }
            }
            if (row == 1) QVERIFY2(longest >= 40, qPrintable(QString::number(longest)));
            else QVERIFY2(longest < 14, qPrintable(QString::number(longest)));
        }
    }
};

// The class is declared in this source file and not in a header, so the code that moc generates
// for its slots has to be included here, after the class is complete.
QM_TEST_MAIN(TestScheduleView)
#include "tst_scheduleview.moc"
