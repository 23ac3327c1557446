// The emoticon picker's listing, paging, drawing rules and preview, on the
// folder res/Emotions/ of a fresh home.
#include "support/TestMain.h"

#include "documents/EmoticonPicker.h"
#include "platform/AppDir.h"

#include <QAction>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QMouseEvent>

namespace {

// Both joins are plain concatenation, so AppDir() has to end in a separator, and the trailing
// slash here lets callers append a bare file name.
QString folder() { return AppDir() + QStringLiteral("res/Emotions/"); }

// Makes solid yellow squares p000.png, p001.png and so on, creating the folder if needed. The
// three-digit padding makes name order equal number order up to 1000 files, which the tests rely
// on to tell which picture a cell shows.
void pictures(int count, int size = 20)
{
    QDir().mkpath(folder());
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::yellow);
    // A failed QVERIFY in a helper returns only from the helper: the failure is recorded, but the
    // calling test goes on.
    for (int i = 0; i < count; ++i) QVERIFY(img.save(folder() + QStringLiteral("p%1.png").arg(i, 3, 10, QLatin1Char('0'))));
}

// Hands the grid a hover at a point in its own coordinates, leaving the real cursor alone.
// sendEvent delivers synchronously, so the preview can be checked on the next line.
void moveOver(QWidget* grid, const QPoint& at)
{
    QMouseEvent e(QEvent::MouseMove, at, grid->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &e);
}

} // namespace

// The expectations assume cells of 30 by 30 pixels in 11 columns and 7 rows, so 77 pictures a
// page, numbered row by row. A point is chosen by its cell: (45, 15) lies in the second cell of
// the top row. Pictures are written before the picker opens, as later changes to the folder are
// listed only after a refresh.
class TestEmoticonPicker : public QObject {
    Q_OBJECT

    QWidget* grid(EmoticonPicker* f) { return f->findChild<QWidget*>(QStringLiteral("StringGrid1")); }

private Q_SLOTS:
    void init() { TestHome::reset(); }
    void cleanup()
    {
        // Also reached when a check failed halfway; the window may already be gone, as after the
        // closing click of the last test.
        if (EmoticonPicker* f = EmoticonPicker::existing()) delete f;
    }

