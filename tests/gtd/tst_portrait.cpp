// The account portrait and its picker: the default picture, the copy
// written from the account, the grid of pictures, choosing, adding and
// deleting, and the collector's click that stores the choice.
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "GtdRows.h"

#include "core/AccountState.h"
#include "core/SharedServices.h"
#include "gtd/PortraitGridModel.h"
#include "gtd/PortraitStore.h"
#include "gtd/CollectorWindow.h"
#include "gtd/PortraitDialog.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace GtdRows;

namespace {
// The extension of the path decides the file format, as QImage::save() is given none.
QString makePicture(const QString& path, const QSize& size, const QColor& color = Qt::red)
{
    QImage img(size, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    img.fill(color);
    // save() does not create missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    img.save(path);
    return path;
}

// A file that cannot be opened gives an empty array, so the result does not tell a missing file
// from an empty one.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers the next picker shown modally.
void onPicker(std::function<void(PortraitDialog*)> fn)
{
    // Call this before the click that opens the picker. The timer cannot fire until an event loop
    // runs, and during the click that is the picker's own loop.
    QTimer::singleShot(0, [fn] {
        PortraitDialog* p = PortraitDialog::shared();
        if (!p->isVisible()) {
            // While the picker is not yet visible, the wait is renewed with another zero timer, so
            // fn runs once.
            onPicker(fn);
            return;
        }
        fn(p);
    });
}
} // namespace

// The tests go from the parts to the whole: the stored file, the grid and the picker are checked
// alone, then through a collector's button. Each test has its own account and portrait folder
// contents, and file counts include the default picture.
class TestPortrait : public QObject {
    Q_OBJECT

    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<TestAccount> account_;
    std::unique_ptr<MsgBoxAnswerer> boxes_;

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        services_ = std::make_unique<SharedServices>();
        account_ = std::make_unique<TestAccount>("portrait");
        boxes_ = std::make_unique<MsgBoxAnswerer>();
    }
    void cleanup()
    {
        // The picker is shared and reads the folder when it is made, so one kept from an earlier
        // test would show that test's pictures.
        PortraitDialog::releaseShared();
        // A failed check returns from a test before its own delete, so collectors may be left.
        // They go while the account and services still exist.
        for (CollectorWindow* w : CollectorWindow::all()) delete w;
        boxes_.reset();
        account_.reset();
        services_.reset();
    }

