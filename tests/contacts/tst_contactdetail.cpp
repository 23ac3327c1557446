// The detail pane below the contact list in the running main window: the
// fields of the contact in focus with their rules, copying cells, the
// counts in the tab captions, the circle and photos, and the records and
// links tabs, which store every change at once.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "support/Widgets.h"
#include "ContactRows.h"

#include "contacts/ContactDetailPane.h"
#include "contacts/ContactDetailReader.h"
#include "contacts/ContactFileDialogs.h"
#include "contacts/ContactLinksPage.h"
#include "contacts/ContactRecordsPage.h"
#include "contacts/ContactTreeModel.h"
#include "contacts/Contacts.h"
#include "contacts/ContactRecordDialog.h"
#include "contacts/ContactEditor.h"
#include "contacts/ContactsPage.h"
#include "core/DataModule.h"
#include "core/FileRoutines.h"
#include "core/LinkTextEdit.h"
#include "core/SharedServices.h"
#include "platform/TempDir.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleItemEditor.h"
#include "core/ModuleRegistry.h"
#include "shell/MainWindow.h"
#include "tasks/TaskEditor.h"
#include "tasks/Tasks.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace ContactRows;

namespace {

// Finds an action by its exact text, or returns null. A caption changed in a menu has to be
// changed in these tests as well.
QAction* menuAction(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// The first value of the query as an integer. It also reads plain number columns such as wprnum; a
// null comes back as 0, so it cannot tell the two apart.
int count(const QString& sql, const QVariantList& params = {}) { return Db().scalar(sql, params).toInt(); }

// Writes a plain red picture of the given size and returns its full path. The image format follows
// from the extension in name. The folder is made first because QImage::save() does not create it.
QString writePicture(const QString& name, const QSize& size)
{
    const QString path = TempDir() + QStringLiteral("/pictures/") + name;
    QDir().mkpath(QFileInfo(path).path());
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::red);
    img.save(path);
    return path;
}

} // namespace

// Each test builds the program without showing it, stores its contacts, and then opens the page.
// The pane is filled either by a click in the group tree or directly by showContactDetail(); after
// that the tests compare what the pane shows with what is in the database. Rows changed by plain
// SQL show only after another showContactDetail(), while changes made through the pane's own menus
// have to show without it.
class TestContactDetail : public QObject {
    Q_OBJECT

    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;

    // Valid once startProgram() has made the window; null if the contact view is not a
    // ContactsPage.
    ContactsPage* page() const { return qobject_cast<ContactsPage*>(main_->view(ViewKind::Contact)); }
    ContactDetailPane* pane() const { return page()->detailPane(); }

