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

    CheckBox5 = new QCheckBox(QStringLiteral("提醒"), page);
    DateTimePicker1 = new QTimeEdit(page);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("HH:mm"));
    Edit1 = new QLineEdit(page);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    timeRow_ = new QWidget(page);
    auto* timeForm = new QFormLayout(timeRow_);
    timeForm->setContentsMargins(0, 0, 0, 0);
    timeForm->addRow(QStringLiteral("提醒时间:"), DateTimePicker1);
    timeForm->addRow(QStringLiteral("提醒信息:"), Edit1);

    // 重复方式
    kindGroup_ = new QGroupBox(QStringLiteral("重复方式"), page);
    RadioButton5 = new QRadioButton(QStringLiteral("每天"), kindGroup_);
    RadioButton6 = new QRadioButton(QStringLiteral("每周"), kindGroup_);
    RadioButton7 = new QRadioButton(QStringLiteral("每月"), kindGroup_);
    RadioButton8 = new QRadioButton(QStringLiteral("每年"), kindGroup_);
    auto* kinds = new QButtonGroup(this);
    for (QRadioButton* r : {RadioButton5, RadioButton6, RadioButton7, RadioButton8}) kinds->addButton(r);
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
        weekGrid->addWidget(weekCBox[i], 1 + i / 4, i % 4);
    }
    panels_->addWidget(weekPanel);

    auto* monthPanel = new QWidget(panels_);
    auto* monthBox = new QVBoxLayout(monthPanel);
    monthEdit1 = smallNumberEdit(monthPanel, "monthEdit1");
    monthEdit2 = smallNumberEdit(monthPanel, "monthEdit2");
    monthRadioButton1 = new QRadioButton(QStringLiteral("天"), monthPanel);
    monthRadioButton2 = new QRadioButton(QStringLiteral("月最后一天"), monthPanel);
    auto* monthChoice = new QButtonGroup(this);
    monthChoice->addButton(monthRadioButton1);
    monthChoice->addButton(monthRadioButton2);
    monthBox->addWidget(rowOf(monthPanel, {new QLabel(QStringLiteral("每")), monthEdit2, new QLabel(QStringLiteral("个月"))}));
    monthBox->addWidget(rowOf(monthPanel, {monthRadioButton1, monthEdit1, new QLabel(QStringLiteral("号"))}));
    monthBox->addWidget(monthRadioButton2);
    panels_->addWidget(monthPanel);

    auto* yearPanel = new QWidget(panels_);
    auto* yearBox = new QVBoxLayout(yearPanel);
    ComboBox3 = new QComboBox(yearPanel);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    ComboBox3->addItems({QStringLiteral("一月"), QStringLiteral("二月"), QStringLiteral("三月"), QStringLiteral("四月"),
                         QStringLiteral("五月"), QStringLiteral("六月"), QStringLiteral("七月"), QStringLiteral("八月"),
                         QStringLiteral("九月"), QStringLiteral("十月"), QStringLiteral("十一月"), QStringLiteral("十二月")});
    yearEdit = smallNumberEdit(yearPanel, "yearEdit");
    yearRadioButton1 = new QRadioButton(QStringLiteral("天"), yearPanel);
    yearRadioButton2 = new QRadioButton(QStringLiteral("月最后一天"), yearPanel);
    auto* yearChoice = new QButtonGroup(this);
    yearChoice->addButton(yearRadioButton1);
    yearChoice->addButton(yearRadioButton2);
    yearBox->addWidget(ComboBox3);
    yearBox->addWidget(rowOf(yearPanel, {yearEdit, yearRadioButton1}));
    yearBox->addWidget(yearRadioButton2);
    panels_->addWidget(yearPanel);

    auto* kindLayout = new QHBoxLayout(kindGroup_);
    auto* kindColumn = new QVBoxLayout;
    for (QRadioButton* r : {RadioButton5, RadioButton6, RadioButton7, RadioButton8}) kindColumn->addWidget(r);
    kindColumn->addStretch(1);
    kindLayout->addLayout(kindColumn);
    kindLayout->addWidget(panels_, 1);

    // 重复范围
    rangeGroup_ = new QGroupBox(QStringLiteral("重复范围"), page);
    activestdate = new QDateEdit(rangeGroup_);
    activestdate->setObjectName(QStringLiteral("activestdate"));
    activestdate->setCalendarPopup(true);
    activestdate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    RadioButton9 = new QRadioButton(QStringLiteral("重复"), rangeGroup_);
    Edit2 = new QSpinBox(rangeGroup_);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setRange(0, 100);
    RadioButton10 = new QRadioButton(QStringLiteral("重复截止日期"), rangeGroup_);
    activedate = new QDateEdit(rangeGroup_);
    activedate->setObjectName(QStringLiteral("activedate"));
    activedate->setCalendarPopup(true);
    activedate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto* rangeChoice = new QButtonGroup(this);
    rangeChoice->addButton(RadioButton9);
    rangeChoice->addButton(RadioButton10);
    auto* rangeGrid = new QGridLayout(rangeGroup_);
    rangeGrid->addWidget(new QLabel(QStringLiteral("重复开始日期")), 0, 0);
    rangeGrid->addWidget(activestdate, 0, 1);
    rangeGrid->addWidget(rowOf(rangeGroup_, {RadioButton9, Edit2, new QLabel(QStringLiteral("次"))}), 1, 0, 1, 2);
    rangeGrid->addWidget(RadioButton10, 2, 0);
    rangeGrid->addWidget(activedate, 2, 1);

    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(CheckBox5);
    pageLayout->addWidget(timeRow_);
    pageLayout->addWidget(kindGroup_);
    pageLayout->addWidget(rangeGroup_);
    pageLayout->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);

    ResetControls();

    // Every change keeps the count and the end date in line.
    for (QLineEdit* e : {dayEdit, weekEdit, monthEdit1, monthEdit2})
        connect(e, &QLineEdit::textChanged, this, &ContactReminderDialog::changed);
    connect(yearEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (setting_) return;
        // A day above 28 means the month's last day.
        if (ContactReminderRule::number(text, 0) > 28) yearRadioButton2->setChecked(true);
    });
    connect(yearEdit, &QLineEdit::editingFinished, this, &ContactReminderDialog::changed);
    for (QCheckBox* c : weekCBox) connect(c, &QCheckBox::toggled, this, &ContactReminderDialog::changed);
    for (QRadioButton* r : {RadioButton5, RadioButton6, RadioButton7, RadioButton8, monthRadioButton1,
                            monthRadioButton2, yearRadioButton1, yearRadioButton2, RadioButton9, RadioButton10})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) changed();
        });
    connect(ComboBox3, &QComboBox::currentIndexChanged, this, &ContactReminderDialog::changed);
    connect(Edit2, &QSpinBox::valueChanged, this, [this] {
        if (RadioButton9->isChecked()) changed();
    });
    connect(activestdate, &QDateEdit::dateChanged, this, &ContactReminderDialog::changed);
    connect(activedate, &QDateEdit::dateChanged, this, [this] {
        if (RadioButton10->isChecked()) changed();
    });
    connect(CheckBox5, &QCheckBox::toggled, this, &ContactReminderDialog::showPanels);
}

