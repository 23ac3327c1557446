// Every widget a user can act on and the longest stop of the main thread
// each act brings: not only the commands of the menus (bench_commands) but
// what the user clicks and types in the windows themselves, found from the
// widgets of the running program, so one added later is swept without being
// named here:
// - every enabled, shown button and tool button (a bar of letters and its
//   全部 included; a button's menu followed, each item an act of its own),
//   every item of the main menu, every tab of a tab bar and what shows on
//   each tab, every section of a view's header;
// - the first and the last row of every list, table and tree: clicked,
//   double-clicked, and Enter on it; its context menu opened as the user
//   opens it (a right click on the row), each item an act;
// - every line edit and combo box: a one-character text that most records
//   hold ("1") typed, then Enter, then the button beside the edit; a list
//   to choose from: its last item, then its first;
// - a selection of many rows (Ctrl+A, and the first 36) in each view that
//   takes one, followed by each command that acts on it (each item of the
//   context menu opened on the selection, and Delete), answered 是, on a
//   copy of the account;
// - and the same in each dialog or window these open, one level deep, the
//   buttons that close it aside (it is answered with 取消 or its default,
//   as bench_commands answers).
// The contexts: the main window as the program starts (its menus, its
// navigation bar, its status line and the start page), each page the
// navigation bar shows (its first open timed cold, in a fresh process),
// and each window an act of those opened (its first open timed cold).
// Acts of a context share a process one after another (what one left open
// closed, the page shown again); after an act that changed the account, or
// left the program where it cannot go on, a fresh process goes on with the
// account copied anew. The stop is measured as bench_commands measures it
// (bench/BenchSweep.h); a stop over 0.5 s is a FAIL line and fails the exit
// status (in the quick run only an act whose work does not end does). What
// the sweep could not reach is listed with why. The quick run of CI
// (bench/run-all --quick) samples a dozen acts of each context, spread over
// them, in one process, and looks into three windows: it sees that the
// sweep still runs.
//   QM_BENCH_ROWS=100000  QM_BENCH_WIDGETS=<regex on the context>
//   QM_BENCH_CAP_S=<cap per act, 300>  QM_BENCH_DESKTOP=1 (xcb on an Xvfb of
//   its own with openbox)  QM_BENCH_ACTS_LOG=<file>: each act as it ends
//   (when it began on the system's monotonic clock, when its longest stop
//   began and how long it was), to hold beside a probe from outside
#include "bench/BenchColdStart.h"
#include "bench/BenchDesktop.h"
#include "bench/BenchEveryKind.h"
#include "bench/BenchFreeze.h"
#include "bench/BenchSweep.h"
#include "core/DataModule.h"
#include "platform/Shell.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QWidgetAction>
#include <memory>
#include <sqlite3.h>

namespace {

using namespace bench::sweep;

// ---------------------------------------------------------------- acting as the user does

void sendMouse(QWidget* w, QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::KeyboardModifiers mods = {})
{
    if (!w) return;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, mods);
    QApplication::sendEvent(w, &e);
}

void clickAt(QWidget* w, const QPoint& at, Qt::KeyboardModifiers mods = {})
{
    QPointer<QWidget> p(w);
    sendMouse(p, QEvent::MouseButtonPress, at, Qt::LeftButton, mods);
    sendMouse(p, QEvent::MouseButtonRelease, at, Qt::LeftButton, mods);
}

void doubleClickAt(QWidget* w, const QPoint& at)
{
    QPointer<QWidget> p(w);
    clickAt(p, at);
    sendMouse(p, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    sendMouse(p, QEvent::MouseButtonRelease, at, Qt::LeftButton);
}

void pressKey(QWidget* w, int key, Qt::KeyboardModifiers mods = {}, const QString& text = {})
{
    QPointer<QWidget> p(w);
    if (!p) return;
    p->setFocus(Qt::OtherFocusReason);
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(p, &press);
    if (!p) return;
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(p, &release);
}

// A right click, as the window system sends it: the press, the request
// for a context menu, the release.
void rightClickAt(QWidget* w, const QPoint& at)
{
    QPointer<QWidget> p(w);
    sendMouse(p, QEvent::MouseButtonPress, at, Qt::RightButton);
    if (!p) return;
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, p->mapToGlobal(at));
    QApplication::sendEvent(p, &e);
    sendMouse(p, QEvent::MouseButtonRelease, at, Qt::RightButton);
}

// Runs the event loop until what an untimed step started is over (a page
// read, a filter applied), answering as the sweep answers.
void untimed(MainWindow& main, const std::function<void()>& step)
{
    const Outcome o = runCommand(main, step, 60000, 20000, 50);
    (void)o;
}

// ---------------------------------------------------------------- what the user can act on

// The text typed into every field: a digit that nearly every record of the
// bench's account holds (in its title's number, phone or amount).
const QString kTyped = QStringLiteral("1");
// The rows of the smaller selection.
constexpr int kSomeRows = 36;
// A sub-menu of more items than this is taken as a list: its first and last.
constexpr int kListItems = 6;
// The quick run of CI: the acts of a context it runs, and the windows it looks into.
constexpr int kQuickActs = 12;
constexpr int kQuickWindows = 3;

