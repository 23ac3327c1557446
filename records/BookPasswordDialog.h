#pragma once
// "输入密码": sets, changes or removes the account book's password.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class BookPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit BookPasswordDialog(QWidget* parent = nullptr);
    QLineEdit* passwordEdit = nullptr;
    QLineEdit* confirmEdit = nullptr;
    QCheckBox* protectBox = nullptr;
    QLabel* accountNote = nullptr; // shown on an account without a password: 密码保护 encrypts the file
    QPushButton* okButton = nullptr;

private:
    void updateOk();
    void store();
};
