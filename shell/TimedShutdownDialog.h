#pragma once
// The timed shutdown (定时关机): a time of day, an action (关机, 重起, 注销)
// and a mode (at once, or after a box that counts down a minute). 启动 arms a
// half-second check that acts when the clock's time of day equals the chosen
// one, so the action happens at the next occurrence of that time.
//
// The window exists once for the run and is hidden, not freed, when closed.
#include "platform/Power.h"

#include <QTimer>
#include <QWidget>
#include <functional>

class QPushButton;
class QRadioButton;
class QTimeEdit;

class TimedShutdownDialog : public QWidget {
    Q_OBJECT
public:
    explicit TimedShutdownDialog(QWidget* parent = nullptr);
    ~TimedShutdownDialog() override;

    // The window of the run, or nullptr before the first showShared().
    static TimedShutdownDialog* shared();
    // Creates the window when missing and shows it (not modal).
    static TimedShutdownDialog* showShared();

    // Saves the program's pending work before the system is asked (the
    // account stays open); false (the user kept something open) abandons the
    // action and disarms the timer. Unset: the action goes ahead.
    inline static std::function<bool()> beforePowerAction;
    // The program's close once the system accepted the request: the account
    // connection and the views go only then. A refused request leaves the
    // program fully working and says so.
    inline static std::function<void()> afterPowerAccepted;

    void startButtonClicked(); // 启动: arms the timer, hides the window
    void abortButtonClicked(); // 中止: disarms the timer, hides the window
    void timercloseTimer();    // the check, every 500 ms; nothing while disarmed

    bool isArmed() const { return closeTimer.isActive(); }
    Power::Action selectedAction() const;
    // The question of the countdown box for an action.
    static QString confirmText(Power::Action action);
    // The message after the system refused an action.
    static QString refusedText(Power::Action action);

    QTimeEdit* timeEdit;
    QRadioButton* shutdownRadio;    // 关机
    QRadioButton* restartRadio;     // 重起
    QRadioButton* logOffRadio;      // 注销
    QRadioButton* noPromptRadio;    // 无需提示，直接执行
    QRadioButton* promptFirstRadio; // 提示1分钟后，自动执行
    QPushButton* startButton;       // 启动
    QPushButton* abortButton;       // 中止
    QTimer closeTimer;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool acting_ = false;
    QString refusedAt_; // the second of the last refusal: not asked again within it
    bool centred_ = false;
};
