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
    // Called at the program's end after the answer (working files go here).
    virtual void discardWork() {}
    // The open account is about to close (another one opens, or a restore
    // replaces it): unsaved work is saved into it where it can be, then the
    // window goes, so nothing of it ever acts on the next account.
    virtual void leaveAccount();
};

class EditorRegistry {
public:
    static void add(RecordEditor* editor);
    static void remove(RecordEditor* editor);
    // The live editors, in registration order.
    static QList<RecordEditor*> editors();
};
