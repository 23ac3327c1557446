// Long work the user starts, at 10 000 and 100 000 rows of its kind, through
// the real main window: every print preview (in-basket, goal page, today
// page, memos, contacts, tasks, the schedule's month and week, the account
// book's records), the schedule's 文件 › 打印, every export of the File menu
// and of the pages (CSV, database file, the task tree's 另存为... in each of
// its formats, a task as Word document, the schedule review's CSV, the
// account book's 导出全部数据), the vCard and iCalendar export wizard's run,
// the global search in every kind of record, the File menu's CSV imports
// (the wizard's steps clicked through on a file of as many rows), OutLook同步
// of contacts, tasks and schedule items in both directions, the account
// book's analyses (each sheet as it is first shown), the documents page's
// 模板管理 and its export of a large document with pictures. Each line: when
// a progress with 取消 first showed, the longest freeze of the window and
// the total (bench/BenchFreeze.h). The automatic backup, which the program
// starts by itself and runs in the background, has its own bench
// (bench_autobackup). The goal: no freeze over half a second, and work that
// takes longer shows a progress with 取消 from its start; a line ends "ok"
// or "FAIL".
#include "bench/BenchFreeze.h"
#include "bench/BenchMainWindow.h"
#include "contacts/ContactCategoryPane.h"
#include "contacts/ContactFileDialogs.h"
#include "contacts/ContactListModel.h"
#include "contacts/ContactTreeModel.h"
#include "contacts/ContactsPage.h"
#include "core/Bundle.h"
#include "core/CheckedDateEdit.h"
#include "core/TextCipher.h"
#include "core/MainWindowCommands.h"
#include "core/ExportFileDialogs.h"
#include "exchange/AccessExport.h"
#include "gtd/InBasketCsvExport.h"
#include "gtd/InBasketListModel.h"
#include "gtd/InBasketPage.h"
#include "platform/Clock.h"
#include "platform/MsgBox.h"
#include "records/MemoListModel.h"
#include "records/MemoTreeModel.h"
#include "records/MemosPage.h"
#include "records/MemoEditor.h"
#include "records/AccountBook.h"
#include "records/AccountBookMainWindow.h"
#include "exchange/VcardExportWizard.h"
#include "exchange/CsvImportWizard.h"
#include "exchange/VdirItemStore.h"
#include "documents/DocumentsPage.h"
#include "documents/DocTreeModel.h"
#include "documents/TemplateManagerWindow.h"
#include "platform/Shell.h"
#include "schedule/Schedule.h"
#include "schedule/SchedulePrint.h"
#include "schedule/ScheduleReviewPanel.h"
#include "schedule/SchedulePage.h"
#include "shell/SearchResultModel.h"
#include "shell/GlobalSearchWindow.h"
#include "tasks/ReviewPage.h"
#include "tasks/TaskListExport.h"
#include "tasks/TaskTreeView.h"
#include "tasks/TasksPage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QPrinter>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {

