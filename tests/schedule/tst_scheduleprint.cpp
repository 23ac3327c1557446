// Printing the schedule: the month calendar, the day list and the review
// list, read back from the PDF they make; 打印预览 of the running program.
#include "support/PdfPages.h"
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "ScheduleViewKit.h"

#include "schedule/SchedulePrint.h"
#include "schedule/ScheduleReviewPanel.h"

#include <QPrintPreviewDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

using namespace ScheduleViewKit;

Q_DECLARE_METATYPE(SchedulePrintItem)

namespace {
QDateTime at(const char* text) { return QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd HH:mm")); }

SchedulePrintItem item(const char* caption, const char* start, const char* end, bool allDay = false,
                       const char* kind = "日程", int icons = 0)
{
    SchedulePrintItem i;
    i.caption = QString::fromUtf8(caption);
    i.kind = QString::fromUtf8(kind);
    i.start = at(start);
    i.end = at(end);
    i.allDay = allDay;
    i.color = QColor(0xFF, 0xE0, 0xA0);
    for (int k = 0; k < icons; ++k) i.icons << k;
    return i;
}

QString pdfText(const Report& report)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    if (!report.savePdf(path)) return QStringLiteral("(no pdf)");
    return PdfPages::text(path).normalized(QString::NormalizationForm_KC);
}

QImage icon(int) { QImage i(16, 16, QImage::Format_ARGB32); i.fill(Qt::red); return i; }
} // namespace

