// Every command of the main window and the longest stop of its main thread:
// each item of the main menu (its sub-menus followed), each button of the
// navigation bar, and each command of the tool bars every page shows in the
// main window (the menus of their buttons followed). The commands are found
// from the widgets of the running program, so one added later is swept
// without being named here; what is hidden or disabled where the user would
// click it is listed as not offered.
//
// The account holds every kind of record (bench/BenchEveryKind.h; 100 000
// of each, 500 with --quick). Cold: every sample is this program started
// afresh with "--sample" on a home of the bench's own (bench/BenchColdStart.h),
// started as the program starts (collector and start view 墨舟今日 open, its
// idle work installed) and left alone until its start-up work is done (the
// editors' warm-up); a command of a page's tool bar first opens its page
// (untimed). The
// command is then run as a click runs it, and a heartbeat of 5 ms on the
// main thread gives the longest stretch in which the event loop did not
// turn, from the click to the moment the work it started is over (no
// progress or modal window left, no page still reading, and a quiet 300 ms
// after that). Meanwhile the bench answers as a user who goes on: a message
// box with its default button, a file dialog with a file or folder of the
// bench home (a new one to write; one the bench put there to read), every
// other modal dialog, wizard or pop-up menu with 取消 once it has shown; a
// progress with 取消 is left to run (QM_BENCH_CANCEL_S, 20 s by default,
// then 取消); nothing is handed to the desktop (an address or file the
// command would open is named instead). A command that ends the program
// (退出) runs its way out up to the point where the program would end;
// 帮助 › 自动升级, which only starts the update program (a process of its
// own), is offered only where that program stands beside this one, so it
// is listed as not offered here.
//
// A line per command: the longest stop and when it began, when the click
// returned, when the work was over, when a progress with 取消 showed, what
// the bench answered; a stop over 0.5 s is a FAIL line and the bench's exit
// status (in the quick run only a command that does not run to its end is). With --quick (QM_BENCH_QUICK) the commands run one after the
// other in one process (what one left open closed, its page shown again;
// a process that cannot go on is followed by a fresh one) and the quiet
// that ends a command is shorter: the figures mean nothing there, but the
// sweep still runs every command.
//   QM_BENCH_ROWS=100000  QM_BENCH_COMMANDS=<regex on the command's name>
//   QM_BENCH_BATCH=<commands per process>  QM_BENCH_CAP_S=<cap per command, 300>
//   QM_BENCH_DESKTOP=1  runs the samples on an X server of their own with a
//                       window manager (xcb on Xvfb), as bench_startup does
#include "bench/BenchColdStart.h"
#include "bench/BenchDesktop.h"
#include "bench/BenchEveryKind.h"
#include "bench/BenchFreeze.h"
#include "bench/BenchSweep.h"
#include "core/AccountState.h"
#include "core/ModuleView.h"
#include "documents/Documents.h"
#include "platform/WebSandbox.h"
#include "shell/Install.h"
#include "platform/MsgBox.h"
#include "platform/Shell.h"
#include "shell/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPointer>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <algorithm>
#include <utility>
#include <cstdio>
#include <set>

namespace {

using namespace bench::sweep;


// ---------------------------------------------------------------- finding the commands

struct Command {
    QString context; // the navigation button whose page shows the command; empty: as the program starts
    QString id;      // the path the user takes, captions joined by " › "
    QPointer<QAction> action;
    QPointer<QAbstractButton> button;
};

struct Commands {
    QList<Command> found;
    QStringList notOffered; // "id (hidden)" / "id (disabled)"

    void add(const QString& context, QString id, QAction* action, QAbstractButton* button)
    {
        const QString base = id;
        for (int n = 2; std::any_of(found.begin(), found.end(), [&](const Command& c) { return c.id == id; }); ++n)
            id = base + QStringLiteral(" (%1)").arg(n);
        found.append({context, id, action, button});
    }
    // Whether the user can click it; what the user cannot is listed.
    bool offered(const QString& id, QAction* a)
    {
        if (!a->isVisible()) notOffered << id + QStringLiteral(" (hidden)");
        else if (!a->isEnabled()) notOffered << id + QStringLiteral(" (disabled)");
        else return true;
        return false;
    }

