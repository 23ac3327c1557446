#pragma once
// Editors that hold unsaved work register here, so the program's close can
// ask about each of them in the order they were opened, and so each leaves
// the account (ChangeNotices::accountClosing) before another one opens.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class RecordEditor {
public:
    // An editor leaves the registry when it goes.
    virtual ~RecordEditor();
    virtual QWidget* editorWindow() = 0;
    virtual bool isModified() const = 0;
    // Saves and keeps the window open; false when the save failed.
    virtual bool saveRecord() = 0;
    virtual QString editorCaption() const = 0;
    // The kind of editor (EditorRegistry::setKindOpener) its drafts are kept
    // under, so that one goes back into a new editor of the same kind.
    virtual QString editorKind() const { return QStringLiteral("window"); }
    // Whether saveRecord() can store the work as it stands, with nothing to
    // ask (a subject where the record needs one, the fields a record
    // cannot do without). Where it cannot, no one is asked on the ways out
    // that cannot ask: the work is kept as a draft.
    virtual bool savableAsItStands() const { return true; }
    // Windows that store their text on their own (the collector, the mind
    // sweep) are saved at the close without the question about saving.
    virtual bool savesUnasked() const { return false; }
    // Called at the program's end after the answer (working files go here).
    virtual void discardWork() {}
    // The question at the program's end: "是否保存资料：<caption>?" unless
    // the window's record has a name of its own.
    virtual QString saveQuestion() const;
    // The unsaved work could not be saved and no one can be asked (the
    // program ends on a signal): its typed text is kept in the account, to
    // be offered back when the account opens next. False when it could not be.
    virtual bool keepDraft();
    // The text of a draft of this kind put back into this (new) editor: it
    // counts as typed, to be saved or asked about like any.
    virtual void takeDraft(const QVariantMap& fields);
    // The open account is about to close (another one opens, or a restore
    // replaces it): unsaved work is saved into it where it can be (kept as
    // a draft where it cannot), then the window goes, so nothing of it ever
    // acts on the next account.
    virtual void leaveAccount();
    // The user chose to throw the unsaved work away after its save failed:
    // the window forgets it, so isModified() is false and no later close
    // tries to save it again; the window itself stays until it is closed.
    virtual void abandonWork() { discardWork(); }

    // The one step of every way out where no one is asked (SIGTERM and the
    // session's end, an account closing under the window): the work is
    // saved when it can be saved as it stands, else (or when that save
    // fails) kept as a draft, which the window then forgets. No question
    // is ever asked. A text that can be neither is said (never dropped
    // without a word): false in that case.
    bool saveOrKeep();
    // Keeps the work as a draft and forgets it; false when it could not be kept.
    bool keepUnsaved();
};

class EditorRegistry {
public:
    // The kinds of editor the program opens anew, each with its opener (set
    // where the program is wired). A draft names its editor's kind and goes
    // back into a new editor of that kind; a kind whose editor runs modally
    // takes its drafts through an opener of its own (UnsavedDrafts).
    using NewEditorOpener = std::function<void(QWidget* parent)>;
    static void setKindOpener(const QString& kind, NewEditorOpener open, bool runsModal = false);
    static QStringList kinds();
    static bool runsModal(const QString& kind);
    // Opens a new editor of kind (a modal one returns once it has closed);
    // false for a kind without an opener.
    static bool openNew(const QString& kind, QWidget* parent);

    static void add(RecordEditor* editor);
    static void remove(RecordEditor* editor);
    // The live editors, in registration order.
    static QList<RecordEditor*> editors();

    // The question after a failed save; true when the user chose 丢弃.
    static bool askToAbandon(QWidget* parent, const QString& caption);
    static QString abandonQuestion(const QString& caption);
};
