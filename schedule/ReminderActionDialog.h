#pragma once
// 提醒设置: chooses what a reminder does when it fires, play a sound file or
// run a program. The caller presets its current path, shows the dialog and
// after 确定 reads chosenPath(). A program the user picks here with 浏览 and
// keeps with 确定 (or runs with 运行) joins this machine's list of reminder
// programs; no other program is ever run by a reminder.
#include "platform/SoundPlayer.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;

class ReminderActionDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReminderActionDialog(QWidget* parent = nullptr);
    ~ReminderActionDialog() override;

    // Path trimmed; nothing changes when no such file exists. A sound file
    // goes into the sound field with 播放声音 chosen, any other file into the
    // program field with 运行程序 chosen.
    void presetReminderAction(const QString& path);
    // 播放声音 chosen: the sound path; else the program path (both trimmed).
    QString chosenPath() const;

    void browseSound();   // 浏览 of 播放声音
    void browseProgram(); // 浏览 of 运行程序
    void listen();        // 试听
    void run();           // 运行

    QRadioButton* soundRadio = nullptr;   // 播放声音
    QRadioButton* programRadio = nullptr; // 运行程序
    QLineEdit* soundEdit = nullptr;       // sound path
    QLineEdit* programEdit = nullptr;     // program path
    SoundPlayer& player() { return player_; }

    // The open-file dialog; tests install one that answers at once.
    using FileChooser = std::function<QString(QWidget* parent, const QString& caption, const QString& folder,
                                              const QString& filter)>;
    static void setFileChooser(FileChooser chooser);

    void accept() override;

private:
    // Plays a sound file, or runs a program the user chose (after asking).
    void perform(const QString& path);

    SoundPlayer player_;
    QString pickedProgram_; // the program picked with 浏览 in this dialog
};
