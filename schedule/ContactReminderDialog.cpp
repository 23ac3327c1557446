/*
 * Builds and runs the dialog for a contact's repeated reminder. The widgets hold the state: form
 * copies them into a ContactReminderForm, showForm writes such a form back, and
 * ContactReminderRule does the calculation between the two. A change to the repetition or its
 * range goes through changed, which reads the form, lets the rule sync it and shows the result,
 * while setting_ stops those writes from starting another round. loadRecurrenceRule brings a
 * stored rule in; getRecurrenceSettings and generateContactReminders take the result out.
 */
#include "schedule/ContactReminderDialog.h"

#include "core/DataModule.h"
#include "platform/Clock.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
QLineEdit* smallNumberEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    // At most four digits: the rule's bound (ContactReminderRule::MaxInterval).
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\s*-?\\d{0,4}\\s*")), e));
    e->setMaximumWidth(50);
    return e;
}

// Puts the widgets side by side in a new container. The layout makes the container their parent,
// so labels created without one are owned by it, and a radio button given here leaves its former
// siblings.
QWidget* rowOf(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* x : widgets) l->addWidget(x);
    l->addStretch(1);
    return w;
}
} // namespace

ContactReminderDialog::ContactReminderDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsetuseralarm"));
    setWindowTitle(QStringLiteral("提醒设置"));
    setWindowModality(Qt::WindowModal);

    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget;
    tabs->addTab(page, QStringLiteral("人脉联系提醒"));

    remindCheck = new QCheckBox(QStringLiteral("提醒"), page);
    remindTimeEdit = new QTimeEdit(page);
    remindTimeEdit->setObjectName(QStringLiteral("DateTimePicker1"));
    remindTimeEdit->setDisplayFormat(QStringLiteral("HH:mm"));
    messageEdit = new QLineEdit(page);
    messageEdit->setObjectName(QStringLiteral("Edit1"));
    // Time and message share one container so that showPanels can hide them together; remindCheck
    // stays outside and remains reachable.
    timeRow_ = new QWidget(page);
    auto* timeForm = new QFormLayout(timeRow_);
    timeForm->setContentsMargins(0, 0, 0, 0);
    timeForm->addRow(QStringLiteral("提醒时间:"), remindTimeEdit);
    timeForm->addRow(QStringLiteral("提醒信息:"), messageEdit);

    // 重复方式
    kindGroup_ = new QGroupBox(QStringLiteral("重复方式"), page);
    dailyRadio = new QRadioButton(QStringLiteral("每天"), kindGroup_);
    weeklyRadio = new QRadioButton(QStringLiteral("每周"), kindGroup_);
    monthlyRadio = new QRadioButton(QStringLiteral("每月"), kindGroup_);
    yearlyRadio = new QRadioButton(QStringLiteral("每年"), kindGroup_);
    auto* kinds = new QButtonGroup(this);
    for (QRadioButton* r : {dailyRadio, weeklyRadio, monthlyRadio, yearlyRadio}) kinds->addButton(r);
    // Pages are found by position: day 0, week 1, month 2, year 3. The order of the addWidget
    // calls on panels_ has to agree with showPanels.
    panels_ = new QStackedWidget(kindGroup_);

    dayEdit = smallNumberEdit(panels_, "dayEdit");
    panels_->addWidget(rowOf(panels_, {new QLabel(QStringLiteral("每")), dayEdit, new QLabel(QStringLiteral("天"))}));

    auto* weekPanel = new QWidget(panels_);
    auto* weekGrid = new QGridLayout(weekPanel);
    weekEdit = smallNumberEdit(weekPanel, "weekEdit");
    weekGrid->addWidget(rowOf(weekPanel, {new QLabel(QStringLiteral("每")), weekEdit, new QLabel(QStringLiteral("周"))}),
                        0, 0, 1, 4);
    static const char* const weekdayNames[7] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    for (int i = 0; i < 7; ++i) {
        weekCBox[i] = new QCheckBox(QString::fromUtf8(weekdayNames[i]), weekPanel);
        weekCBox[i]->setObjectName(QStringLiteral("weekCBox%1").arg(i + 1));
        // Row 0 holds the interval, so the boxes start in row 1, four to a row: Monday (i = 0) is
        // at row 1, column 0, and Sunday (i = 6) at row 2, column 2.
        weekGrid->addWidget(weekCBox[i], 1 + i / 4, i % 4);
    }
    panels_->addWidget(weekPanel);

    auto* monthPanel = new QWidget(panels_);
    auto* monthBox = new QVBoxLayout(monthPanel);
    monthDayEdit = smallNumberEdit(monthPanel, "monthEdit1");
    monthIntervalEdit = smallNumberEdit(monthPanel, "monthEdit2");
    monthDayRadio = new QRadioButton(QStringLiteral("天"), monthPanel);
    monthLastDayRadio = new QRadioButton(QStringLiteral("月最后一天"), monthPanel);
    // Radio buttons exclude each other by themselves only among siblings. rowOf moves
    // monthDayRadio into a container while monthLastDayRadio stays in the panel, so the group is
    // what links them; the year and range choices need theirs for the same reason.
    auto* monthChoice = new QButtonGroup(this);
    monthChoice->addButton(monthDayRadio);
    monthChoice->addButton(monthLastDayRadio);
    monthBox->addWidget(rowOf(monthPanel, {new QLabel(QStringLiteral("每")), monthIntervalEdit, new QLabel(QStringLiteral("个月"))}));
    monthBox->addWidget(rowOf(monthPanel, {monthDayRadio, monthDayEdit, new QLabel(QStringLiteral("号"))}));
    monthBox->addWidget(monthLastDayRadio);
    panels_->addWidget(monthPanel);

    auto* yearPanel = new QWidget(panels_);
    auto* yearBox = new QVBoxLayout(yearPanel);
    // The position in this list is the month's value in the form, from 0 for January to 11 for
    // December, so the order of the items matters.
    yearMonthBox = new QComboBox(yearPanel);
    yearMonthBox->setObjectName(QStringLiteral("ComboBox3"));
    yearMonthBox->addItems({QStringLiteral("一月"), QStringLiteral("二月"), QStringLiteral("三月"), QStringLiteral("四月"),
                         QStringLiteral("五月"), QStringLiteral("六月"), QStringLiteral("七月"), QStringLiteral("八月"),
                         QStringLiteral("九月"), QStringLiteral("十月"), QStringLiteral("十一月"), QStringLiteral("十二月")});
    yearEdit = smallNumberEdit(yearPanel, "yearEdit");
    yearDayRadio = new QRadioButton(QStringLiteral("天"), yearPanel);
    yearLastDayRadio = new QRadioButton(QStringLiteral("月最后一天"), yearPanel);
    auto* yearChoice = new QButtonGroup(this);
    yearChoice->addButton(yearDayRadio);
    yearChoice->addButton(yearLastDayRadio);
    yearBox->addWidget(yearMonthBox);
    yearBox->addWidget(rowOf(yearPanel, {yearEdit, yearDayRadio}));
    yearBox->addWidget(yearLastDayRadio);
    panels_->addWidget(yearPanel);

    auto* kindLayout = new QHBoxLayout(kindGroup_);
    auto* kindColumn = new QVBoxLayout;
    for (QRadioButton* r : {dailyRadio, weeklyRadio, monthlyRadio, yearlyRadio}) kindColumn->addWidget(r);
    kindColumn->addStretch(1);
    kindLayout->addLayout(kindColumn);
    kindLayout->addWidget(panels_, 1);

    // 重复范围
    rangeGroup_ = new QGroupBox(QStringLiteral("重复范围"), page);
    activestdate = new QDateEdit(rangeGroup_);
    activestdate->setObjectName(QStringLiteral("activestdate"));
    activestdate->setCalendarPopup(true);
    activestdate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    countRadio = new QRadioButton(QStringLiteral("重复"), rangeGroup_);
    countEdit = new QSpinBox(rangeGroup_);
    countEdit->setObjectName(QStringLiteral("Edit2"));
    // The same bounds as the clamp in showForm; change them together.
    countEdit->setRange(0, 100);
    untilRadio = new QRadioButton(QStringLiteral("重复截止日期"), rangeGroup_);
    activedate = new QDateEdit(rangeGroup_);
    activedate->setObjectName(QStringLiteral("activedate"));
    activedate->setCalendarPopup(true);
    activedate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto* rangeChoice = new QButtonGroup(this);
    rangeChoice->addButton(countRadio);
    rangeChoice->addButton(untilRadio);
    auto* rangeGrid = new QGridLayout(rangeGroup_);
    rangeGrid->addWidget(new QLabel(QStringLiteral("重复开始日期")), 0, 0);
    rangeGrid->addWidget(activestdate, 0, 1);
    rangeGrid->addWidget(rowOf(rangeGroup_, {countRadio, countEdit, new QLabel(QStringLiteral("次"))}), 1, 0, 1, 2);
    rangeGrid->addWidget(untilRadio, 2, 0);
    rangeGrid->addWidget(activedate, 2, 1);

    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(remindCheck);
    pageLayout->addWidget(timeRow_);
    pageLayout->addWidget(kindGroup_);
    pageLayout->addWidget(rangeGroup_);
    pageLayout->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    // Accepting only closes the dialog with its result. The reminders are written when the caller
    // uses generateContactReminders.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);

    // The presets are shown before the signals below are connected, so filling the widgets starts
    // no sync.
    resetControls();

    // Every change keeps the count and the end date in line.
    for (QLineEdit* e : {dayEdit, weekEdit, monthDayEdit, monthIntervalEdit})
        connect(e, &QLineEdit::textChanged, this, &ContactReminderDialog::changed);
    // textEdited comes from typing only, not from setText. Typing 3 and then 1 gives 31, which
    // checks yearLastDayRadio, and that button's toggled signal runs changed.
    connect(yearEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (setting_) return;
        // A day above 28 means the month's last day.
        if (ContactReminderRule::number(text, 0) > 28) yearLastDayRadio->setChecked(true);
    });
    // The day field is otherwise synced on Enter or loss of focus, not per key, so a half-typed
    // day is not rewritten.
    connect(yearEdit, &QLineEdit::editingFinished, this, &ContactReminderDialog::changed);
    for (QCheckBox* c : weekCBox) connect(c, &QCheckBox::toggled, this, &ContactReminderDialog::changed);
    for (QRadioButton* r : {dailyRadio, weeklyRadio, monthlyRadio, yearlyRadio, monthDayRadio,
                            monthLastDayRadio, yearDayRadio, yearLastDayRadio, countRadio, untilRadio})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) changed();
        });
    connect(yearMonthBox, &QComboBox::currentIndexChanged, this, &ContactReminderDialog::changed);
    // The count starts a sync only while it is the chosen limit, and the end date below likewise,
    // so the field that is not chosen does not drive the other.
    connect(countEdit, &QSpinBox::valueChanged, this, [this] {
        if (countRadio->isChecked()) changed();
    });
    connect(activestdate, &QDateEdit::dateChanged, this, &ContactReminderDialog::changed);
    connect(activedate, &QDateEdit::dateChanged, this, [this] {
        if (untilRadio->isChecked()) changed();
    });
    // Switching the reminder on or off changes what is visible, not the rule, so no sync is
    // needed.
    connect(remindCheck, &QCheckBox::toggled, this, &ContactReminderDialog::showPanels);
}

