#include "core/WorkSettler.h"

#include "core/EditorRegistry.h"
#include "core/TypedFields.h"
#include "core/UnsavedDrafts.h"
#include "core/WindowTexts.h"
#include "platform/MsgBox.h"

#include <QApplication>
#include <QDebug>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

namespace {
bool g_settling = false;

// A window holding text the user changed that has no part in the settling
// (nothing of it registered with EditorRegistry): a fault of that window,
// logged. Its text is still not dropped without a word: asked about where
// someone answers (kept as a draft, or given up), kept where no one can.
class WindowWithoutPart : public RecordEditor {
public:
    explicit WindowWithoutPart(QWidget* window) : window_(window)
    {
        qWarning().noquote() << "a window without a settling step holds typed text:"
                             << window->metaObject()->className() << window->windowTitle();
    }
    QWidget* editorWindow() override { return window_; }
    bool isModified() const override { return window_ && WindowTexts::changed(window_); }
    // 是 to its question keeps the text.
    bool saveRecord() override { return keepUnsaved(); }
    QString editorCaption() const override { return window_ ? window_->windowTitle() : QString(); }
    bool savableAsItStands() const override { return false; }
    QString saveQuestion() const override { return WorkSettler::keepQuestion(editorCaption()); }
    bool keepDraft() override
    {
        return UnsavedDrafts::keep(editorKind(), editorCaption(), TypedFields::collect(window_),
                                   TypedFields::secretKeys(window_));
    }
    // Kept or given up: what it holds now is where typing starts from.
    void discardWork() override { WindowTexts::rebase(window_); }

private:
    QPointer<QWidget> window_;
};

// The toolkit's one-question dialogs (a file, a colour, a font, a line of
// text): their answer is used at once by the step that asked.
bool isToolkitQuestion(const QWidget* w)
{
    return qobject_cast<const QFileDialog*>(w) || qobject_cast<const QColorDialog*>(w)
        || qobject_cast<const QFontDialog*>(w) || qobject_cast<const QInputDialog*>(w);
}

// A window of the program's own that may hold typed text (not a menu, a
// pop-up, a tool tip or the toolkit's one-question dialog).
bool mayHoldTypedText(const QWidget* w)
{
    if (!w->isWindow() || qobject_cast<const QMenu*>(w) || isToolkitQuestion(w)) return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && !WindowTexts::leftToParts(w);
}

// Every top-level window: those with parts are settled by their parts; those
// shown without one whose text the user changed get a stand-in (kept in
// standIns).
QList<RecordEditor*> partsOfEveryWindow(std::vector<std::unique_ptr<WindowWithoutPart>>& standIns)
{
    QList<RecordEditor*> parts = EditorRegistry::editors();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !mayHoldTypedText(w) || !WindowTexts::changed(w)) continue;
        bool hasPart = false;
        for (RecordEditor* e : std::as_const(parts)) {
            QWidget* own = e->editorWindow();
            hasPart = hasPart || (own && own->window() == w);
        }
        if (hasPart) continue;
        standIns.push_back(std::make_unique<WindowWithoutPart>(w));
        parts << standIns.back().get();
    }
    return parts;
}

bool isModalWindow(RecordEditor* e)
{
    QWidget* w = e->editorWindow();
    return w && w->isVisible() && w->isWindow() && w->windowModality() != Qt::NonModal;
}

// Modal windows first, the last opened first; then the others in order.
QList<RecordEditor*> inSettleOrder(const QList<RecordEditor*>& all)
{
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

QString WorkSettler::keepQuestion(const QString& caption)
{
    return QStringLiteral("“") + caption
        + QStringLiteral("”中输入的内容还没有保存。\n选择“是”保留这些内容，下次打开账户时再提供；"
                         "选择“否”丢弃这些内容；选择“取消”则不关闭。");
}

bool WorkSettler::settle(QWidget* parent, Mode mode)
{
    if (g_settling) return false;
    g_settling = true;
    const auto done = qScopeGuard([] { g_settling = false; });
    std::optional<MsgBox::Unattended> quiet;
    if (mode == Mode::Unattended) quiet.emplace();
    std::vector<std::unique_ptr<WindowWithoutPart>> standIns;
    const QList<RecordEditor*> parts = partsOfEveryWindow(standIns);
    const auto isStandIn = [&standIns](RecordEditor* e) {
        for (const auto& s : standIns)
            if (s.get() == e) return true;
        return false;
    };
    for (RecordEditor* e : inSettleOrder(parts)) {
        // A window an earlier answer closed is gone from the registry.
        if ((!isStandIn(e) && !EditorRegistry::editors().contains(e)) || !e->isModified()) continue;
        // No one answers: saved or kept, never asked.
        if (mode == Mode::Unattended) {
            e->saveOrKeep();
            continue;
        }
        bringForward(e);
        if (mode == Mode::Ask && !e->savesUnasked()) {
            const auto answer = MsgBox::askYesNoCancel(questionParent(e, parent), e->saveQuestion());
            if (answer == QMessageBox::Cancel) return false;
            if (answer == QMessageBox::No) {
                // A window without a part forgets the text it was asked about.
                if (isStandIn(e)) e->discardWork();
                continue;
            }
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
    // Every window's text is settled now (saved, kept, or given up by an
    // answer): what each holds is where typing starts from, so a later way
    // out (the shared services' shutdown after the main window's) finds
    // nothing of it again, even in an editor that left the registry.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (WindowTexts::changed(w)) WindowTexts::rebase(w);
    return true;
}
