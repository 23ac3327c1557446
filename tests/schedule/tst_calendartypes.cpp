// The calendar types dialog "日历类型" and the style editor "定义日历样式",
// driven through their buttons: deleting, moving, drawing a row, creating
// and changing a type with its name, colour and icon, and the editors' 类型
// links that open the dialog.
#include "shell/Install.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "ScheduleTestKit.h"

#include "core/AccountState.h"
#include "core/SharedServices.h"
#include "core/TextCipher.h"
#include "platform/AppDir.h"
#include "schedule/CalendarTypeModel.h"
#include "schedule/CalendarTypeStore.h"
#include "schedule/Schedule.h"
#include "schedule/CalendarTypesDialog.h"
#include "schedule/CalendarStyleDialog.h"
#include "schedule/ScheduleItemEditor.h"
#include "tasks/TaskEditor.h"
#include "tasks/Tasks.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>

using namespace ScheduleTestKit;

namespace {

// Reads the stored order straight from the table, not from the dialog's model, so a test sees what
// was really saved. Equal places fall back to id, which keeps the result stable. Names are stored
// encrypted and must pass through DecryptHex before they are compared. A failed query gives the
// same empty list as an empty table.
QStringList namesInOrder()
{
    QStringList out;
    SqlQuery q(&Db());
    if (!RunSql(q, "select myname from daystyle order by indexnum,id")) return out;
    for (; !q.eof(); q.next()) out << DecryptHex(q.str("myname"));
    return out;
}

// Uses the same ordering as namesInOrder, so the two lists match by position. Tests compare it
// with 1, 2, 3 and so on, which shows up gaps and duplicates alike.
QList<int> indexnums()
{
    QList<int> out;
    SqlQuery q(&Db());
    if (!RunSql(q, "select indexnum from daystyle order by indexnum,id")) return out;
    for (; !q.eof(); q.next()) out << q.value(0).toInt();
    return out;
}

// A picture file of one colour.
QString picture(const QString& path, const QColor& colour, const char* format)
{
    // The size equals the 16 × 16 icon area of a row, so a test can look for the plain fill colour
    // up to the icon's edges.
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(colour);
    // The format is passed explicitly and does not come from the suffix, so the caller has to keep
    // the two in step. Handing the path back lets the call stand where a file name is wanted.
    img.save(path, format);
    return path;
}

// A file that cannot be opened gives an empty array. Two absent files would therefore compare
// equal, so a test that needs the file to exist checks that separately with QFile::exists.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void flushDeletes()
{
    // deleteLater only posts an event, and outside an event loop that event would wait. The null
    // receiver delivers it for all objects of this thread; processEvents then handles what their
    // destruction posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

// Qt Test runs init before and cleanup after each test function and each data row, so each starts
// with a new account and no dialog. A test usually prepares daystyle by SQL, opens the dialog with
// showTypes, clicks its buttons and then checks both the model and the table. The style editor is
// reached through runStyleEditor, with the two choosers replaced by functions where a picture or
// colour is needed.
class TestCalendarTypes : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAccount> account_;
    // Declared after account_ so that it is destroyed first: the dialog shows rows of that
    // account's database.
    std::unique_ptr<CalendarTypesDialog> dialog_;

    // The returned pointer belongs to dialog_ and is good until the next showTypes or cleanup.
    // Assigning a new dialog destroys the former one only after the new one is built; a test that
    // wants them strictly one after the other resets dialog_ first, as moving does. A window that
    // is not exposed in time gives a warning and the test goes on.
    CalendarTypesDialog* showTypes()
    {
        dialog_ = std::make_unique<CalendarTypesDialog>();
        dialog_->show();
        if (!QTest::qWaitForWindowExposed(dialog_.get())) qWarning("types dialog not exposed");
        return dialog_.get();
    }
    // Runs the style editor from the dialog's button, doing `fill` in it.
    void runStyleEditor(QPushButton* button, std::function<void(CalendarStyleDialog*)> fill)
    {
        // The handler has to be registered before the click. Callers read variables filled by it
        // as soon as click returns, so the editor must have been opened, worked on and closed by
        // then; a handler that left it open would keep the click from returning.
        whenShown("CalendarStyleDialog", [fill](QWidget* w) { fill(static_cast<CalendarStyleDialog*>(w)); });
        button->click();
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        account_ = std::make_unique<TestAccount>("types");
        // QFile::copy does not create folders, so the folder has to exist before the default icon
        // is put there. Tests later compare stored picture bytes with this very file.
        QDir().mkpath(CalendarTypeStore::styleFolder());
        QFile::copy(":/style/默认日历.ico", CalendarTypeStore::styleFolder() + "默认日历.ico");
    }
    // The order matters: first the dialog and the editors go, then their deferred deletions run,
    // and the account they work on is released last.
    void cleanup()
    {
        dialog_.reset();
        // The choosers are static and outlive a test. Left set, a function from one test would
        // answer for the editor in the next.
        CalendarStyleDialog::colorChooser() = nullptr;
        CalendarStyleDialog::pictureChooser() = nullptr;
        QList<QPointer<QWidget>> editors;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ScheduleItemEditor*>(w) || qobject_cast<TaskEditor*>(w)) editors << w;
        // The editors are collected before the first is deleted, because deleting changes the list
        // of top-level widgets. If one deletion takes another editor with it, its QPointer turns
        // null, and deleting null does nothing.
        for (const QPointer<QWidget>& w : editors) delete w.data();
        flushDeletes();
        Tasks::SetCalendarTypesEditor({});
        account_.reset();
    }

