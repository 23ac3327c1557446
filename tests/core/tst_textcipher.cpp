// The text cipher (whitening, DES-ECB, hex) and the legacy contact-field rule.
#include "support/TestMain.h"

#include "core/TextCipher.h"
#include "platform/Gbk.h"

#include <nettle/des.h>

namespace {

QByteArray fromHex(const char* hex) { return QByteArray::fromHex(hex); }

// A key given by its bytes (they must survive the code page 936 round trip).
QString keyOf(const QByteArray& bytes) { return Gbk::decode(bytes); }

QByteArray whitened(QByteArray bytes, unsigned char w)
{
    for (char& c : bytes) c = char(uchar(c) ^ w);
    return bytes;
}

} // namespace

class TestTextCipher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void desKnownAnswers()
    {
        // DES itself, the way the cipher sets nettle up.
        QByteArray key = fromHex("133457799BBCDFF1");
        des_fix_parity(8, reinterpret_cast<uint8_t*>(key.data()), reinterpret_cast<const uint8_t*>(key.constData()));
        des_ctx ctx;
        QVERIFY(des_set_key(&ctx, reinterpret_cast<const uint8_t*>(key.constData())));
        const QByteArray plain = fromHex("0123456789ABCDEF");
        QByteArray out(8, '\0');
        des_encrypt(&ctx, 8, reinterpret_cast<uint8_t*>(out.data()),
                    reinterpret_cast<const uint8_t*>(plain.constData()));
        QCOMPARE(out.toHex().toUpper(), QByteArray("85E813540F0AB405"));

        // The same block through the whole pipeline: whiten the plain bytes
        // beforehand so that DES sees 0123456789ABCDEF.
        const QString k = keyOf(fromHex("133457799BBCDFF1"));
        QCOMPARE(Gbk::encode(k), fromHex("133457799BBCDFF1"));
        const unsigned char w = CipherWhiteningByte(k);
        QCOMPARE(int(w), 0x13 ^ 0x34 ^ 0x57 ^ 0x79 ^ 0x9B ^ 0xBC ^ 0xDF ^ 0xF1);
        QCOMPARE(EncryptHexBytes(whitened(plain, w), k), QStringLiteral("85E813540F0AB405"));
        QCOMPARE(DecryptHexBytes(QStringLiteral("85E813540F0AB405"), k), whitened(plain, w));

        // Parity bits do not count.
        const QString flipped = keyOf(fromHex("123456789ABCDEF0"));
        QCOMPARE(Gbk::encode(flipped), fromHex("123456789ABCDEF0"));
        QCOMPARE(DecryptHexBytes(QStringLiteral("85E813540F0AB405"), flipped),
                 whitened(plain, CipherWhiteningByte(flipped)));

        // An empty key is eight zero bytes, a weak key, and still works
        // (0101010101010101 / 8000000000000000 → 95F8A5E5DD31D900).
        QCOMPARE(int(CipherWhiteningByte(QString())), 0);
        QCOMPARE(DecryptHexBytes(QStringLiteral("95F8A5E5DD31D900"), QString()), fromHex("80"));
    }

    void defaultKey()
    {
        QCOMPARE(DesKey(), QStringLiteral("inkboats"));
        QCOMPARE(int(CipherWhiteningByte()), 0x07);
        // Only the first 8 bytes of a key count, for DES and whitening alike.
        QCOMPARE(EncryptHex(QStringLiteral("text"), QStringLiteral("inkboatsXYZ")), EncryptHex(QStringLiteral("text")));
    }

    void emptyAndLengths()
    {
        QCOMPARE(EncryptHex(QString()), QString());
        QCOMPARE(DecryptHex(QString()), QString());
        const QString eight = EncryptHex(QStringLiteral("12345678"));
        QCOMPARE(eight.size(), 16);
        QCOMPARE(EncryptHex(QStringLiteral("123456789")).size(), 32);
        QCOMPARE(EncryptHex(QStringLiteral("中文")).size(), 16); // 4 bytes, one block
        for (const QString& hex : {eight, EncryptHex(QStringLiteral("墨舟 organiser"))}) {
            for (QChar c : hex)
                QVERIFY2((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')),
                         qPrintable(hex));
        }
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::newRow("one byte") << QStringLiteral("a");
        QTest::newRow("one block") << QStringLiteral("abcdefgh");
        QTest::newRow("block and one") << QStringLiteral("abcdefghi");
        QTest::newRow("chinese") << QStringLiteral("张三的电话：13800138000");
        QTest::newRow("nul inside") << QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
        QTest::newRow("whitening byte inside") << QStringLiteral("ab") + QChar(7) + QStringLiteral("中");
        QTest::newRow("both at a block end") << QStringLiteral("abcdef") + QChar(7) + QChar(0) + QStringLiteral("x");
        QTest::newRow("outside 936") << QStringLiteral("한글😀x");
    }
    void roundTrip()
    {
        QFETCH(QString, plain);
        const QString hex = EncryptHex(plain);
        QCOMPARE(hex.size() % 16, 0);
        QCOMPARE(DecryptHex(hex), plain);
        QCOMPARE(DecryptHex(hex.toLower()), plain);
        // A lone extra digit is dropped.
        QCOMPARE(DecryptHex(hex + QLatin1Char('F')), plain);
    }

    void bytesRoundTrip()
    {
        const QByteArray raw = fromHex("00FF07800A0D20");
        QCOMPARE(DecryptHexBytes(EncryptHexBytes(raw)), raw);
    }

    void lastByteEqualToWhiteningByteCannotBeEnciphered()
    {
        const QString plain = QStringLiteral("abc") + QChar(7);
        try {
            EncryptHex(plain);
            QFAIL("no exception");
        } catch (const CipherError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Error: the last char is NULL char."));
        }
        QCOMPARE(CryptContactField(plain, QStringLiteral("uname"), QString(), false), plain);
        // Any other key has its own whitening byte.
        QCOMPARE(DecryptHex(EncryptHex(plain, QStringLiteral("abcdefgh")), QStringLiteral("abcdefgh")), plain);
    }

    void incompleteHexLosesItsTail()
    {
        const QString plain = QStringLiteral("123456789");
        const QString hex = EncryptHex(plain); // 32 digits, two blocks
        QCOMPARE(DecryptHex(hex.left(31)), QStringLiteral("12345678"));
        QCOMPARE(DecryptHex(hex.left(20)), QStringLiteral("12345678"));
        QCOMPARE(DecryptHex(hex.left(15)), QString());
    }

    void nonDigitsInsideAPairAreSkipped_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("same");
        QTest::newRow("G5") << QStringLiteral("G5").repeated(8) << QStringLiteral("05").repeated(8);
        QTest::newRow("5G") << QStringLiteral("5G").repeated(8) << QStringLiteral("05").repeated(8);
        QTest::newRow("GG") << QStringLiteral("GG").repeated(8) << QStringLiteral("00").repeated(8);
    }
    void nonDigitsInsideAPairAreSkipped()
    {
        QFETCH(QString, hex);
        QFETCH(QString, same);
        QCOMPARE(DecryptHexBytes(hex), DecryptHexBytes(same));
    }

    void contactField_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("kzfield2");
        QTest::addColumn<bool>("converts");
        const QString name = QStringLiteral("张三");
        QTest::newRow("plain row") << name << QStringLiteral("uname") << QStringLiteral("2") << false;
        QTest::newRow("blank value") << QStringLiteral("  \t") << QStringLiteral("uname") << QString() << false;
        QTest::newRow("empty value") << QString() << QStringLiteral("uname") << QString() << false;
        QTest::newRow("not listed") << name << QStringLiteral("usx") << QString() << false;
        QTest::newRow("field10 is not field1") << name << QStringLiteral("field10") << QString() << false;
        QTest::newRow("part of a name") << name << QStringLiteral("name") << QString() << false;
        QTest::newRow("no name") << name << QString() << QString() << false;
        QTest::newRow("field1, empty marker") << name << QStringLiteral("field1") << QString() << true;
        QTest::newRow("field1, marker 1") << name << QStringLiteral("field1") << QStringLiteral("1") << true;
        QTest::newRow("title, empty marker") << name << QStringLiteral("title") << QString() << true;
        QTest::newRow("title, marker 1") << name << QStringLiteral("title") << QStringLiteral("1") << true;
        QTest::newRow("upper-case column") << name << QStringLiteral("UNAME") << QString() << true;
        QTest::newRow("untrimmed value") << QStringLiteral(" 张三 ") << QStringLiteral("umtel") << QString() << true;
    }
    void contactField()
    {
        QFETCH(QString, value);
        QFETCH(QString, field);
        QFETCH(QString, kzfield2);
        QFETCH(bool, converts);
        const QString enciphered = CryptContactField(value, field, kzfield2, false);
        if (!converts) {
            QCOMPARE(enciphered, value);
            QCOMPARE(CryptContactField(value, field, kzfield2, true), value);
            return;
        }
        QCOMPARE(enciphered, EncryptHex(value));
        QCOMPARE(CryptContactField(enciphered, field, kzfield2, true), value);
    }
};

QM_TEST_MAIN(TestTextCipher)
#include "tst_textcipher.moc"
