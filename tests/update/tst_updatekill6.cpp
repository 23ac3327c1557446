// The kill test's steps 7, 19, 31 … (see UpdateKill.h).
#include "UpdateKill.h"

// Runs share 6 of 12, the steps with remainder 7 when divided by 12; the slots must be declared
// here for moc to register them.
class TestUpdateKill6 : public QObject, updatekill::Kill {
    Q_OBJECT
public:
    TestUpdateKill6() : Kill(6, 12) {}
private Q_SLOTS:
    void initTestCase() { Kill::initTestCase(); }
    void killedAtEveryStep() { Kill::killedAtEveryStep(); }
    void cleanupTestCase() { Kill::cleanupTestCase(); }
};

int main(int argc, char** argv) { return updatekill::main<TestUpdateKill6>(argc, argv); }

#include "tst_updatekill6.moc"
