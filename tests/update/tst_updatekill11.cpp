// The kill test's steps 12, 24, 36 … (see UpdateKill.h).
#include "UpdateKill.h"

// Runs the last share, index 11 of 12, which holds the steps divisible by 12; the slots here
// forward to the Kill base for the work.
class TestUpdateKill11 : public QObject, updatekill::Kill {
    Q_OBJECT
public:
    TestUpdateKill11() : Kill(11, 12) {}
private Q_SLOTS:
    void initTestCase() { Kill::initTestCase(); }
    void killedAtEveryStep() { Kill::killedAtEveryStep(); }
    void cleanupTestCase() { Kill::cleanupTestCase(); }
};

int main(int argc, char** argv) { return updatekill::main<TestUpdateKill11>(argc, argv); }

#include "tst_updatekill11.moc"
