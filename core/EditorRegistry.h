#pragma once
// Editors that hold unsaved work register here, so the program's close can
// ask about each of them in the order they were opened, and so each leaves
// the account (ChangeNotices::accountClosing) before another one opens.
#include <QPointer>
#include <QString>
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
    // The open account is about to close (another one opens, or a restore
    // replaces it): unsaved work is saved into it where it can be (kept as
    // a draft where it cannot), then the window goes, so nothing of it ever
    // acts on the next account.
    virtual void leaveAccount();
    // The user chose to throw the unsaved work away after its save failed:
    // the window forgets it, so isModified() is false and no later close
    // tries to save it again; the window itself stays until it is closed.
    virtual void abandonWork() { discardWork(); }

protected:
    // Saves unsaved work, or keeps it as a draft when the save fails; a
    // text that can be neither is said (never dropped without a word).
    // False in that last case.
    bool saveOrKeep();
    // As saveOrKeep, for editors that save only with a subject: without
    // one the work is kept as a draft.
    bool saveOrKeep(bool saveable, const std::function<bool()>& save);
};

class EditorRegistry {
public:
    static void add(RecordEditor* editor);
    static void remove(RecordEditor* editor);
    // The live editors, in registration order.
    static QList<RecordEditor*> editors();

    // The question after a failed save; true when the user chose 丢弃.
    static bool askToAbandon(QWidget* parent, const QString& caption);
    static QString abandonQuestion(const QString& caption);
};
