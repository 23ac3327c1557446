/*
 * Edits one birthday in two calendars at once: a solar date picker and three boxes for lunar year,
 * month and day. The radio buttons decide which side leads; a change there recomputes the other
 * side through lunarFromPicker() or pickerFromLunar() and then the summary line. Filling widgets
 * from code raises the same signals as the user does, so setting_ is held true meanwhile and the
 * handlers return at once. loadBirthday() puts a stored value into both sides, and the buttons
 * close the dialog with a code for the caller.
 */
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
// Both ends are included, so the year box lists 96 years. A typed or computed year outside them is
// treated as no lunar date.
constexpr int FirstListedLunarYear = 1936;
constexpr int LastListedLunarYear = 2031;

const char* const birthdayMonthNames[12] = {"正月", "二月", "三月", "四月", "五月", "六月",
                                            "七月", "八月", "九月", "十月", "十一月", "腊月"};
// Indexed by day minus 1, as the month names are by month minus 1. A lunar month has at most 30
// days, so fillLunarDays() needs no more entries.
const char* const birthdayDayNames[30] = {"初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八",
                                          "初九", "初十", "十一", "十二", "十三", "十四", "十五", "十六",
                                          "十七", "十八", "十九", "二十", "廿一", "廿二", "廿三", "廿四",
                                          "廿五", "廿六", "廿七", "廿八", "廿九", "三十"};

bool listedLunarYear(int year) { return year >= FirstListedLunarYear && year <= LastListedLunarYear; }

