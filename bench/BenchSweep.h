#pragma once
// What the sweeps of the running program share (bench_commands: every
// command of the main window; bench_widgets: every widget of every window
// it reaches): a sample's process started as the program starts and left
// alone until its start-up work is done, an action run as a click runs it
// while a heartbeat of 5 ms on the main thread gives the longest stretch in
// which the event loop did not turn, from the action to the moment the work
// it started is over (no progress or modal window left, no page still
// reading, then a quiet while), and the answers of a user who goes on: a
// message box with its default button (or 是 where the sweep says so), a
// file dialog with a file or folder of the bench home, every other modal
// window with 取消 once it has shown (unless the sweep takes it to look
// into), a progress with 取消 left to run, then 取消. The bench's side: the
// sample processes, and the home between them (the account copied anew
// only where a sample changed it).
#include "bench/BenchColdStart.h"
#include "bench/BenchFreeze.h"
#include "core/AccountState.h"
#include "core/ModuleView.h"
#include "documents/Documents.h"
#include "platform/MsgBox.h"
#include "platform/Shell.h"
#include "platform/WebSandbox.h"
#include "shell/Install.h"
#include "shell/MainWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QMap>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <set>
#include <utility>

namespace bench::sweep {

inline const QString kArrow = QStringLiteral(" › ");


// A caption as the user reads it: "回顾&&搜索" is "回顾&搜索", "文件(&F)" is "文件".
inline QString plainCaption(QString text)
{
    static const QRegularExpression mnemonic(QStringLiteral("\\(&\\w\\)"));
    text.remove(mnemonic);
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text.simplified();
}

inline QString captionOf(QAction* a)
{
    QString c = plainCaption(a->text());
    if (c.isEmpty()) c = plainCaption(a->toolTip());
    if (c.isEmpty()) c = a->objectName();
    return c;
}

inline QList<QToolButton*> navButtons(MainWindow& main)
{
    QList<QToolButton*> buttons;
    if (auto* bar = main.findChild<QScrollArea*>(QStringLiteral("navBar")))
        for (QToolButton* b : bar->findChildren<QToolButton*>())
            if (b->objectName().startsWith(QLatin1String("toolbar"))) buttons << b;
    // In the order the bar shows them.
    std::sort(buttons.begin(), buttons.end(), [](QToolButton* a, QToolButton* b) { return a->y() < b->y(); });
    return buttons;
}

inline ModuleView* shownPage(MainWindow& main) { return main.visibleView(); }

inline void waitPageRead(MainWindow& main)
{
    for (int i = 0; i < 100000; ++i) {
        ModuleView* v = shownPage(main);
        if (!v || !v->loading()) break;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

inline QToolButton* checkedNavButton(MainWindow& main)
{
    for (QToolButton* b : navButtons(main))
        if (b->isChecked()) return b;
    return nullptr;
}

// Shows the context's page (untimed) as the user does: its navigation button.
inline void showContext(MainWindow& main, const QString& context)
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
    double beganS = 0; // when the command was run, on the system's monotonic clock (s): for probes from outside
    bool ended = true;
    QStringList notes;
};

inline Outcome* g_outcome = nullptr; // the command running, for the box answerer and the desktop handler

inline QString shortText(QString t, int n = 40)
{
    t = t.simplified();
    return t.size() > n ? t.left(n) + QStringLiteral("…") : t;
}

inline void note(const QString& what)
{
    if (g_outcome && !g_outcome->notes.contains(what)) g_outcome->notes << what;
}

// Whether a question is answered 是 rather than with its default (a
// command that deletes what the user chose, answered as the user who
// chose it).
inline bool& answerYes()
{
    static bool yes = false;
    return yes;
}

// A window a command opened that the sweep looks into rather than
// answering: returns true when it took the window (it is then closed by
// whoever took it).
inline std::function<bool(QWidget*)>& windowTaker()
{
    static std::function<bool(QWidget*)> taker;
    return taker;
}

// A window the sweep is looking into: no answer closes it, and a command
// run inside it is over once nothing but it is left open.
inline QPointer<QWidget>& heldWindow()
{
    static QPointer<QWidget> held;
    return held;
}

// A message box: its default button (the one Enter presses), or 是 (answerYes).
inline QMessageBox::StandardButton defaultAnswer(const MsgBoxRequest& r)
{
    QMessageBox::StandardButton b = r.defaultButton;
    if (answerYes() && (r.buttons & QMessageBox::Yes)) b = QMessageBox::Yes;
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

inline BenchFolders& folders()
{
    static BenchFolders f;
    return f;
}

inline QStringList patternsOf(const QStringList& filters)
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
inline void answerFileDialog(QFileDialog* d)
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
inline QAbstractButton* cancelOf(QWidget* w)
{
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && plainCaption(b->text()) == QStringLiteral("取消")) return b;
    return nullptr;
}

inline bool showsProgress(QWidget* w)
{
    if (qobject_cast<QProgressDialog*>(w)) return true;
    for (QProgressBar* p : w->findChildren<QProgressBar*>())
        if (p->isVisible()) return true;
    return false;
}

inline QList<QWidget*> progressWindows()
{
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QDialog*>(w) && showsProgress(w)) out << w;
    return out;
}

// Answers a modal window that has shown for a while: a progress is left
// to run (then 取消, then closed), anything else is answered as a user
// who goes on.
inline void answerModal(QWidget* m, double shownMs, double cancelAfterMs)
{
    if (m == heldWindow()) return;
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
        if (QAbstractButton* yes = box->button(QMessageBox::Yes); yes && answerYes()) {
            note(QStringLiteral("box %1 “%2” 是").arg(what, shortText(box->text())));
            yes->click();
            return;
        }
        note(QStringLiteral("box %1 “%2” default").arg(what, shortText(box->text())));
        if (box->defaultButton()) box->defaultButton()->click();
        else box->reject();
        return;
    }
    if (const std::function<bool(QWidget*)> taker = windowTaker(); taker && taker(m)) return;
    note(QStringLiteral("%1 “%2” 取消").arg(what, shortText(m->windowTitle(), 20)));
    if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
    else m->close();
}

