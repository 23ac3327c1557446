#pragma once
// The sweep of the ways out over every window the program shows from its
// main window (tst_windowparts, tst_windowsettlesignal,
// tst_windowsettleswitch, tst_windowsettlequit), beside the sweep over the
// editor kinds (WayOutSweep.h), whose program it starts and ends.
//
// The commands come from the running main window, not from a list: every
// item of its menus (their sub-menus included) and of the tray's menu, every
// action of its tool bars, and on every page the page's tool bar actions and
// buttons. A command that leaves the program or the account, or hands the
// work to another program, is its own way out and not run here. Each row is
// a command by its path of captions; every window it shows (a modal one
// inside its own run) is visited: a text of its own typed into each field a
// user sees, and the window must take part in the settling (a changed part
// of it in EditorRegistry); one that does not is named.
#include "WayOutSweep.h"
#include "../gtd/TodayRows.h"

#include "core/AccountService.h"
#include "core/TextCipher.h"
#include "core/ModuleView.h"
#include "platform/Clock.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QTreeView>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>

namespace waysout {

// A command of the main window, by its path of captions.
struct Command {
    QString path;
    std::function<void()> run;
};

// A caption without its key mark ("文件(&F)" is 文件).
inline QString captionOf(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    return text.remove(QLatin1Char('&')).trimmed();
}

// Commands that are ways out of the program or the account, that hand the
// work to another program, or that print: their own tests run them.
inline bool leavesOrHandsOff(const QString& path)
{
    static const QStringList away{QStringLiteral("退出"),    QStringLiteral("压缩数据"), QStringLiteral("打印"),
                                  QStringLiteral("计算器"),  QStringLiteral("自动升级"), QStringLiteral("OutLook同步"),
                                  QStringLiteral("登陆"),    QStringLiteral("注销"),     QStringLiteral("关机"),
                                  QStringLiteral("定时关机")};
    for (const QString& step : path.split(QStringLiteral(" › ")))
        if (away.contains(step)) return true;
    return false;
}

// The first record a page lists (the first row without rows below it in
// its largest list), clicked.
inline void chooseFirstRecord(QWidget* page)
{
    QAbstractItemView* list = nullptr;
    for (QAbstractItemView* v : page->findChildren<QAbstractItemView*>())
        if (v->isVisibleTo(page) && v->model() && (!list || v->width() * v->height() > list->width() * list->height()))
            list = v;
    if (!list) return;
    QAbstractItemModel* model = list->model();
    QModelIndex row = model->index(0, 0);
    while (row.isValid() && model->hasChildren(row)) {
        if (auto* tree = qobject_cast<QTreeView*>(list)) tree->expand(row);
        row = model->index(0, 0, row);
    }
    if (!row.isValid()) return;
    list->scrollTo(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
}

// The main window's commands as they exist now: its menus and the tray's,
// its tool bars, and each page's tool bar actions and buttons (the page
// shown first).
inline QList<Command> commandsOf(MainWindow& main)
{
    QList<Command> out;
    QSet<QObject*> seen;
    const auto addAction = [&](QAction* a, const QString& path, const std::function<void()>& before) {
        if (seen.contains(a) || leavesOrHandsOff(path)) return;
        seen.insert(a);
        const QPointer<QAction> p(a);
        out.append({path, [p, before] {
                        if (before) before();
                        if (p && p->isEnabled()) p->trigger();
                    }});
    };
    std::function<void(QMenu*, const QString&)> walk = [&](QMenu* m, const QString& where) {
        for (QAction* a : m->actions()) {
            if (a->isSeparator() || !a->isVisible()) continue;
            const QString path = where + QStringLiteral(" › ") + captionOf(a->text());
            if (a->menu())
                walk(a->menu(), path);
            else
                addAction(a, path, {});
        }
    };
    for (QAction* top : main.menuBar()->actions())
        if (top->menu() && top->isVisible()) walk(top->menu(), captionOf(top->text()));
    walk(main.icoPopupMenu(), QStringLiteral("tray"));
    const auto onPage = [](const QWidget* w) {
        for (const QWidget* p = w; p; p = p->parentWidget())
            if (qobject_cast<const ModuleView*>(p)) return true;
        return false;
    };
    for (QToolBar* bar : main.findChildren<QToolBar*>())
        if (!onPage(bar) && bar->isVisible())
            for (QAction* a : bar->actions())
                if (!a->isSeparator() && a->isVisible() && !a->menu())
                    addAction(a,
                              QStringLiteral("tool bar › ") + captionOf(a->text().isEmpty() ? a->toolTip() : a->text()),
                              {});
    for (int k = 0; k < int(ViewKind::Count); ++k) {
        const auto kind = ViewKind(k);
        if (!main.showView(kind)) continue;
        ModuleView* page = main.view(kind);
        if (!page) continue;
        const QPointer<MainWindow> m(&main);
        // The page shown with its first record chosen, as a user does
        // before a command that acts on one.
        const auto show = [m, kind] {
            if (!m) return;
            m->showView(kind);
            if (ModuleView* v = m->view(kind)) chooseFirstRecord(v);
        };
        const QString where = QStringLiteral("page %1 › ").arg(k);
        for (QToolBar* bar : page->findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                if (!a->isSeparator() && a->isVisible() && !a->menu())
                    addAction(a, where + captionOf(a->text().isEmpty() ? a->toolTip() : a->text()), show);
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
            if (!b->isVisibleTo(page) || seen.contains(b) || qobject_cast<QToolBar*>(b->parentWidget())) continue;
            const QString caption = captionOf(b->text().isEmpty() ? b->toolTip() : b->text());
            if (caption.isEmpty() || b->isCheckable()) continue;
            const QString path = where + caption;
            if (leavesOrHandsOff(path)) continue;
            seen.insert(b);
            const QPointer<QAbstractButton> p(b);
            out.append({path, [p, show] {
                            show();
                            if (p && p->isEnabled()) p->click();
                        }});
        }
    }
    main.showView(ViewKind::Task);
    // Two commands of one path (a page's button beside its menu item): the
    // first stands for both.
    QList<Command> unique;
    QSet<QString> paths;
    for (const Command& c : out)
        if (!paths.contains(c.path)) {
            paths.insert(c.path);
            unique << c;
        }
    return unique;
}

// A window of the program's own that a command shows (not a menu, a tool
// tip, a message box or a progress dialog: boxes are answered).
inline bool isVisitedWindow(const QWidget* w)
{
    if (!w || !w->isWindow() || !w->isVisible() || qobject_cast<const QMenu*>(w)) return false;
    if (qobject_cast<const QMessageBox*>(w) || qobject_cast<const QProgressDialog*>(w)) return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && w->objectName() != QStringLiteral("keptTextWindow");
}

// The toolkit's one-question dialogs (a file, a colour, a font, a line of
// text): their answer is used at once by the step that asked, not work;
// they are closed unvisited.
inline bool isPicker(const QWidget* w)
{
    return qobject_cast<const QFileDialog*>(w) || qobject_cast<const QColorDialog*>(w)
        || qobject_cast<const QFontDialog*>(w) || qobject_cast<const QInputDialog*>(w);
}

// Closes a window as its user would (a dialog's 取消).
inline void closeWindow(QWidget* w)
{
    if (!w || !w->isVisible()) return;
    if (auto* d = qobject_cast<QDialog*>(w))
        d->reject();
    else
        w->close();
}

// The window's text given up as its user would answer 否, then the window
// closed (a dialog's 取消), so no question holds it open.
inline void dropAndClose(QWidget* w)
{
    if (!w) return;
    for (RecordEditor* e : EditorRegistry::editors())
        if (e->editorWindow() && e->editorWindow()->window() == w) e->abandonWork();
    closeWindow(w);
}

// Runs command and visits each window it shows, once: a modal one as it
// shows, inside its own run (the visit may end the run), the others once
// the command returned. Windows shown before do not count.
inline void visitWindows(const std::function<void()>& command, const std::function<void(QWidget*)>& visit)
{
    QList<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) before << w;
    QList<QPointer<QWidget>> visited;
    const auto seen = [&visited](QWidget* w) {
        for (const auto& v : visited)
            if (v == w) return true;
        return false;
    };
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (!isVisitedWindow(m) || seen(m) || before.contains(m)) return;
        visited << m;
        if (isPicker(m))
            closeWindow(m);
        else
            visit(m);
    });
    poll.start();
    command();
    // A window shown by a queued call shows within a few turns.
    QTest::qWait(25);
    poll.stop();
    // A visit may close (and free) other windows.
    QList<QPointer<QWidget>> shown;
    for (QWidget* w : QApplication::topLevelWidgets()) shown << w;
    for (const QPointer<QWidget>& w : shown) {
        if (!w || !isVisitedWindow(w) || seen(w) || before.contains(w)) continue;
        visited << w;
        if (isPicker(w))
            closeWindow(w);
        else
            visit(w);
    }
}

