#pragma once
// The completion time dialog "设置任务完成时间": a date picker and an
// hours-and-minutes picker; the caller presets both and reads them after 确定.
#include <QDateTime>
#include <QDialog>

class QDateEdit;
class QPushButton;
class QTimeEdit;

class CompletionTimeDialog : public QDialog {
    Q_OBJECT
public:
    explicit CompletionTimeDialog(QWidget* parent = nullptr);

    void setCompletionTime(const QDateTime& moment);
    // The picked date with the picked time (seconds 0).
    QDateTime completionTime() const;

    QDateEdit* dateEdit;
    QTimeEdit* timeEdit;
    QPushButton* okButton;
    QPushButton* cancelButton;
};
