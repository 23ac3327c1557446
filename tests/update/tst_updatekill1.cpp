// The kill test's steps 2, 14, 26 … (see UpdateKill.h).
#include "UpdateKill.h"

// Runs share 1 of 12, the steps with remainder 2 when divided by 12; the forwarding slots give Qt
// Test something to call, since Kill is a private base.
class TestUpdateKill1 : public QObject, updatekill::Kill {
    Q_OBJECT
public:
    TestUpdateKill1() : Kill(1, 12) {}
private Q_SLOTS:
    void initTestCase() { Kill::initTestCase(); }
    void killedAtEveryStep() { Kill::killedAtEveryStep(); }
    void cleanupTestCase() { Kill::cleanupTestCase(); }
};

int main(int argc, char** argv) { return updatekill::main<TestUpdateKill1>(argc, argv); }

#include "tst_updatekill1.moc"
