// Salted PBKDF2-SHA256 password digests.
#include "support/TestMain.h"

#include "core/PasswordDigest.h"
#include "core/TextCipher.h"

// Checks that password digests are made in a fixed text form, verify only the right password, and
// are refused when any part is malformed. A digest is four fields joined by '$': scheme, iteration
// count, salt and hash, the last two in hex. MakePasswordDigest writes this form, IsPasswordDigest
// judges the form alone, and VerifyPassword needs both the form and the password to match.
class TestPasswordDigest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void digestForm()
    {
        const QString d = MakePasswordDigest(QStringLiteral("secret"));
        const QStringList parts = d.split(QLatin1Char('$'));
        // The count comes first: QCOMPARE leaves the slot on failure, so at() is not reached with
        // an index that does not exist.
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts.at(0), QStringLiteral("pbkdf2-sha256"));
        QCOMPARE(parts.at(1), QString::number(kPasswordDigestIterations));
        // Two hex digits make a byte, so this is a 16-byte salt, and the 64 digits below are a
        // 32-byte hash.
        QCOMPARE(parts.at(2).size(), 32);
        QCOMPARE(parts.at(3).size(), 64);
        QVERIFY(IsPasswordDigest(d));
    }

    void verifies_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("ascii") << QStringLiteral("secret");
        QTest::newRow("chinese") << QStringLiteral("墨舟密码");
        QTest::newRow("empty") << QString();
    }
    void verifies()
    {
        QFETCH(QString, password);
        const QString d = MakePasswordDigest(password);
        QVERIFY(VerifyPassword(password, d));
        QVERIFY(!VerifyPassword(password + QLatin1Char('x'), d));
        QVERIFY(!VerifyPassword(QStringLiteral("Secret"), d));
    }

    void saltMakesDigestsDiffer()
    {
        const QString a = MakePasswordDigest(QStringLiteral("same"));
        const QString b = MakePasswordDigest(QStringLiteral("same"));
        QVERIFY(a != b);
        // section counts fields from 0, so field 2 is the salt.
        QVERIFY(a.section(QLatin1Char('$'), 2, 2) != b.section(QLatin1Char('$'), 2, 2));
        QVERIFY(VerifyPassword(QStringLiteral("same"), a));
        QVERIFY(VerifyPassword(QStringLiteral("same"), b));
    }

    void knownDigest()
    {
        // PBKDF2-HMAC-SHA256("passwd", "salt", 1 iteration), first 32 bytes.
        const QString stored = QStringLiteral(
            "pbkdf2-sha256$1$73616c74$55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
        QVERIFY(VerifyPassword(QStringLiteral("passwd"), stored));
        // Hex digits are accepted in either case. toUpper also changes the scheme name, which is
        // therefore put back.
        QVERIFY(VerifyPassword(QStringLiteral("passwd"), stored.toUpper().replace(QStringLiteral("PBKDF2-SHA256"), QStringLiteral("pbkdf2-sha256"))));
        // Only the last hex digit differs, so the comparison must reach the end of the hash. The
        // copy is needed because replace changes the string in place.
        QVERIFY(!VerifyPassword(QStringLiteral("passwd"), QString(stored).replace(QStringLiteral("acbc"), QStringLiteral("acbd"))));
    }

    void malformedIsRefused_data()
    {
        QTest::addColumn<QString>("stored");
        // The right hash for "passwd", so that the rows built on it fail for the part they name
        // and not for a wrong hash.
        const QString hash = QStringLiteral("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral(" ");
        QTest::newRow("plain text") << QStringLiteral("passwd");
        QTest::newRow("legacy enciphered") << EncryptHex(QStringLiteral("passwd"));
        QTest::newRow("three parts") << QStringLiteral("pbkdf2-sha256$1$73616c74");
        // The trailing '$' makes an empty fifth field, which still counts.
        QTest::newRow("five parts") << QStringLiteral("pbkdf2-sha256$1$73616c74$") + hash + QStringLiteral("$");
        QTest::newRow("other scheme") << QStringLiteral("pbkdf2-sha1$1$73616c74$") + hash;
        QTest::newRow("zero iterations") << QStringLiteral("pbkdf2-sha256$0$73616c74$") + hash;
        QTest::newRow("negative iterations") << QStringLiteral("pbkdf2-sha256$-1$73616c74$") + hash;
        QTest::newRow("text iterations") << QStringLiteral("pbkdf2-sha256$many$73616c74$") + hash;
        // This number fits an int, so it must be refused for its size and not for failing to
        // parse.
        QTest::newRow("huge iterations") << QStringLiteral("pbkdf2-sha256$999999999$73616c74$") + hash;
        QTest::newRow("no salt") << QStringLiteral("pbkdf2-sha256$1$$") + hash;
        // QByteArray::fromHex skips characters that are not hex, so decoding alone would not
        // reveal the 'g'.
        QTest::newRow("salt not hex") << QStringLiteral("pbkdf2-sha256$1$73616c7g$") + hash;
        QTest::newRow("odd salt") << QStringLiteral("pbkdf2-sha256$1$73616c7$") + hash;
        QTest::newRow("short hash") << QStringLiteral("pbkdf2-sha256$1$73616c74$") + hash.left(62);
        QTest::newRow("long hash") << QStringLiteral("pbkdf2-sha256$1$73616c74$") + hash + QStringLiteral("00");
    }
    void malformedIsRefused()
    {
        QFETCH(QString, stored);
        QVERIFY(!IsPasswordDigest(stored));
        QVERIFY(!VerifyPassword(QStringLiteral("passwd"), stored));
        // An empty password must not match an empty or broken stored value either.
        QVERIFY(!VerifyPassword(QString(), stored));
    }

    void noPassword()
    {
        QVERIFY(IsNoPassword(QString()));
        QVERIFY(IsNoPassword(QStringLiteral(" ")));
        QVERIFY(IsNoPassword(QStringLiteral("  \t")));
        QVERIFY(!IsNoPassword(QStringLiteral("a")));
        // An empty password that was digested is stored text like any other, so it does not count
        // as no password.
        QVERIFY(!IsNoPassword(MakePasswordDigest(QString())));
    }
};

QM_TEST_MAIN(TestPasswordDigest)
#include "tst_passworddigest.moc"