struct Act {
    QString id;
    std::function<void()> before; // untimed: what the user does first (a tab chosen, a row chosen)
    std::function<void()> run;    // timed
    bool answersYes = false;      // a command on a selection: its question answered 是
};

struct Found {
    QList<Act> acts;
    QStringList unreached; // "what (why)"
    QSet<QString> ids;

    void add(Act a)
    {
        const QString base = a.id;
        for (int n = 2; ids.contains(a.id); ++n) a.id = base + QStringLiteral(" (%1)").arg(n);
        ids.insert(a.id);
        acts.append(std::move(a));
    }
};

QString nameOf(QWidget* w)
{
    QString n;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) n = plainCaption(b->text());
    if (n.isEmpty() && !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) n = w->objectName();
    if (n.isEmpty()) n = plainCaption(w->toolTip()).left(24);
    if (auto* e = qobject_cast<QLineEdit*>(w); n.isEmpty() && e) n = e->placeholderText();
    if (n.isEmpty()) n = QString::fromLatin1(w->metaObject()->className());
    return n;
}

// The widget as the user finds it: the nearest named container, then its name.
QString whereIs(QWidget* w, QWidget* root)
{
    for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_")))
            return p->objectName() + QLatin1Char('/') + nameOf(w);
    return nameOf(w);
}

// Whether w lives inside a composite widget that is acted on as a whole.
bool insideComposite(QWidget* w, QWidget* root)
{
    for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QTabBar*>(p) ||
            qobject_cast<QHeaderView*>(p) || qobject_cast<QScrollBar*>(p) || qobject_cast<QMenu*>(p))
            return true;
    return false;
}

// The items of a menu, its sub-menus followed: each an act that makeAct
// makes from its id and the captions that lead to it.
using MenuActMaker = std::function<Act(const QString& id, const QStringList& trail)>;

void menuItems(Found& out, const QString& path, QMenu* m, const QStringList& trail, bool askItems, const MenuActMaker& makeAct)
{
    if (askItems) Q_EMIT m->aboutToShow(); // as when the user opens it: some menus decide their items then
    // A sub-menu of many items of one kind (the groups to move to, the
    // labels to give) is a list: its first and its last item, as with rows.
    QList<QAction*> items;
    for (QAction* a : m->actions())
        if (!a->isSeparator() && !qobject_cast<QWidgetAction*>(a) && a->isVisible() && !a->menu()) items << a;
    const bool list = !trail.isEmpty() && items.size() > kListItems;
    for (QAction* a : m->actions()) {
        if (a->isSeparator() || qobject_cast<QWidgetAction*>(a) || !a->isVisible()) continue;
        if (list && !a->menu() && a != items.constFirst() && a != items.constLast()) continue;
        const QString caption = captionOf(a);
        const QString id = path + kArrow + caption;
        if (!a->isEnabled()) {
            out.unreached << id + QStringLiteral(" (disabled)");
            continue;
        }
        if (a->menu()) menuItems(out, id, a->menu(), trail + QStringList{caption}, askItems, makeAct);
        else out.add(makeAct(id, trail + QStringList{caption}));
    }
}

// The action a trail of captions leads to in menu.
QAction* actionAt(QMenu* menu, const QStringList& trail)
{
    QAction* found = nullptr;
    for (const QString& step : trail) {
        found = nullptr;
        if (!menu) break;
        for (QAction* x : menu->actions())
            if (!x->isSeparator() && x->isVisible() && captionOf(x) == step) found = x;
        menu = found ? found->menu() : nullptr;
    }
    return found;
}

// Items of a menu that exists as an object (the main menu, a button's):
// triggered as bench_commands triggers them.
MenuActMaker triggerIn(QMenu* menu, const std::function<void()>& reach)
{
    QPointer<QMenu> m(menu);
    return [m, reach](const QString& id, const QStringList& trail) {
        return Act{id, reach, [m, trail] {
                       if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
                       if (QAction* a = m ? actionAt(m, trail) : nullptr) a->trigger();
                       else note(QStringLiteral("the item was gone"));
                   }};
    };
}

// Once a popup menu shows, clicks through it as the user does: the items of
// trail in turn (an item with a sub-menu opens it), the last one chosen. A
// menu may be run by exec(), which returns only once it closes: the clicks
// come from a timer inside its loop.
void clickThroughPopup(const QStringList& trail)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    auto step = std::make_shared<int>(0);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, trail, step, waited] {
        auto finish = [poll] {
            poll->stop();
            poll->deleteLater();
        };
        if (waited->elapsed() > 3000) {
            note(QStringLiteral("the menu did not show the item"));
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            return finish();
        }
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        QAction* found = nullptr;
        for (QAction* x : menu->actions())
            if (!x->isSeparator() && x->isVisible() && captionOf(x) == trail[*step]) found = x;
        if (!found) return; // a sub-menu still opening
        const bool last = *step == trail.size() - 1;
        ++*step;
        if (last) finish();
        clickAt(menu, menu->actionGeometry(found).center());
    });
    poll->start();
}

// Calls use with the popup menu that opens after open(), then closes it.
void readPopup(const std::function<void()>& open, const std::function<void(QMenu*)>& use)
{
    bool done = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (done || !menu) return;
        done = true;
        use(menu);
        menu->close();
    });
    poll.start();
    open();
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    poll.stop();
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    QCoreApplication::processEvents();
}