    // A menu's items, its sub-menus followed. Its aboutToShow runs first, as
    // when the user opens it (some menus decide their items then).
    void menu(const QString& context, const QString& path, QMenu* m)
    {
        Q_EMIT m->aboutToShow();
        for (QAction* a : m->actions()) {
            if (a->isSeparator()) continue;
            const QString id = path + kArrow + captionOf(a);
            if (!offered(id, a)) continue;
            if (a->menu()) menu(context, id, a->menu());
            else add(context, id, a, nullptr);
        }
    }
};

// The main menu: every menu of the menu bar, followed down.
void findMenuCommands(MainWindow& main, Commands& out)
{
    for (QAction* top : main.menuBar()->actions()) {
        if (!top->menu()) continue;
        const QString id = QStringLiteral("菜单") + kArrow + captionOf(top);
        if (out.offered(id, top)) out.menu(QString(), id, top->menu());
    }
}


void findNavCommands(MainWindow& main, Commands& out)
{
    for (QToolButton* b : navButtons(main)) {
        const QString id = QStringLiteral("导航栏") + kArrow + plainCaption(b->text());
        if (b->isHidden()) out.notOffered << id + QStringLiteral(" (hidden)");
        else out.add(QString(), id, nullptr, b);
    }
}

// The tool bars the main window shows now (those of the page on show),
// their buttons' menus followed.
void findToolBarCommands(MainWindow& main, const QString& context, const QString& page, Commands& out)
{
    int unnamed = 0;
    for (QToolBar* bar : main.findChildren<QToolBar*>()) {
        if (bar->window() != &main || !bar->isVisible()) continue;
        const QString barName = bar->objectName().isEmpty() ? QStringLiteral("tool bar %1").arg(++unnamed) : bar->objectName();
        const QString path = page + kArrow + barName;
        for (QAction* a : bar->actions()) {
            if (a->isSeparator()) continue;
            if (auto* wa = qobject_cast<QWidgetAction*>(a)) {
                // A field in the bar is no command; a button is.
                auto* b = qobject_cast<QAbstractButton*>(bar->widgetForAction(wa));
                if (!b) continue;
                const QString id = path + kArrow + (plainCaption(b->text()).isEmpty() ? b->objectName() : plainCaption(b->text()));
                if (!b->isVisible()) out.notOffered << id + QStringLiteral(" (hidden)");
                else if (!b->isEnabled()) out.notOffered << id + QStringLiteral(" (disabled)");
                else out.add(context, id, nullptr, b);
                continue;
            }
            const QString id = path + kArrow + captionOf(a);
            if (!out.offered(id, a)) continue;
            auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a));
            // A button that only opens its menu is no command of its own.
            if (!a->menu() || !b || b->popupMode() != QToolButton::InstantPopup) out.add(context, id, a, nullptr);
            if (a->menu()) out.menu(context, id, a->menu());
        }
    }
}

// ---------------------------------------------------------------- the sample's side

// program starts, or the tool bars of the page a navigation button shows.
Commands commandsOf(MainWindow& main, const QString& context)
{
    Commands c;
    if (context.isEmpty()) {
        findMenuCommands(main, c);
        findNavCommands(main, c);
        return c;
    }
    QToolButton* nav = main.findChild<QToolButton*>(context);
    if (!nav) qFatal("bench: no navigation button %s", qPrintable(context));
    findToolBarCommands(main, context, plainCaption(nav->text()), c);
    return c;
}

