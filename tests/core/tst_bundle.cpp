// The image bundle: byte layout, round trip, and unpacking of damaged or
// hostile bundles.
#include "support/TestMain.h"

#include "core/Bundle.h"
#include "platform/Gbk.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// The length is given explicitly because the literal contains zero bytes; without it QByteArray
// would stop at the first one and hold only the five bytes of FILE2.
const QByteArray kHeader("FILE2\0\0\0\xFF\xFF", 10);

// Creates missing parent folders, so callers can name nested paths directly. A failed check here
// returns from this helper only: the failure is recorded, but the calling test runs on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A file that cannot be opened reads the same as an empty one, so a test that expects empty
// content has to check for existence separately.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One entry written by hand, so tests can store what no writer of ours would.
QByteArray rawEntry(const QByteArray& storedPath, const QByteArray& sizeText, const QByteArray& content,
                    const QByteArray& magic = "KESTREL")
{
    QByteArray e(BundleFormat::kEntryHeaderSize, '?'); // unused bytes hold noise
    // Each field is a length byte followed by its text: magic at 0 and 1, path at 10 and 11,
    // decimal size at 265 and 266. The path therefore has 254 bytes of room (11 to 264), and in a
    // 285-byte header the size text has 19.
    e[0] = char(magic.size());
    // Replacing a range with text of the same length overwrites in place, so the later offsets
    // stay valid. Text longer than its field would spill into the next one; nothing checks this.
    e.replace(1, magic.size(), magic);
    e[10] = char(storedPath.size());
    e.replace(11, storedPath.size(), storedPath);
    e[265] = char(sizeText.size());
    e.replace(266, sizeText.size(), sizeText);
    return e + content;
}

// Derives the size text from the content, so the entry is consistent: "payload" is stored with the
// size "7". Tests that need a size that doesn't match call the longer overload.
QByteArray rawEntry(const QByteArray& storedPath, const QByteArray& content)
{
    return rawEntry(storedPath, QByteArray::number(content.size()), content);
}

// Every file below a folder, relative to it.
QStringList filesBelow(const QString& folder)
{
    QStringList out;
    // Hidden and system entries are included so that a stray file of that kind cannot escape the
    // comparisons.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
    // Directory iteration has no fixed order, so expected lists with more than one name must be
    // sorted too before comparing.
    out.sort();
    return out;
}

} // namespace

// Bundles come either from the real writer functions or, for content they would not produce, from
// rawEntry and bundleOf; tests then check ExtractBundle's result against the files on disk.
// Extraction is expected to return true when it skips an entry or meets a cut-off or foreign one,
// and false for a missing bundle, a blank target or an unusable size field.
class TestBundle : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    // Raised before each use, so every call to fresh gets its own folder, including each row of a
    // data-driven test.
    int serial = 0;

    // A fresh folder for one test.
    QString fresh()
    {
        QString p = tmp.path() + QStringLiteral("/case%1/").arg(++serial);
        QDir().mkpath(p);
        return p;
    }
    // Always writes the same file name, so a second call with the same folder replaces the earlier
    // bundle.
    QString bundleOf(const QString& folder, const QByteArray& entries)
    {
        QString p = folder + "bundle.img";
        writeBytes(p, kHeader + entries);
        return p;
    }

