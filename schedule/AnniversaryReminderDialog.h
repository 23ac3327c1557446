#pragma once
// 设置生日提醒 / 设置纪念日提醒: a contact's birthday or wedding anniversary in
// the Gregorian (阳历) or the Chinese lunar calendar (阴历), always shown in
// both, and how many days ahead to be reminded. 保存生日 closes with OK,
// 删除 with Yes (remove the date), 取消 with Cancel.
#include <QDate>
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

class AnniversaryReminderDialog : public QDialog {
    Q_OBJECT
public:
    enum Outcome { Cancel = 0, OK = 1, Yes = 2 };

    explicit AnniversaryReminderDialog(QWidget* parent = nullptr);

    // Sets the dialog from a stored value: kind "阳历" with "yyyy-MM-dd", or
    // "阴历" with year-month-day numbers ("1980-8-15").
    void loadBirthday(const QString& kind, const QString& value);

    bool lunarChosen() const;
    QDate solarDate() const;
    QString summary() const;

    QLabel* summaryLabel = nullptr;      // both calendars in one line
    QRadioButton* solarRadio = nullptr; // 阳历
    QRadioButton* lunarRadio = nullptr; // 阴历
    QDateEdit* solarDateEdit = nullptr;
    QComboBox* yearBox = nullptr;          // 年 (editable)
    QComboBox* monthBox = nullptr;         // 月
    QComboBox* dayBox = nullptr;           // 日
    QCheckBox* remindAheadCheck = nullptr; // 提前 … 天提醒
    QSpinBox* daysAheadEdit = nullptr;
    QPushButton* saveButton = nullptr;   // 保存生日
    QPushButton* deleteButton = nullptr; // 删除
    QPushButton* cancelButton = nullptr; // 取消

private:
    void showPage();
    // Fills the day list with the days of lunar month `month` of `year`.
    void fillLunarDays(int year, int month);
    // The lunar fields follow the picker.
    void lunarFromPicker();
    // The picker follows the lunar fields (when they name a date).
    void pickerFromLunar();
    void buildSummary();
    void lunarYearOrMonthChanged();

    QStackedWidget* pages_ = nullptr;
    bool setting_ = false;
};
