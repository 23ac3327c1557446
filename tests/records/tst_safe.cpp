// The password safe: its window, entry editor and question, reached from the
// main window's 工具 › 密码箱, and its records.
#include "MemoProgram.h"
#include "support/FixedClock.h"
#include "support/StatementTrace.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"

#include "core/AccountState.h"
#include "core/PasswordDigest.h"
#include "core/TextCipher.h"
#include "platform/Shell.h"
#include "records/SafeEntryModel.h"
#include "records/SafeStore.h"
#include "records/SafeEntryEditor.h"
#include "records/SafeWindow.h"
#include "records/SafeQuestionDialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>

namespace {

// Tests fill this with braces by position: title, user, password, confirm, second password,
// address, remark, labels. An empty {} leaves that field blank, so a new member or a changed order
// would silently shift the values in the calls below.
struct SafeFields {
    QString title, user, password, confirm, second, url, remark, labels;
};

// Fills the editor as a user types and presses 保存; a dialog that stays
// open is closed with 取消 and reported.
void fillAndSave(SafeEntryEditor* d, const SafeFields& f, bool* stayedOpen)
{
    // The widgets are set directly, but saving goes through a real click on the button, so the
    // editor's own checks and its message run as they would for a user. userBox is an editable
    // combo box, and setEditText writes its text without choosing a list item.
    d->titleEdit->setText(f.title);
    d->userBox->setEditText(f.user);
    d->passwordEdit->setText(f.password);
    d->confirmEdit->setText(f.confirm);
    d->secondPasswordEdit->setText(f.second);
    d->urlEdit->setText(f.url);
    d->remarkEdit->setPlainText(f.remark);
    d->labelsEdit->setText(f.labels);
    QTest::mouseClick(d->saveButton, Qt::LeftButton);
    // Visibility is read right after the click and before 取消 is pressed, because that second click
    // closes the dialog and would hide the difference between a refused and an accepted save.
    // Callers that don't care pass nullptr.
    if (stayedOpen) *stayedOpen = d->isVisible();
    if (d->isVisible()) QTest::mouseClick(d->cancelButton, Qt::LeftButton);
}

// One entry stored through the records layer.
qint64 addEntry(const SafeFields& f)
{
    // Builds the entry without the editor, for tests that need rows in place before the safe
    // opens. It writes to whichever account Db() gives at that moment, which is how one test can
    // put entries into two accounts.
    SafeEntry e;
    e.title = f.title;
    e.user = f.user;
    e.password = f.password;
    // The confirmation is copied from the password and f.confirm is not read, so callers leave
    // that field as {}.
    e.confirm = f.password;
    e.password2 = f.second;
    e.url = f.url;
    e.remark = f.remark;
    QString first;
    SafeStore store(Db());
    // The condition of ?: is finished before e.id is read, so the id is the one the entry has
    // after save. Any result other than Saved gives -1, which lets a caller test for success with
    // > 0.
    return store.save(e, f.labels, first) == SafeStore::SaveResult::Saved ? e.id : -1;
}

} // namespace

// Each test starts with a fresh MemoProgram from init and drives the real windows. A dialog is
// handled by a WhenShown callback set up before the action that opens it, and the results are then
// checked both in the window's models and in the account's tables.
class TestSafe : public QObject {
    Q_OBJECT

    std::unique_ptr<MemoProgram> p;

