#pragma once
// One copy of the program per installation: the first copy holds a lock file
// in AppDir() and listens on a local socket; a second copy sends it the
// request "show" (bring the window to the front) and ends. The toggle
// request "1224" shows or hides the window. The update program sends "quit": the copy
// takes its own exit (unsaved editors asked first) and answers "yes" when it
// will end, "no" when the user kept it open.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

class InstanceGuard : public QObject {
    Q_OBJECT
public:
    explicit InstanceGuard(QObject* parent = nullptr);
    ~InstanceGuard() override;

    enum class Result {
        Acquired, // this is the first copy (it now listens)
        Held,     // another copy holds the guard
        Failed,   // the lock file cannot be made (an unwritable or full data folder)
    };
    // Takes the guard; why tells what went wrong for Failed.
    Result take(QString* why = nullptr);
    // True when this is the first copy; false when another copy holds the
    // guard or the lock file cannot be made.
    bool acquire() { return take() == Result::Acquired; }
    // The lock file in AppDir().
    static QString lockFilePath();
    // A second copy: asks the first one to show or hide its window.
    static bool sendToggleRequest(int timeoutMs = 3000);
    // A second copy: asks the first one to bring its window to the front.
    static bool sendShowRequest(int timeoutMs = 3000);
    static QString serverName();
    // Whether no running copy holds the lock file (none, or one left by a
    // copy that has ended).
    static bool lockIsFree();

    // What "quit" does in this copy: true when the copy will end. Without a
    // handler the copy answers "no".
    using QuitHandler = std::function<bool()>;
    void setQuitHandler(QuitHandler handler) { quitHandler_ = std::move(handler); }

Q_SIGNALS:
    void toggleRequested();
    void showRequested();

private:
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    QuitHandler quitHandler_;
};
