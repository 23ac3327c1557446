#include "core/WindowTexts.h"

#include "core/TypedFields.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

namespace {
constexpr const char* kShownTexts = "windowTextsShown";
constexpr const char* kTypedInto = "windowTextsTyped";
constexpr const char* kLeftToParts = "windowTextsLeftToParts";

// A window of the program's own (not a menu, a tool tip or another pop-up).
bool isWatchedWindow(const QWidget* w)
{
    if (!w || !w->isWindow() || qobject_cast<const QMenu*>(w)) return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

// What reaches a field from the user: keys, the input method, a drop, the
// field's own menu (its 粘贴), the middle button's paste.
bool isInput(const QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::ContextMenu: return true;
    case QEvent::MouseButtonRelease: return static_cast<const QMouseEvent*>(e)->button() == Qt::MiddleButton;
    default: return false;
    }
}

class Watch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show) {
            // Shown by the program (not the window system's restore after
            // a minimise): what it holds now is where typing starts from.
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && !event->spontaneous() && isWatchedWindow(w) && !WindowTexts::leftToParts(w)) WindowTexts::rebase(w);
        } else if (isInput(event)) {
            auto* w = qobject_cast<QWidget*>(watched);
            QWidget* top = w ? w->window() : nullptr;
            if (!isWatchedWindow(top) || WindowTexts::leftToParts(top)) return false;
            if (!top->property(kTypedInto).toBool()) top->setProperty(kTypedInto, true);
            // The field itself: the receiver, or the box around it (a text
            // box's viewport, a list box's line).
            for (int up = 0; w && w != top && up < 3; ++up, w = w->parentWidget())
                if (!w->property(kTypedInto).toBool()) w->setProperty(kTypedInto, true);
        }
        return false;
    }
};
} // namespace

void WindowTexts::watch()
{
    static Watch* watch = nullptr;
    if (watch || !qApp) return;
    watch = new Watch(qApp);
    qApp->installEventFilter(watch);
}

void WindowTexts::leaveToParts(QWidget* window)
{
    if (window) window->setProperty(kLeftToParts, true);
}

bool WindowTexts::leftToParts(const QWidget* window) { return window && window->property(kLeftToParts).toBool(); }

bool WindowTexts::changed(const QWidget* window)
{
    if (!window || leftToParts(window) || !window->property(kTypedInto).toBool()) return false;
    // A field typed into whose text differs from what it showed with: text
    // the program put into another field is not the user's.
    const QVariantMap shown = window->property(kShownTexts).toMap();
    const QVariantMap now = TypedFields::collect(window);
    for (QWidget* f : TypedFields::fields(window)) {
        if (!f->property(kTypedInto).toBool()) continue;
        const QString key = TypedFields::keyOf(window, f);
        if (now.value(key) != shown.value(key)) return true;
    }
    return false;
}

void WindowTexts::rebase(QWidget* window)
{
    if (!window) return;
    window->setProperty(kShownTexts, TypedFields::collect(window));
    window->setProperty(kTypedInto, false);
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->property(kTypedInto).toBool()) w->setProperty(kTypedInto, false);
}
