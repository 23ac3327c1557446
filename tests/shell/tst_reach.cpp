// Every user path of the program reaches its window, in the running program:
// the real main window and services, the data module's timers on a fixed
// clock, the modules wired by the installation routine, and an account that
// holds one record of every kind. Each row is a path as the user takes it
// (a button, a menu item, a key, a search hit, a reminder, a link) and the
// window or view it must reach. Modal windows a path opens are answered
// (closed) as they show; the windows it leaves open are closed after it.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestHome.h"
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "../gtd/TodayRows.h"

#include "core/AccountState.h"
#include "core/InternalLink.h"
#include "core/ModuleRegistry.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/TextCipher.h"
#include "core/LinkTextEdit.h"
#include "schedule/ReminderListModel.h"
#include "schedule/Schedule.h"
#include "schedule/ReminderPopup.h"
#include "shell/SearchResultModel.h"
#include "shell/GlobalSearchWindow.h"
#include "shell/MainWindow.h"
#include "contacts/Contacts.h"
#include "contacts/ContactEditor.h"
#include "records/Records.h"
#include "records/MemoEditor.h"
#include "tasks/TaskEditor.h"
#include "tasks/TasksPage.h"
#include "schedule/SchedulePage.h"
#include <QTabWidget>
#include "tasks/Tasks.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

using TodayRows::addContact;
using TodayRows::addInBasketItem;
using TodayRows::addSchedule;
using TodayRows::addTask;
using TodayRows::insert;

using Path = std::function<void()>;
// Registers the function type with Qt's meta-type system so it can be a test data column:
// commands_data() adds Path values and commands() fetches them back. The macro specialises a Qt
// template, so it has to stand at global scope, before the unnamed namespace opens.
Q_DECLARE_METATYPE(Path)
using HookCheck = std::function<bool()>;
// The same for the check that globalKeys() fetches from its table and calls before and after the
// key.
Q_DECLARE_METATYPE(HookCheck)

namespace {

// The web views of the article editor share the application's GL contexts:
// set before the application object is made.
const bool kReachShareGl = [] {
    // Runs while the namespace-scope constants are initialised, so before main() makes the
    // application. Moved into initTestCase() the call would come too late, since Qt wants this
    // attribute set before the application object exists. The returned true only gives the
    // constant a value.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// The clock starts here and the seeded records are placed around it: the task runs from this
// moment to the same time next day, the schedule from 10:00:05 to 11:00:05, and the in-basket
// items lie a day back.
const QDateTime kStart(QDate(2026, 12, 14), QTime(9, 0, 5)); // a Monday

// A page added to the program later: registered through the registry like
// the others, it previews and goes to today, and notes the commands it ran.
class AddedPage : public ModuleView {
public:
    // The page borrows the list and does not own it: it is a local variable of the test that
    // registers the page, so the pointer is good only while that test function runs.
    AddedPage(QWidget* parent, QList<int>* ran) : ModuleView(parent), ran_(ran) {}
    // Exactly two commands are supported; the test expects the actions of the other ones to be
    // disabled while this page is shown, and 删除 to be hidden.
    bool supports(ViewCommand c) const override { return c == ViewCommand::PrintPreview || c == ViewCommand::GoToday; }
    void runCommand(ViewCommand c) override
    {
        // Appends in the order the commands arrive, so the test can compare the whole list and
        // would notice a command run twice or in the wrong order.
        if (ran_) ran_->append(int(c));
    }
    // Lets go of the borrowed list; a command that reaches the page after this is ignored instead
    // of being written to a list that may be gone.
    void closeView() override { ran_ = nullptr; }

private:
    QList<int>* ran_;
};

// What a path opened: the class names of the modal windows it ran (each
// closed as it showed) and of the top-level windows it left shown.
struct Reached {
    // Filled by the timer inside reach(), in the order the modal windows were seen.
    QStringList modal;
    // Besides the windows still open at the end, this also takes those that showed and hid again
    // by themselves during the path, as long as their object still exists.
    QStringList windows;
    QString texts;     // the titles and text fields of the windows left shown
    QStringList boxes; // the message boxes it showed (answered)
    // Whole class names are compared, and it does not matter whether the window ran modally or was
    // left open, so a row need not say which of the two it expects.
    bool has(const QString& className) const { return modal.contains(className) || windows.contains(className); }
    // A message box alone is enough here; exchangeItems() uses this for items that may answer with
    // nothing but a box.
    bool any() const { return !modal.isEmpty() || !windows.isEmpty() || !boxes.isEmpty(); }
    QString text() const
    {
        // Meant for failure messages: it shows what the path did open when the expected window is
        // not among it.
        return QStringLiteral("modal [%1] windows [%2] boxes [%3]").arg(modal.join(','), windows.join(','), boxes.join(','));
    }
};

// The program's message boxes, answered; a path's boxes are recorded.
MsgBoxAnswerer* reachBoxes = nullptr;

// Menus and tooltips are left out because they come and go with the mouse and the menu paths and
// are not windows a path leads to. reach() calls this before and after a path and takes the
// difference.
QList<QWidget*> shownTopLevels()
{
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMenu*>(w) && w->windowType() != Qt::ToolTip) out << w;
    return out;
}

void closeWindow(QWidget* w)
{
    // reject() ends a dialog's exec() the way Cancel does, so the code that opened it goes on as
    // if the user had declined. Other windows get close(), which may raise a question about
    // unsaved changes; the box answerer's fallback replies No.
    if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    else w->close();
}

// A one-line field's text replaced as the user types it: the old text
// deleted, the new one committed by the input method.
void typeOver(QLineEdit* field, const QString& text)
{
    // Goes through key and input method events instead of setText(), because QLineEdit emits
    // textEdited only for user edits; an editor that notes its changes by that signal would miss
    // setText(). An input method commit also carries Chinese text, which single key clicks cannot.
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QInputMethodEvent typed;
    typed.setCommitString(text);
    // Sent, not posted, so the field already holds the new text when the function returns.
    QApplication::sendEvent(field, &typed);
}

// Windows shown while a path runs (a sync shows its window only while it
// works).
class ShowWatch : public QObject {
public:
    // Guarded pointers, because a window may be deleted before reach() goes through the list; its
    // entry is then null and is skipped.
    QList<QPointer<QWidget>> shown;
    // Installed on the application object, so it sees the events of all objects in the main
    // thread. Widgets that are not windows, menus and tooltips are passed over, and a window shown
    // twice is noted once.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            if (auto* w = qobject_cast<QWidget*>(o);
                w && w->isWindow() && !qobject_cast<QMenu*>(w) && w->windowType() != Qt::ToolTip && !shown.contains(w))
                shown << w;
        // The filter only watches: returning true would swallow the event and the widget would not
        // get its show event.
        return false;
    }
};