// A right click on a view's row, as the user opens its context menu.
void rightClickRow(QAbstractItemView* v, const QModelIndex& at)
{
    if (!v || !at.isValid()) return;
    v->scrollTo(at);
    const QRect r = v->visualRect(at);
    rightClickAt(v->viewport(), r.isValid() ? r.center() : QPoint(5, 5));
}

// The items of the context menu open() brings up, each an act: reach
// (untimed), then the menu opened and the item chosen.
void contextMenuItems(Found& out, const QString& path, const std::function<void()>& reach, const std::function<void()>& open,
                      bool yes)
{
    reach();
    readPopup(open, [&](QMenu* menu) {
        menuItems(out, path, menu, {}, false, [reach, open, yes](const QString& id, const QStringList& trail) {
            return Act{id, reach, [open, trail] {
                           clickThroughPopup(trail);
                           open();
                       },
                       yes};
        });
    });
}

QModelIndex firstRow(QAbstractItemView* v)
{
    QAbstractItemModel* m = v->model();
    return m && m->rowCount(v->rootIndex()) > 0 ? m->index(0, 0, v->rootIndex()) : QModelIndex();
}

QModelIndex lastRow(QAbstractItemView* v)
{
    QAbstractItemModel* m = v->model();
    if (!m || m->rowCount(v->rootIndex()) == 0) return {};
    QModelIndex last = m->index(m->rowCount(v->rootIndex()) - 1, 0, v->rootIndex());
    if (auto* tree = qobject_cast<QTreeView*>(v))
        while (tree->isExpanded(last) && m->rowCount(last) > 0) last = m->index(m->rowCount(last) - 1, 0, last);
    return last;
}

QModelIndex rowBelow(QAbstractItemView* v, int n)
{
    QAbstractItemModel* m = v->model();
    const int rows = m ? m->rowCount(v->rootIndex()) : 0;
    return rows ? m->index(std::min(n, rows - 1), 0, v->rootIndex()) : QModelIndex();
}

// Clicks the row as the user does (scrolled to first).
void clickRow(QAbstractItemView* v, const QModelIndex& at, Qt::KeyboardModifiers mods = {})
{
    if (!v || !at.isValid()) return;
    v->scrollTo(at);
    const QRect r = v->visualRect(at);
    if (r.isValid()) clickAt(v->viewport(), r.center(), mods);
    else note(QStringLiteral("the row is not shown"));
}

// The rows, the header, the context menu and the selections of a view.
void viewActs(Found& out, QAbstractItemView* view, QWidget* root, const std::function<void()>& reach)
{
    QPointer<QAbstractItemView> v(view);
    const QString where = whereIs(view, root);
    if (QHeaderView* h = qobject_cast<QTreeView*>(view) ? static_cast<QTreeView*>(view)->header()
                         : qobject_cast<QTableView*>(view) ? static_cast<QTableView*>(view)->horizontalHeader()
                                                           : nullptr;
        h && h->isVisible() && h->isEnabled()) {
        QPointer<QHeaderView> header(h);
        for (int visual = 0; visual < h->count(); ++visual) {
            const int logical = h->logicalIndex(visual);
            if (h->isSectionHidden(logical)) continue;
            const QString caption = plainCaption(h->model() ? h->model()->headerData(logical, h->orientation()).toString() : QString());
            out.add({where + kArrow + QStringLiteral("header ") + (caption.isEmpty() ? QString::number(visual) : caption), reach,
                     [header, logical] {
                         if (!header) return;
                         const QPoint at(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2, header->height() / 2);
                         clickAt(header->viewport(), at);
                     }});
        }
    }
    if (!firstRow(view).isValid()) {
        out.unreached << where + QStringLiteral(" (no rows to act on)");
        return;
    }
    for (const bool last : {false, true}) {
        const QString row = where + kArrow + (last ? QStringLiteral("last row") : QStringLiteral("first row"));
        auto rowOf = [v, last] { return !v ? QModelIndex() : last ? lastRow(v) : firstRow(v); };
        out.add({row + QStringLiteral(" click"), reach, [v, rowOf] { clickRow(v, rowOf()); }});
        out.add({row + QStringLiteral(" double-click"), reach, [v, rowOf] {
                     if (!v) return;
                     const QModelIndex at = rowOf();
                     v->scrollTo(at);
                     doubleClickAt(v->viewport(), v->visualRect(at).center());
                 }});
        out.add({row + QStringLiteral(" Enter"), [reach, v, rowOf] { reach(); clickRow(v, rowOf()); },
                 [v] { pressKey(v, Qt::Key_Return); }});
    }
    // Its context menu, opened on the first row, each item an act.
    contextMenuItems(out, where + kArrow + QStringLiteral("context menu"), reach, [v] {
        if (v) rightClickRow(v, firstRow(v));
    }, false);
    const QAbstractItemView::SelectionMode mode = view->selectionMode();
    if (mode != QAbstractItemView::ExtendedSelection && mode != QAbstractItemView::MultiSelection) return;
    // The selections, each followed by the commands on it.
    struct Selection {
        QString name;
        std::function<void()> make;
    };
    const QList<Selection> selections{
        {QStringLiteral("Ctrl+A"), [v] { clickRow(v, v ? firstRow(v) : QModelIndex()); pressKey(v, Qt::Key_A, Qt::ControlModifier); }},
        {QStringLiteral("%1 rows").arg(kSomeRows), [v] {
             clickRow(v, v ? firstRow(v) : QModelIndex());
             clickRow(v, v ? rowBelow(v, kSomeRows - 1) : QModelIndex(), Qt::ShiftModifier);
         }}};
    for (const Selection& s : selections) {
        const QString chosen = where + kArrow + QStringLiteral("select ") + s.name;
        out.add({chosen, reach, s.make});
        const auto reachChosen = [reach, make = s.make] {
            reach();
            make();
        };
        contextMenuItems(out, chosen + kArrow + QStringLiteral("context menu"), reachChosen, [v] {
            if (v && v->selectionModel() && !v->selectionModel()->selectedRows().isEmpty())
                rightClickRow(v, v->selectionModel()->selectedRows().constFirst());
        }, true);
        out.add({chosen + kArrow + QStringLiteral("Delete"), [reach, make = s.make] { reach(); make(); },
                 [v] { pressKey(v, Qt::Key_Delete); }, true});
    }
}

