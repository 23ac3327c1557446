// The RTF reader and writer of article bodies.
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/RtfCodec.h"
#include "core/DataModule.h"
#include "core/TextCipher.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "platform/SqlCursor.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Gives one string per paragraph, empty ones included. A line break inside a paragraph stays in
// its string as U+2028, so it can be told apart from a new paragraph.
QStringList blocksOf(const QTextDocument& doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) out << b.text();
    return out;
}

// The first fragment's format of the text fragment that holds needle.
QTextCharFormat formatAt(const QTextDocument& doc, const QString& needle)
{
    // The search stops at the first match, so a needle must not occur earlier in the document.
    // Without a match the result is an empty format.
    const QTextCursor c = doc.find(needle);
    if (c.isNull()) return {};
    // A cursor needs a non-const document, but this one only reads.
    QTextCursor at(const_cast<QTextDocument*>(&doc));
    // charFormat() describes the character before the cursor, hence the step of one: for a needle
    // at 0 the cursor stands at 1 and reports character 0.
    at.setPosition(c.selectionStart() + 1);
    return at.charFormat();
}

// The caller owns the returned document; the tests below hold it in a unique_ptr.
QTextDocument* reloaded(const QTextDocument& doc)
{
    auto* out = new QTextDocument;
    RtfCodec::load(RtfCodec::save(doc), *out);
    return out;
}

} // namespace