// The part of the settling that answers for window: a changed editor or
// dialog of it in EditorRegistry.
inline RecordEditor* changedPartOf(QWidget* window)
{
    for (RecordEditor* e : EditorRegistry::editors()) {
        QWidget* own = e->editorWindow();
        if (own && own->window() == window && e->isModified()) return e;
    }
    return nullptr;
}

// How a window is named in a failure: its class and caption.
inline QString nameOf(const QWidget* w)
{
    return QStringLiteral("%1 “%2”").arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle());
}

// Brings field's page to the front where it sits on a page the window does
// not show (a tab, a page of a stack), as its user would choose that page.
inline void showPageOf(QWidget* field, QWidget* window)
{
    for (QWidget* w = field; w && w != window; w = w->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
        if (!stack || stack->currentWidget() == w) continue;
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
            tabs->setCurrentWidget(w);
        else
            stack->setCurrentWidget(w);
    }
}

// The fields of window a user can type into, on every page of it (each
// page brought to the front in turn).
inline QList<QWidget*> fieldsOnEveryPage(QWidget* window)
{
    QList<QWidget*> out;
    for (QWidget* f : TypedFields::fields(window)) {
        if (!f->isVisibleTo(window)) showPageOf(f, window);
        if (Sweep::typingFields(window).contains(f)) out << f;
    }
    return out;
}

