// The schedule view's printing as long work: 打印预览 makes the report of
// the view under a window-modal progress with 取消 (at once for many items)
// and draws its pages under a second one; 取消 at either stage leaves no
// preview. 文件 › 打印 makes the report under a progress of its own; 取消
// there prints nothing. The reports made in steps list every item on the
// days SchedulePrint::fallsOn gives, as the reports made at once.
#include "support/PdfPages.h"
#include "support/ProgressWatch.h"
#include "support/TestMain.h"
#include "PrintItems.h"
#include "ScheduleViewKit.h"

#include "core/ReportPreview.h"
#include "schedule/SchedulePrint.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

using namespace ScheduleViewKit;

using namespace PrintItems;

namespace {


const QString kLaying = QStringLiteral("正在准备打印预览...");
const QString kDrawing = QStringLiteral("正在生成预览页面...");
const QString kPrinting = QStringLiteral("正在准备打印...");
const QString kPrintingPages = QStringLiteral("正在打印...");
// Longer than any test runs: only work that shows its progress from its
// start shows one.
constexpr int kNeverMs = 3600 * 1000;

enum class View { Month, Week, Review };

// Items on the days around Wednesday 5 March 2025, a few a day.
void addItems(int count)
{
    Transaction t(Db());
    for (int i = 0; i < count; ++i) {
        const QDateTime start = at("2025-03-03 08:00").addDays(i % 5).addSecs(10 * (i / 5));
        addOccurrence(QStringLiteral("会议%1").arg(i, 4, 10, QLatin1Char('0')), start, start.addSecs(1800));
    }
    QVERIFY(t.commit());
}


// Items whose days are told by their ends, kinds and all-day marks.
QVector<SchedulePrintItem> trickyItems()
{
    return {printItem("夜班", "2025-03-01 22:00", "2025-03-02 02:00"),
            printItem("全天", "2025-03-04 00:00", "2025-03-05 00:00", true),
            printItem("两天", "2025-03-05 00:00", "2025-03-07 00:00", true),
            printItem("同日全天", "2025-03-06 00:00", "2025-03-06 00:00", true),
            printItem("倒置全天", "2025-03-06 00:00", "2025-03-05 00:00", true),
            printItem("到午夜", "2025-03-03 20:00", "2025-03-04 00:00"),
            printItem("跨三天", "2025-03-02 10:00", "2025-03-04 09:00"),
            printItem("张三-阳历生日", "2025-03-03 00:00", "2025-03-05 00:00", true, "人脉"),
            printItem("无结束", "2025-03-06 09:00", "")};
}

} // namespace

Q_DECLARE_METATYPE(View)

class TestSchedulePrintProgress : public QObject {
    Q_OBJECT

    static void showView(SchedulePage* v, View view)
    {
        const char* name = view == View::Month ? "monthview" : view == View::Week ? "weekview" : "ToolButton10";
        v->findChild<QAction*>(QLatin1String(name))->trigger();
        QCoreApplication::processEvents();
    }

    static QPrintPreviewDialog* shownPreview(SchedulePage* v)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QPrintPreviewDialog* d : v->findChildren<QPrintPreviewDialog*>())
            if (d->isVisible()) return d;
        return nullptr;
    }

