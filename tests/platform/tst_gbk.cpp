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

    // The order of two texts is the order of their bytes, whatever the first
    // character that differs: ASCII, Chinese, the euro sign, characters
    // outside code page 936, surrogate pairs, lone surrogates, prefixes.
    void compareAgreesWithTheBytes_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        const QString high(QChar(0xD83D)), low(QChar(0xDE00));
        const struct { const char* name; QString a; QString b; } rows[] = {
            {"equal", QStringLiteral("日程 12"), QStringLiteral("日程 12")},
            {"empty and text", QString(), QStringLiteral("a")},
            {"ascii digits", QStringLiteral("日程 12 讨论"), QStringLiteral("日程 13 讨论")},
            {"ascii case", QStringLiteral("abc"), QStringLiteral("aBc")},
            {"pinyin", QStringLiteral("张三"), QStringLiteral("李四")},
            {"ascii and chinese", QStringLiteral("x会"), QStringLiteral("会x")},
            {"euro and chinese", QStringLiteral("€5"), QStringLiteral("啊5")},
            {"euro and ascii", QStringLiteral("€"), QStringLiteral("~")},
            {"hangul and chinese", QStringLiteral("한"), QStringLiteral("中")},
            {"hangul and hangul", QStringLiteral("한글"), QStringLiteral("한국")},
            {"emoji and chinese", QStringLiteral("😀"), QStringLiteral("齐")},
            {"pairs differing low", QStringLiteral("a😀"), QStringLiteral("a😁")},
            {"lone high and pair", QStringLiteral("a") + high + QStringLiteral("b"), QStringLiteral("a😀")},
            {"lone surrogates", high + QStringLiteral("z"), low + QStringLiteral("a")},
            {"prefix", QStringLiteral("同"), QStringLiteral("同学")},
            {"long tie then differs", QString(300, QChar(0x4F1A)) + QStringLiteral("甲"),
             QString(300, QChar(0x4F1A)) + QStringLiteral("乙")},
            {"rare and common", QStringLiteral("龥"), QStringLiteral("一")},
            {"control and text", QStringLiteral(""), QStringLiteral(" ")},
        };
        for (const auto& r : rows) {
            QTest::newRow(r.name) << r.a << r.b;
            QTest::newRow((QByteArray(r.name) + " swapped").constData()) << r.b << r.a;
        }
    }
    void compareAgreesWithTheBytes()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        const int bytes = Gbk::compareBytes(Gbk::encode(a), Gbk::encode(b));
        const int texts = Gbk::compare(a, b);
        QCOMPARE(texts < 0, bytes < 0);
        QCOMPARE(texts == 0, bytes == 0);
        // A second time, with the characters' bytes already known.
        QCOMPARE(Gbk::compare(a, b) < 0, bytes < 0);
    }
};

QM_TEST_MAIN(TestGbk)
#include "tst_gbk.moc"
