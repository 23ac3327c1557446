// The item editor "收支项目" and the book password dialog "输入密码", opened
// from the account book window as the user opens them.
#include "MoneyProgram.h"
#include "support/TestMain.h"

#include "core/AccountService.h"
#include "records/MoneyPassword.h"
#include "records/BookItemDialog.h"
#include "records/BookPasswordDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>

// Opens the item editor and the book password dialog by clicking their buttons in the account book
// window, and checks the enabled buttons, message boxes, trees and stored values. The tests go
// through runDialog, which prepares the steps for the dialog, clicks the button and returns once
// the dialog is closed. What a test learns inside the dialog is kept in local variables and
// checked afterwards. Each test starts the program anew and stops it at the end.
class TestMoneyItems : public QObject, public MoneyProgram {
    Q_OBJECT

    template <typename Dialog>
    void runDialog(QWidget* on, const QString& button, const std::function<void(Dialog*)>& act)
    {
        // Set up before the click, which returns only when the dialog has closed. Whatever act
        // stores is therefore ready when runDialog returns.
        WhenShown<Dialog> dialog([act](Dialog* d) {
            act(d);
            // A dialog that act left open would hold up the click for good. One that act has
            // closed by saving is left alone.
            if (d->isVisible()) d->reject();
        });
        QVERIFY(TestWidgets::clickButton(on, button));
        // Fails when the click opened no dialog of this type. It leaves only runDialog, so callers
        // still have to check their own results.
        QVERIFY(dialog.fired());
    }

private Q_SLOTS:
    void init() { startProgram(); }
    void cleanup() { stopProgram(); }

    void itemChecksAndDuplicates()
    {
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        // The item trees and the buttons for editing them are on this page.
        w->pages->setCurrentIndex(1);
        runDialog<BookItemDialog>(w, QStringLiteral("新增收支项目"), [this](BookItemDialog* d) {
            QVERIFY(d->incomeRadio->isChecked());
            QVERIFY(d->topRadio->isChecked());
            TestWidgets::clickButton(d, QStringLiteral("保存并关闭"));
            QCOMPARE(boxes_->last(), QStringLiteral("收支项目不能为空，请重新填写？"));
            d->nameEdit->setText(QStringLiteral("交通"));  // an expense item's name, as income
            // Names must be unique across both types: 交通 is refused as an income although only an
            // expense has it.
            TestWidgets::clickButton(d, QStringLiteral("保存并关闭"));
            QCOMPARE(boxes_->last(), QStringLiteral("项目已经存在，请修改后在添加！"));
            QCOMPARE(boxes_->requests().last().caption, QStringLiteral("提示"));
            QVERIFY(d->isVisible());
            d->nameEdit->setText(QStringLiteral("理财"));
            // A sub-item needs a parent, and none is chosen at this point.
            d->subRadio->setChecked(true);
            TestWidgets::clickButton(d, QStringLiteral("保存并关闭"));
            QCOMPARE(boxes_->last(), QStringLiteral("请选择从属项目？"));
            d->parentBox->setCurrentIndex(d->parentBox->findText(QStringLiteral("投资收入")));
            // Saves the item but keeps the dialog open with an empty name for the next one.
            TestWidgets::clickButton(d, QStringLiteral("保存并新增"));
            QVERIFY(d->nameEdit->text().isEmpty());
            d->nameEdit->setText(QStringLiteral("股票"));
            // Level and parent are chosen again, so the second item does not depend on what the
            // form kept from the first.
            d->subRadio->setChecked(true);
            d->parentBox->setCurrentIndex(d->parentBox->findText(QStringLiteral("投资收入")));
            TestWidgets::clickButton(d, QStringLiteral("保存并关闭"));
        });
        // One box for each of the three refusals; the two items that were saved add none.
        QCOMPARE(boxes_->count(), 3);
        // New sub-items have no position yet: they show first under their parent.
        QTreeView* tree = w->incomeTree;
        QModelIndex invest;
        // Looks the parent up by name, so the test does not depend on its place in the tree.
        for (int r = 0; r < tree->model()->rowCount(); ++r)
            if (tree->model()->index(r, 0).data().toString() == QStringLiteral("投资收入")) invest = tree->model()->index(r, 0);
        QVERIFY(invest.isValid());
        QCOMPARE(tree->model()->rowCount(invest), 2);
        QCOMPARE(tree->model()->index(0, 0, invest).data().toString(), QStringLiteral("理财"));
        // The filter offers them indented.
        QVERIFY(w->itemBox->findText(QStringLiteral("  股票")) > 0);
    }

