// The bytes of a CSV file made line by line are those of its whole text
// converted at once, whatever the blocks they were converted in.
#include "support/TestMain.h"

#include "core/CsvBytes.h"
#include "platform/Gbk.h"

class TestCsvBytes : public QObject {
    Q_OBJECT

private slots:
    void sameBytesAsWholeText_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("lines");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("one short line") << QStringLiteral("\"张三\",\"139\",\r\n") << 1;
        // Many blocks: level-1 and level-2 characters, quotes, commas.
        QTest::newRow("many lines") << QStringLiteral("\"客户，\"\"重要\"\"\",\"墨舟公司\",\"c@example.com\",\r\n") << 20000;
        // Characters outside code page 936 (written as GB18030), one of
        // them a surrogate pair, ending lines that cross block edges.
        QTest::newRow("outside code page 936") << QStringLiteral("\"€ 𠀀 ㈠\",\"x\",\r\n") << 9000;
        // Lines longer than a block.
        QTest::newRow("long lines") << QString(70000, QChar(0x4E2D)) + QStringLiteral(",\r\n") << 3;
    }
    void sameBytesAsWholeText()
    {
        QFETCH(QString, line);
        QFETCH(int, lines);
        CsvBytes bytes;
        QString whole;
        for (int i = 0; i < lines; ++i) {
            const QString l = line + QString::number(i);
            bytes.append(l);
            whole += l;
        }
        const QByteArray made = bytes.take();
        QCOMPARE(made, Gbk::encode(whole));
        if (lines > 0) QVERIFY(!made.isEmpty());
    }
};

QM_TEST_MAIN(TestCsvBytes)
#include "tst_csvbytes.moc"
