/*
 * Runs a modal dialog in which the user creates, opens or deletes account files. AccountService
 * does the file work, while the AccountUi passed in swaps the main window's views. Creating and
 * opening end the same way: the old module views are freed, the account is opened, the start view
 * is shown and the dialog closes. Deleting leaves the dialog open and takes the row out of the
 * list. One shared pointer keeps a second dialog from being opened through showShared.
 */
#include "shell/AccountDialog.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/Help.h"
#include "core/RememberedPassword.h"
#include "core/TypedFields.h"
#include "platform/AppDir.h"
#include "platform/MsgBox.h"
#include "platform/Shell.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// Becomes null by itself when the dialog is destroyed, so showShared can test it without any
// cleanup code on closing.
QPointer<AccountDialog> g_dialog;

// Characters a file name cannot hold never enter the name field, typed or pasted.
class AccountNameValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Edits the input in place instead of rejecting it, so pasted text keeps its permitted
    // characters. Pasting "a:b" with the cursor at 3 gives "ab" with the cursor at 2.
    State validate(QString& input, int& pos) const override
    {
        static const QString refused = QStringLiteral("\"/:<>\\|*?");
        const int before = int(input.size());
        QString kept;
        int removedBeforeCursor = 0;
        for (int i = 0; i < input.size(); ++i) {
            if (refused.contains(input.at(i))) {
                // Only characters dropped left of the cursor shift it; those dropped at or after
                // it leave its position alone.
                if (i < pos) ++removedBeforeCursor;
                continue;
            }
            kept += input.at(i);
        }
        if (kept.size() != before) {
            input = kept;
            pos -= removedBeforeCursor;
        }
        // Even an empty name is acceptable here, so returnPressed still fires and createAccount
        // can show its own message.
        return Acceptable;
    }
};
} // namespace

// Keeps only a reference to ui, which must therefore outlive the dialog.
AccountDialog::AccountDialog(AccountUi& ui, QWidget* parent) : QDialog(parent), ui_(ui)
{
    setObjectName(QStringLiteral("frmnewdataform"));
    setWindowTitle(QStringLiteral("新建/打开账户"));
    // Under exec(), Qt postpones this deletion until the modal loop has ended, so a slot may call
    // close() and still return through a live object.
    setAttribute(Qt::WA_DeleteOnClose);
    folderEdit = new QLineEdit(AccountService::accountFolder(), this);
    folderEdit->setReadOnly(true);
    folderEdit->setToolTip(AccountService::accountFolder());
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("Edit2"));
    nameEdit->setValidator(new AccountNameValidator(nameEdit));
    // The name of an account to make is used at once, by 新建: nobody's work
    // to keep at a way out.
    TypedFields::markUsedAtOnce(nameEdit);
    accountList = new QListWidget(this);
    accountList->setObjectName(QStringLiteral("ListBox1"));
    accountGroup = new QGroupBox(QStringLiteral("当前打开帐户：") + QFileInfo(Account().currentDbFile).fileName(), this);
    btnCreate = new QPushButton(QStringLiteral("确定"), this);
    btnOpen = new QPushButton(QStringLiteral("打开"), this);
    btnOpenOther = new QPushButton(QStringLiteral("打开其它账户"), this);
    btnDelete = new QPushButton(QStringLiteral("删除"), this);
    btnHelp = new QPushButton(QStringLiteral("帮助"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    // QDialog buttons are auto-default unless told otherwise. Enter in the name field would then
    // also click one of them, in addition to running createAccount through returnPressed.
    for (QPushButton* b : {btnCreate, btnOpen, btnOpenOther, btnDelete, btnHelp, btnCancel}) b->setAutoDefault(false);

    auto* grid = new QGridLayout(accountGroup);
    grid->addWidget(new QLabel(QStringLiteral("账户存放路径:"), accountGroup), 0, 0);
    grid->addWidget(folderEdit, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("新建账户名称:"), accountGroup), 1, 0);
    grid->addWidget(nameEdit, 1, 1);
    grid->addWidget(btnCreate, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("正式启用时，请在上边新建一个自己的账户！"), accountGroup), 2, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("首次运行时，可以双击打开下边的“例子账户”试用。"), accountGroup), 3, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("打开现存账户:"), accountGroup), 4, 0, 1, 3);
    grid->addWidget(accountList, 5, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnOpenOther);
    buttons->addWidget(btnDelete);
    buttons->addStretch();
    buttons->addWidget(btnHelp);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(accountGroup);
    layout->addLayout(buttons);
    resize(460, 420);

    connect(nameEdit, &QLineEdit::returnPressed, this, &AccountDialog::createAccount);
    connect(btnCreate, &QPushButton::clicked, this, &AccountDialog::createAccount);
    connect(btnOpen, &QPushButton::clicked, this, &AccountDialog::openSelected);
    connect(accountList, &QListWidget::itemDoubleClicked, this, &AccountDialog::openSelected);
    connect(btnOpenOther, &QPushButton::clicked, this, [this] {
        QFileDialog dlg(this, QStringLiteral("打开..."), AccountService::accountFolder(),
                        QStringLiteral("墨舟数据文件(*.lmz)"));
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setWindowModality(Qt::WindowModal);
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) openOther(dlg.selectedFiles().first());
    });
    connect(btnDelete, &QPushButton::clicked, this, &AccountDialog::deleteSelected);
    connect(btnHelp, &QPushButton::clicked, this, &AccountDialog::showHelp);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    refreshList();
}

