// The photo, circle and attachment tabs of the contacts page's detail pane
// in the running main window: every change is stored at once.
#include "shell/Install.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "support/Widgets.h"
#include "ContactRows.h"

#include "contacts/ContactDetailPane.h"
#include "contacts/ContactFileDialogs.h"
#include "contacts/ContactTreeModel.h"
#include "contacts/Contacts.h"
#include "contacts/ContactPickerDialog.h"
#include "contacts/ContactsPage.h"
#include "core/AccountState.h"
#include "core/AttachmentList.h"
#include "core/AttachmentModel.h"
#include "core/FileRoutines.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/AttachmentKeepDialog.h"
#include "platform/Shell.h"
#include "platform/TempDir.h"
#include "core/ModuleRegistry.h"
#include "shell/MainWindow.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

using namespace ContactRows;

namespace {

// Compares the whole text, so a caller must give it exactly as the menu shows it. Returns null
// when no action matches.
QAction* menuAction(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// Makes a small one-colour picture below the temp folder and returns its path. The colour lets a
// test tell two files of the same name apart, and the extension chooses the file format.
QString writePicture(const QString& folder, const QString& name, const QColor& colour = Qt::red)
{
    const QString path = TempDir() + QStringLiteral("/") + folder + QStringLiteral("/") + name;
    // QImage::save does not create folders, so the path has to exist first.
    QDir().mkpath(QFileInfo(path).path());
    QImage img(QSize(30, 20), QImage::Format_RGB32);
    img.fill(colour);
    img.save(path);
    return path;
}

// Returns the raw QVariant, so a test can tell a null column from an empty string.
QVariant cell(const QString& sql, const QVariantList& params) { return Db().scalar(sql, params); }

// Drops files on a widget as the desktop does.
void dropFiles(QWidget* target, const QStringList& files)
{
    // The data lives on the stack. That is enough because sendEvent returns only after the target
    // has handled the event.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    // The enter event goes first, as in a real drag, so that the target can accept the files
    // before they are dropped.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

} // namespace

// Each test calls startProgram, adds contacts through plain SQL helpers, picks one in the tree
// with showContact, and works the pane through its popup menus or dropped files. It then compares
// the database, the list and the count in the tab title, which must all agree. Dialogs are
// answered by WhenShown and message boxes by boxes_, so both have to be prepared before the action
// that opens them.
class TestContactTabs : public QObject {
    Q_OBJECT

    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;
    // The local paths passed to the shell for opening, in order; the handler set in init fills it.
    QStringList opened_;

    // Null when the contact view is absent or of another type. pane() relies on it, so it is for
    // use after startProgram has succeeded.
    ContactsPage* page() const { return qobject_cast<ContactsPage*>(main_->view(ViewKind::Contact)); }
    ContactDetailPane* pane() const { return page()->detailPane(); }

    // Builds the parts in the order they lean on each other: services, modules, window, account.
    // Returns null when the window does not appear or there is no contact page, which the callers
    // check with QVERIFY.
    ContactDetailPane* startProgram()
    {
        services_ = std::make_unique<SharedServices>();
        InstallModules();
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>("tabs");
        main_->resize(1000, 760);
        main_->show();
        // Goes to the contacts page through its navigation button, as a user would, before the
        // page is asked for.
        main_->findNavButton(QStringLiteral("toolbar06"))->click();
        if (!QTest::qWaitForWindowExposed(main_.get())) return nullptr;
        return page() ? page()->detailPane() : nullptr;
    }
    // Selects a contact with a real click, so the pane is filled by the same path as in use.
    void showContact(qint64 keyid)
    {
        // The contacts were written straight to the database, so the tree has to be read again
        // before it can know the key.
        page()->loadGroupTree();
        // A row below a closed group has no visible rectangle to click, hence the expanding here
        // and the scrolling below.
        page()->tree()->expandAll();
        const QModelIndex i = page()->treeModel()->indexOfKey(keyid);
        page()->tree()->scrollTo(i);
        QTest::mouseClick(page()->tree()->viewport(), Qt::LeftButton, {}, page()->tree()->visualRect(i).center());
        // A failed comparison leaves only this helper. The test is marked as failed but its next
        // lines still run.
        QCOMPARE(pane()->currentContactId(), QString::number(keyid));
    }
    // 添加 of the photo popup with the file and the kind dialog's choice
    // (1 link, 2 photo folder, 3 database).
    void addPhoto(const QString& file, int choice)
    {
        // Replaces the file chooser by one that returns this path at once. The file is captured by
        // value because the replacement stays in place until cleanup resets it.
        ContactFileDialogs::openPicture = [file](QWidget*) { return file; };
        // Set up before the action is triggered, because the dialog is answered while trigger() is
        // still running.
        WhenShown<AttachmentKeepDialog> kind([choice](AttachmentKeepDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("添加照片"));
            QCOMPARE(d->linkRadio->text(), QStringLiteral("添加照片文件链接"));
            QCOMPARE(d->copyRadio->text(), QStringLiteral("添加到墨舟照片文件夹"));
            QRadioButton* buttons[] = {d->linkRadio, d->copyRadio, d->storeRadio};
            // The choice counts from 1 and the array from 0, so 3 picks storeRadio. Values outside
            // 1 to 3 are not allowed.
            buttons[choice - 1]->setChecked(true);
            d->accept();
        });
        QAction* add = menuAction(pane()->photoPopup(), QStringLiteral("添加"));
        QVERIFY(add);
        add->trigger();
        // Checked without waiting: the dialog must have been shown and closed by the time
        // trigger() returns.
        QVERIFY(kind.fired());
    }
    // Reads the names from the list's model in the order shown, not from the database.
    QStringList circleNames() const
    {
        QStringList out;
        QAbstractItemModel* m = pane()->circleList()->model();
        for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, 0).data().toString();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        InstallModules();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        opened_.clear();
        // Keeps the tests from starting a real program. The handler captures this object, so
        // cleanup has to take it out again; true reports the file as opened.
        Shell::setHandler([this](const QUrl& url) {
            opened_ << url.toLocalFile();
            return true;
        });
    }
    // The replaced handlers go first, then the window, and only then the account and the services
    // that the window works on.
    void cleanup()
    {
        Shell::setHandler({});
        ContactFileDialogs::reset();
        AttachmentList::resetDialogs();
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
        // Objects given to deleteLater wait for an event loop. Delivering those events here keeps
        // widgets of this test from living on into the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- 照片

    void photoLinkCopyAndStoredBytes()
    {
        // Stops the test when the window or the page is missing, since the lines below use the
        // pane without asking.
        QVERIFY(startProgram());
        const qint64 first = addContact("甲");
        const qint64 second = addContact("乙");
        showContact(first);
        pane()->setCurrentIndex(ContactDetailPane::Photos);

        // A link: kind -1, no bytes; it leaves the list once its file moves.
        const QString linked = writePicture("src", "link.png");
        addPhoto(linked, 1);
        // The three ways of keeping a photo are told apart by filetype: -1 for a link, 0 for a
        // copied file, 1 for bytes in the database.
        QCOMPARE(cell("select filetype from userpic where useruid=? and titlemsg='link.png'", {first}).toInt(), -1);
        QCOMPARE(cell("select filename from userpic where useruid=? and titlemsg='link.png'", {first}).toString(), linked);
        QVERIFY(cell("select fjfile from userpic where useruid=? and titlemsg='link.png'", {first}).isNull());
        QCOMPARE(pane()->photoList()->count(), 1);
        QCOMPARE(pane()->tabText(ContactDetailPane::Photos), QStringLiteral("照片（1）"));

        // A copy: kind 0, its file in the photo folder.
        const QString source = writePicture("src", "a.jpg");
        addPhoto(source, 2);
        const QString copy = Account().photoDir + QStringLiteral("a.jpg");
        QCOMPARE(cell("select filetype from userpic where useruid=? and titlemsg='a.jpg'", {first}).toInt(), 0);
        // For a copy the row names the file in the photo folder and no longer the source.
        QCOMPARE(cell("select filename from userpic where useruid=? and titlemsg='a.jpg'", {first}).toString(), copy);
        QVERIFY(QFileInfo(copy).isFile());
        QCOMPARE(pane()->tabText(ContactDetailPane::Photos), QStringLiteral("照片（2）"));

        // Renaming breaks the link while its row stays in the database.
        QVERIFY(QFile::rename(linked, linked + QStringLiteral(".moved")));
        // Going to another contact and back makes the pane read the photos again. Only the copy is
        // left, so the count falls from 2 to 1.
        showContact(second);
        showContact(first);
        QCOMPARE(pane()->photoList()->count(), 1);

        // Another contact adding a file of that name is asked first; No
        // adds nothing.
        showContact(second);
        const QString other = writePicture("elsewhere", "a.jpg", Qt::blue);
        // The answer is queued first because the question comes up inside addPhoto.
        boxes_->queue(QMessageBox::No);
        addPhoto(other, 2);
        QCOMPARE(boxes_->last(), QStringLiteral("目录：") + Account().photoDir +
                                     QStringLiteral("，已经存在文件“a.jpg”，覆盖该文件吗？"));
        // After No there must be neither a row nor a list entry, and the existing file must not be
        // overwritten.
        QCOMPARE(cell("select count(*) from userpic where useruid=?", {second}).toInt(), 0);
        QCOMPARE(pane()->photoList()->count(), 0);
        // The copy is still the first (red) picture.
        QVERIFY(QImage(copy).pixelColor(5, 5).blue() < 60);

        // Stored bytes: kind 1, shown from memory after the source is gone;
        // opening writes a private copy.
        const QString stored = writePicture("src", "b.png", Qt::green);
        QFile f(stored);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The bytes are read before the source is removed, to be compared with the column and
        // later with the opened file.
        const QByteArray bytes = f.readAll();
        f.close();
        addPhoto(stored, 3);
        QCOMPARE(cell("select filetype from userpic where useruid=?", {second}).toInt(), 1);
        QCOMPARE(cell("select fjfile from userpic where useruid=?", {second}).toByteArray(), bytes);
        // From here on the database holds the only copy, so the photo shown after the reload must
        // come from there.
        QFile::remove(stored);
        showContact(first);
        showContact(second);
        QCOMPARE(pane()->photoList()->count(), 1);
        // 打开 works on the current photo, so one has to be made current first.
        pane()->photoList()->setCurrentRow(0);
        menuAction(pane()->photoPopup(), QStringLiteral("打开"))->trigger();
        QCOMPARE(opened_.size(), 1);
        // The source path no longer exists, so the opened file has to be another one. It keeps the
        // photo's name, and its bytes equal the stored ones.
        QVERIFY(opened_[0] != stored);
        QCOMPARE(FileNameOf(opened_[0]), QStringLiteral("b.png"));
        QFile opened(opened_[0]);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QCOMPARE(opened.readAll(), bytes);
    }

    void deleteRemovesRowAndUnusedCopy()
    {
        QVERIFY(startProgram());
        const qint64 k = addContact("甲");
        const qint64 other = addContact("乙");
        const QString copy = writePicture("photos", "shared.png");
        QVERIFY(QDir().mkpath(Account().photoDir));
        QVERIFY(QFile::copy(copy, Account().photoDir + QStringLiteral("shared.png")));
        const QString inFolder = Account().photoDir + QStringLiteral("shared.png");
        // Two contacts name the same copied file, a state that the file must survive until the
        // last row is gone.
        Db().exec("insert into userpic (useruid,titlemsg,filename,filetype) values (?,'shared.png',?,0),(?,'shared.png',?,0)",
                  {k, inFolder, other, inFolder});
        showContact(k);
        pane()->setCurrentIndex(ContactDetailPane::Photos);
        QCOMPARE(pane()->photoList()->count(), 1);
        pane()->photoList()->setCurrentRow(0);
        menuAction(pane()->photoPopup(), QStringLiteral("删除"))->trigger();
        // Deleting a photo asks no question.
        QCOMPARE(boxes_->count(), 0);
        QCOMPARE(cell("select count(*) from userpic where useruid=?", {k}).toInt(), 0);
        QCOMPARE(pane()->photoList()->count(), 0);
        QCOMPARE(pane()->tabText(ContactDetailPane::Photos), QStringLiteral("照片（0）"));
        // The other contact still names the copy: it stays; deleting the
        // last one removes it.
        QVERIFY(QFileInfo(inFolder).isFile());
        showContact(other);
        pane()->photoList()->setCurrentRow(0);
        menuAction(pane()->photoPopup(), QStringLiteral("删除"))->trigger();
        // No row names the file any more, so it is removed from the photo folder together with the
        // row.
        QVERIFY(!QFileInfo::exists(inFolder));
    }

    void droppedFilesAddPicturesOnly()
    {
        QVERIFY(startProgram());
        const qint64 k = addContact("甲");
        const QString text = TempDir() + QStringLiteral("/drop/notes.txt");
        QDir().mkpath(QFileInfo(text).path());
        QFile t(text);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("x");
        t.close();
        const QString picture = writePicture("drop", "face.jpg");
        // The extension in capitals must count as a picture as well.
        const QString more = writePicture("drop", "face2.PNG");
        // Three photos read before, so the tab shows four afterwards.
        showContact(k);
        // Another tab is in front, so the drop reaches the photo list while its tab is not
        // showing.
        pane()->setCurrentIndex(ContactDetailPane::General);
        // Accepts the dialog without touching the radio buttons, so the files are kept in the way
        // it offers by default.
        WhenShown<AttachmentKeepDialog> kind([](AttachmentKeepDialog* d) { d->accept(); });
        dropFiles(pane()->photoList()->viewport(), {text, picture, more});
        // The drop may be worked off after the event has returned, so the test waits here instead
        // of checking at once.
        QTRY_VERIFY(kind.fired());
        // Three files were dropped and two rows result: the text file is passed over without
        // stopping the others.
        QTRY_COMPARE(cell("select count(*) from userpic where useruid=?", {k}).toInt(), 2);
        QCOMPARE(cell("select count(*) from userpic where useruid=? and titlemsg='notes.txt'", {k}).toInt(), 0);
        QCOMPARE(pane()->tabText(ContactDetailPane::Photos), QStringLiteral("照片（2）"));
        // Showing the tab later loads every stored photo once.
        pane()->setCurrentIndex(ContactDetailPane::Photos);
        // Bringing the tab to the front must not list the dropped photos a second time.
        QCOMPARE(pane()->photoList()->count(), 2);
        // Written behind the pane's back, so the third photo appears only after the contact is
        // shown again.
        Db().exec("insert into userpic (useruid,titlemsg,filename,filetype) values (?,'face.jpg',?,-1)", {k, picture});
        showContact(addContact("乙"));
        showContact(k);
        QCOMPARE(pane()->photoList()->count(), 3);
        QCOMPARE(pane()->tabText(ContactDetailPane::Photos), QStringLiteral("照片（3）"));
    }

    // ---- 人脉圈

    void circleChosenWithoutItselfAndRemoved()
    {
        QVERIFY(startProgram());
        const qint64 self = addContact("本人", 0, {{"kzfield1", "BR"}});
        // The second contact gives the picker somebody to add besides the contact itself.
        const qint64 friendKey = addContact("朋友", 0, {{"uxb", "女"}, {"kzfield1", "PY"}});
        showContact(self);
        pane()->setCurrentIndex(ContactDetailPane::Circle);
        WhenShown<ContactPickerDialog> picker([](ContactPickerDialog* d) {
            d->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
            d->findChild<QPushButton*>(QStringLiteral("addAllButton"))->click();
            // The picker offers the contact itself too, so both are chosen here. The pane leaves
            // it out afterwards, and only 朋友 ends up in the circle.
            QCOMPARE(d->chosenList()->count(), 2);
            d->accept();
        });
        menuAction(pane()->circlePopup(), QStringLiteral("选择人脉"))->trigger();
        QVERIFY(picker.fired());
        QCOMPARE(circleNames(), QStringList({"朋友"}));
        // The stored form is the key, "=", the name and a closing 0x18, even for a single member.
        QCOMPARE(cell("select linkuser from userinfo where keyid=?", {self}).toString(),
                 QString::number(friendKey) + QStringLiteral("=朋友") + QChar(0x18));
        QCOMPARE(pane()->tabText(ContactDetailPane::Circle), QStringLiteral("人脉圈（1）"));

        // Cancel changes nothing.
        WhenShown<ContactPickerDialog> cancelled([](ContactPickerDialog* d) { d->reject(); });
        menuAction(pane()->circlePopup(), QStringLiteral("选择人脉"))->trigger();
        QVERIFY(cancelled.fired());
        QCOMPARE(circleNames(), QStringList({"朋友"}));

        // Removing the last member stores an empty circle.
        pane()->circleList()->setCurrentIndex(pane()->circleList()->model()->index(0, 0));
        menuAction(pane()->circlePopup(), QStringLiteral("移除"))->trigger();
        QCOMPARE(cell("select linkuser from userinfo where keyid=?", {self}).toString(), QString());
        // toString() gives an empty string for null as well, so this second check is what proves
        // that an empty text was stored.
        QVERIFY(!cell("select linkuser from userinfo where keyid=?", {self}).isNull());
        QCOMPARE(pane()->tabText(ContactDetailPane::Circle), QStringLiteral("人脉圈（0）"));
    }

    void failedCircleUpdateIsSaidAndReloaded()
    {
        QVERIFY(startProgram());
        const qint64 a = addContact("甲");
        // No contact with key 77 is added, so the entry shows the name kept in the circle text.
        const QString circle = QStringLiteral("77=旧友") + QChar(0x18);
        const qint64 k = addContact("乙", 0, {{"linkuser", circle}});
        Q_UNUSED(a);
        showContact(k);
        // The trigger makes SQLite refuse every update of linkuser, which stands in for a failed
        // save. Reading and the other columns still work.
        QVERIFY(Db().exec("create trigger refuse_circle before update of linkuser on userinfo "
                          "begin select raise(abort,'refused'); end"));
        pane()->circleList()->setCurrentIndex(pane()->circleList()->model()->index(0, 0));
        menuAction(pane()->circlePopup(), QStringLiteral("移除"))->trigger();
        QCOMPARE(boxes_->last(), QStringLiteral("保存失败！"));
        // The member had been removed by the user but not in the database, so the list and the tab
        // count must go back to what is stored.
        QCOMPARE(circleNames(), QStringList({"旧友"}));
        QCOMPARE(pane()->tabText(ContactDetailPane::Circle), QStringLiteral("人脉圈（1）"));
        QCOMPARE(cell("select linkuser from userinfo where keyid=?", {k}).toString(), circle);
    }

    // ---- 附件

    void droppedFolderIsStoredAtOnce()
    {
        QVERIFY(startProgram());
        const qint64 k = addContact("甲");
        showContact(k);
        pane()->setCurrentIndex(ContactDetailPane::Files);
        AttachmentList* list = pane()->attachmentList();
        QHeaderView* header = list->view()->header();
        QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("内容"));
        QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("类型"));
        QCOMPARE(list->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("创建时间"));
        QCOMPARE(header->sectionSize(1), 100);
        QCOMPARE(header->sectionSize(2), 130);
        // The first column takes the rest of the width but never less than 100. The two fixed
        // columns use 230 of the 240 taken off.
        QCOMPARE(header->sectionSize(0), std::max(100, list->view()->viewport()->width() - 240));

