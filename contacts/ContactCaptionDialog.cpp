/*
 * Runs a small modal dialog that edits one caption: AskFieldCaption seeds it, waits for it to
 * close, and copies the typed text back only when it was accepted, so a cancel leaves the caller's
 * string as it was.
 */
#include "contacts/ContactCaptionDialog.h"

#include "core/TextRoutines.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

ContactCaptionDialog::ContactCaptionDialog(QWidget* parent, const QString& caption) : QDialog(parent)
{
    setObjectName(QStringLiteral("AskFieldCaption"));
    setWindowTitle(QStringLiteral("修改"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* prompt = new QLabel(QStringLiteral("新名称："), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("Edit"));
    // The limit is set before the text, so a seeded caption longer than 255 characters is cut too.
    edit_->setMaxLength(255);
    edit_->setText(caption);
    edit_->selectAll();
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    // Enter in the edit field presses this button and accepts the dialog.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(edit_);
    layout->addLayout(buttons);
    // Sized from the font's average character width, centred on the screen.
    const QSize unit = GetAverageCharWidth(fontMetrics());
    // 45 average characters wide: a width of 7 pixels gives 315. The height stays what the layout
    // asks for.
    resize(unit.width() * 45, sizeHint().height());
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

QString ContactCaptionDialog::text() const { return edit_->text(); }

bool AskFieldCaption(QWidget* parent, QString& caption)
{
    ContactCaptionDialog dlg(parent, caption);
    dlg.setWindowModality(Qt::WindowModal);
    if (dlg.exec() != QDialog::Accepted) return false;
    caption = dlg.text();
    return true;
}
