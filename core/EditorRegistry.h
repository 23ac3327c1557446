#pragma once
// Editors that hold unsaved work register here, so the program's close can
// ask about each of them in the order they were opened, and so each leaves
// the account (ChangeNotices::accountClosing) before another one opens.
#include <QPointer>
#include <QString>
#include <QWidget>

class RecordEditor {
public:
    virtual ~RecordEditor() = default;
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
    // The open account is about to close (another one opens, or a restore
    // replaces it): unsaved work is saved into it where it can be, then the
    // window goes, so nothing of it ever acts on the next account.
    virtual void leaveAccount();
    // The user chose to throw the unsaved work away after its save failed:
    // the window forgets it, so isModified() is false and no later close
    // tries to save it again; the window itself stays until it is closed.
    virtual void abandonWork() { discardWork(); }
};

class EditorRegistry {
public:
    static void add(RecordEditor* editor);
    static void remove(RecordEditor* editor);
    // The live editors, in registration order.
    static QList<RecordEditor*> editors();

    enum class Settle {
        Ask,        // the program's end: 是否保存资料 for each changed editor
        SaveUnasked // the account closes: every changed window is saved
    };
    // Before the account closes or the program ends. A save that fails
    // keeps its window and its text and stops the close, unless the user
    // then chooses 放弃 (a second question); an editor the user answers 否
    // for is dropped. False when the close must stop.
    static bool settleAll(QWidget* parent, Settle how);
    // The question after a failed save; true when the user chose 放弃.
    static bool askToAbandon(QWidget* parent, const QString& caption);
};
