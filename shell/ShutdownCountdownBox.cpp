/*
 * Builds a small confirm-or-cancel dialog whose one-second timer starts in the constructor, not
 * when the box is shown. Each timeout runs countDown, which relabels the OK button or accepts;
 * accepting and rejecting both pass through done, which stops the timer.
 */
#include "shell/ShutdownCountdownBox.h"

#include "platform/MsgBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ShutdownCountdownBox::ShutdownCountdownBox(const QString& message, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMyDlgMsgBox"));
    setWindowTitle(MsgBox::caption());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    messageLabel = new QLabel(message, this);
    messageLabel->setObjectName(QStringLiteral("Label1"));
    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("BitBtn1"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("BitBtn2"));
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(messageLabel);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(280, 0)));

    countdownTimer.setInterval(1000);
    connect(&countdownTimer, &QTimer::timeout, this, &ShutdownCountdownBox::countDown);
    countdownTimer.start();
}

void ShutdownCountdownBox::countDown()
{
    // Starting from 60, tick 1 shows 60, tick 61 shows 0 and leaves -1, and tick 62 accepts, about
    // 62 seconds after construction.
    if (counter_ < 0) {
        accept();
        return;
    }
    okButton->setText(QStringLiteral("确定(%1)").arg(counter_));
    --counter_;
}

void ShutdownCountdownBox::done(int result)
{
    // Stopped before the base class ends the dialog, so no late tick can accept a box that was
    // already cancelled.
    countdownTimer.stop();
    QDialog::done(result);
}
