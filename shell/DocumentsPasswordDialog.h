#pragma once
// The documents password dialog ("日记资料加密密码修改"): two masked fields
// 新密码： and 确认新密码：, 确定 and 取消. The caller reads both fields
// after OK and decides. A note says that the installation's default
// password only locks the documents.
#include <QDialog>

class QLabel;
class QLineEdit;

class DocumentsPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit DocumentsPasswordDialog(QWidget* parent = nullptr);

    QString newPassword() const;
    QString confirmation() const;

    QLineEdit* newPasswordEdit; // 新密码：
    QLineEdit* confirmEdit;     // 确认新密码：
    QLabel* lockedNote;
};
