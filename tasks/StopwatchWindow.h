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

    void Button1Click();      // 开始 / 暂停
    void Button2Click();      // 结束
    void Button3Click();      // 重置
    void SpeedButton1Click(); // 存为日程
    void SpeedButton2Click(); // 删除
    void Timer1Timer();       // one tick

    QLineEdit* Edit4 = nullptr;  // 主    题：
    QLineEdit* Edit1 = nullptr;  // the display
    QLineEdit* Edit2 = nullptr;  // 开始时间：
    QLineEdit* Edit3 = nullptr;  // 结束时间：
    QLineEdit* Edit5 = nullptr;  // 暂停时间：
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* btn1 = nullptr;
    QTimer* Timer1 = nullptr;

    QDateTime StartMoment;
    QDateTime PauseStart;        // invalid: not paused
    qint64 PausedTotal = 0;
    qint64 PausedBefore = 0;

private:
    void setDisplayColours(const QColor& background, const QColor& text);
};