// Replaces every field with the presets for the present time, the message and the on state
// included.
void ContactReminderDialog::resetControls()
{
    ContactReminderForm f = ContactReminderRule::presets(Clock::now());
    showForm(f);
}

// The form as shown is passed in, so a field that the rule's load does not set keeps its present
// value.
void ContactReminderDialog::loadRecurrenceRule(const ContactRecurrence& stored)
{
    ContactReminderForm f = form();
    ContactReminderRule::load(f, stored, Clock::now());
    showForm(f);
}

ContactRecurrence ContactReminderDialog::getRecurrenceSettings()
{
    const ContactRecurrence r = ContactReminderRule::settings(form());
    // The range start takes the time of day.
    return r;
}

bool ContactReminderDialog::generateContactReminders(qint64 contactId, QString* error)
{
    // A single snapshot supplies both the message and the dates, so the two belong to the same
    // state of the widgets.
    const ContactReminderForm f = form();
    return ContactReminderRule::write(Db(), contactId, f.message, ContactReminderRule::occurrences(f), Clock::now(),
                                      error);
}

// Neither the time nor the message is connected to changed, so setting them leaves the count and
// the dates as they are.
void ContactReminderDialog::setTimeOfDay(const QTime& time) { remindTimeEdit->setTime(time); }
QTime ContactReminderDialog::timeOfDay() const { return remindTimeEdit->time(); }
void ContactReminderDialog::setMessage(const QString& message) { messageEdit->setText(message); }
QString ContactReminderDialog::message() const { return messageEdit->text(); }