private Q_SLOTS:
    void roundTrip()
    {
        const QString dir = fresh();
        QByteArray big(5000, '\0'); // more than one chunk either way
        // The bytes differ on each run, so a failure that depends on them may not repeat.
        for (char& c : big) c = char(QRandomGenerator::global()->generate());
        const QList<QPair<QString, QByteArray>> files = {
            {"a.png", big},
            {"empty.bin", QByteArray()},
            {QStringLiteral("图片 1.jpg"), QByteArray("\xFF\xD8 jpeg-ish", 11)},
            {"b.txt", "2048 is not special"},
        };
        QFile bundle(dir + "pack.img");
        QVERIFY(bundle.open(QIODevice::WriteOnly));
        WriteBundleHeader(bundle);
        for (const auto& f : files) {
            writeBytes(dir + "src/" + f.first, f.second);
            AddFileToBundle(bundle, dir + "src/" + f.first);
        }
        AddFileToBundle(bundle, dir + "src/not-there.png"); // adds nothing
        bundle.close();

        // 10 header bytes, four entry headers of 285 and 5000 + 0 + 11 + 19 content bytes make
        // 6180. An entry header written for the missing file would show up as 285 extra.
        qint64 expected = 10;
        for (const auto& f : files)
            expected += 285 + f.second.size();
        QCOMPARE(bundle.size(), expected);

        // The target is given without its trailing separator.
        QVERIFY(ExtractBundle(dir + "pack.img", dir + "out"));
        QStringList names;
        for (const auto& f : files) {
            names << f.first;
            // Needed for empty.bin: readBytes would return the expected empty array even if the
            // file had never been unpacked.
            QVERIFY2(QFileInfo(dir + "out/" + f.first).isFile(), qPrintable(f.first));
            QCOMPARE(readBytes(dir + "out/" + f.first), f.second);
        }
        names.sort();
        QCOMPARE(filesBelow(dir + "out"), names);
    }

    // The stored folder is expected to be trimmed, to count as absent when blank, and to get a
    // backslash only when it doesn't already end in a separator.
    void layout_data()
    {
        QTest::addColumn<QString>("storedFolder");
        QTest::addColumn<QString>("storedPath");
        QTest::newRow("no folder") << "" << "pic.png";
        QTest::newRow("blank folder") << "   " << "pic.png";
        QTest::newRow("folder gets a backslash") << " sub " << "sub\\pic.png";
        QTest::newRow("folder with slash kept") << "sub/" << "sub/pic.png";
        QTest::newRow("chinese folder") << QStringLiteral("资料") << QStringLiteral("资料\\pic.png");
    }
    void layout()
    {
        QFETCH(QString, storedFolder);
        QFETCH(QString, storedPath);
        const QString dir = fresh();
        writeBytes(dir + "pic.png", "12345");
        writeBytes(dir + "zero", "");
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        WriteBundleHeader(buf);
        AddFileToBundle(buf, dir + "pic.png", storedFolder);
        AddFileToBundle(buf, dir + "zero");
        const QByteArray b = buf.data();

        QCOMPARE(b.left(10), kHeader);
        const QByteArray stored = Gbk::encode(storedPath);
        // The first entry header spans bytes 10 to 294 and its five content bytes 295 to 299,
        // which puts the second header at 300.
        const QByteArray first = b.mid(10, 285);
        QCOMPARE(first.left(8), QByteArray("\x07KESTREL"));
        // Compared as unsigned because path lengths can go up to 254, which a signed char would
        // show as negative.
        QCOMPARE(uchar(first.at(10)), uchar(stored.size()));
        QCOMPARE(first.mid(11, stored.size()), stored);
        // The literal is split because "\x015" would be read as a single hex escape.
        QCOMPARE(first.mid(265, 2), QByteArray("\x01" "5"));
        QCOMPARE(b.mid(295, 5), QByteArray("12345"));

        const QByteArray second = b.mid(300, 285);
        QCOMPARE(second.left(8), QByteArray("\x07KESTREL"));
        QCOMPARE(second.mid(10, 5), QByteArray("\x04zero"));
        QCOMPARE(second.mid(265, 2), QByteArray("\x01" "0")); // a zero-byte file stores "0"
        QCOMPARE(b.size(), 300 + 285);
    }

    void longStoredPathIsCutWhole()
    {
        const QString dir = fresh();
        // 130 two-byte characters: 260 bytes, cut to 254 (127 characters).
        const QString name = QString(130, QChar(0x4E2D));
        writeBytes(dir + "f.bin", "x");
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        // The long name is passed as the folder, so the joined path is 260 bytes plus six for
        // "\f.bin" before the cut, and the file name itself is lost.
        AddFileToBundle(buf, dir + "f.bin", name);
        const QByteArray b = buf.data();
        // No bundle header was written to this buffer, so the entry starts at 0 and its offsets
        // apply directly.
        QCOMPARE(uchar(b.at(10)), uchar(254));
        QCOMPARE(Gbk::decode(b.mid(11, 254)), QString(127, QChar(0x4E2D)));
    }

    void headerOnlyUnpacksNothing()
    {
        const QString dir = fresh();
        const QString p = bundleOf(dir, {});
        QVERIFY(ExtractBundle(p, dir + "out/"));
        QCOMPARE(filesBelow(dir + "out"), QStringList());
        // A file shorter than the header is no different.
        writeBytes(dir + "short.img", "FIL");
        QVERIFY(ExtractBundle(dir + "short.img", dir + "out/"));
        QCOMPARE(filesBelow(dir + "out"), QStringList());
    }

    void missingBundle()
    {
        const QString dir = fresh();
        QVERIFY(!ExtractBundle(dir + "nothere.img", dir + "out/"));
        // The failure has to come before the target folder is created.
        QVERIFY(!QFileInfo::exists(dir + "out"));
    }

    // Only the part after the last separator of either kind counts, and an entry is skipped if
    // that part is empty, "." or "..". Separators must be found by character, not by byte:
    // splitting the last row at its 0x5C byte would leave just ".png".
    void unpacksUnderFileNameOnly_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("unpackedAs"); // empty: skipped
        QTest::newRow("folder prefix") << QByteArray("sub\\a.png") << "a.png";
        QTest::newRow("slash prefix") << QByteArray("sub/deeper/a.png") << "a.png";
        QTest::newRow("dot-dot backslash") << QByteArray("..\\..\\x") << "x";
        QTest::newRow("dot-dot slash") << QByteArray("../../x") << "x";
        QTest::newRow("absolute") << QByteArray("/tmp/evil/x") << "x";
        QTest::newRow("drive letter") << QByteArray("C:\\windows\\x") << "x";
        QTest::newRow("only dot-dot") << QByteArray("..") << "";
        QTest::newRow("trailing dot-dot") << QByteArray("a\\..") << "";
        QTest::newRow("only dot") << QByteArray(".") << "";
        QTest::newRow("folder only") << QByteArray("sub\\") << "";
        QTest::newRow("empty") << QByteArray() << "";
        // 0x5C ("\") as the second byte of a two-byte character is no separator.
        QTest::newRow("trail byte 5C") << QByteArray("\x87\x5C.png") << QStringLiteral("\u5630.png");
    }
    void unpacksUnderFileNameOnly()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, unpackedAs);
        const QString dir = fresh();
        // Two levels deep on purpose: an entry "../../x" that was followed literally would land in
        // dir itself, where the before-and-after listing catches it.
        const QString target = dir + "in/target/";
        QDir().mkpath(target);
        const QString p = bundleOf(dir, rawEntry(stored, "payload") + rawEntry("after.txt", "next"));
        const QStringList before = filesBelow(dir);

        QVERIFY(ExtractBundle(p, target));
        // Nothing new anywhere but directly in the target folder.
        QStringList added = filesBelow(dir);
        for (const QString& f : before) added.removeOne(f);
        QStringList expected{"in/target/after.txt"};
        if (!unpackedAs.isEmpty()) expected << "in/target/" + unpackedAs;
        expected.sort();
        QCOMPARE(added, expected);
        if (!unpackedAs.isEmpty()) QCOMPARE(readBytes(target + unpackedAs), QByteArray("payload"));
        // A skipped entry's content is stepped over, not taken for the next entry.
        QCOMPARE(readBytes(target + "after.txt"), QByteArray("next"));
    }

    // Writing through the link would overwrite keep.txt outside the target, so the link itself has
    // to give way to a new file.
    void linkAtTargetNameIsReplaced()
    {
        const QString dir = fresh();
        writeBytes(dir + "outside/keep.txt", "precious");
        QDir().mkpath(dir + "t");
        QVERIFY(QFile::link(dir + "outside/keep.txt", dir + "t/a.txt"));
        const QString p = bundleOf(dir, rawEntry("a.txt", "new"));
        QVERIFY(ExtractBundle(p, dir + "t/"));
        QVERIFY(!QFileInfo(dir + "t/a.txt").isSymLink());
        QCOMPARE(readBytes(dir + "t/a.txt"), QByteArray("new"));
        QCOMPARE(readBytes(dir + "outside/keep.txt"), QByteArray("precious"));
    }

    void emptyTargetRefused()
    {
        const QString dir = fresh();
        // The stored folder is never taken as a fallback.
        const QByteArray stored = (dir + "fallback/a.png").toUtf8();
        const QString p = bundleOf(dir, rawEntry(stored, "x"));
        QVERIFY(!ExtractBundle(p, ""));
        QVERIFY(!ExtractBundle(p, "   "));
        QVERIFY(!QFileInfo::exists(dir + "fallback"));
        // With an empty target, a plain join would give the relative name "a.png", which resolves
        // against the working directory.
        QVERIFY(!QFileInfo::exists(QDir::currentPath() + "/a.png"));
    }

    void laterEntryWinsAndFilesAreReplaced()
    {
        const QString dir = fresh();
        writeBytes(dir + "t/a.png", QByteArray(4000, 'o')); // longer than both entries
        const QString p = bundleOf(dir, rawEntry("a.png", "first version") + rawEntry("sub\\a.png", "second"));
        QVERIFY(ExtractBundle(p, dir + "t/"));
        // Both entries reduce to a.png. If the old file were not truncated, its remaining 'o'
        // bytes would follow the six new ones.
        QCOMPARE(readBytes(dir + "t/a.png"), QByteArray("second"));
        QCOMPARE(filesBelow(dir + "t"), QStringList{"a.png"});
    }

    void truncatedBundles()
    {
        const QString dir = fresh();
        // The last entry claims 5000 bytes but holds 2500.
        QByteArray content(2500, 'c');
        QString p = bundleOf(dir, rawEntry("a.txt", "whole") + rawEntry("b.bin", "5000", content));
        QVERIFY(ExtractBundle(p, dir + "t1/"));
        QCOMPARE(readBytes(dir + "t1/a.txt"), QByteArray("whole"));
        // Content that ends early is kept as far as it goes, and the call still succeeds.
        QCOMPARE(readBytes(dir + "t1/b.bin"), content);

        // An entry header cut short ends the unpacking.
        p = bundleOf(dir, rawEntry("a.txt", "whole") + rawEntry("b.bin", "x").left(100));
        QVERIFY(ExtractBundle(p, dir + "t2/"));
        // The 100 bytes left of the second entry include its magic and the whole name b.bin, yet
        // no file may appear without a complete header.
        QCOMPARE(filesBelow(dir + "t2"), QStringList{"a.txt"});
    }

    // KESTRAL has the same length as the real magic, so only comparing the text tells them apart.
    // Unpacking ends there with success, and c.txt is not reached.
    void wrongMagicStops()
    {
        const QString dir = fresh();
        // The foreign entry's size field is no number; its magic decides first.
        const QString p = bundleOf(dir, rawEntry("a.txt", "one") + rawEntry("b.txt", "zz", "two", "KESTRAL") +
                                            rawEntry("c.txt", "three"));
        QVERIFY(ExtractBundle(p, dir + "t/"));
        QCOMPARE(filesBelow(dir + "t"), QStringList{"a.txt"});
    }

    // "-3" parses as a number but is still refused. The last row fills all 19 bytes of the field
    // and exceeds the signed 64-bit maximum, 9223372036854775807.
    void sizeFieldNotANumber_data()
    {
        QTest::addColumn<QByteArray>("sizeText");
        QTest::newRow("letters") << QByteArray("12a");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("negative") << QByteArray("-3");
        QTest::newRow("beyond 64 bits") << QByteArray("9999999999999999999");
    }
    void sizeFieldNotANumber()
    {
        QFETCH(QByteArray, sizeText);
        const QString dir = fresh();
        const QString p = bundleOf(dir, rawEntry("a.txt", "one") + rawEntry("b.txt", sizeText, "two") +
                                            rawEntry("c.txt", "three"));
        QVERIFY(!ExtractBundle(p, dir + "t/"));
        QCOMPARE(filesBelow(dir + "t"), QStringList{"a.txt"}); // written files stay
    }

    void writeErrorsRaise()
    {
        const QString dir = fresh();
        // The source file must exist, since a missing one adds nothing and would never reach the
        // failing write.
        writeBytes(dir + "f.bin", "data");
        QBuffer closed;
        // Each ignoreMessage covers one warning, and an expected warning that never comes fails
        // the test. The two lines therefore require each call below to stop at its first failed
        // write.
        QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): device not open");
        QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): device not open");
        QVERIFY_THROWS_EXCEPTION(BundleError, WriteBundleHeader(closed));
        QVERIFY_THROWS_EXCEPTION(BundleError, AddFileToBundle(closed, dir + "f.bin"));
    }
};

QM_TEST_MAIN(TestBundle)
#include "tst_bundle.moc"
