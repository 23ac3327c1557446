// The contact editor in the running program: opened from the contacts page,
// 操作 › 新建人脉 and its key, links and search; its fields, labels, circle,
// portrait, places, dates and person reminder; saving in one transaction,
// closing, deleting; and its list pages (records, links, circle, photos).
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "support/Widgets.h"
#include "ContactRows.h"

#include "core/ValueListRead.h"
#include "contacts/ContactFieldLayout.h"
#include "platform/RunSql.h"
#include "contacts/ContactCaptionDialog.h"
#include "contacts/ContactCaptionLabel.h"
#include "contacts/ContactCirclePage.h"
#include "contacts/ContactFileDialogs.h"
#include "contacts/ContactLinksPage.h"
#include "contacts/ContactListModel.h"
#include "contacts/ContactPhotosPage.h"
#include "contacts/ContactRecordsPage.h"
#include "contacts/ContactStarsBox.h"
#include "contacts/ContactTreeModel.h"
#include "contacts/Contacts.h"
#include "contacts/PlaceNames.h"
#include "contacts/ContactRecordDialog.h"
#include "contacts/ContactEditor.h"
#include "contacts/ContactsPage.h"
#include "core/AccountState.h"
#include "core/AttachmentList.h"
#include "core/InternalLink.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "core/TextCipher.h"
#include "core/AttachmentKeepDialog.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/Shell.h"
#include "platform/TempDir.h"
#include "schedule/Schedule.h"
#include "core/GlobalSearch.h"
#include "core/ModuleRegistry.h"
#include "core/ProgramSettings.h"
#include "shell/MainWindow.h"
#include "schedule/ScheduleItemEditor.h"
#include "tasks/TaskEditor.h"
#include "tasks/Tasks.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace ContactRows;

namespace {

// Reads straight from the database instead of from an editor, so a check sees what a save really
// wrote. The column name is joined into the statement because a name cannot be bound as a
// parameter; callers pass fixed names from userinfo, and the key is bound.
QVariant column(qint64 key, const QString& name)
{
    return Db().scalar(QStringLiteral("select ") + name + QStringLiteral(" from userinfo where keyid=?"), {key});
}

// Also used for single values such as wprnum, not only for row counts. QVariant turns NULL into 0,
// so an expected 0 is met by a stored 0 and by NULL alike.
int count(const QString& sql, const QVariantList& params = {}) { return Db().scalar(sql, params).toInt(); }

// The column must be one that the editor shows in a line edit. For a control of another class the
// cast gives null, and the callers use the result unchecked; the same goes for combo below.
QLineEdit* lineEdit(ContactEditor* e, const QString& c) { return qobject_cast<QLineEdit*>(e->columnControl(c)); }
QComboBox* combo(ContactEditor* e, const QString& c) { return qobject_cast<QComboBox*>(e->columnControl(c)); }

// Gives the list's entries in order, not the text in an editable box. The two can differ: after a
// label is deleted in the record dialog, its text still stands in the box although the list no
// longer holds it.
QStringList comboItems(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// The modeless editors on the screen.
QList<ContactEditor*> openEditors()
{
    // Both conditions in the loop matter. A closed editor can live on until its deferred delete
    // runs, and a nested editor opened from a circle is modal; neither may be counted when a test
    // waits for the number of open windows.
    QList<ContactEditor*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<ContactEditor*>(w); e && e->isVisible() && e->isModeless()) out << e;
    return out;
}

// The file goes into the test home, and QImage picks the format from the suffix of the name, so
// "one.jpg" becomes a JPEG and "two.png" a PNG. An existing file of that name is overwritten.
QString writePicture(const QString& name, const QColor& colour, const QSize& size = QSize(40, 20))
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    const QString path = TestHome::path() + name;
    img.save(path);
    return path;
}

// Builds the answer that the date dialog would hand back after saving a solar date. With the
// defaults the reminder is ticked with 0 days ahead, which the birthday test finds stored as
// srtxsj 0; an unticked reminder is stored as -1.
ContactDateAnswer gregorian(const QDate& day, bool remind = true, int days = 0)
{
    ContactDateAnswer a;
    a.result = ContactDateAnswer::Saved;
    a.solar = day;
    a.remind = remind;
    a.days = days;
    return a;
}

} // namespace

// Drives the real main window, account database and editors. Each test calls startProgram itself
// and not through init, because some must fix the clock before the program starts. Checks go
// through the widgets for what the user sees and through Db() for what was stored.
class TestContactEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<MsgBoxAnswerer> boxes_;
    // Created before the main window and destroyed after it, so the window has the shared services
    // for its whole life.
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;

    // Needs startProgram to have run, since it goes through main_. The result is null if the
    // contact view is of another class.
    ContactsPage* page() const { return qobject_cast<ContactsPage*>(main_->view(ViewKind::Contact)); }

    // Rows are added after this call, when the test account exists. A test that depends on today's
    // date sets up its FixedClock before it.
    void startProgram()
    {
        services_ = std::make_unique<SharedServices>();
        // init has installed the modules once already; this second call runs with the shared
        // services in place, so installing has to bear being repeated.
        InstallModules();
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>("editor");
        // A fixed size gives the tree and the list room for the rows that the mouse clicks aim at.
        main_->resize(1000, 700);
    }
    // Goes to the page through its navigation button, as a user would. The result is null when the
    // window is not exposed in time, which is why callers verify it before using it.
    ContactsPage* openPage()
    {
        main_->show();
        main_->findNavButton(QStringLiteral("toolbar06"))->click();
        if (!QTest::qWaitForWindowExposed(main_.get())) return nullptr;
        return page();
    }
    // Groups and contacts are both nodes of this tree, so either kind of key works. Scrolling
    // comes first because visualRect gives the position in the viewport as it is scrolled now, and
    // a row outside it could not be hit. The event goes to the viewport, the widget that receives
    // a view's mouse input.
    void clickTree(qint64 keyid)
    {
        const QModelIndex i = page()->treeModel()->indexOfKey(keyid);
        page()->tree()->scrollTo(i);
        QTest::mouseClick(page()->tree()->viewport(), Qt::LeftButton, {}, page()->tree()->visualRect(i).center());
    }
    // Key 0 asks for a new contact. A repeated call with the key of an open editor returns that
    // same window, and each call that loads the row adds one to its readcount, so tests that check
    // that column must count their calls here.
    ContactEditor* editorOf(qint64 keyid) { return qobject_cast<ContactEditor*>(Contacts::ShowContactEditor(keyid)); }
    // Saves with a changed name, so that the editor has something to write.
    static void typeName(ContactEditor* e, const QString& name)
    {
        lineEdit(e, "uname")->setText(name);
    }