// Grows every kind of row to count in one statement per table (a counted
// recursion in SQL, the texts and moments bound).
void growRows(int from, int count, qint64 contactGroup)
{
    Database& db = Db();
    const QString today = Clock::today().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 09:00:00");
    const QVariantList range{from + 1, count};
    auto run = [&db](const char* sql, const QVariantList& params) {
        if (!db.exec(QString::fromUtf8(sql), params)) qFatal("bench: %s", qPrintable(db.lastError()));
    };
    const QString created = Clock::today().addDays(-730).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 08:00:00");
    run("insert into usernote (keyid, nodetitle, nodetype, createdate, updatedate, placenames, isjm, gqwtx) "
        "with recursive n(i) as (select ? union all select i+1 from n where i<?) "
        "select i, ?||i||?, '2', datetime(?, '+'||(i%730)||' days', '+'||(i%3600)||' seconds'), "
        "datetime(?, '+'||(i%730)||' days'), '', '2', 0 from n",
        range + QVariantList{QStringLiteral("收集的想法 "), QStringLiteral("：回头整理会议纪要并联系客户"), created, created});
    run("insert into target (pid, nodelevel, nodeindex, tagname, startdate, enddate, tagstate, tagjd, taglx, tagjb) "
        "with recursive n(i) as (select ? union all select i+1 from n where i<?) "
        "select 0, 1, i, ?||i||?, datetime(?, '+'||(i%700)||' days'), datetime(?, '+'||(i%700+90)||' days'), ?, i%100, "
        "?, ? from n",
        range + QVariantList{QStringLiteral("目标 "), QStringLiteral(" 提升团队的交付质量"), created, created,
                             QStringLiteral("进行中"), QStringLiteral("月目标"), QStringLiteral("普通")});
    run("insert into rctable (rctitle, startdate, enddate, groupid, isqtsj, rwjindw) "
        "with recursive n(i) as (select ? union all select i+1 from n where i<?) "
        "select ?||i||?, datetime(?, '+'||(i%36000)||' seconds'), datetime(?, '+'||(i%36000+1800)||' seconds'), i, 0, 50 "
        "from n",
        range + QVariantList{QStringLiteral("日程 "), QStringLiteral(" 与客户讨论方案"), today, today});
    run("insert into mytask (rctitle, startdtime, enddtime, progress, parentid, nodelevel) "
        "with recursive n(i) as (select ? union all select i+1 from n where i<?) "
        "select ?||i||?, datetime(?, '-'||(i%30)||' days'), datetime(?, '+'||(case when i%10=0 then 0 else i%300 end)||' days'), "
        "(i*7)%100, 0, 0 from n",
        range + QVariantList{QStringLiteral("任务 "), QStringLiteral(" 整理材料与会议纪要"), today, today});
    run("insert into newnote (nodetype, nodeparentkey, nodelevel, nodeindex, nodetitle, remark, placenames, createdate, "
        "updatedate, stime, etime, jgfz) "
        "with recursive n(i) as (select ? union all select i+1 from n where i<?) "
        "select 2, 0, 1, i, ?||i||?, ?||i, '', datetime(?, '+'||(i%700)||' days'), datetime(?, '+'||(i%700)||' days'), "
        "'08:00:00', '18:00:00', 0 from n",
        range + QVariantList{QStringLiteral("备忘录第"), QStringLiteral("条"), QStringLiteral("内容，记得处理。"), created,
                             created});
    run("insert into userinfo (nodetype, nodeparentkey, nodelevel, nodeindex, uname, kzfield2, umtel, uemail, uwkaddress) "
        "with recursive n(i) as (select ? union all select i+1 from n where i<?) "
        "select 2, ?, 2, i, ?||i, '2', '139'||(10000000+i), 'c'||i||'@example.com', ? from n",
        range + QVariantList{contactGroup, QStringLiteral("客户"), QStringLiteral("墨舟公司")});
    run("insert into moneylist (tagid, xmlx, xmname, szrq, remark, srje, zcje, jtcy) "
        "with recursive n(i) as (select ? union all select i+1 from n where i<?) "
        "select 0, case when i%10=0 then 0 else 1 end, case when i%10=0 then ? else ? end, "
        "datetime(?, '-'||(i%30)||' days', '+'||(i%600)||' minutes'), ?||i, case when i%10=0 then (i%9000)/10.0 else 0 end, "
        "case when i%10=0 then 0 else (i%9000)/10.0 end, case when i%4=0 then ? else '' end from n",
        range + QVariantList{QStringLiteral("工资"), QStringLiteral("工作餐"), today, QStringLiteral("说明 "),
                             QStringLiteral("妈妈")});
}

// The export wizard (导出...) of kind and format filled in up to its last
// page; the bench clicks 导出 there. The target is a folder (vCard) or a
// file (iCalendar).
std::unique_ptr<VcardExportWizard> exportWizard(QWidget* parent, int kind, int format, const QString& target)
{
    auto w = std::make_unique<VcardExportWizard>(parent);
    w->setWindowModality(Qt::WindowModal);
    w->prepare(kind, format);
    w->show();
    w->fileEdit->setText(target);
    w->allContacts->setChecked(true);
    w->allRecords->setChecked(true);
    while (w->currentPage() != VcardExportWizard::Page3) w->nextButton->click();
    QCoreApplication::processEvents();
    return w;
}

QAction* actionOf(QWidget* in, const QString& nameOrText)
{
    for (QAction* a : in->findChildren<QAction*>())
        if (a->objectName() == nameOrText || a->text() == nameOrText) return a;
    qFatal("bench: no action %s", qPrintable(nameOrText));
}

