// Every page's first open as the user meets it at every start: cold, in a
// fresh process per sample, with the program's default settings, on
// accounts that hold every kind of record (bench/BenchEveryKind.h: 10 000
// and 100 000 of each), through the real main window.
//
// A sample is this program started again with "--sample <page> <order>" on
// a home holding the account (bench/BenchColdStart.h). It starts as the
// program starts (the collector and the start view 墨舟今日 open with the
// account), waits for start-up's background work, then clicks the page's
// button (the navigation bar's, or the status line's 墨舟资讯, 墨舟记账本 and
// 密码箱) and times until the page is loaded and painted (a page that reads
// over turns of the event loop, under its busy sign, until it has read it
// all). The today page is the start view: its sample times the main
// window's first show, which opens it, up to the painted window. In the same process, on the same keyed
// connection, the sample times the raw sqlite3_step read of the rows the
// page shows (bench/PageReads.h); SQLite's cache of deciphered pages is
// emptied before each of the two, and they run in either order (alternating
// by sample). Each page's fixed cost is the same first open on an empty
// account (the template's).
//
// A line per page and size: ours, raw and fixed (medians of wall time, min
// beside), the limit 2 × raw + fixed and whether ours is within it; the same
// in CPU time of the main thread, which a busy machine disturbs less; and
// the longest stop of the event loop in any sample (a page read in one turn
// stops it for all of its read; the start view's is its whole first show).
// The goal is met on wall time when the machine is quiet; a shared machine
// disturbs the wall columns (information), so the CPU columns are judged:
// a line whose CPU time is over its limit, or whose longest stop is over
// half a second, says FAIL, and the bench ends with exit status 1. The
// quick run of CI judges the same at its small size, on a machine shared
// with a build: its limits are the goal's with the quick allowance
// (bench/BenchFreeze.h): the fixed cost counted that many times over
// beside twice the raw read, and as many half seconds of stop.
//
// The samples run on the window system QT_QPA_PLATFORM names (offscreen
// when it is unset, as in CI); for the desktop's own path run it under an X
// server (DISPLAY=... QT_QPA_PLATFORM=xcb), where windows cost more.
//
//   QM_BENCH_ROWS=10000,100000  QM_BENCH_REPS=5  QM_BENCH_PAGES=today,schedule
//   QM_BENCH_SHOT=folder  keeps what each sample painted there (untimed), to
//                         look at the pages the figures are of
#include "bench/BenchColdStart.h"
#include "bench/BenchCompare.h"
#include "bench/BenchEveryKind.h"
#include "bench/BenchFreeze.h"
#include "bench/PageReads.h"
#include "core/ModuleView.h"
#include "core/DataModule.h"
#include "platform/Database.h"
#include "records/AccountBook.h"
#include "records/SafeWindow.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

enum class Opener { StartView, NavButton, StatusButton };

struct PageOfBench {
    const char* name;        // the line's word and the sample's argument
    const char* caption;     // what the user clicks
    Opener opener;
    const char* button;      // the button's object name
    ViewKind kind;           // the page (main window pages)
    bool ownWindow;          // a window of its own (account book, safe)
    int (*raw)(sqlite3*, const bench::EveryKindLayout&);
};

int rawToday(sqlite3* h, const bench::EveryKindLayout& l) { return bench::readTodayRows(h, l); }
int rawInBasket(sqlite3* h, const bench::EveryKindLayout&) { return bench::readInBasketPage(h); }
int rawGoals(sqlite3* h, const bench::EveryKindLayout&) { return bench::readGoalTree(h); }
int rawSchedule(sqlite3* h, const bench::EveryKindLayout& l)
{
    return bench::readSchedulePage(h, bench::scheduleWindowOfToday(), l);
}
int rawTasks(sqlite3* h, const bench::EveryKindLayout&) { return int(bench::readTaskTree(h)); }
int rawContacts(sqlite3* h, const bench::EveryKindLayout&) { return int(bench::readContactTree(h)); }
int rawDocuments(sqlite3* h, const bench::EveryKindLayout&) { return int(bench::readDocumentsPage(h)); }
int rawMemos(sqlite3* h, const bench::EveryKindLayout&) { return int(bench::readMemoTree(h)); }
int rawSayings(sqlite3* h, const bench::EveryKindLayout&) { return int(bench::readSayingsTrees(h)); }
int rawMoney(sqlite3* h, const bench::EveryKindLayout&) { return bench::readMoneyRecords(h); }
int rawSafe(sqlite3* h, const bench::EveryKindLayout&) { return int(bench::readSafeEntries(h)); }