ContactReminderForm ContactReminderDialog::form() const
{
    ContactReminderForm f;
    f.on = remindCheck->isChecked();
    // Seconds are dropped because the field shows only HH:mm but can hold more: a time set as
    // 08:30:45 is read as 08:30:00.
    f.time = QTime(remindTimeEdit->time().hour(), remindTimeEdit->time().minute());
    f.message = messageEdit->text();
    // Kinds are numbered 1 daily, 2 weekly, 3 monthly, 4 yearly, and showForm uses the same
    // numbers. With no button checked the kind is daily.
    f.kind = weeklyRadio->isChecked() ? 2 : monthlyRadio->isChecked() ? 3 : yearlyRadio->isChecked() ? 4 : 1;
    f.dayInterval = dayEdit->text();
    f.weekInterval = weekEdit->text();
    for (int i = 0; i < 7; ++i) f.weekdays[i] = weekCBox[i]->isChecked();
    f.monthDay = monthDayEdit->text();
    f.monthInterval = monthIntervalEdit->text();
    f.monthLastDay = monthLastDayRadio->isChecked();
    // An empty choice has index -1 and is read as January.
    f.yearMonth = std::max(0, yearMonthBox->currentIndex());
    f.yearDay = yearEdit->text();
    f.yearLastDay = yearLastDayRadio->isChecked();
    f.start = activestdate->date();
    // Asks the end date button, so if neither is checked the range goes by count, which also is
    // the default of the pair in showForm's terms of one flag.
    f.byCount = !untilRadio->isChecked();
    f.countText = QString::number(countEdit->value());
    f.end = activedate->date();
    return f;
}

