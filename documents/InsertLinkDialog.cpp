/*
 * Builds the window-modal form for a new link's address and text, and turns such a pair into
 * mark-up. The two line edits are public and linkHtml() is static, so the dialog does not read its
 * own fields: a caller takes the texts from the edits and passes them in.
 */
#include "documents/InsertLinkDialog.h"

#include "documents/EditorMarkup.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

InsertLinkDialog::InsertLinkDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("插入超级连接"));
    setWindowModality(Qt::WindowModal);
    auto* group = new QGroupBox(QStringLiteral("超级连接信息"), this);
    urlEdit = new QLineEdit(group);
    urlEdit->setObjectName(QStringLiteral("Edit1"));
    textEdit = new QLineEdit(group);
    textEdit->setObjectName(QStringLiteral("Edit2"));
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("网址（URL）："), urlEdit);
    form->addRow(QStringLiteral("显示信息："), textEdit);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // Accepting checks nothing; a blank address closes the dialog too and shows up later as empty
    // mark-up from linkHtml().
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* v = new QVBoxLayout(this);
    v->addWidget(group);
    v->addWidget(buttons, 0, Qt::AlignRight);
}

QString InsertLinkDialog::linkHtml(const QString& url, const QString& text) { return EditorMarkup::LinkHtml(url, text); }
