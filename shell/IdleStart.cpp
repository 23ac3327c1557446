#include "shell/IdleStart.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

IdleStart::IdleStart(QWidget* mainWindow, std::function<void()> work, int quietMs)
    : QObject(qApp), window_(mainWindow), work_(std::move(work))
{
    quiet_.setSingleShot(true);
    quiet_.setInterval(quietMs);
    connect(&quiet_, &QTimer::timeout, this, &IdleStart::run);
    qApp->installEventFilter(this);
}

bool IdleStart::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint:
        // Any part of the main window painted: the window is up.
        if (!painted_ && window_ && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window_) {
            painted_ = true;
            quiet_.start();
        }
        break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // The user is at work: wait until the program is left alone again.
        if (painted_) quiet_.start();
        break;
    default:
        break;
    }
    return false;
}

void IdleStart::run()
{
    qApp->removeEventFilter(this);
    if (work_) work_();
    deleteLater();
}
