#pragma once
// The page 重复提醒 of the task editor: the repeat rule of a task as the user
// sees it. The page shows and edits a RepeatRule; while it is ready it keeps
// the count and the end date of the range describing the same dates as the
// reminder rows that a save writes.
//
// The editor: setTaskStartDate() whenever its 开始日期 changes, setRule() or
// loadStored() while loading, setReady(true) after loading (which brings the
// range in step once), rule() when saving. modified() reports every change
// the user makes; reminderSettingsRequested() asks for the reminder action
// dialog of the 提醒设置 button.
#include "core/RepeatRule.h"

#include <QWidget>
#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;

class RepeatRulePage : public QWidget {
    Q_OBJECT
public:
    explicit RepeatRulePage(QWidget* parent = nullptr);

    // Shows the rule (no handler runs, nothing is reported as modified).
    void setRule(const RepeatRule& rule);
    // The rule as the page shows it.
    RepeatRule rule() const;

    // The values of a new editor (RepeatRule::defaults with today and the task's start).
    void resetDefaults();
    // Reads a stored rule onto the page, as RepeatRule::readStored does.
    void loadStored(int activelevel, const QString& daystr, const QDateTime& activestdate,
                    const QDateTime& activedate, int cfnum, bool cffs);

    void setTaskStartDate(const QDate& date);
    QDate taskStartDate() const { return taskStart_; }

    // While not ready (the editor is loading) changes are not brought in
    // step. Becoming ready brings the range in step once.
    void setReady(bool ready);
    bool isReady() const { return ready_; }
    // Brings the count and end date in step with the rule now (when ready).
    void bringInStep();

    // The rule that keeps the range in step (the schedule item's recurrence
    // counts its dates its own way); unset: RepeatRule::bringInStep.
    std::function<void(RepeatRule& rule, const QDate& itemStart)> rangeKeeper;
    // The page as the schedule item editor shows it: the box reads 重复 and
    // the reminder time row is hidden (a schedule item reminds through its
    // first page).
    void useScheduleLook();

    QCheckBox* isrepeat;           // 提醒
    QWidget* body;                 // everything below 提醒
    QWidget* reminderRow;          // 提醒时间点 and 提醒设置
    QTimeEdit* remindTimeEdit;     // 提醒时间点
    QPushButton* remindSetButton;  // 提醒设置
    QRadioButton* dailyRadio;
    QRadioButton* weeklyRadio;
    QRadioButton* monthlyRadio;
    QRadioButton* yearlyRadio;
    QStackedWidget* panels;
    QLineEdit* dayEdit;
    QLineEdit* weekEdit;
    std::array<QCheckBox*, 7> weekBoxes;  // 星期一 .. 星期日
    QRadioButton* monthDayRadio;
    QLineEdit* monthDayEdit;         // day
    QLineEdit* monthDayIntervalEdit; // every N months (天, 月最后一天)
    QRadioButton* monthWeekdayRadio;
    QComboBox* monthOrdinal;
    QComboBox* monthWeekday;
    QLineEdit* monthWeekIntervalEdit; // every N months (在)
    QRadioButton* monthLastRadio;
    QRadioButton* yearDayRadio;
    QComboBox* yearMonth;
    QLineEdit* yearEdit;    // day
    QRadioButton* yearWeekdayRadio;
    QComboBox* yearOrdinal;
    QComboBox* yearWeekday;
    QComboBox* yearMonth2;
    QRadioButton* yearLastRadio;
    QDateEdit* activestdate;
    QRadioButton* countRadio;    // 重复 … 次
    QSpinBox* countEdit;         // count
    QRadioButton* endDateRadio;  // 重复截止日期
    QDateEdit* activedate;

Q_SIGNALS:
    void modified();
    void reminderSettingsRequested();

private:
    void buildReminderRow();
    QGroupBox* buildKindBox();
    void addDailyPanel();
    void addWeeklyPanel();
    void addMonthlyPanel();
    void addYearlyPanel();
    QGroupBox* buildRangeBox();
    void connectHandlers();
    void userChanged();
    void monthlyDayFinished();
    void yearlyDayFinished();
    void refreshEnabling();

    QButtonGroup* kindGroup_;
    QButtonGroup* monthGroup_;
    QButtonGroup* yearGroup_;
    QButtonGroup* rangeGroup_;
    QLabel* countRange_ = nullptr;  // "(范围：1至100)" beside the count, schedule look only
    QDate taskStart_;
    bool ready_ = false;
    bool updating_ = false;
};
