// The link-aware memo: addresses and internal links become links, a click
// opens them, the edit menu inserts the date and the time.
#include "support/TestMain.h"
#include "support/FixedClock.h"

#include "core/PlainTextBox.h"
#include "core/LinkTextEdit.h"
#include "platform/Shell.h"

#include <QClipboard>
#include <QMimeData>
#include <QTextBlock>

namespace {
// Clicks the middle of the n-th link of the memo.
void clickLink(LinkTextEdit& memo, int n)
{
    // n counts from 0 in the order of links(), and the link must exist.
    const auto link = memo.links().at(n);
    QTextCursor c(memo.document());
    c.setPosition(link.start + link.length / 2);
    // cursorRect gives viewport coordinates, so the click has to go to the viewport and not to the
    // memo itself. The memo needs a size and must be shown first.
    const QPoint p = memo.cursorRect(c).center();
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, {}, p);
}
} // namespace

// Web addresses end up in the Shell handler, which init replaces with one that records them in
// "opened", so no browser starts during the tests. Internal links go to onUrlClick instead when it
// is set. Tests read the detected links through links() and the visible marks through
// extraSelections().
class TestLinkTextEdit : public QObject {
    Q_OBJECT
    QList<QUrl> opened;

private Q_SLOTS:
    // Runs before each test and each data row, so "opened" holds just the clicks of the current
    // one.
    void init()
    {
        opened.clear();
        Shell::setHandler([this](const QUrl& u) {
            opened << u;
            return true;
        });
    }
    // The handler captures this object, so it is taken out again once the test is over.
    void cleanup() { Shell::setHandler(nullptr); }

