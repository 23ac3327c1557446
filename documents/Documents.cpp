/*
 * The entry points through which the rest of the program opens, creates and restores documents and
 * templates. Opening a stored document passes up to two gates: the protection marker, checked by
 * MayOpen, and the documents key, checked when the stored bytes are sealed. New documents start in
 * an ArticleEditor or the template wizard, as the settings choose. The goal picker and protection
 * hint are callbacks installed from outside and reached through Hooks, which copes with their
 * absence.
 */
#include "documents/Documents.h"

#include "core/AccountState.h"
#include "core/AttachmentList.h"
#include "core/AttachmentModel.h"
#include "core/DocPassword.h"
#include "core/DataModule.h"
#include "core/PasswordPromptDialog.h"
#include "documents/DocumentHooks.h"
#include "documents/DocumentStore.h"
#include "documents/DocumentsPage.h"
#include "documents/TemplateStore.h"
#include "documents/ArticleEditor.h"
#include "documents/TemplateManagerWindow.h"
#include "documents/TemplateWizard.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// Returned by reference so that the setter can replace it. The static is created on first use,
// which makes it independent of the start-up order of other globals; it is empty until set.
std::function<void(QWidget*)>& protectionHint()
{
    static std::function<void(QWidget*)> hint;
    return hint;
}

std::function<bool(QWidget*, qint64&, QString&)>& documentGoalPicker()
{
    static std::function<bool(QWidget*, qint64&, QString&)> picker;
    return picker;
}

// show() alone would leave an editor that is already open behind other windows, hence raise and
// activate.
void showEditor(ArticleEditor* e)
{
    e->show();
    e->raise();
    e->activateWindow();
}

// A blank editor of that kind, started from startFile when it is set.
ArticleEditor* newEditor(int docMode, const QString& startFile)
{
    auto* e = new ArticleEditor;
    e->docMode = docMode;
    e->startFile = startFile;
    e->openDocument(QStringLiteral("-1"), false);
    showEditor(e);
    return e;
}

// References read NewMode1 and NewModeFileName1, diary kinds the same keys ending in 2. Mode 1
// gives a blank page, 2 the wizard (also when the key is absent), 3 a page from the configured
// file; another value creates nothing.
QWidget* newByMode(int docMode)
{
    if (!Account().accountOpen) return nullptr;
    IniFile ini(ConfigIniPath());
    const QString section = QStringLiteral("DForm");
    const QString suffix = docMode == 0 ? QStringLiteral("1") : QStringLiteral("2");
    const int mode = ini.readInteger(section, QStringLiteral("NewMode") + suffix, 2);
    switch (mode) {
    case 1:
        return newEditor(docMode, QString());
    case 2:
        return TemplateWizard::run(QApplication::activeWindow(), docMode);
    case 3: {
        const QString path = TemplateStore().settingFile(ini.readString(section, QStringLiteral("NewModeFileName") + suffix));
        // A configured file that no longer exists falls back to a blank page.
        return newEditor(docMode, QFileInfo(path).isFile() ? path : QString());
    }
    default:
        return nullptr;
    }
}

} // namespace