    void pagesOf_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("pages");
        // No files still count as one page, so the page label never reads "1/0".
        QTest::newRow("none") << 0 << 1;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("full page") << 77 << 1;
        QTest::newRow("one more") << 78 << 2;
        // 155 is 2 * 77 + 1, one picture beyond two full pages.
        QTest::newRow("three") << 155 << 3;
    }
    void pagesOf()
    {
        QFETCH(int, files);
        QFETCH(int, pages);
        QCOMPARE(EmoticonPicker::pageCount(files), pages);
    }

    void picturesFitTheirCell_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("drawn");
        QTest::newRow("small, centred") << QSize(10, 10) << QRect(10, 10, 10, 10);
        QTest::newRow("cell size") << QSize(30, 30) << QRect(0, 0, 30, 30);
        // A shrunk picture gets 29 pixels on its longer side: 30 * 29 / 60 = 14.5 is cut to 14,
        // the top is (30 - 14) / 2 = 8, and a left of 1 ends the picture at the cell's edge.
        QTest::newRow("wide, shrunk") << QSize(60, 30) << QRect(1, 8, 29, 14);
        QTest::newRow("tall, shrunk") << QSize(40, 80) << QRect(8, 1, 14, 29);
    }
    void picturesFitTheirCell()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, drawn);
        QCOMPARE(EmoticonPicker::pictureRect(picture), drawn);
        QVERIFY(QRect(0, 0, 30, 30).contains(EmoticonPicker::pictureRect(picture)));
    }

    // A picture larger than a cell is drawn shrunk inside its own cell,
    // leaving its neighbours' cells untouched.
    void largePictureDrawnInsideItsCell()
    {
        pictures(1, 64);
        EmoticonPicker* f = EmoticonPicker::open();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        // The positions below match cell positions only at a device pixel ratio of 1, since grab()
        // scales its image by that ratio.
        const QImage shot = grid(f)->grab().toImage();
        QCOMPARE(shot.pixelColor(15, 15), QColor(Qt::yellow));
        QCOMPARE(shot.pixelColor(2, 2), QColor(Qt::yellow));
        // The cells to the right, below and diagonally below must still show the white background.
        QCOMPARE(shot.pixelColor(45, 15), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(15, 45), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(45, 45), QColor(Qt::white));
    }

    void seventyEightFilesGiveTwoPages()
    {
        // One more than a page holds, so p077.png falls alone on page 2.
        pictures(78);
        EmoticonPicker* f = EmoticonPicker::open();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QCOMPARE(f->size(), QSize(344, 243));
        QVERIFY(f->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(f->emoticons.size(), 78);
        QCOMPARE(f->pagenumlab->text(), QStringLiteral("1/2"));
        QVERIFY(f->nextbut->isEnabled());
        QVERIFY(!f->prevbut->isEnabled());

        f->nextbut->trigger();
        QCOMPARE(f->pagenumlab->text(), QStringLiteral("2/2"));
        QVERIFY(!f->nextbut->isEnabled());
        QVERIFY(f->prevbut->isEnabled());
        // Page 2: one picture, top left.
        moveOver(grid(f), QPoint(15, 15));
        QVERIFY(f->imgpanel->isVisible());
        QCOMPARE(QFileInfo(f->currentEmoticon).fileName(), QStringLiteral("p077.png"));
        moveOver(grid(f), QPoint(45, 15));
        QVERIFY(!f->imgpanel->isVisible());
        const QImage shot = grid(f)->grab().toImage();
        QCOMPARE(shot.pixelColor(15, 15), QColor(Qt::yellow));
        QCOMPARE(shot.pixelColor(45, 15), QColor(Qt::white));

        // Refreshing from page 2 also goes back to page 1.
        f->refreshAction->trigger(); // 刷新
        QCOMPARE(f->emoticonPage, 1);
        QCOMPARE(f->pagenumlab->text(), QStringLiteral("1/2"));
        // The bottom right cell, column 10 of row 6: 6 * 11 + 10 = 76. The preview must still stay
        // inside the window there.
        moveOver(grid(f), QPoint(10 * 30 + 5, 6 * 30 + 5));
        QCOMPARE(QFileInfo(f->currentEmoticon).fileName(), QStringLiteral("p076.png"));
        QVERIFY(f->imgpanel->geometry().right() < f->width());
        QVERIFY(f->imgpanel->geometry().bottom() < f->height());
    }

    void listingRules()
    {
        pictures(3);
        QDir().mkpath(folder() + QStringLiteral("p001x")); // a folder between the files
        QFile hidden(folder() + QStringLiteral(".hidden.png"));
        QVERIFY(hidden.open(QIODevice::WriteOnly));
        hidden.close();
        QStringList names;
        for (const QString& p : EmoticonPicker::listEmoticonFiles(folder())) names << QFileInfo(p).fileName();
        // p002.png exists but is not expected: it sorts after the folder p001x, while p001.png
        // sorts before it. The hidden file is left out as well.
        QCOMPARE(names, (QStringList{QStringLiteral("p000.png"), QStringLiteral("p001.png")}));
        QVERIFY(EmoticonPicker::listEmoticonFiles(folder() + QStringLiteral("none")).isEmpty());

        // An empty folder gives one empty page; a file gone is not previewed.
        QDir(folder()).removeRecursively();
        pictures(1);
        EmoticonPicker* f = EmoticonPicker::open();
        f->show();
        // Removed after the listing, so the picker still holds the path when the mouse reaches the
        // cell.
        QFile::remove(folder() + QStringLiteral("p000.png"));
        moveOver(grid(f), QPoint(5, 5));
        QVERIFY(!f->imgpanel->isVisible());
        QDir(folder()).removeRecursively();
        f->refreshAction->trigger();
        QCOMPARE(f->pagenumlab->text(), QStringLiteral("1/1"));
        QVERIFY(!f->nextbut->isEnabled());
    }

    void animatedPicturesPlayInThePreview()
    {
        // QFile::copy creates no folders, so this has to come first.
        QDir().mkpath(folder());
        QVERIFY(QFile::copy(QStringLiteral(":/editor/Emotions/wink.gif"), folder() + QStringLiteral("a.gif")));
        // a.gif sorts before p000.png: the animation takes the first cell and the still picture
        // the second.
        pictures(1, 64);
        EmoticonPicker* f = EmoticonPicker::open();
        f->show();
        moveOver(grid(f), QPoint(5, 5));
        QVERIFY(f->preview->movie());
        QCOMPARE(f->preview->movie()->state(), QMovie::Running);
        moveOver(grid(f), QPoint(35, 5));
        // Moving on to a still picture must replace the movie, and the 64 pixel picture must be
        // reduced to at most 58 in width.
        QVERIFY(!f->preview->movie());
        QVERIFY(!f->preview->pixmap().isNull());
        QVERIFY(f->preview->pixmap().width() <= 58);
        // No target: a click closes without inserting.
        QPointer<EmoticonPicker> guard(f);
        QTest::mouseClick(f->preview, Qt::LeftButton);
        // The guard turns null only once the window is destroyed, which may come after the click
        // returns, so it is polled.
        QTRY_VERIFY(!guard);
    }
};

QM_TEST_MAIN(TestEmoticonPicker)
#include "tst_emoticonpicker.moc"