// The button beside an edit: the nearest shown button to its right on its line.
QAbstractButton* buttonBeside(QWidget* edit)
{
    QWidget* parent = edit->parentWidget();
    if (!parent) return nullptr;
    const QRect e(edit->mapTo(parent, QPoint(0, 0)), edit->size());
    QAbstractButton* best = nullptr;
    int bestGap = 1 << 30;
    for (QAbstractButton* b : parent->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        if (!b->isVisible() || !b->isEnabled()) continue;
        const QRect r(b->mapTo(parent, QPoint(0, 0)), b->size());
        const int gap = r.left() - e.right();
        if (gap >= -2 && gap < bestGap && std::abs(r.center().y() - e.center().y()) < std::max(e.height(), r.height())) {
            best = b;
            bestGap = gap;
        }
    }
    return best;
}

void fieldActs(Found& out, QWidget* field, QWidget* root, const std::function<void()>& reach)
{
    const QString where = whereIs(field, root);
    auto* combo = qobject_cast<QComboBox*>(field);
    if (combo && !combo->isEditable()) {
        QPointer<QComboBox> c(combo);
        if (combo->count() == 0) {
            out.unreached << where + QStringLiteral(" (an empty list)");
            return;
        }
        out.add({where + kArrow + QStringLiteral("last item"), reach, [c] { pressKey(c, Qt::Key_End); }});
        out.add({where + kArrow + QStringLiteral("first item"), reach, [c] { pressKey(c, Qt::Key_Home); }});
        return;
    }
    QPointer<QLineEdit> e(combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(field));
    if (!e) return;
    const auto clear = [e] {
        if (!e) return;
        e->setFocus(Qt::OtherFocusReason);
        e->selectAll();
        pressKey(e, Qt::Key_Delete);
    };
    const auto type = [e] { pressKey(e, 0, {}, kTyped); };
    out.add({where + kArrow + QStringLiteral("type “%1”").arg(kTyped), [reach, clear] { reach(); clear(); }, type});
    out.add({where + kArrow + QStringLiteral("Enter"), [reach, clear, type] { reach(); clear(); type(); },
             [e] { pressKey(e, Qt::Key_Return); }});
    if (QAbstractButton* beside = buttonBeside(combo ? static_cast<QWidget*>(combo) : e.data())) {
        QPointer<QAbstractButton> b(beside);
        out.add({where + kArrow + QStringLiteral("beside it: ") + nameOf(beside), [reach, clear, type] { reach(); clear(); type(); },
                 [b] {
                     if (b) b->click();
                 }});
    }
}

// What a tab bar's tabs show, and the tabs themselves.
void tabActs(Found& out, QTabBar* bar, QWidget* root, const std::function<void()>& reach)
{
    QPointer<QTabBar> b(bar);
    const QString where = whereIs(bar, root);
    for (int i = 0; i < bar->count(); ++i) {
        const QString id = where + kArrow + QStringLiteral("tab ") + plainCaption(bar->tabText(i));
        if (!bar->isTabEnabled(i) || !bar->isTabVisible(i)) {
            out.unreached << id + QStringLiteral(" (disabled)");
            continue;
        }
        out.add({id, reach, [b, i] {
                     if (b) clickAt(b, b->tabRect(i).center());
                 }});
    }
}

void collect(Found& out, QWidget* root, QWidget* w, const std::function<void()>& reach);

void collectChildren(Found& out, QWidget* root, QWidget* w, const std::function<void()>& reach)
{
    for (QObject* o : w->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (!child || child->isWindow() || child->isHidden()) continue;
        collect(out, root, child, reach);
    }
}