[[noreturn]] void runSamples(int argc, char** argv)
{
    auto app = startSweepSample(argc, argv);
    const double capMs = 1000.0 * (qEnvironmentVariableIsSet("QM_BENCH_CAP_S") ? qEnvironmentVariableIntValue("QM_BENCH_CAP_S") : 300);
    // The quiet after a command's work that counts as its end (shorter in
    // the quick run, whose figures mean nothing).
    const double quietMs = qEnvironmentVariableIntValue("QM_BENCH_QUICK") ? 50 : 300;
    const double cancelAfterMs =
        1000.0 * (qEnvironmentVariableIsSet("QM_BENCH_CANCEL_S") ? qEnvironmentVariableIntValue("QM_BENCH_CANCEL_S") : 20);
    // Each argument a command: its context, a tab, its name.
    QList<std::pair<QString, QString>> items;
    for (int i = 2; i < argc; ++i) {
        const QString arg = QString::fromUtf8(argv[i]);
        items.append({arg.section(QLatin1Char('\t'), 0, 0), arg.section(QLatin1Char('\t'), 1)});
    }

    bench::StartedProgram program;
    MainWindow& main = program.main();
    leaveAloneAfterStart(program);
    QToolButton* const startPage = checkedNavButton(main);
    for (int n = 0; n < items.size(); ++n) {
        const auto& [context, id] = items[n];
        QToolButton* page = context.isEmpty() ? startPage : main.findChild<QToolButton*>(context);
        if (page && !page->isChecked()) showContext(main, page->objectName());
        const Commands commands = commandsOf(main, context);
        const auto it = std::find_if(commands.found.begin(), commands.found.end(), [&](const Command& c) { return c.id == id; });
        if (it == commands.found.end() || (!it->action && !it->button)) {
            std::printf("qm-result\t%s\tgone=1\n", qPrintable(cleanField(id)));
            std::fflush(stdout);
            continue;
        }
        const QPointer<QAction> action = it->action;
        const QPointer<QAbstractButton> button = it->button;
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        const Outcome o = runCommand(main, [&] {
            if (button) button->click();
            else if (action) action->trigger();
        }, capMs, cancelAfterMs, quietMs);
        QStringList windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !before.contains(w) && !qobject_cast<QMenu*>(w) && w->windowType() != Qt::ToolTip)
                windows << QStringLiteral("%1 “%2”").arg(QLatin1String(w->metaObject()->className()), shortText(w->windowTitle(), 20));
        QStringList notes = o.notes;
        // What the command wrote where the bench let it write.
        for (const QString& given : std::exchange(folders().given, {})) {
            // (a program may add its own extension to the name given)
            const QFileInfo written(given);
            const bool any = written.isDir() ? !QDir(given).isEmpty()
                                             : !QDir(written.path()).entryList({written.completeBaseName() + QLatin1Char('*')}, QDir::Files).isEmpty();
            notes << QStringLiteral("%1 %2").arg(written.fileName(), any ? QStringLiteral("written") : QStringLiteral("nothing written"));
        }
        if (!windows.isEmpty()) notes << QStringLiteral("left open: ") + windows.join(QStringLiteral(", "));
        std::printf("qm-result\t%s\tstop=%.1f\tat=%.1f\treturned=%.1f\tover=%.1f\tprogress=%.1f\tended=%d\tnotes=%s\n",
                    qPrintable(cleanField(id)), o.stopMs, o.stopAtMs, o.returnedMs, o.overMs, o.progressMs, o.ended ? 1 : 0,
                    qPrintable(cleanField(notes.join(QStringLiteral("; ")))));
        std::fflush(stdout);
        if (!o.ended) break; // the state of the program is not known: a new process goes on
        if (n + 1 < items.size() && !tidyUp(main, before, page)) {
            std::printf("qm-broken\tthe program cannot go on after %s\n", qPrintable(cleanField(id)));
            break;
        }
    }
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
}