const PageOfBench kPages[] = {
    {"today", "墨舟今日", Opener::StartView, "toolbar01", ViewKind::Today, false, rawToday},
    {"inbox", "工作篮", Opener::NavButton, "toolbar02", ViewKind::InBasket, false, rawInBasket},
    {"goals", "目标", Opener::NavButton, "toolbar03", ViewKind::Goal, false, rawGoals},
    {"schedule", "日程表", Opener::NavButton, "toolbar04", ViewKind::Schedule, false, rawSchedule},
    {"tasks", "任务", Opener::NavButton, "toolbar05", ViewKind::Task, false, rawTasks},
    {"contacts", "人脉", Opener::NavButton, "toolbar06", ViewKind::Contact, false, rawContacts},
    {"documents", "日记资料", Opener::NavButton, "toolbar07", ViewKind::Document, false, rawDocuments},
    {"memos", "备忘录", Opener::NavButton, "toolbar08", ViewKind::Memo, false, rawMemos},
    {"sayings", "墨舟资讯", Opener::StatusButton, "infoButton", ViewKind::Sayings, false, rawSayings},
    {"accountbook", "墨舟记账本", Opener::StatusButton, "accountBookButton", ViewKind::Count, true, rawMoney},
    {"safe", "密码箱", Opener::StatusButton, "safeButton", ViewKind::Count, true, rawSafe},
};

const PageOfBench* pageNamed(const QString& name)
{
    for (const PageOfBench& p : kPages)
        if (name == QLatin1String(p.name)) return &p;
    return nullptr;
}

// The window a page of its own opened.
QWidget* ownWindowOf(const PageOfBench& page)
{
    if (QLatin1String(page.name) == QLatin1String("safe")) return SafeWindow::instance();
    return Records::AccountBookWindow();
}

QPixmap& paintedPage()
{
    static QPixmap shot;
    return shot;
}

// Paints what the page shows: the main window, or the page's own window.
qint64 paintPage(MainWindow& main, const PageOfBench& page)
{
    QCoreApplication::sendPostedEvents();
    QWidget* w = page.ownWindow ? ownWindowOf(page) : &main;
    if (!w || !w->isVisible()) qFatal("bench: %s did not open", page.name);
    paintedPage() = w->grab();
    return paintedPage().cacheKey();
}

// Whether the page still reads what it shows over turns of the event loop.
bool pageLoading(MainWindow& main, const PageOfBench& page)
{
    if (!page.ownWindow) return main.view(page.kind) && main.view(page.kind)->loading();
    if (QLatin1String(page.name) == QLatin1String("safe")) return SafeWindow::instance() && SafeWindow::instance()->loading();
    return false;
}

void checkShown(MainWindow& main, const PageOfBench& page)
{
    if (page.ownWindow) return;
    if (!main.view(page.kind) || main.visibleView() != main.view(page.kind))
        qFatal("bench: the page %s is not the one shown", page.name);
}

