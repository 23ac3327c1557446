#pragma once
// Gives each key of the main window to the first menu command that carries
// it, searching the menus depth-first in their order. A command runs only
// when it and its menus are enabled; hidden commands and hidden menus keep
// working keys. (Left to Qt, two actions sharing a key would both stay silent.)
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QMenu;
class QWidget;

class ShortcutDispatcher : public QObject {
    Q_OBJECT
public:
    ShortcutDispatcher(QWidget* window, QList<QMenu*> menus, QObject* parent = nullptr);
    // The command that a key sequence runs, or nullptr. found tells whether
    // some command carries it at all (a disabled one swallows the key).
    QAction* commandFor(const QKeySequence& sequence, bool* found = nullptr) const;
    // Makes Qt itself leave these actions' keys alone (the menus still show them).
    void takeOver();
    // Other windows of the program in which the program-wide commands keep
    // their keys (the collectors): there a key runs a command only when
    // programWide says so of it; every other key stays the window's own.
    void setOutsideWindows(std::function<bool(QWidget* window)> isOutside,
                           std::function<bool(QAction* command)> programWide)
    {
        isOutside_ = std::move(isOutside);
        programWide_ = std::move(programWide);
    }
    // While suspended no key reaches any command (the window is locked).
    void setSuspended(bool suspended) { suspended_ = suspended; }
    bool isSuspended() const { return suspended_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    QList<QPointer<QMenu>> menus_;
    bool suspended_ = false;
    std::function<bool(QWidget*)> isOutside_;
    std::function<bool(QAction*)> programWide_;
};
