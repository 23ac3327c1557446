#pragma once
// A time field that takes a time typed as digits, wherever the caret is:
// "1030" gives 10:30 and "930" gives 09:30, also after a click into the
// minutes. One or two digits change the section under the caret, as in any
// time field.
#include <QTimeEdit>

class TypedTimeEdit : public QTimeEdit {
    Q_OBJECT
public:
    explicit TypedTimeEdit(QWidget* parent = nullptr);
    TypedTimeEdit(const QTime& time, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    QString digits_; // the digits typed in a row since the field was entered
};
