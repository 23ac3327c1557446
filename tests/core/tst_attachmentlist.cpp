// The attachment list and its dialogs, driven through their widgets: adding
// by drop, menu, add button and paste with their questions, deleting that
// waits for the owner's save, the clipboard, opening, the shortcut menu.
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include "core/AccountState.h"
#include "core/AttachmentList.h"
#include "core/AttachmentModel.h"
#include "core/AttachmentFolderDialog.h"
#include "core/AttachmentKeepDialog.h"
#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/Shell.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

namespace {

// The seconds are not zero on purpose: the list's time column is expected to read "2024-12-13
// 22:15", so the check also shows that seconds are left out of the display.
const QDateTime kMoment(QDate(2024, 12, 13), QTime(22, 15, 30));

// Creates missing parent folders and returns the path, so a call can stand inside a file list or a
// URL. WriteOnly truncates, so calling it on an existing file replaces the content; an open
// failure is not reported here.
QString makeFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
}

// Counts rows straight from the database and not through the list, so a test can tell a pending
// change from a stored one. An owner is the pair of dbid and dbtype; the id alone does not
// identify it.
int docRows(int owner, int kind)
{
    return Db().scalar("select count(*) from doc where dbid=? and dbtype=?", {owner, kind}).toInt();
}

// Answers the list's dialogs and counts them.
struct FakeDialogs {
    // With this default, a test that doesn't set the kind adds links, so its items keep the path
    // of the source file.
    int storageKind = AttachLink;
    bool storageSub = false;
    bool storageOk = true;
    QStringList subs;       // answers to the sub-folder picker, in order
    QStringList files;      // the open dialog's choice
    QString saveAs;
    int storageAsked = 0, subAsked = 0;

    // Installs hooks that capture this object, so it must live as long as a list may ask
    // something. The fields are read at the moment of the call, which lets a test change
    // storageKind or files between two additions.
    FakeDialogs()
    {
        auto& d = AttachmentList::dialogs();
        d.chooseStorage = [this](QWidget*, int& kind, bool& sub) {
            ++storageAsked;
            kind = storageKind;
            sub = storageSub;
            return storageOk;
        };
        d.chooseSubFolder = [this](QWidget*, QString& sub) {
            ++subAsked;
            // Each question uses up one answer. When none is left the picker still counts as
            // accepted, with an empty sub-folder, so a surplus question shows up in subAsked and
            // not as a cancel.
            sub = subs.isEmpty() ? QString() : subs.takeFirst();
            return true;
        };
        d.openFiles = [this](QWidget*) { return files; };
        d.saveFile = [this](QWidget*, const QString&) { return saveAs; };
    }
    // The hooks are shared by all lists and point into this object, so they have to be taken out
    // before it goes.
    ~FakeDialogs() { AttachmentList::resetDialogs(); }
};

class OpenedUrls {
public:
    // Collects the URLs instead of starting a desktop program, and returns true so that the
    // opening counts as done. The handler captures this object and is cleared in the destructor.
    OpenedUrls()
    {
        Shell::setHandler([this](const QUrl& u) {
            urls << u;
            return true;
        });
    }
    ~OpenedUrls() { Shell::setHandler(nullptr); }
    QList<QUrl> urls;
};

// Reads the display text from the model, which is what the user sees in that column: 0 is the
// name, 1 the kind, 2 the time of adding.
QString cell(AttachmentList& list, int row, int column)
{
    return list.model()->index(row, column).data().toString();
}

// Finds an entry by its exact text, including trailing dots as in "打开...". The result is null when
// no entry matches, and menuFollowsTheSelection uses it without a check, so the texts there must
// follow the menu.
QAction* menuAction(AttachmentList& list, const QString& text)
{
    for (QAction* a : list.popupMenu()->actions())
        if (a->text() == text) return a;
    return nullptr;
}

} // namespace