    // 工具 › 密码箱 of the main window; the safe when it opened.
    SafeWindow* openSafe()
    {
        // Returns nullptr if the action is missing, hidden or has another shortcut than Ctrl+8, so
        // a test that merely opens the safe also checks how it is reached.
        QAction* a = p->main->findChild<QAction*>(QStringLiteral("safeAction"));
        if (!a || !a->isVisible() || a->shortcut() != QKeySequence(QStringLiteral("Ctrl+8"))) return nullptr;
        a->trigger();
        SafeWindow* w = SafeWindow::instance();
        // The window object can exist while hidden, for example after Escape or after 取消 in the
        // question dialog, so a non-null instance alone does not count as opened.
        return w && w->isVisible() ? w : nullptr;
    }
    // Reads the text the list displays, not the stored value, so a masked password comes back as
    // ********. The tests use column 0 for the title, 2 for the password, 3 for the second
    // password and 4 for the address.
    static QStringList column(SafeWindow* w, int c)
    {
        QStringList out;
        for (int r = 0; r < w->entries_->rowCount(); ++r) out << w->entries_->index(r, c).data().toString();
        return out;
    }
    // Joins name and count in one string per row, so a label x with one entry reads "x=1" and a
    // single comparison checks names, counts and order together.
    static QStringList labelRows(SafeWindow* w)
    {
        QStringList out;
        for (int r = 0; r < w->labels_->rowCount(); ++r)
            out << w->labels_->item(r, 0)->text() + QLatin1Char('=') + w->labels_->item(r, 1)->text();
        return out;
    }
    // An item view takes its mouse events on the viewport, and visualRect gives viewport
    // coordinates, so the click must go there and not to the view itself. A name that is not
    // listed clicks nothing and reports nothing; the test's next comparison has to show it.
    static void clickLabel(SafeWindow* w, const QString& name)
    {
        for (int r = 0; r < w->labels_->rowCount(); ++r) {
            if (w->labels_->item(r, 0)->text() != name) continue;
            const QRect rect = w->labelList->visualRect(w->labels_->index(r, 0));
            QTest::mouseClick(w->labelList->viewport(), Qt::LeftButton, {}, rect.center());
        }
    }
    // Selects an entry by its position in the list as now shown. The toolbar actions that work on
    // one entry, such as 修改, 删除 and 复制密码, are triggered after this.
    static void clickRow(SafeWindow* w, int row)
    {
        const QRect rect = w->entryList->visualRect(w->entries_->index(row, 0));
        QTest::mouseClick(w->entryList->viewport(), Qt::LeftButton, {}, rect.center());
    }
    static void clickHeader(SafeWindow* w, int section)
    {
        QHeaderView* h = w->entryList->header();
        // Aims at the middle of the section, away from the edges where a press would start a
        // resize. A section that begins at 100 and is 80 wide is clicked at 140;
        // sectionViewportPosition already allows for horizontal scrolling.
        const int x = h->sectionViewportPosition(section) + h->sectionSize(section) / 2;
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    }
    static void toolbar(SafeWindow* w, const QString& text)
    {
        // QVERIFY returns from this helper alone: if the text is not found the test is marked as
        // failed, but the calling test function runs on to its next line.
        QVERIFY(TestWidgets::triggerAction(w->findChild<QToolBar*>(QStringLiteral("ToolBar1")), text));
    }

private Q_SLOTS:
    void init()
    {
        // The counter gives each run its own name: safe1, safe2 and so on. Qt Test calls init
        // before each data row too, so rows of one test do not share a name either.
        static int n = 0;
        p = std::make_unique<MemoProgram>(QStringLiteral("safe%1").arg(++n));
        // Takes each address and does nothing with it, so that a test cannot start a real browser.
        // The address test puts its own recording handler in place of this one.
        Shell::setHandler([](const QUrl&) { return true; });
    }
    void cleanup()
    {
        Shell::setHandler({});
        // The safe is reached through a static instance and is not owned by the program object. It
        // is deleted first, while the program still exists, so it does not outlive it or carry its
        // lists into the next test.
        if (SafeWindow* w = SafeWindow::instance()) delete w;
        p.reset();
    }