    // ---------------------------------------------------------------- the list

    void listsInOrderAndRenumbers()
    {
        // Moves one type to place 5, so the stored numbers no longer run from 1 without a gap or a
        // duplicate when the dialog opens.
        QVERIFY(run("update daystyle set indexnum=5 where id=1"));
        CalendarTypesDialog* d = showTypes();
        const int n = count("select count(*) from daystyle");
        QCOMPARE(d->model->rowCount(), n);
        QCOMPARE(d->model->type(n - 1).id, 1);  // the highest place last
        QList<int> expected;
        for (int i = 1; i <= n; ++i) expected << i;
        // Read from the table, not the model: opening the dialog alone has to write the places
        // back as 1 to n, since no button was clicked.
        QCOMPARE(indexnums(), expected);
    }

    void deleting()
    {
        MsgBoxAnswerer boxes;
        // Marked before the dialog opens, so its model already holds the flag. Deletion of this
        // type must then stop with a message and leave the row in place.
        QVERIFY(run("update daystyle set systemdef=1 where id=2"));
        CalendarTypesDialog* d = showTypes();
        const int n = d->model->rowCount();
        d->selectRow(d->model->rowOf(2));
        d->deleteButton->click();
        QCOMPARE(boxes.last(), QString("系统默认不能删除！"));
        QCOMPARE(count("select count(*) from daystyle where id=2"), 1);
        d->selectRow(d->model->rowOf(3));
        // The queued No serves the next question only. The second click on the same, still
        // selected row has no queued answer and goes through with the answerer's default, which
        // the vanished row confirms.
        boxes.queue(QMessageBox::No);
        d->deleteButton->click();
        QCOMPARE(boxes.last(), QString("确认删除此日历类型吗？"));
        QCOMPARE(count("select count(*) from daystyle where id=3"), 1);
        d->deleteButton->click();
        QCOMPARE(count("select count(*) from daystyle where id=3"), 0);
        QCOMPARE(d->model->rowCount(), n - 1);
        // The program's types follow at once.
        for (const CalendarType& s : Account().calendarStyles) QVERIFY(s.id != 3);
    }