        const QString folder = TempDir() + QStringLiteral("/dropped folder");
        QVERIFY(QDir().mkpath(folder));
        WhenShown<AttachmentKeepDialog> kind([](AttachmentKeepDialog* d) {
            // Chooses the link, so the row must point at the folder where it is.
            d->linkRadio->setChecked(true);
            d->accept();
        });
        // The list has the focus before the drop, so a save that waited for the focus to leave
        // would not happen and the count below would stay 0.
        list->view()->setFocus();
        dropFiles(list->view()->viewport(), {folder});
        QTRY_VERIFY(kind.fired());
        // Stored while the list still has the focus.
        QTRY_COMPARE(cell("select count(*) from doc where dbid=? and dbtype=6", {k}).toInt(), 1);
        QCOMPARE(cell("select filesize from doc where dbid=? and dbtype=6", {k}).toString(), QStringLiteral("2"));
        // The blank in the folder name comes back as it is: a local path is stored, not an encoded
        // URL.
        QCOMPARE(cell("select filename from doc where dbid=? and dbtype=6", {k}).toString(), folder);
        // The tab title may follow the stored row a little later, so this waits too.
        QTRY_COMPARE(pane()->tabText(ContactDetailPane::Files), QStringLiteral("附件（1）"));
    }
};

QM_TEST_MAIN(TestContactTabs)
#include "tst_contacttabs.moc"
