/*
 * Asks for a password and hands back the typed text; checking it is left to the caller. At most
 * one shared prompt is held at a time: ask() replaces it through recreateShared(), sets the texts,
 * runs it and reads the entry before scheduling its deletion.
 */
#include "core/PasswordPromptDialog.h"
#include "core/TypedFields.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Turns null when the prompt is deleted, for instance along with its parent, so recreateShared()
// doesn't delete it twice and shared() returns null.
QPointer<PasswordPromptDialog> g_sharedPasswordPrompt;
}

PasswordPromptDialog::PasswordPromptDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frminputpsd"));
    setWindowTitle(QStringLiteral("输入密码"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    promptGroup = new QGroupBox(this);
    noteLabel = new QLabel(promptGroup);
    noteLabel->setObjectName(QStringLiteral("lbl1"));
    noteLabel->setWordWrap(true);
    // Stays hidden, taking no room in the box, until setNote() gets a text that isn't empty.
    noteLabel->hide();
    promptLabel = new QLabel(QStringLiteral("密码："), promptGroup);
    passwordEdit = new QLineEdit(promptGroup);
    passwordEdit->setObjectName(QStringLiteral("Edit1"));
    // A password to check, used at once: never kept.
    TypedFields::markUsedAtOnce(passwordEdit);
    passwordEdit->setEchoMode(QLineEdit::Password);
    promptLabel->setBuddy(passwordEdit);
    auto* row = new QHBoxLayout;
    row->addWidget(promptLabel);
    row->addWidget(passwordEdit, 1);
    auto* box = new QVBoxLayout(promptGroup);
    box->addWidget(noteLabel);
    box->addLayout(row);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    // The entry isn't looked at here: an empty one is accepted too and reaches the caller as an
    // empty string.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(passwordEdit, &QLineEdit::returnPressed, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(promptGroup);
    layout->addLayout(buttons);
    // Must come after the layouts are filled, as sizeHint() takes the height from them.
    resize(320, sizeHint().height());
    passwordEdit->setFocus();
}

void PasswordPromptDialog::setGroupCaption(const QString& caption) { promptGroup->setTitle(caption); }

void PasswordPromptDialog::setNote(const QString& text)
{
    noteLabel->setText(text);
    noteLabel->setVisible(!text.isEmpty());
}

void PasswordPromptDialog::setPromptLabel(const QString& text) { promptLabel->setText(text); }

QString PasswordPromptDialog::password() const { return passwordEdit->text(); }

PasswordPromptDialog* PasswordPromptDialog::recreateShared(QWidget* parent)
{
    // Deleted at once rather than later. If that prompt is still running in an outer ask(), the
    // outer call finds its pointer null and returns false.
    if (g_sharedPasswordPrompt) delete g_sharedPasswordPrompt.data();
    g_sharedPasswordPrompt = new PasswordPromptDialog(parent);
    // Set before the prompt is shown; exec() keeps a modality that is already chosen.
    if (parent) g_sharedPasswordPrompt->setWindowModality(Qt::WindowModal);
    else g_sharedPasswordPrompt->setWindowModality(Qt::ApplicationModal);
    return g_sharedPasswordPrompt;
}

PasswordPromptDialog* PasswordPromptDialog::shared() { return g_sharedPasswordPrompt; }

bool PasswordPromptDialog::ask(QWidget* parent, const QString& groupCaption, QString& entry, const QString& title,
                       const QString& promptLabel)
{
    QPointer<PasswordPromptDialog> dlg = recreateShared(parent);
    dlg->passwordEdit->clear();
    dlg->setGroupCaption(groupCaption);
    // An empty title or label keeps the text the constructor gave.
    if (!title.isEmpty()) dlg->setWindowTitle(title);
    if (!promptLabel.isEmpty()) dlg->setPromptLabel(promptLabel);
    dlg->raise();
    dlg->activateWindow();
    const int r = dlg->exec();
    // The prompt can be deleted while exec() runs its event loop; entry then keeps the value the
    // caller passed in.
    if (!dlg) return false;
    // Written on 取消 as well, so callers must go by the return value and not by entry.
    entry = dlg->password();
    // Deletion waits for the event loop, so until then shared() still returns this prompt.
    dlg->deleteLater();
    return r == QDialog::Accepted;
}
