#pragma once
// Runs an editor's top-level window as a modal dialog: modal to the caller's
// window (to the whole program when there is no caller) until the editor ends
// the run, on closing or when it is destroyed.
class QEventLoop;
class QWidget;

class ModalEditorLoop {
public:
    // Shows window and waits; returns the result handed to finish().
    int run(QWidget* window, QWidget* caller);
    // Ends a run in progress with result; nothing when none runs.
    void finish(int result);
    bool running() const { return loop_ != nullptr; }

private:
    QEventLoop* loop_ = nullptr;
};