// Counterpart of form: a field added to one has to be added to the other, or changed would lose
// its value on the next edit.
void ContactReminderDialog::showForm(const ContactReminderForm& f)
{
    // The setters below emit the same signals as the user's edits. Without the guard the first of
    // them would run changed on a half-filled form and write mixed old and new values back. The
    // former value returns when the method ends.
    QScopedValueRollback guard(setting_, true);
    remindCheck->setChecked(f.on);
    remindTimeEdit->setTime(f.time);
    messageEdit->setText(f.message);
    (f.kind == 2 ? weeklyRadio : f.kind == 3 ? monthlyRadio : f.kind == 4 ? yearlyRadio : dailyRadio)
        ->setChecked(true);
    dayEdit->setText(f.dayInterval);
    weekEdit->setText(f.weekInterval);
    for (int i = 0; i < 7; ++i) weekCBox[i]->setChecked(f.weekdays[i]);
    monthDayEdit->setText(f.monthDay);
    monthIntervalEdit->setText(f.monthInterval);
    (f.monthLastDay ? monthLastDayRadio : monthDayRadio)->setChecked(true);
    // setCurrentIndex would clear the choice for an index outside the list, so a month beyond 11
    // is shown as December and one below 0 as January.
    yearMonthBox->setCurrentIndex(std::clamp(f.yearMonth, 0, 11));
    yearEdit->setText(f.yearDay);
    (f.yearLastDay ? yearLastDayRadio : yearDayRadio)->setChecked(true);
    activestdate->setDate(f.start);
    (f.byCount ? countRadio : untilRadio)->setChecked(true);
    // Any number is brought into the spin box's range: 150 is shown as 100.
    countEdit->setValue(std::clamp(ContactReminderRule::number(f.countText, 0), 0, 100));
    // QDateEdit ignores an invalid date and would go on showing the old one, so the start date
    // stands in for a missing end.
    activedate->setDate(f.end.isValid() ? f.end : f.start);
    // The radio buttons' signals stop at setting_ during this method, so page and enabled fields
    // are brought up to date here.
    showPanels();
}

// The one place where an edit is worked out. It runs after the widget has taken its new value, so
// form already contains the edit that started it.
void ContactReminderDialog::changed()
{
    if (setting_) return;
    ContactReminderForm f = form();
    ContactReminderRule::sync(f);
    showForm(f);
}

void ContactReminderDialog::showPanels()
{
    const bool on = remindCheck->isChecked();
    timeRow_->setVisible(on);
    kindGroup_->setVisible(on);
    rangeGroup_->setVisible(on);
    // The page is one less than the form's kind: monthly is kind 3 and page 2. Daily is the
    // fallback in both.
    panels_->setCurrentIndex(weeklyRadio->isChecked() ? 1 : monthlyRadio->isChecked() ? 2 : yearlyRadio->isChecked() ? 3 : 0);
    // Only the field of the chosen limit can be edited; the other still shows its value, and form
    // reads both. Hidden fields keep their values in the same way.
    countEdit->setEnabled(countRadio->isChecked());
    activedate->setEnabled(untilRadio->isChecked());
}