// Reads a stored solar date with or without a time after it. "1990-05-03 00:00:00" is settled by
// its first ten characters. "1990-5-3 00:00:00" gives "1990-5-3 0" there, which fails, so the part
// before the first space is read with one-digit month and day allowed. Other text gives an invalid
// date.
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
    summaryLabel = new QLabel(this);
    summaryLabel->setObjectName(QStringLiteral("Label1"));
    solarRadio = new QRadioButton(QStringLiteral("阳历"), this);
    lunarRadio = new QRadioButton(QStringLiteral("阴历"), this);
    auto* calendars = new QButtonGroup(this);
    calendars->addButton(solarRadio);
    calendars->addButton(lunarRadio);
    solarRadio->setChecked(true);

    pages_ = new QStackedWidget(this);
    auto* page1 = new QWidget(pages_);
    page1->setObjectName(QStringLiteral("page1"));
    solarDateEdit = new QDateEdit(page1);
    solarDateEdit->setObjectName(QStringLiteral("DateTimePicker1"));
    solarDateEdit->setCalendarPopup(true);
    solarDateEdit->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    auto* p1 = new QHBoxLayout(page1);
    p1->addWidget(solarDateEdit);
    p1->addStretch(1);
    auto* page2 = new QWidget(pages_);
    page2->setObjectName(QStringLiteral("page2"));
    yearBox = new QComboBox(page2);
    yearBox->setObjectName(QStringLiteral("ComboBox1"));
    // Editable, so a year can be typed; the code therefore reads the box's text, not its index.
    yearBox->setEditable(true);
    monthBox = new QComboBox(page2);
    monthBox->setObjectName(QStringLiteral("ComboBox2"));
    for (const char* m : birthdayMonthNames) monthBox->addItem(QString::fromUtf8(m));
    dayBox = new QComboBox(page2);
    dayBox->setObjectName(QStringLiteral("ComboBox3"));
    auto* p2 = new QHBoxLayout(page2);
    p2->addWidget(yearBox);
    p2->addWidget(new QLabel(QStringLiteral("年"), page2));
    p2->addWidget(monthBox);
    p2->addWidget(new QLabel(QStringLiteral("月"), page2));
    p2->addWidget(dayBox);
    p2->addWidget(new QLabel(QStringLiteral("日"), page2));
    p2->addStretch(1);
    pages_->addWidget(page1);
    pages_->addWidget(page2);

    remindAheadCheck = new QCheckBox(QStringLiteral("提前"), this);
    remindAheadCheck->setObjectName(QStringLiteral("CheckBox1"));
    remindAheadCheck->setChecked(true);
    daysAheadEdit = new QSpinBox(this);
    daysAheadEdit->setObjectName(QStringLiteral("SpinEdit1"));
    daysAheadEdit->setRange(0, 10000);
    auto* hint = new QLabel(QStringLiteral("若不选择，则只在生日项显示而不添加到日程提醒日程列表"), this);
    hint->setObjectName(QStringLiteral("Label8"));
    hint->setWordWrap(true);

    saveButton = new QPushButton(QStringLiteral("保存生日"), this);
    saveButton->setObjectName(QStringLiteral("Button1"));
    saveButton->setDefault(true);
    deleteButton = new QPushButton(QStringLiteral("删除"), this);
    deleteButton->setObjectName(QStringLiteral("Button2"));
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("BitBtn1"));
    // Each button ends the dialog with a code of its own, by which the caller tells saving,
    // deleting and cancelling apart.
    connect(saveButton, &QPushButton::clicked, this, [this] { done(OK); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { done(Yes); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(Cancel); });

    auto* calendarRow = new QHBoxLayout;
    calendarRow->addWidget(solarRadio);
    calendarRow->addWidget(lunarRadio);
    calendarRow->addStretch(1);
    auto* leadRow = new QHBoxLayout;
    leadRow->addWidget(remindAheadCheck);
    leadRow->addWidget(daysAheadEdit);
    leadRow->addWidget(new QLabel(QStringLiteral("天提醒"), this));
    leadRow->addStretch(1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(saveButton);
    buttonRow->addWidget(deleteButton);
    buttonRow->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(summaryLabel);
    layout->addLayout(calendarRow);
    layout->addWidget(pages_);
    layout->addLayout(leadRow);
    layout->addWidget(hint);
    layout->addLayout(buttonRow);

    // One connection is enough: the two buttons exclude each other, so choosing either one toggles
    // solarRadio.
    connect(solarRadio, &QRadioButton::toggled, this, &AnniversaryReminderDialog::showPage);
    connect(solarDateEdit, &QDateEdit::dateChanged, this, [this] {
        if (setting_) return;
        if (solarRadio->isChecked()) lunarFromPicker();
        buildSummary();
    });
    // Comes on each keystroke as well as on a pick from the list, so the slot has to cope with
    // half-typed years.
    connect(yearBox, &QComboBox::currentTextChanged, this, &AnniversaryReminderDialog::lunarYearOrMonthChanged);
    connect(monthBox, &QComboBox::currentIndexChanged, this, &AnniversaryReminderDialog::lunarYearOrMonthChanged);
    connect(dayBox, &QComboBox::currentIndexChanged, this, [this] {
        if (setting_) return;
        if (lunarRadio->isChecked()) pickerFromLunar();
        buildSummary();
    });

    // Starts on today's date; this runs after the boxes and connections exist.
    loadBirthday(QStringLiteral("阳历"), Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
}

bool AnniversaryReminderDialog::lunarChosen() const { return lunarRadio->isChecked(); }
QDate AnniversaryReminderDialog::solarDate() const { return solarDateEdit->date(); }
QString AnniversaryReminderDialog::summary() const { return summaryLabel->text(); }

void AnniversaryReminderDialog::showPage() { pages_->setCurrentIndex(lunarRadio->isChecked() ? 1 : 0); }

// Refills the day list for the length of the month and keeps the chosen day if it can. With 三十
// chosen (index 29), a month of 29 days moves the choice to index 28, 廿九. Clearing and refilling
// changes the current index on the way, so callers hold setting_ true.
void AnniversaryReminderDialog::fillLunarDays(int year, int month)
{
    const int keep = dayBox->currentIndex();
    const int days = LunarMonthDays(year, month, 30);
    dayBox->clear();
    for (int i = 0; i < days; ++i) dayBox->addItem(QString::fromUtf8(birthdayDayNames[i]));
    // Set even for -1, because a combo box that is not editable selects its first item when it is
    // filled from empty.
    dayBox->setCurrentIndex(keep < 0 ? -1 : std::min(keep, days - 1));
}

void AnniversaryReminderDialog::lunarFromPicker()
{
    // The guard restores the former value on every return, so a call from within loadBirthday()
    // leaves setting_ true for the rest of the load.
    QScopedValueRollback guard(setting_, true);
    const QDate d = solarDateEdit->date();
    const int year = LunarYear(d);
    const int month = LunarMonth(d);
    const int day = LunarDay(d);
    // A date with no listed lunar counterpart blanks the three boxes and leaves the picker alone.
    if (!listedLunarYear(year) || month <= 0 || day <= 0) {
        yearBox->setEditText(QString());
        monthBox->setCurrentIndex(-1);
        dayBox->setCurrentIndex(-1);
        return;
    }
    // The days are filled before the day is chosen; day 30 would find no entry in a list still
    // holding 29.
    fillLunarDays(year, month);
    yearBox->setEditText(QString::number(year));
    monthBox->setCurrentIndex(month - 1);
    // Entries count from 0: lunar month 8, day 15 is month index 7 and day index 14.
    dayBox->setCurrentIndex(day - 1);
}

void AnniversaryReminderDialog::pickerFromLunar()
{
    bool ok = false;
    const int year = yearBox->currentText().trimmed().toInt(&ok);
    // An unfinished choice changes nothing: while the year reads "19", the picker keeps its date.
    if (!ok || !listedLunarYear(year) || monthBox->currentIndex() < 0 || dayBox->currentIndex() < 0) return;
    // Lunar years beyond the conversion's tables give no date: the picker
    // keeps its date.
    const QDate d = LunarToSolar(year, monthBox->currentIndex() + 1, dayBox->currentIndex() + 1);
    if (!d.isValid()) return;
    // Keeps the picker's dateChanged handler quiet; the callers build the summary themselves.
    QScopedValueRollback guard(setting_, true);
    solarDateEdit->setDate(d);
}

void AnniversaryReminderDialog::lunarYearOrMonthChanged()
{
    if (setting_) return;
    const QString yearText = yearBox->currentText().trimmed();
    bool ok = false;
    const int year = yearText.toInt(&ok);
    // Typing 1990 passes through "1", "19" and "199", which leave the day list alone; the fourth
    // digit refills it. This comes before the conversion below, so the day converted is one the
    // new month has.
    if (yearText.size() == 4 && ok && listedLunarYear(year) && monthBox->currentIndex() >= 0) {
        QScopedValueRollback guard(setting_, true);
        fillLunarDays(year, monthBox->currentIndex() + 1);
    }
    // While the solar side leads, the lunar boxes are set back to match the picker.
    if (solarRadio->isChecked())
        lunarFromPicker();
    else
        pickerFromLunar();
    buildSummary();
}

// Joins what both sides show at the moment, so it has to run after they agree. 5 February 2000
// gives "2000年02月05日;农历2000年正月初一".
void AnniversaryReminderDialog::buildSummary()
{
    summaryLabel->setText(solarDateEdit->date().toString(QStringLiteral("yyyy年MM月dd日")) + QStringLiteral(";农历") +
                    yearBox->currentText() + QStringLiteral("年") + monthBox->currentText() + dayBox->currentText());
}

void AnniversaryReminderDialog::loadBirthday(const QString& kind, const QString& value)
{
    // Holds the handlers off for the whole load, as the two sides disagree in between. The summary
    // is therefore set by hand below.
    QScopedValueRollback guard(setting_, true);
    yearBox->clear();
    for (int y = FirstListedLunarYear; y <= LastListedLunarYear; ++y) yearBox->addItem(QString::number(y));
    // No year is chosen until the loaded date supplies one.
    yearBox->setCurrentIndex(-1);
    if (kind.trimmed().isEmpty() || value.trimmed().isEmpty()) return;
    if (kind == QStringLiteral("阳历")) solarRadio->setChecked(true);
    else if (kind == QStringLiteral("阴历")) lunarRadio->setChecked(true);
    // Called directly because a radio button that was already checked sends no toggled signal.
    showPage();

    // A kind other than 阴历 is read as a solar date.
    if (kind != QStringLiteral("阴历")) {
        const QDate d = birthdayValueDate(value);
        // An unreadable date, or one up to and including 30 December 1899, leaves the picker as it
        // is; the lunar boxes then follow whatever it shows.
        if (d.isValid() && d > QDate(1899, 12, 30)) solarDateEdit->setDate(d);
        lunarFromPicker();
        buildSummary();
        return;
    }
    // A lunar value holds year, month and day joined by hyphens: "1990-8-15" gives 1990, 8 and 15.
    // With another number of parts the three stay 0, and toInt() gives 0 for text that is no
    // number, so both cases fail the range test.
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
    // Falls back to today in the picker, with blank lunar boxes and a summary of the solar date
    // alone.
    if (!solar.isValid()) {
        yearBox->setEditText(QString());
        monthBox->setCurrentIndex(-1);
        dayBox->setCurrentIndex(-1);
        solarDateEdit->setDate(Clock::today());
        summaryLabel->setText(Clock::today().toString(QStringLiteral("yyyy年MM月dd日")));
        return;
    }
    solarDateEdit->setDate(solar);
    // Comes before the day is chosen, for the same reason as in lunarFromPicker().
    fillLunarDays(year, month);
    yearBox->setEditText(QString::number(year));
    monthBox->setCurrentIndex(month - 1);
    dayBox->setCurrentIndex(day - 1);
    buildSummary();
}
