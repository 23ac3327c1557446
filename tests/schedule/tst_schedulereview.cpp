// The schedule view's review table (回顾&&搜索): search, presets, grouping,
// the completion filter and charts, CSV export, ListGridValue, the table's
// commands and the details tabs, reached through the running main window.
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "support/ProgressWatch.h"
#include "support/StatementTrace.h"
#include "ScheduleViewKit.h"

#include "core/AttachmentList.h"
#include "core/ChangeNotices.h"
#include "core/Attachments.h"
#include "core/LinkTextEdit.h"
#include "platform/Gbk.h"
#include "platform/SqlQuery.h"
#include "schedule/ScheduleReviewPanel.h"
#include "schedule/ScheduleReviewStore.h"
#include "schedule/ScheduleItemEditor.h"
#include "core/CheckedDateEdit.h"
#include "core/ReviewCharts.h"
#include "core/ExportFileDialogs.h"

#include <QChartView>
#include <QCheckBox>
#include <QRadioButton>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPieSeries>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using namespace ScheduleViewKit;

namespace {
// Drives the running program through its own buttons, menus and mouse clicks, then compares what
// the review panel, the account's tables and the exported files hold. A test usually writes any
// settings first, starts a Program whose clock stands at 2025-01-15 10:00, inserts rows straight
// into the account by SQL, and then opens the table, which reads the month at that moment. Rows
// inserted later are seen after a new search or an announced change. The tests share the test
// home, the replaced save dialog and the account behind Db(), so init and cleanup put the first
// two back around every test. Times in test data are written to the minute and parsed here by one
// fixed format.
QDateTime at(const char* text) { return QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd HH:mm")); }

// One occurrence to insert, in the field order the tests use for brace initialisation, so a new
// field belongs at the end. Texts are UTF-8. A series of 0 means a single item. Importance 0 to 3
// shows as 重要且紧急, 重要不紧急, 紧急不重要 and 不紧急不重要, while the default -1 is none of these. Progress 100
// counts as done.
struct Row {
    const char* title;
    const char* start;
    const char* end;
    qint64 series = 0;
    int importance = -1;
    int progress = 0;
    const char* remark = "";
    const char* summary = "";
};

// Returns the new occurrence's id, which the tests use to find the row again. The isgroup flag
// follows from the series id, so the two cannot disagree, and the alarm is set to the start time.
// The column list and the ten values must stay in the same order.
qint64 addRow(const Row& r)
{
    return ScheduleTestKit::insert(
        "insert into rctable (rctitle,startdate,enddate,groupid,isgroup,tasklevel,rwjindw,qvtext4,qvtext5,alarmdate) "
        "values (?,?,?,?,?,?,?,?,?,?)",
        {QString::fromUtf8(r.title), DbTime::toDb(at(r.start)), DbTime::toDb(at(r.end)), r.series, r.series > 0,
         r.importance, r.progress, QString::fromUtf8(r.remark), QString::fromUtf8(r.summary), DbTime::toDb(at(r.start))});
}

// A label is tied to the series id, not to one occurrence, so an item without a series cannot be
// labelled this way. Calling it twice for one series gives that series two labels.
void addLabel(qint64 series, const QString& label)
{
    ScheduleTestKit::insert("insert into rctasklinkplace (taskid,placename) values (?,?)", {series, label});
}

// Keeps the order of the rows, so comparing the result with a literal list checks the sorting as
// well as the contents.
QStringList titles(const QVector<ScheduleEntry>& rows)
{
    QStringList out;
    for (const ScheduleEntry& r : rows) out << r.title;
    return out;
}

// The shown rows (headings and rows) in tree order.
QStringList shownTitles(ScheduleReviewPanel* panel)
{
    QStringList out;
    // A row below a heading has a level other than 0 and gets two leading spaces, so the expected
    // lists show which heading a row stands under.
    for (const ScheduleEntry& r : panel->printRows()) out << (r.level ? QStringLiteral("  ") : QString()) + r.title;
    return out;
}

// Returns the first column of the first row as text. A failed statement, no row, a null and an
// empty text all come back as an empty string, so a check against QString() cannot tell them
// apart.
QString scalar(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    return q.run(sql, params) && !q.eof() ? q.value(0).toString() : QString();
}
} // namespace

// A Program lives inside the test that made it, so its window and boxes go when the test function
// returns, also when a failed check returns early.
class TestScheduleReview : public QObject {
    Q_OBJECT

    // The main window on the schedule view with its review table open
    // through the toolbar's 回顾&&搜索.
    static ScheduleReviewPanel* openTable(Program& p)
    {
        // Returns null when the page, the button or the shown table is missing, so callers check
        // the panel before using it. Rows have to be inserted before this call if the first read
        // is to find them.
        SchedulePage* v = p.showSchedule();
        if (!v) return nullptr;
        QAction* button = v->findChild<QAction*>("ToolButton10");
        // Finding the action by name is not enough: it must also sit on the toolbar, or the user
        // could not reach it.
        if (!button || !v->toolbar()->actions().contains(button)) return nullptr;
        button->trigger();
        return v->tableShown() ? v->reviewPanel() : nullptr;
    }
    // Gives the first row with this title in the model's order, or an invalid index when there is
    // none. Occurrences of a series share a title, so use rowWithId where it matters which one is
    // meant.
    static QModelIndex rowNamed(ScheduleReviewPanel* panel, const QString& title)
    {
        for (const QModelIndex& i : panel->model()->allIndexes())
            if (panel->model()->info(i).title == title) return i;
        return {};
    }
    // Picks one certain occurrence, even among rows of the same title. The invalid index returned
    // for an unknown id is also how a test sees that a deleted row has left the table.
    static QModelIndex rowWithId(ScheduleReviewPanel* panel, qint64 id)
    {
        for (const QModelIndex& i : panel->model()->allIndexes())
            if (panel->model()->info(i).id == id) return i;
        return {};
    }
    static void focusRow(ScheduleReviewPanel* panel, const QModelIndex& i)
    {
        // The row has to be scrolled into view first, because the click goes to a point of the
        // viewport and a row outside it would not be hit. A real click moves the current row and
        // the selection together, as a user's would.
        panel->table()->scrollTo(i);
        QTest::mouseClick(panel->table()->viewport(), Qt::LeftButton, {}, panel->table()->visualRect(i).center());
    }

private Q_SLOTS:
    void init() { TestHome::reset(); }
    // The save functions set by the tests capture local variables by reference. They must be
    // dropped after each test, also after a failed one, or a later export would call into
    // variables that no longer exist.
    void cleanup() { ExportFileDialogs::reset(); }

