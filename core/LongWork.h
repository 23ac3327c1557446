#pragma once
// Long work on the user-interface thread (exports, printing, imports,
// compaction, backups): the windows keep painting from its start while the
// work reports its steps (taking no input until the dialog shows). Work
// whose size, counted before it starts (its rows, the bytes of its file),
// says it may take long shows a window-modal progress dialog above the
// window from its first moment (showNowIfLong, showNowIfLongFile, showNow),
// with a cancel button where stopping is safe; other work shows it only if
// it still runs after about half a second, and work that ends sooner shows
// nothing.
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

class LongWork {
public:
    // total: the number of steps (0: unknown, the dialog shows a busy bar).
    LongWork(QWidget* parent, const QString& label, int total, bool cancellable);
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    // Reports that done steps are finished: shows the dialog once the work
    // has run long enough and lets the windows repaint now and then. False
    // once the user has cancelled.
    bool step(int done);
    // Shows the dialog at once, for work known to take long from its start.
    void showNow();
    // Work over this many rows takes long from its start.
    static constexpr int kLongRows = 3000;
    // Shows the dialog at once when rows (the work's rows) reach kLongRows.
    void showNowIfLong(int rows)
    {
        if (rows >= kLongRows) showNow();
    }
    // Work over a file of this many bytes (a copy, a rebuild, a rewrite
    // under a new key) takes long from its start.
    static constexpr qint64 kLongFileBytes = 8 * 1024 * 1024;
    // Shows the dialog at once when bytes (the size of the file the work
    // goes through) reach kLongFileBytes.
    void showNowIfLongFile(qint64 bytes)
    {
        if (bytes >= kLongFileBytes) showNow();
    }
    void setTotal(int total);
    void setLabel(const QString& label);
    // Closes the dialog before the work's result is said.
    void finish();
    // From here on the work runs to its end: the cancel button goes.
    void setCancellable(bool cancellable);
    bool cancelled() const { return cancelled_; }
    // Whether the dialog has been shown (for tests).
    bool dialogShown() const { return shown_; }

    // How long work runs before the dialog appears; tests shorten it.
    static int delayMs;
    // How often the windows get their turn while the work runs; tests set 0
    // to let every step through.
    static int eventsEveryMs;

private:
    void showDialog(int done);

    QWidget* parent_;
    QString label_;
    int total_;
    bool cancellable_;
    bool cancelled_ = false;
    bool shown_ = false;
    QElapsedTimer started_;
    QElapsedTimer lastEvents_;
    QPointer<QProgressDialog> dialog_;
};
