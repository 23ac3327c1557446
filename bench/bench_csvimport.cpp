// The CSV imports as the user waits on them, through the real main window:
// 文件 › 导入 › 任务, 人脉 and 日程 › CSV with 不导入重复项目 (the click on
// 下一步 that imports), and the account book's 导入 (its items read on
// leaving step 2, its rows written on leaving step 3), on files of 10 000
// and 100 000 rows written in code page 936 with quoted fields.
//
// The yardstick inserts the same rows (the values the import stores,
// made beforehand) in one transaction through the SQLite API on the same
// keyed connection, with one prepared statement. Each starts with the
// connection's cache of deciphered pages emptied. Each line gives min and
// median of both and their ratio; a wait line gives when the progress
// first showed and the longest freeze. A second import of the same file
// (every row a duplicate) shows the duplicate check alone. For context,
// Python's csv module reading the same file into a plain SQLite file in one
// transaction (no key, no mapping, no checks) is timed by Python itself.
//
// Then the same imports into a full account, cold: each sample is a fresh
// process started as the program starts (default settings) on an account
// that holds 100 000 of every kind (QM_BENCH_QUICK: as many as the file's
// rows), with the kind's page showing (the task, contact and schedule
// pages; the account book's window), the import run through the real
// wizard; then its rows go and the yardstick inserts the same rows on the
// same connection. Each line gives the medians, their ratio, when the
// progress with 取消 showed and the longest freeze of the window from the
// wizard's file page (浏览 and its 下一步: the file's heading read) through
// the user's look at the columns (QM_BENCH_LOOK_MS, a second unless set;
// the wizard reads the keys of the rows that exist meanwhile, and the line
// says when they were read, -1 when not within the look), the import and
// its commit to the page's refresh after it (the page's rows in place),
// and when that refresh was done after the import.
// QM_BENCH_PART=empty or full runs one part alone.
#include "bench/BenchColdStart.h"
#include "bench/BenchEveryKind.h"
#include "bench/BenchCompare.h"
#include "bench/BenchFreeze.h"
#include "bench/BenchMainWindow.h"
#include "core/DataModule.h"
#include "core/TextRoutines.h"
#include "exchange/CsvImportWizard.h"
#include "exchange/ImportKeyRead.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "platform/MsgBox.h"
#include "records/Records.h"
#include "records/AccountBookMainWindow.h"
#include "records/BookCsvImportWizard.h"
#include "contacts/ContactsPage.h"
#include "schedule/SchedulePage.h"
#include "tasks/TasksPage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

enum class ImportKind { Tasks, Contacts, Schedule, Book };

struct KindInfo {
    ImportKind kind;
    const char* name;    // the menu's kind, or the book
    const char* table;
    const char* where;   // the rows of the file in the table
    const char* rawInsert;
};

const KindInfo kImportKinds[] = {
    {ImportKind::Tasks, "任务", "mytask", "",
     "insert into mytask (updatetime,parentid,nodelevel,inserttime,rctitle,remarck,text5,title,startdtime,enddtime,"
     "progress,txxxmsg) values (?,?,?,?,?,?,?,?,?,?,?,?)"},
    {ImportKind::Contacts, "人脉", "userinfo", " where nodetype=2",
     "insert into userinfo (updatetime,nodelevel,nodeindex,nodetype,kzfield2,nodeparentkey,uname,umtel,uemail,"
     "uwkaddress,ufz,kzfield1,text30,text44) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"},
    {ImportKind::Schedule, "日程", "rctable", "",
     "insert into rctable (updatetime,rctitle,startdate,enddate,rwjindw,qvtext4) values (?,?,?,?,?,?)"},
    {ImportKind::Book, "记帐本", "moneylist", "",
     "insert into moneylist (tagid,xmlx,xmname,szrq,remark,srje,zcje,jtcy) values (0,?,?,?,?,?,?,?)"},
};

QString Day(int i) { return QStringLiteral("2026-%1-%2").arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(i % 28 + 1, 2, 10, QLatin1Char('0')); }