// Runs a path; modal windows are recorded and closed while it runs, new
// top-level windows are recorded and, unless kept, closed after it.
Reached reach(const Path& path, bool keepWindows = false)
{
    // The path is run between two snapshots of the visible windows, while a timer deals with modal
    // windows and an event filter notes short-lived ones. The result is put together after the
    // path returns, and the windows it opened are closed last, because their class names and texts
    // are read first.
    Reached r;
    // The answerer keeps its requests over the whole test run, so only those from this index on
    // belong to this path.
    const int boxesBefore = reachBoxes ? reachBoxes->count() : 0;
    // Windows already visible here are not credited to the path. A search window or memo that a
    // test holds open therefore does not count as reached, and only a second window of the same
    // class would.
    const QList<QWidget*> before = shownTopLevels();
    // Remembers which modal windows were dealt with, so one that takes longer than a tick to go is
    // recorded once. An entry turns null when its window is destroyed, so a later dialog at the
    // same address still counts as new.
    QList<QPointer<QWidget>> seenModal;
    // A path that opens a modal dialog blocks inside its exec(), and path() below does not return
    // until the dialog ends. The timer still fires in that nested event loop and closes the dialog
    // from there; without it the test would hang.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        // Gives the innermost modal window. When one dialog has opened another, the inner one is
        // closed first and the outer one comes up at a later tick.
        QWidget* m = QApplication::activeModalWidget();
        if (!m || !m->isVisible()) return;
        for (const auto& s : seenModal)
            if (s == m) return;
        seenModal << m;
        // The name is read before closing, since closing may delete the window. It comes from the
        // meta object, so no header of the window's class is needed, but a class without Q_OBJECT
        // would appear under the name of its base.
        r.modal << QString::fromLatin1(m->metaObject()->className());
        closeWindow(m);
    });
    watch.start();
    ShowWatch shows;
    // Installed after the snapshot and just before the path, so only windows shown by the path and
    // the short wait after it are noted.
    qApp->installEventFilter(&shows);
    path();
    // About 100 ms of event processing for windows that are opened by queued calls or short
    // timers. The watch is still running, so a modal window that shows late is closed too.
    for (int i = 0; i < 5; ++i) QTest::qWait(20);
    watch.stop();
    // The list is read from here on; windows that show while the others are being closed must not
    // get into it.
    qApp->removeEventFilter(&shows);
    // Takes the windows that showed and are hidden again, such as a progress window. Those still
    // visible are collected below, and the modal ones are already recorded, so neither is listed
    // twice.
    for (const QPointer<QWidget>& w : shows.shown)
        if (w && !w->isVisible() && !before.contains(w.data()) && !r.modal.contains(QString::fromLatin1(w->metaObject()->className())))
            r.windows << QString::fromLatin1(w->metaObject()->className());
    // Copied into a list of its own first, so that reading and closing windows does not disturb
    // the list being walked.
    QList<QWidget*> fresh;
    for (QWidget* w : shownTopLevels())
        if (!before.contains(w)) fresh << w;
    for (QWidget* w : fresh) {
        r.windows << QString::fromLatin1(w->metaObject()->className());
        // Each text ends with a line break, so that a caption looked for later cannot match across
        // two fields. Text edits give only their first 200 characters, which keeps failure
        // messages readable.
        r.texts += w->windowTitle() + QLatin1Char('\n');
        for (QLineEdit* e : w->findChildren<QLineEdit*>()) r.texts += e->text() + QLatin1Char('\n');
        for (QTextEdit* e : w->findChildren<QTextEdit*>()) r.texts += e->toPlainText().left(200) + QLatin1Char('\n');
    }
    if (reachBoxes)
        for (int i = boxesBefore; i < reachBoxes->count(); ++i) r.boxes << reachBoxes->requests().at(i).text;
    // A caller that passes true goes on working in the window and has to close it itself, as
    // searchHits() and links() do.
    if (!keepWindows)
        for (QWidget* w : fresh) closeWindow(w);
    // Closed windows that delete themselves with deleteLater() are destroyed now, so that the next
    // snapshot and the next search among the top-level widgets do not come upon them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return r;
}

// The item of a menu or its sub-menus with that caption path ("导入›人脉›CSV").
QAction* menuItem(QMenu* menu, const QString& captions)
{
    // The separator has no blanks around it, unlike the “ › ” used in the messages. A slash is
    // part of a caption, as in 显示/隐藏GTD收集器.
    QStringList parts = captions.split(QStringLiteral("›"));
    QAction* found = nullptr;
    while (menu && !parts.isEmpty()) {
        const QString want = parts.takeFirst();
        found = nullptr;
        for (QAction* a : menu->actions()) {
            QString t = a->text();
            // The mnemonic mark is dropped before comparing, and after trimming the caption must
            // match completely. The item is returned whether or not it is visible or enabled;
            // callers check that themselves.
            t.remove(QLatin1Char('&'));
            if (t.trimmed() == want) {
                found = a;
                break;
            }
        }
        if (!found) return nullptr;
        // Null for an item without a sub-menu, which ends the loop.
        menu = found->menu();
    }
    // Captions left over mean that the path went on below an item without a sub-menu. For “导入›人脉”,
    // if 导入 had no sub-menu, the loop would end with 人脉 unread and the answer is null, not the 导入
    // item.
    return parts.isEmpty() ? found : nullptr;
}

// Whether a list or tree of the widget shows a row with that text.
bool listsText(QWidget* w, const QString& text)
{
    // Held in a std::function because the lambda calls itself for the child rows.
    std::function<bool(const QAbstractItemModel*, const QModelIndex&)> walk = [&](const QAbstractItemModel* m,
                                                                              const QModelIndex& parent) {
        for (int r = 0; r < m->rowCount(parent); ++r) {
            // All columns are searched and part of the cell text is enough, so a title also counts
            // when the view puts something before or after it.
            for (int c = 0; c < m->columnCount(parent); ++c)
                if (m->index(r, c, parent).data().toString().contains(text)) return true;
            // Children are looked up under column 0, where Qt's tree models keep them by
            // convention.
            if (walk(m, m->index(r, 0, parent))) return true;
        }
        return false;
    };
    // Hidden lists are searched as well, so a negated call, as after a deletion, means that the
    // text is in none of the widget's lists and not just missing from the visible one.
    for (QAbstractItemView* v : w->findChildren<QAbstractItemView*>())
        if (v->model() && walk(v->model(), QModelIndex())) return true;
    return false;
}

} // namespace

