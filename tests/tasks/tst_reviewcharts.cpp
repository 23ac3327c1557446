// The charts of the review page: what the groupings and the completed
// filter give the pie and bar series, when they are rebuilt, and copying
// and saving the shown chart through its menu.
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "tasks/ListWidgets.h"
#include "TaskRows.h"

#include "tasks/ReviewPage.h"
#include "core/ReviewCharts.h"
#include "core/ExportFileDialogs.h"
#include "tasks/Tasks.h"
#include "tasks/TasksPage.h"

#include <QBarSet>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHorizontalBarSeries>
#include <QImageReader>
#include <QMenu>
#include <QPushButton>
#include <QPieSeries>
#include <QPieSlice>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeView>

using namespace TaskRows;

namespace {

const QDateTime kNow(QDate(2024, 5, 20), QTime(10, 30, 15));

// Writes the pairs as "label=value" in their given order, such as 工作=2, so one comparison checks
// labels, counts and order together. No points gives an empty string.
QString points(const QVector<QPair<QString, int>>& list)
{
    QStringList out;
    for (const auto& [label, value] : list) out << QStringLiteral("%1=%2").arg(label).arg(value);
    return out.join(' ');
}

} // namespace

class TestReviewCharts : public QObject {
    Q_OBJECT

    TasksPage* view_ = nullptr;
    std::unique_ptr<TestAccount> account_;
    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    // Only aFailedSaveIsReported uses it, as an existing place under which the wanted folder is
    // missing.
    QTemporaryDir dir_;

    ReviewPage* page() const { return view_->reviewPage(); }
    ReviewCharts* charts() const { return page()->charts(); }

    void openView()
    {
        view_ = ListWidgets::openTaskView(900, 600);
        QVERIFY(view_);
        Tasks::ShowTaskSearch();
    }
    void choose(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a->trigger();
        QFAIL(qPrintable("no menu item " + text));
    }
    // Every task, whatever its dates.
    void search()
    {
        // Entry 0 is the blank time field. The tasks here have no times, so any other field would
        // leave them all out.
        page()->timeFieldBox()->setCurrentIndex(0);
        QTest::mouseClick(page()->searchButton(), Qt::LeftButton);
    }
    // Labelled tasks: 工作 with a done and an open task, 家 with the open
    // task and one more done task, one task without labels.
    void labelledTasks()
    {
        // Progress decides what the filter counts: done and home done are complete with 100, open
        // and bare are not. The task open gets both labels and is therefore counted twice.
        const int open = add("open", 0, 0, 30);
        const int done = add("done", 0, 1, 100);
        const int home = add("home done", 0, 2, 100);
        add("bare", 0, 3, 0);
        for (const auto& [task, name] : QVector<QPair<int, QString>>{{open, "工作"}, {done, "工作"}, {open, "家"}, {home, "家"}})
            exec("insert into tasklinkplace (taskid, placename) values (?, ?)", {task, name});
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        account_ = std::make_unique<TestAccount>("charts");
        clock_ = std::make_unique<FixedClock>(kNow);
        boxes_ = std::make_unique<MsgBoxAnswerer>();
    }
    void cleanup()
    {
        delete view_;
        view_ = nullptr;
        // The save stubs refer to local variables of their test, so they must be gone before the
        // next one starts.
        ExportFileDialogs::reset();
        boxes_.reset();
        clock_.reset();
        account_.reset();
    }

    void groupsBecomeSlicesAndBars()
    {
        labelledTasks();
        openView();
        search();
        choose(page()->groupMenu(), "标签");
        // A task under two labels counts once in each; slices go by
        // ascending value, bars keep the groups' order.
        QCOMPARE(points(charts()->barPoints()), QStringLiteral("未设置=1 工作=2 家=2"));
        QCOMPARE(points(charts()->piePoints()), QStringLiteral("未设置=1 工作=2 家=2"));
        // The share is taken of the counted entries, not of the tasks: 1 of 1+2+2 is 20%, although
        // there are only four tasks.
        QCOMPARE(charts()->pieSeries()->slices().first()->label(), QStringLiteral("未设置 20%"));
        // Each group is a bar set of its own, which is what lets every bar have its own colour.
        QCOMPARE(charts()->barSeries()->barSets().size(), 3);
        QVERIFY(charts()->barSeries()->barSets()[0]->color() != charts()->barSeries()->barSets()[1]->color());
    }

    void onlyCompletedTasksAreCountedWhenChosen()
    {
        labelledTasks();
        openView();
        search();
        choose(page()->groupMenu(), "标签");
        choose(page()->filterMenu(), "只显示已完成的任务");
        // 未设置 holds no completed task: no slice.
        QCOMPARE(points(charts()->piePoints()), QStringLiteral("工作=1 家=1"));
        QCOMPARE(points(charts()->barPoints()), QStringLiteral("工作=1 家=1"));
        choose(page()->filterMenu(), "隐藏已完成的任务");
        // Of the open tasks, bare counts under 未设置, while open counts under both 工作 and 家.
        QCOMPARE(points(charts()->barPoints()), QStringLiteral("未设置=1 工作=1 家=1"));
    }

    void importanceWithoutValuesGivesOneSlice()
    {
        add("a", 0, 0);
        add("b", 0, 1);
        openView();
        search();
        choose(page()->groupMenu(), "重要性");
        // The four importance groups exist in the list but hold nothing, and a count of zero gets
        // no slice, so 未设置 has 2 of 2.
        QCOMPARE(points(charts()->piePoints()), QStringLiteral("未设置=2"));
        QCOMPARE(charts()->pieSeries()->slices().first()->label(), QStringLiteral("未设置 100%"));
    }

