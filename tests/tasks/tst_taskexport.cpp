// Printing and exports of the task lists: the rows each page hands to the
// report and how they print (levels, completed rows, group captions, the
// PDF's text), "另存为..." in its five text formats, "导出当前窗口数据" and
// the Word export from our template (read back with python-docx).
#include "support/PdfPages.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/ProgressWatch.h"
#include "support/TestMain.h"
#include "tasks/ListWidgets.h"
#include "support/Widgets.h"
#include "TaskRows.h"

#include "core/LongWork.h"
#include "core/TextCipher.h"
#include "platform/AppDir.h"
#include "platform/Gbk.h"
#include "platform/IniFile.h"
#include "platform/Shell.h"
#include "tasks/ReviewPage.h"
#include "tasks/TaskCsvExport.h"
#include "core/ExportFileDialogs.h"
#include "tasks/TaskItemRoles.h"
#include "tasks/TaskListExport.h"
#include "tasks/TaskListPages.h"
#include "tasks/TaskPrint.h"
#include "tasks/TaskRowRules.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/TaskTreeView.h"
#include "tasks/TaskWordExport.h"
#include "tasks/Tasks.h"
#include "tasks/TasksPage.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <zip.h>

using namespace TaskRows;

namespace {

// The rows of a Word document's tables as python-docx (installed by the
// set-up) reads them. A row of the task table: its captions (blanks
// removed) each with the value beside it, "caption=value|caption=value";
// a cell merged over several columns counts once. The analysis table's
// question and answer rows: "question=answer". Line breaks as "/"; values
// trimmed. "FAILED: ..." when the document cannot be read.
QStringList docxRows(const QString& path)
{
    // The path arrives as sys.argv[1], since python sets argv[0] to "-c"; passed as an argument,
    // it needs no quoting inside the script. The document must hold the task table first and the
    // analysis table second. A row with an odd number of cells gives its last caption an empty
    // value: cells a, b, c become "a=b|c=". In the analysis table a last row without a partner is
    // skipped.
    const QString script = QStringLiteral(R"PY(
import sys, docx
doc = docx.Document(sys.argv[1])
out = []
def text(cell):
    return cell.text.replace('\r', '').replace('\n', '/').strip()
def cells(row):
    seen, shown = set(), []
    for c in row.cells:
        if id(c._tc) in seen: continue
        seen.add(id(c._tc)); shown.append(text(c))
    return shown
task, analysis = doc.tables[0], doc.tables[1]
for row in task.rows:
    c = cells(row)
    pairs = []
    for i in range(0, len(c), 2):
        pairs.append(c[i].replace(' ', '').replace('\u3000', '').rstrip('：:') + '=' + (c[i + 1] if i + 1 < len(c) else ''))
    out.append('|'.join(pairs))
rows = [cells(r)[0] for r in analysis.rows]
for i in range(0, len(rows) - 1, 2):
    out.append(rows[i] + '=' + rows[i + 1])
sys.stdout.write('\n'.join(out))
)PY");
    // The system's python3, where the set-up installs python3-docx.
    const QString python = QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3")
                                                                 : QStandardPaths::findExecutable("python3");
    // Failures come back as a list with one entry, so a test comparing it with the expected rows
    // shows the reason in its own failure message.
    if (python.isEmpty()) return {QStringLiteral("FAILED: no python3")};
    QProcess p;
    p.start(python, {"-c", script, path});
    // The exit status and code mean something only once the process has ended, so waitForFinished
    // comes first and the short circuit skips the rest after 60 seconds. The error text is then
    // whatever python has written so far.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {QStringLiteral("FAILED: ") + QString::fromUtf8(p.readAllStandardError())};
    // Splitting at '\n' gives one entry per table row because the script has already turned line
    // breaks inside cells into "/"; "第一行" and "第二行" in one cell stay together as "第一行/第二行".
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n');
}

// The current time in every test, set by init. Dates in the test rows are chosen around it:
// 2024-05-25 still lies ahead, 2024-05-01 is past.
const QDateTime kNow(QDate(2024, 5, 20), QTime(10, 30, 15));

// A missing file and an empty one both give an empty array, so a test that must tell them apart
// checks with QFile::exists, or checks first that the bytes are not empty.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One part of a zip package; empty when missing.
QByteArray zipPart(const QString& path, const char* name)
{
    int err = 0;
    // encodeName turns the path into the file system's encoding, which names such as "周报.docx"
    // need before they go to a C library.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z) return {};
    QByteArray out;
    zip_stat_t st;
    // The uncompressed size from zip_stat sizes the buffer, so the whole part can be read in one
    // call. A part that is not in the package skips the block and leaves the result empty.
    if (zip_stat(z, name, 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen(z, name, 0)) {
            out.resize(qsizetype(st.size));
            // A short read counts as a missing part: the buffer is emptied so that no test
            // compares half a document.
            if (zip_fread(f, out.data(), st.size) != zip_int64_t(st.size)) out.clear();
            zip_fclose(f);
        }
    }
    // The entry is closed before its archive. The package was opened read-only, so closing it
    // writes nothing back.
    zip_close(z);
    return out;
}

// The character format at the first occurrence of text in the document.
QTextCharFormat formatOf(const QTextDocument& doc, const QString& text)
{
    // Only the first match counts, so callers look for texts that occur once in their document, or
    // first in the place they mean. A text that is not found gives a default format, neither bold
    // nor struck out.
    const QTextCursor c = doc.find(text);
    if (c.isNull()) return QTextCharFormat();
    QTextCursor at(c);
    // charFormat() reports the character before the cursor. With a match starting at position 10
    // the cursor must stand at 11 to read the format of the first matched character; at 10 it
    // would read the neighbour before it.
    at.setPosition(c.selectionStart() + 1);
    return at.charFormat();
}

} // namespace

// The tests share one course: put rows into the account's database, open the view, drive a menu,
// button or export function, then read back the rows, the file or the message boxes. Rows are
// mostly added before openView(); one inserted afterwards by plain SQL is announced with
// Tasks::RefreshTask. init() and cleanup() rebuild all of this state around each test.
class TestTaskExport : public QObject {
    Q_OBJECT

    TasksPage* view_ = nullptr;
    // These three are made in init() and released in cleanup() in the opposite order, after the
    // view that works with them is gone.
    std::unique_ptr<TestAccount> account_;
    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    // Local paths of the files passed to Shell during the current test. The Word export is
    // expected to add its finished document here, and a refused export to add nothing.
    QStringList opened_;

    // Both accessors go through view_, so they may be called only after openView().
    TaskTreeModel* model() const { return view_->model(); }
    ReviewPage* page() const { return view_->reviewPage(); }

