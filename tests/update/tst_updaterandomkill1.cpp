// The random kills' runs 1, 5, 9 … (see UpdateRandomKill.h).
#include "UpdateRandomKill.h"

// Runs share 1 of 4, the runs with remainder 1 when divided by 4; the slots are redeclared because
// moc registers those written in the class itself.
class TestUpdateRandomKill1 : public QObject, randomkill::RandomKill {
    Q_OBJECT
public:
    TestUpdateRandomKill1() : RandomKill(1, 4) {}
private Q_SLOTS:
    void init() { RandomKill::init(); }
    void cleanup() { RandomKill::cleanup(); }
    void killedAtRandomMomentsOfTheInstall() { RandomKill::killedAtRandomMomentsOfTheInstall(); }
};

int main(int argc, char** argv) { return randomkill::main<TestUpdateRandomKill1>(argc, argv); }

#include "tst_updaterandomkill1.moc"