namespace Documents {

// A missing row is refused before any prompt, and an unprotected one passes without a password.
bool MayOpen(QWidget* parent, qint64 id)
{
    if (!Account().accountOpen) return false;
    const std::optional<QString> marker = DocumentStore(Db()).markerOf(id);
    if (!marker) return false;
    if (marker->isEmpty()) return true;
    return AskDocPassword(parent);
}

// Cancelling returns false silently; only a wrong password shows the warning. Callers cannot tell
// the two apart.
bool AskDocPassword(QWidget* parent)
{
    QString entry;
    if (!PasswordPromptDialog::ask(parent, QStringLiteral("请输入日记资料加密密码"), entry)) return false;
    if (!VerifyDocPassword(entry)) {
        MsgBox::warn(parent, QStringLiteral("密码不正确！"));
        return false;
    }
    return true;
}

bool EnsureDocumentsKey(QWidget* parent)
{
    // No prompt when the account does not seal its documents or the key is already held.
    if (!DocumentsSealed() || DocumentsKey()) return true;
    return AskDocPassword(parent);
}

ModuleView* CreateDocumentView(QWidget* parent) { return new DocumentsPage(parent); }

// Does not look at the protection marker: callers must have passed MayOpen or made an equal check.
// It prompts only when the bytes are sealed and the key is not held.
bool OpenCheckedDocumentEditor(qint64 id)
{
    if (!Account().accountOpen) return false;
    // Looked up first so that a document has one editor; a second could overwrite the first one's
    // changes when saving.
    if (ArticleEditor* open = ArticleEditor::findEditor(id)) {
        showEditor(open);
        return true;
    }
    DocumentStore store(Db());
    if (!store.exists(id)) return false;
    if (store.needsKey(id) && !AskDocPassword(QApplication::activeWindow())) return false;
    auto* e = new ArticleEditor;
    e->openDocument(QString::number(id), true);
    showEditor(e);
    return true;
}

bool OpenDocumentEditor(qint64 id, QWidget* parent)
{
    if (!MayOpen(parent, id)) return false;
    return OpenCheckedDocumentEditor(id);
}

bool OpenDocumentDraft(QWidget* parent, const UnsavedDraft& draft, const std::function<void()>& taken)
{
    if (!Account().accountOpen) return false;
    // Stays null for a draft that is not sealed, which is then read without any prompt.
    std::shared_ptr<const SealKey> key;
    if (draft.sealed()) {
        if (!EnsureDocumentsKey(parent)) return false;
        key = DocumentsKey();
    }
    QVariantMap fields;
    // The fields are read before an editor is created, so a failure opens no empty window and
    // leaves the draft kept.
    if (!UnsavedDrafts::fieldsOf(draft, key.get(), fields)) {
        MsgBox::warn(parent, QStringLiteral("保留的资料内容无法用现在的日记资料密码打开，仍为您保留。"));
        return false;
    }
    ArticleEditor* e = newEditor(0, QString());
    e->takeDraft(fields);
    // Called only once the editor has the content; every earlier return leaves the draft with its
    // owner.
    taken();
    return true;
}

QWidget* NewReferenceDocument() { return newByMode(0); }
QWidget* NewDiaryEntry() { return newByMode(1); }

QWidget* NewDocumentFrom(int docMode, const QString& startFile)
{
    if (!Account().accountOpen) return nullptr;
    return newEditor(docMode, startFile);
}

QWidget* NewFromTemplate(QWidget* parent)
{
    if (!Account().accountOpen) return nullptr;
    return TemplateWizard::run(parent, 0);
}

void ShowTemplateManager() { TemplateManagerWindow::open(); }

bool OpenTemplateDraft(QWidget*, const UnsavedDraft& draft, const std::function<void()>& taken)
{
    QVariantMap fields;
    if (!UnsavedDrafts::fieldsOf(draft, nullptr, fields)) return false;
    TemplateManagerWindow* w = TemplateManagerWindow::open();
    // The manager window may already hold unsaved work that takeDraft would replace. If the
    // question is not settled, the draft stays unclaimed and taken is not called.
    if (w->isModified() && !w->askSaveChanges(false)) return false;
    w->takeDraft(fields);
    taken();
    return true;
}

QWidget* NewDocumentWith(const NewDocumentPresets& p)
{
    if (!Account().accountOpen) return nullptr;
    auto* e = new ArticleEditor;
    // Kind and start page must be set before openDocument, which starts the new page; the other
    // presets are put into the opened editor afterwards.
    e->docMode = p.docMode;
    e->startFile = p.startPage;
    e->openDocument(QStringLiteral("-1"), false);
    e->gtdItemKey = p.inBasketItemKey;
    e->gtdAfterSave = p.afterSave;
    e->goalEditorReport = p.onSaved;
    if (p.goalId != 0) {
        e->goalId = p.goalId;
        e->goalEdit->setText(p.goalText);
    }
    if (!p.labels.trimmed().isEmpty()) e->labelsBox->setEditText(p.labels);
    for (const Attachment& d : p.attachments) e->fileListView->model()->append(d);
    if (!p.attachments.isEmpty()) e->fileListView->show();
    // Set after all presets are in, so that the prefilled document counts as unsaved although the
    // user has typed nothing.
    e->setModified(true);
    showEditor(e);
    return e;
}

void SetProtectionHint(std::function<void(QWidget*)> hint) { protectionHint() = std::move(hint); }

void SetGoalPicker(std::function<bool(QWidget*, qint64&, QString&)> picker)
{
    documentGoalPicker() = std::move(picker);
}

namespace Hooks {

void showProtectionHint(QWidget* parent)
{
    if (protectionHint()) protectionHint()(parent);
}

// Without a documents page this returns false and leaves both outputs untouched.
bool targetFolder(qint64& parentId, int& level)
{
    DocumentsPage* view = DocumentsPage::instance();
    return view && view->targetFolder(parentId, level);
}

// False covers both a missing picker and one that reports no choice; hasGoalPicker tells them
// apart.
bool pickGoal(QWidget* parent, qint64& goalId, QString& goalText)
{
    return documentGoalPicker() && documentGoalPicker()(parent, goalId, goalText);
}

bool hasGoalPicker() { return bool(documentGoalPicker()); }

bool hasProtectionHint() { return bool(protectionHint()); }

} // namespace Hooks

} // namespace Documents