    void openView()
    {
        view_ = ListWidgets::openTaskView(1000, 600);
        QVERIFY(view_);
    }
    // Writes rows as "level:subject" joined by blanks, such as "0:父任务 1:子任务", so one comparison
    // checks order, nesting and the set of rows. Group captions appear in it as rows of level 0.
    static QString rowsText(const QVector<TaskRow>& rows)
    {
        QStringList out;
        for (const TaskRow& t : rows) out << QString("%1:%2").arg(t.treeLevel).arg(t.subject);
        return out.join(' ');
    }
    // The file dialog answers with this name and filter.
    void answerSave(const QString& name, int filter = 1)
    {
        // Name and filter are captured by value because the hook runs long after this function has
        // returned. The name goes back exactly as given, so adding the extension is left to the
        // code under test: "list" with the Html filter must end up as list.html. The caller may
        // pass no index. The hook stays until the next answerSave() or cleanup().
        ExportFileDialogs::save = [name, filter](QWidget*, const QString&, const QStringList&, int* index, bool) {
            if (index) *index = filter;
            return name;
        };
    }
    void triggerTreeSaveAs()
    {
        // The item is found by its visible text, and the return leaves before QFAIL is reached.
        // Callers read the written file straight after this, so the export has to finish inside
        // trigger().
        QMenu* popup = view_->findChild<QMenu*>("taskPopupMenu");
        for (QAction* a : popup->actions())
            if (a->text() == "另存为...") return a->trigger();
        QFAIL("no 另存为... item");
    }
    // The list menu as a right click on the review list opens it.
    QMenu* reviewMenu()
    {
        // The signal is emitted by hand instead of sending a mouse event, which makes the view
        // fill its list menu as for a real request. Hiding the menu keeps an open popup from
        // holding the input, while its actions can still be triggered.
        QTreeView* list = page()->list();
        Q_EMIT list->customContextMenuRequested(QPoint(2, 2));
        QMenu* menu = view_->listPages()->listMenu();
        menu->hide();
        return menu;
    }
    void searchAll()
    {
        // The search page has to be shown first, since later calls to printRows() take the rows of
        // the page on show. With entry 0 of the time field the search also finds tasks that have
        // no dates at all.
        Tasks::ShowTaskSearch();
        page()->timeFieldBox()->setCurrentIndex(0);
        QTest::mouseClick(page()->searchButton(), Qt::LeftButton);
    }
    void groupReviewBy(const QString& kind)
    {
        // The kind is compared with the visible menu text. A text that matches no entry leaves the
        // grouping as it was, which shows up in the rows the caller compares next.
        for (QAction* a : page()->groupMenu()->actions())
            if (a->text() == kind) return a->trigger();
    }
    // A tree: parent > child > grandchild, a completed and filtered task
    // with a subtask, and a plain task.
    struct Tree {
        // Database ids of the six tasks, as returned by add().
        int parent, child, grandchild, done, doneSub, plain;
    };
    Tree buildTree()
    {
        // A parent has to be added before its subtasks, because they take its id as their second
        // argument. The third argument rises in the order the top-level rows are expected (0, 1,
        // 2), and the fourth is the progress in percent.
        Tree t;
        t.parent = add("父任务", 0, 0, 50, {{"enddtime", "2024-05-25 00:00:00"}, {"tasklevel", 0}, {"isalarm", 1}});
        t.child = add("子任务", t.parent, 0, 7);
        t.grandchild = add("孙任务", t.child, 0, 0);
        // This task is complete in all its fields: progress 100, a completion time and the state
        // text. Its subtask stands at 0%, so if that one disappears with the filter it is because
        // of its parent, not its own progress.
        t.done = add("已完成的任务", 0, 1, 100, {{"Achievetime", "2024-01-01 10:00:00"}, {"txxxmsg", "已完成"}});
        t.doneSub = add("完成任务的子任务", t.done, 0, 0);
        t.plain = add("普通任务", 0, 2, 0, {{"gzyxj", 3}, {"remarck", "备注"}});
        return t;
    }

private Q_SLOTS:
    void init()
    {
        // The home is reset before the account is created, so each test starts without settings or
        // rows from the one before.
        TestHome::reset();
        account_ = std::make_unique<TestAccount>("export");
        clock_ = std::make_unique<FixedClock>(kNow);
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        opened_.clear();
        // Takes the place of opening files on the desktop: the path is recorded, and returning
        // true reports the request as handled.
        Shell::setHandler([this](const QUrl& url) {
            opened_ << url.toLocalFile();
            return true;
        });
    }
    void cleanup()
    {
        // The view goes first, while the account, clock and message box answers it may use still
        // exist. Tests that open no view leave the pointer null, for which delete does nothing,
        // and the reset to null prevents a second delete after the next such test.
        delete view_;
        view_ = nullptr;
        // Some tests install a hook that refers to their local variables, such as the counter in
        // currentDataExportOfAnEmptyListDoesNothing. It must not outlive the test, or a later
        // export would write to a dead stack variable.
        ExportFileDialogs::reset();
        Shell::setHandler({});
        boxes_.reset();
        clock_.reset();
        account_.reset();
    }

    // ------------------------------------------------------------ printing

    void collapsedParentsPrintTheirSubtasksIndented()
    {
        const Tree t = buildTree();
        openView();
        // With all parents closed, only the three top-level rows are visible on screen, so the six
        // rows expected next show that printing does not depend on what is expanded.
        view_->tree()->collapseAll();
        QCOMPARE(rowsText(view_->printRows()), QStringLiteral("0:父任务 1:子任务 2:孙任务 0:已完成的任务 1:完成任务的子任务 0:普通任务"));
        // A task hidden by the completed filter is left out with its subtasks.
        QVERIFY(TestWidgets::triggerAction(view_->findChild<QMenu*>("PopupMenu3"), "隐藏已完成的任务"));
        const QVector<TaskRow> rows = view_->printRows();
        QCOMPARE(rowsText(rows), QStringLiteral("0:父任务 1:子任务 2:孙任务 0:普通任务"));
        // The indent is one blank plus two for each level: level 0 gets 1 and level 2 gets 5. The
        // grouped test below finds 3 at level 1.
        QCOMPARE(TaskPrint::subjectText(rows[0]), QStringLiteral(" 父任务"));
        QCOMPARE(TaskPrint::subjectText(rows[2]), QStringLiteral("     孙任务"));
        // The report's cells keep the blanks.
        const Report r = TaskPrint::report(rows, TaskPrint::defaultTitle(), TaskPrintStyle());
        const std::unique_ptr<QTextDocument> doc = r.document();
        // The indent is made of non-breaking spaces (0xA0), because HTML layout merges runs of
        // ordinary blanks. toRawText() is needed for the check, since toPlainText() would turn
        // them into normal spaces.
        QVERIFY2(doc->toRawText().contains(QString(QChar(0xA0)).repeated(5) + "孙任务"), qPrintable(doc->toRawText()));
        QVERIFY(!doc->find("报表标题单击可以修改").isNull());
        Q_UNUSED(t);
    }

