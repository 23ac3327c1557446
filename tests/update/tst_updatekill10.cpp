// The kill test's steps 11, 23, 35 … (see UpdateKill.h).
#include "UpdateKill.h"

// Runs share 10 of 12, the steps with remainder 11 when divided by 12; each slot forwards to the
// Kill function of the same name.
class TestUpdateKill10 : public QObject, updatekill::Kill {
    Q_OBJECT
public:
    TestUpdateKill10() : Kill(10, 12) {}
private Q_SLOTS:
    void initTestCase() { Kill::initTestCase(); }
    void killedAtEveryStep() { Kill::killedAtEveryStep(); }
    void cleanupTestCase() { Kill::cleanupTestCase(); }
};

int main(int argc, char** argv) { return updatekill::main<TestUpdateKill10>(argc, argv); }

#include "tst_updatekill10.moc"
