#pragma once
// A date picker with a check box in front: checked, its date takes part;
// unchecked, it is ignored. changed() reports the user's edits only (the
// box or the date); the setters stay quiet.
#include <QDate>
#include <QWidget>

class QCheckBox;
class QDateEdit;

class CheckedDateEdit : public QWidget {
    Q_OBJECT
public:
    explicit CheckedDateEdit(QWidget* parent = nullptr);

    bool isChecked() const;
    void setChecked(bool on);
    QDate date() const;
    void setDate(const QDate& date);

    QCheckBox* checkBox() const { return check_; }
    QDateEdit* dateEdit() const { return edit_; }

Q_SIGNALS:
    void changed();

private:
    QCheckBox* check_ = nullptr;
    QDateEdit* edit_ = nullptr;
    bool quiet_ = false;
};
