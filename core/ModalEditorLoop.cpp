#include "core/ModalEditorLoop.h"

#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <QWindow>

int ModalEditorLoop::run(QWidget* window, QWidget* caller)
{
    if (caller) {
        window->winId();
        if (QWindow* w = window->windowHandle()) w->setTransientParent(caller->window()->windowHandle());
        window->setWindowModality(Qt::WindowModal);
    } else {
        window->setWindowModality(Qt::ApplicationModal);
    }
    window->show();
    window->raise();
    window->activateWindow();
    QEventLoop loop;
    loop_ = &loop;
    // The loop belongs to the window: when the window was destroyed while
    // it ran, this object is gone too.
    QPointer<QWidget> alive(window);
    const int r = loop.exec(QEventLoop::DialogExec);
    if (alive) loop_ = nullptr;
    return r;
}

void ModalEditorLoop::finish(int result)
{
    if (!loop_) return;
    QEventLoop* loop = loop_;
    loop_ = nullptr;
    loop->exit(result);
}
