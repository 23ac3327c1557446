// The kill test's steps 5, 17, 29 … (see UpdateKill.h).
#include "UpdateKill.h"

// Runs share 4 of 12, the steps with remainder 5 when divided by 12; the second constructor
// argument must stay equal across the twelve programs.
class TestUpdateKill4 : public QObject, updatekill::Kill {
    Q_OBJECT
public:
    TestUpdateKill4() : Kill(4, 12) {}
private Q_SLOTS:
    void initTestCase() { Kill::initTestCase(); }
    void killedAtEveryStep() { Kill::killedAtEveryStep(); }
    void cleanupTestCase() { Kill::cleanupTestCase(); }
};

int main(int argc, char** argv) { return updatekill::main<TestUpdateKill4>(argc, argv); }

#include "tst_updatekill4.moc"
