#pragma once
// The web engine's sandbox. The engine refuses to start as the system's
// administrator (root) with its sandbox on, and ends the whole program when
// the first page is shown; as root the program therefore starts it with the
// sandbox off, and says so in its log. Any other user keeps the sandbox.
#include <QString>

class WebSandbox {
public:
    // Why the sandbox must be off for a process of this effective user id;
    // empty when it stays on.
    static QString offReason(unsigned effectiveUid);
    // Decides for this process; called before the application object is
    // made (the engine reads the switch when it starts). The reason when the
    // sandbox was switched off here, else empty.
    static QString apply();
    // The line the log gets for a reason.
    static QString logLine(const QString& reason);
};
