#include "core/WorkSettler.h"

#include "core/EditorRegistry.h"
#include "platform/MsgBox.h"

#include <QPointer>
#include <QScopeGuard>
#include <QWidget>
#include <optional>

namespace {
bool g_settling = false;

bool isModalWindow(RecordEditor* e)
{
    QWidget* w = e->editorWindow();
    return w && w->isVisible() && w->isWindow() && w->windowModality() != Qt::NonModal;
}

// Modal windows first, the last opened first; then the others in order.
QList<RecordEditor*> inSettleOrder()
{
    const QList<RecordEditor*> all = EditorRegistry::editors();
    QList<RecordEditor*> out;
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if (isModalWindow(*it)) out << *it;
    for (RecordEditor* e : all)
        if (!out.contains(e)) out << e;
    return out;
}

// The window a question about e is asked above: its own when it shows.
QWidget* questionParent(RecordEditor* e, QWidget* parent)
{
    QWidget* w = e->editorWindow();
    return w && w->isVisible() ? w->window() : parent;
}

// The window a question or a failure concerns comes in front first, so its
// box shows above it and not behind another window.
void bringForward(RecordEditor* e)
{
    QWidget* w = e->editorWindow();
    if (!w || !w->isVisible()) return;
    QWidget* top = w->window();
    if (top->isMinimized()) top->showNormal();
    top->raise();
    top->activateWindow();
}

} // namespace

bool WorkSettler::settling() { return g_settling; }

bool WorkSettler::settle(QWidget* parent, Mode mode)
{
    if (g_settling) return false;
    g_settling = true;
    const auto done = qScopeGuard([] { g_settling = false; });
    std::optional<MsgBox::Unattended> quiet;
    if (mode == Mode::Unattended) quiet.emplace();
    for (RecordEditor* e : inSettleOrder()) {
        // A window an earlier answer closed is gone from the registry.
        if (!EditorRegistry::editors().contains(e) || !e->isModified()) continue;
        // No one answers: saved or kept, never asked.
        if (mode == Mode::Unattended) {
            e->saveOrKeep();
            continue;
        }
        bringForward(e);
        if (mode == Mode::Ask && !e->savesUnasked()) {
            const auto answer = MsgBox::askYesNoCancel(questionParent(e, parent), e->saveQuestion());
            if (answer == QMessageBox::Cancel) return false;
            if (answer == QMessageBox::No) continue;
        }
        // The account closes under the window, or the window stores its
        // text on its own: what cannot be saved as it stands is kept for
        // when the account opens next, unasked.
        if ((mode == Mode::SaveUnasked || e->savesUnasked()) && !e->savableAsItStands()) {
            if (e->keepUnsaved()) continue;
        } else if (e->saveRecord()) {
            continue;
        }
        // The window said why; it stays with its text unless the user
        // throws the text away.
        QWidget* w = e->editorWindow();
        if (w && w->isWindow() && w->isHidden()) w->show();
        QWidget* top = questionParent(e, parent);
        if (!EditorRegistry::askToAbandon(top, e->editorCaption())) {
            if (top) {
                top->raise();
                top->activateWindow();
            }
            return false;
        }
        e->abandonWork();
    }
    return true;
}
