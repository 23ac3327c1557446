#pragma once
// The memo reminder dialog "设置提醒时间": a one-time reminder at a moment,
// or one every so many minutes inside a daily window, and the sound (or a
// program the user picked) it runs. It stores nothing: the memo editors fill
// it, run it and read the values back on 确定.
#include <QDialog>
#include <functional>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class SoundPlayer;

class MemoReminderDialog : public QDialog {
    Q_OBJECT
public:
    explicit MemoReminderDialog(QWidget* parent);
    ~MemoReminderDialog() override;

    QCheckBox* onceCheck;        // 单次提醒时间
    QDateEdit* onceDateEdit;     // the reminder's day
    QTimeEdit* onceTimeEdit;     // the reminder's time
    QCheckBox* intervalCheck;    // 日间重复提醒
    QTimeEdit* windowStartEdit;  // 开始提醒时间
    QSpinBox* intervalEdit;      // 重复间隔时长 (minutes, not below 0)
    QTimeEdit* windowEndEdit;    // 重复截止日期
    QLineEdit* soundFileEdit;    // 提醒运行: the file name
    QPushButton* browseButton;   // "..."
    QPushButton* listenButton;   // 试听
    QString soundPath;

    // The "..." file picker; tests answer without a window. An empty path:
    // cancelled.
    using FilePicker = std::function<QString(QWidget* parent, const QString& folder, const QString& filter)>;
    static void setFilePicker(FilePicker picker);

    // Sets the sound path and the box's file name.
    void setSound(const QString& path);
    void browse();
    // 试听: a sound file plays; any other file the user picked opens with the
    // desktop (a program starts).
    void listen();

    // 确定: an interval reminder of 0 minutes would never fire, so it is
    // refused with a message and the dialog stays open.
    void accept() override;

private:
    void switchChanged(QCheckBox* which);
    void updateEnabled();
    SoundPlayer* player_ = nullptr;
};
