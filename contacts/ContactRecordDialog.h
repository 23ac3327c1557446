#pragma once
// "添加联系记录": one contact record — when it happened, a label for the kind
// of contact and a description. Its opener seeds it and shows it; 保存 runs
// the opener's onSave, which takes the values while the dialog is open, and
// closes the dialog when that stored them. It lets the user retire a label
// (删除标签).
#include <QDateTime>
#include <QDialog>
#include <functional>

class QComboBox;
class QDateEdit;
class QPushButton;
class QTimeEdit;
class LinkTextEdit;

class ContactRecordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ContactRecordDialog(QWidget* parent = nullptr);

    // Seeds both pickers, the label and the description.
    void seed(const QDateTime& moment, const QString& label, const QString& description);
    // The record's time: the date picker's day with the time picker's time.
    QDateTime moment() const;
    QString label() const;
    QString description() const;

    // 保存: true when the values were taken (none set: accepted as they are).
    std::function<bool()> onSave;
    bool save();

    // 删除标签: asks, then every row that carries the label gets " ".
    void retireLabel();

    QDateEdit* dateEdit;
    QTimeEdit* timeEdit;
    QComboBox* labelBox;
    QPushButton* deleteLabelButton;
    LinkTextEdit* noteEdit;
    QPushButton* saveButton;
    QPushButton* cancelButton;

protected:
    void showEvent(QShowEvent* event) override;
};
