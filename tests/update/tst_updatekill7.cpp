// The kill test's steps 8, 20, 32 … (see UpdateKill.h).
#include "UpdateKill.h"

// Runs share 7 of 12, the steps with remainder 8 when divided by 12; the test body lives in Kill,
// and this class picks the share.
class TestUpdateKill7 : public QObject, updatekill::Kill {
    Q_OBJECT
public:
    TestUpdateKill7() : Kill(7, 12) {}
private Q_SLOTS:
    void initTestCase() { Kill::initTestCase(); }
    void killedAtEveryStep() { Kill::killedAtEveryStep(); }
    void cleanupTestCase() { Kill::cleanupTestCase(); }
};

int main(int argc, char** argv) { return updatekill::main<TestUpdateKill7>(argc, argv); }

#include "tst_updatekill7.moc"
