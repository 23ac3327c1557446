/*
 * Ties a dialog's work to its visibility: showing it takes a snapshot of its typed fields and
 * registers it, hiding it takes it off the registry. Whether anything was changed is decided by
 * collecting the fields again and comparing them with that snapshot. Settling then goes through
 * the save callback or a draft, and a flag marks the work as given up until the next snapshot or
 * restore.
 */
#include "core/DialogWork.h"

#include "core/SealKey.h"
#include "core/TypedFields.h"
#include "core/UnsavedDrafts.h"

#include <QDialog>
#include <QEvent>

DialogWork::DialogWork(QDialog* dialog, const QString& kind, const QString& noun, std::function<bool()> save)
    : QObject(dialog), dialog_(dialog), kind_(kind), noun_(noun), save_(std::move(save))
{
    dialog->installEventFilter(this);
}

bool DialogWork::eventFilter(QObject* watched, QEvent* event)
{
    // Shown by its opener (not the window system's restore after a
    // minimise): what it holds now is where typing starts from.
    if (watched == dialog_ && !event->spontaneous()) {
        if (event->type() == QEvent::Show) {
            markClean();
            EditorRegistry::add(this);
        } else if (event->type() == QEvent::Hide) {
            EditorRegistry::remove(this);
        }
    }
    return QObject::eventFilter(watched, event);
}

void DialogWork::markClean()
{
    clean_ = TypedFields::collect(dialog_);
    abandoned_ = false;
}

void DialogWork::restore(const QVariantMap& fields)
{
    // The snapshot in clean_ is left alone, so restored text that differs from it makes
    // isModified() true.
    TypedFields::restore(dialog_, fields);
    abandoned_ = false;
}

QWidget* DialogWork::editorWindow() { return dialog_; }

bool DialogWork::isModified() const
{
    // Text typed and then put back compares equal to the snapshot and counts as unchanged, as does
    // anything in a hidden dialog.
    return dialog_ && !abandoned_ && dialog_->isVisible() && TypedFields::collect(dialog_) != clean_;
}

bool DialogWork::saveRecord() { return save_ && save_(); }

bool DialogWork::savableAsItStands() const { return !savable_ || savable_(); }

QString DialogWork::editorCaption() const
{
    if (caption_) return caption_();
    return dialog_ ? dialog_->windowTitle() : QString();
}

QString DialogWork::saveQuestion() const
{
    if (noun_.isEmpty()) return QStringLiteral("是否保存") + editorCaption() + QStringLiteral("?");
    return QStringLiteral("是否保存") + noun_ + QStringLiteral("：") + editorCaption() + QStringLiteral("?");
}

bool DialogWork::keepDraft()
{
    // The local shared pointer keeps the key alive until keep() returns, as only a raw pointer is
    // passed on.
    const std::shared_ptr<const SealKey> key = sealKey_ ? sealKey_() : nullptr;
    const bool sealed = key && key->isValid();
    return UnsavedDrafts::keep(kind_, editorCaption(), TypedFields::collect(dialog_), TypedFields::secretKeys(dialog_),
                               sealed ? key.get() : nullptr, sealWith_);
}

void DialogWork::discardWork()
{
    // Set before reject(), so that isModified() is already false for whatever runs while the
    // dialog closes.
    abandoned_ = true;
    if (dialog_ && dialog_->isVisible()) dialog_->reject();
}

void DialogWork::leaveAccount()
{
    // The result is not looked at: the dialog closes even when its text could be neither saved nor
    // kept.
    saveOrKeep();
    discardWork();
}

void DialogWork::abandonWork() { abandoned_ = true; }
