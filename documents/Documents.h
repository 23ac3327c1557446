#pragma once
// Entry points of the documents folder for the rest of the program: the
// article editor of reference documents ("资料") and diary entries ("日记"),
// the one protection check every opener makes, and the hooks the shell's
// installation routine fills. Other folders include this header, never the
// documents windows.
#include "core/Attachments.h"
#include "core/UnsavedDrafts.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class ModuleView;
class QWidget;

namespace Documents {

// ---- The documents view ----------------------------------------------------
// "日记资料": references tree, diary, calendar lists, labels and preview
// (the view ViewKind::Document of the main window).
ModuleView* CreateDocumentView(QWidget* parent);

// ---- Protection ----------------------------------------------------------
// The protection check of every opener: a document whose bhpsd is not blank
// opens only after the documents password was typed ("输入密码"); a wrong
// one says "密码不正确！". True when the document may be shown; false for a
// refused password, 取消, or no such document.
bool MayOpen(QWidget* parent, qint64 id);
// The documents password prompt alone: true when the right password was
// typed; a wrong one says "密码不正确！".
bool AskDocPassword(QWidget* parent);
// Before a document is sealed or opened from its seal: true when that needs
// no key, the documents key is held, or the password prompt was answered
// right now.
bool EnsureDocumentsKey(QWidget* parent);

// ---- Opening -------------------------------------------------------------
// The editor of document id (the open one "htmledit" + id is raised), after
// the protection check. False when nothing opened.
bool OpenDocumentEditor(qint64 id, QWidget* parent = nullptr);
// The same without the check, for callers that made it (the search window);
// a sealed document whose key is not held asks the password all the same.
bool OpenCheckedDocumentEditor(qint64 id);
// 操作 › 新建文章 and the other "new" commands: config.ini [DForm]
// NewMode1 / NewMode2 (1 a blank editor, 2 the template wizard "选择模板",
// 3 the template NewModeFileName1/2 of the template store, other values
// nothing). The editor, or nullptr.
QWidget* NewReferenceDocument();
QWidget* NewDiaryEntry();
// A document's draft kept when the program last ended unasked: a new editor
// holding its title and page (a sealed draft after the documents password).
// True when an editor took it (taken() follows as soon as it holds it).
bool OpenDocumentDraft(QWidget* parent, const UnsavedDraft& draft, const std::function<void()>& taken);
// A new article editor (docMode 0 reference, 1 diary entry), started from
// the page startFile when it names one, shown.
QWidget* NewDocumentFrom(int docMode, const QString& startFile);
// The template wizard for a new reference (the documents view's template
// commands); the editor it opened, or nullptr.
QWidget* NewFromTemplate(QWidget* parent);
// The template manager "模板管理", one shared window.
void ShowTemplateManager();
// A kept template (EditorKinds::templateManager()) back in the template
// manager, its unsaved changes of another template asked about first. True
// when it took it (taken() follows at once).
bool OpenTemplateDraft(QWidget* parent, const UnsavedDraft& draft, const std::function<void()>& taken);

// ---- Warm-up ---------------------------------------------------------------
// Readies what the first editor or template manager would otherwise wait
// for: the editors' resources, templates and pictures, a piece per turn of
// the event loop. The web engine starts with the first page that needs it
// (its start cannot be cut into pieces short enough for idle work). Once
// per program; returns at once. The shell calls it once the main window
// has painted and the program is idle, never on the way to the first paint.
void WarmEditors();
// Whether the warm-up has run to its end.
bool EditorsWarm();

// What a window that opens an editor for a new linked document hands it.
struct NewDocumentPresets {
    int docMode = 0;              // 0 reference, 1 diary
    QString startPage;            // a page to start from (file), or none
    QString labels;
    qint64 goalId = 0;
    QString goalText;
    qint64 inBasketItemKey = 0;    // deleted after the first save
    QList<Attachment> attachments; // new items of the list
    // After each successful save: the record the goal editor lists (title,
    // id, created, updated, kind 3 reference / 4 diary).
    std::function<void(const QString& title, qint64 id, const QDateTime& created, const QDateTime& updated, int kind)>
        onSaved;
    // Once, after the first successful save (the sender's duty).
    std::function<void(qint64 id)> afterSave;
};
// A new editor filled from the presets and shown (changed, so closing asks).
QWidget* NewDocumentWith(const NewDocumentPresets& presets);

// ---- Hooks the installation routine sets --------------------------------
// The hint about the documents password shown when 加密 is set.
void SetProtectionHint(std::function<void(QWidget* parent)> hint);
// The goal picker "选择归属目标": false on 取消.
void SetGoalPicker(std::function<bool(QWidget* parent, qint64& goalId, QString& goalText)> picker);

} // namespace Documents
