// The kill test's steps 4, 16, 28 … (see UpdateKill.h).
#include "UpdateKill.h"

// Runs share 3 of 12, the steps with remainder 4 when divided by 12; a share's index is one less
// than its first step.
class TestUpdateKill3 : public QObject, updatekill::Kill {
    Q_OBJECT
public:
    TestUpdateKill3() : Kill(3, 12) {}
private Q_SLOTS:
    void initTestCase() { Kill::initTestCase(); }
    void killedAtEveryStep() { Kill::killedAtEveryStep(); }
    void cleanupTestCase() { Kill::cleanupTestCase(); }
};

int main(int argc, char** argv) { return updatekill::main<TestUpdateKill3>(argc, argv); }

#include "tst_updatekill3.moc"