    // ---- search

    void searchAndPresets()
    {
        Program p(at("2025-01-15 10:00")); // a Wednesday
        addRow({"一月初", "2025-01-02 09:00", "2025-01-02 10:00"});
        addRow({"一月底", "2025-01-31 23:00", "2025-01-31 23:30"});
        addRow({"十二月", "2024-12-20 09:00", "2024-12-20 10:00"});
        addRow({"二月", "2025-02-03 09:00", "2025-02-03 10:00", 0, -1, 0, "", "总结里的暗号"});
        // This row starts in December and ends in January. The opening read goes by start and
        // leaves it out, while the later search by end time finds it.
        addRow({"跨月截止", "2024-12-30 09:00", "2025-01-03 10:00"});
        ScheduleReviewPanel* panel = openTable(p);
        QVERIFY(panel);
        // The month's occurrences by start, newest first; tick boxes unticked.
        QCOMPARE(titles(panel->allRows()), (QStringList{"一月底", "一月初"}));
        QVERIFY(!panel->fromPicker()->isChecked());
        QVERIFY(!panel->toPicker()->isChecked());
        // The pickers already hold the month's first and last day although they are unticked, so
        // ticking one starts from a sensible date.
        QCOMPARE(panel->fromPicker()->date(), QDate(2025, 1, 1));
        QCOMPARE(panel->toPicker()->date(), QDate(2025, 1, 31));
        // No date: all, newest start first.
        QTest::mouseClick(panel->searchButton(), Qt::LeftButton);
        QCOMPARE(titles(panel->allRows()), (QStringList{"二月", "一月底", "一月初", "跨月截止", "十二月"}));
        // Only 时间≤: up to and including that day.
        panel->toPicker()->setChecked(true);
        // The row starting on 2 January at 09:00 must still be found, so the limit covers the
        // whole day and not just its midnight.
        panel->toPicker()->setDate(QDate(2025, 1, 2));
        QTest::mouseClick(panel->searchButton(), Qt::LeftButton);
        QCOMPARE(titles(panel->allRows()), (QStringList{"一月初", "跨月截止", "十二月"}));
        // By 截止时间.
        panel->timeFieldBox()->setCurrentIndex(2);
        // With both ends set to 3 January the range is that single day. Only 跨月截止 ends on it, at
        // 10:00, while 一月初 ends a day earlier.
        panel->toPicker()->setDate(QDate(2025, 1, 3));
        panel->fromPicker()->setChecked(true);
        panel->fromPicker()->setDate(QDate(2025, 1, 3));
        QTest::mouseClick(panel->searchButton(), Qt::LeftButton);
        QCOMPARE(titles(panel->allRows()), QStringList{"跨月截止"});
        // A keyword only in the summary, with All and with 总结; not with 主题.
        panel->timeFieldBox()->setCurrentIndex(1);
        // The date limits are switched off again, or the February row would be outside the range
        // and the keyword checks below would find nothing.
        panel->fromPicker()->setChecked(false);
        panel->toPicker()->setChecked(false);
        panel->keywordEdit()->setText("暗号");
        // Index -1 is a box with no choice made and has to behave like index 0, All. Index 8 is
        // the summary.
        for (int field : {-1, 0, 8}) {
            panel->fieldBox()->setCurrentIndex(field);
            QTest::mouseClick(panel->searchButton(), Qt::LeftButton);
            QCOMPARE(titles(panel->allRows()), QStringList{"二月"});
        }
        panel->fieldBox()->setCurrentIndex(1);
        QTest::mouseClick(panel->searchButton(), Qt::LeftButton);
        QVERIFY(panel->allRows().isEmpty());
        // With All a keyword is looked for in the texts the table shows.
        panel->keywordEdit()->setText("一");
        panel->fieldBox()->setCurrentIndex(0);
        QTest::mouseClick(panel->searchButton(), Qt::LeftButton);
        // The two hits are 一月初 and 一月底. 二月 and 十二月 hold a different character.
        QCOMPARE(panel->allRows().size(), 2);

        // Presets fill and tick both pickers.
        QCOMPARE(panel->presetBox()->itemText(5), QStringLiteral("下周"));
        panel->choosePreset(5);
        QVERIFY(panel->fromPicker()->isChecked() && panel->toPicker()->isChecked());
        // Weeks run from Sunday to Saturday. Wednesday 15 January lies in the week of the 12th to
        // the 18th, so next week is the 19th to the 25th.
        QCOMPARE(panel->fromPicker()->date(), QDate(2025, 1, 19));
        QCOMPARE(panel->toPicker()->date(), QDate(2025, 1, 25));
        // The clock is moved while the panel is open, so the preset must read the time when it is
        // chosen. A Sunday opens its own week: the 19th gives the 19th to the 25th, not the week
        // that ended on the 18th.
        p.clock.set(at("2025-01-19 10:00")); // a Sunday
        panel->choosePreset(4);
        QCOMPARE(panel->fromPicker()->date(), QDate(2025, 1, 19));
        QCOMPARE(panel->toPicker()->date(), QDate(2025, 1, 25));
    }

    // The table opens on the month: every statement of that read takes its
    // rows from an index of the moments, none walks a whole table (at
    // 100 000 occurrences such a walk stops the window).
    void monthReadFromIndexes()
    {
        Program p(at("2025-01-15 10:00"));
        addRow({"一月初", "2025-01-02 09:00", "2025-01-02 10:00"});
        addRow({"十二月", "2024-12-20 09:00", "2024-12-20 10:00"});
        ScheduleReviewPanel* panel = nullptr;
        // The panel is assigned inside the callback, so the statements gathered are those run
        // while the view and its table open.
        const QStringList run = StatementsRunBy([&] { panel = openTable(p); });
        QVERIFY(panel);
        // Makes sure the statements collected belong to a read limited to the month, as the
        // December row is absent.
        QCOMPARE(titles(panel->allRows()), QStringList{"一月初"});
        int reads = 0;
        for (const QString& sql : run) {
            if (!sql.contains(QLatin1String("rctable"))) continue;
            ++reads;
            const QStringList plan = QueryPlanOf(sql);
            // An empty plan would let the loop below pass without having checked anything.
            QVERIFY2(!plan.isEmpty(), qPrintable(sql));
            for (const QString& step : plan)
                QVERIFY2(!step.contains(QRegularExpression(QStringLiteral("^SCAN (?!CONSTANT ROW)"))),
                         qPrintable(sql + QStringLiteral(" -> ") + plan.join(QLatin1String("; "))));
        }
        // Guards against a run in which no statement named rctable, where the loop would have
        // proved nothing.
        QVERIFY(reads >= 1);
    }