// --list: every command, page after page, on lines "qm-command <context> <id>".
[[noreturn]] void listCommands(int argc, char** argv)
{
    prepareProcess();
    auto app = bench::makeProgramApplication(argc, argv);
    MsgBox::setAnswerer(defaultAnswer);
    Shell::setHandler([](const QUrl&) { return true; });
    bench::StartedProgram program;
    MainWindow& main = program.main();
    program.finishStart();
    auto print = [](const Commands& c) {
        for (const Command& k : c.found) std::printf("qm-command\t%s\t%s\n", qPrintable(k.context), qPrintable(cleanField(k.id)));
        for (const QString& n : c.notOffered) std::printf("qm-notoffered\t%s\n", qPrintable(cleanField(n)));
    };
    print(commandsOf(main, QString()));
    for (QToolButton* b : navButtons(main)) {
        if (b->isHidden()) continue;
        showContext(main, b->objectName());
        print(commandsOf(main, b->objectName()));
    }
    std::fflush(stdout);
    _exit(0);
}

// ---------------------------------------------------------------- the bench's side

struct Listed {
    QString context, id;
};


struct Tally {
    int commands = 0, over = 0, notEnded = 0, failedSamples = 0, gone = 0;
    double worst = 0;
    QString worstId;
};

void printResult(const QString& id, const QMap<QString, QString>& f, Tally& t)
{
    ++t.commands;
    if (f.value(QStringLiteral("gone")) == QLatin1String("1")) {
        ++t.gone;
        std::printf("  %-93s | %s\n", "not offered in this sample", qPrintable(id));
        return;
    }
    const auto [stop, progress, ended, ok] = countAct(id, f, t);
    std::printf("  %8.1f at %8.1f | returned %8.1f | over %8.1f | 取消 %9s | %s | %s%s\n", stop,
                f.value(QStringLiteral("at")).toDouble(), f.value(QStringLiteral("returned")).toDouble(),
                f.value(QStringLiteral("over")).toDouble(),
                progress >= 0 ? qPrintable(QStringLiteral("at %1").arg(progress, 0, 'f', 1)) : "none", ok ? "ok  " : "FAIL",
                qPrintable(id), f.value(QStringLiteral("notes")).isEmpty() ? "" : qPrintable(QStringLiteral(" | ") + f.value(QStringLiteral("notes"))));
    std::fflush(stdout);
}

