#pragma once
// One copy of the program per installation: the first copy holds a lock file
// in AppDir() and listens on a local socket; a second copy sends it the
// toggle request "1224" and ends.
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

class InstanceGuard : public QObject {
    Q_OBJECT
public:
    explicit InstanceGuard(QObject* parent = nullptr);
    ~InstanceGuard() override;

    // True when this is the first copy (it then listens); false when another
    // copy holds the guard.
    bool acquire();
    // A second copy: asks the first one to show or hide its window.
    static bool sendToggleRequest(int timeoutMs = 3000);
    static QString serverName();

Q_SIGNALS:
    void toggleRequested();

private:
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};
