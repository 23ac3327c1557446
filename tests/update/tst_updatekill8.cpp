// The kill test's steps 9, 21, 33 … (see UpdateKill.h).
#include "UpdateKill.h"

// Runs share 8 of 12, the steps with remainder 9 when divided by 12; two programs given the same
// index would repeat steps and leave others out.
class TestUpdateKill8 : public QObject, updatekill::Kill {
    Q_OBJECT
public:
    TestUpdateKill8() : Kill(8, 12) {}
private Q_SLOTS:
    void initTestCase() { Kill::initTestCase(); }
    void killedAtEveryStep() { Kill::killedAtEveryStep(); }
    void cleanupTestCase() { Kill::cleanupTestCase(); }
};

int main(int argc, char** argv) { return updatekill::main<TestUpdateKill8>(argc, argv); }

#include "tst_updatekill8.moc"
