// The editors' command rules, headless: what tables, links, pictures and
// media paste, colours, dialog filters, the weather menu's items, export
// names and imported pages.
#include "support/TestMain.h"

#include "documents/DocumentPageFormat.h"
#include "documents/EditorMarkup.h"
#include "platform/Gbk.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

using namespace EditorMarkup;

namespace {
// Makes missing parent folders first, so a nested path such as p_files/a.png needs no set-up. A
// failed QVERIFY here marks the test as failed but returns from this helper only; the calling test
// runs on. The bytes reach the disk when f is destroyed at the end.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

// The rules are called directly as plain functions, so no window or web page is needed. A slot
// ending in _data fills the table for the slot of the same name, which runs once per row. Nothing
// is shared between tests: those that need files make their own temporary folder.
class TestEditorMarkup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tableIsExactMarkUp()
    {
        // Two cells, to match the second argument of TableHtml(3, 2, 1, 100): the arguments are
        // rows, columns, border and width in per cent.
        const QString row = QStringLiteral("  <tr>    <td>&nbsp;</td>    <td>&nbsp;</td>  </tr>");
        QCOMPARE(TableHtml(3, 2, 1, 100),
                 QStringLiteral("<table width=\"100%\" border=\"1\" bordercolor=\"#000000\" cellspacing=\"0\" "
                                "cellpadding=\"0\">") +
                     row + row + row + QStringLiteral("</table>"));
        QVERIFY(!TableHtml(3, 2, 1, 100).contains(QLatin1Char('\n')));
        // A border of 0 is still written out as an attribute, not dropped.
        QCOMPARE(TableHtml(1, 1, 0, 50),
                 QStringLiteral("<table width=\"50%\" border=\"0\" bordercolor=\"#000000\" cellspacing=\"0\" "
                                "cellpadding=\"0\">  <tr>    <td>&nbsp;</td>  </tr></table>"));
    }