// Writes the file of count rows and gives the rows as the import stores
// them (the yardstick's values).
QList<QVariantList> MakeImportFile(ImportKind kind, int count, const QString& path)
{
    const QString now = QStringLiteral("2026-01-01 09:00:00");
    QString text;
    QList<QVariantList> rows;
    rows.reserve(count);
    switch (kind) {
    case ImportKind::Tasks:
        text = QStringLiteral("主题,行动备注,总结,目标,开始日期,结束日期,完成百分比,状态\r\n");
        for (int i = 0; i < count; ++i) {
            const QString title = QStringLiteral("任务 %1 整理材料").arg(i), note = QStringLiteral("备注, 第 %1 行").arg(i),
                          sum = QStringLiteral("总结 %1").arg(i), goal = QStringLiteral("目标 %1").arg(i % 50);
            text += QStringLiteral("%1,\"%2\",%3,%4,%5,%6,0.%7,进行中\r\n")
                        .arg(title, note, sum, goal, Day(i), Day(i + 3))
                        .arg(i % 100, 2, 10, QLatin1Char('0'));
            rows.append({now, 0, 0, now, title, note, sum, goal, Day(i) + QStringLiteral(" 00:00:00"),
                         Day(i + 3) + QStringLiteral(" 00:00:00"), i % 100, QStringLiteral("进行中")});
        }
        break;
    case ImportKind::Contacts:
        text = QStringLiteral("姓名,移动电话,电子邮件,单位,备注\r\n");
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("联系人%1").arg(i), tel = QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')),
                          mail = QStringLiteral("c%1@example.com").arg(i), unit = QStringLiteral("墨舟公司"),
                          note = QStringLiteral("第一行\r\n第 %1 行").arg(i);
            text += QStringLiteral("%1,%2,%3,%4,\"%5\"\r\n").arg(name, tel, mail, unit, note);
            rows.append({now, 1, 0, 2, QStringLiteral("2"), 0, name, tel, mail, unit, note, PinyinInitials(name).toUpper(),
                         name.left(1), name.mid(1)});
        }
        break;
    case ImportKind::Schedule:
        text = QStringLiteral("主题,开始日期,开始时间,结束日期,结束时间,进度,行动备注\r\n");
        for (int i = 0; i < count; ++i) {
            const QString title = QStringLiteral("日程 %1 与客户讨论方案").arg(i), note = QStringLiteral("带上材料, 第 %1 项").arg(i);
            const QString start = QStringLiteral("%1:%2").arg(i % 10 + 8, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
            text += QStringLiteral("%1,%2,%3,%2,%4,%5,\"%6\"\r\n")
                        .arg(title, Day(i), start, QStringLiteral("%1:30").arg(i % 10 + 9, 2, 10, QLatin1Char('0')))
                        .arg(i % 100)
                        .arg(note);
            rows.append({now, title, Day(i) + QLatin1Char(' ') + start + QStringLiteral(":00"),
                         Day(i) + QStringLiteral(" %1:30:00").arg(i % 10 + 9, 2, 10, QLatin1Char('0')), i % 100, note});
        }
        break;
    case ImportKind::Book:
        text = QStringLiteral("收支项目,日期,说明,金额,家庭成员\r\n");
        for (int i = 0; i < count; ++i) {
            const bool in = i % 10 == 0;
            const QString item = in ? QStringLiteral("工资") : QStringLiteral("工作餐"), remark = QStringLiteral("说明, 第 %1 笔").arg(i),
                          member = i % 4 ? QString() : QStringLiteral("妈妈");
            const double amount = double(i % 90000) / 100.0;
            text += QStringLiteral("%1,%2,\"%3\",%4,%5\r\n").arg(item, Day(i), remark, QString::number(amount, 'g', 15), member);
            rows.append({in ? 0 : 1, item, Day(i) + QStringLiteral(" 00:00:00"), remark, in ? amount : 0.0, in ? 0.0 : amount,
                         member.isEmpty() ? QVariant() : QVariant(member)});
        }
        break;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(Gbk::encode(text)) < 0) qFatal("bench: the file was not written");
    return rows;
}

// Acts on the first visible top-level window of type T once it shows.
template <typename T>
void WhenWizardShows(const std::function<void(T*)>& act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (T* t = qobject_cast<T*>(w); t && t->isVisible()) {
                timer->deleteLater();
                timer->stop();
                act(t);
                return;
            }
    });
    timer->start();
}