// Every act of w and what it holds, reach showing it first.
void collect(Found& out, QWidget* root, QWidget* w, const std::function<void()>& reach)
{
    if (insideComposite(w, root) || qobject_cast<QMenuBar*>(w)) return;
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        QPointer<QTabWidget> t(tabs);
        tabActs(out, tabs->tabBar(), root, reach);
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabEnabled(i) || !tabs->widget(i)) continue;
            QPointer<QTabBar> bar(tabs->tabBar());
            const auto reachTab = [reach, bar, i] {
                reach();
                if (bar && bar->currentIndex() != i) clickAt(bar, bar->tabRect(i).center());
            };
            collect(out, root, tabs->widget(i), reachTab);
        }
        return;
    }
    if (!w->isEnabled()) {
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractItemView*>(w))
            out.unreached << whereIs(w, root) + QStringLiteral(" (disabled)");
        return;
    }
    if (auto* bar = qobject_cast<QTabBar*>(w)) return tabActs(out, bar, root, reach);
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        if (!qobject_cast<QHeaderView*>(w)) viewActs(out, view, root, reach);
        return;
    }
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) {
        if (auto* e = qobject_cast<QLineEdit*>(w); e && e->isReadOnly()) return;
        return fieldActs(out, w, root, reach);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // The buttons that close a dialog answer it: the sweep answers it itself.
        if (auto* box = qobject_cast<QDialogButtonBox*>(w->parentWidget())) {
            const QDialogButtonBox::ButtonRole role = box->buttonRole(button);
            if (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::RejectRole ||
                role == QDialogButtonBox::YesRole || role == QDialogButtonBox::NoRole) {
                out.unreached << whereIs(w, root) + QStringLiteral(" (closes its window: the sweep answers it)");
                return;
            }
        }
        QPointer<QAbstractButton> b(button);
        const QString id = whereIs(w, root);
        auto* tool = qobject_cast<QToolButton*>(button);
        QMenu* menu = tool ? tool->menu() : nullptr;
        if (!menu && tool && tool->defaultAction()) menu = tool->defaultAction()->menu();
        if (auto* push = qobject_cast<QPushButton*>(button); push && !menu) menu = push->menu();
        if (!menu || (tool && tool->popupMode() != QToolButton::InstantPopup)) out.add({id, reach, [b] {
                                                                                   if (b) b->click();
                                                                               }});
        if (menu) menuItems(out, id, menu, {}, true, triggerIn(menu, reach));
        return;
    }
    collectChildren(out, root, w, reach);
}

// The main menu's items, followed down (the start context only).
void mainMenuActs(Found& out, MainWindow& main)
{
    for (QAction* top : main.menuBar()->actions()) {
        if (!top->menu() || !top->isVisible()) continue;
        menuItems(out, QStringLiteral("菜单") + kArrow + captionOf(top), top->menu(), {}, true, triggerIn(top->menu(), {}));
    }
}

// ---------------------------------------------------------------- a context's acts

// The acts of the main window as the program starts (page empty), of a page
// the navigation bar shows, or of a window.
Found actsOfMain(MainWindow& main, const QString& page)
{
    Found out;
    const auto none = [] {};
    if (page.isEmpty()) {
        mainMenuActs(out, main);
        collect(out, &main, &main, none);
        return out;
    }
    QWidget* view = shownPage(main);
    if (!view) return out;
    collect(out, &main, view, none);
    for (QToolBar* bar : main.findChildren<QToolBar*>())
        if (bar->window() == &main && bar->isVisible() && !view->isAncestorOf(bar)) collect(out, &main, bar, none);
    return out;
}

Found actsOfWindow(QWidget* window)
{
    Found out;
    collect(out, window, window, [] {});
    if (auto* mw = qobject_cast<QMainWindow*>(window); mw && mw->menuWidget())
        if (auto* bar = qobject_cast<QMenuBar*>(mw->menuWidget()))
            for (QAction* top : bar->actions()) {
                if (!top->menu() || !top->isVisible()) continue;
                menuItems(out, captionOf(top), top->menu(), {}, true, triggerIn(top->menu(), {}));
            }
    return out;
}

// ---------------------------------------------------------------- the sample's side

struct SampleRun {
    MainWindow* main = nullptr;
    QToolButton* page = nullptr; // the page's navigation button (null: the start page)
    double capMs = 300000, cancelAfterMs = 20000, quietMs = 300;
};

qint64 accountChanges() { return Db().isOpen() ? sqlite3_total_changes(Db().handle()) : -1; }

QString windowName(QWidget* w)
{
    return QStringLiteral("%1 “%2”").arg(QLatin1String(w->metaObject()->className()), shortText(w->windowTitle(), 24));
}

// A window the sweep answers rather than looks into.
bool isPlainAnswer(QWidget* w)
{
    return qobject_cast<QMessageBox*>(w) || qobject_cast<QFileDialog*>(w) || showsProgress(w) || qobject_cast<QMenu*>(w) ||
           w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup;
}

void printLine(const char* kind, const QString& a, const QString& b = {})
{
    if (b.isNull()) std::printf("%s\t%s\n", kind, qPrintable(cleanField(a)));
    else std::printf("%s\t%s\t%s\n", kind, qPrintable(cleanField(a)), qPrintable(cleanField(b)));
    std::fflush(stdout);
}

void printActResult(const QString& id, const Outcome& o, const QStringList& extra = {})
{
    const QStringList notes = o.notes + extra;
    std::printf("qm-result\t%s\tstop=%.1f\tat=%.1f\treturned=%.1f\tover=%.1f\tprogress=%.1f\tended=%d\tbegan=%.6f\tnotes=%s\n",
                qPrintable(cleanField(id)), o.stopMs, o.stopAtMs, o.returnedMs, o.overMs, o.progressMs, o.ended ? 1 : 0, o.beganS,
                qPrintable(cleanField(notes.join(QStringLiteral("; ")))));
    std::fflush(stdout);
}

