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

const QString kArrow = QStringLiteral(" › ");

// ---------------------------------------------------------------- finding the commands

// A caption as the user reads it: "回顾&&搜索" is "回顾&搜索", "文件(&F)" is "文件".
QString plainCaption(QString text)
{
    static const QRegularExpression mnemonic(QStringLiteral("\\(&\\w\\)"));
    text.remove(mnemonic);
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text.simplified();
}

QString captionOf(QAction* a)
{
    QString c = plainCaption(a->text());
    if (c.isEmpty()) c = plainCaption(a->toolTip());
    if (c.isEmpty()) c = a->objectName();
    return c;
}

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

QList<QToolButton*> navButtons(MainWindow& main)
{
    QList<QToolButton*> buttons;
    if (auto* bar = main.findChild<QScrollArea*>(QStringLiteral("navBar")))
        for (QToolButton* b : bar->findChildren<QToolButton*>())
            if (b->objectName().startsWith(QLatin1String("toolbar"))) buttons << b;
    // In the order the bar shows them.
    std::sort(buttons.begin(), buttons.end(), [](QToolButton* a, QToolButton* b) { return a->y() < b->y(); });
    return buttons;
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

ModuleView* shownPage(MainWindow& main) { return main.visibleView(); }

void waitPageRead(MainWindow& main)
{
    for (int i = 0; i < 100000; ++i) {
        ModuleView* v = shownPage(main);
        if (!v || !v->loading()) break;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

QToolButton* checkedNavButton(MainWindow& main)
{
    for (QToolButton* b : navButtons(main))
        if (b->isChecked()) return b;
    return nullptr;
}

// The commands of a context: the main menu and the navigation bar as the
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

// Shows the context's page (untimed) as the user does: its navigation button.
void showContext(MainWindow& main, const QString& context)
{
    if (context.isEmpty()) return;
    QToolButton* nav = main.findChild<QToolButton*>(context);
    if (!nav || !nav->isVisible()) qFatal("bench: no navigation button %s to show the page", qPrintable(context));
    if (!nav->isChecked()) nav->click();
    waitPageRead(main);
    bench::settle(300);
}

// What the bench did and saw while a command ran.
struct Outcome {
    double stopMs = 0, stopAtMs = 0, returnedMs = -1, overMs = 0, progressMs = -1;
    bool ended = true;
    QStringList notes;
};

Outcome* g_outcome = nullptr; // the command running, for the box answerer and the desktop handler

QString shortText(QString t, int n = 40)
{
    t = t.simplified();
    return t.size() > n ? t.left(n) + QStringLiteral("…") : t;
}

void note(const QString& what)
{
    if (g_outcome && !g_outcome->notes.contains(what)) g_outcome->notes << what;
}

// A message box: its default button (the one Enter presses).
QMessageBox::StandardButton defaultAnswer(const MsgBoxRequest& r)
{
    QMessageBox::StandardButton b = r.defaultButton;
    if (b == QMessageBox::NoButton)
        for (QMessageBox::StandardButton c : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Save, QMessageBox::Open,
                                              QMessageBox::Retry, QMessageBox::Apply, QMessageBox::Close, QMessageBox::No,
                                              QMessageBox::Cancel})
            if (r.buttons & c) {
                b = c;
                break;
            }
    const QMetaEnum e = QMetaEnum::fromType<QMessageBox::StandardButtons>();
    note(QStringLiteral("box “%1” %2").arg(shortText(r.text), QLatin1String(e.valueToKey(b))));
    return b;
}

// The bench home's files: commands read from in/, write into out/.
struct BenchFolders {
    QString in, out;
    int written = 0;
    QStringList given; // files and folders given to write, while a command runs
};

BenchFolders& folders()
{
    static BenchFolders f;
    return f;
}

QStringList patternsOf(const QStringList& filters)
{
    QStringList patterns;
    static const QRegularExpression inBrackets(QStringLiteral("\\(([^)]*)\\)"));
    for (const QString& f : filters) {
        const QRegularExpressionMatch m = inBrackets.match(f);
        patterns += (m.hasMatch() ? m.captured(1) : f).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return patterns;
}

// A file dialog: a new file or folder in out/ to write, a file of in/ that
// its filter takes to read; none that fits: 取消.
void answerFileDialog(QFileDialog* d)
{
    BenchFolders& f = folders();
    const QString title = shortText(d->windowTitle(), 20);
    QString chosen;
    if (d->fileMode() == QFileDialog::Directory) {
        chosen = f.out + QStringLiteral("/folder-%1").arg(++f.written);
        QDir().mkpath(chosen);
    } else if (d->acceptMode() == QFileDialog::AcceptSave) {
        QString ext = d->defaultSuffix();
        for (const QString& p : patternsOf({d->selectedNameFilter()}))
            if (p.startsWith(QLatin1String("*.")) && p.size() > 2) {
                ext = p.mid(2);
                break;
            }
        chosen = f.out + QStringLiteral("/file-%1").arg(++f.written) + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
    } else {
        const QStringList patterns = patternsOf(d->nameFilters());
        QDirIterator it(f.in, patterns.isEmpty() ? QStringList{QStringLiteral("*")} : patterns, QDir::Files);
        if (it.hasNext()) chosen = it.next();
    }
    if (chosen.isEmpty()) {
        note(QStringLiteral("file dialog “%1”: no file of the bench's fits %2, 取消").arg(title, d->nameFilters().join(QLatin1Char(';'))));
        d->reject();
        return;
    }
    d->setDirectory(QFileInfo(chosen).absolutePath());
    d->selectFile(chosen);
    static_cast<QDialog*>(d)->accept(); // as its 打开 or 保存 button does
    const QString shown = QDir(QFileInfo(f.out).path()).relativeFilePath(chosen);
    if (d->isVisible()) {
        note(QStringLiteral("file dialog “%1” did not take %2, 取消").arg(title, shown));
        d->reject();
        return;
    }
    note(QStringLiteral("file dialog “%1” given %2").arg(title, shown));
    if (d->acceptMode() == QFileDialog::AcceptSave || d->fileMode() == QFileDialog::Directory) f.given << chosen;
}

// A progress that can be stopped, and its 取消.
QAbstractButton* cancelOf(QWidget* w)
{
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && plainCaption(b->text()) == QStringLiteral("取消")) return b;
    return nullptr;
}

bool showsProgress(QWidget* w)
{
    if (qobject_cast<QProgressDialog*>(w)) return true;
    for (QProgressBar* p : w->findChildren<QProgressBar*>())
        if (p->isVisible()) return true;
    return false;
}

QList<QWidget*> progressWindows()
{
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QDialog*>(w) && showsProgress(w)) out << w;
    return out;
}

// Answers a modal window that has shown for a while: a progress is left
// to run (then 取消, then closed), anything else is answered as a user
// who goes on.
void answerModal(QWidget* m, double shownMs, double cancelAfterMs)
{
    const QString what = QString::fromLatin1(m->metaObject()->className());
    if (showsProgress(m)) {
        if (shownMs < cancelAfterMs) return;
        if (QAbstractButton* cancel = cancelOf(m)) {
            note(QStringLiteral("取消 pressed after %1 s of progress").arg(shownMs / 1000, 0, 'f', 0));
            cancel->click();
        } else if (shownMs > cancelAfterMs + 60000) {
            note(QStringLiteral("progress %1 without 取消 closed").arg(what));
            m->close();
        }
        return;
    }
    if (shownMs < 40) return; // shown and painted first
    if (auto* d = qobject_cast<QFileDialog*>(m)) return answerFileDialog(d);
    if (auto* box = qobject_cast<QMessageBox*>(m)) {
        note(QStringLiteral("box %1 “%2” default").arg(what, shortText(box->text())));
        if (box->defaultButton()) box->defaultButton()->click();
        else box->reject();
        return;
    }
    note(QStringLiteral("%1 “%2” 取消").arg(what, shortText(m->windowTitle(), 20)));
    if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
    else m->close();
}

// Runs command as a click runs it and watches the main thread until the
// work it started is over.
Outcome runCommand(MainWindow& main, const std::function<void()>& command, double capMs, double cancelAfterMs, double quietMs)
{
    Outcome o;
    g_outcome = &o;
    QElapsedTimer clock;
    double last = 0;
    auto now = [&clock] { return double(clock.nsecsElapsed()) / 1e6; };
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const double t = now();
        if (t - last > o.stopMs) {
            o.stopMs = t - last;
            o.stopAtMs = last;
        }
        last = t;
        if (o.progressMs < 0 && bench::cancellableProgressShown()) o.progressMs = t;
    });
    // When each window the bench answers first showed (one that goes is
    // forgotten: another may come at its address).
    QHash<QWidget*, double> firstSeen;
    QList<QMetaObject::Connection> forget;
    auto shownFor = [&firstSeen, &forget](QWidget* w, double t) {
        if (!firstSeen.contains(w)) {
            firstSeen.insert(w, t);
            forget << QObject::connect(w, &QObject::destroyed, w, [&firstSeen, w] { firstSeen.remove(w); });
        }
        return t - firstSeen.value(w);
    };
    double quietSince = -1;
    bool returned = false, done = false;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        const double t = now();
        if (QWidget* popup = QApplication::activePopupWidget(); popup && shownFor(popup, t) >= 40) {
            note(QStringLiteral("menu closed"));
            popup->close();
        }
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) answerModal(modal, shownFor(modal, t), cancelAfterMs);
        for (QWidget* p : progressWindows())
            if (p != modal) answerModal(p, shownFor(p, t), cancelAfterMs);
        const bool busy = !returned || (modal && modal->isVisible()) || QApplication::activePopupWidget() ||
                          !progressWindows().isEmpty() || (shownPage(main) && shownPage(main)->loading());
        if (busy) quietSince = -1;
        else if (quietSince < 0) quietSince = t;
        if ((quietSince >= 0 && t - quietSince >= quietMs) || t > capMs) done = true;
    });
    QTimer::singleShot(0, [&] {
        clock.start();
        beat.start();
        answer.start();
        command();
        QCoreApplication::processEvents(); // what it opened gets its first paint
        o.returnedMs = now();
        returned = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double t = now();
    if (t - last > o.stopMs) {
        o.stopMs = t - last;
        o.stopAtMs = last;
    }
    beat.stop();
    answer.stop();
    for (const QMetaObject::Connection& c : forget) QObject::disconnect(c);
    o.overMs = quietSince >= 0 ? quietSince : t;
    o.ended = returned && quietSince >= 0;
    if (!o.ended) o.notes << QStringLiteral("not over after %1 s").arg(capMs / 1000, 0, 'f', 0);
    g_outcome = nullptr;
    return o;
}

// Between two commands of one process: what the last one left open is
// closed and the context's page shown again. False when the program is in
// no state to go on (the account closed, the window gone).
bool tidyUp(MainWindow& main, const QList<QWidget*>& before, QToolButton* page)
{
    for (int i = 0; i < 50 && (QApplication::activeModalWidget() || QApplication::activePopupWidget()); ++i) {
        if (QWidget* p = QApplication::activePopupWidget()) p->close();
        if (QWidget* m = QApplication::activeModalWidget()) {
            if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
            else m->close();
        }
        QCoreApplication::processEvents();
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !before.contains(w) && w != &main) {
            w->close();
            if (w->isVisible()) w->hide();
        }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    if (!Account().AccountOpen || !main.isVisible()) return false;
    if (page && !page->isChecked()) {
        if (!page->isVisible()) return false;
        page->click();
        waitPageRead(main);
    }
    bench::settle(30);
    return true;
}

// Before the application object: the web engine as the program starts it
// (its sandbox decided the same way; without a GPU it draws in software).
void prepareProcess()
{
    WebSandbox::apply();
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
}

// The program's idle work, as its start installs it, and the user's first
// moments: nothing is clicked until the start-up's own work is done.
void leaveAloneAfterStart(bench::StartedProgram& program)
{
    InstallIdleWork(&program.main());
    program.finishStart();
    QElapsedTimer t;
    t.start();
    while (!Documents::EditorsWarm() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    bench::settle(300);
}

QString cleanField(QString s)
{
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// --sample <context> <id>...: the commands of one context, one after the
// other, each reported on a line "qm-result".
[[noreturn]] void runSamples(int argc, char** argv)
{
    prepareProcess();
    auto app = bench::makeProgramApplication(argc, argv);
    MsgBox::setAnswerer(defaultAnswer);
    Shell::setHandler([](const QUrl& url) {
        note(QStringLiteral("handed to the desktop: %1").arg(shortText(url.toString(), 60)));
        return true;
    });
    const QString home = qEnvironmentVariable("QUILLMARCH_HOME");
    folders().in = home + QStringLiteral("/in");
    folders().out = home + QStringLiteral("/out");
    QDir().mkpath(folders().out);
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

struct ProcessResult {
    QByteArray out, err;
    bool finished = false;
    int exitCode = -1;
    bool crashed = false;
};

ProcessResult runProcess(const QStringList& args, const QProcessEnvironment& env, int timeoutMs)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), args);
    ProcessResult r;
    if (!p.waitForStarted(30000)) qFatal("bench: the sample did not start");
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(10000);
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    r.exitCode = p.exitCode();
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    return r;
}

QString lastLines(const QByteArray& text, int n)
{
    QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.mid(std::max<qsizetype>(0, lines.size() - n)).join(QStringLiteral(" | "));
}

// The home between samples: the account copied anew only when a sample
// changed it (a copy of 288 MB is not cheap), config.ini as kept, and
// every file a sample added removed (exports, backups, the sync's folder).
class SweepHome {
public:
    explicit SweepHome(bench::ColdHome& home) : home_(home) {}

    // After the installation's first start: what the home holds from now on.
    void keep()
    {
        home_.keepConfig();
        kept_.clear();
        for (QDirIterator it(home_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            kept_.insert(it.next());
        stamp_ = stampOf();
    }
    void restore()
    {
        QStringList added;
        for (QDirIterator it(home_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QString f = it.next();
            if (!kept_.count(f)) added << f;
        }
        for (const QString& f : added) QFile::remove(f);
        for (QDirIterator it(home_.path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories); it.hasNext();) {
            const QString d = it.next();
            if (QDir(d).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) && d != home_.path() + QStringLiteral("/out") &&
                d != home_.path() + QStringLiteral("/in"))
                QDir().rmdir(d);
        }
        if (stampOf() != stamp_) {
            home_.reset();
            ++copies_;
            stamp_ = stampOf();
        }
    }
    int copies() const { return copies_; }

private:
    QString stampOf() const
    {
        QString s;
        for (const QString& f : {home_.accountPath(), home_.configPath()}) {
            const QFileInfo i(f);
            s += QStringLiteral("%1:%2:%3;").arg(f).arg(i.size()).arg(i.lastModified().toMSecsSinceEpoch());
        }
        return s;
    }

    bench::ColdHome& home_;
    std::set<QString> kept_;
    QString stamp_;
    int copies_ = 0;
};

// What commands read: a file of each kind their dialogs ask for.
void writeInputFiles(const QString& folder)
{
    QDir().mkpath(folder);
    auto write = [&folder](const char* name, const QByteArray& text) {
        QFile f(folder + QLatin1Char('/') + QString::fromUtf8(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
            qFatal("bench: %s cannot be written", name);
    };
    write("人脉.csv", QStringLiteral("\xEF\xBB\xBF姓名,移动电话,单位\r\n导入客户一,13800000001,墨舟公司\r\n导入客户二,13800000002,墨舟公司\r\n").toUtf8());
    write("名片.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:名片一\r\nN:名片一;;;;\r\nTEL;TYPE=CELL:13900000001\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:名片二\r\nN:名片二;;;;\r\nEND:VCARD\r\n");
    write("日程.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:bench-1\r\n"
                      "DTSTAMP:20260101T000000Z\r\nDTSTART:20260105T090000\r\nDTEND:20260105T100000\r\nSUMMARY:导入日程\r\n"
                      "END:VEVENT\r\nEND:VCALENDAR\r\n");
    write("清单.txt", QStringLiteral("整理会议纪要\n联系客户\n").toUtf8());
}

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
    const double stop = f.value(QStringLiteral("stop")).toDouble(), progress = f.value(QStringLiteral("progress")).toDouble();
    const bool ended = f.value(QStringLiteral("ended")) == QLatin1String("1");
    const bool ok = ended && stop <= bench::kLongWorkMs;
    if (stop > bench::kLongWorkMs) ++t.over;
    if (!ended) ++t.notEnded;
    if (stop > t.worst) {
        t.worst = stop;
        t.worstId = id;
    }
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