    void detection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("links");
        // Punctuation after an address is not part of it: the comma here and the full stop in the
        // next row are left out, while "?" and "=" inside are kept.
        QTest::newRow("web") << "see http://example.org/a?b=1, then" << QStringList{"http://example.org/a?b=1"};
        QTest::newRow("www") << "www.example.org." << QStringList{"www.example.org"};
        QTest::newRow("mail") << "mailto:a@b.c" << QStringList{"mailto:a@b.c"};
        QTest::newRow("internal") << "{任务}A \\\\Quillmarch:Task_12\r\n" << QStringList{"\\\\Quillmarch:Task_12"};
        QTest::newRow("none") << "plain words" << QStringList{};
    }
    void detection()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, links);
        LinkTextEdit memo;
        memo.setPlainText(text);
        QStringList got;
        for (const auto& l : memo.links()) got << l.text;
        QCOMPARE(got, links);
        // Turning detection off drops the links already found, without waiting for an edit.
        memo.setURLDetect(false);
        QVERIFY(memo.links().isEmpty());
    }

    void clickingAWebAddressOpensIt()
    {
        LinkTextEdit memo;
        memo.resize(400, 200);
        memo.show();
        // Typed key by key, so the link must be found while the text grows and not just when
        // setPlainText loads it.
        QTest::keyClicks(&memo, "go to http://example.org/x now");
        QCOMPARE(memo.links().size(), 1);
        clickLink(memo, 0);
        QCOMPARE(opened, QList<QUrl>{QUrl("http://example.org/x")});
        QCOMPARE(memo.toPlainText(), QStringLiteral("go to http://example.org/x now"));
        // The click also selects the whole link.
        QCOMPARE(memo.textCursor().selectedText(), QStringLiteral("http://example.org/x"));
    }

    void internalLinksGoToTheHandler()
    {
        LinkTextEdit memo;
        memo.resize(400, 200);
        memo.show();
        memo.setPlainText("{任务}A \\\\Quillmarch:Task_12 ");
        QString clicked;
        memo.onUrlClick = [&](const QString& u) { clicked = u; };
        clickLink(memo, 0);
        QCOMPARE(clicked, QStringLiteral("\\\\Quillmarch:Task_12"));
        QVERIFY(opened.isEmpty());
        // Without a handler the link goes to the desktop, which has no use for it.
        memo.onUrlClick = nullptr;
        clicked.clear();
        // Two clicks at the same place within the double-click interval would count as a double
        // click, so the second waits until it has passed.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        clickLink(memo, 0);
        QVERIFY(clicked.isEmpty());
        QVERIFY(opened.isEmpty());
    }

    void handCursorOverALink()
    {
        LinkTextEdit memo;
        memo.resize(400, 200);
        memo.show();
        memo.setPlainText("x http://example.org y");
        const auto link = memo.links().at(0);
        QTextCursor c(memo.document());
        // Three characters into the link, clear of its left edge.
        c.setPosition(link.start + 3);
        QTest::mouseMove(memo.viewport(), memo.cursorRect(c).center());
        // The text area is drawn by the viewport, so the pointer shape is set there and not on the
        // memo.
        QCOMPARE(memo.viewport()->cursor().shape(), Qt::PointingHandCursor);
    }

    // After each edit the links are those a fresh search of the whole text
    // finds: edits inside a link, joining and splitting links, edits before
    // links (which move), line breaks, a paste and a removal of everything.
    void linksFollowEdits_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        const QString text = "a http://x.org/p b \\\\Quillmarch:Task_7\nwww.y.org. end http://z.org";
        QTest::newRow("typed inside a link") << text << 12 << 0 << "qq";
        QTest::newRow("blank inside a link") << text << 12 << 0 << " ";
        QTest::newRow("text before the links") << text << 0 << 0 << "前面的字 ";
        QTest::newRow("blank between links removed") << text << 15 << 3 << "";
        QTest::newRow("line break removed") << text << text.indexOf('\n') << 1 << "";
        QTest::newRow("a link pasted in a word") << text << 1 << 0 << "http://new.org/a\nb";
        QTest::newRow("everything removed") << text << 0 << int(text.size()) << "";
        QTest::newRow("a link cut in two") << text << 9 << 1 << "\n";
    }
    void linksFollowEdits()
    {
        QFETCH(QString, start);
        QFETCH(int, position);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        LinkTextEdit memo;
        memo.setPlainText(start);
        QTextCursor c(memo.document());
        c.setPosition(position);
        // Moving with KeepAnchor selects the text to remove, and insertText then replaces it in a
        // single edit. With nothing removed it is a plain insertion.
        c.setPosition(position + removed, QTextCursor::KeepAnchor);
        c.insertText(inserted);
        // A second memo loaded with the edited text searches from scratch and supplies the
        // expected result, so no row has to spell out its links.
        LinkTextEdit fresh;
        fresh.setPlainText(memo.toPlainText());
        // Written out as text so that a failed comparison shows the position, length and kind of
        // the link that differs.
        auto asText = [](const QVector<LinkTextEdit::Link>& links) {
            QStringList out;
            for (const auto& l : links) out << QStringLiteral("%1+%2 %3 %4").arg(l.start).arg(l.length).arg(l.text).arg(l.internal);
            return out;
        };
        QCOMPARE(asText(memo.links()), asText(fresh.links()));
        QCOMPARE(memo.extraSelections().size(), fresh.links().size());
    }

    // A very long text: a keystroke finds again only the links near it, and
    // every link after it moves with the text.
    void longTextKeepsItsLinks()
    {
        QString text;
        const QString line = QStringLiteral("第%1行 http://example.org/%1 和更多的字\n");
        // arg replaces both places marked %1, so the line number also appears in the address.
        for (int i = 0; i < 20000; ++i) text += line.arg(i);
        LinkTextEdit memo;
        memo.setPlainText(text);
        QCOMPARE(memo.links().size(), 20000);
        QTextCursor c(memo.document());
        c.setPosition(0);
        c.insertText(QStringLiteral("开头 "));
        QCOMPARE(memo.links().size(), 20000);
        QCOMPARE(memo.links().last().text, QStringLiteral("http://example.org/19999"));
        // "text" is still the string from before the edit; "开头 " is three characters long, so the
        // last link starts three further on.
        QCOMPARE(memo.links().last().start, int(text.lastIndexOf(QStringLiteral("http://"))) + 3);
        c.setPosition(memo.links().at(500).start + 7);
        c.insertText(QStringLiteral(" "));
        QCOMPARE(memo.links().size(), 20000);
        QCOMPARE(memo.links().at(500).text, QStringLiteral("http://"));
        // Compared with the position in the real text, which by now includes both insertions.
        QCOMPARE(memo.links().at(501).start, memo.toPlainText().indexOf(QStringLiteral("http://example.org/501")));
        // Only the links on show are marked, not all twenty thousand; the
        // first one on show is among them.
        memo.resize(400, 300);
        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        memo.moveCursor(QTextCursor::Start);
        memo.ensureCursorVisible();
        // The marks may be set only after the window has been laid out, so this waits for them.
        QTRY_VERIFY(!memo.extraSelections().isEmpty());
        const QList<QTextEdit::ExtraSelection> marks = memo.extraSelections();
        QVERIFY2(marks.size() < 1000, qPrintable(QString::number(marks.size())));
        QCOMPARE(marks.first().cursor.selectedText(), QStringLiteral("http://example.org/0"));
    }

    void insertDateAndTime()
    {
        // A fixed time with single digits for hour, minute and second, to show that they are
        // padded with zeros.
        FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)));
        LinkTextEdit memo;
        memo.insertDate();
        memo.insertPlainText(" ");
        memo.insertTime();
        QCOMPARE(memo.toPlainText(), QStringLiteral("2026-12-14 09:05:07"));
        // Inserting the time also leaves it on the clipboard.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("09:05:07"));
    }

    // A memo that takes rich text keeps the pasted formatting (HTML, and
    // Markdown when it is offered first); a plain one takes only the text.
    // A clipboard without formats (an X clipboard whose owner has gone)
    // changes neither.
    void pasteByKind_data()
    {
        // "format" and "data" are the extra format offered, "text" the plain text beside it. The
        // plain text keeps its asterisks, so "shown" reveals which of the two was pasted.
        QTest::addColumn<bool>("rich");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("bold");
        const QString text = QStringLiteral("**粗**体 http://example.org/r");
        QTest::newRow("rich, html") << true << "text/html" << "<b>粗</b>体 http://example.org/r" << text
                                    << "粗体 http://example.org/r" << true;
        QTest::newRow("rich, markdown") << true << "text/markdown" << text << text << "粗体 http://example.org/r" << true;
        QTest::newRow("rich, text") << true << "" << "" << text << text << false;
        QTest::newRow("plain, html") << false << "text/html" << "<b>粗</b>体" << text << text << false;
        QTest::newRow("plain, markdown") << false << "text/markdown" << text << text << text << false;
    }
    void pasteByKind()
    {
        QFETCH(bool, rich);
        QFETCH(QString, format);
        QFETCH(QString, data);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(bool, bold);
        LinkTextEdit memo;
        memo.setAcceptRichText(rich);
        memo.resize(400, 200);
        memo.show();
        auto* m = new QMimeData;
        // Set before the text so that it comes first in the list of formats, which decides whether
        // Markdown is used.
        if (!format.isEmpty()) m->setData(format, data.toUtf8());
        m->setText(text);
        // The clipboard takes ownership of the data, so nothing here deletes it.
        QApplication::clipboard()->setMimeData(m);
        memo.setFocus();
        QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(memo.toPlainText(), shown);
        QTextCursor c(memo.document());
        // charFormat describes the character before the cursor, so position 1 asks about the first
        // one.
        c.setPosition(1);
        QCOMPARE(c.charFormat().fontWeight() == QFont::Bold, bold);
        QCOMPARE(memo.links().size(), 1);

        // Data without a single format, tried through the shortcut and through paste(), as either
        // way could reach the clipboard by its own path.
        QApplication::clipboard()->setMimeData(new QMimeData);
        QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
        memo.paste();
        QCOMPARE(memo.toPlainText(), shown);
        QApplication::clipboard()->clear();
    }
    // The plain boxes of the editors (notes of the safe and the contact
    // editor, a planner's caption editor, the page source) take a paste as
    // written, and one without formats changes nothing instead of crashing.
    void plainBoxPaste()
    {
        // Markdown and HTML are both offered ahead of the text, and the box must still show the
        // asterisks and brackets as they are.
        PlainTextBox box;
        box.resize(300, 120);
        box.show();
        box.setFocus();
        const QString text = QStringLiteral("**重要** 见 [说明](http://example.org/a)");
        auto* m = new QMimeData;
        m->setData(QStringLiteral("text/markdown"), text.toUtf8());
        m->setData(QStringLiteral("text/html"), QByteArrayLiteral("<b>x</b>"));
        m->setText(text);
        QApplication::clipboard()->setMimeData(m);
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box.toPlainText(), text);

        QApplication::clipboard()->setMimeData(new QMimeData);
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        box.paste();
        QCOMPARE(box.toPlainText(), text);

        // A read-only box refuses even a paste that has text and is called directly from code.
        box.setReadOnly(true);
        auto* more = new QMimeData;
        more->setText(QStringLiteral("more"));
        QApplication::clipboard()->setMimeData(more);
        box.paste();
        QCOMPARE(box.toPlainText(), text);
        QApplication::clipboard()->clear();
    }
};

QM_TEST_MAIN(TestLinkTextEdit)
#include "tst_linktextedit.moc"
