#pragma once
// "收支项目": creates or changes one item of the account book.
#include <QDialog>
#include <QVector>

class QComboBox;
class QLineEdit;
class QRadioButton;

class DialogWork;

class BookItemDialog : public QDialog {
    Q_OBJECT
public:
    explicit BookItemDialog(QWidget* parent = nullptr);
    void loadItem(qint64 id);
    // Checks and saves; false (with a message) when nothing was saved.
    bool saveItem();
    qint64 itemId() const { return itemId_; }

    QRadioButton* incomeRadio = nullptr;
    QRadioButton* expenseRadio = nullptr;
    QLineEdit* nameEdit = nullptr;
    QRadioButton* topRadio = nullptr;
    QRadioButton* subRadio = nullptr;
    QComboBox* parentBox = nullptr;

private:
    void fillParents();
    void reset();
    qint64 itemId_ = 0;
    QVector<qint64> parentIds_;
    DialogWork* work_ = nullptr;
};