// The texts the window's fields hold.
inline QStringList textsOfFields(const QWidget* window)
{
    QStringList out;
    for (const QVariant& v : TypedFields::collect(window)) out << v.toString();
    return out;
}

// Types a text of its own (tag and the field's place) into each field of
// window a user can type into, on every page of it, as key presses, over
// what the field held.
inline Typed typeInto(Sweep& s, QWidget* window, const QString& tag)
{
    Typed typed;
    const QList<QWidget*> fields = fieldsOnEveryPage(window);
    for (int i = 0; i < fields.size(); ++i) {
        const QString text = QStringLiteral("zq%1x%2").arg(tag).arg(i);
        QWidget* target = fields[i];
        if (!target->isVisibleTo(window)) showPageOf(target, window);
        if (auto* c = qobject_cast<QComboBox*>(target); c && c->lineEdit()) target = c->lineEdit();
        const qsizetype boxesBefore = s.asked.size();
        // What the field held is typed over.
        target->setFocus();
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        TestWidgets::typeText(target, text);
        target->clearFocus();
        QCoreApplication::processEvents();
        const bool refused = s.asked.size() > boxesBefore || !Sweep::contains(textsOfFields(window), text);
        (refused ? typed.refused : typed.texts) << text;
        if (!refused && TypedFields::isSecret(fields[i])) typed.secrets << text;
    }
    return typed;
}

// Every value of every row of the open account, read through its own
// connection (a long row's value may cross from one page of the file to the
// next, where reading the file's pages does not see it whole); a value the
// text cipher enciphered is read deciphered as well.
inline QStringList accountValues()
{
    QStringList out;
    Database& db = Db();
    if (!db.isOpen()) return out;
    static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-F]{16})+$"));
    for (const QString& table : db.tables()) {
        SqlQuery q(&db);
        if (!RunSql(q, QStringLiteral("select * from [") + table + QStringLiteral("]"))) continue;
        for (; !q.eof(); q.next())
            for (int c = 0; c < q.fieldCount(); ++c) {
                const QString v = q.value(c).toString();
                if (v.isEmpty()) continue;
                out << v;
                if (hex.match(v).hasMatch()) out << DecryptHex(v);
            }
    }
    return out;
}

// Which of texts the home does not hold: in no file but the log (the
// account, config.ini, the template store...), in no value of the open
// account, and in no sealed safe entry.
inline QStringList notStored(const QStringList& texts)
{
    const SecretFinder::Reading reading(TestHome::path());
    const QStringList safe = Sweep::safeEntryTexts();
    const QStringList values = accountValues();
    QStringList out;
    for (const QString& text : texts) {
        bool held = Sweep::contains(safe, text) || Sweep::contains(values, text);
        for (const QString& where : reading.find(text)) held = held || !where.startsWith(QStringLiteral("debug.log"));
        if (!held) out << text;
    }
    return out;
}

