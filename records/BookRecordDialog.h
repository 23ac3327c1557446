#pragma once
// "收支记录": creates or edits one record of the account book.
#include <QDialog>

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QRadioButton;
class LinkTextEdit;

class DialogWork;

class BookRecordDialog : public QDialog {
    Q_OBJECT
public:
    explicit BookRecordDialog(QWidget* parent = nullptr);

    // Fills the form from the record; nothing changes when there is none.
    void loadRecord(qint64 id);
    // A new record filed under a goal.
    void setGoal(qint64 goalId, const QString& goalText);
    // Checks and saves; false (with a message) when nothing was saved.
    bool saveRecord();
    qint64 recordId() const { return recordId_; }

    QDateTimeEdit* datePicker = nullptr;
    QRadioButton* incomeRadio = nullptr;
    QRadioButton* expenseRadio = nullptr;
    QComboBox* incomeItems = nullptr;
    QComboBox* expenseItems = nullptr;
    QLineEdit* amountEdit = nullptr;
    QComboBox* memberBox = nullptr;
    LinkTextEdit* remarkEdit = nullptr;
    QLineEdit* goalEdit = nullptr;

private:
    void fillItems();
    void reset();
    void pickGoal();
    qint64 recordId_ = 0;
    qint64 goalId_ = 0;
    DialogWork* work_ = nullptr;
};