QAction* ActionIn(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        QString t = a->text();
        t.remove(QLatin1Char('&'));
        if (t == text) return a;
    }
    qFatal("bench: no menu item %s", qPrintable(text));
}

// 文件 › 导入 › kind › CSV.
QAction* CsvImportCommand(MainWindow& main, const QString& kind)
{
    for (QAction* a : main.menuBar()->actions())
        if (a->menu() && a->text().startsWith(QStringLiteral("文件")))
            return ActionIn(ActionIn(ActionIn(a->menu(), QStringLiteral("导入"))->menu(), kind)->menu(), QStringLiteral("CSV"));
    qFatal("bench: no File menu");
}

// The import of the file as the user runs it; the waits of its long steps.
struct ImportWaits {
    bench::Wait open;  // the file page's 下一步 (the heading read)
    bench::Wait look;  // the user's look at the columns page
    bench::Wait items; // the book's step 2 (its rows' items read)
    bench::Wait write;
    double keysAheadMs = -1; // when the keys read ahead were read, after the columns showed
    int imported = -1;
};

// How long the user looks the columns over before going on (QM_BENCH_LOOK_MS;
// a second unless set): the keys of the rows that exist are read meanwhile.
int LookMs()
{
    bool set = false;
    const int ms = qEnvironmentVariableIntValue("QM_BENCH_LOOK_MS", &set);
    return set ? std::max(ms, 0) : 1000;
}

ImportWaits RunImport(MainWindow& main, ImportKind kind, const QString& name, const QString& file)
{
    ImportWaits waits;
    if (kind == ImportKind::Book) {
        Records::OpenAccountBook(&main);
        AccountBookMainWindow* book = AccountBookMainWindow::instance();
        if (!book) qFatal("bench: no account book");
        WhenWizardShows<BookCsvImportWizard>([&](BookCsvImportWizard* d) {
            d->fileEdit->setText(file);
            waits.open = bench::watchWait([d] { d->nextButton->click(); });
            waits.items = bench::watchWait([d] { d->nextButton->click(); });
            waits.write = bench::watchWait([d] { d->nextButton->click(); });
            waits.imported = d->written();
            d->reject();
        });
        for (QAction* a : book->contextMenu->actions())
            if (a->text() == QStringLiteral("导入")) a->trigger();
        return waits;
    }
    CsvImportWizard::chooseFile = [file](QWidget*) { return file; };
    WhenWizardShows<CsvImportWizard>([&](CsvImportWizard* d) {
        // 浏览 takes the file and goes on to the columns (下一步).
        waits.open = bench::watchWait([d] {
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("浏览")) b->click();
        });
        QElapsedTimer looking;
        looking.start();
        waits.look = bench::watchWait([&] {
            while (looking.elapsed() < LookMs()) {
                if (waits.keysAheadMs < 0 && d->keysAhead() && d->keysAhead()->done()) waits.keysAheadMs = looking.elapsed();
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            }
        });
        d->nextButton->click(); // 第 3 步 with 不导入重复项目
        waits.write = bench::watchWait([d] { d->nextButton->click(); });
        waits.imported = d->report().ok ? d->report().imported : -1;
        d->accept();
    });
    CsvImportCommand(main, name)->trigger();
    return waits;
}

void ClearRows(const KindInfo& k)
{
    if (!Db().exec(QStringLiteral("delete from ") + QLatin1String(k.table) + QLatin1String(k.where)))
        qFatal("bench: rows not cleared");
}

// The yardstick: the same rows in one transaction, one prepared statement.
void RawInsert(sqlite3* h, const char* sql, const QList<QVariantList>& rows)
{
    sqlite3_exec(h, "begin immediate", nullptr, nullptr, nullptr);
    for (const QVariantList& r : rows) {
        if (bench::stepAll(h, sql, r) < 0) qFatal("bench: raw insert failed");
    }
    if (sqlite3_exec(h, "commit", nullptr, nullptr, nullptr) != SQLITE_OK) qFatal("bench: raw commit failed");
}

