#pragma once
// The countdown box of the timed shutdown: a one-line message with 确定 and
// 取消. 确定 counts down once a second ("确定(60)" ... "确定(0)") and the box
// confirms by itself one second after "确定(0)".
#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;

class ShutdownCountdownBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCountdownSeconds = 60;

    explicit ShutdownCountdownBox(const QString& message, QWidget* parent = nullptr);

    // One tick of the countdown (the timer calls it every second).
    void countDown();
    int counter() const { return counter_; }

    void done(int result) override;

    QLabel* messageLabel;
    QPushButton* okButton;     // 确定
    QPushButton* cancelButton; // 取消
    QTimer countdownTimer;

private:
    int counter_ = kCountdownSeconds;
};