    void storedPortraitIsWrittenOutOnlyWhenItHoldsAPicture_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("written");
        // The limit lies between this row and the 50-byte one: a portrait needs more than 50 bytes
        // to be written out.
        QTest::newRow("51 bytes") << 51 << "jpg" << true;
        // The type becomes the file's extension in lower case, so this one is written as
        // portrait.png.
        QTest::newRow("upper-case type") << 80 << "PNG" << true;
        QTest::newRow("50 bytes") << 50 << "jpg" << false;
        // Used as an extension, this type would lead out of the portrait folder, so nothing is
        // written and the default picture is shown.
        QTest::newRow("a type that is a path") << 80 << "../../x" << false;
        QTest::newRow("no type") << 80 << "" << false;
    }
    void storedPortraitIsWrittenOutOnlyWhenItHoldsAPicture()
    {
        QFETCH(int, bytes);
        QFETCH(QString, type);
        QFETCH(bool, written);
        PortraitStore::prepareFolder();
        QVERIFY(QFile::exists(PortraitStore::defaultPortrait()));
        // The bytes are no real picture. Only their number and the type decide, and the content is
        // copied as it is.
        exec("update usermsg set portrait=?, portrait_type=?", {QByteArray(bytes, 'x'), type});
        const QString shown = PortraitStore::loadAccountPortrait(Db(), account_->path());
        if (written) {
            QCOMPARE(shown, PortraitStore::portraitDir() + "portrait." + type.toLower());
            QCOMPARE(fileBytes(shown), QByteArray(bytes, 'x'));
        } else {
            QCOMPARE(shown, PortraitStore::defaultPortrait());
        }
        // The default picture is always there, so a written portrait makes two files. The count
        // also catches a file written under an unexpected name.
        QCOMPARE(QDir(PortraitStore::portraitDir()).entryList(QDir::Files).size(), written ? 2 : 1);
    }

    void gridRows_data()
    {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("rows");
        // The grid has five columns and never fewer than five rows, so three pictures still give
        // 5. Twenty-five fill it exactly, and the 26th opens a sixth row.
        QTest::newRow("3") << 3 << 5;
        QTest::newRow("25") << 25 << 5;
        QTest::newRow("26") << 26 << 6;
    }
    void gridRows()
    {
        QFETCH(int, pictures);
        QFETCH(int, rows);
        PortraitGridModel m;
        QStringList paths;
        // These files do not exist; the checks depend only on how many paths there are.
        for (int i = 0; i < pictures; ++i) paths << QString("/p/%1.jpg").arg(i);
        m.setPaths(paths);
        QCOMPARE(m.rowCount(), rows);
        QCOMPARE(m.columnCount(), 5);
        // The last cell has number rows * 5 - 1. With 25 pictures that is 24, the last picture;
        // with 26 it is 29, past the end, so the answer is -1.
        QCOMPARE(m.indexOf(m.index(rows - 1, 4)), rows * 5 - 1 < pictures ? rows * 5 - 1 : -1);
        // Going from picture to cell and back must give the same picture: number 25 lies in row 5,
        // column 0.
        QCOMPARE(m.indexOf(m.cellOf(pictures - 1)), pictures - 1);
    }

    void picturesAreFittedIntoTheCell_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("drawn");
        // The longer side becomes 44 and the other keeps the proportion: 50 * 44 / 100 = 22.
        QTest::newRow("wide") << QSize(100, 50) << QSize(44, 22);
        // 30 * 44 / 90 is 14.67, and the fraction is cut off, not rounded.
        QTest::newRow("tall") << QSize(30, 90) << QSize(14, 44);
        // Small pictures are enlarged to the cell as well.
        QTest::newRow("square, small") << QSize(10, 10) << QSize(44, 44);
        // A side of zero has no proportion to keep, so the answer is an invalid size.
        QTest::newRow("empty") << QSize(0, 10) << QSize();
    }
    void picturesAreFittedIntoTheCell()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, drawn);
        QCOMPARE(PortraitGridModel::fittedSize(picture), drawn);
    }

    void pickerListsThePicturesOfTheFolder()
    {
        PortraitStore::prepareFolder();
        const QString dir = PortraitStore::portraitDir();
        makePicture(dir + "a.jpg", QSize(20, 20));
        {
            QFile gif(dir + "b.GIF"); // listed by its extension; Qt writes no GIF
            // The inner block closes the file, so its content is on disk before the picker lists
            // the folder.
            QVERIFY(gif.open(QIODevice::WriteOnly));
            gif.write("GIF89a");
        }
        makePicture(dir + ".hidden.bmp", QSize(20, 20));
        makePicture(dir + "c.png", QSize(20, 20));
        // A folder with a picture's extension must not be listed. The hidden .bmp and the .png are
        // left out too.
        QDir().mkpath(dir + "folder.jpg");
        // The picker is first asked for here, after the files are in place, because it lists the
        // folder when it is made.
        PortraitDialog* p = PortraitDialog::shared();
        QCOMPARE(p->windowTitle(), QString("自定义个人形象管理"));
        QStringList names;
        for (const QString& path : p->model()->paths()) names << QFileInfo(path).fileName();
        // Sorted so that the check does not depend on the order of listing.
        names.sort();
        QCOMPARE(names, (QStringList{"a.jpg", "b.GIF", "default.bmp"}));
        QCOMPARE(p->selectedIndex(), -1);
        QVERIFY(p->chosenPath().isEmpty());
        p->selectCell(0, 1);
        QCOMPARE(p->chosenPath(), p->model()->paths().at(1));
        // Row 3, column 4 is cell 19, far beyond the three pictures.
        p->selectCell(3, 4); // an empty cell
        QVERIFY(p->chosenPath().isEmpty());
    }

    void deleteAsksFirst()
    {
        PortraitStore::prepareFolder();
        const QString pic = makePicture(PortraitStore::portraitDir() + "a.jpg", QSize(20, 20));
        PortraitDialog* p = PortraitDialog::shared();
        // Nothing selected: nothing deleted, nothing asked.
        p->deleteButton->click();
        QCOMPARE(boxes_->count(), 0);
        // With two pictures the index is 0 or 1, so it can serve directly as the column in the
        // first row.
        const int row = int(p->model()->paths().indexOf(QFileInfo(pic).absoluteFilePath()));
        QVERIFY(row >= 0);
        p->selectCell(0, row);
        boxes_->queue(QMessageBox::No);
        p->deleteButton->click();
        QVERIFY(boxes_->last().contains("a.jpg"));
        QVERIFY(QFile::exists(pic));
        boxes_->queue(QMessageBox::Yes);
        p->deleteButton->click();
        QVERIFY(!QFile::exists(pic));
        // Only the default picture is left.
        QCOMPARE(p->model()->paths().size(), 1);
    }

    void addCopiesIntoTheFolder()
    {
        PortraitStore::prepareFolder();
        QTemporaryDir outside;
        const QString pic = makePicture(outside.path() + "/me.jpg", QSize(30, 20));
        PortraitDialog* p = PortraitDialog::shared();
        // This replaces the file chooser, which would otherwise wait for a user. The function
        // refers to the local pic, so it must not be called after this test.
        PortraitDialog::openPictureDialog() = [&](QWidget*) { return pic; };
        p->addButton->click();
        QVERIFY(QFile::exists(PortraitStore::portraitDir() + "me.jpg"));
        QCOMPARE(p->model()->paths().size(), 2);
        // The same name again replaces the file and lists it twice.
        p->addButton->click();
        QCOMPARE(p->model()->paths().size(), 3);
        // A picture of the folder itself is not added again.
        PortraitDialog::openPictureDialog() = [](QWidget*) { return PortraitStore::defaultPortrait(); };
        p->addButton->click();
        QCOMPARE(p->model()->paths().size(), 3);
        // The replacement belongs to the class, not to one picker, and would carry over into later
        // tests.
        PortraitDialog::openPictureDialog() = nullptr;
    }

    void collectorClickStoresTheChosenPortrait()
    {
        auto* w = new CollectorWindow;
        w->show();
        // No prepareFolder() call comes before this: making the collector has to set up the folder
        // itself.
        QVERIFY(QFile::exists(PortraitStore::defaultPortrait()));
        // 确定 at the first opening, nothing chosen: the default picture.
        onPicker([](PortraitDialog* p) { p->okButton->click(); });
        // The click returns only after the picker is closed, so the database can be read on the
        // next line.
        w->portraitButton->click();
        QCOMPARE(value("select portrait_type from usermsg").toString(), QString("bmp"));
        QCOMPARE(value("select portrait from usermsg").toByteArray(), fileBytes(PortraitStore::defaultPortrait()));
        // A chosen picture.
        const QString pic = makePicture(PortraitStore::portraitDir() + "blue.jpg", QSize(40, 40), Qt::blue);
        PortraitDialog::releaseShared(); // listed when the picker is made
        onPicker([pic](PortraitDialog* p) {
            const int i = int(p->model()->paths().indexOf(QFileInfo(pic).absoluteFilePath()));
            // Turns the index into a cell of the five-column grid: picture 7 would be row 1,
            // column 2.
            p->selectCell(i / 5, i % 5);
            p->okButton->click();
        });
        w->portraitButton->click();
        QCOMPARE(value("select portrait_type from usermsg").toString(), QString("jpg"));
        QCOMPARE(value("select portrait from usermsg").toByteArray(), fileBytes(pic));
        // 取消 changes nothing.
        onPicker([](PortraitDialog* p) { p->cancelButton->click(); });
        w->portraitButton->click();
        QCOMPARE(value("select portrait from usermsg").toByteArray(), fileBytes(pic));
        // The next collector writes the account's copy and shows it.
        auto* second = new CollectorWindow;
        // The copy is written while the collector is being made; this one is never shown. Its
        // extension comes from the stored type, jpg.
        QVERIFY(QFile::exists(PortraitStore::portraitDir() + "portrait.jpg"));
        QVERIFY(!second->portraitButton->icon().isNull());
        delete second;
        delete w;
    }
};

QM_TEST_MAIN(TestPortrait)
#include "tst_portrait.moc"