class TestRtf : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void seedArticlesReadAsTheirLines()
    {
        // resources/seed/articles.txt: "@ title" starts an article, other lines
        // (not comments, not "[group]") are its paragraphs.
        QFile f(QStringLiteral(QM_SOURCE_DIR "/resources/seed/articles.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QHash<QString, QStringList> bodies;
        QString current;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            // Trimming also removes a carriage return, so the line ends of the checkout do not
            // matter.
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char('['))) continue;
            if (line.startsWith(QLatin1Char('@'))) {
                current = line.mid(1).trimmed();
                continue;
            }
            // Paragraphs collect under the latest title, in file order, which is the order the
            // blocks are compared in.
            bodies[current] << line;
        }
        // Guards against a misread file: with no bodies and no rows the final count would compare
        // 0 with 0 and pass.
        QVERIFY(bodies.size() > 100);

        TestAccount account;
        SqlCursor c(Db(), QStringLiteral("select nodetitle,msgfiles from quillmarchinfo where nodetype='2'"));
        const int cTitle = c.column(QLatin1StringView("nodetitle"));
        const int cBody = c.column(QLatin1StringView("msgfiles"));
        int checked = 0;
        while (c.next()) {
            // Titles are stored enciphered, so they are deciphered before they can serve as keys
            // into bodies.
            const QString title = DecryptHex(c.text(cTitle));
            // value() gives an empty list for an unknown title, so this check names the real cause
            // before the bodies are compared.
            QVERIFY2(bodies.contains(title), qPrintable(title));
            const QByteArray blob = c.value(cBody).toByteArray();
            QTextDocument doc;
            // A true result means the blob was read as RTF; data taken as plain text gives false
            // even though it fills the document.
            QVERIFY2(RtfCodec::load(blob, doc), qPrintable(title));
            QCOMPARE(blocksOf(doc), bodies.value(title));
            ++checked;
        }
        // The loop only proves that each row has a source article. The equal count catches
        // articles that never reached the table.
        QCOMPARE(checked, bodies.size());
    }

    void readsCodePage936PairsAndEscapes_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QStringList>("blocks");
        // Two hex escapes form one character here: B0 A1 is a single double-byte code in code page
        // 936.
        QTest::newRow("cp936 pair") << QByteArray("{\\rtf1\\ansi\\ansicpg936 \\'b0\\'a1}") << QStringList{QStringLiteral("啊")};
        QTest::newRow("escapes") << QByteArray("{\\rtf1\\ansi a\\\\b\\{c\\}d}") << QStringList{QStringLiteral("a\\b{c}d")};
        QTest::newRow("unicode with uc") << QByteArray("{\\rtf1\\ansi\\uc2 \\u21834\\'b0\\'a1x}")
                                         << QStringList{QStringLiteral("啊x")};
        QTest::newRow("negative unicode") << QByteArray("{\\rtf1\\ansi\\uc1\\u-244?}") << QStringList{QStringLiteral("，")};
        // \par ends a paragraph and \line only breaks the line within one. Two \par in a row leave
        // an empty paragraph, but the \par before the closing brace adds none, so four blocks
        // result.
        QTest::newRow("paragraphs, line, tab")
            << QByteArray("{\\rtf1\\ansi a\\par b\\line c\\tab d\\par\\par e\\par}")
            << QStringList{QStringLiteral("a"), QStringLiteral("b") + QChar(QChar::LineSeparator) + QStringLiteral("c\td"),
                           QString(), QStringLiteral("e")};
        // Groups marked with \* and the known non-text groups are skipped up to their closing
        // brace. Text then goes on in the same paragraph, which joins x and y.
        QTest::newRow("unknown destinations skipped")
            << QByteArray("{\\rtf1\\ansi{\\*\\generator Writer;}{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}"
                          "{\\*\\unknownthing zz}x{\\pict\\pngblip 89504e}y}")
            << QStringList{QStringLiteral("xy")};
        // Neither the font name nor the semicolons of the two tables may leak into the text. The
        // space after \f0 only ends the control word.
        QTest::newRow("font table names are no text")
            << QByteArray("{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
                          "{\\colortbl;\\red255\\green0\\blue0;}\\f0 z}")
            << QStringList{QStringLiteral("z")};
    }
    void readsCodePage936PairsAndEscapes()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QStringList, blocks);
        QTextDocument doc;
        QVERIFY(RtfCodec::load(rtf, doc));
        QCOMPARE(blocksOf(doc), blocks);
    }

    void fontTableAndColoursApply()
    {
        QTextDocument doc;
        QVERIFY(RtfCodec::load(QByteArray("{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"
                                          "{\\f1\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                                          "\\f0 a\\f1\\fs36\\cf1 b\\plain c}"),
                               doc));
        // The name is written as code page 936 bytes in the font table and must come out decoded.
        QCOMPARE(formatAt(doc, QStringLiteral("a")).fontFamilies().toStringList(), QStringList{QStringLiteral("宋体")});
        const QTextCharFormat b = formatAt(doc, QStringLiteral("b"));
        QCOMPARE(b.fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});
        // \fs counts half points, so 36 means 18 points.
        QCOMPARE(b.fontPointSize(), 18.0);
        // The colour table opens with an empty entry 0, the automatic colour, so \cf1 picks the
        // red that follows.
        QCOMPARE(b.foreground().color(), QColor(255, 0, 0));
        const QTextCharFormat c = formatAt(doc, QStringLiteral("c"));
        // \plain has to remove the properties altogether; comparing values would not tell a
        // removed size from one set to the default.
        QVERIFY(!c.hasProperty(QTextFormat::FontPointSize));
        QVERIFY(!c.hasProperty(QTextFormat::ForegroundBrush));
    }

    void formatsSurviveSaveAndLoad()
    {
        QTextDocument doc;
        QTextCursor c(&doc);
        QTextCharFormat plain;
        // Each piece is inserted with its own format, since text inserted without one would take
        // over the format before it.
        c.insertText(QStringLiteral("普通 "), plain);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.insertText(QStringLiteral("粗体"), bold);
        QTextCharFormat italic;
        italic.setFontItalic(true);
        c.insertText(QStringLiteral("斜体"), italic);
        c.insertBlock();
        QTextCharFormat under;
        under.setFontUnderline(true);
        c.insertText(QStringLiteral("下划线"), under);
        QTextCharFormat strike;
        strike.setFontStrikeOut(true);
        c.insertText(QStringLiteral("删除线"), strike);
        QTextCharFormat font;
        font.setFontFamilies(QStringList{QStringLiteral("DejaVu Serif")});
        font.setFontPointSize(15);
        font.setForeground(QColor(0, 128, 255));
        // Braces and the backslash are RTF syntax, so this piece also tests the escaping next to a
        // font change.
        c.insertText(QStringLiteral("字体{x}\\"), font);

        const QByteArray rtf = RtfCodec::save(doc);
        QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg936"));
        for (char ch : rtf) QVERIFY(uchar(ch) < 0x80); // beyond ASCII only as \uN?
        std::unique_ptr<QTextDocument> back(reloaded(doc));
        QCOMPARE(blocksOf(*back), blocksOf(doc));
        QCOMPARE(formatAt(*back, QStringLiteral("粗体")).fontWeight(), int(QFont::Bold));
        // Bold must end where its piece ends and not run on into the italic one.
        QVERIFY(formatAt(*back, QStringLiteral("粗体")).fontItalic() == false);
        QVERIFY(formatAt(*back, QStringLiteral("斜体")).fontItalic());
        QVERIFY(formatAt(*back, QStringLiteral("斜体")).fontWeight() < int(QFont::Bold));
        QVERIFY(formatAt(*back, QStringLiteral("下划线")).fontUnderline());
        QVERIFY(formatAt(*back, QStringLiteral("删除线")).fontStrikeOut());
        // The formats set later must not reach back to the first piece.
        QVERIFY(!formatAt(*back, QStringLiteral("普通")).fontStrikeOut());
        const QTextCharFormat f = formatAt(*back, QStringLiteral("字体"));
        QCOMPARE(f.fontFamilies().toStringList(), QStringList{QStringLiteral("DejaVu Serif")});
        QCOMPARE(f.fontPointSize(), 15.0);
        QCOMPARE(f.foreground().color(), QColor(0, 128, 255));
    }

    void charactersBeyondTheBasicPlaneRoundTrip()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("笑😀脸\n\n第三行"));
        std::unique_ptr<QTextDocument> back(reloaded(doc));
        QCOMPARE(back->toPlainText(), QStringLiteral("笑😀脸\n\n第三行"));
    }

    void plainDataLoadsAsPlainText_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("plain") << QStringLiteral("plain");
        // A carriage return with line feed gives one paragraph break, not two.
        QTest::newRow("utf8") << QStringLiteral("中文\r\n第二行").toUtf8() << QStringLiteral("中文\n第二行");
        // These bytes, D6 D0 CE C4, are not valid UTF-8, which is what makes the reader turn to
        // code page 936.
        QTest::newRow("gbk") << Gbk::encode(QStringLiteral("中文")) << QStringLiteral("中文");
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void plainDataLoadsAsPlainText()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        QTextDocument doc;
        // False is the expected answer here: it says the data was no RTF, yet the text has been
        // loaded.
        QVERIFY(!RtfCodec::load(data, doc));
        QCOMPARE(doc.toPlainText(), text);
    }

    void escapeTextKeepsRtfSyntaxIntact()
    {
        // A tab and a line feed become control words, each closed by a space so that the next
        // letter is not read as part of the word. The carriage return and the control character 01
        // vanish.
        QCOMPARE(RtfCodec::escapeText(QStringLiteral("a{b}\\c\td\ne\r\x01" "啊")),
                 QStringLiteral("a\\{b\\}\\\\c\\tab d\\line e\\u21834?"));
        QTextDocument doc;
        // toLatin1() loses nothing, because the escaped text is pure ASCII.
        RtfCodec::load(("{\\rtf1\\ansi " + RtfCodec::escapeText(QStringLiteral("{x}\\y 😀")) + "}").toLatin1(), doc);
        QCOMPARE(doc.toPlainText(), QStringLiteral("{x}\\y 😀"));
    }
};

QM_TEST_MAIN(TestRtf)
#include "tst_rtf.moc"
