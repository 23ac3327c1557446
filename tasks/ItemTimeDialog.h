#pragma once
// The time dialog "请设置时间": start and end of a schedule item, each a date
// and an hours-and-minutes picker, and 保存为全天事件. Whichever picker
// changes, an end before the start is moved onto the start.
#include <QDateTime>
#include <QDialog>

class QCheckBox;
class QDateEdit;
class QPushButton;
class QTimeEdit;

class ItemTimeDialog : public QDialog {
    Q_OBJECT
public:
    explicit ItemTimeDialog(QWidget* parent = nullptr);

    // Presets all four pickers (the end is kept at or after the start).
    void setSpan(const QDateTime& start, const QDateTime& end);
    QDateTime start() const;
    // Never before start().
    QDateTime end() const;
    bool allDay() const;

    QDateEdit* startdate;
    QTimeEdit* starttime;
    QDateEdit* enddate;
    QTimeEdit* endtime;
    QCheckBox* allDayCheck; // 保存为全天事件
    QPushButton* okButton;

private:
    void keepEndAfterStart();
    bool adjusting_ = false;
};
