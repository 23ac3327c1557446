// config.ini reading and writing, and the colour texts kept in it.
#include "support/TestMain.h"

#include "platform/Gbk.h"
#include "platform/IniFile.h"
#include "platform/VclColor.h"

#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

// Writes small ini files into one temporary folder, reads them back through a fresh IniFile or as
// raw bytes, and checks both the values and the exact text on disk. Each method that writes uses a
// file name of its own, so the methods share the folder but do not depend on each other's order.
// Several call no save() and count on the values being on disk once the IniFile's scope ends, so
// the inner braces are part of the test. The colour methods touch no file.
class TestIniFile : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // A file that cannot be opened gives empty bytes, which then fail the contains() checks below.
    QByteArray readBytes(const QString& p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    // The line on disk holds three equals signs; cutting it at the last one would leave only
    // "toolbar02" as the value.
    void valueIsEverythingAfterTheFirstEquals()
    {
        const QString p = dir.filePath("a.ini");
        {
            IniFile ini(p);
            ini.writeString("FormMain", "ToolBarPos", "1=toolbar01,2=toolbar02");
        }
        IniFile ini(p);
        QCOMPARE(ini.readString("FormMain", "ToolBarPos"), QStringLiteral("1=toolbar01,2=toolbar02"));
    }

    void sectionsAndKeysIgnoreCase()
    {
        const QString p = dir.filePath("b.ini");
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Written by hand so that the spelling and blanks are the test's own: "x = 5 " has to read
        // as 5, so blanks around the key and the value must not count.
        f.write("[Sys]\r\nDbFile=abc.lmz\r\n[other]\r\nx = 5 \r\n");
        f.close();
        IniFile ini(p);
        QCOMPARE(ini.readString("SYS", "dbfile"), QStringLiteral("abc.lmz"));
        QCOMPARE(ini.readInteger("OTHER", "X", 0), 5);
        ini.writeString("sys", "DBFILE", "new.lmz");
        // The object is still alive when the bytes are read below, so the save has to be explicit.
        QVERIFY(ini.save());
        QByteArray bytes = readBytes(p);
        QVERIFY(bytes.contains("DbFile=new.lmz")); // existing key keeps its spelling
        // Both spellings are counted together: a total of 1 means the write went into the section
        // already there instead of adding a second one.
        QCOMPARE(bytes.count("[Sys]") + bytes.count("[sys]"), 1);
    }

    void gbkValuesRoundTripByteForByte()
    {
        const QString p = dir.filePath("c.ini");
        const QString value = QStringLiteral("自定义标签：工作、家庭");
        {
            IniFile ini(p);
            ini.writeString("USERSET", "mylab3", value);
        }
        QByteArray bytes = readBytes(p);
        // Compares the raw bytes because a round trip alone would also succeed if the file were
        // written in another encoding.
        QVERIFY(bytes.contains(QByteArray("mylab3=") + Gbk::encode(value)));
        IniFile ini(p);
        QCOMPARE(ini.readString("userset", "MYLAB3"), value);
    }

    void booleansAndNumbers()
    {
        const QString p = dir.filePath("d.ini");
        {
            IniFile ini(p);
            ini.writeBool("SYS", "on", true);
            ini.writeBool("SYS", "off", false);
            ini.writeString("SYS", "five", "5");
            ini.writeString("SYS", "junk", "abc");
            ini.writeString("SYS", "hex", "$1F");
        }
        QByteArray bytes = readBytes(p);
        QVERIFY(bytes.contains("on=1\r\n"));
        QVERIFY(bytes.contains("off=0\r\n"));
        IniFile ini(p);
        QVERIFY(ini.readBool("SYS", "on"));
        // The default is true here, so only the stored 0 can give false.
        QVERIFY(!ini.readBool("SYS", "off", true));
        QVERIFY(ini.readBool("SYS", "five"));
        QVERIFY(ini.readBool("SYS", "junk", true));
        QCOMPARE(ini.readInteger("SYS", "junk", 7), 7);
        // A leading $ marks hexadecimal: 1F is 16 + 15 = 31.
        QCOMPARE(ini.readInteger("SYS", "hex", 0), 31);
        QCOMPARE(ini.readInteger("SYS", "missing", -3), -3);
    }

    void overlappingPassesKeepEachOthersKeys()
    {
        const QString p = dir.filePath("e.ini");
        IniFile a(p);
        IniFile b(p);
        a.writeString("A", "k", "1");
        b.writeString("B", "k", "2");
        QVERIFY(a.save());
        // Both objects existed before either saved, so b could not have found A's key when it was
        // made; its save has to keep what a wrote in between.
        QVERIFY(b.save());
        IniFile c(p);
        QCOMPARE(c.readString("A", "k"), QStringLiteral("1"));
        QCOMPARE(c.readString("B", "k"), QStringLiteral("2"));
    }

    // Writing values as they already stand leaves the file as it is (the
    // same file, not a rewritten copy); a real change replaces it.
    void unchangedValuesLeaveTheFile()
    {
        const QString p = dir.filePath("same.ini");
        {
            IniFile ini(p);
            ini.writeBool("TASK", "CheckBox1", true);
            ini.writeBool("TASK", "showstate", true);
        }
        const QByteArray before = readBytes(p);
        // The inode number tells a replaced file from one rewritten in place, which equal bytes
        // could not show. It is -1 if the path cannot be examined.
        auto inode = [&p] {
            struct stat st {};
            return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? qint64(st.st_ino) : qint64(-1);
        };
        const qint64 first = inode();
        {
            IniFile ini(p);
            // The names differ in case from those stored; that alone must not count as a change.
            ini.writeBool("task", "checkbox1", true);
            ini.writeBool("TASK", "showstate", true);
            QVERIFY(ini.save());
        }
        QCOMPARE(inode(), first);
        QCOMPARE(readBytes(p), before);
        {
            IniFile ini(p);
            ini.writeBool("TASK", "showstate", false);
        }
        QVERIFY(inode() != first);
        QCOMPARE(IniFile(p).readBool("TASK", "showstate", true), false);
    }

    void deleteAndErase()
    {
        const QString p = dir.filePath("f.ini");
        {
            IniFile ini(p);
            ini.writeString("A", "x", "1");
            ini.writeString("A", "y", "2");
            ini.writeString("B", "z", "3");
        }
        {
            IniFile ini(p);
            // Section and key are given in the other case on purpose: deleting has to match names
            // as loosely as reading does.
            ini.deleteKey("a", "X");
            ini.eraseSection("b");
        }
        IniFile ini(p);
        QCOMPARE(ini.keys("A"), QStringList({"y"}));
        QVERIFY(!ini.sectionExists("B"));
    }

    void colourTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("expected");
        // The lowest byte is red: $008080FF splits into blue 80, green 80, red FF.
        QTest::newRow("bgr hex") << "$008080FF" << QColor(0xFF, 0x80, 0x80);
        QTest::newRow("silver") << "clSilver" << QColor(0xC0, 0xC0, 0xC0);
        QTest::newRow("white") << "clWhite" << QColor(Qt::white);
        QTest::newRow("red") << "clRed" << QColor(0xFF, 0, 0);
        QTest::newRow("navy") << "clNavy" << QColor(0, 0, 0x80);
        // 255 is $000000FF, so only the red byte is set.
        QTest::newRow("decimal") << "255" << QColor(0xFF, 0, 0);
        QTest::newRow("junk keeps default") << "junk" << QColor(1, 2, 3);
        QTest::newRow("empty keeps default") << "" << QColor(1, 2, 3);
    }
    void colourTexts()
    {
        QFETCH(QString, text);
        QFETCH(QColor, expected);
        // The fallback colour equals none of the properly decoded rows, so a text wrongly rejected
        // shows up as a mismatch.
        QCOMPARE(VclColor::decode(text, QColor(1, 2, 3)), expected);
    }

    void colourEncoding()
    {
        QCOMPARE(VclColor::encode(QColor(0xFF, 0x80, 0x80)), QStringLiteral("$008080FF"));
        QCOMPARE(VclColor::encode(QColor(0xC0, 0xC0, 0xC0)), QStringLiteral("clSilver"));
        QCOMPARE(VclColor::encode(QColor(0x37, 0xFF, 0x37)), QStringLiteral("$0037FF37"));
    }
};

QM_TEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