    void links_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        // The capital closing tag and the blank after it are part of the compared string.
        QTest::newRow("text") << "http://a.cn/x" << "甲" << "<a href=\"http://a.cn/x\" target=\"_blank\">甲</A> ";
        // Both fields are trimmed before the text is tested for emptiness, so two blanks count as
        // no text and the trimmed address stands in.
        QTest::newRow("blank text shows the address")
            << " http://a.cn " << "  " << "<a href=\"http://a.cn\" target=\"_blank\">http://a.cn</A> ";
        QTest::newRow("trimmed") << " a " << " b " << "<a href=\"a\" target=\"_blank\">b</A> ";
        // Without an address there is no link at all, and the text is not returned in its place.
        QTest::newRow("empty address") << "  " << "文字" << "";
        // An unescaped quote would end the href early and let the rest be read as markup, so the
        // address is escaped as well as the text.
        QTest::newRow("quote and angle stay text")
            << "http://x/?q=\"1\"><b>" << "a<b>\"c\""
            << "<a href=\"http://x/?q=&quot;1&quot;&gt;&lt;b&gt;\" target=\"_blank\">a&lt;b&gt;&quot;c&quot;</A> ";
    }
    void links()
    {
        QFETCH(QString, address);
        QFETCH(QString, text);
        QFETCH(QString, html);
        QCOMPARE(LinkHtml(address, text), html);
    }

    void picturesAndMediaEscapeTheirPaths()
    {
        // A blank in the path stays a blank; it is not turned into %20.
        QCOMPARE(PictureHtml(QStringLiteral("/p/a b.gif")), QStringLiteral("<img src=\"/p/a b.gif\">"));
        QCOMPARE(PictureHtml(QStringLiteral("/p/a\"><x.gif")), QStringLiteral("<img src=\"/p/a&quot;&gt;&lt;x.gif\">"));
        const QString tail = QStringLiteral(
            " type=application/x-oleobject ShowDisplay=\"true\" ShowStatusBar=\"true\" autostart=\"true\" loop=\"true\">");
        // Sound and video write codeBase, width and height without quotes and differ in size only:
        // 180 by 100 against 300 by 300. The two blanks before src count in the comparison.
        QCOMPARE(MediaHtml(Media::Sound, QStringLiteral("P"), QStringLiteral("/m/a.mp3")),
                 QStringLiteral("<EMBED codeBase=P#Version=5,1,52,701  src=\"/m/a.mp3\" width=180 height=100") + tail);
        QCOMPARE(MediaHtml(Media::Video, QStringLiteral("P"), QStringLiteral("/m/a.avi")),
                 QStringLiteral("<EMBED codeBase=P#Version=5,1,52,701  src=\"/m/a.avi\" width=300 height=300") + tail);
        // Flash quotes codeBase, width and height, unlike the other two kinds.
        QCOMPARE(MediaHtml(Media::Flash, QStringLiteral("P"), QStringLiteral("/m/\"a\".swf")),
                 QStringLiteral("<EMBED codeBase=\"P#Version=5,1,52,701\"  src=\"/m/&quot;a&quot;.swf\" width=\"300\" "
                                "height=\"300\"") +
                     tail);
        QCOMPARE(MediaFolder(Media::Flash), QStringLiteral("res/flash/"));
        // Video has no folder of its own name: its files go under the sound folder.
        QCOMPARE(MediaFolder(Media::Video), QStringLiteral("res/sound/"));
        QCOMPARE(MediaDialogTitle(Media::Sound), QStringLiteral("插入声音文件"));
    }

    void filtersKeepTheirCaptions()
    {
        // The part before the bar is kept whole as the caption, its own bracketed list included.
        // The part after it becomes Qt's pattern list, with semicolons turned into blanks.
        QCOMPARE(QtFilter(QStringLiteral("HTML(*.html,*.htm)|*.html;*.htm")), QStringLiteral("HTML(*.html,*.htm) (*.html *.htm)"));
        // Several caption and pattern pairs are joined with two semicolons, as Qt expects. The
        // pattern *.* comes out as a bare *, which also matches names without a dot, while its
        // caption still reads *.*.
        QCOMPARE(QtFilter(MediaFilter(Media::Sound)),
                 QStringLiteral("音乐文件(*.mp3,*.rm,*.wma,*.mid,*.wav,*.m3u) (*.mp3 *.rm *.wma *.mid *.wav *.m3u);;"
                                "Mp3(*.mp3) (*.mp3);;RM(*.rm) (*.rm);;Mid(*.mid) (*.mid);;所有文件(*.*) (*)"));
        QCOMPARE(QtFilter(QStringLiteral("Flash(*.swf)|*.swf")), QStringLiteral("Flash(*.swf) (*.swf)"));
    }

    void colours()
    {
        // Two capital hex digits per channel: 255 gives FF, 128 gives 80 and 0 gives 00, so the
        // zero is padded.
        QCOMPARE(HtmlColor(QColor(255, 128, 0)), QStringLiteral("#FF8000"));
        QCOMPARE(HtmlColor(QColor(0xab, 0xcd, 0xef)), QStringLiteral("#ABCDEF"));
        // Stored colour values are blue-green-red.
        QCOMPARE(HtmlColorOfValue(0x000080FFu), QStringLiteral("#FF8000"));
        // An item's index plus one is its HTML font size, so the order of the list matters. A
        // missing item would give -1 + 1 = 0 and fail.
        QCOMPARE(FontSizeItems().indexOf(QStringLiteral("4 (14pt)")) + 1, 4);
        QCOMPARE(FontSizeItems().size(), 7);
    }

    void weatherItems_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("caption");
        QTest::newRow("dot inside") << "晴.天.gif" << true << "晴.天";
        QTest::newRow("plain") << "雨.png" << true << "雨";
        QTest::newRow("upper case") << "雪.JPEG" << true << "雪";
        // The caption ends where the file's extension first occurs, not where it last does: .gif
        // is found right after the a, so "a.gifx" is not the result.
        QTest::newRow("extension met earlier") << "a.gifx.gif" << true << "a";
        QTest::newRow("text file") << "说明.txt" << false << "";
        // A leading dot rules a file out even when its extension is a picture's.
        QTest::newRow("hidden") << ".晴.gif" << false << "";
        QTest::newRow("no extension") << "晴" << false << "";
    }
    void weatherItems()
    {
        QFETCH(QString, file);
        QFETCH(bool, listed);
        QFETCH(QString, caption);
        QCOMPARE(IsWeatherIcon(file), listed);
        // Rows that are not listed carry an empty caption as a filler, so it is not compared.
        if (listed) QCOMPARE(WeatherCaption(file), caption);
    }

    void weatherFolderInNameOrder()
    {
        QTemporaryDir dir;
        // b.gif is written before a.png, so the expected order cannot come from the order of
        // creation.
        for (const char* n : {"b.gif", "a.png", "c.txt", ".d.gif"}) writeFile(dir.path() + QLatin1Char('/') + QString::fromUtf8(n), "x");
        // A folder with a picture's extension must not be taken for an icon.
        QDir(dir.path()).mkdir(QStringLiteral("e.gif"));
        QCOMPARE(WeatherIconFiles(dir.path()), (QStringList{QStringLiteral("a.png"), QStringLiteral("b.gif")}));
        QVERIFY(WeatherIconFiles(dir.path() + QStringLiteral("/missing")).isEmpty());
    }

    void exportNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("none") << "/d/a" << "/d/a.htm";
        // The extension is recognised in either case and keeps the user's spelling.
        QTest::newRow("HTML kept") << "/d/a.HTML" << "/d/a.HTML";
        QTest::newRow("htm kept") << "/d/a.htm" << "/d/a.htm";
        // A foreign extension is not replaced: .htm is added after it.
        QTest::newRow("other") << "/d/a.txt" << "/d/a.txt.htm";
    }
    void exportNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(ExportFileName(chosen), written);
    }

    void importedPages()
    {
        QTemporaryDir dir;
        // The file has to exist for its src to become absolute, as missing.png below shows. Its
        // content does not matter in this call: the three bytes are no picture.
        writeFile(dir.path() + QStringLiteral("/p_files/a.png"), "png");
        const QString page = QStringLiteral(
            "<html><head><title>t</title></head><body lang=ZH-CN>"
            "<p>甲</p><v:imagedata src=\"p_files/a.png\" o:title=\"\"/>"
            "<img src='p_files/a.png'><img src=\"http://w/x.png\"><img src=\"missing.png\"><img src=/abs/b.png>"
            "</body></html>");
        const QString html = ImportedHtml(page, dir.path());
        const QString abs = dir.path() + QStringLiteral("/p_files/a.png");
        // The tag name v:imagedata is replaced by "img " with its own blank, and the blank already
        // there stays, hence two before src. A rewritten src gets double quotes even if it had
        // single ones; web, missing and unquoted addresses stay as they were.
        QCOMPARE(html, QStringLiteral("<p>甲</p><img  src=\"") + abs + QStringLiteral("\" o:title=\"\"/><img src=\"") + abs +
                           QStringLiteral("\"><img src=\"http://w/x.png\"><img src=\"missing.png\"><img src=/abs/b.png>"));
        // A fragment without a body stays whole.
        QCOMPARE(ImportedHtml(QStringLiteral("<b>v:imagedata</b>"), dir.path()), QStringLiteral("<b>img </b>"));
    }

    // A page takes the pictures of its own folder; one elsewhere only when
    // the user agrees, asked once with all of them, and its src is emptied
    // otherwise; what is no picture is not asked about.
    void importedPagesAskOnceForPicturesElsewhere_data()
    {
        QTest::addColumn<bool>("agree");
        QTest::newRow("declined") << false;
        QTest::newRow("agreed") << true;
    }
    void importedPagesAskOnceForPicturesElsewhere()
    {
        QFETCH(bool, agree);
        QTemporaryDir dir;
        const QString d = dir.path();
        // Real pictures are saved here because a file that is no picture, such as notes.txt below,
        // never reaches the question.
        QImage img(3, 3, QImage::Format_RGB32);
        img.fill(Qt::red);
        QDir().mkpath(d + "/page/pics");
        QVERIFY(img.save(d + "/page/pics/own.png"));
        QVERIFY(img.save(d + "/near.png"));
        QVERIFY(img.save(d + "/far.png"));
        writeFile(d + "/notes.txt", "not a picture");
        // near.png appears twice and far.png as a file URL, to show that repeats and URLs are
        // reduced to plain paths.
        const QString page = QStringLiteral("<body><img src=\"pics/own.png\"><img src=\"../near.png\"><img src=\"") +
                             QUrl::fromLocalFile(d + "/far.png").toString() +
                             QStringLiteral("\"><img src=\"../near.png\"><img src=\"../notes.txt\"></body>");
        QStringList asked;
        int questions = 0;
        PictureAdmission admission;
        const QString html = ImportedHtml(page, d + "/page", &admission, [&](const QStringList& others) {
            ++questions;
            asked = others;
            return agree;
        });
        QCOMPARE(questions, 1);
        // Four references lead outside the page's folder, but the list holds two: the repeat of
        // near.png is merged and notes.txt is left out. The order is that of first appearance.
        QCOMPARE(asked, (QStringList{d + "/near.png", d + "/far.png"}));
        const QString near = agree ? d + "/near.png" : QString();
        const QString far = agree ? d + "/far.png" : QString();
        QCOMPARE(html, "<img src=\"" + d + "/page/pics/own.png\"><img src=\"" + near + "\"><img src=\"" + far +
                           "\"><img src=\"" + near + "\"><img src=\"../notes.txt\">");
        // The answer is also recorded per file in the admission object: the page's own picture is
        // admitted either way, the others follow the answer.
        for (const QString& f : {d + "/page/pics/own.png", d + "/near.png", d + "/far.png"}) {
            const bool taken = f.endsWith("own.png") || agree;
            QCOMPARE(admission.verdict(f), taken ? PictureAdmission::Verdict::Admitted : PictureAdmission::Verdict::Refused);
        }
        // Nothing from elsewhere: nobody is asked.
        questions = 0;
        ImportedHtml(QStringLiteral("<img src=\"pics/own.png\">"), d + "/page", &admission, [&](const QStringList&) {
            ++questions;
            return true;
        });
        QCOMPARE(questions, 0);
    }

    void pageFilesByTheirCharset()
    {
        QTemporaryDir dir;
        const QString gbk = dir.path() + QStringLiteral("/g.htm");
        writeFile(gbk, Gbk::encode(QStringLiteral("<html>\r\n<body>中文</body>\r\n</html>")));
        bool ok = false;
        // A line ending of two characters becomes one blank, and the last line gets a blank too
        // although no line ending follows it. With no charset named, the bytes are read as GBK.
        QCOMPARE(ReadPageFile(gbk, &ok), QStringLiteral("<html> <body>中文</body> </html> "));
        QVERIFY(ok);
        const QString utf = dir.path() + QStringLiteral("/u.htm");
        // The emoji has no GBK code, so this text survives only if the charset named in the page
        // is followed.
        writeFile(utf, QStringLiteral("<meta charset=\"utf-8\">\n<p>中文😀</p>\n").toUtf8());
        QCOMPARE(ReadPageFile(utf, &ok), QStringLiteral("<meta charset=\"utf-8\"> <p>中文😀</p> "));
        QVERIFY(ok);
        // ok is still true from the read before, so the failed read has to clear it.
        ReadPageFile(dir.path() + QStringLiteral("/none.htm"), &ok);
        QVERIFY(!ok);
    }
};

QM_TEST_MAIN(TestEditorMarkup)
#include "tst_editormarkup.moc"
