/*
 * Lets the user pick one day from a month calendar. Showing the dialog resets the selection to
 * today, so a result has to be read after the dialog closes and before it is shown again.
 */
#include "tasks/DatePickerDialog.h"

#include "platform/Clock.h"

#include <QAction>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

DatePickerDialog::DatePickerDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmselectdate"));
    setWindowTitle(QStringLiteral("选择日期"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (parent) setWindowModality(Qt::WindowModal);

    calendar = new QCalendarWidget(this);
    calendar->setObjectName(QStringLiteral("MonthCalendar1"));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setFirstDayOfWeek(Qt::Monday);
    okButton = new QPushButton(QStringLiteral("确定"), this);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Double-clicking a day or pressing Enter on it accepts the dialog without the button.
    connect(calendar, &QCalendarWidget::activated, this, &QDialog::accept);

    auto* esc = new QAction(this);
    esc->setShortcut(Qt::Key_Escape);
    connect(esc, &QAction::triggered, this, &QDialog::reject);
    addAction(esc);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(calendar);
    layout->addLayout(buttons);
}

// Returns the marked day even after a cancel, so callers must go by the dialog's result first.
QDate DatePickerDialog::selectedDate() const { return calendar->selectedDate(); }

void DatePickerDialog::showEvent(QShowEvent* event)
{
    // Always today, whatever the caller set before.
    const QDate today = Clock::today();
    calendar->setSelectedDate(today);
    // Paging through the months does not change the selected day, so the page is set as well; the
    // calendar then opens on the current month even if it was left on another.
    calendar->setCurrentPage(today.year(), today.month());
    QDialog::showEvent(event);
}
