#pragma once
// The shared password prompt ("输入密码"): a group box whose caption the
// caller sets, a free label, the masked edit passwordEdit, 确定 and 取消.
#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;

class PasswordPromptDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordPromptDialog(QWidget* parent = nullptr);

    void setGroupCaption(const QString& caption);
    void setNote(const QString& text);
    void setPromptLabel(const QString& text);
    QString password() const;

    // Frees the previous shared prompt and makes a new, empty one.
    static PasswordPromptDialog* recreateShared(QWidget* parent);
    static PasswordPromptDialog* shared();

    // Shows a fresh shared prompt modally; false on Cancel.
    static bool ask(QWidget* parent, const QString& groupCaption, QString& entry,
                    const QString& title = QString(), const QString& promptLabel = QString());

    QGroupBox* promptGroup;
    QLabel* noteLabel;
    QLabel* promptLabel;
    QLineEdit* passwordEdit;
};