// Python's csv module into a plain SQLite file, timed by Python (ms).
double PythonCsvIntoSqlite(const QString& file, const QString& dbFile)
{
    QFile::remove(dbFile);
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv, sqlite3, sys, time\n"
                            "t = time.perf_counter()\n"
                            "con = sqlite3.connect(sys.argv[2])\n"
                            "with open(sys.argv[1], encoding='gbk', newline='') as f:\n"
                            "    r = csv.reader(f)\n"
                            "    head = next(r)\n"
                            "    con.execute('create table t (%s)' % ','.join('c%d' % i for i in range(len(head))))\n"
                            "    con.executemany('insert into t values (%s)' % ','.join('?' * len(head)), r)\n"
                            "con.commit()\n"
                            "print((time.perf_counter() - t) * 1000)\n"),
             file, dbFile});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return -1;
    return p.readAllStandardOutput().trimmed().toDouble();
}

const KindInfo* KindOfTable(const QString& table)
{
    for (const KindInfo& k : kImportKinds)
        if (table == QLatin1String(k.table)) return &k;
    return nullptr;
}

// The id column of a kind's rows.
const char* IdColumnOf(const KindInfo& k) { return k.kind == ImportKind::Contacts ? "keyid" : "id"; }

// One sample of the full account, in its own process: the kind's page
// shown, the import of the file through the wizard, then the yardstick.
[[noreturn]] void RunFullSample(int argc, char** argv)
{
    auto app = bench::makeProgramApplication(argc, argv);
    const KindInfo* k = argc > 3 ? KindOfTable(QString::fromLatin1(argv[2])) : nullptr;
    if (!k) qFatal("bench: no such kind");
    const int count = QByteArray(argv[3]).toInt();
    bench::StartedProgram program;
    MainWindow& main = program.main();
    program.finishStart();
    MsgBox::setAnswerer([](const MsgBoxRequest& r) {
        return r.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
    const QString file = QFileInfo(Account().currentDbFile).absolutePath() + QStringLiteral("/import.csv");
    const QList<QVariantList> rows = MakeImportFile(k->kind, count, file);
    switch (k->kind) {
    case ImportKind::Tasks: main.showView(ViewKind::Task); break;
    case ImportKind::Contacts: main.showView(ViewKind::Contact); break;
    case ImportKind::Schedule: main.showView(ViewKind::Schedule); break;
    case ImportKind::Book: break; // its window opens with the import
    }
    bench::settle(300);
    // A page that reads over turns of the event loop has read all it shows.
    while (main.visibleView() && main.visibleView()->loading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // The page's rows in place after the import.
    bool refreshed = false;
    const auto heard = [&refreshed] { refreshed = true; };
    switch (k->kind) {
    case ImportKind::Tasks:
        QObject::connect(qobject_cast<TasksPage*>(main.view(ViewKind::Task)), &TasksPage::tasksRefreshed, heard);
        break;
    case ImportKind::Contacts:
        QObject::connect(qobject_cast<ContactsPage*>(main.view(ViewKind::Contact)), &ContactsPage::contactsReloaded, heard);
        break;
    case ImportKind::Schedule:
        QObject::connect(qobject_cast<SchedulePage*>(main.view(ViewKind::Schedule)), &SchedulePage::scheduleLoaded, heard);
        break;
    case ImportKind::Book: refreshed = true; break;
    }
    const QString table = QLatin1String(k->table), id = QLatin1String(IdColumnOf(*k));
    const qint64 mark = Db().scalar(QStringLiteral("select coalesce(max(%1), 0) from %2").arg(id, table)).toLongLong();
    sqlite3* h = Db().handle();
    bench::dropPageCache(h);
    const ImportWaits w = RunImport(main, k->kind, QString::fromUtf8(k->name), file);
    const bench::Wait refresh = bench::watchWait([&refreshed] {
        while (!refreshed) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    const double ours = w.write.totalMs + (k->kind == ImportKind::Book ? w.items.totalMs : 0);
    const double freeze = std::max({w.open.longestFreezeMs, w.look.longestFreezeMs, w.write.longestFreezeMs,
                                    w.items.longestFreezeMs, refresh.longestFreezeMs});
    const double shown = k->kind == ImportKind::Book && w.items.progressShownMs >= 0 ? w.items.progressShownMs
                                                                                     : w.write.progressShownMs;
    if (!Db().exec(QStringLiteral("delete from %1 where %2>?").arg(table, id), {mark})) qFatal("bench: rows not cleared");
    bench::dropPageCache(h);
    const double raw = bench::timeMs([&] { RawInsert(h, k->rawInsert, rows); });
    bench::releaseStatements(h);
    bench::endSample({{QStringLiteral("ours"), ours},
                      {QStringLiteral("raw"), raw},
                      {QStringLiteral("shown"), shown},
                      {QStringLiteral("freeze"), freeze},
                      {QStringLiteral("open"), w.open.longestFreezeMs},
                      {QStringLiteral("look"), w.look.longestFreezeMs},
                      {QStringLiteral("ahead"), w.keysAheadMs},
                      {QStringLiteral("writeFreeze"), std::max(w.write.longestFreezeMs, w.items.longestFreezeMs)},
                      {QStringLiteral("refreshFreeze"), refresh.longestFreezeMs},
                      {QStringLiteral("refresh"), refresh.totalMs},
                      {QStringLiteral("imported"), double(w.imported)}});
}

// The imports into a full account, each sample a fresh process.
void RunFullPart()
{
    const int reps = bench::coldRepetitions(3);
    const bool quick = qEnvironmentVariableIntValue("QM_BENCH_QUICK") != 0;
    const QString only = qEnvironmentVariable("QM_BENCH_ONLY");
    for (const int count : bench::rowCounts({10000, 100000})) {
        const int accountCount = quick ? count : 100000;
        bench::ColdHome home(bench::EveryKindAccount(accountCount));
        std::printf("CSV import into an account of %d of every kind, the kind's page showing, cold, %d samples "
                    "(ms; medians)\n",
                    accountCount, reps);
        for (const KindInfo& k : kImportKinds) {
            if (!only.isEmpty() && !only.split(QLatin1Char('|')).contains(QLatin1String(k.table))) continue;
            std::vector<double> ours, raw, shown, freeze, open, look, ahead, writeFreeze, refreshFreeze, refresh;
            int imported = 0;
            for (int rep = 0; rep < reps; ++rep) {
                home.reset();
                const QMap<QString, double> f = bench::runSample(
                    QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--sample"), QLatin1String(k.table), QString::number(count)}, home.environment(), 1800000);
                ours.push_back(f.value(QStringLiteral("ours")));
                raw.push_back(f.value(QStringLiteral("raw")));
                shown.push_back(f.value(QStringLiteral("shown")));
                freeze.push_back(f.value(QStringLiteral("freeze")));
                open.push_back(f.value(QStringLiteral("open")));
                look.push_back(f.value(QStringLiteral("look")));
                ahead.push_back(f.value(QStringLiteral("ahead"), -1));
                writeFreeze.push_back(f.value(QStringLiteral("writeFreeze")));
                refreshFreeze.push_back(f.value(QStringLiteral("refreshFreeze")));
                refresh.push_back(f.value(QStringLiteral("refresh")));
                imported = int(f.value(QStringLiteral("imported")));
            }
            const bench::Spread o = bench::spreadOf(ours), r = bench::spreadOf(raw), s = bench::spreadOf(shown),
                                f = bench::spreadOf(freeze), fo = bench::spreadOf(open), fw = bench::spreadOf(writeFreeze),
                                fr = bench::spreadOf(refreshFreeze), rf = bench::spreadOf(refresh),
                                fl = bench::spreadOf(look), ka = bench::spreadOf(ahead);
            const double ratio = r.median > 0 ? o.median / r.median : 0;
            const double longest = *std::max_element(freeze.begin(), freeze.end());
            std::printf("full import %-9s %6d rows (%6d in) | ours %9.1f raw %8.1f ratio %5.2f %s | progress with 取消 at "
                        "%7.1f | longest freeze %7.1f (max %7.1f) %s (file page %6.1f, columns %6.1f, import %6.1f, "
                        "refresh %6.1f) | page refreshed %7.1f after | keys read ahead %7.1f into a look of %d\n",
                        k.table, count, imported, o.median, r.median, ratio, ratio <= 3 ? "met " : "OVER", s.median,
                        f.median, longest, bench::judgeStop(longest) ? "ok" : "FAIL", fo.median, fl.median, fw.median,
                        fr.median, rf.median, ka.median, LookMs());
            std::fflush(stdout);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--sample") RunFullSample(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString part = qEnvironmentVariable("QM_BENCH_PART");
    if (part == QLatin1String("full")) {
        QCoreApplication app(argc, argv);
        bench::GeneratorHome generatorHome;
        RunFullPart();
        return bench::stopsVerdict();
    }
    QApplication app(argc, argv);
    bench::MainWindowProgram program;
    MainWindow& main = program.main();
    MsgBox::setAnswerer([](const MsgBoxRequest& r) {
        return r.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
    const QString folder = QFileInfo(program.accountPath()).absolutePath() + QStringLiteral("/import-files");
    QDir().mkpath(folder);
    const int reps = bench::repetitions(3);
    sqlite3* h = Db().handle();
    for (const int count : bench::rowCounts({10000, 100000})) {
        for (const KindInfo& k : kImportKinds) {
            // QM_BENCH_ONLY=mytask|moneylist... runs only those tables.
            const QString only = qEnvironmentVariable("QM_BENCH_ONLY");
            if (!only.isEmpty() && !only.split(QLatin1Char('|')).contains(QLatin1String(k.table))) continue;
            const QString name = QString::fromUtf8(k.name);
            const QString file = folder + QStringLiteral("/%1-%2.csv").arg(QLatin1String(k.table)).arg(count);
            const QList<QVariantList> rows = MakeImportFile(k.kind, count, file);
            const QString label = QStringLiteral("import %1, %2 rows").arg(QLatin1String(k.table)).arg(count);
            std::vector<double> ours, raw, shown, freeze, itemsFreeze, itemsTotal;
            for (int rep = 0; rep < reps; ++rep) {
                // Both start from the same cache: what the clearing left
                // deciphered goes.
                ClearRows(k);
                bench::dropPageCache(h);
                const ImportWaits w = RunImport(main, k.kind, name, file);
                if (w.imported != count) qFatal("bench: %d rows of %d imported", w.imported, count);
                ours.push_back(w.write.totalMs + (k.kind == ImportKind::Book ? w.items.totalMs : 0));
                shown.push_back(w.write.progressShownMs);
                freeze.push_back(std::max({w.open.longestFreezeMs, w.write.longestFreezeMs, w.items.longestFreezeMs}));
                ClearRows(k);
                bench::dropPageCache(h);
                raw.push_back(bench::timeMs([&] { RawInsert(h, k.rawInsert, rows); }));
            }
            bench::report(label, ours, raw);
            const bench::Spread s = bench::spreadOf(shown), f = bench::spreadOf(freeze);
            const double longest = *std::max_element(freeze.begin(), freeze.end());
            std::printf("  %-42s progress shown at min %7.1f med %7.1f ms | longest freeze min %7.1f med %7.1f max %7.1f ms %s\n",
                        "wait", s.min, s.median, f.min, f.median, longest, bench::judgeStop(longest) ? "ok" : "FAIL");
            // Every row a duplicate: the check alone (the book has none).
            if (k.kind != ImportKind::Book) {
                ClearRows(k);
                if (RunImport(main, k.kind, name, file).imported != count) qFatal("bench: first import incomplete");
                std::vector<double> again;
                for (int rep = 0; rep < reps; ++rep) {
                    const ImportWaits w = RunImport(main, k.kind, name, file);
                    if (w.imported != 0) qFatal("bench: duplicates imported");
                    again.push_back(w.write.totalMs);
                }
                const bench::Spread a = bench::spreadOf(again);
                std::printf("  %-42s min %9.3f med %9.3f ms\n", "same file again (every row a duplicate)", a.min, a.median);
            }
            ClearRows(k);
            const double python = PythonCsvIntoSqlite(file, folder + QStringLiteral("/python.db"));
            std::printf("  %-42s %9.3f ms\n", "context: Python csv into SQLite", python);
            std::fflush(stdout);
        }
        if (QWidget* w = Records::AccountBookWindow()) delete w;
        QApplication::processEvents();
    }
    bench::releaseStatements(h);
    if (part.isEmpty()) RunFullPart();
    return bench::stopsVerdict();
}
