// Printing the schedule: the month calendar, the day list and the review
// list, read back from the PDF they make; 打印预览 of the running program.
#include "support/PdfPages.h"
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "PrintItems.h"
#include "ScheduleViewKit.h"

#include "schedule/SchedulePrint.h"
#include "schedule/ScheduleReviewPanel.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

using namespace ScheduleViewKit;

// The _data functions store this type in a test column and QFETCH reads it back, which needs the
// metatype. The macro specializes a Qt template, so it stands at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(SchedulePrintItem)

using namespace PrintItems;

namespace {


QString pdfText(const Report& report)
{
    // The directory and the PDF in it vanish on return, so the text is read before that.
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    // The marker holds none of the expected texts, so the caller's first contains() check fails
    // and can print it.
    if (!report.savePdf(path)) return QStringLiteral("(no pdf)");
    // Text read back from a PDF can hold compatibility forms of characters, such as the radical ⽇
    // in place of 日. Form KC folds them into the ordinary ones, so plain literals match.
    return PdfPages::text(path).normalized(QString::NormalizationForm_KC);
}

// The image number is ignored, because the tests count the pictures and do not compare them.
QImage icon(int) { QImage i(16, 16, QImage::Format_ARGB32); i.fill(Qt::red); return i; }
} // namespace