QString contextCaption(const QString& context, const QMap<QString, QString>& pageOfContext)
{
    return context.isEmpty() ? QStringLiteral("the main menu and the navigation bar, as the program starts")
                             : QStringLiteral("the tool bars of %1").arg(pageOfContext.value(context));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--sample") runSamples(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--list") listCommands(argc, argv);

    QCoreApplication app(argc, argv);
    bench::GeneratorHome generatorHome;
    const bool quick = qEnvironmentVariableIntValue("QM_BENCH_QUICK") != 0;
    const int count = bench::coldEveryKindRows();
    const int batch = qEnvironmentVariableIsSet("QM_BENCH_BATCH") ? std::max(1, qEnvironmentVariableIntValue("QM_BENCH_BATCH"))
                      : quick                                      ? 1000
                                                                   : 1;
    const QRegularExpression only(qEnvironmentVariable("QM_BENCH_COMMANDS"));
    const int capS = qEnvironmentVariableIsSet("QM_BENCH_CAP_S") ? qEnvironmentVariableIntValue("QM_BENCH_CAP_S") : 300;

    bench::ColdHome home(bench::EveryKindAccount(count));
    writeInputFiles(home.path() + QStringLiteral("/in"));
    QDir().mkpath(home.path() + QStringLiteral("/out"));
    QProcessEnvironment env = home.environment();
    std::unique_ptr<bench::DesktopDisplay> desktop;
    if (qEnvironmentVariableIntValue("QM_BENCH_DESKTOP")) {
        desktop = std::make_unique<bench::DesktopDisplay>();
        desktop->addTo(env);
    }
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));

    // The installation's first start (resources copied out) lists the
    // commands; it is no sample.
    home.reset();
    const ProcessResult listed = runProcess({QStringLiteral("--list")}, env, 30 * 60000);
    if (!listed.finished || listed.crashed || listed.exitCode != 0) {
        std::fprintf(stderr, "%s%s", listed.out.constData(), listed.err.constData());
        qFatal("bench: the commands could not be listed");
    }
    SweepHome sweepHome(home);
    sweepHome.keep();
    QList<Listed> commands;
    QStringList notOffered;
    QMap<QString, QString> pageOfContext;
    for (const QByteArray& line : listed.out.split('\n')) {
        const QStringList f = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (f.value(0) == QLatin1String("qm-command") && f.size() >= 3) {
            if (!f[2].contains(only)) continue;
            commands.append({f[1], f[2]});
            if (!f[1].isEmpty() && !pageOfContext.contains(f[1])) pageOfContext.insert(f[1], f[2].section(kArrow, 0, 0));
        } else if (f.value(0) == QLatin1String("qm-notoffered") && f.size() >= 2) {
            notOffered << f[1];
        }
    }
    std::printf("every command of the main window at %d of every kind, %s, on %s: the longest stop of the main thread from the "
                "click to the end of its work (goal 500 ms)\n",
                count, batch == 1 ? "cold (a fresh process per command)" : "several commands in a process, one after the other",
                desktop ? "xcb on Xvfb with openbox" : qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"))));
    std::printf("(%d commands; not offered where the user would click them: %s)\n", int(commands.size()),
                notOffered.isEmpty() ? "none" : qPrintable(notOffered.join(QStringLiteral(", "))));
    std::printf("  longest stop (ms) and when it began after the click | when the click returned | when its work was over | "
                "when a progress with 取消 showed | verdict | command | what the bench answered\n");
    std::fflush(stdout);

    Tally tally;
    QString context = QStringLiteral("\x01");
    for (qsizetype next = 0; next < commands.size();) {
        QStringList chunk{QStringLiteral("--sample")};
        for (qsizetype i = next; i < commands.size() && chunk.size() <= batch; ++i)
            chunk << commands[i].context + QLatin1Char('\t') + commands[i].id;
        sweepHome.restore();
        const ProcessResult r = runProcess(chunk, env, int(std::min<qint64>(qint64(capS + 120) * 1000 * (chunk.size() - 1), 3600000)));
        int reported = 0;
        for (const QByteArray& line : r.out.split('\n')) {
            const QStringList f = QString::fromUtf8(line).split(QLatin1Char('\t'));
            if (f.value(0) != QLatin1String("qm-result") || f.size() < 2) continue;
            QMap<QString, QString> fields;
            for (const QString& part : f.mid(2)) fields.insert(part.section(QLatin1Char('='), 0, 0), part.section(QLatin1Char('='), 1));
            if (commands[next + reported].context != context) {
                context = commands[next + reported].context;
                std::printf("%s\n", qPrintable(contextCaption(context, pageOfContext)));
            }
            printResult(f[1], fields, tally);
            ++reported;
        }
        next += reported;
        const bool clean = r.finished && !r.crashed && r.exitCode == 0;
        if (reported == 0 || (!clean && reported < chunk.size() - 1)) {
            // The sample ended inside this command: it is a failing line.
            const Listed& c = commands[next];
            if (c.context != context) {
                context = c.context;
                std::printf("%s\n", qPrintable(contextCaption(context, pageOfContext)));
            }
            ++tally.commands;
            ++tally.failedSamples;
            std::printf("  %-93s | %s | FAIL: the sample ended without its figures (%s): %s\n", "no figures", qPrintable(c.id),
                        !r.finished ? "no end within its time" : r.crashed ? "crashed" : "exit status", qPrintable(lastLines(r.err, 3)));
            std::fflush(stdout);
            ++next;
        }
    }
    std::printf("-- %d commands: %d with a stop over 500 ms, %d whose work did not end, %d samples without figures, %d not "
                "offered when sampled; the longest stop %.1f ms (%s); the account was copied anew %d times\n",
                tally.commands, tally.over, tally.notEnded, tally.failedSamples, tally.gone, tally.worst, qPrintable(tally.worstId),
                sweepHome.copies());
    // Every command must run to its end; its stop decides the exit status
    // except in the quick run, whose figures mean nothing (bench/BenchFreeze.h).
    return tally.notEnded + tally.failedSamples + (bench::quickRun() ? 0 : tally.over) > 0 ? 1 : 0;
}
