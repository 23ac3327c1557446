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

    bool shutdown() override { return record(Action::Shutdown); }
    bool restart() override { return record(Action::Restart); }
    bool logOff() override { return record(Action::LogOff); }

    QList<Action> requests;
    bool accept = true; // the answer of the system

private:
    bool record(Action a)
    {
        requests.append(a);
        return accept;
    }
};