// Between two acts inside a window the sweep holds: what the last one
// opened is closed, the held window stays.
bool tidyInside(QWidget* held, const QList<QWidget*>& before)
{
    for (int i = 0; i < 50; ++i) {
        QWidget* popup = QApplication::activePopupWidget();
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == held) modal = nullptr;
        if (!popup && !modal) break;
        if (popup) popup->close();
        if (modal) {
            if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
            else modal->close();
        }
        QCoreApplication::processEvents();
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !before.contains(w)) {
            w->close();
            if (w->isVisible()) w->hide();
        }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return held && held->isVisible() && Account().accountOpen;
}

// Runs the acts found from index from on, each timed and printed (found
// once: finding opens menus and makes selections). The index after the
// last act run, -1 once all ran. Stops after an act that changed the
// account, or left the window or program where it cannot go on. held: the
// window looked into (null: the main window's page).
int runActs(SampleRun& s, const Found& found, int from, QWidget* held)
{
    if (from == 0)
        for (const QString& u : found.unreached) printLine("qm-unreached", u);
    // The quick run of CI samples a context's acts (a dozen, spread over
    // them) and goes on in one process: it sees that the sweep still runs.
    const int step = bench::quickRun() ? std::max<int>(1, int((found.acts.size() + kQuickActs - 1) / kQuickActs)) : 1;
    // An act may close the window it acts in for good (标记完成 of a new
    // item, 删除): the next act then goes on in a fresh process.
    const QPointer<QWidget> heldAlive(held);
    for (int i = from; i < found.acts.size(); ++i) {
        if (i % step != 0) continue;
        const Act& act = found.acts[i];
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        if (act.before) untimed(*s.main, act.before);
        const qint64 changes = accountChanges();
        QString opened;
        windowTaker() = [&opened](QWidget* w) {
            if (opened.isEmpty() && !isPlainAnswer(w)) opened = windowName(w);
            return false;
        };
        answerYes() = act.answersYes;
        const Outcome o = runCommand(*s.main, act.run, s.capMs, s.cancelAfterMs, s.quietMs);
        windowTaker() = nullptr;
        answerYes() = false;
        QStringList extra;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !before.contains(w) && !isPlainAnswer(w)) {
                extra << QStringLiteral("left open: ") + windowName(w);
                if (opened.isEmpty()) opened = windowName(w);
            }
        const bool changed = accountChanges() != changes;
        if (changed) extra << QStringLiteral("the account changed");
        printActResult(act.id, o, extra);
        // One level deep: the windows the page's acts open are swept in turn.
        if (!held && !opened.isEmpty()) printLine("qm-opened", act.id, opened);
        if (!o.ended || (changed && !bench::quickRun())) return i + 1;
        if (held && !heldAlive) return i + 1;
        if (held ? !tidyInside(held, before) : !tidyUp(*s.main, before, s.page)) return i + 1;
    }
    return -1;
}

// Looks into the window an act opens: its first open timed (the act's line,
// up to the moment it showed), then its acts from index from.
int sweepWindow(SampleRun& s, const Act& opening, int from)
{
    int reached = -1;
    bool took = false;
    Outcome shown;
    const auto look = [&](QWidget* w) {
        took = true;
        heldWindow() = w;
        const QPointer<QWidget> alive(w);
        reached = runActs(s, actsOfWindow(w), from, w);
        heldWindow() = nullptr;
        if (alive && alive->isVisible()) {
            if (auto* d = qobject_cast<QDialog*>(alive.data())) d->reject();
            else alive->close();
        }
    };
    const QList<QWidget*> before = QApplication::topLevelWidgets();
    if (opening.before) untimed(*s.main, opening.before);
    // A modal window is looked into from inside its own loop, once shown.
    windowTaker() = [&](QWidget* w) {
        if (took || isPlainAnswer(w)) return false;
        if (g_outcome) shown = *g_outcome;
        windowTaker() = nullptr;
        look(w);
        return true;
    };
    const Outcome o = runCommand(*s.main, opening.run, s.capMs, s.cancelAfterMs, s.quietMs);
    windowTaker() = nullptr;
    if (!took) {
        shown = o;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !before.contains(w) && !isPlainAnswer(w)) {
                look(w);
                break;
            }
    }
    if (!took) {
        printLine("qm-nowindow", opening.id);
        return -1;
    }
    if (from == 0) printActResult(QStringLiteral("open"), shown);
    return reached;
}

