// The rules of a stored page, headless: titles, the page's bytes, where its
// pictures go and what the bundle holds, and the table dialog's limits.
#include "support/TestMain.h"

#include "core/Bundle.h"
#include "documents/DocumentPageFormat.h"
#include "documents/InsertTableDialog.h"
#include "platform/Gbk.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Creates the parent folders first, since QFile will not. The file is closed when f goes out of
// scope, so the bytes are on disk once this returns.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The bytes of a small PNG picture, different for each width.
QByteArray png(int width)
{
    // Height and colour are fixed, so equal widths give equal bytes and the tests can tell
    // pictures apart by comparing whole files.
    QImage img(width, 2, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// A file that cannot be opened reads as empty, which never equals a picture from png, so a missing
// copy fails the comparison.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The stored names of a bundle's entries, in order.
QStringList bundleNames(const QByteArray& bundle)
{
    QStringList names;
    int pos = BundleFormat::kHeaderSize;
    // Stops when less than a whole entry header is left, so a bundle of just the file header gives
    // no names.
    while (pos + BundleFormat::kEntryHeaderSize <= bundle.size()) {
        // The name is stored behind one length byte that counts GBK bytes, not characters. Without
        // quint8 a length above 127 could turn negative where char is signed.
        const int n = quint8(bundle.at(pos + BundleFormat::kMagicSize));
        names << Gbk::decode(bundle.mid(pos + BundleFormat::kMagicSize + 1, n));
        // The path field has a fixed width that includes its own length byte, so the size field
        // begins right after it however short the name is.
        const int sn = quint8(bundle.at(pos + BundleFormat::kMagicSize + BundleFormat::kPathSize));
        // The size is decimal text behind its own length byte, not a binary number.
        const int size = bundle.mid(pos + BundleFormat::kMagicSize + BundleFormat::kPathSize + 1, sn).toInt();
        // The entry header has a fixed size and the picture's bytes follow it, so both are skipped
        // to reach the next entry.
        pos += BundleFormat::kEntryHeaderSize + size;
    }
    return names;
}

} // namespace

class TestDocumentRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TestHome::reset(); }

    void title_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("docMode");
        QTest::addColumn<QString>("expected");
        // Holds 22 characters of two GBK bytes each, two more than the limit of 20 passed by
        // title() lets through.
        const QString body = QStringLiteral("一二三四五六七八九十壹贰叁肆伍陆柒捌玖拾甲乙");
        QTest::newRow("typed title kept, trimmed") << " 计划 " << body << 0 << "计划";
        // 2 x 20 = 40 bytes hold exactly 20 of these characters, so 甲乙 is cut off.
        QTest::newRow("blank: 2 x SubjectLength bytes of the body") << "" << body << 0 << "一二三四五六七八九十壹贰叁肆伍陆柒捌玖拾";
        // The leading a takes one byte and 19 characters take 38, which makes 39. The next would
        // need two bytes where one is left, so it is dropped whole.
        QTest::newRow("no half character") << "" << QStringLiteral("a一二三四五六七八九十壹贰叁肆伍陆柒捌玖拾") << 0
                                           << "a一二三四五六七八九十壹贰叁肆伍陆柒捌玖";
        // A run of line breaks shrinks to one space, and so does the tab.
        QTest::newRow("body lines become one line") << "" << QStringLiteral("sunny day\r\n\r\n2026年12月\t16日") << 0
                                                    << "sunny day 2026年12月 16日";
        // The prefix is the two-digit day of the date passed in, 5 March, so "ab" becomes "05-ab".
        QTest::newRow("diary short title") << "ab" << "" << 1 << "05-ab";
        // A title that already starts with that day is not given the prefix twice.
        QTest::newRow("diary title with its day kept") << "05-x" << "" << 1 << "05-x";
        QTest::newRow("diary longer title") << "abc" << "" << 1 << "05-abc";
        QTest::newRow("older diary kind") << "abc" << "" << 3 << "05-abc";
        // Only the page's own day counts as a prefix; "06-" is treated as ordinary title text and
        // stays behind the added "05-".
        QTest::newRow("diary title of another day") << "06-x" << "" << 1 << "05-06-x";
        // Mode 0 never gets a day, so here "05-" is just what was typed.
        QTest::newRow("reference keeps a day-like title") << "05-x" << "" << 0 << "05-x";
    }
    void title()
    {
        QFETCH(QString, typed);
        QFETCH(QString, body);
        QFETCH(int, docMode);
        QFETCH(QString, expected);
        QCOMPARE(DocumentPage::DocumentTitle(typed, body, docMode, QDate(2026, 3, 5), 20), expected);
    }

    void pageBytes()
    {
        const QString html = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                            "charset=utf-8\"></head><body>中文😀€</body></html>\n");
        const QByteArray bytes = DocumentPage::EncodePage(html);
        // The declaration has to name the encoding the bytes are really in, so the utf-8 of the
        // input is replaced.
        QVERIFY(bytes.contains("charset=GB2312"));
        QVERIFY(!bytes.contains("utf-8"));
        QVERIFY(bytes.contains(Gbk::encode(QStringLiteral("中文"))));
        // 😀 is U+1F600, 128512 in decimal. GB18030 would need four bytes for it, so it goes in as
        // a character reference made of plain ASCII.
        QVERIFY(bytes.contains("&#128512;"));
        // The input ends in a line break, which is not stored.
        QVERIFY(!bytes.endsWith('\n'));
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        // No GB18030 four-byte sequence reaches a page.
        for (int i = 0; i + 1 < bytes.size(); ++i)
            QVERIFY2(!(quint8(bytes[i]) >= 0x81 && quint8(bytes[i + 1]) >= 0x30 && quint8(bytes[i + 1]) <= 0x39),
                     "four-byte sequence");
        QCOMPARE(Gbk::decode(bytes).count(QStringLiteral("中文")), 1);

        // A page without a declaration gets one in its head.
        const QByteArray plain = DocumentPage::EncodePage(QStringLiteral("<html><head></head><body>x</body></html>"));
        // The declaration comes directly after the opening head tag, ahead of anything else in the
        // head.
        QVERIFY(plain.startsWith("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=GB2312\">"));
    }

    void newCaptions()
    {
        // The date is written as two digits each of year, month and day, so 5 March 2026 gives
        // 260305; the mode picks the word before it.
        QCOMPARE(DocumentPage::NewDocumentCaption(0, QDate(2026, 3, 5)), QStringLiteral("新资料260305"));
        QCOMPARE(DocumentPage::NewDocumentCaption(1, QDate(2026, 3, 5)), QStringLiteral("新日记260305"));
    }

    void picturesFromElsewhere()
    {
        QTemporaryDir outside, editor;
        const QString a = outside.path() + QStringLiteral("/dir/a b.jpg");
        writeBytes(a, png(4));
        PagePictures pictures(editor.path());
        QString src;
        // The URL form carries the space as %20; it must be decoded before the file can be found
        // and named.
        QVERIFY(pictures.place(QUrl::fromLocalFile(a).toString(), src)); // file:///.../a%20b.jpg
        // The page's reference is relative and uses a backslash, while the copy on disk is reached
        // with a forward slash.
        QCOMPARE(src, QStringLiteral("template.files\\a b.jpg"));
        QCOMPARE(readBytes(editor.path() + QStringLiteral("/template.files/a b.jpg")), png(4));
        // The same picture again, and its stored form, pack nothing twice.
        QVERIFY(pictures.place(a, src));
        // A reference already in stored form comes back as it is, so a page can be saved
        // repeatedly without its names changing.
        QVERIFY(pictures.place(QStringLiteral("template.files\\a b.jpg"), src));
        QCOMPARE(src, QStringLiteral("template.files\\a b.jpg"));
        // Web pictures stay links.
        QVERIFY(pictures.place(QStringLiteral("http://example.org/p.png"), src));
        QCOMPARE(src, QStringLiteral("http://example.org/p.png"));
        QByteArray bundle;
        QVERIFY(pictures.bundle(bundle));
        // Three placings of one picture make one entry, and its name is without the folder. The
        // web picture adds none.
        QCOMPARE(bundleNames(bundle), QStringList{QStringLiteral("a b.jpg")});
    }

    void takenNameGetsFreeName()
    {
        QTemporaryDir outside, editor;
        // This file is in the editor's folder before PagePictures is made, so its name is already
        // taken when the first picture arrives.
        writeBytes(editor.path() + QStringLiteral("/template.files/a.jpg"), png(1));
        const QString same = outside.path() + QStringLiteral("/same/a.jpg");
        const QString other = outside.path() + QStringLiteral("/other/a.jpg");
        writeBytes(same, png(1));
        writeBytes(other, png(2));
        PagePictures pictures(editor.path());
        QString src;
        QVERIFY(pictures.place(same, src));
        // The bytes match the file already there, so that file is reused under its own name.
        QCOMPARE(src, QStringLiteral("template.files\\a.jpg"));
        QVERIFY(pictures.place(other, src));
        // Same name but different bytes: a number is added before the extension, since reusing the
        // name would show the wrong picture.
        QCOMPARE(src, QStringLiteral("template.files\\a(1).jpg"));
        QCOMPARE(readBytes(editor.path() + QStringLiteral("/template.files/a(1).jpg")), png(2));
        // The picture already there must not be overwritten, because the page may still refer to
        // it.
        QCOMPARE(readBytes(editor.path() + QStringLiteral("/template.files/a.jpg")), png(1));
        QByteArray bundle;
        QVERIFY(pictures.bundle(bundle));
        // Entries follow the order of placing. The reused file is packed too, although it was not
        // copied.
        QCOMPARE(bundleNames(bundle), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("a(1).jpg")}));
    }

    void background()
    {
        QTemporaryDir outside, editor;
        const QString sky = outside.path() + QStringLiteral("/sky.jpg");
        writeBytes(sky, png(3));
        PagePictures pictures(editor.path());
        QString attr;
        QVERIFY(pictures.placeBackground(sky, 12, attr));
        // The name is the number passed in, the word background and the picture's own file name:
        // 12 + background + sky.jpg.
        QCOMPARE(attr, QStringLiteral("template.files\\12backgroundsky.jpg"));
        QCOMPARE(readBytes(editor.path() + QStringLiteral("/template.files/12backgroundsky.jpg")), png(3));
        // A missing picture is dropped (and listed); no attribute changes nothing.
        QVERIFY(pictures.placeBackground(outside.path() + QStringLiteral("/none.jpg"), 12, attr));
        // attr still held the sky picture from the call before, so a dropped picture must clear it
        // and not just leave it alone.
        QVERIFY(attr.isEmpty());
        QCOMPARE(pictures.dropped(), QStringList{outside.path() + QStringLiteral("/none.jpg")});
        QVERIFY(pictures.placeBackground(QString(), 12, attr));
        QVERIFY(attr.isEmpty());
    }

    // Only what reads as a picture is ever packed; a reference to anything
    // else, or to a file that is gone, is dropped from the page and listed.
    // With an admission, a picture from elsewhere needs its word.
    void onlyPicturesArePacked_data()
    {
        // The temporary folder's path is not known when the rows are built, so they write
        // <outside> and the test puts the real path in.
        QTest::addColumn<QString>("ref");
        QTest::addColumn<bool>("listed");
        QTest::newRow("a private file by its address") << "file:///etc/passwd" << true;
        QTest::newRow("a path climbing out") << "../../../../../../../../../../../etc/group" << true;
        // The content decides, not the extension: this file holds plain text under a .png name.
        QTest::newRow("a text file named as a picture") << "<outside>/notes.png" << true;
        QTest::newRow("a picture that is gone") << "<outside>/gone.png" << true;
        QTest::newRow("a folder") << "<outside>" << true;
        // Not listed as dropped, unlike the rows above: the file exists and is a picture, it
        // merely has no admission yet.
        QTest::newRow("a picture elsewhere, not admitted") << "<outside>/sea.png" << false;
    }
    void onlyPicturesArePacked()
    {
        QFETCH(QString, ref);
        QFETCH(bool, listed);
        QTemporaryDir outside, editor;
        writeBytes(outside.path() + QStringLiteral("/notes.png"), "secret notes");
        writeBytes(outside.path() + QStringLiteral("/sea.png"), png(5));
        ref.replace(QStringLiteral("<outside>"), outside.path());
        // Handed over by pointer and asked again at later placings, so it must outlive pictures;
        // declaring it first ensures that.
        PictureAdmission admission;
        PagePictures pictures(editor.path(), &admission);
        QString src;
        // A dropped reference is not a failure: the call returns true and the empty src tells the
        // caller to take the picture out of the page.
        QVERIFY(pictures.place(ref, src));
        QVERIFY(src.isEmpty());
        QString attr;
        QVERIFY(pictures.placeBackground(ref, 3, attr));
        QVERIFY(attr.isEmpty());
        // The reference appears twice because place and placeBackground each list it.
        QCOMPARE(pictures.dropped(), (listed ? QStringList{ref, ref} : QStringList()));
        QByteArray bundle;
        QVERIFY(pictures.bundle(bundle));
        QVERIFY(bundleNames(bundle).isEmpty());
        // A refused file must not even be copied into the editor's folder, apart from not being
        // packed.
        QVERIFY(!QFileInfo::exists(editor.path() + QStringLiteral("/template.files/passwd")));
        // Admitted, the picture elsewhere comes in; other addresses stay.
        admission.admit(outside.path() + QStringLiteral("/sea.png"));
        // The same object now takes the picture, so an admission given after construction counts
        // from the next call.
        QVERIFY(pictures.place(outside.path() + QStringLiteral("/sea.png"), src));
        QCOMPARE(src, QStringLiteral("template.files\\sea.png"));
        // These do not name local files, so they need no admission and come back character for
        // character.
        for (const QString& kept : {QStringLiteral("data:image/png;base64,iVBORw0KGgo="), QStringLiteral("about:blank"),
                                    QStringLiteral("https://example.org/a.png")}) {
            QVERIFY(pictures.place(kept, src));
            QCOMPARE(src, kept);
        }
    }

    void emptyBundleIsTheHeader()
    {
        QTemporaryDir editor;
        PagePictures pictures(editor.path());
        QByteArray bundle;
        QVERIFY(pictures.bundle(bundle));
        // With nothing placed the call still succeeds and gives a valid bundle without entries,
        // not an empty array.
        QCOMPARE(bundle, QByteArray::fromHex("46494C4532000000FFFF"));
    }

    void unreadablePictureFailsTheBundle()
    {
        QTemporaryDir outside, editor;
        const QString a = outside.path() + QStringLiteral("/a.jpg");
        writeBytes(a, png(1));
        PagePictures pictures(editor.path());
        QString src;
        // Placing works while the file is still there, so the failure below can only come from
        // bundle reading the copy again.
        QVERIFY(pictures.place(a, src));
        // The copy went away and something unreadable took its place.
        const QString copy = editor.path() + QStringLiteral("/template.files/a.jpg");
        QVERIFY(QFile::remove(copy));
        // A folder with the copy's name exists as a path but cannot be opened as a file, on any
        // platform and for any user.
        QVERIFY(QDir().mkpath(copy));
        QByteArray bundle;
        // Fails as a whole instead of leaving the entry out, which would store a page whose
        // picture is missing.
        QVERIFY(!pictures.bundle(bundle));
    }

    void tableDialog()
    {
        InsertTableDialog dialog;
        // A border of 0 is a table without lines.
        dialog.borderEdit->setValue(0);
        QCOMPARE(dialog.borderEdit->value(), 0);
        QVERIFY(dialog.tableHtml().startsWith(QStringLiteral("<table width=\"100%\" border=\"0\"")));
        // A width above 100 or no rows cannot be typed.
        dialog.widthEdit->selectAll();
        // The keys go in one at a time, so a digit that would lift the value above 100 is refused
        // as it is typed.
        QTest::keyClicks(dialog.widthEdit, QStringLiteral("101"));
        QVERIFY(dialog.widthEdit->value() <= 100);
        dialog.rowsEdit->selectAll();
        QTest::keyClicks(dialog.rowsEdit, QStringLiteral("0"));
        // A typed 0 never becomes the value, so tableHtml cannot be asked for a table without
        // rows.
        QVERIFY(dialog.rowsEdit->value() >= 1);
        // One cell for each row and column: 2 x 3 = 6.
        QCOMPARE(InsertTableDialog::makeTableHtml(2, 3, 1, 50).count(QStringLiteral("<td>")), 6);
        // Esc cancels.
        dialog.show();
        // The window has to be on screen before the key is sent, so that Esc reaches a dialog that
        // is really open.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }
};

QM_TEST_MAIN(TestDocumentRules)
#include "tst_documentrules.moc"
