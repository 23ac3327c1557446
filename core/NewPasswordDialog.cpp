#include "core/NewPasswordDialog.h"

#include "core/AccountKey.h"
#include "core/AccountRebuild.h"
#include "core/AccountService.h"
#include "core/LongWork.h"
#include "core/AccountState.h"
#include "platform/MsgBox.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

NewPasswordDialog::NewPasswordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsetnewpwd"));
    setWindowTitle(QStringLiteral("输入密码"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    GroupBox1 = new QGroupBox(QStringLiteral("当前打开账户:") + QFileInfo(Account().CurrentDbFile).fileName(), this);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    auto* grid = new QGridLayout(GroupBox1);
    grid->addWidget(new QLabel(QStringLiteral("密码:"), GroupBox1), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("确认密码:"), GroupBox1), 1, 0);
    grid->addWidget(Edit2, 1, 1);
    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button3 = new QPushButton(QStringLiteral("清除"), this);
    Button1->setEnabled(false);
    // Once Enter in 确认密码 has moved the focus to 确定, it shows as the
    // button the next Enter presses.
    Button1->setAutoDefault(true);
    Button2->setAutoDefault(false);
    Button3->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    connect(Edit1, &QLineEdit::textChanged, this, &NewPasswordDialog::updateOk);
    connect(Edit2, &QLineEdit::textChanged, this, &NewPasswordDialog::updateOk);
    connect(Button1, &QPushButton::clicked, this, &NewPasswordDialog::store);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, [this] {
        Edit1->clear();
        Edit2->clear();
    });
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    Button1->installEventFilter(this);
}

void NewPasswordDialog::updateOk() { Button1->setEnabled(!Edit1->text().isEmpty() && Edit1->text() == Edit2->text()); }

bool NewPasswordDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == Edit1) {
                Edit2->setFocus();
                return true;
            }
            if (watched == Edit2) {
                if (Button1->isEnabled()) Button1->setFocus();
                return true;
            }
            if (watched == Button1) {
                if (Button1->isEnabled()) Button1->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void NewPasswordDialog::store()
{
    if (!Button1->isEnabled()) return;
    bool ok = false;
    if (mode_ == PasswordDialogMode::Account) {
        // The account is written anew under the new key beside the windows,
        // then its earlier copies: a large account shows its progress, with
        // 取消 until the new file takes the account's place.
        LongWork work(this, QStringLiteral("正在加密账户数据..."), 0, true);
        work.showNowIfLongFile(QFileInfo(Account().CurrentDbFile).size());
        ok = AccountService::SetAccountPassword(Edit1->text(),
                                                AccountRebuild::shownIn(work, QStringLiteral("正在加密账户数据...")));
        work.finish();
        // Stopped by the user: nothing changed, nothing to say.
        if (!ok && work.cancelled()) return;
    } else {
        ok = AccountService::SetSafePassword(Edit1->text());
    }
    if (!ok) {
        // Nothing was stored: say so and let the user try again or cancel.
        MsgBox::warn(this, QStringLiteral("密码保存失败！"));
        return;
    }
    const QStringList open = mode_ == PasswordDialogMode::Account ? AccountKey::LastUnprotectedCopies() : QStringList();
    if (!open.isEmpty()) {
        QStringList names;
        for (const QString& f : open) names << QDir::toNativeSeparators(f);
        MsgBox::warn(this, QStringLiteral("密码已设置，但以下旧备份未能加密（磁盘已满或没有写入权限），"
                                          "它们仍可不用密码打开，请检查后删除：\n") +
                               names.join(QLatin1Char('\n')));
    }
    accept();
}

bool NewPasswordDialog::run(QWidget* parent, PasswordDialogMode mode)
{
    QPointer<NewPasswordDialog> dlg = new NewPasswordDialog(parent);
    dlg->setMode(mode);
    if (parent) dlg->setWindowModality(Qt::WindowModal);
    const int r = dlg->exec();
    if (dlg) dlg->deleteLater();
    return r == QDialog::Accepted;
}
