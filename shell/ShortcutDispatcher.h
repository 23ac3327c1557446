#pragma once
// Gives each key of the main window to the first menu command that carries
// it, searching the menus depth-first in their order. A command runs only
// when it and its menus are enabled; hidden commands and hidden menus keep
// working keys. (Left to Qt, two actions sharing a key would both stay silent.)
#include <QList>
#include <QObject>
#include <QPointer>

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
    // While suspended no key reaches any command (the window is locked).
    void setSuspended(bool suspended) { suspended_ = suspended; }
    bool isSuspended() const { return suspended_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    QList<QPointer<QMenu>> menus_;
    bool suspended_ = false;
};