void ContactReminderDialog::ResetControls()
{
    ContactReminderForm f = ContactReminderRule::presets(Clock::now());
    showForm(f);
}

void ContactReminderDialog::LoadRecurrenceRule(const ContactRecurrence& stored)
{
    ContactReminderForm f = form();
    ContactReminderRule::load(f, stored, Clock::now());
    showForm(f);
}

ContactRecurrence ContactReminderDialog::GetRecurrenceSettings()
{
    const ContactRecurrence r = ContactReminderRule::settings(form());
    // The range start takes the time of day.
    return r;
}

bool ContactReminderDialog::GenerateContactReminders(qint64 contactId, QString* error)
{
    const ContactReminderForm f = form();
    return ContactReminderRule::write(Db(), contactId, f.message, ContactReminderRule::occurrences(f), Clock::now(),
                                      error);
}

void ContactReminderDialog::setTimeOfDay(const QTime& time) { DateTimePicker1->setTime(time); }
QTime ContactReminderDialog::timeOfDay() const { return DateTimePicker1->time(); }
void ContactReminderDialog::setMessage(const QString& message) { Edit1->setText(message); }
QString ContactReminderDialog::message() const { return Edit1->text(); }

ContactReminderForm ContactReminderDialog::form() const
{
    ContactReminderForm f;
    f.on = CheckBox5->isChecked();
    f.time = QTime(DateTimePicker1->time().hour(), DateTimePicker1->time().minute());
    f.message = Edit1->text();
    f.kind = RadioButton6->isChecked() ? 2 : RadioButton7->isChecked() ? 3 : RadioButton8->isChecked() ? 4 : 1;
    f.dayInterval = dayEdit->text();
    f.weekInterval = weekEdit->text();
    for (int i = 0; i < 7; ++i) f.weekdays[i] = weekCBox[i]->isChecked();
    f.monthDay = monthEdit1->text();
    f.monthInterval = monthEdit2->text();
    f.monthLastDay = monthRadioButton2->isChecked();
    f.yearMonth = std::max(0, ComboBox3->currentIndex());
    f.yearDay = yearEdit->text();
    f.yearLastDay = yearRadioButton2->isChecked();
    f.start = activestdate->date();
    f.byCount = !RadioButton10->isChecked();
    f.countText = QString::number(Edit2->value());
    f.end = activedate->date();
    return f;
}

