// The desktop keyring layer on a desktop without a keyring service: every
// call fails, and the secret is never written to a file instead.
#include "support/TestMain.h"

#include "platform/Keyring.h"

#include <QDirIterator>
#include <QFile>

class TestKeyring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutAServiceNothingIsKept()
    {
        // No session bus answers here, whatever desktop runs the tests.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillmarch-test-bus");
        const QByteArray secret = "quillmarch-test-secret-4711";
        DesktopKeyring keyring;
        QVERIFY(!keyring.write("test-entry", QString::fromLatin1(secret)));
        QString read;
        QVERIFY(!keyring.read("test-entry", read));
        QVERIFY(read.isEmpty());
        QVERIFY(!keyring.remove("test-entry"));

        QDirIterator it(TestHome::path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!f.readAll().contains(secret), qPrintable(f.fileName()));
        }
    }
};

QM_TEST_MAIN(TestKeyring)
#include "tst_keyring.moc"
