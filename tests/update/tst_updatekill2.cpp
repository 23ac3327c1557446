// The kill test's steps 3, 15, 27 … (see UpdateKill.h).
#include "UpdateKill.h"

// Runs share 2 of 12, the steps with remainder 3 when divided by 12; the constructor's pair
// selects them and the slots forward to Kill.
class TestUpdateKill2 : public QObject, updatekill::Kill {
    Q_OBJECT
public:
    TestUpdateKill2() : Kill(2, 12) {}
private Q_SLOTS:
    void initTestCase() { Kill::initTestCase(); }
    void killedAtEveryStep() { Kill::killedAtEveryStep(); }
    void cleanupTestCase() { Kill::cleanupTestCase(); }
};

int main(int argc, char** argv) { return updatekill::main<TestUpdateKill2>(argc, argv); }

#include "tst_updatekill2.moc"
