#pragma once
// The one step every way out goes through before the account closes or the
// program ends (文件 › 退出, ✕, the tray, the update program's quit request,
// SIGTERM and the session's end, an account switch, a restore, a damaged
// account, the shared services' shutdown). It walks every top-level window
// the program has, not a list it keeps: a window takes part through what
// registered with EditorRegistry (its editor, a dialog's DialogWork), and a
// window that holds text the user changed (WindowTexts) with no part in it is
// a fault of that window, logged, whose text is still asked about (kept as a
// draft or given up, keepQuestion) or kept where no one can answer. Modal
// windows come first, the one on top first (a dialog may hand its text to the
// editor below it), then the others in the order they were opened.
//
// A save that fails keeps its window and its text and stops the way out,
// unless the user then chooses 丢弃. Where no one can be asked, each window
// takes its one unasked step (RecordEditor::saveOrKeep): saved when it can be
// saved as it stands, else kept in the account, offered back when it opens
// next (UnsavedDrafts); no window's question reaches a box no one answers.
#include <QString>

class QWidget;

class WorkSettler {
public:
    enum class Mode {
        Ask,         // the program's end: 是否保存 for each changed window
        SaveUnasked, // the account closes: every changed window is saved (kept as
                     // a draft where it cannot be saved as it stands)
        Unattended   // no one can answer (a signal): saved, or kept as a draft
    };
    // False when the way out must stop (the user's 取消, a save that failed
    // and was not given up), and while another settle is asking: one way out
    // at a time.
    static bool settle(QWidget* parent, Mode mode);
    static bool settling();
    // The question about a window whose text has nowhere to be saved.
    static QString keepQuestion(const QString& caption);
};
