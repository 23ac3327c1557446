#include "core/PasswordPromptDialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QPointer<PasswordPromptDialog> g_sharedPasswordPrompt;
}

PasswordPromptDialog::PasswordPromptDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frminputpsd"));
    setWindowTitle(QStringLiteral("输入密码"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    GroupBox1 = new QGroupBox(this);
    lbl1 = new QLabel(GroupBox1);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setWordWrap(true);
    lbl1->hide();
    Label1 = new QLabel(QStringLiteral("密码："), GroupBox1);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    Label1->setBuddy(Edit1);
    auto* row = new QHBoxLayout;
    row->addWidget(Label1);
    row->addWidget(Edit1, 1);
    auto* box = new QVBoxLayout(GroupBox1);
    box->addWidget(lbl1);
    box->addLayout(row);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Edit1, &QLineEdit::returnPressed, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    resize(320, sizeHint().height());
    Edit1->setFocus();
}

void PasswordPromptDialog::setGroupCaption(const QString& caption) { GroupBox1->setTitle(caption); }

void PasswordPromptDialog::setNote(const QString& text)
{
    lbl1->setText(text);
    lbl1->setVisible(!text.isEmpty());
}

void PasswordPromptDialog::setPromptLabel(const QString& text) { Label1->setText(text); }

QString PasswordPromptDialog::password() const { return Edit1->text(); }

PasswordPromptDialog* PasswordPromptDialog::recreateShared(QWidget* parent)
{
    if (g_sharedPasswordPrompt) delete g_sharedPasswordPrompt.data();
    g_sharedPasswordPrompt = new PasswordPromptDialog(parent);
    if (parent) g_sharedPasswordPrompt->setWindowModality(Qt::WindowModal);
    else g_sharedPasswordPrompt->setWindowModality(Qt::ApplicationModal);
    return g_sharedPasswordPrompt;
}

PasswordPromptDialog* PasswordPromptDialog::shared() { return g_sharedPasswordPrompt; }

bool PasswordPromptDialog::ask(QWidget* parent, const QString& groupCaption, QString& entry, const QString& title,
                       const QString& promptLabel)
{
    QPointer<PasswordPromptDialog> dlg = recreateShared(parent);
    dlg->Edit1->clear();
    dlg->setGroupCaption(groupCaption);
    if (!title.isEmpty()) dlg->setWindowTitle(title);
    if (!promptLabel.isEmpty()) dlg->setPromptLabel(promptLabel);
    dlg->raise();
    dlg->activateWindow();
    const int r = dlg->exec();
    if (!dlg) return false;
    entry = dlg->password();
    dlg->deleteLater();
    return r == QDialog::Accepted;
}
