#pragma once
// The date dialog "选择日期": a month calendar that always opens on today;
// the caller reads calendar after 确定.
#include <QDialog>

class QCalendarWidget;
class QPushButton;

class DatePickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit DatePickerDialog(QWidget* parent = nullptr);

    QDate selectedDate() const;

    QCalendarWidget* calendar;
    QPushButton* okButton;
    QPushButton* cancelButton;

protected:
    void showEvent(QShowEvent* event) override;
};
