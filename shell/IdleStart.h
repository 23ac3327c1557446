#pragma once
// Work the program starts once its main window has painted and the user has
// left the program alone for a moment (no key or mouse input for quietMs):
// never on the way to the first paint, and out of the way of the first
// clicks. It runs once, then the watcher goes.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QWidget;

class IdleStart : public QObject {
public:
    IdleStart(QWidget* mainWindow, std::function<void()> work, int quietMs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void run();

    QPointer<QWidget> window_;
    std::function<void()> work_;
    QTimer quiet_;
    bool painted_ = false;
};
