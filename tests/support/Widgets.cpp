/*
 * Finds buttons, actions and windows and drives them through Qt's own click() and trigger(),
 * refusing disabled ones as the user interface would.
 */
#include "support/Widgets.h"

#include <QElapsedTimer>

namespace TestWidgets {

bool clickButton(QObject* parent, const QString& text)
{
    QAbstractButton* b = findByText<QAbstractButton>(parent, text);
    if (!b || !b->isEnabled()) return false;
    b->click();
    return true;
}

bool triggerAction(QObject* parent, const QString& text)
{
    QAction* a = findByText<QAction>(parent, text);
    if (!a || !a->isEnabled()) return false;
    a->trigger();
    return true;
}

QWidget* waitForTopLevel(const char* className, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // The look comes before the time check, so a timeout of 0 still looks once.
    do {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits(className)) return w;
        QTest::qWait(20);
    } while (t.elapsed() < timeoutMs);
    return nullptr;
}

} // namespace TestWidgets
