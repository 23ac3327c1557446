// The random kills' runs 3, 7, 11 … (see UpdateRandomKill.h).
#include "UpdateRandomKill.h"

// Runs the last share, index 3 of 4, with the runs that leave remainder 3 when divided by 4; the
// slots forward to RandomKill for the work.
class TestUpdateRandomKill3 : public QObject, randomkill::RandomKill {
    Q_OBJECT
public:
    TestUpdateRandomKill3() : RandomKill(3, 4) {}
private Q_SLOTS:
    void init() { RandomKill::init(); }
    void cleanup() { RandomKill::cleanup(); }
    void killedAtRandomMomentsOfTheInstall() { RandomKill::killedAtRandomMomentsOfTheInstall(); }
};

int main(int argc, char** argv) { return randomkill::main<TestUpdateRandomKill3>(argc, argv); }

#include "tst_updaterandomkill3.moc"