// The account of the ways-out sweep with a record of every kind its pages
// list, so their commands have a row to act on.
inline QByteArray accountWithRecords()
{
    const QByteArray base = accountWithSafeQuestion();
    if (base.isEmpty()) return {};
    Sweep s;
    s.prepare(base);
    if (!s.start()) return {};
    const QDateTime now = Clock::now();
    using namespace TodayRows;
    addTask(QStringLiteral("清扫任务"), now, now.addDays(1));
    addSchedule(QStringLiteral("清扫日程"), {{now.addSecs(3600), now.addSecs(7200)}});
    addContact(QStringLiteral("清扫人脉"));
    addInBasketItem(9001, QStringLiteral("清扫信息"), now);
    insert(QStringLiteral("target"),
           {{"tagname", QStringLiteral("清扫目标")}, {"pid", 0}, {"nodelevel", 1}, {"nodeindex", 0}});
    insert(QStringLiteral("newnote"),
           {{"keyid", 9002},
            {"nodetitle", QStringLiteral("清扫备忘")},
            {"nodetype", 2},
            {"nodeparentkey", 0},
            {"nodelevel", 1},
            {"nodeindex", 0}});
    const QString path = s.account->path();
    s.finish();
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text tag of a row: short, plain letters, its own.
inline QString tagOf(const QString& path) { return QStringLiteral("w") + QString::number(qHash(path), 36); }

// A row for each command of the main window: "<path>".
inline void addCommandRows(const QByteArray& account)
{
    QTest::addColumn<QString>("path");
    Sweep s;
    s.prepare(account);
    if (!s.start()) return;
    for (const Command& c : commandsOf(*s.main)) QTest::newRow(qPrintable(c.path)) << c.path;
    s.finish();
}

// A row for each window the main window's commands show that has a field to
// type into, named by the first command that shows it: "<path>". The
// commands run once, one after the other in one start of the program, each
// window closed before the next (its text given up).
inline void addTypingWindowRows(const QByteArray& account)
{
    QTest::addColumn<QString>("path");
    Sweep s;
    s.prepare(account);
    s.answer = [](const MsgBoxRequest& r) {
        return r.buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel
            : r.buttons.testFlag(QMessageBox::No)      ? QMessageBox::No
                                                       : QMessageBox::Ok;
    };
    SafeAnswerer safe;
    if (!s.start()) return;
    QSet<QString> windows;
    for (const Command& c : commandsOf(*s.main)) {
        QString shown;
        visitWindows(c.run, [&](QWidget* w) {
            if (shown.isEmpty() && !typeInto(s, w, tagOf(c.path)).texts.isEmpty()) shown = nameOf(w);
            dropAndClose(w);
        });
        if (shown.isEmpty() || windows.contains(shown)) continue;
        windows.insert(shown);
        QTest::newRow(qPrintable(c.path)) << c.path;
    }
    s.finish();
}

// The command of path in the running main window.
inline std::function<void()> commandAt(MainWindow& main, const QString& path)
{
    for (const Command& c : commandsOf(main))
        if (c.path == path) return c.run;
    return {};
}

// Every typed text the windows took is stored in the home (a record, the
// settings, a template...) or in a draft that the offer put back into a
// window.
inline void checkStoredOrTakenBack(const Sweep& s, const Typed& typed)
{
    QStringList notKept;
    for (const QString& text : typed.texts) {
        if (Sweep::contains(s.draftTexts, text))
            QVERIFY2(Sweep::contains(s.takenBackTexts, text), qPrintable(text + " was kept but not taken back"));
        else
            notKept << text;
    }
    const QStringList lost = notStored(notKept);
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(", ") + " neither stored nor kept"));
}

enum class WayOut {
    Signal, // SIGTERM: no one is asked
    Switch, // another account opens: no one is asked
    Quit // the tray's 退出, answered 是 (save) at every question
};

// The tray's 退出 (reachable while a dialog runs modally).
inline QAction* trayQuit(MainWindow& main)
{
    for (QAction* a : main.icoPopupMenu()->actions())
        if (!a->menu() && captionOf(a->text()) == QStringLiteral("退出")) return a;
    return nullptr;
}

// Leaves the program (or the account, for another one) the way; true once it
// is left. 退出 is answered as s.answer says.
inline bool leaveBy(Sweep& s, WayOut way, const QString& other)
{
    switch (way) {
    case WayOut::Quit:
        if (QAction* quit = trayQuit(*s.main)) quit->trigger();
        return SharedServices::quitRequested();
    case WayOut::Signal: Sweep::terminate(); return Sweep::waitForTheEnd();
    case WayOut::Switch: return s.main->openAccount(other, false);
    }
    return false;
}