// The first tests hand items straight to SchedulePrint and examine the report. The later ones
// drive the actions of a running program and read the report the view last previewed.
// SchedulePrint::choosePrinter is global state that a test may replace, so cleanup() puts it back.
class TestSchedulePrint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        // QSKIP in init() leaves out the test about to run, so without pdftotext even the tests
        // that read no PDF are skipped.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext is not installed");
    }

    void itemsOfADay_data()
    {
        // An end at 00:00 does not count its own day: 20:00 to midnight stays on 1 March, while an
        // end at 02:00 puts the item on 2 March as well.
        QTest::addColumn<SchedulePrintItem>("it");
        QTest::addColumn<QList<QDate>>("days");
        QTest::newRow("22:00 to 02:00 on both days")
            << printItem("夜班", "2025-03-01 22:00", "2025-03-02 02:00") << QList<QDate>{QDate(2025, 3, 1), QDate(2025, 3, 2)};
        QTest::newRow("all day ending at the next midnight")
            << printItem("全天", "2025-03-01 00:00", "2025-03-02 00:00", true) << QList<QDate>{QDate(2025, 3, 1)};
        QTest::newRow("all day over two days")
            << printItem("两天", "2025-03-01 00:00", "2025-03-03 00:00", true)
            << QList<QDate>{QDate(2025, 3, 1), QDate(2025, 3, 2)};
        QTest::newRow("timed ending at midnight")
            << printItem("到午夜", "2025-03-01 20:00", "2025-03-02 00:00") << QList<QDate>{QDate(2025, 3, 1)};
        QTest::newRow("a birthday on its start day")
            << printItem("张三-阳历生日", "2025-03-01 00:00", "2025-03-02 00:00", true, "人脉") << QList<QDate>{QDate(2025, 3, 1)};
    }
    void itemsOfADay()
    {
        QFETCH(SchedulePrintItem, it);
        QFETCH(QList<QDate>, days);
        QList<QDate> on;
        // The range starts a day before the earliest item and runs past the latest end, so a day
        // wrongly added on either side shows up in the comparison.
        for (QDate d(2025, 2, 28); d <= QDate(2025, 3, 4); d = d.addDays(1))
            if (SchedulePrint::fallsOn(it, d)) on << d;
        QCOMPARE(on, days);
    }

    void monthCalendar()
    {
        // February 2009 from Sunday 1 February: 5 rows; March 2008 from
        // Monday 25 February: 6.
        QCOMPARE(SchedulePrint::monthRows(QDate(2009, 2, 1)), 5);
        // Five days of February (25 to 29, in a leap year) and 31 of March make 36, one more than
        // five weeks hold. February 2009 would fit into four weeks exactly, yet it gets five rows.
        QCOMPARE(SchedulePrint::monthRows(QDate(2008, 2, 25)), 6);
        // The grid runs from 25 February to 6 April, so the item of 26 February has a cell in it.
        // Its absence from the text below shows that cells of other months list nothing.
        const QVector<SchedulePrintItem> items{printItem("二月底的会", "2008-02-26 09:00", "2008-02-26 10:00"),
                                               printItem("三月的会", "2008-03-05 09:00", "2008-03-05 10:00"),
                                               printItem("全天活动", "2008-03-06 00:00", "2008-03-07 00:00", true)};
        const Report r = SchedulePrint::monthReport(QDate(2008, 2, 25), items);
        const QString html = r.html();
        QCOMPARE(html.count("<tr>"), 7); // the weekday captions and six weeks
        // Other months' cells are shaded and hold no items.
        QVERIFY(html.contains("#EEEEEE"));
        const QString text = pdfText(r);
        QVERIFY2(text.contains("2008 三月"), qPrintable(text));
        QVERIFY(text.contains("星期一"));
        QVERIFY(text.contains("三月的会"));
        QVERIFY(text.contains("09:00"));
        QVERIFY(text.contains("全天活动"));
        QVERIFY(!text.contains("二月底的会"));
        QVERIFY(text.contains("1 三月"));
        // The caption row and five weeks, drawn even without items.
        QCOMPARE(SchedulePrint::monthReport(QDate(2009, 2, 1), {}).html().count("<tr>"), 6);
    }

    void dayList()
    {
        // The last argument sets the number of icons: seven for 夜班, more than a line takes, and
        // two for 早会.
        const QVector<SchedulePrintItem> items{printItem("夜班", "2025-03-03 22:00", "2025-03-04 02:00", false, "日程", 7),
                                               printItem("早会", "2025-03-04 09:00", "2025-03-04 10:00", false, "日程", 2)};
        const Report r = SchedulePrint::dayReport(QDate(2025, 3, 2), 3, items, icon);
        // 夜班 falls on both 3 and 4 March and shows five of its seven icons each time; 早会 adds its
        // two, twelve in all.
        const QString html = r.html();
        // At most five icons a line.
        QCOMPARE(html.count("<img"), 5 + 5 + 2);
        const QString text = pdfText(r);
        // The two spaces between date and weekday are checked in the document's own text; the
        // PDF's text is asked for the date alone.
        const QString plain = r.document()->toPlainText();
        QVERIFY2(plain.contains("2025年03月02日  星期日"), qPrintable(plain));
        QVERIFY(plain.contains("2025年03月03日  星期一"));
        QVERIFY2(text.contains("2025年03月02日"), qPrintable(text));
        // An end on another day carries its date, while an item within one day, such as 早会, prints
        // bare times.
        QVERIFY(text.contains("22:00-3月4日 02:00") || text.contains("3月3日 22:00-3月4日 02:00"));
        QVERIFY(text.contains("09:00-10:00 早会"));
        // Once under each of the two days it touches.
        QCOMPARE(text.count("夜班"), 2);
        // The empty day prints its heading and one empty line.
        QVERIFY(html.contains(QStringLiteral("星期日</b></p><p>&nbsp;</p><p style=\"white-space:pre\"><b>2025年03月03日")));
    }

    void reviewList()
    {
        ScheduleEntry heading;
        // An id of -1 marks a heading row of the list, which prints bold and without indentation.
        heading.id = -1;
        heading.title = "工作";
        ScheduleEntry under;
        under.id = 5;
        under.level = 1;
        under.title = "周会";
        // Each label is followed by character 24; the printed list shows a space between labels
        // instead.
        under.labels = QStringLiteral("工作") + QChar(24) + QStringLiteral("家庭") + QChar(24);
        under.start = at("2025-03-03 09:00");
        under.end = at("2025-03-03 10:00");
        ScheduleEntry flat = under;
        flat.level = 0;
        // An item's title is indented by one space at level 0 and by three at level 1.
        QCOMPARE(SchedulePrint::listTitleText(flat), QStringLiteral(" 周会"));
        QCOMPARE(SchedulePrint::listTitleText(under), QStringLiteral("   周会"));
        QCOMPARE(SchedulePrint::listTitleText(heading), QStringLiteral("工作"));
        const Report r = SchedulePrint::listReport({heading, under}, icon, icon);
        QVERIFY(r.html().contains("<b>工作</b>"));
        const QString text = pdfText(r);
        QVERIFY2(text.contains("结束时间"), qPrintable(text));
        QVERIFY(text.contains("工作 家庭"));
        QVERIFY(text.contains("2025-03-03 10:00"));
    }

    // ---- the running program

    // Each preview is the report of the view on screen at that moment: the
    // dialog opens anew and its report holds what that view shows, nothing
    // of the report before it.
    void previewOfTheViews()
    {
        // 5 March 2025 is a Wednesday, so its week runs from Monday the 3rd to Sunday the 9th.
        Program p(at("2025-03-05 10:00"));
        addOccurrence("三月的会", at("2025-03-05 09:00"), at("2025-03-05 10:00"));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        // 文件 › 打印预览 (Ctrl+P) in the month view.
        QAction* preview = p.main->printPreviewAction();
        QVERIFY(preview);
        QCOMPARE(preview->shortcut(), QKeySequence("Ctrl+P"));
        QVERIFY(preview->isEnabled());
        preview->trigger();
        QString html = takePreview(v);
        QVERIFY2(html.contains("2025 三月"), qPrintable(html));
        QVERIFY(html.contains("三月的会"));
        // No day heading means that this is the month calendar and not a day list.
        QCOMPARE(dayHeadings(html), 0);

        // The week view prints its seven days; the view's own 打印预览 button.
        v->findChild<QAction*>("weekview")->trigger();
        v->findChild<QAction*>("printButton")->trigger();
        html = takePreview(v);
        QCOMPARE(dayHeadings(html), 7);
        QVERIFY(html.contains("2025年03月03日  星期一") && html.contains("2025年03月09日  星期日"));
        QVERIFY(html.contains("09:00-10:00 三月的会"));
        // The month's caption would still be here if the report of the previous preview had been
        // kept.
        QVERIFY(!html.contains("2025 三月"));

        // The review table prints its list.
        v->findChild<QAction*>("ToolButton10")->trigger();
        v->findChild<QAction*>("printButton")->trigger();
        html = takePreview(v);
        // The 结束时间 column tells the review list from the other reports, which is why the day view
        // is checked below for its absence.
        QVERIFY(html.contains("结束时间"));
        QVERIFY(html.contains("2025-03-05 10:00"));
        QCOMPARE(dayHeadings(html), 0);

        // The day view prints the one day.
        v->findChild<QAction*>("dayview")->trigger();
        preview->trigger();
        html = takePreview(v);
        QCOMPARE(dayHeadings(html), 1);
        QVERIFY(html.contains("2025年03月05日  星期三"));
        QVERIFY(!html.contains("结束时间"));

        // The work week prints its five days.
        v->findChild<QAction*>("weekview")->trigger();
        // The mode is set on the planner itself, after the week view's action, so the report has
        // to follow the planner's current mode and not the action last triggered.
        v->dayPlanner()->setViewMode(vmWorkWeek);
        preview->trigger();
        html = takePreview(v);
        QCOMPARE(dayHeadings(html), 5);
        QVERIFY(html.contains("2025年03月03日  星期一") && html.contains("2025年03月07日  星期五"));

        // The month timetable prints the month calendar.
        v->findChild<QAction*>("timetablebut")->trigger();
        preview->trigger();
        html = takePreview(v);
        QVERIFY(html.contains("2025 三月"));
        QCOMPARE(dayHeadings(html), 0);
    }

    // The day the month calendar's "more" mark opens prints alone, by key
    // and by 文件 › 打印.
    void printTheDayOfTheMoreMark()
    {
        Program p(at("2025-03-05 10:00"));
        // Nine half-hour items, from 08:00 to 16:30, are more than the cell of 12 March can list,
        // which gives it the "more" mark.
        for (int i = 0; i < 9; ++i)
            addOccurrence(QString("会议%1").arg(i), QDateTime(QDate(2025, 3, 12), QTime(8 + i, 0)),
                          QDateTime(QDate(2025, 3, 12), QTime(8 + i, 30)));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        MonthPlanner* m = v->monthPlanner();
        // repaint() draws at once, where update() would wait for the event loop, so the cell is
        // drawn before its mark is asked for.
        m->viewport()->repaint();
        int col = -1, row = -1;
        QVERIFY(m->getCellOfDate(col, row, QDate(2025, 3, 12)));
        QVERIFY(m->cellHasMore(col, row));
        QTest::mouseClick(m->viewport(), Qt::LeftButton, {}, m->moreMarkRect(col, row).center());
        QCOMPARE(v->dayPlanner()->viewMode(), vmOneDay);
        QVERIFY(v->dayPlanner()->isVisible());

        // The key goes to the planner now on screen, so this covers the shortcut as well as the
        // action behind it.
        QTest::keyClick(v->dayPlanner(), Qt::Key_P, Qt::ControlModifier);
        const QString html = takePreview(v);
        QCOMPARE(dayHeadings(html), 1);
        QVERIFY(html.contains("2025年03月12日  星期三"));
        // The day list holds all nine items, including those the month's cell left out.
        for (int i = 0; i < 9; ++i) QVERIFY(html.contains(QString("会议%1").arg(i)));

        // 文件 › 打印: the same report to the printer the user chose.
        QAction* print = menuItem(*p.main, "文件", "打印");
        QVERIFY(print);
        QVERIFY(print->isEnabled());
        QTemporaryDir dir;
        const QString pdf = dir.filePath("printed.pdf");
        int asked = 0;
        // Stands in for the printer dialog and sends the output to a PDF file. A parent other than
        // the schedule page counts as a refusal, so no file appears and the check below fails.
        SchedulePrint::choosePrinter = [&](QWidget* parent, QPrinter& printer) {
            ++asked;
            if (parent != v) return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        print->trigger();
        QCOMPARE(asked, 1);
        QVERIFY(QFile::exists(pdf));
        const QString text = PdfPages::text(pdf).normalized(QString::NormalizationForm_KC);
        QVERIFY2(text.contains("2025年03月12日"), qPrintable(text));
        QVERIFY(text.contains("08:00-08:30 会议0"));
        // The following day is absent, so the printout covers the chosen day alone.
        QVERIFY(!text.contains("2025年03月13日"));
        // Cancelled in the dialog: nothing printed.
        QFile::remove(pdf);
        // The earlier file was removed first, so a file found afterwards could come from this
        // second print alone.
        SchedulePrint::choosePrinter = [&](QWidget*, QPrinter&) { ++asked; return false; };
        print->trigger();
        QCOMPARE(asked, 2);
        QVERIFY(!QFile::exists(pdf));
        // Views that do not print are not offered 打印.
        QAction* tasks = menuItem(*p.main, "视图", "任务");
        QVERIFY(tasks);
        tasks->trigger();
        QVERIFY(!print->isEnabled());
    }

    // Runs after a failed check too. The replaced choosers capture a test's locals by reference
    // and must not outlive that test.
    void cleanup() { SchedulePrint::choosePrinter = savedChooser_; }

private:
    // Copied when the test object is constructed, before a test can replace the chooser.
    std::function<bool(QWidget*, QPrinter&)> savedChooser_ = SchedulePrint::choosePrinter;

    // The preview just opened: its dialog is there, then closed; the HTML of
    // the report it showed.
    static QString takePreview(SchedulePage* v)
    {
        // Problems come back as marker texts because QVERIFY returns without a value and cannot
        // stand in a function that returns a string. The markers match none of the texts the
        // callers look for.
        auto* dialog = v->findChild<QPrintPreviewDialog*>();
        if (!dialog || !dialog->isVisible()) return QStringLiteral("(no preview shown)");
        dialog->close();
        // Carries out the deletion that closing requested. The dialog must be gone, or the next
        // call could find this one in place of a new preview.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (v->findChild<QPrintPreviewDialog*>()) return QStringLiteral("(the preview stayed)");
        // The page keeps the report after its dialog is deleted, so it can still be read here.
        return v->lastPreviewedReport() ? v->lastPreviewedReport()->html() : QStringLiteral("(no report)");
    }
    // Day headings of a day list ("2025年03月05日  星期三").
    static int dayHeadings(const QString& html)
    {
        // The four-digit year and the two spaces before 星期 keep dates inside an item's line, such
        // as 3月4日 or 2025-03-05, from being counted as headings.
        static const QRegularExpression heading(QStringLiteral("\\d{4}年\\d{2}月\\d{2}日  星期"));
        return int(html.count(heading));
    }
};

QM_TEST_MAIN(TestSchedulePrint)
#include "tst_scheduleprint.moc"
