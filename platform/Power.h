#pragma once
// Ending the desktop session: shut the computer down, restart it or log the
// user off. The program asks through Power::current(); the real layer talks
// to logind and the desktop's session manager over D-Bus, tests install a
// fake that records requests.
#include <QString>

class Power {
public:
    enum class Action { Shutdown, Restart, LogOff };
    // How the system answered a request.
    enum class Answer {
        Accepted,         // the session is ending
        Refused,          // the system (its policy, an inhibitor, the user) said no
        NoSessionManager, // log-off only: no session manager answers; only the forced way is left
    };

    virtual ~Power() = default;

    // Each asks the system and returns at once. None of them forces programs
    // that refuse to end.
    virtual Answer shutdown() = 0;
    virtual Answer restart() = 0;
    // A normal log-off through the desktop's session manager: programs are
    // asked to close and may save their work.
    virtual Answer logOff() = 0;
    // Ends the login session at once, without asking its programs. Only after
    // the user explicitly agreed.
    virtual Answer forceLogOff() = 0;

    // Runs the request for action (log-off: the normal one).
    Answer perform(Action action);

    // The layer in use: the one installed by setCurrent, else the desktop one.
    static Power& current();
    // Installs a layer (not owned; nullptr goes back to the desktop one).
    static void setCurrent(Power* power);
};

// The real layer. Shut down and restart are logind's PowerOff and Reboot on
// the system bus without interaction (a refusal by policy or by an inhibitor
// is a refusal, never an override). Log-off asks the session manager that
// answers on the session bus (GNOME, KDE, Xfce, MATE, LXQt); the forced
// log-off is logind's TerminateSession of the session the program runs in.
class LogindPower : public Power {
public:
    Answer shutdown() override;
    Answer restart() override;
    Answer logOff() override;
    Answer forceLogOff() override;

    // The id of the login session the program belongs to; empty when it has
    // none (XDG_SESSION_ID, else logind's session of this process).
    static QString currentSessionId();
};
