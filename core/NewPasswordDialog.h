#pragma once
// The set-password dialog ("输入密码"): 密码 and 确认密码, 确定 enabled only
// while both are equal and not empty; stores the account or the password
// safe's password.
#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;

class NewPasswordDialog : public QDialog {
    Q_OBJECT
public:
    enum class PasswordDialogMode { Account, Safe };

    explicit NewPasswordDialog(QWidget* parent = nullptr);
    void setMode(PasswordDialogMode mode) { mode_ = mode; }
    PasswordDialogMode mode() const { return mode_; }

    // Shows a fresh dialog modally; true when a password was stored.
    static bool run(QWidget* parent, PasswordDialogMode mode = PasswordDialogMode::Account);

    QGroupBox* accountGroup;
    QLineEdit* passwordEdit;
    QLineEdit* confirmEdit;
    QPushButton* okButton;     // 确定
    QPushButton* cancelButton; // 取消
    QPushButton* clearButton;  // 清除

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateOk();
    void store();
    PasswordDialogMode mode_ = PasswordDialogMode::Account;
};