// Runs command as a click runs it and watches the main thread until the
// work it started is over.
inline Outcome runCommand(MainWindow& main, const std::function<void()>& command, double capMs, double cancelAfterMs, double quietMs)
{
    Outcome o;
    Outcome* const outer = std::exchange(g_outcome, &o);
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
        const bool busy = !returned || (modal && modal->isVisible() && modal != heldWindow()) || QApplication::activePopupWidget() ||
                          !progressWindows().isEmpty() || (shownPage(main) && shownPage(main)->loading());
        if (busy) quietSince = -1;
        else if (quietSince < 0) quietSince = t;
        if ((quietSince >= 0 && t - quietSince >= quietMs) || t > capMs) done = true;
    });
    QTimer::singleShot(0, [&] {
        clock.start();
        timespec mono{};
        clock_gettime(CLOCK_MONOTONIC, &mono);
        o.beganS = double(mono.tv_sec) + double(mono.tv_nsec) / 1e9;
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
    g_outcome = outer;
    return o;
}

// Between two commands of one process: what the last one left open is
// closed and the context's page shown again. False when the program is in
// no state to go on (the account closed, the window gone).
inline bool tidyUp(MainWindow& main, const QList<QWidget*>& before, QToolButton* page)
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
    if (!Account().accountOpen || !main.isVisible()) return false;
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
inline void prepareProcess()
{
    WebSandbox::apply();
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
}

// One act's figures as a sample printed them, counted into a sweep's tally
// (any struct with over, notEnded, worst and worstId): its longest stop,
// when a progress with 取消 showed, whether its work ended, and whether it
// met the goal.
struct ActVerdict {
    double stop = 0, progress = 0;
    bool ended = false, ok = false;
};

template <typename Tally>
ActVerdict countAct(const QString& id, const QMap<QString, QString>& f, Tally& t)
{
    ActVerdict v;
    v.stop = f.value(QStringLiteral("stop")).toDouble();
    v.progress = f.value(QStringLiteral("progress")).toDouble();
    v.ended = f.value(QStringLiteral("ended")) == QLatin1String("1");
    v.ok = v.ended && v.stop <= bench::kLongWorkMs;
    if (v.stop > bench::kLongWorkMs) ++t.over;
    if (!v.ended) ++t.notEnded;
    if (v.stop > t.worst) {
        t.worst = v.stop;
        t.worstId = id;
    }
    return v;
}

// A sample process of a sweep: the application as the program makes it,
// every box answered as the sweep answers it, what is handed to the
// desktop noted rather than opened, and the folders of the files the
// sweep gives and takes under the home.
inline std::unique_ptr<QApplication> startSweepSample(int& argc, char** argv)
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
    return app;
}

// The program's idle work, as its start installs it, and the user's first
// moments: nothing is clicked until the start-up's own work is done.
inline void leaveAloneAfterStart(bench::StartedProgram& program)
{
    InstallIdleWork(&program.main());
    program.finishStart();
    QElapsedTimer t;
    t.start();
    while (!Documents::EditorsWarm() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    bench::settle(300);
}

inline QString cleanField(QString s)
{
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// --sample <context> <id>...: the commands of one context, one after the
// other, each reported on a line "qm-result".

struct ProcessResult {
    QByteArray out, err;
    bool finished = false;
    int exitCode = -1;
    bool crashed = false;
};

inline ProcessResult runProcess(const QStringList& args, const QProcessEnvironment& env, int timeoutMs)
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

inline QString lastLines(const QByteArray& text, int n)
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
inline void writeInputFiles(const QString& folder)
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

} // namespace bench::sweep
