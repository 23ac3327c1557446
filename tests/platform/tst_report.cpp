// The report layer: page geometry, PDF output (read back with pdftotext),
// a header that repeats on every page, failed writes, and the preview with
// its click region on the first page.
#include "support/PdfPages.h"
#include "support/TestMain.h"

#include "platform/PreviewBounds.h"
#include "platform/Report.h"

#include <QDir>
#include <QFile>
#include <QGraphicsItem>
#include <QImage>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPointer>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTextDocument>

namespace {

bool havePdfToText() { return !QStandardPaths::findExecutable("pdftotext").isEmpty(); }

QString longTable(int rows)
{
    QString h = "<html><body><table border=1 cellspacing=0><thead><tr><th>表头标题</th><th>截止日期</th></tr></thead>";
    for (int i = 0; i < rows; ++i) h += QString("<tr><td>第%1行</td><td>2024-05-%2</td></tr>").arg(i).arg(i % 28 + 1, 2, 10, QChar('0'));
    return h + "</table></body></html>";
}

// The parts of a long table whose rows differ in height: every seventh
// subject wraps onto a few lines.
Report::Table tableParts(int rows)
{
    Report::Table t;
    t.pageStart = "<html><body style=\"font-size:13px;\">";
    t.firstPage = "<p align=center style=\"font-size:16px;\">长表标题</p>";
    t.tableStart = "<table width=\"100%\" border=1 cellspacing=0 cellpadding=0 style=\"border-collapse:collapse;\">"
                   "<thead><tr><th width=\"80%\">表头标题</th><th>截止日期</th></tr></thead>";
    for (int i = 0; i < rows; ++i) {
        const QString text = i % 7 == 3 ? QString("第%1行 ").arg(i) + QString("很长的说明文字").repeated(12) : QString("第%1行").arg(i);
        t.rows << QString("<tr><td style=\"padding:6px;\">%1</td><td>2024-05-%2</td></tr>").arg(text).arg(i % 28 + 1, 2, 10, QChar('0'));
    }
    t.pageEnd = "</table></body></html>";
    return t;
}

// Texts whose HTML the document reshapes: line breaks (LF, CR LF, CR),
// tabs and runs of them, at the start and the end of a cell, beside blanks
// kept as no-break spaces and beside Chinese text, and other white space.
const QStringList kReshapedTexts{"第一行\r\n第二行", "line\nbreak", "tab\there", "\r\n开头", "结尾\n", "a\t\t\tb",
                                 "  前后 空格 \n  ", "中\n中\r中", "全角\u3000空格", "\n\n\n多行\r\r", "em\u2003space",
                                 "\v竖\f页", " \t ", "next\u0085line"};

// A cell's text as the rows' HTML holds it: escaped, its blanks kept as
// no-break spaces.
QString htmlKeepingBlanks(const QString& text) { return text.toHtmlEscaped().replace(' ', "&nbsp;"); }

// A long table of plain rows, as HTML and as the same rows' cells: a
// subject that wraps on every seventh row, struck out in grey on every
// fifth, a date left empty on some rows and a picture on every third. One
// row may hold a word wider than its column (wideWordRow; the rows around
// it then wrap after hyphens) or be taller than a page (tallRow). With
// reshaped, every fifth subject and every eleventh date hold a text the
// document reshapes, their cells left to be read from the HTML; row 40's
// subject may be a text of its own, left to the HTML too (ownText).
Report::Table plainTableParts(int rows, int wideWordRow = -1, int tallRow = -1, bool reshaped = false,
                              const QString& ownText = QString())
{
    Report::Table t;
    t.pageStart = "<html><body style=\"font-size:13px;\">";
    t.firstPage = "<p align=center style=\"font-size:16px;\">长表标题</p>";
    t.tableStart = "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"0\" "
                   "style=\"border-collapse:collapse; border-color:#c0c0c0; border-style:solid;\"><thead><tr>"
                   "<th width=\"70%\" bgcolor=\"#e4e4e4\" align=\"left\" style=\"font-weight:normal; padding:4px;\">表头标题</th>"
                   "<th width=\"22%\" bgcolor=\"#e4e4e4\" style=\"font-weight:normal; padding:4px;\">截止日期</th>"
                   "<th width=\"8%\" bgcolor=\"#e4e4e4\" style=\"padding:4px;\">&nbsp;</th></tr></thead>";
    const QString blank(QChar::Nbsp);
    QTextCharFormat open, struck;
    open.setForeground(QColor("#000000"));
    struck.setForeground(QColor("#808080"));
    struck.setFontStrikeOut(true);
    for (int i = 0; i < rows; ++i) {
        QString subject = QString("第%1行").arg(i);
        if (i % 7 == 3) subject += QString("很长的说明文字").repeated(12);
        if (i == wideWordRow) subject += QString("x").repeated(120);
        if (wideWordRow >= 0 && i != wideWordRow && std::abs(i - wideWordRow) < 4)
            subject += QString("很长的说明文字 abcdefghij-klmnop-qrstuv-").repeated(4);
        if (i == tallRow) subject += QString("很长的说明文字").repeated(700);
        QString date = i % 4 == 1 ? QString() : QString("2024-05-%1").arg(i % 28 + 1, 2, 10, QChar('0'));
        const bool ownSubject = i == 40 && !ownText.isNull();
        const bool reshapedSubject = (reshaped && i % 5 == 2) || ownSubject, reshapedDate = reshaped && i % 11 == 6;
        if (ownSubject) subject = ownText;
        else if (reshapedSubject) subject += kReshapedTexts[(i / 5) % kReshapedTexts.size()];
        if (reshapedDate) date = QString(" 2024-05-%1\t ").arg(i % 28 + 1, 2, 10, QChar('0'));
        const bool grey = i % 5 == 0, picture = i % 3 == 0;
        t.rows << QString("<tr><td width=\"70%\" align=\"left\" valign=\"middle\" style=\"padding:4px;\"><span style=\"%1\">%2</span></td>"
                          "<td width=\"22%\" align=\"center\" valign=\"middle\" style=\"padding:4px;\"><span style=\"%1\">%3</span></td>"
                          "<td width=\"8%\" align=\"center\" valign=\"middle\" style=\"padding:4px;\">%4</td></tr>")
                      .arg(grey ? "color:#808080; text-decoration:line-through;" : "color:#000000;", htmlKeepingBlanks(subject),
                           date.isEmpty() ? "&nbsp;" : date.toHtmlEscaped(),
                           picture ? "<img src=\"mark\" width=\"14\" height=\"14\">" : "&nbsp;");
        const QTextCharFormat& look = grey ? struck : open;
        subject.replace(' ', QChar::Nbsp);
        QList<Report::Table::Cell> cells;
        cells << (reshapedSubject ? Report::Table::Cell{{}, look, {}, {}, true} : Report::Table::Cell{subject, look, {}, {}})
              << (reshapedDate ? Report::Table::Cell{{}, look, {}, {}, true}
                               : Report::Table::Cell{date.isEmpty() ? blank : date, look, {}, {}});
        cells << (picture ? Report::Table::Cell{{}, {}, "mark", QSizeF(14, 14)} : Report::Table::Cell{blank, {}, {}, {}});
        t.cells << cells;
    }
    t.pageEnd = "</table></body></html>";
    return t;
}

// The picture of plainTableParts' rows.
QImage markImage()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xc0, 0x30, 0x30));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(2, 2, 28, 28));
    return image;
}

