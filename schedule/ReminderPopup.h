#pragma once
// The reminder pop-up: the one window that lists every fired reminder of the
// program. The polls fill it (ReminderSink); the user snoozes it, clears
// entries, opens an entry's record in its editor or marks a task or a
// schedule occurrence done. Closing it only hides it; the list stays until
// the user clears it.
#include "core/ReminderPoller.h"
#include "platform/SoundPlayer.h"

#include <QTimer>
#include <QWidget>

class ReminderListModel;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeView;

class ReminderPopup : public QWidget, public ReminderSink {
    Q_OBJECT
public:
    explicit ReminderPopup(QWidget* parent = nullptr);
    ~ReminderPopup() override;

    // ReminderSink: what the polls and the contact-date check use.
    void addReminder(const ReminderEntry& entry, bool atTop) override;
    int reminderCount() const override;
    // Plays SoundPath: a sound file is played; a program runs only when the
    // user chose it as a reminder program on this machine, after asking. A
    // path that names no file is looked up by its name in res/sound/.
    void playReminderSound() override;
    void showReminders() override;
    void setReminderCaption(const QString& caption) override;

    // The sound (or program) of the window: the last entry that brought one.
    QString soundPath;
    // The running snooze: its length and the seconds counted so far.
    int snoozeSeconds = 0;
    int snoozeTicks = 0;

    ReminderListModel* model() const { return model_; }
    SoundPlayer& player() { return player_; }
    // The selected entry's row, or -1.
    int selectedRow() const;
    void selectRow(int row);
    // The snooze length of the combo box's state, in minutes.
    int snoozeMinutes() const;

    // The window's commands.
    void openSelectedEntry();     // 打开项目: opens the selected entry's record
    void doneButtonClicked();     // 标记完成: marks the selected task or occurrence done
    void clearButtonClicked();    // 清除: removes the selected entry
    void clearAllButtonClicked(); // 全部清除: removes every entry and closes
    void snoozeButtonClicked();   // 再次提醒: hides and shows again after the chosen time
    void snoozeTick();            // the snooze count, once a second
    // The account closes: every entry goes, a snooze stops, the window hides.
    void dropAccountEntries();

    QTreeView* entryList = nullptr;
    QComboBox* snoozeBox = nullptr;
    QTimer snoozeTimer;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateButtons();
    void askToRunProgram(const QString& program);

    ReminderListModel* model_ = nullptr;
    SoundPlayer player_;
    QPushButton* openButton_ = nullptr;
    QPushButton* doneButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* clearAllButton_ = nullptr;
    QPushButton* snoozeButton_ = nullptr;
    bool programQuestionPending_ = false;
    bool placed_ = false; // centred on the main window at its first showing
};
