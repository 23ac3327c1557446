// The random kills' runs 2, 6, 10 … (see UpdateRandomKill.h).
#include "UpdateRandomKill.h"

// Runs share 2 of 4, the runs with remainder 2 when divided by 4; runs count from 0, so the index
// is also the number of the first run.
class TestUpdateRandomKill2 : public QObject, randomkill::RandomKill {
    Q_OBJECT
public:
    TestUpdateRandomKill2() : RandomKill(2, 4) {}
private Q_SLOTS:
    void init() { RandomKill::init(); }
    void cleanup() { RandomKill::cleanup(); }
    void killedAtRandomMomentsOfTheInstall() { RandomKill::killedAtRandomMomentsOfTheInstall(); }
};

int main(int argc, char** argv) { return randomkill::main<TestUpdateRandomKill2>(argc, argv); }

#include "tst_updaterandomkill2.moc"