    void ungroupedResultsGiveEmptyCharts()
    {
        labelledTasks();
        openView();
        search();
        choose(page()->groupMenu(), "标签");
        QCOMPARE(charts()->pieSeries()->count(), 3);
        // A search keeps the charts of the last grouping...
        search();
        QTest::mouseClick(page()->viewButton(ReviewPage::PieView), Qt::LeftButton);
        QCOMPARE(charts()->pieSeries()->count(), 3);
        // ...and the next rebuild of the flat rows empties them.
        choose(page()->filterMenu(), "显示已完成的任务");
        // The filter choice triggers the rebuild. After a new search the rows are flat, and
        // without groups there is nothing to count.
        QCOMPARE(charts()->pieSeries()->count(), 0);
        QCOMPARE(charts()->barSeries()->count(), 0);
        QVERIFY(charts()->pieView()->isVisible());
    }

    void saveAsPictureWritesABitmap_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("pie, no extension") << int(ReviewPage::PieView) << "pie" << "pie.bmp";
        // A foreign extension is kept and .bmp is added after it, not put in its place.
        QTest::newRow("bar, other extension") << int(ReviewPage::BarView) << "bar.png" << "bar.png.bmp";
        // The extension is compared without regard to case, so no second one is added.
        QTest::newRow("upper-case extension") << int(ReviewPage::PieView) << "PIE.BMP" << "PIE.BMP";
        // The dialog is still asked for a name in list mode, as the title check below shows, but
        // no file is written.
        QTest::newRow("list mode") << int(ReviewPage::ListView) << "list" << "";
    }
    void saveAsPictureWritesABitmap()
    {
        QFETCH(int, mode);
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        labelledTasks();
        openView();
        search();
        choose(page()->groupMenu(), "标签");
        QTest::mouseClick(page()->viewButton(mode), Qt::LeftButton);
        QTemporaryDir dir;
        QString title;
        // Stands in for the file dialog and records the title. If the offered filters are not
        // exactly the bitmap one, it returns an empty name like a cancelled dialog, and the check
        // for the file then fails.
        ExportFileDialogs::save = [&](QWidget*, const QString& t, const QStringList& filters, int*, bool) {
            title = t;
            if (filters != QStringList{"位图(*.bmp)"}) return QString();
            return dir.filePath(chosen);
        };
        // Lets the event loop run, so that the chart just switched to can be laid out and drawn
        // before it is saved.
        QTest::qWait(50);
        choose(charts()->menu(), "另存为图片");
        QCOMPARE(title, QStringLiteral("另存为图片"));
        if (written.isEmpty()) {
            QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
            return;
        }
        const QString path = dir.filePath(written);
        QFile f(path);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
        // A bitmap file starts with the letters BM, so this checks the real content and not just
        // the name.
        QCOMPARE(f.read(2), QByteArray("BM"));
        f.close();
        QImageReader reader(path);
        QCOMPARE(reader.format(), QByteArray("bmp"));
        const QImage img = reader.read();
        QChartView* shown = mode == ReviewPage::PieView ? charts()->pieView() : charts()->barView();
        // The picture is in device pixels: a view of 400 by 300 at a ratio of 2 gives 800 by 600.
        QCOMPARE(img.size(), shown->size() * shown->devicePixelRatio());
        // The picture holds more than the white background.
        QSet<QRgb> colours;
        // Every fourth pixel in both directions is enough to meet the bars or slices and keeps the
        // loop short.
        for (int y = 0; y < img.height(); y += 4)
            for (int x = 0; x < img.width(); x += 4) colours.insert(img.pixel(x, y));
        QVERIFY(colours.size() > 3);
        QCOMPARE(boxes_->count(), 0);
    }

    void aFailedSaveIsReported()
    {
        labelledTasks();
        openView();
        search();
        choose(page()->groupMenu(), "标签");
        QTest::mouseClick(page()->viewButton(ReviewPage::BarView), Qt::LeftButton);
        ExportFileDialogs::save = [&](QWidget*, const QString&, const QStringList&, int*, bool) {
            // The folders in this path are never created, so the file cannot be opened for
            // writing.
            return dir_.filePath("no/such/folder/chart");
        };
        choose(charts()->menu(), "另存为图片");
        QVERIFY2(boxes_->last().startsWith(QStringLiteral("导出失败!")), qPrintable(boxes_->last()));
    }

    void copyPutsTheShownChartOnTheClipboard()
    {
        labelledTasks();
        openView();
        search();
        choose(page()->groupMenu(), "标签");
        // Emptied first, so that the null image after 复制 in list view proves that nothing was
        // copied there.
        QGuiApplication::clipboard()->clear();
        choose(charts()->menu(), "复制");
        QVERIFY(QGuiApplication::clipboard()->image().isNull());
        QTest::mouseClick(page()->viewButton(ReviewPage::PieView), Qt::LeftButton);
        choose(charts()->menu(), "复制");
        const QImage img = QGuiApplication::clipboard()->image();
        QVERIFY(!img.isNull());
        // As with the saved file, the size is the shown view's in device pixels.
        QCOMPARE(img.size(), charts()->pieView()->size() * charts()->pieView()->devicePixelRatio());
    }
};

QM_TEST_MAIN(TestReviewCharts)
#include "tst_reviewcharts.moc"