// All rows share one main window, one account and one clock, and Qt Test runs the slots in the
// order they are declared. That order matters: savesShowInOpenViews() renames the task, memo and
// contact that searchHits() and reminders() look for by caption, so it has to stay behind them,
// and a new test that changes the seeded records belongs near the end.
class TestReach : public QObject {
    Q_OBJECT

    std::unique_ptr<FixedClock> clock_;
    // The free function reach() reads this object through the plain pointer reachBoxes, so no path
    // may be run once it has been reset.
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;

    // One record of every kind, each found by the keyword 鲸.
    qint64 task_ = 0, series_ = 0, occurrence_ = 0, contact_ = 0, goal_ = 0;
    // Fixed keys, written explicitly by seed(), so that links and updates can name the records
    // directly. The keys above are given by the insert helpers and are known only after seed() has
    // run.
    const qint64 inBasket_ = 301, memo_ = 302, saying_ = 303, article_ = 304, document_ = 305;

    MainWindow* main() const { return main_.get(); }

    // A top-level menu of the menu bar by caption.
    QMenu* barMenu(const QString& caption) const
    {
        // Only the beginning of the caption is compared, unlike in menuItem(), so a menu whose
        // name is followed by something more, such as a mnemonic in brackets, is still found. The
        // first match wins.
        for (QAction* a : main_->menuBar()->actions()) {
            QString t = a->text();
            t.remove(QLatin1Char('&'));
            if (t.trimmed().startsWith(caption) && a->menu()) return a->menu();
        }
        return nullptr;
    }

    // A path through the menu bar: the item must be shown and enabled.
    Path menuPath(const QString& menu, const QString& item) const
    {
        // The menu and its item are looked up when the path runs, not when the table row is built,
        // so the check sees the state of the menus at that moment.
        return [this, menu, item] {
            QMenu* m = barMenu(menu);
            // A failed QVERIFY2 returns from this lambda only: the row is marked as failed, but
            // reach() and the test function carry on.
            QVERIFY2(m && m->menuAction()->isVisible() && m->menuAction()->isEnabled(), qPrintable(menu));
            QAction* a = menuItem(m, item);
            QVERIFY2(a && a->isVisible() && a->isEnabled(), qPrintable(menu + " › " + item));
            a->trigger();
        };
    }
    Path trayPath(const QString& item) const
    {
        // The tray menu is not part of the menu bar, so its items are looked up from its own root.
        return [this, item] {
            QAction* a = menuItem(main_->icoPopupMenu(), item);
            QVERIFY2(a && a->isVisible() && a->isEnabled(), qPrintable(item));
            a->trigger();
        };
    }
    Path statusPath(const char* name) const
    {
        // The lambda keeps the bare pointer, so the name has to be a string literal or otherwise
        // outlive the table.
        return [this, name] {
            auto* b = main_->statusBar()->findChild<QToolButton*>(QLatin1String(name));
            QVERIFY2(b && b->isVisible(), name);
            // click() does nothing on a disabled button; such a button shows up as a window or
            // view that was not reached.
            b->click();
        };
    }
    Path keyPath(const QKeySequence& key) const
    {
        return [this, key] {
            // Shortcuts of a window work only while it is the active one, and an editor closed by
            // the path before may have taken the activation.
            QApplication::setActiveWindow(main_.get());
            QTest::keySequence(main_.get(), key);
        };
    }

    bool showing(ViewKind kind) const
    {
        // The first test keeps a view that does not exist from being taken as shown when both
        // pointers are null; the last one makes sure that the page is really on the screen.
        return main_->visibleView() && main_->visibleView() == main_->view(kind) && main_->visibleView()->isVisible();
    }

    void seed()
    {
        // Titles begin with 鲸 so that one search finds them all. The records for the 删除 rows begin
        // with 删 instead, so they stay out of that search and can be deleted without taking away a
        // record another test needs.
        task_ = addTask(QStringLiteral("鲸 任务"), kStart, kStart.addDays(1));
        // One occurrence, 3600 to 7200 seconds after the start. The helper returns the keys of the
        // occurrences, of which the first is kept, and hands the key of the series back through
        // the last argument; the attachment below needs the series, links and reminders need the
        // occurrence.
        occurrence_ = addSchedule(QStringLiteral("鲸 日程"), {{kStart.addSecs(3600), kStart.addSecs(7200)}}, false, 0,
                                  &series_)[0];
        // An attachment of the series finds the series itself.
        insert("doc", {{"dbid", series_}, {"dbtype", 2}, {"filename", QStringLiteral("鲸.doc")}});
        contact_ = addContact(QStringLiteral("鲸 人脉"));
        addInBasketItem(inBasket_, QStringLiteral("鲸 收集"), kStart.addDays(-1));
        insert("newnote", {{"keyid", memo_}, {"nodetitle", QStringLiteral("鲸 备忘")}, {"nodetype", 2},
                           {"nodeparentkey", 0}, {"nodelevel", 1}, {"nodeindex", 0}});
        goal_ = insert("target", {{"tagname", QStringLiteral("鲸 目标")}, {"pid", 0}, {"nodelevel", 1}, {"nodeindex", 0}});
        // The titles of this table and the next two are written through EncryptHex(), while
        // searchHits() searches for the plain 鲸 and expects the plain caption back.
        insert("mz_mrmy", {{"keyid", saying_}, {"nodetitle", EncryptHex(QStringLiteral("鲸 名言"))}, {"nodetype", "2"}});
        insert("quillmarchinfo",
               {{"keyid", article_}, {"nodetitle", EncryptHex(QStringLiteral("鲸 推荐"))}, {"nodetype", "2"}});
        insert("dydoc", {{"id", document_}, {"title", EncryptHex(QStringLiteral("鲸 资料"))}, {"nodetype", "2"}});
        // One more of the kinds the 删除 rows delete.
        addTask(QStringLiteral("删 任务"), kStart, kStart.addDays(1));
        addContact(QStringLiteral("删 人脉"));
        // The offset of 100 gives the keys 401 and, for the memo below, 402, clear of the fixed
        // keys 301 to 305.
        addInBasketItem(inBasket_ + 100, QStringLiteral("删 收集"), kStart.addDays(-1));
        insert("newnote", {{"keyid", memo_ + 100}, {"nodetitle", QStringLiteral("删 备忘")}, {"nodetype", 2},
                           {"nodeparentkey", 0}, {"nodelevel", 1}, {"nodeindex", 1}});
        insert("target", {{"tagname", QStringLiteral("删 目标")}, {"pid", 0}, {"nodelevel", 1}, {"nodeindex", 1}});
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestHome::reset();
        // The fixed clock comes first, so that what is built after it already sees the test's time
        // and not the real one.
        clock_ = std::make_unique<FixedClock>(kStart);
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        // reach() is a free function and gets at the answerer through this pointer.
        reachBoxes = boxes_.get();
        // A question on closing a window (save the changes?) is answered No.
        boxes_->setFallback(QMessageBox::No);
        // As the program starts: the services, the modules wired, the window.
        services_ = std::make_unique<SharedServices>();
        // The modules have to be wired before the main window is made and shows their views.
        InstallModules();
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>(QStringLiteral("reach"));
        // Needs the data module of the account, so it cannot come before the line above.
        InstallReminderPolls(account_->data());
        // The records are in the account before the window is first shown.
        seed();
        main_->resize(1300, 900);
        main_->show();
        // Key paths and mouse clicks need a window that is really on the screen and active, so the
        // set-up waits for it here.
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
        QApplication::setActiveWindow(main_.get());
    }
    void cleanupTestCase()
    {
        // Taken down roughly in the reverse order of the set-up: the windows go first, with their
        // deferred deletions carried out, while the account, the services and the clock they may
        // still use exist.
        ReleaseReminderPopupWindow();
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        account_.reset();
        services_.reset();
        boxes_.reset();
        clock_.reset();
    }

