// The kill test's steps 6, 18, 30 … (see UpdateKill.h).
#include "UpdateKill.h"

// Runs share 5 of 12, the steps with remainder 6 when divided by 12; Qt Test calls initTestCase
// first and cleanupTestCase last, and both forward to Kill.
class TestUpdateKill5 : public QObject, updatekill::Kill {
    Q_OBJECT
public:
    TestUpdateKill5() : Kill(5, 12) {}
private Q_SLOTS:
    void initTestCase() { Kill::initTestCase(); }
    void killedAtEveryStep() { Kill::killedAtEveryStep(); }
    void cleanupTestCase() { Kill::cleanupTestCase(); }
};

int main(int argc, char** argv) { return updatekill::main<TestUpdateKill5>(argc, argv); }

#include "tst_updatekill5.moc"
