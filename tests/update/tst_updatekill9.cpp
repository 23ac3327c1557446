// The kill test's steps 10, 22, 34 … (see UpdateKill.h).
#include "UpdateKill.h"

// Runs share 9 of 12, the steps with remainder 10 when divided by 12; the qualified calls reach
// Kill's functions, which the slots of the same names hide.
class TestUpdateKill9 : public QObject, updatekill::Kill {
    Q_OBJECT
public:
    TestUpdateKill9() : Kill(9, 12) {}
private Q_SLOTS:
    void initTestCase() { Kill::initTestCase(); }
    void killedAtEveryStep() { Kill::killedAtEveryStep(); }
    void cleanupTestCase() { Kill::cleanupTestCase(); }
};

int main(int argc, char** argv) { return updatekill::main<TestUpdateKill9>(argc, argv); }

#include "tst_updatekill9.moc"