// One sample, in its own process: the figures of one first open and of its
// raw read.
[[noreturn]] void runOneSample(int argc, char** argv)
{
    auto app = bench::makeProgramApplication(argc, argv);
    const PageOfBench* page = argc > 2 ? pageNamed(QString::fromLatin1(argv[2])) : nullptr;
    if (!page) qFatal("bench: no such page");
    const bool rawFirst = argc > 3 && QByteArray(argv[3]) == "raw-first";
    bench::Cost ours, raw;
    double stop = 0;
    std::function<void(MainWindow&)> whenShown;
    if (page->opener == Opener::StartView) {
        whenShown = [&ours, page](MainWindow& main) {
            bench::dropPageCache(Db().handle());
            ours = bench::timeCost([&] {
                main.showMainWindow();
                volatile qint64 k = paintPage(main, *page);
                (void)k;
            });
        };
    }
    bench::StartedProgram program(whenShown);
    MainWindow& main = program.main();
    program.finishStart();
    sqlite3* h = Db().handle();
    const bench::EveryKindLayout layout = bench::EveryKindLayoutOf(Db());
    int rows = 0;
    auto readRaw = [&] {
        bench::dropPageCache(h);
        raw = bench::timeCost([&] { rows = page->raw(h, layout); });
    };
    auto open = [&] {
        QToolButton* button = main.findChild<QToolButton*>(QLatin1String(page->button));
        if (!button || !button->isVisible()) qFatal("bench: no button %s to click", page->button);
        bench::dropPageCache(h);
        // The longest stretch without a turn of the event loop, watched
        // with a heartbeat of 5 ms (the click itself is one turn).
        QElapsedTimer clock;
        double last = 0;
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        beat.setInterval(5);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const double now = double(clock.nsecsElapsed()) / 1e6;
            stop = std::max(stop, now - last);
            last = now;
        });
        clock.start();
        beat.start();
        ours = bench::timeCost([&] {
            button->click();
            // A page that reads over turns of the event loop is open once
            // it has read all it shows.
            while (pageLoading(main, *page)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            volatile qint64 k = paintPage(main, *page);
            (void)k;
        });
        stop = std::max(stop, double(clock.nsecsElapsed()) / 1e6 - last);
    };
    if (page->opener == Opener::StartView) {
        readRaw();
    } else if (rawFirst) {
        readRaw();
        open();
    } else {
        open();
        readRaw();
    }
    checkShown(main, *page);
    if (const QString folder = qEnvironmentVariable("QM_BENCH_SHOT"); !folder.isEmpty())
        paintedPage().save(folder + QStringLiteral("/%1-%2.png").arg(QLatin1String(page->name)).arg(layout.count));
    bench::endSample({{QStringLiteral("ours"), ours.wallMs},
                      {QStringLiteral("ours_cpu"), ours.cpuMs},
                      {QStringLiteral("raw"), raw.wallMs},
                      {QStringLiteral("raw_cpu"), raw.cpuMs},
                      {QStringLiteral("stop"), page->opener == Opener::StartView ? ours.wallMs : stop},
                      {QStringLiteral("rows"), double(rows)}});
}

struct Figures {
    std::vector<double> ours, oursCpu, raw, rawCpu, stop;
    int rows = 0;
};

// A page's samples on one home.
Figures samplePage(const PageOfBench& page, bench::ColdHome& home, int reps)
{
    Figures f;
    const QString self = QCoreApplication::applicationFilePath();
    for (int i = 0; i < reps; ++i) {
        home.reset();
        const QMap<QString, double> s = bench::runSample(
            self, {QStringLiteral("--sample"), QLatin1String(page.name), i % 2 ? QStringLiteral("raw-first") : QStringLiteral("ours-first")},
            home.environment());
        f.ours.push_back(s.value(QStringLiteral("ours")));
        f.oursCpu.push_back(s.value(QStringLiteral("ours_cpu")));
        f.raw.push_back(s.value(QStringLiteral("raw")));
        f.rawCpu.push_back(s.value(QStringLiteral("raw_cpu")));
        f.stop.push_back(s.value(QStringLiteral("stop")));
        f.rows = int(s.value(QStringLiteral("rows")));
    }
    return f;
}

struct Verdict {
    double ours, raw, fixed, limit;
    bool met;
};

Verdict verdictOf(const std::vector<double>& ours, const std::vector<double>& raw, double fixed)
{
    const double o = bench::spreadOf(ours).median, r = bench::spreadOf(raw).median;
    const double limit = 2 * r + fixed * bench::allowance();
    return {o, r, fixed, limit, o <= limit};
}