    // ---- every navigation button, 视图 item and key shows its view --------
    void navigation_data()
    {
        // An empty button or view item means that the view has no such way in, and navigation()
        // skips that step.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("viewItem");
        QTest::addColumn<QString>("key");
        QTest::newRow("today") << int(ViewKind::Today) << "toolbar01" << "墨舟今日" << "Ctrl+1";
        QTest::newRow("inbox") << int(ViewKind::InBasket) << "toolbar02" << "工作篮" << "Ctrl+2";
        QTest::newRow("goal") << int(ViewKind::Goal) << "toolbar03" << "目标" << "Ctrl+0";
        QTest::newRow("schedule") << int(ViewKind::Schedule) << "toolbar04" << "日程表" << "Ctrl+3";
        QTest::newRow("task") << int(ViewKind::Task) << "toolbar05" << "任务" << "Ctrl+4";
        QTest::newRow("contact") << int(ViewKind::Contact) << "toolbar06" << "人脉" << "Ctrl+5";
        QTest::newRow("document") << int(ViewKind::Document) << "toolbar07" << "日记资料" << "Ctrl+6";
        QTest::newRow("memo") << int(ViewKind::Memo) << "toolbar08" << "备忘录" << "Ctrl+7";
        // The sayings and articles: 工具 › 墨舟资讯, its key and the status line.
        QTest::newRow("info") << int(ViewKind::Sayings) << "" << "" << "Ctrl+9";
    }
    void navigation()
    {
        QFETCH(int, kind);
        QFETCH(QString, button);
        QFETCH(QString, viewItem);
        QFETCH(QString, key);
        const ViewKind k = ViewKind(kind);
        // Moves to another view before each attempt: to the memos, or to the tasks when the memos
        // are the target. Otherwise a button or key that does nothing would pass because its view
        // was already showing from the step before.
        auto away = [this, k] {
            main_->showView(k == ViewKind::Memo ? ViewKind::Task : ViewKind::Memo);
            QVERIFY(!showing(k));
        };
        if (!button.isEmpty()) {
            away();
            QToolButton* b = main_->findNavButton(button);
            QVERIFY(b && b->isVisible());
            reach([b] { b->click(); });
            QVERIFY2(showing(k), "button");
            // The button must also show itself as the current one, not just switch the view.
            QVERIFY(b->isChecked());
        }
        if (!viewItem.isEmpty()) {
            away();
            reach(menuPath(QStringLiteral("视图"), viewItem));
            QVERIFY2(showing(k), "视图 item");
        }
        away();
        reach(keyPath(QKeySequence(key)));
        QVERIFY2(showing(k), "key");
        // This view has neither a navigation button nor a 视图 item in the table, so its two other
        // ways in are tried here.
        if (k == ViewKind::Sayings) {
            away();
            reach(menuPath(QStringLiteral("工具"), QStringLiteral("墨舟资讯")));
            QVERIFY2(showing(k), "工具 › 墨舟资讯");
            away();
            reach(statusPath("infoButton"));
            QVERIFY2(showing(k), "status line 墨舟资讯");
        }
    }

