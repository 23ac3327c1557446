#pragma once
// Watches for the progress dialog of long work (core/LongWork) while a
// command runs, each time the work lets events through: whether one
// showed, whether it was window-modal with a parent, the text of its
// button; it presses 取消 when asked. While it lives LongWork shows its
// dialog at once.
#include "core/LongWork.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

class ProgressWatch {
public:
    ProgressWatch() : delay_(LongWork::delayMs)
    {
        LongWork::delayMs = 0;
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }
    ~ProgressWatch()
    {
        timer_.stop();
        LongWork::delayMs = delay_;
    }
    ProgressWatch(const ProgressWatch&) = delete;
    ProgressWatch& operator=(const ProgressWatch&) = delete;

    // Forgets what was seen; the next dialog is cancelled when cancelIt.
    void restart(bool cancelIt)
    {
        sawDialog = modal = false;
        cancelText.clear();
        cancel = cancelIt;
    }

    bool sawDialog = false;
    bool modal = false;
    bool cancel = false;
    QString cancelText;

private:
    void look()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QProgressDialog*>(w);
            if (!d || !d->isVisible()) continue;
            sawDialog = true;
            modal = d->windowModality() == Qt::WindowModal && d->parentWidget();
            if (auto* b = d->findChild<QPushButton*>()) cancelText = b->text();
            if (cancel) d->cancel();
        }
    }

    int delay_;
    QTimer timer_;
};
