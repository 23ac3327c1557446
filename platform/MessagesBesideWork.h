#pragma once
// Long work that lets the windows run from inside its loop (a step of its
// progress, a pass of the sync) holds one of these meanwhile: a message box
// with only 确定 (a warning, a result, a save refused as a busy account)
// then shows without waiting for it to close, so the work's steps go on
// while it stays open; it closes when the user answers it. A question
// still waits for its answer. MsgBox (platform/MsgBox.h) heeds it.
class MessagesBesideWork {
public:
    MessagesBesideWork();
    ~MessagesBesideWork();
    MessagesBesideWork(const MessagesBesideWork&) = delete;
    MessagesBesideWork& operator=(const MessagesBesideWork&) = delete;

    // Whether long work runs below the caller now.
    static bool active();
};