    // 全部 looks in the texts a row shows, never in its id, its series id
    // or its flags: typing a number finds only rows that show it. (The
    // rows' dates hold none of the digits 6, 7 and 8.)
    void keywordWithAllSkipsIdsAndFlags_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("the row's id") << "77" << QStringList{};
        QTest::newRow("its series id") << "66" << QStringList{};
        QTest::newRow("its progress") << "80" << QStringList{};
        // The rows' dates have months and days that begin with 0, so "-1" does not occur in them
        // either. A row dated the 10th would hold "-1" and break this case.
        QTest::newRow("its importance number") << "-1" << QStringList{};
        QTest::newRow("a number in a title") << "68" << QStringList{"丙 68"};
        QTest::newRow("a number in the remark") << "87" << QStringList{"乙"};
        // Of the three rows only 乙 has importance 0, which the table shows under this name. The
        // other two have -1.
        QTest::newRow("the shown importance") << "重要且紧急" << QStringList{"乙"};
    }
    // Runs once per data row with the same three rows inserted afresh. Ids and flags are written
    // out in the SQL so that the numbers searched for are known. Whoever changes a row must keep
    // its dates, title and remark free of the digits expected to find nothing.
    void keywordWithAllSkipsIdsAndFlags()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, found);
        Program p(at("2025-01-15 10:00"));
        ScheduleTestKit::insert("insert into rctable (id,rctitle,startdate,enddate,groupid,isgroup,tasklevel,rwjindw) "
                                "values (77,'甲','2025-01-02 09:00:00','2025-01-02 10:00:00',0,0,-1,0)");
        ScheduleTestKit::insert("insert into rctable (rctitle,startdate,enddate,groupid,isgroup,tasklevel,rwjindw,qvtext4) "
                                "values ('乙','2025-01-05 09:00:00','2025-01-05 10:00:00',66,1,0,80,'房间 87')");
        ScheduleTestKit::insert("insert into rctable (rctitle,startdate,enddate,groupid,isgroup,tasklevel,rwjindw) "
                                "values ('丙 68','2025-01-02 09:00:00','2025-01-02 09:30:00',0,0,-1,0)");
        ScheduleReviewPanel* panel = openTable(p);
        QVERIFY(panel);
        panel->fieldBox()->setCurrentIndex(0);
        QCOMPARE(panel->fieldBox()->currentText(), QStringLiteral("All"));
        panel->keywordEdit()->setText(keyword);
        // The pickers are unticked after opening, so the keyword alone decides what is found.
        QTest::mouseClick(panel->searchButton(), Qt::LeftButton);
        QStringList got = titles(panel->allRows());
        got.sort();
        QCOMPARE(got, found);
    }

    void reachedByKeyAndSetting()
    {
        {
            // The inner block ends this first Program before the home is reset and a second one
            // starts with other settings.
            Program p(at("2025-01-15 10:00"));
            addRow({"一月初", "2025-01-02 09:00", "2025-01-02 10:00"});
            SchedulePage* v = p.showSchedule();
            QVERIFY(v && !v->tableShown());
            // 全局 › 搜索视图 (Ctrl+E).
            QAction* key = nullptr;
            for (QAction* a : p.main->findChildren<QAction*>())
                if (a->text() == QStringLiteral("搜索视图")) key = a;
            QVERIFY(key);
            QCOMPARE(key->shortcut(), QKeySequence("Ctrl+E"));
            key->trigger();
            QVERIFY(v->tableShown());
            QCOMPARE(titles(v->reviewPanel()->allRows()), QStringList{"一月初"});
            // While the table is shown the month view's button must not look pressed, although it
            // was the view before.
            QVERIFY(!v->findChild<QAction*>("monthview")->isChecked());
            // A planner view hides the table again.
            v->findChild<QAction*>("monthview")->trigger();
            QVERIFY(!v->tableShown());
            QVERIFY(v->monthPlanner()->isVisible());
        }
        TestHome::reset();
        // Written before the Program starts, because the view reads its settings on opening.
        // ViewType 3 opens straight on the table. In ListGridValue cpN is the position of column N
        // and cwN its width, so this text swaps the first two columns and makes them 150 and 90
        // wide.
        writeConfig({{"SYS", "ViewType", "3"}, {"TASK", "ListGridValue", "cp0=1,cw0=150,cp1=0,cw1=90,"}});
        Program p(at("2025-01-15 10:00"));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v && v->tableShown());
        QHeaderView* header = v->reviewPanel()->table()->header();
        QCOMPARE(header->visualIndex(0), 1);
        QCOMPARE(header->visualIndex(1), 0);
        QCOMPARE(header->sectionSize(0), 150);
        QCOMPARE(header->sectionSize(1), 90);
        QVERIFY(v->reviewPanel()->gridValue().startsWith("cp0=1,cw0=150,cp1=0,cw1=90,"));
        v->saveLayout();
        IniFile ini(ConfigIniPath());
        // The setting named two columns only. What is saved covers the others too, with their own
        // places and widths, so column 2 follows at position 2 and width 120.
        QVERIFY(ini.readString("TASK", "ListGridValue", "").startsWith("cp0=1,cw0=150,cp1=0,cw1=90,cp2=2,cw2=120,"));
    }

    // ---- grouping, filter, charts

    void groupingFilterAndCharts()
    {
        Program p(at("2025-01-15 10:00"));
        const qint64 s1 = addSeries("两标签", at("2025-01-05 09:00"), at("2025-01-05 10:00"));
        addRow({"两标签", "2025-01-05 09:00", "2025-01-05 10:00", s1, 0});
        addLabel(s1, "工作");
        addLabel(s1, "家庭");
        const qint64 s2 = addSeries("工作完成", at("2025-01-06 09:00"), at("2025-01-06 10:00"));
        addRow({"工作完成", "2025-01-06 09:00", "2025-01-06 10:00", s2, 3, 100});
        addLabel(s2, "工作");
        // Without a series this row has no label and falls under 未设置 when grouped by label.
        addRow({"无标签", "2025-01-07 09:00", "2025-01-07 10:00", 0, 1});
        ScheduleReviewPanel* panel = openTable(p);
        QVERIFY(panel);
        // Triggers the menu entry of that name. An unknown name does nothing here and shows up in
        // the next comparison.
        const auto group = [&](const QString& name) {
            for (QAction* a : panel->groupMenu()->actions())
                if (a->text() == name) a->trigger();
        };
        group("标签");
        QCOMPARE(panel->groupButton()->text(), QStringLiteral("标签"));
        // A row with two labels stands under both headings, and 未设置 comes first. Within 工作 the
        // newest start leads, so 6 January is above 5 January.
        QCOMPARE(shownTitles(panel), (QStringList{"未设置", "  无标签", "工作", "  工作完成", "  两标签", "家庭", "  两标签"}));
        group("重要性");
        // Grouped by importance the four headings appear even when empty, as 紧急不重要 is here.
        QCOMPARE(shownTitles(panel), (QStringList{"重要且紧急", "  两标签", "重要不紧急", "  无标签", "紧急不重要",
                                                  "不紧急不重要", "  工作完成"}));
        // The pie leaves out the empty heading: four headings, three slices.
        QCOMPARE(panel->charts()->piePoints().size(), 3);
        // Hiding done rows keeps the headings; the charts count the rest.
        panel->filterMenu()->actions().at(1)->trigger();
        QCOMPARE(panel->filterButton()->text(), QStringLiteral("隐藏已完成的任务"));
        QCOMPARE(shownTitles(panel),
                 (QStringList{"重要且紧急", "  两标签", "重要不紧急", "  无标签", "紧急不重要", "不紧急不重要"}));
        QCOMPARE(panel->charts()->piePoints(), (QVector<QPair<QString, int>>{{"重要且紧急", 1}, {"重要不紧急", 1}}));
        // The third entry turns the filter round and leaves the done rows. Only 工作完成 has progress
        // 100, so one bar remains.
        panel->filterMenu()->actions().at(2)->trigger();
        QCOMPARE(panel->charts()->barPoints(), (QVector<QPair<QString, int>>{{"不紧急不重要", 1}}));
        // The charts: the pie on its page, saved as a real bitmap.
        panel->displayButton(ScheduleReviewPanel::PieDisplay)->click();
        QVERIFY(panel->charts()->pieView()->isVisible());
        QTemporaryDir dir;
        QString written;
        QVERIFY(panel->charts()->saveBitmap(ReviewCharts::Pie, dir.filePath("饼图"), &written));
        // The chosen name had no extension. The writer adds .bmp and reports the path it really
        // used through the last argument.
        QCOMPARE(written, dir.filePath("饼图.bmp"));
        QFile bmp(written);
        QVERIFY(bmp.open(QIODevice::ReadOnly));
        // A Windows bitmap file begins with the two bytes "BM", so this tells a real bitmap from
        // another image format saved under that name.
        QCOMPARE(bmp.read(2), QByteArray("BM"));
        // The charts' menu: 另存为图片 of the bar chart shown.
        panel->displayButton(ScheduleReviewPanel::BarDisplay)->click();
        // Answers the save dialog without showing it. The action writes whichever chart is
        // displayed, so the bar chart has to be switched to first.
        ExportFileDialogs::save = [&](QWidget*, const QString&, const QStringList&, int*, bool) {
            return dir.filePath("条形");
        };
        QAction* save = nullptr;
        for (QAction* a : panel->charts()->menu()->actions())
            if (a->text() == QStringLiteral("另存为图片")) save = a;
        QVERIFY(save);
        save->trigger();
        QFile bar(dir.filePath("条形.bmp"));
        QVERIFY(bar.open(QIODevice::ReadOnly));
        QCOMPARE(bar.read(2), QByteArray("BM"));
        // With the list shown it does nothing.
        panel->displayButton(ScheduleReviewPanel::ListDisplay)->click();
        ExportFileDialogs::save = [&](QWidget*, const QString&, const QStringList&, int*, bool) {
            return dir.filePath("列表");
        };
        save->trigger();
        QVERIFY(!QFile::exists(dir.filePath("列表.bmp")));
    }

    // ---- CSV

    // 导出当前窗口数据 of a list long from its start shows a window-modal
    // progress with 取消 at once and writes the list's bytes; 取消 writes
    // nothing and says nothing.
    void longCsvExportShowsProgressFromTheStartAndCancels()
    {
        Program p(at("2025-01-15 10:00"));
        const int n = LongWork::kLongRows;
        // Makes rows 1 to n in one statement. The minutes added run from 0 to 599, so starts lie
        // between 08:00 and 17:59 on 2 January and every row falls within the month shown on
        // opening. The comma and quotes in the title make the export quote its texts.
        QVERIFY(ScheduleTestKit::run(
            "insert into rctable (rctitle,startdate,enddate,groupid,isgroup,tasklevel,rwjindw) "
            "with recursive k(i) as (select 1 union all select i+1 from k where i<?) "
            "select '长列表日程 ' || i || ', \"引\"', datetime('2025-01-02 08:00:00', '+' || (i % 600) || ' minutes'), "
            "datetime('2025-01-02 09:00:00', '+' || (i % 600) || ' minutes'), 0, 0, i % 4, 0 from k",
            {n}));
        ScheduleReviewPanel* panel = openTable(p);
        QVERIFY(panel);
        QCOMPARE(panel->foundCount(), n);
        QTemporaryDir dir;
        QString chosen = dir.filePath("long");
        // Captures the name by reference, so the second run below can choose another file without
        // setting the dialog again.
        ExportFileDialogs::save = [&](QWidget*, const QString&, const QStringList&, int*, bool) { return chosen; };
        // The popup handler is called before the command is triggered, as it is when a user opens
        // the menu.
        auto exportAll = [&p] {
            p.main->findChild<SchedulePage*>()->tablePopupMenuPopup();
            p.main->findChild<SchedulePage*>()->plannerMenu()->findChild<QAction*>("N31")->trigger();
        };
        // Only a dialog shown from the start is seen: the usual one waits a minute.
        ProgressWatch watch(60000);
        exportAll();
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QCOMPARE(watch.labels, QStringList{"正在导出..."});
        QCOMPARE(p.boxes.texts(), QStringList{"导出完成！"});
        QFile f(dir.filePath("long.csv"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The export with progress must give the same bytes as encoding the rows in one go, so
        // working in portions may not drop or repeat a row.
        QCOMPARE(f.readAll(), ScheduleReviewStore::csv(panel->allRows()));
        // A progress dialog left open would be window-modal and keep blocking the main window.
        QVERIFY(!QApplication::activeModalWidget());

        p.boxes.clear();
        // Started over with true, the watch cancels the export when the dialog appears.
        watch.restart(true);
        chosen = dir.filePath("stopped");
        exportAll();
        QVERIFY(watch.sawDialog);
        QCOMPARE(p.boxes.count(), 0);
        QVERIFY(!QFile::exists(dir.filePath("stopped.csv")));
        QVERIFY(!QApplication::activeModalWidget());

        // A stop while the rows are encoded gives nothing.
        QVERIFY(!ScheduleReviewStore::csv(panel->allRows(), [](int done) { return done < 10; }));
    }

    void csvExport()
    {
        Program p(at("2025-01-15 10:00"));
        const qint64 s1 = addSeries("两标签", at("2025-01-05 09:00"), at("2025-01-05 10:00"));
        addRow({"两标签 \"引号\"", "2025-01-05 09:00", "2025-01-05 10:00", s1, 0});
        addLabel(s1, "工作");
        addLabel(s1, "家庭");
        // From midnight to midnight, which the export treats as a whole-day item and writes with
        // dates alone, without times.
        addRow({"全天", "2025-01-07 00:00", "2025-01-08 00:00", 0, 2});
        ScheduleReviewPanel* panel = openTable(p);
        QVERIFY(panel);
        QTemporaryDir dir;
        QString chosen = dir.filePath("x");
        QStringList filtersSeen;
        ExportFileDialogs::save = [&](QWidget*, const QString&, const QStringList& filters, int*, bool) {
            filtersSeen = filters;
            return chosen;
        };
        // The menu belongs to the schedule page and is shared with the planners, so the popup
        // handler runs first and the entry is then checked to be visible and enabled.
        QMenu* menu = p.main->findChild<SchedulePage*>()->plannerMenu();
        p.main->findChild<SchedulePage*>()->tablePopupMenuPopup();
        QAction* all = menu->findChild<QAction*>("N31");
        QVERIFY(all && all->isVisible() && all->isEnabled());
        all->trigger();
        QCOMPARE(filtersSeen, QStringList{"文件(*.csv)"});
        QCOMPARE(p.boxes.last(), QStringLiteral("导出完成！"));
        QFile f(dir.filePath("x.csv"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = Gbk::decode(f.readAll());
        f.close();
        // The expected text fixes the format byte for byte once decoded from GBK: the heading line
        // ends with a comma and the data lines do not, quotes inside a text are doubled, several
        // labels are joined by a space, and the newest start comes first.
        QCOMPARE(text,
                 QStringLiteral("\"主题\",\"开始时间\",\"结束时间\",\"重要性\",\"类型\",\"标签\",\r\n"
                                "\"全天\",\"2025-01-07\",\"2025-01-08\",\"紧急不重要\",\"\",\"\"\r\n"
                                "\"两标签 \"\"引号\"\"\",\"2025-01-05 09:00:00\",\"2025-01-05 10:00:00\",\"重要且紧急\",\"\","
                                "\"工作 家庭\"\r\n"));
        // An existing file asks; No keeps it.
        p.boxes.clear();
        p.boxes.queue(QMessageBox::No);
        chosen = dir.filePath("x.csv");
        all->trigger();
        // The question is the only box: after No, no message about a finished export follows.
        QCOMPARE(p.boxes.texts(), QStringList{"文件已经存在，确认覆盖吗？"});
        // A name ending in .CSV is kept; after grouping a row is written once
        // per heading, headings never.
        for (QAction* a : panel->groupMenu()->actions())
            if (a->text() == QStringLiteral("标签")) a->trigger();
        chosen = dir.filePath("Y.CSV");
        all->trigger();
        QFile g(dir.filePath("Y.CSV"));
        QVERIFY(g.open(QIODevice::ReadOnly));
        const QStringList lines = Gbk::decode(g.readAll()).split("\r\n", Qt::SkipEmptyParts);
        // One heading line, 全天 once, and 两标签 twice because it stands under both 工作 and 家庭. The
        // group headings themselves add no line.
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines.at(1).startsWith("\"全天\""));
        QVERIFY(lines.at(2).startsWith("\"两标签"));
        QVERIFY(lines.at(3).startsWith("\"两标签"));
        QVERIFY(!QFile::exists(dir.filePath("Y.CSV.csv")));
        // A file that cannot be written.
        chosen = dir.filePath("no/such/folder/z");
        all->trigger();
        QCOMPARE(p.boxes.last(), QStringLiteral("导出失败!"));
        // 导出当前选择日程: the selected rows only.
        panel->table()->selectionModel()->clear();
        const QModelIndex allDay = rowNamed(panel, "全天");
        panel->table()->selectionModel()->select(allDay, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        chosen = dir.filePath("sel");
        p.main->findChild<SchedulePage*>()->tablePopupMenuPopup();
        menu->findChild<QAction*>("N37")->trigger();
        QFile h(dir.filePath("sel.csv"));
        QVERIFY(h.open(QIODevice::ReadOnly));
        // Two line ends: the heading line and the one selected row.
        QCOMPARE(Gbk::decode(h.readAll()).count("\r\n"), 2);
    }

    // ---- the table's commands

    void tableCommands()
    {
        Program p(at("2025-01-15 10:00"));
        const qint64 series = addSeries("周会", at("2025-01-06 09:00"), at("2025-01-06 10:00"));
        const qint64 o1 = addRow({"周会", "2025-01-06 09:00", "2025-01-06 10:00", series});
        const qint64 o2 = addRow({"周会", "2025-01-13 09:00", "2025-01-13 10:00", series});
        const qint64 single = addRow({"单次", "2025-01-08 09:00", "2025-01-08 10:00"});
        const qint64 other = addRow({"另一个", "2025-01-09 09:00", "2025-01-09 10:00"});
        ScheduleReviewPanel* panel = openTable(p);
        QVERIFY(panel);
        SchedulePage* v = p.main->findChild<SchedulePage*>();
        // Opens the table's menu and triggers the entry with this text only if it is visible and
        // enabled. It returns false otherwise, so a check on the result also proves that the
        // command is offered for the current selection.
        auto command = [&](const QString& text) {
            v->tablePopupMenuPopup();
            for (QAction* a : v->plannerMenu()->actions())
                if (a->text() == text && a->isVisible() && a->isEnabled()) {
                    a->trigger();
                    return true;
                }
            return false;
        };
        // 编辑 on a row of a series asks the series question; Cancel opens nothing.
        focusRow(panel, rowNamed(panel, "周会"));
        // The answer has to be queued before the command runs, because the question appears while
        // the command is being triggered.
        p.boxes.queue(QMessageBox::Cancel);
        QVERIFY(command("编辑"));
        QVERIFY(p.boxes.last().startsWith("打开定期循环日程吗？"));
        QVERIFY(!ScheduleEditorExists());
        // 复制内部链接地址 of three rows.
        panel->selectAll();
        QVERIFY(command("复制内部链接地址"));
        const QString links = QApplication::clipboard()->text();
        // The table holds four rows and all are selected, so the mark appears four times. The text
        // ends with a line break and a space.
        QCOMPARE(links.count("{日程}"), 4);
        QVERIFY(links.endsWith("\r\n "));
        // 删除 asks for the selected rows.
        panel->table()->selectionModel()->clear();
        for (const char* t : {"单次", "另一个"})
            panel->table()->selectionModel()->select(rowNamed(panel, t),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
        p.boxes.clear();
        QVERIFY(command("删除"));
        QCOMPARE(p.boxes.texts(), QStringList{"从日历表中删除选择日程吗？"});
        QCOMPARE(scalar("select count(*) from rctable where id in (?,?)", {single, other}), QStringLiteral("0"));
        QCOMPARE(titles(panel->allRows()), (QStringList{"周会", "周会"}));
        // 转换为任务 removes only that occurrence; the series stays until its last goes.
        focusRow(panel, panel->model()->index(0, 0));
        const qint64 first = panel->focusedRow().id;
        QVERIFY(command("转换为任务"));
        QCOMPARE(scalar("select count(*) from rctable where groupid=?", {series}), QStringLiteral("1"));
        QCOMPARE(scalar("select count(*) from rcmytask where id=?", {series}), QStringLiteral("1"));
        QCOMPARE(scalar("select count(*) from mytask"), QStringLiteral("1"));
        QCOMPARE(panel->allRows().size(), 1);
        focusRow(panel, panel->model()->index(0, 0));
        QVERIFY(panel->focusedRow().id != first);
        QVERIFY(command("转换为任务"));
        // With its last occurrence converted, the series record goes too.
        QCOMPARE(scalar("select count(*) from rcmytask where id=?", {series}), QStringLiteral("0"));
        QVERIFY(panel->allRows().isEmpty());
        Q_UNUSED(o1);
        Q_UNUSED(o2);
    }

    // ---- details

    void detailTabs()
    {
        Program p(at("2025-01-15 10:00"));
        const qint64 three = addSeries("三次", at("2025-01-06 09:00"), at("2025-01-06 10:00"));
        for (const char* d : {"2025-01-06 09:00", "2025-01-07 09:00", "2025-01-08 09:00"})
            addRow({"三次", d, d, three});
        const qint64 two = addSeries("两次", at("2025-01-10 09:00"), at("2025-01-10 10:00"));
        const qint64 twoFirst = addRow({"两次", "2025-01-10 09:00", "2025-01-10 10:00", two, -1, 0, "旧备注"});
        addRow({"两次", "2025-01-11 09:00", "2025-01-11 10:00", two});
        addLabel(three, "工作");
        ScheduleTestKit::insert("insert into userinfo (uname,uxb,nodetype,kzfield2) values ('张三','男',2,'2')", {});
        // Read directly after the insert, before another insert changes the value.
        const qint64 zhang = Db().lastInsertId();
        ScheduleReviewPanel* panel = openTable(p);
        QVERIFY(panel);
        QTabWidget* tabs = panel->detailTabs();

        // The remark of a series of two stays on its occurrence.
        focusRow(panel, rowWithId(panel, twoFirst));
        QCOMPARE(panel->currentDetailId(), QString::number(panel->focusedRow().id));
        QCOMPARE(panel->remarkEdit()->toPlainText(), QStringLiteral("旧备注"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("附件 (0)"));
        QCOMPARE(tabs->tabText(3), QStringLiteral("人脉 (0)"));
        panel->remarkEdit()->setFocus();
        // The apostrophe would end a quoted SQL text early. It must come back from the table
        // unchanged.
        panel->remarkEdit()->setPlainText("它's 备注");
        panel->summaryEdit()->setPlainText("总结");
        panel->saveNotes();
        QCOMPARE(scalar("select qvtext4 from rctable where id=?", {twoFirst}), QStringLiteral("它's 备注"));
        QCOMPARE(scalar("select qvtext5 from rctable where id=?", {twoFirst}), QStringLiteral("总结"));
        // With just two occurrences the series' own remark stays empty.
        QCOMPARE(scalar("select ifnull(remarck,'') from rcmytask where id=?", {two}), QString());
        // In a series of three it also becomes the series' remark; a row
        // change saves it.
        focusRow(panel, rowNamed(panel, "三次"));
        panel->remarkEdit()->setPlainText("系列备注");
        focusRow(panel, rowNamed(panel, "两次"));
        QCOMPARE(scalar("select remarck from rcmytask where id=?", {three}), QStringLiteral("系列备注"));

        // Contacts through the picker.
        focusRow(panel, rowNamed(panel, "三次"));
        // Answers the contact picker as if 张三 had been chosen and confirmed.
        Tasks::SetContactPicker([&](QWidget*, QVector<Tasks::PickedContact>& chosen) {
            chosen = {{zhang, "张三", 0}};
            return true;
        });
        panel->contactMenu()->actions().first()->trigger();
        // The link is stored under the series id, not the occurrence's, which is why the other
        // occurrences show the same contact further down.
        QCOMPARE(scalar("select count(*) from useraction where flag=5 and typestr='日程' and linkid=? and useruid=?",
                        {three, zhang}),
                 QStringLiteral("1"));
        // The caption's wording depends on how it was last set: straight after choosing it reads
        // 关联人, and once a row is focused again it reads 人脉.
        QCOMPARE(tabs->tabText(3), QStringLiteral("关联人 (1)"));
        QCOMPARE(panel->contactList()->model()->rowCount(), 1);
        // Choosing again does not double the link.
        panel->contactMenu()->actions().first()->trigger();
        QCOMPARE(scalar("select count(*) from useraction where flag=5 and linkid=?", {three}), QStringLiteral("1"));
        // The picker captures a local variable by reference and cleanup does not reset it, so it
        // is taken away here as soon as it is no longer needed.
        Tasks::SetContactPicker({});
        focusRow(panel, rowNamed(panel, "两次"));
        QCOMPARE(tabs->tabText(3), QStringLiteral("人脉 (0)"));
        // Another occurrence of the series shows the series' contacts.
        focusRow(panel, panel->model()->index(2, 0));
        QCOMPARE(panel->focusedRow().title, QStringLiteral("三次"));
        QCOMPARE(tabs->tabText(3), QStringLiteral("人脉 (1)"));

        // A heading empties the details and leaves the captions.
        for (QAction* a : panel->groupMenu()->actions())
            if (a->text() == QStringLiteral("标签")) a->trigger();
        QVERIFY(panel->currentDetailId().isEmpty());
        // Heading 0 is 未设置 with the two 两次 rows, and heading 1 is 工作, the label given to 三次.
        const QModelIndex work = panel->model()->index(1, 0);
        QCOMPARE(panel->model()->info(work).title, QStringLiteral("工作"));
        const QModelIndex threeRow = panel->model()->index(0, 0, work);
        focusRow(panel, threeRow);
        QCOMPARE(panel->focusedRow().title, QStringLiteral("三次"));
        QCOMPARE(tabs->tabText(3), QStringLiteral("人脉 (1)"));
        focusRow(panel, work);
        QVERIFY(panel->model()->isHeading(panel->table()->currentIndex()));
        QVERIFY(panel->remarkEdit()->toPlainText().isEmpty());
        QCOMPARE(panel->contactList()->model()->rowCount(), 0);
        // The list is empty but the caption still shows the count of the row focused before.
        QCOMPARE(tabs->tabText(3), QStringLiteral("人脉 (1)"));
        // With no row shown, files are not taken by the list.
        QVERIFY(!panel->attachments()->dropEnabled());
        // An attachment stored for a row's series shows in its caption.
        QTemporaryDir dir;
        QFile file(dir.filePath("a.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        focusRow(panel, threeRow);
        QVERIFY(panel->attachments()->dropEnabled());
        // Answers the question of how to store the file, which would otherwise wait for a user.
        AttachmentList::dialogs().chooseStorage = [](QWidget*, int& kind, bool& sub) {
            kind = 0;
            sub = false;
            return true;
        };
        panel->attachments()->addDroppedFiles({file.fileName()});
        AttachmentList::resetDialogs();
        // Attachments, like contacts, are stored under the series id.
        QCOMPARE(scalar("select count(*) from doc where dbtype=2 and dbid=?", {three}), QStringLiteral("1"));
        // Going to the heading and back makes the panel load the row anew, so the caption shows
        // the count read from the account.
        focusRow(panel, work);
        focusRow(panel, threeRow);
        QCOMPARE(tabs->tabText(2), QStringLiteral("附件 (1)"));
    }

    // A remark the account refuses (a full disk) says in Chinese what failed
    // and what to do, never the engine's English text.
    void failedRemarkSaveSaysWhyInChinese()
    {
        Program p(at("2025-01-15 10:00"));
        const qint64 one = addRow({"一次", "2025-01-06 09:00", "2025-01-06 10:00"});
        ScheduleReviewPanel* panel = openTable(p);
        QVERIFY(panel);
        focusRow(panel, rowWithId(panel, one));
        panel->remarkEdit()->setFocus();
        // A remark long enough to need pages of its own.
        panel->remarkEdit()->setPlainText(QStringLiteral("存不进去的备注").repeated(4000));
        // The account may grow no page more: the engine's "full".
        QVERIFY(Db().exec("pragma max_page_count=" + Db().scalar("pragma page_count").toString()));
        panel->saveNotes();
        // The cap is lifted before anything is checked, so a failing check does not leave the
        // account unable to grow while the Program closes.
        QVERIFY(Db().exec("pragma max_page_count=1073741823"));
        QCOMPARE(p.boxes.count(), 1);
        QVERIFY2(p.boxes.last().startsWith(QStringLiteral("保存失败：磁盘空间已满")), qPrintable(p.boxes.last()));
        // The engine's own message is in English, so one Latin letter in the box would show that
        // it had leaked through.
        QVERIFY2(!p.boxes.last().contains(QRegularExpression("[A-Za-z]")), qPrintable(p.boxes.last()));
        // The failed save must leave no part of the remark in the row.
        QCOMPARE(scalar("select ifnull(qvtext4,'') from rctable where id=?", {one}), QString());
    }

    void followsChangesMadeElsewhere()
    {
        Program p(at("2025-01-15 10:00"));
        const qint64 a = addRow({"甲", "2025-01-05 09:00", "2025-01-05 10:00"});
        const qint64 b = addRow({"乙", "2025-01-06 09:00", "2025-01-06 10:00"});
        ScheduleReviewPanel* panel = openTable(p);
        QVERIFY(panel);
        for (QAction* g : panel->groupMenu()->actions())
            if (g->text() == QStringLiteral("重要性")) g->trigger();
        focusRow(panel, rowWithId(panel, a));
        // Renamed and marked done by another window: the table follows,
        // grouping and focused row kept.
        Db().exec("update rctable set rctitle='甲改',rwjindw=100 where id=?", {a});
        ChangeNotices::announce(RecordKind::ScheduleOccurrence, a, ChangeKind::Updated);
        // The refresh may run later from the event loop, so the check is repeated until it holds
        // or times out. The checks after it rely on the refresh being done.
        QTRY_COMPARE(panel->model()->info(rowWithId(panel, a)).title, QStringLiteral("甲改"));
        QCOMPARE(panel->focusedRow().id, qint32(a));
        QCOMPARE(panel->groupButton()->text(), QStringLiteral("重要性"));
        // The first top row is still a heading, so the refresh has rebuilt the groups and not
        // fallen back to a flat list.
        QVERIFY(panel->model()->isHeading(panel->model()->index(0, 0)));
        // Deleted elsewhere: the row leaves.
        Db().exec("delete from rctable where id=?", {b});
        ChangeNotices::announce(RecordKind::ScheduleOccurrence, b, ChangeKind::Deleted);
        QTRY_VERIFY(!rowWithId(panel, b).isValid());
    }

    // The planners open without the table; the table is made when it is first
    // reached and then holds what the account holds at that moment, in the
    // column layout read at the view's opening.
    void madeWhenFirstReached()
    {
        writeConfig({{"TASK", "ListGridValue", "cp0=1,cw0=150,cp1=0,cw1=90,"}});
        Program p(at("2025-01-15 10:00"));
        addRow({"开始前", "2025-01-05 09:00", "2025-01-05 10:00"});
        SchedulePage* v = p.showSchedule();
        QVERIFY(v && !v->tableShown());
        QVERIFY(v->monthPlanner()->isVisible());
        // Looks through the view's children without asking the view for its panel, so the check
        // itself cannot bring the table into being.
        QVERIFY(!v->findChild<ScheduleReviewPanel*>());
        // Added after the view opened, elsewhere, and marked done there.
        const qint64 later = addRow({"之后加的", "2025-01-20 09:00", "2025-01-20 10:00", 0, 1, 100});
        ChangeNotices::announce(RecordKind::ScheduleOccurrence, later, ChangeKind::Inserted);
        // Gives the announcement a chance to be delivered. A change notice alone must not cause
        // the table to be made.
        QApplication::processEvents();
        QVERIFY(!v->findChild<ScheduleReviewPanel*>());

        QAction* button = v->findChild<QAction*>("ToolButton10");
        QVERIFY(button);
        button->trigger();
        QVERIFY(v->tableShown());
        ScheduleReviewPanel* panel = v->reviewPanel();
        QCOMPARE(v->findChildren<ScheduleReviewPanel*>().size(), 1);
        QStringList found = titles(panel->allRows());
        // Sorted because only the contents matter here, not the order.
        found.sort();
        QCOMPARE(found, (QStringList{"之后加的", "开始前"}));
        // The row was already done when it was announced, and the table did not exist then, so the
        // value must come from a read at first showing.
        QCOMPARE(panel->model()->info(rowNamed(panel, "之后加的")).progress, 100);
        QHeaderView* header = panel->table()->header();
        QCOMPARE(header->visualIndex(0), 1);
        QCOMPARE(header->sectionSize(0), 150);
        QCOMPARE(header->sectionSize(1), 90);
        // Its context menu is the view's table menu.
        focusRow(panel, rowNamed(panel, "之后加的"));
        v->tablePopupMenuPopup();
        QVERIFY(v->findChild<QAction*>("N31")->isVisible());
        QVERIFY(v->findChild<QAction*>("N31")->isEnabled());
        // A planner view again, then the table: the same table, searched anew.
        v->findChild<QAction*>("monthview")->trigger();
        QVERIFY(!v->tableShown());
        button->trigger();
        // The panel is reused, so pointers to it held by others stay valid when the views are
        // switched.
        QCOMPARE(v->reviewPanel(), panel);
        QCOMPARE(panel->allRows().size(), 2);
    }

    // A view closed without the table ever shown writes back the column
    // layout it read, whole, as the table gives it once shown.
    void layoutKeptWhenNeverShown()
    {
        writeConfig({{"TASK", "ListGridValue", "cp0=1,cw0=150,cp1=0,cw1=90,"}});
        Program p(at("2025-01-15 10:00"));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v && !v->tableShown());
        v->saveLayout();
        const QString saved = IniFile(ConfigIniPath()).readString("TASK", "ListGridValue", "");
        // The two stored columns keep their values and the missing ones are filled in, up to
        // column 5, although no table exists to ask.
        QVERIFY(saved.startsWith("cp0=1,cw0=150,cp1=0,cw1=90,cp2=2,cw2=120,cp3=3,"));
        QVERIFY(saved.endsWith(",cp5=5,cw5=200,"));
        v->findChild<QAction*>("ToolButton10")->trigger();
        QVERIFY(v->tableShown());
        // The table made afterwards must describe its layout with exactly the same text, so the
        // code that fills in the missing columns and the table's own defaults have to be changed
        // together.
        QCOMPARE(v->reviewPanel()->gridValue(), saved);
    }

    // ---- end to end

    void editorItemFoundAndExported()
    {
        Program p(at("2025-01-15 10:00"));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        // An item saved in the schedule item editor.
        QVERIFY(TestWidgets::triggerAction(v->toolbar(), "新日程"));
        // The editor may be destroyed when it closes. A QPointer turns null then instead of
        // dangling.
        QPointer<ScheduleItemEditor> e = ScheduleItemEditor::sharedEditor(false);
        QVERIFY(e && e->isVisible());
        e->subjectEdit->setText("编辑器里的日程");
        e->startdate->setDate(QDate(2025, 1, 16));
        e->enddate->setDate(QDate(2025, 1, 16));
        e->starttime->setTime(QTime(9, 0));
        e->endtime->setTime(QTime(10, 0));
        e->actSaveClose->trigger();
        // Deferred deletions wait for the event loop, which this test does not return to here.
        // Sending them now finishes the editor's closing before the search.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // 日程表 › 回顾&&搜索 with a keyword.
        v->findChild<QAction*>("ToolButton10")->trigger();
        ScheduleReviewPanel* panel = v->reviewPanel();
        // The table is read when it opens. The search then narrows it by keyword, so the item is
        // shown to be findable and not just present.
        panel->keywordEdit()->setText("编辑器");
        QTest::mouseClick(panel->searchButton(), Qt::LeftButton);
        QCOMPARE(titles(panel->allRows()), QStringList{"编辑器里的日程"});
        QTemporaryDir dir;
        ExportFileDialogs::save = [&](QWidget*, const QString&, const QStringList&, int*, bool) {
            return dir.filePath("found");
        };
        v->tablePopupMenuPopup();
        v->plannerMenu()->findChild<QAction*>("N31")->trigger();
        QFile f(dir.filePath("found.csv"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Title and start time are checked side by side, so the date and time entered in the
        // editor have travelled through the account into the file.
        QVERIFY(Gbk::decode(f.readAll()).contains("\"编辑器里的日程\",\"2025-01-16 09:00:00\""));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the code moc makes for it has to be
// included after it. Without that include the program does not link.
QM_TEST_MAIN(TestScheduleReview)
#include "tst_schedulereview.moc"