// The account that was left opens again (the program starts again, or the
// first account is opened again); its drafts are offered (是) and taken.
inline void openAgain(Sweep& s, WayOut way)
{
    if (way == WayOut::Switch) {
        QVERIFY(s.main->openAccount(s.account->path(), false));
    } else {
        s.afterEnd();
        QVERIFY(s.start());
    }
    QTRY_VERIFY_WITH_TIMEOUT(UnsavedDrafts::all().isEmpty(), 20000);
    QTest::qWait(50);
}

// One row of a ways-out sweep over the windows: the command of path runs in
// the real main window; into the first window it shows with a field to type
// into, a text of its own goes into every field; that window must take part;
// then the program (or the account) is left the row's way. What is left:
// every typed text stored, or kept and taken back once at the next opening,
// or (the program stayed after a save it could not make) still in its
// window; no question where no one answers; no typed password readable.
inline void sweepWindowWayOut(const QByteArray& accountBytes, const QString& path, WayOut way)
{
    Sweep s;
    s.prepare(accountBytes);
    if (way == WayOut::Quit)
        s.answer = [](const MsgBoxRequest& r) {
            if (r.buttons.testFlag(QMessageBox::Discard)) return QMessageBox::Cancel;
            return r.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        };
    const QString other = AccountService::pathForName(QStringLiteral("另一个"));
    if (way == WayOut::Switch) QVERIFY(AccountService::createAccountFile(other));
    SafeAnswerer safe;
    QVERIFY(s.start());
    const std::function<void()> command = commandAt(*s.main, path);
    QVERIFY2(command, "the command is gone");
    Typed typed;
    QString fault;
    bool left = false, stayed = false;
    QStringList unanswered, stillShown;
    visitWindows(command, [&](QWidget* w) {
        if (left || stayed) return;
        const Typed t = typeInto(s, w, tagOf(path));
        if (t.texts.isEmpty()) {
            // Nothing it took: the user closes it and goes on.
            dropAndClose(w);
            return;
        }
        typed = t;
        if (!changedPartOf(w)) fault = nameOf(w) + QStringLiteral(" holds typed text and takes no part");
        s.asked.clear();
        UnansweredBoxes boxes;
        const QPointer<QWidget> window(w);
        if (way == WayOut::Signal) {
            Sweep::terminate();
            left = Sweep::waitForTheEnd();
        } else if (way == WayOut::Switch) {
            left = s.main->openAccount(other, false);
        } else if (QAction* quit = trayQuit(*s.main)) {
            quit->trigger();
            left = SharedServices::quitRequested();
            stayed = !left;
            if (stayed && window && window->isVisible()) stillShown = Sweep::textsOf(window);
            if (stayed) dropAndClose(window);
        }
        unanswered = boxes.texts();
    });
    if (typed.texts.isEmpty()) return; // the command shows nothing to type into
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(left || stayed);
    if (way != WayOut::Quit) QCOMPARE(s.asked, QStringList());
    QCOMPARE(unanswered, QStringList());
    if (stayed) {
        // The program stays: each text is stored or still in its window.
        QStringList notShown;
        for (const QString& text : std::as_const(typed.texts))
            if (!Sweep::contains(stillShown, text)) notShown << text;
        const QStringList lost = notStored(notShown);
        QVERIFY2(lost.isEmpty(), qPrintable(lost.join(", ") + " neither stored nor in its window"));
        checkNoSecretReadable(typed);
        return;
    }
    if (way == WayOut::Switch) {
        QCOMPARE(Account().currentDbFile, other);
        checkNoSecretReadable(typed);
        TakenBack back(s.takenBackTexts);
        QVERIFY(s.main->openAccount(s.account->path(), false));
        QTRY_VERIFY_WITH_TIMEOUT(UnsavedDrafts::all().isEmpty(), 20000);
        QTest::qWait(50);
        back.noteShown(s.main.get());
    } else {
        s.afterEnd();
        checkNoSecretReadable(typed);
        TakenBack back(s.takenBackTexts);
        QVERIFY(s.start());
        QTRY_VERIFY_WITH_TIMEOUT(UnsavedDrafts::all().isEmpty(), 20000);
        QTest::qWait(50);
        back.noteShown(s.main.get());
    }
    checkStoredOrTakenBack(s, typed);
}

} // namespace waysout