    // Makes the services, installs the modules, then builds the window, and last the account. The
    // window stays hidden, so a test can store contacts before openPage() brings up the page.
    void startProgram()
    {
        services_ = std::make_unique<SharedServices>();
        InstallModules();
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>("detail");
        main_->resize(1000, 760);
    }
    // Shows the window and clicks the contacts button of the navigation bar. Returns null if the
    // window does not appear or there is no contacts page, so callers wrap it in QVERIFY.
    ContactDetailPane* openPage()
    {
        main_->show();
        main_->findNavButton(QStringLiteral("toolbar06"))->click();
        if (!QTest::qWaitForWindowExposed(main_.get())) return nullptr;
        return page() ? page()->detailPane() : nullptr;
    }
    // Clicks the tree row of a group or contact. The tree is not loaded here: the test calls
    // loadGroupTree() first, so that rows stored since are in the model. scrollTo() also opens
    // closed parents, which gives the row a place to click.
    void clickTree(qint64 keyid)
    {
        const QModelIndex i = page()->treeModel()->indexOfKey(keyid);
        page()->tree()->scrollTo(i);
        QTest::mouseClick(page()->tree()->viewport(), Qt::LeftButton, {}, page()->tree()->visualRect(i).center());
    }
    // The grid as text, four cells to a row: caption, value, caption, value. A cell without an
    // item reads as an empty string, so a half-filled last row ends in two empty texts.
    QVector<QStringList> gridRows() const
    {
        QVector<QStringList> rows;
        QTableWidget* g = pane()->grid();
        for (int r = 0; r < g->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < 4; ++c) row << (g->item(r, c) ? g->item(r, c)->text() : QString());
            rows << row;
        }
        return rows;
    }
    QStringList tabCaptions() const
    {
        QStringList out;
        for (int i = 0; i < pane()->count(); ++i) out << pane()->tabText(i);
        return out;
    }
    QString gridValue(const QString& caption) const
    {
        for (const QStringList& row : gridRows()) {
            if (row[0] == caption) return row[1];
            if (row[2] == caption) return row[3];
        }
        return QStringLiteral("<none>");
    }
    // The titles in the order the model holds them, not sorted here, so the sorting checks can
    // compare them directly.
    QStringList recordTitles() const
    {
        QStringList out;
        QStandardItemModel* m = pane()->recordsPage()->model();
        for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, 0).data().toString();
        return out;
    }
    // The record dialog answered by answer (nullptr: cancelled).
    void addRecordThroughPopup(const QString& text, const QDateTime& when, bool cancel = false)
    {
        // Set up before the menu action is triggered, because the dialog is answered while the
        // action runs; fired() at the end proves that it came up at all.
        WhenShown<ContactRecordDialog> dlg([&](ContactRecordDialog* d) {
            if (cancel) {
                // Text and time are not looked at when cancelling, so callers pass empty ones.
                d->reject();
                return;
            }
            d->noteEdit->setPlainText(text);
            d->dateEdit->setDate(when.date());
            d->timeEdit->setTime(when.time());
            d->saveButton->click();
            // A record that could not be stored stays in its dialog.
            recordDialogStayed_ = d->isVisible();
            // A refused save leaves the dialog open, so it is closed here to let the test go on.
            // The flag keeps the fact for the test to check.
            if (recordDialogStayed_) d->reject();
        });
        // Brings the records tab to the front, where a user would open this menu.
        pane()->setCurrentIndex(ContactDetailPane::Records);
        menuAction(pane()->recordsPage()->popupMenu(), QStringLiteral("联系记录"))->trigger();
        QVERIFY(dlg.fired());
    }

    // Set by each save through addRecordThroughPopup(). A cancelled dialog leaves the old value,
    // and init() does not clear it, so it is to be read right after a save.
    bool recordDialogStayed_ = false;

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        InstallModules();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        // The clipboard belongs to the whole desktop session, so text left by an earlier test or
        // another program must not satisfy a check here.
        QApplication::clipboard()->clear();
    }
    void cleanup()
    {
        // circleAndPhotos() installs a function that refers to its local variables. It has to go
        // before another test could call it.
        ContactFileDialogs::reset();
        // The window is destroyed while the account and services still exist, and the message box
        // answerer stays until the end.
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
        // Runs the outstanding deleteLater() calls, so that no widget of this test is still alive
        // when the next one looks through the top-level widgets, as editorSaveShowsAgain() does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- 常用信息

    void gridShowsFilledFieldsTwoToARow()
    {
        // Checks the layout of the grid, the two ways of copying from it, and how the tab captions
        // differ between a contact, a group and no key.
        startProgram();
        const qint64 g = addGroup("朋友");
        const qint64 k = addContact("张三", g, {{"uxb", "男"}, {"umtel", "13900001111"}, {"text30", "张"}, {"text44", "三"},
                                              {"uqq", "   "}});
        QVERIFY(openPage());
        // The page is opened after the contact was stored, and the tree is loaded explicitly so
        // that the click does not depend on when the page does so itself.
        page()->loadGroupTree();
        page()->tree()->expandAll();
        clickTree(k);
        QCOMPARE(pane()->currentContactId(), QString::number(k));
        // 姓 and 名 never; a blank value is no field.
        QCOMPARE(gridRows(), (QVector<QStringList>{{"姓名", "张三", "性别", "男"}, {"移动电话", "13900001111", "", ""}}));
        QCOMPARE(pane()->grid()->columnWidth(0), 100);
        QCOMPARE(pane()->grid()->columnWidth(2), 100);
        QCOMPARE(tabCaptions(), QStringList({"常用信息", "联系记录（0）", "日程任务（0）", "人脉圈（0）", "照片（0）", "附件（0）"}));

        // Copying a block of two rows and two columns: two lines, one tab
        // each, CR LF ends.
        pane()->setCurrentIndex(ContactDetailPane::General);
        // The arguments are top, left, bottom, right: rows 0 and 1, columns 0 and 1, which are the
        // two captions on the left with their values.
        pane()->grid()->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 1), true);
        pane()->grid()->setFocus();
        QTest::keyClick(pane()->grid(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("姓名\t张三\r\n移动电话\t13900001111\r\n"));
        // Emptied so that the second copy cannot pass on the text of the first.
        QApplication::clipboard()->clear();
        // setRangeSelected() adds to the selection; without clearing it the first block would be
        // copied again as well.
        pane()->grid()->clearSelection();
        pane()->grid()->setRangeSelected(QTableWidgetSelectionRange(0, 2, 0, 3), true);
        menuAction(pane()->gridPopup(), QStringLiteral("复制此项内容"))->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("性别\t男\r\n"));

        // A group clicked: no contact, zero counts; no key at all: the plain
        // names.
        clickTree(g);
        // A group has a key but counts as no contact: the id is empty, and the grid keeps a single
        // blank row.
        QVERIFY(pane()->currentContactId().isEmpty());
        QCOMPARE(gridRows(), (QVector<QStringList>{{"", "", "", ""}}));
        QCOMPARE(tabCaptions(), QStringList({"常用信息", "联系记录（0）", "日程任务（0）", "人脉圈（0）", "照片（0）", "附件（0）"}));
        pane()->showContactDetail(QString());
        QCOMPARE(tabCaptions(), QStringList({"常用信息", "联系记录", "日程任务", "人脉圈", "照片", "附件"}));
    }

    void gridValueRules_data()
    {
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text"); // "<none>": not shown
        QTest::newRow("both birthdays, both calendars: solar only")
            << QVariantMap{{"udtfmt", "阳历阴历"}, {"glrq", "1980-06-16"}, {"uhsr", "1980-5-3"}} << "阳历生日"
            << "1980年6月16日";
        QTest::newRow("both birthdays, both calendars: no lunar")
            << QVariantMap{{"udtfmt", "阳历阴历"}, {"glrq", "1980-06-16"}, {"uhsr", "1980-5-3"}} << "阴历生日" << "<none>";
        // glrq is filled, but udtfmt names just the lunar calendar, and that decides.
        QTest::newRow("lunar only: no solar")
            << QVariantMap{{"udtfmt", "阴历"}, {"glrq", "1980-06-16"}, {"uhsr", "1980-5-3"}} << "阳历生日" << "<none>";
        // uhsr holds a month and a day without a year. The year 2001 comes from glrq, month 12 is
        // written 腊月 and day 30 三十.
        QTest::newRow("lunar month and day take the solar year")
            << QVariantMap{{"udtfmt", "阴历"}, {"glrq", "2001-03-04"}, {"uhsr", "12-30"}} << "阴历生日" << "阴历2001年腊月三十";
        QTest::newRow("lunar text that is no date") << QVariantMap{{"udtfmt", "阴历"}, {"uhsr", "五月初三"}} << "阴历生日"
                                                    << "<none>";
        // There is one star more than the stored level: 2 gives three stars, and 0 still gives
        // one.
        QTest::newRow("importance 2") << QVariantMap{{"ulevel", 2}} << "重要级别" << "★★★";
        QTest::newRow("importance 0") << QVariantMap{{"ulevel", 0}} << "重要级别" << "★";
        QTest::newRow("solar anniversary") << QVariantMap{{"jnrfmt", "阳历"}, {"ujhjnr", "2005-10-01"}} << "阳历婚纪念日"
                                           << "2005年10月1日";
        // Both anniversaries are stored; jnrfmt picks the lunar one, so the solar caption must be
        // missing.
        QTest::newRow("lunar anniversary hides the solar one")
            << QVariantMap{{"jnrfmt", "阴历"}, {"ujhjnr", "2005-10-01"}, {"jnrylrq", "2005-8-28"}} << "阳历婚纪念日" << "<none>";
        // Month 8 and day 28 are written 八月廿八. No solar date is stored, and none is needed because
        // the text has its own year.
        QTest::newRow("lunar anniversary") << QVariantMap{{"jnrfmt", "阴历"}, {"jnrylrq", "2005-8-28"}} << "阴历婚纪念日"
                                           << "阴历2005年八月廿八";
        QTest::newRow("unreadable solar birthday") << QVariantMap{{"udtfmt", "阳历"}, {"glrq", "不详"}} << "阳历生日"
                                                   << "<none>";
    }
    void gridValueRules()
    {
        QFETCH(QVariantMap, fields);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        startProgram();
        Fields f;
        // The test data travels as a QVariantMap, a type Qt's variants know, and is copied into
        // the type addContact() takes.
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) f.insert(it.key(), it.value());
        const qint64 k = addContact("李四", 0, f);
        QVERIFY(openPage());
        // Fills the pane directly by key, without going through the tree.
        pane()->showContactDetail(QString::number(k));
        QCOMPARE(gridValue(caption), text);
    }

    // The contact is stored through addLegacyContact(), yet the grid has to show the same plain
    // values as for one stored by addContact().
    void legacyRowIsShownDeciphered()
    {
        startProgram();
        const qint64 k = addLegacyContact("王五", 0, {{"umtel", "13800002222"}, {"uxb", "女"}});
        QVERIFY(openPage());
        pane()->showContactDetail(QString::number(k));
        QCOMPARE(gridValue("姓名"), QStringLiteral("王五"));
        QCOMPARE(gridValue("移动电话"), QStringLiteral("13800002222"));
        QCOMPARE(gridValue("性别"), QStringLiteral("女"));
    }

    // The box is 100 by 100 and the longer side becomes 96. For 40 x 400 the width is 40 * 96 /
    // 400 = 9.6, cut to 9, and the 87 left over put it at x = 43. The small square is enlarged to
    // 96 as well. A side of 0 gives an empty rectangle.
    void thumbnailRect_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("tall") << 40 << 400 << QRect(43, 0, 9, 96);
        QTest::newRow("wide") << 400 << 40 << QRect(0, 43, 96, 9);
        QTest::newRow("square") << 50 << 50 << QRect(0, 0, 96, 96);
        QTest::newRow("no width") << 0 << 40 << QRect();
        QTest::newRow("no height") << 40 << 0 << QRect();
    }
    void thumbnailRect()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QRect, rect);
        const QRect r = ContactDetailReader::fitThumbnailRect(w, h, 100, 100);
        QCOMPARE(r, rect);
        // Checked separately so that "nothing to draw" is tested as callers would ask for it.
        QCOMPARE(r.isEmpty(), rect.isEmpty());
    }

    // A key whose contact has gone must be treated like no contact, even though the pane showed
    // that contact a moment before.
    void deletedContactShowsNothing()
    {
        startProgram();
        const qint64 k = addContact("赵六", 0, {{"umtel", "1"}});
        // A record gives the tab a count of 1 first. The test later deletes just the userinfo row,
        // so the count has to fall to 0 because the contact is missing.
        Db().exec("insert into useraction (useruid,flag,titlemsg,createdate) values (?,2,'见面','2026-01-01 09:00:00')", {k});
        QVERIFY(openPage());
        pane()->showContactDetail(QString::number(k));
        QCOMPARE(pane()->tabText(ContactDetailPane::Records), QStringLiteral("联系记录（1）"));
        Db().exec("delete from userinfo where keyid=?", {k});
        pane()->showContactDetail(QString::number(k));
        QVERIFY(pane()->currentContactId().isEmpty());
        QCOMPARE(gridRows(), (QVector<QStringList>{{"", "", "", ""}}));
        QCOMPARE(tabCaptions(), QStringList({"常用信息", "联系记录（0）", "日程任务（0）", "人脉圈（0）", "照片（0）", "附件（0）"}));
        // Not a number: nothing read.
        pane()->showContactDetail(QStringLiteral("1 or 1=1"));
        // Text that is not a number gives the plain captions, as an empty id does. A number
        // without a contact gives the captions with zero counts.
        QCOMPARE(tabCaptions(), QStringList({"常用信息", "联系记录", "日程任务", "人脉圈", "照片", "附件"}));
    }

    // Follows the circle list, then the photo tab with its late loading, and last the saving of a
    // photo under another name.
    void circleAndPhotos()
    {
        startProgram();
        const qint64 man = addContact("男甲", 0, {{"uxb", "男"}});
        // A legacy row among the members, so the sex that picks the image has to be read correctly
        // from such a row too.
        const qint64 woman = addLegacyContact("女乙", 0, {{"uxb", "女"}});
        // The circle is one text: key=name for each member, with the character 0x18 after each
        // one, the last included. No contact has the key 99999, so that member can be shown just
        // by the name kept in the text.
        const QString circle = QString::number(man) + QStringLiteral("=男甲") + QChar(0x18) + QString::number(woman) +
                               QStringLiteral("=女乙") + QChar(0x18) + QStringLiteral("99999=已删") + QChar(0x18);
        const qint64 k = addContact("丙", 0, {{"linkuser", circle}});
        const QString tall = writePicture("tall.png", QSize(40, 400));
        const QString wide = writePicture("wide.jpg", QSize(400, 40));
        const QString third = writePicture("third.png", QSize(10, 10));
        // Each row holds the full path of a picture and its bare file name as the title.
        for (const QString& p : {tall, wide, third})
            Db().exec("insert into userpic (useruid,titlemsg,filename,filetype) values (?,?,?,-1)", {k, FileNameOf(p), p});
        QVERIFY(openPage());
        // Keeps the photo tab in the background, which the count of 0 loaded photos below depends
        // on.
        pane()->setCurrentIndex(ContactDetailPane::General);
        pane()->showContactDetail(QString::number(k));
        QListView* members = pane()->circleList();
        QCOMPARE(members->model()->rowCount(), 3);
        QStringList names;
        QList<int> images;
        for (int r = 0; r < 3; ++r) {
            names << members->model()->index(r, 0).data().toString();
            images << members->model()->index(r, 0).data(ContactDetailPane::CircleImageRole).toInt();
        }
        QCOMPARE(names, QStringList({"男甲", "女乙", "已删"}));
        // 0 for the man, 1 for the woman and 2 for the member whose contact does not exist.
        QCOMPARE(images, QList<int>({0, 1, 2}));
        // Counted while the photo tab is not in front; loaded when it comes.
        QCOMPARE(pane()->tabText(ContactDetailPane::Photos), QStringLiteral("照片（3）"));
        QCOMPARE(pane()->photoList()->count(), 0);
        QCOMPARE(pane()->tabText(ContactDetailPane::Circle), QStringLiteral("人脉圈（3）"));
        pane()->setCurrentIndex(ContactDetailPane::Photos);
        QCOMPARE(pane()->photoList()->count(), 3);
        // A photo file that went is left out (its row stays).
        QFile::remove(third);
        // With the photo tab in front the caption counts the pictures that could be loaded, so it
        // falls to 2 while the table still has 3 rows.
        pane()->showContactDetail(QString::number(k));
        QCOMPARE(pane()->photoList()->count(), 2);
        QCOMPARE(pane()->tabText(ContactDetailPane::Photos), QStringLiteral("照片（2）"));
        QCOMPARE(count("select count(*) from userpic where useruid=?", {k}), 3);

        // 另存为...: the photo's extension is added, and the final name is
        // asked about before it is replaced.
        const QString target = TempDir() + QStringLiteral("/saved/copy");
        QDir().mkpath(QFileInfo(target).path());
        // Creates an empty file under the final name. Its size of 0 later shows whether it has
        // been replaced. The temporary QFile closes it at the end of the statement.
        QFile(target + QStringLiteral(".png")).open(QIODevice::WriteOnly);
        // Stands in for the file dialog. It returns the target just when the pane proposes
        // tall.png, the name of the first photo, and leaves the extension off so that the pane has
        // to add it.
        ContactFileDialogs::saveFile = [&](QWidget*, const QString& proposed) {
            if (proposed != QStringLiteral("tall.png")) return QString();
            return target;
        };
        pane()->photoList()->setCurrentRow(0);
        // The answer is queued before the call, since the question comes up inside savePhotoAs().
        // After No the file must still be empty; after Yes it must have content.
        boxes_->queue(QMessageBox::No);
        pane()->savePhotoAs();
        QCOMPARE(boxes_->last(), QStringLiteral("文件已经存在，确认覆盖吗？"));
        QCOMPARE(QFileInfo(target + QStringLiteral(".png")).size(), 0);
        boxes_->queue(QMessageBox::Yes);
        pane()->savePhotoAs();
        QVERIFY(QFileInfo(target + QStringLiteral(".png")).size() > 0);
    }

    // ---- 联系记录

    void recordsAreStoredAtOnce()
    {
        // Keeps the program's time fixed and later than the records entered below, so the result
        // does not depend on the day of the run.
        FixedClock clock(QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
        startProgram();
        // activenewtime is the last contact. The two records added below fall on either side of
        // it, 2026-04-01 and 2026-05-20.
        const qint64 k = addContact("甲", 0, {{"activenewtime", "2026-05-01 12:00:00"}});
        const qint64 other = addContact("乙");
        // Three records for 甲, one of them without a title, and one for another contact. The list
        // must show two of the four.
        Db().exec("insert into useraction (useruid,flag,titlemsg,typestr,createdate) values "
                  "(?,2,'旧的','出差','2026-03-02 08:00:00'),(?,2,'','','2026-03-03 08:00:00'),"
                  "(?,2,'更旧','','2025-12-31 23:00:00'),(?,2,'别人的','','2026-01-01 00:00:00')",
                  {k, k, k, other});
        QVERIFY(openPage());
        page()->loadGroupTree();
        clickTree(k);
        // A record without description is not listed.
        QCOMPARE(recordTitles(), QStringList({"旧的", "更旧"}));
        QCOMPARE(pane()->tabText(ContactDetailPane::Records), QStringLiteral("联系记录（2）"));

        // Cancelled: nothing.
        addRecordThroughPopup(QString(), QDateTime(), true);
        // Counted in the table, where the record without a title is included: 3 rows against 2 in
        // the list.
        QCOMPARE(count("select count(*) from useraction where useruid=?", {k}), 3);
        QCOMPARE(recordTitles().size(), 2);

        // Earlier than the last contact: stored, the time stays.
        addRecordThroughPopup(QStringLiteral("电话"), QDateTime(QDate(2026, 4, 1), QTime(9, 30)));
        QCOMPARE(count("select count(*) from useraction where useruid=? and flag=2 and titlemsg='电话' "
                       "and createdate='2026-04-01 09:30:00'",
                       {k}),
                 1);
        QCOMPARE(Db().scalar("select activenewtime from userinfo where keyid=?", {k}).toString(),
                 QStringLiteral("2026-05-01 12:00:00"));
        QCOMPARE(pane()->tabText(ContactDetailPane::Records), QStringLiteral("联系记录（3）"));
        // Later: the last contact moves to it.
        addRecordThroughPopup(QStringLiteral("吃饭"), QDateTime(QDate(2026, 5, 20), QTime(19, 0)));
        QCOMPARE(Db().scalar("select activenewtime from userinfo where keyid=?", {k}).toString(),
                 QStringLiteral("2026-05-20 19:00:00"));
        // QTRY_COMPARE lets events run until the value is right or the time is up, so the list and
        // grid may be refreshed after the save has returned.
        QTRY_COMPARE(recordTitles().size(), 4);
        QTRY_COMPARE(gridValue("联系时间"), QStringLiteral("2026-05-20 19:00:00"));

        // 联系时间 sorts by date and time, stored and new records alike.
        ContactRecordsPage* records = pane()->recordsPage();
        // The first call on a column sorts ascending and the second descending. The dates run from
        // 2025-12-31 to 2026-05-20, mixing rows read from the database with rows added in this
        // session.
        records->sortByColumn(2);
        QCOMPARE(recordTitles(), QStringList({"更旧", "旧的", "电话", "吃饭"}));
        records->sortByColumn(2);
        QCOMPARE(recordTitles(), QStringList({"吃饭", "电话", "旧的", "更旧"}));

        // Deleting asks nothing and removes only that row.
        const int boxes = boxes_->count();
        // Row 2 of the list as just sorted, newest first. The right row must go although its
        // position differs from the order in which the records were stored.
        records->list()->setCurrentIndex(records->model()->index(2, 0)); // 旧的
        menuAction(records->popupMenu(), QStringLiteral("删除"))->trigger();
        QCOMPARE(boxes_->count(), boxes);
        QCOMPARE(recordTitles(), QStringList({"吃饭", "电话", "更旧"}));
        QCOMPARE(count("select count(*) from useraction where titlemsg='旧的'"), 0);
        // Four rows at the start, two added and one deleted leave 5, so the other contact's record
        // and the one without a title are still there.
        QCOMPARE(count("select count(*) from useraction"), 5);
        QCOMPARE(pane()->tabText(ContactDetailPane::Records), QStringLiteral("联系记录（3）"));
    }

    // When the database refuses the record, nothing may look saved: the dialog stays open with its
    // text, the list stays empty and the last contact does not move.
    void recordThatCannotBeStoredIsNotListed()
    {
        startProgram();
        const qint64 k = addContact("甲");
        QVERIFY(openPage());
        pane()->showContactDetail(QString::number(k));
        // An SQLite trigger that aborts each insert into useraction, while reading and the other
        // tables work as usual.
        Db().exec("create trigger no_records before insert on useraction begin select raise(abort,'refused'); end");
        addRecordThroughPopup(QStringLiteral("电话"), QDateTime(QDate(2026, 4, 1), QTime(9, 30)));
        QCOMPARE(boxes_->last(),
                 QStringLiteral("保存失败！联系记录未能写入账户（磁盘已满或文件不可写），内容仍保留在窗口中。"));
        QVERIFY(recordDialogStayed_);
        QVERIFY(recordTitles().isEmpty());
        QCOMPARE(count("select count(*) from useraction"), 0);
        // addContact() was given no activenewtime, so a null here means that the failed save did
        // not touch it.
        QVERIFY(Db().scalar("select activenewtime from userinfo where keyid=?", {k}).isNull());
    }

    // ---- 日程任务

    void newTaskLinkIsStoredAtOnce()
    {
        // Takes one task through its life as a link: cancelled, created as done, reopened,
        // unlinked in its editor, and last unlinked from this page. Column 2 of the list is
        // compared after each change of its date.
        FixedClock clock(QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
        startProgram();
        const qint64 k = addContact("甲");
        QVERIFY(openPage());
        page()->loadGroupTree();
        clickTree(k);
        ContactLinksPage* links = pane()->linksPage();
        pane()->setCurrentIndex(ContactDetailPane::Links);

        // Cancelled: nothing.
        {
            // Closes the editor without saving. Each watcher sits in a block of its own, so it is
            // gone before the next editor opens.
            WhenShown<TaskEditor> task([](TaskEditor* t) { t->closeCommand(); });
            menuAction(links->popupMenu(), QStringLiteral("新任务"))->trigger();
            QVERIFY(task.fired());
        }
        QCOMPARE(links->model()->rowCount(), 0);
        QCOMPARE(count("select count(*) from useraction"), 0);

        // Done at once: the completion time is its date.
        {
            WhenShown<TaskEditor> task([](TaskEditor* t) {
                t->subjectEdit->setText("拜访客户");
                // The value 4 marks the task as finished, which is why Achievetime is filled
                // below.
                t->progressArrows->setValue(4);
                t->actSaveClose->trigger();
            });
            menuAction(links->popupMenu(), QStringLiteral("新任务"))->trigger();
            QVERIFY(task.fired());
        }
        const qint64 task = Db().scalar("select id from mytask where rctitle='拜访客户'").toLongLong();
        QVERIFY(task > 0);
        QCOMPARE(links->model()->rowCount(), 1);
        // A link to a task is a useraction row with flag 1 and the task's id in linkid.
        QCOMPARE(count("select count(*) from useraction where useruid=? and flag=1 and linkid=?", {k, task}), 1);
        // wprnum is the task's stored number of delegates, not a count of rows: the contact has
        // become its one delegate.
        QCOMPARE(count("select wprnum from mytask where id=?", {task}), 1);
        const QString achieved = Db().scalar("select Achievetime from mytask where id=?", {task}).toString();
        QVERIFY(!achieved.isEmpty());
        QCOMPARE(links->model()->index(0, 2).data().toString(), achieved);
        QCOMPARE(pane()->tabText(ContactDetailPane::Links), QStringLiteral("日程任务（1）"));

        // Reopened and taken back to 0 %: its due date, or nothing.
        links->list()->setCurrentIndex(links->model()->index(0, 0));
        {
            WhenShown<TaskEditor> editor([](TaskEditor* t) {
                t->progressArrows->setValue(0);
                t->dueCheck->setChecked(true);
                t->enddate->setDate(QDate(2026, 6, 9));
                t->actSaveClose->trigger();
            });
            menuAction(links->popupMenu(), QStringLiteral("打开"))->trigger();
            QVERIFY(editor.fired());
        }
        // With the task no longer finished the column falls back to the due date, shown with
        // midnight as its time.
        QCOMPARE(links->model()->index(0, 2).data().toString(), QStringLiteral("2026-06-09 00:00:00"));
        {
            WhenShown<TaskEditor> editor([](TaskEditor* t) {
                t->dueCheck->setChecked(false);
                t->actSaveClose->trigger();
            });
            const QRect cell = links->list()->visualRect(links->model()->index(0, 0));
            // An item view reports a double click just for the cell that was pressed last, so a
            // plain click on the same cell goes first.
            QTest::mouseClick(links->list()->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(links->list()->viewport(), Qt::LeftButton, {}, cell.center());
            QVERIFY(editor.fired());
        }
        // Neither finished nor due, so the date cell is empty.
        QCOMPARE(links->model()->index(0, 2).data().toString(), QString());
        // Saving the task twice more must not add further links.
        QCOMPARE(count("select count(*) from useraction where useruid=?", {k}), 1);
        // Taken off the task's delegates in its editor: the link leaves.
        {
            // Selects the contact among the task's delegates and removes it there; saving has to
            // delete the useraction row and take the line off this page.
            WhenShown<TaskEditor> editor([](TaskEditor* t) {
                t->contactView->setCurrentIndex(t->delegateModel->index(0, 0));
                t->deleteDelegateButton->click();
                t->actSaveClose->trigger();
            });
            links->list()->setCurrentIndex(links->model()->index(0, 0));
            menuAction(links->popupMenu(), QStringLiteral("打开"))->trigger();
            QVERIFY(editor.fired());
        }
        QCOMPARE(links->model()->rowCount(), 0);
        QCOMPARE(count("select count(*) from useraction where useruid=?", {k}), 0);
        // Puts the link back by plain SQL for the last step. The pane cannot know of it, so the
        // contact is shown again.
        Db().exec("insert into useraction (useruid,flag,linkid,titlemsg) values (?,1,?,'拜访客户')", {k, task});
        pane()->showContactDetail(QString::number(k));

        // Deleting the link keeps the task and counts its delegates again.
        links->list()->setCurrentIndex(links->model()->index(0, 0));
        menuAction(links->popupMenu(), QStringLiteral("删除"))->trigger();
        QCOMPARE(links->model()->rowCount(), 0);
        QCOMPARE(count("select count(*) from useraction"), 0);
        // Deleting the link leaves the task itself in place and brings its number of delegates to
        // 0.
        QCOMPARE(count("select count(*) from mytask where id=?", {task}), 1);
        QCOMPARE(count("select wprnum from mytask where id=?", {task}), 0);
        QCOMPARE(pane()->tabText(ContactDetailPane::Links), QStringLiteral("日程任务（0）"));
    }

    void newScheduleLinkAndSorting()
    {
        startProgram();
        const qint64 k = addContact("甲");
        Db().exec("insert into mytask (rctitle,progress) values ('乙任务',0),('甲任务',0)");
        // Makes one link for each task in the table, with the task's title as the text of the
        // link.
        Db().exec("insert into useraction (useruid,flag,linkid,titlemsg) select ?,1,id,rctitle from mytask", {k});
        QVERIFY(openPage());
        pane()->showContactDetail(QString::number(k));
        ContactLinksPage* links = pane()->linksPage();
        QCOMPARE(links->model()->rowCount(), 2);
        // Freshly loaded links are not sorted by title; otherwise 甲任务 would come first and the
        // sorting below would prove nothing.
        QCOMPARE(links->model()->index(0, 0).data().toString(), QStringLiteral("乙任务"));
        {
            WhenShown<ScheduleItemEditor> item([](ScheduleItemEditor* t) {
                t->subjectEdit->setText("约见");
                t->actSaveClose->trigger();
            });
            menuAction(links->popupMenu(), QStringLiteral("新日程"))->trigger();
            QVERIFY(item.fired());
        }
        const qint64 item = Db().scalar("select id from rcmytask where rctitle='约见'").toLongLong();
        // Schedule items live in rcmytask and are linked with flag 5, tasks in mytask with flag 1.
        // An id alone does not tell which of the two is meant.
        QCOMPARE(count("select count(*) from useraction where useruid=? and flag=5 and linkid=?", {k, item}), 1);
        QCOMPARE(links->model()->rowCount(), 3);
        QCOMPARE(pane()->tabText(ContactDetailPane::Links), QStringLiteral("日程任务（3）"));
        // After a load the first click on a header sorts ascending.
        pane()->showContactDetail(QString::number(k));
        links->sortByColumn(0);
        QStringList titles;
        for (int r = 0; r < links->model()->rowCount(); ++r) titles << links->model()->index(r, 0).data().toString();
        // The order is not that of the character codes, which would put 乙 before 甲. It agrees with
        // the pinyin: jia, yi, yue.
        QCOMPARE(titles, QStringList({"甲任务", "乙任务", "约见"}));
    }

    // ---- following changes

    void editorSaveShowsAgain()
    {
        // A save in the separate contact editor has to reach the pane without the contact being
        // clicked again.
        startProgram();
        const qint64 k = addContact("甲", 0, {{"umtel", "1"}});
        QVERIFY(openPage());
        page()->loadGroupTree();
        clickTree(k);
        QCOMPARE(gridValue("移动电话"), QStringLiteral("1"));
        // 编辑此人脉 opens the contact's editor; its save shows here.
        QVERIFY(menuAction(pane()->gridPopup(), QStringLiteral("编辑此人脉")));
        menuAction(pane()->gridPopup(), QStringLiteral("编辑此人脉"))->trigger();
        ContactEditor* e = nullptr;
        // The editor is a window of its own, so it is looked for among the top-level widgets.
        // Hidden editors are passed over.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* ed = qobject_cast<ContactEditor*>(w); ed && ed->isVisible()) e = ed;
        QVERIFY(e);
        QCOMPARE(e->keyid(), k);
        // The editor's input is found by its database column, so the test does not depend on the
        // layout of the form.
        qobject_cast<QLineEdit*>(e->columnControl("umtel"))->setText("2");
        QVERIFY(TestWidgets::triggerAction(e, "保存并关闭"));
        // The pane may follow the save a little later, so the check waits for the new number. The
        // same contact must still be in focus afterwards.
        QTRY_COMPARE(gridValue("移动电话"), QStringLiteral("2"));
        QCOMPARE(pane()->currentContactId(), QString::number(k));
    }
};

QM_TEST_MAIN(TestContactDetail)
#include "tst_contactdetail.moc"