class TestSchedulePrint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext is not installed");
    }

    void itemsOfADay_data()
    {
        QTest::addColumn<SchedulePrintItem>("it");
        QTest::addColumn<QList<QDate>>("days");
        QTest::newRow("22:00 to 02:00 on both days")
            << item("夜班", "2025-03-01 22:00", "2025-03-02 02:00") << QList<QDate>{QDate(2025, 3, 1), QDate(2025, 3, 2)};
        QTest::newRow("all day ending at the next midnight")
            << item("全天", "2025-03-01 00:00", "2025-03-02 00:00", true) << QList<QDate>{QDate(2025, 3, 1)};
        QTest::newRow("all day over two days")
            << item("两天", "2025-03-01 00:00", "2025-03-03 00:00", true)
            << QList<QDate>{QDate(2025, 3, 1), QDate(2025, 3, 2)};
        QTest::newRow("timed ending at midnight")
            << item("到午夜", "2025-03-01 20:00", "2025-03-02 00:00") << QList<QDate>{QDate(2025, 3, 1)};
        QTest::newRow("a birthday on its start day")
            << item("张三-阳历生日", "2025-03-01 00:00", "2025-03-02 00:00", true, "人脉") << QList<QDate>{QDate(2025, 3, 1)};
    }
    void itemsOfADay()
    {
        QFETCH(SchedulePrintItem, it);
        QFETCH(QList<QDate>, days);
        QList<QDate> on;
        for (QDate d(2025, 2, 28); d <= QDate(2025, 3, 4); d = d.addDays(1))
            if (SchedulePrint::fallsOn(it, d)) on << d;
        QCOMPARE(on, days);
    }

    void monthCalendar()
    {
        // February 2009 from Sunday 1 February: 5 rows; March 2008 from
        // Monday 25 February: 6.
        QCOMPARE(SchedulePrint::monthRows(QDate(2009, 2, 1)), 5);
        QCOMPARE(SchedulePrint::monthRows(QDate(2008, 2, 25)), 6);
        const QVector<SchedulePrintItem> items{item("二月底的会", "2008-02-26 09:00", "2008-02-26 10:00"),
                                               item("三月的会", "2008-03-05 09:00", "2008-03-05 10:00"),
                                               item("全天活动", "2008-03-06 00:00", "2008-03-07 00:00", true)};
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
        QCOMPARE(SchedulePrint::monthReport(QDate(2009, 2, 1), {}).html().count("<tr>"), 6);
    }

    void dayList()
    {
        const QVector<SchedulePrintItem> items{item("夜班", "2025-03-03 22:00", "2025-03-04 02:00", false, "日程", 7),
                                               item("早会", "2025-03-04 09:00", "2025-03-04 10:00", false, "日程", 2)};
        const Report r = SchedulePrint::dayReport(QDate(2025, 3, 2), 3, items, icon);
        const QString html = r.html();
        // At most five icons a line.
        QCOMPARE(html.count("<img"), 5 + 5 + 2);
        const QString text = pdfText(r);
        const QString plain = r.document()->toPlainText();
        QVERIFY2(plain.contains("2025年03月02日  星期日"), qPrintable(plain));
        QVERIFY(plain.contains("2025年03月03日  星期一"));
        QVERIFY2(text.contains("2025年03月02日"), qPrintable(text));
        QVERIFY(text.contains("22:00-3月4日 02:00") || text.contains("3月3日 22:00-3月4日 02:00"));
        QVERIFY(text.contains("09:00-10:00 早会"));
        QCOMPARE(text.count("夜班"), 2);
        // The empty day prints its heading and one empty line.
        QVERIFY(html.contains(QStringLiteral("星期日</b></p><p>&nbsp;</p><p style=\"white-space:pre\"><b>2025年03月03日")));
    }

    void reviewList()
    {
        TRC_Info heading;
        heading.Id = -1;
        heading.Title = "工作";
        TRC_Info under;
        under.Id = 5;
        under.Level = 1;
        under.Title = "周会";
        under.Labels = QStringLiteral("工作") + QChar(24) + QStringLiteral("家庭") + QChar(24);
        under.Start = at("2025-03-03 09:00");
        under.End = at("2025-03-03 10:00");
        TRC_Info flat = under;
        flat.Level = 0;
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

    void previewOfTheViews()
    {
        Program p(at("2025-03-05 10:00"));
        addOccurrence("三月的会", at("2025-03-05 09:00"), at("2025-03-05 10:00"));
        Tfrmtasktable* v = p.showSchedule();
        QVERIFY(v);
        // 文件 › 打印预览 (Ctrl+P) in the month view.
        QAction* preview = nullptr;
        for (QAction* a : p.main->findChildren<QAction*>())
            if (a->text() == QStringLiteral("打印预览") && a->shortcut() == QKeySequence("Ctrl+P")) preview = a;
        QVERIFY(preview);
        QVERIFY(preview->isEnabled());
        preview->trigger();
        auto* dialog = v->findChild<QPrintPreviewDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(v->lastPreviewedReport());
        const QString text = pdfText(*v->lastPreviewedReport());
        QVERIFY2(text.contains("2025 三月"), qPrintable(text));
        QVERIFY(text.contains("三月的会"));
        // The week view prints seven days; the view's own 打印预览 button.
        v->findChild<QAction*>("weekview")->trigger();
        v->findChild<QAction*>("printButton")->trigger();
        if (auto* d = v->findChild<QPrintPreviewDialog*>()) d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(v->lastPreviewedReport()->html().count("星期"), 7);
        // The review table prints its list.
        v->findChild<QAction*>("ToolButton10")->trigger();
        v->findChild<QAction*>("printButton")->trigger();
        if (auto* d = v->findChild<QPrintPreviewDialog*>()) d->close();
        QVERIFY(pdfText(*v->lastPreviewedReport()).contains("三月的会"));
        // The work-week view prints nothing.
        v->findChild<QAction*>("weekview")->trigger();
        v->dayPlanner()->SetViewMode(vmWorkWeek);
        QVERIFY(!v->scheduleReport());
        // The day view prints the one day.
        v->findChild<QAction*>("dayview")->trigger();
        QCOMPARE(v->scheduleReport()->html().count("星期"), 1);
    }
};

QM_TEST_MAIN(TestSchedulePrint)
#include "tst_scheduleprint.moc"