private Q_SLOTS:
    // The home is reset before anything can read settings or files from it, so a test starts
    // without leftovers of the one before.
    void init()
    {
        TestHome::reset();
        InstallModules();
        // In place before the test body, as a message box with nobody to answer it would block the
        // run. When no answer is queued a question gets one that goes ahead; the second 删除 in the
        // delete test relies on that.
        boxes_ = std::make_unique<MsgBoxAnswerer>();
    }
    // Runs after a failed test too, when editors may still be open with unsaved changes. Editors
    // go first, then the hooks, then the program itself.
    void cleanup()
    {
        // openEditors returns its own list, so closing windows does not disturb the loop.
        for (ContactEditor* e : openEditors()) {
            e->setAttribute(Qt::WA_DeleteOnClose, true);
            // A modified editor asks on closing whether to save. The queued No keeps this clean-up
            // from writing to the database; nothing is queued for an unmodified editor, as the
            // answer would be left over for a later question.
            if (e->isModified()) boxes_->queue(QMessageBox::No);
            e->close();
        }
        QApplication::processEvents();
        // These hooks belong to the whole process, and some of the functions set by tests hold
        // references to the test's local variables. They must be gone before another test opens an
        // editor.
        Contacts::SetContactDateDialog({});
        Contacts::SetPersonReminderDialogs({});
        ContactFileDialogs::reset();
        Shell::setHandler({});
        // The window goes before the account and services that it uses. The message box answerer
        // goes last, so a question raised during this teardown is still answered.
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
        // processEvents does not carry out deferred deletes posted at the same loop level. Sending
        // them here frees the closed editors now instead of in the middle of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- end to end and where the editor opens

    void endToEndFromTheContactsPage()
    {
        startProgram();
        const qint64 g = addGroup("朋友");
        const qint64 k = addContact("张三", g, {{"umtel", "139"}});
        ContactsPage* p = openPage();
        QVERIFY(p);
        p->tree()->expandAll();
        clickTree(g);
        QCOMPARE(p->listModel()->rowCount(), 1);
        const QModelIndex row = p->listModel()->index(0, 0);
        // The events are sent at the row's centre in the viewport. The click makes the row
        // current, and the double-click that follows opens its editor.
        QTest::mouseClick(p->list()->viewport(), Qt::LeftButton, {}, p->list()->visualRect(row).center());
        QTest::mouseDClick(p->list()->viewport(), Qt::LeftButton, {}, p->list()->visualRect(row).center());
        QTRY_COMPARE(openEditors().size(), 1);
        ContactEditor* e = openEditors().first();
        // The object name carries the key, so an editor can be told apart by contact; a new
        // contact's editor takes on such a name with its first save.
        QCOMPARE(e->objectName(), QStringLiteral("formuseredit%1").arg(k));
        QCOMPARE(e->windowTitle(), QStringLiteral("张三"));
        QCOMPARE(e->size(), QSize(718, 671));
        QCOMPARE(lineEdit(e, "umtel")->text(), QStringLiteral("139"));
        QLineEdit* mobile = lineEdit(e, "umtel");
        // Without the selection the typed digits would be added to the stored 139 instead of
        // replacing it.
        mobile->selectAll();
        QTest::keyClicks(mobile, "13800001111");
        QVERIFY(e->isModified());
        QVERIFY(TestWidgets::triggerAction(e, "保存并关闭"));
        QTRY_VERIFY(openEditors().isEmpty());
        QCOMPARE(column(k, "umtel").toString(), QStringLiteral("13800001111"));
        // The list follows the notice of the save.
        const int mobileColumn = p->listColumns().indexOf("umtel");
        // indexOf gives -1 when the list does not show the column; the check rules that out before
        // the index is used below.
        QVERIFY(mobileColumn > 0);
        QTRY_COMPARE(p->listModel()->index(0, mobileColumn).data().toString(), QStringLiteral("13800001111"));

        // Ctrl+Shift+C (hotkey06): a new contact's editor.
        main_->activateWindow();
        // Qt fires a window's shortcuts only while the window is active, and the editor that just
        // closed may have held the activation.
        QVERIFY(QTest::qWaitForWindowActive(main_.get()));
        QTest::keyClick(main_.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(openEditors().size(), 1);
        QCOMPARE(openEditors().first()->windowTitle(), QStringLiteral("新人脉"));
        QVERIFY(openEditors().first()->isNewContact());
    }

    // Runs through the ways to open an editor and counts windows after each: the new contact's
    // editor is shared by menu and tray, and the three openings of the stored contact share a
    // second one.
    void everyOpenerReachesTheEditor()
    {
        startProgram();
        const qint64 k = addContact("李四");
        QVERIFY(openPage());
        // 操作 › 新建人脉 and the tray's item.
        QAction* op = nullptr;
        for (QAction* a : main_->operationMenu()->actions())
            if (a->text() == QStringLiteral("新建人脉")) op = a;
        // The pointer stays null when no action has the text, so this fails cleanly before the
        // pointer is used.
        QVERIFY(op && op->isVisible());
        QCOMPARE(op->shortcut(), QKeySequence("Ctrl+Shift+C"));
        op->trigger();
        QCOMPARE(openEditors().size(), 1);
        QVERIFY(openEditors().first()->isNewContact());
        QAction* tray = nullptr;
        for (QAction* a : main_->icoPopupMenu()->actions())
            if (a->text() == QStringLiteral("新建人脉")) tray = a;
        QVERIFY(tray && tray->isVisible());
        // The same new-contact editor comes to the front.
        tray->trigger();
        QCOMPARE(openEditors().size(), 1);
        // The page's 新人脉 and Ctrl+N.
        QVERIFY(page()->supports(ViewCommand::NewItem));
        // An internal link, a search hit and the reminder pop-up's entry.
        services_->openInternalLink(InternalLink::token("Contact", k));
        // Two windows: the new contact's editor from the menu and the one for k. The search and
        // reminder openings below must find the second again and leave the number at 2.
        QTRY_COMPARE(openEditors().size(), 2);
        QVERIFY(GlobalSearch::opener(SearchTarget::Contact));
        GlobalSearch::opener(SearchTarget::Contact)(k);
        QCOMPARE(openEditors().size(), 2);
        QVERIFY(ReminderOpenerFor(3));
        // The reminder opener takes its key as text, unlike the search opener, which takes the
        // number.
        ReminderOpenerFor(3)(QString::number(k));
        QCOMPARE(openEditors().size(), 2);
        // Each of the three openings counts one reading.
        QCOMPARE(column(k, "readcount").toInt(), 3);
    }

    // Pins two behaviours: an unmodified editor is loaded again from its row, while a modified one
    // only comes to the front, so that the user's typing is not lost.
    void openingAgainReloadsOrRaises()
    {
        startProgram();
        const qint64 k = addContact("王五", 0, {{"readcount", 5}});
        ContactEditor* e = editorOf(k);
        QVERIFY(e);
        QCOMPARE(editorOf(k), e);
        // Starts at 5, plus one for the first opening and one for the reload by the second, makes
        // 7.
        QCOMPARE(column(k, "readcount").toInt(), 7);
        // An editor with unsaved changes is raised as it is.
        lineEdit(e, "unc")->setText("小五");
        QCOMPARE(editorOf(k), e);
        QCOMPARE(lineEdit(e, "unc")->text(), QStringLiteral("小五"));
        // Still 7: the third call neither loaded the row nor counted a reading.
        QCOMPARE(column(k, "readcount").toInt(), 7);
        QVERIFY(e->isModified());
    }

    // ---- saving

    void emptyNameWritesNothing()
    {
        startProgram();
        ContactEditor* e = editorOf(0);
        lineEdit(e, "umtel")->setText("139");
        // Moves away from the first page on purpose. The refusal must bring the user back to page
        // 0, where the missing name is to be typed, and that shows only if another page was
        // current.
        e->pageTabs->setCurrentIndex(3);
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        QCOMPARE(boxes_->last(), QStringLiteral("请输入姓名！"));
        // The phone number was filled in, but a refused save must not leave a row without a name
        // behind.
        QCOMPARE(count("select count(*) from userinfo"), 0);
        QCOMPARE(e->pageTabs->currentIndex(), 0);
        QVERIFY(e->isVisible());
    }

    void newContactSplitsNameAndGoesUnderTheSelectedGroup()
    {
        startProgram();
        const qint64 g = addGroup("同学");
        addContact("甲", g, {{"nodeindex", 1}});
        const qint64 b = addContact("乙", g, {{"nodeindex", 2}});
        ContactsPage* p = openPage();
        QVERIFY(p);
        p->tree()->expandAll();
        // The selected node is a contact, not a group. The new contact must become its sibling in
        // group g and not its child.
        clickTree(b);
        ContactEditor* e = editorOf(0);
        typeName(e, "王小明");
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        const qint64 k = e->keyid();
        QVERIFY(k > 0);
        QCOMPARE(e->objectName(), QStringLiteral("formuseredit%1").arg(k));
        QCOMPARE(e->windowTitle(), QStringLiteral("王小明"));
        QCOMPARE(column(k, "nodeparentkey").toLongLong(), g);
        QCOMPARE(column(k, "nodelevel").toInt(), 2);
        // The siblings hold 1 and 2, so the new contact is put after them with 3. Its level is 2
        // because the group is at the top level, 1.
        QCOMPARE(column(k, "nodeindex").toInt(), 3);
        QCOMPARE(column(k, "nodetype").toInt(), 2);
        QCOMPARE(column(k, "readcount").toInt(), 1);
        // "2" marks a row whose fields are stored as plain text. Opening a legacy row and saving
        // it ends with the same mark.
        QCOMPARE(column(k, "kzfield2").toString(), QStringLiteral("2"));
        // The initials come from the pronunciation of each character: 王 W, 小 X, 明 M. The name is
        // also split into 王 in text30 and 小明 in text44.
        QCOMPARE(column(k, "kzfield1").toString(), QStringLiteral("WXM"));
        QCOMPARE(column(k, "text30").toString(), QStringLiteral("王"));
        QCOMPARE(column(k, "text44").toString(), QStringLiteral("小明"));
        // This value and the country below were not entered by the test; they are what the editor
        // of a new contact starts with, and the first save has to write them too.
        QCOMPARE(column(k, "ulevel").toInt(), 2);
        QCOMPARE(column(k, "ugj2").toString(), QStringLiteral("中国"));
        QVERIFY(!column(k, "inserttime").toString().isEmpty());
        // The page puts it into the group's node.
        QTRY_VERIFY(p->treeModel()->findNode(k));
        QCOMPARE(p->treeModel()->findNode(k)->parent->keyid, g);
        // A second save updates the same row.
        lineEdit(e, "umtel")->setText("1");
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        // The three are 甲, 乙 and 王小明. The group has another nodetype and is not counted, and the
        // second save must not add a fourth.
        QCOMPARE(count("select count(*) from userinfo where nodetype=2"), 3);
        // Without a selection in the tree: the top level.
        p->tree()->setCurrentIndex(QModelIndex());
        ContactEditor* f = editorOf(0);
        // The first editor got a key with its save, so it no longer counts as the new contact's
        // editor and key 0 opens a fresh window.
        QVERIFY(f != e);
        typeName(f, "Bob");
        QVERIFY(TestWidgets::triggerAction(f, "保存"));
        QCOMPARE(column(f->keyid(), "nodeparentkey").toLongLong(), 0);
        QCOMPARE(column(f->keyid(), "nodelevel").toInt(), 1);
        // Without a Chinese family name the split is still after the first character: "Bob"
        // becomes "B" and "ob".
        QCOMPARE(column(f->keyid(), "text30").toString(), QStringLiteral("B"));
        QCOMPARE(column(f->keyid(), "text44").toString(), QStringLiteral("ob"));
    }

    // Fills the enciphered columns of an old row, opens it, changes a single field and saves. The
    // row must come out plain as a whole: its one mark covers the row, so a mix of enciphered and
    // plain columns could not be read back.
    void legacyRowOpensDecipheredAndSavesPlain()
    {
        startProgram();
        // The list is one comma-separated text in lower case. It is matched against the columns
        // the table really has, so each filler such as 值umtel goes into an existing column.
        const QStringList listed = CryptFieldList().split(',', Qt::SkipEmptyParts);
        Fields values;
        for (const QString& c : Db().columns("userinfo"))
            if (listed.contains(c.toLower()) && c.toLower() != "uname") values.insert(c.toLower(), "值" + c.toLower());
        // These come after the loop because insert replaces an earlier value: the anniversary
        // needs a readable date, not a filler text.
        values.insert("ujhjnr", "05-20");
        values.insert("jnrfmt", "阳历");
        const qint64 k = addLegacyContact("老朋友", 0, values);
        // Makes sure that the row is enciphered in the database. With a plain row the checks below
        // would pass without deciphering anything.
        QVERIFY(column(k, "umtel").toString() != QStringLiteral("值umtel"));
        ContactEditor* e = editorOf(k);
        QCOMPARE(lineEdit(e, "uname")->text(), QStringLiteral("老朋友"));
        QCOMPARE(lineEdit(e, "umtel")->text(), QStringLiteral("值umtel"));
        QCOMPARE(e->windowTitle(), QStringLiteral("老朋友"));
        lineEdit(e, "unc")->setText("新昵称");
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        QCOMPARE(column(k, "kzfield2").toString(), QStringLiteral("2"));
        QCOMPARE(column(k, "uname").toString(), QStringLiteral("老朋友"));
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // unc was edited in between and no longer holds its filler; its new value is checked
            // after the loop.
            if (it.key() == "unc" || it.key() == "jnrfmt") continue;
            QCOMPARE(column(k, it.key()).toString(), it.value().toString());
        }
        QCOMPARE(column(k, "unc").toString(), QStringLiteral("新昵称"));
    }

    // The editor loaded uqq as "2". If a save wrote back all its controls, it would put that old
    // value over the "22" written meanwhile; only the changed phone number may be written.
    void savesOnlyWhatTheUserChanged()
    {
        startProgram();
        const qint64 k = addContact("甲", 0, {{"umtel", "1"}, {"uqq", "2"}});
        ContactEditor* e = editorOf(k);
        lineEdit(e, "umtel")->setText("11");
        // Written elsewhere meanwhile.
        QVERIFY(Db().exec("update userinfo set uqq='22' where keyid=?", {k}));
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        QCOMPARE(column(k, "umtel").toString(), QStringLiteral("11"));
        QCOMPARE(column(k, "uqq").toString(), QStringLiteral("22"));
    }

    // Breaks the save part way by taking away a table it needs, then checks three things: the
    // database is as before, the editor still holds the typed values, and the same save succeeds
    // once the table is back.
    void failedSaveLeavesNothingHalfWritten()
    {
        startProgram();
        const qint64 k = addContact("甲", 0, {{"umtel", "1"}});
        ContactEditor* e = editorOf(k);
        lineEdit(e, "umtel")->setText("2");
        e->labelsEdit->setText("同事");
        // The label links cannot be written: the whole save fails.
        QVERIFY(Db().exec("alter table userlinkplace rename to userlinkplace_gone"));
        // This action clears the editor for the next contact after a successful save. Used here,
        // it would lose the user's input if the clearing did not depend on the result.
        QVERIFY(TestWidgets::triggerAction(e, "保存并新增"));
        QCOMPARE(boxes_->last(), QStringLiteral("保存失败！"));
        QCOMPARE(column(k, "umtel").toString(), QStringLiteral("1"));
        // Saving a new label also enters its name in userplaces. An empty table shows that this
        // part was rolled back with the rest.
        QCOMPARE(count("select count(*) from userplaces"), 0);
        // Nothing was cleared, the window stays, still modified.
        QCOMPARE(lineEdit(e, "umtel")->text(), QStringLiteral("2"));
        QCOMPARE(e->keyid(), k);
        QVERIFY(e->isModified());
        QVERIFY(TestWidgets::triggerAction(e, "保存并关闭"));
        // The same failure through the other action: closing must wait for a save that succeeded.
        QVERIFY(e->isVisible());
        QVERIFY(Db().exec("alter table userlinkplace_gone rename to userlinkplace"));
        QVERIFY(TestWidgets::triggerAction(e, "保存并新增"));
        // No field was typed again, so the failed attempts must have kept the change marked as
        // unsaved; otherwise this save would have had nothing to write.
        QCOMPARE(column(k, "umtel").toString(), QStringLiteral("2"));
        QVERIFY(e->isNewContact());
        QCOMPARE(lineEdit(e, "uname")->text(), QString());
        QCOMPARE(e->windowTitle(), QStringLiteral("新人脉"));
    }

    void labelsAndChoiceLists()
    {
        startProgram();
        const qint64 k = addContact("甲");
        ContactEditor* e = editorOf(k);
        // A comma and a run of blanks both separate labels, and the double blank must not yield an
        // empty one: a, b and c make three.
        e->labelsEdit->setText("a,b  c");
        QComboBox* nation = combo(e, "text3");
        QCOMPARE(nation->count(), 57);
        // The trailing blank belongs to the list entry. Without it findText gives -1, and the
        // value has to be stored with the blank so that it matches the entry at the next load.
        nation->setCurrentIndex(nation->findText("维吾尔族 "));
        QComboBox* type = combo(e, "text32");
        // Typed text that is not in the fixed list. It is stored as typed and is offered later in
        // another contact's list.
        type->setEditText("老客户");
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        QCOMPARE(count("select count(*) from userlinkplace where keyid=?", {k}), 3);
        QCOMPARE(count("select count(*) from userplaces"), 3);
        QCOMPARE(column(k, "text3").toString(), QStringLiteral("维吾尔族 "));
        QCOMPARE(column(k, "text32").toString(), QStringLiteral("老客户"));
        // A label with a blank survives a load and a save as one.
        Db().exec("delete from userlinkplace");
        // Written past the editor, in which an unquoted blank would split the label in two.
        Db().exec("insert into userlinkplace (keyid,placename) values (?,'老 同学')", {k});
        e->close();
        QTRY_VERIFY(openEditors().isEmpty());
        ContactEditor* again = editorOf(k);
        // On loading, a label with a blank is put in quotes and followed by a separating blank, so
        // that splitting the text again gives one label and not 老 and 同学.
        QCOMPARE(again->labelsEdit->text(), QStringLiteral("\"老 同学\" "));
        // Without a change the save would have nothing to write, and the label would not go
        // through the round trip.
        lineEdit(again, "unc")->setText("x");
        QVERIFY(TestWidgets::triggerAction(again, "保存"));
        QCOMPARE(count("select count(*) from userlinkplace where keyid=?", {k}), 1);
        QCOMPARE(Db().scalar("select placename from userlinkplace where keyid=?", {k}).toString(), QStringLiteral("老 同学"));
        // The value lists offer what the rows hold.
        ContactEditor* other = editorOf(0);
        QVERIFY(comboItems(combo(other, "text32")).contains("老客户"));
        // The whole list in order, with the empty choice first. The circle test relies on this
        // order when it picks index 2 for 男.
        QCOMPARE(comboItems(combo(other, "uxb")), QStringList({"", "女", "男"}));
    }

    // Covers the three ways a close can go: discard, save, and no question at all. The answers are
    // queued first, because the question is modal and is answered while the closing call is still
    // running.
    void closingAsksAboutChanges()
    {
        startProgram();
        const qint64 k = addContact("甲");
        ContactEditor* e = editorOf(k);
        lineEdit(e, "umtel")->setText("5");
        boxes_->queue(QMessageBox::No);
        QVERIFY(TestWidgets::triggerAction(e, "关闭"));
        QCOMPARE(boxes_->last(), QStringLiteral("信息已经修改是否保存？"));
        QCOMPARE(boxes_->requests().last().icon, QMessageBox::Warning);
        QTRY_VERIFY(openEditors().isEmpty());
        QVERIFY(column(k, "umtel").toString().isEmpty());
        e = editorOf(k);
        lineEdit(e, "umtel")->setText("6");
        boxes_->queue(QMessageBox::Yes);
        e->close();
        QTRY_VERIFY(openEditors().isEmpty());
        QCOMPARE(column(k, "umtel").toString(), QStringLiteral("6"));
        // Unchanged: closes without a question.
        e = editorOf(k);
        // Forgets the earlier boxes, so that the count below stands for this close alone.
        boxes_->clear();
        e->close();
        QCOMPARE(boxes_->count(), 0);
    }

    // Sets up one row in each table that refers to a contact, then deletes the contact and looks
    // for remains. The linked task is not the contact's property: it must stay and only lose its
    // link.
    void deleteRemovesTheContactAndWhatBelongsToIt()
    {
        startProgram();
        const qint64 k = addContact("甲");
        Db().exec("insert into mytask (rctitle,wprnum) values ('t',1)");
        const qint64 task = Db().lastInsertId();
        Db().exec("insert into userlinkplace (keyid,placename) values (?,'a')", {k});
        // Two rows for one contact: flag 2 is a contact record and flag 1 a link to a task. Only
        // the link gets a linkid, in the next statement.
        Db().exec("insert into useraction (useruid,flag,titlemsg) values (?,2,'r'),(?,1,'t')", {k, k});
        Db().exec("update useraction set linkid=? where flag=1", {task});
        Db().exec("insert into usertable (groupid,title) values (?,'call')", {k});
        Db().exec("insert into doc (dbid,dbtype,filename,filesize) values (?,6,'/nowhere/a.txt','-1')", {k});
        QDir().mkpath(Account().photoDir);
        const QString copy = Account().photoDir + "p.png";
        writePicture("p.png", Qt::red);
        QVERIFY(QFile::copy(TestHome::path() + "p.png", copy));
        // filetype 0 stands for a picture copied into the photo folder. Such a copy belongs to the
        // contact, so deleting the contact must remove the file as well as the row.
        Db().exec("insert into userpic (useruid,filename,filetype) values (?,?,0)", {k, copy});
        ContactsPage* p = openPage();
        QVERIFY(p);
        QVERIFY(p->treeModel()->findNode(k));
        ContactEditor* e = editorOf(k);
        QVERIFY(e->actDelete->isEnabled());
        // First a refusal, after which the row must still be there. For the second 删除 nothing is
        // queued, and the default answer confirms it.
        boxes_->queue(QMessageBox::No);
        QVERIFY(TestWidgets::triggerAction(e, "删除"));
        QCOMPARE(boxes_->last(), QStringLiteral("确定删除该人脉以及与之有关的所有数据吗？"));
        QCOMPARE(count("select count(*) from userinfo where keyid=?", {k}), 1);
        QVERIFY(TestWidgets::triggerAction(e, "删除"));
        QTRY_VERIFY(openEditors().isEmpty());
        for (const char* sql : {"select count(*) from userinfo where keyid=?", "select count(*) from userlinkplace where keyid=?",
                                "select count(*) from useraction where useruid=?", "select count(*) from userpic where useruid=?",
                                "select count(*) from usertable where groupid=?",
                                "select count(*) from doc where dbtype=6 and dbid=?"})
            QCOMPARE(count(QString::fromLatin1(sql), {k}), 0);
        QVERIFY(!QFile::exists(copy));
        QCOMPARE(count("select count(*) from mytask where id=?", {task}), 1);
        // wprnum goes along with the contacts linked to the task: it was set to 1 for this link
        // and must be back at 0.
        QCOMPARE(count("select wprnum from mytask where id=?", {task}), 0);
        QTRY_VERIFY(!p->treeModel()->findNode(k));
        // A new contact has nothing to delete.
        QVERIFY(!editorOf(0)->actDelete->isEnabled());
    }

    // ---- the circle

    void circleRoundTripsAndNestedEditors()
    {
        startProgram();
        // keyid 1 names no row: its member keeps the stored name.
        Db().exec("delete from userinfo where keyid=?", {addContact("过客")});
        const qint64 member = addContact("李 四", 0, {{"uxb", "女"}});
        // A table may hand out a freed key again. If this contact got key 1, both entries of the
        // stored circle would name the same row and the case of a missing row would not be
        // covered.
        QVERIFY(member > 1);
        // An entry is key, equals sign, name, and is ended by the character 0x18, the last one
        // too. The names contain a blank to show that a blank does not end an entry.
        const QString stored = QStringLiteral("1=张 三") + QChar(0x18) + QString::number(member) + "=旧名" + QChar(0x18);
        const qint64 k = addContact("甲", 0, {{"linkuser", stored}});
        ContactEditor* e = editorOf(k);
        const QVector<ContactCircleMember> members = e->circlePage->members();
        QCOMPARE(members.size(), 2);
        QCOMPARE(members[0].name, QStringLiteral("张 三")); // no such row: the stored name
        // The icon follows the sex: 1 for 女, 0 for 男, and 2 where none is known, as here, where
        // there is no row to read it from.
        QCOMPARE(members[0].icon, 2);
        QCOMPARE(members[1].name, QStringLiteral("李 四")); // its row's name and sex
        QCOMPARE(members[1].icon, 1);
        lineEdit(e, "unc")->setText("x");
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        // Saving writes the names as shown now. 旧名 gives way to the row's current name 李 四, while
        // 张 三 stays, since no row could supply a newer one.
        QCOMPARE(column(k, "linkuser").toString(),
                 QStringLiteral("1=张 三") + QChar(0x18) + QString::number(member) + "=李 四" + QChar(0x18));

        // 新建人脉 in a nested editor adds the new contact.
        {
            // Has to be set up before newMember is called, because that call runs the modal editor
            // and returns only after the function here has closed it.
            WhenShown<ContactEditor> nested([](ContactEditor* n) {
                QVERIFY(!n->isModeless());
                // Only saving together with closing is offered in a nested editor, so one call
                // brings back one contact for the circle.
                QVERIFY(!n->actSave->isVisible());
                QVERIFY(!n->actSaveNew->isVisible());
                lineEdit(n, "uname")->setText("丙");
                combo(n, "uxb")->setCurrentIndex(2);
                n->actSaveClose->trigger();
            }, e);
            e->circlePage->newMember();
            QVERIFY(nested.fired());
        }
        QCOMPARE(e->circlePage->members().size(), 3);
        QCOMPARE(e->circlePage->members().last().name, QStringLiteral("丙"));
        QCOMPARE(e->circlePage->members().last().icon, 0);
        QVERIFY(e->isModified());
        // A member deleted in its nested editor leaves the circle.
        e->circlePage->list()->setCurrentIndex(e->circlePage->model()->index(1, 0));
        {
            WhenShown<ContactEditor> nested([](ContactEditor* n) { n->actDelete->trigger(); }, e);
            // Row 1 is 李 四, whose contact exists and can be opened. The deletion in the nested
            // editor removes the real contact from the database, not just the circle's entry.
            e->circlePage->openMember();
            QVERIFY(nested.fired());
        }
        QCOMPARE(count("select count(*) from userinfo where keyid=?", {member}), 0);
        QCOMPARE(e->circlePage->members().size(), 2);
        QCOMPARE(e->circlePage->members().first().name, QStringLiteral("张 三"));
        // 移除.
        e->circlePage->list()->setCurrentIndex(e->circlePage->model()->index(0, 0));
        e->circlePage->removeMember();
        QCOMPARE(e->circlePage->members().size(), 1);
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        // Only the contact made in the nested editor is left. A member's keyid is text, so the
        // plus signs join strings: its key, "=丙" and the ending character.
        QCOMPARE(column(k, "linkuser").toString(), e->circlePage->members().first().keyid + "=丙" + QChar(0x18));
    }

    // ---- captions, places, addresses

    void customCaptions()
    {
        startProgram();
        ContactEditor* e = editorOf(0);
        // Custom captions are numbered from 1. The number ties the parts together: caption 1 is
        // the label mylab1, the key mylab1 in the settings file, and field1 when the program asks
        // for the caption.
        ContactCaptionLabel* label = e->customCaption(1);
        QVERIFY(label);
        QCOMPARE(label->objectName(), QStringLiteral("mylab1"));
        QCOMPARE(label->text(), QStringLiteral("自定义1"));
        {
            WhenShown<ContactCaptionDialog> dlg([](ContactCaptionDialog* d) {
                QCOMPARE(d->windowTitle(), QStringLiteral("修改"));
                QCOMPARE(d->edit()->selectedText(), QStringLiteral("自定义1"));
                // The dialog itself accepts this text; the comma is refused after it has closed,
                // so the label keeps its caption and the user has to click it again for another
                // try.
                d->edit()->setText("a,b");
                d->accept();
            });
            QTest::mouseClick(label, Qt::LeftButton);
            QVERIFY(dlg.fired());
        }
        QCOMPARE(boxes_->last(), QStringLiteral("信息中不能包含字符[, = \"]"));
        QCOMPARE(label->text(), QStringLiteral("自定义1"));
        {
            WhenShown<ContactCaptionDialog> dlg([](ContactCaptionDialog* d) {
                d->edit()->setText("爱好");
                d->accept();
            });
            QTest::mouseClick(label, Qt::LeftButton);
            QVERIFY(dlg.fired());
        }
        QCOMPARE(label->text(), QStringLiteral("爱好"));
        QCOMPARE(IniFile(ConfigIniPath()).readString("USERLABLE", "mylab1"), QStringLiteral("爱好"));
        QCOMPARE(Settings().userFieldCaption("field1"), QStringLiteral("爱好"));
        // Captions belong to the program, not to a contact, so an editor for somebody else shows
        // the new one too. Number 2 was not renamed and keeps its default.
        ContactEditor* next = editorOf(addContact("乙"));
        QCOMPARE(next->customCaption(1)->text(), QStringLiteral("爱好"));
        QCOMPARE(next->customCaption(2)->text(), QStringLiteral("自定义2"));
    }

    // The three boxes depend on each other: the country fills the provinces and the province fills
    // the cities. A change further up must empty the lists below it, yet the boxes stay editable
    // for places the program has no list for.
    void placeLists()
    {
        startProgram();
        ContactEditor* e = editorOf(0);
        QComboBox* country = combo(e, "ugj2");
        QComboBox* province = combo(e, "usf2");
        QComboBox* city = combo(e, "text2");
        QCOMPARE(country->currentText(), QStringLiteral("中国"));
        QCOMPARE(country->itemText(0), QStringLiteral("中国"));
        QVERIFY(country->count() > 100);
        QCOMPARE(comboItems(province).size(), 34);
        province->setCurrentIndex(province->findText("广东省"));
        QVERIFY(comboItems(city).contains("深圳市"));
        // Choosing a place counts as a change by the user, although filling the boxes at the start
        // did not prevent an unmodified editor from closing without a question.
        QVERIFY(e->isModified());
        // Another country: no provinces; typing stays possible.
        country->setCurrentIndex(country->findText("日本"));
        // The Chinese provinces must not stay on offer under another country. An empty list with
        // free typing takes their place, and the typed 东京都 is stored as it is.
        QCOMPARE(province->count(), 0);
        province->setEditText("东京都");
        lineEdit(e, "uname")->setText("山田");
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        QCOMPARE(column(e->keyid(), "ugj2").toString(), QStringLiteral("日本"));
        QCOMPARE(column(e->keyid(), "usf2").toString(), QStringLiteral("东京都"));
        // A stored province lists its cities when the contact opens.
        const qint64 k = addContact("乙", 0, {{"ugj2", "中国"}, {"usf2", "四川省"}, {"text2", "成都市"}});
        ContactEditor* f = editorOf(k);
        // The stored city must survive the loading order: filling the city list for 四川省 may not
        // replace the text 成都市 with the first entry.
        QCOMPARE(combo(f, "text2")->currentText(), QStringLiteral("成都市"));
        QVERIFY(comboItems(combo(f, "text2")).contains("绵阳市"));
    }

    void withoutThePlaceFileOnlyChina()
    {
        startProgram();
        QDir().mkpath(AppDir() + "res");
        // The file exists but holds no database. That is harder than a missing file, since it can
        // be found and opened and only reading the places fails. It has to be in place before the
        // editor is made.
        QFile bad(PlaceNames::filePath());
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a database");
        bad.close();
        ContactEditor* e = editorOf(0);
        // 中国 does not come from the file and stays on offer; provinces and cities do come from it
        // and are empty. The editor must open all the same.
        QCOMPARE(comboItems(combo(e, "ugj2")), QStringList({"中国"}));
        QCOMPARE(combo(e, "usf2")->count(), 0);
        QCOMPARE(combo(e, "text2")->count(), 0);
    }

    void addressesAndWebPage()
    {
        startProgram();
        QList<QUrl> opened;
        // Takes the place of the desktop's own opening and keeps the addresses in a list.
        // Returning true reports each as opened.
        Shell::setHandler([&](const QUrl& u) {
            opened << u;
            return true;
        });
        ContactEditor* e = editorOf(0);
        // The buttons are found by object name, which is open_ followed by the column of the field
        // beside them.
        auto click = [e](const char* name) {
            e->findChild<QToolButton*>(QString::fromLatin1(name))->click();
        };
        click("open_uemail"); // empty: nothing
        QVERIFY(opened.isEmpty());
        lineEdit(e, "uemail")->setText(" a@example.com ");
        lineEdit(e, "text1")->setText("b@example.com");
        click("open_uemail");
        click("open_text1");
        QCOMPARE(opened.size(), 2);
        // The blanks around the typed address are cut off before the mailto address is built.
        QCOMPARE(opened[0], QUrl("mailto:a@example.com"));
        QCOMPARE(opened[1], QUrl("mailto:b@example.com"));
        lineEdit(e, "uhtml")->setText("www.example.com");
        click("open_uhtml");
        QCOMPARE(opened.size(), 3);
        // An address typed without a scheme gets http in front, so that it is opened as a web page
        // and not taken for a file name.
        QCOMPARE(opened[2].scheme(), QStringLiteral("http"));
        QCOMPARE(opened[2].host(), QStringLiteral("www.example.com"));
        // A path, a file address and a script are not web pages. Each must be turned down without
        // reaching the handler, so the count below stays at 3.
        for (const char* notWeb : {"/bin/sh", "file:///etc/passwd", "javascript:alert(1)"}) {
            lineEdit(e, "uhtml")->setText(QString::fromLatin1(notWeb));
            click("open_uhtml");
        }
        QCOMPARE(opened.size(), 3);
    }

    // ---- portrait

    void portraitIsStoredClearedAndKept()
    {
        startProgram();
        const QString file = writePicture("face.png", QColor(0, 128, 255), QSize(60, 30));
        // Stands in for the file dialog. The path is captured by value, so the function does not
        // depend on this test's variables.
        ContactFileDialogs::openPicture = [file](QWidget*) { return file; };
        const qint64 k = addContact("甲");
        ContactEditor* e = editorOf(k);
        QVERIFY(!e->hasPortrait());
        QVERIFY(e->addPortraitButton->isVisibleTo(e));
        e->addPortraitButton->click();
        QVERIFY(e->hasPortrait());
        QVERIFY(!e->addPortraitButton->isVisibleTo(e));
        // The 60 by 30 picture is brought to 80 by 80 when it is added, and the stored JPEG has
        // the same size.
        QCOMPARE(e->portraitBox->pixmap().size(), QSize(80, 80));
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        const QByteArray first = Db().scalar("select mypic from userinfo where keyid=?", {k}).toByteArray();
        QVERIFY(!first.isEmpty());
        QCOMPARE(column(k, "pictype").toString(), QStringLiteral("jpg"));
        QCOMPARE(QImage::fromData(first).size(), QSize(80, 80));
        // Saved again without touching it: the very same bytes.
        lineEdit(e, "unc")->setText("x");
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        // JPEG loses detail each time it is encoded. A save that encoded the shown picture again
        // would change the bytes and wear the portrait down a little every time.
        QCOMPARE(Db().scalar("select mypic from userinfo where keyid=?", {k}).toByteArray(), first);
        e->close();
        QTRY_VERIFY(openEditors().isEmpty());
        e = editorOf(k);
        QVERIFY(e->hasPortrait());
        // Save as offers its file; an existing name is asked about.
        const QString target = TestHome::path() + "out.jpg";
        // Makes sure that the first save as meets no existing file, so that only the second one
        // asks about overwriting.
        QFile::remove(target);
        QString offered;
        ContactFileDialogs::saveFile = [target, &offered](QWidget*, const QString& proposed) -> QString {
            offered = proposed;
            return target;
        };
        e->actSavePortrait->trigger();
        QCOMPARE(offered, QStringLiteral("up.jpg"));
        QCOMPARE(QFile(target).size(), first.size());
        boxes_->queue(QMessageBox::No);
        e->actSavePortrait->trigger();
        QCOMPARE(boxes_->last(), QStringLiteral("文件已经存在，确认覆盖吗？"));
        // Removed and saved: none after the next load.
        e->actRemovePortrait->trigger();
        QVERIFY(!e->hasPortrait());
        lineEdit(e, "unc")->setText("y");
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        // Removing must leave NULL in the column, not an empty value, and the next load then shows
        // the contact without a portrait.
        QVERIFY(Db().scalar("select mypic from userinfo where keyid=?", {k}).isNull());
        e->close();
        QTRY_VERIFY(openEditors().isEmpty());
        QVERIFY(!editorOf(k)->hasPortrait());
    }

    // ---- dates and the person reminder

    void birthdaysThroughTheDateDialog()
    {
        startProgram();
        // The dialog function below refers to this variable and does not copy it, so changing it
        // here decides what the next click on the button gets.
        ContactDateAnswer answer = gregorian(QDate(1985, 1, 20));
        ContactDateRequest asked;
        Contacts::SetContactDateDialog([&](QWidget*, const ContactDateRequest& r) {
            asked = r;
            return answer;
        });
        // The birthday and the anniversary have separate day counts. The anniversary's 2 is there
        // to show that changing the birthday leaves it alone.
        const qint64 k = addContact("甲", 0, {{"srtxsj", -1}, {"jnrtxsj", 2}});
        ContactEditor* e = editorOf(k);
        QVERIFY(e->birthdayButton->isVisibleTo(e));
        e->birthdayButton->click();
        QCOMPARE(asked.daysAhead, -1); // the dialog opens with its box unticked
        QVERIFY(!asked.anniversary);
        QCOMPARE(e->birthdayText->text(), QStringLiteral("阳历1985年01月20日"));
        QVERIFY(e->isModified());
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        // The animal goes by the lunar year. The lunar new year of 1985 came on 20 February, so 20
        // January still belongs to the year of the rat that began in 1984. The star sign goes by
        // the solar date, and 20 January is the first day of 水瓶座.
        QCOMPARE(column(k, "usx").toString(), QStringLiteral("鼠"));
        QCOMPARE(column(k, "uxz").toString(), QStringLiteral("水瓶座"));
        QCOMPARE(column(k, "udtfmt").toString(), QStringLiteral("阳历"));
        QCOMPARE(column(k, "uhsr").toString(), QStringLiteral("1985-01-20"));
        // Only month and day, next to the full date in uhsr; glrq holds the solar date once more
        // with a time of midnight.
        QCOMPARE(column(k, "srmd").toString(), QStringLiteral("01-20"));
        QCOMPARE(column(k, "glrq").toString(), QStringLiteral("1985-01-20 00:00:00"));
        QCOMPARE(column(k, "srtxsj").toInt(), 0);
        QCOMPARE(column(k, "jnrtxsj").toInt(), 2);
        QCOMPARE(column(k, "uisalart").toInt(), 1);

        // A lunar birthday.
        answer = ContactDateAnswer();
        answer.result = ContactDateAnswer::Saved;
        answer.lunar = true;
        // The lunar year is passed as text and the month and day as numbers; they are joined to
        // 1980-08-05 with leading zeros.
        answer.yearText = "1980";
        answer.month = 8;
        answer.day = 5;
        answer.remind = false;
        e->birthdayButton->click();
        // The dialog is asked with the values of the first answer, which shows that the editor
        // passes on its current date.
        QCOMPARE(asked.kind, QStringLiteral("阳历"));
        QCOMPARE(asked.value, QStringLiteral("1985-01-20"));
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        QCOMPARE(column(k, "uhsr").toString(), QStringLiteral("1980-08-05"));
        QCOMPARE(column(k, "srmd").toString(), QStringLiteral("08-05"));
        QCOMPARE(column(k, "udtfmt").toString(), QStringLiteral("阴历"));
        // There is no solar date for this birthday. The one from the first save must be cleared,
        // or the row would hold two different birthdays.
        QVERIFY(column(k, "glrq").isNull());
        QCOMPARE(column(k, "srtxsj").toInt(), -1);
        e->close();
        QTRY_VERIFY(openEditors().isEmpty());
        QCOMPARE(editorOf(k)->birthdayText->text(), QStringLiteral("阴历1980年八月初五"));
    }

    // Each row gives the stored kind and the two date columns, followed by what they must hold
    // after a save that changed only the nickname.
    void storedDatesSurviveASave_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("uhsr");
        QTest::addColumn<QString>("glrq");
        QTest::addColumn<QString>("savedUhsr");
        QTest::addColumn<QString>("savedGlrq");
        // The year missing in uhsr is supplied from glrq, so 06-16 together with 1980-06-16 is
        // saved as 1980-06-16.
        QTest::newRow("month and day") << "阳历" << "06-16" << "1980-06-16 00:00:00" << "1980-06-16"
                                       << "1980-06-16 00:00:00";
        QTest::newRow("both calendars") << "阳历阴历" << "1980-06-16" << "1980-06-16 00:00:00" << "1980-06-16"
                                        << "1980-06-16 00:00:00";
        // A text that is not a date can be neither shown as one nor completed, so it must go back
        // unchanged instead of being wiped.
        QTest::newRow("unreadable, untouched") << "阳历" << "soon" << "" << "soon" << "";
        QTest::newRow("lunar") << "阴历" << "1980-06-16" << "" << "1980-06-16" << "";
    }
    void storedDatesSurviveASave()
    {
        QFETCH(QString, kind);
        QFETCH(QString, uhsr);
        QFETCH(QString, glrq);
        startProgram();
        Fields f{{"udtfmt", kind}, {"uhsr", uhsr}, {"srmd", "06-16"}, {"srtxsj", -1}};
        // An empty text in the table means that the column is not given at all, so the row starts
        // without a solar date.
        if (!glrq.isEmpty()) f.insert("glrq", glrq);
        const qint64 k = addContact("甲", 0, f);
        ContactEditor* e = editorOf(k);
        lineEdit(e, "unc")->setText("x");
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        // Compares with the expected column of that name and, on failure, names the data row.
        QTEST(column(k, "uhsr").toString(), "savedUhsr");
        QTEST(column(k, "glrq").toString(), "savedGlrq");
        QCOMPARE(column(k, "udtfmt").toString(), kind);
        QCOMPARE(column(k, "srmd").toString(), QStringLiteral("06-16"));
        QCOMPARE(column(k, "srtxsj").toInt(), -1);
    }

    void gregorianAnniversaryIsAnnounced()
    {
        const QDate today(2026, 5, 20);
        // Set before the program starts, so that the whole program takes 20 May 2026 as today.
        FixedClock clock(QDateTime(today, QTime(9, 0)));
        startProgram();
        SetLunarMonthDay([](const QDate& d) { return d.toString("MM-dd"); });
        InstallReminderPolls(account_->data());
        ContactDateAnswer answer = gregorian(QDate(2001, 5, 20));
        Contacts::SetContactDateDialog([&](QWidget*, const ContactDateRequest& r) {
            // QVERIFY leaves its function with a plain return, which a function returning an
            // answer does not allow. The inner lambda returns nothing and gives the macro a place
            // to do so.
            [&] { QVERIFY(r.anniversary); }();
            return answer;
        });
        const qint64 k = addContact("新婚");
        ContactEditor* e = editorOf(k);
        e->anniversaryButton->click();
        QCOMPARE(e->anniversaryText->text(), QStringLiteral("阳历2001年05月20日"));
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        // The new form holds the full date with a time in ujhjnr and the date alone in jnrylrq.
        // The older form further down is only month and day.
        QCOMPARE(column(k, "ujhjnr").toString(), QStringLiteral("2001-05-20 00:00:00"));
        QCOMPARE(column(k, "jnrylrq").toString(), QStringLiteral("2001-05-20"));
        QCOMPARE(column(k, "jnrfmt").toString(), QStringLiteral("阳历"));
        // An older row keeps its "mm-dd", and both are announced on the day.
        const qint64 old = addContact("旧婚", 0, {{"ujhjnr", "05-20"}, {"jnrfmt", "阳历"}, {"jnrtxsj", 0}});
        ContactEditor* o = editorOf(old);
        lineEdit(o, "unc")->setText("x");
        QVERIFY(TestWidgets::triggerAction(o, "保存"));
        QCOMPARE(column(old, "ujhjnr").toString(), QStringLiteral("05-20"));
        // Both fall on 20 May with 0 days ahead: 2001-05-20 by its month and day, and the old row
        // by its text 05-20. So either stored form must be understood.
        QCOMPARE(CheckBirthdays(), 2);
        ReleaseReminderPopupWindow();
        // cleanup does not reset this hook, so the test gives it back itself.
        SetLunarMonthDay({});
    }

    void personReminderOccurrences()
    {
        startProgram();
        // Comes after startProgram, because installing the modules may set the dialogs and this
        // part needs them absent.
        Contacts::SetPersonReminderDialogs({});
        // A complete repeating reminder with an empty message. The editor makes up the message
        // from the name when it is needed, as seen further down.
        const qint64 k = addContact("甲", 0,
                                    {{"txstarttime", "2026-01-01 11:00:00"}, {"alarmtime", "2026-01-01 11:00:00"},
                                     {"txlevel", 2}, {"txxhcs", 10}, {"txdaystr", "1"}, {"uxy", ""}});
        // Serves as a marker: writing the occurrences again deletes the old ones, so as long as
        // this row exists no save has touched them.
        Db().exec("insert into usertable (groupid,title) values (?,'old')", {k});
        // Without the dialog the button is not offered and saves leave the
        // occurrences alone.
        ContactEditor* e = editorOf(k);
        QVERIFY(!e->reminderButton->isVisibleTo(e));
        for (int i = 0; i < 2; ++i) {
            lineEdit(e, "unc")->setText(QString::number(i));
            QVERIFY(TestWidgets::triggerAction(e, "保存"));
        }
        QCOMPARE(count("select count(*) from usertable where groupid=? and title='old'", {k}), 1);
        QCOMPARE(column(k, "txxhcs").toInt(), 10);
        QCOMPARE(column(k, "txstarttime").toString(), QStringLiteral("2026-01-01 11:00:00"));
        e->close();
        QTRY_VERIFY(openEditors().isEmpty());

        int generated = 0;
        QString seenMessage;
        Contacts::PersonReminderDialogs dialogs;
        // Equal to the stored time at first, so the first use of the dialog confirms the reminder
        // without changing it. The edit function refers to this variable and later picks up the
        // new value.
        QTime newTime(11, 0);
        dialogs.edit = [&](QWidget*, PersonReminder& r, QString& message) {
            seenMessage = message;
            r.alarm = QDateTime(r.alarm.date(), newTime);
            return true;
        };
        // Replaces all occurrences of the contact by one, which makes a second run visible in the
        // counter and not in the number of rows. The result is true only if both statements
        // worked.
        dialogs.generate = [&](qint64 key, const PersonReminder& r, const QString&) {
            ++generated;
            return Db().exec("delete from usertable where groupid=?", {key}) &&
                   Db().exec("insert into usertable (groupid,title,alarmtime) values (?,'new',?)", {key, r.alarm});
        };
        Contacts::SetPersonReminderDialogs(dialogs);
        e = editorOf(k);
        QVERIFY(e->reminderButton->isVisibleTo(e));
        // Used, but nothing changed: no new occurrences.
        e->reminderButton->click();
        QCOMPARE(seenMessage, QStringLiteral("请联系:甲"));
        lineEdit(e, "unc")->setText("a");
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        // Confirming the dialog is not enough; the reminder itself must differ before its
        // occurrences are written again.
        QCOMPARE(generated, 0);
        // A new time of day alone writes them again, once.
        newTime = QTime(11, 30);
        e->reminderButton->click();
        // A changed reminder does not mark the editor as modified, so the nickname is edited to
        // give the save something to write.
        QVERIFY(!e->isModified());
        lineEdit(e, "unc")->setText("b");
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        QCOMPARE(generated, 1);
        QCOMPARE(count("select count(*) from usertable where groupid=? and title='new'", {k}), 1);
        QCOMPARE(column(k, "alarmtime").toString(), QStringLiteral("2026-01-01 11:30:00"));
        // The made-up message is stored along with the changed reminder, although the user did not
        // edit it.
        QCOMPARE(column(k, "uxy").toString(), QStringLiteral("请联系:甲"));
        lineEdit(e, "unc")->setText("c");
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        // The save before this one used up the change. A later save for another reason must not
        // write the occurrences again.
        QCOMPARE(generated, 1);
    }

    // ---- list pages

    void recordsPage()
    {
        // Fixed before the program starts, because the time of the last contact is taken from the
        // clock and is compared to the second below.
        FixedClock clock(QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
        startProgram();
        const qint64 k = addContact("甲");
        Db().exec("insert into useraction (useruid,flag,titlemsg,typestr,createdate) values (?,2,'旧的','出差','2026-01-02 08:00:00')",
                  {k});
        ContactEditor* e = editorOf(k);
        ContactRecordsPage* records = e->recordsPage;
        QCOMPARE(records->model()->rowCount(), 1);
        QCOMPARE(records->model()->index(0, 2).data().toString(), QStringLiteral("2026-01-02 08:00:00"));
        // Added, then closed without saving: no row.
        {
            WhenShown<ContactRecordDialog> dlg([](ContactRecordDialog* d) {
                QCOMPARE(d->windowTitle(), QStringLiteral("添加联系记录"));
                QCOMPARE(d->labelBox->count(), 1); // 出差
                d->noteEdit->setPlainText("吃饭");
                d->labelBox->setEditText("聚会");
                d->dateEdit->setDate(QDate(2026, 5, 30));
                d->timeEdit->setTime(QTime(19, 15));
                d->saveButton->click();
            });
            // The click returns only after the dialog has closed, so the dialog's answers must be
            // prepared beforehand.
            records->findChild<QPushButton*>("addRecordButton")->click();
            QVERIFY(dlg.fired());
        }
        QCOMPARE(records->model()->rowCount(), 2);
        // This is the time of adding the record, 1 June 10:00, and not the record's own earlier
        // time, 30 May 19:15.
        QCOMPARE(e->lastContactTime(), QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
        // A new record waits in the editor without marking it as modified. Closing therefore asks
        // nothing, and the record is dropped.
        QVERIFY(!e->isModified());
        e->close();
        QTRY_VERIFY(openEditors().isEmpty());
        QCOMPARE(count("select count(*) from useraction where useruid=?", {k}), 1);

        // Added and saved: one row; then edited: the same row, new time.
        e = editorOf(k);
        records = e->recordsPage;
        {
            WhenShown<ContactRecordDialog> dlg([](ContactRecordDialog* d) {
                d->noteEdit->setPlainText("吃饭");
                d->dateEdit->setDate(QDate(2026, 5, 30));
                d->timeEdit->setTime(QTime(19, 15));
                d->saveButton->click();
            });
            records->addRecord();
        }
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        // The old record plus the new one. The second save below must know that the new record
        // already has its row and not insert it again.
        QCOMPARE(count("select count(*) from useraction where useruid=? and flag=2", {k}), 2);
        QCOMPARE(column(k, "activenewtime").toString(), QStringLiteral("2026-06-01 10:00:00"));
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        QCOMPARE(count("select count(*) from useraction where useruid=? and flag=2", {k}), 2);
        // Row 1 is the record just added, behind the old one from January.
        records->list()->setCurrentIndex(records->model()->index(1, 0));
        {
            WhenShown<ContactRecordDialog> dlg([](ContactRecordDialog* d) {
                QCOMPARE(d->noteEdit->toPlainText(), QStringLiteral("吃饭"));
                QCOMPARE(d->dateEdit->date(), QDate(2026, 5, 30));
                d->dateEdit->setDate(QDate(2026, 7, 1));
                d->timeEdit->setTime(QTime(8, 5));
                d->saveButton->click();
            });
            records->openRecord();
            QVERIFY(dlg.fired());
        }
        // Checked without saving the editor first: editing a record that already has a row writes
        // to that row at once.
        QCOMPARE(count("select count(*) from useraction where useruid=? and flag=2", {k}), 2);
        QCOMPARE(Db().scalar("select createdate from useraction where useruid=? and titlemsg='吃饭'", {k}).toString(),
                 QStringLiteral("2026-07-01 08:05:00"));
        // A later record moves the last-contact time at once.
        QCOMPARE(column(k, "activenewtime").toString(), QStringLiteral("2026-07-01 08:05:00"));
        // Sorted by time.
        records->sortByColumn(2);
        // Column 2 holds the time. The first call sorts the earliest first, and a second call on
        // the same column turns the order round.
        QCOMPARE(records->model()->index(0, 0).data().toString(), QStringLiteral("旧的"));
        records->sortByColumn(2);
        QCOMPARE(records->model()->index(0, 0).data().toString(), QStringLiteral("吃饭"));
        // Deleted: gone at once, saved or not.
        records->list()->setCurrentIndex(records->model()->index(1, 0));
        // After the second sort 旧的 stands in row 1. The row is removed from the database right
        // away and does not wait for a save.
        records->findChild<QPushButton*>("deleteRecordButton")->click();
        QCOMPARE(records->model()->rowCount(), 1);
        QCOMPARE(count("select count(*) from useraction where useruid=? and titlemsg='旧的'", {k}), 0);
    }

    // The labels of the record dialog, reached as the user reaches it: the
    // contacts page, a double-click on the contact, the editor's 联系记录
    // page and its 联系记录 button.
    void recordDialogLabels()
    {
        startProgram();
        const qint64 g = addGroup("同事");
        const qint64 k = addContact("甲", g);
        // Chosen to separate the rules for the label list: one label used twice, a blank one, and
        // one that ends in a blank on a row of another flag.
        Db().exec("insert into useraction (useruid,flag,typestr) values (?,2,'出差'),(?,2,'出差'),(?,2,' '),(?,1,'工作 ')",
                  {k, k, k, k});
        ContactsPage* p = openPage();
        QVERIFY(p);
        p->tree()->expandAll();
        clickTree(g);
        QCOMPARE(p->listModel()->rowCount(), 1);
        const QPoint row = p->list()->visualRect(p->listModel()->index(0, 0)).center();
        QTest::mouseClick(p->list()->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(p->list()->viewport(), Qt::LeftButton, {}, row);
        QTRY_COMPARE(openEditors().size(), 1);
        ContactEditor* e = openEditors().first();
        // The button can be clicked with the mouse only while its page is the one shown.
        e->pageTabs->setCurrentWidget(e->recordsPage);
        QVERIFY(e->recordsPage->isVisible());
        auto* add = e->recordsPage->findChild<QPushButton*>("addRecordButton");
        QVERIFY(add && add->isVisible());
        QCOMPARE(add->text(), QStringLiteral("联系记录"));
        const int listed = e->recordsPage->model()->rowCount();
        {
            WhenShown<ContactRecordDialog> dlg([this](ContactRecordDialog* d) {
                // The repeated label appears once, the blank one not at all. Rows of the other
                // flag count too, and the trailing blank is kept.
                QCOMPARE(comboItems(d->labelBox), QStringList({"出差", "工作 "}));
                d->labelBox->setCurrentIndex(0);
                boxes_->queue(QMessageBox::Yes);
                d->deleteLabelButton->click();
                QCOMPARE(boxes_->last(), QStringLiteral("确定删除联系标签“出差”吗？"));
                // Deleting a label keeps the records and sets their label to a single blank: the
                // two rows of 出差 and the one that was blank before make 3.
                QCOMPARE(count("select count(*) from useraction where typestr=' '"), 3);
                QCOMPARE(comboItems(d->labelBox), QStringList({"工作 "}));
                // The entry is gone from the list, but the text the user had in the box is left
                // alone.
                QCOMPARE(d->labelBox->currentText(), QStringLiteral("出差"));
                d->cancelButton->click();
            });
            QTest::mouseClick(add, Qt::LeftButton);
            QVERIFY(dlg.fired());
        }
        // Canceled: no record; the label stays deleted in the next dialog.
        QCOMPARE(e->recordsPage->model()->rowCount(), listed);
        {
            WhenShown<ContactRecordDialog> again([](ContactRecordDialog* d) {
                QCOMPARE(comboItems(d->labelBox), QStringList({"工作 "}));
                d->cancelButton->click();
            });
            QTest::mouseClick(add, Qt::LeftButton);
            QVERIFY(again.fired());
        }
        // Deleting a label is written at once, so canceling the record dialog does not bring it
        // back.
        QCOMPARE(count("select count(*) from useraction where typestr='出差'"), 0);
    }

    // A task or schedule item is saved by its own editor, while the link to the contact waits for
    // the contact's save. Deleting a stored link is different: it takes effect at once and leaves
    // the task or item in place.
    void linksPageAddsAndDropsTaskAndScheduleLinks()
    {
        startProgram();
        const qint64 k = addContact("甲");
        ContactEditor* e = editorOf(k);
        ContactLinksPage* links = e->linksPage;
        {
            WhenShown<TaskEditor> task([](TaskEditor* t) {
                t->subjectEdit->setText("拜访客户");
                t->actSaveClose->trigger();
            });
            links->findChild<QPushButton*>("newTaskButton")->click();
            QVERIFY(task.fired());
        }
        QCOMPARE(links->model()->rowCount(), 1);
        QCOMPARE(links->model()->index(0, 0).data().toString(), QStringLiteral("拜访客户"));
        const qint64 task = Db().scalar("select id from mytask where rctitle='拜访客户'").toLongLong();
        QVERIFY(task > 0);
        // The task already exists, but the contact has not been saved, so no link may be stored
        // yet.
        QCOMPARE(count("select count(*) from useraction where useruid=?", {k}), 0);
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        // Two saves and still one link: the first must note that the link has its row. The task's
        // wprnum is likewise raised once, to 1.
        QCOMPARE(count("select count(*) from useraction where useruid=? and flag=1 and linkid=?", {k, task}), 1);
        QCOMPARE(count("select wprnum from mytask where id=?", {task}), 1);
        // Deleting the link keeps the task.
        links->list()->setCurrentIndex(links->model()->index(0, 0));
        links->findChild<QPushButton*>("deleteLinkButton")->click();
        QCOMPARE(links->model()->rowCount(), 0);
        // No save came between the click and this check, so the link's row was deleted directly,
        // and wprnum fell back to 0 with it.
        QCOMPARE(count("select count(*) from useraction where useruid=?", {k}), 0);
        QCOMPARE(count("select count(*) from mytask where id=?", {task}), 1);
        QCOMPARE(count("select wprnum from mytask where id=?", {task}), 0);

        // 新日程: the schedule item editor; the link is written by the save.
        {
            WhenShown<ScheduleItemEditor> item([](ScheduleItemEditor* t) {
                t->subjectEdit->setText("约见");
                t->actSaveClose->trigger();
            });
            links->findChild<QPushButton*>("newScheduleButton")->click();
            QVERIFY(item.fired());
        }
        QCOMPARE(links->model()->rowCount(), 1);
        QCOMPARE(links->model()->index(0, 0).data().toString(), QStringLiteral("约见"));
        // Schedule links share the table useraction with task links and records and differ by this
        // flag, which is the 5 in the query below.
        QCOMPARE(links->linkAt(0).flag, int(UserActionSchedule));
        const qint64 item = Db().scalar("select id from rcmytask where rctitle='约见'").toLongLong();
        QVERIFY(item > 0);
        QCOMPARE(count("select count(*) from useraction where useruid=?", {k}), 0);
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        QCOMPARE(count("select count(*) from useraction where useruid=? and flag=5 and linkid=?", {k, item}), 1);
        // Shown again by the next load; deleting it keeps the item.
        e->close();
        QTRY_VERIFY(openEditors().isEmpty());
        e = editorOf(k);
        links = e->linksPage;
        QCOMPARE(links->model()->rowCount(), 1);
        links->list()->setCurrentIndex(links->model()->index(0, 0));
        links->deleteLink();
        QCOMPARE(count("select count(*) from useraction where useruid=?", {k}), 0);
        QCOMPARE(count("select count(*) from rcmytask where id=?", {item}), 1);
    }

    void photosAreStoredOnceAndDeletedAtOnce()
    {
        startProgram();
        const QString jpg = writePicture("one.jpg", Qt::green);
        const QString png = writePicture("two.png", Qt::blue);
        const qint64 k = addContact("甲");
        ContactEditor* e = editorOf(k);
        e->pageTabs->setCurrentWidget(e->photosPage);
        ContactPhotosPage* photos = e->photosPage;
        ContactFileDialogs::openPicture = [jpg](QWidget*) { return jpg; };
        {
            // The dialog offers three ways to keep a picture, told apart in userpic by filetype:
            // -1 for a link to the original file, 0 for a copy in the photo folder, 1 for the
            // bytes in the row. Linking is the preset choice.
            WhenShown<AttachmentKeepDialog> kind([](AttachmentKeepDialog* d) {
                QCOMPARE(d->windowTitle(), QStringLiteral("添加照片"));
                QCOMPARE(d->linkRadio->text(), QStringLiteral("添加照片文件链接"));
                QCOMPARE(d->copyRadio->text(), QStringLiteral("添加到墨舟照片文件夹"));
                QVERIFY(d->linkRadio->isChecked());
                d->storeRadio->setChecked(true);
                d->accept();
            });
            photos->addPhoto();
            QVERIFY(kind.fired());
        }
        QCOMPARE(photos->count(), 1);
        QVERIFY(e->isModified());
        // Dropped files: pictures only, one question for all, copied ones
        // asked about before a file of that name is replaced.
        QDir().mkpath(Account().photoDir);
        // A file of the same name is put into the folder beforehand, so that choosing to copy has
        // to ask about it.
        QVERIFY(QFile::copy(png, Account().photoDir + "two.png"));
        const QString text = TestHome::path() + "notes.txt";
        QFile(text).open(QIODevice::WriteOnly);
        {
            WhenShown<AttachmentKeepDialog> kind([](AttachmentKeepDialog* d) {
                d->copyRadio->setChecked(true);
                d->accept();
            });
            boxes_->queue(QMessageBox::Yes);
            // The text file is skipped because it is not a picture, so the count goes from 1 to 2
            // and not to 3.
            photos->addFiles({text, png});
            QVERIFY(kind.fired());
        }
        QCOMPARE(photos->count(), 2);
        QVERIFY(boxes_->last().contains(QStringLiteral("已经存在文件“two.png”，覆盖该文件吗？")));
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        // The second save must not store the photos again: one row with its bytes and one with the
        // path of its copy.
        QCOMPARE(count("select count(*) from userpic where useruid=?", {k}), 2);
        QCOMPARE(count("select count(*) from userpic where useruid=? and filetype=1 and length(fjfile)>0", {k}), 1);
        QCOMPARE(Db().scalar("select filename from userpic where useruid=? and filetype=0", {k}).toString(),
                 Account().photoDir + "two.png");
        // Read back from the row's bytes after another load.
        e->close();
        QTRY_VERIFY(openEditors().isEmpty());
        e = editorOf(k);
        e->pageTabs->setCurrentWidget(e->photosPage);
        photos = e->photosPage;
        QCOMPARE(photos->count(), 2);
        // The bytes are written out to a temporary file for showing, so the path no longer points
        // to the picture that was added.
        QVERIFY(photos->photoAt(0).path.startsWith(TempDir()));
        // 删除: at once.
        photos->list()->setCurrentIndex(photos->model()->index(1, 0));
        photos->deletePhoto();
        QCOMPARE(count("select count(*) from userpic where useruid=?", {k}), 1);
        // The copy belongs to this contact and is removed together with its row, without waiting
        // for a save.
        QVERIFY(!QFile::exists(Account().photoDir + "two.png"));
        QVERIFY(!photos->grab().isNull());
        // A picture this program cannot decode (EMF) is listed with a
        // placeholder and its row is kept.
        const QString emf = TestHome::path() + "drawing.emf";
        {
            QFile f(emf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // These bytes are no picture in any format; the suffix alone makes the program accept
            // the file.
            f.write(QByteArray(64, '\x01'));
        }
        {
            // Accepted with the preset choice, so the file is only linked. That is why the row
            // checked below has filetype -1 and the original path.
            WhenShown<AttachmentKeepDialog> kind([](AttachmentKeepDialog* d) { d->accept(); });
            photos->addFiles({emf});
            QVERIFY(kind.fired());
        }
        QCOMPARE(photos->count(), 2);
        QVERIFY(!photos->model()->index(1, 0).data(Qt::UserRole + 2).value<QImage>().isNull()); // its thumbnail
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        QCOMPARE(count("select count(*) from userpic where useruid=? and filetype=-1 and filename=?", {k, emf}), 1);
        e->close();
        QTRY_VERIFY(openEditors().isEmpty());
        e = editorOf(k);
        e->pageTabs->setCurrentWidget(e->photosPage);
        QCOMPARE(e->photosPage->count(), 2);
    }

    // A copy into the photo folder never replaces another contact's photo,
    // and a copy that fails is said and leaves the folder as it was.
    void photoCopiesKeepOtherFiles()
    {
        startProgram();
        QDir().mkpath(Account().photoDir);
        const QString theirs = Account().photoDir + "face.png";
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(theirs));
        const qint64 other = addContact("乙");
        // This row makes the file in the folder 乙's photo. The loose file below has no such row,
        // and the two cases are treated differently.
        Db().exec("insert into userpic (useruid,titlemsg,filename,filetype) values (?,'face.png',?,0)", {other, theirs});
        // A file of the name the failing copy takes, which no photo uses.
        const QString loose = Account().photoDir + "gone.png";
        QVERIFY(red.save(loose));

        const QString mine = writePicture("face.png", Qt::blue);
        const QString vanishing = writePicture("gone.png", Qt::green);
        const qint64 k = addContact("甲");
        ContactEditor* e = editorOf(k);
        e->pageTabs->setCurrentWidget(e->photosPage);
        {
            WhenShown<AttachmentKeepDialog> kind([](AttachmentKeepDialog* d) {
                d->copyRadio->setChecked(true);
                d->accept();
            });
            // Two questions, as both names exist in the folder already: one answer for face.png
            // and one for gone.png.
            boxes_->queue(QMessageBox::Yes);
            boxes_->queue(QMessageBox::Yes);
            e->photosPage->addFiles({mine, vanishing});
            QVERIFY(kind.fired());
        }
        QCOMPARE(e->photosPage->count(), 2);
        // Copying happens during the save and not when the photo is added. With its source removed
        // in between, exactly this copy fails.
        QVERIFY(QFile::remove(vanishing)); // gone before the save
        const int before = boxes_->count();
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        // One message for the failed copy. The save itself goes on, and the other photo is stored.
        QCOMPARE(boxes_->count(), before + 1);
        QVERIFY(boxes_->last().contains(QStringLiteral("未能复制到照片文件夹")));
        QVERIFY(boxes_->last().contains(QStringLiteral("gone.png")));
        // 乙's photo is untouched; 甲's copy sits beside it, private.
        QCOMPARE(QImage(theirs).pixelColor(0, 0), QColor(Qt::red));
        const QString copy = Db().scalar("select filename from userpic where useruid=? and titlemsg='face.png'", {k}).toString();
        // The user agreed to replace face.png, but another contact's photo uses that file, so the
        // copy takes the next free name with a number.
        QCOMPARE(copy, Account().photoDir + "face(2).png");
        QCOMPARE(QImage(copy).pixelColor(0, 0), QColor(Qt::blue));
        // The copy may be read and written by its owner only; the mask covers the rights of the
        // group and of others, and none may be set.
        QCOMPARE(QFileInfo(copy).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFileDevice::Permissions());
        // The failed copy deleted nothing.
        QVERIFY(QFile::exists(loose));
        // The answer allowed replacing this file, so it must not be removed before the new copy
        // has succeeded. Otherwise a failed copy would cost the old file as well.
        QCOMPARE(QImage(loose).pixelColor(0, 0), QColor(Qt::red));
    }

    // The lists offer what other contacts hold: the types every row's, the
    // positions only the plain rows' (old enciphered rows keep them
    // enciphered), each once after the list's own values, as the grouped
    // queries gave them; on a large account they are read over turns of
    // the event loop and come a moment after the editor shows.
    void valueListsFromOtherContacts_data()
    {
        QTest::addColumn<bool>("large");
        // The same contacts and the same expected lists in both runs; only the way of reading
        // differs.
        QTest::newRow("read at once") << false;
        QTest::newRow("read over turns") << true;
    }
    void valueListsFromOtherContacts()
    {
        QFETCH(bool, large);
        startProgram();
        // Spread over 40 contacts, these give repeated values, empty ones, and b and B, which
        // differ only in case. The list has to treat them as the database's grouping does.
        const QStringList values{"老客户", "b", "", "供应商", "B", "老客户", "a"};
        for (int i = 0; i < 40; ++i)
            addContact(QStringLiteral("人%1").arg(i), 0,
                       {{"text32", values[i % values.size()]},
                        {"uzw", i % 3 == 0 ? QStringLiteral("旧行职位") : QStringLiteral("职位%1").arg(i % 5)},
                        {"kzfield2", i % 3 == 0 ? QStringLiteral("1") : QStringLiteral("2")}});
        // Works out the expected list with a grouped query, independently of the editor. A failed
        // query gives an entry that no list holds, so it cannot pass as an empty result.
        auto grouped = [](const QString& column, bool plainOnly) {
            QStringList out;
            SqlQuery q(&Db());
            if (!RunSql(q, "select " + column + " from userinfo" + (plainOnly ? " where kzfield2='2'" : "") + " group by " + column))
                return QStringList{"(failed)"};
            // The query stands on its first row after running, so the loop reads before it steps
            // on.
            for (; !q.eof(); q.next())
                if (!q.value(0).toString().isEmpty()) out << q.value(0).toString();
            return out;
        };
        const QStringList types = ContactFieldLayout::fixedValues("text32") + grouped("text32", false);
        const QStringList positions = ContactFieldLayout::fixedValues("uzw") + grouped("uzw", true);
        QVERIFY(types.contains("老客户"));
        // Checks the data itself: the position of the marked rows is in the table but not in the
        // expected list, so a reader that ignored the mark would be noticed.
        QVERIFY(grouped("uzw", false).contains("旧行职位") && !positions.contains("旧行职位"));
        const int threshold = ValueListRead::rowsReadInSlices;
        // With a limit of 10 the 40 contacts count as a large account, so the values are read over
        // several turns of the event loop.
        if (large) ValueListRead::rowsReadInSlices = 10;
        // The limit is global. The checks below leave the function early when they fail, and the
        // destructor puts the old value back in that case too.
        struct Restore {
            int v;
            ~Restore() { ValueListRead::rowsReadInSlices = v; }
        } restore{threshold};
        ContactEditor* e = editorOf(0);
        QVERIFY(e);
        // Waits, because in the second run the lists are filled after the editor has opened. The
        // comparison covers the order too: the fixed values first, then those found in the rows.
        QTRY_COMPARE(comboItems(combo(e, "text32")), types);
        QTRY_COMPARE(comboItems(combo(e, "uzw")), positions);
    }
};

// The class is declared in a source file, so its generated meta-object code has to be included
// after it, as the next line does.
QM_TEST_MAIN(TestContactEditor)
#include "tst_contacteditor.moc"
