// The random kills' runs 0, 4, 8 … (see UpdateRandomKill.h).
#include "UpdateRandomKill.h"

// Runs share 0 of 4, the runs whose number is divisible by 4; Qt Test calls init and cleanup
// around the test slot, and each forwards to RandomKill.
class TestUpdateRandomKill0 : public QObject, randomkill::RandomKill {
    Q_OBJECT
public:
    TestUpdateRandomKill0() : RandomKill(0, 4) {}
private Q_SLOTS:
    void init() { RandomKill::init(); }
    void cleanup() { RandomKill::cleanup(); }
    void killedAtRandomMomentsOfTheInstall() { RandomKill::killedAtRandomMomentsOfTheInstall(); }
};

int main(int argc, char** argv) { return randomkill::main<TestUpdateRandomKill0>(argc, argv); }

#include "tst_updaterandomkill0.moc"
