#pragma once
// The stopwatch "墨舟--计时器": times a piece of work with pauses and hands
// its start and end time to a new schedule item. A top-level window of its
// own; closing it frees it, so the next opening starts afresh. "Now" comes
// from the program's clock; the display follows a 100 ms timer.
//
// A subject typed or a clock started takes part in every way out: saved as a
// schedule item from its start to its end (or to now while it runs), asked
// about at the program's end, or kept for the next start where no subject
// names it yet, its clock going on from the kept start when taken back.
#include "core/EditorRegistry.h"

#include <QDateTime>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

class StopwatchWindow : public QWidget, public RecordEditor {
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

    // RecordEditor
    QWidget* editorWindow() override { return this; }
    bool isModified() const override;
    // A schedule item from the start to the end (to now while it runs).
    bool saveRecord() override;
    QString editorCaption() const override;
    QString editorKind() const override;
    bool savableAsItStands() const override;
    QString saveQuestion() const override;
    bool keepDraft() override;
    void takeDraft(const QVariantMap& fields) override;
    void discardWork() override;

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

    QDateTime startMoment;
    QDateTime pauseStart;        // invalid: not paused
    qint64 pausedTotal = 0;
    qint64 pausedBefore = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setDisplayColours(const QColor& background, const QColor& text);
    // The clock runs (not paused, not stopped).
    bool running() const;
    // The end of the timing: the time 结束 showed, else now.
    QDateTime endMoment() const;
    // What a way out settled last: the subject and the start.
    QString settledSubject_;
    QDateTime settledStart_;
};