// A report of these rows, with the picture they show.
void setMarkedTable(Report& r, Report::Table table)
{
    r.addImage("mark", markImage());
    r.setTable(std::move(table));
}

using PdfPages::differingPixels;

// The rows ("第N行") a text names, in order.
QStringList rowNames(const QString& text)
{
    QStringList out;
    static const QRegularExpression row("第\\d+行");
    for (auto it = row.globalMatch(text); it.hasNext();) out << it.next().captured();
    return out;
}

// A long list of paragraphs in parts: day headings, lines with and without
// a picture, empty days.
Report::Flow flowParts(int lines)
{
    Report::Flow f;
    f.pageStart = "<html><head><meta charset=\"utf-8\"></head><body>";
    for (int i = 0; i < lines; ++i) {
        if (i % 37 == 0) f.blocks << QString("<p style=\"white-space:pre\"><b>第%1天  星期一</b></p>").arg(i / 37);
        if (i % 91 == 5) f.blocks << "<p>&nbsp;</p>";
        const QString mark = i % 3 ? "<img src=\"mark\" width=\"16\" height=\"16\"> " : "";
        f.blocks << "<p style=\"white-space:pre\">" + mark + QString("08:00-08:30 第%1行 &lt;讨论&gt; 方案</p>").arg(i);
    }
    f.pageEnd = "</body></html>";
    return f;
}

