/*
 * Installs a handler that records each message box request and picks its answer without showing
 * anything.
 */
#include "support/MsgBoxAnswerer.h"

MsgBoxAnswerer::MsgBoxAnswerer()
{
    MsgBox::setAnswerer([this](const MsgBoxRequest& r) {
        requests_.append(r);
        // A queued answer is given even when the box does not offer that button; the fallback must
        // be among its buttons.
        if (!queued_.isEmpty()) return queued_.takeFirst();
        if (fallback_ != QMessageBox::NoButton && (r.buttons & fallback_)) return fallback_;
        if (r.buttons & QMessageBox::Yes) return QMessageBox::Yes;
        if (r.buttons & QMessageBox::Ok) return QMessageBox::Ok;
        return QMessageBox::Cancel;
    });
}

// The handler captures this, so it must not outlive the object.
MsgBoxAnswerer::~MsgBoxAnswerer() { MsgBox::setAnswerer(nullptr); }

void MsgBoxAnswerer::queue(QMessageBox::StandardButton answer) { queued_.append(answer); }

QStringList MsgBoxAnswerer::texts() const
{
    QStringList out;
    for (const MsgBoxRequest& r : requests_) out << r.text;
    return out;
}
