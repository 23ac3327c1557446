#pragma once
// Ending the desktop session: shut the computer down, restart it or log the
// user off. The program asks through Power::current(); the real layer talks
// to logind over the system bus, tests install a fake that records requests.
#include <QString>

class Power {
public:
    enum class Action { Shutdown, Restart, LogOff };

    virtual ~Power() = default;

    // Each asks the system and returns at once; true when the request was
    // accepted. None of them forces programs that refuse to end.
    virtual bool shutdown() = 0;
    virtual bool restart() = 0;
    virtual bool logOff() = 0;

    // Runs the request for action.
    bool perform(Action action);

    // The layer in use: the one installed by setCurrent, else the logind one.
    static Power& current();
    // Installs a layer (not owned; nullptr goes back to logind).
    static void setCurrent(Power* power);
};

// The real layer: org.freedesktop.login1 on the system bus. Shut down and
// restart are the Manager's PowerOff and Reboot without interaction (a
// refusal by policy or by an inhibitor is a failure, never an override);
// log-off is TerminateSession of the session the program runs in.
class LogindPower : public Power {
public:
    bool shutdown() override;
    bool restart() override;
    bool logOff() override;

    // The id of the login session the program belongs to; empty when it has
    // none (XDG_SESSION_ID, else logind's session of this process).
    static QString currentSessionId();
};
