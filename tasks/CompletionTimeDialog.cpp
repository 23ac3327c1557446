/*
 * Builds a small dialog that edits one moment through separate date and time editors. The caller
 * sets the moment, runs the dialog and reads the moment back if it was accepted; the editors
 * themselves are the only storage.
 */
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

    dateEdit = new QDateEdit(this);
    dateEdit->setObjectName(QStringLiteral("DateTimePicker1"));
    dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dateEdit->setCalendarPopup(true);
    timeEdit = new TypedTimeEdit(this);
    timeEdit->setObjectName(QStringLiteral("DateTimePicker2"));
    timeEdit->setDisplayFormat(QStringLiteral("HH:mm"));
    okButton = new QPushButton(QStringLiteral("确定"), this);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // The shortcut belongs to the whole dialog, so Escape rejects it whichever field has the
    // focus.
    auto* esc = new QAction(this);
    esc->setShortcut(Qt::Key_Escape);
    connect(esc, &QAction::triggered, this, &QDialog::reject);
    addAction(esc);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("完成时间："), this));
    row->addWidget(dateEdit);
    row->addWidget(timeEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

// Qt's editors ignore invalid dates and times, so an invalid moment leaves the earlier values in
// place.
void CompletionTimeDialog::setCompletionTime(const QDateTime& moment)
{
    dateEdit->setDate(moment.date());
    timeEdit->setTime(moment.time());
}

// The time is rebuilt from hour and minute because the editor can still hold seconds that its
// HH:mm format hides: a preset 14:35:20 reads back as 14:35:00.
QDateTime CompletionTimeDialog::completionTime() const
{
    const QTime t = timeEdit->time();
    return QDateTime(dateEdit->date(), QTime(t.hour(), t.minute()));
}