    void moving()
    {
        CalendarTypesDialog* d = showTypes();
        // Taken after the dialog has opened and renumbered the table, so later differences come
        // from the buttons alone.
        const QStringList before = namesInOrder();
        const int last = d->model->rowCount() - 1;
        // 上移 on the first and 下移 on the last change nothing.
        d->selectRow(0);
        d->upButton->click();
        d->selectRow(last);
        d->downButton->click();
        QCOMPARE(namesInOrder(), before);
        // The third up, then the first down.
        d->selectRow(2);
        d->upButton->click();
        // The selection has to travel with the moved type: after 上移 from row 2 the selected id is
        // the one now at row 1. Otherwise a second click would move a different type.
        QCOMPARE(d->selectedId(), d->model->type(1).id);
        d->selectRow(0);
        d->downButton->click();
        QStringList expected = before;
        // With A, B, C at the top, moving the third up gives A, C, B, and moving the first down
        // then gives C, A, B. The two swaps repeat this in the same order; exchanged, they would
        // give a different list.
        expected.swapItemsAt(1, 2);
        expected.swapItemsAt(0, 1);
        QCOMPARE(namesInOrder(), expected);
        // A new dialog reads the table again, which proves that the order was saved and did not
        // just live in the old model.
        dialog_.reset();
        d = showTypes();
        QStringList shown;
        for (const CalendarTypeRow& t : d->model->types()) shown << t.name;
        QCOMPARE(shown, expected);
        QList<int> places;
        for (int i = 1; i <= d->model->rowCount(); ++i) places << i;
        QCOMPARE(indexnums(), places);
    }

    // A row: the icon in 16 × 16 at (left, top + 2), the swatch from
    // (left + 20, top + 4) to (left + 32, top + 16) with a black frame.
    void drawsRows()
    {
        picture(CalendarTypeStore::styleFolder() + "green.png", QColor(0, 200, 0), "PNG");
        // Place 0 sorts before the numbered types, which puts this one in row 0. The colour text
        // has red in its lowest byte, so $000000FF is pure red; changingAType shows the same byte
        // order with three different values.
        QVERIFY(run("update daystyle set myimg='green.png',mycolor='$000000FF',indexnum=0 where id=1"));
        CalendarTypesDialog* d = showTypes();
        // A selected row could be painted with a highlight, and the checks for white around the
        // icon and swatch would then fail.
        d->typeList->clearSelection();
        const QModelIndex first = d->model->index(0);
        QCOMPARE(first.data(CalendarTypeModel::IdRole).toInt(), 1);
        const QRect r = d->typeList->visualRect(first);
        QCOMPARE(r.height(), 22);
        const QImage img = d->typeList->viewport()->grab().toImage();
        // Turns positions inside the row into positions in the grabbed viewport, so the numbers
        // below can be read as offsets from the row's top left corner.
        const auto at = [&](int x, int y) { return QColor(img.pixel(r.left() + x, r.top() + y)); };
        QCOMPARE(at(8, 10), QColor(0, 200, 0));   // icon
        QCOMPARE(at(8, 1), QColor(Qt::white));     // above the icon
        // The icon begins at 2 and is 16 high, so it covers rows 2 to 17, and 18 is background
        // again. The swatch likewise covers 20 to 31 across and 4 to 15 down, with its far edges
        // left out.
        QCOMPARE(at(8, 17), QColor(0, 200, 0));    // its last row
        QCOMPARE(at(8, 18), QColor(Qt::white));
        QCOMPARE(at(20, 4), QColor(Qt::black));    // swatch frame
        QCOMPARE(at(31, 15), QColor(Qt::black));
        QCOMPARE(at(26, 10), QColor(Qt::red));     // swatch colour
        QCOMPARE(at(32, 16), QColor(Qt::white));
        QCOMPARE(at(19, 4), QColor(Qt::white));
        QCOMPARE(at(26, 3), QColor(Qt::white));
    }

