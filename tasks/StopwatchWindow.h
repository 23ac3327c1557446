#pragma once
// The stopwatch "墨舟--计时器": times a piece of work with pauses and hands
// its start and end time to a new schedule item. A top-level window of its
// own; closing it frees it, so the next opening starts afresh. "Now" comes
// from the program's clock; the display follows a 100 ms timer.
#include <QDateTime>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

class StopwatchWindow : public QWidget {
    Q_OBJECT
public:
    explicit StopwatchWindow(QWidget* parent = nullptr);

    // The open stopwatch, created and shown when there is none.
    static StopwatchWindow* showShared();
    static StopwatchWindow* shared();

    // Hours, minutes and seconds (and hundredths) of ms, hours wrapping at 60.
    static QString hms(qint64 ms);
    static QString hmsh(qint64 ms);

    void startPauseButtonClicked(); // 开始 / 暂停
    void stopButtonClicked();       // 结束
    void resetButtonClicked();      // 重置
    void saveAsSchedule();          // 存为日程
    void deleteButtonClicked();     // 删除
    void updateDisplay();           // one tick

    QLineEdit* subjectEdit = nullptr;    // 主    题：
    QLineEdit* display = nullptr;        // the display
    QLineEdit* startTimeEdit = nullptr;  // 开始时间：
    QLineEdit* endTimeEdit = nullptr;    // 结束时间：
    QLineEdit* pausedTimeEdit = nullptr; // 暂停时间：
    QPushButton* startPauseButton = nullptr;
    QPushButton* stopButton = nullptr;
    QPushButton* resetButton = nullptr;
    QToolButton* saveAsScheduleButton = nullptr;
    QToolButton* deleteButton = nullptr;
    QToolButton* helpButton = nullptr;
    QTimer* displayTimer = nullptr;

    QDateTime StartMoment;
    QDateTime PauseStart;        // invalid: not paused
    qint64 PausedTotal = 0;
    qint64 PausedBefore = 0;

private:
    void setDisplayColours(const QColor& background, const QColor& text);
};
