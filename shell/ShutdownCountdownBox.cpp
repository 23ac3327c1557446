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

    Label1 = new QLabel(message, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(280, 0)));

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &ShutdownCountdownBox::Timer1Timer);
    Timer1.start();
}

void ShutdownCountdownBox::Timer1Timer()
{
    if (counter_ < 0) {
        accept();
        return;
    }
    BitBtn1->setText(QStringLiteral("确定(%1)").arg(counter_));
    --counter_;
}

void ShutdownCountdownBox::done(int result)
{
    Timer1.stop();
    QDialog::done(result);
}