void AccountDialog::showShared(AccountUi& ui, QWidget* parent)
{
    // A repeated call only brings the existing dialog forward; its ui and parent arguments are
    // ignored.
    if (g_dialog) {
        g_dialog->raise();
        g_dialog->activateWindow();
        return;
    }
    g_dialog = new AccountDialog(ui, parent);
    // Must be set before exec(), which falls back to application modality only when none has been
    // chosen. With a parent, just that window and its ancestors are blocked.
    if (parent) g_dialog->setWindowModality(Qt::WindowModal);
    else g_dialog->setWindowModality(Qt::ApplicationModal);
    // Blocks until the dialog closes; the dialog is deleted before this returns.
    g_dialog->exec();
}

void AccountDialog::refreshList()
{
    accountList->clear();
    accountList->addItems(AccountService::listAccountFiles());
    // Selecting the first row gives 打开 and 删除 a target at once; with an empty list they do
    // nothing.
    if (accountList->count() > 0) accountList->setCurrentRow(0);
}

void AccountDialog::createAccount()
{
    const QString name = nameEdit->text().trimmed();
    if (name.isEmpty()) {
        MsgBox::warn(this, QStringLiteral("请输入账户名称!"));
        return;
    }
    const QString path = AccountService::pathForName(name);
    // Comes before the overwrite question, so the account in use is never offered for replacement.
    if (Account().accountOpen && AccountService::samePath(path, Account().currentDbFile)) {
        MsgBox::warn(this, QStringLiteral("该帐户数据已经打开!"));
        return;
    }
    if (QFileInfo::exists(path) &&
        MsgBox::show(this, QStringLiteral("账户已存在，是否覆盖？"), QMessageBox::Warning,
                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    QString error;
    // The file is made before any view is freed, so a failure leaves the current account's views
    // in place and the dialog open for another try.
    if (!AccountService::createAccountFile(path, &error)) {
        MsgBox::warn(this, QStringLiteral("新建账户失败！") + error);
        return;
    }
    ui_.freeModuleViews();
    AccountService::openAccount(path, false, ui_);
    ui_.openStartView();
    close();
}

// Common last step of openSelected and openOther. Unlike createAccount, it also starts the update
// check.
void AccountDialog::openPath(const QString& path)
{
    // The views go first, so none of them is left showing the previous account while the new one
    // is opened.
    ui_.freeModuleViews();
    AccountService::openAccount(path, false, ui_);
    ui_.openStartView();
    ui_.startUpdateCheck();
    close();
}

void AccountDialog::openSelected()
{
    QListWidgetItem* item = accountList->currentItem();
    if (!item) return;
    openPath(AccountService::pathForName(item->text()));
}

void AccountDialog::openOther(const QString& chosenFile)
{
    // Nothing has been freed yet at this point, so returning here or after the warning below
    // leaves the current account as it was.
    if (chosenFile.isEmpty()) return;
    if (Account().accountOpen && AccountService::samePath(chosenFile, Account().currentDbFile)) {
        MsgBox::warn(this, QStringLiteral("该帐户数据已经打开!"));
        return;
    }
    openPath(chosenFile);
}

void AccountDialog::deleteSelected()
{
    QListWidgetItem* item = accountList->currentItem();
    if (!item) return;
    const QString entry = item->text();
    if (MsgBox::show(this, QStringLiteral("确认删除选中的帐户 \"%1\" 吗？").arg(entry), QMessageBox::Warning,
                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    const QString path = AccountService::pathForName(entry);
    if (Account().accountOpen && AccountService::samePath(path, Account().currentDbFile)) {
        MsgBox::warn(this, QStringLiteral("该帐户数据已经打开,请先关闭!"));
        return;
    }
    // A failed remove counts as an error only if the file is still there. If it had already
    // vanished, the steps below still run and its stale row disappears.
    if (!QFile::remove(path) && QFileInfo::exists(path)) {
        MsgBox::warn(this, QStringLiteral("删除失败！"));
        return;
    }
    // A password kept for the auto-start goes with its account, and so do
    // its folders when nothing is left in them.
    RememberedPassword::forget(path);
    AccountService::removeEmptyAccountFolders(path);
    // takeItem hands ownership of the item to the caller, so it has to be deleted here. Removing
    // the one row avoids a refreshList, which would move the selection back to the top.
    delete accountList->takeItem(accountList->row(item));
}

void AccountDialog::showHelp()
{
    if (!Help::ShowContents(this)) MsgBox::info(this, QStringLiteral("文件已经不存在！"));
}
