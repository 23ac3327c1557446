// The account dialogs as the user drives them: the new/open-account dialog,
// the set-password dialog and the password commands.
#include "support/TestMain.h"
#include "support/FileSizeLimit.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"

#include "core/AccountService.h"
#include "core/Backup.h"
#include "core/InstallSettings.h"
#include "core/AccountState.h"
#include "core/DataModule.h"
#include "platform/RunSql.h"
#include "core/PasswordCommands.h"
#include "core/PasswordPromptDialog.h"
#include "shell/AccountDialog.h"
#include "core/NewPasswordDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {
// Runs fn on the next modal dialog of type T once it shows.
template <typename T>
void onNextDialog(std::function<void(T*)> fn)
{
    // The timer fires from whatever event loop runs next, including the nested one of a modal
    // exec(). So this must be called before the call that opens the dialog, which blocks until the
    // dialog closes. fn is captured by value because onNextDialog has returned by the time it
    // runs.
    QTimer::singleShot(0, [fn] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) {
                // Returning right after fn skips the re-arming below, so fn runs once, for the
                // first visible match.
                fn(d);
                return;
            }
        // Nothing of type T is visible yet, so look again on the next pass of the event loop.
        // There is no limit on the tries.
        onNextDialog<T>(fn);
    });
}
QString storedPassword()
{
    // Reads through the open account's connection, so the result is the value in the file, not the
    // digest held in Account().
    SqlQuery q(&Db());
    RunSql(q, "select password from usermsg");
    return q.str("password");
}
} // namespace

class TestAccountDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before each test function, so no test depends on accounts left by an
    // earlier one.
    void init() { TestHome::reset(); }

    void nameFieldRefusesFileNameCharacters()
    {
        TestAccount acc("x", false);
        AccountDialog dlg(acc.ui);
        // Seven refused characters stand between eight letters; each is dropped by itself and the
        // typing after it still arrives, giving abcdefgh.
        QTest::keyClicks(dlg.nameEdit, "a\"b/c:d<e>f\\g|h");
        QCOMPARE(dlg.nameEdit->text(), QStringLiteral("abcdefgh"));
        dlg.nameEdit->clear();
        // Pasting delivers the whole text at once instead of key by key. The refused characters
        // must be taken out of it and the rest kept, rather than the paste being rejected.
        QApplication::clipboard()->setText("工作/账户:1");
        dlg.nameEdit->paste();
        QCOMPARE(dlg.nameEdit->text(), QStringLiteral("工作账户1"));
    }

    void createOpenAndDelete()
    {
        MsgBoxAnswerer boxes;
        TestAccount first("first");
        AccountDialog* dlg = new AccountDialog(first.ui);
        dlg->btnCreate->click();
        QCOMPARE(boxes.last(), QStringLiteral("请输入账户名称!"));
        QTest::keyClicks(dlg->nameEdit, "second");
        dlg->btnCreate->click();
        // Creating an account also opens it, so from here on Db() is the connection to second and
        // first is merely a file on the disk.
        QVERIFY(Account().currentDbFile.endsWith("/data/second.lmz"));
        SqlQuery q(&Db());
        QVERIFY(RunSql(q, "select field1 from usermsg"));
        QCOMPARE(q.str("field1"), QStringLiteral("520"));

        // An existing name asks first; Cancel writes nothing.
        auto* again = new AccountDialog(first.ui);
        QTest::keyClicks(again->nameEdit, "first");
        // The answer is queued before the click, because click() runs the handler, with its
        // question, before it returns.
        boxes.queue(QMessageBox::Cancel);
        again->btnCreate->click();
        QCOMPARE(boxes.last(), QStringLiteral("账户已存在，是否覆盖？"));
        // The open account cannot be created over nor deleted.
        again->nameEdit->setText("second");
        // second has been the open account since the first dialog created it, so this name meets
        // the refusal instead of the overwrite question.
        again->btnCreate->click();
        QCOMPARE(boxes.last(), QStringLiteral("该帐户数据已经打开!"));
        again->refreshList();
        const auto items = again->accountList->findItems("second", Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        again->accountList->setCurrentItem(items.first());
        boxes.queue(QMessageBox::Ok);
        again->btnDelete->click();
        QCOMPARE(boxes.last(), QStringLiteral("该帐户数据已经打开,请先关闭!"));
        QVERIFY(QFile::exists(Account().currentDbFile));
        // Another one goes.
        again->accountList->setCurrentItem(again->accountList->findItems("first", Qt::MatchExactly).first());
        boxes.queue(QMessageBox::Ok);
        again->btnDelete->click();
        // Searches all the texts, so the check does not depend on the question being the last box
        // shown.
        QVERIFY(boxes.texts().contains(QStringLiteral("确认删除选中的帐户 \"first\" 吗？")));
        QVERIFY(!QFile::exists(first.path()));
        // No refreshList() is called here: the deletion itself has to update the list.
        QVERIFY(again->accountList->findItems("first", Qt::MatchExactly).isEmpty());
        delete again;
    }

    // Deleting an account takes its photo and attachment folders along when
    // they are empty; one that still holds a file stays with it.
    void deleteRemovesTheEmptyFoldersOfTheAccount()
    {
        MsgBoxAnswerer boxes;
        TestAccount open("open");
        // Names are appended to this string directly, so it has to end with a separator.
        const QString data = AccountService::accountFolder();
        for (const QString& name : {QStringLiteral("空的"), QStringLiteral("有附件")}) {
            QVERIFY(AccountService::createAccountFile(AccountService::pathForName(name)));
            QVERIFY(QDir().mkpath(data + name + "的照片"));
            QVERIFY(QDir().mkpath(data + name + "的附件"));
        }
        // Only the attachment folder of 有附件 gets a file. Its photo folder stays empty and is
        // expected to go, which shows that each folder is judged on its own.
        QFile kept(data + "有附件的附件/合同.txt");
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.write("x");
        kept.close();

        auto* dlg = new AccountDialog(open.ui);
        for (const QString& name : {QStringLiteral("空的"), QStringLiteral("有附件")}) {
            const auto items = dlg->accountList->findItems(name, Qt::MatchExactly);
            QCOMPARE(items.size(), 1);
            dlg->accountList->setCurrentItem(items.first());
            boxes.queue(QMessageBox::Ok);
            dlg->btnDelete->click();
            QVERIFY(!QFile::exists(AccountService::pathForName(name)));
            QVERIFY(!QFileInfo::exists(data + name + "的照片"));
        }
        // The doubled 的 is right: the account name 空的 followed by the suffix 的附件.
        QVERIFY(!QFileInfo::exists(data + "空的的附件"));
        QVERIFY(QFileInfo::exists(data + "有附件的附件/合同.txt"));
        // The open account's folders are not touched.
        QVERIFY(QFileInfo(data + "open的照片").isDir());
        delete dlg;
    }

    void setPasswordButtonFollowsTheEdits()
    {
        TestAccount acc("pw");
        NewPasswordDialog dlg;
        // Two empty edits are equal, yet equality alone must not enable the button.
        QVERIFY(!dlg.okButton->isEnabled());
        QTest::keyClicks(dlg.passwordEdit, "Abc");
        QTest::keyClicks(dlg.confirmEdit, "abc");
        QVERIFY(!dlg.okButton->isEnabled()); // differs in case only
        dlg.confirmEdit->clear();
        QTest::keyClicks(dlg.confirmEdit, "Abc");
        QVERIFY(dlg.okButton->isEnabled());
        dlg.clearButton->click(); // 清除
        QVERIFY(dlg.passwordEdit->text().isEmpty() && dlg.confirmEdit->text().isEmpty());
        QVERIFY(!dlg.okButton->isEnabled());
    }

    void enterTwiceInTheConfirmationStores()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("enter");
        NewPasswordDialog dlg;
        dlg.show();
        // Focus moves and key presses depend on the dialog being the active window, so the test
        // waits for that before typing.
        QApplication::setActiveWindow(&dlg);
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // Spaces at both ends and in the middle show that the password is stored as typed, without
        // trimming; the last check proves that the trimmed form is refused.
        QTest::keyClicks(dlg.passwordEdit, " s p ");
        QTest::keyClick(dlg.passwordEdit, Qt::Key_Return);
        QTest::keyClicks(dlg.confirmEdit, " s p ");
        QTest::keyClick(dlg.confirmEdit, Qt::Key_Return);
        QCOMPARE(dlg.focusWidget(), dlg.okButton);
        // The focus move shows: 确定 is drawn as the button Enter presses.
        QVERIFY(dlg.okButton->isDefault());
        // Enter in the confirmation only moves the focus; storing takes a second Enter, on the
        // button.
        QVERIFY(dlg.result() != int(QDialog::Accepted));
        QTest::keyClick(dlg.okButton, Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(AccountService::checkStoredPassword(" s p ", storedPassword()));
        QVERIFY(!AccountService::checkStoredPassword("s p", storedPassword()));
    }

    // A password the account cannot store (a full disk) is said with its
    // cause, and the dialog stays open with what was typed, for another try
    // or 取消; the try that stores it says so.
    void failedPasswordSaveKeepsTheDialogOpen()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("full");
        // Results are carried out in flags and checked after the command, since a failing QVERIFY
        // inside the lambda would return from the lambda only and let the test run on.
        bool stayed = false, typedKept = false;
        onNextDialog<NewPasswordDialog>([&](NewPasswordDialog* d) {
            d->passwordEdit->setText("pw");
            d->confirmEdit->setText("pw");
            {
                // The limit lasts for this block only, so the second click below runs without it.
                FileSizeLimit full;
                d->okButton->click();
            }
            stayed = d->isVisible() && d->result() != QDialog::Accepted;
            typedKept = d->passwordEdit->text() == "pw" && d->confirmEdit->text() == "pw";
            // Room again: the same 确定 stores it.
            d->okButton->click();
        });
        ProtectWithPassword(nullptr);
        // One message for the failed try and one for the successful try.
        QCOMPARE(boxes.count(), 2);
        QVERIFY2(boxes.texts().first().startsWith(QStringLiteral("密码保存失败！")) &&
                     boxes.texts().first().contains(QStringLiteral("磁盘已满")),
                 qPrintable(boxes.texts().first()));
        QCOMPARE(boxes.last(), QStringLiteral("密码保护设置完成！"));
        QVERIFY(stayed);
        QVERIFY(typedKept);
        QVERIFY(AccountService::checkStoredPassword("pw", storedPassword()));
    }

    // An earlier copy that cannot be re-keyed (no room for its new copy)
    // stays as it was and is named in a message: it still opens without the
    // password. The account itself is protected all the same.
    void anEarlierCopyThatCannotBeProtectedIsSaid()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("large");
        {
            Transaction t(Db());
            // This character takes three bytes in UTF-8, so a filler is 1200 bytes and 2000 rows
            // come to about 2.4 million bytes.
            const QString filler(400, QChar(0x6587));
            for (int i = 0; i < 2000; ++i)
                QVERIFY(Db().exec("insert into moneyuser (indexnum, xmname) values (?, ?)", {i, filler}));
            QVERIFY(t.commit());
        }
        // The copy must be made while the account is still large; the rows are deleted only
        // afterwards.
        QVERIFY(Backup::autoBackupTick());
        // The ten question marks match exactly ten characters before the account's name. With no
        // match, value(0) yields an empty QFileInfo and so an empty path, which the next check
        // catches.
        const QString copy = QDir(Backup::defaultBackupDir()).entryInfoList({"??????????_large.lmz"}).value(0).absoluteFilePath();
        QVERIFY(!copy.isEmpty());
        QVERIFY(Db().exec("delete from moneyuser"));
        // Deleting rows only leaves free pages inside the file; compacting is what makes it small.
        QVERIFY(Backup::compact());
        const qint64 small = QFileInfo(acc.path()).size();
        const qint64 large = QFileInfo(copy).size();
        QVERIFY(large > 4 * small);

        onNextDialog<NewPasswordDialog>([&](NewPasswordDialog* d) {
            d->passwordEdit->setText("pw");
            d->confirmEdit->setText("pw");
            // The limit lies halfway between the two sizes. With small at 100 KB and large at 2500
            // KB it would be 1300 KB: enough to write the account anew, too little for the copy's
            // new file.
            FileSizeLimit room(rlim_t(small + (large - small) / 2));
            d->okButton->click();
        });
        ProtectWithPassword(nullptr);
        // The warning takes the place of the usual completion message, so there is a single box.
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.last().startsWith(QStringLiteral("密码已设置，但以下旧备份未能加密")));
        QVERIFY(boxes.last().contains(QDir::toNativeSeparators(copy)));
        QVERIFY(!Account().accountPasswordDigest.isEmpty());
        Database check;
        // DbPassword() is the key that opens a file without a password: the account now refuses
        // it, while the old copy still accepts it.
        QVERIFY(!check.open(acc.path(), DbPassword(), Database::Mode::ReadOnly));
        QVERIFY(check.open(copy, DbPassword(), Database::Mode::ReadOnly));
        QVERIFY(!QFileInfo::exists(copy + ".part"));
    }

    void protectAndRemove()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("cmd");
        // No password yet: the set-password dialog comes at once.
        onNextDialog<NewPasswordDialog>([](NewPasswordDialog* d) {
            d->passwordEdit->setText("pw");
            d->confirmEdit->setText("pw");
            d->okButton->click();
        });
        ProtectWithPassword(nullptr);
        QVERIFY(!Account().accountPasswordDigest.isEmpty());
        // Each ends by saying it is done.
        QCOMPARE(boxes.last(), QStringLiteral("密码保护设置完成！"));
        // Removing it with a wrong password changes nothing.
        onNextDialog<PasswordPromptDialog>([](PasswordPromptDialog* d) {
            d->passwordEdit->setText("nope");
            d->accept();
        });
        RemovePasswordProtection(nullptr);
        QCOMPARE(boxes.last(), QStringLiteral("密码错误,不能取消保护!"));
        // The digest in memory must survive the refused removal, as the account is still
        // protected.
        QVERIFY(!Account().accountPasswordDigest.isEmpty());
        onNextDialog<PasswordPromptDialog>([](PasswordPromptDialog* d) {
            d->passwordEdit->setText("pw");
            d->accept();
        });
        RemovePasswordProtection(nullptr);
        QCOMPARE(boxes.last(), QStringLiteral("已取消密码保护！"));
        // An account without a password stores a single space, not an empty string.
        QCOMPARE(storedPassword(), QStringLiteral(" "));
        QVERIFY(Account().accountPasswordDigest.isEmpty());
        // The counter runs on over the life of acc.ui, so it is noted first and compared after
        // reopening: no new prompt may have been added.
        const int prompts = acc.ui.passwordPrompts;
        QVERIFY(acc.open());
        QCOMPARE(acc.ui.passwordPrompts, prompts);
    }
};

QM_TEST_MAIN(TestAccountDialogs)
#include "tst_accountdialogs.moc"
