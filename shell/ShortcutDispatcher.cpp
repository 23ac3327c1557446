/*
 * Filters the key events of the whole application and runs the matching menu command itself.
 * eventFilter first decides whether the window concerned takes part, then turns the event into a
 * key sequence and asks commandFor, which walks the stored menus through search. A key is seen
 * twice: the ShortcutOverride is only claimed, and the KeyPress that follows triggers the command.
 */
#include "shell/ShortcutDispatcher.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace {
// Depth-first search; enabledPath tells whether every menu on the way is enabled.
QAction* search(QMenu* menu, const QKeySequence& seq, bool enabledPath, bool* found, bool* runnable)
{
    for (QAction* a : menu->actions()) {
        if (QMenu* sub = a->menu()) {
            // A hidden menu's action reports itself disabled: the menu's own state counts.
            const bool menuEnabled = a->isVisible() ? a->isEnabled() : sub->isEnabled();
            if (QAction* hit = search(sub, seq, enabledPath && menuEnabled, found, runnable))
                return hit;
            if (*found) return nullptr;
            continue;
        }
        for (const QKeySequence& s : a->shortcuts()) {
            // The first match ends the search even when it cannot run: a disabled command with
            // Ctrl+S hides an enabled one with the same key further down.
            if (s == seq) {
                *found = true;
                *runnable = enabledPath && a->isEnabled();
                return a;
            }
        }
    }
    return nullptr;
}
} // namespace

ShortcutDispatcher::ShortcutDispatcher(QWidget* window, QList<QMenu*> menus, QObject* parent)
    : QObject(parent), window_(window)
{
    // Held as QPointer, so a menu deleted later reads as null and is skipped.
    for (QMenu* m : menus) menus_ << m;
    qApp->installEventFilter(this);
}

void ShortcutDispatcher::takeOver()
{
    for (const auto& m : menus_) {
        if (!m) continue;
        QList<QMenu*> stack{m};
        while (!stack.isEmpty()) {
            QMenu* cur = stack.takeLast();
            // Only the actions present now are changed; one added to a menu later keeps its own
            // context until this runs again.
            for (QAction* a : cur->actions()) {
                if (a->menu()) stack << a->menu();
                else a->setShortcutContext(Qt::WidgetShortcut);
            }
        }
    }
}

QAction* ShortcutDispatcher::commandFor(const QKeySequence& sequence, bool* foundOut) const
{
    bool found = false;
    for (const auto& m : menus_) {
        if (!m) continue;
        bool runnable = false;
        const bool menuEnabled = m->menuAction()->isVisible() ? m->menuAction()->isEnabled() : m->isEnabled();
        QAction* a = search(m, sequence, menuEnabled, &found, &runnable);
        if (found) {
            if (foundOut) *foundOut = true;
            return runnable ? a : nullptr;
        }
    }
    if (foundOut) *foundOut = false;
    return nullptr;
}

bool ShortcutDispatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    // An open popup or modal dialog keeps its keys, so no command runs behind it.
    if (!window_ || QApplication::activePopupWidget() || QApplication::activeModalWidget()) return false;
    // A key reaches the native window object before the widget; letting that first delivery pass
    // keeps one press from running a command twice.
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    QWidget* top = w->window();
    const bool inMain = top == window_ && window_->isActiveWindow();
    // Both callbacks must be set here, which lets the test further down call programWide_
    // unchecked.
    const bool outside = !inMain && top != window_ && top->isActiveWindow() && isOutside_ && programWide_ && isOutside_(top);
    if (!inMain && !outside) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    if (k == Qt::Key_Control || k == Qt::Key_Shift || k == Qt::Key_Alt || k == Qt::Key_Meta || k == 0 ||
        k == Qt::Key_unknown)
        return false;
    // Dropping the keypad flag lets Ctrl with keypad 5 match a Ctrl+5 shortcut.
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const QKeySequence seq(QKeyCombination(mods, Qt::Key(k)));
    bool found = false;
    QAction* a = commandFor(seq, &found);
    if (!found) return false;
    // Outside the main window only a program-wide command that can run
    // takes the key; the window keeps the others.
    if (outside && (suspended_ || !a || !programWide_(a))) return false;
    if (suspended_) {
        // A locked window: its commands' keys do nothing at all.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Keep the key from the focus widget's own shortcuts; it arrives as a key press.
        event->accept();
        return true;
    }
    if (a) a->trigger();
    return true;
}
