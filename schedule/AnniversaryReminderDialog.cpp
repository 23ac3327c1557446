#include "schedule/AnniversaryReminderDialog.h"

#include "core/LunarCalendar.h"
#include "platform/Clock.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr int FirstListedLunarYear = 1936;
constexpr int LastListedLunarYear = 2031;

const char* const birthdayMonthNames[12] = {"正月", "二月", "三月", "四月", "五月", "六月",
                                            "七月", "八月", "九月", "十月", "十一月", "腊月"};
const char* const birthdayDayNames[30] = {"初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八",
                                          "初九", "初十", "十一", "十二", "十三", "十四", "十五", "十六",
                                          "十七", "十八", "十九", "二十", "廿一", "廿二", "廿三", "廿四",
                                          "廿五", "廿六", "廿七", "廿八", "廿九", "三十"};

bool listedLunarYear(int year) { return year >= FirstListedLunarYear && year <= LastListedLunarYear; }

QDate birthdayValueDate(const QString& text)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) d = QDate::fromString(t.section(QLatin1Char(' '), 0, 0), QStringLiteral("yyyy-M-d"));
    return d;
}
} // namespace

AnniversaryReminderDialog::AnniversaryReminderDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDateForm"));
    setWindowTitle(QStringLiteral("设置生日提醒"));
    setWindowModality(Qt::WindowModal);

    auto* heading = new QLabel(QStringLiteral("设置生日："), this);
    heading->setObjectName(QStringLiteral("Label2"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    RadioButton1 = new QRadioButton(QStringLiteral("阳历"), this);
    RadioButton2 = new QRadioButton(QStringLiteral("阴历"), this);
    auto* calendars = new QButtonGroup(this);
    calendars->addButton(RadioButton1);
    calendars->addButton(RadioButton2);
    RadioButton1->setChecked(true);

    pages_ = new QStackedWidget(this);
    auto* page1 = new QWidget(pages_);
    page1->setObjectName(QStringLiteral("page1"));
    DateTimePicker1 = new QDateEdit(page1);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    auto* p1 = new QHBoxLayout(page1);
    p1->addWidget(DateTimePicker1);
    p1->addStretch(1);
    auto* page2 = new QWidget(pages_);
    page2->setObjectName(QStringLiteral("page2"));
    ComboBox1 = new QComboBox(page2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox2 = new QComboBox(page2);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    for (const char* m : birthdayMonthNames) ComboBox2->addItem(QString::fromUtf8(m));
    ComboBox3 = new QComboBox(page2);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    auto* p2 = new QHBoxLayout(page2);
    p2->addWidget(ComboBox1);
    p2->addWidget(new QLabel(QStringLiteral("年"), page2));
    p2->addWidget(ComboBox2);
    p2->addWidget(new QLabel(QStringLiteral("月"), page2));
    p2->addWidget(ComboBox3);
    p2->addWidget(new QLabel(QStringLiteral("日"), page2));
    p2->addStretch(1);
    pages_->addWidget(page1);
    pages_->addWidget(page2);

    CheckBox1 = new QCheckBox(QStringLiteral("提前"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(0, 10000);
    auto* hint = new QLabel(QStringLiteral("若不选择，则只在生日项显示而不添加到日程提醒日程列表"), this);
    hint->setObjectName(QStringLiteral("Label8"));
    hint->setWordWrap(true);

    Button1 = new QPushButton(QStringLiteral("保存生日"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("删除"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    BitBtn1 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    connect(Button1, &QPushButton::clicked, this, [this] { done(OK); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(Yes); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(Cancel); });

    auto* calendarRow = new QHBoxLayout;
    calendarRow->addWidget(RadioButton1);
    calendarRow->addWidget(RadioButton2);
    calendarRow->addStretch(1);
    auto* leadRow = new QHBoxLayout;
    leadRow->addWidget(CheckBox1);
    leadRow->addWidget(SpinEdit1);
    leadRow->addWidget(new QLabel(QStringLiteral("天提醒"), this));
    leadRow->addStretch(1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(Button1);
    buttonRow->addWidget(Button2);
    buttonRow->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(Label1);
    layout->addLayout(calendarRow);
    layout->addWidget(pages_);
    layout->addLayout(leadRow);
    layout->addWidget(hint);
    layout->addLayout(buttonRow);

    connect(RadioButton1, &QRadioButton::toggled, this, &AnniversaryReminderDialog::showPage);
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, [this] {
        if (setting_) return;
        if (RadioButton1->isChecked()) lunarFromPicker();
        buildSummary();
    });
    connect(ComboBox1, &QComboBox::currentTextChanged, this, &AnniversaryReminderDialog::lunarYearOrMonthChanged);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &AnniversaryReminderDialog::lunarYearOrMonthChanged);
    connect(ComboBox3, &QComboBox::currentIndexChanged, this, [this] {
        if (setting_) return;
        if (RadioButton2->isChecked()) pickerFromLunar();
        buildSummary();
    });

    LoadBirthday(QStringLiteral("阳历"), Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
}

bool AnniversaryReminderDialog::lunarChosen() const { return RadioButton2->isChecked(); }
QDate AnniversaryReminderDialog::solarDate() const { return DateTimePicker1->date(); }
QString AnniversaryReminderDialog::summary() const { return Label1->text(); }

void AnniversaryReminderDialog::showPage() { pages_->setCurrentIndex(RadioButton2->isChecked() ? 1 : 0); }

void AnniversaryReminderDialog::fillLunarDays(int year, int month)
{
    const int keep = ComboBox3->currentIndex();
    const int days = LunarMonthDays(year, month, 30);
    ComboBox3->clear();
    for (int i = 0; i < days; ++i) ComboBox3->addItem(QString::fromUtf8(birthdayDayNames[i]));
    ComboBox3->setCurrentIndex(keep < 0 ? -1 : std::min(keep, days - 1));
}

void AnniversaryReminderDialog::lunarFromPicker()
{
    QScopedValueRollback guard(setting_, true);
    const QDate d = DateTimePicker1->date();
    const int year = LunarYear(d);
    const int month = LunarMonth(d);
    const int day = LunarDay(d);
    if (!listedLunarYear(year) || month <= 0 || day <= 0) {
        ComboBox1->setEditText(QString());
        ComboBox2->setCurrentIndex(-1);
        ComboBox3->setCurrentIndex(-1);
        return;
    }
    fillLunarDays(year, month);
    ComboBox1->setEditText(QString::number(year));
    ComboBox2->setCurrentIndex(month - 1);
    ComboBox3->setCurrentIndex(day - 1);
}

void AnniversaryReminderDialog::pickerFromLunar()
{
    bool ok = false;
    const int year = ComboBox1->currentText().trimmed().toInt(&ok);
    if (!ok || !listedLunarYear(year) || ComboBox2->currentIndex() < 0 || ComboBox3->currentIndex() < 0) return;
    // Lunar years beyond the conversion's tables give no date: the picker
    // keeps its date.
    const QDate d = LunarToSolar(year, ComboBox2->currentIndex() + 1, ComboBox3->currentIndex() + 1);
    if (!d.isValid()) return;
    QScopedValueRollback guard(setting_, true);
    DateTimePicker1->setDate(d);
}

void AnniversaryReminderDialog::lunarYearOrMonthChanged()
{
    if (setting_) return;
    const QString yearText = ComboBox1->currentText().trimmed();
    bool ok = false;
    const int year = yearText.toInt(&ok);
    if (yearText.size() == 4 && ok && listedLunarYear(year) && ComboBox2->currentIndex() >= 0) {
        QScopedValueRollback guard(setting_, true);
        fillLunarDays(year, ComboBox2->currentIndex() + 1);
    }
    if (RadioButton1->isChecked())
        lunarFromPicker();
    else
        pickerFromLunar();
    buildSummary();
}

void AnniversaryReminderDialog::buildSummary()
{
    Label1->setText(DateTimePicker1->date().toString(QStringLiteral("yyyy年MM月dd日")) + QStringLiteral(";农历") +
                    ComboBox1->currentText() + QStringLiteral("年") + ComboBox2->currentText() + ComboBox3->currentText());
}

void AnniversaryReminderDialog::LoadBirthday(const QString& kind, const QString& value)
{
    QScopedValueRollback guard(setting_, true);
    ComboBox1->clear();
    for (int y = FirstListedLunarYear; y <= LastListedLunarYear; ++y) ComboBox1->addItem(QString::number(y));
    ComboBox1->setCurrentIndex(-1);
    if (kind.trimmed().isEmpty() || value.trimmed().isEmpty()) return;
    if (kind == QStringLiteral("阳历")) RadioButton1->setChecked(true);
    else if (kind == QStringLiteral("阴历")) RadioButton2->setChecked(true);
    showPage();

    if (kind != QStringLiteral("阴历")) {
        const QDate d = birthdayValueDate(value);
        if (d.isValid() && d > QDate(1899, 12, 30)) DateTimePicker1->setDate(d);
        lunarFromPicker();
        buildSummary();
        return;
    }
    const QStringList parts = value.trimmed().split(QLatin1Char('-'));
    int year = 0, month = 0, day = 0;
    if (parts.size() == 3) {
        year = parts.at(0).trimmed().toInt();
        month = parts.at(1).trimmed().toInt();
        day = parts.at(2).trimmed().toInt();
    }
    // A lunar date the conversion cannot place (a year beyond its tables, a
    // day the month lacks) counts as out of range.
    const QDate solar = listedLunarYear(year) && month > 0 && day > 0 ? LunarToSolar(year, month, day) : QDate();
    if (!solar.isValid()) {
        ComboBox1->setEditText(QString());
        ComboBox2->setCurrentIndex(-1);
        ComboBox3->setCurrentIndex(-1);
        DateTimePicker1->setDate(Clock::today());
        Label1->setText(Clock::today().toString(QStringLiteral("yyyy年MM月dd日")));
        return;
    }
    DateTimePicker1->setDate(solar);
    fillLunarDays(year, month);
    ComboBox1->setEditText(QString::number(year));
    ComboBox2->setCurrentIndex(month - 1);
    ComboBox3->setCurrentIndex(day - 1);
    buildSummary();
}