    void anItemWithSubItemsKeepsItsTypeAndLevel()
    {
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        w->pages->setCurrentIndex(1);
        QTreeView* tree = w->expenseTree;
        // Focus and current row are both set before the click, so that the edit button works on 交通
        // in the expense tree.
        tree->setFocus();
        tree->setCurrentIndex(tree->model()->index(0, 0));  // 交通, with sub-items
        bool typeFixed = false;
        QStringList parents;
        // The button is named by its object name here, where other calls use the caption.
        runDialog<BookItemDialog>(w, QStringLiteral("itemEdit"), [&](BookItemDialog* d) {
            QCOMPARE(d->nameEdit->text(), QStringLiteral("交通"));
            QVERIFY(d->expenseRadio->isChecked());
            // Switching the type or the level would break the tie to the sub-items, so both
            // choices must be disabled.
            typeFixed = !d->incomeRadio->isEnabled() && !d->subRadio->isEnabled();
            for (int i = 0; i < d->parentBox->count(); ++i) parents << d->parentBox->itemText(i);
            d->nameEdit->setText(QStringLiteral("出行"));
            TestWidgets::clickButton(d, QStringLiteral("保存并关闭"));
        });
        QVERIFY(typeFixed);
        QVERIFY(!parents.contains(QStringLiteral("交通")));  // never its own parent
        // Looked up by id because the name is what changed: the rename must alter the existing row
        // and not add another.
        QCOMPARE(cell("select xmname from moneytype where id=9").toString(), QStringLiteral("出行"));
        QCOMPARE(tree->model()->index(0, 0).data().toString(), QStringLiteral("出行"));
    }