void ContactReminderDialog::showForm(const ContactReminderForm& f)
{
    QScopedValueRollback guard(setting_, true);
    CheckBox5->setChecked(f.on);
    DateTimePicker1->setTime(f.time);
    Edit1->setText(f.message);
    (f.kind == 2 ? RadioButton6 : f.kind == 3 ? RadioButton7 : f.kind == 4 ? RadioButton8 : RadioButton5)
        ->setChecked(true);
    dayEdit->setText(f.dayInterval);
    weekEdit->setText(f.weekInterval);
    for (int i = 0; i < 7; ++i) weekCBox[i]->setChecked(f.weekdays[i]);
    monthEdit1->setText(f.monthDay);
    monthEdit2->setText(f.monthInterval);
    (f.monthLastDay ? monthRadioButton2 : monthRadioButton1)->setChecked(true);
    ComboBox3->setCurrentIndex(std::clamp(f.yearMonth, 0, 11));
    yearEdit->setText(f.yearDay);
    (f.yearLastDay ? yearRadioButton2 : yearRadioButton1)->setChecked(true);
    activestdate->setDate(f.start);
    (f.byCount ? RadioButton9 : RadioButton10)->setChecked(true);
    Edit2->setValue(std::clamp(ContactReminderRule::number(f.countText, 0), 0, 100));
    activedate->setDate(f.end.isValid() ? f.end : f.start);
    showPanels();
}

void ContactReminderDialog::changed()
{
    if (setting_) return;
    ContactReminderForm f = form();
    ContactReminderRule::sync(f);
    showForm(f);
}

void ContactReminderDialog::showPanels()
{
    const bool on = CheckBox5->isChecked();
    timeRow_->setVisible(on);
    kindGroup_->setVisible(on);
    rangeGroup_->setVisible(on);
    panels_->setCurrentIndex(RadioButton6->isChecked() ? 1 : RadioButton7->isChecked() ? 2 : RadioButton8->isChecked() ? 3 : 0);
    Edit2->setEnabled(RadioButton9->isChecked());
    activedate->setEnabled(RadioButton10->isChecked());
}
