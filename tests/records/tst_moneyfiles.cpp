// The account book's files: the CSV export of its context menu, the CSV
// import wizard "导入 CSV 文件", and the printed reports.
#include "MoneyProgram.h"
#include "support/PdfPages.h"
#include "support/ProgressWatch.h"
#include "support/TestMain.h"

#include "core/ExportFileDialogs.h"
#include "exchange/Exchange.h"
#include "exchange/ColumnMapDialog.h"
#include "platform/Gbk.h"
#include "records/MoneyCharts.h"
#include "records/MoneyCsv.h"
#include "records/MoneyReports.h"
#include "records/BookCsvImportWizard.h"
#include "records/ItemMappingDialog.h"
#include "platform/RunSql.h"
#include "platform/SqlQuery.h"

#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QListView>
#include <QScreen>
#include <QRadioButton>
#include <QTabWidget>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTreeView>

// Drives the account book window as a user would, through its context menu, the import wizard, the
// print preview and the report buttons, then checks the files, the rows of moneylist, the message
// boxes and the PDF pages that result. Records a test needs are put in before openBook, so the
// window shows them from the start. A dialog holds up the command that opens it, so its steps are
// handed to a WhenShown object before that command is triggered. Exports take their path from
// answer_, which the replaced save dialog returns.
class TestMoneyFiles : public QObject, public MoneyProgram {
    Q_OBJECT
    QTemporaryDir dir_;
    // The path the replaced save dialog hands back. It is read at the moment of the export, so set
    // it before the command. A name without a suffix ends up with .csv: "a" is written as "a.csv".
    QString answer_;

    static bool menu(AccountBookMainWindow* w, const QString& command) { return TestWidgets::triggerAction(w->contextMenu, command); }
    // Decodes the whole file as GBK. A file that cannot be opened gives an empty string, so a
    // check that some text is absent proves something only after the export's success box was
    // checked.
    static QString fileText(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? Gbk::decode(f.readAll()) : QString();
    }
    // Writes GBK unless utf8 is set, and then without a byte order mark. The file is closed when f
    // goes out of scope, so the wizard finds all bytes on disk. A failed QVERIFY leaves only this
    // helper, not the test that called it.
    void writeText(const QString& path, const QString& text, bool utf8 = false)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(utf8 ? text.toUtf8() : Gbk::encode(text));
    }

    // What the book's 导入 showed for a file taken through every step as
    // read (columns and items as found): the last page's summary, its
    // rows left out, whether it said "导入完成！".
    struct ImportSeen {
        // Set once step 5 is up. Check it first: while it is false, the other fields are only
        // their defaults.
        bool reached = false;
        QString summary;
        // The rows of the last page's list from top to bottom. It is empty both when no row was
        // left out and when the write failed, so read it together with summary.
        QStringList lines;
        bool doneShown = false;
        bool listFits = false;
    };
    ImportSeen importThroughTheWizard(AccountBookMainWindow* w, const QString& path)
    {
        // Filled by the lambda while the menu command is still running, and complete when that
        // command returns.
        ImportSeen seen;
        // Has to exist before the menu command, which does not return until the wizard is closed.
        WhenShown<BookCsvImportWizard> wizard([&](BookCsvImportWizard* d) {
            d->fileEdit->setText(path);
            d->nextButton->click();
            // A page that refuses to go on would keep the wizard open and the menu command
            // waiting. Rejecting it ends both, and reached stays false for the caller to report.
            if (d->step() != 2) return d->reject();
            d->nextButton->click();
            if (d->step() != 3) return d->reject();
            // Leaving the item page is the click that writes the records; step 4 already shows the
            // count.
            d->nextButton->click();
            if (d->step() != 4) return d->reject();
            d->nextButton->click();
            if (d->step() != 5) return d->reject();
            seen.reached = true;
            seen.summary = d->resultLabel->text();
            for (int r = 0; r < d->resultList->model()->rowCount(); ++r)
                seen.lines << d->resultList->model()->index(r, 0).data().toString();
            seen.doneShown = d->doneLabel->isVisible();
            const QRect screen = d->screen()->availableGeometry();
            seen.listFits = screen.contains(d->frameGeometry()) && d->nextButton->isVisible();
            // On the last page this button reads 完成 and closes the wizard, which lets the menu
            // command return.
            d->nextButton->click();
        });
        if (!menu(w, QStringLiteral("导入"))) return seen;
        return seen;
    }