// The main window's own command of that caption (Ctrl+P: 打印预览).
QAction* mainCommand(MainWindow& main, const QString& text)
{
    for (QAction* a : main.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        if (a->text() == text) return a;
    qFatal("bench: no main window command %s", qPrintable(text));
}

QAction* menuAction(QMenu* menu, const QStringList& path)
{
    for (QAction* a : menu->actions()) {
        if (a->text() != path.first()) continue;
        if (path.size() == 1) return a;
        return menuAction(a->menu(), path.mid(1));
    }
    qFatal("bench: no menu item %s", qPrintable(path.join(QLatin1Char('/'))));
}

QMenu* fileMenu(MainWindow& main)
{
    for (QAction* a : main.menuBar()->actions())
        if (a->menu() && a->text().startsWith(QStringLiteral("文件"))) return a->menu();
    qFatal("bench: no File menu");
}

void closePreviews(MainWindow& main)
{
    for (QPrintPreviewDialog* d : main.findChildren<QPrintPreviewDialog*>()) delete d;
    // Previews of windows of their own (the account book's).
    QList<QPointer<QPrintPreviewDialog>> others;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QPrintPreviewDialog*>(w)) others << d;
    for (const QPointer<QPrintPreviewDialog>& d : others) delete d.data();
    QCoreApplication::processEvents();
}

// A CSV file of count rows of a kind, as a spreadsheet saves it (UTF-8 with
// a byte-order mark, CRLF), its columns captioned as the import maps them.
void writeCsv(const QString& path, const QString& kind, int count)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("bench: %s cannot be written", qPrintable(path));
    QByteArray text("\xEF\xBB\xBF");
    const QString day = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    if (kind == QLatin1String("contacts")) {
        text += QStringLiteral("姓名,移动电话,单位,职务\r\n").toUtf8();
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("导入客户%1,138%2,墨舟公司%3部,经理\r\n").arg(i).arg(20000000 + i).arg(i % 30).toUtf8();
    } else if (kind == QLatin1String("tasks")) {
        text += QStringLiteral("主题,开始日期,结束日期,状态,完成百分比\r\n").toUtf8();
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("导入任务%1 整理材料,%2,%2,进行中,0.%3\r\n").arg(i).arg(day).arg(10 + i % 90).toUtf8();
    } else {
        text += QStringLiteral("主题,开始日期,开始时间,结束日期,结束时间\r\n").toUtf8();
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("导入日程%1 与客户讨论,%2,09:00:00,%2,10:00:00\r\n").arg(i).arg(day).toUtf8();
    }
    if (f.write(text) != text.size()) qFatal("bench: %s not written whole", qPrintable(path));
}

// Clicks the CSV import wizard through once it shows: the file, the columns
// as mapped by their captions, the duplicates as offered, and 完成.
void driveCsvWizard(const QString& path)
{
    CsvImportWizard* wizard = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<CsvImportWizard*>(w); c && c->isVisible()) wizard = c;
    if (!wizard) {
        QTimer::singleShot(0, [path] { driveCsvWizard(path); });
        return;
    }
    wizard->fileEdit->setText(path);
    for (int step = 1; step <= 4 && wizard->isVisible(); ++step) wizard->nextButton->click();
    if (wizard->isVisible()) qFatal("bench: the CSV import wizard did not finish");
}