// --sample <page> <from> [<act that opens a window>]: the acts of the
// start page (page empty), of a page, or of the window an act of the page
// opens, from index from on; "qm-next <i>" or "qm-done" at the end.
[[noreturn]] void runSample(int argc, char** argv)
{
    auto app = startSweepSample(argc, argv);
    const QString page = QString::fromUtf8(argv[2]);
    const int from = QByteArray(argv[3]).toInt();
    const QString opening = argc > 4 ? QString::fromUtf8(argv[4]) : QString();

    bench::StartedProgram program;
    MainWindow& main = program.main();
    leaveAloneAfterStart(program);
    SampleRun s;
    s.main = &main;
    s.capMs = 1000.0 * (qEnvironmentVariableIsSet("QM_BENCH_CAP_S") ? qEnvironmentVariableIntValue("QM_BENCH_CAP_S") : 300);
    s.quietMs = bench::quickRun() ? 50 : 300;
    s.cancelAfterMs = bench::quickRun() ? 2000 : 20000;
    s.page = page.isEmpty() ? checkedNavButton(main) : main.findChild<QToolButton*>(page);
    if (page.isEmpty()) {
        if (opening.isEmpty())
            for (QToolButton* b : navButtons(main))
                if (!b->isHidden() && b != s.page) printLine("qm-page", b->objectName(), plainCaption(b->text()));
    } else if (!s.page || !s.page->isVisible()) {
        printLine("qm-broken", QStringLiteral("no navigation button %1").arg(page));
        _exit(0);
    } else if (opening.isEmpty() && from == 0) {
        // The page's first open, cold.
        QPointer<QToolButton> nav(s.page);
        printActResult(QStringLiteral("open"), runCommand(main, [nav] {
                        if (nav) nav->click();
                    }, s.capMs, s.cancelAfterMs, s.quietMs));
        waitPageRead(main);
    } else {
        showContext(main, page);
    }
    int next = -1;
    if (opening.isEmpty()) {
        next = runActs(s, actsOfMain(main, page), from, nullptr);
    } else {
        const Found acts = actsOfMain(main, page);
        const auto it = std::find_if(acts.acts.begin(), acts.acts.end(), [&](const Act& a) { return a.id == opening; });
        if (it == acts.acts.end()) printLine("qm-broken", QStringLiteral("the act that opens the window is gone"));
        else next = sweepWindow(s, *it, from);
    }
    if (next < 0) printLine("qm-done", QString());
    else printLine("qm-next", QString::number(next));
    std::fflush(stderr);
    _exit(0);
}

// ---------------------------------------------------------------- the bench's side

struct WidgetTally {
    int acts = 0, over = 0, notEnded = 0, failedSamples = 0, gone = 0, processes = 0;
    double worst = 0;
    QString worstId;
    QStringList overLines;
};

struct Context {
    QString page;    // navigation button's object name; empty: the start page
    QString caption; // as printed
    QString opening; // the act that opens the window looked into; empty: the page itself
};

FILE* actsLog()
{
    static FILE* f = qEnvironmentVariableIsSet("QM_BENCH_ACTS_LOG") ? std::fopen(qPrintable(qEnvironmentVariable("QM_BENCH_ACTS_LOG")), "a")
                                                                     : nullptr;
    return f;
}