    // ---- every 操作, 工具, tray, status-line and hot-key command ---------
    void commands_data()
    {
        QTest::addColumn<Path>("path");
        QTest::addColumn<QString>("reaches");
        const QString op = QStringLiteral("操作"), tools = QStringLiteral("工具");
        // newRow() copies the name, so the temporary text behind qPrintable() need not outlive the
        // statement.
        auto row = [](const QString& name, const Path& path, const char* reaches) {
            QTest::newRow(qPrintable(name)) << path << QString::fromLatin1(reaches);
        };
        row("操作 新信息", menuPath(op, "新信息"), "CollectorWindow");
        row("操作 新建备忘录", menuPath(op, "新建备忘录"), "MemoEditor");
        row("操作 新建任务", menuPath(op, "新建任务"), "TaskEditor");
        row("操作 新建日程", menuPath(op, "新建日程"), "ScheduleItemEditor");
        row("操作 新建人脉", menuPath(op, "新建人脉"), "ContactEditor");
        // A new reference starts in the template wizard (the default setting).
        row("操作 新建文章", menuPath(op, "新建文章"), "TemplateWizard");
        row("操作 新建目标", menuPath(op, "新建目标"), "GoalEditor");
        row("操作 综合搜索", menuPath(op, "综合搜索"), "GlobalSearchWindow");
        row("工具 密码箱", menuPath(tools, "密码箱"), "SafeWindow");
        row("工具 定时关机", menuPath(tools, "定时关机"), "TimedShutdownDialog");
        row("工具 计时器", menuPath(tools, "计时器"), "StopwatchWindow");
        row("工具 墨舟记帐本", menuPath(tools, "墨舟记帐本"), "AccountBookMainWindow");
        row("工具 选项", menuPath(tools, "选项"), "SettingsDialog");
        row("tray 新信息", trayPath("新信息"), "CollectorWindow");
        row("tray 新建任务", trayPath("新建任务"), "TaskEditor");
        row("tray 新建日程", trayPath("新建日程"), "ScheduleItemEditor");
        row("tray 新建人脉", trayPath("新建人脉"), "ContactEditor");
        // A toggle: it shows the collector only if none is visible, which holds because reach()
        // has closed the one from the row before.
        row("tray 显示/隐藏GTD收集器", trayPath("显示/隐藏GTD收集器"), "CollectorWindow");
        row("tray 选项", trayPath("选项"), "SettingsDialog");
        // This item hangs in the tray's login menu, which is reached by an accessor of its own, so
        // trayPath() does not serve here.
        row("tray 新建/打开帐户", [this] {
            QAction* a = menuItem(main_->trayLoginMenu(), QStringLiteral("新建/打开帐户"));
            QVERIFY(a && a->isVisible());
            a->trigger();
        }, "AccountDialog");
        row("status 密码箱", statusPath("safeButton"), "SafeWindow");
        row("status 墨舟记账本", statusPath("accountBookButton"), "AccountBookMainWindow");
        row("status 计时器", statusPath("stopwatchButton"), "StopwatchWindow");
        // The [HotKey] entries that name a command carry its key.
        row("key 新建日程", keyPath(QKeySequence("Ctrl+Shift+A")), "ScheduleItemEditor");
        row("key 新建任务", keyPath(QKeySequence("Ctrl+Shift+K")), "TaskEditor");
        row("key 新建人脉", keyPath(QKeySequence("Ctrl+Shift+C")), "ContactEditor");
        row("key 新建资料", keyPath(QKeySequence("Ctrl+Shift+J")), "TemplateWizard");
        row("key 新建备忘录", keyPath(QKeySequence("Ctrl+Shift+M")), "MemoEditor");
        row("key 计时器", keyPath(QKeySequence("Alt+F9")), "StopwatchWindow");
        row("key 综合搜索", keyPath(QKeySequence("Ctrl+F")), "GlobalSearchWindow");
    }
    void commands()
    {
        QFETCH(Path, path);
        QFETCH(QString, reaches);
        // Each command starts from the same view, whatever the row before left shown.
        main_->showView(ViewKind::Task);
        const Reached r = reach(path);
        QVERIFY2(r.has(reaches), qPrintable(r.text()));
    }

