#include "shell/DocumentsPasswordDialog.h"

#include "core/InstallSettings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DocumentsPasswordDialog::DocumentsPasswordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsetbhpsd"));
    setWindowTitle(QStringLiteral("日记资料加密密码修改"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    auto* grid = new QGridLayout;
    auto* l1 = new QLabel(QStringLiteral("新密码："), this);
    auto* l2 = new QLabel(QStringLiteral("确认新密码："), this);
    l1->setBuddy(Edit1);
    l2->setBuddy(Edit2);
    grid->addWidget(l1, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(l2, 1, 0);
    grid->addWidget(Edit2, 1, 1);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    lockedNote = new QLabel(QStringLiteral("使用默认密码%1时，加密的资料只是锁定，内容不加密保存。").arg(DefaultDocPassword()),
                            this);
    lockedNote->setObjectName(QStringLiteral("lockedNote"));
    lockedNote->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(lockedNote);
    layout->addLayout(buttons);
    Edit1->setFocus();
}

QString DocumentsPasswordDialog::newPassword() const { return Edit1->text(); }
QString DocumentsPasswordDialog::confirmation() const { return Edit2->text(); }
