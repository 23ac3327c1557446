#pragma once
// The new/open account dialog ("新建/打开账户"): creates an account from the
// template, opens one of the accounts in data/ or any other file, deletes one.
#include <QDialog>

class AccountUi;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class AccountDialog : public QDialog {
    Q_OBJECT
public:
    AccountDialog(AccountUi& ui, QWidget* parent = nullptr);

    // Shows the one dialog modally (only raises it when it is already open).
    static void showShared(AccountUi& ui, QWidget* parent);

    void refreshList();
    // The commands, as the buttons run them.
    void createAccount();                       // 确定
    void openSelected();                        // 打开 / double-click
    void openOther(const QString& chosenFile);  // 打开其它账户 after the file dialog
    void deleteSelected();                      // 删除
    void showHelp();                            // 帮助

    QLineEdit* folderEdit;    // 账户存放路径 (read-only)
    QLineEdit* nameEdit;      // 新建账户名称
    QListWidget* accountList; // the accounts
    QGroupBox* accountGroup;
    QPushButton* btnCreate;
    QPushButton* btnOpen;
    QPushButton* btnOpenOther;
    QPushButton* btnDelete;
    QPushButton* btnHelp;
    QPushButton* btnCancel;

private:
    void openPath(const QString& path);
    AccountUi& ui_;
};
