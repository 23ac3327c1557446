#pragma once
// A power layer that records what the program asked for instead of ending
// the session. Installed for its lifetime.
#include "platform/Power.h"

#include <QList>

class FakePower : public Power {
public:
    FakePower() { Power::setCurrent(this); }
    ~FakePower() override { Power::setCurrent(nullptr); }
    FakePower(const FakePower&) = delete;
    FakePower& operator=(const FakePower&) = delete;

    Answer shutdown() override { return record(Action::Shutdown); }
    Answer restart() override { return record(Action::Restart); }
    Answer logOff() override
    {
        if (!sessionManager) {
            requests.append(Action::LogOff);
            return Answer::NoSessionManager;
        }
        return record(Action::LogOff);
    }
    Answer forceLogOff() override
    {
        ++forcedLogOffs;
        return accept ? Answer::Accepted : Answer::Refused;
    }

    QList<Action> requests;
    bool accept = true;         // the answer of the system
    bool sessionManager = true; // a session manager answers log-off requests
    int forcedLogOffs = 0;

private:
    Answer record(Action a)
    {
        requests.append(a);
        return accept ? Answer::Accepted : Answer::Refused;
    }
};
