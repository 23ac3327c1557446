#pragma once
// Finding and driving widgets the way a user sees them: by their text.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QTest>
#include <QWidget>

namespace TestWidgets {

// The first visible-or-not child of type T whose text (button text, label
// text, window title or object name) equals text.
template <typename T>
T* findByText(QObject* parent, const QString& text)
{
    const auto all = parent->findChildren<T*>();
    for (T* w : all) {
        if (w->objectName() == text) return w;
        if constexpr (std::is_base_of_v<QAbstractButton, T>) {
            QString t = w->text();
            t.remove(QLatin1Char('&'));
            if (t == text) return w;
        }
        if constexpr (std::is_base_of_v<QAction, T>) {
            QString t = w->text();
            t.remove(QLatin1Char('&'));
            if (t == text) return w;
        }
        if constexpr (std::is_base_of_v<QWidget, T>) {
            if (w->windowTitle() == text && w->isWindow()) return w;
        }
    }
    return nullptr;
}

// Clicks the button with that text; false when there is none or it is disabled.
bool clickButton(QObject* parent, const QString& text);
// Triggers the action with that text; false when there is none or it is disabled.
bool triggerAction(QObject* parent, const QString& text);
// The top-level widget of type T that is visible, waiting up to timeoutMs.
QWidget* waitForTopLevel(const char* className, int timeoutMs = 2000);

template <typename T>
T* topLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (T* t = qobject_cast<T*>(w)) return t;
    return nullptr;
}

// The visible top-level window of type T that open() brought up (one shown
// before it does not count); null when none came.
template <typename T, typename Open>
T* openedTopLevel(Open open)
{
    QList<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<T*>(w) && w->isVisible()) before << w;
    open();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (T* t = qobject_cast<T*>(w); t && t->isVisible() && !before.contains(w)) return t;
    return nullptr;
}

} // namespace TestWidgets