private Q_SLOTS:
    void init()
    {
        startProgram();
        // Stands in for the file dialog, which would otherwise wait for a user. The lambda holds
        // this and not a copy of answer_, so one test can export to several paths in turn.
        ExportFileDialogs::save = [this](QWidget*, const QString&, const QStringList&, int*, bool) { return answer_; };
    }
    // Qt Test calls this after each test function, a failed one too, so the replaced save dialog
    // does not carry over.
    void cleanup()
    {
        ExportFileDialogs::reset();
        stopProgram();
    }

    void exportAllWritesTheBooksFile()
    {
        // Lies in 2023, outside the period the window shows, while the next record lies inside it.
        // That is what tells the two export commands apart below. The quotes in the remark and the
        // amount 0 exercise the CSV writing.
        addRecord(0, QStringLiteral("工资"), QStringLiteral("2023-01-02 08:00:00"), 0, QStringLiteral("他说\"好\""));
        addRecord(1, QStringLiteral("汽油费"), QStringLiteral("2024-03-04 08:00:00"), 12.5, QString(), QStringLiteral("妈妈"));
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        answer_ = dir_.filePath(QStringLiteral("a"));
        QVERIFY(menu(w, QStringLiteral("导出全部数据")));
        // The end names the file and its records.
        QCOMPARE(boxes_->last(), QStringLiteral("导出完成！\n共导出 2 条记录到文件：") + answer_ + ".csv");
        QFile raw(answer_ + ".csv");
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        // Compared as raw bytes: this pins GBK on disk and shows that nothing, such as a byte
        // order mark, stands before the heading.
        QVERIFY(bytes.startsWith(Gbk::encode(QStringLiteral("\"收支项目\",\"日期\",\"说明\",\"金额\",\"家庭成员\"\r\n"))));
        // Every field is quoted, zero and empty ones too, and a quote inside a field is doubled:
        // 他说"好" becomes "他说""好""". The time of day is dropped, and 12.5 is not padded to two
        // decimals.
        QCOMPARE(Gbk::decode(bytes), QStringLiteral("\"收支项目\",\"日期\",\"说明\",\"金额\",\"家庭成员\"\r\n"
                                                     "\"工资\",\"2023-01-02\",\"他说\"\"好\"\"\",\"0\",\"\"\r\n"
                                                     "\"汽油费\",\"2024-03-04\",\"\",\"12.5\",\"妈妈\"\r\n"));
        // The window's rows: only this period's; an existing file is asked about.
        boxes_->queue(QMessageBox::No);
        // answer_ still names the file just written, so the overwrite question comes up. The
        // queued No ends the export, and the old content with 工资 must survive.
        QVERIFY(menu(w, QStringLiteral("导出当前窗口数据")));
        QCOMPARE(boxes_->last(), QStringLiteral("文件已经存在，确认覆盖吗？"));
        QVERIFY(fileText(answer_ + ".csv").contains(QStringLiteral("工资")));
        // Nothing is queued now, and the box's standing answer lets the overwrite go ahead.
        QVERIFY(menu(w, QStringLiteral("导出当前窗口数据")));
        QVERIFY2(boxes_->last().startsWith(QStringLiteral("导出完成！\n")) && boxes_->last().endsWith(answer_ + ".csv"),
                 qPrintable(boxes_->last()));
        QVERIFY(!fileText(answer_ + ".csv").contains(QStringLiteral("工资")));
        // A file that cannot be written says so.
        answer_ = dir_.filePath(QStringLiteral("missing/b.csv"));
        // The folder "missing" does not exist, so the file cannot be created there.
        QVERIFY(menu(w, QStringLiteral("导出选中数据")));
        QVERIFY2(boxes_->last().startsWith(QStringLiteral("导出失败!")), qPrintable(boxes_->last()));
    }

    // The file is made under a window-modal progress dialog with 取消 (shown
    // at once here); 取消 writes nothing and claims nothing.
    void exportShowsProgressAndCancels()
    {
        addRecord(1, QStringLiteral("汽油费"), QStringLiteral("2024-03-04 08:00:00"), 12.5);
        addRecord(0, QStringLiteral("工资"), QStringLiteral("2024-03-05 08:00:00"), 100);
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        // Created before the command, because the progress dialog comes and goes while the command
        // runs.
        ProgressWatch watch;
        answer_ = dir_.filePath(QStringLiteral("shown"));
        QVERIFY(menu(w, QStringLiteral("导出全部数据")));
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QCOMPARE(boxes_->last(), QStringLiteral("导出完成！\n共导出 2 条记录到文件：") + answer_ + ".csv");
        QVERIFY(fileText(answer_ + ".csv").contains(QStringLiteral("\"工资\",\"2024-03-05\"")));

        // From here on the watch presses 取消 in the dialog it sees.
        watch.restart(true);
        // Drops the success box of the first export, so that a count of 0 below speaks for the
        // cancelled run alone.
        boxes_->clear();
        // A fresh name: the file of the first export would trigger the overwrite question and
        // spoil the check that no file exists.
        answer_ = dir_.filePath(QStringLiteral("cancelled"));
        QVERIFY(menu(w, QStringLiteral("导出当前窗口数据")));
        QVERIFY(watch.sawDialog);
        QVERIFY(!QFile::exists(answer_ + ".csv"));
        QCOMPARE(boxes_->count(), 0);
    }

    void exportedFileComesBackThroughTheWizard()
    {
        // Quotes and a comma in one remark: the field survives only if the export quotes it and
        // the import undoes exactly that.
        addRecord(0, QStringLiteral("工资"), QStringLiteral("2024-03-01 08:00:00"), 5000, QStringLiteral("他说\"好\", 对"));
        addRecord(1, QStringLiteral("汽油费"), QStringLiteral("2024-03-04 08:00:00"), 12.5, QStringLiteral("a b"), QStringLiteral("妈妈"));
        // The book has no item of this name, so the wizard cannot match it and has to skip the
        // record.
        addRecord(1, QStringLiteral("早已删除"), QStringLiteral("2024-03-05 08:00:00"), 3);
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        answer_ = dir_.filePath(QStringLiteral("book.csv"));
        QVERIFY(menu(w, QStringLiteral("导出全部数据")));
        // Empties the table, so whatever is found in it afterwards came through the wizard.
        exec("delete from moneylist");
        // Collected inside the lambda and compared after it: a QCOMPARE that fails in the lambda
        // leaves only the lambda, and the test would run on.
        QStringList mapped, targets;
        // Starts at a value no import can yield, so a lambda that stopped early cannot pass for a
        // result.
        int written = -1;
        QString done;
        bool backDisabled = false;
        WhenShown<BookCsvImportWizard> wizard([&](BookCsvImportWizard* d) {
            // A missing file must be refused on the first page, and the same wizard must then
            // still accept a good one.
            d->fileEdit->setText(dir_.filePath(QStringLiteral("none.csv")));
            d->nextButton->click();
            QCOMPARE(boxes_->last(), QStringLiteral("选择文件不存在！"));
            // An error, said as one; no 上一步 on the first page.
            QCOMPARE(boxes_->requests().last().icon, QMessageBox::Critical);
            QCOMPARE(d->step(), 1);
            QVERIFY(!d->backButton->isVisible());
            d->fileEdit->setText(answer_);
            d->nextButton->click();
            QCOMPARE(d->step(), 2);
            for (int r = 0; r < d->columns->rowCount(); ++r) {
                mapped << d->columns->captionOf(r);
                // An unticked column yields an empty string, so the one comparison below covers
                // both the tick and the target.
                targets << (d->columns->isTicked(r) ? d->columns->targetOf(r) : QString());
            }
            d->nextButton->click();
            QCOMPARE(d->step(), 3);
            // One row for each of the three exported records, in their order; the third is the one
            // without an item.
            QCOMPARE(d->itemRows().size(), 3);
            QVERIFY(!d->itemRows()[2].found);
            d->nextButton->click();
            QCOMPARE(d->step(), 4);
            // Read on step 4, when the records are already in the table.
            written = d->written();
            done = d->writtenLabel->text();
            // The records are stored by now, so there must be no way back to the earlier pages:
            // the button is expected to be both disabled and hidden.
            backDisabled = !d->backButton->isEnabled() && !d->backButton->isVisible();
            d->nextButton->click();
            QCOMPARE(d->step(), 5);
            QCOMPARE(d->nextButton->text(), QStringLiteral("完成"));
            d->nextButton->click();
        });
        QVERIFY(menu(w, QStringLiteral("导入")));
        QVERIFY(wizard.fired());
        // The captions are the file's own headings in file order, and each is matched to its field
        // without help.
        QCOMPARE(mapped, (QStringList{"收支项目", "日期", "说明", "金额", "家庭成员"}));
        QCOMPARE(targets, (QStringList{"xmname", "szrq", "remark", "money", "jtcy"}));
        QCOMPARE(written, 2);
        // The record of the item that is gone is left out and counted.
        QCOMPARE(done, QStringLiteral("共导入 2 条收支记录，跳过 1 条"));
        QVERIFY(backDisabled);
        QCOMPARE(cell("select remark from moneylist where xmname='工资'").toString(), QStringLiteral("他说\"好\", 对"));
        // The file has a single amount column. The item's type decides where it goes: an income
        // fills srje and leaves zcje at 0, an expense does the reverse.
        QCOMPARE(cell("select srje from moneylist where xmname='工资'").toDouble(), 5000.0);
        QCOMPARE(cell("select zcje from moneylist where xmname='工资'").toDouble(), 0.0);
        QCOMPARE(cell("select remark from moneylist where xmname='汽油费'").toString(), QStringLiteral("a b"));
        QCOMPARE(cell("select zcje from moneylist where xmname='汽油费'").toDouble(), 12.5);
        QCOMPARE(cell("select srje from moneylist where xmname='汽油费'").toDouble(), 0.0);
        QCOMPARE(w->recordsView->model()->rowCount(), 2);  // the window reloaded
    }

    // 导出全部数据 writes each record's own amount, a negative income as
    // it is, and the wizard brings the file back as the same records.
    void exportAllComesBackWithNegativeIncomes()
    {
        // The four records cover what a round trip could bend: a negative income, a zero, a remark
        // with blanks at both ends, and a negative expense. A sign must not turn an income into an
        // expense or the other way round.
        addRecord(0, QStringLiteral("工资"), QStringLiteral("2024-03-01 08:00:00"), -50, QStringLiteral("退回"));
        addRecord(0, QStringLiteral("奖金"), QStringLiteral("2024-03-02 08:00:00"), 0);
        addRecord(1, QStringLiteral("汽油费"), QStringLiteral("2024-03-04 08:00:00"), 12.5, QStringLiteral(" 两端 "), QStringLiteral("妈妈"));
        addRecord(1, QStringLiteral("汽油费"), QStringLiteral("2024-03-05 08:00:00"), -3.25, QStringLiteral("多收退款"));
        // Takes only the date of szrq, because the export drops the time and 08:00 cannot come
        // back. The id is used for the order alone, since the imported rows are new ones.
        const QString records = QStringLiteral("select xmlx,xmname,date(szrq),remark,srje,zcje,jtcy from moneylist order by id");
        auto rows = [&records] {
            QStringList out;
            SqlQuery q(&Db());
            // RunSql runs the query as the loop's first expression, and the loop then walks the
            // rows until eof.
            for (RunSql(q, records); !q.eof(); q.next()) {
                QStringList cells;
                for (int i = 0; i < 7; ++i) cells << q.value(i).toString();
                out << cells.join(QLatin1Char('|'));
            }
            return out;
        };
        // Must be taken before the table is emptied below.
        const QStringList before = rows();
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        answer_ = dir_.filePath(QStringLiteral("all.csv"));
        QVERIFY(menu(w, QStringLiteral("导出全部数据")));
        // The chosen name already ends in .csv, so no second suffix is added.
        QCOMPARE(boxes_->last(), QStringLiteral("导出完成！\n共导出 4 条记录到文件：") + answer_);
        const QString text = fileText(answer_);
        QVERIFY2(text.contains(QStringLiteral("\"工资\",\"2024-03-01\",\"退回\",\"-50\",\"\"")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\"-3.25\"")), qPrintable(text));
        // The window's own rows are written the same way.
        answer_ = dir_.filePath(QStringLiteral("window.csv"));
        QVERIFY(menu(w, QStringLiteral("导出当前窗口数据")));
        const QString window = fileText(answer_);
        QVERIFY2(window.contains(QStringLiteral("\"退回\",\"-50\"")) && window.contains(QStringLiteral("\"-3.25\"")),
                 qPrintable(window));
        // Back to the full export, since answer_ was pointed at the window's file in between.
        answer_ = dir_.filePath(QStringLiteral("all.csv"));
        exec("delete from moneylist");
        const ImportSeen seen = importThroughTheWizard(w, answer_);
        QVERIFY(seen.reached);
        QCOMPARE(seen.summary, QStringLiteral("共导入 4 条收支记录"));
        QCOMPARE(seen.lines, QStringList());
        // Compares all seven columns and also the order, so the records must be stored in the
        // order of the file.
        QCOMPARE(rows(), before);
    }

    // Rows with an unmapped item, a date or an amount that cannot be read
    // (inf and nan are none), or a quote left open are left out and
    // named with their lines; the others come in.
    void importLeavesOutUnreadableRowsByLine()
    {
        const QString path = dir_.filePath(QStringLiteral("mixed.csv"));
        writeText(path, QStringLiteral("收支项目,日期,说明,金额,家庭成员\r\n"
                                       "饮食,2026-12-01,好的,22.5,\r\n"          // line 2
                                       "饮食,2026-02-30,坏日期,22.5,\r\n"        // 3
                                       "饮食,2026-12-02,无穷,inf,\r\n"           // 4
                                       "饮食,2026-12-03,非数,nan,\r\n"           // 5
                                       "饮食,2026-12-04,太大,1e400,\r\n"         // 6
                                       "无此项目,2026-12-05,未映射,1,\r\n"       // 7
                                       "\"饮食,2026-12-06,引号没有配对,2,\r\n"  // 8
                                       "工资,2026-12-07,\"跨\r\n两行\",3.456,\r\n" // 9-10
                                       "工资,2026-12-08,最后,4,\r\n"),           // 11
                  true);
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        const ImportSeen seen = importThroughTheWizard(w, path);
        QVERIFY(seen.reached);
        QCOMPARE(seen.summary, QStringLiteral("共导入 3 条收支记录，跳过 6 条"));
        // Each bad row is listed once with the text that could not be used, in the order of the
        // file.
        QCOMPARE(seen.lines, (QStringList{"第 3 行：日期“2026-02-30”无法识别", "第 4 行：“inf”不是有效的金额",
                                          "第 5 行：“nan”不是有效的金额", "第 6 行：“1e400”不是有效的金额",
                                          "第 7 行：收支项目“无此项目”没有映射", "第 8 行：引号没有配对"}));
        QVERIFY(seen.doneShown);
        QCOMPARE(cell("select count(*) from moneylist").toInt(), 3);
        // The amount 3.456 is stored rounded to two decimals, 3.46, and the line break inside the
        // quotes is kept as it was.
        QCOMPARE(cell("select srje from moneylist where remark=?", {QStringLiteral("跨\r\n两行")}).toDouble(), 3.46);
        QCOMPARE(cell("select count(*) from moneylist where remark='最后' and srje=4").toInt(), 1);
    }

    // The book reads CSV files as the other imports do: separated by
    // semicolons or tabs, in UTF-16 with its mark, dates in the order the
    // file writes them (day first here: one first part exceeds 12).
    void importReadsTheFilesOtherImportsRead_data()
    {
        // The column holds bytes and not text, because the encoding is part of what each row
        // tests.
        QTest::addColumn<QByteArray>("bytes");
        // The 31 can only be a day, and that settles the order for the whole file: 04/03/2026 is
        // then 4 March, although alone it could be 3 April. The quoted remark holds a semicolon
        // that must not split the field.
        const QString text = QStringLiteral("收支项目;日期;说明;金额;家庭成员\r\n"
                                            "饮食;31/12/2026;\"午饭;晚饭\";22.5;\r\n"
                                            "饮食;04/03/2026;早饭;3;妈妈\r\n");
        QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        QTest::newRow("semicolons, UTF-16") << QByteArray(utf16.encode(text));
        // Turning each semicolon into a tab also hits the one inside the quoted remark, so the
        // second replace puts that one back. Both rows can then expect the same records.
        QTest::newRow("tabs, code page 936") << Gbk::encode(QString(text).replace(QLatin1Char(';'), QLatin1Char('\t')).replace(
            QStringLiteral("午饭\t晚饭"), QStringLiteral("午饭;晚饭")));
    }
    void importReadsTheFilesOtherImportsRead()
    {
        QFETCH(QByteArray, bytes);
        const QString path = dir_.filePath(QStringLiteral("other.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Written as they are: writeText would encode them again.
        QCOMPARE(f.write(bytes), bytes.size());
        // The wizard opens the file by its path, so the buffered bytes have to be on disk first.
        f.close();
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        const ImportSeen seen = importThroughTheWizard(w, path);
        QVERIFY(seen.reached);
        QCOMPARE(seen.summary, QStringLiteral("共导入 2 条收支记录"));
        // The inner query fixes the order in which group_concat sees the rows. Without coalesce, a
        // null jtcy would make that record's whole text null and drop it from the result.
        QCOMPARE(cell("select group_concat(date(szrq) || '|' || remark || '|' || zcje || '|' || coalesce(jtcy,''), ',') "
                      "from (select * from moneylist order by id)")
                     .toString(),
                 QStringLiteral("2026-12-31|午饭;晚饭|22.5|,2026-03-04|早饭|3.0|妈妈"));
    }

    // A file Python's csv wrote quoting with "'": a 说明 holding a comma
    // splits into more fields than the heading has. That record is left out
    // and named with its line, never cut to fit; the others come in.
    void importNamesRecordsLongerThanTheHeading()
    {
        const QString path = dir_.filePath(QStringLiteral("quoted.csv"));
        QProcess python;
        // The remark holds a comma, so Python writes it as '奖金, 年终'. To a reader that quotes with
        // double quotes, the apostrophes are plain text and the comma is a separator: five fields
        // become six. Opening with newline='' leaves the line ends to the csv module.
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import csv, sys\n"
                                     "with open(sys.argv[1], 'w', encoding='utf-8', newline='') as f:\n"
                                     "    csv.writer(f, quotechar=\"'\").writerows([\n"
                                     "        ['收支项目', '日期', '说明', '金额', '家庭成员'],\n"
                                     "        ['工资', '2026-12-01', '奖金, 年终', '5000', '妈妈'],\n"
                                     "        ['饮食', '2026-12-02', '午饭', '22.5', '爸爸']])\n"),
                      path});
        // waitForFinished also returns false when Python could not be started, so the test fails
        // here and not later in the wizard.
        QVERIFY(python.waitForFinished(60000) && python.exitCode() == 0);
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        const ImportSeen seen = importThroughTheWizard(w, path);
        QVERIFY(seen.reached);
        QCOMPARE(seen.summary, QStringLiteral("共导入 1 条收支记录，跳过 1 条"));
        QCOMPARE(seen.lines, QStringList{QStringLiteral("第 2 行：有 6 个字段，多于标题行的 5 列，未导入此行")});
        QCOMPARE(cell("select count(*) from moneylist").toInt(), 1);
        // The second record has no comma inside a field and so arrives whole, its apostrophe-free
        // fields in the right columns.
        QCOMPARE(cell("select remark||' '||zcje||' '||jtcy from moneylist").toString(), QStringLiteral("午饭 22.5 爸爸"));
    }

    // A write that fails writes nothing: the last page says 导入失败！ alone.
    void failedImportWritesNothing()
    {
        // Lets two inserts through and aborts the third, so the failure comes when rows have
        // already gone in. The empty table at the end then shows that those two were taken back. A
        // temp trigger exists only on the connection that created it.
        exec("create temp trigger book_full before insert on moneylist when (select count(*) from moneylist) >= 2 "
             "begin select raise(abort, 'full'); end");
        const QString path = dir_.filePath(QStringLiteral("three.csv"));
        writeText(path, QStringLiteral("收支项目,日期,说明,金额,家庭成员\r\n工资,2026-1-1,一,1,\r\n工资,2026-1-2,二,2,\r\n"
                                       "工资,2026-1-3,三,3,\r\n"));
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        const ImportSeen seen = importThroughTheWizard(w, path);
        // Dropped before the checks, because a failing check leaves the function at once.
        exec("drop trigger book_full");
        QVERIFY(seen.reached);
        QCOMPARE(seen.summary, QStringLiteral("导入失败！"));
        QVERIFY(!seen.doneShown);
        QCOMPARE(seen.lines, QStringList());
        QCOMPARE(cell("select count(*) from moneylist").toInt(), 0);
    }

    // 导出全部数据 of many records counts them first and shows its progress
    // with 取消 before it reads them; 取消 writes nothing and says nothing.
    void exportAllShowsProgressFromItsStart()
    {
        // A single recursive statement counts i from 1 up to the bound kLongRows and inserts one
        // expense for each. The amounts run from 0.5 to 89.5, as i % 90 stays between 0 and 89.
        exec(QStringLiteral("insert into moneylist (tagid,xmlx,xmname,szrq,remark,srje,zcje,jtcy) "
                            "with recursive k(i) as (select 1 union all select i+1 from k where i<?) "
                            "select 0, 1, '汽油费', '2024-03-01 08:00:00', '说明' || i, 0, i % 90 + 0.5, '' from k"),
             {LongWork::kLongRows});
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        ProgressWatch watch(60000); // only a dialog shown from the start is seen
        // Makes the watch cancel the dialog as soon as it is seen.
        watch.restart(true);
        boxes_->clear();
        answer_ = dir_.filePath(QStringLiteral("long.csv"));
        QVERIFY(menu(w, QStringLiteral("导出全部数据")));
        QVERIFY(watch.sawDialog);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        // The path is new to this test, so a file found here could only come from the cancelled
        // export.
        QVERIFY(!QFile::exists(answer_));
        QCOMPARE(boxes_->count(), 0);
    }

    // Neither heading is known to the wizard, so nothing is ticked by itself and both columns and
    // items must be mapped by hand.
    void wizardAsksForTheItemColumnAndMapsItems()
    {
        const QString path = dir_.filePath(QStringLiteral("other.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Two records of the same item, 15 and 20, so that mapping the item once can be seen to
        // serve both. The second heading starts with a blank.
        f.write(Gbk::encode(QStringLiteral("用途, 钱\r\n打车,15\r\n打车,20\r\n")));
        f.close();
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        int written = -1;
        WhenShown<BookCsvImportWizard> wizard([&](BookCsvImportWizard* d) {
            d->fileEdit->setText(path);
            d->nextButton->click();
            QCOMPARE(d->columns->rowCount(), 2);
            QVERIFY(!d->columns->isTicked(0));
            // Without a column for xmname the wizard cannot go on; it says so and stays on step 2.
            d->nextButton->click();
            QCOMPARE(boxes_->last(), QStringLiteral("请先映射项目关键字段"));
            QCOMPARE(d->step(), 2);
            // 映射 through the column map dialog.
            for (const auto& [row, target] : {std::pair{0, QStringLiteral("xmname")}, std::pair{1, QStringLiteral("money")}}) {
                WhenShown<ColumnMapDialog> choose([target](ColumnMapDialog* s) {
                    // The choices are found by their object names, which equal the target fields;
                    // this does not depend on their captions.
                    for (QRadioButton* b : s->buttons())
                        if (b->objectName() == target) b->setChecked(true);
                    TestWidgets::clickButton(s, QStringLiteral("确定"));
                });
                // 映射 works on the current row, so the row is chosen before the button is clicked.
                d->columns->view->setCurrentIndex(d->columns->view->model()->index(row, 0));
                TestWidgets::clickButton(d->columns, QStringLiteral("映射"));
                QVERIFY(choose.fired());
            }
            d->nextButton->click();
            QCOMPARE(d->step(), 3);
            QCOMPARE(d->itemView->model()->index(0, 1).data().toString(), QStringLiteral("双击映射"));
            // One of the two rows of 打车 mapped serves both.
            WhenShown<ItemMappingDialog> xm([](ItemMappingDialog* s) {
                QVERIFY(s->expenseRadio->isChecked());
                // The list shows sub-items indented by two blanks, and findText needs them to
                // match. The mapped cell checked below holds the name without the indent.
                s->expenseItems->setCurrentIndex(s->expenseItems->findText(QStringLiteral("  公共交通")));
                TestWidgets::clickButton(s, QStringLiteral("确定"));
            });
            const QModelIndex first = d->itemView->model()->index(0, 0);
            // An item view reports a double click only on an item it has already seen pressed, so
            // a plain click on the same spot goes first.
            QTest::mouseClick(d->itemView->viewport(), Qt::LeftButton, {}, d->itemView->visualRect(first).center());
            QTest::mouseDClick(d->itemView->viewport(), Qt::LeftButton, {}, d->itemView->visualRect(first).center());
            QVERIFY(xm.fired());
            QCOMPARE(d->itemView->model()->index(0, 1).data().toString(), QStringLiteral("公共交通"));
            QCOMPARE(d->itemView->model()->index(0, 2).data().toString(), QStringLiteral("支出"));
            // This click writes the records, so rejecting the wizard afterwards does not take them
            // back.
            d->nextButton->click();
            written = d->written();
            d->reject();
        });
        QVERIFY(menu(w, QStringLiteral("导入")));
        QVERIFY(wizard.fired());
        QCOMPARE(written, 2);
        // total() gives 0.0 and not null when no row matches. The conditions also check that both
        // rows were stored as expenses: 15 + 20 = 35.
        QCOMPARE(cell("select total(zcje) from moneylist where xmname='公共交通' and xmlx=1 and srje=0").toDouble(), 35.0);
    }

    // Checks the table rows of the comparison report from hand-made figures, without opening a
    // window.
    void reportRows()
    {
        MoneyComparison c;
        // Incomes of 10, 20 and 30 make 60, and the five expenses of 1.5 below make 7.5. The sums
        // are set by hand because the struct is filled directly.
        for (int i = 0; i < 3; ++i) c.income.append({QStringLiteral("收%1").arg(i), 1, 10.0 * (i + 1)});
        for (int i = 0; i < 5; ++i) c.expense.append({QStringLiteral("支%1").arg(i), 2, 1.5});
        c.incomeTotal = 60;
        c.expenseTotal = 7.5;
        const QList<MoneyReports::Cells> rows = MoneyReports::comparisonRows(c);
        // The longer side sets the length: five expenses against three incomes give five rows,
        // plus one for the totals.
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows[2], (QStringList{"收2", "1", "30.00￥", "支2", "2", "1.50￥"}));
        // The incomes have run out after three rows, so their cells are empty strings while the
        // expenses go on; each row keeps its six cells.
        QCOMPARE(rows[3], (QStringList{"", "", "", "支3", "2", "1.50￥"}));
        QCOMPARE(rows[4].mid(0, 3), (QStringList{"", "", ""}));
        QCOMPARE(rows[5][2], QStringLiteral("合计：60.00￥"));
        QCOMPARE(rows[5][5], QStringLiteral("合计：7.50￥"));
    }

    // The preview of a long list of records shows a window-modal progress
    // with 取消 at once, before its rows are made; 取消 opens no preview.
    void longRecordsPreviewShowsProgressFromTheStartAndCancels()
    {
        // The minutes added run from 0 to 599, so every record falls between 08:00 and 17:59 of
        // one day.
        exec(QStringLiteral("insert into moneylist (tagid,xmlx,xmname,szrq,remark,srje,zcje,jtcy) "
                            "with recursive k(i) as (select 1 union all select i+1 from k where i<?) "
                            "select 0, 1, '汽油费', datetime('2024-03-01 08:00:00', '+' || (i % 600) || ' minutes'), "
                            "'说明' || i, 0, i % 90 + 0.5, '' from k"),
             {LongWork::kLongRows});
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        // Only a dialog shown from the start is seen: the usual one waits a minute.
        ProgressWatch watch(60000);
        watch.restart(true);
        // lastReport outlives a test, so one left by an earlier test has to go before its absence
        // can prove anything.
        MoneyReports::lastReport.reset();
        QVERIFY(menu(w, QStringLiteral("打印预览")));
        // Stopped before any report was made of the rows.
        QVERIFY(!MoneyReports::lastReport);
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        // Exactly one label was seen, so the work was stopped in its first stage.
        QCOMPARE(watch.labels, QStringList{QStringLiteral("正在准备打印预览...")});
        // Lets a window that is still waiting to be shown appear before the search for one.
        QCoreApplication::processEvents();
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY2(!qobject_cast<QPrintPreviewDialog*>(top) || !top->isVisible(), "a preview opened");
        QCOMPARE(boxes_->count(), 0);
    }

    void printedRecordsEndWithTotals()
    {
        addRecord(0, QStringLiteral("工资"), QStringLiteral("2024-03-01 08:00:00"), 5000);
        addRecord(1, QStringLiteral("汽油费"), QStringLiteral("2024-03-04 08:00:00"), 12.5);
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        QStringList asked;
        // The hook is shared by the whole program and its replacement refers to the local list
        // asked, so the old one is put back below.
        const auto oldAsk = MoneyReports::askTitle;
        MoneyReports::askTitle = [&asked](QWidget*, const QString& current) -> std::optional<QString> {
            asked << current;
            return QStringLiteral("三月账目");
        };
        QVERIFY(menu(w, QStringLiteral("打印预览")));
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(TestWidgets::waitForTopLevel("QPrintPreviewDialog"));
        QVERIFY(dialog);
        auto* widget = dialog->findChild<QPrintPreviewWidget*>();
        // The preview makes its pages after it has opened, so the test waits for the first one.
        QTRY_VERIFY(widget->pageCount() >= 1);
        // The preview widget draws its pages as items in a graphics view of its own; the view is
        // looked up because the widget has no accessor for it.
        auto* pageView = widget->findChild<QGraphicsView*>();
        QGraphicsItem* first = nullptr;
        // Items without a parent are the pages, and the one with the smallest top edge is the
        // first page.
        for (QGraphicsItem* i : pageView->scene()->items())
            if (!i->parentItem() && (!first || i->sceneBoundingRect().top() < first->sceneBoundingRect().top())) first = i;
        QVERIFY(first);
        QPrinter* printer = dialog->printer();
        // A page item is measured in printer pixels, so positions on paper are scaled by the full
        // page size. The point is 105 of 210 mm across, the middle, and 17 of 297 mm down, where
        // the title stands.
        const QSizeF paper = printer->pageLayout().fullRectPixels(printer->resolution()).size();
        const QPointF scene = first->mapToScene(QPointF(105.0 / 210 * paper.width(), 17.0 / 297 * paper.height()));
        // Scrolls first: a point outside the viewport could not be clicked, and mapFromScene
        // depends on the scroll position.
        pageView->centerOn(scene);
        QTest::mouseClick(pageView->viewport(), Qt::LeftButton, {}, pageView->mapFromScene(scene));
        // One click asks once and offers the title shown so far.
        QCOMPARE(asked, QStringList{"报表标题单击可以修改"});
        dialog->close();
        MoneyReports::askTitle = oldAsk;
        QVERIFY(MoneyReports::lastReport);
        const QString pdf = dir_.filePath(QStringLiteral("records.pdf"));
        // Saved after the click, so the new title has to be in the PDF.
        QVERIFY(MoneyReports::lastReport->savePdf(pdf));
        const QString text = PdfPages::text(pdf, false);
        QVERIFY2(text.contains(QStringLiteral("三月账目")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("合计：5000.00￥")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("合计：12.50￥")), qPrintable(text));
        QCOMPARE(MoneyReports::lastReport->pageSize().id(), QPageSize::A4);
        QCOMPARE(MoneyReports::lastReport->margins(), QMarginsF(10, 10, 10, 10));
    }

    // 分析报表 › 收支对比分析 with 图表 and 查看, then 打印: the chart is
    // rendered on the printer (a PDF here), its two bars drawn in their
    // colours, the taller for the larger sum; then an income pie.
    void printedChartsDrawTheirBars()
    {
        addRecord(0, QStringLiteral("工资"), QStringLiteral("2024-03-02 08:00:00"), 1000);
        addRecord(1, QStringLiteral("汽油费"), QStringLiteral("2024-03-04 08:00:00"), 300);
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        QString pdf;
        int asked = 0;
        const auto oldPrinter = MoneyReports::choosePrinter;
        // Refers to pdf by reference, so each print goes to the path set just before it. The
        // counter shows that each print asked for a printer once.
        MoneyReports::choosePrinter = [&pdf, &asked](QWidget*) {
            ++asked;
            auto* printer = new QPrinter(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return printer;
        };
        // Makes sure index 2 is the report page before it is selected by number.
        QCOMPARE(w->pages->tabText(2), QStringLiteral("分析报表"));
        w->pages->setCurrentIndex(2);
        auto* sheets = w->findChild<QTabWidget*>(QStringLiteral("analysisSheets"));
        QVERIFY(sheets && sheets->isVisible());
        w->findChild<QRadioButton*>(QStringLiteral("sheet0Chart"))->click();
        QVERIFY(TestWidgets::clickButton(sheets, QStringLiteral("sheet0View")));
        QVERIFY(w->barChart->isVisible());
        QCOMPARE(MoneyCharts::bars(w->barChart).size(), 2);
        // Laid out and painted on screen first, as the user sees it before 打印.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // grab() makes the chart lay itself out and paint.
        w->barChart->grab();
        QCoreApplication::processEvents();
        pdf = dir_.filePath(QStringLiteral("bars.pdf"));
        QVERIFY(TestWidgets::clickButton(sheets, QStringLiteral("sheet0Print")));
        QCOMPARE(asked, 1);
        QVERIFY(QFile::exists(pdf));
        const QString text = PdfPages::text(pdf, false);
        // The value axis is drawn as text.
        QVERIFY2(text.contains(QStringLiteral("1100.0")), qPrintable(text));
        const QImage page = PdfPages::image(pdf, 1, 40);
        QVERIFY(!page.isNull());
        // Counts the pixels whose red, green and blue each differ by less than 24 from the colour,
        // so slightly blended shades count too. For a red of 46, values from 23 to 69 match.
        auto pixelsNear = [&page](const QColor& c) {
            int n = 0;
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x) {
                    const QColor p = page.pixelColor(x, y);
                    if (qAbs(p.red() - c.red()) < 24 && qAbs(p.green() - c.green()) < 24 && qAbs(p.blue() - c.blue()) < 24) ++n;
                }
            return n;
        };
        const int income = pixelsNear(QColor(0x2E, 0x8B, 0x57));
        const int expense = pixelsNear(QColor(0xDC, 0x14, 0x3C));
        // The sums 1000 and 300 make the income bar about 3.3 times as tall, so a factor of 2
        // leaves room for edges. The lower limit of 50 matters: with no expense bar at all, the
        // comparison alone would pass.
        QVERIFY2(expense > 50 && income > 2 * expense, qPrintable(QStringLiteral("%1 %2").arg(income).arg(expense)));

        // The income composition's pie prints too, with its item.
        sheets->setCurrentIndex(1);
        w->findChild<QRadioButton*>(QStringLiteral("sheet1Chart"))->click();
        QVERIFY(TestWidgets::clickButton(sheets, QStringLiteral("sheet1View")));
        // Set before the print button, because the replaced printer choice reads it at that
        // moment.
        pdf = dir_.filePath(QStringLiteral("pie.pdf"));
        QVERIFY(TestWidgets::clickButton(sheets, QStringLiteral("sheet1Print")));
        QCOMPARE(asked, 2);
        QVERIFY(QFileInfo(pdf).size() > 0);
        QVERIFY(!PdfPages::image(pdf, 1, 40).isNull());
        MoneyReports::choosePrinter = oldPrinter;
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included after it.
QM_TEST_MAIN(TestMoneyFiles)
#include "tst_moneyfiles.moc"
