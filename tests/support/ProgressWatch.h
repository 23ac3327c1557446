#pragma once
// Watches for the progress dialog of long work (core/LongWork) while a
// command runs, each time the work lets events through: whether one
// showed, whether it was window-modal with a parent, the text of its
// button and the dialogs' texts; it presses 取消 when asked (on every
// dialog, or only on the one of cancelLabel). While it lives LongWork shows
// its dialog after delayMs (at once by default; a long delay leaves only
// the work that shows its dialog from its start).
#include "core/LongWork.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

class ProgressWatch {
public:
    explicit ProgressWatch(int delayMs = 0) : delay_(LongWork::delayMs)
    {
        LongWork::delayMs = delayMs;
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
        labels.clear();
        cancel = cancelIt;
    }

    bool sawDialog = false;
    bool modal = false;
    bool cancel = false;
    QString cancelText;
    // The texts of the dialogs seen, each once, in the order they showed.
    QStringList labels;
    // When set, only the dialog of this text is cancelled.
    QString cancelLabel;

private:
    void look()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QProgressDialog*>(w);
            if (!d || !d->isVisible()) continue;
            sawDialog = true;
            modal = d->windowModality() == Qt::WindowModal && d->parentWidget();
            if (auto* b = d->findChild<QPushButton*>()) cancelText = b->text();
            if (!labels.contains(d->labelText())) labels << d->labelText();
            if (cancel && (cancelLabel.isEmpty() || d->labelText() == cancelLabel)) d->cancel();
        }
    }

    int delay_;
    QTimer timer_;
};
