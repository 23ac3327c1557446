/*
 * Keeps the windows alive while a caller's loop runs on the same thread: the caller reports
 * progress through step and stops when it returns false. Two clocks drive step, one since the
 * start to decide when the dialog appears, one since the last event turn to decide when events are
 * processed. The dialog sits in a QPointer that turns null once it is deleted, so the setters test
 * it before passing a change on.
 */
#include "core/LongWork.h"

#include "platform/MessagesBesideWork.h"
#include "platform/StatementWatch.h"

#include <QCoreApplication>
#include <QProgressDialog>

int LongWork::delayMs = 500;
int LongWork::eventsEveryMs = 50;

LongWork::LongWork(QWidget* parent, const QString& label, int total, bool cancellable)
    : parent_(parent), label_(label), total_(total), cancellable_(cancellable)
{
    started_.start();
    lastEvents_.start();
    // Its reads go in steps with the event loop turning between them.
    ReadBound::enter("long work the user asked for, its progress with 取消 and the event loop turning between its steps");
}

LongWork::~LongWork()
{
    ReadBound::leave();
    delete dialog_;
}

void LongWork::setTotal(int total)
{
    total_ = total;
    if (dialog_) dialog_->setMaximum(total);
}

void LongWork::setLabel(const QString& label)
{
    label_ = label;
    if (dialog_) dialog_->setLabelText(label);
}

// The pointer is null after this, so the destructor's delete does nothing; shown_ stays true, so
// later steps do not bring the dialog back.
void LongWork::finish() { delete dialog_; }

void LongWork::setCancellable(bool cancellable)
{
    if (cancellable == cancellable_) return;
    cancellable_ = cancellable;
    if (!dialog_) return;
    if (cancellable) dialog_->setCancelButtonText(QStringLiteral("取消"));
    else dialog_->setCancelButton(nullptr);
}

void LongWork::showDialog(int done)
{
    shown_ = true;
    dialog_ = new QProgressDialog(label_, cancellable_ ? QStringLiteral("取消") : QString(), 0, total_, parent_);
    dialog_->setWindowTitle(QStringLiteral("墨舟"));
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(0);
    // Reaching the maximum neither hides nor resets the dialog, so it survives a later setTotal
    // that raises the total.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    if (!cancellable_) dialog_->setCancelButton(nullptr);
    dialog_->setValue(qMin(done, total_));
    dialog_->show();
    const MessagesBesideWork inside;
    QCoreApplication::processEvents();
    lastEvents_.restart();
}

void LongWork::showNow()
{
    if (!shown_ && !cancelled_) showDialog(0);
}

bool LongWork::step(int done)
{
    if (cancelled_) return false;
    if (!shown_ && started_.elapsed() >= delayMs) showDialog(done);
    if (lastEvents_.elapsed() >= eventsEveryMs) {
        // A message shown meanwhile does not hold the work's steps.
        const MessagesBesideWork inside;
        if (dialog_) {
            dialog_->setValue(total_ > 0 ? qMin(done, total_) : 0);
            QCoreApplication::processEvents();
        } else {
            // Before the dialog shows, the windows repaint but take no
            // input: nothing may start other work in the middle of this one.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        // Counted from the end of the event turn, so slow event handling does not eat into the
        // work's own interval.
        lastEvents_.restart();
    }
    // The cancel is latched: later calls return false at once, even when the dialog is gone.
    if (cancellable_ && dialog_ && dialog_->wasCanceled()) cancelled_ = true;
    return !cancelled_;
}
