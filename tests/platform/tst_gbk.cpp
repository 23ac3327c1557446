// Code page 936 conversion, byte counting and cutting.
#include "support/TestMain.h"

#include "platform/Gbk.h"

class TestGbk : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void knownBytes()
    {
        QCOMPARE(Gbk::encode(QStringLiteral("张三")), QByteArray("\xD5\xC5\xC8\xFD"));
        QCOMPARE(Gbk::encode(QStringLiteral("啊")), QByteArray("\xB0\xA1"));
        QCOMPARE(Gbk::decode(QByteArray("\xD5\xC5\xC8\xFD")), QStringLiteral("张三"));
        QCOMPARE(Gbk::encode(QStringLiteral("A1")), QByteArray("A1"));
    }

    void asciiAndEuroDecode()
    {
        // Bytes below 0x80 stand for themselves (a NUL inside included);
        // 0x80 is the euro sign.
        QCOMPARE(Gbk::decode(QByteArray("c1@example.com 010-6")), QStringLiteral("c1@example.com 010-6"));
        QCOMPARE(Gbk::decode(QByteArray("a\0b", 3)), QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
        QCOMPARE(Gbk::decode(QByteArray("\x80" "5")), QStringLiteral("€5"));
        QCOMPARE(Gbk::decode(QByteArray("5\xD5\xC5")), QStringLiteral("5张"));
    }

    void charactersOutside936AreKeptAsGb18030()
    {
        const QString text = QStringLiteral("한글 and 😀 in 中文");
        QByteArray bytes = Gbk::encode(text);
        QVERIFY(!bytes.contains('?'));
        QCOMPARE(Gbk::decode(bytes), text);
    }

    void byteLengthAndCut()
    {
        QCOMPARE(Gbk::byteLength(QStringLiteral("ab中文")), 6);
        QCOMPARE(Gbk::cutToBytes(QStringLiteral("ab中文"), 5), QStringLiteral("ab中"));
        QCOMPARE(Gbk::cutToBytes(QStringLiteral("ab中文"), 4), QStringLiteral("ab中"));
        QCOMPARE(Gbk::cutToBytes(QStringLiteral("ab中文"), 3), QStringLiteral("ab"));
        QCOMPARE(Gbk::cutToBytes(QStringLiteral("ab"), 0), QString());
    }

    void orderIsByteOrder()
    {
        QVERIFY(Gbk::compare(QStringLiteral("阿"), QStringLiteral("波")) < 0);
        QVERIFY(Gbk::compare(QStringLiteral("张"), QStringLiteral("李")) > 0);
        QVERIFY(Gbk::compare(QStringLiteral("a"), QStringLiteral("啊")) < 0);
        QCOMPARE(Gbk::compare(QStringLiteral("同"), QStringLiteral("同")), 0);
        QVERIFY(Gbk::compare(QStringLiteral("同"), QStringLiteral("同学")) < 0);
    }
};

QM_TEST_MAIN(TestGbk)
#include "tst_gbk.moc"
