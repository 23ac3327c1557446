/*
 * Edits a span from a start to an end, each with a date and a time, plus an all-day choice. A
 * change in any of the four editors runs keepEndAfterStart, which moves the end and never the
 * start. adjusting_ suspends this rule while the code itself fills the editors. Values are set and
 * read in whole minutes.
 */
#include "tasks/ItemTimeDialog.h"

#include "core/TypedTimeEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
QTime minutesOf(const QTime& t) { return QTime(t.hour(), t.minute()); }
} // namespace

ItemTimeDialog::ItemTimeDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmtimedlg"));
    setWindowTitle(QStringLiteral("请设置时间"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (parent) setWindowModality(Qt::WindowModal);

    auto dateEdit = [this](const char* name) {
        auto* d = new QDateEdit(this);
        d->setObjectName(QLatin1String(name));
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        return d;
    };
    auto timeEdit = [this](const char* name, const QTime& t) {
        auto* e = new TypedTimeEdit(t, this);
        e->setObjectName(QLatin1String(name));
        e->setDisplayFormat(QStringLiteral("HH:mm"));
        return e;
    };
    startdate = dateEdit("startdate");
    starttime = timeEdit("starttime", QTime(9, 0));
    enddate = dateEdit("enddate");
    endtime = timeEdit("endtime", QTime(18, 0));
    allDayCheck = new QCheckBox(QStringLiteral("保存为全天事件"), this);
    allDayCheck->setObjectName(QStringLiteral("CheckBox1"));
    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* esc = new QAction(this);
    esc->setShortcut(Qt::Key_Escape);
    connect(esc, &QAction::triggered, this, &QDialog::reject);
    addAction(esc);

    // Connected only after the initial times are in place, so building the dialog does not trigger
    // the rule.
    connect(startdate, &QDateEdit::dateChanged, this, &ItemTimeDialog::keepEndAfterStart);
    connect(starttime, &QTimeEdit::timeChanged, this, &ItemTimeDialog::keepEndAfterStart);
    connect(enddate, &QDateEdit::dateChanged, this, &ItemTimeDialog::keepEndAfterStart);
    connect(endtime, &QTimeEdit::timeChanged, this, &ItemTimeDialog::keepEndAfterStart);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("开始时间"), this), 0, 0);
    grid->addWidget(startdate, 0, 1);
    grid->addWidget(starttime, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("截止时间"), this), 1, 0);
    grid->addWidget(enddate, 1, 1);
    grid->addWidget(endtime, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(allDayCheck);
    buttons->addStretch();
    buttons->addWidget(okButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

// The rule is held off until all four editors are filled, as it would otherwise act on a half-set
// span. From 3 May 10:00 to 2 May 12:00, it would move the end date to 3 May and then let 12:00
// through; checked once at the end, it gives 3 May 10:00. The inner block must close first,
// because keepEndAfterStart returns at once while adjusting_ is true.
void ItemTimeDialog::setSpan(const QDateTime& from, const QDateTime& to)
{
    {
        QScopedValueRollback<bool> guard(adjusting_, true);
        startdate->setDate(from.date());
        starttime->setTime(minutesOf(from.time()));
        enddate->setDate(to.date());
        endtime->setTime(minutesOf(to.time()));
    }
    keepEndAfterStart();
}

QDateTime ItemTimeDialog::start() const { return QDateTime(startdate->date(), minutesOf(starttime->time())); }

// Never returns a moment before start(): an earlier end is reported as the start itself.
QDateTime ItemTimeDialog::end() const
{
    const QDateTime e(enddate->date(), minutesOf(endtime->time()));
    return e < start() ? start() : e;
}

// Only reports the box; start() and end() keep their times of day even when it is checked.
bool ItemTimeDialog::allDay() const { return allDayCheck->isChecked(); }

// An end equal to the start is allowed. With an end at 18:00, moving the start to 19:00 on the
// same day moves the end to 19:00 too; setting the end before the start puts it back on the start.
void ItemTimeDialog::keepEndAfterStart()
{
    if (adjusting_) return;
    // Setting the end emits the change signals that lead back here; without the guard a nested
    // call would see the new time with the old date.
    QScopedValueRollback<bool> guard(adjusting_, true);
    const QDateTime s = start();
    if (s > QDateTime(enddate->date(), minutesOf(endtime->time()))) {
        endtime->setTime(s.time());
        enddate->setDate(s.date());
    }
}