// A reference document of count paragraphs with count / 1000 + 1 pictures,
// stored as the editor stores one; its id.
qint64 addLargeDocument(int count, const QString& workFolder)
{
    QByteArray page("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head><body>");
    const int pictures = count / 1000 + 1;
    for (int i = 0; i < count; ++i) {
        page += QStringLiteral("<p>第%1段：会议纪要与客户的讨论要点，整理后发给团队。</p>").arg(i).toUtf8();
        if (i % 1000 == 0) page += QStringLiteral("<img src=\"template.files/pic%1.png\">").arg(i / 1000).toUtf8();
    }
    page += "</body></html>";
    const QString bundlePath = workFolder + QStringLiteral("/pictures.img");
    {
        QFile bundle(bundlePath);
        if (!bundle.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("bench: no picture bundle");
        WriteBundleHeader(bundle);
        for (int p = 0; p < pictures; ++p) {
            QImage image(640, 480, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((p * 37) % 360, 120, 220));
            QPainter(&image).drawText(image.rect(), Qt::AlignCenter, QStringLiteral("图 %1").arg(p));
            const QString file = workFolder + QStringLiteral("/pic%1.png").arg(p);
            image.save(file);
            AddFileToBundle(bundle, file);
        }
    }
    QFile bundle(bundlePath);
    if (!bundle.open(QIODevice::ReadOnly)) qFatal("bench: no picture bundle");
    const qint64 id = Db().scalar(QStringLiteral("select coalesce(max(id), 0) + 1 from dydoc")).toLongLong();
    const QString now = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!Db().exec(QStringLiteral("insert into dydoc (id,title,createdate,updatedate,filemsg,imgfiles,nodelevel,parentid,indexnum,"
                                  "nodetype,bhdoc,bhpsd,docmode,tagid,tagpath) values (?,?,?,?,?,?,1,0,0,'2',0,'',0,0,'')"),
                   {id, EncryptHex(QStringLiteral("大文档 %1 段").arg(count)), now, now, page, bundle.readAll()}))
        qFatal("bench: the large document was not written: %s", qPrintable(Db().lastError()));
    return id;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The template manager's editor is a web view (as in the tests).
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    bench::MainWindowProgram program;
    MainWindow& main = program.main();
    QTemporaryDir work;
    const QString out = QFileInfo(program.accountPath()).absolutePath() + QStringLiteral("/export-out");
    // Every file dialog names a file of the bench's own; every box answers
    // as the user who goes on.
    ExportFileDialogs::save = [&out](QWidget*, const QString&, const QStringList&, int*, bool) { return out + QStringLiteral(".csv"); };
    AccessExport::pickSave = [&out](QWidget*, const QString&, const QString&) { return out + QStringLiteral(".db"); };
    InBasketCsvExport::pickFile() = [&out](QWidget*) { return out + QStringLiteral(".csv"); };
    ContactFileDialogs::saveExport = [&out](QWidget*, const QString&, const QString&) { return out + QStringLiteral(".csv"); };
    // The task view's 另存为... in the format chosen (0: the dialogs that
    // offer CSV alone); a Word document is not opened.
    int saveFormat = 0;
    ExportFileDialogs::save = [&out, &saveFormat](QWidget*, const QString&, const QStringList&, int* format, bool) {
        if (!saveFormat) return out + QStringLiteral(".csv");
        if (format) *format = saveFormat;
        return TaskListExport::targetName(out, saveFormat);
    };
    DocumentsPage::dialogs().saveFile = [&out](QWidget*, const QString&, const QString&) { return out + QStringLiteral(".html"); };
    Shell::setHandler([](const QUrl&) { return true; });
    SchedulePrint::choosePrinter = [&out](QWidget*, QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out + QStringLiteral(".pdf"));
        return true;
    };
    MsgBox::setAnswerer([](const MsgBoxRequest& r) {
        return r.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
    if (!Db().exec(QStringLiteral("insert into userinfo (nodetype, nodeparentkey, nodelevel, nodeindex, uname, kzfield2) "
                                  "values (1, 0, 1, 0, ?, '2')"),
                   {QStringLiteral("客户")}))
        qFatal("bench: no group");
    const qint64 group = Db().lastInsertId();
    QMenu* file = fileMenu(main);
    // One run a line in the quick run of CI (bench/run-all --quick).
    const int reps = qEnvironmentVariableIntValue("QM_BENCH_QUICK") ? 1 : bench::repetitions(3);
    int made = 0;
    for (const int count : bench::rowCounts({10000, 100000})) {
        {
            Transaction t(Db());
            growRows(made, count, group);
            if (!t.commit()) qFatal("bench: rows not written");
        }
        made = count;
        program.closeViews();
        const QString n = QString::number(count);
        // after runs untimed before each run and after the last; times, when
        // above 0, replaces the repetitions.
        auto line = [&](const QString& what, const std::function<void()>& command, const std::function<void()>& after = {},
                        int times = 0) {
            // QM_BENCH_ONLY=text|text... runs only the lines whose label holds
            // one of them; QM_BENCH_SKIP=text|text... leaves those out.
            auto listed = [&what](const char* variable) {
                const QStringList texts = qEnvironmentVariable(variable).split(QLatin1Char('|'), Qt::SkipEmptyParts);
                return std::any_of(texts.begin(), texts.end(), [&what](const QString& t) { return what.contains(t, Qt::CaseInsensitive); });
            };
            if ((!qEnvironmentVariableIsEmpty("QM_BENCH_ONLY") && !listed("QM_BENCH_ONLY")) || listed("QM_BENCH_SKIP")) return;
            bench::reportWait(what + QStringLiteral(", ") + n + QStringLiteral(" rows"), command, times > 0 ? times : reps, [&] {
                if (after) after();
                closePreviews(main);
                for (const char* ext : {".csv", ".db", ".docx", ".pdf", ".ics", ".html", ".uni", ".rtf", ".txt"}) QFile::remove(out + QLatin1String(ext));
                QDir(out + QStringLiteral("-cards")).removeRecursively();
            });
        };

        // Print previews.
        program.switchTo(ViewKind::InBasket);
        auto* inbox = qobject_cast<InBasketPage*>(main.view(ViewKind::InBasket));
        std::printf("(in-basket list: %d rows)\n", inbox->model()->rowCount());
        line(QStringLiteral("in-basket print preview"), [&] { inbox->printAction->trigger(); });
        line(QStringLiteral("in-basket export CSV"), [&] { actionOf(inbox, QStringLiteral("导出当前窗口内容"))->trigger(); });

        program.switchTo(ViewKind::Goal);
        line(QStringLiteral("goal page print preview"), [&] { actionOf(main.view(ViewKind::Goal), QStringLiteral("printGoals"))->trigger(); });

        program.switchTo(ViewKind::Today);
        line(QStringLiteral("today page print preview"), [&] { actionOf(main.view(ViewKind::Today), QStringLiteral("打印"))->trigger(); });

        program.switchTo(ViewKind::Memo);
        auto* memos = qobject_cast<MemosPage*>(main.view(ViewKind::Memo));
        memos->groupTree->setCurrentIndex(memos->treeModel()->indexOf(memos->treeModel()->findByKey(0)));
        QCoreApplication::processEvents();
        std::printf("(memo list: %d rows)\n", memos->listModel()->rowCount());
        line(QStringLiteral("memo print preview"), [&] { actionOf(memos, QStringLiteral("printAction"))->trigger(); });

        program.switchTo(ViewKind::Contact);
        auto* contacts = qobject_cast<ContactsPage*>(main.view(ViewKind::Contact));
        contacts->loadGroupTree();
        program.waitLoaded(ViewKind::Contact);
        contacts->tree()->setCurrentIndex(contacts->treeModel()->indexOfKey(group));
        QCoreApplication::processEvents();
        std::printf("(contact list: %d rows)\n", contacts->listModel()->rowCount());
        line(QStringLiteral("contacts print preview"), [&] { actionOf(contacts, QStringLiteral("打印预览"))->trigger(); });
        line(QStringLiteral("contacts page export CSV"), [&] { actionOf(contacts, QStringLiteral("导出当前窗口人脉"))->trigger(); });
        line(QStringLiteral("contacts group export CSV"), [&] { actionOf(contacts, QStringLiteral("导出此组人脉"))->trigger(); });
        // The letter bar (every contact's name begins with 客, K) and 全部,
        // each read until its rows are in place; the left pane's 搜索 over
        // 所有 fields with a word every contact holds.
        // A read over turns has no 取消 of its own: the window stays usable
        // and any other list the user asks for ends it. Its lines are
        // judged on the window's freezes alone.
        auto readLine = [&](const QString& what, const QString& caption) {
            auto listed = [&what](const char* variable) {
                const QStringList texts = qEnvironmentVariable(variable).split(QLatin1Char('|'), Qt::SkipEmptyParts);
                return std::any_of(texts.begin(), texts.end(), [&what](const QString& t) { return what.contains(t, Qt::CaseInsensitive); });
            };
            if ((!qEnvironmentVariableIsEmpty("QM_BENCH_ONLY") && !listed("QM_BENCH_ONLY")) || listed("QM_BENCH_SKIP")) return;
            std::vector<double> freeze, total;
            for (int i = 0; i < reps; ++i) {
                contacts->letterButton(QStringLiteral("A"))->click();
                while (contacts->readingList()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                const bench::Wait w = bench::watchWait([&] {
                    contacts->letterButton(caption)->click();
                    while (contacts->readingList()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                });
                freeze.push_back(w.longestFreezeMs);
                total.push_back(w.totalMs);
            }
            const bool failed = !bench::judgeStop(*std::max_element(freeze.begin(), freeze.end()));
            const bench::Spread f = bench::spreadOf(freeze), t = bench::spreadOf(total);
            std::printf("%-44s read over turns | longest freeze min %7.1f med %7.1f ms | total min %8.1f med %8.1f ms | %s\n",
                        qPrintable(what + QStringLiteral(", ") + n + QStringLiteral(" rows")), f.min, f.median, t.min,
                        t.median, failed ? "FAIL" : "ok");
            std::fflush(stdout);
        };
        readLine(QStringLiteral("contacts letter bar K"), QStringLiteral("K"));
        readLine(QStringLiteral("contacts letter bar 全部"), QStringLiteral("全部"));
        {
            ContactCategoryPane* pane = contacts->categoryPane();
            pane->pages()->setCurrentIndex(pane->pages()->count() - 1);
            pane->findChild<QRadioButton*>(QStringLiteral("searchChoice7"))->click();
            pane->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("客户"));
            line(QStringLiteral("contacts 搜索 所有 fields"),
                 [&] { pane->findChild<QPushButton*>(QStringLiteral("searchButton"))->click(); });
            pane->pages()->setCurrentIndex(0);
        }

        program.switchTo(ViewKind::Task);
        line(QStringLiteral("task print preview (Ctrl+P)"), [&] { mainCommand(main, QStringLiteral("打印预览"))->trigger(); });
        auto* tasks = qobject_cast<TasksPage*>(main.view(ViewKind::Task));
        tasks->tree()->setCurrentIndex(tasks->tree()->model()->index(0, 0));
        std::printf("(task tree: %d rows)\n", tasks->tree()->model()->rowCount());
        const std::pair<int, const char*> saveFormats[] = {
            {TaskListExport::Html, "HTML"}, {TaskListExport::Unicode, "UTF-16 text"}, {TaskListExport::Rtf, "RTF"},
            {TaskListExport::Csv, "CSV"},   {TaskListExport::Text, "text"},          {TaskListExport::Word, "Word document"}};
        for (const auto& [format, name] : saveFormats) {
            saveFormat = format;
            const QString written = TaskListExport::targetName(out, format);
            line(QStringLiteral("task 另存为... %1").arg(QLatin1String(name)), [&] {
                actionOf(tasks, QStringLiteral("N8"))->trigger();
                // A line that ended before the file was written times nothing.
                if (!QFile::exists(written)) qFatal("bench: 另存为 wrote no %s", qPrintable(written));
            });
        }
        saveFormat = 0;
        // 回顾&&搜索 with a word every task holds in its subject.
        {
            ReviewPage* review = tasks->reviewPage();
            tasks->pages()->setCurrentWidget(review);
            review->keywordEdit()->setText(QStringLiteral("会议纪要"));
            review->fieldBox()->setCurrentIndex(review->fieldBox()->findText(QStringLiteral("主题")));
            line(QStringLiteral("task 回顾&搜索 搜索, word most hold"), [&] { review->searchButton()->click(); });
            tasks->pages()->setCurrentIndex(0);
        }

        program.switchTo(ViewKind::Schedule);
        RunScheduleViewCommand(ScheduleViewCommand::MonthView);
        QCoreApplication::processEvents();
        line(QStringLiteral("schedule print preview, month"), [&] { mainCommand(main, QStringLiteral("打印预览"))->trigger(); });
        RunScheduleViewCommand(ScheduleViewCommand::WeekView);
        QCoreApplication::processEvents();
        line(QStringLiteral("schedule print preview, week"), [&] { mainCommand(main, QStringLiteral("打印预览"))->trigger(); });
        line(QStringLiteral("schedule File > print, week"), [&] { menuAction(file, {QStringLiteral("打印")})->trigger(); });
        // 回顾&&搜索 lists this month's items (every item of the bench);
        // its menu's 导出当前窗口数据 writes them.
        if (auto* planner = qobject_cast<SchedulePage*>(main.view(ViewKind::Schedule))) {
            actionOf(planner, QStringLiteral("ToolButton10"))->trigger();
            QCoreApplication::processEvents();
            std::printf("(schedule review list: %d items)\n", planner->reviewPanel()->foundCount());
            line(QStringLiteral("schedule review export CSV"), [&] {
                planner->tablePopupMenuPopup();
                planner->plannerMenu()->findChild<QAction*>(QStringLiteral("N31"))->trigger();
                if (!QFile::exists(out + QStringLiteral(".csv"))) qFatal("bench: the review export wrote nothing");
            });
            // 搜索 with a word every item holds, over every item (no days).
            {
                ScheduleReviewPanel* review = planner->reviewPanel();
                review->keywordEdit()->setText(QStringLiteral("讨论"));
                review->fromPicker()->setChecked(false);
                review->toPicker()->setChecked(false);
                line(QStringLiteral("schedule review 搜索, word most hold"), [&] { review->searchButton()->click(); });
            }
            RunScheduleViewCommand(ScheduleViewCommand::WeekView);
            QCoreApplication::processEvents();
        }

        // The export wizard's run (its last page's 导出).
        {
            QDir().mkpath(out + QStringLiteral("-cards"));
            std::unique_ptr<VcardExportWizard> cards;
            line(QStringLiteral("export wizard vCard run"), [&] {
                QDir().mkpath(out + QStringLiteral("-cards"));
                cards->nextButton->click();
            }, [&] {
                cards = exportWizard(&main, VcardExportWizard::Contacts, VcardExportWizard::VCard, out + QStringLiteral("-cards"));
            });
            cards.reset();
            std::unique_ptr<VcardExportWizard> ical;
            line(QStringLiteral("export wizard iCalendar run"), [&] { ical->nextButton->click(); }, [&] {
                ical = exportWizard(&main, VcardExportWizard::Schedule, VcardExportWizard::ICalendar, out + QStringLiteral(".ics"));
            });
            ical.reset();
        }

        // The account book's 导出全部数据.
        Records::OpenAccountBook(&main);
        QCoreApplication::processEvents();
        if (AccountBookMainWindow* money = AccountBookMainWindow::instance()) {
            line(QStringLiteral("account book 导出全部数据"), [&] { actionOf(money, QStringLiteral("导出全部数据"))->trigger(); });
            line(QStringLiteral("account book print preview"), [&] { actionOf(money, QStringLiteral("打印预览"))->trigger(); });
        }
        if (QWidget* w = Records::AccountBookWindow()) delete w;
        QCoreApplication::processEvents();

        // The account book's analyses: each runs when its sheet is first
        // shown (分析报表 opens on 收支对比分析), so each run opens the book
        // anew, untimed.
        {
            auto reopenBook = [&] {
                if (QWidget* w = Records::AccountBookWindow()) delete w;
                QCoreApplication::processEvents();
                Records::OpenAccountBook(&main);
                QCoreApplication::processEvents();
                if (!AccountBookMainWindow::instance()) qFatal("bench: the account book did not open");
            };
            auto tabs = [](const char* name) {
                auto* t = AccountBookMainWindow::instance()->findChild<QTabWidget*>(QLatin1String(name));
                if (!t) qFatal("bench: the account book has no %s", name);
                return t->tabBar();
            };
            line(QStringLiteral("account book 分析报表 (收支对比分析)"), [&] { tabs("pages")->setCurrentIndex(2); }, reopenBook);
            for (const auto& [sheet, name] : {std::pair{1, "收入组成分析"}, std::pair{2, "支出组成分析"}}) {
                line(QStringLiteral("account book %1").arg(QString::fromUtf8(name)),
                     [&, sheet = sheet] { tabs("analysisSheets")->setCurrentIndex(sheet); }, [&] {
                         reopenBook();
                         tabs("pages")->setCurrentIndex(2);
                         QCoreApplication::processEvents();
                     });
            }
            if (QWidget* w = Records::AccountBookWindow()) delete w;
            QCoreApplication::processEvents();
        }

        // The documents page: 模板管理 (its window made and shown; closed
        // between runs) and the tree menu's 导出 › Html of a document of as
        // many paragraphs, with pictures.
        {
            program.switchTo(ViewKind::Document);
            auto* docs = qobject_cast<DocumentsPage*>(main.view(ViewKind::Document));
            if (!docs) qFatal("bench: no documents page");
            line(QStringLiteral("documents 模板管理"), [&] { actionOf(docs, QStringLiteral("templateManagerAction"))->trigger(); },
                 [] {
                     delete TemplateManagerWindow::existing();
                     QCoreApplication::processEvents();
                 });
            Db().exec(QStringLiteral("delete from dydoc where title=?"), {EncryptHex(QStringLiteral("大文档 %1 段").arg(count))});
            const qint64 big = addLargeDocument(count, work.path());
            program.closeViews();
            program.switchTo(ViewKind::Document);
            docs = qobject_cast<DocumentsPage*>(main.view(ViewKind::Document));
            DocNode* node = docs->referenceModel()->findById(QString::number(big));
            if (!node) qFatal("bench: the large document is not in the tree");
            docs->referenceTree->setCurrentIndex(docs->referenceModel()->indexOf(node));
            QCoreApplication::processEvents();
            line(QStringLiteral("documents export Html, pictures"), [&] {
                actionOf(docs, QStringLiteral("exportHtml"))->trigger();
                if (!QFile::exists(out + QStringLiteral(".html"))) qFatal("bench: the document export wrote nothing");
            }, [&out] { QDir(QFileInfo(out).absolutePath() + QStringLiteral("/template.files")).removeRecursively(); });
        }

        // File › 导入 › <kind> › CSV: the wizard clicked through on a file of
        // count rows; the rows it wrote go between runs.
        struct CsvImportLine {
            const char* menu;
            const char* kind;
            const char* table;
            const char* key;
        };
        for (const CsvImportLine& im : {CsvImportLine{"人脉", "contacts", "userinfo", "keyid"},
                                        CsvImportLine{"任务", "tasks", "mytask", "id"},
                                        CsvImportLine{"日程", "schedule", "rctable", "id"}}) {
            const QString csv = work.path() + QStringLiteral("/import-%1.csv").arg(QLatin1String(im.kind));
            writeCsv(csv, QLatin1String(im.kind), count);
            const QString table = QLatin1String(im.table), key = QLatin1String(im.key);
            const qint64 mark = Db().scalar(QStringLiteral("select coalesce(max(%1), 0) from %2").arg(key, table)).toLongLong();
            const QString sub = QString::fromUtf8(im.menu);
            line(QStringLiteral("File > import %1 CSV").arg(QLatin1String(im.kind)), [&] {
                QTimer::singleShot(0, [csv] { driveCsvWizard(csv); });
                menuAction(file, {QStringLiteral("导入"), sub, QStringLiteral("CSV")})->trigger();
            }, [&] {
                if (!Db().exec(QStringLiteral("delete from %1 where %2>?").arg(table, key), {mark}))
                    qFatal("bench: the imported rows stay");
            }, count >= 100000 ? 1 : 0);
        }

        // File › OutLook同步 with the item store's folder: each kind sent to
        // an empty folder (emptied before each run), then taken back from the
        // folder the last send filled (both sides equal, as on every later
        // sync).
        {
            const QString folder = VdirItemStore::configuredFolder();
            const int times = count >= 100000 ? 1 : reps;
            const std::pair<const char*, const char*> syncs[] = {{"人脉", "contacts"}, {"任务", "tasks"}, {"日程", "schedule"}};
            for (const auto& [menu, kind] : syncs) {
                const QString sub = QString::fromUtf8(menu);
                int prepared = 0;
                line(QStringLiteral("File > OutLook同步 %1 to the store").arg(QLatin1String(kind)), [&] {
                    menuAction(file, {QStringLiteral("OutLook同步"), sub, QStringLiteral("从墨舟同步到outlook")})->trigger();
                }, [&] {
                    if (prepared++ < times) QDir(folder).removeRecursively();
                }, times);
                line(QStringLiteral("File > OutLook同步 %1 from the store").arg(QLatin1String(kind)), [&] {
                    menuAction(file, {QStringLiteral("OutLook同步"), sub, QStringLiteral("从outlook同步到墨舟")})->trigger();
                }, [&folder, counted = false]() mutable {
                    if (counted) return;
                    counted = true;
                    int items = 0;
                    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next()) ++items;
                    std::printf("(store folder: %d files)\n", items);
                }, times);
            }
            QDir(folder).removeRecursively();
        }

        // The File menu's exports.
        const std::pair<const char*, const char*> kinds[] = {{"人脉", "contacts"}, {"任务", "tasks"}, {"日程", "schedule"}};
        for (const auto& [menu, kind] : kinds) {
            const QString sub = QString::fromUtf8(menu);
            line(QStringLiteral("File > export %1 CSV").arg(QLatin1String(kind)),
                 [&] { menuAction(file, {QStringLiteral("导出"), sub, QStringLiteral("CSV")})->trigger(); });
            line(QStringLiteral("File > export %1 database file").arg(QLatin1String(kind)),
                 [&] { menuAction(file, {QStringLiteral("导出"), sub, QStringLiteral("数据库文件")})->trigger(); });
        }

        // The global search window's 搜索 in every kind of record; the
        // keyword is in every in-basket item and every task.
        {
            MainWindowCommands::showSearchWindow();
            GlobalSearchWindow* search = GlobalSearchWindow::shared();
            if (!search) qFatal("bench: no search window");
            if (!search->allKindsCheck->isChecked()) search->allKindsCheck->click();
            search->searchEdit->setText(QStringLiteral("会议纪要"));
            QCoreApplication::processEvents();
            line(QStringLiteral("global search, every kind"), [&] {
                search->searchButton->click();
                if (search->results()->rowCount() < 2 * count) qFatal("bench: the search found too little");
            });
            search->hide();
            QCoreApplication::processEvents();
        }
    }
    MsgBox::setAnswerer(nullptr);
    return bench::stopsVerdict();
}