    void completedRowsPrintGreyStruckOrPlain_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::newRow("struck out") << false;
        QTest::newRow("printStyle") << true;
    }
    void completedRowsPrintGreyStruckOrPlain()
    {
        QFETCH(bool, plain);
        // Both due dates lie before the fixed 2024-05-20, so grey text can come only from
        // completion, not from being overdue.
        add("完成项", 0, 0, 100, {{"enddtime", "2024-05-01 00:00:00"}});
        add("进行项", 0, 1, 40, {{"enddtime", "2024-05-02 00:00:00"}});
        // The settings are saved to disk before the view opens and before currentStyle() is asked,
        // so both see them. Grey has three equal colour parts, so the expected colour is the same
        // whichever end of the number holds red.
        IniFile ini(ConfigIniPath());
        ini.writeBool("TASK", "printStyle", plain);
        ini.writeString("TASK", "EndFontColor", "$00808080");
        ini.save();
        openView();
        const TaskPrintStyle style = TaskPrint::currentStyle();
        QCOMPARE(style.plainDone, plain);
        QCOMPARE(style.doneColor, QColor(0x80, 0x80, 0x80));
        const std::unique_ptr<QTextDocument> doc = TaskPrint::report(view_->printRows(), "t", style).document();
        // Checks three cells of the completed row, subject, due date and progress, so the style
        // must reach the whole row. Each text occurs once in the document, which matters because
        // formatOf() takes the first match.
        for (const QString& cell : {QStringLiteral("完成项"), QStringLiteral("2024-05-01"), QStringLiteral("100%")}) {
            const QTextCharFormat f = formatOf(*doc, cell);
            QCOMPARE(f.foreground().color(), QColor(0x80, 0x80, 0x80));
            QCOMPARE(f.fontStrikeOut(), !plain);
        }
        const QTextCharFormat open = formatOf(*doc, "进行项");
        QCOMPARE(open.foreground().color(), QColor(Qt::black));
        QVERIFY(!open.fontStrikeOut());
    }

    void groupedReviewListPrintsBoldCaptions()
    {
        const int a = add("甲任务", 0, 0, 30, {{"tasklevel", 1}, {"isalarm", 1}});
        add("乙任务", 0, 1, 0);
        // Only 甲任务 gets a label. 乙任务 has none and must appear under the caption 未设置, which is
        // expected ahead of the named group.
        exec("insert into tasklinkplace (taskid, placename) values (?, ?)", {a, QStringLiteral("标签一")});
        openView();
        searchAll();
        groupReviewBy("标签");
        const QVector<TaskRow> rows = view_->printRows();
        QCOMPARE(rowsText(rows), QStringLiteral("0:未设置 1:乙任务 0:标签一 1:甲任务"));
        // A caption is printed without any indent, not even the single blank of a level 0 task,
        // while the task below it, now at level 1, gets three.
        QCOMPARE(TaskPrint::subjectText(rows[0]), QStringLiteral("未设置"));
        QCOMPARE(TaskPrint::subjectText(rows[3]), QStringLiteral("   甲任务"));
        const QString html = TaskPrint::html(rows, "t", TaskPrintStyle());
        const std::unique_ptr<QTextDocument> doc = TaskPrint::report(rows, "t", TaskPrintStyle()).document();
        QVERIFY(formatOf(*doc, "标签一").font().bold());
        QVERIFY(!formatOf(*doc, "甲任务").font().bold());
        // Header rows show no progress and no icons; task rows do.
        QCOMPARE(html.count(">0%<"), 1);
        // One match for each of the two tasks, whose progress is 0 and 30. A caption that printed
        // a progress of its own would raise the count of ">0%<" above.
        QCOMPARE(html.count(">30%<"), 1);
        // Both pictures belong to 甲任务, which has an importance level and a reminder; 乙任务 has
        // neither.
        QCOMPARE(html.count("<img"), 2);
    }

    void printedPdfHoldsTheRows()
    {
        QVERIFY2(!QStandardPaths::findExecutable("pdftotext").isEmpty(), "pdftotext (poppler-utils) is missing");
        buildTree();
        // Sixty more rows push the list beyond one page, which the repeated page header can be
        // checked on. The last of them, 批量任务59, is looked for below to show that the end of the
        // list is printed as well.
        for (int i = 0; i < 60; ++i) add(QString("批量任务%1").arg(i), 0, 10 + i, i, {{"enddtime", "2024-06-01 00:00:00"}});
        openView();
        const Report r = TaskPrint::report(view_->printRows(), "我的任务报表", TaskPrint::currentStyle());
        QVERIFY(r.pageCount() >= 2);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("tasks.pdf");
        QVERIFY(r.savePdf(pdf));
        const QString text = PdfPages::text(pdf);
        for (const char* s : {"我的任务报表", "主题", "截止日期", "父任务", "孙任务", "普通任务", "批量任务59", "2024-05-25",
                                 "2024-06-01", "50%", "7%"})
            QVERIFY2(text.contains(s), qPrintable(QString(s) + " missing in:\n" + text));
        // The page header is printed again on the following pages.
        QVERIFY(text.count("截止日期") >= 2);
    }

    // The print command's pages are those the rows make when each page is
    // laid out as a document: the same page breaks, texts and pixels, with
    // subjects wrapping over several lines, subjects pasted with line breaks
    // and tabs, completed rows struck out, empty dates and the icons; and
    // the rows are painted from their cells, not laid out as documents.
    void printedRowsMatchTheirDocumentLayout()
    {
        QVERIFY2(!QStandardPaths::findExecutable("pdftotext").isEmpty() && !QStandardPaths::findExecutable("pdftoppm").isEmpty(),
                 "poppler's tools (poppler-utils) are missing");
        const QString wrapping = QStringLiteral("需要整理的会议材料和说明 with English words that wrap ");
        const QStringList pasted{"第一行\r\n第二行", "tab\there", "line\nbreak", "\r\n开头", "结尾\n", " 前后\t\t空格 ",
                                 "中\n中", "全角\u3000空格"};
        int parent = 0;
        // The rows mix their features with different periods so that many combinations occur.
        // Every fourth row is a top-level task and the next three are its subtasks. Row 3 gets the
        // wrapping text 5 times (2 + 3 % 6), row 7 gets pasted[1], and row 31 gets both additions.
        for (int i = 0; i < 150; ++i) {
            QVariantMap more{{"tasklevel", i % 4}};
            // The day runs from 01 to 28, which is valid in June: row 27 gives 2024-06-28, looked
            // for later. Rows with i % 9 == 4 keep an empty date.
            if (i % 9 != 4) more["enddtime"] = QString("2024-06-%1 00:00:00").arg(i % 28 + 1, 2, 10, QChar('0'));
            if (i % 3 == 0) more["isalarm"] = 1;
            if (i % 4 == 0) more["remarck"] = QStringLiteral("备注");
            if (i % 5 == 0) more["Achievetime"] = "2024-05-01 10:00:00";
            QString subject = QString("任务%1").arg(i);
            if (i % 7 == 3) subject += wrapping.repeated(2 + i % 6);
            // Rows 1, 7, 13 and so on take the eight pasted samples in turn; row 49 starts again
            // with the first, since 49 / 6 is 8 and 8 % 8 is 0.
            if (i % 6 == 1) subject += pasted[(i / 6) % pasted.size()];
            const int id = add(subject, i % 4 == 0 ? 0 : parent, i, i % 5 == 0 ? 100 : i % 90, more);
            if (i % 4 == 0) parent = id;
        }
        openView();
        view_->tree()->expandAll();
        const QVector<TaskRow> rows = view_->printRows();
        QCOMPARE(rows.size(), 150);
        const TaskPrintStyle style = TaskPrint::currentStyle();
        Report::Table parts = TaskPrint::table(rows, TaskPrint::defaultTitle(), style);
        QCOMPARE(parts.cells.size(), rows.size());
        // Without cells the report has nothing to paint rows from and has to lay out its pages as
        // documents. That makes `documents` the reference, while the reports taken straight from
        // TaskPrint::report keep their cells.
        parts.cells.clear();
        Report documents = TaskPrint::report(rows, TaskPrint::defaultTitle(), style);
        documents.setTable(parts);
        const int pages = documents.pageCount();
        QVERIFY(pages >= 6);

        // The toolbar's print button opens the preview on those pages.
        view_->findChild<QAction*>("printButton")->trigger();
        auto* dialog = view_->findChild<QPrintPreviewDialog*>();
        QVERIFY(dialog);
        auto* widget = dialog->findChild<QPrintPreviewWidget*>();
        // The preview may fill its pages only after events have run, so the count is awaited
        // rather than read once.
        QTRY_COMPARE(widget->pageCount(), pages);
        dialog->close();

        QTemporaryDir dir;
        const QString painted = dir.filePath("painted.pdf"), laidOut = dir.filePath("documents.pdf");
        QVERIFY(TaskPrint::report(rows, TaskPrint::defaultTitle(), style).savePdf(painted));
        QVERIFY(documents.savePdf(laidOut));
        QString all;
        // The pages are compared one by one, so a row that moves over a page break fails at that
        // page even when the whole text is the same.
        for (int page = 1; page <= pages; ++page) {
            const QString text = PdfPages::text(painted, true, page, page);
            QCOMPARE(text, PdfPages::text(laidOut, true, page, page));
            all += text;
            const QImage a = PdfPages::image(painted, page, 100), b = PdfPages::image(laidOut, page, 100);
            // Two null images compare equal, so without this check a failed rendering of both
            // files would pass as a match.
            QVERIFY(!a.isNull());
            QVERIFY(a == b);
        }
        // The loop covers only as many pages as the reference has; asking for one more shows that
        // the painted file has none beyond them.
        QVERIFY(PdfPages::text(painted, true, pages + 1, pages + 1).isEmpty());
        for (const char* s : {"任务0", "任务149", "截止日期", "2024-06-28", "100%", "第一行 第二行", "tab here", "line break"})
            QVERIFY2(all.contains(QString::fromUtf8(s)), s);

        // A cell's text changed shows in the print: the rows were painted
        // from their cells.
        Report::Table marked = TaskPrint::table(rows, TaskPrint::defaultTitle(), style);
        QCOMPARE(marked.cells.size(), rows.size());
        // The marker goes into the cells alone, while the rows remain as they were. It can reach
        // the PDF only if the print takes its text from the cells.
        marked.cells[3][3].text = QStringLiteral("标记");
        Report markedReport = TaskPrint::report(rows, TaskPrint::defaultTitle(), style);
        markedReport.setTable(marked);
        const QString markedPdf = dir.filePath("marked.pdf");
        QVERIFY(markedReport.savePdf(markedPdf));
        QVERIFY(PdfPages::text(markedPdf, false).contains(QStringLiteral("标记")));
    }

    void printPreviewShowsTheShownPage()
    {
        const int parent = add("树上的任务", 0, 0);
        const int delegated = add("委派的任务", parent, 0);
        exec("insert into userinfo (uname, kzfield2) values ('李四', '2')");
        // lastInsertId() must be read here, right after the contact was inserted, since this
        // insert changes it. The link to the contact and the wprnum set next together make the
        // task a delegated one.
        exec("insert into useraction (useruid, linkid, typestr, flag) values (?, ?, '任务', 1)",
             {Db().lastInsertId(), delegated});
        exec("update mytask set wprnum=1 where id=?", {delegated});
        openView();
        QAction* print = view_->findChild<QAction*>("printButton");
        QVERIFY(print);
        QVERIFY(view_->findChild<QToolBar*>("ToolBar1")->actions().contains(print));
        QVERIFY(view_->supports(ViewCommand::PrintPreview));
        print->trigger();
        auto* dialog = view_->findChild<QPrintPreviewDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        dialog->close();
        // The closed dialog is deleted only when events run, so its disappearance is awaited.
        QTRY_VERIFY(!view_->findChild<QPrintPreviewDialog*>());

        QCOMPARE(rowsText(view_->printRows()), QStringLiteral("0:树上的任务 1:委派的任务"));
        // Each page prints its own rows: the review page, the delegated and
        // the to-do list.
        searchAll();
        // The search result is a flat list: the delegated task, level 1 in the tree, is printed at
        // level 0 here.
        QCOMPARE(rowsText(view_->printRows()), QStringLiteral("0:树上的任务 0:委派的任务"));
        view_->showPage(Tasks::TaskPage::Delegated);
        QCOMPARE(rowsText(view_->printRows()), QStringLiteral("0:委派的任务"));
        exec("insert into mytask (rctitle, parentid, progress) values ('待办的任务', 0, 0)");
        // The row was inserted by plain SQL, which the open view does not notice, so it is told
        // which task to load. The id is read before any other insert.
        Tasks::RefreshTask(int(Db().lastInsertId()));
        view_->showPage(Tasks::TaskPage::Todo);
        QCOMPARE(rowsText(view_->printRows()), QStringLiteral("0:委派的任务 0:待办的任务"));
        // While the view is hidden the to-do list prints.
        view_->showPage(Tasks::TaskPage::Tree);
        // The tree page was chosen just before hiding, so the to-do rows expected next cannot come
        // from the page that was shown last.
        view_->hide();
        QCOMPARE(rowsText(view_->printRows()), QStringLiteral("0:委派的任务 0:待办的任务"));
    }

    void titleClickAsksForANewTitle()
    {
        add("任务", 0, 0);
        openView();
        QStringList asked;
        // askTitle is a hook shared by the whole program, not reset by cleanup(). It is put back
        // at the end, as its replacement refers to the local list `asked`.
        const auto oldAsk = TaskPrint::askTitle;
        TaskPrint::askTitle = [&asked](QWidget*, const QString& current) -> std::optional<QString> {
            asked << current;
            return QStringLiteral("五月报表");
        };
        QPrintPreviewDialog* dialog = TaskPrint::preview(view_, view_->printRows());
        auto* widget = dialog->findChild<QPrintPreviewWidget*>();
        QTRY_VERIFY(widget->pageCount() >= 1);
        auto* pageView = widget->findChild<QGraphicsView*>();
        // The first page as shown now: a new title renders the preview
        // again and replaces its page items.
        const auto firstPage = [pageView] {
            // The scene does not list its items by page number, so the first page is taken as the
            // topmost item without a parent. It is looked up for each click, because a pointer
            // kept from before a new title would refer to a removed item.
            QGraphicsItem* first = nullptr;
            for (QGraphicsItem* i : pageView->scene()->items())
                if (!i->parentItem() && (!first || i->sceneBoundingRect().top() < first->sceneBoundingRect().top()))
                    first = i;
            return first;
        };
        QVERIFY(firstPage());
        QPrinter* printer = dialog->printer();
        const QSizeF paper = printer->pageLayout().fullRectPixels(printer->resolution()).size();
        // A click into the title band: 20 mm down, in the middle.
        auto clickAt = [&](double xMm, double yMm) {
            QGraphicsItem* first = firstPage();
            QVERIFY(first);
            // Millimetres on an A4 sheet (210 x 297) are scaled to the printer's pixels, the units
            // of the page item: 105 mm becomes half the paper's width.
            const QPointF scene = first->mapToScene(QPointF(xMm / 210 * paper.width(), yMm / 297 * paper.height()));
            // The view scrolls first and the point is mapped to the viewport afterwards. Mapped
            // before scrolling, the click would land elsewhere or outside the visible part.
            pageView->centerOn(scene);
            QTest::mouseClick(pageView->viewport(), Qt::LeftButton, {}, pageView->mapFromScene(scene));
        };
        // A click 100 mm down lies below the title band and must not ask for anything.
        clickAt(105, 100);
        QVERIFY(asked.isEmpty());
        clickAt(105, 20);
        clickAt(60, 15);
        // The second question offers 五月报表, the answer to the first, which shows that the new title
        // was really taken over by the report.
        QCOMPARE(asked, (QStringList{"报表标题单击可以修改", "五月报表"}));
        dialog->close();
        TaskPrint::askTitle = oldAsk;
    }

    // ------------------------------------------------------------ 另存为...

    void targetNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");
        // Format 1 adds .html only when the file name itself has no dot; an existing ending such
        // as .htm is kept, and a dot in a folder name does not count.
        QTest::newRow("html without dot") << "/d/list" << 1 << "/d/list.html";
        QTest::newRow("html with dot") << "/d/list.htm" << 1 << "/d/list.htm";
        QTest::newRow("html dot in folder") << "/d.x/list" << 1 << "/d.x/list.html";
        // Formats 2 to 5 replace the last ending, so a.b.html becomes a.b.csv, and add theirs
        // where there is none. A number outside the known formats is treated as text.
        QTest::newRow("uni replaces") << "/d/list.txt" << 2 << "/d/list.uni";
        QTest::newRow("rtf appends") << "/d/list" << 3 << "/d/list.rtf";
        QTest::newRow("csv replaces") << "/d/a.b.html" << 4 << "/d/a.b.csv";
        QTest::newRow("txt") << "/d/list.csv" << 5 << "/d/list.txt";
        QTest::newRow("other index") << "/d/list" << 9 << "/d/list.txt";
        // Word behaves differently from the other formats: .docx is recognised in any letter case
        // and kept, and every other ending stays in the name with .docx added after it.
        QTest::newRow("word appends") << "/d/list" << 6 << "/d/list.docx";
        QTest::newRow("word keeps") << "/d/list.DOCX" << 6 << "/d/list.DOCX";
        QTest::newRow("word after doc") << "/d/list.doc" << 6 << "/d/list.doc.docx";
    }
    void targetNames()
    {
        QFETCH(QString, chosen);
        QFETCH(int, format);
        QFETCH(QString, expected);
        QCOMPARE(TaskListExport::targetName(chosen, format), expected);
    }

    void saveAsWritesEachFormat()
    {
        // The subjects carry the characters the formats must escape: <, >, & and quotes for HTML,
        // quotes and the comma for CSV, braces and the backslash for RTF.
        add("甲 <b>&\"引号\"", 0, 0, 50, {{"enddtime", "2024-05-25 00:00:00"}, {"isalarm", 1}});
        const int parent = add("乙,逗号{}\\", 0, 1, 100);
        add("乙的子任务", parent, 0, 0);
        openView();
        view_->tree()->expandAll();
        // A hidden column must be left out of the export; the HTML check below looks for its
        // caption 修改时间.
        view_->tree()->setColumnHidden(TaskRowRules::Modified, true);
        QTemporaryDir dir;

        answerSave(dir.filePath("list"), TaskListExport::Html);
        triggerTreeSaveAs();
        const QByteArray html = readFile(dir.filePath("list.html"));
        QVERIFY(html.startsWith("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\">\r\n<html>\r\n"));
        QVERIFY(html.contains("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"));
        QVERIFY(html.contains("<title>Virtual Treeview export</title>"));
        QVERIFY(html.contains(QString("甲 &lt;b&gt;&amp;&quot;引号&quot;").toUtf8()));
        QVERIFY(html.contains(QString("[提醒]").toUtf8()));
        QVERIFY(!html.contains(QString("修改时间").toUtf8()));
        QVERIFY(html.endsWith("</body></html>\r\n"));

        answerSave(dir.filePath("list.xyz"), TaskListExport::Unicode);
        triggerTreeSaveAs();
        const QByteArray uni = readFile(dir.filePath("list.uni"));
        QVERIFY(!uni.startsWith("\xFF\xFE"));
        // The file is UTF-16 without a byte order mark, so it is decoded in the machine's own byte
        // order, two bytes to a unit.
        const QString uniText = QString::fromUtf16(reinterpret_cast<const char16_t*>(uni.constData()), uni.size() / 2);
        const QStringList lines = uniText.split("\r\n");
        QVERIFY(lines[0].startsWith("主题\t截止日期\t重要性\t完成率"));
        QVERIFY(lines[1].startsWith("甲 <b>&\"引号\"\t2024-05-25\t"));
        // The subtask is indented by two blanks. Its date and importance are empty, and the
        // columns after the progress still get their tabs, so every line keeps the same number of
        // fields.
        QVERIFY2(lines.contains(QString("  乙的子任务\t\t\t0%\t\t\t\t\t\t\t")), qPrintable(lines.join('|')));

        answerSave(dir.filePath("list"), TaskListExport::Rtf);
        triggerTreeSaveAs();
        const QByteArray rtf = readFile(dir.filePath("list.rtf"));
        QVERIFY(rtf.startsWith("{\\rtf1\\ansi"));
        // RTF writes a character as its decimal code followed by a substitute: 乙 is U+4E59, which
        // is 20057.
        QVERIFY(rtf.contains("\\u20057?")); // 乙
        QVERIFY(rtf.contains("\\{\\}\\\\"));
        QVERIFY(rtf.trimmed().endsWith("}"));

        answerSave(dir.filePath("list"), TaskListExport::Csv);
        triggerTreeSaveAs();
        const QString csv = Gbk::decode(readFile(dir.filePath("list.csv")));
        // A quote inside a CSV field is doubled and the field stands in quotes, so the comma in
        // the other subject does not split it.
        QVERIFY(csv.contains("\"甲 <b>&\"\"引号\"\"\",2024-05-25,"));
        QVERIFY(csv.contains("\"乙,逗号{}\\\",,,100%"));

        answerSave(dir.filePath("list.csv"), TaskListExport::Text);
        triggerTreeSaveAs();
        const QByteArray txt = readFile(dir.filePath("list.txt"));
        QVERIFY(txt.contains(Gbk::encode("乙,逗号{}\\\t\t\t100%")));
        // Five successful exports, and not one message box: this command stays silent when a file
        // is written.
        QCOMPARE(boxes_->count(), 0);

        // A file that cannot be written is reported.
        answerSave(dir.filePath("missing/list"), TaskListExport::Html);
        triggerTreeSaveAs();
        QVERIFY2(boxes_->last().startsWith(QStringLiteral("导出失败!")), qPrintable(boxes_->last()));
    }

    // ------------------------------------------------------------ 导出当前窗口数据

    void progressTexts_data()
    {
        QTest::addColumn<int>("progress");
        QTest::addColumn<QString>("text");
        // Progress is written as a fraction with two decimals, 7 becoming "0.07". From 100 upwards
        // it is "1.0" with one decimal, and a negative value is held at "0.00".
        QTest::newRow("7") << 7 << "0.07";
        QTest::newRow("0") << 0 << "0.00";
        QTest::newRow("10") << 10 << "0.10";
        QTest::newRow("50") << 50 << "0.50";
        QTest::newRow("99") << 99 << "0.99";
        QTest::newRow("100") << 100 << "1.0";
        QTest::newRow("150") << 150 << "1.0";
        QTest::newRow("-5") << -5 << "0.00";
    }
    void progressTexts()
    {
        QFETCH(int, progress);
        QFETCH(QString, text);
        QCOMPARE(TaskCsvExport::progressText(progress), text);
    }

    void currentDataExportWritesTheFoundTasks()
    {
        // The note holds quotes, a comma and a line break, so the field must be quoted and its
        // quotes doubled, and the record runs over two lines of the file.
        add("七", 0, 0, 7, {{"enddtime", "2024-05-03 00:00:00"}, {"isalarm", 1}, {"alarmdate", "2024-05-02 08:30:00"},
                            {"remarck", "说\"你好\",\r\n再见"}, {"startdtime", "2024-05-01 09:00:00"}});
        add("百", 0, 1, 100, {{"enddtime", "2024-05-02 00:00:00"}});
        add("半", 0, 2, 50, {{"enddtime", "2024-05-01 00:00:00"}, {"txxxmsg", "进行中"}});
        openView();
        searchAll();
        QTemporaryDir dir;
        answerSave(dir.filePath("data"));
        QVERIFY(TestWidgets::triggerAction(reviewMenu(), "导出当前窗口数据"));
        // The end names the file and its records.
        QCOMPARE(boxes_->last(), QStringLiteral("导出完成！\n共导出 3 条记录到文件：") + dir.filePath("data.csv"));
        const QByteArray bytes = readFile(dir.filePath("data.csv"));
        // An empty file would survive the round trip below unchanged, so it is ruled out first.
        // The round trip itself fails if the bytes are not proper GBK text.
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(Gbk::encode(Gbk::decode(bytes)), bytes);
        QVERIFY(bytes.contains(Gbk::encode("\"主题\",\"行动备注\",")));
        // Only lines[0] is used from this split, because the line break inside the first task's
        // note cuts its record in two. The records are checked in the whole text instead.
        const QStringList lines = Gbk::decode(bytes).split("\r\n");
        QCOMPARE(lines[0], QStringLiteral("\"主题\",\"行动备注\",\"总结\",\"目标\",\"任务成果\",\"量化标准\",\"可利用资源\","
                                          "\"需采取行动\",\"级别\",\"完成百分比\",\"轻重缓急\",\"开始日期\",\"结束日期\","
                                          "\"提醒开关\",\"提醒日期\",\"提醒时间\",\"状态\","));
        const QString all = Gbk::decode(bytes);
        QVERIFY(all.startsWith(lines[0] + "\r\n\"七\",\"说\"\"你好\"\",\r\n再见\","));
        // A reminder that is on is written as -1, with its moment split into a date and a time
        // field. One that is off gives 0 and two fields that are empty and unquoted, as in the
        // next check. Every field, the last included, is followed by a comma.
        QVERIFY(all.contains("\"0.07\",\"\",\"2024-05-01 09:00:00\",\"2024-05-03 00:00:00\",-1,\"2024-05-02\",\"08:30:00\",\"\",\r\n"));
        QVERIFY(all.contains("\"百\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"1.0\",\"\",\"\",\"2024-05-02 00:00:00\",0,,,\"\",\r\n"));
        QVERIFY(all.contains("\"0.50\",\"\",\"\",\"2024-05-01 00:00:00\",0,,,\"进行中\",\r\n"));
        QVERIFY(all.endsWith("\r\n"));

        // An existing file is replaced only after Yes.
        boxes_->clear();
        boxes_->queue(QMessageBox::No);
        // The exported file is swapped for one holding just "old", so that a file left alone can
        // be told from one written again with the same rows.
        QFile::remove(dir.filePath("data.csv"));
        QFile old(dir.filePath("data.csv"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        answerSave(dir.filePath("data.csv"));
        QVERIFY(TestWidgets::triggerAction(reviewMenu(), "导出当前窗口数据"));
        QCOMPARE(boxes_->texts(), QStringList{"文件已经存在，确认覆盖吗？"});
        QCOMPARE(readFile(dir.filePath("data.csv")), QByteArray("old"));

        // A grouped list writes the header line alone.
        groupReviewBy("状态");
        boxes_->clear();
        QVERIFY(TestWidgets::triggerAction(reviewMenu(), "导出当前窗口数据"));
        // No answer is queued this time, and the second message shows that the export went on
        // after the question, so the boxes answer yes by default here.
        QCOMPARE(boxes_->texts(),
                 (QStringList{"文件已经存在，确认覆盖吗？", QStringLiteral("导出完成！\n共导出 0 条记录到文件：") + dir.filePath("data.csv")}));
        QCOMPARE(Gbk::decode(readFile(dir.filePath("data.csv"))), lines[0] + "\r\n");

        // A write that fails says so.
        answerSave(dir.filePath("none/data"));
        QVERIFY(TestWidgets::triggerAction(reviewMenu(), "导出当前窗口数据"));
        QVERIFY2(boxes_->last().startsWith(QStringLiteral("导出失败!")), qPrintable(boxes_->last()));
    }

    void currentDataExportOfAnEmptyListDoesNothing()
    {
        openView();
        searchAll();
        int asked = 0;
        // Counts how often a file name is asked for. An empty list must be noticed before the
        // dialog opens, not after the user has chosen a name.
        ExportFileDialogs::save = [&asked](QWidget*, const QString&, const QStringList&, int*, bool) {
            ++asked;
            return QString();
        };
        QVERIFY(TestWidgets::triggerAction(reviewMenu(), "导出当前窗口数据"));
        QCOMPARE(asked, 0);
        QCOMPARE(boxes_->count(), 0);
    }

    // An export that runs long shows a window-modal progress dialog above
    // the view while the window keeps painting, and writes the same bytes;
    // its 取消 stops the export: no file and no message.
    void longExportShowsProgressAndCancels()
    {
        for (int i = 0; i < 40; ++i) add(QStringLiteral("任务%1").arg(i), 0, i, i);
        openView();
        searchAll();
        QTemporaryDir dir;
        // Looks for the dialog each time the export lets events through.
        ProgressWatch watch;
        answerSave(dir.filePath("data"));
        QVERIFY(TestWidgets::triggerAction(reviewMenu(), "导出当前窗口数据"));
        QCOMPARE(boxes_->last(), QStringLiteral("导出完成！\n共导出 40 条记录到文件：") + dir.filePath("data.csv"));
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        // The ids are collected in the order the list shows them, and content() builds the
        // expected bytes directly from them. Equal bytes mean that showing progress changes
        // neither the rows nor their order.
        QVector<int> ids;
        for (int r = 0; r < page()->list()->model()->rowCount(); ++r)
            ids << page()->list()->model()->index(r, 0).data(TaskItemRoles::TaskIdRole).toInt();
        QCOMPARE(readFile(dir.filePath("data.csv")), TaskCsvExport::content(Db(), ids));

        boxes_->clear();
        // From here the watch also cancels the dialog it finds.
        watch.restart(true);
        answerSave(dir.filePath("stopped"));
        QVERIFY(TestWidgets::triggerAction(reviewMenu(), "导出当前窗口数据"));
        QVERIFY(watch.sawDialog);
        QCOMPARE(boxes_->count(), 0);
        // A cancelled export must not leave a partly written file behind.
        QVERIFY(!QFile::exists(dir.filePath("stopped.csv")));
        // Waits until no progress dialog is the active modal window, as one still closing would
        // block input to the view. No modal window at all passes too.
        QTRY_VERIFY(!QApplication::activeModalWidget() || !qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()));
    }

    // A preview of a long list is laid out under a window-modal progress
    // dialog, then opens on all the rows; 取消 in it opens no preview.
    void longPreviewShowsProgressAndCancels()
    {
        for (int i = 0; i < 120; ++i) add(QStringLiteral("预览任务%1").arg(i), 0, i, i % 100);
        openView();
        ProgressWatch watch;
        QAction* print = view_->findChild<QAction*>("printButton");
        QVERIFY(print);
        print->trigger();
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        auto* dialog = view_->findChild<QPrintPreviewDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        auto* widget = dialog->findChild<QPrintPreviewWidget*>();
        QTRY_VERIFY(widget->pageCount() >= 4);
        dialog->close();
        QTRY_VERIFY(!view_->findChild<QPrintPreviewDialog*>());

        watch.restart(true);
        print->trigger();
        QVERIFY(watch.sawDialog);
        // Checked at once rather than awaited: when trigger() returns after a cancel, no preview
        // may exist, not even for a moment.
        QVERIFY(!view_->findChild<QPrintPreviewDialog*>());
    }

    // The preview of a list long enough to take a while shows its progress
    // (window-modal, with 取消) from the start, before any row is laid out,
    // then one above the preview while its pages are drawn; never two at
    // once. 取消 while the pages are drawn opens no preview, and one while a
    // new title is drawn closes it.
    void longListPreviewShowsProgressFromTheStart()
    {
        {
            // A single transaction covers the 3200 inserts, so the database does not commit each
            // one separately. It is committed and its block left before the view opens and reads
            // the rows.
            Transaction t(Db());
            for (int i = 0; i < 3200; ++i) add(QStringLiteral("长列表任务%1").arg(i), 0, i, i % 100);
            QVERIFY(t.commit());
        }
        openView();
        struct Shown {
            QString label;
            bool modal = false;
            bool abovePreview = false;
            QString cancelText;
        };
        QList<Shown> shown;
        int mostAtOnce = 0;
        QString cancelLabel;
        QTimer watch;
        // With an interval of 0 the timer fires whenever the event loop runs, so it sees a dialog
        // each time the work lets events through.
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, this, [&] {
            int visible = 0;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<QProgressDialog*>(w);
                if (!d || !d->isVisible()) continue;
                ++visible;
                // A dialog is recorded only when its label differs from the last one, so many
                // ticks over the same phase make one entry and the list reads as the sequence of
                // phases.
                if (shown.isEmpty() || shown.last().label != d->labelText()) {
                    Shown s;
                    s.label = d->labelText();
                    s.modal = d->windowModality() == Qt::WindowModal && d->parentWidget();
                    // The parent tells the two phases apart: the first dialog belongs to another
                    // widget because no preview exists yet, the second to the preview.
                    s.abovePreview = qobject_cast<QPrintPreviewDialog*>(d->parentWidget()) != nullptr;
                    if (auto* b = d->findChild<QPushButton*>()) s.cancelText = b->text();
                    shown.append(s);
                }
                // cancelLabel is empty during the first part, when the timer only watches. Once it
                // is set, the dialog with that label is cancelled while the one for preparing is
                // left to run.
                if (!cancelLabel.isEmpty() && d->labelText() == cancelLabel) d->cancel();
            }
            mostAtOnce = std::max(mostAtOnce, visible);
        });
        watch.start();
        QAction* print = view_->findChild<QAction*>("printButton");
        QVERIFY(print);
        print->trigger();
        auto* dialog = view_->findChild<QPrintPreviewDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        // The page count is read without waiting, so the pages must be complete by the time
        // trigger() returns. A separately built report of the same rows gives the number.
        QCOMPARE(dialog->findChild<QPrintPreviewWidget*>()->pageCount(),
                 TaskPrint::report(view_->printRows(), TaskPrint::defaultTitle(), TaskPrint::currentStyle()).pageCount());
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].label, QStringLiteral("正在准备打印预览..."));
        QVERIFY(shown[0].modal);
        QVERIFY(!shown[0].abovePreview);
        QCOMPARE(shown[0].cancelText, QStringLiteral("取消"));
        QCOMPARE(shown[1].label, QStringLiteral("正在生成预览页面..."));
        QVERIFY(shown[1].modal);
        QVERIFY(shown[1].abovePreview);
        QCOMPARE(shown[1].cancelText, QStringLiteral("取消"));
        QCOMPARE(mostAtOnce, 1);

        // A new title is drawn under the progress too; 取消 closes the preview.
        const auto oldAsk = TaskPrint::askTitle;
        TaskPrint::askTitle = [](QWidget*, const QString&) { return std::optional<QString>(QStringLiteral("新标题")); };
        shown.clear();
        // The label has to be set before the click, since the redraw and its progress dialog may
        // run while the click is still being handled.
        cancelLabel = QStringLiteral("正在生成预览页面...");
        auto* pageView = dialog->findChild<QPrintPreviewWidget*>()->findChild<QGraphicsView*>();
        QVERIFY(pageView);
        // A click into the title band of the first page, 20 mm down.
        QGraphicsItem* firstPage = nullptr;
        // The topmost item without a parent is the first page, whatever order the scene lists its
        // items in.
        for (QGraphicsItem* i : pageView->scene()->items())
            if (!i->parentItem() && (!firstPage || i->sceneBoundingRect().top() < firstPage->sceneBoundingRect().top()))
                firstPage = i;
        QVERIFY(firstPage);
        QPrinter* printer = dialog->printer();
        const QSizeF paper = printer->pageLayout().fullRectPixels(printer->resolution()).size();
        const QPointF titleAt = firstPage->mapToScene(QPointF(0.5 * paper.width(), 20.0 / 297 * paper.height()));
        pageView->centerOn(titleAt);
        // The position is mapped after centerOn() has scrolled, so the click meets the title band.
        QTest::mouseClick(pageView->viewport(), Qt::LeftButton, {}, pageView->mapFromScene(titleAt));
        QTRY_VERIFY(!view_->findChild<QPrintPreviewDialog*>());
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.last().label, QStringLiteral("正在生成预览页面..."));

        // 取消 while the pages are first drawn: no preview opens.
        shown.clear();
        // cancelLabel is still set, so the drawing phase of this new preview is cancelled as well,
        // before its dialog could stay open.
        print->trigger();
        QVERIFY(!view_->findChild<QPrintPreviewDialog*>());
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.last().label, QStringLiteral("正在生成预览页面..."));
        watch.stop();
        TaskPrint::askTitle = oldAsk;
        QTRY_VERIFY(!QApplication::activeModalWidget() || !qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()));
    }

    // ------------------------------------------------------------ Word

    void templateHoldsEveryPlaceholderInOneRun()
    {
        QByteArray package;
        QFile f(TaskWordExport::templateResource());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QTemporaryDir dir;
        const QString copy = dir.filePath("t.docx");
        // The template is a Qt resource, which libzip cannot open by path, so a copy on disk is
        // read.
        QVERIFY(f.copy(copy));
        const QString xml = QString::fromUtf8(zipPart(copy, "word/document.xml"));
        QCOMPARE(TaskWordExport::fieldNames().size(), 22);
        // A word processor may split a text over several runs. A placeholder cut that way would no
        // longer stand in the XML as one string, so each must fill a <w:t> element by itself.
        for (const QString& name : TaskWordExport::fieldNames())
            QVERIFY2(xml.contains("<w:t xml:space=\"preserve\">&lt;#" + name + "&gt;</w:t>"), qPrintable(name));
        QVERIFY(!zipPart(copy, "[Content_Types].xml").isEmpty());
        QVERIFY(!zipPart(copy, "_rels/.rels").isEmpty());
    }

    void fillReplacesOncePerPlaceholder()
    {
        // Three cases in one: a value that itself looks like a placeholder, a name that differs
        // from its key in letter case (state and State), and a placeholder without a value.
        const QByteArray xml = "<w:t xml:space=\"preserve\">&lt;#Title&gt;</w:t><w:t>&lt;#state&gt;</w:t><w:t>&lt;#Unknown&gt;</w:t>";
        const QByteArray out = TaskWordExport::fill(xml, {{"Title", "<#State> & \"x\"\nnext"}, {"State", "进行中"}});
        // The inserted <#State> is escaped and not replaced again, a line break closes the text
        // and adds <w:br/>, and the unknown placeholder stays as it was.
        QCOMPARE(QString::fromUtf8(out),
                 QStringLiteral("<w:t xml:space=\"preserve\">&lt;#State&gt; &amp; &quot;x&quot;</w:t><w:br/><w:t xml:space=\"preserve\">next</w:t>"
                                "<w:t>进行中</w:t><w:t>&lt;#Unknown&gt;</w:t>"));
    }

    void wordExportFillsTheTemplate()
    {
        // The start is at midnight and is expected as a bare date, while the end at 17:30 keeps
        // its time. tasklevel 2 is expected as 紧急不重要.
        const int id = add("周报 <&>", 0, 0, 60, {{"startdtime", "2024-05-01 00:00:00"}, {"enddtime", "2024-05-31 17:30:00"},
                                             {"txxxmsg", "进行中"}, {"gzhj", "办公室"}, {"sytime", "2小时"}, {"xqjl", "高"},
                                             {"tasklevel", 2}, {"remarck", "第一行\n第二行"}, {"text5", "总结文字"},
                                             {"title", "目标文字"}, {"text1", "成果文字"}, {"text2", "标准文字"},
                                             {"sxqd", 8}, {"text3", "资源文字"}, {"text4", "行动文字"}});
        // The label is stored with blanks around it. The export trims it and puts one blank after
        // each label, giving "工作 周报 ".
        exec("insert into tasklinkplace (taskid, placename) values (?, ?)", {id, QStringLiteral(" 工作 ")});
        exec("insert into tasklinkplace (taskid, placename) values (?, ?)", {id, QStringLiteral("周报")});
        exec("insert into doc (dbid, dbtype, filename) values (?, 1, ?)", {id, QStringLiteral("计划.xlsx")});
        exec("insert into doc (dbid, dbtype, filename) values (?, 1, ?)", {id, QStringLiteral("纪要.txt")});
        SqlQuery q(&Db());
        // The contact's name is stored encrypted, and the document must show it as plain 张三.
        RunSql(q, "insert into userinfo (uname, kzfield2) values (?, ?)", {EncryptHex("张三"), QString()});
        const int contact = int(Db().lastInsertId());
        exec("insert into useraction (useruid, linkid, flag, typestr) values (?, ?, 1, ?)", {contact, id, QStringLiteral("任务")});
        openView();
        // The Word export writes the current row of the tree, not the whole list, so a row must be
        // chosen first.
        view_->tree()->setCurrentIndex(model()->indexOf(id));
        QTemporaryDir dir;
        answerSave(dir.filePath("周报"), TaskListExport::Word);
        triggerTreeSaveAs();
        QCOMPARE(boxes_->texts(), QStringList{"导出完成！"});
        const QString path = dir.filePath("周报.docx");
        QCOMPARE(opened_, QStringList{path});
        const QString xml = QString::fromUtf8(zipPart(path, "word/document.xml"));
        QVERIFY(!xml.isEmpty());
        // This is the escaped start of a placeholder. The subject's own "&lt;&amp;" does not match
        // it, since no # follows.
        QVERIFY2(!xml.contains("&lt;#"), "a placeholder is left");
        for (const char* v : {"周报 &lt;&amp;&gt;", "2024-05-01", "2024-05-31 17:30:00", "进行中", "60%", "办公室", "2小时",
                                 "紧急不重要", "工作 周报 ", "张三 ", "第一行</w:t><w:br/>", "计划.xlsx</w:t><w:br/>",
                                 "总结文字", "目标文字", "成果文字", "标准文字", "资源文字", "行动文字", ">8<"})
            QVERIFY2(xml.contains(v), qPrintable(v));

        // Read back as a word processor reads it: each row of the task table
        // and of the analysis table holds the task's value.
        const QStringList rows = docxRows(path);
        // 附件 ends in "/" because each file name is followed by a line break, which the script
        // turns into "/" before trimming; the blank after the last label is trimmed away. Captions
        // of the task table lose their colon, while the analysis questions are taken as they
        // stand, hence "明确目标：=".
        const QStringList expected{
            "主题=周报 <&>",
            "开始时间=2024-05-01|状态=进行中",
            "截止时间=2024-05-31 17:30:00|完成率=60%",
            "环境=办公室|预计耗时=2小时",
            "精力需求=高|轻重缓急=紧急不重要",
            "标签=工作 周报|类型=",
            "委派人=张三",
            "行动备注=第一行/第二行",
            "附件=计划.xlsx/纪要.txt/",
            "总结=总结文字",
            "完成时间=",
            "明确目标：=目标文字",
            "实现该目标，可以获得的快乐，或者减少的痛苦是？=成果文字",
            "实现目标的量化标准是？=标准文字",
            "实现目标意愿强度？=8",
            "如何有效利用各种资源尽快实现该目标？=资源文字",
            "实现该目标，我需要采取哪些行动？=行动文字",
        };
        QCOMPARE(rows, expected);
    }

    void wordExportRefusals()
    {
        const int id = add("任务", 0, 0, 0);
        openView();
        QTemporaryDir dir;
        // No focused row.
        answerSave(dir.filePath("none"), TaskListExport::Word);
        view_->tree()->setCurrentIndex(QModelIndex());
        triggerTreeSaveAs();
        QCOMPARE(boxes_->last(), QStringLiteral("请选择任务！"));
        QCOMPARE(boxes_->requests().last().buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
        QVERIFY(!QFile::exists(dir.filePath("none.docx")));

        // An existing file stays after No.
        const QString path = dir.filePath("old.docx");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        view_->tree()->setCurrentIndex(model()->indexOf(id));
        boxes_->clear();
        boxes_->queue(QMessageBox::No);
        answerSave(dir.filePath("old"), TaskListExport::Word);
        triggerTreeSaveAs();
        QCOMPARE(boxes_->texts(), QStringList{"文件已经存在，确认覆盖吗？"});
        QCOMPARE(readFile(path), QByteArray("old"));

        // A task deleted meanwhile leaves the file alone.
        exec("delete from mytask where id=?", {id});
        // The row was deleted by plain SQL, so the tree still shows it as current. The export
        // notices when it reads the task, which the expected messages place after the question
        // about overwriting.
        boxes_->clear();
        answerSave(path, TaskListExport::Word);
        triggerTreeSaveAs();
        QCOMPARE(boxes_->texts(), (QStringList{"文件已经存在，确认覆盖吗？", "选择任务数据已经不存在！"}));
        QCOMPARE(readFile(path), QByteArray("old"));
        QVERIFY(opened_.isEmpty());
    }

    void wordExportWithoutCompletionTimeLeavesItEmpty()
    {
        const int id = add("未完成", 0, 0, 30);
        const int done = add("已完成", 0, 1, 100, {{"Achievetime", "2024-05-19 18:00:00"}});
        QHash<QString, QString> v = TaskWordExport::values(Db(), id);
        // One value for each of the template's 22 placeholders; fields without data are present as
        // empty strings, so nothing is left unfilled.
        QCOMPARE(v.size(), 22);
        QCOMPARE(v.value("_EndTime"), QString());
        QCOMPARE(v.value("Level"), QString());
        QCOMPARE(v.value("Progress"), QStringLiteral("30%"));
        QCOMPARE(TaskWordExport::values(Db(), done).value("_EndTime"), QStringLiteral("2024-05-19 18:00:00"));
        // An id without a task gives an empty set, which differs from a task whose fields are all
        // empty.
        QVERIFY(TaskWordExport::values(Db(), 9999).isEmpty());
        // Written, the 完成时间 cell stays empty.
        QTemporaryDir dir;
        QVERIFY(TaskWordExport::write(dir.filePath("a.docx"), v));
        const QString xml = QString::fromUtf8(zipPart(dir.filePath("a.docx"), "word/document.xml"));
        // Finds the caption, then the next text element after it, which is the value's cell. If
        // the six characters after its opening tag are "</w:t>", the cell holds no text.
        const qsizetype label = xml.indexOf("完成时间：");
        QVERIFY(label > 0);
        const QString cell = "<w:t xml:space=\"preserve\">";
        const qsizetype value = xml.indexOf(cell, label);
        QVERIFY(value > 0);
        QCOMPARE(xml.mid(value + cell.size(), 6), QStringLiteral("</w:t>"));
        // A file that cannot be written is reported by the command.
        QCOMPARE(TaskWordExport::run(nullptr, id, dir.filePath("no/such/a")), TaskWordExport::Result::Failed);
        QVERIFY2(boxes_->last().startsWith(QStringLiteral("导出失败!")), qPrintable(boxes_->last()));
    }
};

// The moc file is included after this because the Q_OBJECT class is defined in a .cpp file;
// without it the test's meta-object code would be missing when linking.
QM_TEST_MAIN(TestTaskExport)
#include "tst_taskexport.moc"