    void passwordDialogEnablesOkOnlyForMatchingTexts_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("protect");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << "" << true << false;
        QTest::newRow("equal") << "pw" << "pw" << true << true;
        // Upper and lower case count, so these two texts do not match.
        QTest::newRow("case differs") << "pw" << "PW" << true << false;
        // A trailing blank counts in this comparison, although blanks around the password are
        // dropped when it is stored.
        QTest::newRow("blank differs") << "pw" << "pw " << true << false;
        // Without protection no text is needed, so OK must be enabled with both fields empty.
        QTest::newRow("unticked") << "" << "" << false << true;
    }
    void passwordDialogEnablesOkOnlyForMatchingTexts()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(bool, protect);
        QFETCH(bool, enabled);
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        // Starts as the opposite of the expected value, so a lambda that never ran or stopped
        // early fails the comparison.
        bool okEnabled = !enabled;
        runDialog<BookPasswordDialog>(w, QStringLiteral("设置账本密码"), [&](BookPasswordDialog* d) {
            QVERIFY(!d->okButton->isEnabled());
            // Typed as key events, as a user would enter them; an empty string sends none.
            QTest::keyClicks(d->passwordEdit, password);
            QTest::keyClicks(d->confirmEdit, confirmation);
            d->protectBox->setChecked(protect);
            okEnabled = d->okButton->isEnabled();
        });
        QCOMPARE(okEnabled, enabled);
    }

    // On an account without a password the dialog says that the book
    // password only locks the book and that 密码保护 encrypts the file.
    void passwordDialogPointsToAccountProtection()
    {
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        bool shown = false;
        QString text;
        // Used for both dialogs, so shown and text describe the latest one.
        const auto look = [&](BookPasswordDialog* d) {
            shown = d->accountNote->isVisible();
            text = d->accountNote->text();
        };
        runDialog<BookPasswordDialog>(w, QStringLiteral("设置账本密码"), look);
        QVERIFY(shown);
        QVERIFY(text.contains(QStringLiteral("文件 › 密码保护")));
        // Changes the account between the two openings. The second dialog must notice the new
        // password and hide the note.
        QVERIFY(AccountService::setAccountPassword(QStringLiteral("账户密码")));
        runDialog<BookPasswordDialog>(w, QStringLiteral("设置账本密码"), look);
        QVERIFY(!shown);
    }

    void passwordSetChangedAndRemoved()
    {
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        // No password yet: the dialog opens without a prompt.
        runDialog<BookPasswordDialog>(w, QStringLiteral("设置账本密码"), [](BookPasswordDialog* d) {
            // Typed with blanks on both sides, yet the check below succeeds with plain "pw": the
            // blanks are not part of the stored password.
            QTest::keyClicks(d->passwordEdit, QStringLiteral(" pw "));
            QTest::keyClicks(d->confirmEdit, QStringLiteral(" pw "));
            TestWidgets::clickButton(d, QStringLiteral("确定"));
        });
        const QString stored = cell("select moneypassword from usermsg").toString();
        // What is stored is a derived value with the name of its method in front, and the password
        // must not be readable in it.
        QVERIFY(stored.startsWith(QStringLiteral("pbkdf2-sha256$")));
        QVERIFY(!stored.contains(QStringLiteral("pw")));
        QVERIFY(VerifyBookPassword(Db(), QStringLiteral("pw")));
        // Set: the prompt asks first; a wrong one opens nothing.
        {
            // Kept in a block of its own, so this watcher is gone before the next one for the same
            // dialog type is made.
            WhenShown<PasswordPromptDialog> prompt([](PasswordPromptDialog* p) {
                p->passwordEdit->setText(QStringLiteral("nope"));
                p->accept();
            });
            QVERIFY(TestWidgets::clickButton(w, QStringLiteral("设置账本密码")));
            QVERIFY(prompt.fired());
            QCOMPARE(boxes_->last(), QStringLiteral("密码错误,不能取消保护!"));
        }
        // The right one opens it; unticking removes the password.
        WhenShown<PasswordPromptDialog> prompt([](PasswordPromptDialog* p) {
            p->passwordEdit->setText(QStringLiteral("pw"));
            p->accept();
        });
        // One click opens two dialogs in turn: the prompt, answered by the watcher above, and then
        // the password dialog handled here. Both must be prepared before the click.
        runDialog<BookPasswordDialog>(w, QStringLiteral("设置账本密码"), [](BookPasswordDialog* d) {
            d->protectBox->setChecked(false);
            TestWidgets::clickButton(d, QStringLiteral("确定"));
        });
        QVERIFY(prompt.fired());
        QVERIFY(!BookPasswordIsSet(Db()));
    }

    void aFailedPasswordStoreSaysSoAndStays()
    {
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        // Removes the table that holds the password, so that storing it fails. This is done after
        // openBook, so the window itself opens as usual.
        exec("drop table usermsg");
        bool stayed = false;
        runDialog<BookPasswordDialog>(w, QStringLiteral("设置账本密码"), [&](BookPasswordDialog* d) {
            QTest::keyClicks(d->passwordEdit, QStringLiteral("pw"));
            QTest::keyClicks(d->confirmEdit, QStringLiteral("pw"));
            TestWidgets::clickButton(d, QStringLiteral("确定"));
            // Read inside the lambda, because runDialog rejects a dialog that is still open
            // afterwards.
            stayed = d->isVisible();
        });
        QVERIFY(stayed);
        QVERIFY(boxes_->last().contains(QStringLiteral("未能保存")));
    }
};

// As the class is defined in this .cpp, the moc output has to be included here too.
QM_TEST_MAIN(TestMoneyItems)
#include "tst_moneyitems.moc"
