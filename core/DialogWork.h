#pragma once
// A modal dialog that holds typed text (a safe entry, a record of the account
// book, a contact record...) takes part in the settling of every way out
// (WorkSettler) through this: while the dialog shows it is registered with
// EditorRegistry; it counts as changed once its text fields differ from what
// it held after it loaded; the settling saves it the way its own 保存 does,
// keeps its text as a draft where no one can be asked, and closes it once it
// is settled, so nothing of it acts on the next account.
#include "core/EditorRegistry.h"
#include "core/UnsavedDrafts.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>

class QDialog;
class SealKey;

class DialogWork : public QObject, public RecordEditor {
    Q_OBJECT
public:
    // kind names the dialog's drafts (UnsavedDrafts); noun what it holds, in
    // the question at the program's end ("是否保存<noun>：<caption>?", or
    // "是否保存<caption>?" without a noun); save
    // does what the dialog's 保存 does and is true when the record was
    // stored (the dialog may close itself then).
    DialogWork(QDialog* dialog, const QString& kind, const QString& noun, std::function<bool()> save);

    // What the dialog holds now is stored: taken when the dialog shows, and
    // again by a dialog that loads its record while it shows.
    void markClean();
    // The key its drafts are sealed with (secret fields are kept only then),
    // and whose key it is; null: drafts are kept without their secret fields.
    void setSealKey(std::function<std::shared_ptr<const SealKey>()> key, UnsavedDraft::Seal sealWith)
    {
        sealKey_ = std::move(key);
        sealWith_ = sealWith;
    }
    // Whether what the dialog holds can be stored as it stands (its 保存
    // would ask for nothing); unset: always.
    void setSavable(std::function<bool()> savable) { savable_ = std::move(savable); }
    // Puts kept text back into the dialog; it counts as typed.
    void restore(const QVariantMap& fields);
    // The caption in questions and drafts (the dialog's own caption when unset).
    void setCaption(std::function<QString()> caption) { caption_ = std::move(caption); }

    // RecordEditor
    QWidget* editorWindow() override;
    bool isModified() const override;
    bool saveRecord() override;
    QString editorCaption() const override;
    QString editorKind() const override { return kind_; }
    bool savableAsItStands() const override;
    void takeDraft(const QVariantMap& fields) override { restore(fields); }
    QString saveQuestion() const override;
    bool keepDraft() override;
    void discardWork() override;
    void leaveAccount() override;
    void abandonWork() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QDialog> dialog_;
    QString kind_;
    QString noun_;
    std::function<bool()> save_;
    std::function<std::shared_ptr<const SealKey>()> sealKey_;
    UnsavedDraft::Seal sealWith_ = UnsavedDraft::None;
    std::function<bool()> savable_;
    std::function<QString()> caption_;
    QVariantMap clean_;
    bool abandoned_ = false;
};
