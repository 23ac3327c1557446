// The link-aware memo: addresses and internal links become links, a click
// opens them, the edit menu inserts the date and the time.
#include "support/TestMain.h"
#include "support/FixedClock.h"

#include "core/TRichEditUrl.h"
#include "platform/Shell.h"

#include <QClipboard>
#include <QTextBlock>

namespace {
// Clicks the middle of the n-th link of the memo.
void clickLink(TRichEditUrl& memo, int n)
{
    // The link must exist, because at() asserts on an index past the end. Aiming at the middle
    // keeps the click off both edges: a link that starts at 6 and has 20 characters is clicked at
    // position 16.
    const auto link = memo.links().at(n);
    QTextCursor c(memo.document());
    c.setPosition(link.start + link.length / 2);
    // cursorRect() answers in viewport coordinates, so the click goes to the viewport and not to
    // the memo itself.
    const QPoint p = memo.cursorRect(c).center();
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, {}, p);
}
} // namespace

class TestRichEditUrl : public QObject {
    Q_OBJECT
    QList<QUrl> opened;

private Q_SLOTS:
    void init()
    {
        opened.clear();
        // Opened addresses are collected in the list instead of reaching a browser, and true
        // reports each as opened.
        Shell::setHandler([this](const QUrl& u) {
            opened << u;
            return true;
        });
    }
    // The handler captures this, so it must not outlive the test object.
    void cleanup() { Shell::setHandler(nullptr); }

    void detection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("links");
        // The comma ends the address, while the query string still belongs to it.
        QTest::newRow("web") << "see http://example.org/a?b=1, then" << QStringList{"http://example.org/a?b=1"};
        // The closing full stop is left out, and the link text gets no scheme added.
        QTest::newRow("www") << "www.example.org." << QStringList{"www.example.org"};
        QTest::newRow("mail") << "mailto:a@b.c" << QStringList{"mailto:a@b.c"};
        // Without the C++ escapes the link begins with two backslashes; the line break ends it.
        QTest::newRow("internal") << "{任务}A \\\\Quillmarch:Task_12\r\n" << QStringList{"\\\\Quillmarch:Task_12"};
        QTest::newRow("none") << "plain words" << QStringList{};
    }
    void detection()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, links);
        TRichEditUrl memo;
        memo.setPlainText(text);
        QStringList got;
        for (const auto& l : memo.links()) got << l.text;
        QCOMPARE(got, links);
        // Switching detection off empties the list without any new text being set.
        memo.setURLDetect(false);
        QVERIFY(memo.links().isEmpty());
    }

    void clickingAWebAddressOpensIt()
    {
        TRichEditUrl memo;
        memo.resize(400, 200);
        memo.show();
        // Typing key by key checks that links are found during editing, not only after
        // setPlainText().
        QTest::keyClicks(&memo, "go to http://example.org/x now");
        QCOMPARE(memo.links().size(), 1);
        clickLink(memo, 0);
        QCOMPARE(opened, QList<QUrl>{QUrl("http://example.org/x")});
        QCOMPARE(memo.toPlainText(), QStringLiteral("go to http://example.org/x now"));
        // The click leaves the whole address selected.
        QCOMPARE(memo.textCursor().selectedText(), QStringLiteral("http://example.org/x"));
    }

    void internalLinksGoToTheHandler()
    {
        TRichEditUrl memo;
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
        // clicked still holds the first link, so the check below would fail without this.
        clicked.clear();
        // Waiting longer than the double-click interval keeps the second click at the same spot
        // from counting as a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        clickLink(memo, 0);
        QVERIFY(clicked.isEmpty());
        QVERIFY(opened.isEmpty());
    }

    void handCursorOverALink()
    {
        TRichEditUrl memo;
        memo.resize(400, 200);
        memo.show();
        memo.setPlainText("x http://example.org y");
        const auto link = memo.links().at(0);
        QTextCursor c(memo.document());
        // The link starts at 2, so position 5 lies inside "http".
        c.setPosition(link.start + 3);
        QTest::mouseMove(memo.viewport(), memo.cursorRect(c).center());
        QCOMPARE(memo.viewport()->cursor().shape(), Qt::PointingHandCursor);
    }

    void insertDateAndTime()
    {
        // The clock is fixed before the inserts; hour 9, minute 5 and second 7 show the zero
        // padding.
        FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)));
        TRichEditUrl memo;
        memo.insertDate();
        memo.insertPlainText(" ");
        memo.insertTime();
        QCOMPARE(memo.toPlainText(), QStringLiteral("2026-12-14 09:05:07"));
        // insertTime() leaves its text on the clipboard as well as in the memo.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("09:05:07"));
    }
};

QM_TEST_MAIN(TestRichEditUrl)
#include "tst_richediturl.moc"
