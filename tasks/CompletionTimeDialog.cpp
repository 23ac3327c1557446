#include "tasks/CompletionTimeDialog.h"

#include "core/TypedTimeEdit.h"

#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

CompletionTimeDialog::CompletionTimeDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsettasktime"));
    setWindowTitle(QStringLiteral("设置任务完成时间"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (parent) setWindowModality(Qt::WindowModal);

    DateTimePicker1 = new QDateEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker2 = new TypedTimeEdit(this);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    DateTimePicker2->setDisplayFormat(QStringLiteral("HH:mm"));
    okButton = new QPushButton(QStringLiteral("确定"), this);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* esc = new QAction(this);
    esc->setShortcut(Qt::Key_Escape);
    connect(esc, &QAction::triggered, this, &QDialog::reject);
    addAction(esc);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("完成时间："), this));
    row->addWidget(DateTimePicker1);
    row->addWidget(DateTimePicker2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

void CompletionTimeDialog::setCompletionTime(const QDateTime& moment)
{
    DateTimePicker1->setDate(moment.date());
    DateTimePicker2->setTime(moment.time());
}

QDateTime CompletionTimeDialog::completionTime() const
{
    const QTime t = DateTimePicker2->time();
    return QDateTime(DateTimePicker1->date(), QTime(t.hour(), t.minute()));
}
