// The kill test's steps 1, 13, 25 … (see UpdateKill.h).
#include "UpdateKill.h"

// Runs share 0 of 12, the steps that leave remainder 1 when divided by 12; the slots are
// redeclared because moc registers a class's own slots.
class TestUpdateKill0 : public QObject, updatekill::Kill {
    Q_OBJECT
public:
    TestUpdateKill0() : Kill(0, 12) {}
private Q_SLOTS:
    void initTestCase() { Kill::initTestCase(); }
    void killedAtEveryStep() { Kill::killedAtEveryStep(); }
    void cleanupTestCase() { Kill::cleanupTestCase(); }
};

int main(int argc, char** argv) { return updatekill::main<TestUpdateKill0>(argc, argv); }

#include "tst_updatekill0.moc"