    // The schedule editor's type box shows the chosen type as its list
    // does: icon and colour swatch before the name.
    void typeBoxFace()
    {
        picture(CalendarTypeStore::styleFolder() + "green.png", QColor(0, 200, 0), "PNG");
        QVERIFY(run("update daystyle set myimg='green.png',mycolor='$000000FF' where id=1"));
        // Has no parent and is not deleted here; cleanup finds it among the top-level widgets.
        auto* e = new ScheduleItemEditor;
        e->openScheduleItem("-1", "-1");
        e->show();
        QVERIFY(QTest::qWaitForWindowExposed(e));
        e->styletype->setCurrentIndex(e->typeModel->rowOf(1));
        const QImage face = e->styletype->grab().toImage();
        int red = 0, green = 0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x) {
                const QColor c(face.pixel(x, y));
                // Adds 1 for an exact match and 0 otherwise, so pixels blended at an edge do not
                // count. The 12 × 12 swatch less its frame of one pixel gives 100 red ones; the
                // icon could give 256 green, and the limit of 200 leaves some room.
                red += c == QColor(Qt::red);
                green += c == QColor(0, 200, 0);
            }
        QVERIFY2(red >= 100, qPrintable(QString::number(red)));      // the 10 × 10 inside of the swatch
        QVERIFY2(green >= 200, qPrintable(QString::number(green)));  // the 16 × 16 icon
    }

    // ---------------------------------------------------------------- the style editor

    void nameChecks_data()
    {
        // A value other than 0 is the id of the type to select before 编辑 is clicked; an empty
        // message in a row means that the name is accepted.
        QTest::addColumn<int>("editedId");  // 0: 新建
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank") << 0 << "   " << "请输入日历名称！";
        // The blanks around the name are gone in the expected message, so the name is trimmed
        // before it is compared and shown.
        QTest::newRow("new with a taken name") << 0 << " 重要 " << "新建日历名称 “重要” 已经存在,请重新输入！";
        QTest::newRow("renamed to a taken name") << 3 << "重要" << "新建日历名称“重要已经存在,请重新输入！";
        // The search for a taken name has to leave out the type being edited, or it could not be
        // saved without renaming it.
        QTest::newRow("its own name") << 2 << "重要" << "";
        QTest::newRow("a type added since the account opened")
            << 0 << "后加的" << "新建日历名称 “后加的” 已经存在,请重新输入！";
    }
    void nameChecks()
    {
        QFETCH(int, editedId);
        QFETCH(QString, name);
        QFETCH(QString, message);
        MsgBoxAnswerer boxes;
        // Written after the program loaded its types: the check reads the table.
        QVERIFY(run("insert into daystyle (id,myname,mycolor,indexnum) values (100,?,'clRed',100)",
                    {EncryptHex("后加的")}));
        CalendarTypesDialog* d = showTypes();
        const int rows = d->model->rowCount();
        bool stayed = false;
        if (editedId) d->selectRow(d->model->rowOf(editedId));
        runStyleEditor(editedId ? d->editButton : d->newButton, [&](CalendarStyleDialog* e) {
            e->nameEdit->setText(name);
            e->okButton->click();
            // Accepting hides the editor, so being still visible after 确定 means the name was
            // refused. It must then be rejected by hand, because the click that opened it is still
            // waiting.
            stayed = e->isVisible();
            if (stayed) e->reject();
        });
        QCOMPARE(boxes.last(), message);
        QCOMPARE(stayed, !message.isEmpty());
        QCOMPARE(d->model->rowCount(), rows);
    }

    void newTypeWithPictureAndColour()
    {
        MsgBoxAnswerer boxes;
        const QString source = picture(TestHome::path() + "A.PNG", QColor(10, 20, 200), "PNG");
        // Hands back the picture only when asked to start in the style folder, so the later file
        // checks cover that argument as well.
        CalendarStyleDialog::pictureChooser() = [source](QWidget*, const QString& folder) {
            return folder == CalendarTypeStore::styleFolder() ? source : QString();
        };
        CalendarStyleDialog::colorChooser() = [](QWidget*, QColor& c) {
            c = Qt::red;
            return true;
        };
        CalendarTypesDialog* d = showTypes();
        const int maxId = scalar("select max(id) from daystyle").toInt();
        // Read after the dialog has opened, because opening renumbers the places. The new type is
        // expected one above both maxima, as the last in the list.
        const int maxIndex = scalar("select max(indexnum) from daystyle").toInt();
        runStyleEditor(d->newButton, [](CalendarStyleDialog* e) {
            QCOMPARE(e->nameEdit->text(), QString("新日历"));
            QTest::mouseClick(e->iconLabel, Qt::LeftButton);
            QTest::mouseClick(e->colorEdit, Qt::LeftButton);
            e->nameEdit->setText("X");
            e->okButton->click();
        });
        QCOMPARE(boxes.count(), 0);
        const int id = maxId + 1;
        // The file is named after the typed name, with the suffix in lower case: A.PNG becomes
        // X.png. The picture was clicked before the name was typed, so the name in the box at 确定
        // decides.
        QCOMPARE(scalar("select myimg from daystyle where id=?", {id}).toString(), QString("X.png"));
        QCOMPARE(scalar("select mycolor from daystyle where id=?", {id}).toString(), QString("clRed"));
        QCOMPARE(DecryptHex(scalar("select myname from daystyle where id=?", {id}).toString()), QString("X"));
        QCOMPARE(scalar("select indexnum from daystyle where id=?", {id}).toInt(), maxIndex + 1);
        QCOMPARE(scalar("select selected from daystyle where id=?", {id}).toInt(), 1);
        QVERIFY(QFile::exists(CalendarTypeStore::styleFolder() + "X.png"));
        QCOMPARE(scalar("select img from daystyle where id=?", {id}).toByteArray(),
                 bytesOf(CalendarTypeStore::styleFolder() + "X.png"));
        // Listed, selected, and shown with its colour after the reload.
        QCOMPARE(d->selectedId(), id);
        QCOMPARE(d->model->type(d->model->rowOf(id)).color, QColor(Qt::red));
    }

    void newTypeWithoutPicture()
    {
        MsgBoxAnswerer boxes;
        CalendarTypesDialog* d = showTypes();
        runStyleEditor(d->newButton, [](CalendarStyleDialog* e) {
            e->nameEdit->setText("无图");
            e->okButton->click();
        });
        // New ids are one above the highest, so the maximum finds the row just written.
        const int id = scalar("select max(id) from daystyle").toInt();
        QCOMPARE(scalar("select myimg from daystyle where id=?", {id}).toString(), QString("默认日历.ico"));
        QCOMPARE(scalar("select img from daystyle where id=?", {id}).toByteArray(),
                 bytesOf(CalendarTypeStore::styleFolder() + "默认日历.ico"));
    }

    void firstTypeOfAnEmptyTable()
    {
        MsgBoxAnswerer boxes;
        // The maximum over no rows is null in SQL, so the first id and the first place cannot
        // simply be read and raised by one; both must come out as 1.
        QVERIFY(run("delete from daystyle"));
        CalendarTypesDialog* d = showTypes();
        QCOMPARE(d->model->rowCount(), 0);
        runStyleEditor(d->newButton, [](CalendarStyleDialog* e) { e->okButton->click(); });
        QCOMPARE(count("select count(*) from daystyle"), 1);
        QCOMPARE(scalar("select id from daystyle").toInt(), 1);
        QCOMPARE(scalar("select indexnum from daystyle").toInt(), 1);
        QCOMPARE(d->model->rowCount(), 1);
    }

    // A picture is copied under the typed name made safe, never over the
    // default icon or another type's file.
    void pictureFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("stored");
        // The slash and the backslash each become an underscore while the dots stay: a/b\..c turns
        // into a_b_..c, which can no longer point into another folder.
        QTest::newRow("path characters") << "a/b\\..c" << "ico" << "a_b_..c.ico";
        QTest::newRow("the default icon's name") << "默认日历" << "ico" << "默认日历_2.ico";
        QTest::newRow("a free name") << "约会2" << "ico" << "约会2.ico";
        QTest::newRow("a name whose file another type holds") << "占用" << "png" << "占用_2.png";
    }
    void pictureFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, suffix);
        QFETCH(QString, stored);
        MsgBoxAnswerer boxes;
        // Just the table names this file; the test does not create it. The clash must therefore be
        // found through the myimg of other types, and the new picture takes the suffix _2.
        QVERIFY(run("update daystyle set myimg='占用.png' where id=4"));
        const QByteArray defaultIcon = bytesOf(CalendarTypeStore::styleFolder() + "默认日历.ico");
        const QString source =
            picture(TestHome::path() + "pick." + suffix, QColor(1, 2, 3), suffix == "ico" ? "ICO" : "PNG");
        CalendarStyleDialog::pictureChooser() = [source](QWidget*, const QString&) { return source; };
        CalendarTypesDialog* d = showTypes();
        runStyleEditor(d->newButton, [name](CalendarStyleDialog* e) {
            e->nameEdit->setText(name);
            e->pickPicture();
            e->okButton->click();
        });
        QCOMPARE(boxes.count(), 0);
        const int id = scalar("select max(id) from daystyle").toInt();
        QCOMPARE(scalar("select myimg from daystyle where id=?", {id}).toString(), stored);
        QVERIFY(QFile::exists(CalendarTypeStore::styleFolder() + stored));
        QCOMPARE(bytesOf(CalendarTypeStore::styleFolder() + "默认日历.ico"), defaultIcon);
    }

    void changingAType()
    {
        MsgBoxAnswerer boxes;
        CalendarStyleDialog::colorChooser() = [](QWidget*, QColor& c) {
            // Three different channel values show up any mix-up of the byte order: red 12, green
            // 34, blue 56 are stored as $00563412.
            c = QColor(0x12, 0x34, 0x56);
            return true;
        };
        CalendarTypesDialog* d = showTypes();
        d->selectRow(d->model->rowOf(4));
        runStyleEditor(d->editButton, [](CalendarStyleDialog* e) {
            QCOMPARE(e->nameEdit->text(), QString("电话"));
            e->pickColor();
            e->nameEdit->setText("电话会议");
            e->okButton->click();
        });
        QCOMPARE(DecryptHex(scalar("select myname from daystyle where id=4").toString()), QString("电话会议"));
        QCOMPARE(scalar("select mycolor from daystyle where id=4").toString(), QString("$00563412"));
        QCOMPARE(d->model->type(d->model->rowOf(4)).name, QString("电话会议"));
    }

    void failedSaveStaysOpen()
    {
        MsgBoxAnswerer boxes;
        // The trigger aborts inserts alone, so the dialog can still read and renumber the table,
        // and the failure comes at the moment of saving.
        QVERIFY(run("create trigger no_types before insert on daystyle begin select raise(abort,'locked'); end"));
        CalendarTypesDialog* d = showTypes();
        bool stayed = false;
        runStyleEditor(d->newButton, [&](CalendarStyleDialog* e) {
            e->nameEdit->setText("新类型");
            e->okButton->click();
            stayed = e->isVisible();
            e->reject();
        });
        QVERIFY(stayed);
        QCOMPARE(boxes.last(), QString("保存失败！"));
    }

    // ---------------------------------------------------------------- openers

    // The schedule editor's 类型 and the task editor's 类型 open the dialog;
    // afterwards the type box lists the types in the dialog's order with the
    // same type chosen.
    void editorsOpenTheDialog()
    {
        MsgBoxAnswerer boxes;
        SharedServices services;
        InstallModules();
        auto* e = new ScheduleItemEditor;
        e->openScheduleItem("-1", "-1");
        e->show();
        e->styletype->setCurrentIndex(e->typeModel->rowOf(4));
        QString title;
        whenShown("CalendarTypesDialog", [&](QWidget* w) {
            auto* d = static_cast<CalendarTypesDialog*>(w);
            title = d->windowTitle();
            d->selectRow(d->model->rowOf(4));
            // Two moves shift the type chosen in the editor's box to another row. The box must
            // find it again by id, because its old index would now give a different type.
            d->upButton->click();
            d->upButton->click();
            d->reject();
        });
        // The link's signal is emitted directly, with no mouse position needed. The dialog runs
        // inside this call, so the title and the box can be checked right after it.
        emit e->typesLink->linkActivated("#");
        QCOMPARE(title, QString("日历类型"));
        QCOMPARE(e->styletype->currentData(CalendarTypeModel::IdRole).toInt(), 4);
        QStringList box;
        for (int i = 0; i < e->styletype->count(); ++i) box << e->styletype->itemText(i);
        QCOMPARE(box, namesInOrder());
        QCOMPARE(e->styletype->currentIndex(), namesInOrder().indexOf("电话"));

        auto* task = new TaskEditor;
        task->openTask(QString());
        task->show();
        QVERIFY(task->typesLink->isVisible());
        // Emptied so that the title from the first dialog cannot satisfy the check for the second.
        title.clear();
        whenShown("CalendarTypesDialog", [&](QWidget* w) {
            title = w->windowTitle();
            static_cast<CalendarTypesDialog*>(w)->reject();
        });
        emit task->typesLink->linkActivated("#");
        QCOMPARE(title, QString("日历类型"));
        // The task editor's box follows the same order.
        QCOMPARE(task->styletype->itemText(0), namesInOrder().first());
    }
};

QM_TEST_MAIN(TestCalendarTypes)
#include "tst_calendartypes.moc"