struct SummaryLine {
    QString label;
    Verdict wall, cpu;
    bool stopMet;
};

void printLine(const QString& label, const Figures& f, double fixedWall, double fixedCpu, std::vector<SummaryLine>& summary)
{
    const Verdict w = verdictOf(f.ours, f.raw, fixedWall), c = verdictOf(f.oursCpu, f.rawCpu, fixedCpu);
    const double longest = f.stop.empty() ? 0 : *std::max_element(f.stop.begin(), f.stop.end());
    // The event loop may stop at most half a second at any moment of the open.
    const bool stopMet = longest <= bench::stopLimitMs();
    std::printf("%-36s rows %7d | wall ours %8.1f (min %8.1f) raw %7.1f fixed %7.1f limit %8.1f %s (information) | "
                "cpu ours %8.1f raw %7.1f fixed %7.1f limit %8.1f %s | longest stop %7.1f %s | %s\n",
                qPrintable(label), f.rows, w.ours, bench::spreadOf(f.ours).min, w.raw, w.fixed, w.limit,
                w.met ? "met " : "over", c.ours, c.raw, c.fixed, c.limit, c.met ? "met " : "OVER", longest,
                stopMet ? "ok" : "OVER", c.met && stopMet ? "ok" : "FAIL");
    std::fflush(stdout);
    summary.push_back({label, w, c, stopMet});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--sample") runOneSample(argc, argv);

    QCoreApplication app(argc, argv);
    bench::GeneratorHome generatorHome;

    const QStringList only = qEnvironmentVariable("QM_BENCH_PAGES").split(QLatin1Char(','), Qt::SkipEmptyParts);
    std::vector<const PageOfBench*> pages;
    for (const PageOfBench& p : kPages)
        if (only.isEmpty() || only.contains(QLatin1String(p.name))) pages.push_back(&p);
    const int reps = bench::coldRepetitions(5);
    const QList<int> counts = bench::rowCounts({10000, 100000});

    std::printf("cold first open per page, %d samples each (ms; medians; limit = 2 x raw + fixed)\n", reps);
    std::vector<SummaryLine> summary;
    QMap<QString, std::pair<double, double>> fixed; // page: wall, cpu
    for (const int count : QList<int>{0} + counts) {
        bench::ColdHome home(bench::EveryKindAccount(count));
        // The installation's first start (resources copied out, settings
        // written as the program writes them) is not a sample.
        home.reset();
        bench::runSample(QCoreApplication::applicationFilePath(), {QStringLiteral("--sample"), QStringLiteral("inbox"), QStringLiteral("ours-first")},
                         home.environment());
        home.keepConfig();
        for (const PageOfBench* page : pages) {
            const Figures f = samplePage(*page, home, reps);
            if (count == 0) {
                const double w = bench::spreadOf(f.ours).median, c = bench::spreadOf(f.oursCpu).median;
                fixed.insert(QLatin1String(page->name), {w, c});
                std::printf("%-36s wall %8.1f (min %8.1f) cpu %8.1f\n",
                            qPrintable(QStringLiteral("%1 first open, empty (fixed)").arg(QLatin1String(page->name))), w,
                            bench::spreadOf(f.ours).min, c);
                std::fflush(stdout);
                continue;
            }
            const auto [fw, fc] = fixed.value(QLatin1String(page->name));
            printLine(QStringLiteral("%1 first open, %2 each").arg(QLatin1String(page->name)).arg(count), f, fw, fc, summary);
        }
    }
    int over = 0, stopped = 0;
    for (const SummaryLine& s : summary) {
        over += s.cpu.met ? 0 : 1;
        stopped += s.stopMet ? 0 : 1;
    }
    std::printf("-- %d of %d lines over their limit in CPU time\n", over, int(summary.size()));
    std::printf("-- %d of %d lines with a stop over %.0f ms\n", stopped, int(summary.size()), bench::stopLimitMs());
    return over + stopped == 0 ? 0 : 1;
}
