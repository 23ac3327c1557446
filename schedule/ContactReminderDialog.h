#pragma once
// 提醒设置 (tab 人脉联系提醒): the contact reminder of the contact editor, a
// message at a time of day repeated daily, weekly, monthly or yearly within a
// range that ends after a number of occurrences or at a date. The count and
// the end date follow each other while the user edits; the rules live in
// ContactReminderRule.
#include "schedule/ContactReminderRule.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;

class ContactReminderDialog : public QDialog {
    Q_OBJECT
public:
    explicit ContactReminderDialog(QWidget* parent = nullptr);

    // The contact editor's presets (count 10, intervals "1", range from
    // today) before a rule is loaded.
    void resetControls();
    // Sets the controls from a stored rule.
    void loadRecurrenceRule(const ContactRecurrence& stored);
    // The rule the controls stand for (the range start takes the time of
    // day).
    ContactRecurrence getRecurrenceSettings();
    // Rewrites the contact's usertable rows from the controls; false when a
    // statement failed (error says why).
    bool generateContactReminders(qint64 contactId, QString* error = nullptr);

    void setTimeOfDay(const QTime& time);
    QTime timeOfDay() const;
    void setMessage(const QString& message);
    QString message() const;

    ContactReminderForm form() const;

    QCheckBox* remindCheck = nullptr;     // 提醒
    QTimeEdit* remindTimeEdit = nullptr;  // 提醒时间
    QLineEdit* messageEdit = nullptr;     // 提醒信息
    QRadioButton* dailyRadio = nullptr;   // 每天
    QRadioButton* weeklyRadio = nullptr;  // 每周
    QRadioButton* monthlyRadio = nullptr; // 每月
    QRadioButton* yearlyRadio = nullptr;  // 每年
    QLineEdit* dayEdit = nullptr;
    QLineEdit* weekEdit = nullptr;
    QCheckBox* weekCBox[7] = {};            // 星期一 ... 星期日
    QLineEdit* monthDayEdit = nullptr;      // day of month
    QLineEdit* monthIntervalEdit = nullptr; // interval in months
    QRadioButton* monthDayRadio = nullptr;     // 天
    QRadioButton* monthLastDayRadio = nullptr; // 月最后一天
    QComboBox* yearMonthBox = nullptr;    // 一月 ... 十二月
    QLineEdit* yearEdit = nullptr;
    QRadioButton* yearDayRadio = nullptr;      // 天
    QRadioButton* yearLastDayRadio = nullptr;  // 月最后一天
    QDateEdit* activestdate = nullptr;  // 重复开始日期
    QRadioButton* countRadio = nullptr; // 重复 … 次
    QSpinBox* countEdit = nullptr;      // count
    QRadioButton* untilRadio = nullptr; // 重复截止日期
    QDateEdit* activedate = nullptr;      // end date

private:
    void showForm(const ContactReminderForm& form);
    // A control changed: count and end date follow each other.
    void changed();
    void showPanels();

    QGroupBox* kindGroup_ = nullptr;
    QGroupBox* rangeGroup_ = nullptr;
    QWidget* timeRow_ = nullptr;
    QStackedWidget* panels_ = nullptr;
    bool setting_ = false;
};