    // ---- a search hit of every kind opens its record ---------------------
    void searchHits_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("reaches");
        QTest::newRow("task") << "鲸 任务" << "TaskEditor";
        QTest::newRow("schedule occurrence") << "鲸 日程" << "ScheduleItemEditor";
        // The hit is the attachment, but the record to open is the schedule series it belongs to.
        QTest::newRow("schedule item (its attachment)") << "鲸.doc" << "ScheduleItemEditor";
        QTest::newRow("contact") << "鲸 人脉" << "ContactEditor";
        QTest::newRow("in-basket item") << "鲸 收集" << "CollectorWindow";
        QTest::newRow("memo") << "鲸 备忘" << "MemoEditor";
        QTest::newRow("goal") << "鲸 目标" << "GoalEditor";
        // Not a class name but a marker: these hits open no editor, and searchHits() checks the
        // shown view instead.
        QTest::newRow("saying") << "鲸 名言" << "view:Info";
        QTest::newRow("recommended") << "鲸 推荐" << "view:Info";
        QTest::newRow("document") << "鲸 资料" << "ArticleEditor";
    }
    void searchHits()
    {
        QFETCH(QString, caption);
        QFETCH(QString, reaches);
        main_->showView(ViewKind::Task);
        // The search window is kept open, because the hit is clicked in it below. It is then part
        // of the snapshot of the second reach(), so it is not counted as something the hit opened.
        reach(menuPath(QStringLiteral("操作"), QStringLiteral("综合搜索")), true);
        QPointer<GlobalSearchWindow> w = GlobalSearchWindow::shared();
        QVERIFY(w && w->isVisible());
        w->searchEdit->setText(QStringLiteral("鲸"));
        w->searchButton->click();
        // The results may come in after the click, so the row count is polled. Ten is the number
        // of seeded records and attachments containing 鲸, one for each row of the table.
        QTRY_VERIFY(w->results()->rowCount() >= 10);
        int row = -1;
        // Looked up by caption, so the test does not depend on the order in which the search lists
        // its hits.
        for (int i = 0; i < w->results()->rowCount(); ++i)
            if (w->results()->hit(i)->caption == caption) row = i;
        QVERIFY2(row >= 0, qPrintable(caption));
        const QRect at = w->hitList->visualRect(w->results()->index(row, 0));
        const Reached r = reach([&] {
            // A single click first, as a real double click begins, so the row is chosen before it
            // is opened.
            QTest::mouseClick(w->hitList->viewport(), Qt::LeftButton, {}, at.center());
            QTest::mouseDClick(w->hitList->viewport(), Qt::LeftButton, {}, at.center());
        });
        // The window may have closed and deleted itself when the hit was opened; the guarded
        // pointer is null then.
        if (w) w->close();
        if (reaches == QLatin1String("view:Info")) {
            QVERIFY(showing(ViewKind::Sayings));
            return;
        }
        QVERIFY2(r.has(reaches), qPrintable(r.text()));
        // The editor shows that record.
        QVERIFY2(r.texts.contains(caption) || caption.endsWith(QLatin1String(".doc")), qPrintable(r.texts));
    }

    // ---- a due reminder of every kind pops up; 打开项目 opens it ----------
    void reminders_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("reaches");
        QTest::newRow("1 task") << 1 << "鲸 任务" << "TaskEditor";
        QTest::newRow("2 schedule") << 2 << "鲸 日程" << "ScheduleItemEditor";
        // A contact's reminder has a text of its own, so the caption differs from the contact's
        // name although the contact's editor is what opens.
        QTest::newRow("3 contact") << 3 << "鲸 提醒" << "ContactEditor";
        QTest::newRow("4 memo") << 4 << "鲸 备忘" << "MemoEditor";
        QTest::newRow("5 in-basket") << 5 << "鲸 收集" << "CollectorWindow";
    }
    void reminders()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QString, reaches);
        // The reminders of all five kinds are made due together by whichever row runs first; the
        // rows after it use the same popup. A single row can therefore also be run by itself.
        static bool due = false;
        if (!due) {
            // Every kind falls due one minute after now; the timers tick past it.
            const QDateTime at = Clock::now().addSecs(60);
            // Each kind keeps its reminder in a different table, so the due time is written in
            // five ways: a new row for the task and the contact, an update for the occurrence, the
            // in-basket item and the memo.
            QVERIFY(TodayRows::exec("insert into rwtable (groupid, rctitle, alarmdate, gqwtx, rwjindw) values (?,?,?,0,0)",
                                    {task_, QStringLiteral("鲸 任务"), TodayRows::at(at)}));
            QVERIFY(TodayRows::exec("update rctable set isalarm=1, myfield1=0, gqwtx=0, alarmdate=? where id=?",
                                    {TodayRows::at(at), occurrence_}));
            TodayRows::addContactReminder(contact_, QStringLiteral("鲸 提醒"), at);
            QVERIFY(TodayRows::exec("update usernote set txtime=?, gqwtx=0 where keyid=?", {TodayRows::at(at), inBasket_}));
            QVERIFY(TodayRows::exec("update newnote set istx=1, txtime=?, gqwtx=0 where keyid=?",
                                    {TodayRows::at(at), memo_}));
            // Six steps of 15 seconds are 90 in all; the due time at 60 is reached with the fourth
            // step. The polls are called by hand after each step, so the test does not wait for
            // real timers.
            for (int tick = 0; tick < 6; ++tick) {
                clock_->advance(15);
                account_->data()->alarmTimerTimer();
                account_->data()->pollMemoReminders();
            }
            due = true;
        }
        // The popup came up outside reach(), which closes only windows that its own path opened,
        // so it stays there for the next row.
        ReminderPopup* pop = ReminderPopupWindow(false);
        QVERIFY(pop && pop->isVisible());
        int row = -1;
        for (int i = 0; i < pop->model()->rowCount(); ++i)
            if (pop->model()->entry(i).record.kind == kind) row = i;
        // The message gives the number of entries, which tells an empty popup from one where just
        // this kind is missing.
        QVERIFY2(row >= 0, qPrintable(QStringLiteral("kind %1 of %2 entries").arg(kind).arg(pop->model()->rowCount())));
        QCOMPARE(pop->model()->entry(row).caption, caption);
        pop->selectRow(row);
        auto* open = TestWidgets::findByText<QAbstractButton>(pop, QStringLiteral("打开项目"));
        QVERIFY(open);
        // A disabled button prints whether an opener is registered for the kind, so a missing
        // registration can be told from a row that was not selected.
        QVERIFY2(open->isEnabled(), qPrintable(QStringLiteral("opener %1").arg(bool(ReminderOpenerFor(kind)))));
        const Reached r = reach([open] { open->click(); });
        QVERIFY2(r.has(reaches), qPrintable(r.text()));
    }

    // ---- a link of every kind in a link-aware memo opens its record -------
    void links_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reaches");
        QTest::newRow("task") << "Task" << "TaskEditor";
        QTest::newRow("schedule") << "Schedule" << "ScheduleItemEditor";
        QTest::newRow("contact") << "Contact" << "ContactEditor";
        // The link sits in a memo that is open before the click, so only a second memo editor
        // satisfies this row.
        QTest::newRow("note") << "Note" << "MemoEditor";
        QTest::newRow("references") << "References" << "ArticleEditor";
        QTest::newRow("diary") << "Diary" << "ArticleEditor";
        QTest::newRow("goal") << "Goal" << "GoalEditor";
    }
    void links()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reaches);
        // Built here and not in the table, as a name for each link kind with the record it points
        // to. References and Diary both point to the one seeded document and open the same editor.
        const QHash<QString, qint64> ids{{"Task", task_},       {"Schedule", occurrence_}, {"Contact", contact_},
                                         {"Note", memo_},       {"References", document_}, {"Diary", document_},
                                         {"Goal", goal_}};
        // A new memo holds the link.
        main_->showView(ViewKind::Task);
        reach(menuPath(QStringLiteral("操作"), QStringLiteral("新建备忘录")), true);
        QWidget* memo = nullptr;
        // Kept open by the call above; found by class name among the visible windows.
        for (QWidget* w : shownTopLevels())
            if (w->inherits("MemoEditor")) memo = w;
        QVERIFY(memo);
        auto* text = memo->findChild<LinkTextEdit*>(QStringLiteral("notetext"));
        QVERIFY(text);
        text->setFocus();
        text->insertPlainText(QStringLiteral("见 ") + InternalLink::token(kind, ids.value(kind)) + QStringLiteral(" 。"));
        // The links may be recognised some time after the text changes, so their number is polled.
        QTRY_COMPARE(text->links().size(), 1);
        const LinkTextEdit::Link link = text->links().first();
        QTextCursor c(text->document());
        // Two characters past its start, so that the click falls inside the link and not on its
        // edge with the plain text before it.
        c.setPosition(link.start + 2);
        const QPoint at = text->cursorRect(c).center();
        const Reached r = reach([&] { QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, at); });
        // The memo was opened with keepWindows, so it is closed here. It has unsaved text; a
        // question about saving it gets the fallback answer No.
        memo->close();
        QCoreApplication::processEvents();
        QVERIFY2(r.has(reaches), qPrintable(r.text()));
    }

    // ---- every 导入, 导出 and OutLook同步 item opens its window -----------
    void exchangeItems()
    {
        main_->showView(ViewKind::Task);
        QMenu* file = barMenu(QStringLiteral("文件"));
        QVERIFY(file);
        // Counted so that the test cannot pass with menus that hold no visible item.
        int items = 0;
        for (const char* sub : {"导入", "导出", "OutLook同步"}) {
            QAction* top = menuItem(file, QString::fromUtf8(sub));
            QVERIFY2(top && top->isVisible() && top->isEnabled(), sub);
            // Goes down through the sub-menus and triggers the leaves only; an item with a
            // sub-menu just adds its caption to the name used in messages.
            std::function<void(QMenu*, const QString&)> walk = [&](QMenu* m, const QString& where) {
                for (QAction* a : m->actions()) {
                    if (a->isSeparator() || !a->isVisible()) continue;
                    const QString name = where + QStringLiteral(" › ") + a->text();
                    if (a->menu()) {
                        walk(a->menu(), name);
                        continue;
                    }
                    // Ends the walk of this menu only; the failure is recorded, while the menus
                    // above and beside it may still be walked.
                    QVERIFY2(a->isEnabled(), qPrintable(name));
                    const Reached r = reach([a] { a->trigger(); });
                    // A sync shows its progress window while it runs and
                    // says how it ended.
                    QVERIFY2(r.any(), qPrintable(name + ": nothing opened"));
                    ++items;
                }
            };
            walk(top->menu(), QString::fromUtf8(sub));
        }
        QVERIFY(items > 0);
    }

    // ---- Ctrl+N and 打印预览 act on the shown view -------------------------
    void viewCommands_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("newItem");  // the editor Ctrl+N opens
        QTest::addColumn<bool>("previews");    // 打印预览 offered
        QTest::newRow("inbox") << int(ViewKind::InBasket) << "CollectorWindow" << false;
        QTest::newRow("goal") << int(ViewKind::Goal) << "GoalEditor" << true;
        QTest::newRow("schedule") << int(ViewKind::Schedule) << "ScheduleItemEditor" << true;
        QTest::newRow("task") << int(ViewKind::Task) << "TaskEditor" << true;
        QTest::newRow("contact") << int(ViewKind::Contact) << "ContactEditor" << true;
        QTest::newRow("document") << int(ViewKind::Document) << "TemplateWizard" << false;
        QTest::newRow("memo") << int(ViewKind::Memo) << "MemoEditor" << false;
    }
    void viewCommands()
    {
        QFETCH(int, kind);
        QFETCH(QString, newItem);
        QFETCH(bool, previews);
        QVERIFY(main_->showView(ViewKind(kind)));
        // The same key opens a different editor for each view, so the class name shows that the
        // command went to the page on display.
        const Reached n = reach(keyPath(QKeySequence("Ctrl+N")));
        QVERIFY2(n.has(newItem), qPrintable(n.text()));
        QCOMPARE(main_->printPreviewAction()->isEnabled(), previews);
        if (previews) {
            // Pressed only where the command is offered. The preview dialog is Qt's own and runs
            // modally, so the timer in reach() closes it.
            const Reached p = reach(keyPath(QKeySequence("Ctrl+P")));
            QVERIFY2(p.has(QStringLiteral("QPrintPreviewDialog")), qPrintable(p.text()));
        }
    }

    // ---- the menu commands on the shown view follow what it supports -----
    // Every view of the registry, and a page added later through it: 打印预览,
    // 打印 and 到今天 are offered and 删除 shown exactly where the view has
    // them, and their keys reach the page.
    void commandsFollowWhatTheViewSupports_data()
    {
        QTest::addColumn<int>("kind");
        // The registry can be asked here because Qt Test runs initTestCase(), which installs the
        // modules, before the data functions. A view added to the program gets its row without a
        // change to this table.
        for (ViewKind k : ModuleRegistry::views()) QTest::newRow(qPrintable(ModuleRegistry::caption(k))) << int(k);
        // A number beyond the last real kind, so it cannot collide with a registered view.
        QTest::newRow("a page added later") << int(ViewKind::Count) + 1;
    }
    void commandsFollowWhatTheViewSupports()
    {
        QFETCH(int, kind);
        const ViewKind k = ViewKind(kind);
        QList<int> ran;
        // True only for the extra row, since its number has no factory yet.
        const bool added = !ModuleRegistry::has(k);
        // The factory and the page both refer to the local list, so the factory must not outlive
        // this function; the last lines take it out again.
        if (added) ModuleRegistry::setFactory(k, [&ran](QWidget* p) { return new AddedPage(p, &ran); });
        QVERIFY(main_->showView(k));
        ModuleView* v = main_->visibleView();
        QVERIFY(v && v == main_->view(k));
        // Every command of the table has its menu item or key, each enabled
        // exactly where the shown view supports it (删除 not even shown).
        for (int c = 0; c < int(ViewCommand::Count); ++c) {
            const ViewCommand command = ViewCommand(c);
            const QList<QAction*> actions = main_->viewCommandActions(command);
            // An empty list would let the loop below pass without checking anything.
            QVERIFY2(!actions.isEmpty(), qPrintable(QStringLiteral("command %1 has no item or key").arg(c)));
            for (QAction* a : actions) {
                const QString what = QStringLiteral("command %1 (%2 %3)").arg(c).arg(a->text(), a->shortcut().toString());
                QVERIFY2(a->isEnabled() == v->supports(command), qPrintable(what));
                if (command == ViewCommand::Delete) QVERIFY2(a->isVisible() == v->supports(command), qPrintable(what));
            }
        }
        QCOMPARE(menuItem(barMenu(QStringLiteral("文件")), QStringLiteral("打印"))->isEnabled(), v->supports(ViewCommand::Print));
        // The program's own views stop here, so the keys below run no real command on them.
        if (!added) return;
        reach(keyPath(QKeySequence("Ctrl+P")));
        reach(keyPath(QKeySequence("Ctrl+T")));
        // The exact list shows that each key ran its command once, in the order pressed, and that
        // nothing else reached the page.
        QCOMPARE(ran, (QList<int>{int(ViewCommand::PrintPreview), int(ViewCommand::GoToday)}));
        // Leaves the added page before its factory is withdrawn, so the window does not stay on a
        // view the registry no longer knows.
        main_->showView(ViewKind::Task);
        ModuleRegistry::setFactory(k, nullptr);
    }

    // ---- a record saved in its editor shows changed in every open view ---
    void savesShowInOpenViews_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QList<int>>("views");
        QTest::newRow("task") << "task" << "鲸 任务" << QList<int>{int(ViewKind::Task), int(ViewKind::Today)};
        QTest::newRow("memo") << "memo" << "鲸 备忘" << QList<int>{int(ViewKind::Memo)};
        QTest::newRow("contact") << "contact" << "鲸 人脉" << QList<int>{int(ViewKind::Contact)};
    }
    void savesShowInOpenViews()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QList<int>, views);
        // Each view is shown with the old title first, so that it is already open and filled when
        // the record is saved, which is the case this test is about.
        for (int v : views) {
            QVERIFY(main_->showView(ViewKind(v)));
            QTRY_VERIFY2(listsText(main_->view(ViewKind(v)), title), qPrintable(QStringLiteral("view %1").arg(v)));
        }
        // The new title, for example “鲸 改名 task”, does not contain the old one “鲸 任务”, and the old
        // rows cannot match it, so finding it below proves that the change arrived.
        const QString renamed = QStringLiteral("鲸 改名 ") + kind;
        if (kind == QLatin1String("task")) {
            Tasks::OpenTaskEditor(task_);
            QPointer<TaskEditor> e = TaskEditor::sharedEditor(false);
            QVERIFY(e && e->isVisible());
            typeOver(e->subjectEdit, renamed);
            // Saved before closing; a close with unsaved changes could ask, get the fallback
            // answer No and lose the edit.
            e->actSave->trigger();
            e->close();
        } else if (kind == QLatin1String("memo")) {
            Records::OpenMemo(memo_);
            QPointer<MemoEditor> e = MemoEditor::openEditorOf(memo_);
            QVERIFY(e && e->isVisible());
            typeOver(e->subjectEdit, renamed);
            e->actSave->trigger();
            e->close();
        } else {
            // The call returns a more general pointer, so it is cast; a null result is caught by
            // the check below.
            QPointer<ContactEditor> e = qobject_cast<ContactEditor*>(Contacts::ShowContactEditor(contact_));
            QVERIFY(e && e->isVisible());
            auto* name = e->findChild<QLineEdit*>(QStringLiteral("uname"));
            QVERIFY(name);
            typeOver(name, renamed);
            e->actSave->trigger();
            e->close();
        }
        QCoreApplication::processEvents();
        for (int v : views) {
            QVERIFY(main_->showView(ViewKind(v)));
            QTRY_VERIFY2(listsText(main_->view(ViewKind(v)), renamed), qPrintable(QStringLiteral("view %1").arg(v)));
        }
    }

    // ---- the hidden 全局 items act on the shown view through their keys ---
    void globalKeys_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<HookCheck>("acted");
        // The page is fetched each time the check runs, because the view may not exist yet when
        // the table is built.
        auto tasks = [this] { return qobject_cast<TasksPage*>(main_->view(ViewKind::Task)); };
        auto schedule = [this] { return qobject_cast<SchedulePage*>(main_->view(ViewKind::Schedule)); };
        QTest::newRow("待办事项") << int(ViewKind::Task) << "Ctrl+L"
                              << HookCheck([tasks] { return tasks()->pages()->currentIndex() == 1; });
        QTest::newRow("天视图") << int(ViewKind::Schedule) << "Ctrl+D"
                             << HookCheck([schedule] { return schedule()->currentView() == SchedulePage::View::Day; });
        QTest::newRow("周视图") << int(ViewKind::Schedule) << "Ctrl+W"
                             << HookCheck([schedule] { return schedule()->currentView() == SchedulePage::View::Week; });
        QTest::newRow("月视图") << int(ViewKind::Schedule) << "Ctrl+M"
                             << HookCheck([schedule] { return schedule()->currentView() == SchedulePage::View::Month; });
    }
    void globalKeys()
    {
        QFETCH(int, kind);
        QFETCH(QString, key);
        QFETCH(HookCheck, acted);
        QVERIFY(main_->showView(ViewKind(kind)));
        // The page must not already be in the wanted state, or a key without effect would pass.
        // The schedule rows each ask for a different view, so one row does not prepare the next
        // one's answer.
        QVERIFY(!acted());
        reach(keyPath(QKeySequence(key)));
        QVERIFY(acted());
    }

    // ---- 删除 acts on the row chosen in the shown view ----------------------
    void deleteInView_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("count"); // rows of that title left
        QTest::newRow("task") << int(ViewKind::Task) << "删 任务" << "select count(*) from mytask where rctitle=?";
        QTest::newRow("contact") << int(ViewKind::Contact) << "删 人脉" << "select count(*) from userinfo where uname=?";
        QTest::newRow("memo") << int(ViewKind::Memo) << "删 备忘" << "select count(*) from newnote where nodetitle=?";
        QTest::newRow("inbox") << int(ViewKind::InBasket) << "删 收集" << "select count(*) from usernote where nodetitle=?";
        QTest::newRow("goal") << int(ViewKind::Goal) << "删 目标" << "select count(*) from target where tagname=?";
    }
    void deleteInView()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, count);
        QVERIFY(main_->showView(ViewKind(kind)));
        // Exactly one row before, so that zero afterwards can only come from the deletion.
        QCOMPARE(TodayRows::count(count, {title}), 1);
        // The row clicked where the view lists it.
        QAbstractItemView* list = nullptr;
        QModelIndex row;
        for (QAbstractItemView* v : main_->view(ViewKind(kind))->findChildren<QAbstractItemView*>()) {
            // Only a visible list can be clicked, so hidden ones are passed over.
            if (!v->isVisible() || !v->model()) continue;
            // Searches from the first cell down, child rows included, and stops at one hit.
            // match() looks in the column of its start index, so the title has to be in the first
            // column of the list.
            const QModelIndexList found = v->model()->match(v->model()->index(0, 0), Qt::DisplayRole, title, 1,
                                                            Qt::MatchContains | Qt::MatchRecursive);
            if (found.isEmpty()) continue;
            list = v;
            row = found.first();
            break;
        }
        QVERIFY2(list, "row not listed");
        // Brings the row into the visible part and opens the tree above it if needed; otherwise
        // its rectangle could be empty or lie outside, and the click would miss.
        list->scrollTo(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        // 删除 asks first; Yes.
        boxes_->queue(QMessageBox::Yes);
        reach(menuPath(QStringLiteral("操作"), QStringLiteral("删除")));
        // The record must go from the account and, in the next check, from the lists of the view,
        // so a row that is only hidden or a list that is not refreshed fails.
        QTRY_COMPARE(TodayRows::count(count, {title}), 0);
        QVERIFY(!listsText(main_->view(ViewKind(kind)), title));
    }
};

QM_TEST_MAIN(TestReach)
#include "tst_reach.moc"