QImage flowMark()
{
    QImage mark(16, 16, QImage::Format_ARGB32);
    mark.fill(Qt::darkGreen);
    return mark;
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private Q_SLOTS:
    void pageGeometry()
    {
        Report r;
        // A4 less 10 mm on every side: 190 x 277 mm at 96 pixels per inch.
        QCOMPARE(qRound(r.bodyWidthPx()), 718);
        QCOMPARE(qRound(r.bodyHeightPx()), 1047);
        r.setMargins(QMarginsF(20, 10, 20, 10));
        QCOMPARE(qRound(r.bodyWidthPx()), qRound(Report::mmToPx(170)));
        r.setHtml("<p>x</p>");
        QCOMPARE(r.document()->pageSize().toSize(), QSize(qRound(Report::mmToPx(170)), 1047));
    }

    void pdfHoldsTheTextAndPictures()
    {
        if (!havePdfToText()) QSKIP("pdftotext is not installed");
        Report r;
        QImage dot(8, 8, QImage::Format_ARGB32);
        dot.fill(Qt::red);
        r.addImage("dot", dot);
        r.setHtml("<p>墨舟报表 <b>Quillmarch</b> &amp; 任务</p><p><img src=\"dot\" width=8 height=8> 图片行</p>");
        const QString pdf = dir_.filePath("one.pdf");
        QString error;
        QVERIFY2(r.savePdf(pdf, &error), qPrintable(error));
        QVERIFY(QFile(pdf).size() > 0);
        const QString text = PdfPages::text(pdf, false);
        QVERIFY2(text.contains("墨舟报表") && text.contains("Quillmarch & 任务") && text.contains("图片行"), qPrintable(text));
    }

    // Characters whose glyphs a font shares with Kangxi radicals (日, 止, 目,
    // 人 ...) come back from the PDF as the ordinary characters, so a search
    // of the PDF for 截止日期 finds it.
    void pdfTextReadsBackAsTyped()
    {
        if (!havePdfToText()) QSKIP("pdftotext is not installed");
        QVERIFY2(!Report::fontFamily().isEmpty(), "no report font installed (fonts-wqy-microhei)");
        Report r;
        const QString typed = QStringLiteral("截止日期 主题 完成 目标 人脉 一二三 心口");
        r.setHtml(QStringLiteral("<h1>任务清单</h1><p>") + typed + QStringLiteral("</p>"));
        const QString pdf = dir_.filePath("radicals.pdf");
        QVERIFY(r.savePdf(pdf));
        const QString text = PdfPages::text(pdf, false);
        QVERIFY2(text.contains(typed) && text.contains(QStringLiteral("任务清单")), qPrintable(text));
        for (QChar c : text) QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(text));
    }

    void headerRepeatsOnEveryPage()
    {
        if (!havePdfToText()) QSKIP("pdftotext is not installed");
        Report r;
        r.setHtml(longTable(150));
        QVERIFY(r.pageCount() > 1);
        const QString pdf = dir_.filePath("long.pdf");
        QVERIFY(r.savePdf(pdf));
        const QString second = PdfPages::text(pdf, false, 2, 2);
        QVERIFY2(second.contains("表头标题"), qPrintable(second));
        QVERIFY(!second.contains("第0行"));
        QVERIFY(PdfPages::text(pdf, false).contains("第149行"));
    }

    // A report of one long table is laid out a page at a time: every row
    // is printed once and whole (a row the page's end would cut starts the
    // next page), in order, the header on top of every page, the title on
    // the first only; about as many pages as the table laid out whole.
    void tableReportPagesAsOneLongTable_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("empty") << 0;
        QTest::newRow("one page") << 5;
        QTest::newRow("many pages") << 260;
    }
    void tableReportPagesAsOneLongTable()
    {
        if (!havePdfToText()) QSKIP("pdftotext is not installed");
        QFETCH(int, rows);
        Report paged;
        paged.setTable(tableParts(rows));
        Report whole;
        whole.setHtml(paged.html());
        QVERIFY(paged.html().contains("长表标题"));
        QVERIFY(qAbs(paged.pageCount() - whole.pageCount()) <= 1);
        const QString pdf = dir_.filePath("paged.pdf");
        QVERIFY(paged.savePdf(pdf));
        QStringList all;
        int dates = 0;
        for (int page = 1; page <= paged.pageCount(); ++page) {
            const QString text = PdfPages::text(pdf, false, page, page);
            QVERIFY2(text.contains("表头标题"), qPrintable(text));
            QCOMPARE(text.contains("长表标题"), page == 1);
            all += rowNames(text);
            dates += text.count("2024-05-");
        }
        QStringList expected;
        for (int i = 0; i < rows; ++i) expected << QString("第%1行").arg(i);
        QCOMPARE(all, expected);
        QCOMPARE(dates, rows);
    }

    // A table report draws the grid of its solid collapsed lines itself:
    // on a page it fills, the lines lie exactly where the document would
    // draw them.
    void tableGridLiesWhereTheDocumentDrawsIt_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("one row") << 1;
        QTest::newRow("rows of mixed heights") << 12;
    }
    void tableGridLiesWhereTheDocumentDrawsIt()
    {
        if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) QSKIP("pdftoppm is not installed");
        QFETCH(int, rows);
        Report::Table t = tableParts(rows);
        t.tableStart = "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"0\" "
                       "style=\"border-collapse:collapse; border-color:#c0c0c0; border-style:solid;\">"
                       "<thead><tr><th width=\"80%\" bgcolor=\"#e4e4e4\">表头标题</th><th>截止日期</th></tr></thead>";
        for (QString& row : t.rows) row.replace("<td>", "<td align=\"center\" valign=\"middle\">");
        Report paged;
        paged.setTable(t);
        Report whole;
        whole.setHtml(paged.html());
        QCOMPARE(paged.pageCount(), 1);
        QCOMPARE(whole.pageCount(), 1);
        const QString a = dir_.filePath("grid-paged.pdf"), b = dir_.filePath("grid-whole.pdf");
        QVERIFY(paged.savePdf(a));
        QVERIFY(whole.savePdf(b));
        const QImage drawn = PdfPages::image(a, 1, 150), expected = PdfPages::image(b, 1, 150);
        QVERIFY(!drawn.isNull() && !expected.isNull());
        QCOMPARE(drawn.size(), expected.size());
        int grey = 0, differ = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                if (drawn.pixel(x, y) != expected.pixel(x, y)) ++differ;
                if (expected.pixel(x, y) == qRgb(0xc0, 0xc0, 0xc0)) ++grey;
            }
        QVERIFY(grey > 1000); // there is a grid to compare
        QCOMPARE(differ, 0);
    }

    // A table handed over as plain cells prints exactly as the documents of
    // its pages: the same pages, texts and pixels; also with a word wider
    // than its column (broken where the document breaks it) and with a row
    // taller than a page (which leaves the pages to the documents).
    void plainRowsPrintAsTheirDocuments_data()
    {
        QTest::addColumn<int>("wideWordRow");
        QTest::addColumn<int>("tallRow");
        QTest::addColumn<bool>("reshaped");
        QTest::addColumn<QString>("ownText");
        QTest::addColumn<bool>("paintedFromCells");
        QTest::newRow("plain rows") << -1 << -1 << false << QString() << true;
        QTest::newRow("texts the document reshapes") << -1 << -1 << true << QString() << true;
        QTest::newRow("a word wider than its column") << 40 << -1 << false << QString() << false;
        QTest::newRow("a row taller than a page") << -1 << 40 << false << QString() << false;
        QTest::newRow("a text the document makes nothing of") << -1 << -1 << true << QString("\n") << false;
        QTest::newRow("a control character") << -1 << -1 << true << QString("del\x7f") << false;
    }
    void plainRowsPrintAsTheirDocuments()
    {
        if (!havePdfToText() || QStandardPaths::findExecutable("pdftoppm").isEmpty()) QSKIP("poppler's tools are not installed");
        QFETCH(int, wideWordRow);
        QFETCH(int, tallRow);
        QFETCH(bool, reshaped);
        QFETCH(QString, ownText);
        QFETCH(bool, paintedFromCells);
        auto parts = [&] { return plainTableParts(110, wideWordRow, tallRow, reshaped, ownText); };
        Report painted;
        setMarkedTable(painted, parts());
        Report::Table documentParts = parts();
        documentParts.cells.clear();
        Report documents;
        setMarkedTable(documents, documentParts);
        const int pages = documents.pageCount();
        QVERIFY(pages >= 4);
        QCOMPARE(painted.pageCount(), pages);
        const QString a = dir_.filePath("plain-painted.pdf"), b = dir_.filePath("plain-documents.pdf");
        QVERIFY(painted.savePdf(a));
        QVERIFY(documents.savePdf(b));
        // Every page's text and picture, each file read once (at a
        // resolution where a row's text is a few pixels high).
        const QStringList texts = PdfPages::pageTexts(a, false), expectedTexts = PdfPages::pageTexts(b, false);
        const QList<QImage> drawn = PdfPages::images(a, 1, pages, 75), expected = PdfPages::images(b, 1, pages, 75);
        QCOMPARE(texts.size(), pages);
        QCOMPARE(drawn.size(), pages);
        QCOMPARE(expected.size(), pages);
        for (int page = 0; page < pages; ++page) {
            QVERIFY(!rowNames(texts[page]).isEmpty());
            QCOMPARE(texts[page], expectedTexts.value(page));
            QCOMPARE(differingPixels(drawn[page], expected[page]), qint64(0));
        }
        if (reshaped) {
            const QString text = PdfPages::text(a, false);
            for (const char* shown : {"第一行 第二行", "line break", "tab here", "开头", "a b", "中 中 中", "全角 空格"})
                QVERIFY2(text.contains(QString::fromUtf8(shown)), shown);
        }

        // The rows are painted from their cells unless one of them cannot
        // be placed for certain: a cell's text changed shows.
        Report::Table marked = parts();
        marked.cells[2][1].text = "标记";
        Report markedReport;
        setMarkedTable(markedReport, marked);
        const QString c = dir_.filePath("plain-marked.pdf");
        QVERIFY(markedReport.savePdf(c));
        QCOMPARE(PdfPages::text(c, false).contains("标记"), paintedFromCells);
    }

    // Where a row does not fit at a page's end, the pages break as the
    // document breaks them wherever the row falls: with the page's end
    // moved a pixel at a time over a row's height, every first page of the
    // rows painted from their cells equals the document's.
    void plainRowsBreakWhereTheirDocumentsBreak()
    {
        if (!havePdfToText() || QStandardPaths::findExecutable("pdftoppm").isEmpty()) QSKIP("poppler's tools are not installed");
        Report::Table parts = plainTableParts(45);
        const QString wrapping = QString("很长的说明文字").repeated(12);
        for (QString& row : parts.rows) row.remove(wrapping);
        for (QList<Report::Table::Cell>& cells : parts.cells) cells[0].text.remove(wrapping);
        Report::Table documentParts = parts;
        documentParts.cells.clear();
        for (int step = 0; step < 28; ++step) {
            const QMarginsF margins(10, 10, 10, 20 + step * 25.4 / 96);
            Report painted, documents;
            painted.setMargins(margins);
            documents.setMargins(margins);
            setMarkedTable(painted, parts);
            setMarkedTable(documents, documentParts);
            const QString a = dir_.filePath("break-painted.pdf"), b = dir_.filePath("break-documents.pdf");
            QVERIFY(painted.savePdf(a));
            QVERIFY(documents.savePdf(b));
            QVERIFY(documents.pageCount() >= 2);
            QCOMPARE(painted.pageCount(), documents.pageCount());
            // The first page alone, where the rows break.
            const QImage drawn = PdfPages::image(a, 1, 50), expected = PdfPages::image(b, 1, 50);
            QVERIFY(!drawn.isNull() && !expected.isNull());
            QVERIFY2(differingPixels(drawn, expected) == 0, qPrintable(QString("bottom margin %1 mm").arg(margins.bottom())));
        }
    }

    // Rows handed over as cells are painted from their cells, not laid out
    // from their HTML again.
    void plainRowsArePaintedFromTheirCells()
    {
        if (!havePdfToText()) QSKIP("pdftotext is not installed");
        Report::Table parts = plainTableParts(30);
        parts.cells[5][0].text = "第5行（格）";
        Report r;
        setMarkedTable(r, parts);
        const QString pdf = dir_.filePath("cells.pdf");
        QVERIFY(r.savePdf(pdf));
        const QString text = PdfPages::text(pdf, false);
        QVERIFY2(text.contains("第5行（格）"), qPrintable(text));
        QVERIFY(text.contains("第6行"));
    }

    // The layout of a long table tells its progress and stops when told
    // to: no PDF is left and no error is given (pages laid out as
    // documents, and rows handed over as cells).
    void tableLayoutReportsProgressAndCancels_data()
    {
        QTest::addColumn<bool>("cells");
        QTest::newRow("documents") << false;
        QTest::newRow("cells") << true;
    }
    void tableLayoutReportsProgressAndCancels()
    {
        QFETCH(bool, cells);
        auto parts = [cells] { return cells ? plainTableParts(200) : tableParts(200); };
        Report r;
        setMarkedTable(r, parts());
        QList<int> seen;
        const QString pdf = dir_.filePath("stopped.pdf");
        QString error = "unset";
        QVERIFY(!r.savePdf(pdf, &error, [&seen](int done, int total) {
            seen << done;
            return total == 200 && done < 50;
        }));
        QVERIFY(error.isEmpty());
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(seen.first(), 0);
        QVERIFY(seen.size() >= 3);
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QVERIFY(seen.last() >= 50 && seen.last() < 200);

        seen.clear();
        QVERIFY(r.savePdf(pdf, &error, [&seen](int done, int) {
            seen << done;
            return true;
        }));
        QCOMPARE(seen.last(), 200);
        QVERIFY(QFile(pdf).size() > 0);
        // A preview whose layout is cancelled does not open.
        Report fresh;
        setMarkedTable(fresh, parts());
        QVERIFY(!fresh.preview(nullptr, [](int, int) { return false; }));
    }

    // A flow makes the pages its whole HTML makes when read at once: the
    // same number, texts and pictures, for one page and for many read in
    // several runs.
    void flowPagesAsItsWholeHtml_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("one page") << 12;
        QTest::newRow("many pages") << 900;
    }
    void flowPagesAsItsWholeHtml()
    {
        QFETCH(int, lines);
        QVERIFY(havePdfToText());
        Report flow;
        flow.addImage("mark", flowMark());
        flow.setFlow(flowParts(lines));
        Report whole;
        whole.addImage("mark", flowMark());
        whole.setHtml(flow.html());
        const int pages = whole.pageCount();
        QCOMPARE(flow.pageCount(), pages);
        QVERIFY(lines < 100 ? pages == 1 : pages > 20);
        QCOMPARE(flow.document()->toHtml(), whole.document()->toHtml());
        const QString a = dir_.filePath("flow.pdf"), b = dir_.filePath("whole.pdf");
        QVERIFY(flow.savePdf(a));
        QVERIFY(whole.savePdf(b));
        QCOMPARE(PdfPages::text(a, false), PdfPages::text(b, false));
        QVERIFY(PdfPages::text(a, false).contains(QString("第%1行").arg(lines - 1)));
        for (int page : {1, pages / 2 + 1, pages}) {
            const QImage drawn = PdfPages::image(a, page, 100), expected = PdfPages::image(b, page, 100);
            QVERIFY(!drawn.isNull());
            QVERIFY2(drawn == expected, qPrintable(QString("page %1").arg(page)));
        }
    }

    // A flow tells its progress in steps, paragraphs read then laid out;
    // a stop at either half writes nothing.
    void flowLayoutReportsProgressAndCancels_data()
    {
        QTest::addColumn<int>("stopAt");
        QTest::newRow("reading") << 300;
        QTest::newRow("laying out") << 1300;
    }
    void flowLayoutReportsProgressAndCancels()
    {
        QFETCH(int, stopAt);
        const Report::Flow parts = flowParts(900);
        const int total = 2 * int(parts.blocks.size());
        Report r;
        r.setFlow(parts);
        QList<int> seen;
        const QString pdf = dir_.filePath("flowstopped.pdf");
        QString error = "unset";
        QVERIFY(!r.savePdf(pdf, &error, [&](int done, int all) {
            seen << done;
            return all == total && done < stopAt;
        }));
        QVERIFY(error.isEmpty());
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(seen.first(), 0);
        QVERIFY(seen.size() >= 3);
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QVERIFY(seen.last() >= stopAt && seen.last() < total);

        seen.clear();
        QVERIFY(r.savePdf(pdf, &error, [&seen](int done, int) {
            seen << done;
            return true;
        }));
        QCOMPARE(seen.last(), total);
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QVERIFY(QFile(pdf).size() > 0);
    }

    // Printing tells each page before painting it; stopped at a page, the
    // printer's file is removed and the print reports no success.
    void printTellsPagesAndStops()
    {
        Report r;
        r.setFlow(flowParts(300));
        const int pages = r.pageCount();
        QVERIFY(pages > 3);
        const QString pdf = dir_.filePath("printed.pdf");
        QList<int> told;
        QSet<int> totals;
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            QVERIFY(r.print(&printer, {}, [&](int done, int total) {
                totals << total;
                told << done;
                return true;
            }));
        }
        QCOMPARE(totals, QSet<int>{pages});
        QCOMPARE(told.size(), pages);
        QCOMPARE(told.last(), pages - 1);
        QVERIFY(QFile(pdf).size() > 0);
        QVERIFY(QFile::remove(pdf));
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            QVERIFY(!r.print(&printer, {}, [](int done, int) { return done < 2; }));
        }
        QVERIFY(!QFile::exists(pdf));
    }

    void unwritablePdfIsReported()
    {
        Report r;
        r.setHtml("<p>x</p>");
        QString error;
        QVERIFY(!r.savePdf(dir_.filePath("missing/folder/x.pdf"), &error));
        QVERIFY(!error.isEmpty());
    }

    void previewOpensAtFullSizeAndAnswersTitleClicks()
    {
        auto* parent = new QWidget;
        parent->resize(300, 200);
        parent->show();
        Report r;
        r.setHtml("<p align=center>标题</p>" + longTable(10));
        int clicks = 0;
        r.setFirstPageClick(QRectF(10, 10, 190, 15), [&clicks](Report& shown, QWidget*) {
            ++clicks;
            shown.setHtml("<p>新标题</p>");
            return true;
        });
        QPrintPreviewDialog* dialog = r.preview(parent);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->printer()->pageLayout().pageSize().id(), QPageSize::A4);
        auto* widget = dialog->findChild<QPrintPreviewWidget*>();
        QVERIFY(widget);
        QCOMPARE(widget->zoomFactor(), 1.0);
        QTRY_VERIFY(widget->pageCount() >= 1);

        auto* view = widget->findChild<QGraphicsView*>();
        QVERIFY(view);
        QList<QGraphicsItem*> pages;
        for (QGraphicsItem* i : view->scene()->items())
            if (!i->parentItem()) pages << i;
        QVERIFY(!pages.isEmpty());
        std::sort(pages.begin(), pages.end(), [](auto* a, auto* b) { return a->sceneBoundingRect().top() < b->sceneBoundingRect().top(); });
        // A point 100 mm across and 15 mm down the first page, then one in the middle of it.
        QPrinter* printer = dialog->printer();
        const QSizeF paper = printer->pageLayout().fullRectPixels(printer->resolution()).size();
        auto pointAt = [&](double xMm, double yMm) {
            const QPointF local(xMm / 210.0 * paper.width(), yMm / 297.0 * paper.height());
            view->centerOn(pages.first()->mapToScene(local));
            return view->mapFromScene(pages.first()->mapToScene(local));
        };
        QPoint p = pointAt(100, 150);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, p);
        QCOMPARE(clicks, 0);
        p = pointAt(100, 17);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, p);
        QCOMPARE(clicks, 1);
        dialog->close();
        delete parent;
    }

    // The preview draws every page its view shows at once: a report of more
    // pages than a stop of the window allows offers no view of all its
    // pages and zooms out no further than about a screenful of pages; a
    // short one offers both as the preview does.
    void aLongPreviewShowsABoundedNumberOfPages_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("bounded");
        QTest::newRow("a few pages") << 100 << false;
        QTest::newRow("many pages") << 9000 << true;
    }
    void aLongPreviewShowsABoundedNumberOfPages()
    {
        QFETCH(int, rows);
        QFETCH(bool, bounded);
        auto* parent = new QWidget;
        parent->resize(300, 200);
        parent->show();
        Report r;
        setMarkedTable(r, plainTableParts(rows));
        QPointer<QPrintPreviewDialog> dialog = r.preview(parent);
        QVERIFY(dialog);
        auto* widget = dialog->findChild<QPrintPreviewWidget*>();
        QVERIFY(widget);
        QTRY_VERIFY(widget->pageCount() > 0);
        QCOMPARE(widget->pageCount() > kPreviewOverviewPages, bounded);
        auto* overview = dialog->findChild<QAction*>(QStringLiteral("overviewModeAction"));
        QVERIFY(overview);
        QCOMPARE(overview->isEnabled(), !bounded);
        overview->trigger();
        QCOMPARE(widget->viewMode() == QPrintPreviewWidget::AllPagesView, !bounded);
        if (!bounded) widget->setViewMode(QPrintPreviewWidget::SinglePageView);
        // The zoom typed in its box.
        auto* zoom = dialog->findChild<QComboBox*>();
        QVERIFY(zoom && zoom->lineEdit());
        zoom->lineEdit()->selectAll();
        QTest::keyClicks(zoom->lineEdit(), QStringLiteral("2%"));
        QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
        QCOMPARE(widget->zoomFactor() >= kPreviewLeastZoom, bounded);
        dialog->close();
        QTRY_VERIFY(!dialog);
        // Its pages freed to the last before the next test counts them.
        QTRY_COMPARE(qApp->findChildren<QObject*>("reportPagesRelease", Qt::FindDirectChildrenOnly).size(), 0);
        delete parent;
    }

    // A closed preview of a long report frees its pages a slice at a time
    // over turns of the event loop (closing never waits for all of them),
    // and frees every one.
    void closedPreviewFreesItsPagesInSlices_data()
    {
        QTest::addColumn<bool>("cells");
        QTest::newRow("documents") << false;
        QTest::newRow("cells") << true;
    }
    void closedPreviewFreesItsPagesInSlices()
    {
        QFETCH(bool, cells);
        auto* parent = new QWidget;
        parent->resize(300, 200);
        parent->show();
        QPointer<QPrintPreviewDialog> dialog;
        {
            Report r;
            setMarkedTable(r, cells ? plainTableParts(1500) : tableParts(1500));
            dialog = r.preview(parent);
        }
        QVERIFY(dialog);
        auto* widget = dialog->findChild<QPrintPreviewWidget*>();
        QVERIFY(widget);
        QTRY_VERIFY(widget->pageCount() > 16);
        const auto releases = [] { return qApp->findChildren<QObject*>("reportPagesRelease", Qt::FindDirectChildrenOnly).size(); };
        QCOMPARE(releases(), 0);
        dialog->close();
        QTRY_VERIFY(!dialog);
        QCOMPARE(releases(), 1);
        QTRY_COMPARE(releases(), 0);
        delete parent;
    }
};

QM_TEST_MAIN(TestReport)
#include "tst_report.moc"
