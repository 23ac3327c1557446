// The contacts page's reports in the running main window: the contact list
// as shown, the records of the contact in focus and its 常用信息 grid.
#include "shell/Install.h"
#include "support/PdfPages.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/ProgressWatch.h"
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "ContactRows.h"
#include "ContactsPageProgram.h"

#include "contacts/ContactDetailPane.h"
#include "contacts/ContactLinksPage.h"
#include "contacts/ContactListModel.h"
#include "contacts/ContactPrint.h"
#include "contacts/ContactRecordsPage.h"
#include "contacts/ContactTreeModel.h"
#include "contacts/Contacts.h"
#include "contacts/ContactsPage.h"
#include "core/LongWork.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/TempDir.h"
#include "core/ModuleRegistry.h"
#include "shell/MainWindow.h"

#include <QHeaderView>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTreeView>

using namespace ContactRows;

namespace {

// Compares the full text and returns the first match, or null when the menu has no such entry, so
// callers check the result before they trigger it.
QAction* menuAction(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// The widths of the cells of one kind ("th" or "td") in each table row.
QVector<QList<int>> cellWidths(const QString& html, const QString& tag)
{
    // Works on the report's HTML, so a test can read the layout without a printer. A row with th
    // cells 60 and 150 wide comes back as one list {60, 150}.
    QVector<QList<int>> rows;
    // The non-greedy capture stops at the nearest closing tag, so each match holds one row instead
    // of running on to the last row of the table.
    static const QRegularExpression rowRe(QStringLiteral("<tr>(.*?)</tr>"));
    // The pattern needs width to be the first attribute of the cell, right after the tag name; a
    // cell written otherwise is not counted.
    const QRegularExpression cellRe(QStringLiteral("<%1 width=\"(\\d+)\"").arg(tag));
    for (auto m = rowRe.globalMatch(html); m.hasNext();) {
        const QString row = m.next().captured(1);
        QList<int> widths;
        for (auto c = cellRe.globalMatch(row); c.hasNext();) widths << c.next().captured(1).toInt();
        // Rows without a cell of the asked kind are dropped, so asking for td skips a heading row
        // made of th cells and the size of the result is the number of data rows.
        if (!widths.isEmpty()) rows << widths;
    }
    return rows;
}

} // namespace

// Each test starts the program itself through startProgram, adds its own rows and clicks the tree
// to choose what the page shows. Init and cleanup run around each test, so none depends on the
// data or windows of another.
class TestContactPrint : public QObject, protected ContactsPageProgram {
    Q_OBJECT
    // The text of the pages a preview shows, drawn again on a PDF through
    // the preview's own printer.
    static QString previewText(QPrintPreviewDialog* dialog)
    {
        // A missing dialog gives an empty text, so the caller's contains checks fail with a
        // message instead of crashing.
        if (!dialog) return {};
        const QString pdf = TempDir() + QStringLiteral("/contacts-preview.pdf");
        // Without this, a PDF left by an earlier call could be read as the result of this one.
        QFile::remove(pdf);
        QPrinter* printer = dialog->printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        // The signal runs the connected drawing code again, now on the PDF. The preview's printer
        // stays set to that file afterwards, so the tests close the dialog once they have read the
        // text.
        Q_EMIT dialog->paintRequested(printer);
        return PdfPages::text(pdf, false);
    }
    void closePreviews()
    {
        for (QPrintPreviewDialog* d : main_->findChildren<QPrintPreviewDialog*>()) d->reject();
        // Deferred deletions are carried out here at once, so a later findChild does not meet a
        // preview that is closed but still waiting to be deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        InstallModules();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
    }
    void cleanup()
    {
        // Done here and not at the end of a test, because a failed check returns early while
        // cleanup still runs. Otherwise choosePrinter could keep a lambda that refers to a local
        // path of a finished test.
        ContactPrint::resetPrinterDialog();
        // The window goes before the account and services, and the message box answerer goes last,
        // so it is still in place while the others are torn down.
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void listReportFollowsTheColumns()
    {
        QVERIFY(startProgram("print"));
        const qint64 g = addGroup("朋友");
        // This group lies inside the first one, so clicking the first lists three rows: one group
        // and two contacts.
        addGroup("同学", g, 2, 0);
        addContact("张三", g, {{"umtel", "13900001111"}, {"kzfield1", "ZS"}});
        addContact("李四", g, {{"kzfield1", "LS"}});
        clickTree(g);
        QCOMPARE(page()->listModel()->columnCount(), 5);
        QHeaderView* header = page()->list()->header();
        // Two of the five columns get widths of their own; the other three are expected at 100,
        // which gives 100, 60, 100, 100, 150 below.
        header->resizeSection(1, 60);
        header->resizeSection(4, 150);

        const QString html = page()->listReport().html();
        const QVector<QList<int>> heads = cellWidths(html, QStringLiteral("th"));
        QCOMPARE(heads.size(), 1);
        QCOMPARE(heads[0], QList<int>({100, 60, 100, 100, 150}));
        const QVector<QList<int>> data = cellWidths(html, QStringLiteral("td"));
        // The group row prints like the contacts.
        QCOMPARE(data.size(), 3);
        for (const QList<int>& row : data) QCOMPARE(row, QList<int>({100, 60, 100, 100, 150}));
        QVERIFY(html.contains(QStringLiteral(">姓名</th>")));
        QVERIFY(html.contains(QStringLiteral(">13900001111</td>")));

        // A narrower column prints narrower.
        header->resizeSection(1, 40);
        // The report is built anew to pick up the new width. Using value() instead of an index
        // turns a missing row or cell into 0, which fails the comparison cleanly.
        QCOMPARE(cellWidths(page()->listReport().html(), QStringLiteral("td")).value(0).value(1), 40);

        // The toolbar's 打印预览 shows it.
        QVERIFY(TestWidgets::triggerAction(page(), QStringLiteral("打印预览")));
        // Retries while events are processed, since the preview need not be open yet when the
        // action returns.
        QTRY_VERIFY(main_->findChild<QPrintPreviewDialog*>());
        closePreviews();
    }

    void emptyListAndGridPrintNoDataRows()
    {
        QVERIFY(startProgram("print"));
        const qint64 g = addGroup("空组");
        clickTree(g);
        QCOMPARE(page()->listModel()->rowCount(), 0);
        const QString list = page()->listReport().html();
        // The heading row is still printed for an empty list; just the data rows are absent.
        QCOMPARE(cellWidths(list, QStringLiteral("th")).size(), 1);
        QCOMPARE(cellWidths(list, QStringLiteral("td")).size(), 0);
        // No contact shown: the grid prints no rows.
        QVERIFY(page()->detailPane()->currentContactId().isEmpty());
        QCOMPARE(cellWidths(page()->detailPane()->detailsReport().html(), QStringLiteral("td")).size(), 0);
    }

    void printsWithoutPreview()
    {
        QVERIFY(startProgram("print"));
        const qint64 g = addGroup("朋友");
        addContact("张三", g, {{"kzfield1", "ZS"}});
        addContact("李四", g, {{"kzfield1", "LS"}});
        clickTree(g);
        const QString pdf = TempDir() + QStringLiteral("/contacts-list.pdf");
        QFile::remove(pdf);
        // Stands in for the printer dialog: it points the printer at a PDF file and returns true,
        // as if the user had accepted. The path is captured by reference, so the hook must not be
        // called after this test ends.
        ContactPrint::choosePrinter = [&](QWidget*, QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        QVERIFY(Contacts::PrintContactList(main_.get()));
        QVERIFY(QFileInfo(pdf).size() > 0);
        QVERIFY(!main_->findChild<QPrintPreviewDialog*>());
        // Cancelled in the printer dialog: nothing printed.
        ContactPrint::choosePrinter = [](QWidget*, QPrinter&) { return false; };
        // This hook leaves the printer alone, so the file from the first run stays as it was and
        // its text can be read below.
        QVERIFY(!Contacts::PrintContactList(main_.get()));

        // The checks above need no outside tool. Skipping ends the test here, so anything added
        // below runs just where pdftotext is found.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("pdftotext is not installed");
        const QString text = PdfPages::text(pdf, false);
        QVERIFY2(text.contains(QStringLiteral("张三")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("李四")));
        QVERIFY(text.contains(QStringLiteral("姓名")));
    }

    void recordsAndDetailsReports()
    {
        QVERIFY(startProgram("print"));
        const qint64 k = addContact("张三", 0, {{"uxb", "男"}, {"umtel", "139"}});
        // The two rows differ in kind: this one, with flag 2, is expected among the records, while
        // the one with flag 1 and a linkid is expected on the links page.
        Db().exec("insert into useraction (useruid,flag,titlemsg,typestr,createdate) values "
                  "(?,2,'见面','拜访','2026-03-02 08:30:00')",
                  {k});
        Db().exec("insert into mytask (rctitle) values ('任务标题')");
        // Read before the next insert, which would replace the id.
        const qint64 task = Db().lastInsertId();
        Db().exec("insert into useraction (useruid,flag,linkid,titlemsg) values (?,1,?,'任务标题')", {k, task});
        clickTree(k);
        ContactDetailPane* pane = page()->detailPane();
        QCOMPARE(pane->currentContactId(), QString::number(k));

        // Records: the attachment list's captions and widths, the first cell
        // taking what the others leave of the band.
        const QString records = pane->recordsReport().html();
        // The last two columns take 100 + 130 = 230, and the first gets the rest; a band of 700
        // would give 470, 100, 130.
        QCOMPARE(cellWidths(records, QStringLiteral("th")).value(0),
                 QList<int>({ContactPrint::bandWidth() - 230, 100, 130}));
        QVERIFY(records.contains(QStringLiteral(">内容</th>")));
        QVERIFY(records.contains(QStringLiteral(">见面</td>")));
        QVERIFY(records.contains(QStringLiteral(">拜访</td>")));
        QVERIFY(records.contains(QStringLiteral(">2026-03-02 08:30:00</td>")));
        QVERIFY(!records.contains(QStringLiteral("任务标题")));
        QVERIFY(!records.contains(QStringLiteral("line-through")));

        // The links tab's 打印预览 prints the records.
        pane->setCurrentIndex(ContactDetailPane::Links);
        // Makes sure the links page really has a row, so that the task's absence from the preview
        // below means something.
        QCOMPARE(pane->linksPage()->model()->rowCount(), 1);
        QAction* linksPreview = menuAction(pane->linksPage()->popupMenu(), QStringLiteral("打印预览"));
        QVERIFY(linksPreview);
        linksPreview->trigger();
        QTRY_VERIFY(main_->findChild<QPrintPreviewDialog*>());
        // What the preview shows: the records, not the linked task.
        const QString shown = previewText(main_->findChild<QPrintPreviewDialog*>());
        QVERIFY2(shown.contains(QStringLiteral("内容")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("见面")));
        QVERIFY(shown.contains(QStringLiteral("拜访")));
        QVERIFY(shown.contains(QStringLiteral("2026-03-02 08:30:00")));
        QVERIFY(!shown.contains(QStringLiteral("任务标题")));
        closePreviews();
        QVERIFY(menuAction(pane->recordsPage()->popupMenu(), QStringLiteral("打印预览")));

        // Details: four quarter cells, the captions on light grey.
        const QString details = pane->detailsReport().html();
        const QVector<QList<int>> cells = cellWidths(details, QStringLiteral("td"));
        // One printed row for each grid row, with captions and values as neighbouring cells of the
        // same row.
        QCOMPARE(cells.size(), pane->grid()->rowCount());
        const int quarter = qRound(ContactPrint::bandWidth() / 4.0 + 0.0);
        for (const QList<int>& row : cells) QCOMPARE(row.size(), 4);
        // A band that does not divide by four may be rounded either way: 702 / 4 = 175.5 becomes
        // 176 here, and a cell of 175 passes too.
        QVERIFY(qAbs(cells[0][0] - quarter) <= 1);
        QVERIFY(details.contains(QStringLiteral("bgcolor=\"#f0f0f0\" style=\"font-weight:normal; padding:2px;\">姓名</td>")));
        QVERIFY(details.contains(QStringLiteral("\">张三</td>")));
        // The captions are plain td cells, so this report has no heading cells at all.
        QVERIFY(!details.contains(QStringLiteral("<th")));
        QAction* gridPreview = menuAction(pane->gridPopup(), QStringLiteral("打印预览"));
        QVERIFY(gridPreview);
        gridPreview->trigger();
        QTRY_VERIFY(main_->findChild<QPrintPreviewDialog*>());
        closePreviews();
    }

    // A long list is laid out under a window-modal progress dialog with
    // 取消, then previewed whole; 取消 opens no preview at all.
    void longListPreviewShowsProgressAndCancels()
    {
        QVERIFY(startProgram("print"));
        const qint64 g = addGroup("客户");
        {
            // One transaction spares a commit for each of the 600 contacts. The block ends it
            // before the tree is clicked and the list is read.
            Transaction t(Db());
            for (int i = 0; i < 600; ++i)
                addContact(QStringLiteral("客户%1").arg(i, 4, 10, QLatin1Char('0')), g,
                           {{"nodeindex", i}, {"umtel", QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'))}});
            QVERIFY(t.commit());
        }
        clickTree(g);
        QCOMPARE(page()->listModel()->rowCount(), 600);
        // Must exist before the action is triggered, because the progress dialogs come and go
        // while the trigger call is still running.
        ProgressWatch watch;
        QVERIFY(TestWidgets::triggerAction(page(), QStringLiteral("打印预览")));
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        // Laid out, then drawn into the preview, each under its progress.
        QCOMPARE(watch.labels, QStringList({"正在准备打印预览...", "正在生成预览页面..."}));
        // Looked up without waiting, unlike in the tests with short lists: the preview has to be
        // open by the time the action returns.
        auto* dialog = main_->findChild<QPrintPreviewDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        const QString shown = previewText(dialog);
        // The first and the last contact together show that the preview was not cut short.
        QVERIFY(shown.contains(QStringLiteral("客户0000")));
        QVERIFY(shown.contains(QStringLiteral("客户0599")));
        QVERIFY(shown.contains(QStringLiteral("13900000599")));
        closePreviews();
        QVERIFY(!main_->findChild<QPrintPreviewDialog*>());

        // Starts a second run, this time one that is cancelled.
        watch.restart(true);
        QVERIFY(TestWidgets::triggerAction(page(), QStringLiteral("打印预览")));
        QVERIFY(watch.sawDialog);
        // Flushes pending deletions first, so the check below fails just for a preview that is
        // really still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!main_->findChild<QPrintPreviewDialog*>());
    }
};

QM_TEST_MAIN(TestContactPrint)
#include "tst_contactprint.moc"