    void newEntryFromTheMainWindowIsListedUnderItsFirstLabel()
    {
        SafeWindow* w = openSafe();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("密码保险箱"));
        QCOMPARE(w->totalButton_->text(), QStringLiteral("记录总数 0 条"));
        // Starts as true, the failing value, so an editor that never appears cannot pass for one
        // that saved and closed.
        bool stayed = true;
        WhenShown<SafeEntryEditor> editor([&](SafeEntryEditor* d) {
            // Both passwords end in the same blank, so they match as typed, and the stored value
            // is expected without it. The labels field "x y" is split at the blank into two
            // labels.
            fillAndSave(d, {QStringLiteral("邮箱"), QStringLiteral("me"), QStringLiteral("Pa55 "), QStringLiteral("Pa55 "),
                            QStringLiteral("二号"), QStringLiteral("mail.a.com"), QStringLiteral("备注"),
                            QStringLiteral("x y")},
                        &stayed);
        });
        toolbar(w, QStringLiteral("新建"));
        QVERIFY(editor.fired());
        QVERIFY(!stayed);
        QCOMPARE(column(w, 0), QStringList{QStringLiteral("邮箱")});
        QCOMPARE(column(w, 2), QStringList{QStringLiteral("********")});
        QCOMPARE(w->currentLabel_->text(), QStringLiteral("当前窗口 1 条"));
        QCOMPARE(w->totalButton_->text(), QStringLiteral("记录总数 1 条"));
        // One entry with two labels is counted under each of them, while the total still says one
        // record.
        QCOMPARE(labelRows(w), (QStringList{QStringLiteral("x=1"), QStringLiteral("y=1")}));
        // Every column the upper-case hex of the trimmed input; the confirmation equals the password.
        QCOMPARE(MemoProgram::text("select boxpsd1 from psdbox"), EncryptHex(QStringLiteral("Pa55")));
        QCOMPARE(MemoProgram::text("select boxpsd2 from psdbox"), MemoProgram::text("select boxpsd1 from psdbox"));
        QCOMPARE(MemoProgram::text("select boxtitle from psdbox"), EncryptHex(QStringLiteral("邮箱")));
        QCOMPARE(MemoProgram::text("select psdwordtow from psdbox"), EncryptHex(QStringLiteral("二号")));
        QCOMPARE(MemoProgram::text("select boxtype from psdbox"), EncryptHex(QStringLiteral("x y")));
        const QString hex = MemoProgram::text("select boxurl from psdbox");
        // Comparing the text with its own upper-case form checks only the letter case of the hex,
        // not its value.
        QCOMPARE(hex, hex.toUpper());
        QCOMPARE(MemoProgram::number("select count(*) from psdboxpls where indexnum=0 and plname in ('x','y')"), 2);
    }

    // Closing the entry editor, saved or cancelled, leaves the safe the
    // active window: the main window does not take the focus and come up
    // over the safe.
    void closingTheEditorLeavesTheSafeInFront()
    {
        SafeWindow* w = openSafe();
        QVERIFY(w);
        // The safe must really be active before the editor opens; otherwise the later check would
        // not show that activation came back to it.
        QVERIFY(QTest::qWaitForWindowActive(w));
        WhenShown<SafeEntryEditor> saved([&](SafeEntryEditor* d) {
            // The editor also has to become active first. If it closed before taking the
            // activation, the safe would simply have kept it and the test would prove nothing.
            QVERIFY(QTest::qWaitForWindowActive(d));
            fillAndSave(d, {QStringLiteral("a"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("p"), {}, {}, {},
                            QStringLiteral("x")},
                        nullptr);
        });
        toolbar(w, QStringLiteral("新建"));
        QVERIFY(saved.fired());
        QCOMPARE(column(w, 0), QStringList{QStringLiteral("a")});
        // The window system reports activation some time after the dialog closes, so the check is
        // repeated until it holds or times out. The cast is needed because the comparison wants
        // the same pointer type on both sides.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w));

        clickRow(w, 0);
        WhenShown<SafeEntryEditor> cancelled([&](SafeEntryEditor* d) {
            QVERIFY(QTest::qWaitForWindowActive(d));
            QTest::mouseClick(d->cancelButton, Qt::LeftButton);
        });
        toolbar(w, QStringLiteral("修改"));
        QVERIFY(cancelled.fired());
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w));
        QVERIFY(w->isVisible());
    }

    // Missing fields are named in form order, with 和 before the last and 、 between the others.
    // They come before the comparison of the two passwords: in the "confirm" row "p" and "" also
    // differ, yet the message asks for the missing confirmation. The mismatch text appears only in
    // rows where all four fields are filled.
    void editorRefusesInOrder_data()
    {
        QTest::addColumn<QString>("labels");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        // Every field still missing, named in one message.
        QTest::newRow("all four") << "" << "" << "" << "" << "请输入标签、用户名、密码和确认密码";
        QTest::newRow("user and both passwords") << "x" << "" << "" << "" << "请输入用户名、密码和确认密码";
        QTest::newRow("both passwords") << "x" << "u" << "" << "" << "请输入密码和确认密码";
        QTest::newRow("confirm") << "x" << "u" << "p" << "" << "请输入确认密码";
        QTest::newRow("labels alone") << "" << "u" << "p" << "p" << "请输入标签";
        QTest::newRow("labels and user") << "" << "" << "p" << "p" << "请输入标签和用户名";
        QTest::newRow("differ") << "x" << "u" << "p" << "P" << "确认密码不对请重新输入";
        // After trimming, "p " and "p" would be equal, so this row shows that the passwords are
        // compared as typed, before the trimming done for storage.
        QTest::newRow("trailing blank in one") << "x" << "u" << "p " << "p" << "确认密码不对请重新输入";
    }
    void editorRefusesInOrder()
    {
        QFETCH(QString, labels);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        SafeWindow* w = openSafe();
        QVERIFY(w);
        // Starts as false, so an editor that never opens fails the test instead of looking like a
        // refusal.
        bool stayed = false;
        WhenShown<SafeEntryEditor> editor([&](SafeEntryEditor* d) {
            fillAndSave(d, {QStringLiteral("t"), user, password, confirm, {}, {}, {}, labels}, &stayed);
        });
        toolbar(w, QStringLiteral("新建"));
        QVERIFY(stayed);
        // Comparing the whole list also checks that one press of 保存 brings up one message, not one
        // for each missing field.
        QCOMPARE(p->boxes->texts(), QStringList{message});
        QCOMPARE(MemoProgram::number("select count(*) from psdbox"), 0);
    }

    // The limit counts two bytes for a Chinese character: 60 of them give 120, where UTF-8 would
    // give 180. The editor is tried with 121 bytes and must stay open; the boundary itself, 120,
    // is then stored through addEntry, so the records layer has to accept it.
    void tooLongSecondPasswordKeepsTheDialog()
    {
        SafeWindow* w = openSafe();
        QVERIFY(w);
        bool stayed = false;
        WhenShown<SafeEntryEditor> editor([&](SafeEntryEditor* d) {
            // 60 Chinese characters are 120 bytes, one more letter 121.
            fillAndSave(d, {QStringLiteral("t"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("p"),
                            QString(60, QChar(0x554A)) + QLatin1Char('a'), {}, {}, QStringLiteral("x")},
                        &stayed);
        });
        toolbar(w, QStringLiteral("新建"));
        QVERIFY(stayed);
        QCOMPARE(p->boxes->count(), 1);
        // Only the number is looked for, so the message may be reworded as long as it still names
        // the limit.
        QVERIFY(p->boxes->last().contains(QStringLiteral("120")));
        QCOMPARE(MemoProgram::number("select count(*) from psdbox"), 0);
        QCOMPARE(MemoProgram::number("select count(*) from psdboxplace"), 0);
        // Exactly 120 bytes is stored.
        QVERIFY(addEntry({QStringLiteral("t"), QStringLiteral("u"), QStringLiteral("p"), {}, QString(60, QChar(0x554A)), {}, {},
                          QStringLiteral("x")}) > 0);
    }

    // Renaming the link table makes the last part of a save fail after the entry itself is valid.
    // The tables for entries and for labels must both be empty afterwards, which shows that the
    // save is undone as a whole.
    void aFailedSaveSaysSoAndKeepsTheDialog()
    {
        SafeWindow* w = openSafe();
        QVERIFY(w);
        // The links cannot be written: neither the row nor any link stays.
        MemoProgram::exec("alter table psdboxplace rename to psdboxplace_gone");
        bool stayed = false;
        WhenShown<SafeEntryEditor> editor([&](SafeEntryEditor* d) {
            fillAndSave(d, {QStringLiteral("t"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("p"), {}, {}, {},
                            QStringLiteral("x")},
                        &stayed);
        });
        toolbar(w, QStringLiteral("新建"));
        QVERIFY(stayed);
        QCOMPARE(p->boxes->texts(),
                 QStringList{QStringLiteral("保存失败！密码信息未能写入账户（磁盘已满或文件不可写），内容仍保留在窗口中。")});
        QCOMPARE(MemoProgram::number("select count(*) from psdbox"), 0);
        QCOMPARE(MemoProgram::number("select count(*) from psdboxpls"), 0);
        // The table gets its name back before cleanup closes the program.
        MemoProgram::exec("alter table psdboxplace_gone rename to psdboxplace");
    }

    // Covers two saves from 修改: one whose row still exists and is changed in place under the same
    // id, and one whose row disappears between loading and saving.
    void editingReloadsAndAVanishedIdSavesANewRow()
    {
        const qint64 id = addEntry({QStringLiteral("a"), QStringLiteral("u"), QStringLiteral("p"), {}, {}, {}, {},
                                    QStringLiteral("x y")});
        SafeWindow* w = openSafe();
        QVERIFY(w);
        clickRow(w, 0);
        QString labelsShown;
        WhenShown<SafeEntryEditor> editor([&](SafeEntryEditor* d) {
            labelsShown = d->labelsEdit->text();
            fillAndSave(d, {QStringLiteral("b"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("p"), {}, {}, {},
                            QStringLiteral("y")},
                        nullptr);
        });
        toolbar(w, QStringLiteral("修改"));
        // The editor shows the labels each followed by a blank, hence the one at the end.
        QCOMPARE(labelsShown, QStringLiteral("x y "));
        QCOMPARE(MemoProgram::text("select boxtitle from psdbox where id=?", {id}), EncryptHex(QStringLiteral("b")));
        // Going from "x y" to "y" must remove the link to x, leaving one link for this id. The
        // label x itself remains and is listed with 0.
        QCOMPARE(MemoProgram::number("select count(*) from psdboxplace where psdboxid=?", {id}), 1);
        QCOMPARE(labelRows(w), (QStringList{QStringLiteral("x=0"), QStringLiteral("y=1")}));

        // The row goes elsewhere while the editor is open: its save makes a new row.
        clickLabel(w, QStringLiteral("y"));
        clickRow(w, 0);
        WhenShown<SafeEntryEditor> again([&](SafeEntryEditor* d) {
            // Runs inside the callback, when the editor has already loaded the entry, so that the
            // id it holds no longer matches a row when 保存 is pressed.
            MemoProgram::exec("delete from psdbox");
            fillAndSave(d, {QStringLiteral("c"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("p"), {}, {}, {},
                            QStringLiteral("z")},
                        nullptr);
        });
        toolbar(w, QStringLiteral("修改"));
        QCOMPARE(MemoProgram::number("select count(*) from psdbox"), 1);
        QCOMPARE(MemoProgram::text("select boxtitle from psdbox"), EncryptHex(QStringLiteral("c")));
        // The new entry is shown although y was the chosen label and the entry carries z.
        QCOMPARE(column(w, 0), QStringList{QStringLiteral("c")});
    }

    // The first four entries have the keyword in one field each: title, user, address and remark.
    // The fifth has it in both passwords and in its label, and must not be found.
    void searchFindsFourFieldsInAnyCase()
    {
        addEntry({QStringLiteral("abc邮箱"), QStringLiteral("u1"), QStringLiteral("p"), {}, {}, {}, {}, QStringLiteral("x")});
        addEntry({QStringLiteral("t2"), QStringLiteral("xabcx"), QStringLiteral("p"), {}, {}, {}, {}, QStringLiteral("x")});
        addEntry({QStringLiteral("t3"), QStringLiteral("u3"), QStringLiteral("p"), {}, {}, QStringLiteral("www.ABC.com"), {},
                  QStringLiteral("x")});
        addEntry({QStringLiteral("t4"), QStringLiteral("u4"), QStringLiteral("p"), {}, {}, {}, QStringLiteral("aBc"),
                  QStringLiteral("x")});
        addEntry({QStringLiteral("t5"), QStringLiteral("u5"), QStringLiteral("abc"), {}, QStringLiteral("abc"), {}, {},
                  QStringLiteral("abc")});
        SafeWindow* w = openSafe();
        QVERIFY(w);
        // The untouched box lists nothing.
        QCOMPARE(w->keywordEdit_->placeholderText(), QStringLiteral("关键字"));
        // Opening the safe has already listed a label's entries, so 0 rows here means that an
        // empty search clears the list, and that the placeholder text is not taken as a keyword.
        toolbar(w, QStringLiteral("搜索"));
        QCOMPARE(w->entries_->rowCount(), 0);
        QCOMPARE(w->currentLabel_->text(), QStringLiteral("当前窗口 0 条"));
        w->keywordEdit_->setFocus();
        // The blanks around ABC must be dropped and the case ignored, or none of the four entries
        // would match.
        QTest::keyClicks(w->keywordEdit_, QStringLiteral("  ABC "));
        QTest::keyClick(w->keywordEdit_, Qt::Key_Return);
        QCOMPARE(column(w, 0), (QStringList{QStringLiteral("abc邮箱"), QStringLiteral("t2"), QStringLiteral("t3"),
                                            QStringLiteral("t4")}));
        // Row 2 is t3. Its address keeps the capitals it was stored with, so ignoring case affects
        // the search and not the display.
        QCOMPARE(column(w, 4).at(2), QStringLiteral("www.ABC.com"));
        QCOMPARE(w->currentLabel_->text(), QStringLiteral("当前窗口 4 条"));
        w->keywordEdit_->setText(QStringLiteral("   "));
        toolbar(w, QStringLiteral("搜索"));
        QCOMPARE(w->entries_->rowCount(), 0);
    }

    // The two entries have different labels, so choosing the label two fills the list afresh. That
    // fill must mask the passwords again even though they were being shown, while the caption of
    // the button stays as it was.
    void passwordsShowAndEveryFillMasksThem()
    {
        addEntry({QStringLiteral("a"), QStringLiteral("u"), QStringLiteral("pw1"), {}, QStringLiteral("s1"), {}, {},
                  QStringLiteral("one")});
        addEntry({QStringLiteral("b"), QStringLiteral("u"), QStringLiteral("pw2"), {}, {}, {}, {}, QStringLiteral("two")});
        SafeWindow* w = openSafe();
        QVERIFY(w);
        QCOMPARE(column(w, 2), QStringList{QStringLiteral("********")});
        QTest::mouseClick(w->passwordsButton_, Qt::LeftButton);
        QCOMPARE(w->passwordsButton_->text(), QStringLiteral("隐藏所有密码"));
        QCOMPARE(column(w, 2), QStringList{QStringLiteral("pw1")});
        QCOMPARE(column(w, 3), QStringList{QStringLiteral("s1")});
        clickLabel(w, QStringLiteral("two"));
        QCOMPARE(column(w, 0), QStringList{QStringLiteral("b")});
        QCOMPARE(column(w, 2), QStringList{QStringLiteral("********")});
        QCOMPARE(w->passwordsButton_->text(), QStringLiteral("隐藏所有密码"));
        // The copy carries the secret hint, also while masked.
        clickRow(w, 0);
        toolbar(w, QStringLiteral("复制密码"));
        // The clipboard owns this object and replaces it at the next copy, so m must not be used
        // after 复制用户名 is triggered.
        const QMimeData* m = QApplication::clipboard()->mimeData();
        QCOMPARE(m->text(), QStringLiteral("pw2"));
        // KDE's clipboard manager reads this format and keeps content marked "secret" out of its
        // history.
        QCOMPARE(m->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
        toolbar(w, QStringLiteral("复制用户名"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("u"));
        // 显示所有记录 lists every entry.
        QTest::mouseClick(w->showAllButton_, Qt::LeftButton);
        QCOMPARE(w->entries_->rowCount(), 2);
    }

    // An entry without a second password shows nothing under 第二密码,
    // masked or shown; one with it shows the mask until passwords show.
    void emptySecondPasswordShowsNothing()
    {
        addEntry({QStringLiteral("a"), QStringLiteral("u"), QStringLiteral("pw1"), {}, QStringLiteral("s1"), {}, {},
                  QStringLiteral("x")});
        addEntry({QStringLiteral("b"), QStringLiteral("u"), QStringLiteral("pw2"), {}, {}, {}, {}, QStringLiteral("x")});
        SafeWindow* w = openSafe();
        QVERIFY(w);
        QCOMPARE(column(w, 0), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(column(w, 2), (QStringList{QStringLiteral("********"), QStringLiteral("********")}));
        // A mask in an empty cell would suggest a second password that does not exist. QString()
        // compares equal to an empty string, so it does not matter which of the two the model
        // returns.
        QCOMPARE(column(w, 3), (QStringList{QStringLiteral("********"), QString()}));
        QTest::mouseClick(w->passwordsButton_, Qt::LeftButton);
        QCOMPARE(column(w, 3), (QStringList{QStringLiteral("s1"), QString()}));
    }

    // Escape hides the window without deleting it, so w stays valid and can be read while hidden.
    // The models must be empty then, so that the decrypted entries do not stay in them, and
    // opening the safe again must fill them.
    void hidingTheSafeEmptiesItsLists()
    {
        addEntry({QStringLiteral("a"), QStringLiteral("u"), QStringLiteral("secret1"), {}, {}, {}, {}, QStringLiteral("x")});
        SafeWindow* w = openSafe();
        QVERIFY(w);
        QCOMPARE(w->entries_->rowCount(), 1);
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        QCOMPARE(w->entries_->rowCount(), 0);
        QCOMPARE(w->labels_->rowCount(), 0);
        QVERIFY(openSafe());
        QCOMPARE(w->entries_->rowCount(), 1);
    }

    // The titles are chosen so that case matters: by character code a descending sort would give
    // b, a, C, but C, b, a is expected. The second click on the same header turns the order round.
    void headerSortsDescendingFirstAndPasswordKeepsOrder()
    {
        for (const char* t : {"b", "C", "a"})
            addEntry({QString::fromLatin1(t), QStringLiteral("u"), QString::fromLatin1(t) + QStringLiteral("pw"), {}, {}, {}, {},
                      QStringLiteral("x")});
        SafeWindow* w = openSafe();
        QVERIFY(w);
        clickHeader(w, 0);
        QCOMPARE(column(w, 0), (QStringList{QStringLiteral("C"), QStringLiteral("b"), QStringLiteral("a")}));
        clickHeader(w, 0);
        QCOMPARE(column(w, 0), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("C")}));
        // The passwords are apw, bpw and Cpw, so a descending sort on this column would put C
        // first. The order stays a, b, C: the click is recorded in sortColumn but moves no row.
        clickHeader(w, 2);
        QCOMPARE(column(w, 0), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("C")}));
        QCOMPARE(w->sortColumn, 2);
    }

    // The labels in their order, each with its entries counted, in one
    // statement that passes over the links once (never once per label); a
    // label without entries shows 0.
    void labelsAreCountedInOnePass()
    {
        // These entries give 网站 two links and 邮箱 and 银行 one each. The label 空 is inserted straight
        // into its table because addEntry would link an entry to it; its indexnum of -1 is below
        // the 0 of new labels, so it must come first.
        addEntry({"a", "u", "p", {}, {}, {}, {}, "网站 邮箱"});
        addEntry({"b", "u", "p", {}, {}, {}, {}, "网站"});
        addEntry({"c", "u", "p", {}, {}, {}, {}, "银行"});
        MemoProgram::exec("insert into psdboxpls (plname,indexnum) values ('空',-1)");
        QList<SafeLabelCount> labels;
        // Collects the SQL run inside the callback. The labels are taken out through the captured
        // reference, so the same single call supplies both the counts and the statement to
        // examine.
        const QStringList run = StatementsRunBy([&labels] { labels = SafeStore(Db()).labels(); });
        QMap<QString, int> counts;
        QStringList order;
        for (const SafeLabelCount& l : labels) {
            counts.insert(l.name, l.count);
            order << l.name;
        }
        QCOMPARE(counts.value("网站"), 2);
        QCOMPARE(counts.value("邮箱"), 1);
        QCOMPARE(counts.value("银行"), 1);
        QVERIFY(counts.contains("空"));
        QCOMPARE(counts.value("空"), 0);
        QCOMPARE(order.first(), QString("空"));
        QCOMPARE(run.size(), 1);
        // SQLite marks a subquery that is repeated for each outer row as CORRELATED. With four
        // labels, such a plan would go through the links four times, so the plan must lack that
        // word and scan psdboxplace once. The test depends on the wording of SQLite's plan text.
        const QString plan = QueryPlanOf(run.first()).join(" | ");
        QVERIFY2(!plan.contains("CORRELATED"), qPrintable(plan));
        QVERIFY2(plan.count("SCAN TABLE psdboxplace") == 1, qPrintable(plan));
    }

    void deleteAsksAndTheLinksGoWithTheRow()
    {
        // The labels field holds one quoted label. The outer quotes keep the blank inside it from
        // splitting it, and each doubled quote stands for one, so "it's ""q""" becomes it's "q".
        // The apostrophe would break any SQL that pasted the name in unescaped.
        const qint64 id = addEntry({QStringLiteral("a"), QStringLiteral("u"), QStringLiteral("p"), {}, {}, {}, {},
                                    QStringLiteral("\"it's \"\"q\"\"\"")});
        SafeWindow* w = openSafe();
        QVERIFY(w);
        QCOMPARE(labelRows(w), QStringList{QStringLiteral("it's \"q\"=1")});
        QCOMPARE(column(w, 0), QStringList{QStringLiteral("a")});
        clickRow(w, 0);
        // The queued No answers the next question, so the first 删除 must leave the row. Nothing is
        // queued for the second one, and it goes through.
        p->boxes->queue(QMessageBox::No);
        toolbar(w, QStringLiteral("删除"));
        QCOMPARE(p->boxes->last(), QStringLiteral("删除选择数据吗？"));
        QCOMPARE(MemoProgram::number("select count(*) from psdbox"), 1);
        clickRow(w, 0);
        toolbar(w, QStringLiteral("删除"));
        QCOMPARE(MemoProgram::number("select count(*) from psdbox"), 0);
        QCOMPARE(MemoProgram::number("select count(*) from psdboxplace where psdboxid=?", {id}), 0);
        // The emptied label stays with 0.
        QCOMPARE(labelRows(w), QStringList{QStringLiteral("it's \"q\"=0")});
        QCOMPARE(w->totalButton_->text(), QStringLiteral("记录总数 0 条"));
    }

    void addressesOpenOnlyAsWebOrMail_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("opened");
        QTest::newRow("scheme and case kept") << "HTTPS://A.com/X" << "https://a.com/X";
        QTest::newRow("no scheme") << " www.a.com/Path " << "http://www.a.com/Path";
        QTest::newRow("mail") << "mailto:me@a.com" << "mailto:me@a.com";
        QTest::newRow("program") << "/bin/sh" << "";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("script") << "javascript:alert(1)" << "";
    }
    void addressesOpenOnlyAsWebOrMail()
    {
        QFETCH(QString, stored);
        QFETCH(QString, opened);
        addEntry({QStringLiteral("a"), QStringLiteral("u"), QStringLiteral("p"), {}, {}, stored, {}, QStringLiteral("x")});
        QStringList seen;
        // Replaces the handler from init and records each address. It refers to a local list, so
        // it must not be called after this function ends; cleanup removes it.
        Shell::setHandler([&seen](const QUrl& u) {
            seen << u.toString();
            return true;
        });
        SafeWindow* w = openSafe();
        QVERIFY(w);
        clickRow(w, 0);
        toolbar(w, QStringLiteral("打开网址"));
        QCOMPARE(seen, opened.isEmpty() ? QStringList() : QStringList{opened});
    }

    // Walks one account through the whole life of the question: refused, set, guarding the safe,
    // cancelled, and switched off. The steps build on one another, and the safe is hidden with
    // Escape between them because the question is asked when it opens.
    void questionIsSetAskedAndChecked()
    {
        // Time stands still unless the test advances it, so the waits after wrong answers can be
        // checked exactly and without sleeping.
        FixedClock clock(QDateTime(QDate(2020, 1, 1), QTime(9, 0)));
        SafeWindow* w = openSafe();
        QVERIFY(w);
        // 设置 with the box ticked and a blank question is refused.
        WhenShown<SafeQuestionDialog> blank([&](SafeQuestionDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("设置密码箱问答"));
            QVERIFY(d->enableCheck->isChecked());
            d->questionEdit->setText(QStringLiteral("   "));
            d->answerEdit->setText(QStringLiteral("x"));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
            QVERIFY(d->isVisible());
            // The refused dialog is still open and is filled in again. The question is stored
            // without its outer blanks, whereas the answer is compared exactly, as "Mimi " being
            // refused shows further down.
            d->questionEdit->setText(QStringLiteral(" 我的猫？ "));
            d->answerEdit->setText(QStringLiteral("Mimi"));
            QVERIFY(d->answerEdit->echoMode() == QLineEdit::Password);
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        toolbar(w, QStringLiteral("设置"));
        QCOMPARE(p->boxes->texts(), QStringList{QStringLiteral("问题和答案不能为空！")});
        // The question has to be shown again, so it is stored in a form that can be deciphered.
        // The answer only has to be checked, so a digest is stored, and the test can verify it but
        // not read it back.
        QCOMPARE(DecryptHex(MemoProgram::text("select boxtext1 from usermsg")), QStringLiteral("我的猫？"));
        const QString stored = MemoProgram::text("select boxtext2 from usermsg");
        QVERIFY(stored.startsWith(QStringLiteral("pbkdf2-sha256$")));
        QVERIFY(VerifyPassword(QStringLiteral("Mimi"), stored));
        QTest::keyClick(w, Qt::Key_Escape);

        // The question now guards the safe: wrong case or a blank is refused, the right answer opens.
        p->boxes->clear();
        QStringList refused;
        WhenShown<SafeQuestionDialog> ask([&](SafeQuestionDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("问题验证"));
            QVERIFY(d->enableCheck->isHidden());
            QCOMPARE(d->questionEdit->text(), QStringLiteral("我的猫？"));
            QVERIFY(d->questionGroup->title().startsWith(QStringLiteral("当前打开账户:")));
            for (const char* wrong : {"mimi", "Mimi "}) {
                d->answerEdit->setText(QString::fromLatin1(wrong));
                QTest::keyClick(d->answerEdit, Qt::Key_Return);
                // A wrong answer counts as refused only if the dialog is still open after Return;
                // an answer let through by mistake would be missing from the list.
                if (d->isVisible()) refused << QString::fromLatin1(wrong);
                // Each wrong answer makes the next try wait.
                QVERIFY(!d->okButton->isEnabled());
                // The count of wrong answers and the wait are asked of the class, not of this
                // dialog object. Advancing by exactly that many seconds must be enough to enable
                // the button again, otherwise the next answer could not be entered.
                clock.advance(SafeQuestionDialog::waitSeconds(SafeQuestionDialog::wrongAnswers()));
                QVERIFY(d->okButton->isEnabled());
            }
            d->answerEdit->setText(QStringLiteral("Mimi"));
            QTest::keyClick(d->answerEdit, Qt::Key_Return);
        });
        QVERIFY(openSafe());
        QCOMPARE(refused, (QStringList{QStringLiteral("mimi"), QStringLiteral("Mimi ")}));
        QCOMPARE(p->boxes->texts(), (QStringList{QStringLiteral("答案错误，请重新输入！"), QStringLiteral("答案错误，请重新输入！")}));
        QTest::keyClick(w, Qt::Key_Escape);

        // 取消 keeps the safe closed.
        WhenShown<SafeQuestionDialog> cancel([](SafeQuestionDialog* d) { QTest::mouseClick(d->cancelButton, Qt::LeftButton); });
        // The safe's window object still exists from before; openSafe returns nullptr here because
        // it is not visible.
        QVERIFY(!openSafe());
        QVERIFY(cancel.fired());

        // Unticked in setting mode: both columns empty, the safe opens unasked.
        WhenShown<SafeQuestionDialog> verify([](SafeQuestionDialog* d) {
            d->answerEdit->setText(QStringLiteral("Mimi"));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        SafeWindow* again = openSafe();
        QVERIFY(again);
        // 设置 asks the question first, then shows the setting dialog.
        std::unique_ptr<WhenShown<SafeQuestionDialog>> off;
        WhenShown<SafeQuestionDialog> first([&off](SafeQuestionDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("问题验证"));
            d->answerEdit->setText(QStringLiteral("Mimi"));
            off = std::make_unique<WhenShown<SafeQuestionDialog>>(
                [](SafeQuestionDialog* s) {
                    QCOMPARE(s->windowTitle(), QStringLiteral("设置密码箱问答"));
                    QCOMPARE(s->questionEdit->text(), QStringLiteral("我的猫？"));
                    // Unticking the box disables the question field, and 确定 is then accepted
                    // without the check for blank texts.
                    QTest::mouseClick(s->enableCheck, Qt::LeftButton);
                    QVERIFY(!s->questionEdit->isEnabled());
                    QTest::mouseClick(s->okButton, Qt::LeftButton);
                },
                d);
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        toolbar(again, QStringLiteral("设置"));
        // off stays null if the first dialog never appeared, so the pointer is tested before it is
        // used.
        QVERIFY(off && off->fired());
        QCOMPARE(MemoProgram::text("select boxtext1 from usermsg"), QString());
        QCOMPARE(MemoProgram::text("select boxtext2 from usermsg"), QString());
        QTest::keyClick(again, Qt::Key_Escape);
        p->boxes->clear();
        QVERIFY(openSafe());
        QCOMPARE(p->boxes->count(), 0);
    }

    // An account may hold its answer enciphered, which can be turned back into text. The first
    // right answer must open the safe and also replace that value with a digest, so the readable
    // form does not remain in the account.
    void legacyEncipheredAnswerWorksOnceThenIsADigest()
    {
        MemoProgram::exec("update usermsg set boxtext1=?,boxtext2=?",
                          {EncryptHex(QStringLiteral("问题")), EncryptHex(QStringLiteral("Old Answer"))});
        WhenShown<SafeQuestionDialog> ask([](SafeQuestionDialog* d) {
            d->answerEdit->setText(QStringLiteral("Old Answer"));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        QVERIFY(openSafe());
        const QString stored = MemoProgram::text("select boxtext2 from usermsg");
        QVERIFY(IsPasswordDigest(stored));
        QVERIFY(VerifyPassword(QStringLiteral("Old Answer"), stored));
    }

    void anotherAccountShowsOnlyItsOwnEntries()
    {
        addEntry({QStringLiteral("first"), QStringLiteral("u"), QStringLiteral("p"), {}, {}, {}, {}, QStringLiteral("x")});
        SafeWindow* w = openSafe();
        QVERIFY(w);
        QCOMPARE(column(w, 0), QStringList{QStringLiteral("first")});
        // Opening another account while the safe is on screen must hide it and empty its lists at
        // once. From here on Db() refers to the new account, so the next addEntry writes there,
        // and other has to live until the end of the test.
        TestAccount other(QStringLiteral("other"));
        QVERIFY(!w->isVisible());
        QCOMPARE(w->entries_->rowCount(), 0);
        addEntry({QStringLiteral("second"), QStringLiteral("u"), QStringLiteral("p"), {}, {}, {}, {}, QStringLiteral("x")});
        QVERIFY(openSafe());
        // w is the same window as before, filled again from the second account; "first" must not
        // appear, nor count in the total.
        QCOMPARE(column(w, 0), QStringList{QStringLiteral("second")});
        QCOMPARE(w->totalButton_->text(), QStringLiteral("记录总数 1 条"));
    }

    // Checks the second way in: a click on the main window's safeButton must show the same single
    // window as the menu action.
    void statusLineButtonOpensTheSafe()
    {
        auto* b = p->main->findChild<QToolButton*>(QStringLiteral("safeButton"));
        QVERIFY(b && b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(SafeWindow::instance() && SafeWindow::instance()->isVisible());
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the moc output has to be included here,
// after the class, or its meta-object code would be missing at link time.
QM_TEST_MAIN(TestSafe)
#include "tst_safe.moc"