void printAct(const QString& id, const QMap<QString, QString>& f, WidgetTally& t, const QString& context)
{
    ++t.acts;
    if (f.value(QStringLiteral("gone")) == QLatin1String("1")) {
        ++t.gone;
        std::printf("  %-60s | %s\n", "gone when its turn came (made anew by an earlier act)", qPrintable(id));
        return;
    }
    const auto [stop, progress, ended, ok] = countAct(id, f, t);
    const QString line = QStringLiteral("  %1 at %2 | over %3 | 取消 %4 | %5 | %6%7")
                             .arg(stop, 8, 'f', 1)
                             .arg(f.value(QStringLiteral("at")).toDouble(), 8, 'f', 1)
                             .arg(f.value(QStringLiteral("over")).toDouble(), 8, 'f', 1)
                             .arg(progress >= 0 ? QStringLiteral("at %1").arg(progress, 0, 'f', 1) : QStringLiteral("none"), 9)
                             .arg(ok ? QStringLiteral("ok  ") : QStringLiteral("FAIL"), id,
                                  f.value(QStringLiteral("notes")).isEmpty() ? QString() : QStringLiteral(" | ") + f.value(QStringLiteral("notes")));
    if (stop > 200 || !ok) t.overLines << line + QStringLiteral("   [") + context + QLatin1Char(']');
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
    if (FILE* log = actsLog()) {
        // began (monotonic s), when the longest stop began and how long it was (ms), the act
        std::fprintf(log, "%s\t%s\t%.1f\t%s\n", qPrintable(f.value(QStringLiteral("began"))), qPrintable(f.value(QStringLiteral("at"))), stop,
                     qPrintable(id));
        std::fflush(log);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 3 && QByteArray(argv[1]) == "--sample") runSample(argc, argv);

    QCoreApplication app(argc, argv);
    bench::GeneratorHome generatorHome;
    const int count = bench::coldEveryKindRows();
    const QRegularExpression only(qEnvironmentVariable("QM_BENCH_WIDGETS"));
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
    home.reset();
    SweepHome sweepHome(home);
    bool kept = false;

    std::printf("every widget of every window the main window reaches, at %d of every kind, on %s: the longest stop of the main "
                "thread from each act to the end of its work (goal 500 ms)\n",
                count, desktop ? "xcb on Xvfb with openbox" : qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"))));
    std::printf("  longest stop (ms) and when it began after the act | when its work was over | when a progress with 取消 showed | "
                "verdict | act | what the bench answered and saw\n");
    std::fflush(stdout);

    WidgetTally tally;
    QList<Context> contexts{{QString(), QStringLiteral("the main window as the program starts: its menus, navigation bar, status line "
                                                       "and start page"),
                             QString()}};
    QSet<QString> windowsSeen;
    QMap<QString, QString> pageNames; // navigation button -> its caption
    QStringList unreached;
    for (qsizetype c = 0; c < contexts.size(); ++c) {
        const Context ctx = contexts[c];
        // A context left out still gives its pages (the start page lists them).
        const bool wanted = ctx.caption.contains(only);
        if (!wanted && (c > 0 || !ctx.opening.isEmpty())) continue;
        if (wanted) std::printf("%s\n", qPrintable(ctx.caption));
        std::fflush(stdout);
        int from = wanted ? 0 : 1 << 30;
        for (int attempt = 0; attempt < 500 && from >= 0; ++attempt) {
            if (kept) sweepHome.restore();
            QStringList args{QStringLiteral("--sample"), ctx.page, QString::number(from)};
            if (!ctx.opening.isEmpty()) args << ctx.opening;
            const ProcessResult r = runProcess(args, env, std::min(capS + 600, 3600) * 1000 * 4);
            ++tally.processes;
            // What the samples said on their error output (the stall log's notes among it).
            if (qEnvironmentVariableIsSet("QM_BENCH_ACTS_LOG")) {
                QFile err(qEnvironmentVariable("QM_BENCH_ACTS_LOG") + QStringLiteral(".err"));
                if (err.open(QIODevice::Append)) err.write("== " + args.join(QLatin1Char(' ')).toUtf8() + '\n' + r.err);
            }
            if (!kept) {
                sweepHome.keep(); // after the installation's first start
                kept = true;
            }
            int next = -2, reported = 0;
            const QString pageName =
                ctx.page.isEmpty() ? QStringLiteral("the start page") : QStringLiteral("the page ") + pageNames.value(ctx.page);
            QString lastId;
            for (const QByteArray& raw : r.out.split('\n')) {
                const QStringList f = QString::fromUtf8(raw).split(QLatin1Char('\t'));
                const QString kind = f.value(0);
                if (kind == QLatin1String("qm-result") && f.size() >= 2) {
                    QMap<QString, QString> fields;
                    for (const QString& part : f.mid(2)) fields.insert(part.section(QLatin1Char('='), 0, 0), part.section(QLatin1Char('='), 1));
                    printAct(f[1], fields, tally, ctx.caption);
                    lastId = f[1];
                    if (f[1] != QLatin1String("open")) ++reported;
                } else if (kind == QLatin1String("qm-unreached") && f.size() >= 2) {
                    unreached << ctx.caption.section(QLatin1Char(':'), 0, 0) + kArrow + f[1];
                } else if (kind == QLatin1String("qm-page") && f.size() >= 3) {
                    if (!pageNames.contains(f[1])) contexts.append({f[1], QStringLiteral("the page %1").arg(f[2]), QString()});
                    pageNames.insert(f[1], f[2]);
                } else if (kind == QLatin1String("qm-opened") && f.size() >= 3) {
                    // The same window (its kind and caption) is looked into once.
                    if (!windowsSeen.contains(f[2]) && (!bench::quickRun() || windowsSeen.size() < kQuickWindows)) {
                        windowsSeen.insert(f[2]);
                        contexts.append({ctx.page, QStringLiteral("the window %1 of %2, opened by %3").arg(f[2], pageName, f[1]), f[1]});
                    }
                } else if (kind == QLatin1String("qm-nowindow") && f.size() >= 2) {
                    unreached << ctx.caption + QStringLiteral(" (no window opened this time)");
                } else if (kind == QLatin1String("qm-broken") && f.size() >= 2) {
                    unreached << ctx.caption + QStringLiteral(" (") + f[1] + QLatin1Char(')');
                } else if (kind == QLatin1String("qm-next") && f.size() >= 2) {
                    next = f[1].toInt();
                } else if (kind == QLatin1String("qm-done")) {
                    next = -1;
                }
            }
            const bool clean = r.finished && !r.crashed && r.exitCode == 0;
            if (next == -2) {
                // The sample ended inside an act: a failing line, and the next goes on.
                ++tally.failedSamples;
                std::printf("  %-60s | after %s | FAIL: the sample ended without its end (%s): %s\n", "no figures",
                            qPrintable(lastId.isEmpty() ? QStringLiteral("its start") : lastId),
                            !r.finished ? "no end within its time" : r.crashed ? "crashed" : clean ? "no last line" : "exit status",
                            qPrintable(lastLines(r.err, 3)));
                std::fflush(stdout);
                // Past the act that broke it (the acts reported, and the one
                // after); a context whose process ends before any act is left.
                next = reported == 0 ? -1 : from + reported + 1;
            }
            from = next;
        }
    }
    std::printf("-- not reached, and why:\n");
    for (const QString& u : unreached) std::printf("   %s\n", qPrintable(u));
    std::printf("-- %d acts in %d contexts (%d processes): %d with a stop over 500 ms, %d whose work did not end, %d samples that "
                "ended inside an act, %d gone when their turn came; the longest stop %.1f ms (%s); the account was copied anew %d "
                "times\n",
                tally.acts, int(contexts.size()), tally.processes, tally.over, tally.notEnded, tally.failedSamples, tally.gone,
                tally.worst, qPrintable(tally.worstId), sweepHome.copies());
    std::printf("-- every act over 200 ms or failing:\n");
    for (const QString& l : tally.overLines) std::printf("%s\n", qPrintable(l));
    std::fflush(stdout);
    return tally.notEnded + tally.failedSamples + (bench::quickRun() ? 0 : tally.over) > 0 ? 1 : 0;
}