private Q_SLOTS:
    void cleanup() { SchedulePrint::choosePrinter = savedChooser_; }

    void previewShowsProgressAndCancels_data()
    {
        QTest::addColumn<View>("view");
        QTest::newRow("月") << View::Month;
        QTest::newRow("周") << View::Week;
        QTest::newRow("回顾") << View::Review;
    }
    // Both stages show a window-modal progress with 取消; 取消 while the
    // report is made opens nothing, 取消 while its pages are drawn closes
    // the preview; the button works again afterwards, with the same report.
    void previewShowsProgressAndCancels()
    {
        QFETCH(View, view);
        Program p(at("2025-03-05 10:00"));
        addItems(40);
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        showView(v, view);
        QAction* button = v->findChild<QAction*>("printButton");
        QVERIFY(button);

        ProgressWatch watch;
        button->trigger();
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QCOMPARE(watch.labels, QStringList({kLaying, kDrawing}));
        QPrintPreviewDialog* preview = shownPreview(v);
        QVERIFY(preview);
        QVERIFY(v->lastPreviewedReport());
        const QString html = v->lastPreviewedReport()->html();
        // The month's cells list each day's first items; the other views list all.
        QVERIFY2(html.contains(view == View::Month ? QStringLiteral("会议0000") : QStringLiteral("会议0039")),
                 qPrintable(html.left(400)));
        delete preview;

        watch.restart(true);
        button->trigger();
        QCOMPARE(watch.labels, QStringList{kLaying});
        QVERIFY(!shownPreview(v));

        watch.restart(true);
        watch.cancelLabel = kDrawing;
        button->trigger();
        QCOMPARE(watch.labels, QStringList({kLaying, kDrawing}));
        QTRY_VERIFY(!shownPreview(v));

        watch.restart(false);
        watch.cancelLabel.clear();
        button->trigger();
        QVERIFY(shownPreview(v));
        QCOMPARE(v->lastPreviewedReport()->html(), html);
        delete shownPreview(v);
    }

    // A week of many items shows the progress of its preview from the start
    // (Ctrl+P of the main window), not after the usual wait.
    void manyItemsShowProgressFromTheStart()
    {
        Program p(at("2025-03-05 10:00"));
        addItems(kLongPreviewRows);
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        showView(v, View::Week);
        ProgressWatch watch(kNeverMs);
        p.main->printPreviewAction()->trigger();
        QCOMPARE(watch.labels.value(0), kLaying);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QVERIFY(shownPreview(v));
        QVERIFY(v->lastPreviewedReport()->html().contains(QStringLiteral("会议%1").arg(kLongPreviewRows - 1)));
        delete shownPreview(v);
    }

    // 文件 › 打印: the report is made under its progress, then the printer
    // is asked for; 取消 asks for none and prints nothing.
    void printShowsProgressAndCancels()
    {
        Program p(at("2025-03-05 10:00"));
        addItems(40);
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        showView(v, View::Week);
        QAction* print = menuItem(*p.main, "文件", "打印");
        QVERIFY(print && print->isEnabled());
        QTemporaryDir dir;
        const QString pdf = dir.filePath("printed.pdf");
        int asked = 0;
        SchedulePrint::choosePrinter = [&](QWidget*, QPrinter& printer) {
            ++asked;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        ProgressWatch watch;
        print->trigger();
        QCOMPARE(watch.labels, QStringList({kPrinting, kPrintingPages}));
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QCOMPARE(asked, 1);
        QVERIFY(QFileInfo(pdf).size() > 0);
        QCOMPARE(p.boxes.count(), 0);

        QVERIFY(QFile::remove(pdf));
        watch.restart(true);
        print->trigger();
        QCOMPARE(watch.labels, QStringList{kPrinting});
        QCOMPARE(asked, 1);
        QVERIFY(!QFile::exists(pdf));

        // 取消 while the pages are laid out and printed: no file is left
        // and nothing says the print failed.
        watch.restart(true);
        watch.cancelLabel = kPrintingPages;
        print->trigger();
        QCOMPARE(watch.labels, QStringList({kPrinting, kPrintingPages}));
        QCOMPARE(asked, 2);
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(p.boxes.count(), 0);
    }

    // The week's day list prints the pages its whole HTML makes when read
    // at once (pictures included), for a week on one page and one on many.
    void weekPagesAsItsWholeHtml_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one page") << 10;
        QTest::newRow("many pages") << 800;
    }
    void weekPagesAsItsWholeHtml()
    {
        QFETCH(int, count);
        QVector<SchedulePrintItem> items = trickyItems();
        for (int i = 0; i < count; ++i) {
            SchedulePrintItem item = printItem("会议", "2025-03-03 08:00", "2025-03-03 08:30");
            item.caption = QStringLiteral("会议%1").arg(i);
            item.start = item.start.addDays(i % 5).addSecs(10 * i);
            item.end = item.start.addSecs(1800);
            item.icons = {i % 3, 5};
            items << item;
        }
        auto icon = [](int image) {
            QImage picture(16, 16, QImage::Format_ARGB32);
            picture.fill(QColor::fromHsv(image * 40, 200, 200));
            return picture;
        };
        const Report week = SchedulePrint::dayReport(QDate(2025, 3, 3), 7, items, icon);
        Report whole = week;
        whole.setHtml(week.html());
        const int pages = whole.pageCount();
        QCOMPARE(week.pageCount(), pages);
        QVERIFY(count < 100 ? pages == 1 : pages > 10);
        QTemporaryDir dir;
        const QString a = dir.filePath("week.pdf"), b = dir.filePath("whole.pdf");
        QVERIFY(week.savePdf(a));
        QVERIFY(whole.savePdf(b));
        QCOMPARE(PdfPages::text(a, false), PdfPages::text(b, false));
        QVERIFY(PdfPages::text(a, false).contains(QStringLiteral("会议%1").arg(count - 1)));
        for (int page : {1, pages / 2 + 1, pages}) {
            const QImage drawn = PdfPages::image(a, page, 100), expected = PdfPages::image(b, page, 100);
            QVERIFY(!drawn.isNull());
            QVERIFY2(drawn == expected, qPrintable(QStringLiteral("page %1").arg(page)));
        }
    }

    // The day list made in steps lists on each day the items fallsOn gives,
    // in their order; a stop ends the making.
    void dayListFollowsTheItemsDays()
    {
        const QVector<SchedulePrintItem> items = trickyItems();
        const QDate first(2025, 3, 1);
        const int days = 7;
        QStringList expected;
        for (int k = 0; k < days; ++k) {
            const QDate d = first.addDays(k);
            expected << d.toString(QStringLiteral("yyyy年MM月dd日  ")) + QLocale(QLocale::Chinese).dayName(d.dayOfWeek());
            const QVector<SchedulePrintItem> on = SchedulePrint::itemsOn(items, d);
            if (on.isEmpty()) expected << QStringLiteral(" ");
            for (const SchedulePrintItem& i : on) expected << SchedulePrint::dayTimeText(i) + QLatin1Char(' ') + i.caption;
        }
        int told = 0;
        const Report stepped = SchedulePrint::dayReport(first, days, items, {}, [&told](int) { return ++told > 0; });
        QVERIFY(told >= items.size());
        QCOMPARE(stepped.html(), SchedulePrint::dayReport(first, days, items, {}).html());
        QCOMPARE(stepped.document()->toPlainText().split(QLatin1Char('\n')), expected);
        const Report stopped = SchedulePrint::dayReport(first, days, items, {}, [](int done) { return done < 3; });
        QVERIFY(!stopped.html().contains(QStringLiteral("星期")));
    }

    // Each cell of the month calendar lists the first items of its day that
    // fallsOn gives, as many as fit.
    void monthCellsFollowTheItemsDays()
    {
        QVector<SchedulePrintItem> items = trickyItems();
        for (int i = 0; i < 12; ++i) items << printItem("忙", "2025-03-06 08:00", "2025-03-06 09:00");
        const QDate first(2025, 2, 24);
        const QString html = SchedulePrint::monthReport(first, items).html();
        QCOMPARE(SchedulePrint::monthReport(first, items, [](int) { return true; }).html(), html);
        static const QRegularExpression span(QStringLiteral("<span style=\"background-color:[^\"]*\">([^<]*)</span>"));
        const QStringList cells = html.split(QStringLiteral("<td valign=\"top\""));
        QCOMPARE(cells.size(), 1 + 7 * SchedulePrint::monthRows(first));
        int fullest = 0;
        QList<QStringList> listed;
        for (int c = 1; c < cells.size(); ++c) {
            QStringList texts;
            for (auto m = span.globalMatch(cells[c]); m.hasNext();) texts << m.next().captured(1);
            fullest = std::max(fullest, int(texts.size()));
            listed << texts;
        }
        QVERIFY(fullest > 0 && fullest < 12);
        for (int c = 0; c < listed.size(); ++c) {
            const QDate d = first.addDays(c);
            QStringList expected;
            if (d.month() == 3)
                for (const SchedulePrintItem& i : SchedulePrint::itemsOn(items, d))
                    expected << (i.allDay ? i.caption : i.start.toString(QStringLiteral("HH:mm ")) + QLatin1Char(' ') + i.caption);
            QCOMPARE(listed[c], expected.mid(0, fullest));
        }
    }

private:
    std::function<bool(QWidget*, QPrinter&)> savedChooser_ = SchedulePrint::choosePrinter;
};

QM_TEST_MAIN(TestSchedulePrintProgress)
#include "tst_scheduleprintprogress.moc"