// Most tests build the same set: a TestAccount for the database and the attachments folder,
// FakeDialogs for the answers, then the list. Items are added through one of the list's entry
// points, and applyChanges() plays the part of the owner's save; checks before and after it
// separate what is pending from what is stored.
class TestAttachmentList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init() before each test function and again for each data row, so the reset
    // always comes before the test body creates its account.
    void init() { TestHome::reset(); }

    // The button numbers don't follow the kinds: RadioButton3 is the database (1) and RadioButton2
    // the folder (3). Folder and sub-folder share kind 3 and differ only in the flag.
    void storageDialog_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("sub");
        QTest::newRow("link") << "RadioButton1" << -1 << false;
        QTest::newRow("database") << "RadioButton3" << 1 << false;
        QTest::newRow("folder") << "RadioButton2" << 3 << false;
        QTest::newRow("sub-folder") << "RadioButton4" << 3 << true;
    }
    void storageDialog()
    {
        QFETCH(QString, button);
        QFETCH(int, kind);
        QFETCH(bool, sub);
        AttachmentKeepDialog dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("添加附件"));
        QVERIFY(dlg.linkRadio->isChecked());
        QCOMPARE(dlg.subFolderRadio->text(), QStringLiteral("添加到墨舟附件文件夹子目录"));
        QVERIFY(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
        dlg.findChild<QRadioButton*>(button)->click();
        // Shown without exec(), so the test keeps control and can press the button itself;
        // accepting still sets the result that is read next.
        dlg.show();
        QVERIFY(TestWidgets::clickButton(&dlg, "确定"));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.kind(), kind);
        QCOMPARE(dlg.wantsSubFolder(), sub);
    }

    void storageDialogCancel()
    {
        // 99 is none of the kinds the dialog offers, so finding it unchanged proves that a
        // cancelled dialog leaves the caller's value alone.
        int kind = 99;
        bool sub = true;
        // Queued before choose() because that call returns only when the dialog is closed. The
        // timer fires in the dialog's own event loop, finds the window and cancels it.
        QTimer::singleShot(0, [] {
            QWidget* w = TestWidgets::waitForTopLevel("AttachmentKeepDialog");
            QVERIFY(w);
            QVERIFY(TestWidgets::clickButton(w, "取消"));
        });
        QVERIFY(!AttachmentKeepDialog::choose(nullptr, kind, sub));
        QCOMPARE(kind, 99);
    }

    void folderPicker()
    {
        TestAccount acc("work");
        // The folders must exist before the dialog is built, as its tree is checked right after
        // construction. The root gets two children, "二级" and "other"; "三级" belongs below the first
        // and doesn't count.
        QDir().mkpath(Account().attachDir + "二级/三级");
        QDir().mkpath(Account().attachDir + "other");
        AttachmentFolderDialog dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("附件文件夹"));
        auto* model = qobject_cast<QStandardItemModel*>(dlg.folderTree->model());
        QStandardItem* root = model->item(0);
        QCOMPARE(root->text(), QStringLiteral("work的附件"));
        QCOMPARE(root->rowCount(), 2);
        QVERIFY(dlg.folderTree->isExpanded(root->index()));

        // Nothing selected: the root.
        dlg.show();
        QVERIFY(TestWidgets::clickButton(&dlg, "确定"));
        QCOMPARE(dlg.subFolder(), QString());

        // A new folder below the selected one becomes the selection.
        QStringList names = {"  新的  ", "../outside", "新的"};
        AttachmentFolderDialog::askFolderName = [&](QWidget*, QString& name) {
            name = names.takeFirst();
            return true;
        };
        dlg.selectSubFolder("二级/三级/");
        QVERIFY(TestWidgets::clickButton(&dlg, "新建文件夹"));
        QVERIFY(QFileInfo(Account().attachDir + "二级/三级/新的").isDir());
        QVERIFY(TestWidgets::clickButton(&dlg, "新建文件夹"));
        QVERIFY(!QFileInfo::exists(Account().attachDir + "outside"));
        QVERIFY(!QFileInfo::exists(AppDir() + "data/outside"));
        QVERIFY(TestWidgets::clickButton(&dlg, "确定"));
        // The result is relative to the attachments folder and ends with a slash, the same form
        // that selectSubFolder() takes. The refused name has not moved the selection.
        QCOMPARE(dlg.subFolder(), QStringLiteral("二级/三级/新的/"));
        // The hook outlives the dialog and refers to the local names list, so it is removed before
        // that list goes out of scope.
        AttachmentFolderDialog::askFolderName = nullptr;
    }

    void dropAsksTheSubFolderOnceAndStoresOnApply()
    {
        FixedClock clock(kMoment);
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        FakeDialogs dialogs;
        dialogs.storageKind = AttachCopy;
        dialogs.storageSub = true;
        // One answer for three files: were the question repeated, the later files would get an
        // empty sub-folder and c.txt would be missing from sub/ at the end.
        dialogs.subs = {"sub/"};
        AttachmentList list;
        int inserted = 0, modified = 0;
        // Only real rows are counted. The same signal comes with row -1 when a stored file is
        // extracted for opening, as openingAndItsMessages shows.
        connect(&list, &AttachmentList::itemInserted, this, [&](int row) { inserted += row >= 0; });
        connect(&list, &AttachmentList::modified, this, [&] { ++modified; });
        const QStringList files = {makeFile(AppDir() + "in/a.txt"), makeFile(AppDir() + "in/b.txt"),
                                   makeFile(AppDir() + "in/c.txt")};
        list.addDroppedFiles(files);
        QCOMPARE(dialogs.storageAsked, 1);
        QCOMPARE(dialogs.subAsked, 1);
        QCOMPARE(list.count(), 3);
        QCOMPARE(inserted, 3);
        // A lower bound, because the list may report more than one modification per file; what
        // matters is that each addition is reported.
        QVERIFY(modified >= 3);
        QCOMPARE(cell(list, 1, 0), QStringLiteral("b.txt"));
        QCOMPARE(cell(list, 1, 1), QStringLiteral("拷贝附件"));
        QCOMPARE(cell(list, 1, 2), QStringLiteral("2024-12-13 22:15"));
        QVERIFY(!list.model()->index(1, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
        QCOMPARE(list.view()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("添加时间"));
        // Nothing is copied or stored before the owner's save.
        QVERIFY(!QFileInfo::exists(Account().attachDir + "sub/a.txt"));
        QCOMPARE(docRows(1, OwnerTask), 0);
        QVERIFY(list.hasUnappliedChanges());

        // The owner's id is given only here, so items can be gathered before the record has one.
        // This call copies the files, writes the rows and clears the pending state.
        list.applyChanges(1, OwnerTask);
        QCOMPARE(docRows(1, OwnerTask), 3);
        QVERIFY(QFileInfo::exists(Account().attachDir + "sub/c.txt"));
        QVERIFY(!list.hasUnappliedChanges());
        QCOMPARE(boxes.count(), 0);
    }

    // Unlike a drop, the menu asks for the storage kind once but for the sub-folder once per file.
    // The answers are taken in file order, so a.txt lands in one/ and b.txt in two/.
    void menuAndButtonAskTheSubFolderPerFile()
    {
        TestAccount acc("work");
        FakeDialogs dialogs;
        dialogs.storageKind = AttachCopy;
        dialogs.storageSub = true;
        dialogs.files = {makeFile(AppDir() + "in/a.txt"), makeFile(AppDir() + "in/b.txt")};
        dialogs.subs = {"one/", "two/"};
        AttachmentList list;
        list.addFromMenu();
        QCOMPARE(dialogs.storageAsked, 1);
        QCOMPARE(dialogs.subAsked, 2);
        list.applyChanges(3, OwnerMemo);
        QVERIFY(QFileInfo::exists(Account().attachDir + "one/a.txt"));
        QVERIFY(QFileInfo::exists(Account().attachDir + "two/b.txt"));
    }

    // Three files are offered and the second one collides. After No, a drop goes on with the third
    // (a and c, 2 items), while the menu gives up the rest (only a, 1 item).
    void overwriteQuestions_data()
    {
        QTest::addColumn<bool>("drop");
        QTest::addColumn<int>("added"); // answering No to the question about the second file
        QTest::newRow("drop skips that file") << true << 2;
        QTest::newRow("menu stops adding") << false << 1;
    }
    void overwriteQuestions()
    {
        QFETCH(bool, drop);
        QFETCH(int, added);
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        // These 13 bytes differ in length from the single byte of the new b.txt, so the size check
        // at the end tells whether the existing file was overwritten.
        makeFile(Account().attachDir + "b.txt", "already there");
        FakeDialogs dialogs;
        dialogs.storageKind = AttachCopy;
        const QStringList files = {makeFile(AppDir() + "in/a.txt"), makeFile(AppDir() + "in/b.txt"),
                                   makeFile(AppDir() + "in/c.txt")};
        dialogs.files = files;
        // Queued beforehand, because the question is asked and answered inside the adding call.
        boxes.queue(QMessageBox::No);
        AttachmentList list;
        if (drop) list.addDroppedFiles(files);
        else list.addFromMenu();
        QCOMPARE(boxes.count(), 1);
        // The two ways ask in different words: the drop names the full path, the menu names folder
        // and file separately.
        const QString expected = drop ? QStringLiteral("“%1b.txt”该文件已存在,是否更新？").arg(Account().attachDir)
                                      : QStringLiteral("目录：%1,已经存在文件“b.txt”,覆盖该文件吗？").arg(Account().attachDir);
        QCOMPARE(boxes.last(), expected);
        QCOMPARE(boxes.requests().first().icon, QMessageBox::Question);
        QCOMPARE(list.count(), added);
        // The menu copies into the folder's root at once; a drop when stored.
        QCOMPARE(QFileInfo::exists(Account().attachDir + "a.txt"), !drop);
        list.applyChanges(1, OwnerTask);
        QCOMPARE(docRows(1, OwnerTask), added);
        QVERIFY(QFileInfo::exists(Account().attachDir + "a.txt"));
        QCOMPARE(QFile(Account().attachDir + "b.txt").size(), qint64(13));
    }

    void addButtonReplacesAnItemOfTheSameName()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        FakeDialogs dialogs;
        // The files are links from different folders, so nothing collides on disk; the question
        // comes from the equal file name in the list.
        dialogs.files = {makeFile(AppDir() + "one/same.txt")};
        AttachmentList list;
        list.addAttachments();
        list.applyChanges(4, OwnerTask);
        QCOMPARE(docRows(4, OwnerTask), 1);

        dialogs.files = {makeFile(AppDir() + "two/same.txt")};
        boxes.queue(QMessageBox::No);
        list.addAttachments();
        QCOMPARE(boxes.last(), QStringLiteral("“same.txt”该文件已存在,是否更新？"));
        QCOMPARE(list.count(), 1);

        list.addAttachments(); // Yes
        QCOMPARE(list.count(), 1);
        // The new item takes the place of the old one instead of joining it, so the count stays 1
        // while the path changes.
        QCOMPARE(list.docs().first().filePath, AppDir() + "two/same.txt");
        QCOMPARE(docRows(4, OwnerTask), 1); // the old row waits for the save
        list.applyChanges(4, OwnerTask);
        // The save deletes the old row and keeps one for the new file. Two rows here would mean
        // that the replaced item was never removed from the database.
        QCOMPARE(docRows(4, OwnerTask), 1);
        QCOMPARE(Db().scalar("select filename from doc where dbid=4").toString(), AppDir() + "two/same.txt");
    }

    void deletingWaitsForTheOwnersSave()
    {
        TestAccount acc("work");
        FakeDialogs dialogs;
        // Stored in the database, so deleting a row would lose the content itself; that is why the
        // deletion has to wait for the save.
        dialogs.storageKind = AttachStored;
        AttachmentList list;
        list.addDroppedFiles({makeFile(AppDir() + "a.bin", "aaa"), makeFile(AppDir() + "b.bin", "bbb")});
        list.applyChanges(8, OwnerDocument);
        QCOMPARE(docRows(8, OwnerDocument), 2);

        // Removed, then the editor is closed without saving: nothing is lost.
        list.load(8, OwnerDocument);
        list.selectRow(0);
        QTest::keyClick(list.view(), Qt::Key_Delete);
        QCOMPARE(list.count(), 1);
        QVERIFY(list.hasUnappliedChanges());
        // Loading again without applyChanges() drops the pending deletion, and both rows come back
        // from the database.
        list.load(8, OwnerDocument);
        QCOMPARE(list.count(), 2);
        QCOMPARE(docRows(8, OwnerDocument), 2);

        // Removed and saved.
        list.selectRow(0);
        QVERIFY(TestWidgets::triggerAction(list.popupMenu(), "删除"));
        list.applyChanges(8, OwnerDocument);
        QCOMPARE(docRows(8, OwnerDocument), 1);

        // A panel that stores at once deletes at once.
        list.load(8, OwnerDocument);
        // From here on the owner is fixed and each change is written at once, so neither the
        // deletion nor the drop below needs applyChanges().
        list.setAutoApply(8, OwnerDocument);
        list.selectRow(0);
        list.deleteSelectedAttachment();
        QCOMPARE(docRows(8, OwnerDocument), 0);
        list.addDroppedFiles({AppDir() + "a.bin"});
        QCOMPARE(docRows(8, OwnerDocument), 1);
    }

    void clipboardCarriesFileUrls()
    {
        TestAccount acc("work");
        FakeDialogs dialogs;
        const QString file = makeFile(AppDir() + "clip/report.txt");
        AttachmentList source;
        source.addDroppedFiles({file});
        source.selectRow(0);
        QTest::keyClick(source.view(), Qt::Key_C, Qt::ControlModifier);
        // The clipboard owns this object, so the pointer is used only before the next change of
        // the clipboard.
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        QVERIFY(mime);
        QCOMPARE(mime->urls(), QList<QUrl>{QUrl::fromLocalFile(file)});

        AttachmentList target;
        // Goes through the second list's own shortcut. The item is a link, so its path must be
        // that of the original file.
        QTest::keyClick(target.view(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(target.count(), 1);
        QCOMPARE(target.docs().first().filePath, file);

        // Any program's file URLs paste the same way.
        auto* other = new QMimeData;
        other->setUrls({QUrl::fromLocalFile(makeFile(AppDir() + "clip/x.txt")), QUrl("https://example.org/y")});
        QApplication::clipboard()->setMimeData(other);
        target.pasteAttachments();
        // Only x.txt joins the item already there: the https address is no local file and is
        // skipped, giving 2 and not 3.
        QCOMPARE(target.count(), 2);
    }

    void droppingOnTheView()
    {
        TestAccount acc("work");
        FakeDialogs dialogs;
        AttachmentList list;
        list.resize(400, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // The drag events only keep a pointer to the data, so it has to outlive all three of them.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(makeFile(AppDir() + "dropped.txt"))});
        // Item views receive drag and drop on their viewport, so the events are sent there and not
        // to the view. The enter event comes before the drop, as in a real drag.
        QWidget* viewport = list.view()->viewport();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QCOMPARE(list.count(), 1);
        QCOMPARE(cell(list, 0, 0), QStringLiteral("dropped.txt"));

        list.setDropEnabled(false);
        // A fresh event is needed, as the first one is already marked accepted and would hide a
        // refusal.
        QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &refused);
        QVERIFY(!refused.isAccepted());
    }

    void openingAndItsMessages()
    {
        OpenedUrls opened;
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        FakeDialogs dialogs;
        const QString file = makeFile(AppDir() + "gone/linked.txt");
        AttachmentList list;
        list.addDroppedFiles({file});
        // The link is stored while its file still exists, since storing refuses a missing source.
        // Only then is the file removed, so that opening finds it gone.
        list.applyChanges(2, OwnerSchedule);
        QFile::remove(file);
        list.selectRow(0);
        list.openAttachment();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("打开失败!文件“%1”不存在。").arg(file)});
        QVERIFY(opened.urls.isEmpty());

        // A stored file opened, edited and saved with its record.
        dialogs.storageKind = AttachStored;
        list.addDroppedFiles({makeFile(AppDir() + "stored.txt", "old")});
        list.applyChanges(2, OwnerSchedule);
        // Loading from the database puts the dead link in row 0 and the stored file in row 1, and
        // makes the list extract the bytes when it opens the item.
        list.load(2, OwnerSchedule);
        int extracted = 0;
        // Row -1 is no insertion: it tells the owner that a stored file was extracted and may have
        // to be saved back.
        connect(&list, &AttachmentList::itemInserted, this, [&](int row) { extracted += row == -1; });
        list.selectRow(1);
        emit list.view()->doubleClicked(list.model()->index(1, 0));
        QCOMPARE(extracted, 1);
        QCOMPARE(opened.urls.size(), 1);
        // Plays the external editor: the URL handed to the desktop is the extracted copy, and
        // overwriting it must reach the row with the next save.
        makeFile(opened.urls.first().toLocalFile(), "new bytes");
        list.applyChanges(2, OwnerSchedule);
        // The filesize column holds the kind as text, so '1' picks the stored file and not the
        // link beside it, whose value is -1.
        QCOMPARE(Db().scalar("select fileblob from doc where filesize='1'").toByteArray(), QByteArray("new bytes"));
    }

    void saveAsAddsTheExtension()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("work");
        FakeDialogs dialogs;
        AttachmentList list;
        list.addDroppedFiles({makeFile(AppDir() + "doc.txt", "text")});
        list.selectRow(0);
        // The chosen name has no extension, so the one of the attachment is added: "copy" becomes
        // "copy.txt".
        dialogs.saveAs = AppDir() + "out/copy";
        QDir().mkpath(AppDir() + "out");
        list.saveSelectedAs();
        QVERIFY(QFileInfo::exists(AppDir() + "out/copy.txt"));
        // No folder can be created below /proc, so writing fails there whatever rights the test
        // runs with.
        dialogs.saveAs = "/proc/no/such/place/x.txt";
        list.saveSelectedAs();
        QVERIFY2(boxes.last().startsWith(QStringLiteral("存储失败!")), qPrintable(boxes.last()));
    }

    void menuFollowsTheSelection()
    {
        TestAccount acc("work");
        FakeDialogs dialogs;
        AttachmentList list;
        auto enabled = [&](const char* text) { return menuAction(list, text)->isEnabled(); };
        // The enabled states are refreshed by updateMenu(), so it is called after each change of
        // selection and before each look at the menu.
        list.updateMenu();
        QVERIFY(enabled("添加"));
        QVERIFY(enabled("粘贴"));
        QVERIFY(!enabled("删除"));
        QVERIFY(!enabled("打开..."));
        QVERIFY(!enabled("复制"));

        // Row 0 is added as a link, then the kind is switched, so row 1 is a stored file. The two
        // rows give opposite menus below.
        list.addDroppedFiles({makeFile(AppDir() + "noext")});
        dialogs.storageKind = AttachStored;
        list.addDroppedFiles({makeFile(AppDir() + "in.db.txt")});
        list.applyChanges(1, OwnerTask);

        list.selectRow(0);
        list.updateMenu();
        QVERIFY(enabled("删除"));
        // A link has a target to show and a file to copy, but nothing to save elsewhere; a stored
        // file has no target on disk, so it is the other way round.
        QVERIFY(!enabled("另存为..."));
        QVERIFY(enabled("查看目标"));
        QVERIFY(enabled("复制"));

        list.selectRow(1);
        list.updateMenu();
        QVERIFY(enabled("另存为..."));
        QVERIFY(!enabled("查看目标"));
        QVERIFY(!enabled("复制"));
        QCOMPARE(menuAction(list, "复制")->shortcut(), QKeySequence("Ctrl+C"));
    }
};

// The class with Q_OBJECT is declared in this source file, so its generated moc code has to be
// included after it.
QM_TEST_MAIN(TestAttachmentList)
#include "tst_attachmentlist.moc"
